#include "solving/threat_search.h"

#include <algorithm>

#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "core/texts/displayed_board.h"
#include "core/rules/search_context.h"
#include "core/problem/settings.h"
#include "register/temporary_register.h"
#include "search/fixed_depth.h"
#include "search/leaf_mate_tests.h"
#include "search/mate_in_two.h"
#include "search/search_skeleton.h"

namespace {

// Black to move, after White's trial move: every legal reply (at least one) leaves a White mate within
// length - 1 plies.
bool AllRepliesAllowMate(TChessboard& afterWhite, uint16_t length)
{
    TMove replies[MOVE_BUFFER_SIZE];
    uint8_t count = GenerateBlackReplyList(afterWhite, replies);
    count = FilterLegalBlackMoves(afterWhite, replies, count);
    if (count == 0)
        return false;
    // The list holds legal replies only.
    const auto mates = [length](TChessboard& child, const TMove&) {
        if (length == 3)
            return HasWhiteMateInOne(child);
        if (length != 5)
            return HasWhiteMateInThree(child);
        if (child.m_wPliesLeft <= 1)
            return HasWhiteMateInOne(child);
        if (child.m_wPliesLeft <= 3)
            return HasWhiteMateInTwo(child);
        TChessboard& cut = *ChildSlot(child);
        cut = child;
        cut.m_wPliesLeft = 3;
        return HasWhiteMateInTwo(cut);
    };
    const TReplyWalk walk = WalkBlackReplyList<true>(afterWhite, replies, count, mates);
    return walk.m_end == TReplyWalk::Complete && walk.m_bMade;
}

uint32_t RootBucketCount(const TChessboard& position)
{
    const TChessProblem* problem = position.m_pProblem;
    const uint16_t plies = problem != nullptr && problem->m_pRoot != nullptr ? problem->m_pRoot->m_wPliesAtRoot
                                                                            : position.m_wPliesAtRoot;
    return RegisterBucketCount(plies, problem != nullptr ? problem->m_settings.m_dwTempRegisterBudgetMB
                                                         : Settings()->m_dwTempRegisterBudgetMB);
}

} // namespace

uint8_t FindWhiteMatesByLength(TChessboard& position, uint16_t depth, TThreatMap& threats)
{
    depth = std::min(depth, position.m_wPliesLeft);
    if (TAggregatedTemporaryChessboardRegister* reg = ProblemRegister(position); reg != nullptr)
        reg->SetBucketCount(RootBucketCount(position), true);
    TMove moves[MOVE_BUFFER_SIZE];
    const uint8_t count = GenerateWhiteMoveList(position, moves);
    for (uint16_t length = 1; length <= depth && length <= 7; length += 2) {
        uint8_t found = 0;
        for (int i = 0; i < count; ++i) {
            TChessboard& after = CopyToChildSlot(position);
            TMove move = moves[i];
            if (after.MakeWhiteMove(&move) == 0)
                continue;
            bool counts;
            if (length == 1)
                counts = IsBlackInCheck(after) && !after.HasBlackLegalEvasion();
            else
                counts = AllRepliesAllowMate(after, length);
            if (counts) {
                threats[length].push_back(TReplyRecord{moves[i], MoveTextFrom(position, moves[i])});
                ++found;
            }
        }
        if (found != 0)
            return found;
    }
    return 0;
}

uint8_t FindThreatsAfterBlackPass(TChessboard& position, uint16_t depth, TThreatMap& threats)
{
    if (position.m_wPliesLeft == 0 || IsBlackInCheck(position))
        return 0;
    while (depth > position.m_wPliesLeft && depth >= 2)
        depth = static_cast<uint16_t>(depth - 2);
    TChessboard& passed = CopyToChildSlot(position);
    passed.m_lastMove = BlackPassMove(position);
    passed.m_wPliesLeft = static_cast<uint16_t>(position.m_wPliesLeft - 1);
    StateOf(passed).m_byPlyMoveCount[passed.m_wPliesLeft] = 0;
    return FindWhiteMatesByLength(passed, depth, threats);
}

uint8_t FindThreats(TChessboard& position, const TMove& key, TThreatMap& threats)
{
    if (position.m_wPliesLeft <= 1 || position.m_pSearchContext == nullptr)
        return 0;
    TChessboard& after = CopyToChildSlot(position);
    TMove move = key;
    if (after.MakeWhiteMove(&move) == 0 || IsMate(after, false) != 0)
        return 0;
    return FindThreatsAfterBlackPass(after, 7, threats);
}
