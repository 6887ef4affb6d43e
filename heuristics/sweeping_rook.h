// The sweeping White rook and the Black pawns: the pawn a White rook wins next, whether Black can guard an attacked
// square, and counters of how exposed Black's pawns are.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// The pawn White's first rook wins next: minus the square of a Black pawn it attacks now, the square of one it
// attacks after a rook move, 0 when none. With invalid piece-square lists the first rook's square is written to the
// first White rook square.
int8_t FindSweepingRookMove(TChessboard& position);
// The square of the first piece above the square on its file when it is a Black pawn a White rook there could win;
// else 0.
uint8_t TestBlackPawnAheadOnFile(TChessboard& position, uint8_t square);
// Black to move: some Black piece other than the one on the square can guard the square with a move after which
// the moved piece cannot be won and White has no checking mate in two.
bool CanBlackAttackSquareSafely(TChessboard& position, uint8_t square);
// The lowest Black pawn (the next one when it stands on the file) is on the 3rd rank or lower, and for some file a
// Black pawn beside it on the 3rd rank comes with a Black piece that can take on its 1st-rank square.
bool CanBlackCaptureOnFirstRank(const TChessboard& position, int file);

// The counters of AnalyseBlackPawns.
struct TBlackPawnCounters {
    uint8_t m_byAttacked = 0;
    uint8_t m_byAttackedLow = 0; // on the 2nd or 3rd rank
    uint8_t m_byWinnable = 0;
    uint8_t m_byWinnableLow = 0;
    uint8_t m_byStranded = 0;
    uint8_t m_byKingDistanceA = 8; // the White king's distance to the nearest pawn not defended by a pawn, away from
                                   // the Black king
    uint8_t m_byKingDistanceB = 8; // the same, next to the Black king too
};
// Over the listed Black pawns (every Black pawn when the list is null): the counters, and the number of White
// attackers of those pawns.
int AnalyseBlackPawns(TChessboard& position, TBlackPawnCounters& counters, const TSquareList* pawns);
// After White's move from `from` to `to` (tried in place and taken back), White covers the promotion square of every
// step of every Black pawn on the 2nd rank, or checks the Black king.
bool DoesWhiteMoveCoverBlackPromotions(TChessboard& position, uint8_t from, uint8_t to);
// Black not in check: the legal moves of all Black pawns (each promotion kind counted); 0 when Black is in check.
uint8_t SumBlackPawnMobility(const TChessboard& position);
// A rook on the 1st-rank square cuts the Black king off from below: a square next to the Black king on that file
// holds no White piece, no Black piece other than the king attacks it, the king cannot step onto it (a Black piece
// stands there or White attacks it), and a Black bishop, rook, queen or knight stands next to it.
bool CanRookCutKingFromBelow(const TChessboard& position, uint8_t square);
