// Screening of a White candidate by the special heuristics: after a White-to-move node search has made a
// candidate and found that it repeats nothing, the position after it is held against the pruning heuristics of
// the mask before Black's replies are searched. The candidate either passes (the child may lose
// SH_SWEEPINGWHITEROOK from its mask or gain the lost-officer flag in its play flags) or is skipped; a skipped
// candidate is not searched and leaves the node's answer doubtful.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"

// The heuristics whose own tests the screening runs (the cut test below runs for any non-zero mask).
constexpr uint32_t SCREENING_HEURISTICS = 0x20808a6;

// Flag of the play flags (m_wStateFlags): Black took a White officer under SH_DONTLOSEANYFIGURES.
constexpr uint16_t SF_WHITE_OFFICER_LOST = 0x2000;

// What the screening decided, and (on a skip) which heuristic skipped the candidate (the doubtful reason).
struct TScreening {
    bool m_bPass = true;
    uint32_t m_dwCuttingBit = 0;
};

// node: White to move, before the candidate (pass byte 1 makes the screening run); child: the position after
// the candidate, made from node. Reads the child's mask and may change the child as told above.
TScreening ScreenWhiteCandidate(const TChessboard& node, TChessboard& child);

// Test 1, SH_SWEEPINGWHITEROOK (captured: what stood on the candidate's arrival square): true skips the
// candidate; a safe capture of a Black officer while the Black king has a flight clears the bit in the child.
bool ScreenSweepingRook(const TChessboard& node, TChessboard& child, uint8_t captured);

// The effective flight limit of the Black king for SH_ASSERTBLACKKINGSURROUNDED (before the exceptions of the
// flight count): the base by check state and material, plus one for a queen promotion and one for the capture of
// a Black officer. Exposed for the tests.
int AssertSurroundedFlightLimit(const TChessboard& node, const TChessboard& child);

// ---- The evaluator's cut test in the screening ----------------------------------------------------------------
// The special-heuristic cut test lives above the searches (heuristics/), so the screening reaches it through this
// pointer, installed at start-up; null: no cut test runs. Called on the child with no move; a verdict of 1 or 2
// skips the candidate.
using TScreeningCutTest = uint8_t (*)(TChessboard& position, TMove* move);
void SetScreeningCutTest(TScreeningCutTest test);

// ---- The candidate cuts of the special heuristics in the screening ------------------------------------------------
// The surround rule (test 2) and the tests after a marked Black reply (test 4) are the special-heuristic candidate
// cuts, which live above the searches; they reach the screening through these pointers, installed at start-up.
// A test answers true to skip the candidate; null leaves the screening's own reduced forms in force.
using TScreeningRuleTest = bool (*)(const TChessboard& node, TChessboard& child);
void SetScreeningSurroundTest(TScreeningRuleTest test);
void SetScreeningMarkedReplyTest(TScreeningRuleTest test);
