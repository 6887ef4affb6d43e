// The shared key-move list pool: lock-free leases over four entries.
#include "codec/key_move_pool.h"

#include <thread>

TSharedKeyMoveListPool& SharedKeyMoveListPool()
{
    static TSharedKeyMoveListPool pool;
    return pool;
}

TSharedKeyMoveList* TSharedKeyMoveListLease::Acquire(TSharedKeyMoveList** place)
{
    m_pPlace = place;
    for (;;) {
        if (m_pPool->m_qwUseCount.load() >= TSharedKeyMoveListPool::ENTRIES) {
            m_pEntry = nullptr;
            if (place != nullptr)
                *place = nullptr;
            return nullptr;
        }
        for (TSharedKeyMoveList& entry : m_pPool->m_entries) {
            if (entry.m_bBusy.exchange(1) == 0) {
                entry.m_byPublished.store(0);
                entry.m_byReserved.store(0);
                m_pPool->m_qwUseCount.fetch_add(1);
                m_pEntry = &entry;
                if (place != nullptr)
                    *place = &entry;
                return &entry;
            }
        }
        // Every flag was set while the use count lagged behind: another acquire is between its two steps.
        std::this_thread::yield();
    }
}

void TSharedKeyMoveListLease::Release()
{
    if (m_pEntry == nullptr)
        return;
    if (m_pPlace != nullptr)
        *m_pPlace = nullptr;
    m_pEntry->m_bBusy.store(0);
    m_pPool->m_qwUseCount.fetch_sub(1);
    m_pEntry = nullptr;
}
