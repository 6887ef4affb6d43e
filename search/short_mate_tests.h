// Short mate tests of the position-heuristics evaluator that consult the problem's temporary register on deep
// problems (plies at the root above 9): mate within 3 plies, by a forcing check within 3 plies, within 5 plies by
// a check at White's second move, by a short list of candidates; and whether every Black reply allows a mate.
//
// The three tests that answer a byte know doubtful escapes: a Black reply that avoids the mate without capturing
// is not taken as a refutation when SH_DONTLETFIGUREUNBLOCK's figure tests rule it out; the answer is then 2
// (doubtful) instead of 0. Without that heuristic (or without tracked figures) every escape refutes.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"

constexpr uint8_t SHORT_MATE_NONE = 0;
constexpr uint8_t SHORT_MATE_FOUND = 1;
constexpr uint8_t SHORT_MATE_DOUBTFUL = 2;

// White to move: mate within 3 plies (0, 1, 2). Probe: a stored mate within 3 plies answers 1; stores no-mate
// (3 plies) when the answer is 0.
uint8_t HasWhiteMateInTwoOrDoubtful(TChessboard& position);
// White to move: a check that leaves Black no legal reply, or a single reply (not a king move off the corners,
// not a capture) after which White mates in one. Probe as above; stores nothing.
uint8_t HasWhiteForcingCheckMateInTwoOrDoubtful(TChessboard& position);
// White to move (5 plies): as HasWhiteMateInTwoOrDoubtful, but a reply without a mate in one is still answered
// by a check leaving Black at most two replies, each allowing a mate in one. Probe: a stored mate within 5 plies
// answers 1; stores no-mate (3 plies) when the answer is 0.
uint8_t HasWhiteMateInThreeByCheckOrDoubtful(TChessboard& position);
// White to move: mate within 3 plies by a check, a king approach (kings less than 4 apart) or a capture of a
// piece near the Black king. Probe: stored mate within 3 plies true, stored no-mate of 3 or more false; stores
// mate (3 plies) when true.
bool HasWhiteMateInTwoByCandidates(TChessboard& position);
// White to move after Black's reply: White mates within 3 plies (the mate-in-one test at 1 ply; a copy limited to
// 3 plies with more left); false with no plies left.
bool HasWhiteMateWithinThreePlies(TChessboard& after);
// Black to move: every legal reply leaves White a mate (HasWhiteMateWithinThreePlies); no legal reply: true in
// check, false in stalemate.
bool AllBlackRepliesAllowMateWithinThree(TChessboard& position);

// Figure tests of SH_DONTLETFIGUREUNBLOCK (position after a Black reply, index of a tracked figure: its square
// now in m_byMovedBlackPieces, its listed square in the search state). The figure of a reply is the one standing
// on the reply's target square.
bool IsUnblockReplyRefutation(const TChessboard& position, int figure);
bool HasStrongerFigureNear(const TChessboard& position, int figure);
bool HasEqualOrStrongerFigureNear(const TChessboard& position, int figure);

// ---- Candidates of the forcing short mate tests ----------------------------------------------------------------
// White to move: the checking moves; with the kings less than 4 apart the king steps ending two squares from the
// Black king; then the captures of Black officers bearing on the Black king's area not listed yet. The array
// holds 2 * MOVE_BUFFER_SIZE moves. Returns the count.
int ListWhiteForcingCandidates(const TChessboard& position, TMove* candidates);
