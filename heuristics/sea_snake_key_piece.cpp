// Helpers of the sea-snake key-piece search: pins by a given White line piece, a White line piece confined to
// its line, the balance of attackers on a square, a promoting White pawn and the shut-in Black bishop.
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/sea_snake.h"
#include "search/leaf_mate_tests.h"
#include "search/mate_in_two.h"
#include "search/search_support.h"

namespace {

using board_lines::KingDistance;
using board_lines::Sign;

// A neighbour across the line holds a White piece, or a Black piece that Black defends and the White piece on
// (a, b) does not pin; off the board counts as held when offBoardHeld.
bool IsHeldNeighbour(const TChessboard& p, int f, int r, int a, int b, bool offBoardHeld)
{
    if (!IsOnBoard(f, r))
        return offBoardHeld;
    const uint8_t code = p.m_board[Square(f, r)];
    if (code & WHITE)
        return true;
    return (code & BLACK) && p.IsSquareAttackedByBlack(f, r) && !IsBlackPiecePinnedByWhitePiece(p, f, r, a, b);
}

bool WhiteMatesShortly(TChessboard& p) { return HasWhiteMateWithinPlies(p, 3, HasWhiteMateInTwo); }

// Not yet complete: the further mate test of the key-piece search's helpers is not built; it finds no mate.
bool HasFurtherWhiteMate(TChessboard&) { return false; }

} // namespace

bool IsBlackPiecePinnedByWhitePiece(const TChessboard& p, int a, int b, int c, int d)
{
    if (!IsOnBoard(a, b) || !IsOnBoard(c, d) || (a == c && b == d))
        return false;
    const uint8_t pinner = p.m_board[Square(c, d)];
    const bool diagonal = std::abs(a - c) == std::abs(b - d);
    const bool straight = a == c || b == d;
    if (!((diagonal && (pinner == WB || pinner == WQ)) || (straight && (pinner == WR || pinner == WQ))))
        return false;
    const uint8_t piece = p.m_board[Square(a, b)];
    if ((piece & BLACK) && (diagonal ? (piece & KIND_BISHOP) : (piece & KIND_ROOK)))
        return false;
    if (piece == BP) {
        if (diagonal && d == b - 1 && std::abs(c - a) == 1)
            return false;
        bool capture = false;
        for (int side : {a - 1, a + 1})
            capture = capture || (b > 0 && IsOnBoard(side, b - 1) && (p.m_board[Square(side, b - 1)] & WHITE));
        if (b > 0 && p.m_board[Square(a, b - 1)] != EMPTY && !capture)
            return false;
    }
    const int df = Sign(a - c), dr = Sign(b - d);
    for (int f = c + df, r = d + dr; f != a || r != b; f += df, r += dr)
        if (p.m_board[Square(f, r)] != EMPTY)
            return false;
    for (int f = a + df, r = b + dr; IsOnBoard(f, r); f += df, r += dr)
        if (p.m_board[Square(f, r)] != EMPTY)
            return p.m_board[Square(f, r)] == BK;
    return false;
}

bool IsWhiteLinePieceConfinedToLine(const TChessboard& p, int a, int b, int c, int d)
{
    const uint8_t code = p.m_board[Square(a, b)];
    if (code == WR) {
        if (d == b && c != a) {
            const bool below = b == 0 || IsHeldNeighbour(p, a, b - 1, a, b, false);
            const bool above = b == 7 || IsHeldNeighbour(p, a, b + 1, a, b, false);
            return below && above;
        }
        if (c == a && d != b) {
            const bool left = a == 0 || IsHeldNeighbour(p, a - 1, b, a, b, false);
            const bool right = a == 7 || IsHeldNeighbour(p, a + 1, b, a, b, false);
            return left && right;
        }
        return false;
    }
    if (code == WB && std::abs(c - a) == std::abs(d - b) && c != a) {
        const int df = Sign(c - a), dr = Sign(d - b);
        return IsHeldNeighbour(p, a + df, b - dr, a, b, true) && IsHeldNeighbour(p, a - df, b + dr, a, b, true);
    }
    return false;
}

bool IsSquareHeldByBlackAgainstListedAttackers(const TChessboard& p, int a, int b, const TSquareList& soleGuards,
                                               TSquareList& attackers, const TSquareList& frozen)
{
    uint8_t entries[40];
    const uint8_t blacks = p.CollectBlackAttackersWithKingPinMarkedXRay(a, b, entries);
    int free = 0;
    for (int i = 0; i < blacks; ++i) {
        const uint8_t s = entries[i] & 0x3F;
        free += soleGuards.Contains(s) || frozen.Contains(s) ? 0 : 1;
    }
    if (free > 1)
        return true;
    const uint8_t whites = p.CollectWhiteAttackersWithKingPinMarkedXRay(a, b, entries);
    for (int i = 0; i < whites; ++i) {
        const uint8_t s = entries[i] & 0x3F;
        if (p.m_board[s] == WK)
            continue;
        if (!soleGuards.Contains(s) || IsWhiteLinePieceConfinedToLine(p, FileOf(s), RankOf(s), a, b)) {
            if (attackers.m_byCount < 23)
                attackers.AddUnique(s);
            return false;
        }
    }
    return true;
}

uint8_t FindPromotingWhitePawnNextTo(const TChessboard& p, uint8_t square)
{
    const int sf = FileOf(square), sr = RankOf(square);
    if (sr < 6)
        return 0;
    for (int f = 0; f < 8; ++f) {
        const uint8_t pawn = Square(f, 6);
        if (p.m_board[pawn] != WP || ((f + 6) & 1) == ((sf + sr) & 1) || KingDistance(f, 6, sf, sr) != 1)
            continue;
        const uint8_t promotion = Square(f, 7);
        if (p.m_board[promotion] != EMPTY && promotion != square)
            continue;
        bool blocked = false;
        for (int side : {f - 1, f + 1})
            blocked = blocked || (IsOnBoard(side, 7) && (p.m_board[Square(side, 7)] & BLACK));
        if (!blocked)
            return pawn;
    }
    return 0;
}

bool IsBlackBishopShutIn(TChessboard& position, int file, int rank, TSquareList& reach, const TSquareList& soleGuards,
                         TSquareList& attackers, const TSquareList& frozen, const TSquareList& losing)
{
    if (position.m_pSearchContext == nullptr || WhiteMatesShortly(position))
        return false;
    const uint8_t bishop = Square(file, rank);
    reach.AddUnique(bishop);
    constexpr int DIAGONALS[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto& d : DIAGONALS) {
        for (int f = file + d[0], r = rank + d[1]; IsOnBoard(f, r); f += d[0], r += d[1]) {
            const uint8_t s = Square(f, r);
            const uint8_t there = position.m_board[s];
            if (there & BLACK)
                break;
            if (!losing.Contains(s) && IsSquareHeldByBlackAgainstListedAttackers(position, f, r, soleGuards, attackers,
                                                                                 frozen)) {
                const TChessboard saved = position;
                TChessboard& p = position;
                p.m_board[bishop] = EMPTY;
                if (there != EMPTY) {
                    const int index = PieceCountIndex(there);
                    if (index >= 0 && p.m_byPieceCount[index] > 0)
                        --p.m_byPieceCount[index];
                    p.m_board[s] = EMPTY;
                    p.RebuildWhitePieceSquares();
                }
                p.PutPiece(s, BB);
                bool counts = true;
                const TMove& last = p.m_lastMove;
                const bool kingJustMoved = p.m_board[last.to] == WK && last.to == p.WhiteKingSquare()
                                           && last.from != last.to;
                if (!(kingJustMoved && p.IsSquareAttackedByBlack(p.m_byWhiteKingFile, p.m_byWhiteKingRank))) {
                    uint8_t entries[40];
                    const uint8_t n =
                        p.CollectBlackAttackersWithKingPinMarked(p.m_byWhiteKingFile, p.m_byWhiteKingRank, entries);
                    p.m_chWhiteKingChecker = n == 0 ? static_cast<int8_t>(NO_CHECK)
                                                    : static_cast<int8_t>(n == 1 ? (entries[0] & 0x3F) : DOUBLE_CHECK);
                    if ((p.m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) != 0)
                        for (uint8_t moved : p.m_byMovedBlackPieces)
                            if (moved == bishop) {
                                p.m_dwSpecialHeuristics &= ~SH_DONTLETFIGUREUNBLOCK;
                                p.m_dwHeurParams = p.ComputeHeurParams();
                                break;
                            }
                    if (p.IsSquareAttackedByWhite(p.m_byBlackKingFile, p.m_byBlackKingRank) || WhiteMatesShortly(p)
                        || HasFurtherWhiteMate(p))
                        counts = false;
                }
                if (counts && r >= 2 && p.m_board[Square(f, r - 1)] == WP) {
                    int below = r - 2;
                    while (below >= 0 && p.m_board[Square(f, below)] == EMPTY)
                        --below;
                    const uint8_t heavy = below >= 0 ? p.m_board[Square(f, below)] : EMPTY;
                    if (heavy == WR || heavy == WQ) {
                        p.m_board[s] = EMPTY;
                        p.m_board[Square(f, below)] = EMPTY;
                        p.m_board[Square(f, r - 1)] = EMPTY;
                        p.RecountPosition(false);
                        p.PutPiece(s, heavy);
                        p.RebuildWhitePieceSquares();
                        if (!p.IsSquareAttackedByBlackIgnoringKing(p.m_byWhiteKingFile, p.m_byWhiteKingRank)
                            && !p.IsSquareAttackedByWhite(p.m_byBlackKingFile, p.m_byBlackKingRank)) {
                            TChessboard* base = &p;
                            if (p.IsWhiteToMove() && !IsWhiteInCheck(p)) {
                                base = &CopyToChildSlot(p);
                                if (!base->MakeNullMoveAtWhiteKing())
                                    base = nullptr;
                            }
                            if (base != nullptr && !base->IsWhiteToMove() && EveryBlackReplyAllowsMateInTwo(*base))
                                counts = false;
                        }
                    }
                }
                position = saved;
                if (counts) {
                    reach.AddUnique(s);
                    if (reach.m_byCount > 2)
                        return false;
                }
            }
            if (there & WHITE)
                break;
        }
    }
    return true;
}
