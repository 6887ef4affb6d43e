// The quiet White moves that would pin a Black piece against its king: a line piece moved onto the line beyond
// the piece, a White piece moved off that line uncovering a line piece behind it, a pawn promoting onto it, or
// castling that brings the rook onto the piece's file.
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

namespace {

// The White pieces of one kind: the tracked squares (Tracked) or a scan of the board from square 0 up.
template <bool Tracked>
int FindWhitePieces(const TChessboard& p, uint8_t code, uint8_t* out)
{
    int n = 0;
    if constexpr (Tracked) {
        if (code == WQ) {
            if (p.m_byPieceCount[PC_WHITE_QUEENS] != 0)
                out[n++] = p.m_byWhiteQueenSquare;
        } else {
            const uint8_t* squares = code == WB ? p.m_byWhiteBishopSquares : p.m_byWhiteRookSquares;
            const int count = p.m_byPieceCount[code == WB ? PC_WHITE_BISHOPS : PC_WHITE_ROOKS];
            for (int i = 0; i < count && i < 2; ++i)
                out[n++] = squares[i];
        }
    } else {
        for (uint8_t sq = 0; sq < 64; ++sq)
            if (p.m_board[sq] == code)
                out[n++] = sq;
    }
    return n;
}

// The piece on `from` moves to `to` along a file or rank (Straight) or a diagonal (Diagonal) over empty squares.
bool Reaches(const uint8_t* board, uint8_t from, uint8_t to, bool straight, bool diagonal)
{
    if (from > 63 || from == to)
        return false;
    const int ff = FileOf(from), fr = RankOf(from), tf = FileOf(to), tr = RankOf(to);
    const bool line = (straight && AreStraight(ff, fr, tf, tr)) || (diagonal && AreDiagonal(ff, fr, tf, tr));
    return line && IsPathEmpty(board, ff, fr, tf, tr);
}

template <bool Tracked>
int ListPinningMoves(const TChessboard& p, TMove* out, int x, int y)
{
    const uint8_t* board = p.m_board;
    const uint8_t c = board[Square(x, y)];
    const int kx = p.m_byBlackKingFile, ky = p.m_byBlackKingRank;
    const int fs = Sign(x - kx), rs = Sign(y - ky);
    const bool diagonal = x != kx && y != ky && std::abs(x - kx) == std::abs(y - ky);
    const bool straight = (x == kx) != (y == ky);
    int n = 0;

    bool walk = false;
    if (diagonal) {
        walk = c != BB && c != BQ
               && (p.m_byPieceCount[PC_WHITE_QUEENS] != 0 || p.m_byPieceCount[PC_WHITE_BISHOPS] != 0);
    } else if (straight) {
        walk = c != BR && c != BQ
               && (p.m_byPieceCount[PC_WHITE_QUEENS] != 0 || p.m_byPieceCount[PC_WHITE_ROOKS] != 0);
        // A Black pawn on its king's file is pinned usefully only when it is blocked and could capture.
        if (walk && c == BP && x == kx) {
            const bool blocked = y > 0 && board[Square(x, y - 1)] != EMPTY;
            const bool target = y > 0 && ((x > 0 && (board[Square(x - 1, y - 1)] & WHITE) != 0)
                                          || (x < 7 && (board[Square(x + 1, y - 1)] & WHITE) != 0));
            walk = blocked && target;
        }
    }
    const bool between = (diagonal || straight) && IsPathEmpty(board, kx, ky, x, y);
    if (walk && between) {
        const uint8_t rear1 = diagonal ? WB : WR;
        const uint8_t promotion = diagonal ? KIND_BISHOP : KIND_ROOK;
        uint8_t queens[64], pieces[64];
        const int queenCount = FindWhitePieces<Tracked>(p, WQ, queens);
        const int pieceCount = FindWhitePieces<Tracked>(p, rear1, pieces);
        for (int sf = x + fs, sr = y + rs; IsOnBoard(sf, sr); sf += fs, sr += rs) {
            const uint8_t s = Square(sf, sr);
            if ((board[s] & WHITE) != 0) {
                const int rear = FirstPieceOnRay(board, sf, sr, fs, rs);
                if (rear >= 0 && (board[rear] == rear1 || board[rear] == WQ)) {
                    TMove moves[MOVE_BUFFER];
                    const int count = p.GenerateWhitePieceMoves(s, moves);
                    for (int i = 0; i < count; ++i) {
                        const int tf = FileOf(moves[i].to), tr = RankOf(moves[i].to);
                        const bool offLine = diagonal ? (tf - kx) * rs != (tr - ky) * fs
                                                      : (x == kx ? tf != kx : tr != ky);
                        if (offLine)
                            out[n++] = moves[i];
                    }
                }
                break;
            }
            if (sr == 7 && board[s] == EMPTY && board[s - 8] == WP)
                out[n++] = MakeMove(static_cast<uint8_t>(s - 8), s, promotion);
            for (int i = 0; i < queenCount; ++i)
                if (Reaches(board, queens[i], s, true, true))
                    out[n++] = MakeMove(queens[i], s);
            for (int i = 0; i < pieceCount; ++i)
                if (Reaches(board, pieces[i], s, !diagonal, diagonal))
                    out[n++] = MakeMove(pieces[i], s);
            if (board[s] != EMPTY)
                break;
        }
    }

    // Castling that brings the rook onto the line: the Black king and the piece on the first rank, or the piece
    // (not a pawn) below the Black king on the d-file (long) or the f-file (short).
    if (p.WhiteKingSquare() != 4 || p.m_chWhiteKingChecker >= 0 || !between)
        return n;
    for (const bool kingSide : {false, true}) {
        const uint8_t rookSquare = kingSide ? 7 : 0;
        const int file = kingSide ? 5 : 3;
        if (board[rookSquare] != WR)
            continue;
        const bool firstRank = ky == 0 && y == 0;
        const bool onFile = c != BP && x == kx && ky > y && x == file;
        if (!firstRank && !onFile)
            continue;
        if (onFile && !IsPathEmpty(board, file, 0, x, y))
            continue;
        if (p.CanWhiteCastle(kingSide))
            out[n++] = MakeMove(4, kingSide ? 6 : 2);
    }
    return n;
}

} // namespace

uint8_t ListWhitePinningMoves(const TChessboard& position, TMove* moves, int file, int rank)
{
    return static_cast<uint8_t>(ListPinningMoves<true>(position, moves, file, rank));
}

uint8_t ListWhitePinningMovesScan(const TChessboard& position, TMove* moves, int file, int rank)
{
    return static_cast<uint8_t>(ListPinningMoves<false>(position, moves, file, rank));
}
