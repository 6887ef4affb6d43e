// The register base: the fields and operations that every register shares (memory capacity, flags, the register
// lock, the owner link of a sub-register, the three virtual operations), and the map layer of solved positions
// with the database files of the solved-problems register that every problem owns:
//   "./SolvedProblemsDB/<id>.<letter case>.cspdb"  verdicts of positions of the problem (76-byte records)
//   "./SolvedProblemsDB/<id>.<letter case>.cpdb"   outcome of the last full solve (48-byte header, key moves)
// The temporary registers use only the base part; they have no database files.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "core/rules/chessboard.h"
#include "core/rules/chessboard_id.h"
#include "core/rules/locks.h"
#include "core/rules/move.h"
#include "core/problem/settings.h"
#include "platform/system.h"
#include "register/register_combined_map.h"

class TAggregatedTemporaryChessboardRegister;
class TChessProblem;

// A board as the key of the map layer, in the board order of the sorted buckets (CompareBoards).
struct TChessboardRegisterItem {
    uint8_t m_board[64];

    bool operator<(const TChessboardRegisterItem& other) const { return CompareBoards(m_board, other.m_board); }
};

// The constant that every map-layer entry and both outcome records of the database header carry.
constexpr uint16_t SOLVED_DB_MARK = 984;

// The value of a map-layer entry; 12 bytes, written as they are into the ".cspdb" records.
template <typename TInfo>
struct TSubproblemRegisterInfo {
    uint16_t m_wPlies = 0;            // equal to the outer key
    uint16_t m_wMark = SOLVED_DB_MARK;
    TMove m_move{};                   // key move of a mate entry, defence of a defence entry; zero when none
    TInfo m_result{};                 // 0 or 1
    uint8_t m_byZero[3] = {};
};
static_assert(sizeof(TSubproblemRegisterInfo<bool>) == 12);

// The ".cpdb" header: the outcome of the last solve for a single solution and for all solutions.
struct TSolvedProblemHeader {
    static constexpr size_t SIZE = 48;

    int16_t m_shPlies = 0;            // plies at the root of the recorded solve (2n - 1 for a mate in n)
    uint8_t m_bSingleSolution = 0;    // 1: the single-solution record is present
    uint8_t m_bAllSolutions = 0;      // 1: the all-solutions record is present
    uint32_t m_dwSingleDate = 0;      // year * 10,000 + month * 100 + day (local time)
    uint32_t m_dwSingleTime = 0;      // hour * 10,000 + minute * 100 + second
    uint32_t m_dwSingleMs = 0;        // solving time in milliseconds (low 32 bits)
    uint32_t m_dwSingleMark = SOLVED_DB_MARK;
    uint32_t m_dwHasKeyMove = 0;      // 1: the key move below is given
    uint8_t m_byKeyFrom = 0;
    uint8_t m_byKeyTo = 0;
    uint8_t m_byKeyKind = 0;          // promotion kind (low 5 bits)
    uint8_t m_bySpare = 0;
    uint32_t m_dwAllDate = 0;
    uint32_t m_dwAllTime = 0;
    uint32_t m_dwAllMs = 0;
    uint32_t m_dwAllMark = SOLVED_DB_MARK;
    int32_t m_nKeyMoveCount = 0;      // key moves that follow the header in the file

    // Little-endian image of the 48 bytes, and back.
    void Write(uint8_t* bytes) const;
    void Read(const uint8_t* bytes);
    void Swap(TSolvedProblemHeader& other) { std::swap(*this, other); }
};

// Names of the database files of a position id (relative to the working folder).
std::string SolvedSubproblemsFileName(const TChessboardId& id);
std::string SolvedProblemFileName(const TChessboardId& id);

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

    // Empties the map layer, the header's two record-present bytes and the key-move list, and sets the
    // small-plies flag; returns the old map-layer count. Runs while no search uses the register.
    uint32_t Clear()
    {
        if (!m_mapLayer.empty())
            m_mapLayer.clear();
        m_header.m_bSingleSolution = 0;
        m_header.m_bAllSolutions = 0;
        m_keyMoves.Clear();
        m_bSmallPlies.store(1, std::memory_order_relaxed);
        return m_dwMapCount.exchange(0);
    }

    // Field-by-field exchange of the base parts; the register locks stay where they are.
    void Swap(TChessboardRegister& other)
    {
        m_mapLayer.swap(other.m_mapLayer);
        SwapAtomic(m_dwMapCount, other.m_dwMapCount);
        std::swap_ranges(m_rootBoard, m_rootBoard + 64, other.m_rootBoard);
        std::swap(m_bPrune, other.m_bPrune);
        std::swap(m_bTemporary, other.m_bTemporary);
        SwapAtomic(m_bSmallPlies, other.m_bSmallPlies);
        std::swap(m_id, other.m_id);
        m_header.Swap(other.m_header);
        std::swap(m_keyMoves, other.m_keyMoves);
        m_sSubproblemsFileName.swap(other.m_sSubproblemsFileName);
        m_sProblemFileName.swap(other.m_sProblemFileName);
        std::swap(m_qwRegisterMemory, other.m_qwRegisterMemory);
        std::swap(m_qwUsableMemory, other.m_qwUsableMemory);
        SwapAtomic(m_dwCapacity, other.m_dwCapacity);
        std::swap(m_pOwner, other.m_pOwner);
    }

    // ---- Solved-problems database ----
    // Binds the register to a root position. The same board again changes nothing. Another board clears the
    // register; with a problem given only the problem's database-load flag is set (the user interface then
    // calls LoadDatabaseFiles), without one the file names are set and both files read at once. Throws
    // std::string "Unknown figure code" (and changes nothing) for a board that has no position id.
    void SetPosition(const uint8_t* board, TChessProblem* problem);
    // Sets the two file names from the position id, reads both files and clears the problem's database-load
    // flag (problem may be null). Nothing in a temporary register.
    void LoadDatabaseFiles(TChessProblem* problem);

    // Stores a mate entry (odd plies; result 1: White mates within plies) or a defence entry (even plies;
    // result 1: Black's defence holds for plies), with its move (null: none); with save, the ".cspdb" file is
    // rewritten at once. A verdict that contradicts a stored one throws ChessException with the coherence text.
    void Insert(uint16_t plies, const uint8_t* board, TInfo result, const TMove* move, bool save);
    void InsertDefence(uint16_t plies, const uint8_t* board, TInfo result, const TMove* move, bool save);
    // 1 mate within plies, 0 no mate within plies, 254 nothing known.
    uint8_t Find(uint16_t plies, const uint8_t* board);
    // 0 Black is mated within plies, 1 the defence holds, 254 nothing known; the entry's move is copied out.
    uint8_t FindDefence(uint16_t plies, const uint8_t* board, TMove* moveOut);

    // The ".cspdb" file: false for a missing, damaged or cut file (the entries read before the fault stay), or
    // for a save that could not write everything (the file on disk is then left as it was) or was cut at
    // SOLVED_DB_MAX_RECORDS records.
    bool LoadSubproblems();
    bool SaveSubproblems();
    // The ".cpdb" file.
    bool LoadProblemInfo();
    bool SaveProblemInfo();
    // Fill one outcome record of the header (now, local time) and save the ".cpdb" file.
    bool RecordSingleSolution(const TMove* keyMove, int16_t plies, uint32_t milliseconds);
    bool RecordAllSolutions(const TMoveList& keyMoves, int16_t plies, uint32_t milliseconds);

    // Plies -> board -> entry. Guarded by the register lock (shared for reading, exclusive for changes).
    using TBoardMap = std::map<TChessboardRegisterItem, TSubproblemRegisterInfo<TInfo>>;
    std::map<uint16_t, TBoardMap> m_mapLayer;

    // Capacity from the physical memory and MaxMemRatioForTempReg, or from the ratio given (the verification and
    // the generation of precalculated data limit it to 3 %).
    void ComputeCapacity() { ComputeCapacity(Settings()->m_dwMaxMemRatioForTempReg); }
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

    std::atomic<uint32_t> m_dwMapCount{0};  // items of the map layer (mate entries only)
    uint8_t m_rootBoard[64] = {};
    uint8_t m_bPrune = 1;                   // 0 only while a ".cspdb" file is loaded: superseded entries stay
    uint8_t m_bTemporary = 0;               // 1 in every temporary register (no database files)
    std::atomic<uint8_t> m_bSmallPlies{1};  // 0: inserts drop positions of 3 plies or fewer
    TChessboardId m_id{};                   // id of the root board
    TSolvedProblemHeader m_header;
    TMoveList m_keyMoves;                   // key moves of the all-solutions record
    std::string m_sSubproblemsFileName;     // ".cspdb"
    std::string m_sProblemFileName;         // ".cpdb"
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

private:
    template <bool Defence>
    void InsertEntry(uint16_t plies, const uint8_t* board, TInfo result, const TMove* move, bool save);
    template <bool Defence>
    uint8_t FindEntry(uint16_t plies, const uint8_t* board, TMove* moveOut);
    bool HasFiles() const { return m_bTemporary == 0 && !m_sSubproblemsFileName.empty(); }
};

// A ".cspdb" file holds at most this many records (1,048,572 bytes).
constexpr uint32_t SOLVED_DB_RECORD_SIZE = 76;
constexpr uint32_t SOLVED_DB_MAX_RECORDS = 13797;

extern template class TChessboardRegister<bool>;

// The problem's solved-problems register, made on first use.
TChessboardRegister<bool>& GetSolvedProblemsRegister(TChessProblem& problem);

// Mirrors the position between the a- and h-files and recomputes its bookkeeping (ChessException when the result
// is not playable). When the position belongs to a problem, the problem's solved-problems register is bound to
// the mirrored board (its files read at once) and the from and to squares of the problem's sort indications are
// mirrored (255 stays). True when neither side could castle before the mirror (king on e1/d1 with a rook on a1 or
// h1, or the same on the eighth rank). It lives here, not in the position core, because it rebinds the register.
bool MirrorFiles(TChessboard& position);
