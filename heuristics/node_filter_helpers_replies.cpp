// Short-mate tests over Black's replies.
#include "heuristics/node_filter_helpers.h"

#include "core/predicates/predicate_support.h"
#include "search/leaf_mate_tests.h"
#include "search/mate_in_two.h"
#include "search/search_support.h"
#include "search/stored_verdicts.h"

namespace {

bool IsOfficerCode(uint8_t code)
{
    const uint8_t kind = code & KIND_MASK;
    return kind == KIND_BISHOP || kind == KIND_ROOK || kind == KIND_QUEEN || kind == KIND_KNIGHT;
}

// The Black pawn on the square attacks a White officer.
bool PawnAttacksWhiteOfficer(const TChessboard& p, int file, int rank)
{
    for (int df = -1; df <= 1; df += 2) {
        const int f = file + df, r = rank - 1;
        if (IsOnBoard(f, r) && (p.m_board[Square(f, r)] & WHITE) != 0 && IsOfficerCode(p.m_board[Square(f, r)]))
            return true;
    }
    return false;
}

// A quiet Black pawn step with a White piece below it on its file that it does not threaten: such a reply does not
// count.
bool IsHarmlessPawnStep(const TChessboard& after, const TChessboard& before, const TMove& reply)
{
    if (reply.from == reply.to || before.m_board[reply.from] != BP || before.m_board[reply.to] != EMPTY
        || reply.PromotionKind() != 0)
        return false;
    for (int r = 0; r < RankOf(reply.to); ++r) {
        const uint8_t code = after.m_board[Square(FileOf(reply.to), r)];
        if ((code & WHITE) != 0)
            return !DoesMovedBlackPawnThreatenWhiteOfficer(after);
    }
    return false;
}

} // namespace

bool HasWhiteShortMateWithinThreePlies(TChessboard& p)
{
    if (p.m_wPliesLeft == 0)
        return false;
    if (p.m_wPliesLeft == 1)
        return HasWhiteMateInOne(p);
    if (p.m_wPliesLeft <= 3)
        return HasWhiteMateInTwo(p);
    TChessboard& copy = *ChildSlot(p);
    copy = p;
    copy.m_pParent = p.m_pParent;
    copy.m_wPliesLeft = 3;
    return HasWhiteMateInTwo(copy);
}

bool DoesMovedBlackPawnThreatenWhiteOfficer(const TChessboard& p)
{
    const TMove last = p.m_lastMove;
    if (last.to >= 64 || last.from == last.to || p.m_board[last.to] != BP)
        return false;
    const int f = FileOf(last.to), r = RankOf(last.to);
    if (PawnAttacksWhiteOfficer(p, f, r))
        return true;
    // Not yet complete: the White king's reach to the square in front is not weighed; the step is taken as free.
    return r > 1 && p.m_board[Square(f, r - 1)] == EMPTY && PawnAttacksWhiteOfficer(p, f, r - 1);
}

bool HasWhiteMateInOneOrStrongMove(TChessboard& p)
{
    // Not yet complete: the follow-up test of the strong quiet moves is not built; only the mate in one and the
    // safe queen promotion count.
    return HasWhiteMateInOneOrSafeQueenPromotion(p);
}

bool DoAllBlackRepliesAllowShortMateExcept(TChessboard& p, uint8_t exempt)
{
    TMove replies[predicates::MOVE_BUFFER];
    const int count = predicates::GenerateBlackTrialMoves(p, replies);
    for (int i = 0; i < count; ++i) {
        const TMove reply = replies[i];
        if (exempt < 64 && reply.from == exempt && p.m_board[reply.to] == EMPTY)
            continue;
        TChessboard& after = CopyToChildSlot(p);
        TMove made = reply;
        const uint8_t result = after.MakeBlackMove(&made, false);
        if (result == 0)
            continue;
        if (result == 255)
            return false;
        if (IsHarmlessPawnStep(after, p, reply))
            continue;
        if (!HasWhiteShortMateWithinThreePlies(after))
            return false;
    }
    return true;
}

bool DoAllBlackRepliesAllowShortMate(TChessboard& p, const uint8_t* pair)
{
    uint8_t exempt = 255;
    if (pair != nullptr)
        exempt = pair[0] < 64 && (p.m_board[pair[0]] & BLACK) != 0 ? pair[0] : pair[1];
    return DoAllBlackRepliesAllowShortMateExcept(p, exempt);
}

bool DoAllBlackRepliesAllowWhiteFollowUp(TChessboard& p)
{
    TMove replies[predicates::MOVE_BUFFER];
    const int count = predicates::GenerateBlackTrialMoves(p, replies);
    bool played = false;
    for (int i = 0; i < count; ++i) {
        TChessboard& after = CopyToChildSlot(p);
        TMove made = replies[i];
        const uint8_t result = after.MakeBlackMove(&made, false);
        if (result == 0)
            continue;
        if (result == 255 || after.m_wPliesLeft == 0 || !HasWhiteMateInOneOrStrongMove(after))
            return false;
        played = true;
    }
    return played || p.m_chBlackKingChecker >= 0;
}
