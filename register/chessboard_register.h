// The register base: the fields and operations that every register shares (memory capacity, flags, the register
// lock, the owner link of a sub-register, the three virtual operations). The map layer of solved positions and
// the database files of the solved-problems register are built on top of it separately.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/locks.h"
#include "core/settings.h"
#include "platform/system.h"

class TAggregatedTemporaryChessboardRegister;

// Total physical memory in bytes, read once; 0 when it cannot be read (every capacity is then 0).
inline uint64_t TotalPhysicalMemory()
{
    static const uint64_t total = [] {
        TPhysicalMemoryStatus status;
        return GetPhysicalMemoryStatus(status) ? status.m_qwTotalBytes : uint64_t{0};
    }();
    return total;
}

// Memory share of a register: register megabytes from the ratio (percent), then memory, its usable 73 % and the
// capacity in items at 96 bytes each.
struct TRegisterCapacity {
    uint64_t m_qwMemory = 0;
    uint64_t m_qwUsable = 0;
    uint32_t m_dwCapacity = 0;

    static uint64_t RegisterMegabytes(uint64_t physicalBytes, uint32_t ratioPercent)
    {
        return (physicalBytes >> 20) * ratioPercent / 100;
    }
    static TRegisterCapacity Compute(uint64_t physicalBytes, uint64_t registerMegabytes)
    {
        TRegisterCapacity c;
        c.m_qwMemory = std::min<uint64_t>(physicalBytes, registerMegabytes * 1048576);
        c.m_qwUsable = static_cast<uint64_t>(static_cast<double>(c.m_qwMemory) * 0.73);
        c.m_dwCapacity = static_cast<uint32_t>(std::min<uint64_t>(c.m_qwUsable / 96, UINT32_MAX));
        return c;
    }
};

template <typename TInfo>
class TChessboardRegister {
public:
    TChessboardRegister() { ComputeCapacity(); }
    virtual ~TChessboardRegister() = default;
    TChessboardRegister(const TChessboardRegister&) = delete;
    TChessboardRegister& operator=(const TChessboardRegister&) = delete;

    virtual uint32_t GetCount() const { return m_dwMapCount.load(std::memory_order_relaxed); }
    virtual uint32_t GetDoubtfulCount() const { return 0; }
    virtual uint32_t RemoveAllDoubtful() { return 0; }

    // Empties the map layer (not yet complete: the map layer of solved positions, its header and key-move list
    // are not built yet, so only its count is reset) and sets the small-plies flag; returns the old count.
    uint32_t Clear()
    {
        m_bSmallPlies.store(1, std::memory_order_relaxed);
        return m_dwMapCount.exchange(0);
    }

    // Field-by-field exchange of the base parts; the register locks stay where they are.
    void Swap(TChessboardRegister& other)
    {
        SwapAtomic(m_dwMapCount, other.m_dwMapCount);
        std::swap_ranges(m_rootBoard, m_rootBoard + 64, other.m_rootBoard);
        std::swap(m_bPrune, other.m_bPrune);
        std::swap(m_bTemporary, other.m_bTemporary);
        SwapAtomic(m_bSmallPlies, other.m_bSmallPlies);
        std::swap(m_qwRegisterMemory, other.m_qwRegisterMemory);
        std::swap(m_qwUsableMemory, other.m_qwUsableMemory);
        SwapAtomic(m_dwCapacity, other.m_dwCapacity);
        std::swap(m_pOwner, other.m_pOwner);
    }

    // Capacity from the physical memory and MaxMemRatioForTempReg, or from the ratio given (the verification and
    // the generation of precalculated data limit it to 3 %).
    void ComputeCapacity() { ComputeCapacity(MaxMemRatioForTempReg); }
    void ComputeCapacity(uint32_t ratioPercent)
    {
        const uint64_t physical = TotalPhysicalMemory();
        const TRegisterCapacity c =
            TRegisterCapacity::Compute(physical, TRegisterCapacity::RegisterMegabytes(physical, ratioPercent));
        m_qwRegisterMemory = c.m_qwMemory;
        m_qwUsableMemory = c.m_qwUsable;
        m_dwCapacity.store(c.m_dwCapacity, std::memory_order_relaxed);
    }

    uint32_t GetCapacity() const { return m_dwCapacity.load(std::memory_order_relaxed); }
    void SetCapacity(uint32_t capacity) { m_dwCapacity.store(capacity, std::memory_order_relaxed); }
    bool IsSmallPliesStored() const { return m_bSmallPlies.load(std::memory_order_relaxed) != 0; }

    std::atomic<uint32_t> m_dwMapCount{0};  // items of the map layer
    uint8_t m_rootBoard[64] = {};
    uint8_t m_bPrune = 1;
    uint8_t m_bTemporary = 0;               // 1 in every temporary register (no database files)
    std::atomic<uint8_t> m_bSmallPlies{1};  // 0: inserts drop positions of 3 plies or fewer
    RecursiveSpinLock m_registerLock;       // in the aggregated register: guards the map of sub-registers
    uint64_t m_qwRegisterMemory = 0;
    uint64_t m_qwUsableMemory = 0;
    std::atomic<uint32_t> m_dwCapacity{0};  // items the register may hold
    TAggregatedTemporaryChessboardRegister* m_pOwner = nullptr; // set in a doubtful sub-register only

protected:
    template <typename T>
    static void SwapAtomic(std::atomic<T>& a, std::atomic<T>& b)
    {
        b.store(a.exchange(b.load()));
    }
};
