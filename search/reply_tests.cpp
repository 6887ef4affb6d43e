#include "search/reply_tests.h"

#include "search/fixed_depth.h"
#include "search/leaf_mate_tests.h"
#include "search/mate_in_two.h"
#include "search/search_support.h"

namespace {

// White mates within 3 plies after a Black move (a copy limited to 3 plies when more are left).
bool HasShortMate(TChessboard& after)
{
    if (after.m_wPliesLeft == 0)
        return false;
    if (after.m_wPliesLeft <= 3)
        return after.m_wPliesLeft == 1 ? HasWhiteMateInOne(after) : HasWhiteMateInTwo(after);
    TChessboard& limited = *ChildSlot(after);
    limited = after;
    limited.m_pParent = after.m_pParent;
    limited.m_wPliesLeft = 3;
    return HasWhiteMateInTwo(limited);
}

template <bool Short>
bool OfficerMoveAvoidsMate(TChessboard& position)
{
    if (position.m_wPliesLeft < 2)
        return false;
    TChessboard& passed = CopyToChildSlot(position);
    if (!passed.MakeNullMoveAtWhiteKingIfNotInCheck())
        return false;
    TMove moves[MOVE_BUFFER_SIZE];
    for (uint8_t square = 0; square < 64; ++square) {
        if (passed.m_board[square] < BB)
            continue; // not a Black officer
        const uint8_t count = passed.GenerateBlackPieceMoves(square, moves);
        for (int i = 0; i < count; ++i) {
            TChessboard& after = CopyToChildSlot(passed);
            TMove move = moves[i];
            const uint8_t made = after.MakeBlackMove(&move, false);
            if (made == 0)
                continue;
            if (made & 0x80)
                return true;
            const bool mate = Short ? HasShortMate(after) : after.m_wPliesLeft >= 1 && HasWhiteMateInOne(after);
            if (!mate)
                return true;
        }
    }
    return false;
}

} // namespace

bool HasBlackOfficerMoveAvoidingMateInOne(TChessboard& position) { return OfficerMoveAvoidsMate<false>(position); }
bool HasBlackOfficerMoveAvoidingShortMate(TChessboard& position) { return OfficerMoveAvoidsMate<true>(position); }

bool HasBlackReplyAvoidingShortMate(TChessboard& position, uint16_t excludedMove)
{
    const uint8_t xFrom = static_cast<uint8_t>(excludedMove >> 8), xTo = static_cast<uint8_t>(excludedMove & 0xFF);
    TMove replies[MOVE_BUFFER_SIZE];
    const uint8_t count = GenerateBlackReplyList(position, replies);
    for (int i = 0; i < count; ++i) {
        if (replies[i].from == xFrom && replies[i].to == xTo)
            continue;
        TChessboard& after = CopyToChildSlot(position);
        TMove reply = replies[i];
        const uint8_t made = after.MakeBlackMove(&reply, false);
        if (made == 0)
            continue;
        if (made & 0x80)
            return true;
        if (after.m_wPliesLeft >= 1 && HasWhiteMateInOne(after))
            continue;
        if (after.m_wPliesLeft > 1 && HasShortMate(after))
            continue;
        if (reply.to != xTo)
            return true;
        if (after.m_wPliesLeft <= 1)
            return true;
        const bool avoids = after.m_wPliesLeft == 3 ? HasBlackOfficerMoveAvoidingMateInOne(after)
                                                    : HasBlackOfficerMoveAvoidingShortMate(after);
        if (avoids)
            return true;
    }
    return false;
}

bool CanWhiteMateOrPromoteSafely(TChessboard& position)
{
    if (position.m_wPliesLeft == 0)
        return false;
    if (HasWhiteMateInOne(position))
        return true;
    TMove moves[MOVE_BUFFER_SIZE];
    const uint8_t count = GenerateWhiteMoveList(position, moves);
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(position);
        TMove move = moves[i];
        if (child.MakeWhiteMove(&move) == 0)
            continue;
        if (move.PromotionKind() == KIND_QUEEN && IsPromotedQueenSafe(child, move.to))
            return true;
        if (position.m_wPliesLeft > 2 && AllBlackRepliesAllowMateOrSafePromotion(child))
            return true;
    }
    return false;
}

bool AllBlackRepliesAllowMateOrSafePromotion(TChessboard& position)
{
    TMove replies[MOVE_BUFFER_SIZE];
    const uint8_t count = GenerateBlackReplyList(position, replies);
    bool made = false;
    for (int i = 0; i < count; ++i) {
        TChessboard& after = CopyToChildSlot(position);
        TMove reply = replies[i];
        const uint8_t r = after.MakeBlackMove(&reply, false);
        if (r == 0)
            continue;
        if (r & 0x80)
            return false;
        made = true;
        if (!CanWhiteMateOrPromoteSafely(after))
            return false;
    }
    return made || IsBlackInCheck(position);
}
