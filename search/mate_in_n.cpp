#include "search/mate_in_n.h"

#include <algorithm>
#include <cstring>

#include "core/rules/board_lines.h"
#include "core/rules/special_heuristics.h"
#include "platform/system.h"
#include "search/chain_tests.h"
#include "search/leaf_mate_tests.h"
#include "search/mate_in_two.h"
#include "search/node_search.h"
#include "search/quicker_mate.h"
#include "search/safe_moves.h"
#include "search/search_skeleton.h"

using board_lines::KingDistance;

namespace {

// Not yet complete: the FindForcedMate candidate builders (class 2 "check+excps", class 3 "threat #1" and the
// by-mode builders) come with the FindForcedMate subsystems. Until then the candidates are White's checking moves
// (the evasions in check), the core of every class; a mate found through them is a mate all the same.
uint8_t BuildCandidates(const TChessboard& position, TMove* moves)
{
    if (IsWhiteInCheck(position))
        return position.GenerateWhiteEvasions(moves);
    return position.GenerateWhiteCheckingMoves(moves);
}

// Stores "mate within min(plies left, bound)" (both widened by a used quicker-mate extension) for the position.
void StoreMate(TChessboard& position, uint16_t bound)
{
    const TSearchState& state = StateOf(position);
    const uint16_t extra = state.m_bQuickerMateBoundUsed ? static_cast<uint16_t>(2 * state.m_wQuickerMateDepth) : 0;
    if (position.m_wPliesAtRoot <= 9 || position.m_wPliesLeft < 3 || IsStoreForbidden(position) ||
        (position.m_pParent != nullptr && !CanKeyRegisterByBoard(position)))
        return;
    StoreVerdict(position, static_cast<uint16_t>(std::min<int>(position.m_wPliesLeft + extra, bound + extra)), true);
}

uint8_t Officers(const TChessboard& p, int side)
{
    return static_cast<uint8_t>(p.m_byPieceCount[PC_WHITE_QUEENS + side] + p.m_byPieceCount[PC_WHITE_ROOKS + side] +
                                p.m_byPieceCount[PC_WHITE_BISHOPS + side] + p.m_byPieceCount[PC_WHITE_KNIGHTS + side]);
}

// The second chance of a reply whose search failed (after: the position after the reply, White to move).
bool SecondChance(TChessboard& after, const TChessboard& candidate, const TChessboard& node)
{
    if (after.m_wPliesLeft <= 1)
        return false;
    const TMove& whiteMove = candidate.m_lastMove;
    const bool tookQueen = whiteMove.from != whiteMove.to && node.m_board[whiteMove.to] == BQ &&
                           after.m_byPieceCount[PC_BLACK_QUEENS] == 0;
    if (!tookQueen && !LastCaptureLeavesBlackBlocked(candidate))
        return false;
    if (after.m_byPieceCount[PC_WHITE_QUEENS] + after.m_byPieceCount[PC_WHITE_ROOKS] == 0)
        return false;
    const int kings =
        KingDistance(after.m_byWhiteKingFile, after.m_byWhiteKingRank, after.m_byBlackKingFile, after.m_byBlackKingRank);
    if (Officers(after, 0) + (kings <= 3 ? 1 : 0) < 3)
        return false;
    const uint8_t black = Officers(after, 1);
    if (!(black == 0 || (black == 1 && !CanBlackOfficerMove(after))))
        return false;
    after.m_dwSpecialHeuristics &= ~static_cast<uint32_t>(SH_FINDFORCEDMATE);
    if (after.m_byPieceCount[PC_WHITE_QUEENS] + after.m_byPieceCount[PC_WHITE_ROOKS] >= 2 && node.m_wPliesLeft > 13)
        after.m_dwSpecialHeuristics |= SH_SKIPWORSTWHITEMOVES;
    after.m_dwHeurParams = after.ComputeHeurParams();
    if (SearchMateNode(after, 1) == NR_MATE)
        return true;
    constexpr uint32_t CONFINING = SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE | SH_ASSERTBLACKKINGSURROUNDED;
    if (!(after.m_dwSpecialHeuristics & CONFINING))
        return false;
    after.m_dwSpecialHeuristics &= ~CONFINING;
    after.m_dwSpecialHeuristics |= SH_DONTLETPROMOTEDFIGUREMOVE | SH_SAVEQUEENROOK;
    // The first Black officer from a1 up is watched by SH_DONTLETFIGUREUNBLOCK (which the add switches on).
    uint8_t added = 255;
    if (black != 0)
        for (uint8_t square = 0; square < 64 && added == 255; ++square)
            if (const uint8_t code = after.m_board[square]; (code & BLACK) && (code & KIND_MASK) != KIND_KING &&
                                                             (code & KIND_MASK) != KIND_PAWN) {
                added = after.AddMovedPieceSquare(square);
                break;
            }
    after.m_dwHeurParams = after.ComputeHeurParams();
    const bool mate = SearchMateNode(after, 1) == NR_MATE;
    if (added != 255)
        after.RemoveMovedPieceEntry(added, nullptr);
    return mate;
}

// A postponement addressed below this node is consumed: its deferred command goes back into the slot. True when
// it was consumed: the answer for the reply just searched may rest on the abandoned subtree.
bool ConsumePostponementBelow(const TChessboard& node)
{
    TChessProblem* problem = node.m_pProblem;
    if (problem == nullptr || PendingCommand(*problem) != CMD_POSTPONE)
        return false;
    const int16_t target = PendingCommandThread(*problem);
    const bool addressed = target == CMD_ALL_THREADS || target == StateOf(node).m_shThreadId ||
                           node.IsSchedulerThreadInSubtree(target);
    if (!addressed || problem->m_wPostponePlies >= node.m_wPliesLeft)
        return false;
    problem->SetCommandUnlessStopping(problem->m_bySavedCommand, problem->m_shSavedCommandThread);
    return true; // refused only for a stop, which the search leaves for
}

} // namespace

template <bool Retry>
uint8_t SearchMateInNImpl(TChessboard& position, uint16_t n)
{
    TSearchState& state = StateOf(position);
    const uint16_t plies = position.m_wPliesLeft;
    const uint16_t bound = static_cast<uint16_t>(2 * n - 1);
    TMove candidates[MOVE_BUFFER_SIZE];
    uint8_t count = 0;
    const int taken = TakeHandedOverMoves(state, candidates);
    const bool handedOver = taken >= 0;
    if (handedOver)
        count = static_cast<uint8_t>(taken);

    // 2. Short cuts.
    if (plies <= 3 || bound <= 3) {
        const uint16_t depth = std::min(bound, plies);
        if (depth != 3)
            return HasWhiteMateInOne(position) ? 1 : 0;
        if (HasWhiteMateInOne(position))
            return 1;
        if (plies <= 3)
            return HasWhiteMateInTwo(position) ? 1 : 0;
        TChessboard& copy = *ChildSlot(position);
        copy = position;
        copy.m_wPliesLeft = 3;
        copy.m_pParent = position.m_pParent;
        return HasWhiteMateInTwo(copy) ? 1 : 0;
    }

    // 3. Root repetitions (they pick the builders' class, see BuildCandidates).
    // 4. Progress.
    const int played = position.m_wPliesAtRoot - plies;
    if ((plies & 31) == 11 && (plies == 11 || played >= 11)) {
        ReportSearchProgress(position);
    }

    // 5. Quicker-mate pre-test without SH_FINDFORCEDMATE.
    {
        TSpecialHeuristicsGuard heuristics(position);
        heuristics.Set(heuristics.SavedMask() & ~static_cast<uint32_t>(SH_FINDFORCEDMATE));
        bool found;
        uint16_t cap;
        if (bound <= 15) {
            cap = std::min<uint16_t>(std::min<uint16_t>(static_cast<uint16_t>(bound - 2), plies), 11);
            found = LookForQuickerMateByKind(position, static_cast<int16_t>(cap));
        } else if (plies == 11) {
            cap = 11;
            found = LookForQuickerMateUpTo11(position);
        } else {
            cap = std::min<uint16_t>(7, plies);
            found = LookForQuickerMateUpTo7(position);
        }
        heuristics.Restore();
        if (found) {
            // The drivers' zugzwang-triangle try (only on nodes with more than 20 plies left) proves its mate
            // with a search of the node's full plies, not within the cap.
            StoreMate(position, plies > 20 ? plies : cap);
            return 1;
        }
    }

    // 6. Checking loop, 7. candidates, 8. node filter.
    const bool loop = !Retry && IsCheckingLoopRepetition(position, 8);
    if (!handedOver)
        count = BuildCandidates(position, candidates);
    if (std::min(bound, plies) >= 13) {
        const TFilterResult filtered = FilterWhiteCandidates(position, count, candidates, false);
        if (filtered.m_bSolved)
            return 1;
        count = filtered.m_byCount;
    }
    EnterPlyList(position, candidates, count);
    if (count == 0)
        return 0;

    TMove replies[MOVE_BUFFER_SIZE];
    for (int i = 0; i < count; ++i) {
        if (CommandForThread(position) != CMD_RUN || state.m_byStopLevel.load(std::memory_order_relaxed) != 0) {
            const TPollOutcome outcome = PollCommandSlot(position, TPollKind::MateInN, candidates, count, i);
            if (outcome == TPollOutcome::Return0)
                return 0;
            if (outcome == TPollOutcome::Return1)
                return 1;
        }
        TChessboard& child = CopyToChildSlot(position);
        TMove move = candidates[i];
        if (child.MakeWhiteMove(&move) == 0)
            continue;
        EnterPlyIndex(position, i);
        if (RepeatsEarlierPosition(child))
            continue;
        uint8_t replyCount;
        if (IsBlackInCheck(child)) {
            if (!child.HasBlackLegalEvasion()) {
                StoreMate(position, bound);
                return 1;
            }
            replyCount = child.GenerateBlackEvasions(replies);
        } else {
            replyCount = GenerateBlackReplyList(child, replies);
        }
        int ordered = replyCount;
        if (replyCount >= 2 && plies >= 4)
            ordered = OrderBlackReplies(child, replyCount, replies);
        if (ordered < 0)
            continue;
        EnterPlyList(child, replies, ordered);
        bool failed = false, played = false, again = false;
        for (int k = 0; k < ordered && !failed; ++k) {
            TChessboard& after = CopyToChildSlot(child);
            TMove reply = replies[k];
            const uint8_t made = after.MakeBlackMove(&reply, false);
            if (made == 0)
                continue;
            if (made & 0x80) {
                failed = true;
                break;
            }
            played = true;
            EnterPlyIndex(child, k);
            if (RepeatsEarlierPosition(after)) {
                failed = true;
                break;
            }
            uint8_t answer = SearchMateInNImpl<Retry>(after, static_cast<uint16_t>(n - 1));
            if (answer == 0 && loop) {
                const uint8_t mode = state.m_byFFMMode;
                state.m_byFFMMode = 3;
                after.m_dwHeurParams = after.ComputeHeurParams();
                answer = SearchMateInNImpl<true>(after, static_cast<uint16_t>(n - 1));
                state.m_byFFMMode = mode;
            }
            const bool refuted = answer != 0 || SecondChance(after, child, position);
            // A postponement consumed here may have cut the reply's search (a node one ply below the level answers
            // 1): the reply is searched again. So it is when the answer came back marked as given because of a
            // postponement that another thread has carried out meanwhile.
            if (MustLeave(position))
                return 0;
            const bool interrupted = TakePostponeInterrupted(position);
            if (ConsumePostponementBelow(position)) {
                --k;
                continue;
            }
            if (interrupted) {
                // Still pending for this node's level or above: the candidates' poll carries it out (the
                // candidate is searched again or placed later) or this node leaves, marked.
                if (CommandForThread(position) == CMD_POSTPONE) {
                    const TPollOutcome outcome =
                        PollAfterInterruptedMove(position, TPollKind::MateInN, candidates, count, i);
                    if (outcome == TPollOutcome::Return0)
                        return 0;
                    if (outcome == TPollOutcome::Return1)
                        return 1;
                    again = true;
                    break;
                }
                --k;
                continue;
            }
            if (!refuted)
                failed = true;
        }
        if (again) {
            --i; // the candidate now at i (the same one, or the next when the placement moved it)
            continue;
        }
        if (failed || (!IsBlackInCheck(child) && !played))
            continue;
        StoreMate(position, bound);
        return 1;
    }
    return 0;
}

template uint8_t SearchMateInNImpl<false>(TChessboard&, uint16_t);
template uint8_t SearchMateInNImpl<true>(TChessboard&, uint16_t);
