// How near a position is to a position given by a FEN placement: the number of single edits (a piece added,
// removed, replaced or moved) between them, optionally also allowing the FEN's position to be mirrored or
// shifted on the board. Used by the problem search of the user interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/rules/chessboard.h"

// The distance (0 to 255). A text that is no well-formed placement is read as far as it goes (missing squares
// empty, extra ones ignored) and never read or written past.
uint8_t DistanceToFEN(const TChessboard& position, const std::string& placement, bool transforms);

// Decodes the rank that begins at the index into eight piece codes (0 empty) and returns the index past its "/".
size_t DecodeFenRank(const std::string& placement, size_t start, uint8_t codes[8]);

// The placement with every piece moved one file towards a / h, one rank towards 8 / 1; pieces falling off the
// board are dropped and added to lost. Up and Down give an empty text for a placement without "/".
std::string ShiftFenLeft(const std::string& placement, uint8_t& lost);
std::string ShiftFenRight(const std::string& placement, uint8_t& lost);
std::string ShiftFenUp(const std::string& placement, uint8_t& lost);
std::string ShiftFenDown(const std::string& placement, uint8_t& lost);
// Each rank's characters reversed (the position mirrored left to right).
std::string MirrorFen(const std::string& placement);
