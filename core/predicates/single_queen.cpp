// The single-queen mating pattern: target squares where the queen alone mates, the scoring of White's moves and
// the filter of Black's replies of the pattern's search, the fixed-square lists, and the frozen-piece tests that
// decide whether the pattern applies.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/search_hooks.h"
#include "core/rules/special_heuristics.h"

using namespace predicates;

namespace {

constexpr uint8_t NONE = 255;

int Ring(uint8_t square)
{
    static constexpr int EDGE[8] = {0, 1, 2, 3, 3, 2, 1, 0};
    return std::min(EDGE[FileOf(square)], EDGE[RankOf(square)]);
}

bool IsCorner(uint8_t square)
{
    const int f = FileOf(square), r = RankOf(square);
    return (f == 0 || f == 7) && (r == 0 || r == 7);
}

int SignOf(int x) { return (x > 0) - (x < 0); }

// The White queen's square: the tracked one when it is right, else the first queen on the board; 255 none.
uint8_t WhiteQueenSquare(const TChessboard& p)
{
    const uint8_t tracked = p.m_byWhiteQueenSquare;
    if (tracked < 64 && p.m_board[tracked] == WQ)
        return tracked;
    for (uint8_t s = 0; s < 64; ++s)
        if (p.m_board[s] == WQ)
            return s;
    return NONE;
}

// A square the Black king could use in the pattern: on the board, without a Black piece other than the king, and
// attacked by nothing White but (at most) the unpinned queen.
bool IsOpenForKing(const TChessboard& p, int file, int rank, uint8_t queen)
{
    if (!IsOnBoard(file, rank))
        return false;
    const uint8_t code = p.m_board[Square(file, rank)];
    if ((code & BLACK) && code != BK)
        return false;
    uint8_t entries[40];
    const uint8_t n = p.CollectWhiteAttackersWithKingPinMarkedXRay(file, rank, entries);
    return n == 0 || (n == 1 && entries[0] == queen);
}

// A queen square of a matched pattern works when no Black piece but the king bears on it.
bool IsQueenSquareFree(const TChessboard& p, int file, int rank)
{
    uint8_t entry;
    return !p.FindBlackAttackerPinMarked(file, rank, &entry);
}

// One side's pattern (rank pattern with Swap false, file pattern with Swap true), h = -1 then +1. 1: matched with
// a working queen square, 0: matched without one, -1: no match.
template <bool Swap>
int MatchTargetPattern(const TChessboard& p, int f, int r, uint8_t queen)
{
    // Coordinates along (a) and across (b) the pattern's line.
    auto open = [&](int a, int b) { return Swap ? IsOpenForKing(p, b, a, queen) : IsOpenForKing(p, a, b, queen); };
    auto free = [&](int a, int b) { return Swap ? IsQueenSquareFree(p, b, a) : IsQueenSquareFree(p, a, b); };
    const int a = Swap ? r : f, b = Swap ? f : r;
    for (int h = -1; h <= 1; h += 2) {
        if (!open(a + h, b) || open(a - h, b + 1) || open(a - h, b - 1) || open(a, b + 1) || open(a, b - 1))
            continue;
        const bool A = open(a + h, b + 1), B = open(a + h, b - 1);
        if (A && B)
            continue;
        if (A != B) {
            const int q = a + 2 * h;
            return q >= 0 && q <= 7 && free(q, b) ? 1 : 0;
        }
        for (int q : {a - 2, a + 2})
            if (q >= 0 && q <= 7 && free(q, b))
                return 1;
        return 0;
    }
    return -1;
}

bool IsBlackOfficer(uint8_t code) { return code > BP && code != BK && (code & BLACK); }

// Sorting by the score byte, stable so that every thread builds the same list.
void SortBySignedScore(TMove* moves, int count)
{
    std::stable_sort(moves, moves + count, [](const TMove& a, const TMove& b) { return CompareMoveScores(a, b) < 0; });
}

} // namespace

int CompareSquaresByEdgeDistance(uint8_t a, uint8_t b)
{
    if (IsCorner(a))
        return 1;
    if (IsCorner(b))
        return -1;
    return Ring(b) - Ring(a);
}

bool IsSingleQueenMateTarget(const TChessboard& position, int file, int rank)
{
    const uint8_t queen = WhiteQueenSquare(position);
    if (!IsOpenForKing(position, file, rank, queen))
        return false;
    int match = MatchTargetPattern<false>(position, file, rank, queen);
    if (match < 0)
        match = MatchTargetPattern<true>(position, file, rank, queen);
    return match == 1;
}

uint32_t FindSingleQueenMateTargets(const TChessboard& position)
{
    uint8_t found[64];
    int n = 0;
    for (int f = 0; f < 8; ++f)
        for (int r = 0; r < 8; ++r)
            if (IsSingleQueenMateTarget(position, f, r))
                found[n++] = Square(f, r);
    if (n == 0)
        return NONE;
    std::stable_sort(found, found + n,
                     [](uint8_t a, uint8_t b) { return CompareSquaresByEdgeDistance(a, b) < 0; });
    uint32_t packed = NONE;
    for (int i = 0; i < n && i < 4; ++i)
        packed = packed * 256 + found[i];
    return packed;
}

uint8_t SingleQueenTargetAt(uint32_t targets, int index)
{
    return static_cast<uint8_t>(targets >> (8 * index));
}

bool HasSingleQueenMateTargetAwayFromWhiteKing(const TChessboard& position, uint32_t targets)
{
    if (targets == NONE)
        return false;
    for (int k = 0; k < 4; ++k) {
        const uint8_t t = SingleQueenTargetAt(targets, k);
        if (t == NONE)
            return false;
        if (KingDistance(position.m_byWhiteKingFile, position.m_byWhiteKingRank, FileOf(t), RankOf(t)) > 2)
            return true;
    }
    return false;
}

bool AreBlackPawnsBlockedAndPawnSafe(const TChessboard& position)
{
    for (uint8_t s = 0; s < 64; ++s) {
        if (position.m_board[s] != BP)
            continue;
        const int f = FileOf(s), r = RankOf(s);
        if (r == 0 || position.m_board[Square(f, r - 1)] == EMPTY)
            return false;
        if (r >= 2)
            for (int df = -1; df <= 1; df += 2)
                if (IsOnBoard(f + df, r - 1) && position.m_board[Square(f + df, r - 1)] == WP)
                    return false;
    }
    return true;
}

void CollectSingleQueenMateFixedSquares(const TChessboard& position, TSquareList64& fixed, TSquareList64& capturable)
{
    fixed.Clear();
    capturable.Clear();
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = position.m_board[s];
        if (code == EMPTY || code == WQ || code == BK)
            continue;
        if (code != BP) {
            fixed.AddUnique(s);
            continue;
        }
        const int f = FileOf(s), r = RankOf(s);
        bool below = true;
        for (int q = r - 1; q >= 1 && below; --q)
            below = fixed.Contains(Square(f, q));
        if (!below)
            continue;
        fixed.AddUnique(s);
        if (IsSquareCoveredByBlackNonKing(position, f, r))
            continue;
        if (r < 7 && position.m_board[Square(f, r + 1)] == BP) {
            uint8_t entries[40];
            const uint8_t n = position.CollectBlackAttackersWithKingPinMarked(f, r + 1, entries);
            bool officer = false;
            for (int i = 0; i < n && !officer; ++i)
                officer = IsBlackOfficer(position.m_board[entries[i] & 0x3F]);
            if (officer)
                continue;
        }
        capturable.AddUnique(s);
    }
}

bool ScoreSingleQueenMateWhiteMoves(TChessboard& position, uint8_t count, TMove* moves, uint8_t target)
{
    const TChessboard& p = position;
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    // Mode A: no single queen; the pawns are to make one, double steps first.
    if (p.m_byPieceCount[PC_WHITE_QUEENS] != 1) {
        if (p.m_byPieceCount[PC_WHITE_PAWNS] == 0)
            return false;
        for (int i = 0; i < count; ++i) {
            const TMove m = moves[i];
            moves[i].extra = p.m_board[m.from] == WP ? (m.to - m.from < 15 ? 1 : 0) : 32;
        }
        SortBySignedScore(moves, count);
        return false;
    }
    const uint8_t side = p.m_pSearchContext != nullptr ? p.m_pSearchContext->m_state.m_bySingleQueenSide : NONE;
    if (side != 0) {
        // Mode B: drive the Black king to the nearest corner whose block Black cannot use.
        const bool inCheck = p.m_chBlackKingChecker >= 0;
        auto available = [&](int f, int r) {
            const uint8_t s = Square(f, r);
            const int d = KingDistance(kf, kr, f, r);
            if (!inCheck || p.m_chBlackKingChecker == s) {
                if (d <= 1 && !p.IsSquareAttackedByWhite(f, r))
                    return true;
                uint8_t entry;
                return p.FindLegalBlackAttacker(f, r, &entry);
            }
            return d == 1 && !p.IsAttackedByWhiteWithSquareEmptied(f, r, p.BlackKingSquare());
        };
        int refFile = 7, refRank = -1, best = 99;
        static constexpr uint8_t CORNERS[4] = {0, 56, 63, 7};
        for (uint8_t corner : CORNERS) {
            const int cf = FileOf(corner), cr = RankOf(corner);
            const int f0 = cf == 0 ? 0 : 5, r0 = cr == 0 ? 0 : 5;
            bool excluded = false;
            for (int f = f0; f < f0 + 3 && !excluded; ++f)
                for (int r = r0; r < r0 + 3 && !excluded; ++r)
                    excluded = available(f, r);
            const int d = KingDistance(kf, kr, cf, cr);
            if (!excluded && d < best) {
                best = d;
                refFile = cf;
                refRank = cr;
            }
        }
        TTrialSlot slot(position);
        for (int i = 0; i < count; ++i) {
            if (slot.MakeWhite(moves[i]) == 0) {
                moves[i].extra = 127;
                continue;
            }
            const TChessboard& c = slot.Child();
            const int tf = FileOf(moves[i].to), tr = RankOf(moves[i].to);
            if (KingDistance(kf, kr, tf, tr) <= 1 && !c.IsSquareAttackedByWhite(tf, tr)) {
                moves[i].extra = 126;
                continue;
            }
            int score = -128;
            for (int df = -1; df <= 1; ++df)
                for (int dr = -1; dr <= 1; ++dr) {
                    const int f = kf + df, r = kr + dr;
                    if ((df == 0 && dr == 0) || !IsOnBoard(f, r) || c.IsSquareAttackedByWhite(f, r))
                        continue;
                    score = std::max(score, std::abs(f - refFile) + std::abs(r - refRank));
                }
            moves[i].extra = static_cast<int8_t>(score);
        }
        SortBySignedScore(moves, count);
        return false;
    }
    // Mode C: drive the Black king onto the target.
    const int tf = FileOf(target), tr = RankOf(target);
    const int df = kf - tf, dr = kr - tr;
    const int sf = SignOf(df), sr = SignOf(dr);
    const int wf = std::abs(dr) <= std::abs(df) ? 2 : 1, wr = 3 - wf;
    if (df == 0 && dr == 0 && SearchHooks.m_pfnHasWhiteMateInOne != nullptr &&
        SearchHooks.m_pfnHasWhiteMateInOne(position))
        return true;
    const int rawF = kf + sf, rawR = kr + sr;
    const int pf = std::clamp(rawF, 0, 7), pr = std::clamp(rawR, 0, 7);
    const bool clampedF = pf != rawF, clampedR = pr != rawR;
    const uint8_t queen = WhiteQueenSquare(p);
    const bool guarded = queen < 64 ? p.IsAttackedByWhiteWithSquareEmptied(pf, pr, queen) : p.IsSquareAttackedByWhite(pf, pr);
    for (int i = 0; i < count; ++i) {
        const int xf = FileOf(moves[i].to), xr = RankOf(moves[i].to);
        const int ax = std::abs(xf - pf), ay = std::abs(xr - pr);
        int score = 4 * std::max(ax, ay) + wf * ax + wr * ay;
        if (score == 0 && !guarded)
            score = 30;
        if ((!clampedF || xf != kf) && SignOf(xf - kf) != sf)
            score += sf == 0 ? 1 : 15;
        if ((!clampedR || xr != kr) && SignOf(xr - kr) != sr)
            score += sr == 0 ? 1 : 15;
        if ((xf == kf && !clampedF) || (xr == kr && !clampedR))
            score += 15;
        moves[i].extra = static_cast<int8_t>(static_cast<uint8_t>(score));
    }
    SortBySignedScore(moves, count);
    return false;
}

int16_t FilterSingleQueenMateReplies(TChessboard& position, uint8_t count, TMove* replies, uint8_t target)
{
    const TChessboard& p = position;
    if (p.m_byPieceCount[PC_WHITE_QUEENS] != 1 && p.m_byPieceCount[PC_WHITE_PAWNS] == 0)
        return -1;
    const uint8_t side = p.m_pSearchContext != nullptr ? p.m_pSearchContext->m_state.m_bySingleQueenSide : NONE;
    TTrialSlot slot(position);
    int16_t legal = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t result = slot.MakeBlack(replies[i]);
        if (result == 255)
            return -1;
        if (result == 0) {
            replies[i].extra = static_cast<int8_t>(0xFF);
            continue;
        }
        if (IsLineRepetition(slot.Child()))
            return -1;
        const uint8_t mover = p.m_board[replies[i].from];
        if (mover != BK && !(side != 0 && mover == BP))
            return -1;
        const uint8_t x = replies[i].to;
        const int F = std::abs((target & 7) - (x & 7)), R = std::abs((target >> 3) - (x >> 3));
        const int X = 8 * (F + R) + (target == NONE ? R : std::max(F, R));
        replies[i].extra = static_cast<int8_t>(static_cast<uint8_t>(254 - X));
        ++legal;
    }
    std::stable_sort(replies, replies + count,
                     [](const TMove& a, const TMove& b) { return CompareMoveScoresUnsigned(a, b) < 0; });
    return legal;
}

// ---- Frozen Black pieces ---------------------------------------------------------------------------------------

namespace {

// A neighbour or jump square that holds a Black piece other than the king (off the board counts as closed).
bool IsClosedForBlackPiece(const TChessboard& p, int file, int rank)
{
    if (!IsOnBoard(file, rank))
        return true;
    const uint8_t code = p.m_board[Square(file, rank)];
    return (code & BLACK) && code != BK;
}

bool AreNeighboursClosed(const TChessboard& p, int f, int r, bool diagonal, bool orthogonal)
{
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (df == 0 && dr == 0)
                continue;
            const bool isDiagonal = df != 0 && dr != 0;
            if ((isDiagonal ? diagonal : orthogonal) && !IsClosedForBlackPiece(p, f + df, r + dr))
                return false;
        }
    return true;
}

bool AreKnightJumpsClosed(const TChessboard& p, int f, int r)
{
    static constexpr int JUMPS[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    for (const auto& j : JUMPS)
        if (!IsClosedForBlackPiece(p, f + j[0], r + j[1]))
            return false;
    return true;
}

bool IsWhiteNonKing(uint8_t code) { return (code & WHITE) && code != WK; }

// The pawn rule of the simple test: a piece (not the Black king) in front, no White piece on a capture square.
bool IsBlackPawnStuck(const TChessboard& p, int f, int r)
{
    if (r == 0)
        return true;
    const uint8_t front = p.m_board[Square(f, r - 1)];
    if (front == EMPTY || front == BK)
        return false;
    for (int df = -1; df <= 1; df += 2)
        if (IsOnBoard(f + df, r - 1) && (p.m_board[Square(f + df, r - 1)] & WHITE))
            return false;
    return true;
}

// The pawn rule of the strict test: walking down the file, a stop (a Black piece other than the king, or the
// White king) must come before the 1st rank is passed, and no White piece beside the way may give the pawn a
// capture that lets it run on.
bool IsBlackPawnStuckStrict(const TChessboard& p, int f, int r)
{
    for (int q = r - 1; q >= 0; --q) {
        for (int df = -1; df <= 1; df += 2)
            if (IsOnBoard(f + df, q) && IsWhiteNonKing(p.m_board[Square(f + df, q)]) &&
                !IsBlackPawnPathBlockedFrom(p, f + df, q))
                return false;
        const uint8_t here = p.m_board[Square(f, q)];
        if (((here & BLACK) && here != BK) || here == WK)
            return true;
    }
    return false;
}

template <bool Strict>
bool AreAllBlackPiecesBlockedImpl(const TChessboard& p)
{
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = p.m_board[s];
        if (!(code & BLACK) || code == BK)
            continue;
        const int f = FileOf(s), r = RankOf(s);
        bool blocked;
        switch (code) {
        case BB: blocked = AreNeighboursClosed(p, f, r, true, false); break;
        case BR: blocked = AreNeighboursClosed(p, f, r, false, true); break;
        case BQ: blocked = AreNeighboursClosed(p, f, r, true, true); break;
        case BN: blocked = AreKnightJumpsClosed(p, f, r); break;
        default: blocked = Strict ? IsBlackPawnStuckStrict(p, f, r) : IsBlackPawnStuck(p, f, r); break;
        }
        if (!blocked)
            return false;
    }
    return true;
}

int BlackOfficerCount(const TChessboard& p)
{
    const uint8_t* n = p.m_byPieceCount;
    return static_cast<int8_t>(n[PC_BLACK_QUEENS] + n[PC_BLACK_ROOKS] + n[PC_BLACK_BISHOPS] + n[PC_BLACK_KNIGHTS]);
}

// The frozen test with the first White queen lifted (nothing lifted without one): every Black piece blocked and
// every White piece but the queen (and the pawns, queen lifted) held under a guarded Black pawn.
bool IsFrozenWithQueenLifted(TChessboard& p, bool strict)
{
    uint8_t queen = NONE;
    for (uint8_t s = 0; s < 64 && queen == NONE; ++s)
        if (p.m_board[s] == WQ)
            queen = s;
    if (queen != NONE) {
        p.m_board[queen] = EMPTY;
        --p.m_byPieceCount[PC_WHITE_QUEENS];
    }
    const bool blocked = strict ? AreAllBlackPiecesBlockedStrict(p) : AreAllBlackPiecesBlocked(p);
    const bool result = blocked && AreWhitePiecesBlockadedByGuardedPawns(p);
    if (queen != NONE) {
        p.m_board[queen] = WQ;
        ++p.m_byPieceCount[PC_WHITE_QUEENS];
    }
    return result;
}

} // namespace

bool AreAllBlackPiecesBlocked(const TChessboard& position) { return AreAllBlackPiecesBlockedImpl<false>(position); }
bool AreAllBlackPiecesBlockedStrict(const TChessboard& position) { return AreAllBlackPiecesBlockedImpl<true>(position); }

bool IsBlackPawnPathBlockedFrom(const TChessboard& position, int file, int rank)
{
    if (file < 0 || file > 7 || rank <= 0 || rank > 7)
        return false;
    for (int q = rank - 1; q >= 0; --q) {
        for (int side = -1; side <= 1; side += 2) {
            const int nf = file + side;
            if (nf >= 0 && nf <= 7 && IsWhiteNonKing(position.m_board[Square(nf, q)]) &&
                !IsBlackPawnPathBlockedFrom(position, nf, q))
                return false;
        }
        const uint8_t here = position.m_board[Square(file, q)];
        if (((here & BLACK) && here != BK) || here == WK)
            return true;
    }
    return false;
}

bool AreBlackPiecesFrozenWithoutWhiteQueen(TChessboard& position, bool strict)
{
    if (position.m_wPliesLeft < 8 || BlackOfficerCount(position) < 2 ||
        position.m_byPieceCount[PC_WHITE_QUEENS] != 1)
        return false;
    return IsFrozenWithQueenLifted(position, strict);
}

namespace {

template <bool CheckPlies>
bool IsSingleQueenMatePositionImpl(TChessboard& position, bool strict)
{
    TChessboard& p = position;
    if ((CheckPlies && p.m_wPliesLeft <= 7) || BlackOfficerCount(p) <= 1)
        return false;
    const uint8_t* n = p.m_byPieceCount;
    if (n[PC_WHITE_QUEENS] == 1)
        return IsFrozenWithQueenLifted(p, strict);
    const bool whiteToMove = (p.m_wPliesLeft & 1) != 0;
    if (n[PC_WHITE_QUEENS] == 0 && whiteToMove) {
        if (CanWhitePromoteAndLeaveBlackNoMove(p))
            return IsFrozenWithQueenLifted(p, strict);
    }
    if (n[PC_WHITE_KNIGHTS] + n[PC_WHITE_BISHOPS] + n[PC_WHITE_ROOKS] + n[PC_WHITE_QUEENS] != 0 ||
        n[PC_WHITE_PAWNS] != 1)
        return false;
    return IsFrozenWithQueenLifted(p, strict);
}

} // namespace

bool IsSingleQueenMatePosition(TChessboard& position, bool strict)
{
    return IsSingleQueenMatePositionImpl<true>(position, strict);
}

bool IsSingleQueenMatePositionAnyPlies(TChessboard& position, bool strict)
{
    return IsSingleQueenMatePositionImpl<false>(position, strict);
}

bool ApplySingleQueenMateHeuristic(TChessboard& position)
{
    if (position.m_pSearchContext == nullptr)
        return (position.m_dwSpecialHeuristics & SH_SINGLEQUEENMATE) != 0;
    TSearchState& state = position.m_pSearchContext->m_state;
    if (IsSingleQueenMatePosition(position, false)) {
        state.m_dwSingleQueenTargets = FindSingleQueenMateTargets(position);
        if (state.m_dwSingleQueenTargets != NONE) {
            position.m_dwSpecialHeuristics |= SH_SINGLEQUEENMATE;
            state.m_bySingleQueenSide = 0;
        }
    }
    if (position.m_dwSpecialHeuristics & SH_SINGLEQUEENMATE)
        return true;
    if (IsSingleQueenMatePosition(position, true)) {
        position.m_dwSpecialHeuristics |= SH_SINGLEQUEENMATE;
        state.m_bySingleQueenSide = 1;
        return true;
    }
    state.m_bySingleQueenSide = 255;
    return false;
}
