// The time-slicing scheduler of a White-to-move node near the root: the Black-reply search of each of the
// node's moves runs in a slot thread of its own, at most one slot runs at a time, a slot whose time quantum has
// run out is paused and the node goes on with its next move; paused slots are resumed later by the time they
// have used. Schedulers nest: pausing a slot pauses the schedulers inside it.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <set>

#include "core/rules/chessboard.h"
#include "platform/worker_pool.h"

constexpr int SCHEDULER_SLOTS = 248;
// Quantum tables by the distance of a scheduler's level from the deepest scheduler level (0 to 8).
constexpr uint8_t SCHEDULER_BASE_QUANTUM[9] = {3, 5, 11, 17, 21, 25, 35, 55, 83};
constexpr uint8_t SCHEDULER_MULTIPLIER[9] = {10, 7, 3, 2, 2, 2, 2, 2, 2};
constexpr int8_t SCHEDULER_STEP[9] = {-1, 0, 1, 2, 3, 5, 8, 13, 21};

// The next lower priority level: 15 -> 2 -> 1 -> 0 -> -1 -> -2 -> -15 (idle stays idle; others unchanged).
int LowerThreadPriority(int level);
// Wait in ms and credit in tenths of a second of a quantum (seconds, or 0 / -1 for the short quanta).
inline uint32_t QuantumWaitMs(int quantum) { return quantum > 0 ? 1000u * quantum : quantum == 0 ? 300u : 100u; }
inline uint32_t QuantumCredit(int quantum) { return quantum > 0 ? 10u * quantum : quantum == 0 ? 3u : 1u; }
// The process-wide cap of scheduler threads (the budget of the solve's settings, else physical MiB * 20 / 100)
// and the count running now.
uint32_t SchedulerThreadCap(uint32_t budgetMB);
uint32_t RunningSchedulerThreads();

class TScheduler;
// The slot thread: runs the reply search of its slot and hands the result over.
uint32_t SchedulerThreadProc(void* start);

class TScheduler {
public:
    TScheduler(TChessboard* node, TScheduler* enclosing, uint8_t preferred);
    TScheduler(TChessboard* node, TScheduler* enclosing, uint8_t preferred, uint8_t mode);
    ~TScheduler();
    TScheduler(const TScheduler&) = delete;
    TScheduler& operator=(const TScheduler&) = delete;

    // Starts the reply search of the position after move k (n moves in all) in a slot thread (a job of the
    // searches' worker pool); null when refused.
    TPoolJob* SpawnSlotThread(TChessboard* after, uint8_t k, uint8_t n);
    // The slot's result, or -2 when its quantum ran out and it was paused.
    int8_t WaitForSlot(uint8_t k);
    // A finished registered slot; with the gate on -1 once every running slot used its base quantum; else the
    // started unfinished slot to wait for next by time credit; -1 when none.
    int16_t TakeFinishedSlot(bool creditGate);
    int16_t FindRunningSlot() const;
    bool ShouldStop() const;
    uint8_t WinningSlot() const { return m_byWinningSlot.load(std::memory_order_acquire); }
    uint16_t SlotRepetitionPly(uint8_t k);
    int8_t RunningCount() const { return m_chRunningCount.load(std::memory_order_acquire); }
    bool IsActive() const { return m_bActive != 0; }
    // The slot's search raised: its error (after the slot is done), else null.
    std::exception_ptr SlotError(uint8_t k) const;
    // The slot's reply search answered because of a postponement (its context was marked): the answer proves
    // nothing.
    bool SlotInterrupted(uint8_t k) const { return m_slots[k].m_bInterrupted.load(std::memory_order_acquire) != 0; }

    // The quantum of slot k (seconds, or 0 / -1); the scheduler's level D.
    int SlotQuantum(uint8_t k) const;
    int Level() const;
    // ms in which the scheduler ran since start (by its pause and resume stamps).
    uint64_t RunTimeSince(uint64_t start, uint64_t waited, uint8_t stopLevel) const;
    // Pauses (true) or resumes the whole scheduler; true when a slot was resumed.
    bool SetPaused(bool pause);
    bool IsPaused() const { return m_bPaused.load(std::memory_order_acquire) != 0; }
    uint32_t SlotCredit(uint8_t k) const { return m_slots[k].m_dwCredit; }
    uint8_t LeadingCheckCount() const { return m_byLeadingChecks; }

    // For tests of the slot choice: the slot is taken as started, unfinished and with this credit.
    void SetSlotStateForTest(uint8_t k, uint32_t credit, uint8_t slotCount);

private:
    struct TSlot {
        TChessboard* m_pClone = nullptr;
        TPoolJob* m_hThread = nullptr;
        std::atomic<uint8_t> m_bNotStarted{1};
        std::atomic<uint8_t> m_bPaused{0};
        std::atomic<uint8_t> m_bDone{0};
        uint8_t m_bSavedPaused = 0;
        TChessboard* m_pPosition = nullptr;
        TChessboard* m_pNodeStackPosition = nullptr;
        std::atomic<int8_t> m_chResult{-2};
        uint32_t m_dwCredit = 0;
        std::atomic<uint16_t> m_wRepetitionPly{0};
        std::exception_ptr m_error;
        std::atomic<uint8_t> m_bInterrupted{0}; // the answer was given because of a postponement
    };
    friend uint32_t SchedulerThreadProc(void* start);

    void Init(TChessboard* node, TScheduler* enclosing, uint8_t preferred);
    bool Started(int k) const { return m_slots[k].m_bNotStarted.load(std::memory_order_acquire) == 0; }
    bool IsRunningSlot(int k) const
    {
        return Started(k) && !m_slots[k].m_bPaused.load(std::memory_order_acquire) &&
               !m_slots[k].m_bDone.load(std::memory_order_acquire);
    }
    bool OtherSlotRunning(int k) const;
    bool AnySlotRunning() const { return OtherSlotRunning(-1); }
    bool IsOnLeadingLine() const;
    TChessboard* CloneNodeForSlot(TChessboard* owner, bool first);
    bool MustSlotLeave(uint8_t k) const;
    bool SetSlotPaused(uint8_t k, bool pause, bool fromSchedulerPause);
    void PauseRunningSlots();
    void ConsumePostponement(uint8_t k);
    void MarkStops();
    void StopSlots();
    uintptr_t ChildSetChecksum() const;

    std::mutex m_mainLock;
    TChessboard* m_pNode = nullptr;
    TScheduler* m_pEnclosing = nullptr;
    std::set<TScheduler*> m_children;
    mutable std::mutex m_childrenLock;
    uint16_t m_wNodePlies = 0;
    uint16_t m_wRootPlies = 0;
    std::atomic<uint8_t> m_bySlotCount{0};
    std::atomic<int8_t> m_chRunningCount{0};
    std::atomic<uint8_t> m_byWinningSlot{0};
    uint8_t m_byLevels = 0;       // S
    uint8_t m_byMode = 0;
    uint8_t m_byMultiLevels = 1;  // L
    uint8_t m_bActive = 0;
    std::atomic<uint8_t> m_bStop{0};
    std::atomic<uint8_t> m_bPaused{0};
    std::atomic<uint8_t> m_bPausing{0};
    uint8_t m_byLeadingChecks = 0;
    uint8_t m_byPreferred = 0;
    uint64_t m_qwPauseStamps[9] = {};
    uint64_t m_qwResumeStamps[9] = {};
    std::set<uint8_t> m_readySet;
    TSlot m_slots[SCHEDULER_SLOTS];
};

// The scheduler of the nearest enclosing node: the first entry of the state's scheduler map above the plies.
TScheduler* FindScheduler(TChessboard& position, uint16_t plies);

// What the node search does with its scheduler, move by move.
struct TSlotTally {
    uint8_t m_byUnsettled = 0;
    uint8_t m_byRepetitions = 0;
    int m_nMateIndex = -1; // the move whose slot proved mate
};

class TNodeScheduler {
public:
    enum class TOutcome : uint8_t {
        Answer,     // the move's answer is in `answer` (a slot's repetition ply already raised the entry p)
        Collected,  // the move went to a slot; answers collected meanwhile are in the tally
        Mate,       // a slot's move mates: tally.m_nMateIndex
        Return0,    // the node must end with 0 (a stop)
        SearchHere, // no slot could be started, or its answer was given because of a postponement: the node
                    // searches the move itself
    };

    TNodeScheduler() = default;
    ~TNodeScheduler();
    TNodeScheduler(const TNodeScheduler&) = delete;
    TNodeScheduler& operator=(const TNodeScheduler&) = delete;

    // The node search's conditions for a scheduler at this node.
    static bool ShouldCreate(const TChessboard& node, uint8_t marked);
    // Waits out a pause, then builds and registers the node's scheduler; false when the node must return 0.
    // Without room in the map (12 schedulers) no scheduler is built and the answer is true.
    bool Create(TChessboard& node, uint8_t marked);
    bool IsActive() const { return m_pScheduler != nullptr && !m_bSwitchedOff; }
    TScheduler* Scheduler() const { return m_pScheduler.get(); }
    // Move k (after: the position after it, count moves in all): spawn, wait, collect. k may step back by one
    // (the move is put back when no slot could start while others run).
    TOutcome SearchMove(TChessboard& after, int& k, int count, uint8_t& answer, TSlotTally& tally);
    // After the last move: collects every slot still to be collected; Mate or Collected.
    TOutcome Finish(TSlotTally& tally);

private:
    TOutcome Collect(int k, int count, TSlotTally& tally, bool stopChecks);
    bool CountSlotAnswer(uint8_t slot, int8_t answer, TSlotTally& tally);
    std::unique_ptr<TScheduler> m_pScheduler;
    TChessboard* m_pNode = nullptr;
    bool m_bGateOff = false;
    bool m_bSwitchedOff = false;
};
