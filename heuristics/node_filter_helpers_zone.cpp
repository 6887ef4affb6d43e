// Counts and tests of the fight around the Black king.
#include "heuristics/node_filter_helpers.h"

#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"

namespace {

using board_lines::KingDistance;

// Visits the squares around the Black king within `reach` (file offset outer, rank offset inner, from -reach up),
// the king's own square left out.
template <typename Visit>
void ForBlackKingSquares(const TChessboard& p, int reach, Visit&& visit)
{
    for (int df = -reach; df <= reach; ++df)
        for (int dr = -reach; dr <= reach; ++dr) {
            const int f = p.m_byBlackKingFile + df, r = p.m_byBlackKingRank + dr;
            if ((df != 0 || dr != 0) && IsOnBoard(f, r))
                visit(f, r);
        }
}

template <typename Count>
uint8_t SumOver(const TChessboard& p, int reach, Count&& count)
{
    int sum = 0;
    ForBlackKingSquares(p, reach, [&](int f, int r) { sum += count(f, r); });
    return static_cast<uint8_t>(std::min(sum, 255));
}

// Not yet complete: the key-square test of SH_KEYSQUARE (the refutations and follow-up tests of a pawn's moves) is
// not built; no pawn is known to stand on a key square.
bool IsKeyPawnSquare(TChessboard&, uint8_t) { return false; }

uint8_t BeyondAlongEdge(const TChessboard& p, uint8_t square, int steps)
{
    const uint8_t side = GetBlackKingEdgeSide(p);
    if (side == 255)
        return 255;
    const int distance = (side & 1) != 0 ? std::abs(RankOf(square) - p.m_byBlackKingRank)
                                          : std::abs(FileOf(square) - p.m_byBlackKingFile);
    return distance > steps ? 1 : 0;
}

template <typename Test>
bool AnyBoxSquare(int firstFile, int lastFile, int lastRank, Test&& test)
{
    for (int f = std::max(firstFile, 0); f <= std::min(lastFile, 7); ++f)
        for (int r = 0; r <= std::min(lastRank, 7); ++r)
            if (test(f, r))
                return true;
    return false;
}

} // namespace

uint8_t CountBlackKingGuards(const TChessboard& p)
{
    return SumOver(p, 1, [&](int f, int r) {
        const uint8_t code = p.m_board[Square(f, r)];
        return (code & BLACK) != 0 && (code & KIND_MASK) != KIND_PAWN ? 1 : 0;
    });
}

bool HasBlackPieceNextToKing(const TChessboard& p)
{
    return SumOver(p, 1, [&](int f, int r) { return (p.m_board[Square(f, r)] & BLACK) != 0 ? 1 : 0; }) != 0;
}

uint8_t CountWhiteAttacksNearBlackKing(const TChessboard& p)
{
    uint8_t out[40];
    return SumOver(p, 1, [&](int f, int r) { return p.CollectLegalWhiteAttackersWithKingXRay(f, r, out); });
}

uint8_t CountWhiteAttackersNearBlackKing(const TChessboard& p)
{
    uint8_t out[40];
    return SumOver(p, 1, [&](int f, int r) { return p.CollectWhiteAttackersWithKingPinMarkedXRay(f, r, out); });
}

uint8_t CountBlackDefenceOfKingZone(const TChessboard& p)
{
    uint8_t out[40];
    return SumOver(p, 2, [&](int f, int r) { return p.CollectLegalBlackAttackers(f, r, out); });
}

uint8_t CountWhiteAttackOnKingZone(const TChessboard& p)
{
    uint8_t out[40];
    return SumOver(p, 2, [&](int f, int r) { return p.CollectLegalWhiteAttackers(f, r, out); });
}

bool HasKeyBlackPawnNextToKing(TChessboard& p)
{
    bool found = false;
    ForBlackKingSquares(p, 1, [&](int f, int r) {
        if (!found && p.m_board[Square(f, r)] == BP && IsKeyPawnSquare(p, Square(f, r)))
            found = true;
    });
    return found;
}

uint8_t IsBeyondOneAlongEdge(const TChessboard& p, uint8_t square) { return BeyondAlongEdge(p, square, 1); }
uint8_t IsBeyondTwoAlongEdge(const TChessboard& p, uint8_t square) { return BeyondAlongEdge(p, square, 2); }

bool IsSquareHeldByWhite(const TChessboard& p, int file, int rank)
{
    // Pawns from below, knights, then the line pieces over empty squares.
    for (int df = -1; df <= 1; df += 2)
        if (IsOnBoard(file + df, rank - 1) && p.m_board[Square(file + df, rank - 1)] == WP)
            return true;
    static constexpr int jumps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    for (const auto& j : jumps)
        if (IsOnBoard(file + j[0], rank + j[1]) && p.m_board[Square(file + j[0], rank + j[1])] == WN)
            return true;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (df == 0 && dr == 0)
                continue;
            const uint8_t along = df != 0 && dr != 0 ? KIND_BISHOP : KIND_ROOK;
            for (int f = file + df, r = rank + dr; IsOnBoard(f, r); f += df, r += dr) {
                const uint8_t code = p.m_board[Square(f, r)];
                if (code == EMPTY)
                    continue;
                if ((code & WHITE) != 0 && (code & KIND_KNIGHT) == 0 && (code & along) != 0)
                    return true;
                break;
            }
        }
    return false;
}

bool HasControlledSquareInBox(const TChessboard& p, int firstFile, int, int lastFile, int lastRank)
{
    return AnyBoxSquare(firstFile, lastFile, lastRank, [&](int f, int r) {
        if (p.IsSquareAttackedByBlackIgnoringKing(f, r))
            return false;
        const bool k = KingDistance(f, r, p.m_byBlackKingFile, p.m_byBlackKingRank) == 1;
        const bool w = KingDistance(f, r, p.m_byWhiteKingFile, p.m_byWhiteKingRank) == 1;
        if (k && !w) {
            uint8_t attackers[40];
            const int n = p.CollectWhiteAttackersWithKingPinMarkedXRay(f, r, attackers);
            // 0x40 marks an attacker pinned for this capture.
            return n >= 2 && std::any_of(attackers, attackers + n, [](uint8_t a) { return (a & 0x40) == 0; });
        }
        if (k)
            return IsSquareHeldByWhite(p, f, r);
        return w || IsSquareHeldByWhite(p, f, r);
    });
}

bool HasControlledSquareInBoxWithout(TChessboard& p, int firstFile, int unused, int lastFile, int lastRank,
                                     uint8_t square)
{
    if (square >= 64 || p.m_board[square] == EMPTY || (p.m_board[square] & KIND_MASK) == KIND_KING)
        return HasControlledSquareInBox(p, firstFile, unused, lastFile, lastRank);
    TemporaryPieceRemoval lifted(p, square);
    return HasControlledSquareInBox(p, firstFile, unused, lastFile, lastRank);
}

bool IsBoxAttackedByWhiteWithout(TChessboard& p, int firstFile, int, int lastFile, int lastRank, uint8_t square)
{
    const uint8_t saved = p.m_board[square];
    p.m_board[square] = EMPTY;
    const bool attacked =
        AnyBoxSquare(firstFile, lastFile, lastRank, [&](int f, int r) { return p.IsSquareAttackedByWhiteScan(f, r); });
    p.m_board[square] = saved;
    return attacked;
}
