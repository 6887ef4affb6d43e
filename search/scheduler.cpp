#include "search/scheduler.h"

#include <algorithm>
#include <new>

#include "core/problem/chess_problem.h"
#include "core/rules/locks.h"
#include "core/rules/search_context.h"
#include "core/problem/settings.h"
#include "core/rules/special_heuristics.h"
#include "platform/sync.h"
#include "platform/system.h"
#include "search/levels.h"
#include "search/node_search.h"
#include "search/search_skeleton.h"

namespace {

// The process-wide scheduler lock: taken before any scheduler's own lock; a thread may enter it again. Every
// pause, resumption, spawn, and the unregistering of a scheduler run under it, so that a scheduler found in a
// map or a children set stays alive while it is paused or stopped.
std::recursive_mutex& SchedulerLock()
{
    static std::recursive_mutex lock;
    return lock;
}

std::atomic<uint32_t> g_schedulerThreads{0};

// A paused scheduler, slot or node waits for its resumption (or a stop) on the state-change signal: pauses,
// resumptions, stop levels and the command slot all signal. This is the longest it sleeps between two looks.
constexpr uint32_t PAUSE_RECHECK_MS = 10;

struct TSlotStart {
    TScheduler* m_pScheduler;
    uint8_t m_bySlot;
    uint8_t m_byCount;
};

// A stop, or a postponement above the stipulation, is pending for the thread id (or all).
bool IsLeaveCommandPending(TChessProblem* problem, int16_t thread)
{
    if (problem == nullptr || problem->m_byCommand.load(std::memory_order_acquire) < CMD_POSTPONE)
        return false;
    SpinByteGuard lock(problem->m_byCommandLock);
    const uint8_t command = problem->m_byCommand.load();
    const int16_t target = problem->m_shCommandThread.load();
    if (target != CMD_ALL_THREADS && target != thread)
        return false;
    if (command == CMD_STOP)
        return true;
    return command == CMD_POSTPONE && problem->m_nStipulationPlies < problem->m_wPostponePlies;
}

uint8_t StopLevelOf(const TChessboard* position)
{
    return StateOf(*position).m_byStopLevel.load(std::memory_order_acquire);
}

TScheduler* MapScheduler(uint64_t value) { return reinterpret_cast<TScheduler*>(static_cast<uintptr_t>(value)); }

// The scheduler-map lock of a context, by try-enter (4000 tries, then a yield before each); false when given up.
bool EnterMapLock(TSearchState& state, const std::atomic<uint8_t>& stop)
{
    for (int i = 0; i < 4000; ++i)
        if (state.m_cs.TryEnter())
            return true;
    while (!state.m_cs.TryEnter()) {
        if (stop.load(std::memory_order_acquire))
            return false;
        YieldTimeSlice();
    }
    return true;
}

// In the position after the move the side to move is in check by two pieces or by a piece other than the one
// that moved.
bool GivesDiscoveredOrDoubleCheck(const TChessboard& after)
{
    const int8_t checker = after.m_chBlackKingChecker;
    if (checker < 0)
        return false;
    return checker == static_cast<int8_t>(DOUBLE_CHECK) || static_cast<uint8_t>(checker) != after.m_lastMove.to;
}

TChessboard* TopmostPosition(TChessboard* position)
{
    while (position->m_pParent != nullptr)
        position = position->m_pParent;
    return position;
}

} // namespace

int LowerThreadPriority(int level)
{
    switch (level) {
    case THREAD_PRIORITY_TIME_CRITICAL_LEVEL: return THREAD_PRIORITY_HIGHEST_LEVEL;
    case THREAD_PRIORITY_HIGHEST_LEVEL: return THREAD_PRIORITY_ABOVE_NORMAL_LEVEL;
    case THREAD_PRIORITY_ABOVE_NORMAL_LEVEL: return THREAD_PRIORITY_NORMAL_LEVEL;
    case THREAD_PRIORITY_NORMAL_LEVEL: return -1;
    case -1: return THREAD_PRIORITY_LOWEST_LEVEL;
    case THREAD_PRIORITY_LOWEST_LEVEL: return THREAD_PRIORITY_IDLE_LEVEL;
    default: return level;
    }
}

uint32_t SchedulerThreadCap(uint32_t budgetMB)
{
    // The settings loader computes it; without a settings file it is computed here once.
    if (budgetMB != 0)
        return budgetMB;
    static const uint32_t cap = [] {
        TPhysicalMemoryStatus memory;
        return GetPhysicalMemoryStatus(memory) ? static_cast<uint32_t>(memory.m_qwTotalBytes / (1024 * 1024) * 20 / 100)
                                               : 0u;
    }();
    return cap;
}

uint32_t RunningSchedulerThreads() { return g_schedulerThreads.load(); }

TScheduler* FindScheduler(TChessboard& position, uint16_t plies)
{
    TSearchState& state = StateOf(position);
    CriticalSectionGuard guard(state.m_cs);
    auto it = state.m_map.upper_bound(plies);
    return it == state.m_map.end() ? nullptr : MapScheduler(it->second);
}

// ---- Construction and destruction ----

TScheduler::TScheduler(TChessboard* node, TScheduler* enclosing, uint8_t preferred)
{
    Init(node, enclosing, preferred);
}

TScheduler::TScheduler(TChessboard* node, TScheduler* enclosing, uint8_t preferred, uint8_t mode)
{
    Init(node, enclosing, preferred);
    m_byMode = mode;
    m_bActive = 1;
}

void TScheduler::Init(TChessboard* node, TScheduler* enclosing, uint8_t preferred)
{
    m_pNode = node;
    m_pEnclosing = enclosing;
    m_wNodePlies = node->m_wPliesLeft;
    m_wRootPlies = node->m_wPliesAtRoot;
    const TChessProblem* problem = node->m_pProblem;
    m_byLevels = problem != nullptr ? problem->m_nSchedulerLevels : 0;
    m_byMultiLevels = problem != nullptr && problem->m_nLevels > 0 ? static_cast<uint8_t>(problem->m_nLevels) : 1;
    m_byPreferred = preferred;
    const int played = m_wRootPlies - m_wNodePlies;
    const int L = m_byMultiLevels;
    const int S = m_byLevels;
    m_bActive = (2 * L - 2 < played && played <= 2 * (L + S) - 2) ? 1 : 0;
    const uint64_t now = TickCount64();
    for (int i = 0; i < 9; ++i) {
        m_qwPauseStamps[i] = now - 500 - i;
        m_qwResumeStamps[i] = now - 500 - i;
    }
    if (enclosing != nullptr) {
        std::lock_guard<std::mutex> lock(enclosing->m_childrenLock);
        for (int attempt = 0;; ++attempt) {
            try {
                enclosing->m_children.insert(this);
                break;
            } catch (const std::bad_alloc&) {
                if (attempt > 0)
                    YieldTimeSlice();
            }
        }
    }
}

TScheduler::~TScheduler()
{
    m_bStop.store(1);
    {
        std::lock_guard<std::recursive_mutex> global(SchedulerLock());
        TSearchState& state = StateOf(*m_pNode);
        CriticalSectionGuard map(state.m_cs);
        auto it = state.m_map.find(m_wNodePlies | 1u);
        if (it != state.m_map.end() && MapScheduler(it->second) == this)
            state.m_map.erase(it);
    }
    m_bPausing.wait(1);
    StopSlots();
    for (int8_t running; (running = m_chRunningCount.load()) > 0;) {
        m_chRunningCount.wait(running);
        if (m_chRunningCount.load() > 0)
            StopSlots();
    }
    for (TSlot& slot : m_slots) {
        ReleasePoolJob(slot.m_hThread);
        slot.m_hThread = nullptr;
        if (slot.m_pClone != nullptr) {
            FreeSearchContext(slot.m_pClone);
            delete slot.m_pClone;
            slot.m_pClone = nullptr;
        }
    }
    if (m_pEnclosing != nullptr) {
        std::lock_guard<std::recursive_mutex> global(SchedulerLock());
        std::lock_guard<std::mutex> lock(m_pEnclosing->m_childrenLock);
        m_pEnclosing->m_children.erase(this);
    }
}

// ---- Slots ----

bool TScheduler::OtherSlotRunning(int k) const
{
    const int count = m_bySlotCount.load();
    for (int i = 0; i < count && i < SCHEDULER_SLOTS; ++i)
        if (i != k && IsRunningSlot(i))
            return true;
    return false;
}

bool TScheduler::IsOnLeadingLine() const
{
    for (const TScheduler* s = m_pEnclosing; s != nullptr; s = s->m_pEnclosing) {
        const int count = s->m_bySlotCount.load();
        for (int i = 0; i < count && i < SCHEDULER_SLOTS; ++i) {
            if (s->IsRunningSlot(i))
                break;
            if (s->m_slots[i].m_bPaused.load())
                return false;
        }
    }
    return true;
}

TChessboard* TScheduler::CloneNodeForSlot(TChessboard* owner, bool)
{
    TChessboard* position = new (std::nothrow) TChessboard(false);
    if (position == nullptr)
        return nullptr;
    try {
        TSearchContext* clone = CloneSearchContext(owner->m_pSearchContext, position);
        *position = *owner;
        position->m_pSearchContext = clone;
        for (int s = 0; s < POSITION_STACK_SIZE; ++s)
            if (clone->m_pPositionStack[s].m_pParent == owner)
                clone->m_pPositionStack[s].m_pParent = position;
        TSearchState& state = clone->m_state;
        state.m_bOwnStopPosted = 0;
        state.m_bPostponeInterrupted = 0;
        state.m_byStopLevel.store(0);
        for (int q = m_wNodePlies + 1; q < POSITION_STACK_SIZE; ++q) {
            state.m_byPlyMoveCount[q] = 0;
            state.m_pPlyMoves[q] = nullptr;
        }
        return position;
    } catch (...) {
        FreeSearchContext(position);
        delete position;
        return nullptr;
    }
}

TPoolJob* TScheduler::SpawnSlotThread(TChessboard* after, uint8_t k, uint8_t n)
{
    const TChessProblem* problem = m_pNode->m_pProblem;
    const uint32_t budgetMB = problem != nullptr ? problem->m_settings.m_dwSchedulerBudgetMB : 0;
    if (k >= SCHEDULER_SLOTS || g_schedulerThreads.load() >= SchedulerThreadCap(budgetMB))
        return nullptr;
    TSearchContext* nodeContext = m_pNode->m_pSearchContext;
    const ptrdiff_t index = after - nodeContext->m_pPositionStack;
    if (index < 0 || index >= POSITION_STACK_SIZE)
        return nullptr;
    try {
        for (;;) {
            std::unique_lock<std::recursive_mutex> global(SchedulerLock());
            if (m_bStop.load())
                return nullptr;
            if (m_bPausing.load()) {
                global.unlock();
                m_bPausing.wait(1);
                continue;
            }
            const uint32_t seen = StateChangeCount();
            const uint8_t stopLevel = StopLevelOf(after);
            if (stopLevel != 0 || m_bPaused.load()) {
                if (m_bStop.load() || stopLevel >= 2 ||
                    IsLeaveCommandPending(after->m_pProblem, StateOf(*after).m_shThreadId))
                    return nullptr;
                global.unlock();
                WaitForStateChange(seen, PAUSE_RECHECK_MS);
                continue;
            }
            if (k == m_byLeadingChecks && GivesDiscoveredOrDoubleCheck(*after))
                ++m_byLeadingChecks;
            TSlot& slot = m_slots[k];
            // A move put back earlier comes again: its slot gets a fresh clone of the node's line.
            if (slot.m_pClone != nullptr) {
                FreeSearchContext(slot.m_pClone);
                delete slot.m_pClone;
                slot.m_pClone = nullptr;
                slot.m_pPosition = nullptr;
            }
            slot.m_pClone = CloneNodeForSlot(StateOf(*after).m_pOwner, k == 0);
            if (slot.m_pClone == nullptr)
                return nullptr;
            slot.m_pPosition = &slot.m_pClone->m_pSearchContext->m_pPositionStack[index];
            slot.m_pNodeStackPosition = after;
            if (m_bStop.load())
                return nullptr;
            m_chRunningCount.fetch_add(1);
            g_schedulerThreads.fetch_add(1);
            slot.m_bInterrupted.store(0);
            TSlotStart* start = new TSlotStart{this, k, n};
            m_bySlotCount.store(n);
            slot.m_hThread =
                TWorkerPool::Searches().Submit(&SchedulerThreadProc, start, SearchThreadStackBytes(m_wRootPlies));
            if (slot.m_hThread == nullptr) {
                delete start;
                m_chRunningCount.fetch_sub(1);
                g_schedulerThreads.fetch_sub(1);
                return nullptr;
            }
            const int priority = m_pNode->m_pProblem != nullptr ? m_pNode->m_pProblem->m_nThreadPriority : 0;
            if (k == 0 && IsOnLeadingLine())
                SetPoolJobPriority(slot.m_hThread, priority);
            else
                SetPoolJobPriority(slot.m_hThread, LowerThreadPriority(LowerThreadPriority(priority)));
            slot.m_bNotStarted.store(0);
            return slot.m_hThread;
        }
    } catch (...) {
        return nullptr;
    }
}

uint32_t SchedulerThreadProc(void* argument)
{
    const TSlotStart start = *static_cast<TSlotStart*>(argument);
    delete static_cast<TSlotStart*>(argument);
    TScheduler& scheduler = *start.m_pScheduler;
    const uint8_t k = start.m_bySlot;
    scheduler.m_bySlotCount.store(start.m_byCount);
    TScheduler::TSlot& slot = scheduler.m_slots[k];
    TChessboard& q = *slot.m_pPosition;
    TSearchState& state = StateOf(q);
    state.m_pRoot = TopmostPosition(&q);
    uint8_t result = NR_NO_MATE;
    try {
        const uint16_t p = q.m_wPliesLeft;
        const bool inEdgePass = (q.m_dwSpecialHeuristics & SH_KEEPKINGONTHEEDGE) && state.m_bEdgePass;
        // The setting LogMoves chooses the logging reply loops (the slot writes into its node's file).
        const bool logged = q.m_pProblem != nullptr && q.m_pProblem->m_settings.m_bLogMoves != 0;
        if (p >= 17 && q.m_wPliesAtRoot - p <= 9 && !inEdgePass && (q.m_wStateFlags & SF_BLACK_KING_EDGE) == 0 &&
            ShouldTryEdgePass(q))
            result = logged ? SearchRepliesTwoPassLogged(q) : SearchRepliesTwoPass(q);
        else
            result = logged ? SearchRepliesLogged(q) : SearchReplies(q);
    } catch (...) {
        slot.m_error = CaptureWorkerError();
        result = NR_NO_MATE;
    }
    FlushNodeCount();
    // Handed over with the result: the node takes an answer given because of a postponement as not settled.
    const bool interrupted = TakePostponeInterrupted(q);
    slot.m_bInterrupted.store(interrupted ? 1 : 0);
    slot.m_chResult.store(static_cast<int8_t>(result));
    if (result == NR_MATE && !slot.m_error && !interrupted)
        scheduler.m_byWinningSlot.store(static_cast<uint8_t>(k + 1));
    {
        std::lock_guard<std::mutex> lock(scheduler.m_mainLock);
        slot.m_wRepetitionPly.exchange(state.m_wPlyMoveIndex[q.m_wPliesLeft]);
        slot.m_bDone.store(1);
        ResetPerPlyTables(state);
        YieldTimeSlice();
        if (state.m_bOwnStopPosted)
            StateOf(*scheduler.m_pNode).m_bOwnStopPosted = 1;
        scheduler.m_chRunningCount.fetch_sub(1);
        g_schedulerThreads.fetch_sub(1);
    }
    // The scheduler lives until this job has ended.
    slot.m_bDone.notify_all();
    scheduler.m_chRunningCount.notify_all();
    SignalStateChange();
    return 0;
}

int TScheduler::Level() const
{
    return static_cast<int8_t>((m_wRootPlies - 2 * m_byMultiLevels - m_wNodePlies + 2) >> 1);
}

int TScheduler::SlotQuantum(uint8_t k) const
{
    const int D = Level();
    const int S = m_byLevels;
    int base, multiplier, step;
    if (D > S) {
        base = 6;
        multiplier = 1;
        step = k < m_byMode ? 2 : (m_chRunningCount.load() > 1 ? -1 : 2);
    } else {
        // The tables end at distance 8; scheduler levels are kept at 9 or less, so nothing is beyond it.
        const int distance = std::clamp(S - D, 0, 8);
        base = SCHEDULER_BASE_QUANTUM[distance];
        multiplier = SCHEDULER_MULTIPLIER[distance];
        step = SCHEDULER_STEP[distance];
    }
    bool earlierRunning = false;
    for (int i = 0; i < k; ++i)
        if (Started(i) && !m_slots[i].m_bDone.load())
            earlierRunning = true;
    if (m_chRunningCount.load() == 1 || k == 0 || !earlierRunning)
        return base;
    if (k < m_byLeadingChecks || k < m_byPreferred)
        return step > 0 ? multiplier * step : step == 0 ? 2 : 1;
    return step;
}

uint64_t TScheduler::RunTimeSince(uint64_t start, uint64_t waited, uint8_t stopLevel) const
{
    std::lock_guard<std::recursive_mutex> global(SchedulerLock());
    const uint64_t pause = m_qwPauseStamps[0];
    const uint64_t resume = m_qwResumeStamps[0];
    if (resume <= start) {
        if (pause < resume)
            return waited;
        if (pause == resume)
            return stopLevel != 0 ? 0 : waited;
        return pause > start ? pause - start : 0;
    }
    const bool running = resume > pause || (resume == pause && stopLevel == 0);
    const uint64_t now = TickCount64();
    uint64_t sum = 0;
    int pauseIndex = running ? -1 : 0;
    for (int i = 0; i < 9; ++i) {
        const uint64_t end = pauseIndex < 0 ? now : m_qwPauseStamps[pauseIndex];
        const uint64_t begin = m_qwResumeStamps[i];
        if (end <= start)
            break;
        sum += end - std::max(begin, start);
        if (begin <= start || ++pauseIndex > 8)
            break;
    }
    return sum;
}

bool TScheduler::MustSlotLeave(uint8_t k) const
{
    const TSlot& slot = m_slots[k];
    if (slot.m_pPosition != nullptr) {
        if (StopLevelOf(slot.m_pPosition) >= 2)
            return true;
        if (IsLeaveCommandPending(m_pNode->m_pProblem, StateOf(*slot.m_pPosition).m_shThreadId))
            return true;
    }
    return StopLevelOf(m_pNode) >= 2 || IsLeaveCommandPending(m_pNode->m_pProblem, StateOf(*m_pNode).m_shThreadId);
}

bool TScheduler::ShouldStop() const
{
    return m_bStop.load() || StopLevelOf(m_pNode) >= 2 ||
           IsLeaveCommandPending(m_pNode->m_pProblem, StateOf(*m_pNode).m_shThreadId);
}

std::exception_ptr TScheduler::SlotError(uint8_t k) const
{
    return m_slots[k].m_bDone.load() ? m_slots[k].m_error : nullptr;
}

uint16_t TScheduler::SlotRepetitionPly(uint8_t k)
{
    m_slots[k].m_bDone.wait(0);
    YieldTimeSlice();
    return m_slots[k].m_wRepetitionPly.load();
}

int16_t TScheduler::FindRunningSlot() const
{
    if (m_chRunningCount.load() <= 0)
        return -1;
    const int count = m_bySlotCount.load();
    for (int i = 0; i < count && i < SCHEDULER_SLOTS; ++i)
        if (Started(i) && !m_slots[i].m_bDone.load())
            return static_cast<int16_t>(i);
    return -1;
}

void TScheduler::ConsumePostponement(uint8_t k)
{
    TChessProblem* problem = m_pNode->m_pProblem;
    TSlot& slot = m_slots[k];
    if (problem == nullptr || slot.m_pPosition == nullptr || problem->m_byCommand.load() != CMD_POSTPONE)
        return;
    {
        SpinByteGuard lock(problem->m_byCommandLock);
        const int16_t thread = problem->m_shCommandThread.load();
        if (problem->m_byCommand.load() != CMD_POSTPONE ||
            (thread != CMD_ALL_THREADS && thread != StateOf(*slot.m_pPosition).m_shThreadId) ||
            problem->m_wPostponePlies != (slot.m_pPosition->m_wPliesLeft | 1u))
            return;
        if (!slot.m_bDone.load()) {
            slot.m_chResult.store(-1);
            slot.m_bDone.store(1);
            slot.m_bDone.notify_all();
        }
        problem->m_shCommandThread.store(problem->m_shSavedCommandThread);
        problem->m_byCommand.store(problem->m_bySavedCommand);
    }
    SignalStateChange();
}

int8_t TScheduler::WaitForSlot(uint8_t k)
{
    TSlot& slot = m_slots[k];
    if (slot.m_bDone.load())
        return slot.m_chResult.load();
    for (int attempt = 0;; ++attempt) {
        try {
            m_readySet.insert(k);
            break;
        } catch (const std::bad_alloc&) {
            if (attempt > 0)
                YieldTimeSlice();
        }
    }
    int quantum = 0;
    for (;;) {
        AwaitState(PAUSE_RECHECK_MS,
                   [&] { return !(m_bPaused.load() || StopLevelOf(m_pNode) == 1) || MustSlotLeave(k); });
        quantum = SlotQuantum(k);
        if (slot.m_bPaused.load()) {
            if (OtherSlotRunning(k))
                PauseRunningSlots();
            std::unique_lock<std::recursive_mutex> global(SchedulerLock());
            if ((m_bPaused.load() || StopLevelOf(m_pNode) == 1) && !MustSlotLeave(k))
                continue;
            SetSlotPaused(k, false, false);
        }
        break;
    }
    uint64_t wait = QuantumWaitMs(quantum);
    uint64_t start = TickCount64();
    bool ended = WaitForPoolJob(slot.m_hThread, static_cast<uint32_t>(wait));
    while (!ended && slot.m_chResult.load() == -2) {
        const uint64_t elapsed = RunTimeSince(start, wait, StopLevelOf(slot.m_pPosition));
        AwaitState(PAUSE_RECHECK_MS, [&] { return !m_bPaused.load() || MustSlotLeave(k); });
        if (elapsed + 30 >= wait) {
            SetSlotPaused(k, true, false);
            slot.m_dwCredit += QuantumCredit(quantum);
            if (slot.m_chResult.load() != -2)
                break;
            if (OtherSlotRunning(k))
                PauseRunningSlots();
            ConsumePostponement(k);
            return -2;
        }
        wait -= elapsed;
        bool resultIn = false;
        for (;;) {
            const uint32_t seen = StateChangeCount();
            if (!m_bPaused.load() || MustSlotLeave(k))
                break;
            WaitForStateChange(seen, PAUSE_RECHECK_MS);
            if (slot.m_chResult.load() != -2) {
                resultIn = true;
                break;
            }
        }
        if (resultIn)
            break;
        start = TickCount64();
        ended = WaitForPoolJob(slot.m_hThread, static_cast<uint32_t>(wait));
    }
    slot.m_bDone.wait(0);
    if (OtherSlotRunning(k))
        PauseRunningSlots();
    ConsumePostponement(k);
    m_readySet.erase(k);
    return slot.m_chResult.load();
}

bool TScheduler::SetSlotPaused(uint8_t k, bool pause, bool fromSchedulerPause)
{
    std::lock_guard<std::recursive_mutex> global(SchedulerLock());
    TSlot& slot = m_slots[k];
    if (slot.m_bDone.load() || slot.m_pPosition == nullptr)
        return false;
    std::unique_lock<std::mutex> main(m_mainLock);
    if (slot.m_bDone.load())
        return false;
    TSearchState& c = StateOf(*slot.m_pPosition);
    bool result = false;
    if (fromSchedulerPause && !pause) {
        slot.m_bPaused.store(slot.m_bSavedPaused || OtherSlotRunning(k) ? 1 : 0);
        if (m_bStop.load())
            return false;
        c.m_byStopLevel.store(slot.m_bPaused.load() && !slot.m_bDone.load() ? 1 : 0);
        SignalStateChange();
        result = c.m_byStopLevel.load() == 0;
    } else {
        if (fromSchedulerPause)
            slot.m_bSavedPaused = slot.m_bPaused.load();
        if (m_bStop.load())
            return false;
        if (!pause && OtherSlotRunning(k)) {
            result = false;
        } else {
            slot.m_bPaused.store(pause ? 1 : 0);
            c.m_byStopLevel.store(pause ? 1 : 0);
            SignalStateChange();
            result = !pause;
        }
    }
    // Nested schedulers inside the slot follow it.
    if (!EnterMapLock(c, m_bStop))
        return result;
    TScheduler* nested = nullptr;
    auto own = c.m_map.find(m_wNodePlies | 1u);
    if (own != c.m_map.end() && own != c.m_map.begin())
        nested = MapScheduler(std::prev(own)->second);
    c.m_cs.Leave();
    if (nested != nullptr)
        nested->SetPaused(pause);
    if (pause) {
        std::unique_lock<std::mutex> children(m_childrenLock);
        bool again = true;
        while (again) {
            again = false;
            const size_t size = m_children.size();
            const uintptr_t checksum = ChildSetChecksum();
            std::vector<TScheduler*> list(m_children.begin(), m_children.end());
            for (TScheduler* child : list) {
                if (child == nested)
                    continue;
                children.unlock();
                child->SetPaused(true);
                children.lock();
                if (m_children.size() != size || ChildSetChecksum() != checksum) {
                    again = true;
                    break;
                }
            }
        }
    }
    return result;
}

void TScheduler::PauseRunningSlots()
{
    std::lock_guard<std::recursive_mutex> global(SchedulerLock());
    const int count = m_bySlotCount.load();
    for (int i = 0; i < count && i < SCHEDULER_SLOTS; ++i)
        if (IsRunningSlot(i))
            SetSlotPaused(static_cast<uint8_t>(i), true, false);
}

bool TScheduler::SetPaused(bool pause)
{
    std::lock_guard<std::recursive_mutex> global(SchedulerLock());
    if (pause == (m_bPaused.load() != 0))
        return false;
    m_bPausing.store(1);
    if (pause)
        m_bPaused.store(1);
    bool resumed = false;
    for (int i = 0; i < SCHEDULER_SLOTS; ++i) {
        TSlot& slot = m_slots[i];
        if (Started(i) && !slot.m_bDone.load()) {
            if (SetSlotPaused(static_cast<uint8_t>(i), pause, true)) {
                resumed = true;
                break;
            }
        } else if (!Started(i) && slot.m_pPosition != nullptr) {
            StateOf(*slot.m_pPosition).m_byStopLevel.store(pause ? 1 : 0);
        }
    }
    uint64_t* stamps = pause ? m_qwPauseStamps : m_qwResumeStamps;
    for (int i = 8; i > 0; --i)
        stamps[i] = stamps[i - 1];
    stamps[0] = TickCount64();
    if (!pause)
        m_bPaused.store(0);
    m_bPausing.store(0);
    m_bPausing.notify_all();
    SignalStateChange();
    return resumed;
}

uintptr_t TScheduler::ChildSetChecksum() const
{
    uintptr_t sum = 0;
    for (const TScheduler* child : m_children)
        sum += reinterpret_cast<uintptr_t>(child);
    return sum;
}

int16_t TScheduler::TakeFinishedSlot(bool creditGate)
{
    for (auto it = m_readySet.begin(); it != m_readySet.end(); ++it)
        if (m_slots[*it].m_bDone.load()) {
            const uint8_t slot = *it;
            m_readySet.erase(it);
            return slot;
        }
    const int count = std::min<int>(m_bySlotCount.load(), SCHEDULER_SLOTS);
    if (creditGate && m_bActive) {
        const int running = m_chRunningCount.load();
        if (running <= 0)
            return -1;
        uint32_t least = UINT32_MAX;
        int seen = 0;
        for (int i = 0; i < count && seen < running; ++i)
            if (Started(i) && !m_slots[i].m_bDone.load()) {
                least = std::min(least, m_slots[i].m_dwCredit);
                ++seen;
            }
        const int D = Level();
        const int S = m_byLevels;
        const uint32_t threshold = D <= S ? SCHEDULER_BASE_QUANTUM[std::clamp(S - D, 0, 8)] : 6u;
        if (least != UINT32_MAX && least >= 10 * threshold)
            return -1;
    }
    std::lock_guard<std::mutex> main(m_mainLock);
    if (m_chRunningCount.load() == 1) {
        for (int i = 0; i < count; ++i)
            if (Started(i) && !m_slots[i].m_bDone.load())
                return static_cast<int16_t>(i);
        return -1;
    }
    int best = -1;
    for (int i = 0; i < count; ++i) {
        if (!Started(i) || m_slots[i].m_bDone.load())
            continue;
        if (best < 0) {
            best = i;
            continue;
        }
        const uint64_t f = (i < m_byLeadingChecks || i < m_byPreferred) ? i - best + 2 : i - best + 4;
        if (m_slots[best].m_dwCredit > static_cast<uint64_t>(m_slots[i].m_dwCredit) * f)
            best = i;
        else
            break;
    }
    return static_cast<int16_t>(best);
}

void TScheduler::MarkStops()
{
    m_bStop.store(1);
    for (int i = 0; i < SCHEDULER_SLOTS; ++i) {
        TSlot& slot = m_slots[i];
        if (!Started(i) || slot.m_pPosition == nullptr || IsPoolJobEnded(slot.m_hThread))
            continue;
        TSearchState& c = StateOf(*slot.m_pPosition);
        c.m_byCancelCount.fetch_add(1);
        c.m_byStopLevel.store(2);
        SignalStateChange();
        if (!EnterMapLock(c, std::atomic<uint8_t>{0}))
            continue;
        auto own = c.m_map.find(m_wNodePlies | 1u);
        if (own != c.m_map.end()) {
            for (auto it = std::make_reverse_iterator(own); it != c.m_map.rend(); ++it)
                MapScheduler(it->second)->MarkStops();
            c.m_map.erase(own);
        }
        c.m_cs.Leave();
    }
}

void TScheduler::StopSlots()
{
    {
        std::lock_guard<std::recursive_mutex> global(SchedulerLock());
        MarkStops();
    }
    for (int i = 0; i < SCHEDULER_SLOTS; ++i) {
        TSlot& slot = m_slots[i];
        if (!Started(i) || slot.m_hThread == nullptr || IsPoolJobEnded(slot.m_hThread))
            continue;
        if (slot.m_pPosition != nullptr) {
            TSearchState& c = StateOf(*slot.m_pPosition);
            c.m_byCancelCount.fetch_add(1);
            c.m_byStopLevel.store(2);
            SignalStateChange();
        }
        WaitForPoolJob(slot.m_hThread, WAIT_FOREVER);
    }
}

void TScheduler::SetSlotStateForTest(uint8_t k, uint32_t credit, uint8_t slotCount)
{
    m_slots[k].m_bNotStarted.store(0);
    m_slots[k].m_dwCredit = credit;
    m_bySlotCount.store(slotCount);
}

// ---- The node search's side ----

TNodeScheduler::~TNodeScheduler() = default;

bool TNodeScheduler::ShouldCreate(const TChessboard& node, uint8_t marked)
{
    const TChessProblem* problem = node.m_pProblem;
    if (problem == nullptr || problem->m_bSchedulerOff)
        return false;
    const TSearchState& state = StateOf(node);
    const int S = problem->m_nSchedulerLevels;
    const int L = problem->m_nLevels > 0 ? problem->m_nLevels : 1;
    const int p = node.m_wPliesLeft;
    const int played = node.m_wPliesAtRoot - p;
    if (S <= 0)
        return false;
    if (!(p >= 17 || (p >= 15 && !(node.m_shSetupFlags & 0x2))))
        return false;
    if (!(played <= 2 * (L + S) - 2 || (problem->m_bCustomScheduler && marked > 1)))
        return false;
    if (played <= 2 * L - 2 || state.m_byQuickerMateNesting != 0)
        return false;
    if (problem->m_bKingMarchDetected.load() != 0 || state.m_chQueenWaitingSquare >= 0)
        return false;
    if ((node.m_dwSpecialHeuristics & SH_SINGLEQUEENMATE) && node.m_bySolveKind != 2 && !problem->m_bSafeMode)
        return false;
    return true;
}

bool TNodeScheduler::Create(TChessboard& node, uint8_t marked)
{
    TSearchState& state = StateOf(node);
    TChessProblem* problem = node.m_pProblem;
    const int16_t own = state.m_shThreadId;
    const uint16_t p = node.m_wPliesLeft;
    // 1. A pause (or another command for this thread) is waited out.
    for (;;) {
        const uint32_t seen = StateChangeCount();
        const uint8_t stopLevel = state.m_byStopLevel.load();
        const uint8_t command = CommandForThread(node);
        if (stopLevel == 0 && command == CMD_RUN)
            break;
        if (stopLevel >= 2)
            return false;
        if (command == CMD_STOP && ConfirmCommandForThread(node, CMD_STOP))
            return false;
        if (command == CMD_POSTPONE && problem->m_wPostponePlies > p && ConfirmCommandForThread(node, CMD_POSTPONE)) {
            MarkPostponeInterrupted(node); // the node leaves for the postponement: its 0 proves nothing
            return false;
        }
        WaitForStateChange(seen, PAUSE_RECHECK_MS);
    }
    // 2. Build and register.
    TScheduler* enclosing = nullptr;
    {
        CriticalSectionGuard guard(state.m_cs);
        if (state.m_byStopLevel.load() >= 2 || ConfirmCommandForThread(node, CMD_STOP))
            return false;
        if (state.m_map.size() >= 12)
            return true;
        const int L = problem->m_nLevels > 0 ? problem->m_nLevels : 1;
        if (p != node.m_wPliesAtRoot - 2 * L) {
            auto it = state.m_map.upper_bound(p);
            enclosing = it == state.m_map.end() ? nullptr : MapScheduler(it->second);
        }
    }
    const int L = problem->m_nLevels > 0 ? problem->m_nLevels : 1;
    const int S = problem->m_nSchedulerLevels;
    if (node.m_wPliesAtRoot - p > 2 * (L + S) - 2 && marked > 1)
        m_pScheduler = std::make_unique<TScheduler>(&node, enclosing, marked, marked);
    else
        m_pScheduler = std::make_unique<TScheduler>(&node, enclosing, marked);
    m_pNode = &node;
    CriticalSectionGuard guard(state.m_cs);
    state.m_map[p | 1u] = reinterpret_cast<uintptr_t>(m_pScheduler.get());
    (void)own;
    return true;
}

bool TNodeScheduler::CountSlotAnswer(uint8_t slot, int8_t answer, TSlotTally& tally)
{
    if (std::exception_ptr error = m_pScheduler->SlotError(slot))
        std::rethrow_exception(error);
    // An answer given because of a postponement proves nothing; the slot's move is not settled.
    if (m_pScheduler->SlotInterrupted(slot)) {
        ++tally.m_byUnsettled;
        return false;
    }
    const uint8_t winning = m_pScheduler->WinningSlot();
    if (winning != 0 && answer != 1) {
        tally.m_nMateIndex = winning - 1;
        return true;
    }
    const uint8_t code = static_cast<uint8_t>(answer);
    if (IsMateResult(code)) {
        tally.m_nMateIndex = slot;
        return true;
    }
    if (code == NR_DOUBTFUL) {
        ++tally.m_byUnsettled;
    } else if (code >= 128 && code <= NR_REPETITION) {
        TSearchState& state = StateOf(*m_pNode);
        const uint16_t p = m_pNode->m_wPliesLeft;
        state.m_wPlyMoveIndex[p] = std::max(state.m_wPlyMoveIndex[p], m_pScheduler->SlotRepetitionPly(slot));
        state.m_wPlyMoveIndex[p + 1] = std::max(state.m_wPlyMoveIndex[p + 1], state.m_wPlyMoveIndex[p]);
        ++tally.m_byRepetitions;
    }
    return false;
}

TNodeScheduler::TOutcome TNodeScheduler::Collect(int k, int count, TSlotTally& tally, bool stopChecks)
{
    for (;;) {
        const bool gate = stopChecks && !(k == count - 1 || m_bGateOff);
        const int16_t slot = m_pScheduler->TakeFinishedSlot(gate);
        if (slot < 0)
            return TOutcome::Collected;
        const int8_t answer = m_pScheduler->WaitForSlot(static_cast<uint8_t>(slot));
        if (stopChecks && (StateOf(*m_pNode).m_byStopLevel.load() >= 2 || ConfirmCommandForThread(*m_pNode, CMD_STOP)))
            return TOutcome::Return0;
        if (CountSlotAnswer(static_cast<uint8_t>(slot), answer, tally))
            return TOutcome::Mate;
    }
}

TNodeScheduler::TOutcome TNodeScheduler::SearchMove(TChessboard& after, int& k, int count, uint8_t& answer,
                                                    TSlotTally& tally)
{
    TScheduler& scheduler = *m_pScheduler;
    TPoolJob* thread = scheduler.SpawnSlotThread(&after, static_cast<uint8_t>(k), static_cast<uint8_t>(count));
    for (int retry = 0; thread == nullptr && retry < 4; ++retry) {
        if (scheduler.ShouldStop()) {
            // A postponement above the stipulation leaves too: the node's 0 proves nothing.
            if (!MustLeave(*m_pNode))
                MarkPostponeInterrupted(*m_pNode);
            return TOutcome::Return0;
        }
        if (retry == 3)
            break;
        if (TAggregatedTemporaryChessboardRegister* reg = ProblemRegister(*m_pNode))
            reg->EmptySomeDataWhenRegisterFull(true);
        thread = scheduler.SpawnSlotThread(&after, static_cast<uint8_t>(k), static_cast<uint8_t>(count));
    }
    if (thread == nullptr) {
        if (scheduler.RunningCount() == 0)
            return TOutcome::SearchHere;
        --k;
        m_bGateOff = true;
        return Collect(k, count, tally, true);
    }
    int8_t result = scheduler.WaitForSlot(static_cast<uint8_t>(k));
    const TChessProblem* problem = m_pNode->m_pProblem;
    if (k == 0 && problem != nullptr && problem->m_bKingMarchDetected.load() != 0) {
        m_bSwitchedOff = true;
        while (result == -2)
            result = scheduler.WaitForSlot(0);
    }
    if (result != -2) {
        if (std::exception_ptr error = scheduler.SlotError(static_cast<uint8_t>(k)))
            std::rethrow_exception(error);
        // The slot answered because of a postponement: the node searches the move itself (its reply loop
        // carries a postponement still pending out, or searches the move again).
        if (scheduler.SlotInterrupted(static_cast<uint8_t>(k)))
            return TOutcome::SearchHere;
        answer = static_cast<uint8_t>(result);
        if (answer >= 128 && answer <= NR_REPETITION) {
            TSearchState& state = StateOf(*m_pNode);
            const uint16_t p = m_pNode->m_wPliesLeft;
            state.m_wPlyMoveIndex[p] =
                std::max(state.m_wPlyMoveIndex[p], scheduler.SlotRepetitionPly(static_cast<uint8_t>(k)));
        }
        return TOutcome::Answer;
    }
    return Collect(k, count, tally, true);
}

TNodeScheduler::TOutcome TNodeScheduler::Finish(TSlotTally& tally)
{
    for (;;) {
        const int16_t slot = m_pScheduler->TakeFinishedSlot(false);
        if (slot < 0)
            return TOutcome::Collected;
        const int8_t answer = m_pScheduler->WaitForSlot(static_cast<uint8_t>(slot));
        if (CountSlotAnswer(static_cast<uint8_t>(slot), answer, tally))
            return TOutcome::Mate;
    }
}
