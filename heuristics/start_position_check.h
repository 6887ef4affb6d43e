// Around the heuristic passes: the check of a problem's start position before a solve, and the count of the
// relaxation steps that the position's heuristics will go through.
#pragma once

#include <cstdint>

struct TChessboard;

// The men of a position by kind, as the start check records them.
struct TMenCounts {
    uint8_t m_byOfficers = 0;      // men other than pawns of both colours, kings included
    uint8_t m_byPawns = 0;
    uint8_t m_byWhiteOfficers = 0; // White's men other than pawns, king included
    uint8_t m_byWhitePawns = 0;
};
TMenCounts CountMenByKind(const TChessboard& position);

// Sets the plies left and at the root, validates the position (its own messages), refuses a side not to move in
// check ("Black king cannot be checked in the mate task starting postition." / "White king cannot be checked in
// the mate-defence task starting postition."), clears the problem's progress and node counters and records the
// men counts of the start position (of `counted` when given) in the problem's m_abStartChecks. Raises
// ChessException.
void CheckStartPosition(TChessboard& position, uint16_t plies, uint8_t validationFlag, const TChessboard* counted);

// out[0] := the relaxation steps the position's heuristics go through, out[1] := the time-dependent ones; with
// stopAtEdge the count ends after the step that leaves neither SH_KEEPKINGONTHEEDGE nor
// SH_ASSERTBLACKKINGSURROUNDED. The position, its search state and the problem come back unchanged.
void CountPossibleRelaxations(TChessboard& position, uint64_t out[2], bool stopAtEdge);

// One relaxation step of the position's special heuristics (heuristics/relaxation.cpp): 0 nothing is left to
// relax (the mask is empty now), 1 an ordinary step, 255 a time-dependent widening of the FindForcedMate class.
// A position with Black to move relaxes its parent and takes over the parent's mask. An empty mask is left alone.
uint8_t TryRelaxSpecialHeuristics(TChessboard& position);
