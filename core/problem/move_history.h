// What the board's user-interface shell shares with the text routines: the displayed position and the
// per-problem history of the moves played on the board.
//
// Not yet complete: only the part the move-text routines use. The shell itself (drawing, redo, saving the
// history with the problem) comes with the user interface.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "core/rules/chessboard.h"
#include "core/rules/move_text.h"

// Problem id meaning "the problem currently shown".
constexpr uint32_t CURRENT_PROBLEM = 0xFFFFFFFF;

using TMoveHistory = std::vector<TMoveWithText>;
using TMoveHistoryMap = std::map<uint32_t, TMoveHistory>;

// The position shown on the board: the head of a chain linked by m_pParent back to the problem's start position.
// Null when nothing is shown. Set and read by the user-interface thread.
void SetDisplayedPosition(TChessboard* position);
TChessboard* GetDisplayedPosition();

// The id that CURRENT_PROBLEM stands for (default 0).
void SetCurrentHistoryProblem(uint32_t problemId);
uint32_t GetCurrentHistoryProblem();

// The process-wide map problem id -> moves played on the board. Every access takes the map's lock.
void AppendMoveHistoryEntry(const TMoveWithText& entry, uint32_t problemId);
TMoveHistory GetMoveHistory(uint32_t problemId);
// Removes the last entry when it holds the same move (from, to and promotion kind), else clears the whole list.
// The signature is that of the move callback of MakeMove (core/texts/play_move_texts.h).
void PopMoveHistoryEntry(uint32_t move, uint32_t problemId);
// The whole map, copied out and put back (saved and restored around a line of moves that may fail).
TMoveHistoryMap CopyMoveHistoryMap();
void RestoreMoveHistoryMap(const TMoveHistoryMap& saved);
