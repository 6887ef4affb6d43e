// The loops over trial moves shared by the heuristics' small searches: each move is made on the next slot of the
// position's search context stack (the position must have a context).
#pragma once

#include "core/rules/chessboard.h"
#include "core/rules/move.h"
#include "search/leaf_mate_tests.h"
#include "search/mate_in_two.h"
#include "search/search_support.h"

namespace trial_moves {

// Makes the listed White moves in order: true at the first legal one after which test(child, move) holds.
template <typename Test>
bool AnyLegalWhiteMove(TChessboard& p, const TMove* moves, int count, Test&& test)
{
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(p);
        TMove m = moves[i];
        if (child.MakeWhiteMove(&m) != 0 && test(child, moves[i]))
            return true;
    }
    return false;
}

// The same over White's moves (the evasions in check, else every White piece from a1 to h8).
template <typename Test>
bool AnyLegalWhiteMove(TChessboard& p, Test&& test)
{
    TMove moves[MOVE_BUFFER_SIZE];
    const int count = GenerateWhiteMoveList(p, moves);
    return AnyLegalWhiteMove(p, moves, count, test);
}

// Black's legal replies, each made on the next slot: false at a reply that ends White's chances or after which
// next(child) fails; with every legal reply passing true, with none whether Black is in check.
template <typename Next>
bool EveryLegalBlackReply(TChessboard& p, Next&& next)
{
    TMove moves[MOVE_BUFFER_SIZE];
    const int count = GenerateBlackReplyList(p, moves);
    bool legal = false;
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(p);
        TMove m = moves[i];
        const uint8_t made = child.MakeBlackMove(&m, false);
        if (made == 0)
            continue;
        if ((made & 0x80) != 0 || !next(child))
            return false;
        legal = true;
    }
    return legal || IsBlackInCheck(p);
}

// White to move: White mates within 3 plies (in one with one ply left, else in two on a copy cut to 3 plies).
inline bool MatesWithinThreePlies(TChessboard& p)
{
    if (p.m_wPliesLeft <= 1)
        return HasWhiteMateInOne(p);
    if (p.m_wPliesLeft <= 3)
        return HasWhiteMateInTwo(p);
    TChessboard& cut = CopyToChildSlot(p);
    cut.m_pParent = p.m_pParent;
    cut.m_wPliesLeft = 3;
    return HasWhiteMateInTwo(cut);
}

} // namespace trial_moves
