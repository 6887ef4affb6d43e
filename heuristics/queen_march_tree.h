// The queen's lines of a White king march: White's queen moves (and a pass) against every Black reply, recorded as
// a move tree. Moves are played on the position's search context stack; the position is left as it was.
#pragma once

#include <cstdint>

#include "core/predicates/move_tree.h"
#include "core/rules/chessboard.h"

// Within the plies (odd: White to move) White reaches the target board with White to move, mates, or takes the
// Black queen safely, answering every Black reply (replies that allow a mate within three plies, pawn moves far from
// the Black king and moves off the 8th rank in front of a White pawn need no answer). White plays only queen moves,
// and a pass when Black had a single reply and the queen stands safe (the king's lines then go on). On true `tree`
// holds the proof; on false it holds no node added by the call. False without a search context.
bool BuildQueenMarchTree(TChessboard& position, int plies, TMoveTree& tree, const uint8_t* target, int kingMove,
                         int singleReply);
