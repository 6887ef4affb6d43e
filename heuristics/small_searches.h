// Small exact searches of the candidate trials and the position core: forced safe queen promotions and Black's
// replies that all allow a mate in one. Each plays its moves on the position's search context stack and leaves the
// position as it was; without a context it answers false.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// White to move: White mates, or makes a queen promotion that Black cannot take at once, within a few White moves
// whatever Black replies in between: four moves for CanWhiteForceSafeQueenPromotion, three for the form numbered
// 2, two for 3, and for 4 only a mate in one or a safe promotion at once. A position with one ply left looks only
// at its own move.
bool CanWhiteForceSafeQueenPromotion(TChessboard& position);
bool CanWhiteForceSafeQueenPromotion2(TChessboard& position);
bool CanWhiteForceSafeQueenPromotion3(TChessboard& position);
bool CanWhiteForceSafeQueenPromotion4(TChessboard& position);
// Black to move: every legal reply leaves the following White level true (DoAllBlackRepliesAllowQueenPromotion2
// is followed by CanWhiteForceSafeQueenPromotion2, and so on); a reply that ends White's chances answers false,
// Black mated true, Black stalemated false.
bool DoAllBlackRepliesAllowQueenPromotion2(TChessboard& position);
bool DoAllBlackRepliesAllowQueenPromotion3(TChessboard& position);
bool DoAllBlackRepliesAllowQueenPromotion4(TChessboard& position);

// Black to move: every legal reply allows a mate in one (a reply that ends White's chances: false); with no legal
// reply, whether Black is in check.
bool DoAllBlackRepliesAllowMateInOne(TChessboard& position);

// White to move: White mates within `moves` White moves by checks whose checking piece Black cannot take, never
// repeating a position of the line: with fewer than three moves a mate in one does; with one move left an
// uncapturable check is enough. Every legal Black reply must be answered; one that ends White's chances, or repeats
// a position, refutes the check.
bool HasWhiteMateByUncapturableChecks(TChessboard& position, int moves);


// White to move: a move of a White piece standing between a White line piece and the Black king gives double check
// and leaves the king fewer than three flights, also after each step it can make to a free square White did not
// attack before the move. False when White is in double check or has no queen, rook or bishop. With the tracked
// squares valid the lines are those of the tracked rooks (file or rank) and bishops and queen (diagonal); otherwise
// every line from the Black king to a White line piece behind one piece.
bool HasBoxingDoubleCheck(TChessboard& position);

// White to move: White mates in two (a move after which every legal Black reply allows a mate in one, or that
// mates). The first such move goes to the search state's mating move. From roots of 10 plies or more, with 3 plies
// or more left, the verdict (mate or no mate within 3 plies) is stored in the problem's register when no command
// or stop forbids it and the board alone tells castling and en passant.
bool FindWhiteMateInTwoStoringResult(TChessboard& position);
