// Postponements through the command slot never turn into an unproven mate: a White node one ply below the
// postponement's level answers 1 for the reply being searched, and the reply loop that carries the postponement
// out searches that reply again, in every reorder mode and also for the last reply. The postponement is posted
// from the progress callback, which every node with 9 plies left calls when it starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/chess_problem.h"
#include "core/fen.h"
#include "core/search_context.h"
#include "register/temporary_register.h"
#include "search/node_search.h"
#include "search/search_support.h"

namespace {

// A problem with its own register and a position (Black to move) as the root of the search stack.
class TBench {
public:
    TBench(const char* fen, uint16_t plies) : m_position(false)
    {
        bool restricted = false, enPassant = false;
        std::string error;
        if (!ParseFEN(m_position, fen, restricted, enPassant, &error))
            throw ChessException(error);
        m_register.m_pOwnerProblem = &m_problem;
        m_register.SetBucketCount(0x4000, false);
        m_saved = m_problem.m_pTemporaryRegister;
        m_problem.m_pTemporaryRegister = &m_register;
        m_position.m_wPliesLeft = plies;
        m_position.m_wPliesAtRoot = static_cast<uint16_t>(plies + 2);
        m_position.m_bySolveKind = PASS_FINAL;
        m_position.m_pProblem = &m_problem;
        m_position.m_pSearchContext = TSearchContext::Create(&m_position);
    }
    ~TBench()
    {
        FreeSearchContext(&m_position);
        m_problem.m_pTemporaryRegister = m_saved;
    }
    TChessProblem m_problem;
    TAggregatedTemporaryChessboardRegister m_register;
    TAggregatedTemporaryChessboardRegister* m_saved = nullptr;
    TChessboard m_position;
};

// What the progress callback posts, and what it saw: the Black king's square of each 9-ply node that started.
struct TPoster {
    TChessProblem* m_pProblem = nullptr;
    int16_t m_shThread = CMD_ALL_THREADS;
    uint16_t m_wLevel = 10;
    uint8_t m_byMode = 0;
    bool m_bPosted = false;
    std::vector<uint8_t> m_kingSquares;
};
TPoster g_poster;

void PostOnFirstNode(TChessboard* position, const void*)
{
    if (position == nullptr || position->m_wPliesLeft != 9)
        return;
    g_poster.m_kingSquares.push_back(position->BlackKingSquare());
    if (!g_poster.m_bPosted) {
        g_poster.m_bPosted = true;
        g_poster.m_pProblem->PostPostponement(g_poster.m_shThread, g_poster.m_wLevel, g_poster.m_byMode, 1, TMove{});
    }
}

// The positions after Black's legal replies (copies linked to the position).
std::vector<TChessboard> LegalReplyPositions(TChessboard& position)
{
    std::vector<TChessboard> children;
    TMove replies[MOVE_BUFFER_SIZE];
    const uint8_t count = GenerateBlackReplyList(position, replies);
    for (int j = 0; j < count; ++j) {
        TChessboard& child = CopyToChildSlot(position);
        TMove reply = replies[j];
        if (child.MakeBlackMove(&reply, false) != 0)
            children.push_back(child);
    }
    return children;
}

class PostponeTest : public ::testing::Test {
protected:
    void TearDown() override { SetProgressCallback(nullptr); }
};

// Black, in check from the rook, has the replies given; none of them allows a mate within 9 plies (White's king
// is far away).
struct TReplyCase {
    const char* m_what;
    const char* m_fen;
    int m_nReplies;
};
const TReplyCase REPLY_CASES[] = {
    {"the only reply (the last one)", "R6k/6p1/8/8/8/8/8/K7 b - - 0 1", 1},
    {"the first of two replies", "R6k/8/8/8/8/8/8/K7 b - - 0 1", 2},
};

TEST_F(PostponeTest, ThePostponedReplyIsSearchedAgainAndNoMateIsReported)
{
    for (const TReplyCase& c : REPLY_CASES) {
        // Without a postponement no reply is mated.
        {
            TBench bench(c.m_fen, 10);
            ASSERT_EQ(LegalReplyPositions(bench.m_position).size(), static_cast<size_t>(c.m_nReplies)) << c.m_what;
            EXPECT_EQ(SearchReplies(bench.m_position), NR_NO_MATE) << c.m_what;
        }
        for (uint8_t mode : {uint8_t{0}, uint8_t{1}, uint8_t{2}}) {
            for (int16_t thread : {CMD_ALL_THREADS, int16_t{0}}) {
                const std::string what = std::string(c.m_what) + ", mode " + std::to_string(mode) +
                                         (thread == CMD_ALL_THREADS ? ", for all" : ", for the thread");
                TBench bench(c.m_fen, 10);
                StateOf(bench.m_position).m_shThreadId = 0;
                g_poster = TPoster{};
                g_poster.m_pProblem = &bench.m_problem;
                g_poster.m_shThread = thread;
                g_poster.m_byMode = mode;
                SetProgressCallback(PostOnFirstNode);
                const uint8_t answer = SearchReplies(bench.m_position);
                SetProgressCallback(nullptr);
                EXPECT_EQ(answer, NR_NO_MATE) << what;
                ASSERT_TRUE(g_poster.m_bPosted) << what;
                // Carried out by the reply loop: the deferred command (run) is back in the slot.
                EXPECT_EQ(bench.m_problem.m_byCommand.load(), CMD_RUN) << what;
                // The interrupted reply was searched again: in place in mode 0 and as the last reply; behind the
                // next reply otherwise, which escapes first.
                ASSERT_GE(g_poster.m_kingSquares.size(), 2u) << what;
                if (mode == 0 || c.m_nReplies == 1)
                    EXPECT_EQ(g_poster.m_kingSquares[1], g_poster.m_kingSquares[0]) << what;
                else
                    EXPECT_NE(g_poster.m_kingSquares[1], g_poster.m_kingSquares[0]) << what;
                // No position after a reply is stored as mate.
                for (TChessboard& child : LegalReplyPositions(bench.m_position))
                    EXPECT_NE(ProbeMainTable(child, 9, 0xFFFF), REG_MATE) << what;
            }
        }
    }
}

// The White node above the reply loops (no mate within 11 plies) never reports or stores the unproven mate.
TEST_F(PostponeTest, TheNodeAboveNeitherReportsNorStoresAMate)
{
    for (uint8_t mode : {uint8_t{0}, uint8_t{1}, uint8_t{2}}) {
        TBench bench("7k/6p1/8/8/8/8/R7/K7 w - - 0 1", 11);
        TChessboard& node = bench.m_position;
        g_poster = TPoster{};
        g_poster.m_pProblem = &bench.m_problem;
        g_poster.m_byMode = mode;
        SetProgressCallback(PostOnFirstNode);
        const uint8_t answer = SearchMateNode(node, 1);
        SetProgressCallback(nullptr);
        EXPECT_FALSE(IsMateResult(answer)) << "mode " << int(mode);
        EXPECT_TRUE(g_poster.m_bPosted) << "mode " << int(mode);
        EXPECT_NE(ProbeMainTable(node, 11, 0xFFFF), REG_MATE) << "mode " << int(mode);
    }
}

} // namespace
