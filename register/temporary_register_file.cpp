#include "register/temporary_register_file.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "codec/lz4_codec.h"
#include "core/problem/chess_problem.h"
#include "core/rules/fen.h"
#include "core/problem/settings.h"
#include "core/texts/text_utils.h"
#include "platform/file_utils.h"
#include "register/register_file_io.h"
#include "register/temporary_register.h"

namespace {

constexpr const char* RECORD_WRITE_ERROR = "Cannot write to file in TRegisterCombinedMap::SaveExact";
constexpr const char* HEADER_WRITE_ERROR = "Cannot write in TAggregatedTemporaryChessboardRegister::SaveExact";
constexpr const char* DECOMPRESSION_ERROR = "An error occurred during LZ4 decompression.";

// ---- Compression of the whole stream: an "lz4 " container or one "LZ4 " block ----
bool CompressStream(const uint8_t* data, uint64_t size, uint8_t*& out, uint64_t& outSize)
{
    out = nullptr;
    outSize = 0;
    return CompressLZ4Auto(data, size, out, outSize);
}

bool DecompressStream(const uint8_t* data, uint64_t available, uint8_t*& out, uint64_t& outSize)
{
    out = nullptr;
    outSize = 0;
    return DecompressLZ4(data, available, out, outSize);
}

struct TFreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};
using THeapBlock = std::unique_ptr<uint8_t, TFreeDeleter>;

bool IsCompressedMagic(const uint8_t* magic)
{
    return std::memcmp(magic, "LZ4 ", 4) == 0 || std::memcmp(magic, "lz4 ", 4) == 0 ||
           std::memcmp(magic, "LZ4e", 4) == 0 || std::memcmp(magic, "lz4e", 4) == 0;
}

// A record belongs to the section of plies when its larger value is plies.
inline bool InSection(const TTempRegisterItem& item, uint16_t plies)
{
    return (item.m_wSecond == plies && item.m_wFirst <= plies) || (item.m_wFirst == plies && item.m_wSecond <= plies);
}

inline void EncodeRecord(const TTempRegisterItem& item, uint8_t* record)
{
    PutU16(record, item.m_wFirst);
    PutU16(record + 2, item.m_wSecond);
    std::memcpy(record + 4, item.m_board, 64);
}

inline void EncodeHeader(uint64_t key, uint8_t* header)
{
    PutU16(header, 0xFFFF);
    PutU16(header + 2, 0xFFFF);
    PutU64(header + 4, key);
}

// Visits the items of one table in bucket order; stops (false) when visit returns false.
template <typename TVisit>
bool VisitItems(const TRegisterCombinedMap& map, TVisit visit)
{
    if (!map.HasBuckets())
        return true;
    for (uint32_t b = 0; b < map.m_dwBucketCount; ++b) {
        const uint64_t word = map.m_pBuckets[b];
        void* storage = TRegisterCombinedMap::BucketStorage(word);
        if (storage == nullptr)
            continue;
        if (TRegisterCombinedMap::IsSortedBucket(word)) {
            for (const TTempRegisterItem& item : *static_cast<TSortedBucket*>(storage))
                if (!visit(item))
                    return false;
        } else {
            auto* block = static_cast<TInlineBlock*>(storage);
            const uint64_t count =
                std::min<uint64_t>(TRegisterCombinedMap::InlineBlockCount(block), INLINE_BLOCK_SLOTS);
            for (uint64_t i = 0; i < count; ++i)
                if (!visit(block->m_items[i]))
                    return false;
        }
    }
    return true;
}

// Where the sections of a save go: a file (headers may carry it past the limit, as the records' test is made
// only after a record) or a memory buffer (nothing is ever written past its end).
struct TFileSink {
    FILE* m_pFile;
    uint64_t m_qwLimit;
    uint64_t& m_qwTotal;

    bool Header(uint64_t key)
    {
        uint8_t header[TMPREG_HEADER_SIZE];
        EncodeHeader(key, header);
        if (std::fwrite(header, 1, sizeof header, m_pFile) != sizeof header)
            throw ChessException(HEADER_WRITE_ERROR);
        m_qwTotal += TMPREG_HEADER_SIZE;
        return true;
    }
    bool Table(const TRegisterCombinedMap& map, uint16_t plies)
    {
        return map.SaveExact(m_pFile, m_qwLimit, m_qwTotal, plies);
    }
};

struct TMemorySink {
    uint8_t* m_pBuffer;
    uint64_t m_qwLimit;
    uint64_t& m_qwTotal;

    bool Header(uint64_t key)
    {
        if (m_qwTotal + TMPREG_HEADER_SIZE > m_qwLimit)
            return false;
        EncodeHeader(key, m_pBuffer + m_qwTotal);
        m_qwTotal += TMPREG_HEADER_SIZE;
        return true;
    }
    bool Table(const TRegisterCombinedMap& map, uint16_t plies)
    {
        return map.SaveExactToMemory(m_pBuffer + m_qwTotal, m_qwLimit, m_qwTotal, plies);
    }
};

// The stream read unit by unit from a file or from a decoded buffer.
class TStreamSource {
public:
    TStreamSource(FILE* file) : m_pFile(file) {}
    TStreamSource(const uint8_t* data, uint64_t size) : m_pData(data), m_qwSize(size) {}

    // Bytes read (fewer at the end of the stream); throws when the file cannot be read.
    size_t Read(uint8_t* destination, size_t count)
    {
        if (m_pFile == nullptr) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(count, m_qwSize - m_qwPosition));
            std::memcpy(destination, m_pData + m_qwPosition, n);
            m_qwPosition += n;
            return n;
        }
        const size_t n = std::fread(destination, 1, count, m_pFile);
        if (n < count && std::ferror(m_pFile) != 0)
            throw ChessException("Error reading file in TAggregatedTemporaryChessboardRegister::Load");
        return n;
    }

private:
    FILE* m_pFile = nullptr;
    const uint8_t* m_pData = nullptr;
    uint64_t m_qwSize = 0;
    uint64_t m_qwPosition = 0;
};

// A byte whose FEN letter is the lower-case 'e' (Black bit with no known kind) marks an invalid position.
bool HasInvalidSquare(const uint8_t* board)
{
    char placement[FEN_BUFFER_SIZE];
    WriteFENPlacement(board, placement);
    return std::strchr(placement, 'e') != nullptr;
}

// The load log: kept open between lines of the loading thread.
struct TLoadLog {
    std::mutex m_mutex;
    FILE* m_pFile = nullptr;
    bool m_bHeaderWritten = false;
    uint64_t m_qwLines = 0;
};

TLoadLog& LoadLog()
{
    static TLoadLog log;
    return log;
}

int64_t OpenFileSize(FILE* file)
{
    struct stat status;
    if (fstat(fileno(file), &status) != 0)
        return -1;
    return static_cast<int64_t>(status.st_size);
}

} // namespace

// ---- Writers ----

template <typename TWrite>
static bool SaveSectionRecords(const TRegisterCombinedMap& map, uint64_t limit, uint64_t& total, uint16_t plies,
                               TWrite write)
{
    return VisitItems(map, [&](const TTempRegisterItem& item) {
        if (!InSection(item, plies))
            return true;
        if (!write(item))
            return false;
        total += TMPREG_RECORD_SIZE;
        return total + (TMPREG_RECORD_SIZE - 1) < limit; // false: fewer than 68 bytes are left
    });
}

bool TRegisterCombinedMap::SaveExact(FILE* file, uint64_t limit, uint64_t& total, uint16_t plies) const
{
    return SaveSectionRecords(*this, limit, total, plies, [file](const TTempRegisterItem& item) {
        uint8_t record[TMPREG_RECORD_SIZE];
        EncodeRecord(item, record);
        if (std::fwrite(record, 1, sizeof record, file) != sizeof record)
            throw ChessException(RECORD_WRITE_ERROR);
        return true;
    });
}

bool TRegisterCombinedMap::SaveExactToMemory(uint8_t* destination, uint64_t limit, uint64_t& total,
                                             uint16_t plies) const
{
    uint8_t* next = destination;
    return SaveSectionRecords(*this, limit, total, plies, [&](const TTempRegisterItem& item) {
        if (total + TMPREG_RECORD_SIZE > limit)
            return false; // no room for this record
        EncodeRecord(item, next);
        next += TMPREG_RECORD_SIZE;
        return true;
    });
}

template <typename TSink>
bool TAggregatedTemporaryChessboardRegister::SaveSections(TSink& sink, uint16_t plies)
{
    if (!sink.Header(0))
        return false;
    {
        TWholeTableGuard<false> table(m_tableLocks);
        if (!sink.Table(m_map, plies))
            return false;
    }
    // Other engine threads may go on inserting while an automatic save runs: the map of sub-registers is walked
    // under the register lock and every table under its own lock, both shared.
    SharedLockGuard guard(m_registerLock);
    for (const auto& [key, sub] : m_subRegisters) {
        if (!sub)
            continue;
        if (!sink.Header(static_cast<uint64_t>(key)))
            return false;
        TWholeTableGuard<false> table(sub->m_tableLocks);
        if (!sink.Table(sub->m_map, plies))
            return false;
    }
    return true;
}

bool TAggregatedTemporaryChessboardRegister::SaveExact(FILE* file, uint64_t limit, uint64_t& total, uint16_t plies)
{
    TFileSink sink{file, limit, total};
    return SaveSections(sink, plies);
}

bool TAggregatedTemporaryChessboardRegister::SaveExactToMemory(uint8_t* buffer, uint64_t limit, uint64_t& total,
                                                               uint16_t plies)
{
    TMemorySink sink{buffer, limit, total};
    return SaveSections(sink, plies);
}

void WriteTemporaryRegisterFile(TAggregatedTemporaryChessboardRegister& reg, const std::string& path,
                                uint16_t stipulationPlies, uint32_t sizeMB, bool compress, bool backup)
{
    const ChessException cannotWrite("Error writing to file " + path);
    if (!EnsureParentFolder(path))
        throw cannotWrite;
    TReplacingFileWriter writer;
    if (!writer.Open(path))
        throw cannotWrite;
    const int highest = (stipulationPlies & 1) ? stipulationPlies : stipulationPlies - 1; // -1: no sections

    bool written = false;
    if (compress) {
        const uint64_t bufferSize = std::min<uint64_t>(TotalPhysicalMemory() / 4, uint64_t{sizeMB} * 5242880);
        THeapBlock buffer(bufferSize != 0 ? static_cast<uint8_t*>(std::malloc(bufferSize)) : nullptr);
        if (buffer) {
            uint64_t total = 0;
            for (int n = highest; n >= 1; n -= 2)
                if (!reg.SaveExactToMemory(buffer.get(), bufferSize, total, static_cast<uint16_t>(n)))
                    break;
            uint8_t* packed = nullptr;
            uint64_t packedSize = 0;
            if (CompressStream(buffer.get(), total, packed, packedSize)) {
                THeapBlock owned(packed);
                buffer.reset(); // the raw stream is no longer needed
                if (!writer.Write(owned.get(), packedSize))
                    throw cannotWrite;
                written = true;
            }
        }
    }
    if (!written) {
        // Raw: one running total for the whole file; the first table that reaches the limit ends it.
        const uint64_t limit = uint64_t{sizeMB} * 1048576;
        uint64_t total = 0;
        for (int n = highest; n >= 1; n -= 2)
            if (!reg.SaveExact(writer.File(), limit, total, static_cast<uint16_t>(n)))
                break;
    }
    if (!writer.Commit(backup))
        throw cannotWrite;
}

// ---- Loader ----

template <bool Logged>
bool TAggregatedTemporaryChessboardRegister::LoadImpl(uint32_t bucketCount, FILE* file, uint64_t fileSize)
{
    SetBucketCount(bucketCount, true);

    // The size handed in is checked against the file itself before anything is allocated or read.
    const int64_t actualSize = OpenFileSize(file);
    if (actualSize >= 0 && fileSize > static_cast<uint64_t>(actualSize))
        throw ChessException("Error reading file");

    uint8_t magic[4];
    if (fileSize < 4 || std::fread(magic, 1, 4, file) != 4)
        throw ChessException("Error - data file is empty.");

    THeapBlock decoded;
    uint64_t decodedSize = 0;
    if (IsCompressedMagic(magic)) {
        THeapBlock packed(static_cast<uint8_t*>(std::malloc(fileSize + 16)));
        if (!packed)
            throw ChessException("Error allocating memory");
        std::memcpy(packed.get(), magic, 4);
        if (std::fread(packed.get() + 4, 1, fileSize - 4, file) != fileSize - 4)
            throw ChessException("Error reading file");
        // The header's own total size tells a file cut short (the decoder would take the cut as the end of the
        // sequences); a file that claims more output than its bytes can produce is damaged too, and nothing is
        // allocated for it.
        const bool container = magic[0] == 'l';
        const uint64_t headerSize = container ? sizeof(TLZ4ChunkedHeader) : sizeof(TLZ4ContainerHeader);
        if (fileSize < headerSize)
            throw ChessException(DECOMPRESSION_ERROR);
        const uint64_t total = container ? headerSize + GetU32(packed.get() + 8) : GetU32(packed.get() + 8);
        if (total < headerSize || total > fileSize || GetU32(packed.get() + 4) > fileSize * 256 + 64)
            throw ChessException(DECOMPRESSION_ERROR);
        uint8_t* out = nullptr;
        if (!DecompressStream(packed.get(), total, out, decodedSize))
            throw ChessException(DECOMPRESSION_ERROR);
        decoded.reset(out);
        packed.reset();
        if constexpr (Logged) {
            if (FILE* copy = std::fopen("./UncompressedTmpRegLoadData.tmpReg", "wb")) {
                std::fwrite(decoded.get(), 1, decodedSize, copy); // a copy for inspection: errors are ignored
                std::fclose(copy);
            }
        }
    } else if (std::fseek(file, 0, SEEK_SET) != 0) {
        throw ChessException("Error reading file");
    }

    TStreamSource source = decoded ? TStreamSource(decoded.get(), decodedSize) : TStreamSource(file);
    bool valid = true;
    bool firstUnit = true;
    uint64_t key = 0;
    uint8_t unit[TMPREG_RECORD_SIZE];
    for (;;) {
        if (source.Read(unit, TMPREG_RECORD_SIZE) < TMPREG_RECORD_SIZE)
            break;
        if (firstUnit) {
            firstUnit = false;
            bool zero = true;
            for (int i = 0; i < 66 && zero; ++i)
                zero = unit[i] == 0;
            if (zero)
                continue;
        }
        bool ended = false;
        while (GetU16(unit) == 0xFFFF && GetU16(unit + 2) == 0xFFFF) {
            key = GetU64(unit + 4);
            std::memmove(unit, unit + TMPREG_HEADER_SIZE, TMPREG_RECORD_SIZE - TMPREG_HEADER_SIZE);
            if (source.Read(unit + TMPREG_RECORD_SIZE - TMPREG_HEADER_SIZE, TMPREG_HEADER_SIZE) < TMPREG_HEADER_SIZE) {
                ended = true; // the stream ends inside this record
                break;
            }
        }
        if (ended)
            break;

        const uint16_t first = GetU16(unit);
        const uint16_t second = GetU16(unit + 2);
        const uint8_t* board = unit + 4;
        if (HasInvalidSquare(board))
            valid = false; // stored all the same
        const uint32_t keyLow = static_cast<uint32_t>(key);
        const uint32_t keyHigh = static_cast<uint32_t>(key >> 32);
        for (int pass = 0; pass < 2; ++pass) {
            const uint16_t value = pass == 0 ? first : second;
            if (value == 0)
                continue;
            if (key == 0) {
                const uint32_t capacity = GetCapacity();
                if (GetTableCount() >= capacity && capacity != 0)
                    EmptySomeDataWhenRegisterFull(false);
                if (GetTableCount() < capacity)
                    InsertRaw(value, board, pass == 0);
            } else {
                InsertDoubtful(value, board, keyLow, keyHigh, pass == 0 ? 0 : 1);
            }
        }
        if constexpr (Logged)
            LogTmpRegLoadRecord(first, second, keyLow, keyHigh, board);
    }
    return valid;
}

bool TAggregatedTemporaryChessboardRegister::Load(uint32_t bucketCount, FILE* file, uint64_t fileSize)
{
    return LoadImpl<false>(bucketCount, file, fileSize);
}

bool TAggregatedTemporaryChessboardRegister::LoadLogged(uint32_t bucketCount, FILE* file, uint64_t fileSize)
{
    return LoadImpl<true>(bucketCount, file, fileSize);
}

void LogTmpRegLoadRecord(uint16_t first, uint16_t second, uint32_t keyLow, uint32_t keyHigh, const uint8_t* board)
{
    TLoadLog& log = LoadLog();
    std::lock_guard<std::mutex> lock(log.m_mutex);
    if (log.m_pFile == nullptr) {
        log.m_pFile = std::fopen("./TmpRegLoad.log", "a");
        if (log.m_pFile == nullptr)
            return;
        if (!log.m_bHeaderWritten) {
            std::fputs("nMovesMate/Doubtful,nMovesNoMate/NotDoubtful,Heuristics,HeurParams,FEN\n", log.m_pFile);
            log.m_bHeaderWritten = true;
        }
    }
    char placement[FEN_BUFFER_SIZE];
    WriteFENPlacement(board, placement);
    std::fprintf(log.m_pFile, "%d,%d,%d,%d,%s\n", static_cast<int>(static_cast<int16_t>(first)),
                 static_cast<int>(static_cast<int16_t>(second)), static_cast<int>(static_cast<int32_t>(keyLow)),
                 static_cast<int>(static_cast<int32_t>(keyHigh)), placement);
    std::fflush(log.m_pFile);
    if (++log.m_qwLines % 65536 == 0) {
        std::fclose(log.m_pFile);
        log.m_pFile = nullptr;
    }
}

bool ReadTemporaryRegisterFile(TAggregatedTemporaryChessboardRegister& reg, const std::string& path,
                               uint32_t bucketCount)
{
    struct TCloser {
        void operator()(FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<FILE, TCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        throw ChessException("Error reading file");
    const int64_t size = OpenFileSize(file.get());
    if (size < 0)
        throw ChessException("Error reading file");
    return Settings()->m_bLogToFileTmpRegLoad != 0
               ? reg.LoadLogged(bucketCount, file.get(), static_cast<uint64_t>(size))
               : reg.Load(bucketCount, file.get(), static_cast<uint64_t>(size));
}

// ---- Commands and paths ----

bool SaveTempRegister(TChessProblem* problem, const std::string& path, bool compress, bool automatic,
                      uint32_t sizeMB)
{
    if (problem == nullptr || problem->m_pTemporaryRegister == nullptr)
        return false;
    try {
        WriteTemporaryRegisterFile(*problem->m_pTemporaryRegister, path, problem->m_nStipulationPlies,
                                   automatic ? problem->m_settings.m_dwAutoSaveMB : sizeMB, compress, automatic);
        return true;
    } catch (const std::exception&) {
        if (!automatic)
            RegisterUserInterface().ShowMessage("Error", "Error writing to file " + path);
        return false;
    }
}

std::string LoadTempRegister(TChessProblem* problem, const std::string& path, uint32_t bucketCount)
{
    if (problem == nullptr || problem->m_pTemporaryRegister == nullptr)
        return "Error reading file ";
    try {
        if (ReadTemporaryRegisterFile(*problem->m_pTemporaryRegister, path, bucketCount))
            return "File has been read: " + path;
        return "File has been read with errors: " + path + "\n\nNOTE: invalid positions were detected - invalid data?";
    } catch (const ChessException& error) {
        return "Error reading file " + error.Message();
    } catch (const std::bad_alloc&) {
        return "Error reading file Error allocating memory";
    }
}

std::string GetAutoSavePath()
{
    return "./SavedTmpRegisterData/AutoSave.tmpReg";
}

void BackUpAutoSaveFile()
{
    const std::string path = GetAutoSavePath();
    if (!FileExists(path))
        return;
    std::error_code error;
    std::filesystem::remove(path + ".BAK", error);
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100 * attempt));
        std::filesystem::rename(path, path + ".BAK", error);
        if (!error)
            return;
    }
}

std::string TemporaryRegisterFileName(const TChessboardId& id)
{
    const std::string text = ToAlphanum6(id);
    return "./SavedTmpRegisterData/" + text + "." + EncodeLetterCase(text) + ".tmpReg";
}

void InstallTemporaryRegisterFileServices()
{
    TRegisterProblemServices services = RegisterProblemServices();
    services.pfnGetAutoSaveTick = [](const TChessProblem* problem) { return problem->m_dwLastAutoSaveTick; };
    services.pfnSetAutoSaveTick = [](TChessProblem* problem, uint32_t tick) { problem->m_dwLastAutoSaveTick = tick; };
    services.pfnBackUpAutoSaveFile = nullptr;
    services.pfnGetAutoSavePath = &GetAutoSavePath;
    services.pfnSaveTempRegister = [](TChessProblem* problem, const std::string& path, bool compress, bool automatic) {
        SaveTempRegister(problem, path, compress, automatic, Settings()->m_dwAutoSaveMB);
    };
    SetRegisterProblemServices(services);
}
