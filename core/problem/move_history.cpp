#include "core/problem/move_history.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<TChessboard*> DisplayedPosition{nullptr};
std::atomic<uint32_t> CurrentHistoryProblem{0};

struct THistoryStore {
    std::mutex m_lock;
    TMoveHistoryMap m_map;
};

THistoryStore& Store()
{
    static THistoryStore store;
    return store;
}

uint32_t ResolveProblem(uint32_t problemId)
{
    return problemId == CURRENT_PROBLEM ? CurrentHistoryProblem.load() : problemId;
}

} // namespace

void SetDisplayedPosition(TChessboard* position) { DisplayedPosition.store(position); }
TChessboard* GetDisplayedPosition() { return DisplayedPosition.load(); }

void SetCurrentHistoryProblem(uint32_t problemId) { CurrentHistoryProblem.store(problemId); }
uint32_t GetCurrentHistoryProblem() { return CurrentHistoryProblem.load(); }

void AppendMoveHistoryEntry(const TMoveWithText& entry, uint32_t problemId)
{
    THistoryStore& store = Store();
    std::lock_guard<std::mutex> guard(store.m_lock);
    store.m_map[ResolveProblem(problemId)].push_back(entry);
}

TMoveHistory GetMoveHistory(uint32_t problemId)
{
    THistoryStore& store = Store();
    std::lock_guard<std::mutex> guard(store.m_lock);
    auto it = store.m_map.find(ResolveProblem(problemId));
    return it == store.m_map.end() ? TMoveHistory() : it->second;
}

void PopMoveHistoryEntry(uint32_t move, uint32_t problemId)
{
    THistoryStore& store = Store();
    std::lock_guard<std::mutex> guard(store.m_lock);
    auto it = store.m_map.find(ResolveProblem(problemId));
    if (it == store.m_map.end() || it->second.empty())
        return;
    TMoveHistory& history = it->second;
    if (IsSameMove(history.back().m_move, WordToMove(move)))
        history.pop_back();
    else
        history.clear();
}

TMoveHistoryMap CopyMoveHistoryMap()
{
    THistoryStore& store = Store();
    std::lock_guard<std::mutex> guard(store.m_lock);
    return store.m_map;
}

void RestoreMoveHistoryMap(const TMoveHistoryMap& saved)
{
    THistoryStore& store = Store();
    std::lock_guard<std::mutex> guard(store.m_lock);
    store.m_map = saved;
}
