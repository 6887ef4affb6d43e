// Short-mate tests over Black's replies.
#include "heuristics/node_filter_helpers.h"

#include "search/search_skeleton.h"
#include "search/search_support.h"
#include "search/short_mate_tests.h"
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
    TMove replies[MOVE_BUFFER_SIZE];
    const uint8_t count = GenerateBlackReplyList(p, replies);
    const auto quietExempt = [&](const TMove& reply) {
        return exempt < 64 && reply.from == exempt && p.m_board[reply.to] == EMPTY;
    };
    return WalkBlackReplyListExcept(p, replies, count, quietExempt, [&](TChessboard& after, const TMove& reply) {
               return IsHarmlessPawnStep(after, p, reply) || HasWhiteMateWithinThreePlies(after);
           }).m_end == TReplyWalk::Complete;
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
    return DoAllBlackRepliesPass(
        p, [](TChessboard& after) { return after.m_wPliesLeft != 0 && HasWhiteMateInOneOrStrongMove(after); });
}
