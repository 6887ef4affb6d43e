// Brute-force mate oracle for the tests of the mate searches: plain minimax over the kernel's full move generator
// and the replay make-move routines (chess rules only). Slow, simple and independent of the leaf tests.
//
// Positions must live in a search context (the oracle makes moves into the next-ply slots) and have at least
// 2n - 1 plies left for a question about mate in n.
#pragma once

#include "core/rules/chessboard.h"
#include "core/rules/search_context.h"

namespace mate_oracle {

inline bool WhiteMatesIn(TChessboard& position, int moves);

// Black to move and in check by White (the attack is recomputed by a board scan, not read from the record).
inline bool IsBlackInCheck(const TChessboard& position)
{
    return position.IsSquareAttackedByWhiteScan(position.m_byBlackKingFile, position.m_byBlackKingRank);
}

// Black to move: Black is mated now, or Black has legal moves and every one leaves White a mate in `moves`
// (with moves = 0: Black is mated now). Stalemate is false.
inline bool BlackLosesWithin(TChessboard& position, int moves)
{
    TMove replies[TChessboard::MAX_GENERATED_MOVES];
    const int count = position.GenerateAllMoves(replies);
    TChessboard* slot = ChildSlot(position);
    bool anyLegal = false;
    for (int i = 0; i < count; ++i) {
        *slot = position;
        slot->m_pParent = &position;
        TMove reply = replies[i];
        if (slot->MakeBlackMoveForReplay(&reply, false) == 0)
            continue;
        anyLegal = true;
        if (moves == 0 || !WhiteMatesIn(*slot, moves))
            return false;
    }
    return anyLegal || IsBlackInCheck(position);
}

// White to move: some legal White move mates at once or leads to a position that Black loses within moves - 1.
inline bool WhiteMatesIn(TChessboard& position, int moves)
{
    if (moves <= 0)
        return false;
    TMove candidates[TChessboard::MAX_GENERATED_MOVES];
    const int count = position.GenerateAllMoves(candidates);
    TChessboard* slot = ChildSlot(position);
    for (int i = 0; i < count; ++i) {
        *slot = position;
        slot->m_pParent = &position;
        TMove move = candidates[i];
        if (slot->MakeWhiteMoveForReplay(&move) == 0)
            continue;
        if (BlackLosesWithin(*slot, moves - 1))
            return true;
    }
    return false;
}

// White to move: the move is legal and mates at once.
inline bool IsMatingMove(TChessboard& position, TMove move)
{
    TChessboard* slot = ChildSlot(position);
    *slot = position;
    slot->m_pParent = &position;
    return slot->MakeWhiteMoveForReplay(&move) != 0 && BlackLosesWithin(*slot, 0);
}

} // namespace mate_oracle
