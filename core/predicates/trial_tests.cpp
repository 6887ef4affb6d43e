// The position tests of the candidate trials: repetitions along the line, tempo markers, whether a White piece or
// a 7th-rank pawn is safe from Black, whether a position may be looked up by its board, and the small tests over
// the moved-piece list and Black's pawns that the trials ask.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/special_heuristics.h"

using namespace predicates;

namespace {

constexpr uint8_t A1 = 0, E1 = 4, H1 = 7, A8 = 56, E8 = 60, H8 = 63;

// Castling state of one side: 0 unless its king stands on the king square in the position and in the root and no
// move of the line landed there; else 2 for the a-rook and 1 for the h-rook still at home since the root.
int CastlingState(const TChessboard& x, uint8_t king, uint8_t rookA, uint8_t rookH, uint8_t kingCode,
                  uint8_t rookCode)
{
    const TChessboard& root = *RootOf(x);
    if (x.m_board[king] != kingCode || root.m_board[king] != kingCode || DidLineMoveTo(x, king))
        return 0;
    const auto home = [&](uint8_t square) {
        return x.m_board[square] == rookCode && root.m_board[square] == rookCode && !DidLineMoveTo(x, square);
    };
    return 2 * (home(rookA) ? 1 : 0) + (home(rookH) ? 1 : 0);
}

// The plies the repetition tests reach back: the stipulation, which the root's plies left stand for.
unsigned RepetitionPlies(const TChessboard& x) { return RootOf(x)->m_wPliesLeft; }

// The position's line has a position two plies back, reached by two reversible moves.
const TChessboard* TwoReversiblePliesBack(const TChessboard& x)
{
    if (!IsReversibleLastMove(x) || x.m_pParent == nullptr || !IsReversibleLastMove(*x.m_pParent))
        return nullptr;
    return x.m_pParent->m_pParent;
}

bool IsNextToBlackKing(const TChessboard& x, uint8_t square)
{
    return KingDistance(x.m_byBlackKingFile, x.m_byBlackKingRank, FileOf(square), RankOf(square)) == 1;
}

} // namespace

bool IsReversibleLastMove(const TChessboard& x)
{
    const TMove m = x.m_lastMove;
    if (x.m_pParent == nullptr || m.to > 63)
        return false;
    if (m.from == m.to)
        return true;
    return (x.m_board[m.to] & KIND_MASK) != KIND_PAWN && x.m_pParent->m_board[m.to] == EMPTY;
}

int GetBlackCastlingState(const TChessboard& x) { return CastlingState(x, E8, A8, H8, BK, BR); }

bool IsSamePosition(const TChessboard& x, const TChessboard& y)
{
    return std::memcmp(x.m_board, y.m_board, 64) == 0 && GetBlackCastlingState(x) == GetBlackCastlingState(y);
}

bool FindSameSideRepetition(const TChessboard& x)
{
    const TChessboard* y = TwoReversiblePliesBack(x);
    for (int back = 2; y != nullptr; back += 2) {
        if (back >= 4 && IsSamePosition(*y, x))
            return y->m_wPliesLeft != 0 && y->m_wPliesLeft <= RepetitionPlies(x)
                   && (y->m_wPliesLeft & 1) == (x.m_wPliesLeft & 1);
        y = y->m_pParent != nullptr ? TwoReversiblePliesBack(*y) : nullptr;
    }
    return false;
}

uint16_t GetTempoMarker(const TChessboard& x, bool full)
{
    const bool atRoot = x.m_wPliesLeft == x.m_wPliesAtRoot;
    if (!atRoot && !IsReversibleLastMove(x))
        return 0;
    // One ply back (the last move, reversible), then two at a time: 3, 5, 7 and 9 plies before x.
    const TChessboard* y = x.m_pParent;
    for (int back = 3; back <= 9; back += 2) {
        if (y == nullptr || !IsReversibleLastMove(*y) || y->m_pParent == nullptr
            || !IsReversibleLastMove(*y->m_pParent))
            return 0;
        y = y->m_pParent->m_pParent;
        if (y == nullptr)
            return 0;
        if (!IsSamePosition(*y, x))
            continue;
        const uint16_t plies = y->m_wPliesLeft;
        const bool other = (plies & 1) != (x.m_wPliesLeft & 1) && plies <= RepetitionPlies(x);
        if (full)
            return other ? plies : 0;
        return other && plies != 0 ? 1 : 0;
    }
    return 1;
}

bool IsSafeFromBlackCapture(const TChessboard& x, uint8_t s)
{
    const int f = FileOf(s), r = RankOf(s);
    const int checker = x.m_chBlackKingChecker;
    if (checker >= 0 && checker != s)
        return !IsNextToBlackKing(x, s) || x.IsAttackedByWhiteWithSquareEmptied(f, r, x.BlackKingSquare());
    if (IsNextToBlackKing(x, s) && !x.IsSquareAttackedByWhite(f, r))
        return false;
    uint8_t attacker;
    if (x.FindLegalBlackAttacker(f, r, &attacker))
        return false;
    // A pawn that has just double-stepped to the 4th rank may be taken en passant.
    const TMove last = x.m_lastMove;
    if (x.m_board[s] == WP && r == 3 && last.to == s && last.from == s - 16)
        for (int bf = f - 1; bf <= f + 1; bf += 2)
            if (bf >= 0 && bf <= 7 && x.m_board[Square(bf, r)] == BP
                && !x.DoesBlackMoveExposeKing(MakeMove(Square(bf, r), static_cast<uint8_t>(s - 8))))
                return false;
    return true;
}

bool IsWhitePawnMoveBlockedByPin(const TChessboard& x, uint8_t p, uint8_t t)
{
    const int kf = x.m_byWhiteKingFile, kr = x.m_byWhiteKingRank, pf = FileOf(p), pr = RankOf(p);
    if (!AreAligned(pf, pr, kf, kr) || (pf == kf && pr == kr))
        return false;
    // The move stays on the line through the king and the pawn.
    const int tf = FileOf(t), tr = RankOf(t);
    if ((tf - kf) * (pr - kr) == (tr - kr) * (pf - kf))
        return false;
    return x.IsPinnedToWhiteKing(pf, pr);
}

bool CanWhitePawnPromoteSafely(TChessboard& x, uint8_t p, bool push)
{
    const int f = FileOf(p);
    const auto passes = [&](uint8_t target) {
        return IsSafeFromBlackCapture(x, target) && !IsWhitePawnMoveBlockedByPin(x, p, target);
    };
    // A second White pawn beside p that also attacks the target, and with it lifted at most one Black capturer.
    const auto secondChance = [&](uint8_t target) {
        if (!x.CanWhitePawnCaptureOn(FileOf(target), RankOf(target)))
            return false;
        for (int sf = FileOf(target) - 1; sf <= FileOf(target) + 1; sf += 2) {
            const uint8_t other = Square(sf, 6);
            if (sf < 0 || sf > 7 || other == p || x.m_board[other] != WP)
                continue;
            TemporaryPieceRemoval second(x, other);
            uint8_t capturers[40];
            return x.CollectLegalBlackAttackersWithKingXRay(FileOf(target), RankOf(target), capturers) <= 1;
        }
        return false;
    };
    TemporaryPieceRemoval lifted(x, p);
    if (x.m_chWhiteKingChecker >= 0) {
        const int checker = x.m_chWhiteKingChecker;
        if (checker >= 64 || RankOf(static_cast<uint8_t>(checker)) != 7 || (checker != p + 7 && checker != p + 9)
            || (f == 0 && checker == p + 7) || (f == 7 && checker == p + 9))
            return false;
        return passes(static_cast<uint8_t>(checker));
    }
    if (push && x.m_board[p + 8] == EMPTY && passes(static_cast<uint8_t>(p + 8)))
        return true;
    for (const int step : {7, 9}) {
        if ((step == 7 && f == 0) || (step == 9 && f == 7))
            continue;
        const uint8_t target = static_cast<uint8_t>(p + step);
        if ((x.m_board[target] & BLACK) == 0)
            continue;
        if (passes(target) || (!IsSafeFromBlackCapture(x, target) && secondChance(target)))
            return true;
    }
    return false;
}

bool HasAvailableWhitePromotion(TChessboard& x)
{
    for (uint8_t p = 48; p < 56; ++p)
        if (x.m_board[p] == WP && CanWhitePawnPromoteSafely(x, p, true))
            return true;
    return false;
}

bool IsRegisterReady(const TChessboard& x)
{
    // An en-passant capture is open.
    const TMove last = x.m_lastMove;
    if (x.m_pParent != nullptr && last.to < 64 && x.m_board[last.to] == BP && last.from == last.to + 16)
        for (int bf = FileOf(last.to) - 1; bf <= FileOf(last.to) + 1; bf += 2)
            if (bf >= 0 && bf <= 7 && x.m_board[Square(bf, RankOf(last.to))] == WP
                && (x.m_chWhiteKingChecker < 0 || x.m_chWhiteKingChecker == last.to))
                return false;
    const auto rooks = [&](uint8_t a, uint8_t h, uint8_t rook) {
        return 2 * (x.m_board[a] == rook ? 1 : 0) + (x.m_board[h] == rook ? 1 : 0);
    };
    if (x.m_board[E1] == WK && (x.m_board[A1] == WR || x.m_board[H1] == WR)
        && CastlingState(x, E1, A1, H1, WK, WR) != rooks(A1, H1, WR))
        return false;
    if (x.m_board[E8] == BK && (x.m_board[A8] == BR || x.m_board[H8] == BR)
        && GetBlackCastlingState(x) != rooks(A8, H8, BR))
        return false;
    return true;
}

// The promotion square is safe from Black's other pieces and from its king by the capture-safety test itself.
bool CanSeventhRankPawnAdvance(TChessboard& x) { return HasAvailableWhitePromotion(x); }

uint8_t FindMovedPieceIndex(const TChessboard& x, uint8_t square)
{
    for (uint8_t i = 0; i < 8; ++i)
        if (x.m_byMovedBlackPieces[i] == square)
            return i;
    return 0xFF;
}

bool IsSquareAttackedByListedFigure(const TChessboard& x, uint8_t square)
{
    if (x.m_pSearchContext == nullptr)
        return false;
    const int listed = std::min<int>(x.m_pSearchContext->m_state.m_byTrackedPieceCount, 8);
    for (int i = 0; i < listed; ++i) {
        const uint8_t figure = x.m_byMovedBlackPieces[i];
        if (figure >= 64 || figure == square || x.m_board[figure] == EMPTY)
            continue;
        if (!x.DoesPieceAttackSquare(square, figure))
            continue;
        // Not pinned along another line than the one of the attack.
        const int ff = FileOf(figure), fr = RankOf(figure);
        const bool black = (x.m_board[figure] & BLACK) != 0;
        const int kf = black ? x.m_byBlackKingFile : x.m_byWhiteKingFile;
        const int kr = black ? x.m_byBlackKingRank : x.m_byWhiteKingRank;
        if (AreAligned(ff, fr, kf, kr) && (ff != kf || fr != kr)
            && (FileOf(square) - kf) * (fr - kr) != (RankOf(square) - kr) * (ff - kf)
            && (black ? x.IsPinnedToBlackKing(ff, fr) : x.IsPinnedToWhiteKing(ff, fr)))
            continue;
        return true;
    }
    return false;
}

bool IsBlackPawnBlocked(const TChessboard& x, uint8_t square, bool checkPawn)
{
    if (RankOf(square) == 0)
        return false;
    if (checkPawn && x.m_board[square] != BP)
        return false;
    const int f = FileOf(square);
    const uint8_t front = static_cast<uint8_t>(square - 8);
    if (x.m_board[front] == EMPTY && !IsBlackPawnBlocked(x, front, false))
        return false;
    for (int cf = f - 1; cf <= f + 1; cf += 2) {
        if (cf < 0 || cf > 7)
            continue;
        const uint8_t target = Square(cf, RankOf(square) - 1);
        if ((x.m_board[target] & WHITE) != 0 && !IsBlackPawnBlocked(x, target, false))
            return false;
    }
    return true;
}

bool IsDeepFindForcedMateMode(const TChessboard& x)
{
    return (x.m_dwSpecialHeuristics & SH_FINDFORCEDMATE) != 0 && x.m_pSearchContext != nullptr
           && x.m_pSearchContext->m_state.m_byFFMMode > 3;
}

uint8_t CountHeavyPieceLines(const TChessboard& x)
{
    uint8_t lines = 0;
    const int kf = x.m_byBlackKingFile, kr = x.m_byBlackKingRank;
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = x.m_board[s];
        if ((code != WR && code != WQ))
            continue;
        // A line of the piece reaches a square of the Black king's neighbourhood over empty squares.
        bool bears = false;
        for (int df = -1; df <= 1 && !bears; ++df)
            for (int dr = -1; dr <= 1 && !bears; ++dr) {
                const int tf = kf + df, tr = kr + dr;
                if ((df == 0 && dr == 0) || !IsOnBoard(tf, tr) || Square(tf, tr) == s)
                    continue;
                const int sf = FileOf(s), sr = RankOf(s);
                if (sf != tf && sr != tr)
                    continue;
                const int stepF = (tf > sf) - (tf < sf), stepR = (tr > sr) - (tr < sr);
                bool open = true;
                for (int f = sf + stepF, r = sr + stepR; (f != tf || r != tr) && open; f += stepF, r += stepR)
                    open = x.m_board[Square(f, r)] == EMPTY;
                bears = open;
            }
        if (bears)
            ++lines;
    }
    return lines;
}

// ---- Diagonal reach toward the Black king ----------------------------------------------------------------------
bool CanReachBlackKingBoxDiagonally(const TChessboard& x, uint8_t square, uint8_t target)
{
    const int sx = FileOf(square), sy = RankOf(square);
    const int l = std::max(0, FileOf(target) - 3), r = std::min(7, FileOf(target) + 3);
    const int b = std::max(0, RankOf(target) - 3), t = std::min(7, RankOf(target) + 3);
    if (sx >= l && sx <= r && sy >= b && sy <= t)
        return true;
    const int fileGap = sx < l ? l - sx : sx > r ? sx - r : 0;
    const int rankGap = sy < b ? b - sy : sy > t ? sy - t : 0;
    const int reach = std::max(fileGap, rankGap);
    if (reach <= 1)
        return true;
    const int n = reach - 1;
    const auto close = [](int a, int c) { return std::abs(std::abs(a) - std::abs(c)) <= 3; };
    const auto upRight = [&] { return IsDiagonalFreeUpRight(x.m_board, sx, sy, n); };
    const auto downRight = [&] { return IsDiagonalFreeDownRight(x.m_board, sx, sy, n); };
    const auto upLeft = [&] { return IsDiagonalFreeUpLeft(x.m_board, sx, sy, n); };
    const auto downLeft = [&] { return IsDiagonalFreeDownLeft(x.m_board, sx, sy, n); };
    if (sx <= l + 1) {
        if (sy <= b + 1)
            return close(sx - l, sy - b) && upRight();
        if (sy >= t - 1)
            return close(sx - l, sy - t) && downRight();
        return (close(sx - l, sy - t) && upRight()) || (close(sx - l, sy - b) && downRight());
    }
    if (sx >= r - 1) {
        if (sy <= b + 1)
            return close(sx - r, sy - b) && upLeft();
        if (sy >= t - 1)
            return close(sx - r, sy - t) && downLeft();
        return (close(sx - r, sy - t) && upLeft()) || (close(sx - r, sy - b) && downLeft());
    }
    if (sy >= t - 1)
        return (close(sx - r, sy - t) && downRight()) || (close(sx - l, sy - t) && downLeft());
    return (close(sx - r, sy - b) && upRight()) || (close(sx - l, sy - b) && upLeft());
}

namespace {

// A diagonal step of the piece on s to d is allowed by the pin rule of its own king.
bool IsDiagonalStepAllowed(const TChessboard& x, uint8_t s, int df, int dr)
{
    const bool white = x.m_board[s] == WB;
    const int kf = white ? x.m_byWhiteKingFile : x.m_byBlackKingFile;
    const int kr = white ? x.m_byWhiteKingRank : x.m_byBlackKingRank;
    const int sf = FileOf(s), sr = RankOf(s);
    if (!AreAligned(sf, sr, kf, kr) || (sf == kf && sr == kr))
        return true;
    // The step runs along the line through the king.
    if ((sf + df - kf) * (sr - kr) == (sr + dr - kr) * (sf - kf))
        return true;
    return white ? !x.IsPinnedToWhiteKing(sf, sr) : !x.IsPinnedToBlackKing(sf, sr);
}

template <bool Central>
bool HasDiagonalStepInto(const TChessboard& x, uint8_t s)
{
    const bool white = x.m_board[s] == WB;
    const uint8_t own = white ? WHITE : BLACK;
    const int lo = Central ? 2 : 1, hi = Central ? 5 : 6;
    for (int df = -1; df <= 1; df += 2)
        for (int dr = -1; dr <= 1; dr += 2) {
            const int f = FileOf(s) + df, r = RankOf(s) + dr;
            if (!IsOnBoard(f, r))
                continue;
            if (Central && KingDistance(f, r, x.m_byBlackKingFile, x.m_byBlackKingRank) <= 1)
                return true;
            if (f >= lo && f <= hi && r >= lo && r <= hi && (x.m_board[Square(f, r)] & own) == 0
                && IsDiagonalStepAllowed(x, s, df, dr))
                return true;
        }
    return false;
}

} // namespace

bool HasCentralDiagonalStep(const TChessboard& x, uint8_t square) { return HasDiagonalStepInto<true>(x, square); }
bool HasInnerDiagonalStep(const TChessboard& x, uint8_t square) { return HasDiagonalStepInto<false>(x, square); }

bool AreKnightJumpsOnBlackPieces(const TChessboard& x, int file, int rank)
{
    static constexpr int jumps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    for (const auto& j : jumps) {
        const int f = file + j[0], r = rank + j[1];
        if (!IsOnBoard(f, r))
            continue;
        const uint8_t code = x.m_board[Square(f, r)];
        if ((code & BLACK) == 0 || code == BK)
            return false;
    }
    return true;
}
