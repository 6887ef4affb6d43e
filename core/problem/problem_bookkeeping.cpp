// Move statistics of a level, the smallest open counter of the root's first moves and the reply-map test of a
// Black reply.
#include "core/problem/problem_bookkeeping.h"

#include <algorithm>

#include "core/rules/locks.h"

MoveStatistics::~MoveStatistics()
{
    if (m_pProblem == nullptr || m_items.empty() || !m_pProblem->GetKeyMoves()->empty())
        return;
    std::map<uint32_t, uint64_t>& nodes = *m_pProblem->GetMoveNodeMap();
    nodes.clear();
    for (const TMoveStatisticsItem& item : m_items)
        if (item.m_qwNodes != 0)
            nodes[item.m_dwMove] = static_cast<uint64_t>(item.m_qwNodes);

    size_t e = 0, f = 0;
    int64_t c = m_items[0].m_qwNodes;
    uint32_t g = 0, b = m_items[0].m_dwCounter;
    bool first = true;
    for (size_t i = 1; i < m_items.size(); ++i) {
        const TMoveStatisticsItem& item = m_items[i];
        if (first && item.m_byFlag == 0) {
            e = i;
            c = item.m_qwNodes;
            first = false;
        } else if (item.m_qwNodes > c) {
            e = i;
            c = item.m_qwNodes;
            g = item.m_dwCounter;
        }
        if (item.m_dwCounter > b) {
            f = i;
            b = item.m_dwCounter;
        }
    }
    if (c <= 0)
        return;
    const size_t chosen = c <= 32 && b > 50 && g < b / 3 ? f : e;
    m_pProblem->SetMoveFlag(WordToMove(m_items[chosen].m_dwMove), true);
}

uint8_t MinOpenMoveCount(TRootChessboard& root)
{
    CriticalSectionGuard guard(root.m_cs);
    const size_t count = std::min({root.m_firstMoves.Size(), root.m_vFirstMoveStates.size(),
                                   root.m_vFirstMoveCounters.size(), root.m_vFirstMoveSubCounters.size()});
    uint8_t r = 255;
    for (size_t i = 0; i < count; ++i) {
        if (!(root.m_vFirstMoveStates[i] & 0x80))
            continue;
        const uint8_t counter = root.m_vFirstMoveCounters[i];
        if (counter < r)
            r = static_cast<uint8_t>(counter - root.m_vFirstMoveSubCounters[i]);
    }
    return r;
}

bool TChessboard::IsListedReplyToParentMove() const
{
    if (m_pProblem == nullptr || m_pParent == nullptr)
        return false;
    const TReplyMapEntry* entry = m_pProblem->FindReply(m_pParent->m_lastMove);
    if (entry == nullptr)
        return false;
    const TReplyList& list = entry->m_record;
    const int count = std::min<int>(list.m_byCount, sizeof(list.m_bySquares));
    for (int i = 0; i < count; ++i)
        if (list.m_bySquares[i] == m_lastMove.from)
            return true;
    return false;
}
