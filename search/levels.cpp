#include "search/levels.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/problem/chess_problem.h"
#include "core/rules/locks.h"
#include "core/rules/search_context.h"
#include "platform/sync.h"
#include "platform/system.h"
#include "search/level_searches.h"
#include "search/node_search.h"
#include "search/search_skeleton.h"

namespace {

constexpr int MAX_LEVEL_THREADS = 64;

// The waits on the command slot wake on every signalled change; this is the longest one sleeps when a change
// comes from a writer that does not signal.
constexpr uint32_t SLOT_RECHECK_MS = 1;
// A split node's owner wakes on every signalled change (a worker's end, a mate, a stop level); this is the
// longest it sleeps between two looks.
constexpr uint32_t SPLIT_RECHECK_MS = 10;

// Serialises the stopping of siblings after a mate across all fan-outs of the process.
TCriticalSection& SiblingStopSection()
{
    static TCriticalSection section;
    return section;
}

uint8_t SlotCommand(const TChessProblem& problem) { return problem.m_byCommand.load(std::memory_order_acquire); }
int16_t SlotThread(const TChessProblem& problem) { return problem.m_shCommandThread.load(std::memory_order_acquire); }

// A stop for exactly this thread number (not for all) is in the slot.
bool IsStopFor(const TChessProblem& problem, int16_t thread)
{
    return SlotCommand(problem) == CMD_STOP && SlotThread(problem) == thread;
}

// The search ended: its own-stop command (a stop it posted for its own thread number) is withdrawn unless a
// stop for all threads has replaced it.
void ClearOwnStop(TChessboard& node)
{
    TSearchState& state = StateOf(node);
    if (!state.m_bOwnStopPosted || node.m_pProblem == nullptr)
        return;
    TChessProblem& problem = *node.m_pProblem;
    {
        SpinByteGuard lock(problem.m_byCommandLock);
        if (!(problem.m_byCommand.load() == CMD_STOP && problem.m_shCommandThread.load() == CMD_ALL_THREADS))
            problem.m_byCommand.store(CMD_RUN);
    }
    SignalStateChange();
    state.m_bOwnStopPosted = 0;
}

TChessboard* TopmostPosition(TChessboard* position)
{
    while (position->m_pParent != nullptr)
        position = position->m_pParent;
    return position;
}

// Steps 1 to 5 of both thread procedures: false when the worker was told to quit.
bool StartWorker(TThreadRecordHead& record, uint8_t count, TMove* moves)
{
    record.m_chState.wait(-1, std::memory_order_acquire);
    if (record.m_chState.load(std::memory_order_acquire) == -2)
        return false;
    record.m_chState.exchange(1);
    TSearchState& state = StateOf(*record.m_pNode);
    state.m_bPostponeInterrupted = 0;
    record.m_bInterrupted.store(0);
    state.m_byHandedOverState = 2;
    state.m_wHandedOverCount = count;
    state.m_pHandedOverMoves = moves;
    state.m_pRoot = TopmostPosition(record.m_pNode);
    return true;
}

// Steps 7 to 10.
void FinishWorker(TThreadRecordHead& record, uint8_t result)
{
    TChessboard& node = *record.m_pNode;
    ClearOwnStop(node);
    record.m_bInterrupted.store(TakePostponeInterrupted(node) ? 1 : 0);
    record.m_wRepetitionPly = StateOf(node).m_wPlyMoveIndex[node.m_wPliesLeft + 1];
    FlushNodeCount();
    record.m_byResult.exchange(result);
    record.m_chState.exchange(0);
    record.m_chState.notify_all(); // the record lives until the job has ended
}

// Moves a record to the state and wakes whoever waits on it.
void SetRecordState(TThreadRecordHead& record, int8_t state)
{
    record.m_chState.exchange(state);
    record.m_chState.notify_all();
}

// Not yet complete: the FindForcedMate search instances and their dispatchers come with the FindForcedMate
// subsystems; no launcher fills a record before then. Until then a record is answered as doubtful, which never
// decides a node.
uint8_t DispatchFindMateFFMRecord(TThreadRecord&) { return NR_DOUBTFUL; }

// ---- The fan-out's state ----

struct TFanOut {
    TChessboard& m_node;
    TChessProblem& m_problem;
    int16_t m_shOwn;
    TThreadRecords<TLevelThreadRecord> m_records;
    std::vector<TPoolJob*> m_handles;
    std::vector<int> m_slotIndex;
    std::vector<TChessboard*> m_stacks;

    ~TFanOut() { DestroyThreadRecords(m_records); }

    bool Running(size_t i) const { return m_records[i]->m_chState.load(std::memory_order_acquire) > 0; }
    bool Ended(size_t i) const
    {
        const TLevelThreadRecord& r = *m_records[i];
        return r.m_chState.load(std::memory_order_acquire) <= 0 || IsPoolJobEnded(r.m_hThread);
    }
    void WaitUntilAllEnded() const
    {
        for (size_t i = 0; i < m_records.size(); ++i)
            for (int8_t state; (state = m_records[i]->m_chState.load(std::memory_order_acquire)) > 0;)
                m_records[i]->m_chState.wait(state, std::memory_order_acquire);
    }
    void ReportProgressEnd() const
    {
        for (TChessboard* stack : m_stacks)
            if (TProgressCallback callback = GetProgressCallback(); callback != nullptr)
                callback(nullptr, stack);
    }
    // The first error a worker reported, raised in the calling thread.
    void RaiseWorkerError() const
    {
        for (const auto& record : m_records)
            if (record->m_error)
                std::rethrow_exception(record->m_error);
    }

    // Posts stops for the workers from index `from` on, one after the other, then gives the stop back to the
    // calling thread (a stop addressed to it arrived).
    void ForwardStop(size_t from)
    {
        int16_t s = m_shOwn;
        for (size_t j = from; j < m_records.size(); ++j) {
            if (!Running(j))
                continue;
            const int16_t number = m_records[j]->m_shThreadNumber;
            bool allStopped = false;
            for (;;) {
                AwaitState(SLOT_RECHECK_MS, [&] {
                    return !(SlotCommand(m_problem) == CMD_STOP && SlotThread(m_problem) != CMD_ALL_THREADS &&
                             SlotThread(m_problem) != s) ||
                           Ended(j);
                });
                if (Ended(j))
                    break;
                if (SlotCommand(m_problem) == CMD_STOP && SlotThread(m_problem) == CMD_ALL_THREADS) {
                    allStopped = true;
                    break;
                }
                {
                    SpinByteGuard lock(m_problem.m_byCommandLock);
                    if (m_problem.m_byCommand.load() >= CMD_STOP && m_problem.m_shCommandThread.load() == CMD_ALL_THREADS)
                        continue;
                    m_problem.m_shCommandThread.store(number);
                    m_problem.m_byCommand.store(CMD_STOP);
                }
                SignalStateChange();
                s = number;
                const bool repost = WaitUntilEndedOrReplaced(j, number);
                if (!repost)
                    break;
            }
            if (allStopped)
                break;
        }
        {
            SpinByteGuard lock(m_problem.m_byCommandLock);
            if (m_problem.m_shCommandThread.load() != CMD_ALL_THREADS)
                m_problem.m_shCommandThread.store(m_shOwn);
        }
        SignalStateChange();
    }

    // After a stop was posted for worker j (number): waits until the worker has ended (false) or the stop was
    // replaced in the slot (true: post it again).
    bool WaitUntilEndedOrReplaced(size_t j, int16_t number) const
    {
        bool replaced = false;
        AwaitState(SLOT_RECHECK_MS, [&] {
            if (Ended(j))
                return true;
            replaced = SlotThread(m_problem) != number || SlotCommand(m_problem) != CMD_STOP;
            return replaced;
        });
        return replaced;
    }

    // A worker proved mate (or raised): the running siblings are stopped one by one through the command slot.
    // When a stop addressed to the calling thread shows up meanwhile, the rest is stopped by forwarding it.
    void StopSiblings(size_t winner)
    {
        TCriticalSection& section = SiblingStopSection();
        auto leave = [&section] {
            section.Leave();
            SignalStateChange(); // for the fan-outs waiting to enter
        };
        for (size_t i = 0; i < m_records.size(); ++i) {
            if (i == winner || !Running(i))
                continue;
            const int16_t number = m_records[i]->m_shThreadNumber;
            for (;;) {
                // Enter the section, unless the calling thread is itself being stopped.
                bool entered = false;
                AwaitState(SLOT_RECHECK_MS, [&] {
                    entered = section.TryEnter();
                    return entered || IsStopFor(m_problem, m_shOwn);
                });
                if (!entered) {
                    ForwardStop(i);
                    return;
                }
                bool stopped = false;
                AwaitState(SLOT_RECHECK_MS, [&] {
                    if (!(SlotCommand(m_problem) == CMD_STOP && SlotThread(m_problem) != CMD_ALL_THREADS &&
                          SlotThread(m_problem) != number && !Ended(i)))
                        return true;
                    stopped = IsStopFor(m_problem, m_shOwn);
                    return stopped;
                });
                if (stopped) {
                    leave();
                    ForwardStop(i);
                    return;
                }
                if (Ended(i)) {
                    leave();
                    break;
                }
                if (SlotCommand(m_problem) == CMD_STOP && SlotThread(m_problem) == CMD_ALL_THREADS) {
                    leave();
                    return;
                }
                bool posted = false;
                {
                    SpinByteGuard lock(m_problem.m_byCommandLock);
                    const uint8_t command = m_problem.m_byCommand.load();
                    const int16_t thread = m_problem.m_shCommandThread.load();
                    if (command < CMD_STOP || (command == CMD_STOP && thread == number)) {
                        m_problem.m_shCommandThread.store(number);
                        m_problem.m_byCommand.store(CMD_STOP);
                        posted = true;
                    }
                }
                if (!posted) {
                    leave();
                    continue;
                }
                SignalStateChange();
                if (WaitUntilEndedOrReplaced(i, number)) {
                    leave();
                    continue;
                }
                {
                    SpinByteGuard lock(m_problem.m_byCommandLock);
                    if (m_problem.m_shCommandThread.load() == number && m_problem.m_byCommand.load() == CMD_STOP)
                        m_problem.m_byCommand.store(CMD_RUN);
                }
                SignalStateChange();
                leave();
                break;
            }
        }
    }
};

} // namespace

// ---- Records ----

template <class TRecord>
void PopThreadRecord(TThreadRecords<TRecord>& records)
{
    if (records.empty())
        return;
    TRecord& record = *records.back();
    if (record.m_pOwnPosition != nullptr) {
        FreeSearchContext(record.m_pOwnPosition);
        delete record.m_pOwnPosition;
        record.m_pOwnPosition = nullptr;
    }
    record.m_pNode = nullptr;
    if (record.m_hThread != nullptr) {
        ReleasePoolJob(record.m_hThread);
        record.m_hThread = nullptr;
    }
    record.m_dwThreadId = 0;
    record.m_pMoves = nullptr;
    record.m_byMoveCount = 0;
    records.pop_back();
}

template <class TRecord>
void ResizeThreadRecords(TThreadRecords<TRecord>& records, size_t n)
{
    while (records.size() > n)
        PopThreadRecord(records);
    records.reserve(n);
    while (records.size() < n)
        records.push_back(std::make_unique<TRecord>());
}

template <class TRecord>
void DestroyThreadRecords(TThreadRecords<TRecord>& records)
{
    while (!records.empty())
        PopThreadRecord(records);
    records.shrink_to_fit();
}

template void PopThreadRecord(TThreadRecords<TLevelThreadRecord>&);
template void PopThreadRecord(TThreadRecords<TThreadRecord>&);
template void ResizeThreadRecords(TThreadRecords<TLevelThreadRecord>&, size_t);
template void ResizeThreadRecords(TThreadRecords<TThreadRecord>&, size_t);
template void DestroyThreadRecords(TThreadRecords<TLevelThreadRecord>&);
template void DestroyThreadRecords(TThreadRecords<TThreadRecord>&);

std::exception_ptr CaptureWorkerError()
{
    try {
        throw;
    } catch (const TOutOfMemory&) {
        return std::current_exception();
    } catch (const std::bad_alloc&) {
        return std::make_exception_ptr(ChessException("Out of memory."));
    } catch (...) {
        return std::current_exception();
    }
}

// ---- Thread procedures ----

uint32_t FindMateMultithreadingLevelThreadProc(void* argument)
{
    TLevelThreadRecord& record = *static_cast<TLevelThreadRecord*>(argument);
    if (!StartWorker(record, record.m_byMoveCount, record.m_pMoves))
        return 1;
    uint8_t result = NR_NO_MATE;
    try {
        // The member of the node-search family of the dealing node: its level and its log flag.
        const bool logged = record.m_bLogMoves != 0;
        switch (record.m_nLevelKind) {
        case 0:
            result = logged ? SearchMateNodeLogged(*record.m_pNode, 1) : SearchMateNode(*record.m_pNode, 1);
            break;
        case 1:
            result = logged ? SearchMateNodeLevel1Logged(*record.m_pNode, 1) : SearchMateNodeLevel1(*record.m_pNode, 1);
            break;
        case 2:
            result = logged ? SearchMateNodeLevel2Logged(*record.m_pNode, 1) : SearchMateNodeLevel2(*record.m_pNode, 1);
            break;
        default:
            break;
        }
    } catch (...) {
        record.m_error = CaptureWorkerError();
        result = NR_NO_MATE;
    }
    FinishWorker(record, result);
    return 1;
}

uint32_t FindMateMultithreadingLevelThreadProcFFM(void* argument)
{
    TThreadRecord& record = *static_cast<TThreadRecord*>(argument);
    if (!StartWorker(record, record.m_byMoveCount, record.m_pMoves))
        return 1;
    uint8_t result = NR_NO_MATE;
    try {
        if (record.FFMMode > 9)
            throw std::runtime_error(
                "Error: no implementation in FindMateMultithreadingLevelThreadProcFFM for bAllowExceptions");
        if (record.VerifyHeuristics != 255 && record.VerifyHeuristics != 0 && record.VerifyHeuristics != 1)
            throw std::runtime_error(
                "Error: no implementation in FindMateMultithreadingLevelThreadProcFFM for VerifyHeuristics");
        result = DispatchFindMateFFMRecord(record);
    } catch (...) {
        record.m_error = CaptureWorkerError();
        result = NR_NO_MATE;
    }
    FinishWorker(record, result);
    return 1;
}

// ---- Fan-out ----

int32_t FirstChildThreadNumber(int own, int F, int G, int d)
{
    int64_t first;
    if (d <= 1) {
        first = static_cast<int64_t>(F) + static_cast<int64_t>(own) * G;
    } else {
        int64_t power = 1; // (G + 1)^(d - 2)
        for (int i = 0; i < d - 2; ++i) {
            power *= G + 1;
            if (power > (int64_t{1} << 32))
                return -1;
        }
        first = F * power * (G + 1) + (own - F * power) * G;
    }
    if (first < 0 || first + G - 1 > INT16_MAX)
        return -1;
    return static_cast<int32_t>(first);
}

uint8_t AnalyseMovesInThreads(TChessboard& node, uint8_t count, TMove* moves, int levelKind, bool logMoves)
{
    if (count == 0)
        return NR_NO_MATE;
    TChessProblem& problem = *node.m_pProblem;
    TSearchContext* context = node.m_pSearchContext;
    TSearchState& state = context->m_state;
    const int16_t own = state.m_shThreadId;

    // 1. A stop for this thread or for all.
    if (SlotCommand(problem) == CMD_STOP) {
        SpinByteGuard lock(problem.m_byCommandLock);
        const int16_t thread = problem.m_shCommandThread.load();
        if (problem.m_byCommand.load() >= CMD_STOP && (thread == CMD_ALL_THREADS || thread == own))
            return NR_NO_MATE;
    }

    // 2. Counts.
    const int F = state.m_byThreadCount;
    int G = F;
    const uint32_t cap = problem.GetRootThreadCap();
    if (cap > 1 && static_cast<int>(cap) < G)
        G = static_cast<int>(cap);
    const int T = std::min({static_cast<int>(count), G, MAX_LEVEL_THREADS});
    if (T <= 0)
        return NR_NOT_SPLIT;

    // 3. Numbers: a range of its own for every fan-out of the tree; when it does not fit in 16 bits the
    // numbers could collide, and the node searches its moves itself.
    const uint16_t p = node.m_wPliesLeft;
    const uint16_t R = node.m_wPliesAtRoot;
    const int d = (static_cast<int>(R) - static_cast<int>(p)) / 2;
    const int32_t first = FirstChildThreadNumber(own, F, G, d);
    const ptrdiff_t nodeSlot = &node - context->m_pPositionStack;
    if (first < 0 || nodeSlot < 0 || nodeSlot >= POSITION_STACK_SIZE || state.m_pOwner == nullptr)
        return NR_NOT_SPLIT;

    TFanOut fan{node, problem, own, {}, {}, {}, {}};
    std::vector<TMove> deal;
    std::vector<uint8_t> counts;
    try {
        // 4. Dealing: move j to thread j mod T as its (j div T)-th move.
        const int m = (count + T - 1) / T;
        deal.resize(static_cast<size_t>(T) * m);
        counts.assign(static_cast<size_t>(T), 0);
        for (int j = 0; j < count; ++j) {
            deal[static_cast<size_t>(m) * (j % T) + j / T] = moves[j];
            ++counts[static_cast<size_t>(j % T)];
        }
        // 5. Containers.
        ResizeThreadRecords(fan.m_records, static_cast<size_t>(T));
        fan.m_handles.resize(static_cast<size_t>(T));
        fan.m_slotIndex.resize(static_cast<size_t>(T));
        fan.m_stacks.reserve(static_cast<size_t>(T));

        // 6. Preparing and starting.
        TChessboard* owner = state.m_pOwner;
        for (int i = 0; i < T; ++i) {
            TLevelThreadRecord& record = *fan.m_records[static_cast<size_t>(i)];
            bool made = false;
            TChessboard* position = new (std::nothrow) TChessboard(false);
            if (position != nullptr) {
                try {
                    TSearchContext* clone = CloneSearchContext(context, position);
                    *position = *owner;
                    position->m_pSearchContext = clone;
                    // The clone's line ends in its own copy of the owner, not in the calling thread's.
                    for (int s = 0; s < POSITION_STACK_SIZE; ++s)
                        if (clone->m_pPositionStack[s].m_pParent == owner)
                            clone->m_pPositionStack[s].m_pParent = position;
                    clone->m_state.m_shThreadId = static_cast<int16_t>(first + i);
                    clone->m_state.m_bOwnStopPosted = 0;
                    record.m_pOwnPosition = position;
                    position = nullptr;
                    record.m_shThreadNumber = static_cast<int16_t>(first + i);
                    if (p < POSITION_STACK_SIZE - 1)
                        for (int q = p + 1; q < POSITION_STACK_SIZE; ++q) {
                            state.m_byPlyMoveCount[q] = 0;
                            state.m_pPlyMoves[q] = nullptr;
                        }
                    record.m_pNode = &clone->m_pPositionStack[nodeSlot];
                    record.m_bLogMoves = logMoves ? 1 : 0;
                    record.m_nLevelKind = levelKind;
                    record.m_byMoveCount = counts[static_cast<size_t>(i)];
                    record.m_pMoves = &deal[static_cast<size_t>(m) * i];
                    fan.m_stacks.push_back(clone->m_pPositionStack);
                    record.m_hThread = TWorkerPool::Searches().Submit(&FindMateMultithreadingLevelThreadProc, &record,
                                                                      SearchThreadStackBytes(R));
                    made = record.m_hThread != nullptr;
                    if (made)
                        record.m_dwThreadId = PoolJobThreadId(record.m_hThread);
                } catch (const std::bad_alloc&) {
                    made = false;
                }
                if (position != nullptr) {
                    FreeSearchContext(position);
                    delete position;
                }
            }
            if (!made) {
                for (int k = 0; k < i; ++k)
                    SetRecordState(*fan.m_records[static_cast<size_t>(k)], -2);
                for (int k = 0; k < i; ++k)
                    WaitForPoolJob(fan.m_records[static_cast<size_t>(k)]->m_hThread, WAIT_FOREVER);
                return NR_NOT_SPLIT;
            }
            fan.m_handles[static_cast<size_t>(i)] = record.m_hThread;
            fan.m_slotIndex[static_cast<size_t>(i)] = i;
            SetPoolJobPriority(record.m_hThread, problem.m_nThreadPriority);
        }
    } catch (const std::bad_alloc&) {
        for (auto& record : fan.m_records)
            if (record->m_hThread != nullptr)
                SetRecordState(*record, -2);
        return NR_NOT_SPLIT;
    }

    // 7. Release.
    for (auto& record : fan.m_records)
        SetRecordState(*record, 1);

    // 8. Waiting.
    uint8_t combined = NR_NO_MATE;
    uint16_t repetition = 0;
    bool interrupted = false;
    std::vector<TPoolJob*>& waiting = fan.m_handles;
    std::vector<int>& index = fan.m_slotIndex;
    while (!waiting.empty()) {
        if (WaitForAllPoolJobs(waiting.data(), waiting.size(), 0))
            break;
        // A worker's end, or a stop for this thread.
        int k = -1;
        AwaitState(SLOT_RECHECK_MS, [&] {
            for (size_t i = 0; i < waiting.size() && k < 0; ++i)
                if (IsPoolJobEnded(waiting[i]))
                    k = static_cast<int>(i);
            return k >= 0 || IsStopFor(problem, own);
        });
        if (k < 0) {
            // 9. Stop forwarding.
            fan.ForwardStop(0);
            fan.WaitUntilAllEnded();
            fan.ReportProgressEnd();
            fan.RaiseWorkerError();
            return NR_NO_MATE;
        }
        size_t J = static_cast<size_t>(index[static_cast<size_t>(k)]);
        const TLevelThreadRecord& ended = *fan.m_records[J];
        uint8_t r = ended.m_byResult.load();
        if (ended.m_bInterrupted.load()) {
            // Given because of a postponement: no proof either way.
            interrupted = true;
            r = NR_NO_MATE;
        }
        if (!ended.m_error && r != NR_MATE)
            for (size_t i = 0; i < fan.m_records.size(); ++i)
                if (fan.m_records[i]->m_chState.load() == 0 && !fan.m_records[i]->m_bInterrupted.load() &&
                    fan.m_records[i]->m_byResult.load() == NR_MATE) {
                    r = NR_MATE;
                    J = i;
                    break;
                }
        if (r == NR_REPETITION)
            repetition = std::max(repetition, ended.m_wRepetitionPly);
        if (r == NR_MATE || ended.m_error) {
            // 11. Mate (or an error): the siblings are stopped.
            fan.StopSiblings(J);
            fan.WaitUntilAllEnded();
            fan.ReportProgressEnd();
            fan.RaiseWorkerError();
            return NR_MATE;
        }
        combined = CombineWorkerResults(combined, r);
        waiting.erase(waiting.begin() + k);
        index.erase(index.begin() + k);
    }

    // 10. Collection.
    fan.WaitUntilAllEnded();
    bool mate = false;
    for (const auto& record : fan.m_records) {
        if (record->m_bInterrupted.load()) {
            interrupted = true;
            continue;
        }
        const uint8_t r = record->m_byResult.load();
        // Workers that all ended between two looks are collected here, a mate among them too.
        if (r == NR_MATE)
            mate = true;
        combined = CombineWorkerResults(combined, r);
        if (r == NR_REPETITION)
            repetition = std::max(repetition, record->m_wRepetitionPly);
    }
    fan.ReportProgressEnd();
    fan.RaiseWorkerError();
    if (mate)
        return NR_MATE;
    if (interrupted) {
        // A worker answered because of a postponement: the node's answer proves nothing either.
        MarkPostponeInterrupted(node);
        return NR_NO_MATE;
    }
    if (combined == NR_REPETITION)
        state.m_wPlyMoveIndex[p] = repetition;
    return combined;
}

// ---- Spare threads ----

namespace {

std::atomic<int> g_spareThreads{0};

// The moves of a split node, taken one at a time by its workers.
struct TSplitMoves {
    const TMove* m_pMoves = nullptr;
    int m_nCount = 0;
    std::atomic<int> m_nNext{0};
    std::atomic<uint8_t> m_bClosed{0}; // a mate was proven or a worker raised: no further move is taken
    std::atomic<int> m_nRunning{0};    // workers (to be started or running) not yet out of moves
    std::atomic<int> m_nLent{0};       // workers that lent their thread again
};

// A worker of a split node: its own copy of the owner with a cloned context, and what its moves answered.
struct TSplitWorker {
    TChessboard* m_pOwnPosition = nullptr;
    TChessboard* m_pNode = nullptr; // the node in the clone's position stack
    TSplitMoves* m_pMoves = nullptr;
    TPoolJob* m_hJob = nullptr;
    uint8_t m_byResult = NR_NO_MATE;
    uint16_t m_wRepetitionPly = 0;
    bool m_bInterrupted = false;   // a move was answered because of a postponement
    bool m_bOwnStopPosted = false; // the search posted a stop for its thread number (shared with the owner)
    std::exception_ptr m_error;

    TSplitWorker() = default;
    TSplitWorker(const TSplitWorker&) = delete;
    TSplitWorker& operator=(const TSplitWorker&) = delete;
    ~TSplitWorker()
    {
        ReleasePoolJob(m_hJob);
        if (m_pOwnPosition != nullptr) {
            FreeSearchContext(m_pOwnPosition);
            delete m_pOwnPosition;
        }
    }
};

uint32_t SplitWorkerProc(void* argument)
{
    TSplitWorker& worker = *static_cast<TSplitWorker*>(argument);
    TSplitMoves& shared = *worker.m_pMoves;
    TChessboard& node = *worker.m_pNode;
    TSearchState& state = StateOf(node);
    const uint16_t p = node.m_wPliesLeft;
    uint8_t combined = NR_NO_MATE;
    try {
        while (shared.m_bClosed.load(std::memory_order_acquire) == 0) {
            const int k = shared.m_nNext.fetch_add(1, std::memory_order_relaxed);
            if (k >= shared.m_nCount)
                break;
            state.m_bPostponeInterrupted = 0;
            state.m_byHandedOverState = 2;
            state.m_wHandedOverCount = 1;
            state.m_pHandedOverMoves = const_cast<TMove*>(&shared.m_pMoves[k]);
            const uint8_t r = SearchMateNode(node, 1);
            state.m_byHandedOverState = 0; // an answer before the move list leaves the hand-over untaken
            if (TakePostponeInterrupted(node)) {
                worker.m_bInterrupted = true;
                break;
            }
            // A stop cut the move's search short: its answer proves nothing (the owner answers for the node).
            if (MustLeave(node))
                break;
            if (IsMateResult(r)) {
                combined = NR_MATE;
                shared.m_bClosed.store(1, std::memory_order_release);
                SignalStateChange();
                break;
            }
            if (r == NR_REPETITION)
                worker.m_wRepetitionPly = std::max(worker.m_wRepetitionPly, state.m_wPlyMoveIndex[p + 1]);
            combined = CombineWorkerResults(combined, r);
        }
    } catch (...) {
        worker.m_error = CaptureWorkerError();
        shared.m_bClosed.store(1, std::memory_order_release);
        SignalStateChange();
    }
    FlushNodeCount();
    worker.m_byResult = combined;
    worker.m_bOwnStopPosted = state.m_bOwnStopPosted != 0;
    // Out of moves: the thread is lent again at once, for the nodes the other workers enter meanwhile; the last
    // one keeps it for the owner, which goes on when it ends.
    if (shared.m_nRunning.fetch_sub(1, std::memory_order_acq_rel) > 1) {
        shared.m_nLent.fetch_add(1, std::memory_order_relaxed);
        LendSpareSearchThreads(1);
    }
    return 1;
}

} // namespace

void LendSpareSearchThreads(int count)
{
    if (count != 0)
        g_spareThreads.fetch_add(count, std::memory_order_acq_rel);
}

int ClaimSpareSearchThreads(int wanted)
{
    int spare = g_spareThreads.load(std::memory_order_relaxed);
    while (spare > 0 && wanted > 0) {
        const int taken = std::min(spare, wanted);
        if (g_spareThreads.compare_exchange_weak(spare, spare - taken, std::memory_order_acq_rel))
            return taken;
    }
    return 0;
}

bool AreSpareSearchThreadsLent() { return g_spareThreads.load(std::memory_order_relaxed) > 0; }
int SpareSearchThreadsLent() { return g_spareThreads.load(); }

uint8_t SplitMovesAmongSpareThreads(TChessboard& node, uint8_t count, const TMove* moves, int helpers)
{
    // The helpers that no worker lent again are lent on return (each worker but the last lends its own).
    TSplitMoves shared;
    struct TGiveBack {
        const TSplitMoves& m_shared;
        int m_nHelpers;
        ~TGiveBack() { LendSpareSearchThreads(m_nHelpers - m_shared.m_nLent.load()); }
    } giveBack{shared, helpers};
    TSearchContext* context = node.m_pSearchContext;
    TSearchState& state = context->m_state;
    const uint16_t p = node.m_wPliesLeft;
    const ptrdiff_t nodeSlot = &node - context->m_pPositionStack;
    TChessboard* owner = state.m_pOwner;
    if (count < 2 || node.m_pProblem == nullptr || nodeSlot < 0 || nodeSlot >= POSITION_STACK_SIZE || owner == nullptr)
        return NR_NOT_SPLIT;

    // Every worker searches a clone of the calling context: the same line from the root, the same tables.
    shared.m_pMoves = moves;
    shared.m_nCount = count;
    const int T = std::min<int>(count, helpers + 1);
    shared.m_nRunning.store(T);
    int started = 0;
    std::vector<std::unique_ptr<TSplitWorker>> workers;
    try {
        workers.reserve(static_cast<size_t>(T));
        for (int i = 0; i < T; ++i) {
            auto worker = std::make_unique<TSplitWorker>();
            worker->m_pOwnPosition = new TChessboard(false);
            TSearchContext* clone = CloneSearchContext(context, worker->m_pOwnPosition);
            *worker->m_pOwnPosition = *owner;
            worker->m_pOwnPosition->m_pSearchContext = clone;
            for (int s = 0; s < POSITION_STACK_SIZE; ++s)
                if (clone->m_pPositionStack[s].m_pParent == owner)
                    clone->m_pPositionStack[s].m_pParent = worker->m_pOwnPosition;
            clone->m_state.m_bOwnStopPosted = 0;
            clone->m_state.m_byStopLevel.store(0);
            for (int q = p + 1; q < POSITION_STACK_SIZE; ++q) {
                clone->m_state.m_byPlyMoveCount[q] = 0;
                clone->m_state.m_pPlyMoves[q] = nullptr;
            }
            worker->m_pNode = &clone->m_pPositionStack[nodeSlot];
            worker->m_pMoves = &shared;
            TSplitWorker* record = worker.get();
            workers.push_back(std::move(worker));
            record->m_hJob =
                TWorkerPool::Searches().Submit(&SplitWorkerProc, record, SearchThreadStackBytes(node.m_wPliesAtRoot));
            if (record->m_hJob == nullptr) {
                workers.pop_back();
                break;
            }
            ++started;
            SetPoolJobPriority(record->m_hJob, node.m_pProblem->m_nThreadPriority);
        }
    } catch (const std::bad_alloc&) {
        // The workers already started take every move.
    }
    if (started < T)
        shared.m_nRunning.fetch_sub(T - started);
    if (workers.empty())
        return NR_NOT_SPLIT;

    // Waiting: a mate (or an error) stops the other workers; a stop of the calling search stops them all. A stop
    // for the calling thread's number or for all reaches the workers by itself (they share the number).
    auto stopWorkers = [&workers] {
        for (const auto& worker : workers)
            StateOf(*worker->m_pNode).m_byStopLevel.store(2);
        SignalStateChange();
    };
    bool stopped = false, closed = false;
    AwaitState(SPLIT_RECHECK_MS, [&] {
        if (!closed && shared.m_bClosed.load(std::memory_order_acquire) != 0) {
            closed = true;
            stopWorkers();
        }
        if (!stopped && StateOf(node).m_byStopLevel.load(std::memory_order_acquire) >= 2) {
            stopped = true;
            shared.m_bClosed.store(1);
            stopWorkers();
        }
        for (const auto& worker : workers)
            if (!IsPoolJobEnded(worker->m_hJob))
                return false;
        return true;
    });

    // Collection.
    uint8_t combined = NR_NO_MATE;
    uint16_t repetition = 0;
    bool mate = false, interrupted = false;
    for (const auto& worker : workers) {
        if (worker->m_error)
            std::rethrow_exception(worker->m_error);
        if (worker->m_bOwnStopPosted)
            state.m_bOwnStopPosted = 1;
        interrupted = interrupted || worker->m_bInterrupted;
        if (worker->m_byResult == NR_MATE)
            mate = true;
        combined = CombineWorkerResults(combined, worker->m_byResult);
        if (worker->m_byResult == NR_REPETITION)
            repetition = std::max(repetition, worker->m_wRepetitionPly);
    }
    if (stopped || MustLeave(node))
        return NR_NO_MATE;
    if (mate)
        return NR_MATE;
    if (interrupted) {
        MarkPostponeInterrupted(node); // a move answered because of a postponement: the node's 0 proves nothing
        return NR_NO_MATE;
    }
    if (combined == NR_REPETITION)
        state.m_wPlyMoveIndex[p] = repetition;
    return combined;
}

// ---- Processor count ----

namespace {
std::atomic<uint64_t> g_keptLogical{0};
std::atomic<uint64_t> g_keptCores{0};
} // namespace

uint64_t CountProcessors(bool logical, bool kept)
{
    if (kept && g_keptCores.load() != 0)
        return logical ? g_keptLogical.load() : g_keptCores.load();
    const uint64_t logicalCount = GetLogicalProcessorCount();
    g_keptLogical.exchange(logicalCount);
    uint64_t cores = logicalCount;
    if (logicalCount > 1) {
        const uint32_t physical = GetPhysicalCoreCount();
        if (physical != 0)
            cores = std::min<uint64_t>(physical, logicalCount);
    }
    g_keptCores.exchange(cores);
    return logical ? logicalCount : cores;
}

uint32_t ThreadsPerLevelAtStartUp(uint64_t cores, uint64_t logical, uint8_t* levels)
{
    if (cores > 7 || (cores > 5 && logical > 11)) {
        if (levels != nullptr)
            *levels = 2;
        const uint32_t root = static_cast<uint32_t>(std::sqrt(static_cast<double>(cores)));
        return std::max<uint32_t>(4, root);
    }
    return static_cast<uint32_t>(cores);
}
