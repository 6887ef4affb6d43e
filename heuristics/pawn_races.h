// Pawn races against the kings without a search: White pawns that run past Black's minor pieces, running White
// pawns below or beside a square, passed White pawns, the running Black pawns White cannot catch, the race of a
// White pawn against listed Black pawns, and the Black king's region.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"

// The White piece to move can take on the square at once: its king next to it (Black not covering it with the
// king gone), a legal attacker, or en passant of a pawn that has just double-stepped to it (only the king's
// capture while White is in check from elsewhere).
bool CanWhiteTakeAtOnce(const TChessboard& position, uint8_t square);

// The Black pawns (square order) for which TestRunningBlackPawn is not 0 go to `running`; those with 0 and its
// mark set to `marked`. The capture form also gives, per running pawn, 0 when White cannot take it at once, 2
// when the safe capture test holds and 1 otherwise.
void ClassifyRunningBlackPawns(TChessboard& position, TSquareList& running, TSquareList& marked);
void ListRunningBlackPawnsWithCapture(TChessboard& position, TSquareList& running, uint8_t* flags,
                                      TSquareList& marked);

// The White pawn on (file, rank) runs unopposed allowing a lone Black bishop or Black knights, counted from the
// start rank.
bool CanWhitePawnRunPastMinorPieces(TChessboard& position, int startRank, int file, int rank);
// The first piece below (file, rank) on its file is a White pawn that runs unopposed.
bool CanWhitePawnBelowRun(const TChessboard& position, int file, int rank);
// A White pawn on a higher rank than the square runs unopposed.
bool HasRunningWhitePawnAbove(const TChessboard& position, uint8_t square);
// Another White pawn on the pawn's rank, farther from the Black king, runs unopposed.
bool HasFartherRunningWhitePawnOnRank(const TChessboard& position, uint8_t pawn);
// A passed White pawn below the square on its file (no Black pawn between).
bool HasPassedWhitePawnBelow(const uint8_t* board, uint8_t square);
// The running Black pawns White can neither take at once nor has marked, on the lowest rank among them.
void ListMostAdvancedRunningBlackPawns(TChessboard& position, TSquareList& out);
// A most advanced running Black pawn on the target's file (or the mirrored edge file) below the pawn's rank.
bool IsRunningBlackPawnOnFile(TChessboard& position, uint8_t pawn, uint8_t target);
// White's running pawns are not overtaken by the Black pawn on the square.
bool DoWhitePawnsWinRace(TChessboard& position, uint8_t square);
// The race of the White pawn on `pawn` against the Black pawn on `other` (255 none) and the listed ones: 0 lost,
// 1 or 2.
uint8_t RateBlackPawnRace(const TChessboard& position, uint8_t pawn, uint8_t other, const TSquareList& first,
                          const TSquareList& second);
// The smaller of the files and ranks that the Black king's reachable squares span (0 when it reaches none), now
// or after a move from -> to (any piece; the position is unchanged).
uint8_t CountBlackKingRegionSpan(const TChessboard& position);
uint8_t CountBlackKingRegionSpanAfterMove(const TChessboard& position, uint8_t from, uint8_t to);
