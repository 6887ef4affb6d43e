// The mate-in-two leaf tests (checking mate in two, mate in two with the register probe) and the safe-check tests
// of one White piece, checked against brute force and hand-checked positions.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/problem/chess_problem.h"
#include "core/rules/fen.h"
#include "core/rules/search_context.h"
#include "core/rules/start_tables.h"
#include "common/test_position.h"
#include "register/register_combined_map.h"
#include "register/temporary_register.h"
#include "search/leaf_mate_tests.h"
#include "search/mate_in_two.h"
#include "search/mate_oracle.h"
#include "search/safe_moves.h"

namespace {

// A root position owning a search context and a line of moves played on it by copy-make (chess rules only).
// Not copyable: the root's address is the context's root.
class TLine {
public:
    TLine(const char* fen, int pliesLeft, int pliesAtRoot = 0, bool mustParse = true)
    {
        std::string error;
        m_bParsed = TryPositionFromFen(fen, m_root, {pliesLeft, pliesAtRoot != 0 ? pliesAtRoot : pliesLeft}, &error);
        m_root.m_pSearchContext = TSearchContext::Create(&m_root);
        EXPECT_TRUE(m_bParsed || !mustParse) << fen << ": " << error;
        // A test position has the side to move's opponent out of check.
        EXPECT_TRUE(!m_bParsed || (pliesLeft & 1 ? m_root.m_chBlackKingChecker : m_root.m_chWhiteKingChecker) < 0 ||
                    !mustParse)
            << fen << ": the side not to move is in check";
        m_pTop = &m_root;
    }
    ~TLine() { FreeSearchContext(&m_root); }
    TLine(const TLine&) = delete;
    TLine& operator=(const TLine&) = delete;

    bool Parsed() const { return m_bParsed; }
    TChessboard& Root() { return m_root; }
    TChessboard& Top() { return *m_pTop; }
    TSearchState& State() { return m_root.m_pSearchContext->m_state; }

    // Plays a move of the side to move; false (and the top unchanged) when it is refused.
    bool Play(TMove move)
    {
        TChessboard* child = ChildSlot(*m_pTop);
        *child = *m_pTop;
        child->m_pParent = m_pTop;
        const uint8_t result = m_pTop->IsWhiteToMove() ? child->MakeWhiteMoveForReplay(&move)
                                                       : child->MakeBlackMoveForReplay(&move, false);
        if (result == 0)
            return false;
        m_pTop = child;
        return true;
    }
    bool Play(const char* from, const char* to, uint8_t kind = 0) { return Play(MakeMove(Sq(from), Sq(to), kind)); }
    // Black's pass at its king.
    bool Pass()
    {
        const uint8_t king = m_pTop->BlackKingSquare();
        return Play(MakeMove(king, king));
    }

private:
    TChessboard m_root;
    TChessboard* m_pTop;
    bool m_bParsed = false;
};

std::string MoveName(const TMove& move)
{
    std::string text;
    text += static_cast<char>('a' + FileOf(move.from));
    text += static_cast<char>('1' + RankOf(move.from));
    text += static_cast<char>('a' + FileOf(move.to));
    text += static_cast<char>('1' + RankOf(move.to));
    if (move.PromotionKind() != 0)
        text += "=" + std::to_string(move.PromotionKind());
    return text;
}

// ---- Brute force ------------------------------------------------------------------------------------------------

// The legal moves of the side to move (chess rules only).
std::vector<TMove> LegalMoves(TChessboard& position)
{
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    const int count = position.GenerateAllMoves(moves);
    std::vector<TMove> legal;
    TChessboard* slot = ChildSlot(position);
    for (int i = 0; i < count; ++i) {
        *slot = position;
        slot->m_pParent = &position;
        TMove move = moves[i];
        const uint8_t made = position.IsWhiteToMove() ? slot->MakeWhiteMoveForReplay(&move)
                                                      : slot->MakeBlackMoveForReplay(&move, false);
        if (made != 0)
            legal.push_back(moves[i]);
    }
    return legal;
}

// Black to move: Black has a legal move onto the square, or (withEnPassant) a legal en-passant capture of a White
// pawn standing there.
bool BlackCanTakeOn(TChessboard& position, int square, bool withEnPassant = false)
{
    for (const TMove& move : LegalMoves(position)) {
        if (move.to == square)
            return true;
        if (withEnPassant && position.m_board[square] == WP && position.m_board[move.from] == BP &&
            move.to == square - 8 && FileOf(move.from) != FileOf(move.to))
            return true;
    }
    return false;
}

// The checking mate in two as the leaf test defines it: White's first move gives check and mates, or (with more
// than one ply left) the check is double or Black cannot take the checker, and Black loses within one move.
bool OracleCheckingFirstMove(TChessboard& position, TMove move)
{
    TChessboard& child = *ChildSlot(position);
    child = position;
    child.m_pParent = &position;
    if (child.MakeWhiteMoveForReplay(&move) == 0 || !mate_oracle::IsBlackInCheck(child))
        return false;
    if (mate_oracle::BlackLosesWithin(child, 0))
        return true;
    if (position.m_wPliesLeft <= 1)
        return false;
    const int checker = child.m_chBlackKingChecker;
    if (checker != DOUBLE_CHECK && BlackCanTakeOn(child, checker))
        return false;
    return mate_oracle::BlackLosesWithin(child, 1);
}

bool OracleCheckingMateInTwo(TChessboard& position)
{
    for (const TMove& move : LegalMoves(position))
        if (OracleCheckingFirstMove(position, move))
            return true;
    return false;
}

// Checks HasWhiteMateInTwo, HasWhiteCheckingMateInTwo and FindWhiteCheckingMateInTwo against the oracles.
void ExpectAgreement(TChessboard& position, const std::string& name)
{
    SCOPED_TRACE(name + ": " + position.GetFEN(false));
    const bool mate = mate_oracle::WhiteMatesIn(position, 2);
    const bool checkingMate = OracleCheckingMateInTwo(position);
    EXPECT_EQ(HasWhiteMateInTwo(position), mate);
    EXPECT_EQ(HasWhiteCheckingMateInTwo(position), checkingMate);

    TMove& slot = position.m_pSearchContext->m_state.m_mateMove;
    const TMove sentinel = MakeMove(63, 63, KIND_KNIGHT);
    slot = sentinel;
    const bool found = FindWhiteCheckingMateInTwo(position);
    EXPECT_EQ(found, checkingMate);
    if (found) {
        const TMove stored = slot;
        EXPECT_TRUE(OracleCheckingFirstMove(position, stored)) << "stored " << MoveName(stored);
    } else {
        EXPECT_TRUE(IsSameMove(slot, sentinel)) << "slot written on false";
    }
}

// ---- Oracle agreement ----------------------------------------------------------------------------------------------

struct TMateCase {
    const char* name;
    const char* fen;
    bool mate;         // White mates in two (known answer)
    bool checkingMate; // ... with a first move that gives check
};

const TMateCase MATE_CASES[] = {
    {"back-rank mate in one", "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", true, true},
    {"back-rank defended: no mate", "r5k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", false, false},
    {"quiet key: Kb6 then Rh8", "k7/8/2K5/8/8/8/8/7R w - - 0 1", true, false},
    {"quiet key among queens", "5k2/8/7P/1Q6/2K5/8/3B4/8 w - - 0 1", true, false},
    {"mate only after checks Black can meet by capture", "2k5/5Q2/8/8/8/1R5N/6B1/6K1 w - - 0 1", true, false},
    {"capturable check only", "8/8/1Q6/5B2/8/5rk1/5R2/6K1 w - - 0 1", true, false},
    {"checking mate with two knights and rook", "1k6/8/8/N5N1/2K5/3R4/3P1B2/8 w - - 0 1", true, true},
    {"queen checks along the edge", "3k4/8/8/7Q/Q2K4/8/r7/8 w - - 0 1", true, true},
    {"knight promotion with check", "8/5P1k/3Np3/8/8/7B/6QK/8 w - - 0 1", true, true},
    {"promotion mates on the file", "3k4/R2P4/3K4/8/8/8/8/8 w - - 0 1", true, true},
    {"castling mates", "5k2/8/8/6Q1/Q5N1/8/8/4K2R w K - 0 1", true, true},
    {"castling check starts the mate", "5k2/4p3/8/8/6Q1/8/n7/4K2R w K - 0 1", true, true},
    {"king steps off the diagonal: bishop checks", "8/8/8/3B4/8/4RK2/8/7k w - - 0 1", true, true},
    {"king steps off the rank: rook checks", "6Q1/8/8/8/2R1K2k/8/8/6N1 w - - 0 1", true, true},
    {"double check: a capturable checker does not matter", "1k6/8/8/4R3/5B2/8/b3Q3/3K4 w - - 0 1", true, true},
    {"double check by rook and bishop", "k7/8/3K3B/3R4/2r1B3/8/8/8 w - - 0 1", true, true},
    {"White in check: checking capture", "8/k1qR4/2K1P3/8/5R2/8/8/8 w - - 0 1", true, true},
    {"White in check: quiet evasion mates later", "K7/8/r3Q3/8/8/8/5Q2/2k5 w - - 0 1", true, false},
    {"every quiet queen or king move stalemates", "k7/2Q5/8/1K6/8/8/8/8 w - - 0 1", false, false},
    {"Qg6 stalemates, the lone queen cannot mate", "7k/5Q2/8/8/8/8/p7/K7 w - - 0 1", false, false},
    {"king and pawn only", "8/8/8/3k4/8/3P4/3K4/8 w - - 0 1", false, false},
    {"rook ending without mate", "8/8/8/4k3/8/8/8/4K2R w K - 0 1", false, false},
    {"bare kings and minor pieces", "8/8/3k4/8/2B5/2N5/8/4K3 w - - 0 1", false, false},
};

TEST(MateInTwoTest, AgreesWithBruteForceOnTable)
{
    for (const TMateCase& c : MATE_CASES) {
        TLine line(c.fen, 3);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mate_oracle::WhiteMatesIn(line.Top(), 2), c.mate) << "known answer";
        EXPECT_EQ(OracleCheckingMateInTwo(line.Top()), c.checkingMate) << "known answer";
        ExpectAgreement(line.Top(), c.name);
    }
}

// Random positions with a few pieces, fixed seed: both tests agree with brute force.
TEST(MateInTwoTest, AgreesWithBruteForceOnRandomPositions)
{
    std::mt19937 random(20261217);
    const char pieces[] = "QRBNPPqrbnpp";
    int tested = 0, mates = 0, checkingMates = 0;
    while (tested < 400) {
        uint8_t board[64] = {};
        auto place = [&](uint8_t code) {
            for (;;) {
                const int square = static_cast<int>(random() % 64);
                if ((code & KIND_MASK) == KIND_PAWN && (square < 8 || square >= 56))
                    continue;
                if (board[square] == EMPTY) {
                    board[square] = code;
                    return;
                }
            }
        };
        place(WK);
        place(BK);
        const int extra = 2 + static_cast<int>(random() % 4);
        for (int i = 0; i < extra; ++i) {
            const char letter = pieces[random() % (sizeof pieces - 1)];
            place(FenLetterToPiece[static_cast<uint8_t>(letter)]);
        }
        char placement[FEN_BUFFER_SIZE];
        WriteFENPlacement(board, placement);
        TLine line(placement, 3, 0, false);
        TChessboard& position = line.Top();
        if (!line.Parsed() || position.m_chBlackKingChecker >= 0)
            continue; // not a position, or Black in check with White to move
        ++tested;
        mates += mate_oracle::WhiteMatesIn(position, 2);
        checkingMates += OracleCheckingMateInTwo(position);
        ExpectAgreement(position, "random " + std::to_string(tested));
        if (HasFailure())
            return;
    }
    // The sample holds both answers of both tests.
    EXPECT_GT(checkingMates, 10);
    EXPECT_GT(mates, checkingMates);
    EXPECT_LT(mates, tested - 10);
}

// En passant: after e7-e5 the capture dxe6 opens the bishop's g3-b8 diagonal (a discovered check) and leads to
// mate; on the same board without the double step the capture does not exist.
TEST(MateInTwoTest, EnPassantCaptureStartsCheckingMate)
{
    TLine line("1k6/4p3/2K5/3P3Q/8/6B1/n7/8 b - - 0 1", 4);
    ASSERT_TRUE(line.Play("e7", "e5"));
    TChessboard& position = line.Top();
    ExpectAgreement(position, "after e7-e5");
    ASSERT_TRUE(FindWhiteCheckingMateInTwo(position));
    EXPECT_TRUE(IsSameMove(line.State().m_mateMove, MakeMove(Sq("d5"), Sq("e6"))))
        << MoveName(line.State().m_mateMove);

    // The same board with the pawn on e5 from the start: no en passant.
    TLine plain("1k6/8/2K5/3Pp2Q/8/6B1/n7/8 w - - 0 1", 3);
    ExpectAgreement(plain.Top(), "e5 pawn without double step");
    EXPECT_FALSE(FindWhiteCheckingMateInTwo(plain.Top()) && IsSameMove(plain.State().m_mateMove,
                                                                        MakeMove(Sq("d5"), Sq("e6"))));
}

// Castling is stored as the king's move e1-g1; it is not tried once the king has moved and come back.
TEST(MateInTwoTest, CastlingNeedsUnmovedKingAndRook)
{
    TLine line("5k2/4p3/8/8/6Q1/8/n7/4K2R w K - 0 1", 3);
    ASSERT_TRUE(FindWhiteCheckingMateInTwo(line.Top()));
    EXPECT_TRUE(IsSameMove(line.State().m_mateMove, MakeMove(Sq("e1"), Sq("g1"))))
        << MoveName(line.State().m_mateMove);

    // The king went e1-f1 and back, Black's knight a2-c1-a2: the same board without the right.
    TLine moved("5k2/4p3/8/8/6Q1/8/n7/4K2R w K - 0 1", 7);
    ASSERT_TRUE(moved.Play("e1", "f1"));
    ASSERT_TRUE(moved.Play("a2", "c1"));
    ASSERT_TRUE(moved.Play("f1", "e1"));
    ASSERT_TRUE(moved.Play("c1", "a2"));
    TChessboard& position = moved.Top();
    ASSERT_EQ(std::memcmp(position.m_board, line.Top().m_board, 64), 0);
    ExpectAgreement(position, "after the king's return");
    const bool found = FindWhiteCheckingMateInTwo(position);
    EXPECT_FALSE(found && IsSameMove(moved.State().m_mateMove, MakeMove(Sq("e1"), Sq("g1"))));
}

// With one ply left only a checking mate in one counts.
TEST(MateInTwoTest, OnePlyLeftAcceptsOnlyMateInOne)
{
    TLine mateInOne("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 1);
    EXPECT_TRUE(HasWhiteCheckingMateInTwo(mateInOne.Top()));
    TLine mateInTwo("1k6/8/8/N5N1/2K5/3R4/3P1B2/8 w - - 0 1", 1);
    EXPECT_FALSE(HasWhiteCheckingMateInTwo(mateInTwo.Top()));
    TLine same("1k6/8/8/N5N1/2K5/3R4/3P1B2/8 w - - 0 1", 3);
    EXPECT_TRUE(HasWhiteCheckingMateInTwo(same.Top()));
}

// Light material against a Black king off the edge with too many free flight squares: false before any move is
// made (the next-ply slot keeps what it held).
TEST(MateInTwoTest, MaterialPreTestAnswersWithoutMoves)
{
    const char* const cases[] = {
        "8/8/8/3k4/8/3P4/3K4/8 w - - 0 1",  // king and pawn, one or more free squares
        "8/8/8/3k4/8/8/P7/R3K3 w - - 0 1",  // one rook, three or more
        "8/8/8/3k4/8/8/P7/2B1K3 w - - 0 1", // one bishop, three or more
        "8/8/8/3k4/8/8/P7/1N2K3 w - - 0 1", // one knight, four or more
    };
    for (const char* fen : cases) {
        TLine line(fen, 3);
        TChessboard& position = line.Top();
        ASSERT_TRUE(position.m_bPieceSquaresValid) << fen;
        TChessboard* slot = ChildSlot(position);
        std::memset(slot->m_board, 0x5A, 64);
        EXPECT_FALSE(HasWhiteCheckingMateInTwo(position)) << fen;
        for (int square = 0; square < 64; ++square)
            ASSERT_EQ(slot->m_board[square], 0x5A) << fen << ": a move was made";
    }
    // The same rook position with a queen added: the pre-test does not apply and moves are made.
    TLine queen("8/8/8/3k4/8/8/P6Q/R3K3 w - - 0 1", 3);
    std::memset(ChildSlot(queen.Top())->m_board, 0x5A, 64);
    EXPECT_EQ(HasWhiteCheckingMateInTwo(queen.Top()), OracleCheckingMateInTwo(queen.Top()));
    EXPECT_NE(ChildSlot(queen.Top())->m_board[Sq("e1")], 0x5A);
}

// There is no separate mate-in-one pass: Qa1+ (mate in two) comes before Qg7# (mate in one) in the scan order.
TEST(MateInTwoTest, FindStoresTheFirstCandidateInScanOrder)
{
    TLine line("7k/5K2/8/8/8/8/8/6Q1 w - - 0 1", 3);
    ASSERT_TRUE(FindWhiteCheckingMateInTwo(line.Top()));
    EXPECT_TRUE(IsSameMove(line.State().m_mateMove, MakeMove(Sq("g1"), Sq("a1"))))
        << MoveName(line.State().m_mateMove);
}

// In a move-restriction mode every candidate goes through MakeWhiteMove: the knight's mate on a dark square is
// found by the mate-in-one test (quiet knight checks are tested in place) but not by the checking mate in two.
TEST(MateInTwoTest, RestrictionModeAppliesToEveryCandidate)
{
    TLine line("kr6/pp6/8/3N4/8/8/8/7K w - - 0 1", 3);
    TChessboard& position = line.Top();
    EXPECT_TRUE(HasWhiteCheckingMateInTwo(position)); // Nc7 mates
    position.m_byRestrictionMode = 1;                  // White only on light squares; c7 is dark
    EXPECT_TRUE(HasWhiteMateInOne(position));
    EXPECT_FALSE(HasWhiteCheckingMateInTwo(position));
}

// A stalemating move never counts; a move that mates at once does.
TEST(MateInTwoTest, StalemateFailsAndMateInOneCounts)
{
    // Black has only the king, boxed in: every quiet move that leaves it without moves is stalemate.
    TLine stalemate("k7/8/1Q6/8/8/8/8/2K5 w - - 0 1", 3);
    ExpectAgreement(stalemate.Top(), "queen boxes the king");
    TLine mate("7k/5Q2/6K1/8/8/8/8/8 w - - 0 1", 3);
    EXPECT_TRUE(HasWhiteMateInTwo(mate.Top()));
}

// ---- Register probe and store ----------------------------------------------------------------------------------

// A deep problem (plies at the root above 9) with a real register.
class MateInTwoRegisterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_register.SetBucketCount(1024, true);
        m_problem.m_pTemporaryRegister = &m_register;
    }

    // A line from the FEN with White to move at `pliesLeft`, the problem attached to its root.
    std::unique_ptr<TLine> Line(const char* fen, int pliesLeft = 3, int pliesAtRoot = 11)
    {
        auto line = std::make_unique<TLine>(fen, pliesLeft, pliesAtRoot);
        line->Root().m_pProblem = &m_problem;
        return line;
    }
    // The main table's item for the board (with the mode marker the test puts itself), or null.
    const TTempRegisterItem* Item(const uint8_t* board)
    {
        return m_register.m_map.Lookup(board, PositionHash(board));
    }
    void Add(const TChessboard& position, uint16_t matePlies, uint16_t noMatePlies)
    {
        m_register.m_map.Add(position.m_board, PositionHash(position.m_board), matePlies, noMatePlies);
        m_register.m_dwCount.fetch_add(1);
    }

    TAggregatedTemporaryChessboardRegister m_register;
    TChessProblem m_problem;
};

constexpr const char* NO_MATE_FEN = "r5k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1";
constexpr const char* MATE_FEN = "k7/8/2K5/8/8/8/8/7R w - - 0 1";

TEST_F(MateInTwoRegisterTest, StoredMateAnswersWithoutSearch)
{
    auto line = Line(NO_MATE_FEN);
    Add(line->Top(), 3, 0);
    EXPECT_TRUE(HasWhiteMateInTwo(line->Top()));
}

TEST_F(MateInTwoRegisterTest, StoredNoMateAnswersFalse)
{
    auto line = Line(MATE_FEN);
    Add(line->Top(), 0, 5);
    EXPECT_FALSE(HasWhiteMateInTwo(line->Top()));
}

TEST_F(MateInTwoRegisterTest, ItemWithoutAnswerLetsTheSearchRun)
{
    auto line = Line(MATE_FEN);
    Add(line->Top(), 5, 1); // mate plies above 3, no-mate plies below 3
    EXPECT_TRUE(HasWhiteMateInTwo(line->Top()));
    auto other = Line(NO_MATE_FEN);
    Add(other->Top(), 3, 3); // the mate entry is looked at first
    EXPECT_TRUE(HasWhiteMateInTwo(other->Top()));
}

TEST_F(MateInTwoRegisterTest, SearchResultIsStored)
{
    auto mate = Line(MATE_FEN);
    EXPECT_TRUE(HasWhiteMateInTwo(mate->Top()));
    const TTempRegisterItem* item = Item(mate->Top().m_board);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_wFirst, 3);
    EXPECT_EQ(item->m_wSecond, 0);

    auto noMate = Line(NO_MATE_FEN);
    EXPECT_FALSE(HasWhiteMateInTwo(noMate->Top()));
    item = Item(noMate->Top().m_board);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_wFirst, 0);
    EXPECT_EQ(item->m_wSecond, 3);
    EXPECT_EQ(m_register.GetTableCount(), 2u);
}

TEST_F(MateInTwoRegisterTest, ShallowProblemNeverProbesNorStores)
{
    auto line = Line(NO_MATE_FEN, 3, 9);
    Add(line->Top(), 3, 0);
    EXPECT_FALSE(HasWhiteMateInTwo(line->Top()));
    auto other = Line(MATE_FEN, 3, 9);
    EXPECT_TRUE(HasWhiteMateInTwo(other->Top()));
    EXPECT_EQ(Item(other->Top().m_board), nullptr);
}

TEST_F(MateInTwoRegisterTest, NothingStoredWhileStoppingOrCancelled)
{
    auto line = Line(MATE_FEN);
    m_problem.m_byCommand = CMD_STOP;
    m_problem.m_shCommandThread = CMD_ALL_THREADS;
    EXPECT_TRUE(HasWhiteMateInTwo(line->Top()));
    EXPECT_EQ(m_register.GetTableCount(), 0u);

    m_problem.m_byCommand = CMD_POSTPONE;
    m_problem.m_shCommandThread = 7; // another thread: stores
    EXPECT_TRUE(HasWhiteMateInTwo(line->Top()));
    EXPECT_EQ(m_register.GetTableCount(), 1u);
    m_problem.m_byCommand = CMD_RUN;

    auto other = Line(NO_MATE_FEN);
    other->State().m_byStopLevel = 2;
    EXPECT_FALSE(HasWhiteMateInTwo(other->Top()));
    other->State().m_byStopLevel = 0;
    other->State().m_byCancelCount = 1;
    EXPECT_FALSE(HasWhiteMateInTwo(other->Top()));
    EXPECT_EQ(m_register.GetTableCount(), 1u);
}

// The rights the board does not show: neither probed nor stored.
TEST_F(MateInTwoRegisterTest, EnPassantOrLostCastlingKeepsTheRegisterOut)
{
    // e5 pawn, d7-d5 just played: White might take en passant.
    auto ep = Line("4k3/3p4/8/4P3/8/8/8/R3K3 b - - 0 1", 4);
    ASSERT_TRUE(ep->Play("d7", "d5"));
    EXPECT_FALSE(IsRegisterKeySafe(ep->Top()));
    Add(ep->Top(), 3, 0);
    const bool searched = HasWhiteMateInTwo(ep->Top());
    EXPECT_EQ(searched, mate_oracle::WhiteMatesIn(ep->Top(), 2)) << "the stored mate must not answer";
    EXPECT_EQ(Item(ep->Top().m_board)->m_wSecond, 0) << "nothing stored";

    // King and rook back on e1 and h1 after the king moved: the right is lost.
    auto castling = Line("6k1/8/8/8/8/8/8/4K2R w K - 0 1", 7);
    ASSERT_TRUE(castling->Play("e1", "f1"));
    ASSERT_TRUE(castling->Play("g8", "g7"));
    ASSERT_TRUE(castling->Play("f1", "e1"));
    ASSERT_TRUE(castling->Play("g7", "g8"));
    EXPECT_FALSE(IsRegisterKeySafe(castling->Top()));
    EXPECT_FALSE(HasWhiteMateInTwo(castling->Top()));
    EXPECT_EQ(Item(castling->Top().m_board), nullptr);

    // The same board with the right intact is stored.
    auto intact = Line("6k1/8/8/8/8/8/8/4K2R w K - 0 1", 3);
    EXPECT_TRUE(IsRegisterKeySafe(intact->Top()));
    EXPECT_FALSE(HasWhiteMateInTwo(intact->Top()));
    EXPECT_NE(Item(intact->Top().m_board), nullptr);
}

// Inside a quicker-mate driver with a positive extension a position with one ply left is answered from the
// register, but nothing is stored for it.
TEST_F(MateInTwoRegisterTest, QuickerMateExtensionProbesShortPositions)
{
    auto line = Line(NO_MATE_FEN, 1);
    Add(line->Top(), 3, 0);
    EXPECT_FALSE(HasWhiteMateInTwo(line->Top())) << "no probe outside a quicker-mate driver";
    line->State().m_byQuickerMateNesting = 1;
    line->State().m_wQuickerMateDepth = 2;
    EXPECT_TRUE(HasWhiteMateInTwo(line->Top()));

    auto other = Line(MATE_FEN, 1);
    other->State().m_byQuickerMateNesting = 1;
    other->State().m_wQuickerMateDepth = 2;
    EXPECT_FALSE(HasWhiteMateInTwo(other->Top())) << "one ply: only a mate in one is looked for";
    EXPECT_EQ(Item(other->Top().m_board), nullptr);
}

// Modes 1 and 2 key the board with a marker bishop; the board itself is unchanged after the call.
TEST_F(MateInTwoRegisterTest, RestrictionModeMarksTheKey)
{
    auto line = Line(MATE_FEN);
    TChessboard& position = line->Top();
    position.m_byRestrictionMode = 1;
    uint8_t before[64];
    std::memcpy(before, position.m_board, 64);
    const bool mate = HasWhiteMateInTwo(position);
    EXPECT_EQ(std::memcmp(before, position.m_board, 64), 0);
    EXPECT_EQ(Item(position.m_board), nullptr) << "the plain board is not the key";
    uint8_t marked[64];
    std::memcpy(marked, position.m_board, 64);
    marked[Sq("b1")] = BB; // mode 1: the first empty square of b1, d1, f1, ...
    const TTempRegisterItem* item = Item(marked);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_wFirst, mate ? 3 : 0);

    // The marked entry answers a later call in the same mode, not in mode 0.
    m_register.Clear(1, true);
    m_register.m_map.Add(marked, PositionHash(marked), 0, 3);
    EXPECT_FALSE(HasWhiteMateInTwo(position));
    position.m_byRestrictionMode = 0;
    EXPECT_TRUE(HasWhiteMateInTwo(position));
}

// ---- Safe-check tests ----------------------------------------------------------------------------------------------

// Brute force for one White piece: its legal moves that give check (a king step only when it uncovers a check),
// counted when Black has no legal capture on the target square.
struct TSafeCounts {
    int checks = 0;
    int safe = 0;
};

TSafeCounts BruteForceSafeChecks(TChessboard& position, uint8_t square)
{
    TSafeCounts counts;
    TMove moves[32];
    const uint8_t count = position.GenerateWhitePieceMoves(square, moves);
    for (uint8_t i = 0; i < count; ++i) {
        TChessboard& child = *ChildSlot(position);
        child = position;
        child.m_pParent = &position;
        TMove move = moves[i];
        if (child.MakeWhiteMoveForReplay(&move) == 0 || !mate_oracle::IsBlackInCheck(child))
            continue;
        ++counts.checks;
        TChessboard copy = child; // LegalMoves overwrites the next slots only
        if (!BlackCanTakeOn(copy, move.to, true))
            ++counts.safe;
    }
    return counts;
}

const char* const SAFE_CASES[] = {
    "4k3/8/8/8/8/8/8/R3K2R w - - 0 1",
    "5k2/8/8/8/8/8/8/4K2R w K - 0 1",          // castling checks
    "4k3/2n5/8/8/8/8/8/Q3K3 w - - 0 1",        // queen checks, some covered by the knight
    "4k3/8/3b4/8/8/8/8/2Q1K3 w - - 0 1",
    "k7/8/2K5/8/8/8/3N4/1R6 w - - 0 1",
    "8/8/8/3k4/8/8/3N4/1B1RK3 w - - 0 1",      // knight shields the rook: discovered checks
    "7k/6pp/8/4N3/8/2B5/8/K7 w - - 0 1",
    "3k4/1P6/8/8/8/8/8/4K3 w - - 0 1",          // promotions
    "2rk4/1P6/8/8/8/8/8/4K3 w - - 0 1",        // promotion by capture
    "8/8/8/2k5/8/8/3P4/4K3 w - - 0 1",          // pawn checks
    "8/8/3k4/8/8/8/8/3KR3 w - - 0 1",
    "3r4/8/8/3k4/8/8/3K4/3Q4 w - - 0 1",
    "4k3/8/8/8/4K3/8/8/4R3 w - - 0 1",          // king steps off the rook's file
};

TEST(SafeMovesTest, AgreeWithBruteForce)
{
    for (const char* fen : SAFE_CASES) {
        TLine line(fen, 3);
        TChessboard& position = line.Top();
        for (uint8_t square = 0; square < 64; ++square) {
            if ((position.m_board[square] & WHITE) == 0)
                continue;
            SCOPED_TRACE(std::string(fen) + " piece on " + std::to_string(square));
            const TSafeCounts expected = BruteForceSafeChecks(position, square);
            EXPECT_EQ(CountWhitePieceSafeMoves(position, square), expected.safe);
            EXPECT_EQ(HasWhitePieceSafeMove(position, square), expected.safe > 0);
            EXPECT_EQ(HasWhitePieceSafeMoveNoRepetition(position, square), expected.safe > 0);
            EXPECT_EQ(CanWhitePieceGiveCheck(position, square), expected.checks > 0);
        }
    }
}

TEST(SafeMovesTest, EmptySquareAndBlackPieceGiveNothing)
{
    TLine line("4k3/3p4/8/8/8/8/8/Q3K3 w - - 0 1", 3);
    for (const char* square : {"e4", "d7", "e8"}) {
        EXPECT_FALSE(HasWhitePieceSafeMove(line.Top(), Sq(square)));
        EXPECT_FALSE(CanWhitePieceGiveCheck(line.Top(), Sq(square)));
        EXPECT_EQ(CountWhitePieceSafeMoves(line.Top(), Sq(square)), 0);
    }
}

// With Black to move the tests answer for the position after a Black pass.
TEST(SafeMovesTest, BlackToMoveAnswersAfterPass)
{
    TLine line("4k3/8/8/8/8/8/8/R3K2R b - - 0 1", 4);
    TLine passed("4k3/8/8/8/8/8/8/R3K2R w - - 0 1", 3);
    for (const char* square : {"a1", "h1", "e1"}) {
        EXPECT_EQ(CountWhitePieceSafeMoves(line.Top(), Sq(square)), CountWhitePieceSafeMoves(passed.Top(), Sq(square)));
        EXPECT_EQ(CanWhitePieceGiveCheck(line.Top(), Sq(square)), CanWhitePieceGiveCheck(passed.Top(), Sq(square)));
    }
    EXPECT_GT(CountWhitePieceSafeMoves(line.Top(), Sq("a1")), 0);

    // Black in check: no pass can be played; the tests answer false.
    TLine check("4k3/8/8/8/8/8/8/4R1K1 b - - 0 1", 4);
    EXPECT_FALSE(HasWhitePieceSafeMove(check.Top(), Sq("e1")));
    EXPECT_EQ(CountWhitePieceSafeMoves(check.Top(), Sq("e1")), 0);
}

struct TSafeCase {
    const char* name;
    const char* fen;
    const char* piece;
    int safeCount;
    bool givesCheck;
};

const TSafeCase SAFE_EDGE_CASES[] = {
    // Rd8+ stands next to the king, Re1+ far from it.
    {"check next to the king, uncovered", "4k3/8/8/8/8/8/8/K2R4 w - - 0 1", "d1", 1, true},
    {"check next to the king, covered by the queen", "4k3/8/8/8/7Q/8/8/K2R4 w - - 0 1", "d1", 2, true},
    // Ra8+ can be taken by the bishop c6 unless the bishop is pinned to its king.
    {"unpinned bishop takes the checker", "4k3/8/2b5/8/8/8/7K/R7 w - - 0 1", "a1", 1, true},
    {"the only capturer is pinned", "4k3/8/2b5/1B6/8/8/7K/R7 w - - 0 1", "a1", 2, true},
    {"pinned White knight cannot check", "8/4r3/5k2/8/8/4N3/8/4K3 w - - 0 1", "e3", 0, false},
    // Every bishop move uncovers the rook; the queen could take on b5 but not while Black is in check.
    {"discovered check, moved piece away from the king", "4k3/8/8/3q4/8/8/4B3/4R1K1 w - - 0 1", "e2", 9, true},
    // Nd8 and Nf8 stand next to the king, uncovered; the other six knight moves are safe.
    {"discovered check, moved piece next to the king", "4k3/8/4N3/8/8/8/8/4R1K1 w - - 0 1", "e6", 6, true},
    {"promotion to queen and rook on one square", "4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7", 2, true},
    // d2-d4+ with d4 covered by the knight: e4xd3 takes it en passant, unless that opens the e-file to the rook.
    {"double step taken en passant", "8/8/8/4k3/4p3/1N6/3P4/K7 w - - 0 1", "d2", 0, true},
    {"double step, en passant would expose the king", "8/8/8/4k3/4p3/1N6/3P4/K3R3 w - - 0 1", "d2", 1, true},
};

TEST(SafeMovesTest, EdgeCases)
{
    for (const TSafeCase& c : SAFE_EDGE_CASES) {
        TLine line(c.fen, 3);
        SCOPED_TRACE(c.name);
        const TSafeCounts brute = BruteForceSafeChecks(line.Top(), Sq(c.piece));
        EXPECT_EQ(brute.safe, c.safeCount) << "hand count";
        EXPECT_EQ(CountWhitePieceSafeMoves(line.Top(), Sq(c.piece)), c.safeCount);
        EXPECT_EQ(CanWhitePieceGiveCheck(line.Top(), Sq(c.piece)), c.givesCheck);
    }
}

// A king step is tried only when it uncovers a check; castling that checks is tried like any candidate.
TEST(SafeMovesTest, KingStepsOnlyWhenUncovering)
{
    // King e4 between the rook e1 and the Black king e8: the steps off the e-file uncover the rook.
    TLine line("4k3/8/8/8/4K3/8/8/4R3 w - - 0 1", 3);
    const TSafeCounts brute = BruteForceSafeChecks(line.Top(), Sq("e4"));
    EXPECT_EQ(brute.checks, 6); // d3 d4 d5 f3 f4 f5; e3 and e5 stay on the file
    EXPECT_EQ(CountWhitePieceSafeMoves(line.Top(), Sq("e4")), brute.safe);

    TLine castling("5k2/8/8/8/8/8/8/4K2R w K - 0 1", 3);
    EXPECT_EQ(CountWhitePieceSafeMoves(castling.Top(), Sq("e1")), 1);
}

// The no-repetition twin passes over a check that brings back the board of four plies earlier.
TEST(SafeMovesTest, RepetitionIsNotCounted)
{
    // Rb8+ Kh7 Rb1 Kh8: Rb8+ again would repeat the position after the first Rb8+.
    TLine line("7k/8/8/8/8/8/8/1R4K1 w - - 0 1", 11);
    ASSERT_TRUE(line.Play("b1", "b8"));
    ASSERT_TRUE(line.Play("h8", "h7"));
    ASSERT_TRUE(line.Play("b8", "b1"));
    ASSERT_TRUE(line.Play("h7", "h8"));
    TChessboard& position = line.Top();
    EXPECT_EQ(CountWhitePieceSafeMoves(position, Sq("b1")), 1); // Rb8+ only (Rh1 is blocked by the king)
    EXPECT_TRUE(HasWhitePieceSafeMove(position, Sq("b1")));
    EXPECT_FALSE(HasWhitePieceSafeMoveNoRepetition(position, Sq("b1")));

    // The earlier position outside the running solve (its plies left above the root plies): counted.
    position.m_wPliesAtRoot = 9;
    EXPECT_TRUE(HasWhitePieceSafeMoveNoRepetition(position, Sq("b1")));
}

TEST(SafeMovesTest, RepetitionComparesBlackCastlingState)
{
    // Black king e8 and rooks a8, h8 unmoved: before Black's pass the state is 3, after it 0.
    TLine line("r3k2r/8/8/8/8/8/8/R5K1 w - - 0 1", 11);
    ASSERT_TRUE(line.Play("a1", "a2"));
    ASSERT_TRUE(line.Pass());
    ASSERT_TRUE(line.Play("a2", "a1"));
    ASSERT_TRUE(line.Pass());
    ASSERT_TRUE(line.Play("a1", "a2"));
    // The board equals the one after the first a1-a2, but Black's castling state differs (the pass at e8 ended
    // on e8).
    EXPECT_FALSE(RepeatsEarlierPosition(line.Top()));

    // Without the castling pieces the same walk repeats.
    TLine plain("4k3/8/8/8/8/8/8/R5K1 w - - 0 1", 11);
    ASSERT_TRUE(plain.Play("a1", "a2"));
    ASSERT_TRUE(plain.Play("e8", "d8"));
    ASSERT_TRUE(plain.Play("a2", "a1"));
    ASSERT_TRUE(plain.Play("d8", "e8"));
    ASSERT_TRUE(plain.Play("a1", "a2"));
    EXPECT_TRUE(RepeatsEarlierPosition(plain.Top()));
}

} // namespace
