// The quick refutation search: a short search from the position after a Black reply (White to move) that tries
// to show quickly that the reply refutes White's move. It is optimistic for White at its horizon: a Black reply
// made below depth 2 is tested only for a mate in one and for the special-heuristic cut test, and otherwise counts
// as mated. A "no mate" is therefore strong (White cannot mate even so); a "mate" only makes the caller look again
// at a greater depth.
#pragma once

#include <cstdint>

struct TChessboard;

constexpr uint8_t QR_MATE = 0;     // White mates, or the line counts as mated at the horizon (also: stopped at Black)
constexpr uint8_t QR_DOUBTFUL = 1; // no mate found, but a special heuristic cut a line or the register knew only that
constexpr uint8_t QR_NO_MATE = 2;  // Black escapes (White has no legal move, or Black is stalemated)
constexpr uint8_t QR_STOPPED = 3;  // stopped or postponed, or a repetition of a position higher in the line

// White to move, probe depth d (plies; the Black node gets d - 1, and so on).
uint8_t QuickRefutationWhiteNode(TChessboard& position, uint16_t depth);
// Black to move.
uint8_t QuickRefutationBlackNode(TChessboard& position, uint16_t depth);

// Hands QuickRefutationWhiteNode to the probe loop of the predicates, which sit below this layer.
void InstallQuickRefutationHook();
