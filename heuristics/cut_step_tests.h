// Small exact tests that the cut test's steps ask of the position in front of them: Black's reply shortage,
// where a piece came from, whether a promotion square is safe, Black's interpositions on a checking line, and the
// forcing-check searches under the names the steps use. Nothing but positions on the context's stack changes.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"
#include "heuristics/mate_by_checks.h"

// Black to move: 1 with a single legal move (or mated), 2 with exactly two legal moves, both by pawns, and the
// Black king on the edge without a flight; 0 otherwise (three or more moves, stalemate).
uint8_t ClassifyBlackReplyShortage(TChessboard& position);
// The piece on the square was a Black pawn earlier in the line (traced back through Black's moves; at the root
// the line is not followed further).
bool IsPieceFromBlackPawn(const TChessboard& position, uint8_t square);
// The promotion square of the file: at most one Black guard (pinned ones left out, x-rays counted), and that one
// can be taken by White.
bool IsEighthRankSquareSafeForWhite(const TChessboard& position, int file);
// Black's interpositions on the squares strictly between two squares of a line, from `from` toward `to` (a pawn
// reaching the first rank gives its four promotions). Returns the count written to moves (at most 7 squares x 17).
int GenerateBlackInterpositions(const TChessboard& position, uint8_t from, uint8_t to, TMove* moves);

// Mate by checks that leave Black one saving reply each: unsafe checks only as the sacrifice rule allows.
inline bool HasWhiteMateBySafeForcingChecks(TChessboard& position, uint16_t limit)
{
    return HasWhiteMateByChecksWithSacrificeStep(position, limit);
}
// The same without judging whether Black can take the checker.
inline bool HasWhiteMateByForcingChecks(TChessboard& position, uint16_t limit)
{
    return HasWhiteMateByPlainChecksStep(position, limit);
}
