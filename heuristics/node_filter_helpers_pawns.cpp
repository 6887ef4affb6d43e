// Pawn-race and loose-pawn tests of the node filter.
#include "heuristics/node_filter_helpers.h"

#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"

namespace {

using board_lines::KingDistance;

constexpr int KNIGHT_JUMPS[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};

bool IsKnightJump(int f1, int r1, int f2, int r2)
{
    const int df = std::abs(f1 - f2), dr = std::abs(r1 - r2);
    return (df == 1 && dr == 2) || (df == 2 && dr == 1);
}

// The key of a pawn to a king: 16 * max(r, f) + r + f with r and f the rank and file distances.
int PawnKey(int kingFile, int kingRank, uint8_t pawn)
{
    const int f = std::abs(FileOf(pawn) - kingFile), r = std::abs(RankOf(pawn) - kingRank);
    return 16 * std::max(r, f) + r + f;
}

// The tail rule of the forward cone.
bool ConeTail(int rx, int ry)
{
    if (rx == ry + 1)
        return ry >= 2;
    if (rx == ry + 2)
        return ry >= 1;
    return false;
}

bool CanPieceReachPathSquare(const TChessboard& p, uint8_t s, int file, int rank, int moves)
{
    const uint8_t code = p.m_board[s];
    const bool oneMove = moves < 2;
    switch (code) {
    case WB:
        return CanWhiteBishopReachSquareInTwo(p, s, file, rank, oneMove);
    case WR:
        return CanWhiteRookReachSquareInTwo(p, s, file, rank, oneMove);
    case WQ: {
        if (p.IsSquareAttackedByBlack(file, rank))
            return false;
        const int sf = FileOf(s), sr = RankOf(s);
        if (sf == file && sr == rank)
            return true;
        return board_lines::AreAligned(sf, sr, file, rank) && CanLineBeOpened(p, sf, sr, file, rank);
    }
    case WN: {
        const int sf = FileOf(s), sr = RankOf(s);
        if ((sf == file && sr == rank) || IsKnightJump(sf, sr, file, rank))
            return true;
        if (oneMove)
            return false;
        for (const auto& j : KNIGHT_JUMPS) {
            const int f = sf + j[0], r = sr + j[1];
            if (IsOnBoard(f, r) && (p.m_board[Square(f, r)] & WHITE) == 0 && !p.IsSquareAttackedByBlack(f, r)
                && IsKnightJump(f, r, file, rank))
                return true;
        }
        return false;
    }
    default:
        return false;
    }
}

} // namespace

bool IsInForwardCone(const TChessboard&, uint8_t x, uint8_t y)
{
    const int rx = RankOf(x), ry = RankOf(y), d = std::abs(FileOf(x) - FileOf(y));
    switch (d) {
    case 0:
        return rx < ry || ConeTail(rx, ry);
    case 1:
        if (rx + 2 < ry)
            return true;
        if (rx < 2)
            return false;
        return rx - 2 < ry;
    case 2:
        if (rx + 1 < ry)
            return true;
        if (rx >= 1 && rx - 1 < ry)
            return true;
        return ConeTail(rx, ry);
    default:
        return false;
    }
}

bool CanWhiteOfficerStopPawn(const TChessboard& p, uint8_t pawn)
{
    if (WhiteOfficers(p) == 0)
        return false;
    const int file = FileOf(pawn), n = RankOf(pawn);
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = p.m_board[s];
        if ((code & WHITE) == 0 || code == WK || code == WP)
            continue;
        for (int j = 0; j <= n; ++j)
            if (CanPieceReachPathSquare(p, s, file, n - j, j + 1))
                return true;
    }
    return false;
}

uint8_t FindBlackPawnNearestWhiteKing(const TChessboard& p, TSquareList64& considered, uint8_t* blackKingKey)
{
    int best = 127;
    for (uint8_t s = 0; s < 64; ++s) {
        if (p.m_board[s] != BP)
            continue;
        const int f = FileOf(s), r = RankOf(s);
        if (r < 6) {
            bool protectedByPawn = false;
            for (int df = -1; df <= 1 && !protectedByPawn; df += 2) {
                const int pf = f + df, pr = r + 1;
                if (!IsOnBoard(pf, pr) || p.m_board[Square(pf, pr)] != BP)
                    continue;
                // A protecting pawn pinned to its king off the line of the capture does not protect.
                const bool aligned =
                    board_lines::AreAligned(pf, pr, p.m_byBlackKingFile, p.m_byBlackKingRank)
                    && (pf - p.m_byBlackKingFile) * (r - p.m_byBlackKingRank)
                           != (pr - p.m_byBlackKingRank) * (f - p.m_byBlackKingFile);
                protectedByPawn = !(aligned && p.IsPinnedToBlackKing(pf, pr));
            }
            if (protectedByPawn)
                continue;
        }
        if (KingDistance(f, r, p.m_byBlackKingFile, p.m_byBlackKingRank) <= 1)
            continue;
        considered.AddUnique(s);
        const int key = PawnKey(p.m_byWhiteKingFile, p.m_byWhiteKingRank, s);
        if (key < best) {
            best = key;
            if (blackKingKey != nullptr)
                *blackKingKey = static_cast<uint8_t>(PawnKey(p.m_byBlackKingFile, p.m_byBlackKingRank, s));
        }
    }
    return static_cast<uint8_t>(best);
}

uint8_t FindLooseWhitePawnFarthestFromKing(const TChessboard& p, TSquareList64& considered)
{
    int best = -1;
    for (uint8_t s = 0; s < 64; ++s) {
        if (p.m_board[s] != WP || p.CanWhitePawnCaptureOn(FileOf(s), RankOf(s)))
            continue;
        considered.AddUnique(s);
        best = std::max(best, PawnKey(p.m_byWhiteKingFile, p.m_byWhiteKingRank, s));
    }
    return static_cast<uint8_t>(best < 0 ? 255 : best);
}

uint8_t CountBlackPawnsNear(const TChessboard& p, uint8_t square)
{
    uint8_t n = 0;
    for (int f = FileOf(square) - 2; f <= FileOf(square) + 2; ++f)
        for (int r = RankOf(square) - 2; r <= RankOf(square) + 2; ++r)
            if (IsOnBoard(f, r) && p.m_board[Square(f, r)] == BP)
                ++n;
    return n;
}

uint8_t CountUncontrolledRaySquares(const TChessboard& p, int file, int rank, int fileStep, int rankStep)
{
    uint8_t n = 0;
    for (int f = file + fileStep, r = rank + rankStep; IsOnBoard(f, r); f += fileStep, r += rankStep) {
        uint8_t attackers[40];
        const int count = p.CollectBlackAttackersPinMarked(f, r, attackers);
        bool uncontrolled = true;
        for (int i = 0; i < count && uncontrolled; ++i) {
            const uint8_t a = attackers[i] & 0x3F;
            uint8_t guard;
            uncontrolled = p.m_board[a] == BP && !p.FindBlackAttackerPinMarked(FileOf(a), RankOf(a), &guard);
        }
        if (uncontrolled)
            ++n;
    }
    return n;
}
