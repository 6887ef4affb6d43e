#include "register/temporary_register.h"

#include "core/rules/fen.h"
#include "core/problem/chess_problem.h"
#include "core/problem/settings.h"

namespace {

bool IsIncoherent(const TTempRegisterItem& item)
{
    return item.m_wFirst != 0 && item.m_wSecond >= item.m_wFirst;
}

// A mate in m plies leaves at most m - 2 plies without mate.
void RepairPair(TTempRegisterItem& item)
{
    item.m_wSecond = item.m_wFirst == 1 ? 0 : static_cast<uint16_t>(item.m_wFirst - 2);
}

// The main table's update of a board already present.
void RaiseMainItem(TTempRegisterItem& item, uint16_t plies, bool mate)
{
    if (mate) {
        if (item.m_wFirst == 0 || item.m_wFirst > plies)
            item.m_wFirst = plies;
    } else if (item.m_wSecond < plies) {
        item.m_wSecond = plies;
    }
}

bool IsProblemInSafeMode(const TChessProblem* problem)
{
    const TRegisterProblemServices& services = RegisterProblemServices();
    return services.pfnIsSafeMode != nullptr && services.pfnIsSafeMode(problem);
}

} // namespace

template <int Kind>
TAggregatedTemporaryChessboardRegister* TTemporaryChessboardRegister<Kind>::AggregatedOwner()
{
    if (m_pOwner != nullptr)
        return m_pOwner;
    if constexpr (Kind == 0)
        return dynamic_cast<TAggregatedTemporaryChessboardRegister*>(this);
    return nullptr;
}

template <int Kind>
void TTemporaryChessboardRegister<Kind>::LogToOwner(const char* text, int number)
{
    if (TAggregatedTemporaryChessboardRegister* owner = AggregatedOwner())
        owner->LogRegisterInfo(text, number, 0);
}

// Called with the table lock released: the verdict is dropped and the register makes room.
template <int Kind>
void TTemporaryChessboardRegister<Kind>::HandleInsertFailure()
{
    LogToOwner("Exception caught in method TChessboardRegister::Insert", 0);
    if (TAggregatedTemporaryChessboardRegister* owner = AggregatedOwner())
        owner->EmptySomeDataWhenRegisterFull(false);
}

template <int Kind>
void TTemporaryChessboardRegister<Kind>::Insert(uint16_t plies, const TChessboard& position, bool mate)
    requires(Kind == 0)
{
    if (!IsSmallPliesStored() && plies <= 3)
        return;
    const uint32_t hash = PositionHash(position.m_board);
    std::string message; // shown once the lock is released, so that no probe waits for the user
    bool failed = false;
    {
        TBucketWriteGuard guard(m_tableLocks, hash);
        if (!m_map.HasBuckets())
            return;
        try {
            if (TTempRegisterItem* item = m_map.Lookup(position.m_board, hash)) {
                RaiseMainItem(*item, plies, mate);
                if (IsIncoherent(*item)) {
                    if (position.m_bySolveKind < 2 && !IsProblemInSafeMode(position.m_pProblem)) {
                        RepairPair(*item);
                    } else if ((position.m_pProblem != nullptr
                                    ? position.m_pProblem->m_settings.m_bCheckTempRegCoherency
                                    : Settings()->m_bCheckTempRegCoherency) != 0) {
                        message = position.GetFEN(true) + "\n\nnMoves=" + std::to_string(plies) +
                                  ", bThereIsMate=" + (mate ? "1" : "0") +
                                  "\nMovesMate=" + std::to_string(item->m_wFirst) +
                                  ", MovesNoMate=" + std::to_string(item->m_wSecond);
                    }
                }
            } else {
                m_map.Add(position.m_board, hash, mate ? plies : 0, mate ? 0 : plies);
                m_dwCount.fetch_add(1);
            }
        } catch (...) {
            failed = true;
        }
    }
    if (failed) {
        HandleInsertFailure();
        return;
    }
    if (!message.empty())
        RegisterUserInterface().ShowMessage("Error", message);
}

template <int Kind>
bool TTemporaryChessboardRegister<Kind>::InsertRaw(uint16_t plies, const uint8_t* board, bool first,
                                                   std::atomic<uint32_t>* extraCounter)
{
    if (!IsSmallPliesStored() && plies <= 3)
        return false;
    const uint32_t hash = PositionHash(board);
    bool added = false;
    bool failed = false;
    {
        TBucketWriteGuard guard(m_tableLocks, hash);
        if (!m_map.HasBuckets())
            return false;
        try {
            if (TTempRegisterItem* item = m_map.Lookup(board, hash)) {
                if constexpr (Kind == 0) {
                    RaiseMainItem(*item, plies, first);
                    if (IsIncoherent(*item))
                        RepairPair(*item);
                } else {
                    uint16_t& value = first ? item->m_wFirst : item->m_wSecond;
                    if (value < plies)
                        value = plies;
                }
            } else {
                m_map.Add(board, hash, first ? plies : 0, first ? 0 : plies);
                m_dwCount.fetch_add(1);
                if (extraCounter != nullptr)
                    extraCounter->fetch_add(1);
                added = true;
            }
        } catch (...) {
            failed = true;
        }
    }
    if (failed)
        HandleInsertFailure();
    return added;
}

template <int Kind>
uint8_t TTemporaryChessboardRegister<Kind>::Find(uint16_t plies, const uint8_t* board, uint32_t hash)
{
    TBucketReadGuard guard(m_tableLocks, hash);
    if (!m_map.HasBuckets())
        return REG_NOT_FOUND;
    const TTempRegisterItem* item = m_map.Lookup(board, hash);
    if (item == nullptr)
        return REG_NOT_FOUND;
    if (item->m_wSecond != 0 && plies <= item->m_wSecond)
        return REG_NO_MATE;
    if constexpr (Kind == 0) {
        if (item->m_wFirst != 0 && item->m_wFirst <= plies)
            return REG_MATE;
    }
    return REG_NOT_FOUND;
}

template <int Kind>
uint8_t TTemporaryChessboardRegister<Kind>::FindWithMinPlies(uint16_t plies, uint16_t bound, const uint8_t* board,
                                                             uint32_t hash)
{
    TBucketReadGuard guard(m_tableLocks, hash);
    if (!m_map.HasBuckets())
        return REG_NOT_FOUND;
    const TTempRegisterItem* item = m_map.Lookup(board, hash);
    if (item == nullptr)
        return REG_NOT_FOUND;
    if (item->m_wSecond != 0 && plies <= item->m_wSecond)
        return REG_NO_MATE;
    if constexpr (Kind == 0) {
        if (item->m_wFirst == 0)
            return REG_NOT_FOUND;
        if (item->m_wFirst <= plies)
            return REG_MATE;
        return plies >= bound ? REG_LONGER_MATE : REG_NOT_FOUND;
    } else {
        return item->m_wFirst != 0 && item->m_wFirst >= bound ? REG_MATE : REG_NO_MATE;
    }
}

template <int Kind>
uint32_t TTemporaryChessboardRegister<Kind>::Clear(bool keepBucketArray, std::atomic<uint32_t>* counter,
                                                   bool noRepaint)
{
    TWholeTableGuard<true> guard(m_tableLocks);
    uint32_t lowered = 0;
    if (m_map.HasBuckets()) {
        TRepaintPacer pacer(noRepaint);
        uint32_t freedSinceRepaint = 0;
        for (uint32_t i = 0; i < m_map.m_dwBucketCount; ++i) {
            freedSinceRepaint += TRegisterCombinedMap::EmptyBucket(m_map.m_pBuckets[i]);
            if (pacer.IsDue(i)) {
                // Let the progress panel show the register shrinking.
                m_dwCount.fetch_sub(freedSinceRepaint);
                if (counter != nullptr)
                    counter->fetch_sub(freedSinceRepaint);
                lowered += freedSinceRepaint;
                freedSinceRepaint = 0;
                pacer.Repaint();
            }
        }
    }
    if (!keepBucketArray) {
        m_map.Release();
        m_tableLocks.SetBucketCount(0);
    }
    TChessboardRegister<bool>::Clear();
    const uint32_t rest = m_dwCount.exchange(0);
    if (counter != nullptr)
        counter->fetch_sub(rest);
    return lowered + rest;
}

template <int Kind>
uint32_t TTemporaryChessboardRegister<Kind>::Resize(uint32_t bucketCount, bool keep)
{
    TWholeTableGuard<true> guard(m_tableLocks);
    const bool discards = !m_map.HasBuckets() || bucketCount != m_map.m_dwBucketCount || !keep;
    try {
        m_map.Resize(bucketCount, keep);
    } catch (...) {
        m_dwCount.exchange(0); // no bucket array is left
        m_tableLocks.SetBucketCount(0);
        throw;
    }
    m_tableLocks.SetBucketCount(m_map.m_dwBucketCount);
    return discards ? m_dwCount.exchange(0) : 0;
}

template <int Kind>
uint32_t TTemporaryChessboardRegister<Kind>::RemoveNMovers(uint16_t firstLimit, uint16_t secondLimit,
                                                           std::atomic<uint32_t>* extraCounter)
{
    TWholeTableGuard<true> guard(m_tableLocks);
    const uint32_t removed = m_map.RemoveNMovers(firstLimit, secondLimit);
    m_dwCount.fetch_sub(removed);
    if (extraCounter != nullptr)
        extraCounter->fetch_sub(removed);
    return removed;
}

template class TTemporaryChessboardRegister<0>;
template class TTemporaryChessboardRegister<1>;
