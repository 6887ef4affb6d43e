// Thread numbers of the scheduler across the multithreading levels: they depend on the problem's levels and
// the multi-thread root's thread cap, so they live with the problem object.
#include "core/problem/chess_problem.h"
#include "core/rules/search_context.h"

namespace {

// Full moves played from the root, and the branching factor b of the thread numbering.
int MovesPlayed(const TChessboard& position)
{
    return (static_cast<int>(position.m_wPliesAtRoot) - static_cast<int>(position.m_wPliesLeft)) / 2;
}

} // namespace

uint16_t TChessboard::GetSchedulerThreadNumber() const
{
    const TSearchState& state = m_pSearchContext->m_state;
    const int d = MovesPlayed(*this);
    const int t = state.m_byThreadCount;
    const int cap = m_pProblem != nullptr ? static_cast<int>(m_pProblem->GetRootThreadCap()) : 0;
    const int b = (cap > 1 && cap < t) ? cap : t;
    int x = t;
    int y = 0;
    for (int i = 1; i < d; ++i) {
        y = x;
        x = x * (b + 1);
    }
    return static_cast<uint16_t>(x + (state.m_shThreadId - y) * b);
}

bool TChessboard::IsSchedulerThreadInSubtree(int16_t threadNumber) const
{
    const int levels = m_pProblem != nullptr ? m_pProblem->m_nLevels : 1;
    if (MovesPlayed(*this) >= levels)
        return false;
    const int n = GetSchedulerThreadNumber();
    const int e = m_pProblem != nullptr ? static_cast<int>(m_pProblem->GetRootThreadCap()) : 0;
    return n <= threadNumber && threadNumber <= n + e;
}
