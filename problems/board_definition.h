// The chessboard definition text: a problem as the clipboard carries it ("#n", the tag, variant and
// sort-indication sections, and a braced body with a description and the position), its writer and reader, and
// two tests of pasted texts (a FEN, a position-id text).
#pragma once

#include <cstdint>
#include <string>

#include "core/rules/chessboard.h"

// The text of the displayed position (line feeds between lines, none after the last): the stipulation from its
// plies left, the tags, and at the problem's start position the variants and sort indications; the description
// becomes "After m[*] move(s): ..." away from the start position, cut to 512 characters.
std::wstring ProblemToText(const TChessboard& position, bool variants = true, bool variantNames = true,
                           bool tags = true);

// Reads the text (UTF-8) into the position and, when the position belongs to a problem, into the problem's tags,
// variants, sort indications and stipulation; returns the description. On a failure the position and the
// problem are put back as they were and the failure is thrown again (std::wstring "Invalid chessboard
// definition" in the user's language, std::string messages of the grammar, ChessException of the validation).
std::wstring ParseChessboardDefinition(TChessboard& position, const std::string& text);

// The text is a FEN that ParseFEN accepts (tried on a scratch position).
bool IsValidFEN(const std::string& fen);
// Decodes the text form of a position id into the 64-byte board; false when it is none.
bool BoardFromIdText(uint8_t* board, const std::string& text);
