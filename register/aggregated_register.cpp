#include <cstdio>
#include <cstdlib>
#include <vector>

#include "register/temporary_register.h"
#include "core/problem/chess_problem.h"
#include "core/problem/settings.h"

namespace {

// One clean-up at a time for all registers of the process.
TCriticalSection& CleanupSection()
{
    static TCriticalSection section;
    return section;
}

// The plies level n that the last clean-up reached; the next one starts two below it.
std::atomic<uint32_t> LastCleanupPlies{0};

uint32_t KeyLow(int64_t key) { return static_cast<uint32_t>(static_cast<uint64_t>(key)); }
uint32_t KeyHigh(int64_t key) { return static_cast<uint32_t>(static_cast<uint64_t>(key) >> 32); }

} // namespace

void ResetTempRegisterCleanupLevel()
{
    LastCleanupPlies.store(0);
}

TAggregatedTemporaryChessboardRegister::TAggregatedTemporaryChessboardRegister()
    : m_qwLastCleanupTime(TickCount64() - 100) // so that the first clean-up is never held back
{
}

TAggregatedTemporaryChessboardRegister::~TAggregatedTemporaryChessboardRegister()
{
    Clear(0, true);
}

uint32_t TAggregatedTemporaryChessboardRegister::GetCount() const
{
    return GetTableCount() + m_dwDoubtfulCount.load(std::memory_order_relaxed) +
           m_dwMapCount.load(std::memory_order_relaxed);
}

uint32_t TAggregatedTemporaryChessboardRegister::FreeSpace() const
{
    const uint32_t capacity = GetCapacity();
    const uint32_t count = GetCount();
    return count >= capacity ? 0 : capacity - count;
}

TTemporaryChessboardRegister<1>* TAggregatedTemporaryChessboardRegister::SubRegister(uint32_t keyLow,
                                                                                    uint32_t keyHigh) const
{
    auto it = m_subRegisters.find(HeuristicsKey(keyLow, keyHigh));
    return it == m_subRegisters.end() ? nullptr : it->second.get();
}

uint32_t TAggregatedTemporaryChessboardRegister::UseCount(uint32_t keyLow, uint32_t keyHigh) const
{
    SharedLockGuard guard(const_cast<RecursiveSpinLock&>(m_registerLock));
    auto it = m_useCounts.find(HeuristicsKey(keyLow, keyHigh));
    return it == m_useCounts.end() ? 0 : it->second;
}

// ---- Probes ----

uint8_t TAggregatedTemporaryChessboardRegister::Find(uint16_t plies, const TChessboard& position, uint32_t keyLow,
                                                     uint32_t keyHigh)
{
    const uint32_t hash = PositionHash(position.m_board);
    const uint8_t result = TTemporaryChessboardRegister<0>::Find(plies, position.m_board, hash);
    if (result != REG_NOT_FOUND || m_dwSubRegisterCount.load(std::memory_order_acquire) == 0)
        return result;
    SharedLockGuard guard(m_registerLock);
    TTemporaryChessboardRegister<1>* sub = SubRegister(keyLow, keyHigh);
    if (sub == nullptr)
        return REG_NOT_FOUND;
    return sub->Find(plies, position.m_board, hash) == REG_NO_MATE ? REG_DOUBTFUL : REG_NOT_FOUND;
}

uint8_t TAggregatedTemporaryChessboardRegister::FindWithMinPlies(uint16_t plies, uint16_t bound,
                                                                 const TChessboard& position, uint32_t keyLow,
                                                                 uint32_t keyHigh)
{
    const uint32_t hash = PositionHash(position.m_board);
    const uint8_t result = TTemporaryChessboardRegister<0>::FindWithMinPlies(plies, bound, position.m_board, hash);
    if (result != REG_NOT_FOUND || m_dwSubRegisterCount.load(std::memory_order_acquire) == 0)
        return result;
    SharedLockGuard guard(m_registerLock);
    TTemporaryChessboardRegister<1>* sub = SubRegister(keyLow, keyHigh);
    if (sub == nullptr)
        return REG_NOT_FOUND;
    return sub->Find(plies, position.m_board, hash) == REG_NO_MATE ? REG_DOUBTFUL : REG_NOT_FOUND;
}

int16_t TAggregatedTemporaryChessboardRegister::FindShortestMate(uint16_t plies, const TChessboard& position,
                                                                 uint32_t keyLow, uint32_t keyHigh)
{
    const uint8_t result = Find(plies, position, keyLow, keyHigh);
    if (result != REG_MATE || plies == 1)
        return static_cast<int8_t>(result); // 0, 1, -2 for 254, -1 for 255
    // A mate within p plies is known; try p - 2, p - 4, ... while the register still answers mate.
    uint16_t p = plies;
    while (p != 1) {
        if (Find(static_cast<uint16_t>(p - 2), position, keyLow, keyHigh) != REG_MATE)
            break;
        p = static_cast<uint16_t>(p - 2);
    }
    return static_cast<int16_t>(p);
}

int16_t TAggregatedTemporaryChessboardRegister::FindShorterMate(uint16_t plies, const TChessboard& position)
{
    const uint32_t hash = PositionHash(position.m_board);
    TBucketReadGuard guard(m_tableLocks, hash);
    uint16_t p = plies;
    const TTempRegisterItem* item = m_map.HasBuckets() ? m_map.Lookup(position.m_board, hash) : nullptr;
    if (item == nullptr)
        return static_cast<int16_t>(p);
    // The main table's Find for p - 2 (its sub-registers never answer mate).
    while (p != 1) {
        const uint16_t shorter = static_cast<uint16_t>(p - 2);
        const bool noMate = item->m_wSecond != 0 && shorter <= item->m_wSecond;
        if (noMate || item->m_wFirst == 0 || item->m_wFirst > shorter)
            break;
        p = shorter;
    }
    return static_cast<int16_t>(p);
}

uint8_t TAggregatedTemporaryChessboardRegister::FindDoubtfulWithMinPlies(uint16_t plies, uint16_t bound,
                                                                         const TChessboard& position,
                                                                         uint32_t keyLow, uint32_t keyHigh)
{
    SharedLockGuard guard(m_registerLock);
    TTemporaryChessboardRegister<1>* sub = SubRegister(keyLow, keyHigh);
    if (sub == nullptr)
        return REG_DOUBTFUL;
    const uint8_t result = sub->FindWithMinPlies(plies, bound, position.m_board, PositionHash(position.m_board));
    return result == REG_NOT_FOUND ? REG_DOUBTFUL : result;
}

// ---- Doubtful entries ----

uint8_t TAggregatedTemporaryChessboardRegister::InsertDoubtful(uint16_t plies, const TChessboard& position,
                                                               uint32_t keyLow, uint32_t keyHigh)
{
    return InsertDoubtful(plies, position.m_board, keyLow, keyHigh, 1);
}

uint8_t TAggregatedTemporaryChessboardRegister::InsertDoubtful(uint16_t plies, const TChessboard& position,
                                                               uint32_t keyLow, uint32_t keyHigh, uint8_t selector)
{
    return InsertDoubtful(plies, position.m_board, keyLow, keyHigh, selector);
}

uint8_t TAggregatedTemporaryChessboardRegister::InsertDoubtful(uint16_t plies, const uint8_t* board,
                                                               uint32_t keyLow, uint32_t keyHigh, uint8_t selector)
{
    const uint32_t capacity = GetCapacity();
    if (GetCount() >= capacity) {
        if (capacity == 0)
            return 0;
        EmptySomeDataWhenRegisterFull(false);
        // A clean-up held back by another thread's recent one leaves the register full: the doubtful item is
        // dropped (it only spares a search) rather than stored beyond the capacity.
        if (GetCount() >= capacity)
            return 0;
    }
    if (selector == 1 && !IsSmallPliesStored() && plies == 3)
        return 0;

    const bool first = selector == 0;
    const int64_t key = HeuristicsKey(keyLow, keyHigh);
    bool failed = false;
    {
        CriticalSectionGuard creation(m_creationSection);
        TTemporaryChessboardRegister<1>* sub;
        {
            SharedLockGuard guard(m_registerLock);
            sub = SubRegister(keyLow, keyHigh);
        }
        try {
            if (sub != nullptr) {
                // The doubtful count moves with the sub-register's count under its table lock.
                sub->InsertRaw(plies, board, first, &m_dwDoubtfulCount);
            } else {
                auto fresh = std::make_unique<TTemporaryChessboardRegister<1>>();
                fresh->Resize(m_dwBucketCount, false);
                fresh->m_pOwner = this;
                fresh->InsertRaw(plies, board, first);
                RecursiveSpinLockGuard guard(m_registerLock);
                TTemporaryChessboardRegister<1>* entered = fresh.get();
                m_subRegisters.emplace(key, std::move(fresh));
                m_dwSubRegisterCount.store(static_cast<uint32_t>(m_subRegisters.size()), std::memory_order_release);
                m_dwDoubtfulCount.fetch_add(entered->GetTableCount());
            }
        } catch (...) {
            failed = true;
        }
        if (failed && capacity != 0)
            EmptySomeDataWhenRegisterFull(false);
    }
    return 0;
}

void TAggregatedTemporaryChessboardRegister::AddDoubtfulUse(uint32_t keyLow, uint32_t keyHigh)
{
    RecursiveSpinLockGuard guard(m_registerLock);
    ++m_useCounts[HeuristicsKey(keyLow, keyHigh)];
}

uint32_t TAggregatedTemporaryChessboardRegister::RemoveDoubtful(uint32_t keyLow, uint32_t keyHigh)
{
    LogRegisterInfo("RemoveDoubtful start.", static_cast<int>(keyLow), static_cast<int>(keyHigh));
    uint32_t removed = 0;
    {
        RecursiveSpinLockGuard guard(m_registerLock);
        uint32_t& uses = m_useCounts[HeuristicsKey(keyLow, keyHigh)];
        if (uses > 0) {
            --uses;
        } else if (TTemporaryChessboardRegister<1>* sub = SubRegister(keyLow, keyHigh)) {
            // Emptied but kept, with its bucket array; the doubtful count falls with its items.
            removed = sub->Clear(true, &m_dwDoubtfulCount, false);
        }
        LogRegisterInfo("RemoveDoubtful complete.", static_cast<int>(keyLow), static_cast<int>(keyHigh));
    }
    return removed;
}

uint32_t TAggregatedTemporaryChessboardRegister::RemoveAllDoubtful()
{
    std::vector<int64_t> unused;
    {
        SharedLockGuard guard(m_registerLock);
        for (const auto& [key, uses] : m_useCounts)
            if (uses == 0)
                unused.push_back(key);
    }
    uint32_t removed = 0;
    for (int64_t key : unused)
        removed += RemoveDoubtful(KeyLow(key), KeyHigh(key));
    return removed;
}

// ---- Clean-up ----

uint32_t TAggregatedTemporaryChessboardRegister::RemoveNMovers(uint16_t n)
{
    LogRegisterInfo("TAggregatedTemporaryChessboardRegister::RemoveNMovers start.", n, 0);

    LogRegisterInfo("TTemporaryChessboardRegister::RemoveNMovers start.", n, 0);
    uint32_t removed = TTemporaryChessboardRegister<0>::RemoveNMovers(n, n);
    LogRegisterInfo("TTemporaryChessboardRegister::RemoveNMovers complete.", n, 0);

    {
        RecursiveSpinLockGuard guard(m_registerLock);
        const uint16_t secondLimit = n < 2 ? 0 : static_cast<uint16_t>(n - 2);
        for (auto& entry : m_subRegisters) {
            TTemporaryChessboardRegister<1>& sub = *entry.second;
            sub.LogToOwner("TTemporaryChessboardRegister::RemoveNMovers start.", n);
            removed += sub.RemoveNMovers(n, secondLimit, &m_dwDoubtfulCount);
            sub.LogToOwner("TTemporaryChessboardRegister::RemoveNMovers complete.", n);
        }
    }

    LogRegisterInfo("TAggregatedTemporaryChessboardRegister::RemoveNMovers complete.", n, 0);
    return removed;
}

void TAggregatedTemporaryChessboardRegister::EmptySomeDataWhenRegisterFull(bool soft)
{
    LogRegisterInfo("EmptySomeDataWhenRegisterFull started", soft ? 1 : 0, 0);
    CriticalSectionGuard cleanup(CleanupSection());
    if (TickCount64() - m_qwLastCleanupTime <= m_qwCleanupGapMs)
        return; // another thread has just cleaned

    const uint32_t capacity = GetCapacity();
    if (soft && uint64_t{FreeSpace()} * 4 >= capacity)
        return;

    // Automatic save, through the services that a front installs (InstallTemporaryRegisterFileServices); without
    // them no automatic save is made.
    const TRegisterProblemServices& services = RegisterProblemServices();
    if (m_pOwnerProblem != nullptr && m_pOwnerProblem->m_settings.m_dwAutoSaveMinutes != 0 &&
        m_pOwnerProblem->m_settings.m_dwAutoSaveMB != 0 && services.pfnGetAutoSaveTick && services.pfnSetAutoSaveTick &&
        services.pfnGetAutoSavePath && services.pfnSaveTempRegister) {
        const uint32_t now = static_cast<uint32_t>(TickCount64());
        const uint32_t interval = m_pOwnerProblem->m_settings.m_dwAutoSaveMinutes * 60000u;
        if (now - services.pfnGetAutoSaveTick(m_pOwnerProblem) > interval) {
            if (services.pfnBackUpAutoSaveFile)
                services.pfnBackUpAutoSaveFile();
            services.pfnSaveTempRegister(m_pOwnerProblem, services.pfnGetAutoSavePath(), true, true);
            services.pfnSetAutoSaveTick(m_pOwnerProblem, static_cast<uint32_t>(TickCount64()));
        }
    }

    // Enough went only when the whole count, doubtful items included, is back under the capacity: the doubtful
    // items of keys that never reached the use counts are thinned only by the plies steps below, and a step that
    // removed many of them may still leave the register over its capacity.
    const auto fits = [&] { return GetCount() < capacity; };
    uint32_t removed = RemoveAllDoubtful();
    bool enough = removed > (soft ? 262144u : 4096u) && fits();

    if (!enough && IsSmallPliesStored()) {
        removed += RemoveNMovers(3);
        enough = removed > 4096 && fits();
        if (removed < capacity / 3) {
            // From now on entries of 3 plies or fewer are not stored.
            m_bSmallPlies.store(0, std::memory_order_relaxed);
            SharedLockGuard guard(m_registerLock);
            for (auto& entry : m_subRegisters)
                entry.second->m_bSmallPlies.store(0, std::memory_order_relaxed);
        }
    }

    const uint32_t last = LastCleanupPlies.load();
    uint32_t n = last > 6 ? last - 2 : 5;
    const uint32_t threshold = soft ? std::max<uint32_t>(capacity / 12, 524288) : std::max<uint32_t>(capacity / 25, 4096);
    for (;;) {
        if (enough) {
            // On Linux with overcommit this allocation nearly always succeeds: the capacity formula, which keeps
            // the register within its memory share, is the real guard against running out.
            if (void* probe = std::malloc(1024)) {
                std::free(probe);
                break;
            }
        }
        removed += RemoveNMovers(static_cast<uint16_t>(n)) + RemoveNMovers(static_cast<uint16_t>(n - 1));
        if (removed > threshold && fits())
            enough = true;
        LastCleanupPlies.exchange(n);
        if (uint64_t{FreeSpace()} * 5 >= capacity)
            enough = true;
        if (n >= 255) {
            LogRegisterInfo("!!!! EmptySomeDataWhenRegisterFull failed.", 0, 0);
            break;
        }
        n += 2;
    }

    LogRegisterInfo("EmptySomeDataWhenRegisterFull complete", 0, 0);
    m_qwLastCleanupTime = TickCount64();
}

// ---- Clear, resize, swap, log ----

void TAggregatedTemporaryChessboardRegister::Clear(int8_t which, bool noRepaint)
{
    RecursiveSpinLockGuard guard(m_registerLock);
    if (which >= 0)
        TTemporaryChessboardRegister<0>::Clear(which > 0, nullptr, noRepaint);
    if (which <= 0) {
        for (auto& entry : m_subRegisters)
            entry.second->Clear(false, &m_dwDoubtfulCount, noRepaint);
        m_subRegisters.clear();
        m_dwSubRegisterCount.store(0, std::memory_order_release);
        m_dwDoubtfulCount.store(0);
    }
}

void TAggregatedTemporaryChessboardRegister::SetBucketCount(uint32_t bucketCount, bool keep)
{
    m_dwBucketCount = bucketCount;
    // The doubtful count is summed anew afterwards, also when a resize fails half-way.
    auto recount = [this] {
        uint32_t doubtful = 0;
        for (auto& entry : m_subRegisters)
            doubtful += entry.second->GetTableCount();
        m_dwDoubtfulCount.store(doubtful);
    };
    try {
        TTemporaryChessboardRegister<0>::Resize(bucketCount, keep);
        for (auto& entry : m_subRegisters)
            entry.second->Resize(bucketCount, keep);
    } catch (...) {
        recount();
        throw;
    }
    recount();
}

void TAggregatedTemporaryChessboardRegister::SwapTables(TAggregatedTemporaryChessboardRegister& other)
{
    std::swap(m_useCounts, other.m_useCounts);
    std::swap(m_subRegisters, other.m_subRegisters);
    m_dwSubRegisterCount.store(static_cast<uint32_t>(m_subRegisters.size()));
    other.m_dwSubRegisterCount.store(static_cast<uint32_t>(other.m_subRegisters.size()));
    std::swap(m_map.m_pBuckets, other.m_map.m_pBuckets);
    std::swap(m_map.m_dwBucketCount, other.m_map.m_dwBucketCount);
    std::swap(m_map.m_dwStartBucket, other.m_map.m_dwStartBucket);
    m_tableLocks.SetBucketCount(m_map.m_dwBucketCount);
    other.m_tableLocks.SetBucketCount(other.m_map.m_dwBucketCount);
    SwapAtomic(m_dwDoubtfulCount, other.m_dwDoubtfulCount);
    SwapAtomic(m_dwCount, other.m_dwCount);
    // A sub-register always names the register that holds it, so that its logging and its clean-up on a
    // failed insert reach the right register.
    for (auto& entry : m_subRegisters)
        entry.second->m_pOwner = this;
    for (auto& entry : other.m_subRegisters)
        entry.second->m_pOwner = &other;
}

void TAggregatedTemporaryChessboardRegister::Swap(TAggregatedTemporaryChessboardRegister& other)
{
    SwapTables(other);
}

void TAggregatedTemporaryChessboardRegister::SwapAll(TAggregatedTemporaryChessboardRegister& other)
{
    SwapTables(other);
    TChessboardRegister<bool>::Swap(other);
    std::swap(m_qwLastCleanupTime, other.m_qwLastCleanupTime);
    std::swap(m_pOwnerProblem, other.m_pOwnerProblem);
    std::swap(m_dwBucketCount, other.m_dwBucketCount);
}

void TAggregatedTemporaryChessboardRegister::LogRegisterInfo(const char* text, int a, int b)
{
    CriticalSectionGuard guard(m_logSection);
    // The owner's solve settings; a register without an owner follows the published ones.
    if ((m_pOwnerProblem != nullptr ? m_pOwnerProblem->m_settings.m_bRegisterInfoLog
                                    : Settings()->m_bRegisterInfoLog) == 0)
        return;
    FILE* file = std::fopen("./registerInfo.log", "a");
    if (file == nullptr)
        return;
    std::fprintf(file, "%s, msg params: %d, %d\n", text, a, b);
    std::fprintf(file, "\t\t\tElementsIn= %d, DoubtfulElementsIn=%d\n",
                 static_cast<int>(m_dwMapCount.load(std::memory_order_relaxed)),
                 static_cast<int>(m_dwDoubtfulCount.load(std::memory_order_relaxed)));
    std::fclose(file);
}
