#include "search/stored_results.h"

#include "core/rules/search_hooks.h"
#include "core/rules/special_heuristics.h"

#include "search/leaf_mate_tests.h"
#include "search/mate_in_two.h"
#include "search/search_skeleton.h"
#include "search/short_mate_tests.h"

namespace {

bool MayUseRegister(const TChessboard& position)
{
    const TSearchState& state = StateOf(position);
    return position.m_wPliesAtRoot > 9 &&
           (position.m_wPliesLeft >= 3 || (state.m_byQuickerMateNesting != 0 && state.m_wQuickerMateDepth > 0));
}

// The temporary register's verdict on the position after a reply: REG_MATE, REG_NOT_FOUND, or another answer.
uint8_t ProbeReply(TChessboard& after, uint16_t bound)
{
    TAggregatedTemporaryChessboardRegister* reg = ProblemRegister(after);
    if (reg == nullptr || !MayUseRegister(after) || !CanKeyRegisterByBoard(after))
        return REG_NOT_FOUND;
    TRegisterKeyMarker marker(after);
    return reg->Find(bound, after, after.m_dwSpecialHeuristics, after.m_dwHeurParams);
}

// The precalculated data of a reply whose position they may answer for (its flag): 1 a mate within the bound,
// 0 none, 255 the data cannot tell.
uint8_t JudgeByPrecalculatedData(TChessboard& after, uint16_t bound)
{
    if (!(after.m_shSetupFlags & SETUP_PRECALCULATED_DATA))
        return 255;
    const uint16_t plies = ReadPrecalculatedPlies(after, SearchHooks.m_pfnGetGlobalRegisterForSearch);
    if (plies == PRECALCULATED_PLIES_UNKNOWN)
        return 255;
    return JudgeStoredMateLength(static_cast<int16_t>(plies), bound);
}

// Not yet complete: the first-level FindForcedMate dispatchers come with FindForcedMate; nothing is proved yet.
uint8_t DispatchFindMateFirstLevelFFM(TChessboard&, uint8_t /*verifyHeuristics*/) { return 0; }

} // namespace

uint8_t JudgeStoredMateLength(int16_t plies, uint16_t bound)
{
    if (plies < 0)
        return 255; // a failed read of the data on disk proves nothing
    if (plies >= 1 && plies <= bound)
        return 1;
    return 0;
}

namespace {

// The walk of both forms: the registers always; the mate-in-three test and the precalculated data only when
// WithMateTests.
template <bool WithMateTests>
uint8_t JudgeBlackRepliesByStoredResults(TChessboard& position, uint16_t bound)
{
    const uint16_t e = bound != 0 ? bound : static_cast<uint16_t>(position.m_wPliesLeft - 1);
    bool allKnown = true;
    // The walk stops on a reply known to escape.
    const TReplyWalk walk = WalkBlackReplies(position, [&](TChessboard& after, const TMove&) {
        const uint8_t stored = ProbeReply(after, e);
        if (stored == REG_MATE)
            return true;
        if (stored != REG_NOT_FOUND)
            return false;
        if constexpr (WithMateTests) {
            if (e >= 3 && HasWhiteMateWithinThreePlies(after))
                return true;
            const uint8_t judged = JudgeByPrecalculatedData(after, e);
            if (judged == 1)
                return true;
            if (judged == 0)
                return false;
        }
        allKnown = false;
        return true;
    });
    if (walk.m_end != TReplyWalk::Complete)
        return KNOWN_ESCAPE;
    if (walk.m_bMade)
        return allKnown ? KNOWN_MATES : KNOWN_PARTLY;
    return IsBlackInCheck(position) ? KNOWN_MATES : KNOWN_ESCAPE;
}

} // namespace

uint8_t AreAllBlackRepliesKnownMates(TChessboard& position, uint16_t bound)
{
    return JudgeBlackRepliesByStoredResults<true>(position, bound);
}

uint8_t AreBlackRepliesMatedByRegisters(TChessboard& position, uint16_t bound)
{
    return JudgeBlackRepliesByStoredResults<false>(position, bound);
}

uint8_t ProbeStoredResult(TChessboard& position, uint16_t plies) { return ProbeReply(position, plies); }

TMove FindWhiteMoveMatingByStoredResults(TChessboard& position)
{
    const TMove none{};
    // With fewer than 3 plies left the replies' bound (plies left - 2) would be below 1.
    if (!MayUseRegister(position) || position.m_wPliesLeft < 3 ||
        (position.m_pParent != nullptr && !CanKeyRegisterByBoard(position)))
        return none;
    TMove moves[MOVE_BUFFER_SIZE];
    const uint8_t count = GenerateWhiteMoveList(position, moves);
    const uint16_t e = static_cast<uint16_t>(position.m_wPliesLeft - 2);
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(position);
        TMove move = moves[i];
        if (child.MakeWhiteMove(&move) == 0)
            continue;
        if (AreAllBlackRepliesKnownMates(child, e) == KNOWN_MATES)
            return moves[i];
    }
    return none;
}

uint8_t CountMarkedCandidateMoves(const TChessboard&, int count, const TMove* moves)
{
    uint8_t marked = 0;
    for (int i = 0; i < count; ++i)
        if ((moves[i].kind & MOVE_MARK_NODE_FILTER) && moves[i].extra != 0)
            ++marked;
    return marked;
}

uint8_t FirstLevelFFMVerifyMode(uint8_t ffmWithOtherHeuristics, bool initialEdgePass, bool runCycleTwice)
{
    if (ffmWithOtherHeuristics == 1 || initialEdgePass || runCycleTwice)
        return 1;
    return ffmWithOtherHeuristics == 0 ? 0 : 255;
}

uint8_t SelectFirstLevelFFMDispatcher(TChessboard& position)
{
    // Not yet complete: the initial-edge-pass and twice-run settings live with the heuristics' settings above
    // the search; until they are handed down, only FFMWithOtherHeuristics decides.
    const uint8_t mode = FirstLevelFFMVerifyMode(StateOf(position).m_byFFMWithOtherHeuristics, false, false);
    return DispatchFindMateFirstLevelFFM(position, mode);
}
