// Legality filters, piece mobility, Black pawn move counts, small capture tests after a White move, and the check
// tests of one White piece.
#include <cstdlib>
#include <cstring>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/special_heuristics.h"

using namespace predicates;

namespace {

// The legality of one pseudo-legal move of the side W (White when true) in its own position, without making it:
// king steps are tested with the king lifted, castling by the castling test, en passant by the pin rule and the
// rank or diagonal that the two pawns open, every other move by the pin rule and, in check, by whether it takes
// the checker or steps between it and the king. A move from = to is Black's pass, legal when Black is not in check.
template <bool W>
bool IsLegalMoveOf(const TChessboard& p, const TMove& m)
{
    const int8_t checker = W ? p.m_chWhiteKingChecker : p.m_chBlackKingChecker;
    if (m.from == m.to)
        return !W && checker < 0;
    const int ff = FileOf(m.from), fr = RankOf(m.from), tf = FileOf(m.to), tr = RankOf(m.to);
    const uint8_t code = p.m_board[m.from];
    if (code == (W ? WK : BK)) {
        if (std::abs(tf - ff) == 2) {
            // Castling: never out of check; otherwise the castling test (root position, the chain's moves onto
            // the king's and rook's squares, the squares the king passes).
            constexpr int home = W ? 0 : 7;
            if (checker >= 0 || ff != 4 || fr != home || tr != home || (tf != 6 && tf != 2))
                return false;
            return W ? p.CanWhiteCastle(tf == 6) : p.CanBlackCastle(tf == 6);
        }
        if (W && checker < 0 && p.IsFrozenWhiteKingMove(m.from))
            return false; // the single-queen pattern holds the White king on its fixed squares
        return W ? !p.IsSquareAttackedByBlackWithout(tf, tr, m.from)
                 : !IsSquareAttackedByWhiteWithBlackPieceLifted(p, tf, tr, m.from);
    }
    if (checker == 64)
        return false; // double check: king moves only
    if (!(W ? p.PassesWhitePinRule(ff, fr, tf, tr) : p.PassesBlackPinRule(ff, fr, tf, tr)))
        return false;
    const bool enPassant = code == (W ? WP : BP) && tf != ff && p.m_board[m.to] == EMPTY;
    if (enPassant && (W ? p.DoesWhiteEnPassantExposeKing(m) : p.DoesBlackEnPassantExposeKing(m)))
        return false;
    if (checker < 0)
        return true;
    const uint8_t c = static_cast<uint8_t>(checker);
    const uint8_t king = W ? p.WhiteKingSquare() : p.BlackKingSquare();
    if (m.to == c || IsSquareBetween(m.to, c, king))
        return true;
    // En passant of the checking pawn, which has just made its double step.
    if (!enPassant)
        return false;
    return W ? m.to == c + 8 && RankOf(c) == 4 && p.m_board[c] == BP && p.m_lastMove.from == c + 16
                   && p.m_lastMove.to == c
             : m.to + 8 == c && RankOf(c) == 3 && p.m_board[c] == WP && p.m_lastMove.from + 16 == c
                   && p.m_lastMove.to == c;
}

template <bool W>
uint8_t FilterLegal(const TChessboard& p, TMove* moves, uint8_t count)
{
    uint8_t kept = 0;
    for (int i = 0; i < count; ++i)
        if (IsLegalMoveOf<W>(p, moves[i]))
            moves[kept++] = moves[i];
    return kept;
}

// The battery fallback of the check test: the piece on s aims at the Black king through one White piece that can
// step off the line.
bool BatteryFrontCanMove(TChessboard& p, uint8_t s)
{
    const int sf = FileOf(s), sr = RankOf(s), kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    const uint8_t code = p.m_board[s];
    const bool straight = (code & KIND_ROOK) != 0 && AreStraight(sf, sr, kf, kr);
    const bool diagonal = (code & KIND_BISHOP) != 0 && AreDiagonal(sf, sr, kf, kr);
    if (!straight && !diagonal)
        return false;
    const int df = Sign(sf - kf), dr = Sign(sr - kr);
    int g = -1, occupied = 0;
    for (int f = kf + df, r = kr + dr; f != sf || r != sr; f += df, r += dr)
        if (p.m_board[Square(f, r)] != EMPTY)
            ++occupied, g = Square(f, r);
    if (occupied != 1 || (p.m_board[g] & WHITE) == 0 || !CanWhitePieceMoveLegally(p, static_cast<uint8_t>(g)))
        return false;
    const int gf = FileOf(static_cast<uint8_t>(g)), gr = RankOf(static_cast<uint8_t>(g));
    const uint8_t front = p.m_board[g];
    if (front == WP) {
        if (gf != kf)
            return true;
        for (int cf = gf - 1; cf <= gf + 1; cf += 2)
            if (IsOnBoard(cf, gr + 1) && (p.m_board[Square(cf, gr + 1)] & BLACK) != 0
                && p.PassesWhitePinRule(gf, gr, cf, gr + 1))
                return true;
        return false;
    }
    if (front == WK) {
        for (int ddf = -1; ddf <= 1; ++ddf)
            for (int ddr = -1; ddr <= 1; ++ddr) {
                if ((ddf == 0 && ddr == 0) || (ddf == df && ddr == dr) || (ddf == -df && ddr == -dr))
                    continue;
                const int f = gf + ddf, r = gr + ddr;
                if (IsOnBoard(f, r) && (p.m_board[Square(f, r)] & WHITE) == 0
                    && !p.IsSquareAttackedByBlackWithout(f, r, static_cast<uint8_t>(g)))
                    return true;
            }
        return false;
    }
    return true;
}

// Black to move: Black passes into the next slot and the question goes to White there. Black in check cannot
// pass: the answer is then false.
template <typename Ask>
bool AskAfterBlackPass(TChessboard& p, Ask&& ask)
{
    if (p.m_chBlackKingChecker >= 0)
        return false;
    TTrialSlot slot(p);
    TChessboard& pass = slot.Copy();
    TurnIntoBlackPass(pass, p.m_chWhiteKingChecker);
    return ask(pass);
}

} // namespace

uint8_t FilterLegalBlackMoves(const TChessboard& position, TMove* moves, uint8_t count)
{
    return FilterLegal<false>(position, moves, count);
}
uint8_t FilterLegalWhiteMoves(const TChessboard& position, TMove* moves, uint8_t count)
{
    return FilterLegal<true>(position, moves, count);
}

uint8_t FilterWhiteMovesByPins(const TChessboard& position, TMove* moves, uint8_t count)
{
    if ((position.m_dwSpecialHeuristics & SH_SINGLEQUEENMATE) != 0)
        return FilterLegal<true>(position, moves, count);
    uint8_t kept = 0;
    for (int i = 0; i < count; ++i)
        if (IsWhiteMovePinFree(position, moves[i].from, moves[i].to))
            moves[kept++] = moves[i];
    return kept;
}

bool BlackHasLegalMove(TChessboard& position)
{
    if (position.m_chBlackKingChecker >= 0)
        return position.HasBlackLegalEvasion();
    TMove moves[32];
    for (int sq = 0; sq < 64; ++sq) {
        if ((position.m_board[sq] & BLACK) == 0)
            continue;
        const uint8_t n = position.GenerateBlackPieceMoves(static_cast<uint8_t>(sq), moves);
        for (int i = 0; i < n; ++i)
            if (IsLegalMoveOf<false>(position, moves[i]))
                return true;
    }
    return false;
}

bool CanWhitePieceMoveLegally(const TChessboard& position, uint8_t square)
{
    if (square > 63)
        return false;
    const int f = FileOf(square), r = RankOf(square);
    const uint8_t code = position.m_board[square];
    if (code == WK) {
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr)
                if ((df != 0 || dr != 0) && IsOnBoard(f + df, r + dr)
                    && (position.m_board[Square(f + df, r + dr)] & WHITE) == 0
                    && !position.IsSquareAttackedByBlackWithout(f + df, r + dr, square))
                    return true;
        return false;
    }
    if (code == WP) {
        if (r < 7 && position.m_board[square + 8] == EMPTY && position.PassesWhitePinRule(f, r, f, r + 1))
            return true;
        for (int cf = f - 1; cf <= f + 1; cf += 2)
            if (r < 7 && cf >= 0 && cf <= 7 && (position.m_board[Square(cf, r + 1)] & BLACK) != 0
                && position.PassesWhitePinRule(f, r, cf, r + 1))
                return true;
        return false;
    }
    if (code != WB && code != WR && code != WQ && code != WN)
        return false;
    TMove moves[32];
    const uint8_t n = position.GenerateWhitePieceMoves(square, moves);
    for (int i = 0; i < n; ++i)
        if (position.PassesWhitePinRule(f, r, FileOf(moves[i].to), RankOf(moves[i].to)))
            return true;
    return false;
}

bool CanBlackPieceMoveLegally(const TChessboard& position, int file, int rank)
{
    if (!IsOnBoard(file, rank))
        return false;
    const TChessboard& p = position;
    switch (p.m_board[Square(file, rank)]) {
    case BK:
        return p.HasBlackKingFlightSquare(p.m_byBlackKingFile, p.m_byBlackKingRank);
    case BR:
        return CanBlackPieceStepOrthogonally(p, file, rank);
    case BQ:
        return CanBlackPieceStepOrthogonally(p, file, rank) || CanBlackPieceStepDiagonally(p, file, rank);
    case BB:
        return CanBlackPieceStepDiagonally(p, file, rank);
    case BN:
        return CanBlackKnightMove(p, file, rank);
    case BP:
        break;
    default:
        return false;
    }
    if (rank == 0)
        return false;
    // Push, then the captures towards the a- and the h-file.
    if (p.m_board[Square(file, rank - 1)] == EMPTY && p.PassesBlackPinRule(file, rank, file, rank - 1))
        return true;
    for (int tf = file - 1; tf <= file + 1; tf += 2)
        if (tf >= 0 && tf < 8 && (p.m_board[Square(tf, rank - 1)] & WHITE) != 0
            && p.PassesBlackPinRule(file, rank, tf, rank - 1))
            return true;
    // En passant of a White pawn that has just stepped two squares to the pawn's side.
    if (rank != 3)
        return false;
    for (int tf = file - 1; tf <= file + 1; tf += 2) {
        if (tf < 0 || tf > 7 || p.m_board[Square(tf, 3)] != WP || p.m_lastMove.from != Square(tf, 1)
            || p.m_lastMove.to != Square(tf, 3) || !p.PassesBlackPinRule(file, rank, tf, 2))
            continue;
        if (!p.DoesBlackEnPassantExposeKing(MakeMove(Square(file, rank), Square(tf, 2))))
            return true;
    }
    return false;
}

uint8_t GenerateLegalWhiteCapturesOnSquare(const TChessboard& position, uint8_t target, TMove* moves)
{
    if (target > 63)
        return 0;
    const int tf = FileOf(target), tr = RankOf(target);
    const uint8_t king = position.WhiteKingSquare();
    uint8_t n = 0;
    const bool kingMay = IsWhiteKingNextTo(position, tf, tr) && (position.m_board[target] & WHITE) == 0
                         && !position.IsSquareAttackedByBlackWithout(tf, tr, king);
    if (position.m_chWhiteKingChecker >= 0 && position.m_chWhiteKingChecker != target) {
        if (kingMay)
            moves[n++] = MakeMove(king, target, 0);
        return n;
    }
    if (position.m_chWhiteKingChecker != DOUBLE_CHECK) {
        uint8_t entries[40];
        const uint8_t count = position.CollectLegalWhiteAttackers(tf, tr, entries);
        for (int i = 0; i < count; ++i) {
            const uint8_t from = entries[i] & 0x3F;
            const uint8_t kind = position.m_board[from] == WP && tr == 7 ? KIND_KNIGHT : 0;
            moves[n++] = MakeMove(from, target, kind);
        }
    }
    if (kingMay)
        moves[n++] = MakeMove(king, target, 0);
    return n;
}

// ---- Move, pawn-mobility and capture tests -------------------------------------------------------------------

bool CanWhitePieceMoveTo(const TChessboard& position, uint8_t from, uint8_t to)
{
    if (from > 63 || to > 63 || from == to || (position.m_board[to] & WHITE) != 0)
        return false;
    const int ff = FileOf(from), fr = RankOf(from), tf = FileOf(to), tr = RankOf(to);
    switch (position.m_board[from]) {
    case WN:
        return std::abs(ff - tf) * std::abs(fr - tr) == 2 && !position.IsWhitePiecePinned(ff, fr);
    case WB:
        return AreDiagonal(ff, fr, tf, tr) && IsPathEmpty(position.m_board, ff, fr, tf, tr)
               && position.PassesWhitePinRule(ff, fr, tf, tr);
    case WR:
        return AreStraight(ff, fr, tf, tr) && IsPathEmpty(position.m_board, ff, fr, tf, tr)
               && position.PassesWhitePinRule(ff, fr, tf, tr);
    case WQ:
        return AreAligned(ff, fr, tf, tr) && IsPathEmpty(position.m_board, ff, fr, tf, tr)
               && position.PassesWhitePinRule(ff, fr, tf, tr);
    default:
        return false;
    }
}

uint8_t CountBlackPawnMovesFrom(const TChessboard& position, int file, int rank)
{
    if (!IsOnBoard(file, rank) || rank == 0)
        return 0;
    uint8_t count = 0;
    if (position.m_board[Square(file, rank - 1)] == EMPTY && position.PassesBlackPinRule(file, rank, file, rank - 1)) {
        if (rank == 6)
            count = position.m_board[Square(file, 4)] == EMPTY ? 2 : 1;
        else
            count = rank == 1 ? 4 : 1;
    }
    for (int cf = file - 1; cf <= file + 1; cf += 2)
        if (cf >= 0 && cf <= 7 && (position.m_board[Square(cf, rank - 1)] & WHITE) != 0
            && position.PassesBlackPinRule(file, rank, cf, rank - 1))
            count = static_cast<uint8_t>(count + (rank == 1 ? 4 : 1));
    return count;
}

uint8_t CountBlackPawnMoves(const TChessboard& position)
{
    if (position.m_chBlackKingChecker == DOUBLE_CHECK)
        return 0;
    if (position.m_chBlackKingChecker < 0) {
        uint8_t total = 0;
        for (int sq = 0; sq < 64; ++sq)
            if (position.m_board[sq] == BP)
                total = static_cast<uint8_t>(total + CountBlackPawnMovesFrom(position, FileOf(static_cast<uint8_t>(sq)),
                                                                             RankOf(static_cast<uint8_t>(sq))));
        return total;
    }
    TMove moves[MOVE_BUFFER];
    uint8_t n = position.GenerateBlackEvasions(moves);
    n = FilterLegalBlackMoves(position, moves, n);
    uint8_t total = 0;
    for (int i = 0; i < n; ++i)
        if (position.m_board[moves[i].from] == BP)
            ++total;
    return total;
}

bool DoesPieceAttackSquareThrough(TChessboard& position, uint8_t target, uint8_t pieceSquare, uint8_t emptiedSquare)
{
    if (target > 63 || pieceSquare > 63 || emptiedSquare > 63)
        return false;
    const uint8_t saved = position.m_board[emptiedSquare];
    position.m_board[emptiedSquare] = EMPTY;
    const bool result = position.DoesPieceAttackSquare(target, pieceSquare);
    position.m_board[emptiedSquare] = saved;
    return result;
}

bool IsSafeCaptureWithPromotingPawn(const TChessboard& position, uint8_t square)
{
    const uint8_t* c = position.m_byPieceCount;
    if (square > 63 || c[PC_BLACK_QUEENS] + c[PC_BLACK_ROOKS] + c[PC_BLACK_BISHOPS] + c[PC_BLACK_KNIGHTS] > 1)
        return false;
    if (c[PC_WHITE_PAWNS] == 0)
        return false;
    const int f = FileOf(square), r = RankOf(square);
    if (!position.IsSquareAttackedByWhite(f, r) || position.IsSquareAttackedByBlack(f, r))
        return false;
    for (int sq = 0; sq < 64; ++sq)
        if (position.m_board[sq] == WP && IsWhitePawnUnstoppable(position, static_cast<uint8_t>(sq)))
            return true;
    return false;
}

bool CanBlackCaptureLastMovedWhitePiece(const TChessboard& position)
{
    const uint8_t t = position.m_lastMove.to;
    if (t > 63)
        return false;
    const uint8_t moved = position.m_board[t];
    if ((moved & WHITE) == 0 || moved == WK || moved == WP)
        return false;
    const uint8_t* c = position.m_byPieceCount;
    const int heavy = c[PC_WHITE_ROOKS] + c[PC_WHITE_QUEENS];
    if (heavy > 1 && heavy + c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS] > 3)
        return false;
    const int tf = FileOf(t), tr = RankOf(t);
    if (position.m_pParent != nullptr && position.m_lastMove.from != t) {
        const uint8_t taken = position.m_pParent->m_board[t];
        if ((taken & KIND_MASK) >= KIND_BISHOP)
            return false;
        if (taken == BP && IsBlackKingNextTo(position, tf, tr))
            return false;
    }
    return CanBlackTakeOnSquare(position, tf, tr);
}

// ---- Check tests of one White piece -------------------------------------------------------------------------

bool CanWhitePieceCheckOrUncover(TChessboard& position, uint8_t square)
{
    if (square > 63)
        return false;
    if (!position.IsWhiteToMove())
        return AskAfterBlackPass(position,
                                 [&](TChessboard& pass) { return CanWhitePieceCheckOrUncover(pass, square); });
    if ((position.m_board[square] & WHITE) == 0)
        return false;
    TMove moves[MOVE_BUFFER];
    const uint8_t n = position.GenerateWhitePieceCheckingMoves(square, moves);
    TTrialSlot slot(position);
    for (int i = 0; i < n; ++i) {
        if (moves[i].from != square)
            continue;
        if (slot.MakeWhite(moves[i]) != 0 && slot.Child().m_chBlackKingChecker >= 0)
            return true;
    }
    return BatteryFrontCanMove(position, square);
}

bool HasWhitePieceUnattackedCheck(TChessboard& position, uint8_t square)
{
    if (square > 63)
        return false;
    if (!position.IsWhiteToMove())
        return AskAfterBlackPass(position,
                                 [&](TChessboard& pass) { return HasWhitePieceUnattackedCheck(pass, square); });
    if ((position.m_board[square] & WHITE) == 0)
        return false;
    TMove moves[MOVE_BUFFER];
    uint8_t n = position.GenerateWhitePieceCheckingMoves(square, moves);
    n = FilterLegalWhiteMoves(position, moves, n);
    for (int i = 0; i < n; ++i)
        if (moves[i].from == square
            && !position.IsSquareAttackedByBlackWithout(FileOf(moves[i].to), RankOf(moves[i].to), square))
            return true;
    return false;
}
