// Texts of the problem's header line and of the FEN search in another file: the shortening of author names that
// makes a long description fit the header, and the scan of any text for FEN piece placements.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

// "John Ronald Tolkien" -> "J. R. Tolkien": before the surname (the last word of letters only, one inner hyphen
// allowed, beginning with an upper-case letter), each word of more than 2 letters that begins with an upper-case
// letter becomes its initial and ". ". Without a surname the text is unchanged.
std::wstring ShortenGivenNames(const std::wstring& text);
// The parts between commas up to the first part with a digit get their given names shortened; the rest stays.
std::wstring ShortenAuthorList(const std::wstring& text);
// The description as it fits the width (measure gives a text's width): unchanged when it fits, else with the
// author names shortened, else cut (never below 6 characters) with "..." at its end.
std::wstring FitProblemNameToWidth(const std::wstring& name, int width,
                                   const std::function<int(const std::wstring&)>& measure);

// The length of a FEN piece placement starting at text[0] (eight ranks of eight squares, exactly one king of
// each colour, followed by a blank, a tab, a line end or the end), or 0 when there is none.
size_t MatchPlacement(const std::string& text);

// The FEN placements of the lines, each checked against the known placements: found counts every placement, and
// missing receives the line of each one that is not known (a line once per missing placement).
void ScanForPlacements(const std::vector<std::string>& lines, const std::set<std::string>& known, size_t& found,
                       std::vector<std::string>& missing);
