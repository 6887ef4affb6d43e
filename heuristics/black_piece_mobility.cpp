#include "heuristics/black_piece_mobility.h"

#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/board_lines.h"
#include "core/rules/special_heuristics.h"
#include "search/leaf_mate_tests.h"
#include "search/search_support.h"

using board_lines::KingDistance;

namespace {

bool IsWhiteOfficer(uint8_t code) { return (code & WHITE) != 0 && (code & KIND_MASK) >= KIND_BISHOP; }

// Not yet complete: the sea-snake record and its lists belong to the search context's sea-snake data, which the
// sea-snake analysis brings; until then no Black piece is frozen and no pendulum square is set.
bool IsFrozenBlackSquare(const TChessboard&, uint8_t) { return false; }
bool IsPendulumSquare(const TChessboard&, uint8_t) { return false; }

// Not yet complete: White's capture of the Black queen on a diagonal that Black's move opened belongs to the
// reply-ordering tests, which are not built; no such capture is known.
bool CanWhiteCaptureBlackQueenOnOpenedDiagonal(const TChessboard&) { return false; }

// Knight jumps in the order of their square offsets (-17, -15, -10, -6, 6, 10, 15, 17).
constexpr int KNIGHT_JUMPS[8][2] = {{-1, -2}, {1, -2}, {-2, -1}, {2, -1}, {-2, 1}, {2, 1}, {-1, 2}, {1, 2}};

// Does the knight on (nf, nr) stop the pawn on (file, rank)?
bool KnightSquareStops(int w, int rank, int a)
{
    switch (w) {
    case 0: return a >= rank;
    case 1:
        if (rank == 4)
            return a == 3 || a == 4 || a == 7;
        if (rank == 5)
            return a == 4 || a == 5;
        if (rank == 6)
            return a == 5;
        return a >= rank - 1 && a != rank + 1;
    case 2: return rank == 6 ? a == 6 : a >= rank;
    default: return false;
    }
}

bool KnightCatches(const TChessboard& p, uint8_t knight, int file, int rank, int previous)
{
    const int kf = FileOf(knight), kr = RankOf(knight);
    const int before = KingDistance(kf, kr, file, rank);
    for (const auto& jump : KNIGHT_JUMPS) {
        const int nf = kf + jump[0], nr = kr + jump[1];
        if (!IsOnBoard(nf, nr))
            continue;
        const uint8_t n = Square(nf, nr);
        if (n == previous || (p.m_board[n] & BLACK) != 0 || KingDistance(nf, nr, file, rank) > before)
            continue;
        if (p.IsSquareAttackedByWhite(nf, nr)) {
            TChessboard lifted = p;
            if (lifted.m_board[knight] == BN)
                lifted.m_board[knight] = EMPTY;
            if (!lifted.IsSquareAttackedByBlack(nf, nr))
                continue;
        }
        if (KnightSquareStops(std::abs(file - nf), rank, nr))
            return true;
        if (rank != 7 && KnightCatches(p, n, file, rank + 1, knight))
            return true;
    }
    return false;
}

} // namespace

bool CanBlackStopWhitePawnRun(const TChessboard& p, int file, int rank, uint8_t ignored)
{
    for (int r = rank + 1; r <= 7; ++r) {
        const uint8_t s = Square(file, r);
        if (r > rank + 1 && (p.m_board[s] & BLACK) != 0)
            return true;
        uint8_t attackers[40];
        const uint8_t n = p.IsSquareAttackedByWhite(file, r) ? p.CollectLegalBlackAttackers(file, r, attackers)
                                                              : p.CollectLegalBlackAttackersWithKing(file, r, attackers);
        for (int i = 0; i < n; ++i)
            if (attackers[i] != ignored && !IsFrozenBlackSquare(p, attackers[i]))
                return true;
    }
    return false;
}

bool CanBlackKnightCatchWhitePawn(const TChessboard& p, uint8_t knight, int file, int rank)
{
    return knight != Square(file, rank) && KnightCatches(p, knight, file, rank, -1);
}

bool CanBlackKnightCatchWhitePawnStep(const TChessboard& p, uint8_t knight, int file, int rank, uint8_t previous)
{
    return KnightCatches(p, knight, file, rank, previous);
}

uint8_t CountMovableBlackPawns(const TChessboard& p, uint8_t excluded)
{
    uint8_t count = 0;
    for (uint8_t s = 8; s < 64; ++s) {
        if (s == excluded || p.m_board[s] != BP)
            continue;
        const int f = FileOf(s), r = RankOf(s);
        const uint8_t below = static_cast<uint8_t>(s - 8);
        const bool push = p.m_board[below] == EMPTY && p.PassesBlackPinRule(f, r, f, r - 1)
                          && !((p.m_dwSpecialHeuristics & SH_SEASNAKE) != 0 && IsPendulumSquare(p, below));
        bool capture = false;
        for (const int df : {-1, 1}) {
            const int tf = f + df;
            capture = capture
                      || (tf >= 0 && tf < 8 && (p.m_board[Square(tf, r - 1)] & WHITE) != 0
                          && p.PassesBlackPinRule(f, r, tf, r - 1));
        }
        count = static_cast<uint8_t>(count + ((push || capture) ? 1 : 0));
    }
    return count;
}

bool DoesMovedBlackPawnThreatenOfficer(TChessboard& p)
{
    const uint8_t s = p.m_lastMove.to;
    if (s >= 64 || p.m_board[s] != BP)
        return false;
    const int f = FileOf(s);
    if ((f > 0 && s >= 9 && IsWhiteOfficer(p.m_board[s - 9])) || (f < 7 && s >= 7 && IsWhiteOfficer(p.m_board[s - 7])))
        return true;
    if (s < 16 || p.m_board[s - 8] != EMPTY)
        return false;
    const uint8_t front = static_cast<uint8_t>(s - 8);
    if (!p.IsSquareAttackedByBlack(FileOf(front), RankOf(front))) {
        const uint8_t king = p.WhiteKingSquare();
        const int d = KingDistance(FileOf(front), RankOf(front), FileOf(king), RankOf(king));
        if (d == 1)
            return false;
        if (d == 2) {
            TSquareList common;
            common.Clear();
            ListCommonNeighbourSquares(front, king, common);
            for (int i = 0; i < common.m_byCount; ++i) {
                uint8_t entry;
                const uint8_t c = common.m_bySquares[i];
                if (p.FindBlackAttackerKingFirstPinMarked(FileOf(c), RankOf(c), &entry))
                    continue;
                if (CountMovableBlackPawns(p, s) != 0)
                    return false;
                break;
            }
        }
    }
    return (f > 0 && s >= 17 && IsWhiteOfficer(p.m_board[s - 17])) || (f < 7 && IsWhiteOfficer(p.m_board[s - 15]));
}

bool HasNonBlackNeighbourSquare(const uint8_t* board, int file, int rank)
{
    constexpr int ORDER[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto& step : ORDER) {
        const int f = file + step[0], r = rank + step[1];
        if (IsOnBoard(f, r) && (board[Square(f, r)] & BLACK) == 0)
            return true;
    }
    return false;
}

bool CanBlackPieceMoveSafelyNow(TChessboard& p, uint8_t square)
{
    const bool pawn = (p.m_board[square] & KIND_MASK) == KIND_PAWN;
    return predicates::AnyBlackPieceTrialMove(p, square, [&](TChessboard& child, const TMove&) {
        return !((!pawn && CanLastMovedPieceBeCaptured(child)) || CanWhiteCaptureBlackQueenOnOpenedDiagonal(child)
                 || (!pawn && IsLastMovedBlackPieceEnPrise(child)) || HasWhiteMateInOne(child));
    });
}

bool CanBlackPieceMoveSafely(TChessboard& p, uint8_t square)
{
    if (!p.IsWhiteToMove())
        return CanBlackPieceMoveSafelyNow(p, square);
    if (p.m_chWhiteKingChecker < 0) {
        TChessboard& pass = CopyToChildSlot(p);
        pass.MakeNullMoveAtWhiteKing();
        return CanBlackPieceMoveSafelyNow(pass, square);
    }
    TMove moves[predicates::MOVE_BUFFER];
    const int count = p.GenerateWhiteEvasions(moves);
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(p);
        TMove move = moves[i];
        if (child.MakeWhiteMove(&move) == 0)
            continue;
        if (move.to == square || !CanBlackPieceMoveSafelyNow(child, square))
            return false;
    }
    return true;
}
