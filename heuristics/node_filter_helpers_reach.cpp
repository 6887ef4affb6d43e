// Reach of White's and Black's pieces toward the Black king's zone.
#include "heuristics/node_filter_helpers.h"

#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"

namespace {

using board_lines::AreAligned;
using board_lines::KingDistance;

int Step(int from, int to) { return (to > from) - (to < from); }

// Walks from (file, rank) by (df, dr) toward the king while the squares are empty; true at the first square that
// `arrived` accepts (tested before the square's content ends the walk).
template <typename Arrived>
bool WalkToward(const TChessboard& p, int file, int rank, int df, int dr, Arrived&& arrived)
{
    for (int f = file + df, r = rank + dr; IsOnBoard(f, r); f += df, r += dr) {
        if (arrived(f, r))
            return true;
        if (p.m_board[Square(f, r)] != EMPTY)
            return false;
    }
    return false;
}

bool IsOfficerKind(uint8_t code)
{
    const uint8_t kind = code & KIND_MASK;
    return kind == KIND_BISHOP || kind == KIND_ROOK || kind == KIND_QUEEN || kind == KIND_KNIGHT;
}

} // namespace

bool CanWhitePieceReachKingZone(const TChessboard& p, int c, int d)
{
    const uint8_t code = p.m_board[Square(c, d)];
    const int kc = p.m_byBlackKingFile, kd = p.m_byBlackKingRank;
    const int fc = std::abs(c - kc), rd = std::abs(d - kd);
    if (code == WN)
        return std::max(fc, rd) <= 3 && fc + rd <= 5;
    if (code == WR || code == WQ) {
        const auto near = [&](int f, int r) { return std::abs(f - kc) <= 1 && std::abs(r - kd) <= 1; };
        if (fc <= 1) {
            if (rd <= 1)
                return true;
            if (WalkToward(p, c, d, 0, Step(d, kd), near))
                return true;
        } else if (rd <= 1 && WalkToward(p, c, d, Step(c, kc), 0, near)) {
            return true;
        }
        if (code == WR)
            return false;
    }
    if (code == WB || code == WQ) {
        if (c == kc)
            return rd <= 2;
        if (d == kd)
            return fc <= 2;
        if (std::abs(fc - rd) > 2)
            return false;
        if (fc < 3 && rd < 3)
            return true;
        const int df = Step(c, kc), dr = Step(d, kd);
        for (int f = c + df, r = d + dr; IsOnBoard(f, r); f += df, r += dr) {
            if (std::abs(f - kc) <= 1 && std::abs(r - kd) <= 1)
                return true;
            if (p.m_board[Square(f, r)] != EMPTY)
                return false;
        }
    }
    return false;
}

bool CanPieceReachBlackKingZone(const TChessboard& p, int c, int d)
{
    const uint8_t code = p.m_board[Square(c, d)];
    const int kc = p.m_byBlackKingFile, kd = p.m_byBlackKingRank;
    const int fc = std::abs(c - kc), rd = std::abs(d - kd);
    const auto freeOfBlack = [&](int f, int r) { return IsOnBoard(f, r) && (p.m_board[Square(f, r)] & BLACK) == 0; };
    const auto freeNear = [&](int f, int r) {
        return std::abs(f - kc) <= 1 && std::abs(r - kd) <= 1 && freeOfBlack(f, r);
    };
    if (code == BN) {
        if (std::max(fc, rd) > 3 || (fc > 2 && rd > 2))
            return false;
        static constexpr int jumps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
        return std::any_of(std::begin(jumps), std::end(jumps), [&](const int* j) {
            const int f = c + j[0], r = d + j[1];
            return IsOnBoard(f, r) && !(f == kc && r == kd) && freeNear(f, r);
        });
    }
    if (code == BR || code == BQ) {
        if (fc <= 1 && rd <= 1)
            return c == kc || d == kd || freeOfBlack(c, kd) || freeOfBlack(kc, d);
        if (fc <= 1 && WalkToward(p, c, d, 0, Step(d, kd), freeNear))
            return true;
        if (rd <= 1 && WalkToward(p, c, d, Step(c, kc), 0, freeNear))
            return true;
        if (code == BR)
            return false;
    }
    if (code == BB || code == BQ) {
        const int towardRank = Step(d, kd);
        if (c == kc)
            return rd <= 2 && (freeOfBlack(c - 1, d + towardRank) || freeOfBlack(c + 1, d + towardRank));
        const int towardFile = Step(c, kc);
        if (d == kd)
            return fc <= 2 && (freeOfBlack(c + towardFile, d - 1) || freeOfBlack(c + towardFile, d + 1));
        for (int f = c + towardFile, r = d + towardRank; IsOnBoard(f, r); f += towardFile, r += towardRank) {
            if (freeNear(f, r))
                return true;
            if (p.m_board[Square(f, r)] != EMPTY)
                return false;
        }
    }
    return false;
}

bool CanRookHitGuardNextToKing(const TChessboard& p, uint8_t square)
{
    const int c = FileOf(square), d = RankOf(square);
    const int kc = p.m_byBlackKingFile, kd = p.m_byBlackKingRank;
    if (std::abs(c - kc) < 2 || d == kd)
        return false;
    const int dr = Step(d, kd), df = Step(c, kc);
    for (int t = d + dr; t >= 0 && t <= 7; t += dr) {
        const uint8_t turning = p.m_board[Square(c, t)];
        uint8_t attacker;
        if (std::abs(t - kd) <= 1 && (turning & WHITE) == 0 && !p.FindLegalBlackAttacker(c, t, &attacker)) {
            for (int f = c + df; f >= 0 && f <= 7; f += df) {
                const uint8_t code = p.m_board[Square(f, t)];
                if (std::abs(f - kc) <= 1 && (code & BLACK) != 0 && IsOfficerKind(code))
                    return true;
                if (code != EMPTY)
                    break;
            }
        }
        if (turning != EMPTY)
            break;
    }
    return false;
}

namespace {

bool IsWhiteHeavy(uint8_t code) { return code == WR || code == WQ; }

// The holder r of a line reaches the Black king's zone: it stands next to the king, or walks along its rank (when
// more than one file away but within one rank) or its file (when within one file) to a square next to the king
// before an occupied square.
bool ReachesKingZone(const TChessboard& p, int rf, int rr)
{
    const int kc = p.m_byBlackKingFile, kd = p.m_byBlackKingRank;
    const int fd = std::abs(rf - kc), rd = std::abs(rr - kd);
    if (fd <= 1 && rd <= 1)
        return true;
    const auto near = [&](int f, int r) { return std::abs(f - kc) <= 1 && std::abs(r - kd) <= 1; };
    if (fd > 1 && rd <= 1)
        return WalkToward(p, rf, rr, Step(rf, kc), 0, near);
    if (fd <= 1)
        return WalkToward(p, rf, rr, 0, Step(rr, kd), near);
    return false;
}

// A Black rook or queen on the line may stay only when White attacks it with q emptied, unless it is pinned to its
// king (a piece on the king's own line of the scan counts as not pinned).
bool MayBlackHeavyStay(const TChessboard& p, int f, int r, uint8_t q, bool onKingLine)
{
    if (p.m_chBlackKingChecker >= 0)
        return true;
    const bool pinned = !onKingLine && AreAligned(f, r, p.m_byBlackKingFile, p.m_byBlackKingRank)
                        && p.IsPinnedToBlackKing(f, r);
    return pinned || p.IsAttackedByWhiteWithSquareEmptied(f, r, q);
}

} // namespace

uint8_t RateLinesThroughSquare(const TChessboard& p, int x, int y)
{
    const uint8_t q = Square(x, y);
    const int kc = p.m_byBlackKingFile, kd = p.m_byBlackKingRank;
    uint8_t rating = 0;
    // Rank part.
    {
        int held = -1;
        bool blackSeen = false, stopped = false;
        for (int f = 1; f <= 6 && !stopped; ++f) {
            if (f == x)
                continue;
            const uint8_t code = p.m_board[Square(f, y)];
            if ((code & WHITE) != 0) {
                if (IsWhiteHeavy(code))
                    held = held < 0 ? Square(f, y) : held;
                else
                    stopped = true;
            } else if ((code & BLACK) != 0) {
                uint8_t defender;
                if (blackSeen)
                    stopped = true;
                else if (code == BR || code == BQ)
                    stopped = !MayBlackHeavyStay(p, f, y, q, y == kd);
                else if (p.FindLegalBlackAttacker(f, y, &defender)
                         || (KingDistance(f, y, kc, kd) == 1 && !p.IsAttackedByWhiteWithSquareEmptied(f, y, q)))
                    stopped = true;
                blackSeen = true;
            }
        }
        if (!stopped) {
            if (held < 0)
                for (int f : {0, 7})
                    if (((x == 0 && f == 7) || (x == 7 && f == 0) || (x != 0 && x != 7)) && held < 0
                        && IsWhiteHeavy(p.m_board[Square(f, y)]))
                        held = Square(f, y);
            rating = held < 0 ? 1 : 5;
            if (held >= 0 && IsLineHeldByRooksAndQueens(p, x, y, FileOf(held), RankOf(held))) {
                if (p.IsSquareAttackedByBlack(FileOf(held), RankOf(held)))
                    rating |= 16;
                if (ReachesKingZone(p, FileOf(held), RankOf(held)))
                    rating |= 64;
            }
        }
    }
    // File part.
    {
        int held = -1;
        bool guardedOnce = false, stopped = false;
        for (int r = 1; r <= 6 && !stopped; ++r) {
            if (r == y)
                continue;
            const uint8_t code = p.m_board[Square(x, r)];
            if ((code & WHITE) != 0) {
                if (IsWhiteHeavy(code))
                    held = held < 0 ? Square(x, r) : held;
                else
                    stopped = true;
            } else if ((code & BLACK) != 0) {
                if (guardedOnce || ((code == BR || code == BQ) && !MayBlackHeavyStay(p, x, r, q, x == kc))) {
                    stopped = true;
                    continue;
                }
                uint8_t guards[40];
                const int n = p.CollectLegalBlackAttackersWithKingXRay(x, r, guards);
                if (n >= 2)
                    stopped = true;
                else if (n == 1)
                    guardedOnce = true;
            }
        }
        if (!stopped) {
            if (held < 0)
                for (int r : {0, 7})
                    if (((y == 0 && r == 7) || (y == 7 && r == 0) || (y != 0 && y != 7)) && held < 0
                        && IsWhiteHeavy(p.m_board[Square(x, r)]))
                        held = Square(x, r);
            if (held >= 0)
                rating = static_cast<uint8_t>(rating + 10);
            else if (!guardedOnce)
                rating = static_cast<uint8_t>(rating + 2);
            if (held >= 0 && IsLineHeldByRooksAndQueens(p, x, y, FileOf(held), RankOf(held))) {
                if (p.IsSquareAttackedByBlack(FileOf(held), RankOf(held)))
                    rating |= 32;
                if (ReachesKingZone(p, FileOf(held), RankOf(held)))
                    rating |= 128;
            }
        }
    }
    return rating;
}
