// The move tree of the king-march lines: one move per node and its continuations, held by value, so destroying a
// node destroys its subtree. A tree is an array of root nodes.
#pragma once

#include <vector>

#include "core/rules/move.h"

struct TMoveTreeNode {
    TMove m_move{};
    std::vector<TMoveTreeNode> m_children;
};

using TMoveTree = std::vector<TMoveTreeNode>;

// Appends a node with the move and no children; the reference is valid until the array grows again.
TMoveTreeNode& AddMoveTreeChild(TMoveTree& nodes, TMove move);
// Removes the first node with the move's from and to squares (the promotion byte is not compared), with its
// subtree; the later nodes move up keeping their order. A move that is not there changes nothing.
void RemoveMoveTreeChild(TMoveTree& nodes, TMove move);

class TChessboard;

// Replays the tree's lines from s on its stack slots and adds to the list, after every White move or pass that
// leaves Black out of check, each square (not yet listed, not the Black king's) that Black attacks with a piece
// other than a pawn or with a pawn within two squares of its king, or that such a piece can move to when the square
// is more than three squares from the Black king. s ends as it was. (king_march_squares.cpp)
void CollectKingMarchTreeSquares(TChessboard& s, const TMoveTree& nodes, TSquareList64& list);

// The king-march lines from the position within the plies (odd: White to move) that reach the target's board with
// White to move, added to `nodes`; false leaves no node added. (king_march_squares.cpp)
bool BuildKingMarchTree(TChessboard& position, int plies, TMoveTree& nodes, const TChessboard& target, int kingMove,
                        int singleReply);
