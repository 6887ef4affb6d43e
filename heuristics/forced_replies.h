// Black's only lasting reply and the short mate probes around it: the sea-snake detection follows a line of
// forced replies with them, the king-march analysis asks for White's short threats. Each plays its moves on the
// position's search context stack; without a context it gives the answer that settles nothing (false, 0).
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// Black to move: exactly one Black reply lasts (White has no mate in one after it, the short probe fails and the
// moved piece is not en prise); it goes to `out`. A reply that ends White's chances (255) answers false.
bool FindForcedBlackReply(TChessboard& position, TMove& out);
// The same for long problems: a lasting reply must also resist the 7-ply mate test and the mate by checks, with no
// en-prise test. 1 with exactly one lasting reply (in `out`); 0 on a 255 reply, two lasting replies or stalemate;
// 2 when every reply loses quickly or Black is mated.
uint8_t FindForcedBlackReplyDeep(TChessboard& position, TMove& out);
// Black to move, not in check: after a Black pass White mates in one (with one ply left) or in two.
bool DoesWhiteThreatenShortMate(TChessboard& position);
// With the piece on the square lifted and the special heuristics off, White mates in one (one ply left) or in
// two: 1 or 0. 255 when Black is in check or the piece shields the Black king from a White line piece; 0 when it
// shields the White king from a Black one. The position is unchanged.
uint8_t HasWhiteQuickMateWithoutPiece(TChessboard& position, uint8_t square);
// Black to move: some Black reply answers 255, is cut by the heuristic cut test or refuted by the quicker probe;
// run with the forced-mate heuristic off when it is on.
bool HasBlackReplyCutOrRefuted(TChessboard& position);
bool HasBlackReplyCutOrRefutedUnderMask(TChessboard& position);
