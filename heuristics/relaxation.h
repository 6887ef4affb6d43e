// Step-by-step relaxation of the special heuristics between passes: the fixed ladder from the mask chosen before
// solving down to the empty mask, the widening of the FindForcedMate class (in part by the clock) and the
// relaxation log "TryRelaxSpecialHeuristics.log". TryRelaxSpecialHeuristics itself is declared with the start
// check (heuristics/start_position_check.h), where its callers find it.
#pragma once

#include <cstdint>

struct TChessboard;

// Results of one relaxation step.
constexpr uint8_t RELAX_NOTHING_LEFT = 0;  // the mask is empty now (or relaxation is off)
constexpr uint8_t RELAX_STEP = 1;          // one ordinary step
constexpr uint8_t RELAX_TIME_STEP = 255;   // the FindForcedMate class was widened by the time rule (bit 0x80)

// Before the initial edge pass of FindForcedMate (bFFMInitialEdgePass set and SH_FINDFORCEDMATE in the mask):
// the mask is saved in InitialEdgePassSavedMask, SH_KEEPKINGONTHEEDGE and SH_ASSERTBLACKKINGSURROUNDED give way
// to SH_KEEPKINGWITHINEXTEDGE; true when the mask changed. The next relaxation step restores the saved mask.
bool RelaxFFMToExtEdge(TChessboard& position);

// One line of the relaxation log (only while the TryRelaxSpecialHeuristicsLog setting is on): local time, "BEFORE"
// or "AFTER ", the thread id and the heuristics text, appended to "./TryRelaxSpecialHeuristics.log".
void WriteRelaxationLog(const TChessboard& position, bool before);

// Helpers of the ladder (White to move).
// A lone White queen (no rook, bishop or knight) with no forced promotion, the Black king's edge bits 0 and
// every Black officer blocked: the FindForcedMate class "#1+" is skipped.
bool IsLoneQueenWithoutPromotion(TChessboard& position);
// Light White material against a Black king near the edge that is better kept within the extended edge.
bool ShouldKeepKingWithinExtendedEdge(TChessboard& position);
// The three squares between the Black king's corner quarter and the centre are sealed by pawns:
// bEdgeIncludeCorner := 1 and true.
bool SetEdgeIncludeCornerIfSealed(TChessboard& position);
// Moves the releasable Black rooks out of the figure list; true when something was removed and the list still
// has an entry. The releasable rooks are forgotten.
bool ReleaseRooksFromFigureList(TChessboard& position);
// With a Black queen listed: drops the listed Black bishops and knights; true when the list was shortened.
bool DropMinorPiecesFromFigureList(TChessboard& position);

// The millisecond clock of the time rule (TickCount64 unless replaced; null puts it back). For tests.
using TRelaxationClock = uint64_t (*)();
void SetRelaxationClock(TRelaxationClock clock);
