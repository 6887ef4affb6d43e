#include "precalc/generation.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <set>
#include <thread>

#include "core/rules/search_context.h"
#include "platform/file_utils.h"
#include "platform/sync.h"
#include "platform/system.h"
#include "precalc/details_file.h"
#include "precalc/global_register.h"
#include "precalc/packed_files.h"
#include "precalc/position_type.h"
#include "precalc/register_collection.h"
#include "precalc/register_search.h"

namespace {

std::mutex ErrorListLock;
std::vector<std::string> ErrorList;

void AddGenerationError(const std::string& text)
{
    std::lock_guard<std::mutex> guard(ErrorListLock);
    ErrorList.push_back(text);
}

// What the threads of one level share.
struct TLevelRun {
    const TGlobalRegister* m_pRegister = nullptr;
    uint8_t* m_pCells = nullptr;      // byte mode: one byte per index
    uint8_t* m_pMarks = nullptr;      // bit-data mode: 2-bit marks, the mate lengths to the details file
    TDetailsFile* m_pDetails = nullptr;
    uint64_t m_qwCount = 0;
    int m_nLevel = 0;
    int m_nLowerBound = -1;
    const TGenerationOptions* m_pOptions = nullptr;
    std::atomic<uint64_t> m_qwFound{0};
    std::atomic<bool> m_bStop{false};
    std::atomic<uint64_t> m_qwLastProgress{0};
};

// Cells are read by other threads of the level while one is written (a White level writes the low bits, reads
// bit 7 of other cells, and the reverse at a Black level): relaxed atomic accesses of single bytes.
uint8_t LoadCell(uint8_t* cells, uint64_t index) { return std::atomic_ref<uint8_t>(cells[index]).load(std::memory_order_relaxed); }
void StoreCell(uint8_t* cells, uint64_t index, uint8_t value)
{
    std::atomic_ref<uint8_t>(cells[index]).store(value, std::memory_order_relaxed);
}

// A 2-bit mark is set with an atomic OR of its byte (four indexes share it).
void SetMark(uint8_t* marks, uint64_t index, uint8_t mark)
{
    std::atomic_ref<uint8_t>(marks[index >> 2]).fetch_or(static_cast<uint8_t>(mark << (2 * (index & 3))),
                                                         std::memory_order_relaxed);
}

// The result of one thread's share: 1 done, 0 failed, 255 stopped by the command. Marks: the bit-data form.
template <bool Marks>
uint8_t RunLevelShare(TLevelRun& run, uint64_t first, uint64_t stride)
{
    TChessboard work(false);
    try {
        work.m_pSearchContext = TSearchContext::Create(&work, TStackMemory::ReservedPages);
    } catch (const std::exception& error) {
        AddGenerationError(error.what());
        run.m_bStop.store(true);
        return 0;
    }
    work.m_pSearchContext->m_state.m_pRoot = &work;
    const TLevelView view{run.m_pRegister, Marks ? nullptr : run.m_pCells, Marks ? run.m_pMarks : nullptr};
    const int f = run.m_nLevel;
    const bool white = (f & 1) != 0;
    uint8_t result = 1;
    try {
        for (uint64_t d = first; d < run.m_qwCount; d += stride) {
            if (std::atomic<uint8_t>* command = run.m_pOptions->m_pCommand) {
                while (uint8_t c = command->load()) {
                    if (c == 3) {
                        FreeSearchContext(&work);
                        return 255;
                    }
                    SleepMilliseconds(100);
                }
            }
            if (run.m_bStop.load(std::memory_order_relaxed)) {
                result = 0;
                break;
            }
            if (d == 0)
                continue; // the header byte
            uint8_t v = 0;
            if constexpr (Marks) {
                if (view.Mark(d) & (white ? MARK_WHITE_MATES : MARK_BLACK_LOST))
                    continue;
                if (!run.m_pRegister->GeneratorIndexToPosition(d, work))
                    continue; // the details file holds 0 there
            } else {
                v = LoadCell(run.m_pCells, d);
                if (white ? (v & 0x7F) != GENERATION_UNDECIDED : (v & GENERATION_BLACK_LOST) != 0)
                    continue;
                if (!run.m_pRegister->GeneratorIndexToPosition(d, work)) {
                    StoreCell(run.m_pCells, d, 0);
                    continue;
                }
            }
            work.m_pParent = nullptr;
            work.m_lastMove = TMove{};
            work.m_wPliesLeft = work.m_wPliesAtRoot = static_cast<uint16_t>(f);
            if ((white ? work.m_chBlackKingChecker : work.m_chWhiteKingChecker) >= 0)
                continue; // the side not to move in check: no such position
            const bool found = white ? FindMateByGlobalRegister(work, view, f)
                                     : AreBlackRepliesMatedByGlobalRegister(work, &view, f);
            if (found) {
                if constexpr (Marks) {
                    SetMark(run.m_pMarks, d, white ? MARK_WHITE_MATES : MARK_BLACK_LOST);
                    if (white && !run.m_pDetails->Set(d, static_cast<uint16_t>(f / 2 + 1))) {
                        AddGenerationError("Error in Generate_MainLoop2 in call to SetBitData()");
                        result = 0;
                        break;
                    }
                } else {
                    StoreCell(run.m_pCells, d,
                              white ? static_cast<uint8_t>((v & GENERATION_BLACK_LOST) | (f / 2 + 1))
                                    : static_cast<uint8_t>(v | GENERATION_BLACK_LOST));
                }
                run.m_qwFound.fetch_add(1, std::memory_order_relaxed);
            }
            if (run.m_pOptions->m_fnProgress && (d & 1023) < stride) {
                const uint64_t now = TickCount64();
                if (now - run.m_qwLastProgress.load() >= 1000) {
                    run.m_qwLastProgress.store(now);
                    run.m_pOptions->m_fnProgress((f - 1) / 2 + 1, static_cast<double>(d) * 100.0 / run.m_qwCount,
                                                 !white, run.m_nLowerBound < 0 ? -1 : run.m_nLowerBound / 2 + 1);
                }
            }
        }
    } catch (const std::exception& error) {
        AddGenerationError(error.what());
        result = 0;
    }
    FreeSearchContext(&work);
    if (result == 0)
        run.m_bStop.store(true);
    return result;
}

// Runs one level on the threads; the combined result as RunLevelShare's.
uint8_t RunLevel(TLevelRun& run, int threads)
{
    std::vector<uint8_t> results(threads, 254);
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&run, &results, t, threads] {
            results[t] = run.m_pMarks != nullptr ? RunLevelShare<true>(run, t, threads)
                                                 : RunLevelShare<false>(run, t, threads);
        });
    for (std::thread& thread : pool)
        thread.join();
    uint8_t combined = 1;
    for (uint8_t r : results)
        if (static_cast<int8_t>(r) <= 0)
            combined = r;
    return combined;
}

bool ReadExact(const std::string& path, void* data, uint64_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    const bool ok = std::fread(data, 1, size, file) == size;
    std::fclose(file);
    return ok;
}

} // namespace

TGenerationJobScope::TGenerationJobScope(const std::string& typeText) : m_sText(typeText)
{
    TPhysicalMemoryStatus memory;
    if (GetPhysicalMemoryStatus(memory))
        SetPrecalcMemoryQuotaOverride(memory.m_qwTotalBytes / 10 * 9);
    MarkGenerationJob(m_sText, true);
    GlobalRegisters().UnloadGlobalRegisters(false);
}

TGenerationJobScope::~TGenerationJobScope()
{
    MarkGenerationJob(m_sText, false);
    SetPrecalcMemoryQuotaOverride(0);
    GlobalRegisters().UnloadGlobalRegisters(false);
}

std::vector<std::string> GenerationErrors()
{
    std::lock_guard<std::mutex> guard(ErrorListLock);
    return ErrorList;
}

bool SkipPrecalcGeneration(TChessboard& start)
{
    {
        std::lock_guard<std::mutex> guard(ErrorListLock);
        ErrorList.clear();
    }
    GlobalRegisters().UnloadGlobalRegisters(false);
    start.m_dwSpecialHeuristics = 0;
    start.m_dwHeurParams = start.ComputeHeurParams();
    return false;
}

std::string SortTypeText(const std::string& text)
{
    std::string sorted = text;
    std::stable_sort(sorted.begin(), sorted.end(), [](char a, char b) {
        return std::strchr(POS_TYPE_LETTERS, a) < std::strchr(POS_TYPE_LETTERS, b);
    });
    return sorted;
}

uint16_t GetLongestMateOfTypeText(const std::string& typeText)
{
    TGlobalRegisterHandle reg(GlobalRegisters().GetRegisterOfKey(PosTypeTextToKey(SortTypeText(typeText))));
    if (!reg)
        return 0;
    std::set<uint64_t> none;
    return reg->GetMaxMateIndex(none, 0, false);
}

uint16_t GetLongestSubtypeMate(const std::string& typeText)
{
    uint16_t longest = 0;
    for (const char pawn : {'P', 'p'}) {
        const size_t at = typeText.find(pawn);
        if (at == std::string::npos)
            continue;
        for (const char piece : std::string(pawn == 'P' ? "BRQN" : "brqn")) {
            std::string promoted = typeText;
            promoted[at] = piece;
            longest = std::max(longest, GetLongestMateOfTypeText(promoted));
        }
    }
    for (size_t i = 0; i < typeText.size(); ++i) {
        std::string captured = typeText;
        captured.erase(i, 1);
        if (!captured.empty())
            longest = std::max(longest, GetLongestMateOfTypeText(captured));
    }
    return longest;
}

std::string FormatGenerationProgress(int n, double percent, bool black, int lowerBound)
{
    char text[160];
    if (lowerBound < 0)
        std::snprintf(text, sizeof text, "Searching for #%d%s: %0.2f%%", n, black ? " (b)" : "", percent);
    else
        std::snprintf(text, sizeof text, "Searching for #%d%s (of at least #%d) : %0.2f%%", n, black ? " (b)" : "",
                      lowerBound, percent);
    return text;
}

namespace {

uint8_t FailGeneration(const std::string& text)
{
    AddGenerationError(text);
    ShowPrecalcMessage("Error", "An error occurred during data generation.\n" + text + "\n");
    return GENERATION_FAILED;
}

// A level some thread of which failed: the first error of the list is shown.
uint8_t ReportLevelFailure()
{
    const std::vector<std::string> errors = GenerationErrors();
    ShowPrecalcMessage("Error", "An error occurred during data generation.\n" +
                                    (errors.empty() ? std::string() : errors.front() + "\n"));
    return GENERATION_FAILED;
}

// What the two modes of a run share.
struct TRunSetup {
    TGlobalRegister* m_pRegister = nullptr;
    const TGenerationOptions* m_pOptions = nullptr;
    int m_nThreads = 1;
    uint16_t m_wSubtypeMate = 0;
    int m_nLowerBound = -1;      // plies
    std::string m_sRaw, m_sIter, m_sPending;
};

void PrepareLevel(TLevelRun& run, const TRunSetup& setup, int f)
{
    run.m_pRegister = setup.m_pRegister;
    run.m_qwCount = setup.m_pRegister->GetIndexCount();
    run.m_nLevel = f;
    run.m_nLowerBound = setup.m_wSubtypeMate == 0 ? -1 : setup.m_nLowerBound;
    run.m_pOptions = setup.m_pOptions;
}

// The saved level of an earlier run and the user's choice: the level to run next; -1 cancelled, -2 the level
// cannot be read, 0 a level out of range (1 to maxLevel - 1).
int AskResumeLevel(const TRunSetup& setup, int maxLevel)
{
    uint32_t saved = 0;
    if (!ReadExact(setup.m_sIter, &saved, sizeof saved))
        return -2;
    const int16_t level = static_cast<int16_t>(saved & 0xFFFF);
    const std::string question = "File already exists and contains up to #" + std::to_string(level / 2 + 1) +
                                 ".\nTo continue filling in the data from the next level, select 'Yes' or to "
                                 "fill in the contents from the current #n select 'No'.";
    const TGenerationOptions& options = *setup.m_pOptions;
    const int answer = options.m_fnAsk ? options.m_fnAsk("Question", question) : 1;
    if (answer < 0)
        return -1;
    if (level < 1 || level >= maxLevel)
        return 0;
    return answer > 0 ? level + 1 : level;
}

// The generation in bit-data mode: 2-bit marks in memory and in the raw file while the levels run, the mate
// lengths in the ".details" file (queued, written in batches, flushed before every save). The save of a level:
// the details flushed, the marker, the level to ".iter", the marks to the raw file, the marker removed. At the
// end the raw file moves to ".BIT_DATA" and the details file takes its name.
uint8_t GenerateInBitDataMode(const TRunSetup& setup)
{
    constexpr int MAX_LEVEL = 32767;
    TGlobalRegister& reg = *setup.m_pRegister;
    const TGenerationOptions& options = *setup.m_pOptions;
    const std::string& p = setup.m_sRaw;
    const std::string details = p + ".details";
    const uint64_t count = reg.GetIndexCount();
    const uint64_t size = (count + 3) / 4;
    const uint8_t header = static_cast<uint8_t>((reg.UsesMappings() ? PRECALC_HEADER_MAPPINGS : 0) |
                                                (reg.HasPawns() ? PRECALC_HEADER_48_SQUARE_PAWNS : 0));
    std::vector<uint8_t> marks;
    for (int attempt = 0; marks.size() != size; ++attempt) {
        try {
            marks.assign(size, 0);
        } catch (const std::bad_alloc&) {
            if (attempt > 0)
                return FailGeneration("Not enough memory to allocate buffer for data generation.");
            GlobalRegisters().UnloadGlobalRegisters(false);
        }
    }

    int f = 1;
    uint32_t width = 1;
    if (FileExists(p)) {
        // Without the details file of the saved marks the mates found so far would read as none: no resume.
        const int detailsHeader = ReadFileHeaderByte(details);
        width = detailsHeader >= 0 && (detailsHeader & PRECALC_HEADER_TWO_BYTE) ? 2 : 1;
        if (GetFileSize(p) != static_cast<int64_t>(size) || !ReadExact(p, marks.data(), size) ||
            GetFileSize(details) != static_cast<int64_t>(count * width))
            return FailGeneration("Cannot read the saved data of an earlier run: " + p);
        f = AskResumeLevel(setup, MAX_LEVEL + 1);
        if (f == -2)
            return FailGeneration("Cannot read the saved data of an earlier run: " + setup.m_sIter);
        if (f < 0)
            return GENERATION_CANCELLED;
        if (f == 0)
            return FailGeneration("Improper level in " + setup.m_sIter);
    } else {
        // The values of a run whose marks are gone would be taken for this run's; an older run's marks would make
        // this run's partial data look complete.
        std::remove(details.c_str());
        std::remove((p + ".BIT_DATA").c_str());
    }
    TDetailsFile file;
    if (!file.Open(details, count, width)) {
        ShowPrecalcMessage("Information", "Cannot create file (not enough disk space?)");
        AddGenerationError("Cannot create file (not enough disk space?)");
        return GENERATION_FAILED;
    }

    const std::string& sp = setup.m_sPending;
    auto failSave = [&sp](const std::string& name) {
        std::remove(sp.c_str());
        return FailGeneration("Error writing to file: " + name);
    };
    for (; f <= MAX_LEVEL; ++f) {
        if (options.m_pCommand != nullptr && options.m_pCommand->load() == 3)
            return GENERATION_CANCELLED;
        TLevelRun run;
        PrepareLevel(run, setup, f);
        run.m_pMarks = marks.data();
        run.m_pDetails = &file;
        const uint8_t result = RunLevel(run, setup.m_nThreads);
        if (static_cast<int8_t>(result) < 0)
            return GENERATION_CANCELLED;
        if (result == 0)
            return ReportLevelFailure();

        if (f == 1 && header != 0 && !file.Set(0, header))
            return FailGeneration("Error writing to file: " + details);
        if (!file.FlushPending() || !file.Sync())
            return FailGeneration("Error writing to file: " + details);
        if (!CreateEmptyFile(sp))
            return FailGeneration("Cannot open file to write: " + sp);
        std::remove((p + ".BAK").c_str());
        const uint32_t level = static_cast<uint32_t>(f);
        if (!WriteFileAtomically(setup.m_sIter, &level, sizeof level))
            return failSave(setup.m_sIter);
        marks[0] = static_cast<uint8_t>((marks[0] & ~3) | (header & 3));
        if (!WriteFileAtomically(p, marks.data(), size))
            return failSave(p);
        if (file.Width() == 1 && (f == 509 || f == 510)) {
            // Mates of 256 moves and more come next: two-byte records, the header with its two-byte bit.
            if (!file.WidenToTwoBytes() || !file.Set(0, header | PRECALC_HEADER_TWO_BYTE) || !file.FlushPending() ||
                !file.Sync())
                return failSave(details);
        }
        std::remove(sp.c_str());
        if (options.m_fnLevelSaved)
            options.m_fnLevelSaved(f);
        if (run.m_qwFound.load() == 0 && setup.m_nLowerBound + 2 < f)
            break;
    }

    // Complete: the details become the data.
    file.Close();
    GlobalRegisters().Forget(reg.GetKey());
    const std::string bitData = p + ".BIT_DATA";
    std::remove(bitData.c_str());
    if (std::rename(p.c_str(), bitData.c_str()) != 0)
        return FailGeneration("Error writing to file: " + bitData);
    if (std::rename(details.c_str(), p.c_str()) != 0) {
        std::rename(bitData.c_str(), p.c_str());
        return FailGeneration("Error writing to file: " + p);
    }
    if (reg.GetPieceCount() >= 5) {
        std::string packed;
        if (MakePackedFileName(p, packed, true) && !WritePackedLZWCopy(p, packed))
            ShowPrecalcMessage("Information", "An error occurred during data compression");
    }
    return GENERATION_COMPLETE;
}

} // namespace

bool IsBitDataType(const std::string& typeText) { return typeText.size() + 2 >= 6 || typeText == "PPp"; }

uint8_t GeneratePrecalcData(const std::string& typeText, const TGenerationOptions& options)
{
    {
        std::lock_guard<std::mutex> guard(ErrorListLock);
        ErrorList.clear();
    }
    const auto fail = FailGeneration;
    if (PosTypeTextToKey(typeText) == 0)
        return fail("Error in InitForGenerator");
    const bool bitData = options.m_bBitData || IsBitDataType(typeText);
    const int threads = std::clamp(options.m_nThreads, 1, 64);

    TGenerationJobScope job(typeText);
    TGlobalRegister reg(typeText);
    reg.SetBeingGenerated(true);
    if (bitData)
        CreateCombinationMappings(reg);
    const uint64_t count = reg.GetIndexCount();
    const uint64_t memory = bitData ? count / 4 : count;
    // Data that would take more than the memory allows are not generated (the error list tells why).
    if (memory > PrecalcDataSizeLimit()) {
        AddGenerationError("The data of position type " + typeText + " (" + std::to_string(memory) +
                           " bytes) exceed the memory available to a generation.");
        return GENERATION_FAILED;
    }
    const std::string p = reg.GetFileName(PRECALC_RAW, false, false);
    const std::string sp = p + ".SAVE_PENDING", iter = p + ".iter";
    if (FileExists(sp)) {
        ShowPrecalcMessage("Information", "The following file exists: " + sp +
                                              "\n\nThis indicates a failure during save.\nGeneration cannot be continued.");
        return GENERATION_CANCELLED;
    }
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(p).parent_path(), ignored);

    const uint16_t subtypeMate = GetLongestSubtypeMate(typeText);
    const int lowerBound = 2 * subtypeMate - 1;
    TRunSetup setup;
    setup.m_pRegister = &reg;
    setup.m_pOptions = &options;
    setup.m_nThreads = threads;
    setup.m_wSubtypeMate = subtypeMate;
    setup.m_nLowerBound = lowerBound;
    setup.m_sRaw = p;
    setup.m_sIter = iter;
    setup.m_sPending = sp;
    if (bitData)
        return GenerateInBitDataMode(setup);
    const uint8_t header = reg.HasPawns() ? PRECALC_HEADER_48_SQUARE_PAWNS : 0;
    std::vector<uint8_t> cells;
    try {
        cells.assign(count, GENERATION_UNDECIDED);
    } catch (const std::bad_alloc&) {
        return fail("Not enough memory to allocate buffer for data generation.");
    }
    cells[0] = header;
    int f = 1;

    if (FileExists(p)) {
        f = ReadExact(p, cells.data(), count) ? AskResumeLevel(setup, 256) : -2;
        if (f == -2)
            return fail("Cannot read the saved data of an earlier run: " + p);
        if (f < 0)
            return GENERATION_CANCELLED;
        if (f == 0)
            return fail("Improper level in " + iter);
    }

    while (f <= 255) {
        if (options.m_pCommand != nullptr && options.m_pCommand->load() == 3)
            return GENERATION_CANCELLED;
        TLevelRun run;
        PrepareLevel(run, setup, f);
        run.m_pCells = cells.data();
        bool allMates = true;
        if (f == 255) {
            // The final pass: undecided positions are no mates, the Black marks go.
            for (uint64_t d = 1; d < count; ++d) {
                uint8_t& v = cells[d];
                if ((v & 0x7F) == GENERATION_UNDECIDED)
                    v = 0;
                else if (v & GENERATION_BLACK_LOST)
                    v &= 0x7F;
            }
        } else {
            const uint8_t result = RunLevel(run, threads);
            if (static_cast<int8_t>(result) < 0)
                return GENERATION_CANCELLED;
            if (result == 0)
                return ReportLevelFailure();
            allMates = false;
        }

        // Save the level: marker, backup, data, level, marker removed.
        if (!CreateEmptyFile(sp))
            return fail("Cannot open file to write: " + sp);
        const uint32_t level = static_cast<uint32_t>(f);
        const std::string temporary = p + ".new";
        bool saved = WriteFileAtomically(temporary, cells.data(), count);
        saved = saved && (!FileExists(p) || BackupFile(p, true)) && std::rename(temporary.c_str(), p.c_str()) == 0;
        if (!saved) {
            std::remove(temporary.c_str());
            std::remove(sp.c_str());
            return fail("Error writing to file: " + p);
        }
        if (!WriteFileAtomically(iter, &level, sizeof level)) {
            std::remove(sp.c_str());
            return fail("Error writing to file: " + iter);
        }
        std::remove(sp.c_str());
        // The next level reads the data as saved.
        TGlobalRegister reread(typeText);
        reread.SetBeingGenerated(true);
        if (!reread.LoadRawData(p) || reread.GetData() == nullptr ||
            std::memcmp(reread.GetData(), cells.data(), count) != 0)
            return fail("Error reading register data from disk (not enough memory? UseDataPackedForRandomAccess off?)");
        if (options.m_fnLevelSaved)
            options.m_fnLevelSaved(f);

        if (f == 255 && allMates)
            break;
        if (run.m_qwFound.load() == 0 && lowerBound + 2 < f)
            f = 254;
        ++f;
    }

    // Complete: the packed copies.
    WriteLZ4eFile(cells.data(), count, reg.GetFileName(PRECALC_LZ4, false, false));
    if (reg.GetPieceCount() >= 5) {
        std::string packed;
        if (MakePackedFileName(p, packed, true) && !WritePackedLZWCopy(p, packed))
            ShowPrecalcMessage("Information", "An error occurred during data compression");
    }
    GlobalRegisters().Forget(reg.GetKey());
    return GENERATION_COMPLETE;
}
