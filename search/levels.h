// Multithreading levels: the records of the worker threads of a level, their thread procedures, and the
// fan-out that deals the moves of a White-to-move node to up to 64 worker threads, waits for them, stops the
// others when one proves mate, and combines their answers. The split of a node's moves among the threads that
// the root's workers lend when no first move is left for them. Plus the processor count that sizes the levels.
//
// A worker that raises an exception (an allocation failure included) never reports "no mate": its record keeps
// the exception, the fan-out stops the other workers and raises it again in the calling thread, so that the
// solve ends with the error.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"
#include "platform/worker_pool.h"

// The head shared by both record kinds.
struct TThreadRecordHead {
    TChessboard* m_pOwnPosition = nullptr; // owned, with its cloned search context
    TChessboard* m_pNode = nullptr;        // the node in the clone's position stack
    std::atomic<uint8_t> m_byResult{254};
    uint16_t m_wRepetitionPly = 0;
    std::atomic<int8_t> m_chState{-1};     // -1 wait to start, -2 quit without running, 1 running, 0 finished
    uint32_t m_dwThreadId = 0;
    TPoolJob* m_hThread = nullptr;         // owned: the job running the worker
    std::exception_ptr m_error;            // what the worker's search raised; written before state 0
    std::atomic<uint8_t> m_bInterrupted{0}; // the result was given because of a postponement
};

// A worker of a node-search level.
struct TLevelThreadRecord : TThreadRecordHead {
    uint8_t m_bLogMoves = 0;
    int32_t m_nLevelKind = 0; // 0, 1 or 2: which node search the worker runs
    int16_t m_shThreadNumber = -1;
    uint8_t m_byMoveCount = 0;
    TMove* m_pMoves = nullptr; // in the launcher's deal buffer
};

// A worker of a FindForcedMate level: the six constants of the instance that launched it.
struct TThreadRecord : TThreadRecordHead {
    int16_t m_shThreadNumber = -1;
    uint8_t m_byMoveCount = 0;
    TMove* m_pMoves = nullptr;
    uint8_t bLogMoves = 0;
    int16_t m_shLookForQuickerMateDepth = 0;
    uint8_t bUseTemporaryRegister = 0;
    uint8_t FFMMode = 0;
    uint8_t VerifyHeuristics = 255;
    uint8_t bLimitDepthAfterQueenMove = 0;
};

// The records of one fan-out; every record keeps its address while the container lives.
template <class TRecord>
using TThreadRecords = std::vector<std::unique_ptr<TRecord>>;

// Removes the last record: frees its own position with its search context, releases its job (after its end).
template <class TRecord>
void PopThreadRecord(TThreadRecords<TRecord>& records);
// Appends fresh records up to n, or pops from the back down to n.
template <class TRecord>
void ResizeThreadRecords(TThreadRecords<TRecord>& records, size_t n);
// Pops every record and frees the container's storage.
template <class TRecord>
void DestroyThreadRecords(TThreadRecords<TRecord>& records);

extern template void PopThreadRecord(TThreadRecords<TLevelThreadRecord>&);
extern template void PopThreadRecord(TThreadRecords<TThreadRecord>&);
extern template void ResizeThreadRecords(TThreadRecords<TLevelThreadRecord>&, size_t);
extern template void ResizeThreadRecords(TThreadRecords<TThreadRecord>&, size_t);
extern template void DestroyThreadRecords(TThreadRecords<TLevelThreadRecord>&);
extern template void DestroyThreadRecords(TThreadRecords<TThreadRecord>&);

// Thread procedures; the argument is the record. Both return 1.
uint32_t FindMateMultithreadingLevelThreadProc(void* record);
uint32_t FindMateMultithreadingLevelThreadProcFFM(void* record);

// The fan-out of a node's moves (count may be 0): 1 a worker proved mate (the others are stopped), 0 no mate or
// a stop for this thread (or a worker answered because of a postponement and none proved mate: the calling
// context is then marked, see MarkPostponeInterrupted), 252 to 255 the workers' combined answer (253: the repetition ply is stored at the
// node's plies left), 128 not split (no worker could be set up; the caller searches the moves itself).
// levelKind and logMoves choose the node search the workers run. Raises what a worker raised.
uint8_t AnalyseMovesInThreads(TChessboard& node, uint8_t count, TMove* moves, int levelKind, bool logMoves);

// ---- Spare threads ----
// The root driver's workers that found no first move left lend their cores to the searches still running: a
// node below the root may borrow them to search its moves together (SplitMovesAmongSpareThreads). The count is
// the process's; it only decides whether a node's moves are shared out, never what a node answers.
// Adds count lent threads (a negative count takes them back).
void LendSpareSearchThreads(int count);
// Takes up to wanted lent threads; how many were taken (0 when none is lent).
int ClaimSpareSearchThreads(int wanted);
// Some thread is lent now (a look without a lock, for the node searches); how many.
bool AreSpareSearchThreadsLent();
int SpareSearchThreadsLent();

// The node's moves (count >= 2, the complete list in the order the node would search them) searched by
// helpers + 1 workers with clones of the calling context, each taking the next move not yet taken; the calling
// thread waits meanwhile (its core is the extra worker's). The helpers were claimed by the caller and are lent
// again on return. Each move's search is the node search with that one move handed over, so every move gets
// the verdict it gets in the node's own loop. Answers as AnalyseMovesInThreads: 1 a worker proved mate (the
// others are stopped), 0 no mate or a stop (or an answer given because of a postponement: the context is then
// marked), 253 to 255 the combined answer (253: the repetition ply is stored at the node's plies left), 128 no
// worker could be set up. Raises what a worker raised.
uint8_t SplitMovesAmongSpareThreads(TChessboard& node, uint8_t count, const TMove* moves, int helpers);

// Numbering of a fan-out's workers: the first child number for the calling thread's number own, the context's
// thread count F, the per-level count G and the moves d played from the root; -1 when the numbers would not fit
// in 16 bits.
int32_t FirstChildThreadNumber(int own, int F, int G, int d);

// Combines two worker answers: the smaller as signed bytes (252 < 253 < 254 < 255 < 0).
inline uint8_t CombineWorkerResults(uint8_t a, uint8_t b)
{
    return static_cast<int8_t>(a) <= static_cast<int8_t>(b) ? a : b;
}

// Stack of a search thread: 2048 bytes per ply of the stipulation, at least 1 MiB.
inline size_t SearchThreadStackBytes(uint16_t pliesAtRoot)
{
    const size_t bytes = size_t{2048} * pliesAtRoot;
    return bytes < 1048576 ? 1048576 : bytes;
}

// ---- Processor count ----
// The logical processors (logical set) or the physical cores of the machine; with kept set and both already
// counted, the kept numbers answer without asking the system again. Cores fall back to the logical count.
uint64_t CountProcessors(bool logical, bool kept);
// The start-up rule of the threads per multithreading level: one per physical core; with more than 7 cores, or
// more than 5 cores and more than 11 logical processors, max(4, floor(sqrt(cores))) and two levels
// (*levels is left unchanged otherwise).
uint32_t ThreadsPerLevelAtStartUp(uint64_t cores, uint64_t logical, uint8_t* levels);

// The error a worker reports for what its search raised: allocation failures become "Out of memory.".
std::exception_ptr CaptureWorkerError();
