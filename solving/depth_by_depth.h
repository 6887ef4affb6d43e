// The search of the analysis of a displayed White-to-move position: the depths of the depth set in ascending
// order, first asking the temporary register for moves already known to mate (the quick pass), then running the
// solve entry once per depth (the full pass). The key moves come out ordered by mate length with a text that
// groups them by length.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/problem/chess_problem.h"
#include "core/rules/chessboard.h"
#include "core/rules/move.h"


// The found-move map orders moves by from square, to square and promotion kind.
using TFoundMoveMap = std::map<TMove, uint16_t, TMoveKeyLess>;
using TMoveTextMap = std::map<uint16_t, std::vector<std::wstring>>;

// Walks the depth set twice (quick pass unless quickPassOff, then the full pass) on the position (White to move),
// whose line starts at first. dialogRequest: the heuristics-dialog request at the start; setupFlags: the
// position's m_shSetupFlags as the caller left it. The found flag is set by any mate found (a refusal of the
// solve entry, such as missing required heuristics, is not one). The list receives the key moves, shortest
// mate first, and the text their grouping.
void SearchMateAtDepths(TChessProblem& problem, TChessboard& position, const TChessboard& first,
                        const std::set<uint16_t>& depths, uint8_t quickPassOff, bool dialogRequest,
                        int16_t setupFlags, bool& found, TMoveList& keys, std::wstring& text);

// A copy of the move text cut before the first "+" (else "x", else "="); unchanged without any.
std::wstring StripMoveMarks(const std::wstring& text);
// Removes the first text of the depth's group that equals the text once marks are stripped.
void RemoveMoveTextAtDepth(TMoveTextMap& map, const std::wstring& text, uint16_t depth);
// The groups in ascending depth joined by ", ", each group after the first introduced by " (#n) " (n the
// previous depth's moves; left out with noLabel) and " | ".
std::wstring JoinMoveTextsByDepth(const TMoveTextMap& map, bool noLabel);
// Empties the list and refills it from the map: by depth, then by from, to and promotion kind.
void SortMovesByMateLength(TMoveList& list, const TFoundMoveMap& map);

// The text of a quick-pass move: long notation, then "+" for a check with an evasion (a double check too), "x"
// and the quality words for a mate, nothing otherwise.
std::wstring QuickPassMoveText(TChessboard& position, const TMove& move);
