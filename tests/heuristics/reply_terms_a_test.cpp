// The score terms of the Black-reply ordering for checks and pins, the special heuristics, captures and promotions,
// and Black king moves: each case makes a Black reply with the real move maker from a position after White's move
// and compares the points and adjustment the group adds. The per-call and per-pass values the frame computes are
// set by hand where a case needs them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/test_position.h"
#include "core/predicates/position_predicates.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/reply_scoring.h"

namespace {

using TGroup = void (*)(TReplyScoring&);
using TSetup = std::function<void(TReplyScoring&)>;

struct TTermCase {
    const char* m_szWhat;
    const char* m_szFen;   // Black to move: the position after White's move
    const char* m_szReply; // "e7e5", "b2b1q"
    uint32_t m_dwMask;     // B's mask once the reply is made (the move maker runs without heuristics)
    TSetup m_setup;        // per-call and per-pass values beyond the defaults
    int m_nPoints;
    int m_nAdjustment;
};

TMove ParseReply(const std::string& text)
{
    uint8_t kind = 0;
    if (text.size() == 5)
        kind = text[4] == 'q' ? KIND_QUEEN : text[4] == 'r' ? KIND_ROOK : text[4] == 'b' ? KIND_BISHOP : KIND_KNIGHT;
    return MakeMove(Sq(text.substr(0, 2).c_str()), Sq(text.substr(2, 2).c_str()), kind);
}

// B from the FEN with its own search context, A made in B's child slot, the per-reply values filled as the frame
// fills them, and call and pass values that switch no term on by themselves (light scoring and short horizon off).
class TReplyScene {
public:
    TReplyScene(const char* fen, const char* reply, int pliesLeft = 40) : m_root(fen, TPlies{pliesLeft, 41})
    {
        TChessboard& b = *m_root;
        m_scoring.m_pPosition = &b;
        TChessboard* a = ChildSlot(b);
        *a = b;
        a->m_pParent = &b;
        TMove move = ParseReply(reply);
        m_made = a->MakeBlackMove(&move, false);
        m_scoring.m_pChild = a;
        TReplyValues& r = m_scoring.m_reply;
        r.m_move = ParseReply(reply);
        r.m_byFrom = move.from;
        r.m_byTo = move.to;
        r.m_byFromFile = static_cast<uint8_t>(FileOf(move.from));
        r.m_byFromRank = static_cast<uint8_t>(RankOf(move.from));
        r.m_byToFile = static_cast<uint8_t>(FileOf(move.to));
        r.m_byToRank = static_cast<uint8_t>(RankOf(move.to));
        r.m_byMovingPiece = b.m_board[move.from];
        r.m_byCapturedKind = b.m_board[move.to] & KIND_MASK;
        TReplyCallValues& call = m_scoring.m_call;
        call.m_byWhiteOfficers = static_cast<uint8_t>(WhiteOfficers(b));
        call.m_byBlackOfficers = static_cast<uint8_t>(BlackOfficers(b));
        call.m_runningPawns.m_byCount = 0;
        call.m_secondPawns.m_byCount = 0;
        m_scoring.m_pass.m_byBlackKingFlights = CountBlackKingFlightSquaresKingLifted(b);
    }

    TReplyScoring& Scoring() { return m_scoring; }
    TChessboard& B() { return *m_scoring.m_pPosition; }
    TChessboard& A() { return *m_scoring.m_pChild; }
    uint8_t Made() const { return m_made; }

    void SetMask(uint32_t mask)
    {
        B().m_dwSpecialHeuristics = mask;
        A().m_dwSpecialHeuristics = mask;
    }

    // Runs the group on fresh accumulators and returns {points, adjustment}.
    std::pair<int, int> Run(TGroup group)
    {
        m_scoring.m_reply.m_shPoints = 0;
        m_scoring.m_reply.m_shAdjustment = 0;
        group(m_scoring);
        return {m_scoring.m_reply.m_shPoints, m_scoring.m_reply.m_shAdjustment};
    }

private:
    TTestRoot m_root;
    TReplyScoring m_scoring;
    uint8_t m_made = 0;
};

void RunTable(TGroup group, const std::vector<TTermCase>& cases)
{
    for (const TTermCase& c : cases) {
        TReplyScene scene(c.m_szFen, c.m_szReply);
        ASSERT_NE(0, scene.Made()) << c.m_szWhat << ": the move maker refused " << c.m_szReply;
        scene.SetMask(c.m_dwMask);
        if (c.m_setup)
            c.m_setup(scene.Scoring());
        EXPECT_EQ(std::make_pair(c.m_nPoints, c.m_nAdjustment), scene.Run(group)) << c.m_szWhat;
    }
}

// Only the terms that run with light scoring: the check, discovered-check, pin and released-pawn terms.
void Light(TReplyScoring& s)
{
    s.m_call.m_bLightScoring = true;
    s.m_call.m_bShortHorizon = true;
}

// No White-king-on-the-edge term; the others run.
void ShortHorizon(TReplyScoring& s) { s.m_call.m_bShortHorizon = true; }

void PromotingPawnOnA2(TReplyScoring& s)
{
    ShortHorizon(s);
    s.m_call.m_byPromotingBlackPawn = Sq("a2");
    s.m_call.m_bPromotingBlackPawn = true;
}

TEST(ReplyTermsChecks, TermTable)
{
    const std::vector<TTermCase> cases = {
        // A rook check pinning the White king on the edge with one flight, White without a safe check.
        {"a check against the White king on the edge", "k3r3/8/8/8/8/7P/6P1/7K b - - 0 1", "e8e1", 0, nullptr, 0,
         -6 - 1},
        {"the same on a short horizon", "k3r3/8/8/8/8/7P/6P1/7K b - - 0 1", "e8e1", 0, ShortHorizon, 0, -6},
        // A piece leaves the square below a Black pawn on the 2nd rank.
        {"the rook leaves b1 below the b2 pawn", "7k/8/5K2/3Q4/8/8/1p6/1r6 b - - 0 1", "b1a1", 0, Light, 0, -7},
        {"the rook goes below the c2 pawn", "7k/8/5K2/3Q4/8/8/1pp5/1r6 b - - 0 1", "b1c1", 0, Light, 0, 0},
        // Checks: the first-pass base term.
        {"a rook check White cannot take", "7k/8/8/Q7/8/8/7r/K7 b - - 0 1", "h2h1", 0, Light, 0, -6},
        {"a rook check White can take, 20 or more plies left", "7k/8/8/3Q4/8/8/7r/K7 b - - 0 1", "h2h1", 0, Light, 0,
         3 - 5},
        {"a rook check with set-up flag 0x2", "7k/8/8/Q7/8/8/7r/K7 b - - 0 1", "h2h1", 0,
         [](TReplyScoring& s) {
             Light(s);
             s.m_pPosition->m_shSetupFlags = 0x2;
         },
         -3, 0},
        {"a knight promotion with check", "7k/8/8/8/Q7/8/4K1p1/8 b - - 0 1", "g2g1n", 0, Light, 0, -2},
        {"a check in the second pass", "7k/8/8/Q7/8/8/7r/K7 b - - 0 1", "h2h1", 0,
         [](TReplyScoring& s) {
             Light(s);
             s.m_pass.m_bSecondPass = true;
         },
         -15, 0},
        // A discovered check with few White officers: the queen the moved bishop now attacks.
        {"a discovered check whose bishop attacks the queen", "r5k1/8/8/7Q/b7/8/8/K7 b - - 0 1", "a4e8", 0,
         [](TReplyScoring& s) {
             Light(s);
             s.m_pPosition->m_wPliesLeft = 18;
         },
         -4, -6},
        // Skewer: the rook checks from a distance with the White queen behind the king.
        {"a skewer White cannot interpose against", "7k/r7/8/8/4K1Q1/8/8/8 b - - 0 1", "a7a4", 0,
         ShortHorizon, -2, -6},
        {"a skewer a White knight can interpose against", "7k/r7/8/8/4K1Q1/8/3N4/8 b - - 0 1", "a7a4", 0,
         ShortHorizon, 0, -6},
        {"the same skewer with light scoring", "7k/r7/8/8/4K1Q1/8/8/8 b - - 0 1", "a7a4", 0, Light, 0, -6},
        // A check that hits a White officer White cannot take back, counted with the material balance flag.
        {"a bishop check attacking a knight", "7k/4b3/8/N7/8/8/7P/4K3 b - - 0 1", "e7b4", 0,
         [](TReplyScoring& s) {
             s.m_call.m_bShortHorizon = true;
             s.m_pass.m_bMaterialBalance = true;
         },
         -5, -6},
        {"the same without the material balance flag", "7k/4b3/8/N7/8/8/7P/4K3 b - - 0 1", "e7b4", 0,
         ShortHorizon, 0, -6},
        // Black's promoting pawn on a2.
        {"a knight blockades the a2 pawn with b1 free", "7k/8/8/8/4K1Q1/8/p1n5/8 b - - 0 1", "c2a1", 0,
         PromotingPawnOnA2,
         1, 0},
        {"a White bishop on b1 wins the pawn and the knight escapes it", "7k/8/8/8/4K1Q1/8/p1n5/1B6 b - - 0 1", "c2a1",
         0,
         PromotingPawnOnA2,
         4, -2},
        {"the promoting pawn moves itself", "7k/8/8/8/4K1Q1/8/p1n5/8 b - - 0 1", "a2a1q", 0,
         PromotingPawnOnA2,
         0, 0},
        // A threatened officer moves to a safe square.
        {"a rook attacked by a bishop escapes", "6k1/8/8/8/3r4/8/1B6/5K2 b - - 0 1", "d4d7", 0,
         ShortHorizon, 0, -3},
        {"a knight attacked by a bishop escapes, no heavy piece on the board", "6k1/8/8/8/3n4/8/1B5P/5K2 b - - 0 1",
         "d4c6", 0, ShortHorizon, 0, -3},
        {"the same with a promoting Black pawn found", "6k1/8/8/8/3n4/8/1B5P/5K2 b - - 0 1", "d4c6", 0,
         [](TReplyScoring& s) {
             s.m_call.m_bShortHorizon = true;
             s.m_call.m_bPromotingBlackPawn = true;
         },
         0, -2},
        {"the same under SH_ASSERTBLACKKINGSURROUNDED", "6k1/8/8/8/3n4/8/1B5P/5K2 b - - 0 1", "d4c6",
         SH_ASSERTBLACKKINGSURROUNDED, ShortHorizon, 0, 0},
        // A pin given up: nothing when White could not take the pinning bishop.
        {"the bishop keeps pinning the knight, White cannot take it", "7k/8/8/8/1b6/8/3N4/4K3 b - - 0 1", "b4a5", 0,
         [](TReplyScoring& s) {
             Light(s);
             s.m_pass.m_bMaterialBalance = true;
         },
         0, 0},
    };
    RunTable(ScoreReplyChecksAndPins, cases);
}

// A pin the bishop gave up on an attacked square counts as a new pin: −2 when White can hold the pinned piece,
// −5 when it cannot.
TEST(ReplyTermsChecks, PinRenewedFromAnAttackedSquare)
{
    TReplyScene scene("7k/8/8/8/1b6/P7/3N4/4K3 b - - 0 1", "b4a5");
    ASSERT_NE(0, scene.Made());
    Light(scene.Scoring());
    scene.Scoring().m_pass.m_bMaterialBalance = true;
    const uint8_t pin = DoesLastBlackMovePinWhitePiece(scene.A());
    ASSERT_NE(0, pin);
    EXPECT_EQ(std::make_pair(pin == 1 ? -2 : -5, 0), scene.Run(ScoreReplyChecksAndPins));
}

TEST(ReplyTermsChecks, FlagsLeftForLaterTerms)
{
    TReplyScene discovered("r5k1/8/8/7Q/b7/8/8/K7 b - - 0 1", "a4e8");
    Light(discovered.Scoring());
    discovered.Run(ScoreReplyChecksAndPins);
    EXPECT_TRUE(discovered.Scoring().m_reply.m_bDiscoveredCheck);
    EXPECT_EQ(255, discovered.Scoring().m_reply.m_bySkewerTarget);

    TReplyScene skewer("7k/r7/8/8/4K1Q1/8/8/8 b - - 0 1", "a7a4");
    skewer.Run(ScoreReplyChecksAndPins);
    EXPECT_FALSE(skewer.Scoring().m_reply.m_bDiscoveredCheck);
    EXPECT_EQ(Sq("g4"), skewer.Scoring().m_reply.m_bySkewerTarget);

    // The second pass: −15, no discovered-check flag and no skewer target.
    TReplyScene second("7k/r7/8/8/4K1Q1/8/8/8 b - - 0 1", "a7a4");
    second.Scoring().m_pass.m_bSecondPass = true;
    EXPECT_EQ(std::make_pair(-15, 0), second.Run(ScoreReplyChecksAndPins));
    EXPECT_EQ(255, second.Scoring().m_reply.m_bySkewerTarget);
}

// The piece behind the White king on the line of a rook check: a rook of equal value counts when it is White's
// last rook or undefended.
TEST(ReplyTermsChecks, SkeweredPiece)
{
    struct TSkewer {
        const char* m_szWhat;
        const char* m_szFen;
        const char* m_szBehind; // nullptr: none
    } const skewers[] = {
        {"a defended rook that is not White's last", "7k/r7/8/8/4K1R1/8/8/6R1 b - - 0 1", nullptr},
        {"White's only rook, defended", "7k/r7/8/8/4K1R1/7B/8/8 b - - 0 1", "g4"},
        {"the queen", "7k/r7/8/8/4K1Q1/8/8/8 b - - 0 1", "g4"},
        {"a pawn", "7k/r7/8/8/4K1P1/8/8/8 b - - 0 1", nullptr},
        {"nothing behind the king", "7k/r7/8/8/4K3/8/8/7N b - - 0 1", nullptr},
    };
    for (const TSkewer& skewer : skewers) {
        TReplyScene scene(skewer.m_szFen, "a7a4");
        ASSERT_NE(0, scene.Made()) << skewer.m_szWhat;
        ASSERT_EQ(Sq("a4"), static_cast<uint8_t>(scene.A().m_chWhiteKingChecker)) << skewer.m_szWhat;
        EXPECT_EQ(skewer.m_szBehind != nullptr ? Sq(skewer.m_szBehind) : 255, FindSkeweredWhitePiece(scene.A()))
            << skewer.m_szWhat;
        EXPECT_FALSE(CanWhiteInterposeAgainstCheck(scene.A())) << skewer.m_szWhat;
    }
}

TEST(ReplyTermsChecks, EnPriseTest)
{
    // Attacked by a cheaper piece; attacked once by an equal piece and undefended; defended; next to the king.
    EXPECT_TRUE(IsEnPrise(PositionFromFen("7k/8/8/8/3r4/8/1B6/5K2 b - - 0 1"), Sq("d4")));
    EXPECT_TRUE(IsEnPrise(PositionFromFen("7k/8/8/8/3n4/8/1B6/5K2 b - - 0 1"), Sq("d4")));
    EXPECT_FALSE(IsEnPrise(PositionFromFen("7k/8/8/4p3/3n4/8/1B6/5K2 b - - 0 1"), Sq("d4")));
    EXPECT_FALSE(IsEnPrise(PositionFromFen("8/8/8/4k3/3n4/8/1B6/5K2 b - - 0 1"), Sq("d4")));
    EXPECT_FALSE(IsEnPrise(PositionFromFen("7k/8/8/8/3n4/8/8/5K2 b - - 0 1"), Sq("d4")));
    // Under SH_SWEEPINGWHITEROOK only White rooks count as attackers.
    TChessboard sweeping = PositionFromFen("7k/8/8/8/3r4/8/1B6/5K2 b - - 0 1");
    sweeping.m_dwSpecialHeuristics = SH_SWEEPINGWHITEROOK;
    EXPECT_FALSE(IsEnPrise(sweeping, Sq("d4")));
}

TEST(ReplyTermsSpecial, TermTable)
{
    const TSetup tracked = [](TReplyScoring& s) { s.m_pass.m_byTrackedDiagonalPiece = Sq("c6"); };
    const std::vector<TTermCase> cases = {
        // The piece kept on the main diagonal.
        {"the diagonal piece moves along the king's diagonal", "k7/8/2b5/8/8/8/5R2/6K1 b - - 0 1", "c6d5",
         SH_DONTLEAVEMAINDIAGONAL, tracked, 0, 0},
        {"the diagonal piece leaves it", "k7/8/2b5/8/8/8/5R2/6K1 b - - 0 1", "c6d7", SH_DONTLEAVEMAINDIAGONAL,
         tracked, -20, 0},
        {"it takes a pawn on the diagonal", "k7/8/2b5/8/4P3/8/5R2/6K1 b - - 0 1", "c6e4", SH_DONTLEAVEMAINDIAGONAL,
         tracked, -1, 0},
        {"it takes a knight off the diagonal", "k7/8/2b5/1N6/8/8/5R2/6K1 b - - 0 1", "c6b5", SH_DONTLEAVEMAINDIAGONAL,
         tracked, -22, 0},
        {"another piece leaves the diagonal", "k7/8/2b5/8/8/r7/5R2/6K1 b - - 0 1", "a3a4", SH_DONTLEAVEMAINDIAGONAL,
         tracked, 0, 0},
        // SH_SWEEPINGWHITEROOK.
        {"a pawn's double step", "k7/4p3/8/8/8/8/5R2/6K1 b - - 0 1", "e7e5", SH_SWEEPINGWHITEROOK, nullptr, 7, 0},
        {"a pawn's step", "k7/4p3/8/8/8/8/5R2/6K1 b - - 0 1", "e7e6", SH_SWEEPINGWHITEROOK, nullptr, 5, 0},
        {"a queen promotion only a bishop can take", "k7/8/8/8/8/8/Bp5K/8 b - - 0 1", "b2b1q", SH_SWEEPINGWHITEROOK,
         nullptr, -2, 0},
        {"a knight promotion only a bishop can take", "k7/8/8/8/8/8/Bp5K/8 b - - 0 1", "b2b1n", SH_SWEEPINGWHITEROOK,
         nullptr, -1, 0},
        {"a promotion a White rook can take", "k7/8/8/8/8/8/1p5K/4R3 b - - 0 1", "b2b1q", SH_SWEEPINGWHITEROOK,
         nullptr, 5, 0},
        {"a rook lines up with its king", "k7/8/8/8/8/7r/5R2/6K1 b - - 0 1", "h3h8", SH_SWEEPINGWHITEROOK, nullptr, 3,
         0},
        {"a rook that does not", "k7/8/8/8/8/7r/5R2/6K1 b - - 0 1", "h3h4", SH_SWEEPINGWHITEROOK, nullptr, 0, 0},
        {"a king move", "k7/4p3/8/8/8/8/5R2/6K1 b - - 0 1", "a8b8", SH_SWEEPINGWHITEROOK, nullptr, 0, 0},
        // SH_SEASNAKE: a checking capture of a rook, and a move between the two pattern squares.
        {"a checking reply that takes a rook", "6kr/8/8/8/8/2Q5/8/K6R b - - 0 1", "h8h1", SH_SEASNAKE, nullptr, -32, 0},
        {"a move between the pattern squares", "7k/8/8/4r3/8/Q7/8/K7 b - - 0 1", "e5e4", SH_SEASNAKE,
         [](TReplyScoring& s) {
             s.m_call.m_bySeaSnakeFirst = Sq("e5");
             s.m_call.m_bySeaSnakeSecond = Sq("e4");
         },
         -10, 0},
        {"the same with the White king on the compared square", "7k/8/8/4r3/8/Q7/8/K7 b - - 0 1", "e5e4",
         SH_SEASNAKE,
         [](TReplyScoring& s) {
             s.m_call.m_bySeaSnakeFirst = Sq("e5");
             s.m_call.m_bySeaSnakeSecond = Sq("e4");
             s.m_call.m_bySeaSnakeKing = Sq("a1");
         },
         0, 0},
        // SH_DONTLOSEANYFIGURES with SH_ASSERTBLACKKINGSURROUNDED: a rook that attacks a White knight.
        {"a rook attacks a White knight", "7k/8/8/3N4/8/1Q6/r7/2K5 b - - 0 1", "a2a5",
         SH_DONTLOSEANYFIGURES | SH_ASSERTBLACKKINGSURROUNDED, nullptr, 0, -2},
        // SH_DONTLETFIGUREUNBLOCK during a White king march: a pawn that leaves another without cover.
        {"a pawn step leaves a pawn next to the king undefended", "7k/5p2/6p1/8/8/8/2Q5/K7 b - - 0 1", "f7f5",
         SH_DONTLETFIGUREUNBLOCK, [](TReplyScoring& s) { s.m_pPosition->m_wStateFlags |= SF_KING_MARCH; }, 2, 0},
        {"the same with SH_KEYSQUARE: the pawn is near its king", "7k/5p2/6p1/8/8/8/2Q5/K7 b - - 0 1", "f7f5",
         SH_DONTLETFIGUREUNBLOCK | SH_KEYSQUARE,
         [](TReplyScoring& s) { s.m_pPosition->m_wStateFlags |= SF_KING_MARCH; }, 2, -6},
        {"no king-march terms on a short horizon", "7k/5p2/6p1/8/8/8/2Q5/K7 b - - 0 1", "f7f5",
         SH_DONTLETFIGUREUNBLOCK | SH_KEYSQUARE,
         [](TReplyScoring& s) {
             s.m_pPosition->m_wStateFlags |= SF_KING_MARCH;
             s.m_call.m_bShortHorizon = true;
         },
         0, 0},
    };
    RunTable(ScoreReplySpecialHeuristics, cases);
}

// Under SH_FINDFORCEDMATE alone the figure terms run only when the saved mask held SH_DONTLETFIGUREUNBLOCK; then
// the child's figure list follows the reply first.
TEST(ReplyTermsSpecial, FigureListFollowsUnderForcedMate)
{
    for (const bool saved : {false, true}) {
        TReplyScene scene("7k/5p2/6p1/8/8/8/2Q5/K7 b - - 0 1", "f7f5");
        scene.SetMask(SH_FINDFORCEDMATE);
        scene.A().m_byMovedBlackPieces[0] = Sq("f7");
        scene.Scoring().m_call.m_dwSavedMask = saved ? static_cast<uint32_t>(SH_DONTLETFIGUREUNBLOCK) : 0u;
        scene.B().m_wStateFlags |= SF_KING_MARCH;
        EXPECT_EQ(std::make_pair(saved ? 2 : 0, 0), scene.Run(ScoreReplySpecialHeuristics)) << saved;
        EXPECT_EQ(saved ? Sq("f5") : Sq("f7"), scene.A().m_byMovedBlackPieces[0]) << saved;
    }
}

TEST(ReplyTermsCaptures, TermTable)
{
    const std::vector<TTermCase> cases = {
        // Pawn captures.
        {"a pawn taken off the 7th rank", "3r3k/8/8/8/3P4/1Q6/8/1K6 b - - 0 1", "d8d4", 0, Light, -1, 3},
        {"the same with set-up flag 0x2", "3r3k/8/8/8/3P4/1Q6/8/1K6 b - - 0 1", "d8d4", 0,
         [](TReplyScoring& s) {
             Light(s);
             s.m_pPosition->m_shSetupFlags = 0x2;
         },
         -1, 0},
        {"a pawn ending: the taken pawn on the leading pawn's rank", "3r3k/8/8/P7/3P4/8/8/1K6 b - - 0 1", "d8d4", 0,
         [](TReplyScoring& s) {
             Light(s);
             s.m_pass.m_byLeadingPawnRank = 3;
         },
         -2, 3},
        {"a pawn ending: on another rank", "3r3k/8/8/P7/3P4/8/8/1K6 b - - 0 1", "d8d4", 0,
         [](TReplyScoring& s) {
             Light(s);
             s.m_pass.m_byLeadingPawnRank = 4;
         },
         -1, 2},
        // Minor and heavy captures.
        {"a bishop with no rook or queen on the board counts 3", "6k1/8/8/1n6/3B4/8/P7/1K6 b - - 0 1", "b5d4", 0, Light,
         -3, 0},
        {"a bishop while a White rook remains counts 2", "6k1/8/8/1n6/3B4/8/P7/RK6 b - - 0 1", "b5d4", 0, Light, -2, 0},
        {"the queen, White keeping a rook", "6k1/8/8/1n6/3Q4/8/P7/RK6 b - - 0 1", "b5d4", 0, Light, -4, 0},
        {"White's last heavy piece", "6k1/8/8/1n6/3Q4/8/P7/1K6 b - - 0 1", "b5d4", 0, Light, -4, -2},
        {"the queen under SH_FINDFORCEDMATE without a checking promotion", "6k1/8/8/1n6/3Q4/8/P7/RK6 b - - 0 1", "b5d4",
         SH_FINDFORCEDMATE, Light, -15, 0},
        {"White's only rook under SH_FINDFORCEDMATE, a pawn left", "6k1/8/8/1n6/3R4/8/P7/1K6 b - - 0 1", "b5d4",
         SH_FINDFORCEDMATE, Light, -3 - 7, 0},
        // The captured knight was threatening a Black rook.
        {"taking a knight that threatened a rook", "7k/8/4pr2/3N4/8/8/8/KR6 b - - 0 1", "e6d5", 0, ShortHorizon, -2 - 3,
         0},
        // A piece that comes back beside its king.
        {"a knight steps next to its king", "7k/8/5n2/8/8/Q7/8/K7 b - - 0 1", "f6g8", 0, Light, 0, 1},
        {"a knight moves away from its king", "7k/6n1/8/8/8/Q7/8/K7 b - - 0 1", "g7f5", 0, Light, 0, 0},
        {"the king itself", "7k/8/8/8/8/Q7/8/K7 b - - 0 1", "h8g8", 0, Light, 0, 0},
        // Promotions.
        {"a queen promotion onto a square White holds", "7k/8/8/8/8/8/1p5K/2R5 b - - 0 1", "b2b1q", 0,
         [](TReplyScoring& s) { s.m_call.m_bLightScoring = true; }, 0, -3},
        {"the same on a short horizon", "7k/8/8/8/8/8/1p5K/2R5 b - - 0 1", "b2b1q", 0, Light, -6, -4},
        {"a knight promotion, no heavy piece on the board", "7k/8/8/6N1/8/8/1p5K/8 b - - 0 1", "b2b1n", 0,
         [](TReplyScoring& s) { s.m_call.m_bLightScoring = true; }, -3, -2},
        {"the same with a promoting Black pawn found", "7k/8/8/6N1/8/8/1p5K/8 b - - 0 1", "b2b1n", 0,
         [](TReplyScoring& s) {
             s.m_call.m_bLightScoring = true;
             s.m_call.m_bPromotingBlackPawn = true;
         },
         -2, -2},
        {"a rook promotion under SH_DONTLETPROMOTEDFIGUREMOVE", "7k/8/8/6N1/8/8/1p5K/8 b - - 0 1", "b2b1r",
         SH_DONTLETPROMOTEDFIGUREMOVE, [](TReplyScoring& s) { s.m_call.m_bLightScoring = true; }, -3, -4},
    };
    RunTable(ScoreReplyCapturesAndPromotions, cases);
}

TEST(ReplyTermsCaptures, CapturedOrdinalLeftForLaterTerms)
{
    TReplyScene scene("6k1/8/8/1n6/3B4/8/P7/1K6 b - - 0 1", "b5d4");
    Light(scene.Scoring());
    scene.Run(ScoreReplyCapturesAndPromotions);
    EXPECT_EQ(3, scene.Scoring().m_reply.m_byCapturedOrdinal);
}

// King replies: B's king-edge base is the edge value of the king's square in B (the frame's per-pass value).
TSetup KingSetup(int base, int16_t setupFlags = 0, bool light = true)
{
    return [=](TReplyScoring& s) {
        s.m_pass.m_chKingEdgeBase = static_cast<int8_t>(base);
        s.m_pPosition->m_shSetupFlags = setupFlags;
        s.m_call.m_bLightScoring = light;
        s.m_call.m_bShortHorizon = true;
    };
}

// The whole king group on a long horizon, the edge value of g8 equal to the base.
void SaveQueenSetup(TReplyScoring& s)
{
    KingSetup(4, 0, false)(s);
    s.m_call.m_bShortHorizon = false;
}

TEST(ReplyTermsKing, TermTable)
{
    const char* e8 = "4k3/8/8/8/8/2Q5/8/K7 b - - 0 1";
    const char* g8 = "6k1/8/8/8/8/Q7/8/K7 b - - 0 1";
    const char* h8 = "7k/8/8/8/8/Q7/8/K7 b - - 0 1";
    const std::vector<TTermCase> cases = {
        // Edge values: 4 on an edge square, 8 in a corner, 1 - d off the edge.
        {"off the edge without heuristics", e8, "e8e7", 0, KingSetup(4), 0, -4},
        {"along the edge", e8, "e8d8", 0, KingSetup(4), 0, 0},
        {"off the edge under SH_KEEPKINGONTHEEDGE", e8, "e8e7", SH_KEEPKINGONTHEEDGE, KingSetup(4), 0, -7 - 4},
        {"along the edge under SH_KEEPKINGONTHEEDGE", e8, "e8d8", SH_KEEPKINGONTHEEDGE, KingSetup(4), 0, 0},
        {"off the edge under SH_KEEPKINGWITHINEXTEDGE", e8, "e8e7", SH_KEEPKINGWITHINEXTEDGE, KingSetup(4), 0,
         -5 - 4},
        // Set-up flag 0x2: 12 on an edge square, 20 in a corner, widened by 8 from a difference of 4.
        {"flag 0x2: from an edge square into the corner", g8, "g8h8", 0, KingSetup(12, 0x2), 0, 16},
        {"flag 0x2: into the corner after taking a piece", g8, "g8h8", 0,
         [](TReplyScoring& s) {
             KingSetup(12, 0x2)(s);
             s.m_reply.m_byCapturedOrdinal = 3;
         },
         0, 0},
        {"flag 0x2: from the corner along the edge", h8, "h8g8", 0, KingSetup(20, 0x2), 0, -16},
        {"flag 0x2: one step off the edge", g8, "g8g7", 0, KingSetup(12, 0x2), 0, -20},
        // Under SH_ASSERTBLACKKINGSURROUNDED a positive edge value counts only on an edge square.
        {"surrounded: a positive value onto an edge square", g8, "g8h8", SH_ASSERTBLACKKINGSURROUNDED, KingSetup(4),
         0, 4},
        {"surrounded: a positive value off the edge", "8/8/8/4k3/8/Q7/8/K7 b - - 0 1", "e5e6",
         SH_ASSERTBLACKKINGSURROUNDED, KingSetup(-2), 0, 0},
        {"a positive value off the edge without it", "8/8/8/4k3/8/Q7/8/K7 b - - 0 1", "e5e6", 0, KingSetup(-2), 0, 1},
        // A lone White pawn (set-up flag 0x400).
        {"the king takes the lone pawn, one minor piece", "8/8/8/3k4/4P3/8/7B/7K b - - 0 1", "d5e4", 0,
         KingSetup(0, 0x400), -3, 0},
        {"the king takes the lone pawn, two minor pieces", "8/8/8/3k4/4P3/8/7B/N6K b - - 0 1", "d5e4", 0,
         KingSetup(0, 0x400), -1, 0},
        {"the king steps away from the pawn's front square", "8/8/8/3k4/4P3/8/7B/7K b - - 0 1", "d5c6", 0,
         KingSetup(0, 0x400), 0, 5 - 2},
        // SH_ASSERTBLACKKINGSURROUNDED: twice the flights the king loses (or wins) by the move.
        {"surrounded: into the corner, one flight less", "8/7k/8/8/8/8/8/K5R1 b - - 0 1", "h7h8",
         SH_ASSERTBLACKKINGSURROUNDED, KingSetup(8, 0, false), 0, 2},
        {"surrounded: out of the corner, one flight more", "7k/8/8/8/8/8/8/K5R1 b - - 0 1", "h8h7",
         SH_ASSERTBLACKKINGSURROUNDED, KingSetup(4, 0, false), 0, -2},
        // A White piece next to the new square that was not next to the old one and that White does not cover.
        {"a White knight left next to the king", "8/8/3N1k2/8/8/8/8/K7 b - - 0 1", "f6e6", 0,
         KingSetup(-1, 0, false), -1, 0},
        {"a White knight that was next to the king already", "8/8/5k2/4N3/8/8/8/K7 b - - 0 1", "f6e6", 0,
         KingSetup(-1, 0, false), 0, 0},
        // SH_SAVEQUEEN/ROOK after a king move that leaves White no uncapturable check.
        {"save queen or rook, Black without a queen", "7k/8/8/8/8/8/N7/K7 b - - 0 1", "h8g8", SH_SAVEQUEENROOK,
         SaveQueenSetup, 0, -3},
        {"save queen or rook, Black with a queen", "q6k/8/8/8/8/8/N7/K7 b - - 0 1", "h8g8", SH_SAVEQUEENROOK,
         SaveQueenSetup, -2, 0},
        // A Black rook left beside the old square, attacked twice and defended once.
        {"an abandoned rook", "8/8/8/2p1k3/3r4/8/1B6/3R3K b - - 0 1", "e5f6", 0,
         [](TReplyScoring& s) {
             KingSetup(-1, 0, false)(s);
             s.m_pass.m_byBlackKingFlights = 5;
         },
         3, 0},
    };
    RunTable(ScoreReplyBlackKingMove, cases);
}

// Pawn races in low material: the king steps from d5 to d4, one step nearer the c2 pawn (weight 8), so the sum of
// distance weights falls by 8; the lists are the frame's per-call values.
TEST(ReplyTermsKing, PawnRaces)
{
    struct TRace {
        const char* m_szWhat;
        const char* m_szFen;
        bool m_bRunning; // the pawn is in the running list, else in the second list
        int m_nAdjustment;
    };
    const TRace races[] = {
        {"second list: -8 / 4", "8/8/8/3k4/8/8/2p5/K6N b - - 0 1", false, -2},
        {"running list, White keeps a rook: -8 / 8", "8/7R/8/3k4/8/8/2p5/K7 b - - 0 1", true, -1},
        {"running list, no White rook or queen: -8 / 16", "8/8/8/3k4/8/8/2p5/K6N b - - 0 1", true, 0},
    };
    for (const TRace& race : races) {
        TReplyScene scene(race.m_szFen, "d5d4");
        ASSERT_NE(0, scene.Made()) << race.m_szWhat;
        TReplyScoring& s = scene.Scoring();
        KingSetup(-2, 0, false)(s);
        s.m_call.m_bShortHorizon = false;
        s.m_call.m_bLowMaterial = true;
        s.m_pass.m_byBlackKingFlights = 5;
        (race.m_bRunning ? s.m_call.m_runningPawns : s.m_call.m_secondPawns).AddUnique(Sq("c2"));
        EXPECT_EQ(std::make_pair(0, race.m_nAdjustment), scene.Run(ScoreReplyBlackKingMove)) << race.m_szWhat;
        s.m_call.m_bLowMaterial = false;
        EXPECT_EQ(std::make_pair(0, 0), scene.Run(ScoreReplyBlackKingMove)) << race.m_szWhat << " (no low material)";
    }
}

TEST(ReplyTermsKing, CountedEvenWhenPassedOver)
{
    TReplyScene king("4k3/8/8/8/8/2Q5/8/K7 b - - 0 1", "e8e7");
    KingSetup(4)(king.Scoring());
    king.Scoring().m_reply.m_bCentreDistanceChanged = true;
    EXPECT_EQ(std::make_pair(0, 0), king.Run(ScoreReplyBlackKingMove));
    EXPECT_EQ(1, king.Scoring().m_pass.m_byKingReplies);

    TReplyScene rook("4k3/r7/8/8/8/2Q5/8/K7 b - - 0 1", "a7a6");
    KingSetup(4)(rook.Scoring());
    EXPECT_EQ(std::make_pair(0, 0), rook.Run(ScoreReplyBlackKingMove));
    EXPECT_EQ(0, rook.Scoring().m_pass.m_byKingReplies);
}

// SH_FINDFORCEDMATE: after the king move White has no check Black cannot answer by taking the checker.
TEST(ReplyTermsKing, ForcedMateWithoutUncapturableCheck)
{
    TReplyScene scene("k7/8/8/8/8/8/8/2B4K b - - 0 1", "a8b8");
    scene.SetMask(SH_FINDFORCEDMATE);
    KingSetup(8, 0, false)(scene.Scoring());
    scene.Scoring().m_call.m_bShortHorizon = false;
    EXPECT_EQ(std::make_pair(-3, -4), scene.Run(ScoreReplyBlackKingMove));
}

} // namespace
