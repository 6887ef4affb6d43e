// On every position of perft walks of standard and suite positions: the mate-in-one scan with its flight-square
// pre-test against the same scan without it (answer and stored move); Black's mate test against making every Black
// move; the queen-check squares from square masks against the walk along the listed squares; every attack routine
// against the squares walked piece by piece and against the square masks; the line tests from the masks against
// the board's; and the masks updated for a move against the masks read from the new board.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/test_position.h"
#include "core/rules/board_lines.h"
#include "core/rules/board_masks.h"
#include "core/rules/search_context.h"
#include "core/rules/start_tables.h"
#include "search/checking_scan.h"
#include "search/leaf_mate_tests.h"

namespace {

// The mate-in-one candidate test without the flight-square pre-test: every candidate is made and judged.
template <bool Store>
struct TPlainMateInOneTest {
    static constexpr bool PIECE_MOVES_IN_PLACE = true;
    TPlainMateInOneTest(const TChessboard&, const TBoardMasks&) {}
    static bool TestMove(TChessboard& p, TMove move) { return IsMatingWhiteMoveRecord<Store>(p, move); }
    template <uint8_t Kind>
    static bool TestPieceMoveInPlace(TChessboard& p, int f, int r, int tf, int tr)
    {
        return IsMatingWhitePieceMoveInPlace<Store, Kind>(p, f, r, tf, tr);
    }
};

std::string MoveName(const TMove& m)
{
    return std::string{static_cast<char>('a' + FileOf(m.from)), static_cast<char>('1' + RankOf(m.from)),
                       static_cast<char>('a' + FileOf(m.to)), static_cast<char>('1' + RankOf(m.to))} +
           std::to_string(m.kind & KIND_MASK);
}

struct TWalkTally {
    int m_nPositions = 0;
    int m_nMates = 0;
    int m_nBlackInCheck = 0;
};

// The squares the pieces of one colour attack, walked piece by piece on the board: a king its neighbours and its
// own square (as the attack tests count it), a pawn its two forward diagonals, a knight its jumps, a line piece
// each line up to and including its first piece. The square `emptied` (or -1) counts as empty.
uint64_t WalkedAttacks(const uint8_t* board, uint8_t colour, bool withKing, int emptied)
{
    auto at = [&](int f, int r) { return IsOnBoard(f, r) && f + 8 * r != emptied ? board[f + 8 * r] : EMPTY; };
    uint64_t attacked = 0;
    auto mark = [&](int f, int r) {
        if (IsOnBoard(f, r))
            attacked |= SquareBit(f + 8 * r);
    };
    for (int sq = 0; sq < 64; ++sq) {
        const int f = sq % 8, r = sq / 8;
        const uint8_t code = at(f, r);
        if ((code & colour) == 0)
            continue;
        const uint8_t kind = code & KIND_MASK;
        if (kind == KIND_KING && withKing) {
            for (int df = -1; df <= 1; ++df)
                for (int dr = -1; dr <= 1; ++dr)
                    mark(f + df, r + dr);
        } else if (kind == KIND_PAWN) {
            const int forward = colour == WHITE ? 1 : -1;
            mark(f - 1, r + forward);
            mark(f + 1, r + forward);
        } else if (kind == KIND_KNIGHT) {
            for (int df = -2; df <= 2; ++df)
                for (int dr = -2; dr <= 2; ++dr)
                    if (df * df + dr * dr == 5)
                        mark(f + df, r + dr);
        } else if (kind & (KIND_BISHOP | KIND_ROOK)) {
            for (int df = -1; df <= 1; ++df)
                for (int dr = -1; dr <= 1; ++dr) {
                    const bool diagonal = df != 0 && dr != 0;
                    if ((df == 0 && dr == 0) || (diagonal ? !(kind & KIND_BISHOP) : !(kind & KIND_ROOK)))
                        continue;
                    for (int tf = f + df, tr = r + dr; IsOnBoard(tf, tr); tf += df, tr += dr) {
                        mark(tf, tr);
                        if (at(tf, tr) != EMPTY)
                            break;
                    }
                }
        }
    }
    return attacked;
}

// Every square's attack status by either side from the attack tests, from the masks and from the walk above;
// the first piece on every ray, and the line test between every pair of squares on a line, from the masks and
// from the board routines.
void CompareAttackTests(const TChessboard& p)
{
    const TBoardMasks masks(p.m_board);
    const int whiteKing = p.m_byWhiteKingFile >= 0 ? p.WhiteKingSquare() : 64;
    const uint8_t blackKing = p.BlackKingSquare();
    const uint8_t whiteKingSquare = p.WhiteKingSquare();
    const uint64_t byWhite = WalkedAttacks(p.m_board, WHITE, true, -1);
    const uint64_t byWhiteKingLifted = WalkedAttacks(p.m_board, WHITE, true, blackKing);
    const uint64_t byBlack = WalkedAttacks(p.m_board, BLACK, true, -1);
    const uint64_t byBlackWithoutKing = WalkedAttacks(p.m_board, BLACK, false, -1);
    const uint64_t byBlackWhiteKingLifted = WalkedAttacks(p.m_board, BLACK, false, whiteKingSquare);
    for (int square = 0; square < 64; ++square) {
        const int f = FileOf(static_cast<uint8_t>(square)), r = RankOf(static_cast<uint8_t>(square));
        const bool attacked = p.IsSquareAttackedByWhite(f, r);
        ASSERT_EQ(attacked, (byWhite & SquareBit(square)) != 0) << p.GetFEN(false) << " square " << square;
        ASSERT_EQ(p.IsAttackedByWhiteWithSquareEmptied(f, r, blackKing), (byWhiteKingLifted & SquareBit(square)) != 0)
            << p.GetFEN(false) << " square " << square;
        ASSERT_EQ(p.IsSquareAttackedByBlack(f, r), (byBlack & SquareBit(square)) != 0) << p.GetFEN(false) << " square " << square;
        ASSERT_EQ(p.IsSquareAttackedByBlackIgnoringKing(f, r), (byBlackWithoutKing & SquareBit(square)) != 0) << p.GetFEN(false) << " square " << square;
        ASSERT_EQ(p.IsSquareAttackedByBlackIgnoringKingWithSquareEmptied(f, r, whiteKingSquare),
                  (byBlackWhiteKingLifted & SquareBit(square)) != 0)
            << p.GetFEN(false) << " square " << square;
        ASSERT_EQ(masks.IsAttackedByWhite(square, whiteKing), attacked) << p.GetFEN(false) << " square " << square;
        const bool stepOrLine = (masks.WhiteStepAttacks(whiteKing) & SquareBit(square)) != 0 ||
                                masks.IsReachedByWhiteSlider(square, masks.m_qwOccupied);
        ASSERT_EQ(stepOrLine, attacked) << p.GetFEN(false) << " square " << square << " (step attacks, lines)";
        ASSERT_EQ(p.IsSquareAttackedByWhiteScan(f, r), attacked) << p.GetFEN(false) << " square " << square;
        TBoardMasks lifted = masks;
        lifted.Lift(blackKing);
        ASSERT_EQ(lifted.IsAttackedByWhite(square, whiteKing), p.IsAttackedByWhiteWithSquareEmptied(f, r, blackKing))
            << p.GetFEN(false) << " square " << square << " with the Black king lifted";
        // The file and rank steps of the mask directions (square steps 9, 7, -7, -9, -8, 8, -1, 1).
        constexpr int fileStep[8] = {1, -1, 1, -1, 0, 0, -1, 1};
        constexpr int rankStep[8] = {1, 1, -1, -1, -1, 1, 0, 0};
        for (uint8_t d = 0; d < 8; ++d) {
            ASSERT_EQ(fileStep[d] + 8 * rankStep[d], SquareStep[d]);
            ASSERT_EQ(masks.FirstOccupied(square, d),
                      board_lines::FirstPieceOnRay(p.m_board, f, r, fileStep[d], rankStep[d]))
                << p.GetFEN(false) << " square " << square << " direction " << int(d);
        }
        for (int other = 0; other < 64; ++other) {
            if (SquareMasks.m_byDirection[square][other] == NO_DIRECTION)
                continue;
            const bool clear = (SquareMasks.m_qwBetween[square][other] & masks.m_qwOccupied) == 0;
            ASSERT_EQ(clear, board_lines::IsPathEmpty(p.m_board, f, r, FileOf(static_cast<uint8_t>(other)),
                                                      RankOf(static_cast<uint8_t>(other))))
                << p.GetFEN(false) << " " << square << "-" << other;
        }
    }
}

// The queen-check squares tried from `from`, in the order tried, by the walk along the listed squares with the
// board's line tests: a ray is given up at a White piece, a blocked stretch, or after a Black piece; a square is
// tried when its line to the king is free.
std::vector<uint8_t> WalkedQueenCheckTargets(const TChessboard& p, uint8_t from)
{
    using board_lines::IsPathEmpty;
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    const uint16_t index = QueenCheckSquareIndex[p.BlackKingSquare()][from];
    std::vector<uint8_t> tried;
    if (index == QUEEN_CHECK_NONE)
        return tried;
    const uint8_t* entry = &QueenCheckSquareLists[index & ~QUEEN_CHECK_ALIGNED];
    bool abandoned = false;
    uint8_t previous = from;
    for (int i = 1; i <= entry[0]; ++i) {
        const uint8_t square = entry[i] & 63;
        if (entry[i] & QUEEN_CHECK_FIRST_ON_RAY) {
            abandoned = false;
            previous = from;
        }
        if (abandoned)
            continue;
        const uint8_t code = p.m_board[square];
        const int sf = FileOf(square), sr = RankOf(square);
        if ((code & WHITE) || !IsPathEmpty(p.m_board, FileOf(previous), RankOf(previous), sf, sr)) {
            abandoned = true;
            continue;
        }
        if (IsPathEmpty(p.m_board, sf, sr, kf, kr))
            tried.push_back(square);
        if (code != EMPTY)
            abandoned = true;
        else
            previous = square;
    }
    return tried;
}

// Black to move and in check: whether some Black move is legal, by making every move.
bool HasLegalBlackMove(TChessboard& p)
{
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    const int count = p.GenerateAllMoves(moves);
    TChessboard* child = ChildSlot(p);
    for (int i = 0; i < count; ++i) {
        *child = p;
        child->m_pParent = &p;
        TMove move = moves[i];
        if (child->MakeBlackMoveForReplay(&move, false) != 0)
            return true;
    }
    return false;
}

void CompareAt(TChessboard& p, bool attacks, TWalkTally& tally)
{
    ++tally.m_nPositions;
    if (attacks)
        CompareAttackTests(p);
    if (!p.IsWhiteToMove()) {
        if (p.m_chBlackKingChecker >= 0) {
            ++tally.m_nBlackInCheck;
            ASSERT_EQ(p.HasBlackLegalEvasion(), HasLegalBlackMove(p)) << p.GetFEN(false);
        }
        return;
    }
    const TBoardMasks masks(p.m_board);
    const int king = p.BlackKingSquare();
    for (uint64_t white = masks.m_qwWhite; white != 0; white &= white - 1) {
        const uint8_t from = static_cast<uint8_t>(LowestSquare(white));
        if (QueenCheckSquareIndex[king][from] == QUEEN_CHECK_NONE)
            continue;
        uint64_t walked = 0;
        for (uint8_t square : WalkedQueenCheckTargets(p, from))
            walked |= SquareBit(square);
        ASSERT_EQ(checking_scan::QueenCheckTargets(masks, from, king), walked)
            << p.GetFEN(false) << " queen on " << int(from);
    }
    const bool plain = checking_scan::ScanCheckingCandidates<TPlainMateInOneTest<false>>(p);
    ASSERT_EQ(HasWhiteMateInOne(p), plain) << p.GetFEN(false);
    if (!plain)
        return;
    ++tally.m_nMates;
    TMove& slot = p.m_pSearchContext->m_state.m_mateMove;
    slot = TMove{};
    ASSERT_TRUE(checking_scan::ScanCheckingCandidates<TPlainMateInOneTest<true>>(p));
    const TMove expected = slot;
    slot = TMove{};
    ASSERT_TRUE(FindWhiteMateInOne(p));
    ASSERT_EQ(MoveName(slot), MoveName(expected)) << p.GetFEN(false);
    ASSERT_EQ(slot.extra, expected.extra) << p.GetFEN(false);
}

// Every position of the legal move tree down to `depth` plies below p, p included.
void Walk(TChessboard& p, int depth, bool attacks, TWalkTally& tally)
{
    CompareAt(p, attacks, tally);
    if (depth == 0 || ::testing::Test::HasFatalFailure())
        return;
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    const int count = p.GenerateAllMoves(moves);
    for (int i = 0; i < count && !::testing::Test::HasFatalFailure(); ++i) {
        TChessboard* child = ChildSlot(p);
        *child = p;
        child->m_pParent = &p;
        TMove move = moves[i];
        const uint8_t made =
            p.IsWhiteToMove() ? child->MakeWhiteMoveForReplay(&move) : child->MakeBlackMoveForReplay(&move, false);
        if (made == 0)
            continue;
        // The masks updated for the move's changed squares equal the masks read from the new board.
        TBoardMasks updated(p.m_board);
        updated.Update(p.m_board, child->m_board);
        const TBoardMasks fresh(child->m_board);
        ASSERT_EQ(std::memcmp(&updated, &fresh, sizeof updated), 0) << p.GetFEN(false) << " " << MoveName(move);
        Walk(*child, depth - 1, attacks, tally);
    }
}

TEST(LeafEquivalence, PerftWalksOfStandardAndSuitePositions)
{
    struct Case {
        const char* name;
        const char* fen;
        int depth;
        bool attacks; // compare the attack tests square by square too
    };
    const Case cases[] = {
        {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3, true},
        {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, false},
        {"two White queens (lists invalid)", "8/8/2P3p1/p5K1/5Qnp/2Q2pr1/3N1kp1/8 w - - 0 1", 3, true},
        {"knights and rooks", "b5R1/1kNpP3/1p2P3/RK6/N2P4/8/8/7r w - - 0 1", 3, true},
        {"queen and bishop against the bare king", "8/6K1/3Q4/B7/8/8/5k2/8 w - - 0 1", 4, true},
        {"crowded", "3r4/3N4/3p4/2n1P2p/R2P4/2p5/Nnb5/knKQ4 w - - 0 1", 3, true},
        {"promotions and en passant", "8/1k2b1P1/N1N5/4K1B1/P5R1/2r3p1/3P4/8 w - - 0 1", 3, true},
        {"castling", "4k3/8/8/8/8/8/4P3/R3K2R w KQ - 0 1", 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTestRoot root(c.fen, TPlies{9, 9});
        TWalkTally tally;
        Walk(*root, c.depth, c.attacks, tally);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_GT(tally.m_nPositions, 500);
        EXPECT_GT(tally.m_nMates + tally.m_nBlackInCheck, 0);
    }
}

} // namespace
