#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "core/problem/chess_problem.h"
#include "core/problem/heuristic_settings.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "common/test_position.h"

namespace {

// A single-threaded problem whose root carries a search context.
class HeuristicSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = ProblemServices();
        TProblemServices services = m_saved;
        services.pfnCountProcessors = [] { return 1u; };
        services.pfnCreateTemporaryRegister = nullptr;
        SetProblemServices(services);
        m_problem = new TChessProblem;
        ASSERT_NE(m_problem->GetRoot()->m_pSearchContext, nullptr);
    }
    void TearDown() override
    {
        delete m_problem;
        SetProblemServices(m_saved);
    }
    TChessboard& Root() { return *m_problem->GetRoot(); }
    TSearchState& State() { return Root().m_pSearchContext->m_state; }

    TProblemServices m_saved;
    TChessProblem* m_problem = nullptr;
};

// Every byte of the snapshot set from the seed (each field a different value, no byte at its default), sign 1,
// spare bytes 0 as a capture leaves them.
THeuristicSettings Patterned(uint8_t seed)
{
    THeuristicSettings s;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&s);
    for (size_t i = 0; i < sizeof s; ++i)
        bytes[i] = static_cast<uint8_t>(seed + 37 * i);
    s.m_chSign = 1;
    std::memset(s.m_bySpare1, 0, sizeof s.m_bySpare1);
    s.m_bySpare2 = 0;
    s.m_bySpare3 = 0;
    return s;
}

bool SameBytes(const THeuristicSettings& a, const THeuristicSettings& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(HeuristicSettingsTest, CaptureChangeApplyRestoresEveryByte)
{
    // Two snapshots that differ in every field; both were taken on this problem's start board.
    THeuristicSettings first = Patterned(3);
    THeuristicSettings second = Patterned(101);
    std::memcpy(second.m_rootBoard, first.m_rootBoard, 64);
    std::memcpy(Root().m_board, first.m_rootBoard, 64);

    ASSERT_TRUE(RestoreSolveSettings(first, Root()));
    THeuristicSettings captured;
    captured.Capture(Root(), false);
    EXPECT_TRUE(SameBytes(captured, first));

    // Change every setting, then put the first snapshot back.
    ASSERT_TRUE(RestoreSolveSettings(second, Root()));
    captured.Capture(Root(), false);
    EXPECT_TRUE(SameBytes(captured, second));
    ASSERT_TRUE(RestoreSolveSettings(first, Root()));
    captured.Capture(Root(), false);
    EXPECT_TRUE(SameBytes(captured, first));

    // The fields land where the searches read them.
    EXPECT_EQ(Root().m_dwSpecialHeuristics, first.m_dwSpecialHeuristics);
    EXPECT_EQ(Root().m_dwHeurParams, first.m_dwHeurParams);
    EXPECT_EQ(State().m_byFFMMode, first.m_byFFMMode);
    EXPECT_EQ(State().m_byFFMRelaxationCount, first.m_byFFMRelaxCount);
    EXPECT_EQ(State().m_bEnableHeurFallback, first.m_bEnableHeuristicsFallback);
    EXPECT_EQ(State().m_bAllowPassWithoutHeuristics, first.m_bRunPassWithoutHeuristics);
    EXPECT_EQ(State().m_wEdgeReturnMoves, first.m_shDeferCheckMoves);
    EXPECT_EQ(State().m_byTrackedPieceCount, first.m_byUnblockFigureCount);
    EXPECT_EQ(State().InitialEdgePassSavedMask, first.m_dwInitialEdgePassSavedMask);
    EXPECT_EQ(m_problem->m_shLFQMDepth, first.m_shLFQMDepth);
    EXPECT_EQ(m_problem->m_bSafeMode, first.m_bSafeMode);
    EXPECT_EQ(m_problem->m_nKeyLine, first.m_chKeyLine);
    EXPECT_EQ(m_problem->m_shKeyDiagonal, first.m_shKeyDiagonal);

    // The sign follows the flag.
    captured.Capture(Root(), true);
    EXPECT_EQ(captured.m_chSign, -1);
}

TEST_F(HeuristicSettingsTest, AnotherStartBoardPutsBackOnlySafeModeAndQuickerMateDepth)
{
    Root().m_board[Sq("e1")] = WK;
    Root().m_dwSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
    State().m_byFFMMode = 5;
    m_problem->m_bSafeMode = 1;
    m_problem->m_shLFQMDepth = 7;
    m_problem->m_nKeyLine = 3;
    THeuristicSettings snapshot;
    snapshot.Capture(Root(), false);

    Root().m_board[Sq("e1")] = EMPTY;
    Root().m_board[Sq("d1")] = WK;
    Root().m_dwSpecialHeuristics = 0;
    State().m_byFFMMode = 2;
    m_problem->m_bSafeMode = 0;
    m_problem->m_shLFQMDepth = -1;
    m_problem->m_nKeyLine = -1;
    EXPECT_FALSE(RestoreSolveSettings(snapshot, Root()));
    EXPECT_EQ(m_problem->m_bSafeMode, 1);
    EXPECT_EQ(m_problem->m_shLFQMDepth, 7);
    EXPECT_EQ(Root().m_dwSpecialHeuristics, 0u);
    EXPECT_EQ(State().m_byFFMMode, 2);
    EXPECT_EQ(m_problem->m_nKeyLine, -1);

    // An empty snapshot changes nothing at all.
    EXPECT_FALSE(RestoreSolveSettings(THeuristicSettings{}, Root()));
    EXPECT_EQ(m_problem->m_shLFQMDepth, 7);
}

TEST_F(HeuristicSettingsTest, UnblockFiguresFollowTheirPiecesAndTheKeyFigureIsTested)
{
    // Start: Black rooks a8 and h8 are the unblock figures, the key white figure stands on e1.
    TChessboard& root = Root();
    root.m_board[Sq("a1")] = WK;
    root.m_board[Sq("e1")] = WR;
    root.m_board[Sq("a8")] = BR;
    root.m_board[Sq("h8")] = BR;
    root.m_board[Sq("c8")] = BK;
    root.m_dwSpecialHeuristics = SH_DONTLETFIGUREUNBLOCK | SH_KEYWHITEFIGURE;
    TSearchState& state = State();
    state.m_byTrackedPieceCount = 2;
    state.m_byTrackedPieceRootSquares[0] = Sq("a8");
    state.m_byTrackedPieceRootSquares[1] = Sq("h8");
    state.m_byKeyFigureSquare = Sq("e1");
    THeuristicSettings snapshot;
    snapshot.Capture(root, false);

    // Two plies later: White's rook took on h8 (replacing Black's), Black's a8 rook went to a5.
    TChessboard afterWhite = root;
    afterWhite.m_pParent = &root;
    afterWhite.m_lastMove = MakeMove(Sq("e1"), Sq("e2"));
    afterWhite.m_board[Sq("e1")] = EMPTY;
    afterWhite.m_board[Sq("e2")] = WR;
    TChessboard afterBlack = afterWhite;
    afterBlack.m_pParent = &afterWhite;
    afterBlack.m_lastMove = MakeMove(Sq("a8"), Sq("a5"));
    afterBlack.m_board[Sq("a8")] = EMPTY;
    afterBlack.m_board[Sq("a5")] = BR;
    TChessboard position = afterBlack;
    position.m_pParent = &afterBlack;
    position.m_lastMove = MakeMove(Sq("e2"), Sq("h8"));
    position.m_board[Sq("e2")] = EMPTY;
    position.m_board[Sq("h8")] = WR;

    state.m_bKeyFigureStraightLine = 0;
    ASSERT_TRUE(RestoreSolveSettings(snapshot, position));
    EXPECT_EQ(position.m_byMovedBlackPieces[0], Sq("a5"));
    EXPECT_EQ(position.m_byMovedBlackPieces[1], 255); // captured
    for (int i = 2; i < 8; ++i)
        EXPECT_EQ(position.m_byMovedBlackPieces[i], 255) << i;
    // The key figure's square is read on the position's board: the rook has left e1.
    EXPECT_EQ(state.m_bKeyFigureStraightLine, 0);
    ASSERT_TRUE(RestoreSolveSettings(snapshot, root));
    EXPECT_EQ(state.m_bKeyFigureStraightLine, 1);
}

TEST_F(HeuristicSettingsTest, ProblemKeepsTheStartSolveSnapshotAndAppliesIt)
{
    Root().m_board[Sq("a1")] = WK;
    Root().m_dwSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
    State().m_byFFMMode = 6;
    m_problem->UpdateAnalysedPosition(Root());
    EXPECT_EQ(m_problem->m_AnalysedPosition.m_chSign, 1);

    // A displayed position analysed later does not replace it.
    m_problem->m_bAnalysingPosition = 1;
    TChessboard displayed = Root();
    displayed.m_board[Sq("a1")] = EMPTY;
    displayed.m_board[Sq("b1")] = WK;
    displayed.m_dwSpecialHeuristics = 0;
    m_problem->UpdateAnalysedPosition(displayed);
    EXPECT_EQ(m_problem->m_AnalysedPosition.m_chSign, 1);
    EXPECT_EQ(m_problem->m_AnalysedPosition.m_dwSpecialHeuristics, static_cast<uint32_t>(SH_KEEPKINGONTHEEDGE));

    State().m_byFFMMode = 2;
    Root().m_dwSpecialHeuristics = 0;
    EXPECT_TRUE(m_problem->ApplySavedSolveSettings(Root()));
    EXPECT_EQ(State().m_byFFMMode, 6);
    EXPECT_EQ(Root().m_dwSpecialHeuristics, static_cast<uint32_t>(SH_KEEPKINGONTHEEDGE));
}

} // namespace
