// The running test of a Black pawn.
#include "heuristics/running_black_pawns.h"

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/special_heuristics.h"

namespace {

using board_lines::AreAligned;
using board_lines::FirstPieceOnRay;
using board_lines::KingDistance;
using board_lines::Sign;

constexpr int KNIGHT_STEPS[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};

// The piece on (file, rank) is pinned to its king along a line other than the direction (df, dr).
bool IsPinnedOffLine(const TChessboard& p, int file, int rank, int df, int dr, bool white)
{
    const int kf = white ? p.m_byWhiteKingFile : p.m_byBlackKingFile;
    const int kr = white ? p.m_byWhiteKingRank : p.m_byBlackKingRank;
    if (!AreAligned(kf, kr, file, rank))
        return false;
    if (!(white ? p.IsPinnedToWhiteKing(file, rank) : p.IsPinnedToBlackKing(file, rank)))
        return false;
    const int pf = Sign(file - kf), pr = Sign(rank - kr);
    return !((pf == df && pr == dr) || (pf == -df && pr == -dr));
}

bool NextTo(int f1, int r1, int f2, int r2) { return KingDistance(f1, r1, f2, r2) == 1; }

// White is short of material.
bool IsWhiteSparse(const TChessboard& p)
{
    const uint8_t* c = p.m_byPieceCount;
    const int officers = c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] + c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS];
    if (officers == 1)
        return true;
    if (c[PC_WHITE_QUEENS] == 0 && c[PC_WHITE_ROOKS] == 0 && c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS] == 2)
        return true;
    if ((p.m_dwSpecialHeuristics & SH_KEEPKINGONTHEEDGE) == 0
        || c[PC_BLACK_QUEENS] + c[PC_BLACK_ROOKS] + c[PC_BLACK_BISHOPS] + c[PC_BLACK_KNIGHTS] == 0)
        return false;
    int low = 0;
    for (int sq = 0; sq < 24; ++sq)
        low += p.m_board[sq] == BP;
    return low >= 3;
}

// No White king, White pawn or Black pawn on the files next to and on `file`, below `rank`.
bool IsPathBelowClear(const TChessboard& p, int file, int rank)
{
    for (int f = file - 1; f <= file + 1; ++f)
        for (int r = 0; r < rank; ++r) {
            if (f < 0 || f > 7)
                continue;
            const uint8_t code = p.m_board[Square(f, r)];
            if (code == WK || code == WP || code == BP)
                return false;
        }
    return true;
}

struct TWalk {
    TChessboard& p;
    int file;
    bool sparse;
    uint8_t* marked;

    void Mark(int rank) const
    {
        const uint8_t code = p.m_board[Square(file, rank)];
        if (marked != nullptr && sparse && code != WK && code != WP && IsPathBelowClear(p, file, rank)
            && !p.IsSquareAttackedByWhite(file, rank))
            *marked = 1;
    }
    void MarkShort(int rank) const
    {
        if (marked != nullptr && IsPathBelowClear(p, file, rank))
            *marked = 1;
    }
    // The pawn on the 2nd rank, a White piece on its promotion square.
    uint8_t PromotionSquare() const
    {
        const TChessboard& b = p;
        const int bkf = b.m_byBlackKingFile, bkr = b.m_byBlackKingRank;
        if (!(NextTo(bkf, bkr, file, 0) && !b.IsSquareAttackedByWhite(file, 0))
            && !b.IsSquareAttackedByBlackIgnoringKing(file, 0)) {
            Mark(0);
            return 0;
        }
        if (!NextTo(bkf, bkr, file, 1) && !b.IsSquareAttackedByBlackIgnoringKing(file, 1)
            && b.IsSquareAttackedByWhite(file, 1)) {
            Mark(0);
            return 0;
        }
        if (b.IsSquareAttackedByWhite(file, 0)) {
            Mark(0);
            return 0;
        }
        TMove moves[TChessboard::MAX_GENERATED_MOVES];
        const uint8_t count = CollectWhiteMovesToAttackSquare(p, file, 0, moves);
        const uint8_t own = Square(file, 0);
        bool other = false;
        for (int i = 0; i < count && !other; ++i)
            other = moves[i].from != own;
        if (!other)
            return 255;
        Mark(0);
        return 0;
    }
};

} // namespace

bool FindWhiteAttackerOfSquare(const TChessboard& position, int file, int rank, uint8_t& out)
{
    const TChessboard& p = position;
    auto found = [&](int f, int r) {
        out = static_cast<uint8_t>(Square(f, r)
                                   + (IsPinnedOffLine(p, f, r, Sign(file - f), Sign(rank - r), true) ? 64 : 0));
        return true;
    };
    if (p.m_byPieceCount[PC_WHITE_PAWNS] != 0 && rank >= 2)
        for (int df : {-1, 1})
            if (IsOnBoard(file + df, rank - 1) && p.m_board[Square(file + df, rank - 1)] == WP)
                return found(file + df, rank - 1);
    const int knights = p.m_byPieceCount[PC_WHITE_KNIGHTS];
    if (knights != 0) {
        if (p.m_bPieceSquaresValid == 1) {
            for (int i = 0; i < knights && i < 2; ++i) {
                const uint8_t sq = p.m_byWhiteKnightSquares[i];
                const int df = FileOf(sq) - file, dr = RankOf(sq) - rank;
                if (sq < 64 && p.m_board[sq] == WN && df * df + dr * dr == 5) {
                    out = static_cast<uint8_t>(sq + (IsPinnedOffLine(p, FileOf(sq), RankOf(sq), 0, 0, true) ? 64 : 0));
                    return true;
                }
            }
        } else {
            for (const auto& s : KNIGHT_STEPS) {
                const int f = file + s[0], r = rank + s[1];
                if (IsOnBoard(f, r) && p.m_board[Square(f, r)] == WN) {
                    out = static_cast<uint8_t>(Square(f, r) + (IsPinnedOffLine(p, f, r, 0, 0, true) ? 64 : 0));
                    return true;
                }
            }
        }
    }
    if (p.m_byPieceCount[PC_WHITE_BISHOPS] + p.m_byPieceCount[PC_WHITE_QUEENS] != 0) {
        constexpr int DIAGONAL[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
        for (const auto& d : DIAGONAL) {
            const int sq = FirstPieceOnRay(p.m_board, file, rank, d[0], d[1]);
            if (sq >= 0 && (p.m_board[sq] == WB || p.m_board[sq] == WQ))
                return found(FileOf(static_cast<uint8_t>(sq)), RankOf(static_cast<uint8_t>(sq)));
        }
    }
    if (p.m_byPieceCount[PC_WHITE_ROOKS] + p.m_byPieceCount[PC_WHITE_QUEENS] != 0) {
        constexpr int STRAIGHT[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
        for (const auto& d : STRAIGHT) {
            const int sq = FirstPieceOnRay(p.m_board, file, rank, d[0], d[1]);
            if (sq >= 0 && (p.m_board[sq] == WR || p.m_board[sq] == WQ))
                return found(FileOf(static_cast<uint8_t>(sq)), RankOf(static_cast<uint8_t>(sq)));
        }
    }
    return false;
}

uint8_t TestRunningBlackPawn(TChessboard& position, int file, int rank, uint8_t* marked)
{
    TChessboard& p = position;
    const int F = file, R = rank;
    uint8_t r = 1;
    if (p.IsWhiteToMove()) {
        const uint8_t wk = p.WhiteKingSquare();
        uint8_t attacker = 0;
        const uint8_t* c = p.m_byPieceCount;
        if ((NextTo(p.m_byWhiteKingFile, p.m_byWhiteKingRank, F, R) && !p.IsSquareAttackedByBlackWithout(F, R, wk))
            || p.CanWhitePawnCaptureOn(F, R)) {
            r = 254;
        } else if (!FindWhiteAttackerOfSquare(p, F, R, attacker) || attacker >= 64) {
            r = 1;
        } else if (p.m_board[Square(F, R)] != BP
                   || c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] + c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS] != 1) {
            r = 254;
        } else {
            int recapture = 0;
            if (R < 6 && c[PC_BLACK_PAWNS] != 0) {
                if (IsOnBoard(F - 1, R + 1) && p.m_board[Square(F - 1, R + 1)] == BP)
                    recapture = -1;
                else if (IsOnBoard(F + 1, R + 1) && p.m_board[Square(F + 1, R + 1)] == BP)
                    recapture = 1;
            }
            if (recapture != 0 && !IsPinnedOffLine(p, F + recapture, R + 1, -recapture, -1, false))
                r = 255;
            else if (NextTo(p.m_byBlackKingFile, p.m_byBlackKingRank, F, R))
                r = 255;
            else
                r = DoesWhiteMoveKeepPromotionGuard(p, attacker, Square(F, R)) ? 254 : 255;
        }
    } else if (R >= 1) {
        for (int df : {-1, 1}) {
            const int cf = F + df;
            if (!IsOnBoard(cf, R - 1))
                continue;
            const uint8_t taken = p.m_board[Square(cf, R - 1)];
            if ((taken & WHITE) == 0 || taken == WK)
                continue;
            TemporaryMove capture(p, Square(F, R), Square(cf, R - 1), 0);
            const bool runs = R - 1 == 0 || TestRunningBlackPawn(p, cf, R - 1, nullptr) != 0;
            if (runs && !p.IsSquareAttackedByWhiteScan(cf, R - 1))
                return 1;
        }
    }
    const TWalk walk{p, F, IsWhiteSparse(p), marked};
    for (int i = R - 1; i >= 0; --i) {
        const uint8_t code = p.m_board[Square(F, i)];
        if ((code & WHITE) != 0) {
            if (i == 0 && R == 1 && walk.sparse)
                return walk.PromotionSquare();
            walk.Mark(i);
            return 0;
        }
        if (code == BP)
            return 0;
        uint8_t attackers[40];
        uint8_t one = 0;
        const int n = walk.sparse ? p.CollectLegalWhiteAttackers(F, i, attackers)
                                  : (p.FindLegalWhiteAttacker(F, i, &one) ? 1 : 0);
        if (n > 0) {
            if (!walk.sparse)
                return 0;
            if (p.IsSquareAttackedByBlackIgnoringKing(F, i)) {
                r = 255;
            } else if (n >= 2) {
                return 0;
            } else if (!NextTo(p.m_byBlackKingFile, p.m_byBlackKingRank, F, i)
                       || NextTo(p.m_byWhiteKingFile, p.m_byWhiteKingRank, F, i)) {
                walk.MarkShort(i);
                return 0;
            } else {
                r = 255;
            }
        }
        if (NextTo(p.m_byWhiteKingFile, p.m_byWhiteKingRank, F, i) && !p.IsSquareAttackedByBlack(F, i))
            return 0;
    }
    return r;
}
