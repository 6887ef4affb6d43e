// Problem sources pasted from the web pages of chess-problem databases and award lists: the database id, the
// authors, the year, the prize, the stipulation and the position are recognised line by line and put into the
// displayed position and its problem.
#pragma once

#include <cstdint>
#include <string>

#include "core/rules/chessboard.h"

struct TProblemSource {
    bool m_bFound = false;       // something was recognised
    std::string m_sFEN;          // a line that looks like a FEN placement
    std::wstring m_wsAuthors;    // joined by ", "
    int32_t m_nYear = 0;         // 0 none
    int16_t m_shPrize = 0;       // 1, 2 or 3; 0 none
    std::wstring m_wsIds;        // database ids joined by ", "
    int32_t m_nMoves = 0;        // the n of "#n"; 0 none
};

// Fills the record from the text; never fails on content. The position is not changed.
void ParseProblemSource(const TChessboard& position, TProblemSource& source, const std::wstring& text);
// Writes the record into the position and its problem: stipulation, description, prize tag, FEN. Throws
// std::string "Invalid stipulation: ..." for a number of moves the search cannot hold (nothing is changed then);
// false, with the position as it was, when the FEN is refused.
bool ApplyProblemSource(TChessboard& position, const TProblemSource& source);

// The database id of the first line ("P1234567", "Y12345", "M" + the text after the colon), or empty.
std::wstring SourceIdFromFirstLine(const std::wstring& line);
// "Albrecht: x" gives "A" + x, "PDB: x" gives x, "Meson: x" gives "M" + x; false (empty id) otherwise.
bool ShortSourceId(const std::wstring& line, std::wstring& id);
// The text after the first ":", blanks skipped, up to the next blank.
std::wstring TextAfterColon(const std::wstring& text);
// The index of the separator before the first year-like number at or after start; -1 when there is none.
int FindYear(const std::wstring& text, size_t start);
// Exactly 7 "/", one "K", one "k", and letters plus digit values making 64, up to the first other character.
bool LooksLikeFenPlacement(const std::wstring& text);
