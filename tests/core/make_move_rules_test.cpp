// The special-heuristic rules of White's make-move and the endgame verdicts after a Black move, played through
// the make-move routines.
#include <gtest/gtest.h>

#include <vector>

#include "core/rules/search_context.h"
#include "core/rules/search_hooks.h"
#include "core/problem/settings.h"
#include "core/rules/special_heuristics.h"
#include "common/test_position.h"

namespace {

enum TVariant { SEARCH, CHECKED, REPLAY };

// A root position owning a search context, and moves played on it by copy-make.
class TLine {
public:
    explicit TLine(const TChessboard& root) : m_root(root)
    {
        m_root.m_pSearchContext = TSearchContext::Create(&m_root);
        m_pTop = &m_root;
    }
    ~TLine() { FreeSearchContext(&m_root); }
    TLine(const TLine&) = delete;
    TLine& operator=(const TLine&) = delete;

    TChessboard& Root() { return m_root; }
    TChessboard& Top() { return *m_pTop; }
    TChessboard& Last() { return *m_pLast; }
    TSearchState& State() { return m_root.m_pSearchContext->m_state; }
    void Rewind() { m_pTop = &m_root; }

    uint8_t Play(const char* from, const char* to, uint8_t kind = 0, TVariant variant = SEARCH)
    {
        TChessboard* child = ChildSlot(*m_pTop);
        *child = *m_pTop;
        child->m_pParent = m_pTop;
        TMove move = MakeMove(Sq(from), Sq(to), kind);
        uint8_t result;
        if (m_pTop->IsWhiteToMove())
            result = variant == SEARCH    ? child->MakeWhiteMove(&move)
                     : variant == CHECKED ? child->MakeWhiteMoveChecked(&move)
                                          : child->MakeWhiteMoveForReplay(&move);
        else
            result = variant == SEARCH    ? child->MakeBlackMove(&move, false)
                     : variant == CHECKED ? child->MakeBlackMoveChecked(&move, false)
                                          : child->MakeBlackMoveForReplay(&move, false);
        m_pLast = child;
        if (result == 1)
            m_pTop = child;
        return result;
    }

private:
    TChessboard m_root;
    TChessboard* m_pTop;
    TChessboard* m_pLast = nullptr;
};

// Replaces the hook table for one test and restores it afterwards.
class THookGuard {
public:
    THookGuard() : m_saved(SearchHooks) { SearchHooks = TSearchHooks{}; }
    ~THookGuard() { SearchHooks = m_saved; }

private:
    TSearchHooks m_saved;
};

// ---- Endgame verdicts after a Black move ------------------------------------------------------------------------

struct TVerdictCase {
    const char* name;
    TPieceList pieces;
    int plies; // even: Black to move
    const char* from;
    const char* to;
    uint8_t expected;
    uint16_t stateFlags; // expected bits of SF_MINOR_ENDING | SF_WRONG_BISHOP after a made move
};

TEST(EndgameVerdicts, BlackCaptureLeavingTooLittleMaterial)
{
    THookGuard hooks; // no mate tests: the verdicts that need one are skipped
    const TVerdictCase cases[] = {
        {"two knights, bare king in the centre", {{"h1", WK}, {"a1", WN}, {"b1", WN}, {"e5", WP}, {"e6", BK}}, 6, "e6",
         "e5", 255, 0},
        {"two knights, bare king on the edge", {{"a1", WK}, {"c1", WN}, {"d1", WN}, {"h5", WP}, {"h6", BK}}, 6, "h6",
         "h5", 1, SF_MINOR_ENDING},
        {"two knights, one ply left after the move", {{"h1", WK}, {"a1", WN}, {"b1", WN}, {"e5", WP}, {"e6", BK}}, 2, "e6",
         "e5", 1, 0},
        {"bare White king", {{"h1", WK}, {"e5", WN}, {"e6", BK}, {"a7", BP}}, 6, "e6", "e5", 255, 0},
        {"too slow a pawn", {{"h1", WK}, {"a2", WP}, {"g5", WN}, {"g6", BK}, {"h7", BP}}, 6, "g6", "g5", 255, 0},
        {"a pawn about to promote", {{"h1", WK}, {"b6", WP}, {"e5", WN}, {"e6", BK}, {"a7", BP}}, 6, "e6", "e5", 1, 0},
        {"bishop, king g8 with pawn h7", {{"a1", WK}, {"b1", WB}, {"g8", WN}, {"f8", BK}, {"h7", BP}}, 6, "f8", "g8", 1,
         SF_MINOR_ENDING},
        {"bishop, king e8 with one piece beside it", {{"a1", WK}, {"b1", WB}, {"e8", WN}, {"f8", BK}, {"d7", BP}}, 6,
         "f8", "e8", 255, 0},
        {"bishop, king in the corner with one piece beside it",
         {{"a1", WK}, {"b1", WB}, {"h8", WN}, {"g8", BK}, {"g7", BP}}, 6, "g8", "h8", 1, SF_MINOR_ENDING},
        {"bishop, king in the corner alone", {{"a1", WK}, {"b1", WB}, {"h8", WN}, {"g8", BK}, {"a5", BP}}, 6, "g8",
         "h8", 255, 0},
        {"knight against king and one piece", {{"a1", WK}, {"b1", WN}, {"e5", WB}, {"e6", BK}, {"d7", BP}}, 6, "e6",
         "e5", 255, 0},
        {"knight against the cornered king and its rook (Nd5-b6 mates)",
         {{"c8", WK}, {"d5", WN}, {"a7", WB}, {"a8", BK}, {"a1", BR}}, 6, "a1", "a7", 1, SF_MINOR_ENDING},
        {"knight against king and rook off the corner", {{"b5", WK}, {"e6", WN}, {"b7", WB}, {"a7", BK}, {"c8", BR}}, 6,
         "a7", "b7", 255, 0},
        {"knight against a rook-file king with its pawn", {{"a1", WK}, {"c1", WN}, {"h5", WB}, {"h6", BK}, {"h7", BP}},
         6, "h6", "h5", 1, SF_MINOR_ENDING},
        {"knight against king, bishop and knight boxed in the corner",
         {{"a1", WK}, {"c1", WN}, {"h8", WB}, {"g8", BK}, {"g7", BB}, {"h7", BN}}, 6, "g8", "h8", 1, SF_MINOR_ENDING},
        {"knight against king, bishop and knight in the open",
         {{"a1", WK}, {"c1", WN}, {"e5", WB}, {"e6", BK}, {"a8", BB}, {"h8", BN}}, 6, "e6", "e5", 255, 0},
        {"wrong bishop, bare king g8", {{"a1", WK}, {"b1", WB}, {"h4", WP}, {"g8", WN}, {"f8", BK}}, 6, "f8", "g8", 255,
         0},
        {"right bishop, bare king g8", {{"a1", WK}, {"c1", WB}, {"h4", WP}, {"g8", WN}, {"f8", BK}}, 6, "f8", "g8", 1,
         0},
        {"wrong bishop, a White pawn can capture", {{"a1", WK}, {"b1", WB}, {"h4", WP}, {"g8", WN}, {"f8", BK}, {"g5", BP}},
         6, "f8", "g8", 1, SF_WRONG_BISHOP},
    };
    for (const TVerdictCase& c : cases) {
        TChessboard root = MakePosition(c.pieces, c.plies);
        ASSERT_TRUE(root.RecountPosition(false)) << c.name;
        TLine line(root);
        const uint8_t result = line.Play(c.from, c.to);
        EXPECT_EQ(result, c.expected) << c.name;
        if (result == 1) {
            EXPECT_EQ(line.Top().m_wStateFlags & (SF_MINOR_ENDING | SF_WRONG_BISHOP), c.stateFlags) << c.name;
        }
        // The board form gives no minor-piece verdict; replaying gives none at all.
        line.Rewind();
        EXPECT_EQ(line.Play(c.from, c.to, 0, REPLAY), 1) << c.name;
    }
}

TEST(EndgameVerdicts, MinorEndingVerdictsRunAgainOnLaterMoves)
{
    TLine line(MakePosition({{"a1", WK}, {"c1", WN}, {"d1", WN}, {"h5", WP}, {"h6", BK}}, 10));
    ASSERT_EQ(line.Play("h6", "h5"), 1);
    ASSERT_NE(line.Top().m_wStateFlags & SF_MINOR_ENDING, 0);
    ASSERT_EQ(line.Play("c1", "b3"), 1);
    EXPECT_EQ(line.Play("h5", "h4"), 255); // a quiet king move along the edge
    EXPECT_EQ(line.Play("h5", "g5"), 255); // off the edge
    EXPECT_EQ(line.Play("h5", "h4", 0, CHECKED), 1);

    // White's move just before captured: the verdict waits. (The search form refuses that capture itself unless it
    // mates, so the board form plays it here.)
    TLine capture(MakePosition({{"a1", WK}, {"c1", WN}, {"d1", WN}, {"h5", WP}, {"h6", BK}, {"b3", BP}}, 10));
    ASSERT_EQ(capture.Play("h6", "h5"), 1);
    ASSERT_NE(capture.Top().m_wStateFlags & SF_MINOR_ENDING, 0); // Black keeps a pawn
    ASSERT_EQ(capture.Play("c1", "b3", 0, CHECKED), 1);          // White takes it
    EXPECT_EQ(capture.Play("h5", "h4"), 1);
    EXPECT_EQ(capture.Play("a1", "b1"), 1);
    EXPECT_EQ(capture.Play("h4", "h3"), 255);
}

TEST(EndgameVerdicts, WhitesMoveBeforeTheRootIsSeenOnlyAsAPromotion)
{
    // Black moves at the root: White's previous move (the root's last move) has no position before it, so it
    // counts as no capture, while a promotion by it still counts.
    TChessboard root = MakePosition({{"a1", WK}, {"c1", WN}, {"b3", WN}, {"h4", BK}}, 10);
    root.m_lastMove = MakeMove(Sq("a5"), Sq("b3"));
    root.m_wStateFlags |= SF_MINOR_ENDING;
    TLine line(root);
    EXPECT_EQ(line.Play("h4", "h3"), 255);

    TChessboard promoted = MakePosition({{"a1", WK}, {"c1", WN}, {"b8", WN}, {"h4", BK}}, 10);
    TLine quiet(promoted); // no flag, no promotion: the verdicts do not run
    EXPECT_EQ(quiet.Play("h4", "h3"), 1);
    promoted.m_lastMove = MakeMove(Sq("b7"), Sq("b8"), KIND_KNIGHT);
    TLine knight(promoted);
    EXPECT_EQ(knight.Play("h4", "h3"), 255);

    // Deeper in the tree White's capture of Black's last pawn is seen, and the verdict waits one move.
    TChessboard deep = MakePosition({{"a1", WK}, {"c1", WN}, {"b3", WN}, {"h4", BK}, {"a5", BP}}, 11);
    deep.m_wStateFlags |= SF_MINOR_ENDING;
    TLine deeper(deep);
    ASSERT_EQ(deeper.Play("a1", "a2"), 1);
    ASSERT_EQ(deeper.Play("a5", "a4"), 1);
    ASSERT_EQ(deeper.Play("b3", "a4", 0, CHECKED), 1);
    EXPECT_EQ(deeper.Play("h4", "h3"), 1);
}

TEST(EndgameVerdicts, TwoKnightsAgainstQueenOrRookAskTheMateTests)
{
    // White king and two knights against king and queen (or rook) after a Black capture, the Black king on the edge.
    struct Case {
        uint8_t blackPiece;
        bool mate;
        bool installed;
        uint8_t expected;
    };
    const Case cases[] = {{BQ, true, true, 1}, {BQ, false, true, 255}, {BQ, false, false, 1},
                          {BR, true, true, 1}, {BR, false, true, 255}, {BR, false, false, 1}};
    static bool answer;
    static int pliesSeen;
    for (const Case& c : cases) {
        THookGuard hooks;
        answer = c.mate;
        pliesSeen = -1;
        if (c.installed) {
            SearchHooks.m_pfnHasWhiteMateInOne = [](TChessboard& p) {
                pliesSeen = p.m_wPliesLeft;
                return answer;
            };
            SearchHooks.m_pfnHasWhiteMateInTwo = [](TChessboard& p) {
                pliesSeen = p.m_wPliesLeft;
                return answer;
            };
        }
        TChessboard root =
            MakePosition({{"a1", WK}, {"c1", WN}, {"d1", WN}, {"h5", WB}, {"h6", BK}, {"a8", c.blackPiece}}, 8);
        TLine line(root);
        EXPECT_EQ(line.Play("h6", "h5"), c.expected) << int(c.blackPiece) << c.mate << c.installed;
        if (c.installed) {
            EXPECT_EQ(pliesSeen, c.blackPiece == BQ ? 7 : 3); // mate in two asked with three plies left
        }
        // Off the edge no test is needed.
        TLine centre(MakePosition({{"a1", WK}, {"c1", WN}, {"d1", WN}, {"e5", WB}, {"e6", BK}, {"a8", c.blackPiece}}, 8));
        EXPECT_EQ(centre.Play("e6", "e5"), 255);
    }
}

TEST(EndgameVerdicts, LonePawnAfterAKingMove)
{
    // White's king takes Black's last pawn (the bare-king flag is set); White keeps king and pawn e4.
    TLine line(MakePosition({{"c1", WK}, {"e4", WP}, {"d2", BP}, {"e7", BK}}, 9));
    ASSERT_EQ(line.Play("c1", "d2"), 1);
    ASSERT_NE(line.Top().m_shSetupFlags & SETUP_BLACK_BARE_KING, 0);
    EXPECT_EQ(line.Play("e7", "e6"), 255); // in front of the pawn: drawn
    EXPECT_EQ(line.Play("e7", "f7"), 1);
    EXPECT_EQ(line.Play("e7", "e6", 0, CHECKED), 1);

    // A rook pawn: the Black king one file away and above it holds the draw.
    TLine rookPawn(MakePosition({{"c1", WK}, {"a4", WP}, {"d2", BP}, {"c6", BK}}, 9));
    ASSERT_EQ(rookPawn.Play("c1", "d2"), 1);
    EXPECT_EQ(rookPawn.Play("c6", "b6"), 255);
    EXPECT_EQ(rookPawn.Play("c6", "b7"), 255);
    EXPECT_EQ(rookPawn.Play("c6", "d6"), 1);

    // A bishop that does not cover the rook pawn's promotion square: the king in the corner region holds the draw.
    TLine wrong(MakePosition({{"c1", WK}, {"c3", WB}, {"a5", WP}, {"d2", BP}, {"c7", BK}}, 9));
    ASSERT_EQ(wrong.Play("c1", "d2"), 1);
    EXPECT_EQ(wrong.Play("c7", "b8"), 255);
    TLine right(MakePosition({{"c1", WK}, {"d3", WB}, {"a5", WP}, {"d2", BP}, {"c7", BK}}, 9));
    ASSERT_EQ(right.Play("c1", "d2"), 1);
    EXPECT_EQ(right.Play("c7", "b8"), 1);

    // A White knight besides the pawn: no lone-pawn verdict.
    TLine knight(MakePosition({{"c1", WK}, {"e4", WP}, {"h1", WN}, {"d2", BP}, {"e7", BK}}, 9));
    ASSERT_EQ(knight.Play("c1", "d2"), 1);
    EXPECT_EQ(knight.Play("e7", "e6"), 1);
}

// ---- Precalculated-data flag --------------------------------------------------------------------------------------

struct TFakeRegister {
    static inline TGlobalRegisterInfo s_info;
    static inline int s_acquired = 0;
    static inline int s_released = 0;
    static bool Get(const TChessboard&, TGlobalRegisterInfo& info)
    {
        ++s_acquired;
        info = s_info;
        return true;
    }
    static bool FindLoaded(const TChessboard&, TGlobalRegisterInfo& info)
    {
        info = s_info;
        return true;
    }
    static void Release(void*) { ++s_released; }
    static void Touch(void*, bool) { ++s_released; }
};

class PrecalculatedFlag : public ::testing::Test {
protected:
    void SetUp() override
    {
        SearchHooks.m_pfnGetGlobalRegister = &TFakeRegister::Get;
        SearchHooks.m_pfnGetGlobalRegisterForSearch = &TFakeRegister::Get;
        SearchHooks.m_pfnFindLoadedGlobalRegister = &TFakeRegister::FindLoaded;
        SearchHooks.m_pfnReleaseGlobalRegister = &TFakeRegister::Release;
        SearchHooks.m_pfnTouchGlobalRegister = &TFakeRegister::Touch;
        TFakeRegister::s_info = TGlobalRegisterInfo{};
        TFakeRegister::s_info.m_bLoaded = true;
        TFakeRegister::s_acquired = TFakeRegister::s_released = 0;
    }

    // A Black capture leaving five pieces besides the kings, made with `pliesBefore` (even) left before the move.
    static uint8_t FlagAfterBlackCapture(int pliesBefore)
    {
        TLine line(MakePosition(
            {{"a1", WK}, {"b1", WQ}, {"c1", WR}, {"d1", WR}, {"e4", WN}, {"h8", BK}, {"d5", BP}, {"g2", WP}},
            pliesBefore));
        EXPECT_EQ(line.Play("d5", "e4"), 1);
        return (line.Top().m_shSetupFlags & SETUP_PRECALCULATED_DATA) != 0;
    }
    // The same with a White capture (odd plies before the move).
    static uint8_t FlagAfterWhiteCapture(int pliesBefore)
    {
        TLine line(MakePosition(
            {{"a1", WK}, {"b1", WQ}, {"c1", WR}, {"d1", WR}, {"e4", WN}, {"h8", BK}, {"d6", BP}, {"g6", BP}},
            pliesBefore));
        EXPECT_EQ(line.Play("e4", "d6"), 1);
        return (line.Top().m_shSetupFlags & SETUP_PRECALCULATED_DATA) != 0;
    }

    THookGuard m_hooks;
};

TEST_F(PrecalculatedFlag, FileBackedDataAreNotReadBelowThirteenPlies)
{
    TFakeRegister::s_info.m_bFileBacked = true;
    EXPECT_EQ(FlagAfterWhiteCapture(13), 0); // 12 left after the move
    EXPECT_EQ(FlagAfterBlackCapture(14), 1); // 13 left
    EXPECT_EQ(FlagAfterBlackCapture(12), 0); // 11 left
    EXPECT_EQ(FlagAfterWhiteCapture(15), 1);
    EXPECT_EQ(TFakeRegister::s_acquired, 4);
    EXPECT_EQ(TFakeRegister::s_released, 4); // every register acquired is given back
    TFakeRegister::s_info.m_bFileBacked = false;
    TFakeRegister::s_info.m_bDiskFileOpen = true;
    EXPECT_EQ(FlagAfterWhiteCapture(13), 0);

    TFakeRegister::s_info.m_bDiskFileOpen = false; // in memory: any depth from 11 plies on
    EXPECT_EQ(FlagAfterBlackCapture(12), 1);
    EXPECT_EQ(FlagAfterWhiteCapture(11), 1);   // 10 left: only a loaded plain register counts ...
    TFakeRegister::s_info.m_byStorageKind = 1; // ... and this one is not plain
    EXPECT_EQ(FlagAfterWhiteCapture(11), 0);
}

TEST_F(PrecalculatedFlag, WithTheSettingAtZeroOnlyALoadedPlainRegisterCounts)
{
    SearchHooks.m_bPrecalculatedDataOn = false;
    EXPECT_EQ(FlagAfterBlackCapture(14), 1);
    EXPECT_EQ(FlagAfterBlackCapture(4), 1);
    EXPECT_EQ(FlagAfterBlackCapture(2), 0); // fewer than three plies left
    EXPECT_EQ(TFakeRegister::s_acquired, 0);
    TFakeRegister::s_info.m_bDiskFileOpen = true;
    EXPECT_EQ(FlagAfterBlackCapture(14), 0);
    TFakeRegister::s_info.m_bDiskFileOpen = false;
    TFakeRegister::s_info.m_byStorageKind = 1;
    EXPECT_EQ(FlagAfterWhiteCapture(15), 0);
}

TEST_F(PrecalculatedFlag, NoDataInstalledClearsTheFlag)
{
    SearchHooks = TSearchHooks{};
    EXPECT_EQ(FlagAfterBlackCapture(14), 0);
    EXPECT_EQ(FlagAfterWhiteCapture(15), 0);
}

// ---- Special-heuristic rules of a White move ---------------------------------------------------------------------

TEST(WhiteMoveRules, TrappedBishopRestriction)
{
    // The Black bishop h8 is walled in by its pawns g7/f6 (blocked by White pawns); its region is h8, g7.
    TChessboard root = MakePosition(
        {{"a1", WK}, {"e1", WQ}, {"c3", WN}, {"f5", WP}, {"g6", WP}, {"h8", BB}, {"g7", BP}, {"f6", BP}, {"a8", BK}}, 7);
    root.m_byRestrictionMode = 3;
    TLine line(root);
    line.State().m_restrictedSquares.Clear();
    line.State().m_restrictedSquares.AddUnique(Sq("g7"));
    line.State().m_restrictedSquares.AddUnique(Sq("f6"));
    line.State().m_restrictedRegion.Clear();
    line.State().m_restrictedRegion.AddUnique(Sq("h8"));
    line.State().m_restrictedRegion.AddUnique(Sq("g7"));
    line.State().m_restrictedRegion.AddUnique(Sq("e5"));

    ASSERT_EQ(line.Play("a1", "b1"), 1);
    EXPECT_EQ(line.Top().m_board[Sq("h8")], EMPTY); // taken off at the root's move
    EXPECT_EQ(line.Top().m_byPieceCount[PC_BLACK_BISHOPS], 0);
    EXPECT_EQ(line.Root().m_board[Sq("h8")], BB);
    line.Rewind();
    EXPECT_EQ(line.Play("e1", "h4"), 1);
    line.Rewind();
    EXPECT_EQ(line.Play("e1", "e5"), 0); // into the region
    EXPECT_EQ(line.Play("c3", "e4"), 1);
    line.Rewind();
    TChessboard crossing = root;
    crossing.PutPiece(Sq("c3"), EMPTY);
    crossing.m_byPieceCount[PC_WHITE_KNIGHTS] = 0;
    crossing.PutPiece(Sq("d4"), WQ);
    crossing.m_board[Sq("e1")] = EMPTY;
    crossing.RecountPosition(false);
    TLine cross(crossing);
    cross.State().m_restrictedRegion = line.State().m_restrictedRegion;
    EXPECT_EQ(cross.Play("d4", "f6"), 0); // crosses e5

    // After Black moved a wall pawn every White move is refused.
    TChessboard open = MakePosition(
        {{"a1", WK}, {"e1", WQ}, {"f5", WP}, {"h8", BB}, {"g7", BP}, {"f7", BP}, {"a8", BK}}, 8);
    open.m_byRestrictionMode = 3;
    TLine wall(open);
    wall.State().m_restrictedSquares.Clear();
    wall.State().m_restrictedSquares.AddUnique(Sq("f7"));
    wall.State().m_restrictedRegion.Clear();
    ASSERT_EQ(wall.Play("f7", "f6"), 1);
    EXPECT_EQ(wall.Play("a1", "b1"), 0);
}

TEST(WhiteMoveRules, DynamicRelaxationAfterACapture)
{
    TChessboard root = MakePosition({{"a1", WK}, {"d1", WQ}, {"d7", BN}, {"h8", BK}}, 13);
    root.m_dwSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
    {
        TLine line(root);
        line.State().m_bAutoDynRelaxHeuristics = 1;
        line.State().m_byRootUnmarkedBlackOfficers = 1;
        ASSERT_EQ(line.Play("d1", "d7"), 1);
        EXPECT_EQ(line.Top().m_dwSpecialHeuristics, SH_KEEPKINGWITHINEXTEDGE | SH_SAVEQUEENROOK);
    }
    {
        TLine strict(root);
        strict.State().m_bAutoDynRelaxHeuristics = 1;
        strict.State().m_byRootUnmarkedBlackOfficers = 1;
        strict.State().m_bKeepKingOnEdgeStrict = 1;
        ASSERT_EQ(strict.Play("d1", "d7"), 1);
        EXPECT_EQ(strict.Top().m_dwSpecialHeuristics, SH_KEEPKINGONTHEEDGE);
    }
    {
        TLine off(root); // the setting is off
        ASSERT_EQ(off.Play("d1", "d7"), 1);
        EXPECT_EQ(off.Top().m_dwSpecialHeuristics, SH_KEEPKINGONTHEEDGE);
    }
    // SH_CAPTUREKNIGHT: the capture of the Black knight ends it.
    TChessboard knight = root;
    knight.m_dwSpecialHeuristics = SH_CAPTUREKNIGHT | SH_KEEPKINGWITHINEXTEDGE;
    TLine line(knight);
    line.State().m_bAutoDynRelaxHeuristics = 1;
    ASSERT_EQ(line.Play("d1", "d7"), 1);
    EXPECT_EQ(line.Top().m_dwSpecialHeuristics, 0u);
}

TEST(WhiteMoveRules, QueenPromotionRelaxation)
{
    // b7-b8=Q checks the king on h8 along the 8th rank from a safe square; White keeps a rook besides.
    TChessboard root = MakePosition({{"a1", WK}, {"c1", WR}, {"b7", WP}, {"h8", BK}, {"a3", BP}}, 9);
    root.m_dwSpecialHeuristics = SH_KEEPKINGONTHEEDGE | SH_ZUGZWANG;
    TLine line(root);
    ASSERT_EQ(line.Play("b7", "b8", KIND_QUEEN), 1);
    EXPECT_EQ(line.Top().m_dwSpecialHeuristics, SH_ZUGZWANG);
    line.Rewind();
    ASSERT_EQ(line.Play("b7", "b8", KIND_ROOK), 1); // not a queen
    EXPECT_EQ(line.Top().m_dwSpecialHeuristics, SH_KEEPKINGONTHEEDGE | SH_ZUGZWANG);

    TChessboard alone = MakePosition({{"a1", WK}, {"b7", WP}, {"h8", BK}, {"a3", BP}}, 9);
    alone.m_dwSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
    TLine single(alone); // the new queen is White's only officer
    ASSERT_EQ(single.Play("b7", "b8", KIND_QUEEN), 1);
    EXPECT_EQ(single.Top().m_dwSpecialHeuristics, SH_KEEPKINGONTHEEDGE);
}

TEST(WhiteMoveRules, KeyFigureTestDropsTheHeuristicOffTheKeyLine)
{
    TChessboard root = MakePosition({{"a1", WK}, {"b2", WR}, {"e8", BK}, {"a7", BP}}, 8);
    root.m_dwSpecialHeuristics = SH_KEYWHITEFIGURE;
    TLine line(root);
    line.State().m_byKeyFigureSquare = Sq("a8");
    line.State().m_bKeyFigureStraightLine = 1;
    ASSERT_EQ(line.Play("e8", "f8"), 1); // along the key rank
    EXPECT_EQ(line.Top().m_dwSpecialHeuristics, SH_KEYWHITEFIGURE);
    line.Rewind();
    ASSERT_EQ(line.Play("e8", "e7"), 1);
    EXPECT_EQ(line.Top().m_dwSpecialHeuristics, 0u);
    EXPECT_EQ(line.State().m_bKeyFigureTestRunning, 0);
    EXPECT_EQ(line.Top().m_wPliesLeft, 7);
}

} // namespace
