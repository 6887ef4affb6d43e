// The temporary register: positions already proven mate, no mate or doubtful, shared by the threads of a solve.
// A problem owns one TAggregatedTemporaryChessboardRegister: the main table (its base) plus one doubtful
// sub-register per heuristics key.
//
// Locks: probes take the table lock of their bucket (a stripe of the table's locks, see register/table_locks.h) in
// shared mode, and the register lock only to look into a sub-register; inserts take the bucket's stripe
// exclusively; work on a whole table takes all its stripes. The register lock is always taken before a table
// lock, never the reverse.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/rules/chessboard.h"
#include "platform/sync.h"
#include "register/chessboard_register.h"
#include "register/register_combined_map.h"
#include "register/register_services.h"
#include "register/shared_lock.h"
#include "register/table_locks.h"

// Answers of the probes (node-result codes).
constexpr uint8_t REG_NO_MATE = 0;      // no mate within the plies asked (doubtful within them, in a sub-register)
constexpr uint8_t REG_MATE = 1;         // mate within the plies asked
constexpr uint8_t REG_LONGER_MATE = 2;  // a mate longer than the plies asked is stored (FindWithMinPlies only)
constexpr uint8_t REG_NOT_FOUND = 254;
constexpr uint8_t REG_DOUBTFUL = 255;   // doubtful under the probe's heuristics key

// The bucket count of a problem's temporary register, chosen before a solve so that the table does not grow
// during it: 0x4000 below 15 plies at the root, 0x80000 below 23 plies or with a register budget of at most
// 8192 MB, else 0x400000.
constexpr uint32_t RegisterBucketCount(uint16_t rootPlies, uint64_t budgetMB)
{
    if (rootPlies < 15)
        return 0x4000;
    if (rootPlies < 23 || budgetMB <= 8192)
        return 0x80000;
    return 0x400000;
}

// One table: Kind 0 is the main table (mate plies, no-mate plies), Kind 1 a doubtful sub-register (analysis
// mark, doubtful plies).
template <int Kind>
class TTemporaryChessboardRegister : public TChessboardRegister<bool> {
    static_assert(Kind == 0 || Kind == 1);

public:
    TTemporaryChessboardRegister() { m_bTemporary = 1; }
    ~TTemporaryChessboardRegister() override { m_map.Release(); }

    uint32_t GetCount() const override { return m_dwCount.load(std::memory_order_relaxed); }
    // The table's own item count (GetCount of the aggregated register adds its sub-registers).
    uint32_t GetTableCount() const { return m_dwCount.load(std::memory_order_relaxed); }

    // Stores a search verdict: mate keeps the least mate plies, no mate the most no-mate plies; an incoherent
    // pair is repaired in passes with special heuristics outside safe mode, else reported ("Error") when
    // CheckTempRegCoherency is on. Does not check the capacity: callers compare the main table's count with
    // GetCapacity() first, run EmptySomeDataWhenRegisterFull(false) on the aggregated register when it is
    // reached (and the capacity is not 0), and store only when the count has fallen below it.
    void Insert(uint16_t plies, const TChessboard& position, bool mate)
        requires(Kind == 0);
    // Raises (first true: the first value; false: the second) without any message. The main table lowers the
    // first value and repairs incoherent pairs; a sub-register only raises values. True when a new item was
    // added. extraCounter, when given, moves together with the item count under the table lock.
    bool InsertRaw(uint16_t plies, const uint8_t* board, bool first, std::atomic<uint32_t>* extraCounter = nullptr);

    // hash is PositionHash(board), computed once per probe.
    uint8_t Find(uint16_t plies, const uint8_t* board, uint32_t hash);
    uint8_t FindWithMinPlies(uint16_t plies, uint16_t bound, const uint8_t* board, uint32_t hash);

    // Empties the table (repainting the main window on long clears); counter, when given, is lowered together
    // with the item count. Returns the number of items the table held.
    uint32_t Clear(bool keepBucketArray, std::atomic<uint32_t>* counter, bool noRepaint);
    // Gives the table bucketCount buckets (see TRegisterCombinedMap::Resize); returns the items dropped.
    uint32_t Resize(uint32_t bucketCount, bool keep);
    // Removes the short entries under the table lock; extraCounter, when given, is lowered by the same number.
    uint32_t RemoveNMovers(uint16_t firstLimit, uint16_t secondLimit, std::atomic<uint32_t>* extraCounter = nullptr);

    // A line of the register-info log through the owner (or this register when it is the aggregated one).
    void LogToOwner(const char* text, int number);

    TRegisterCombinedMap m_map;
    std::atomic<uint32_t> m_dwCount{0};
    TTableLocks m_tableLocks; // readers in place hold TBucketReadGuard(m_tableLocks, hash)

protected:
    TAggregatedTemporaryChessboardRegister* AggregatedOwner();
    void HandleInsertFailure();
};

extern template class TTemporaryChessboardRegister<0>;
extern template class TTemporaryChessboardRegister<1>;

// Sets back the process-wide plies level at which clean-ups start (at solve start and when new settings apply).
void ResetTempRegisterCleanupLevel();

class TAggregatedTemporaryChessboardRegister : public TTemporaryChessboardRegister<0> {
public:
    TAggregatedTemporaryChessboardRegister();
    ~TAggregatedTemporaryChessboardRegister() override;

    // Main-table items + doubtful items + map-layer items.
    uint32_t GetCount() const override;
    uint32_t GetDoubtfulCount() const override { return m_dwDoubtfulCount.load(std::memory_order_relaxed); }
    // Empties the sub-registers whose use count is 0; returns the items removed.
    uint32_t RemoveAllDoubtful() override;

    // The main table first; when it has no answer, the key's sub-register (its "doubtful within plies" is 255).
    // The register lock is held only for the look into the sub-registers.
    uint8_t Find(uint16_t plies, const TChessboard& position, uint32_t keyLow, uint32_t keyHigh);
    uint8_t FindWithMinPlies(uint16_t plies, uint16_t bound, const TChessboard& position, uint32_t keyLow,
                             uint32_t keyHigh);
    // The least of plies, plies - 2, ... at which the register still answers mate; 0 no mate, -2 not found,
    // -1 doubtful (when plies itself gives no mate).
    int16_t FindShortestMate(uint16_t plies, const TChessboard& position, uint32_t keyLow, uint32_t keyHigh);
    // FindShortestMate for a caller whose Find has just answered REG_MATE for plies: the same descent (plies,
    // plies - 2, ... while the main table answers mate) from one look at the board's item instead of a probe per
    // step; plies when the item is gone meanwhile.
    int16_t FindShorterMate(uint16_t plies, const TChessboard& position);
    // Only the key's sub-register: 0 or 1 as it answers, 255 when it has none or no answer.
    uint8_t FindDoubtfulWithMinPlies(uint16_t plies, uint16_t bound, const TChessboard& position, uint32_t keyLow,
                                     uint32_t keyHigh);

    // Raises the doubtful plies (selector 1) or the analysis mark (selector 0) of the key's sub-register,
    // creating it on first use. Always returns 0.
    uint8_t InsertDoubtful(uint16_t plies, const TChessboard& position, uint32_t keyLow, uint32_t keyHigh);
    uint8_t InsertDoubtful(uint16_t plies, const TChessboard& position, uint32_t keyLow, uint32_t keyHigh,
                           uint8_t selector);
    uint8_t InsertDoubtful(uint16_t plies, const uint8_t* board, uint32_t keyLow, uint32_t keyHigh, uint8_t selector);

    void AddDoubtfulUse(uint32_t keyLow, uint32_t keyHigh);
    uint32_t RemoveDoubtful(uint32_t keyLow, uint32_t keyHigh);
    uint32_t RemoveNMovers(uint16_t n);
    void EmptySomeDataWhenRegisterFull(bool soft);

    // which 1: the main table, keeping its bucket array; 0: everything (SetBucketCount before the next use);
    // -1: only the sub-registers.
    void Clear(int8_t which, bool noRepaint);
    void SetBucketCount(uint32_t bucketCount, bool keep);
    void Swap(TAggregatedTemporaryChessboardRegister& other);
    void SwapAll(TAggregatedTemporaryChessboardRegister& other);
    void LogRegisterInfo(const char* text, int a, int b);

    // ---- Register files (see register/temporary_register_file.h) ----
    // Writes the section of plies (the main table's, then one per sub-register in key order, each behind its
    // 12-byte header) under the locks in shared mode; false as soon as a table reports the limit. Throws
    // ChessException "Cannot write in TAggregatedTemporaryChessboardRegister::SaveExact" when a header cannot
    // be written (and the record writer's text for a record). SaveExactToMemory does the same into a buffer of
    // limit bytes that holds total bytes so far, never past its end.
    bool SaveExact(FILE* file, uint64_t limit, uint64_t& total, uint16_t plies);
    bool SaveExactToMemory(uint8_t* buffer, uint64_t limit, uint64_t& total, uint16_t plies);
    // Adds the items of a register file to the register after SetBucketCount(bucketCount, true). file is open
    // for reading at its start and fileSize is its size in bytes; the caller closes it. False when invalid
    // positions were found (they are loaded all the same); failures throw ChessException with the message.
    // LoadLogged also appends every record to "TmpRegLoad.log" and writes a compressed file's decoded stream
    // to "UncompressedTmpRegLoadData.tmpReg".
    bool Load(uint32_t bucketCount, FILE* file, uint64_t fileSize);
    bool LoadLogged(uint32_t bucketCount, FILE* file, uint64_t fileSize);

    // The sub-register of a key, or null (for readers of the files; hold the register lock in shared mode).
    TTemporaryChessboardRegister<1>* SubRegister(uint32_t keyLow, uint32_t keyHigh) const;
    uint32_t GetBucketCount() const { return m_dwBucketCount; }
    uint32_t UseCount(uint32_t keyLow, uint32_t keyHigh) const;

    static int64_t HeuristicsKey(uint32_t keyLow, uint32_t keyHigh)
    {
        return static_cast<int64_t>((static_cast<uint64_t>(keyHigh) << 32) | keyLow);
    }

    // Ordered by the key as a signed 64-bit number.
    std::map<int64_t, std::unique_ptr<TTemporaryChessboardRegister<1>>> m_subRegisters;
    // The size of m_subRegisters, written under the register lock: the probes take that lock only when there is
    // a sub-register to look at (the main table has its own lock).
    std::atomic<uint32_t> m_dwSubRegisterCount{0};
    std::atomic<uint32_t> m_dwDoubtfulCount{0};
    std::map<int64_t, uint32_t> m_useCounts;
    TCriticalSection m_logSection;
    TCriticalSection m_creationSection;
    uint64_t m_qwLastCleanupTime;           // TickCount64 of the last clean-up; read and written under the clean-up section
    uint64_t m_qwCleanupGapMs = 16;         // a clean-up this close to the last does nothing (a test may widen it)
    TChessProblem* m_pOwnerProblem = nullptr;
    uint32_t m_dwBucketCount = 0;

private:
    template <bool Logged>
    bool LoadImpl(uint32_t bucketCount, FILE* file, uint64_t fileSize);
    template <typename TSink>
    bool SaveSections(TSink& sink, uint16_t plies);
    void SwapTables(TAggregatedTemporaryChessboardRegister& other);
    uint32_t FreeSpace() const;
};
