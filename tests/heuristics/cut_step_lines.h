// Lines of moves for the cut-step tests, played with the real move maker.
#pragma once

#include <cstring>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "common/test_position.h"
#include "heuristics/cut_steps.h"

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

// Runs the step in both forms and then with its bit off: the forms agree, the reason word is the step's bit after a
// logged cut and untouched by the silent form, no probe is left undecided (unless `mayBeUndecided`), the bit off
// passes, and the record is as it was. Returns the silent form's outcome.
inline TCutStepOutcome RunCutStepBothForms(TCutStep step, TChessboard& position, uint32_t bit, const std::string& what,
                                           bool mayBeUndecided = false)
{
    TSearchState& state = position.m_pSearchContext->m_state;
    uint8_t before[sizeof(TChessboard)];
    std::memcpy(before, &position, sizeof before);
    bool undecided = false;
    state.m_nDoubtfulReason = 12345;
    const TCutStepOutcome silent = RunCutStep<false>(step, position, nullptr, undecided);
    EXPECT_EQ(12345, state.m_nDoubtfulReason) << what;
    const TCutStepOutcome logged = RunCutStep<true>(step, position, nullptr, undecided);
    EXPECT_EQ(silent, logged) << what;
    EXPECT_EQ(logged == TCutStepOutcome::Cut ? static_cast<int32_t>(bit) : 12345, state.m_nDoubtfulReason) << what;
    if (!mayBeUndecided) {
        EXPECT_FALSE(undecided) << what;
    }
    EXPECT_EQ(0, std::memcmp(before, &position, sizeof before)) << what;
    const uint32_t mask = position.m_dwSpecialHeuristics;
    position.m_dwSpecialHeuristics = mask & ~bit;
    EXPECT_EQ(TCutStepOutcome::Pass, RunCutStep<false>(step, position, nullptr, undecided)) << what << " (bit off)";
    position.m_dwSpecialHeuristics = mask;
    return silent;
}
