// The precalculated-data flag of a position (m_shSetupFlags bit 0x0800: precalculated endgame data can answer for
// it), recomputed by the make-move routines after a change of material. Core-internal.
#pragma once

#include <cstdint>

struct TChessboard;

// What the move that changed the material did. capturedSquare is the square of the captured piece, or 255.
struct TMaterialChange {
    bool m_bWhiteMoved;       // White's make-move (registers released) or Black's (registers touched)
    bool m_bCapturedOrPromoted;
    uint8_t m_byCapturedSquare;
};

// Sets or clears the flag by the registers that the lookups of the hook table find (none while no precalculated
// data are installed: then only the clearing paths run).
void UpdatePrecalculatedDataFlag(TChessboard& position, const TMaterialChange& change);
