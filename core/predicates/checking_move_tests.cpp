// Whether the side to move has a legal move that gives check, answered without generating or making moves: pawn
// checks beside the enemy king, en passant, promotions, direct checks piece by piece, discovered checks, castling
// with check, and the checks among the evasions when the side to move is itself in check. One template over the
// checking side; the Black form is the one the mate tests ask, the White form serves the node filter.
#include <cstdlib>
#include <cstring>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

namespace {

constexpr int KnightFile[8] = {-2, -2, -1, -1, 1, 1, 2, 2};
constexpr int KnightRank[8] = {-1, 1, -2, 2, -2, 2, -1, 1};

// The checking side W (White when true): its pieces, its pawns' direction and ranks.
template <bool W>
struct TSide {
    static constexpr uint8_t Own = W ? WHITE : BLACK, Enemy = W ? BLACK : WHITE;
    static constexpr uint8_t Pawn = W ? WP : BP, King = W ? WK : BK;
    static constexpr int Up = W ? 1 : -1;
    static constexpr int PawnStart = W ? 1 : 6, PromotionRank = W ? 7 : 0;
    static constexpr int EnPassantRank = W ? 4 : 3; // the rank of the own pawn that takes en passant
};

template <bool W>
int OwnKingFile(const TChessboard& p) { return W ? p.m_byWhiteKingFile : p.m_byBlackKingFile; }
template <bool W>
int OwnKingRank(const TChessboard& p) { return W ? p.m_byWhiteKingRank : p.m_byBlackKingRank; }
template <bool W>
int EnemyKingFile(const TChessboard& p) { return W ? p.m_byBlackKingFile : p.m_byWhiteKingFile; }
template <bool W>
int EnemyKingRank(const TChessboard& p) { return W ? p.m_byBlackKingRank : p.m_byWhiteKingRank; }

template <bool W>
bool PinFree(const TChessboard& p, int ff, int fr, int tf, int tr)
{
    return W ? p.PassesWhitePinRule(ff, fr, tf, tr) : p.PassesBlackPinRule(ff, fr, tf, tr);
}

// The pin rule with one more square emptied (the pawn taken en passant).
template <bool W>
bool IsPinnedWithSquareEmptied(const TChessboard& p, int ff, int fr, int tf, int tr, uint8_t emptied)
{
    if (emptied > 63)
        return !PinFree<W>(p, ff, fr, tf, tr);
    TChessboard copy;
    std::memcpy(static_cast<void*>(&copy), &p, sizeof(TChessboard));
    copy.m_board[emptied] = EMPTY;
    return !PinFree<W>(copy, ff, fr, tf, tr);
}

// The first piece beyond (f, r), walking away from the enemy king, is a line piece of W moving along that line.
template <bool W>
bool IsOwnSliderBeyond(const uint8_t* board, int f, int r, int kf, int kr, int emptied = -1)
{
    const int df = board_lines::Sign(f - kf), dr = board_lines::Sign(r - kr);
    const int beyond = FirstPieceOnRay(board, f, r, df, dr, emptied);
    if (beyond < 0)
        return false;
    const uint8_t need = TSide<W>::Own | (df == 0 || dr == 0 ? KIND_ROOK : KIND_BISHOP);
    return (board[beyond] & need) == need;
}

// A piece of W of the given kind standing on (f, r) attacks the enemy king; the square `emptied` counts as empty.
template <bool W>
bool ChecksFrom(const TChessboard& p, uint8_t kind, int f, int r, int emptied)
{
    const int kf = EnemyKingFile<W>(p), kr = EnemyKingRank<W>(p);
    switch (kind) {
    case KIND_PAWN: return kr == r + TSide<W>::Up && std::abs(kf - f) == 1;
    case KIND_KNIGHT: return std::abs(kf - f) * std::abs(kr - r) == 2;
    case KIND_BISHOP: return AreDiagonal(f, r, kf, kr) && IsPathEmpty(p.m_board, f, r, kf, kr, emptied);
    case KIND_ROOK: return AreStraight(f, r, kf, kr) && IsPathEmpty(p.m_board, f, r, kf, kr, emptied);
    case KIND_QUEEN: return AreAligned(f, r, kf, kr) && IsPathEmpty(p.m_board, f, r, kf, kr, emptied);
    default: return false;
    }
}

// The piece of W leaving `from` for `to` uncovers a line piece of W onto the enemy king (the destination off
// that line).
template <bool W>
bool UncoversCheck(const TChessboard& p, int ff, int fr, int tf, int tr)
{
    const int kf = EnemyKingFile<W>(p), kr = EnemyKingRank<W>(p);
    if (!AreAligned(ff, fr, kf, kr) || (ff - tf) * (fr - kr) == (fr - tr) * (ff - kf))
        return false;
    return IsPathEmpty(p.m_board, ff, fr, kf, kr) && IsOwnSliderBeyond<W>(p.m_board, ff, fr, kf, kr);
}

// A move of the W piece of the given kind from (ff, fr) onto (tf, tr) gives check, directly or by uncovering.
// A pawn reaching the last rank is tried as a queen and as a knight.
template <bool W>
bool MoveGivesCheck(const TChessboard& p, uint8_t kind, int ff, int fr, int tf, int tr)
{
    const int emptied = Square(ff, fr);
    if (kind == KIND_PAWN && tr == TSide<W>::PromotionRank) {
        if (ChecksFrom<W>(p, KIND_QUEEN, tf, tr, emptied) || ChecksFrom<W>(p, KIND_KNIGHT, tf, tr, emptied))
            return true;
    } else if (ChecksFrom<W>(p, kind, tf, tr, emptied)) {
        return true;
    }
    return UncoversCheck<W>(p, ff, fr, tf, tr);
}

template <bool W>
bool IsEnPassantDiscoveredCheck(const TChessboard& p, int file, int rank);
template <bool W>
bool CanPieceLeaveLine(const TChessboard& p, int file, int rank, int df, int dr);

// The enemy pawn that has just made its double step onto the square beside (file, EnPassantRank), or -1.
template <bool W>
int DoubleSteppedPawnBeside(const TChessboard& p, int file)
{
    if (p.m_pParent == nullptr)
        return -1;
    const uint8_t to = p.m_lastMove.to;
    if (to > 63 || RankOf(to) != TSide<W>::EnPassantRank || std::abs(FileOf(to) - file) != 1
        || p.m_lastMove.from != to + 16 * TSide<W>::Up || p.m_board[to] != (W ? BP : WP))
        return -1;
    return to;
}

template <bool W>
bool HasQueenCheckingMove(const TChessboard& p, uint8_t square)
{
    const int qf = FileOf(square), qr = RankOf(square);
    const int kf = EnemyKingFile<W>(p), kr = EnemyKingRank<W>(p);
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (df == 0 && dr == 0)
                continue;
            for (int f = qf + df, r = qr + dr; IsOnBoard(f, r); f += df, r += dr) {
                const uint8_t code = p.m_board[Square(f, r)];
                if ((code & TSide<W>::Own) != 0)
                    break;
                if (AreAligned(f, r, kf, kr) && IsPathEmpty(p.m_board, f, r, kf, kr)
                    && PinFree<W>(p, qf, qr, f, r))
                    return true;
                if (code != EMPTY)
                    break;
            }
        }
    return false;
}

// The direct checks of one bishop, rook or knight of W on (f, r).
template <bool W>
bool HasOfficerDirectCheck(const TChessboard& p, uint8_t kind, int f, int r)
{
    const int kf = EnemyKingFile<W>(p), kr = EnemyKingRank<W>(p);
    if (kind == KIND_KNIGHT) {
        for (int i = 0; i < 8; ++i) {
            const int tf = f + KnightFile[i], tr = r + KnightRank[i];
            if (IsOnBoard(tf, tr) && std::abs(tf - kf) * std::abs(tr - kr) == 2
                && (p.m_board[Square(tf, tr)] & TSide<W>::Own) == 0 && PinFree<W>(p, f, r, tf, tr))
                return true;
        }
        return false;
    }
    const bool diagonal = kind == KIND_BISHOP;
    // On the king's line with exactly one piece between, an enemy one: taking it checks.
    if (diagonal ? AreDiagonal(f, r, kf, kr) : AreStraight(f, r, kf, kr)) {
        const int df = board_lines::Sign(kf - f), dr = board_lines::Sign(kr - r);
        const int first = FirstPieceOnRay(p.m_board, f, r, df, dr);
        if (first >= 0 && first != Square(kf, kr) && (p.m_board[first] & TSide<W>::Enemy) != 0
            && IsPathEmpty(p.m_board, FileOf(first), RankOf(first), kf, kr)
            && PinFree<W>(p, f, r, FileOf(first), RankOf(first)))
            return true;
        return false;
    }
    // The squares where a line of the piece crosses a line of the king.
    int cross[2][2];
    if (diagonal) {
        if (((f + r) & 1) != ((kf + kr) & 1))
            return false;
        const int d1 = f - r, a1 = kf + kr, a2 = f + r, d2 = kf - kr;
        cross[0][0] = (d1 + a1) / 2, cross[0][1] = (a1 - d1) / 2;
        cross[1][0] = (a2 + d2) / 2, cross[1][1] = (a2 - d2) / 2;
    } else {
        cross[0][0] = f, cross[0][1] = kr;
        cross[1][0] = kf, cross[1][1] = r;
    }
    for (const auto& x : cross) {
        const int xf = x[0], xr = x[1];
        if (!IsOnBoard(xf, xr) || (xf == f && xr == r) || (xf == kf && xr == kr))
            continue;
        if ((p.m_board[Square(xf, xr)] & TSide<W>::Own) == 0 && IsPathEmpty(p.m_board, f, r, xf, xr)
            && IsPathEmpty(p.m_board, xf, xr, kf, kr) && PinFree<W>(p, f, r, xf, xr))
            return true;
    }
    return false;
}

// The pawn of W on (f, r) on the rank before promotion promotes with check (straight or capturing).
template <bool W>
bool HasCheckingPromotion(const TChessboard& p, int f, int r)
{
    const int tr = r + TSide<W>::Up;
    for (int tf = f - 1; tf <= f + 1; ++tf) {
        if (tf < 0 || tf > 7)
            continue;
        const uint8_t target = p.m_board[Square(tf, tr)];
        const bool possible = tf == f ? target == EMPTY : (target & TSide<W>::Enemy) != 0;
        if (possible && (ChecksFrom<W>(p, KIND_QUEEN, tf, tr, Square(f, r)) || ChecksFrom<W>(p, KIND_KNIGHT, tf, tr, -1))
            && PinFree<W>(p, f, r, tf, tr))
            return true;
    }
    return false;
}

// Pawn moves of W onto the squares diagonally in front of the enemy king (captures, pushes, double steps, and en
// passant landing there).
template <bool W>
bool HasPawnCheckBesideKing(const TChessboard& p)
{
    using S = TSide<W>;
    const int kf = EnemyKingFile<W>(p), kr = EnemyKingRank<W>(p);
    const int dr = kr - S::Up; // the rank of the checking squares
    if (dr - S::Up < 1 || dr - S::Up > 6 || dr < 1 || dr > 6)
        return false;
    for (int df = kf - 1; df <= kf + 1; df += 2) {
        if (df < 0 || df > 7)
            continue;
        const uint8_t code = p.m_board[Square(df, dr)];
        const int fromRank = dr - S::Up;
        if ((code & S::Enemy) != 0) {
            for (int ff = df - 1; ff <= df + 1; ff += 2)
                if (ff >= 0 && ff <= 7 && p.m_board[Square(ff, fromRank)] == S::Pawn
                    && PinFree<W>(p, ff, fromRank, df, dr))
                    return true;
        } else if (code == EMPTY) {
            const uint8_t below = p.m_board[Square(df, fromRank)];
            if (below == S::Pawn && PinFree<W>(p, df, fromRank, df, dr))
                return true;
            if (below == EMPTY && fromRank - S::Up == S::PawnStart
                && p.m_board[Square(df, S::PawnStart)] == S::Pawn && PinFree<W>(p, df, S::PawnStart, df, dr))
                return true;
            // En passant landing on the checking square.
            if (fromRank == S::EnPassantRank) {
                for (int ff = df - 1; ff <= df + 1; ff += 2) {
                    if (ff < 0 || ff > 7 || p.m_board[Square(ff, fromRank)] != S::Pawn)
                        continue;
                    const int stepped = DoubleSteppedPawnBeside<W>(p, ff);
                    if (stepped == Square(df, fromRank)
                        && !IsPinnedWithSquareEmptied<W>(p, ff, fromRank, df, dr, static_cast<uint8_t>(stepped)))
                        return true;
                }
            }
        }
    }
    return false;
}

// Castling of W with check: the castled rook sees the enemy king along the home rank or its own file.
template <bool W>
bool HasCheckingCastling(const TChessboard& p)
{
    const int home = W ? 0 : 7;
    if (p.m_board[Square(4, home)] != TSide<W>::King)
        return false;
    const int kf = EnemyKingFile<W>(p), kr = EnemyKingRank<W>(p);
    for (int side = 0; side < 2; ++side) {
        const bool kingSide = side == 0;
        const int rookFile = kingSide ? 5 : 3, kingFile = kingSide ? 6 : 2;
        if (!AreStraight(rookFile, home, kf, kr) || IsSquareBetween(Square(kingFile, home), Square(rookFile, home),
                                                                       Square(kf, kr)))
            continue;
        if (!IsPathEmpty(p.m_board, rookFile, home, kf, kr, Square(4, home)))
            continue;
        if (W ? p.CanWhiteCastle(kingSide) : p.CanBlackCastle(kingSide))
            return true;
    }
    return false;
}

template <bool W>
bool HasCheckingEvasion(const TChessboard& p);

template <bool W, bool OfficersOnly>
bool HasCheckingMoveImpl(const TChessboard& p)
{
    using S = TSide<W>;
    if constexpr (!OfficersOnly) {
        if ((W ? p.m_chWhiteKingChecker : p.m_chBlackKingChecker) >= 0)
            return HasCheckingEvasion<W>(p);
        if (HasPawnCheckBesideKing<W>(p))
            return true;
    }
    const int kf = EnemyKingFile<W>(p), kr = EnemyKingRank<W>(p);
    for (int sq = 0; sq < 64; ++sq) {
        const uint8_t code = p.m_board[sq];
        if ((code & S::Own) == 0)
            continue;
        const int f = FileOf(static_cast<uint8_t>(sq)), r = RankOf(static_cast<uint8_t>(sq));
        const uint8_t kind = code & KIND_MASK;
        switch (kind) {
        case KIND_QUEEN:
            if (HasQueenCheckingMove<W>(p, static_cast<uint8_t>(sq)))
                return true;
            continue; // a queen in front of a line piece would give check already
        case KIND_BISHOP:
        case KIND_ROOK:
        case KIND_KNIGHT:
            if (HasOfficerDirectCheck<W>(p, kind, f, r))
                return true;
            break;
        case KIND_PAWN:
            if (OfficersOnly)
                continue;
            if (r + S::Up == S::PromotionRank && HasCheckingPromotion<W>(p, f, r))
                return true;
            if (r == S::EnPassantRank) {
                const int stepped = DoubleSteppedPawnBeside<W>(p, f);
                if (stepped >= 0 && IsEnPassantDiscoveredCheck<W>(p, f, r)
                    && !IsPinnedWithSquareEmptied<W>(p, f, r, FileOf(static_cast<uint8_t>(stepped)), r + S::Up,
                                                     static_cast<uint8_t>(stepped)))
                    return true;
            }
            break;
        case KIND_KING:
            if (OfficersOnly)
                continue;
            if (HasCheckingCastling<W>(p))
                return true;
            break;
        default:
            continue;
        }
        if constexpr (!OfficersOnly) {
            // Discovered check: the piece stands between a line piece of W and the enemy king.
            if (AreAligned(f, r, kf, kr) && IsPathEmpty(p.m_board, f, r, kf, kr)
                && IsOwnSliderBeyond<W>(p.m_board, f, r, kf, kr)
                && CanPieceLeaveLine<W>(p, f, r, board_lines::Sign(kf - f), board_lines::Sign(kr - r)))
                return true;
        }
    }
    return false;
}

// W is in check and has an evasion that gives check.
template <bool W>
bool HasCheckingEvasion(const TChessboard& p)
{
    using S = TSide<W>;
    const int8_t checker = W ? p.m_chWhiteKingChecker : p.m_chBlackKingChecker;
    const int okf = OwnKingFile<W>(p), okr = OwnKingRank<W>(p);
    const int kf = EnemyKingFile<W>(p), kr = EnemyKingRank<W>(p);
    if (checker >= 0 && checker < 64) {
        const int cf = FileOf(static_cast<uint8_t>(checker)), cr = RankOf(static_cast<uint8_t>(checker));
        // Captures of the checker (a king capture only onto an unguarded square).
        uint8_t entries[40];
        const uint8_t n = W ? p.CollectLegalWhiteAttackersWithKing(cf, cr, entries)
                            : p.CollectLegalBlackAttackersWithKing(cf, cr, entries);
        for (int i = 0; i < n; ++i) {
            if ((entries[i] & 0xC0) != 0)
                continue;
            const uint8_t from = entries[i] & 63;
            const int ff = FileOf(from), fr = RankOf(from);
            const uint8_t kind = p.m_board[from] & KIND_MASK;
            if (kind == KIND_KING) {
                const bool guarded = W ? p.IsSquareAttackedByBlackWithout(cf, cr, from)
                                       : IsSquareAttackedByWhiteWithBlackPieceLifted(p, cf, cr, from);
                if (!guarded && UncoversCheck<W>(p, ff, fr, cf, cr))
                    return true;
                continue;
            }
            if (MoveGivesCheck<W>(p, kind, ff, fr, cf, cr))
                return true;
        }
        // En passant of the checking pawn.
        for (int ff = cf - 1; ff <= cf + 1; ff += 2) {
            if (ff < 0 || ff > 7 || cr != S::EnPassantRank || p.m_board[Square(ff, cr)] != S::Pawn
                || DoubleSteppedPawnBeside<W>(p, ff) != checker)
                continue;
            const int lr = cr + S::Up;
            if (IsPinnedWithSquareEmptied<W>(p, ff, cr, cf, lr, static_cast<uint8_t>(checker)))
                continue;
            if (ChecksFrom<W>(p, KIND_PAWN, cf, lr, -1) || IsEnPassantDiscoveredCheck<W>(p, ff, cr))
                return true;
        }
        // Interpositions against a line piece.
        if ((p.m_board[checker] & (KIND_BISHOP | KIND_ROOK)) != 0 && (p.m_board[checker] & KIND_KNIGHT) == 0) {
            const int df = board_lines::Sign(cf - okf), dr = board_lines::Sign(cr - okr);
            for (int f = okf + df, r = okr + dr; f != cf || r != cr; f += df, r += dr) {
                uint8_t pairs[40];
                const uint8_t m = W ? p.CollectWhiteInterposers(static_cast<int8_t>(f), static_cast<int8_t>(r), pairs)
                                    : p.CollectBlackInterposers(static_cast<int8_t>(f), static_cast<int8_t>(r), pairs);
                for (int i = 0; i < m; ++i) {
                    const int ff = pairs[2 * i], fr = pairs[2 * i + 1];
                    if (MoveGivesCheck<W>(p, p.m_board[Square(ff, fr)] & KIND_MASK, ff, fr, f, r))
                        return true;
                }
            }
        }
    }
    // King steps that uncover a line piece of W.
    if (AreAligned(okf, okr, kf, kr) && IsPathEmpty(p.m_board, okf, okr, kf, kr)
        && IsOwnSliderBeyond<W>(p.m_board, okf, okr, kf, kr))
        return CanPieceLeaveLine<W>(p, okf, okr, board_lines::Sign(kf - okf), board_lines::Sign(kr - okr));
    return false;
}

// The pawn of W on (file, rank) takes the double-stepped enemy pawn beside it en passant, and the two pawns
// leaving their squares (the capturer landing in front of the taken pawn) uncover a line piece of W.
template <bool W>
bool IsEnPassantDiscoveredCheck(const TChessboard& p, int file, int rank)
{
    const int stepped = DoubleSteppedPawnBeside<W>(p, file);
    if (stepped < 0)
        return false;
    const int sf = FileOf(static_cast<uint8_t>(stepped));
    const int landing = stepped + 8 * TSide<W>::Up;
    const int kf = EnemyKingFile<W>(p), kr = EnemyKingRank<W>(p);
    uint8_t board[64];
    std::memcpy(board, p.m_board, 64);
    board[stepped] = EMPTY;
    // Along the pawns' rank: look on from the farther of the two pawns.
    if (kr == rank) {
        if (!IsPathEmpty(board, kf, kr, file, rank))
            return false;
        const int far = std::abs(sf - kf) > std::abs(file - kf) ? sf : file;
        board[Square(file, rank)] = EMPTY;
        return IsOwnSliderBeyond<W>(board, far, rank, kf, kr);
    }
    board[landing] = TSide<W>::Pawn;
    // Along the capturer's file or a diagonal through its square.
    if (AreAligned(file, rank, kf, kr) && !(kr == rank)) {
        if (IsPathEmpty(board, kf, kr, file, rank) && IsOwnSliderBeyond<W>(board, file, rank, kf, kr))
            return true;
    }
    // A diagonal through the taken pawn's square.
    if (AreDiagonal(sf, rank, kf, kr)) {
        board[Square(file, rank)] = EMPTY;
        if (IsPathEmpty(board, kf, kr, sf, rank) && IsOwnSliderBeyond<W>(board, sf, rank, kf, kr))
            return true;
    }
    return false;
}

template <bool W>
bool CanPieceLeaveLine(const TChessboard& p, int file, int rank, int df, int dr)
{
    using S = TSide<W>;
    const uint8_t code = p.m_board[Square(file, rank)];
    if ((code & S::Own) == 0)
        return false;
    const uint8_t kind = code & KIND_MASK;
    const auto offLine = [&](int sf, int sr) { return !((sf == df && sr == dr) || (sf == -df && sr == -dr)); };
    if (kind == KIND_KNIGHT) {
        for (int i = 0; i < 8; ++i) {
            const int tf = file + KnightFile[i], tr = rank + KnightRank[i];
            if (IsOnBoard(tf, tr) && (p.m_board[Square(tf, tr)] & S::Own) == 0 && PinFree<W>(p, file, rank, tf, tr))
                return true;
        }
        return false;
    }
    if (kind == KIND_PAWN) {
        const int tr = rank + S::Up;
        if (tr < 0 || tr > 7)
            return false;
        if (df != 0 && p.m_board[Square(file, tr)] == EMPTY && PinFree<W>(p, file, rank, file, tr))
            return true;
        for (int sf = -1; sf <= 1; sf += 2) {
            const int tf = file + sf;
            if (tf < 0 || tf > 7 || !offLine(sf, S::Up) || (p.m_board[Square(tf, tr)] & S::Enemy) == 0)
                continue;
            if (PinFree<W>(p, file, rank, tf, tr))
                return true;
        }
        return false;
    }
    for (int sf = -1; sf <= 1; ++sf)
        for (int sr = -1; sr <= 1; ++sr) {
            if ((sf == 0 && sr == 0) || !offLine(sf, sr))
                continue;
            const bool straight = sf == 0 || sr == 0;
            if ((kind == KIND_BISHOP && straight) || (kind == KIND_ROOK && !straight))
                continue;
            const int tf = file + sf, tr = rank + sr;
            if (!IsOnBoard(tf, tr) || (p.m_board[Square(tf, tr)] & S::Own) != 0)
                continue;
            if (kind == KIND_KING) {
                const uint8_t from = Square(file, rank);
                if (W ? !p.IsSquareAttackedByBlackWithout(tf, tr, from)
                      : !IsSquareAttackedByWhiteWithBlackPieceLifted(p, tf, tr, from))
                    return true;
            } else if (PinFree<W>(p, file, rank, tf, tr)) {
                return true;
            }
        }
    return false;
}

} // namespace

bool HasBlackCheckingMove(const TChessboard& position) { return HasCheckingMoveImpl<false, false>(position); }
bool HasWhiteCheckingMove(const TChessboard& position) { return HasCheckingMoveImpl<true, false>(position); }
bool HasBlackCheckingEvasion(const TChessboard& position) { return HasCheckingEvasion<false>(position); }
bool HasWhiteCheckingEvasion(const TChessboard& position) { return HasCheckingEvasion<true>(position); }

bool HasBlackOfficerCheckingMove(const TChessboard& position)
{
    const uint8_t* c = position.m_byPieceCount;
    if (c[PC_BLACK_QUEENS] + c[PC_BLACK_ROOKS] + c[PC_BLACK_BISHOPS] + c[PC_BLACK_KNIGHTS] == 0)
        return false;
    return HasCheckingMoveImpl<false, true>(position);
}

bool HasBlackQueenCheckingMove(const TChessboard& position, uint8_t square)
{
    return square < 64 && HasQueenCheckingMove<false>(position, square);
}
bool HasWhiteQueenCheckingMove(const TChessboard& position, uint8_t square)
{
    return square < 64 && HasQueenCheckingMove<true>(position, square);
}

bool IsBlackEnPassantDiscoveredCheck(const TChessboard& position, int file, int rank)
{
    return IsOnBoard(file, rank) && IsEnPassantDiscoveredCheck<false>(position, file, rank);
}
bool IsWhiteEnPassantDiscoveredCheck(const TChessboard& position, int file, int rank)
{
    return IsOnBoard(file, rank) && IsEnPassantDiscoveredCheck<true>(position, file, rank);
}

bool CanBlackPieceLeaveLine(const TChessboard& position, int file, int rank, int fileStep, int rankStep)
{
    return IsOnBoard(file, rank) && CanPieceLeaveLine<false>(position, file, rank, fileStep, rankStep);
}
bool CanWhitePieceLeaveLine(const TChessboard& position, int file, int rank, int fileStep, int rankStep)
{
    return IsOnBoard(file, rank) && CanPieceLeaveLine<true>(position, file, rank, fileStep, rankStep);
}

bool IsWhiteMovePinnedWithSquareEmptied(const TChessboard& position, int fromFile, int fromRank, int toFile,
                                        int toRank, uint8_t emptied)
{
    return IsPinnedWithSquareEmptied<true>(position, fromFile, fromRank, toFile, toRank, emptied);
}
bool IsBlackMovePinnedWithSquareEmptied(const TChessboard& position, int fromFile, int fromRank, int toFile,
                                        int toRank, uint8_t emptied)
{
    return IsPinnedWithSquareEmptied<false>(position, fromFile, fromRank, toFile, toRank, emptied);
}
