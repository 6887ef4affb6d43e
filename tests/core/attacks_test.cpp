// Attack tests, pin tests and the attacker lists, against hand-checked positions and a brute-force oracle.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/rules/chessboard.h"
#include "common/test_position.h"

namespace {

std::string EntryText(uint8_t entry)
{
    std::string text{static_cast<char>('a' + (entry & 7)), static_cast<char>('1' + ((entry & 63) >> 3))};
    if (entry & 0x40)
        text += "+pin";
    if (entry & 0x80)
        text += "+xray";
    return text;
}

std::string Entries(const uint8_t* out, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i ? " " : "") + EntryText(out[i]);
    return text;
}

// ---- Attack tests -------------------------------------------------------------------------------------------

TEST(AttackTest, HandCheckedSquares)
{
    struct Case {
        const char* name;
        TPieceList pieces;
        const char* target;
        bool byWhite;
        bool expected;
    } cases[] = {
        {"square next to the White king holding a White piece", {{"e1", WK}, {"e8", BK}, {"d2", WN}}, "d2", true, true},
        {"the White king's own square", {{"e1", WK}, {"e8", BK}}, "e1", true, true},
        {"queen on the target does not attack it", {{"a1", WK}, {"h8", BK}, {"d4", WQ}}, "d4", true, false},
        {"queen d1 reaches d8 on an open file", {{"a1", WK}, {"h6", BK}, {"d1", WQ}}, "d8", true, true},
        {"queen d1 blocked on d5", {{"a1", WK}, {"h6", BK}, {"d1", WQ}, {"d5", BP}}, "d8", true, false},
        {"White pawn a7 attacks b8", {{"h1", WK}, {"h8", BK}, {"a7", WP}}, "b8", true, true},
        {"White pawn a7 does not attack a8", {{"h1", WK}, {"h8", BK}, {"a7", WP}}, "a8", true, false},
        {"Black pawn h2 attacks g1", {{"a1", WK}, {"a8", BK}, {"h2", BP}}, "g1", false, true},
        {"Black pawn h2 does not wrap to a1's rank", {{"c1", WK}, {"a8", BK}, {"h2", BP}}, "a1", false, false},
        {"knight g1 attacks e2", {{"a1", WK}, {"a8", BK}, {"g1", WN}}, "e2", true, true},
        {"knight g1 attacks f3", {{"a1", WK}, {"a8", BK}, {"g1", WN}}, "f3", true, true},
        {"knight g1 attacks h3", {{"a1", WK}, {"a8", BK}, {"g1", WN}}, "h3", true, true},
        {"knight h1 does not wrap to a2", {{"c3", WK}, {"a8", BK}, {"h1", WN}}, "a3", true, false},
        {"Black king attacks its neighbour", {{"a1", WK}, {"e8", BK}}, "d7", false, true},
        {"Black bishop through an empty diagonal", {{"a1", WK}, {"h8", BK}, {"b7", BB}}, "g2", false, true},
        {"Black rook stops at the first piece", {{"a1", WK}, {"h8", BK}, {"c8", BR}, {"c5", WP}}, "c3", false, false},
    };
    for (const auto& c : cases) {
        TChessboard p = MakePlayablePosition(c.pieces);
        const int f = FileOf(Sq(c.target)), r = RankOf(Sq(c.target));
        if (c.byWhite) {
            EXPECT_EQ(p.IsSquareAttackedByWhite(f, r), c.expected) << c.name;
            EXPECT_EQ(p.IsSquareAttackedByWhiteScan(f, r), c.expected) << c.name;
        } else {
            EXPECT_EQ(p.IsSquareAttackedByBlack(f, r), c.expected) << c.name;
        }
    }
}

TEST(AttackTest, ListedPiecesOnlyWhileTheListsAreValid)
{
    // Three rooks: the lists are off and the scan finds the third rook.
    TChessboard three = MakePlayablePosition({{"a1", WK}, {"h8", BK}, {"b2", WR}, {"c3", WR}, {"g5", WR}});
    ASSERT_EQ(three.m_bPieceSquaresValid, 0);
    EXPECT_TRUE(three.IsSquareAttackedByWhite(6, 0)); // g1 by the g5 rook
    // With the lists forced on, only the listed rooks are seen.
    three.m_bPieceSquaresValid = 1;
    EXPECT_FALSE(three.IsSquareAttackedByWhite(6, 0));
    EXPECT_TRUE(three.IsSquareAttackedByWhiteScan(6, 0));
}

TEST(AttackTest, VariantsWithoutKingOrWithASquareEmptied)
{
    TChessboard p = MakePlayablePosition({{"a1", WK}, {"e8", BK}, {"h4", BR}, {"f4", WN}}, 2);
    EXPECT_TRUE(p.IsSquareAttackedByBlack(3, 6));              // d7 by the king
    EXPECT_FALSE(p.IsSquareAttackedByBlackIgnoringKing(3, 6)); // only the king
    EXPECT_FALSE(p.IsSquareAttackedByBlack(2, 3));             // c4: the knight f4 blocks
    EXPECT_TRUE(p.IsSquareAttackedByBlackIgnoringKingWithSquareEmptied(2, 3, Sq("f4")));
    EXPECT_TRUE(p.IsSquareAttackedByBlackWithout(2, 3, Sq("f4")));
    EXPECT_EQ(p.m_board[Sq("f4")], WN);

    // White: the rook a4 is shielded by the Black knight c4 from e4.
    TChessboard w = MakePlayablePosition({{"a1", WK}, {"h8", BK}, {"a4", WR}, {"c4", BN}});
    EXPECT_FALSE(w.IsSquareAttackedByWhite(4, 3));
    EXPECT_TRUE(w.IsAttackedByWhiteWithSquareEmptied(4, 3, Sq("c4")));
    // Lifting the rook itself (board byte only) removes its attack: the variant scans.
    EXPECT_FALSE(w.IsAttackedByWhiteWithSquareEmptied(0, 6, Sq("a4")));
    EXPECT_TRUE(w.IsSquareAttackedByWhite(0, 6));
}

TEST(AttackTest, WhitePiecePinned)
{
    struct Case {
        const char* name;
        TPieceList pieces;
        const char* square;
        bool expected;
    } cases[] = {
        {"rook between king and rook on a file", {{"e1", WK}, {"h8", BK}, {"e4", WR}, {"e7", BR}}, "e4", false},
        {"bishop between king and rook on a file", {{"e1", WK}, {"h8", BK}, {"e4", WB}, {"e7", BR}}, "e4", true},
        {"piece between king and bishop", {{"e1", WK}, {"h8", BK}, {"e2", WP}, {"e4", WB}, {"e7", BR}}, "e4", false},
        {"queen on the queen's file", {{"e1", WK}, {"h8", BK}, {"e4", WQ}, {"e7", BQ}}, "e4", false},
        {"knight on a diagonal pinned by a bishop", {{"a1", WK}, {"h7", BK}, {"c3", WN}, {"g7", BB}}, "c3", true},
        {"bishop on a diagonal with a queen", {{"a1", WK}, {"h7", BK}, {"c3", WB}, {"g7", BQ}}, "c3", false},
        {"knight on a diagonal with a Black rook beyond", {{"a1", WK}, {"h7", BK}, {"c3", WN}, {"g7", BR}}, "c3", false},
        {"pawn on the king's rank", {{"a4", WK}, {"h8", BK}, {"d4", WP}, {"g4", BR}}, "d4", true},
        {"no line with the king", {{"a1", WK}, {"h8", BK}, {"c2", WN}, {"c8", BR}}, "c2", false},
    };
    for (const auto& c : cases) {
        TChessboard p = MakePlayablePosition(c.pieces);
        EXPECT_EQ(p.IsWhitePiecePinned(FileOf(Sq(c.square)), RankOf(Sq(c.square))), c.expected) << c.name;
    }
}

TEST(AttackTest, DoesPieceAttackSquare)
{
    TChessboard p = MakePlayablePosition({{"e1", WK}, {"h8", BK}, {"d4", WQ}, {"b5", BP}, {"g3", WN}, {"d6", BP}, {"c4", WP}});
    EXPECT_TRUE(p.DoesPieceAttackSquare(Sq("h8"), Sq("d4")));
    EXPECT_FALSE(p.DoesPieceAttackSquare(Sq("d8"), Sq("d4"))); // d6 blocks
    EXPECT_TRUE(p.DoesPieceAttackSquare(Sq("a4"), Sq("b5")));  // Black pawn captures downwards
    EXPECT_FALSE(p.DoesPieceAttackSquare(Sq("a6"), Sq("b5")));
    EXPECT_TRUE(p.DoesPieceAttackSquare(Sq("d5"), Sq("c4")));
    EXPECT_FALSE(p.DoesPieceAttackSquare(Sq("c5"), Sq("c4")));
    EXPECT_TRUE(p.DoesPieceAttackSquare(Sq("h5"), Sq("g3")));
    EXPECT_FALSE(p.DoesPieceAttackSquare(Sq("g5"), Sq("g3")));
    EXPECT_TRUE(p.DoesPieceAttackSquare(Sq("f2"), Sq("e1")));
    EXPECT_FALSE(p.DoesPieceAttackSquare(Sq("e5"), Sq("e4"))); // empty square
}

// ---- Brute-force oracle over random positions ---------------------------------------------------------------

TChessboard RandomPosition(std::mt19937& rng, int extraPieces)
{
    static constexpr uint8_t kinds[] = {WQ, WR, WB, WN, WP, BQ, BR, BB, BN, BP};
    for (;;) {
        TChessboard p(false);
        p.m_wPliesLeft = 1;
        std::uniform_int_distribution<int> square(0, 63), kind(0, 9);
        p.m_board[square(rng)] = WK;
        int bk;
        do
            bk = square(rng);
        while (p.m_board[bk] != 0);
        p.m_board[bk] = BK;
        for (int i = 0; i < extraPieces; ++i) {
            int sq = square(rng);
            uint8_t code = kinds[kind(rng)];
            if (p.m_board[sq] != 0 || ((code & KIND_MASK) == KIND_PAWN && (RankOf(sq) == 0 || RankOf(sq) == 7)))
                continue;
            p.m_board[sq] = code;
        }
        if (p.RecountPosition(false))
            return p;
    }
}

int KingDistanceForTest(int a, int b)
{
    return std::max(std::abs((a & 7) - (b & 7)), std::abs((a >> 3) - (b >> 3)));
}

bool OracleAttacked(const TChessboard& p, int target, uint8_t colour, bool withKing = true)
{
    for (int sq = 0; sq < 64; ++sq) {
        uint8_t code = p.m_board[sq];
        if ((code & colour) == 0 || (!withKing && (code & KIND_MASK) == KIND_KING))
            continue;
        if (p.DoesPieceAttackSquare(static_cast<uint8_t>(target), static_cast<uint8_t>(sq)))
            return true;
    }
    return false;
}

TEST(AttackTest, AgreesWithABruteForceOracle)
{
    std::mt19937 rng(12345);
    for (int n = 0; n < 3000; ++n) {
        TChessboard p = RandomPosition(rng, 4 + n % 20);
        for (int t = 0; t < 64; ++t) {
            const int f = t & 7, r = t >> 3;
            const bool white = OracleAttacked(p, t, WHITE);
            ASSERT_EQ(p.IsSquareAttackedByWhite(f, r), white) << n << " " << t;
            ASSERT_EQ(p.IsSquareAttackedByWhiteScan(f, r), white) << n << " " << t;
            ASSERT_EQ(p.IsSquareAttackedByBlack(f, r), OracleAttacked(p, t, BLACK)) << n << " " << t;
            ASSERT_EQ(p.IsSquareAttackedByBlackIgnoringKing(f, r), OracleAttacked(p, t, BLACK, false)) << n << " " << t;
        }
    }
}

// Every direct attacker (no x-ray), with the pin mark set exactly when playing the capture leaves the own king
// attacked; checked in positions where the side's king is not in check.
TEST(AttackerListTest, DirectCollectorsAgreeWithABruteForceOracle)
{
    std::mt19937 rng(777);
    int checked = 0;
    for (int n = 0; n < 3000; ++n) {
        TChessboard p = RandomPosition(rng, 4 + n % 16);
        for (bool white : {true, false}) {
            if ((white ? p.m_chWhiteKingChecker : p.m_chBlackKingChecker) >= 0)
                continue;
            const uint8_t colour = white ? WHITE : BLACK;
            const uint8_t king = white ? WK : BK;
            for (int t = 0; t < 64; ++t) {
                const int f = t & 7, r = t >> 3;
                std::vector<uint8_t> expected;
                for (int sq = 0; sq < 64; ++sq) {
                    uint8_t code = p.m_board[sq];
                    if ((code & colour) == 0 || !p.DoesPieceAttackSquare(static_cast<uint8_t>(t), static_cast<uint8_t>(sq)))
                        continue;
                    if (code == king) {
                        expected.push_back(static_cast<uint8_t>(sq));
                        continue;
                    }
                    TChessboard after = p;
                    after.m_board[sq] = 0;
                    after.m_board[t] = code;
                    int kingSquare = white ? p.WhiteKingSquare() : p.BlackKingSquare();
                    bool exposed = white ? OracleAttacked(after, kingSquare, BLACK) : OracleAttacked(after, kingSquare, WHITE);
                    if (t == kingSquare)
                        exposed = false;
                    expected.push_back(static_cast<uint8_t>(sq | (exposed ? 0x40 : 0)));
                }
                uint8_t out[40];
                int count = white ? p.CollectWhiteAttackersWithKingPinMarked(f, r, out)
                                  : p.CollectBlackAttackersWithKingPinMarked(f, r, out);
                std::vector<uint8_t> got(out, out + count);
                std::sort(expected.begin(), expected.end(), [](uint8_t a, uint8_t b) { return (a & 63) < (b & 63); });
                std::sort(got.begin(), got.end(), [](uint8_t a, uint8_t b) { return (a & 63) < (b & 63); });
                ASSERT_EQ(Entries(got.data(), static_cast<int>(got.size())),
                          Entries(expected.data(), static_cast<int>(expected.size())))
                    << "position " << n << " target " << EntryText(static_cast<uint8_t>(t)) << " white " << white;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 100000);
}

// ---- Pin tests -----------------------------------------------------------------------------------------------

TEST(PinTest, PinnedToEitherKing)
{
    // A square next to the Black king: only the look beyond counts.
    TChessboard p = MakePlayablePosition({{"a1", WK}, {"e8", BK}, {"e5", WR}, {"e7", BN}}, 2);
    EXPECT_TRUE(p.IsPinnedToBlackKing(4, 6));
    TChessboard blocked = MakePlayablePosition({{"a1", WK}, {"e8", BK}, {"e4", WR}, {"e6", BP}, {"e7", BN}}, 2);
    EXPECT_FALSE(blocked.IsPinnedToBlackKing(4, 6));
    EXPECT_FALSE(blocked.IsPinnedToBlackKing(4, 5)); // e6: the knight e7 stands between it and the king
    // Diagonal: needs a White bishop or queen.
    TChessboard diagonal = MakePlayablePosition({{"a1", WK}, {"e8", BK}, {"b5", WB}, {"c6", BN}}, 2);
    EXPECT_TRUE(diagonal.IsPinnedToBlackKing(2, 5));
    TChessboard rookOnDiagonal = MakePlayablePosition({{"a1", WK}, {"e8", BK}, {"b5", WR}, {"c6", BN}}, 2);
    EXPECT_FALSE(rookOnDiagonal.IsPinnedToBlackKing(2, 5));
    // White king: Black without rook and queen gives false on the file; the counters decide, not the board.
    TChessboard noRook = MakePlayablePosition({{"e1", WK}, {"a8", BK}, {"e3", WN}, {"e7", BB}});
    EXPECT_FALSE(noRook.IsPinnedToWhiteKing(4, 2));
    TChessboard rook = MakePlayablePosition({{"e1", WK}, {"a8", BK}, {"e3", WN}, {"e7", BR}});
    EXPECT_TRUE(rook.IsPinnedToWhiteKing(4, 2));
    rook.m_byPieceCount[PC_BLACK_ROOKS] = 0;
    EXPECT_FALSE(rook.IsPinnedToWhiteKing(4, 2));
    // The board-only variant of the small helpers ignores the counters.
    EXPECT_TRUE(p.IsSquarePinnedToBlackKing(Sq("e7")));
    EXPECT_FALSE(p.IsSquarePinnedToBlackKing(Sq("d6"))); // not on a line with the e8 king... d7 would be
    EXPECT_FALSE(p.IsSquarePinnedToBlackKing(Sq("f6")));
}

TEST(PinTest, LineClearWithPiecePlacedAndRookOrQueenOnSquares)
{
    TChessboard p = MakePlayablePosition({{"a1", WK}, {"h8", BK}, {"d6", BR}, {"f2", BQ}});
    EXPECT_TRUE(p.IsLineClearWithPiecePlaced(0, 3, 7, 3, WN, Sq("d1"))); // a4-h4, piece placed off the line
    EXPECT_FALSE(p.IsLineClearWithPiecePlaced(0, 3, 7, 3, WN, Sq("c4")));
    EXPECT_FALSE(p.IsLineClearWithPiecePlaced(3, 0, 3, 7, WN, Sq("a3"))); // d-file blocked by d6
    EXPECT_EQ(p.m_board[Sq("c4")], EMPTY);
    const uint8_t squares[] = {Sq("a2"), Sq("d6"), Sq("f2")};
    EXPECT_FALSE(HasBlackRookOrQueenOnSquares(p.m_board, 1, squares));
    EXPECT_TRUE(HasBlackRookOrQueenOnSquares(p.m_board, 2, squares));
}

// ---- Attacker lists --------------------------------------------------------------------------------------------

TEST(AttackerListTest, PublishedCases)
{
    using Collector = uint8_t (TChessboard::*)(int, int, uint8_t*) const;
    using Finder = bool (TChessboard::*)(int, int, uint8_t*) const;
    struct Case {
        const char* name;
        TPieceList pieces;
        const char* target;
        Collector collector;
        Finder finder;
        const char* expected; // entries, or "" for none / false
    };
    const TPieceList batteries = {{"e1", WK}, {"e8", BK}, {"d4", WP}, {"f4", WP}, {"c3", WB}, {"h2", WQ}, {"e2", WR}};
    const TPieceList pinnedPawn = {{"a1", WK}, {"h8", BK}, {"c3", WP}, {"f6", BB}, {"e1", WB}};
    const TPieceList pinnedQueen = {{"a4", WK}, {"e8", BK}, {"d4", WQ}, {"h4", BR}, {"b2", WB}};
    const TPieceList pinnedRook = {{"e1", WK}, {"h8", BK}, {"e4", WR}, {"e8", BR}};
    const TPieceList blackBatteries = {{"e8", BK}, {"a1", WK}, {"e6", BP}, {"g6", BP}, {"d7", BQ}, {"h7", BB}, {"f8", BR}};
    const Case cases[] = {
        {"batteries, marking x-ray", batteries, "e5", &TChessboard::CollectWhiteAttackersWithKingPinMarkedXRay, nullptr, "d4 c3+xray f4 h2+xray e2"},
        {"batteries, marking", batteries, "e5", &TChessboard::CollectWhiteAttackersWithKingPinMarked, nullptr, "d4 f4 e2"},
        {"batteries, legal finder", batteries, "e5", nullptr, &TChessboard::FindLegalWhiteAttacker, "d4"},
        {"pinned pawn, marking x-ray", pinnedPawn, "b4", &TChessboard::CollectWhiteAttackersWithKingPinMarkedXRay, nullptr, "c3+pin e1+xray"},
        {"pinned pawn, legal x-ray", pinnedPawn, "b4", &TChessboard::CollectLegalWhiteAttackersWithKingXRay, nullptr, "e1+xray"},
        {"pinned pawn, legal", pinnedPawn, "b4", &TChessboard::CollectLegalWhiteAttackersWithKing, nullptr, ""},
        {"pinned pawn, legal x-ray finder", pinnedPawn, "b4", nullptr, &TChessboard::FindLegalWhiteAttackerKingFirstXRay, "e1+xray"},
        {"pinned pawn, marking finder", pinnedPawn, "b4", nullptr, &TChessboard::FindWhiteAttackerKingFirstPinMarked, "c3+pin"},
        {"pinned queen, marking x-ray", pinnedQueen, "g7", &TChessboard::CollectWhiteAttackersPinMarkedXRay, nullptr, "d4+pin b2+xray"},
        {"pinned queen, legal x-ray", pinnedQueen, "g7", &TChessboard::CollectLegalWhiteAttackersXRay, nullptr, "b2+xray"},
        {"pinned queen, legal", pinnedQueen, "g7", &TChessboard::CollectLegalWhiteAttackers, nullptr, ""},
        {"rook captures along its pin line", pinnedRook, "e6", &TChessboard::CollectLegalWhiteAttackers, nullptr, "e4"},
        {"rook along its pin line, marking", pinnedRook, "e6", &TChessboard::CollectWhiteAttackersPinMarked, nullptr, "e4"},
        {"rook takes the pinner", pinnedRook, "e8", nullptr, &TChessboard::FindLegalWhiteAttacker, "e4"},
        {"rook leaving the pin line, marking", pinnedRook, "a4", &TChessboard::CollectWhiteAttackersPinMarked, nullptr, "e4+pin"},
        {"rook leaving the pin line, legal", pinnedRook, "a4", &TChessboard::CollectLegalWhiteAttackers, nullptr, ""},
        {"rook leaving the pin line, legal finder", pinnedRook, "a4", nullptr, &TChessboard::FindLegalWhiteAttacker, ""},
        {"rook leaving the pin line, marking finder", pinnedRook, "a4", nullptr, &TChessboard::FindWhiteAttackerPinMarked, "e4+pin"},
        {"king listed without a safety test", {{"e1", WK}, {"h8", BK}, {"e2", BN}, {"e7", BR}}, "e2", &TChessboard::CollectLegalWhiteAttackersWithKing, nullptr, "e1"},
        {"king first", {{"e1", WK}, {"h8", BK}, {"e2", BN}, {"c4", WB}}, "e2", nullptr, &TChessboard::FindLegalWhiteAttackerKingFirst, "e1"},
        {"king not handled", {{"e1", WK}, {"h8", BK}, {"e2", BN}, {"c4", WB}}, "e2", nullptr, &TChessboard::FindLegalWhiteAttacker, "c4"},
        {"Black batteries, marking x-ray", blackBatteries, "f5", &TChessboard::CollectBlackAttackersPinMarkedXRay, nullptr, "e6 d7+xray g6 h7+xray f8"},
        {"Black batteries, marking", blackBatteries, "f5", &TChessboard::CollectBlackAttackersPinMarked, nullptr, "e6 g6 f8"},
        {"Black batteries, legal finder", blackBatteries, "f5", nullptr, &TChessboard::FindLegalBlackAttacker, "e6"},
        {"Black king listed first", blackBatteries, "f7", &TChessboard::CollectLegalBlackAttackersWithKingXRay, nullptr, "e8 f8 d7"},
        {"h-file pawn has no chain behind it", {{"a1", WK}, {"e8", BK}, {"h3", WP}, {"a3", WB}}, "g4", &TChessboard::CollectWhiteAttackersPinMarkedXRay, nullptr, "h3"},
        {"nothing reaches the target", {{"a1", WK}, {"e8", BK}}, "d4", &TChessboard::CollectWhiteAttackersWithKingPinMarkedXRay, nullptr, ""},
        {"x-ray behind a pinned front piece", {{"a4", WK}, {"h8", BK}, {"d4", WR}, {"b4", WQ}, {"d8", BR}}, "d1",
         &TChessboard::CollectWhiteAttackersPinMarkedXRay, nullptr, "d4"},
        {"x-ray rook behind the front rook", {{"a1", WK}, {"h8", BK}, {"d4", WR}, {"d7", WR}, {"d8", WQ}}, "d1",
         &TChessboard::CollectLegalWhiteAttackersXRay, nullptr, "d4 d7+xray d8+xray"},
    };
    for (const auto& c : cases) {
        TChessboard p = MakePlayablePosition(c.pieces, 1);
        const int f = FileOf(Sq(c.target)), r = RankOf(Sq(c.target));
        uint8_t out[40];
        std::fill(std::begin(out), std::end(out), 0xEE);
        if (c.collector != nullptr) {
            int count = (p.*c.collector)(f, r, out);
            EXPECT_EQ(Entries(out, count), c.expected) << c.name;
            EXPECT_EQ(out[count], 0xEE) << c.name;
        } else {
            bool found = (p.*c.finder)(f, r, out);
            EXPECT_EQ(found ? EntryText(out[0]) : std::string(), c.expected) << c.name;
            if (!found) {
                EXPECT_EQ(out[0], 0xEE) << c.name << ": output touched";
            }
        }
    }
}

TEST(AttackerListTest, NoPawnFromBeyondTheBoardsEdgeRanks)
{
    // Pawns can't stand there in a valid position; the rank guards keep the lists from looking.
    TChessboard p = MakePlayablePosition({{"a1", WK}, {"e8", BK}});
    p.m_board[Sq("c1")] = WP;
    p.m_board[Sq("c8")] = BP;
    ++p.m_byPieceCount[PC_WHITE_PAWNS];
    ++p.m_byPieceCount[PC_BLACK_PAWNS];
    uint8_t out[40];
    EXPECT_EQ(p.CollectWhiteAttackersPinMarked(3, 1, out), 0);
    EXPECT_EQ(p.CollectBlackAttackersPinMarked(1, 6, out), 0);
    EXPECT_FALSE(p.IsSquareAttackedByWhite(3, 1));
    EXPECT_FALSE(p.IsSquareAttackedByBlack(1, 6));
}

TEST(AttackerListTest, KnightOrderFollowsTheTrackedSquares)
{
    TChessboard p = MakePlayablePosition({{"a1", WK}, {"h8", BK}, {"d3", WN}, {"f7", WN}});
    p.m_byWhiteKnightSquares[0] = Sq("f7");
    p.m_byWhiteKnightSquares[1] = Sq("d3");
    uint8_t out[40];
    int count = p.CollectLegalWhiteAttackers(4, 4, out);
    EXPECT_EQ(Entries(out, count), "f7 d3");
    p.m_bPieceSquaresValid = 0;
    count = p.CollectLegalWhiteAttackers(4, 4, out);
    EXPECT_EQ(Entries(out, count), "d3 f7");
}

TEST(AttackerListTest, FindWhitePieceAttacker)
{
    TChessboard p = MakePlayablePosition({{"a1", WK}, {"h8", BK}, {"f6", WB}, {"d1", WQ}});
    uint8_t out[2] = {0xEE, 0xEE};
    ASSERT_TRUE(p.FindWhitePieceAttacker(3, 3, out));
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 0);
    p.m_bPieceSquaresValid = 0;
    ASSERT_TRUE(p.FindWhitePieceAttacker(3, 3, out));
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 5);
    out[0] = out[1] = 0xEE;
    EXPECT_FALSE(p.FindWhitePieceAttacker(0, 7, out)); // a8: the king does not count
    EXPECT_EQ(out[0], 0xEE);
}

TEST(AttackerListTest, FindLegalBlackAttackerWithSquareEmptied)
{
    TChessboard p = MakePlayablePosition({{"a1", WK}, {"h8", BK}, {"d8", BR}, {"d6", WN}}, 2);
    uint8_t out = 0xEE;
    EXPECT_FALSE(p.FindLegalBlackAttacker(3, 2, &out));
    ASSERT_TRUE(p.FindLegalBlackAttackerWithSquareEmptied(3, 2, &out, Sq("d6")));
    EXPECT_EQ(out, Sq("d8"));
    EXPECT_EQ(p.m_board[Sq("d6")], WN);
}

} // namespace

namespace {

// Every collector and finder is the full marking x-ray list with the king, pins or x-ray entries filtered out.
TEST(AttackerListTest, AllMembersAreFiltersOfTheFullList)
{
    using Collector = uint8_t (TChessboard::*)(int, int, uint8_t*) const;
    using Finder = bool (TChessboard::*)(int, int, uint8_t*) const;
    struct Member {
        bool white;
        bool king, pinMarked, xray;
        Collector collector;
        Finder finder;
    };
    const Member members[] = {
        {true, true, true, true, &TChessboard::CollectWhiteAttackersWithKingPinMarkedXRay, nullptr},
        {true, true, true, false, &TChessboard::CollectWhiteAttackersWithKingPinMarked, nullptr},
        {true, false, true, true, &TChessboard::CollectWhiteAttackersPinMarkedXRay, nullptr},
        {true, false, true, false, &TChessboard::CollectWhiteAttackersPinMarked, nullptr},
        {true, true, false, true, &TChessboard::CollectLegalWhiteAttackersWithKingXRay, nullptr},
        {true, true, false, false, &TChessboard::CollectLegalWhiteAttackersWithKing, nullptr},
        {true, false, false, true, &TChessboard::CollectLegalWhiteAttackersXRay, nullptr},
        {true, false, false, false, &TChessboard::CollectLegalWhiteAttackers, nullptr},
        {false, true, true, true, &TChessboard::CollectBlackAttackersWithKingPinMarkedXRay, nullptr},
        {false, true, true, false, &TChessboard::CollectBlackAttackersWithKingPinMarked, nullptr},
        {false, false, true, true, &TChessboard::CollectBlackAttackersPinMarkedXRay, nullptr},
        {false, false, true, false, &TChessboard::CollectBlackAttackersPinMarked, nullptr},
        {false, true, false, true, &TChessboard::CollectLegalBlackAttackersWithKingXRay, nullptr},
        {false, true, false, false, &TChessboard::CollectLegalBlackAttackersWithKing, nullptr},
        {false, false, false, true, &TChessboard::CollectLegalBlackAttackersXRay, nullptr},
        {false, false, false, false, &TChessboard::CollectLegalBlackAttackers, nullptr},
        {true, true, true, false, nullptr, &TChessboard::FindWhiteAttackerKingFirstPinMarked},
        {true, false, true, false, nullptr, &TChessboard::FindWhiteAttackerPinMarked},
        {true, true, false, true, nullptr, &TChessboard::FindLegalWhiteAttackerKingFirstXRay},
        {true, true, false, false, nullptr, &TChessboard::FindLegalWhiteAttackerKingFirst},
        {true, false, false, false, nullptr, &TChessboard::FindLegalWhiteAttacker},
        {false, true, true, false, nullptr, &TChessboard::FindBlackAttackerKingFirstPinMarked},
        {false, false, true, false, nullptr, &TChessboard::FindBlackAttackerPinMarked},
        {false, true, false, false, nullptr, &TChessboard::FindLegalBlackAttackerKingFirst},
        {false, false, false, false, nullptr, &TChessboard::FindLegalBlackAttacker},
    };
    std::mt19937 rng(4242);
    for (int n = 0; n < 1500; ++n) {
        TChessboard p = RandomPosition(rng, 6 + n % 20);
        for (int t = 0; t < 64; ++t) {
            const int f = t & 7, r = t >> 3;
            uint8_t full[2][40];
            int fullCount[2] = {p.CollectWhiteAttackersWithKingPinMarkedXRay(f, r, full[0]),
                                p.CollectBlackAttackersWithKingPinMarkedXRay(f, r, full[1])};
            for (const Member& m : members) {
                const int side = m.white ? 0 : 1;
                const uint8_t kingSquare = m.white ? p.WhiteKingSquare() : p.BlackKingSquare();
                std::vector<uint8_t> expected;
                for (int i = 0; i < fullCount[side]; ++i) {
                    uint8_t e = full[side][i];
                    if (!m.king && i == 0 && e == kingSquare && KingDistanceForTest(kingSquare, t) <= 1)
                        continue;
                    if (!m.pinMarked && (e & 0x40))
                        continue;
                    if (!m.xray && (e & 0x80))
                        continue;
                    expected.push_back(e);
                }
                uint8_t out[40];
                if (m.collector != nullptr) {
                    int count = (p.*m.collector)(f, r, out);
                    ASSERT_EQ(Entries(out, count), Entries(expected.data(), static_cast<int>(expected.size())))
                        << n << " " << t;
                } else {
                    bool found = (p.*m.finder)(f, r, out);
                    ASSERT_EQ(found ? EntryText(out[0]) : "", expected.empty() ? "" : EntryText(expected[0]))
                        << n << " " << t;
                }
            }
        }
    }
}

} // namespace
