// The map layer of solved positions and the two database files of the solved-problems register.
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <new>
#include <vector>

#include "core/problem/chess_problem.h"
#include "core/problem/settings.h"
#include "core/rules/chessboard.h"
#include "core/problem/sort_indication_set.h"
#include "core/texts/text_utils.h"
#include "register/chessboard_register.h"
#include "register/register_file_io.h"
#include "register/shared_lock.h"
#include "register/temporary_register.h"

namespace {

constexpr uint8_t DB_UNKNOWN = 254;

struct TFileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using TFileHandle = std::unique_ptr<FILE, TFileCloser>;

// Size of an open file in bytes, -1 when it cannot be read.
int64_t OpenFileSize(FILE* file)
{
    struct stat status;
    if (fstat(fileno(file), &status) != 0)
        return -1;
    return static_cast<int64_t>(status.st_size);
}

// Local date and time of day as year * 10,000 + month * 100 + day and hour * 10,000 + minute * 100 + second.
void LocalDateAndTime(uint32_t& date, uint32_t& timeOfDay)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    date = static_cast<uint32_t>((local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday);
    timeOfDay = static_cast<uint32_t>(local.tm_hour * 10000 + local.tm_min * 100 + local.tm_sec);
}

std::string DatabaseBaseName(const TChessboardId& id)
{
    const std::string text = ToAlphanum6(id);
    return "./SolvedProblemsDB/" + text + "." + EncodeLetterCase(text);
}

std::string CoherenceText(bool defence)
{
    if (Language() == 0)
        return defence ? "Sprzeczna informacja w TChessboardRegister::InsertDefence()"
                       : "Sprzeczna informacja w TChessboardRegister::Insert()";
    return "Incoherent information in TChessboardRegister::Insert()";
}

} // namespace

// ---- Header and file names ----

void TSolvedProblemHeader::Write(uint8_t* bytes) const
{
    PutU16(bytes + 0, static_cast<uint16_t>(m_shPlies));
    bytes[2] = m_bSingleSolution;
    bytes[3] = m_bAllSolutions;
    PutU32(bytes + 4, m_dwSingleDate);
    PutU32(bytes + 8, m_dwSingleTime);
    PutU32(bytes + 12, m_dwSingleMs);
    PutU32(bytes + 16, m_dwSingleMark);
    PutU32(bytes + 20, m_dwHasKeyMove);
    bytes[24] = m_byKeyFrom;
    bytes[25] = m_byKeyTo;
    bytes[26] = m_byKeyKind;
    bytes[27] = m_bySpare;
    PutU32(bytes + 28, m_dwAllDate);
    PutU32(bytes + 32, m_dwAllTime);
    PutU32(bytes + 36, m_dwAllMs);
    PutU32(bytes + 40, m_dwAllMark);
    PutU32(bytes + 44, static_cast<uint32_t>(m_nKeyMoveCount));
}

void TSolvedProblemHeader::Read(const uint8_t* bytes)
{
    m_shPlies = static_cast<int16_t>(GetU16(bytes + 0));
    m_bSingleSolution = bytes[2];
    m_bAllSolutions = bytes[3];
    m_dwSingleDate = GetU32(bytes + 4);
    m_dwSingleTime = GetU32(bytes + 8);
    m_dwSingleMs = GetU32(bytes + 12);
    m_dwSingleMark = GetU32(bytes + 16);
    m_dwHasKeyMove = GetU32(bytes + 20);
    m_byKeyFrom = bytes[24];
    m_byKeyTo = bytes[25];
    m_byKeyKind = bytes[26];
    m_bySpare = bytes[27];
    m_dwAllDate = GetU32(bytes + 28);
    m_dwAllTime = GetU32(bytes + 32);
    m_dwAllMs = GetU32(bytes + 36);
    m_dwAllMark = GetU32(bytes + 40);
    m_nKeyMoveCount = static_cast<int32_t>(GetU32(bytes + 44));
}

std::string SolvedSubproblemsFileName(const TChessboardId& id)
{
    return DatabaseBaseName(id) + ".cspdb";
}

std::string SolvedProblemFileName(const TChessboardId& id)
{
    return DatabaseBaseName(id) + ".cpdb";
}

// ---- Binding ----

template <typename TInfo>
void TChessboardRegister<TInfo>::SetPosition(const uint8_t* board, TChessProblem* problem)
{
    if (std::memcmp(board, m_rootBoard, 64) == 0)
        return;
    TChessboardId id;
    id.FromBoard(board); // before anything changes: a board without an id leaves the register as it was
    std::memcpy(m_rootBoard, board, 64);
    m_id = id;
    Clear();
    // The names of the previous position must not be written with this position's entries before the new
    // names are set.
    m_sSubproblemsFileName.clear();
    m_sProblemFileName.clear();
    if (m_bTemporary != 0)
        return;
    if (problem != nullptr) {
        problem->m_bDatabaseLoadPending = 1;
        return;
    }
    LoadDatabaseFiles(nullptr);
}

template <typename TInfo>
void TChessboardRegister<TInfo>::LoadDatabaseFiles(TChessProblem* problem)
{
    if (m_bTemporary != 0)
        return;
    m_sSubproblemsFileName = SolvedSubproblemsFileName(m_id);
    m_sProblemFileName = SolvedProblemFileName(m_id);
    LoadSubproblems();
    LoadProblemInfo();
    if (problem != nullptr)
        problem->m_bDatabaseLoadPending = 0;
}

// ---- Map layer ----

template <typename TInfo>
template <bool Defence>
uint8_t TChessboardRegister<TInfo>::FindEntry(uint16_t plies, const uint8_t* board, TMove* moveOut)
{
    TChessboardRegisterItem key;
    std::memcpy(key.m_board, board, 64);
    SharedLockGuard guard(m_registerLock);
    for (const auto& [entryPlies, boards] : m_mapLayer) {
        if ((entryPlies & 1) == (Defence ? 1 : 0))
            continue;
        const auto it = boards.find(key);
        if (it == boards.end())
            continue;
        const bool result = it->second.m_result != TInfo{};
        // A mate entry answers "mate" for longer and "no mate" for shorter plies; a defence entry answers
        // "mated" for longer and "holds" for shorter plies.
        uint8_t answer = DB_UNKNOWN;
        if (result == !Defence && entryPlies <= plies)
            answer = Defence ? 0 : 1;
        else if (result == Defence && entryPlies >= plies)
            answer = Defence ? 1 : 0;
        if (answer != DB_UNKNOWN) {
            if (moveOut != nullptr)
                *moveOut = it->second.m_move;
            return answer;
        }
    }
    return DB_UNKNOWN;
}

template <typename TInfo>
uint8_t TChessboardRegister<TInfo>::Find(uint16_t plies, const uint8_t* board)
{
    return FindEntry<false>(plies, board, nullptr);
}

template <typename TInfo>
uint8_t TChessboardRegister<TInfo>::FindDefence(uint16_t plies, const uint8_t* board, TMove* moveOut)
{
    return FindEntry<true>(plies, board, moveOut);
}

template <typename TInfo>
template <bool Defence>
void TChessboardRegister<TInfo>::InsertEntry(uint16_t plies, const uint8_t* board, TInfo result, const TMove* move,
                                             bool save)
{
    if (plies <= 3 && !IsSmallPliesStored())
        return;

    // Capacity: the owner's count for a sub-register; the clean-up of the aggregated register, when there is one.
    TAggregatedTemporaryChessboardRegister* aggregated =
        m_pOwner != nullptr ? m_pOwner : dynamic_cast<TAggregatedTemporaryChessboardRegister*>(this);
    auto count = [this] { return m_pOwner != nullptr ? m_pOwner->GetCount() : GetCount(); };
    if (count() >= GetCapacity()) {
        if (aggregated != nullptr)
            aggregated->EmptySomeDataWhenRegisterFull(false);
        if (count() >= GetCapacity())
            return;
    }

    const bool wanted = result != TInfo{};
    bool failed = false;
    {
        RecursiveSpinLockGuard guard(m_registerLock);
        const uint8_t known = FindEntry<Defence>(plies, board, nullptr);
        if (known != DB_UNKNOWN) {
            if (known != (wanted ? 1 : 0))
                throw ChessException(CoherenceText(Defence));
            return;
        }
        TChessboardRegisterItem key;
        std::memcpy(key.m_board, board, 64);
        try {
            auto [it, added] = m_mapLayer[plies].try_emplace(key);
            if (added) {
                it->second.m_wPlies = plies;
                it->second.m_move = move != nullptr ? *move : TMove{};
                it->second.m_result = result;
                if constexpr (!Defence)
                    m_dwMapCount.fetch_add(1);
            }
        } catch (const std::bad_alloc&) {
            if constexpr (Defence)
                throw;
            failed = true;
        }
        if (!failed) {
            if (m_bPrune != 0) {
                // Entries that the new one supersedes: of the same board, kind and result, longer (a mate, a
                // defence that fails) or shorter (no mate, a defence that holds) than the new one.
                const bool removeLonger = wanted != Defence;
                for (auto outer = m_mapLayer.begin(); outer != m_mapLayer.end();) {
                    const uint16_t entryPlies = outer->first;
                    const bool sameKind = (entryPlies & 1) == (Defence ? 0 : 1);
                    const bool beyond = removeLonger ? entryPlies > plies : entryPlies < plies;
                    if (sameKind && beyond) {
                        const auto inner = outer->second.find(key);
                        if (inner != outer->second.end() && (inner->second.m_result != TInfo{}) == wanted) {
                            outer->second.erase(inner);
                            if constexpr (!Defence)
                                m_dwMapCount.fetch_sub(1);
                        }
                    }
                    if (outer->second.empty())
                        outer = m_mapLayer.erase(outer);
                    else
                        ++outer;
                }
            }
            if (save)
                SaveSubproblems();
        }
    }
    if (failed) {
        // The verdict is not remembered; the register makes room.
        if (aggregated != nullptr) {
            aggregated->LogRegisterInfo("Exception caught in method TChessboardRegister::Insert", 0, 0);
            aggregated->EmptySomeDataWhenRegisterFull(false);
        }
    }
}

template <typename TInfo>
void TChessboardRegister<TInfo>::Insert(uint16_t plies, const uint8_t* board, TInfo result, const TMove* move,
                                        bool save)
{
    InsertEntry<false>(plies, board, result, move, save);
}

template <typename TInfo>
void TChessboardRegister<TInfo>::InsertDefence(uint16_t plies, const uint8_t* board, TInfo result, const TMove* move,
                                               bool save)
{
    InsertEntry<true>(plies, board, result, move, save);
}

// ---- ".cspdb" ----

template <typename TInfo>
bool TChessboardRegister<TInfo>::LoadSubproblems()
{
    if (!HasFiles())
        return false;
    Clear();
    TFileHandle file(std::fopen(m_sSubproblemsFileName.c_str(), "rb"));
    if (!file)
        return false;

    // Entries come back as they were stored; the flag is set back however the load ends (a coherence error
    // leaves it as an exception).
    struct TPruneGuard {
        uint8_t& flag;
        ~TPruneGuard() { flag = 1; }
    } pruneGuard{m_bPrune};
    m_bPrune = 0;

    uint8_t record[SOLVED_DB_RECORD_SIZE];
    for (;;) {
        const size_t got = std::fread(record, 1, sizeof record, file.get());
        if (got == 0)
            return std::ferror(file.get()) == 0;
        if (got < sizeof record)
            return false; // cut inside a record: the entries before it stay
        const uint16_t plies = GetU16(record + 64);
        const uint16_t mark = GetU16(record + 66);
        TMove move{record[68], record[69], record[70], static_cast<int8_t>(record[71])};
        const uint8_t result = record[72];
        if (mark != SOLVED_DB_MARK || result > 1 || plies == 0)
            return false; // a damaged record ends the load
        if (plies & 1)
            Insert(plies, record, static_cast<TInfo>(result), &move, false);
        else
            InsertDefence(plies, record, static_cast<TInfo>(result), &move, false);
    }
}

template <typename TInfo>
bool TChessboardRegister<TInfo>::SaveSubproblems()
{
    if (!HasFiles() || !EnsureParentFolder(m_sSubproblemsFileName))
        return false;
    TReplacingFileWriter writer;
    if (!writer.Open(m_sSubproblemsFileName))
        return false;
    SharedLockGuard guard(m_registerLock);
    uint32_t written = 0;
    bool cut = false;
    uint8_t record[SOLVED_DB_RECORD_SIZE];
    for (const auto& [plies, boards] : m_mapLayer) {
        for (const auto& [item, info] : boards) {
            if (written == SOLVED_DB_MAX_RECORDS) {
                cut = true;
                break;
            }
            std::memcpy(record, item.m_board, 64);
            PutU16(record + 64, info.m_wPlies);
            PutU16(record + 66, info.m_wMark);
            record[68] = info.m_move.from;
            record[69] = info.m_move.to;
            record[70] = info.m_move.kind;
            record[71] = static_cast<uint8_t>(info.m_move.extra);
            record[72] = info.m_result != TInfo{} ? 1 : 0;
            record[73] = record[74] = record[75] = 0;
            if (!writer.Write(record, sizeof record))
                return false; // the old file stays as it was
            ++written;
        }
        if (cut)
            break;
    }
    guard.Release();
    return writer.Commit(true) && !cut;
}

// ---- ".cpdb" ----

template <typename TInfo>
bool TChessboardRegister<TInfo>::LoadProblemInfo()
{
    if (m_bTemporary != 0 || m_sProblemFileName.empty())
        return false;
    TFileHandle file(std::fopen(m_sProblemFileName.c_str(), "rb"));
    if (!file)
        return false;
    const int64_t fileSize = OpenFileSize(file.get());
    uint8_t bytes[TSolvedProblemHeader::SIZE];
    if (fileSize < static_cast<int64_t>(sizeof bytes) || std::fread(bytes, 1, sizeof bytes, file.get()) != sizeof bytes)
        return false;
    m_header.Read(bytes);
    m_header.m_byKeyKind &= 0x3F;
    m_keyMoves.Clear();
    const int32_t count = m_header.m_nKeyMoveCount;
    if (count < 1)
        return true;
    // The count is checked against the bytes the file holds before anything is read or allocated.
    const int64_t available = (fileSize - static_cast<int64_t>(sizeof bytes)) / 4;
    if (count > available)
        return false;
    std::vector<uint8_t> moves(static_cast<size_t>(count) * 4);
    if (std::fread(moves.data(), 1, moves.size(), file.get()) != moves.size())
        return false;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* m = moves.data() + 4 * i;
        m_keyMoves.Add(TMove{m[0], m[1], m[2], static_cast<int8_t>(m[3])});
    }
    return true;
}

template <typename TInfo>
bool TChessboardRegister<TInfo>::SaveProblemInfo()
{
    if (m_bTemporary != 0 || m_sProblemFileName.empty() || !EnsureParentFolder(m_sProblemFileName))
        return false;
    TReplacingFileWriter writer;
    if (!writer.Open(m_sProblemFileName))
        return false;
    uint8_t bytes[TSolvedProblemHeader::SIZE];
    m_header.Write(bytes);
    if (!writer.Write(bytes, sizeof bytes))
        return false;
    if (m_header.m_bAllSolutions != 0) {
        for (size_t i = 0; i < m_keyMoves.Size(); ++i) {
            const TMove& move = *m_keyMoves.Item(i);
            const uint8_t m[4] = {move.from, move.to, move.kind, static_cast<uint8_t>(move.extra)};
            if (!writer.Write(m, sizeof m))
                return false;
        }
    }
    return writer.Commit(true);
}

template <typename TInfo>
bool TChessboardRegister<TInfo>::RecordSingleSolution(const TMove* keyMove, int16_t plies, uint32_t milliseconds)
{
    if (keyMove != nullptr && keyMove->from == m_header.m_byKeyFrom && keyMove->to == m_header.m_byKeyTo &&
        keyMove->PromotionKind() == (m_header.m_byKeyKind & KIND_MASK))
        return true; // already recorded
    m_header.m_shPlies = plies;
    m_header.m_bSingleSolution = 1;
    LocalDateAndTime(m_header.m_dwSingleDate, m_header.m_dwSingleTime);
    m_header.m_dwSingleMs = milliseconds;
    m_header.m_dwSingleMark = SOLVED_DB_MARK;
    m_header.m_dwHasKeyMove = keyMove != nullptr ? 1 : 0;
    m_header.m_byKeyFrom = keyMove != nullptr ? keyMove->from : 0;
    m_header.m_byKeyTo = keyMove != nullptr ? keyMove->to : 0;
    m_header.m_byKeyKind = keyMove != nullptr ? keyMove->PromotionKind() : 0;
    return SaveProblemInfo();
}

template <typename TInfo>
bool TChessboardRegister<TInfo>::RecordAllSolutions(const TMoveList& keyMoves, int16_t plies, uint32_t milliseconds)
{
    m_header.m_shPlies = plies;
    m_header.m_bAllSolutions = 1;
    LocalDateAndTime(m_header.m_dwAllDate, m_header.m_dwAllTime);
    m_header.m_dwAllMs = milliseconds;
    m_header.m_nKeyMoveCount = static_cast<int32_t>(keyMoves.Size());
    TMoveList::Assign(m_keyMoves, keyMoves);
    m_header.m_dwAllMark = SOLVED_DB_MARK;
    return SaveProblemInfo();
}

template class TChessboardRegister<bool>;

TChessboardRegister<bool>& GetSolvedProblemsRegister(TChessProblem& problem)
{
    if (!problem.m_pSolvedProblemsRegister)
        problem.m_pSolvedProblemsRegister = std::make_shared<TChessboardRegister<bool>>();
    return *problem.m_pSolvedProblemsRegister;
}

namespace {

uint8_t MirrorSquare(uint8_t square)
{
    return square == SI_ANY_SQUARE ? square : static_cast<uint8_t>(8 * RankOf(square) + 7 - FileOf(square));
}

void MirrorSortIndications(TSortIndicationSet& set)
{
    for (auto& [moveNumber, items] : set.m_mapItems) {
        for (TSortIndicationItem& item : items) {
            item.m_byFrom = MirrorSquare(item.m_byFrom);
            item.m_byTo = MirrorSquare(item.m_byTo);
        }
    }
}

} // namespace

bool MirrorFiles(TChessboard& position)
{
    const uint8_t* b = position.m_board;
    auto couldCastle = [b](int rank, uint8_t king, uint8_t rook) {
        return (b[Square(4, rank)] == king || b[Square(3, rank)] == king) &&
               (b[Square(0, rank)] == rook || b[Square(7, rank)] == rook);
    };
    const bool whiteCould = couldCastle(0, WK, WR);
    const bool blackCould = couldCastle(7, BK, BR);
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 4; ++file)
            std::swap(position.m_board[Square(file, rank)], position.m_board[Square(7 - file, rank)]);
    position.ValidatePosition(false);
    if (position.m_pProblem != nullptr) {
        TChessProblem& problem = *position.m_pProblem;
        GetSolvedProblemsRegister(problem).SetPosition(position.m_board, nullptr);
        MirrorSortIndications(problem.m_FileSortIndications);
        MirrorSortIndications(problem.m_SortIndications);
    }
    return !whiteCould && !blackCould;
}
