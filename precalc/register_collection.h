// The process-wide collection of loaded registers of precalculated data: one register per type key, loaded when
// first asked for (one load per key at a time; other askers wait), remembered as unavailable when its data cannot
// be loaded, counted while in use and kept within a memory quota by unloading idle registers, least recently used
// first. While a generation or verification runs (job mode) use counting stops and the quota rises.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <shared_mutex>
#include <string>

#include "precalc/global_register.h"

inline constexpr const char* QUOTA_EXCEEDED_MESSAGE =
    "Cannot load subregister: memory quota for data generation exceeded";

// Bytes that loaded registers may take: the job-mode quota while one is set, else the published settings' budget,
// else physical memory * MaxMemRatioForPrecalculatedData / 100.
uint64_t PrecalcMemoryQuota();
// Sets the quota of a generation or verification (0 returns to the settings' quota).
void SetPrecalcMemoryQuotaOverride(uint64_t bytes);
// A generation or verification of the type starts (true) or ends (false).
void MarkGenerationJob(const std::string& typeText, bool start);
bool IsPrecalcJobRunning();
// The most bytes of data that one register may hold in memory: three quarters of the physical memory while a
// generation or verification runs, half of it otherwise (0 when the memory cannot be read).
uint64_t PrecalcDataSizeLimit();
// True when a register of the key may take size more bytes (idle registers are unloaded to make room).
bool ReservePrecalcMemory(uint64_t size, uint64_t key);

// Search admission of a lookup by plies left, pieces besides the kings, the all-solutions flag, a White queen and
// whether restricting special heuristics are on.
bool IsSearchLookupAdmitted(int pliesLeft, int pieces, bool allSolutions, bool whiteQueen, bool restricting);

struct TRegisterStatus {
    int64_t m_qwMemory = -1;
    int32_t m_nUses = 0;
    uint64_t m_qwLastTick = 0;
    const TGlobalRegister* m_pRegister = nullptr;
};

class TGlobalRegisterCollection {
public:
    // The register of the key, loaded when missing; null when the key is 0 or its data cannot be had. A non-null
    // result carries one use, given back with Release.
    // A fixed-piece key (odd) is loaded from its type text.
    TGlobalRegister* GetRegisterOfKey(uint64_t key, const std::string& fixedPieceText = std::string());
    // The register of the position's plain type.
    TGlobalRegister* GetGlobalRegister(const TChessboard& position);
    // A loaded register of the key without loading or taking a use; null when none.
    TGlobalRegister* FindLoaded(uint64_t key);
    void Release(TGlobalRegister* reg);
    // Drops the key's register (or its unavailable mark) so that the next request loads it from disk again.
    void Forget(uint64_t key);
    // Unloads the key's register unless a use of it is outstanding (an unavailable mark stays).
    void UnloadIdle(uint64_t key);
    // All registers, or only those without a use outstanding (the unavailable marks stay then).
    void UnloadGlobalRegisters(bool onlyIdle);
    uint64_t GetUsedMemory(uint64_t exceptKey);
    // The number of registers being loaded now.
    size_t LoadingCount();
    // Unloads idle registers, least recently used first, until `need` bytes are free; true when they are.
    bool Evict(int64_t need);
    // Every entry under its type text (a fixed-piece register under its own text; one that could not be loaded under
    // "fixed-piece key <key>").
    void CollectRegisterStatus(std::map<std::string, TRegisterStatus>& out);

private:
    struct TEntry {
        TGlobalRegister* m_pRegister = nullptr; // null: the type's data could not be loaded
        std::atomic<int32_t> m_nUses{0};        // changed under the shared lock too
        std::atomic<uint64_t> m_qwLastTick{0};
    };
    // Lookups of present keys, uses and give-backs share the lock; entering, loading marks and unloading hold it
    // alone (so no register is unloaded while a use is being taken).
    std::shared_mutex m_lock;
    std::map<uint64_t, TEntry> m_registers;
    std::map<uint64_t, uint64_t> m_loading; // keys being loaded
};

// The process-wide collection.
TGlobalRegisterCollection& GlobalRegisters();

// The process-wide collection has (or loads) data for the material given as FEN piece letters besides the kings
// (the pieces put on a2, b2, ... with the kings on f8 and h8); false for letters that make no such position.
bool HasPrecalculatedDataForMaterial(const std::string& fenLetters);

// Holds one use of a register of the process-wide collection for a scope.
class TGlobalRegisterHandle {
public:
    explicit TGlobalRegisterHandle(TGlobalRegister* reg) : m_pRegister(reg) {}
    ~TGlobalRegisterHandle() { GlobalRegisters().Release(m_pRegister); }
    TGlobalRegisterHandle(const TGlobalRegisterHandle&) = delete;
    TGlobalRegisterHandle& operator=(const TGlobalRegisterHandle&) = delete;
    TGlobalRegister* Get() const { return m_pRegister; }
    explicit operator bool() const { return m_pRegister != nullptr; }
    TGlobalRegister* operator->() const { return m_pRegister; }

private:
    TGlobalRegister* m_pRegister;
};
