// Small services of the problem object that need the layers above the core: the automatic choice of special
// heuristics for a problem (a throw-away solve preparation on a working copy), the warning about too many queens
// and pawns, and the message pump of the long waits.
#pragma once

#include <cstdint>

class TChessProblem;
struct TChessboard;

// What the choice of special heuristics found about the key white figure of SH_KEYWHITEFIGURE. The caller sets
// the marker to 255 to ask for the figure; the three values are filled only when the chosen mask has the bit.
struct TKeyWhiteFigureRecord {
    uint8_t m_byMarker = 0;
    uint8_t m_byKeyFigureSquare = 255;   // the square of the key white figure
    uint8_t m_byPinnedPieceSquare = 255; // the Black piece on its line; 255 none
    uint8_t m_bKeyLineOrthogonal = 0;    // 1: the figure is a rook (its key line is a file or a rank)
};

// The special-heuristics mask that the preparation of a solve chooses for the problem's start position: on a
// working copy of the problem, the start-position check and the solve entry in prepare-only mode, then the copy's
// root mask. Any failure gives 0; the problem itself is not changed. Used by the Black's-defence search.
uint32_t ChooseSpecialHeuristicsForProblem(const TChessProblem& problem, TKeyWhiteFigureRecord* record);

// Queens plus pawns of one colour above 9 (the position's piece counters): the warning is printed (no window,
// the answer is yes) or asked as a Yes/No question through the solving interface ("No" gives false). Otherwise
// true without a word.
bool ConfirmManyQueensAndPawns(const TChessboard& root, bool window);

// Lets the front end handle its pending messages during a long wait of the solving thread.
void PumpMessages();
