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
    uint8_t* m_pCells = nullptr;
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

// The result of one thread's share: 1 done, 0 failed, 255 stopped by the command.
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
    const TLevelView view{run.m_pRegister, run.m_pCells};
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
            const uint8_t v = LoadCell(run.m_pCells, d);
            if (white ? (v & 0x7F) != GENERATION_UNDECIDED : (v & GENERATION_BLACK_LOST) != 0)
                continue;
            if (!run.m_pRegister->GeneratorIndexToPosition(d, work)) {
                StoreCell(run.m_pCells, d, 0);
                continue;
            }
            work.m_pParent = nullptr;
            work.m_lastMove = TMove{};
            work.m_wPliesLeft = work.m_wPliesAtRoot = static_cast<uint16_t>(f);
            if ((white ? work.m_chBlackKingChecker : work.m_chWhiteKingChecker) >= 0)
                continue; // the side not to move in check: no such position
            const bool found = white ? FindMateByGlobalRegister(work, view, f)
                                     : AreBlackRepliesMatedByGlobalRegister(work, &view, f);
            if (found) {
                StoreCell(run.m_pCells, d,
                          white ? static_cast<uint8_t>((v & GENERATION_BLACK_LOST) | (f / 2 + 1))
                                : static_cast<uint8_t>(v | GENERATION_BLACK_LOST));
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
        pool.emplace_back([&run, &results, t, threads] { results[t] = RunLevelShare(run, t, threads); });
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

// Restores the settings of a run on every return path.
struct TJobScope {
    explicit TJobScope(const std::string& text) : m_sText(text)
    {
        TPhysicalMemoryStatus memory;
        if (GetPhysicalMemoryStatus(memory))
            SetPrecalcMemoryQuotaOverride(memory.m_qwTotalBytes / 10 * 9);
        MarkGenerationJob(m_sText, true);
        GlobalRegisters().UnloadGlobalRegisters(false);
    }
    ~TJobScope()
    {
        MarkGenerationJob(m_sText, false);
        SetPrecalcMemoryQuotaOverride(0);
        GlobalRegisters().UnloadGlobalRegisters(false);
    }
    std::string m_sText;
};

} // namespace

std::vector<std::string> GenerationErrors()
{
    std::lock_guard<std::mutex> guard(ErrorListLock);
    return ErrorList;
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

uint8_t GeneratePrecalcData(const std::string& typeText, const TGenerationOptions& options)
{
    {
        std::lock_guard<std::mutex> guard(ErrorListLock);
        ErrorList.clear();
    }
    auto fail = [](const std::string& text) {
        AddGenerationError(text);
        ShowPrecalcMessage("Error", "An error occurred during data generation.\n" + text + "\n");
        return GENERATION_FAILED;
    };
    if (PosTypeTextToKey(typeText) == 0)
        return fail("Error in InitForGenerator");
    if (typeText.size() + 2 >= 6 || typeText == "PPp")
        // Not yet complete: the 2-bit generation with its ".details" file (six men and more, and "PPp").
        return fail("Generation of position type " + typeText + " (2-bit data mode) is not available.");
    const int threads = std::clamp(options.m_nThreads, 1, 64);

    TJobScope job(typeText);
    TGlobalRegister reg(typeText);
    reg.SetBeingGenerated(true);
    const uint64_t count = reg.GetIndexCount();
    // Data that would take more than the memory allows are not generated (the error list tells why).
    if (count > PrecalcDataSizeLimit()) {
        AddGenerationError("The data of position type " + typeText + " (" + std::to_string(count) +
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
        uint32_t saved = 0;
        if (!ReadExact(p, cells.data(), count) || !ReadExact(iter, &saved, sizeof saved))
            return fail("Cannot read the saved data of an earlier run: " + p);
        const int16_t level = static_cast<int16_t>(saved & 0xFFFF);
        const std::string question = "File already exists and contains up to #" + std::to_string(level / 2 + 1) +
                                     ".\nTo continue filling in the data from the next level, select 'Yes' or to "
                                     "fill in the contents from the current #n select 'No'.";
        const int answer = options.m_fnAsk ? options.m_fnAsk("Question", question) : 1;
        if (answer < 0)
            return GENERATION_CANCELLED;
        if (level < 1 || level > 255)
            return fail("Improper level in " + iter);
        f = answer > 0 ? level + 1 : level;
    }

    while (f <= 255) {
        if (options.m_pCommand != nullptr && options.m_pCommand->load() == 3)
            return GENERATION_CANCELLED;
        TLevelRun run;
        run.m_pRegister = &reg;
        run.m_pCells = cells.data();
        run.m_qwCount = count;
        run.m_nLevel = f;
        run.m_nLowerBound = subtypeMate == 0 ? -1 : lowerBound;
        run.m_pOptions = &options;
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
            if (result == 0) {
                const std::vector<std::string> errors = GenerationErrors();
                ShowPrecalcMessage("Error", "An error occurred during data generation.\n" +
                                                (errors.empty() ? std::string() : errors.front() + "\n"));
                return GENERATION_FAILED;
            }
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
