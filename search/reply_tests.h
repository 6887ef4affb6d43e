// Black-reply tests of the per-square analyses: has Black a reply avoiding White's short mates, does every reply
// allow a mate in one or a safe queen promotion, and does every reply that matters allow a short mate with the
// White king put on a given square. (The single-iteration quicker-mate probe: search/zugzwang_triangles.h.)
// Moves are made copy-make into the next-ply slots; the position is as on entry afterwards.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"

// Black to move: a reply other than the excluded move (from square in the high byte, to square in the low byte)
// after which White has neither a mate in one nor (with 3 or more plies left) a mate within 3 plies, or after
// which White can no longer mate. A reply landing on the excluded move's target escapes only with 1 ply left after
// it or when, after a White pass, some Black officer move avoids the mate.
bool HasBlackReplyAvoidingShortMate(TChessboard& position, uint16_t excludedMove);

// Black to move: at least one legal reply, and after each White mates in one or wins by an uncapturable queen
// promotion (recursively down the plies left); no legal reply: true only in check.
bool AllBlackRepliesAllowMateOrSafePromotion(TChessboard& position);

// White to move: a mate in one, an uncapturable queen promotion, or (more than one ply left) a move after which
// every Black reply leaves White such a win.
bool CanWhiteMateOrPromoteSafely(TChessboard& position);

// White to move: after a White pass, some Black bishop, rook, queen or knight has a legal move after which White
// has no mate in one (AvoidingMateInOne) / no mate within 3 plies (AvoidingShortMate), or can no longer mate.
bool HasBlackOfficerMoveAvoidingMateInOne(TChessboard& position);
bool HasBlackOfficerMoveAvoidingShortMate(TChessboard& position);

struct TSeaSnakeSquares; // register/position_analysis_cache.h

// The White king put on (file, rank): does every Black reply that matters leave White a mate in one or a short
// mate found by the sea-snake follow-up tests? White to move: asked after a White pass. Replies of the sea-snake
// piece (its square from the record's first or pendulum square, or FindKeyPieceSquare) are not asked, nor
// Black king moves while the flanking White pawns are free, nor pawn moves unless the pawn could capture from
// its target while no Black officer can move. A reply answered 255 fails the test. A square off the board, one
// holding the Black king or one that Black attacks, and fewer than 2 plies left for Black, answer false; so
// does a stalemate. The position (king, removed piece, counters, mask and parameters) is as on entry
// afterwards. squareList and seaSnake are handed to the follow-up tests. With report set the answer is false
// and *out (when given) is set to 1 when the test holds.
bool AllBlackRepliesAllowMateWithWhiteKingOn(TChessboard& position, int file, int rank,
                                             const TSeaSnakeSquares& seaSnake, TSquareList* squareList, bool report,
                                             uint8_t* out = nullptr);
