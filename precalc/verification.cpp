#include "precalc/verification.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/rules/search_context.h"
#include "platform/file_utils.h"
#include "platform/sync.h"
#include "platform/system.h"
#include "precalc/global_register.h"
#include "precalc/position_type.h"
#include "precalc/register_collection.h"
#include "precalc/register_search.h"

namespace {

// The plies of White's mate after a Black reply, from the data; 0 no mate (or not available).
uint16_t StoredPlies(TChessboard& y, const TGlobalRegister& reg)
{
    if (DecideMateByMaterial(y) == MATERIAL_NO_MATE)
        return 0;
    uint16_t v;
    if (GetPosType(y) == reg.GetKey()) {
        v = reg.IsMateByIndex(y);
    } else {
        TGlobalRegisterHandle other(GlobalRegisters().GetGlobalRegister(y));
        if (!other)
            throw std::runtime_error("Register not found or loaded for position " + y.GetFEN(true) + " !");
        v = other->IsMateByIndex(y);
    }
    return v == PRECALC_UNKNOWN ? 0 : v;
}

} // namespace

std::string FormatVerificationStatus(size_t faults, size_t fixable, size_t fixed)
{
    char text[128];
    std::snprintf(text, sizeof text, "Complete (%zd fault(s) found, %zd fixable, %zd fixed)", faults, fixable, fixed);
    return text;
}

uint16_t EvaluateByGlobalRegister(TChessboard& position, const TGlobalRegister& reg, bool enPassantOnly)
{
    TMove moves[TChessboard::MAX_GENERATED_MOVES + 1];
    const int count = GenerateRegisterMoves(position, moves);
    uint16_t best = 0;
    for (int i = 0; i < count; ++i) {
        TMove move = moves[i];
        if (enPassantOnly && (position.m_board[move.from] != WP || FileOf(move.from) == FileOf(move.to) ||
                              position.m_board[move.to] != EMPTY))
            continue;
        TChessboard& z = CopyToNextSlot(position);
        if (MakeWhiteMoveForRegister(z, &move) == 0)
            continue;
        TMove replies[TChessboard::MAX_GENERATED_MOVES + 1];
        const int replyCount = GenerateRegisterMoves(z, replies);
        int counted = 0;
        uint16_t value = 0;
        bool fails = false;
        for (int r = 0; r < replyCount && !fails; ++r) {
            TMove reply = replies[r];
            TChessboard& y = CopyToNextSlot(z);
            const uint8_t made = MakeBlackMoveForRegister(y, &reply);
            if (made == 0)
                continue;
            ++counted;
            if (made == 255) {
                fails = true;
                break;
            }
            uint16_t o = StoredPlies(y, reg);
            const bool doubleStep = z.m_board[reply.from] == BP && reply.from == reply.to + 16;
            const int f = FileOf(reply.to);
            if (doubleStep && ((f > 0 && y.m_board[reply.to - 1] == WP) || (f < 7 && y.m_board[reply.to + 1] == WP))) {
                const uint16_t b = EvaluateByGlobalRegister(y, reg, true);
                if (b != 0 && (o == 0 || b < o))
                    o = b;
            }
            if (o == 0)
                fails = true;
            else
                value = std::max<uint16_t>(value, static_cast<uint16_t>(o + 2));
        }
        if (counted == 0) {
            if (z.m_chBlackKingChecker < 0)
                continue; // stalemate
            value = 1;
        } else if (fails) {
            continue;
        }
        if (best == 0 || value < best)
            best = value;
    }
    return best;
}

namespace {

// The data of a generation stopped between levels, read in its working form and turned into stored values: a
// position not decided yet holds 0 (no mate so far), the Black-to-move mark goes; longest gets the longest mate.
// The marks of bit-data mode give the mates they mark (their lengths from the details file) and 0 elsewhere
// (fromMarks set). Null when the file cannot be read or its save did not finish.
std::unique_ptr<TGlobalRegister> LoadPartialData(const std::string& typeText, uint16_t& longest, bool& fromMarks)
{
    auto reg = std::make_unique<TGlobalRegister>(typeText);
    reg->SetBeingGenerated(true);
    const std::string raw = reg->GetFileName(PRECALC_RAW, false, false);
    if (FileExists(raw + ".SAVE_PENDING"))
        return nullptr;
    if (!reg->LoadRawDataOrMarks(raw) || reg->GetValueWidth() != 1)
        return nullptr;
    const uint64_t count = reg->GetIndexCount();
    fromMarks = reg->IsBitData();
    if (fromMarks) {
        std::vector<uint8_t> values;
        try {
            values.assign(count, 0);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        for (uint64_t d = 1; d < count; ++d) {
            uint16_t v = 0;
            if (reg->ReadStoredValue(d, v) && v < 255)
                values[d] = static_cast<uint8_t>(v);
        }
        reg->AdoptData(std::move(values));
    }
    uint8_t* data = reg->GetData();
    uint8_t most = 0;
    for (uint64_t d = 1; d < count; ++d) {
        uint8_t v = data[d] & 0x7F;
        if (v == GENERATION_UNDECIDED)
            v = 0;
        data[d] = v;
        most = std::max(most, v);
    }
    longest = most;
    reg->SetLoaded();
    return reg;
}

} // namespace

TVerificationResult VerifyPrecalcData(const std::string& typeText, const TVerificationOptions& options)
{
    TVerificationResult result;
    const uint64_t key = PosTypeTextToKey(typeText);
    MarkGenerationJob(typeText, true);
    TPhysicalMemoryStatus memory;
    if (GetPhysicalMemoryStatus(memory))
        SetPrecalcMemoryQuotaOverride(memory.m_qwTotalBytes / 10 * 9);
    struct TRestore {
        std::string m_sText;
        ~TRestore()
        {
            MarkGenerationJob(m_sText, false);
            SetPrecalcMemoryQuotaOverride(0);
        }
    } restore{typeText};

    GlobalRegisters().Forget(key);
    std::unique_ptr<TGlobalRegister> partial;
    bool fromMarks = false; // the partial data came from 2-bit marks: the raw file holds no values to fix
    uint16_t maxPlies = 0; // the partial mode: 2m - 1 for the longest stored mate m
    TGlobalRegister* reg = nullptr;
    if (options.m_bPartial) {
        partial = LoadPartialData(typeText, result.m_wPartialLongest, fromMarks);
        reg = partial.get();
        if (reg != nullptr) {
            ShowPrecalcMessage("Information", "Max. mate in the partially generated file is #" +
                                                  std::to_string(result.m_wPartialLongest));
            maxPlies = result.m_wPartialLongest != 0 ? static_cast<uint16_t>(2 * result.m_wPartialLongest - 1) : 0;
        }
    } else {
        reg = GlobalRegisters().GetRegisterOfKey(key);
    }
    if (reg == nullptr) {
        result.m_sStatus = "No information about positions of this type";
        return result;
    }
    const uint64_t count = reg->GetIndexCount();
    const std::string raw = reg->GetFileName(PRECALC_RAW, false, false);
    const int header = ReadFileHeaderByte(raw);
    const int width = header >= 0 && (header & PRECALC_HEADER_TWO_BYTE) ? 2 : 1;
    std::FILE* rawFile = nullptr;
    if (options.m_bFix && header >= 0) {
        rawFile = fromMarks ? nullptr : std::fopen(raw.c_str(), "rb+");
        if (rawFile == nullptr)
            ShowPrecalcMessage("Information", "Cannot open file " + raw +
                                                  " for update.\nAny detected incoherencies will not be fixed.");
    }
    const std::string firstPassName = "PrecalcFailures" + typeText + ".txt";
    const std::string failuresName = options.m_bSecondPass ? "PrecalcFailures" + typeText + "_pass2.txt" : firstPassName;
    std::vector<bool> listed;
    if (options.m_bSecondPass) {
        if (std::FILE* second = std::fopen(failuresName.c_str(), "rt")) {
            std::fclose(second);
            result.m_sStatus = "Istnieje plik 2-giego passu " + failuresName +
                               "\n\n Zmerge'uj go ręcznie z plikiem 1-szego passu " + firstPassName;
            GlobalRegisters().Forget(key);
            return result;
        }
        std::FILE* first = std::fopen(firstPassName.c_str(), "rt");
        if (first == nullptr) {
            result.m_sStatus = "Cannot open file " + firstPassName;
            GlobalRegisters().Forget(key);
            return result;
        }
        listed.assign(count, false);
        char line[1024];
        while (std::fgets(line, sizeof line, first) != nullptr) {
            const char* comma = std::strchr(line, ',');
            if (comma == nullptr)
                continue;
            const uint64_t index = std::strtoull(line, nullptr, 10);
            if (index < count)
                listed[index] = true;
        }
        std::fclose(first);
    }
    std::FILE* failures = nullptr;

    std::mutex faultLock;
    std::atomic<uint64_t> next{0}, processed{0}, lastReport{0};
    std::atomic<bool> stop{false};
    std::string error;
    const int threads = std::clamp(options.m_nThreads, 1, 64);
    auto worker = [&] {
        TChessboard slot(false);
        try {
            slot.m_pSearchContext = TSearchContext::Create(&slot, TStackMemory::ReservedPages);
        } catch (const std::exception& e) {
            std::lock_guard<std::mutex> guard(faultLock);
            if (error.empty())
                error = e.what();
            stop.store(true);
            return;
        }
        slot.m_pSearchContext->m_state.m_pRoot = &slot;
        try {
            for (;;) {
                const uint64_t first = next.fetch_add(4096);
                if (first >= count || stop.load())
                    break;
                for (uint64_t i = first; i < std::min(count, first + 4096); ++i) {
                    if (std::atomic<uint8_t>* command = options.m_pCommand) {
                        while (uint8_t c = command->load()) {
                            if (c == 3)
                                throw std::runtime_error("Break loop");
                            SleepMilliseconds(100);
                        }
                    }
                    const uint64_t done = processed.fetch_add(1) + 1;
                    if (!listed.empty() && !listed[i] && reg->ReadPlies(i) != 0)
                        continue; // the second pass: only the listed indexes and those holding no mate
                    if (i == 0 || !reg->GeneratorIndexToPosition(i, slot) || slot.m_chBlackKingChecker >= 0)
                        continue;
                    slot.m_pParent = nullptr;
                    slot.m_lastMove = TMove{};
                    slot.m_wPliesLeft = slot.m_wPliesAtRoot = 13;
                    const uint16_t stored = reg->ReadPlies(i);
                    const uint16_t derived = EvaluateByGlobalRegister(slot, *reg);
                    if (stored != derived && !(maxPlies != 0 && stored == 0 && derived >= maxPlies)) {
                        const int storedPlies = stored == PRECALC_UNKNOWN ? -1 : stored;
                        const bool fixable = stored == 0 || stored == PRECALC_UNKNOWN ||
                                             (derived > 0 && derived < stored);
                        std::lock_guard<std::mutex> guard(faultLock);
                        if (failures == nullptr)
                            failures = std::fopen(failuresName.c_str(), "at");
                        if (failures != nullptr)
                            std::fprintf(failures, "%llu,%s,%d,%d\n", static_cast<unsigned long long>(i),
                                         slot.GetFEN(true).c_str(), storedPlies, static_cast<int>(derived));
                        ++result.m_nFaults;
                        if (fixable) {
                            ++result.m_nFixable;
                            const uint16_t v = derived == 0 ? 0 : static_cast<uint16_t>(derived / 2 + 1);
                            // The working form of partial data keeps its Black-to-move mark beside the value.
                            uint8_t mark = 0;
                            if (partial && rawFile != nullptr &&
                                (std::fseek(rawFile, static_cast<long>(i), SEEK_SET) != 0 ||
                                 std::fread(&mark, 1, 1, rawFile) != 1))
                                mark = 0;
                            mark &= GENERATION_BLACK_LOST;
                            if (rawFile != nullptr &&
                                std::fseek(rawFile, static_cast<long>(i * width), SEEK_SET) == 0) {
                                const uint8_t bytes[2] = {static_cast<uint8_t>(v | mark), static_cast<uint8_t>(v >> 8)};
                                if (std::fwrite(bytes, 1, width, rawFile) == static_cast<size_t>(width))
                                    ++result.m_nFixed;
                            }
                            try {
                                reg->SetMateByIndex(i, v);
                            } catch (const std::exception&) {
                            }
                        }
                    }
                    if (options.m_fnStatus && done - lastReport.load() >= 500000) {
                        std::lock_guard<std::mutex> guard(faultLock);
                        lastReport.store(done);
                        char text[160];
                        std::snprintf(text, sizeof text, "%0.1f%% (%zd fault(s) found, %zd fixable, %zd fixed)",
                                      static_cast<double>(done) * 100.0 / static_cast<double>(count),
                                      result.m_nFaults, result.m_nFixable, result.m_nFixed);
                        options.m_fnStatus(text);
                    }
                }
            }
        } catch (const std::exception& e) {
            std::lock_guard<std::mutex> guard(faultLock);
            if (error.empty())
                error = e.what();
            stop.store(true);
        }
        FreeSearchContext(&slot);
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(worker);
    for (std::thread& thread : pool)
        thread.join();
    if (failures != nullptr)
        std::fclose(failures);
    if (rawFile != nullptr)
        std::fclose(rawFile);
    result.m_bRan = true;
    if (!error.empty()) {
        result.m_bCancelled = error == "Break loop";
        result.m_sStatus = result.m_bCancelled ? "Cancelled"
                                               : "Check failed because of the following reason:\n" + error;
        if (result.m_bCancelled)
            ShowPrecalcMessage("Error", "Check failed because of the following reason:\nCancelled by user");
    } else {
        result.m_sStatus = FormatVerificationStatus(result.m_nFaults, result.m_nFixable, result.m_nFixed);
    }
    GlobalRegisters().Forget(key);
    return result;
}
