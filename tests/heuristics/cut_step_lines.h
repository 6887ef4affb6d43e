// Lines of moves for the cut-step tests, played with the real move maker.
#pragma once

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "common/test_position.h"

// Plays the moves ("d5b4 b2b1q") one after the other from the root on the context's next slots (the side to move
// of each position moves); the last position gets `mask` or'ed into its special-heuristics mask.
inline TChessboard& PlayCutStepLine(TChessboard& root, const std::string& line, uint32_t mask)
{
    TChessboard* position = &root;
    std::istringstream moves(line);
    for (std::string t; moves >> t;) {
        uint8_t kind = 0;
        if (t.size() == 5)
            kind = t[4] == 'q' ? KIND_QUEEN : t[4] == 'r' ? KIND_ROOK : t[4] == 'b' ? KIND_BISHOP : KIND_KNIGHT;
        TMove move = MakeMove(Sq(t.substr(0, 2).c_str()), Sq(t.substr(2, 2).c_str()), kind);
        TChessboard* child = ChildSlot(*position);
        *child = *position;
        child->m_pParent = position;
        const uint8_t made = position->IsWhiteToMove() ? child->MakeWhiteMoveForReplay(&move)
                                                       : child->MakeBlackMoveForReplay(&move, false);
        EXPECT_NE(0, made) << line << " at " << t;
        position = child;
    }
    position->m_dwSpecialHeuristics |= mask;
    return *position;
}
