#include "search/level_reply_search.h"

#include <chrono>
#include <new>
#include <string>

#include "core/rules/move_text.h"
#include "core/texts/text_utils.h"

TDefenceEffortList::~TDefenceEffortList()
{
    if (m_pProblem == nullptr || m_entries.empty() || !m_pProblem->m_vMarkedMoves.empty())
        return;
    try {
        std::map<uint32_t, uint64_t>& nodes = m_pProblem->m_mapDefenceMoveNodes;
        nodes.clear();
        for (const TDefenceEffort& entry : m_entries)
            if (entry.m_nNodes != 0)
                nodes[MoveToWord(entry.m_move)] = static_cast<uint64_t>(entry.m_nNodes);
        TMove best;
        if (ChooseBestDefence(&best))
            m_pProblem->SetMoveFlag(best, true);
    } catch (const std::bad_alloc&) {
        AllocationFailureCount.fetch_add(1);
    }
}

void TDefenceEffortList::Add(const TDefenceEffort& entry)
{
    if (m_bUnique)
        for (const TDefenceEffort& e : m_entries)
            if (IsSameMove(e.m_move, entry.m_move))
                return;
    try {
        m_entries.push_back(entry);
    } catch (const std::bad_alloc&) {
        AllocationFailureCount.fetch_add(1);
    }
}

// The most expensive reply is the best defence, except that replies refuted by short mates give way to the
// first one that was not; a cheap best (at most 32 nodes) that took less than a third of the longest reply's
// time (above 50 ms) gives way to that reply.
bool TDefenceEffortList::ChooseBestDefence(TMove* move) const
{
    if (m_entries.empty())
        return false;
    size_t best = 0, longest = 0;
    int64_t bestNodes = m_entries[0].m_nNodes;
    uint32_t bestTime = 0;
    uint32_t longestTime = m_entries[0].m_dwMilliseconds;
    bool slowSeen = false; // an entry after the first that is not quick has been met
    for (size_t i = 1; i < m_entries.size(); ++i) {
        const TDefenceEffort& entry = m_entries[i];
        if (!slowSeen) {
            if (!entry.m_bQuick) {
                slowSeen = true;
                best = i;
                bestNodes = entry.m_nNodes;
            }
        } else if (entry.m_nNodes > bestNodes) {
            best = i;
            bestNodes = entry.m_nNodes;
            bestTime = entry.m_dwMilliseconds;
        }
        if (entry.m_dwMilliseconds > longestTime) {
            longest = i;
            longestTime = entry.m_dwMilliseconds;
        }
    }
    if (bestNodes <= 0)
        return false;
    size_t chosen = best;
    if (bestNodes <= 32 && longestTime > 50 && bestTime < longestTime / 3)
        chosen = longest;
    *move = m_entries[chosen].m_move;
    return true;
}

void FinishDefenceEffortProbe(TDefenceEffortProbe& probe)
{
    if (probe.m_bDone == 0 && probe.m_pList != nullptr && probe.m_pProblem != nullptr) {
        TDefenceEffort entry;
        entry.m_move = probe.m_move;
        entry.m_nNodes = static_cast<int64_t>(probe.m_pProblem->m_nDeepNodeCount.load(std::memory_order_relaxed) -
                                              probe.m_qwStartNodes);
        entry.m_dwMilliseconds = DefenceTickCount() - probe.m_dwStartTick;
        entry.m_bQuick = probe.m_bQuick;
        probe.m_pList->Add(entry);
    }
    probe.m_bDone = 1;
}

uint32_t DefenceTickCount()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void RecordSubPosition(TChessboard& node, bool doubtful, uint64_t startCount)
{
    TChessProblem* problem = node.m_pProblem;
    if (problem == nullptr)
        return;
    const uint32_t mask = doubtful ? node.m_dwSpecialHeuristics : 0;
    const uint32_t params = doubtful ? node.m_dwHeurParams : 0;
    problem->AddSubPosition(node.m_wPliesLeft, node.m_board, mask, params, startCount);
}

bool IsListedRefutation(TChessProblem& problem, const TMove& reply)
{
    for (size_t i = 0; i < problem.m_vMarkedMoves.size(); ++i) {
        if (!IsSameMove(problem.m_vMarkedMoves[i], reply))
            continue;
        // Listed with its flag set (the best defence chosen before): removed, and searched again.
        return !problem.RemoveFlaggedMove(reply);
    }
    return false;
}

void ReportRefutation(const TChessboard& position, const TMove& reply)
{
    TChessProblem* problem = position.m_pProblem;
    if (problem == nullptr)
        return;
    problem->SetMoveFlag(reply, false);
    if (problem->m_pfnRefutationFound != nullptr) {
        char text[MOVE_TEXT_SIZE] = {};
        MoveToText(reply, text, position.m_board[reply.from], position.m_board[reply.to] != EMPTY);
        const std::wstring wide = ToWide(text);
        problem->m_pfnRefutationFound(MoveToWord(reply), wide.c_str(), problem->m_nProblemId,
                                      problem->m_wsDescription.c_str());
    }
}
