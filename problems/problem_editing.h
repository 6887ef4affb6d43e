// Editing a problem's start position with whole-board transformations, and the views that relate the line
// shown on the board to the problem's stored variants; also the text of an analysed position as a new problem
// and the search for another problem of the collection with the same position.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "core/problem/chess_problem.h"
#include "problems/problem_file.h"

// The root board turned upside down with every piece changing colour; the description gets "B&Wh.swapped: "
// in front. An illegal result is kept (the validation only refreshes the derived fields).
void SwapColours(TChessProblem& problem);
// n from -7 to 7: every file moves by n (positive towards h), pieces shifted off are lost; 8: every rank one up;
// -8: every rank one down. Other values change nothing. The description stays.
void ShiftBoard(TChessProblem& problem, int n);
// A quarter turn clockwise as seen from White (a1 to a8, a8 to h8); the description counts the turns
// ("Rotated 90°: ", 180, 270, then the old description again).
void RotateBoard(TChessProblem& problem);

// The variant under the main-variant name of the user-interface language, or null.
const TVariant* FindMainVariant(const TChessProblem& problem);
// How many moves of the main variant agree with the line from the root to the position followed by the move
// list (whose records are taken from the last to the first); 0 without a main variant.
uint16_t MatchMainVariant(const TChessProblem& problem, const TChessboard& position, const TMoveList& moves);
// The largest such count over all variants, and the first variant (in name order) reaching it; 0 and nothing
// written without variants or when none matches.
uint16_t FindBestMatchingVariant(const TChessProblem& problem, const TChessboard& position, const TMoveList& moves,
                                 const TVariant*& best);
// The displayed position lies at the end of the main variant (and is not the root).
bool IsDisplayedAtMainVariantEnd(const TChessProblem& problem);

// Variant names by the position (on the displayed line) at which they part.
using TVariantBranchMap = std::map<const TChessboard*, std::set<std::wstring>>;
// Variant names by the move text of their next move.
using TVariantContinuationMap = std::map<std::string, std::set<std::wstring>>;
// At each position of the line up to the given position where variants part, reached receives the variants
// that reached it and leaving those that leave the line there; next lists the next moves of the variants that
// follow the whole line (kept only when there are at least two different ones).
void GetVariantContinuations(const TChessProblem& problem, const TChessboard& position, TVariantBranchMap& leaving,
                             TVariantBranchMap& reached, TVariantContinuationMap& next);

// The chessboard definition text of an analysed position as a new problem: the board, halfMoves played, plies
// left and the description "After m[*] move(s): ..."; empty on any failure.
std::wstring ProblemTextOfAnalysedPosition(const uint8_t* board, uint16_t halfMoves, uint16_t pliesLeft,
                                           const std::wstring& description);
// "%d. #%d %ls" of the first other problem (in number order) whose start board equals that of the problem under
// the number; empty when there is none.
std::wstring FindSamePositionText(TProblemCollection& collection, uint32_t number);
