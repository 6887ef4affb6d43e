#include "search/search_support.h"

#include <cstring>

#include "core/problem/chess_problem.h"
#include "core/problem/settings.h"
#include "core/rules/move_text.h"
#include "core/texts/text_utils.h"
#include "platform/sync.h"
#include "platform/system.h"
#include "register/register_combined_map.h"
#include "register/shared_lock.h"
#include "register/temporary_register.h"
#include "search/mate_in_two.h"

TReplyOrderingHooks ReplyOrderingHooks;

namespace {

// The calling thread's node batch (see CountNode): the problem it counts for, the nodes not yet added to it (less
// than zero when a restored mark took back nodes already added) and the thread's running total.
struct TNodeBatch {
    TChessProblem* m_pProblem = nullptr;
    int64_t m_nPending = 0;
    uint64_t m_qwTotal = 0;
};
thread_local TNodeBatch t_nodeBatch;

// The batch of the problem: a batch of another problem was added to its count when that thread's job ended.
TNodeBatch& NodeBatchFor(TChessProblem& problem)
{
    TNodeBatch& batch = t_nodeBatch;
    if (batch.m_pProblem != &problem) {
        batch.m_pProblem = &problem;
        batch.m_nPending = 0;
    }
    return batch;
}

} // namespace

void CountNodeInBatch(TChessProblem& problem)
{
    TNodeBatch& batch = NodeBatchFor(problem);
    ++batch.m_qwTotal;
    if (++batch.m_nPending >= NODE_COUNT_BATCH)
        FlushNodeCount();
}

uint64_t NodeCountMark(const TChessboard& position)
{
    if (position.m_pProblem == nullptr)
        return 0;
    if (CountsNodesInBatch(position))
        return NodeBatchFor(*position.m_pProblem).m_qwTotal;
    return position.m_pProblem->m_nNodeCount.load(std::memory_order_relaxed);
}

void RestoreNodeCount(const TChessboard& position, uint64_t mark)
{
    if (position.m_pProblem == nullptr)
        return;
    if (CountsNodesInBatch(position)) {
        TNodeBatch& batch = NodeBatchFor(*position.m_pProblem);
        batch.m_nPending -= static_cast<int64_t>(batch.m_qwTotal - mark);
        batch.m_qwTotal = mark;
        return;
    }
    position.m_pProblem->m_nNodeCount.store(mark, std::memory_order_relaxed); // a plain count
}

void FlushNodeCount()
{
    TNodeBatch& batch = t_nodeBatch;
    if (batch.m_pProblem != nullptr && batch.m_nPending != 0)
        batch.m_pProblem->m_nNodeCount.fetch_add(static_cast<uint64_t>(batch.m_nPending), std::memory_order_relaxed);
    batch.m_nPending = 0;
}

namespace {

// The command slot's spin byte, held for a few instructions.
class TCommandSlotGuard {
public:
    explicit TCommandSlotGuard(TChessProblem& problem) : m_problem(problem)
    {
        while (ExchangeByte(m_problem.m_byCommandLock, 1) != 0)
            YieldTimeSlice();
    }
    ~TCommandSlotGuard() { ExchangeByte(m_problem.m_byCommandLock, 0); }
    TCommandSlotGuard(const TCommandSlotGuard&) = delete;
    TCommandSlotGuard& operator=(const TCommandSlotGuard&) = delete;

private:
    TChessProblem& m_problem;
};

bool IsAddressedTo(int16_t target, const TSearchState& state)
{
    return target == CMD_ALL_THREADS || target == state.m_shThreadId;
}

bool StopLevelReached(const TChessboard& position)
{
    return StateOf(position).m_byStopLevel.load(std::memory_order_relaxed) >= 2;
}

// Under the spin byte: refused while a stop is pending, else the command and its thread are stored.
bool SetCommandUnlessStopping(TChessProblem& problem, uint8_t command, int16_t thread)
{
    {
        TCommandSlotGuard guard(problem);
        if (problem.m_byCommand.load(std::memory_order_relaxed) > CMD_POSTPONE)
            return false;
        problem.m_shCommandThread.store(thread, std::memory_order_relaxed);
        problem.m_byCommand.store(command, std::memory_order_relaxed);
    }
    SignalStateChange();
    return true;
}

// The move at index from goes to the place the postponement asks for: placement 1 swaps it with the next move,
// any other non-zero placement moves it to the end with the moves behind it moving up.
void PlacePostponedMove(TMove* list, int count, int from, uint8_t placement)
{
    if (from + 1 >= count)
        return;
    if (placement == 1) {
        const TMove moved = list[from];
        list[from] = list[from + 1];
        list[from + 1] = moved;
        return;
    }
    const TMove moved = list[from];
    std::memmove(&list[from], &list[from + 1], sizeof(TMove) * static_cast<size_t>(count - from - 1));
    list[count - 1] = moved;
}

} // namespace

uint8_t CommandForThread(const TChessboard& position)
{
    if (position.m_pProblem == nullptr)
        return CMD_RUN;
    const TChessProblem& problem = *position.m_pProblem;
    const uint8_t command = PendingCommand(problem);
    if (command == CMD_RUN)
        return CMD_RUN;
    return IsAddressedTo(PendingCommandThread(problem), StateOf(position)) ? command : CMD_RUN;
}

bool ConfirmCommandForThread(const TChessboard& position, uint8_t minCommand)
{
    if (position.m_pProblem == nullptr)
        return false;
    TChessProblem& problem = *position.m_pProblem;
    TCommandSlotGuard guard(problem);
    return problem.m_byCommand.load(std::memory_order_relaxed) >= minCommand &&
           IsAddressedTo(problem.m_shCommandThread.load(std::memory_order_relaxed), StateOf(position));
}

bool MustLeave(const TChessboard& position)
{
    if (StopLevelReached(position))
        return true;
    return CommandForThread(position) >= CMD_STOP && ConfirmCommandForThread(position, CMD_STOP);
}

TPollOutcome PollCommandSlot(TChessboard& position, TPollKind kind, TMove* list, int count, int& k, bool* incomplete,
                             bool* postponed)
{
    for (;;) {
        if (StopLevelReached(position))
            return TPollOutcome::Return0;
        const uint8_t command = CommandForThread(position);
        if (command == CMD_RUN)
            return TPollOutcome::Go;
        if (command >= CMD_STOP) {
            if (ConfirmCommandForThread(position, CMD_STOP))
                return TPollOutcome::Return0;
            continue;
        }
        if (command == CMD_POSTPONE) {
            TChessProblem& problem = *position.m_pProblem;
            uint8_t placement = 0, resume = 1;
            uint16_t level = 0;
            uint8_t deferred = CMD_RUN;
            int16_t deferredThread = CMD_ALL_THREADS;
            TMove target{};
            {
                TCommandSlotGuard guard(problem);
                if (problem.m_byCommand.load(std::memory_order_relaxed) != CMD_POSTPONE ||
                    !IsAddressedTo(problem.m_shCommandThread.load(std::memory_order_relaxed), StateOf(position)))
                    continue;
                level = problem.m_wPostponePlies;
                placement = problem.m_byPostponeMode;
                resume = problem.m_nPostponeContinue;
                target = problem.m_PostponeTargetMove;
                deferred = problem.m_bySavedCommand;
                deferredThread = problem.m_shSavedCommandThread;
            }
            const uint16_t plies = position.m_wPliesLeft;
            if (plies < level) {
                // An answer without a proof: the search that takes it sees the mark.
                MarkPostponeInterrupted(position);
                if (kind != TPollKind::Replies && level - plies == 1)
                    return TPollOutcome::Return1;
                return TPollOutcome::Return0;
            }
            // The move before k may rest on the subtree just abandoned (a White node one ply below the level
            // answers 1 there). The reply loop searches it again: moved behind the next reply when the
            // placement asks for it and one follows, else in place (placement 0, or the last reply, polled
            // after the batch with k = count). The other searches move it later when the placement asks for
            // it; a move left where it was counts as not searched.
            bool placed = false;
            if (kind == TPollKind::Replies) {
                if (k > 0) {
                    if (placement != 0 && k < count)
                        PlacePostponedMove(list, count, k - 1, placement);
                    --k;
                    EnterPlyList(position, list, count);
                }
                placed = true;
            } else if (placement != 0 && k > 0) {
                PlacePostponedMove(list, count, k - 1, placement);
                --k;
                EnterPlyList(position, list, count);
                placed = true;
            }
            const int resumeFrom = k;
            while (!SetCommandUnlessStopping(problem, deferred, deferredThread)) {
                if (MustLeave(position))
                    return TPollOutcome::Return0;
                YieldTimeSlice();
            }
            if (postponed != nullptr)
                *postponed = true;
            if (kind == TPollKind::Node) {
                if (resume == 0) {
                    for (int i = k + 1; i < count; ++i)
                        if (IsSameMove(list[i], target)) {
                            k = i;
                            break;
                        }
                } else if (resume >= 2) {
                    k += resume - 1;
                    if (k > count - 1)
                        k = count - 1;
                }
            }
            if (incomplete != nullptr && (!placed || k != resumeFrom))
                *incomplete = true;
            return TPollOutcome::Go;
        }
        SleepMilliseconds(100); // a pause
    }
}

TPollOutcome PollAfterInterruptedMove(TChessboard& position, TPollKind kind, TMove* list, int count, int& k,
                                      bool* incomplete)
{
    int next = k + 1;
    bool skipped = false, postponed = false;
    const TPollOutcome outcome = PollCommandSlot(position, kind, list, count, next, &skipped, &postponed);
    if (outcome != TPollOutcome::Go)
        return outcome;
    // Carried out elsewhere (nothing pending here), or carried out here with the move left in place: the same
    // move again.
    if (!postponed || next == k + 1)
        return TPollOutcome::Go;
    if (skipped && incomplete != nullptr)
        *incomplete = true;
    k = next;
    return TPollOutcome::Go;
}

bool CanKeyRegisterByBoard(const TChessboard& position) { return IsRegisterKeySafe(position); }

bool IsStoreForbidden(const TChessboard& position)
{
    const TSearchState& state = StateOf(position);
    if (state.m_bPostponeInterrupted != 0 || CommandForThread(position) >= CMD_POSTPONE)
        return true;
    return state.m_byStopLevel.load(std::memory_order_relaxed) >= 2 ||
           state.m_byCancelCount.load(std::memory_order_relaxed) != 0;
}

uint8_t ProbeMainTable(TChessboard& position, uint16_t matePlies, uint16_t noMatePlies)
{
    TAggregatedTemporaryChessboardRegister* reg = ProblemRegister(position);
    if (reg == nullptr)
        return REG_NOT_FOUND;
    TRegisterKeyMarker marker(position);
    const uint32_t hash = PositionHash(position.m_board);
    uint16_t mate = 0, noMate = 0;
    {
        TBucketReadGuard guard(reg->m_tableLocks, hash);
        if (!reg->m_map.HasBuckets())
            return REG_NOT_FOUND;
        const TTempRegisterItem* item = reg->m_map.Lookup(position.m_board, hash);
        if (item == nullptr)
            return REG_NOT_FOUND;
        mate = item->m_wFirst;
        noMate = item->m_wSecond;
    }
    if (mate >= 1 && mate <= matePlies)
        return REG_MATE;
    if (noMate >= noMatePlies)
        return REG_NO_MATE;
    return REG_NOT_FOUND;
}

void StoreVerdict(TChessboard& position, uint16_t plies, bool mate)
{
    TAggregatedTemporaryChessboardRegister* reg = ProblemRegister(position);
    if (reg == nullptr)
        return;
    TRegisterKeyMarker marker(position);
    const uint32_t capacity = reg->GetCapacity();
    if (reg->GetTableCount() >= capacity) {
        if (capacity == 0)
            return;
        reg->EmptySomeDataWhenRegisterFull(false);
        if (reg->GetTableCount() >= reg->GetCapacity())
            return;
    }
    reg->Insert(plies, position, mate);
}

uint32_t RootRegisterBucketCount(uint16_t rootPlies, uint32_t memRatio)
{
    uint64_t budgetMB = 0;
    TPhysicalMemoryStatus memory;
    if (rootPlies >= 23 && GetPhysicalMemoryStatus(memory))
        budgetMB = memory.m_qwTotalBytes / (1024 * 1024) * memRatio / 100;
    return RegisterBucketCount(rootPlies, budgetMB);
}

void StoreDoubtful(TChessboard& position, uint16_t plies)
{
    TAggregatedTemporaryChessboardRegister* reg = ProblemRegister(position);
    if (reg == nullptr)
        return;
    TRegisterKeyMarker marker(position);
    reg->InsertDoubtful(plies, position, position.m_dwSpecialHeuristics, position.m_dwHeurParams);
}

namespace {

// Every piece's moves of one side into a list of MOVE_BUFFER_SIZE moves whose count is one byte. A piece adds at
// most 27 moves, so the array always has room for the piece after a count of 255; a count beyond 255 cannot be
// held and is an error, never a shortened list.
template <bool White>
int GenerateSideList(const TChessboard& position, TMove* moves)
{
    static_assert(MAX_MOVE_LIST_COUNT + 32 <= MOVE_BUFFER_SIZE);
    int count = 0;
    for (uint8_t square = 0; square < 64; ++square) {
        if ((position.m_board[square] & (White ? WHITE : BLACK)) == 0)
            continue;
        count += White ? position.GenerateWhitePieceMoves(square, moves + count)
                       : position.GenerateBlackPieceMoves(square, moves + count);
        if (count > MAX_MOVE_LIST_COUNT)
            throw ChessException(TOO_MANY_MOVES_MESSAGE);
    }
    return count;
}

} // namespace

uint8_t GenerateWhiteMoveList(const TChessboard& position, TMove* moves)
{
    if (IsWhiteInCheck(position))
        return position.GenerateWhiteEvasions(moves);
    return static_cast<uint8_t>(GenerateSideList<true>(position, moves));
}

uint8_t GenerateBlackReplyList(const TChessboard& position, TMove* moves)
{
    if (IsBlackInCheck(position))
        return position.GenerateBlackEvasions(moves);
    int count = GenerateSideList<false>(position, moves);
    if (MoveRestrictionMode(position) != 0) {
        if (count == MAX_MOVE_LIST_COUNT)
            throw ChessException(TOO_MANY_MOVES_MESSAGE);
        moves[count++] = BlackPassMove(position);
    }
    return static_cast<uint8_t>(count);
}

// Reports a key move: the problem's found list and the solutions callback.
void ReportKeyMove(TChessboard& position, const TMove& move)
{
    TChessProblem* problem = position.m_pProblem;
    if (problem == nullptr)
        return;
    problem->AddKeyMove(move);
    if (problem->m_pfnSolutionFound != nullptr) {
        const std::wstring text = ToWide(MoveTextFrom(position, move));
        problem->m_pfnSolutionFound(MoveToWord(move), text.c_str(), problem->m_nProblemId,
                                    problem->m_wsDescription.c_str());
    }
}
