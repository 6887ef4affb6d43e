// The defence bookkeeping of the level-1 reply search (the analysis of Black's defence), and the per-level
// bookkeeping hooks that the node-search family calls.
//
// The level-1 reply search measures, for each Black reply that it makes, what refuting it cost (proof nodes
// and milliseconds): a TDefenceEffortProbe per reply feeds a TDefenceEffortList per call. When the call ends
// with every reply mated, the list marks the best defence in the problem's defence list (flag set) and fills
// the defence node-count map; a refutation found on the way empties the list, so that nothing is chosen.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/problem/chess_problem.h"
#include "core/rules/chessboard.h"
#include "core/rules/move.h"
#include "search/search_support.h"

// One finished reply.
struct TDefenceEffort {
    TMove m_move{};
    int64_t m_nNodes = 0;          // proof nodes counted while the reply was refuted
    uint32_t m_dwMilliseconds = 0; // time spent on it (32-bit tick difference, wrap-safe)
    uint8_t m_bQuick = 0;          // refuted by a short mate (a short stored mate or the quicker-mate routine)
};

// The efforts of one level-1 reply search. The destructor chooses the best defence (see the .cpp).
class TDefenceEffortList {
public:
    explicit TDefenceEffortList(TChessProblem* problem) : m_pProblem(problem) {}
    ~TDefenceEffortList();
    TDefenceEffortList(const TDefenceEffortList&) = delete;
    TDefenceEffortList& operator=(const TDefenceEffortList&) = delete;

    // Appends the entry (unless the list is unique and holds the same move); an allocation failure is counted
    // and drops the entry.
    void Add(const TDefenceEffort& entry);
    void Clear() { m_entries.clear(); }
    const std::vector<TDefenceEffort>& Entries() const { return m_entries; }
    // The reply chosen from the entries by the destructor's rule (false when none would be marked).
    bool ChooseBestDefence(TMove* move) const;

    uint8_t m_bUnique = 0;

private:
    std::vector<TDefenceEffort> m_entries;
    TChessProblem* m_pProblem;
};

// The measurement of one reply, from the making of the reply until it is finished.
struct TDefenceEffortProbe {
    TMove m_move{};
    TChessProblem* m_pProblem = nullptr;
    TDefenceEffortList* m_pList = nullptr;
    uint64_t m_qwStartNodes = 0;
    uint32_t m_dwStartTick = 0;
    uint8_t m_bQuick = 0;
    uint8_t m_bDone = 0; // the reply settled the call: no entry
};

// Unless the probe is done, appends its entry to its list. The probe is spent afterwards (done set).
void FinishDefenceEffortProbe(TDefenceEffortProbe& probe);

// Millisecond tick, 32 bits (wraps after 49 days; differences are taken modulo 2^32).
uint32_t DefenceTickCount();

// ---- Proof-node counter ----
inline uint64_t ProofNodes(const TChessboard& position)
{
    return position.m_pProblem != nullptr ? position.m_pProblem->m_nDeepNodeCount.load(std::memory_order_relaxed)
                                          : 0;
}
inline void CountProofNode(const TChessboard& position)
{
    if (position.m_pProblem != nullptr)
        position.m_pProblem->m_nDeepNodeCount.fetch_add(1, std::memory_order_relaxed);
}
// Takes off what a node counted between its entry and the start of its mating move (one atomic store).
inline void RewindProofNodes(const TChessboard& position, uint64_t entryMark, uint64_t moveMark)
{
    if (position.m_pProblem == nullptr)
        return;
    std::atomic<uint64_t>& counter = position.m_pProblem->m_nDeepNodeCount;
    counter.store(counter.load(std::memory_order_relaxed) - (moveMark - entryMark), std::memory_order_relaxed);
}
// Records a position that a level node search has just stored (key 0 for definite answers, the position's
// parameters word and mask for a doubtful no-mate) with the proof nodes counted since startCount; nothing when
// that count is 0.
void RecordSubPosition(TChessboard& node, bool doubtful, uint64_t startCount);

// ---- The level-1 reply search's bookkeeping ----
// Whether the reply is a refutation listed in the defence list (flag clear); a listed reply with its flag set
// (the best defence chosen before) is removed from the list and answers false, so that it is searched again.
bool IsListedRefutation(TChessProblem& problem, const TMove& reply);
// A command (any but run) is pending for every thread: a refutation seen now may come from a cut search.
inline bool IsCommandForAllPending(const TChessboard& position)
{
    return position.m_pProblem != nullptr && PendingCommand(*position.m_pProblem) != CMD_RUN &&
           PendingCommandThread(*position.m_pProblem) == CMD_ALL_THREADS;
}
// Records a refutation: the defence list (flag clear) and the refutations callback.
void ReportRefutation(const TChessboard& position, const TMove& reply);
