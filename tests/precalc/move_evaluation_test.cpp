#include <algorithm>

#include "core/rules/search_context.h"
#include "precalc/generation.h"
#include "precalc/global_register.h"
#include "precalc/move_evaluation.h"
#include "precalc/register_collection.h"
#include "precalc_fixtures.h"

namespace {

class MoveEvaluationTest : public ::testing::Test {
protected:
    MoveEvaluationTest() : m_folder("evaluation"), m_position(true)
    {
        SetPrecalcStartupFolder(m_folder.Path());
        EXPECT_EQ(GeneratePrecalcData("Q", TGenerationOptions{}), GENERATION_COMPLETE);
    }
    ~MoveEvaluationTest() override
    {
        FreeSearchContext(&m_position);
        GlobalRegisters().UnloadGlobalRegisters(false);
    }
    // The outcomes of the moves of a FEN position with the plies left.
    TMoveOutcomes Evaluate(const std::string& fen, uint16_t plies, bool& final)
    {
        TSearchContext* context = m_position.m_pSearchContext;
        m_position = BoardFromFen(fen);
        m_position.m_pSearchContext = context;
        context->m_state.m_pRoot = &m_position;
        m_position.m_wPliesLeft = m_position.m_wPliesAtRoot = plies;
        TMoveOutcomes out;
        final = EvaluateMovesByGlobalRegister(m_position, out);
        return out;
    }
    static int16_t KeyOf(const TMoveOutcomes& out, const std::string& text)
    {
        for (const auto& [key, entries] : out)
            for (const TMoveOutcomeEntry& entry : entries)
                if (entry.m_sText == text)
                    return key;
        return 0;
    }

    TScratchFolder m_folder;
    TChessboard m_position;
};

TEST_F(MoveEvaluationTest, WhiteMovesByOutcome)
{
    bool final = false;
    const TMoveOutcomes out = Evaluate("k7/2K5/8/8/8/8/8/1Q6 w - - 0 1", 13, final);
    EXPECT_TRUE(final);
    EXPECT_EQ(KeyOf(out, "Qb1-b7"), 1);                    // mates
    EXPECT_EQ(KeyOf(out, "Qb1-a2"), 1);
    EXPECT_EQ(KeyOf(out, "Qb1-b6"), MOVE_OUTCOME_NO_MATE); // stalemates
    EXPECT_EQ(KeyOf(out, "Qb1-g1"), MOVE_OUTCOME_NO_MATE);
    EXPECT_EQ(KeyOf(out, "Qb1-b5"), 2);                    // every reply allows a mate in one
    EXPECT_EQ(KeyOf(out, "Kc7-d7"), 3);
    EXPECT_EQ(out.begin()->first, 1);
    // The shortest outcome of a position is its stored mate.
    const TMoveOutcomes middle = Evaluate("8/8/8/4k3/8/8/8/KQ6 w - - 0 1", 19, final);
    EXPECT_TRUE(final);
    EXPECT_EQ(middle.begin()->first, 9);
    size_t listed = 0;
    for (const auto& [key, entries] : middle)
        listed += entries.size();
    EXPECT_EQ(listed, 22u); // the king's 2 moves and the queen's 20
}

TEST_F(MoveEvaluationTest, BlackRepliesAndShortPositions)
{
    bool final = false;
    const TMoveOutcomes out = Evaluate("8/8/8/4k3/8/8/8/KQ6 b - - 0 1", 18, final);
    EXPECT_TRUE(final);
    ASSERT_FALSE(out.empty());
    // Every reply leaves a White mate; the best defence is the last key.
    EXPECT_GT(out.begin()->first, 0);
    EXPECT_LE(out.rbegin()->first, 10);
    EXPECT_TRUE(Evaluate("k7/2K5/8/8/8/8/8/1Q6 w - - 0 1", 1, final).empty());
    // Without data for queen against rook the outcomes are not available (and not final).
    const TMoveOutcomes missing = Evaluate("r7/8/8/4k3/8/8/8/KQ6 w - - 0 1", 13, final);
    EXPECT_FALSE(final);
    EXPECT_TRUE(missing.count(MOVE_OUTCOME_NOT_AVAILABLE));
}

} // namespace
