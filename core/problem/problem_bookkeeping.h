// Bookkeeping of a solve outside the problem object itself: the move statistics of a search level, which pick
// the move the Black's-defence search looks at first, and the smallest open counter of the root's first moves.
#pragma once

#include <cstdint>
#include <vector>

#include "core/problem/chess_problem.h"

// One move's figures in a level's statistics.
struct TMoveStatisticsItem {
    uint32_t m_dwMove = 0;   // the move as a 32-bit word (MoveToWord)
    int64_t m_qwNodes = 0;   // node count
    uint32_t m_dwCounter = 0;
    uint8_t m_byFlag = 0;
};

// The statistics a level search keeps. When it ends and the problem has no marked move yet, the node counts go
// into the problem's move-to-node-count map and one move is flagged with SetMoveFlag (flag 1): the first move
// whose flag byte is 0 unless a later one has more nodes, or, for a small node count (at most 32) beaten clearly
// by another move's counter (above 50 and more than three times the chosen move's counter), that move.
struct MoveStatistics {
    explicit MoveStatistics(TChessProblem* problem) : m_pProblem(problem) {}
    ~MoveStatistics();
    MoveStatistics(const MoveStatistics&) = delete;
    MoveStatistics& operator=(const MoveStatistics&) = delete;

    TChessProblem* m_pProblem;
    std::vector<TMoveStatisticsItem> m_items;
};

// Under the root's critical section: over the first moves still counting (state byte negative), the smallest
// first counter seen so far minus the move's second counter (when non-zero), as a byte; 255 when none counts.
uint8_t MinOpenMoveCount(TRootChessboard& root);
