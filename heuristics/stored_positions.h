// Reaching a stored position of the problem (a 64-byte board): the differences from it, the match test, the move
// ordering towards it and the short forcing search, with the White move that goes towards it; and the cheap probe
// of the temporary register and the short mate tests. The searches play their moves on the position's search
// context stack and leave the position as it was; without a context they answer false.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// The number of White knights, bishops, rooks and queens the stored board has in excess of this position; when
// none, `out` lists the squares (a-file first, rank 1 up) where this position holds another White piece than the
// stored board: every piece but a pawn, and a pawn unless a square of `pawns` (or, with `pawns` empty, a Black
// pawn of this position) lies ahead on its way in the stored board.
uint8_t ListWhiteDifferencesFrom(const TChessboard& position, const uint8_t* stored, const TSquareList& pawns,
                                 TSquareList& out);
// The Black mirror: Black officers in excess, else the differing Black pieces; a differing Black pawn is excused,
// once each, by a square of `pawns` holding no Black pawn here that lies ahead in the stored board.
uint8_t ListBlackDifferencesFrom(const TChessboard& position, const uint8_t* stored, const TSquareList& pawns,
                                 TSquareList& out);
// This position agrees with the stored board but for pawns: a square that differs holds a pawn here or a Black pawn
// there (a Black pawn only on a square of `pawns`, when given), never the last move's from square, and with `pawns`
// empty is at least three squares from the Black king.
bool MatchesStoredPosition(const TChessboard& position, const uint8_t* stored, const TSquareList& pawns);
// Scores White's moves (refused 127; 10 onto a square Black attacks and White does not defend; 5 less for a check;
// -128 reaching the stored position) and sorts them ascending.
void OrderMovesTowardStoredPosition(TChessboard& position, TMove* moves, uint8_t count, const uint8_t* stored,
                                    const TSquareList& pawns);
// White forces the stored position (or, at the last ply, a mate or a boxed king with every reply allowing a mate
// in two) within the plies; with checksOnly White's moves are checks while more than one ply is left; with
// quickerMate a Black reply may also be answered by the quicker-mate search. A Black capture refutes unless that
// search finds a mate.
bool CanReachStoredPosition(TChessboard& position, int plies, const uint8_t* stored, const TSquareList& pawns,
                            bool checksOnly, bool quickerMate);
// When the position differs from the stored board by at most one White and one Black piece: a White move that
// forces the stored position (the two-ply match or search first, then four plies) is added to `set` (not twice);
// true when a move was added.
bool AddMoveTowardStoredPosition(TChessboard& position, const uint8_t* stored, const TSquareList& pawns,
                                 TMoveList& set);
// White to move: 1 when the main table of the temporary register holds a mate within the plies left (deep roots
// only), 0 when it holds a no-mate over them, else (with `depth` of 6 or more) the mate tests within three plies:
// 1 on a mate, 254 for no answer.
uint8_t ProbeRegisterOrShortMate(TChessboard& position, int depth);
