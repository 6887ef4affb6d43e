// The small forcing searches for a White material gain of the node filter and their static measures of Black's
// counter-chances. Gains are signed sums of material values; plies count down to 1, White moving at odd plies.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// White wins, within the plies, at least the threshold (Black's best counter-chance deducted) and leaves Black no
// bishop, rook, queen or knight.
bool CanWhiteWinRemainingBlackOfficers(TChessboard& position, int plies, int16_t threshold, int16_t gain);
// White forces a gain of at least the threshold within the plies; the first gain must be worth more than a pawn,
// after which the plain search (CanWhiteForceMaterialGain) goes on. An edge limit of 2 or more keeps the Black
// king's moves off the edge and lets the last ply win by a Black officer that falls cleanly; below 2 (-1 for none)
// both are off.
bool CanWhiteForceMaterialGainAtEdge(TChessboard& position, int plies, int16_t threshold, int16_t gain, int edge);
bool CanWhiteForceMaterialGain(TChessboard& position, int plies, int16_t threshold, int16_t gain, int edge);
// The most valuable White piece Black takes at once (0..10).
int BlackCounterThreatValue(const TChessboard& position);
// The best gain of a Black 2nd-rank pawn's promotion (a capture-promotion adds the piece taken).
int BlackPromotionThreatValue(TChessboard& position);
// The Black pawn's promotion from -> to: flag 1 with Black's gain (8 when the new queen survives), else {0, 0}.
struct TPromotionValue {
    uint8_t m_byFlag;
    int m_nValue;
};
TPromotionValue BlackPromotionMoveValue(TChessboard& position, int fromFile, int fromRank, int toFile, int toRank);
// Black to move: no Black move (king moves towards the edge left out) captures, gives up the last officer or
// leaves White without a clean win of an officer.
bool DoAllBlackRepliesLeaveOfficerToWin(TChessboard& position);
// White takes a Black officer safely, leaving no other White officer en prise.
bool CanWhiteWinBlackOfficerCleanly(TChessboard& position);
// After the White move (played on the board and undone), Black can take the White piece on the square: the king
// when it stands next to it undefended, another Black piece when the move gives no other check.
bool IsWhitePieceEnPriseAfterMove(TChessboard& position, uint8_t square, const TMove& move);

// ---- The position core's material search and White's immediate gain -----------------------------------------
// A test of the position reached by a material search.
using TPositionTest = bool (*)(TChessboard& position);
// White forces, within the plies (odd: White to move), a balance of at least 2 after which Black's best
// counter-chance (promotion or capture) still leaves 2 and the test holds for the position. A White promotion adds
// the new piece's value minus 2; Black's capture of a White pawn on the 7th rank costs 2, a Black promotion the new
// piece's value minus 1. False without a search context.
bool CanWhiteForceMaterialGainByTest(TChessboard& position, int plies, int16_t balance, TPositionTest test);
// The most valuable Black piece White takes at once (0..10), the mirror of BlackCounterThreatValue.
int GetWhiteImmediateCaptureGain(const TChessboard& position);
