// The position-details list of the right panel: every legal move of the displayed position with its value from
// the precalculated data, else from the online tablebase's answer already known for the position, in value order
// (ascending with White to move, descending with Black to move, values compared as unsigned 16-bit numbers), each
// drawn in the colour of its value. No widget code: the window draws the lines and the tests read them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/rules/chessboard.h"
#include "tablebase/lichess_answer.h"

// Colours of the values (0xRRGGBB).
constexpr uint32_t DETAILS_BLACK = 0x000000;
constexpr uint32_t DETAILS_LOSS = 0xFA052E;
constexpr uint32_t DETAILS_DRAW = 0xFCAD03;
constexpr uint32_t DETAILS_WIN = 0x004000;
constexpr uint32_t DETAILS_MATE_SLOWER = 0x333F8A; // a mate that takes more plies than the position has left
constexpr uint32_t DETAILS_MATE_WITHIN = 0x2AAB0A;

struct TDetailsMove {
    TMove m_move;
    std::string m_sText; // long notation
};
// Value (as an unsigned 16-bit number) -> the moves of that value, in their order.
using TDetailsMap = std::map<uint16_t, std::vector<TDetailsMove>>;

// One line of the list: the move, its text with the value text, and the colour.
struct TDetailsLine {
    TMove m_move;
    std::string m_sText;
    uint32_t m_dwColour = DETAILS_BLACK;
};

struct TPositionDetails {
    bool m_bExist = false; // a precalculated register or a tablebase answer for the position
    std::vector<TDetailsLine> m_lines;
};

// The values of the tablebase answer's moves (plies, seen as White's mates: positive White mates, negative White
// is mated, 32767 and -32767 a win or loss without a distance, 0 a draw, -32768 no verdict); false when there is
// no usable answer (count below 0).
bool BuildTablebaseDetails(const TLiChessAnswer& answer, TDetailsMap& out, const TChessboard& position);

// The lines of a map filled from the precalculated data (values in moves: positive White mates in n, negative
// Black mates in n, 0 or 32767 no mate, -32768 not available); allKnown: the data gave every value.
std::vector<TDetailsLine> PrecalculatedDetailsLines(const TDetailsMap& map, const TChessboard& position, bool allKnown);
// The lines of a map filled from a tablebase answer.
std::vector<TDetailsLine> TablebaseDetailsLines(const TDetailsMap& map, const TChessboard& position);

// The details of the position (it must stand on a search context's stack): the precalculated data when a register
// of its material exists, else the tablebase answer known for it; nothing exists otherwise. withLines false only
// tells whether details exist (the moves are not evaluated).
TPositionDetails CollectPositionDetails(TChessboard& position, bool withLines = true);
