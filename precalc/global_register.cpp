#include "precalc/global_register.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <new>

#include "codec/combination_mapping.h"
#include "codec/lz4_codec.h"
#include "codec/random_access_lzw_buffer.h"
#include "core/problem/settings.h"
#include "platform/file_utils.h"
#include "platform/string_utils.h"
#include "precalc/packed_files.h"
#include "precalc/position_type.h"
#include "precalc/register_collection.h"

using RandomAccessLZWBuffer::CRandomAccessPackedBufferBase;

namespace {

std::mutex StartupFolderLock;
std::string StartupFolder;
std::atomic<TPrecalcMessageSink> MessageSink{nullptr};
std::atomic<TPrecalcQuestionSink> QuestionSink{nullptr};
// Seek and read on a shared data file must not interleave.
std::mutex DiskReadLock;

std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

const char* KindExtension(int kind)
{
    switch (kind) {
    case PRECALC_LZ4: return ".lz4";
    case PRECALC_PACKED_LZW: return ".packed.lzw";
    case PRECALC_PACKED_LZ4: return ".packed.lz4";
    default: return "";
    }
}

} // namespace

std::string PrecalcStartupFolder()
{
    std::lock_guard<std::mutex> guard(StartupFolderLock);
    if (StartupFolder.empty()) {
        std::error_code error;
        StartupFolder = std::filesystem::current_path(error).string();
        if (error || StartupFolder.empty())
            StartupFolder = ".";
    }
    return StartupFolder;
}

void SetPrecalcStartupFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> guard(StartupFolderLock);
    StartupFolder = folder;
}

void SetPrecalcMessageSink(TPrecalcMessageSink sink) { MessageSink.store(sink); }

void ShowPrecalcMessage(const std::string& caption, const std::string& text)
{
    if (TPrecalcMessageSink sink = MessageSink.load())
        sink(caption, text);
    else
        std::cerr << caption << ": " << text << '\n';
}

void SetPrecalcQuestionSink(TPrecalcQuestionSink sink) { QuestionSink.store(sink); }

bool AskPrecalcQuestion(const std::string& text)
{
    const TPrecalcQuestionSink sink = QuestionSink.load();
    return sink != nullptr && sink(text);
}

int ReadFileHeaderByte(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return -1;
    const int byte = std::fgetc(file);
    std::fclose(file);
    return byte == EOF ? -1 : byte;
}

TGlobalRegister::TGlobalRegister(uint64_t key) : m_sTypeText(PosTypeKeyToText(key)), m_qwKey(key) { InitFromText(); }

TGlobalRegister::TGlobalRegister(const std::string& typeText)
    : m_sTypeText(typeText), m_qwKey(PosTypeTextToKey(typeText))
{
    InitFromText();
}

TGlobalRegister::~TGlobalRegister()
{
    if (m_pDataFile != nullptr)
        std::fclose(m_pDataFile);
    if (m_pDetailsFile != nullptr)
        std::fclose(m_pDetailsFile);
}

void TGlobalRegister::ClosePacked()
{
    m_pPacked.reset();
    m_byStorageKind = 0;
}

void TGlobalRegister::AdoptData(std::vector<uint8_t>&& data)
{
    if (m_pDataFile != nullptr) {
        std::fclose(m_pDataFile);
        m_pDataFile = nullptr;
    }
    ClosePacked();
    if (m_pDetailsFile != nullptr) {
        std::fclose(m_pDetailsFile);
        m_pDetailsFile = nullptr;
    }
    m_bBitData = 0;
    m_marks.clear();
    m_data = std::move(data);
    m_qwValidBytes = m_data.size();
    m_byValueWidth = 1;
}

void TGlobalRegister::FreeData()
{
    m_data.clear();
    m_data.shrink_to_fit();
    m_qwValidBytes = 0;
}

std::string TGlobalRegister::GetFileName(int kind, bool details, bool alternative) const
{
    std::string folder;
    if (alternative) {
        const std::wstring path = Settings()->m_wsPrecalcPath;
        if (path.empty())
            return std::string();
        folder = WideToUtf8(path);
    } else {
        folder = Join(PrecalcStartupFolder(), m_bFixedPiece ? "CustomPrecalc" : "Precalc");
    }
    if (m_bFixedPiece)
        return Join(folder, PosTypeToFileName(m_sTypeText) + ".precalc" + (details ? ".details" : "") +
                                KindExtension(kind));
    const std::string sub = Join(folder, std::to_string(GetPieceCount()) + "pieces" + (m_bHasPawns ? "+pawns" : "-pawns"));
    if (IsDirectoryCached(sub))
        folder = sub;
    return Join(folder, PosTypeToFileName(m_sTypeText) + ".precalc" + (details ? ".details" : "") +
                            KindExtension(kind));
}

bool TGlobalRegister::IsFileBacked() const { return m_pPacked && m_pPacked->IsFileBacked(); }

uint64_t TGlobalRegister::GetMemorySize() const
{
    if (m_pDataFile != nullptr)
        return 0;
    if (m_byStorageKind != 0)
        return m_pPacked ? m_pPacked->GetMemorySize() : 0;
    return m_data.size() + m_marks.size();
}

bool TGlobalRegister::Load(bool generating, bool keepInMemory)
{
    if (m_sTypeText.empty())
        return false;
    std::string names[2][4];
    for (int alt = 0; alt < 2; ++alt)
        for (int kind = 0; kind < 4; ++kind)
            names[alt][kind] = GetFileName(kind, false, alt != 0);
    auto existing = [&](int kind) -> std::string {
        for (int alt = 1; alt >= 0; --alt)
            if (!names[alt][kind].empty() && FileExists(names[alt][kind]))
                return names[alt][kind];
        return std::string();
    };
    const std::shared_ptr<const TSettings> settings = Settings();
    const uint64_t quota = PrecalcMemoryQuota();
    bool diskWanted = true;

    if (!settings->m_bGlobalRegisterForceDiskAccess || keepInMemory) {
        diskWanted = !generating && GetIndexCount() >= quota;
        if (diskWanted && IsPrecalcJobRunning())
            ShowPrecalcMessage("Warning", QUOTA_EXCEEDED_MESSAGE);
        if (!diskWanted) {
            const std::string lz4 = existing(PRECALC_LZ4);
            if (!lz4.empty()) {
                if (UnpackLZ4File(lz4))
                    return true;
                diskWanted = true;
            }
        }
        if (!diskWanted) {
            const std::string raw = existing(PRECALC_RAW);
            if (!raw.empty())
                return LoadRawFile(raw, generating, false);
        }
    }

    // Packed copies.
    const std::string lzw = existing(PRECALC_PACKED_LZW);
    if (settings->m_byUseDataPackedForRandomAccess > 1 && !lzw.empty())
        return LoadPackedLZWFile(lzw, diskWanted);
    if (settings->m_byUseDataPackedForRandomAccess > 2 && !existing(PRECALC_PACKED_LZ4).empty())
        return false;
    if (diskWanted) {
        const std::string lz4 = existing(PRECALC_LZ4);
        if (!lz4.empty() && UnpackLZ4File(lz4))
            return true;
        const std::string raw = existing(PRECALC_RAW);
        if (!raw.empty())
            return LoadRawFile(raw, generating, true);
        return false;
    }
    // Expanding the packed copy into memory.
    if (settings->m_byUseDataPackedForRandomAccess > 1 || lzw.empty() || !LoadPackedLZWFile(lzw, false))
        return false;
    const std::pair<void*, uint64_t> all = m_pPacked->UnpackAll();
    if (all.first == nullptr)
        return false;
    const uint64_t bytes = all.second * (m_pPacked->GetElementSize() / 8);
    std::vector<uint8_t> data(static_cast<const uint8_t*>(all.first), static_cast<const uint8_t*>(all.first) + bytes);
    std::free(all.first);
    const uint8_t width = m_pPacked->GetElementSize() == 16 ? 2 : 1;
    ClosePacked();
    if (data.size() != GetIndexCount() * width)
        return false;
    m_data = std::move(data);
    m_qwValidBytes = m_data.size();
    m_byValueWidth = width;
    return true;
}

bool TGlobalRegister::UnpackLZ4File(const std::string& name)
{
    if (GetIndexCount() > PrecalcDataSizeLimit())
        return false;
    std::vector<uint8_t> packed;
    uint64_t capacity = 0;
    if (!ReadWholeFile(name, packed, capacity) || capacity < sizeof(TLZ4ContainerHeader))
        return false;
    // One whole block: a copy cut short (or with more behind it) is refused, not read with its end zero-filled.
    TLZ4ContainerHeader header;
    std::memcpy(&header, packed.data(), sizeof header);
    if (header.m_dwTotalSize != capacity)
        return false;
    uint8_t* out = nullptr;
    uint64_t outSize = 0;
    if (!DecompressLZ4(packed.data(), capacity, out, outSize))
        return false;
    // The copy holds one-byte values of the whole index space; anything else is not this type's data.
    const bool fits = outSize == GetIndexCount();
    if (fits) {
        m_data.assign(out, out + outSize);
        m_qwValidBytes = outSize;
        m_byValueWidth = 1;
    }
    std::free(out);
    return fits;
}

bool TGlobalRegister::LoadPackedLZWFile(const std::string& name, bool fileBacked)
{
    using namespace RandomAccessLZWBuffer;
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr)
        return false;
    TPackedBufferHeader header{};
    const bool read = std::fread(&header, sizeof header, 1, file) == 1;
    std::fclose(file);
    if (!read || header.m_qwElementCount != GetIndexCount())
        return false;
    const bool words = (header.m_wTag & PACKED_TAG_TWO_BYTE_ELEMENTS) != 0;
    std::unique_ptr<CRandomAccessPackedBufferBase> buffer;
    if (header.m_dwBlockSize == 16384)
        buffer = words ? std::unique_ptr<CRandomAccessPackedBufferBase>(new CPackedBufferWord16K)
                       : std::unique_ptr<CRandomAccessPackedBufferBase>(new CPackedBufferByte16K);
    else if (header.m_dwBlockSize == 8192)
        buffer = words ? std::unique_ptr<CRandomAccessPackedBufferBase>(new CPackedBufferWord8K)
                       : std::unique_ptr<CRandomAccessPackedBufferBase>(new CPackedBufferByte8K);
    else
        return false;
    if (!buffer->Load(name, fileBacked))
        return false;
    m_data.clear();
    m_pPacked = std::move(buffer);
    m_byStorageKind = 2;
    m_byValueWidth = words ? 2 : 1;
    return true;
}

bool TGlobalRegister::LoadRawFile(const std::string& name, bool generating, bool diskWanted, bool marksWanted)
{
    const int header = ReadFileHeaderByte(name);
    const bool large = !m_bFixedPiece && m_sTypeText.size() >= 4;
    if (large) {
        m_bMappings = header >= 0 && (header & PRECALC_HEADER_MAPPINGS) ? 1 : 0;
        if (m_bMappings && !CreateCombinationMappings(*this))
            return false;
    }
    if (header >= 0 && m_bHasPawns)
        m_b48SquarePawns = (header & PRECALC_HEADER_48_SQUARE_PAWNS) ? 1 : 0;
    m_byValueWidth = large && header >= 0 && (header & PRECALC_HEADER_TWO_BYTE) ? 2 : 1;
    const uint64_t count = GetIndexCount();
    const int64_t size = GetFileSize(name);
    const uint64_t expected = count * m_byValueWidth;
    // The marks of a generation in bit-data mode that has not finished: the mates they mark are read from the
    // details file, which every save writes before the marks. A generation or verification never reads a smaller
    // type's unfinished data (its unknown values would count as no mate there, and its longest mate as the bound).
    if (!m_bFixedPiece && size >= 0 && static_cast<uint64_t>(size) == (count + 3) / 4 && (count + 3) / 4 != expected)
        return (!generating || marksWanted) && LoadMarksFile(name);
    // A generation that has not finished leaves its level (below the final pass) in ".iter", or its marker: the
    // file then holds the generation's working form, which is no data to answer from. A generation in bit-data mode
    // has no final pass: its end moves the marks to ".BIT_DATA" and the details in their place.
    if (!m_bGenerating) {
        uint32_t level = 0;
        std::FILE* iter = std::fopen((name + ".iter").c_str(), "rb");
        const bool partial = iter != nullptr && (std::fread(&level, sizeof level, 1, iter) != 1 ||
                                                 ((level & 0xFFFF) != 255 && !FileExists(name + ".BIT_DATA")));
        if (iter != nullptr)
            std::fclose(iter);
        if (partial || FileExists(name + ".SAVE_PENDING")) {
            ShowPrecalcMessage("Warning", "Dane dla pozycji typu " + m_sTypeText +
                                              " wyglądają na nie do końca wygenerowane.");
            return false;
        }
    }
    if (size < 0 || static_cast<uint64_t>(size) != expected)
        ShowPrecalcMessage("Warning", "Data file size and/or its header seems improper:\n\n" + name +
                                          "\n\nFile size=" + std::to_string(size) +
                                          "\nExpected file size=" + std::to_string(expected));
    // A fixed-piece file is rewritten whole after every level: one of another size is no data at all.
    if (size < 0 || (m_bFixedPiece && static_cast<uint64_t>(size) != expected))
        return false;
    const uint64_t bytes = static_cast<uint64_t>(size);
    const uint64_t quota = PrecalcMemoryQuota();
    if (bytes < quota / 4 || bytes == 0 || generating || !diskWanted) {
        if (ReservePrecalcMemory(expected, m_qwKey)) {
            std::FILE* file = std::fopen(name.c_str(), "rb");
            if (file == nullptr)
                return false;
            // The index space is allocated whole; what the file lacks reads as not available.
            std::vector<uint8_t> data;
            try {
                data.assign(expected, 0xFF);
            } catch (const std::bad_alloc&) {
                std::fclose(file);
                return false;
            }
            const uint64_t wanted = std::min(bytes, expected);
            const bool read = std::fread(data.data(), 1, wanted, file) == wanted;
            std::fclose(file);
            if (!read)
                return false;
            m_data = std::move(data);
            m_qwValidBytes = wanted;
            if (!generating && m_byValueWidth == 1 && wanted > 1 &&
                std::find(m_data.begin() + 1, m_data.begin() + static_cast<std::ptrdiff_t>(wanted), 0xFF) !=
                    m_data.begin() + static_cast<std::ptrdiff_t>(wanted))
                ShowPrecalcMessage("Warning", "Dane dla pozycji typu " + m_sTypeText +
                                                  " wyglądają na nie do końca wygenerowane.");
            return true;
        }
    }
    m_pDataFile = std::fopen(name.c_str(), "rb");
    m_qwFileBytes = bytes;
    if (m_pDataFile == nullptr)
        return false;
    Pack(name, 3);
    return true;
}

bool TGlobalRegister::LoadMarksFile(const std::string& name)
{
    // The details file is only read: the generation that writes it may still run.
    std::FILE* details = std::fopen((name + ".details").c_str(), "rb");
    if (details == nullptr)
        return false;
    const int header = std::fgetc(details);
    const uint64_t size = (GetIndexCount() + 3) / 4;
    std::vector<uint8_t> marks;
    // The marks are held in memory, within the quota of precalculated data like any values.
    bool read = header != EOF && ReservePrecalcMemory(size, m_qwKey);
    if (read) {
        try {
            marks.resize(size);
        } catch (const std::bad_alloc&) {
            read = false;
        }
    }
    if (read) {
        std::FILE* file = std::fopen(name.c_str(), "rb");
        read = file != nullptr && std::fread(marks.data(), 1, size, file) == size;
        if (file != nullptr)
            std::fclose(file);
    }
    if (!read) {
        std::fclose(details);
        return false;
    }
    if (m_pDetailsFile != nullptr)
        std::fclose(m_pDetailsFile);
    m_pDetailsFile = details;
    m_marks = std::move(marks);
    m_bBitData = 1;
    m_byValueWidth = m_sTypeText.size() >= 4 && (header & PRECALC_HEADER_TWO_BYTE) ? 2 : 1;
    m_data.clear();
    m_qwValidBytes = 0;
    return true;
}

bool TGlobalRegister::ReadMarkedValue(uint64_t index, uint16_t& value) const
{
    // Only a White-to-move mark is a value; a record beyond the end of the file, or 0 under a mark (its batch not
    // written yet), cannot be read.
    if ((m_marks[index >> 2] >> (2 * (index & 3)) & 1) == 0 || m_pDetailsFile == nullptr)
        return false;
    uint8_t bytes[2] = {0, 0};
    {
        std::lock_guard<std::mutex> guard(DiskReadLock);
        if (std::fseek(m_pDetailsFile, static_cast<long>(index * m_byValueWidth), SEEK_SET) != 0 ||
            std::fread(bytes, 1, m_byValueWidth, m_pDetailsFile) != m_byValueWidth)
            return false;
    }
    value = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    return value != 0;
}

void TGlobalRegister::Pack(const std::string& rawName, int maxLevel)
{
    const int askLevel = Settings()->m_byAskForGlobalRegisterRecompression;
    if (askLevel == 0 || maxLevel == 0)
        return;
    if (!PackRegisterCopies(rawName, GetPieceCount() - 2, maxLevel, askLevel, AskPrecalcQuestion) ||
        m_pDataFile == nullptr)
        return;
    // The simple copy was accepted: the values move into memory.
    const uint64_t expected = GetIndexCount() * m_byValueWidth;
    const uint64_t wanted = std::min(m_qwFileBytes, expected);
    std::vector<uint8_t> data;
    try {
        data.assign(expected, 0xFF);
    } catch (const std::bad_alloc&) {
        ShowPrecalcMessage("Error", "Not enough memory");
        return;
    }
    bool read = false;
    {
        std::lock_guard<std::mutex> guard(DiskReadLock);
        read = std::fseek(m_pDataFile, 0, SEEK_SET) == 0 && std::fread(data.data(), 1, wanted, m_pDataFile) == wanted;
    }
    if (!read) {
        ShowPrecalcMessage("Error", "Error reading data from disk");
        return; // the values stay on disk
    }
    std::fclose(m_pDataFile);
    m_pDataFile = nullptr;
    m_data = std::move(data);
    m_qwValidBytes = wanted;
}

bool TGlobalRegister::ReadStoredValue(uint64_t index, uint16_t& value) const
{
    if (index >= GetIndexCount())
        return false;
    if (m_bBitData)
        return ReadMarkedValue(index, value);
    if (m_byStorageKind != 0) {
        if (!m_pPacked)
            throw ChessException("Unknown random access buffer in TGlobalRegister::IsMateByIndex()");
        value = m_pPacked->Get(index, false);
        return true;
    }
    const uint64_t offset = index * m_byValueWidth;
    if (m_pDataFile != nullptr) {
        if (offset + m_byValueWidth > m_qwFileBytes)
            return false;
        uint8_t bytes[2] = {0, 0};
        std::lock_guard<std::mutex> guard(DiskReadLock);
        if (std::fseek(m_pDataFile, static_cast<long>(offset), SEEK_SET) != 0 ||
            std::fread(bytes, 1, m_byValueWidth, m_pDataFile) != m_byValueWidth)
            return false;
        value = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
        return true;
    }
    if (offset + m_byValueWidth > m_qwValidBytes)
        return false;
    value = m_byValueWidth == 2 ? static_cast<uint16_t>(m_data[offset] | (m_data[offset + 1] << 8)) : m_data[offset];
    return true;
}

uint16_t TGlobalRegister::ReadPlies(uint64_t index) const
{
    uint16_t v = 0;
    if (!ReadStoredValue(index, v))
        return PRECALC_UNKNOWN;
    if (v == 0)
        return 0;
    if (m_byValueWidth == 1 && v == 255)
        return PRECALC_UNKNOWN;
    if (m_byStorageKind != 0 && static_cast<int16_t>(v) < 0)
        return PRECALC_UNKNOWN;
    return static_cast<uint16_t>(2 * v - 1);
}

void TGlobalRegister::SetMateByIndex(uint64_t index, uint16_t value)
{
    if (m_bBitData) {
        if (index >= GetIndexCount())
            return;
        std::atomic_ref<uint8_t>(m_marks[index >> 2]).fetch_or(static_cast<uint8_t>((value & 3) << (2 * (index & 3))));
        return;
    }
    if (m_byStorageKind != 0) {
        if (!m_pPacked)
            throw ChessException("Unknown random access buffer in TGlobalRegister::IsMateByIndex()");
        m_pPacked->Update(index, value); // packed buffers take no updates: throws
        return;
    }
    const uint64_t offset = index * m_byValueWidth;
    if (offset + m_byValueWidth > m_data.size())
        throw ChessException("Error (no mem.) in call to CRandomAccessPackedBufferBase::Update in "
                             "TGlobalRegister::SetMateByIndex()");
    m_data[offset] = static_cast<uint8_t>(value);
    if (m_byValueWidth == 2)
        m_data[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// ---- Longest mates ----

std::string TGlobalRegister::GetMaxMateIndexCachePath() const
{
    return Join(Join(PrecalcStartupFolder(), "MaxMateIndexesCache"), PosTypeToFileName(m_sTypeText) + ".idx");
}

uint16_t TGlobalRegister::ReadMaxMateIndexCache(std::set<uint64_t>& out) const
{
    std::FILE* file = std::fopen(GetMaxMateIndexCachePath().c_str(), "rb");
    if (file == nullptr)
        return PRECALC_UNKNOWN;
    int64_t m = 0;
    if (std::fread(&m, sizeof m, 1, file) != 1) {
        std::fclose(file);
        return PRECALC_UNKNOWN;
    }
    uint64_t group[2048];
    for (;;) {
        const size_t n = std::fread(group, sizeof group[0], 2048, file);
        out.insert(group, group + n);
        if (n < 2048)
            break;
    }
    std::fclose(file);
    return static_cast<uint16_t>(m);
}

bool TGlobalRegister::WriteMaxMateIndexCache(uint16_t m, const std::set<uint64_t>& indexes) const
{
    const std::string path = GetMaxMateIndexCachePath();
    if (!IsDirectoryCached(path.substr(0, path.find_last_of('/'))))
        return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const int64_t value = static_cast<int16_t>(m);
    bool ok = std::fwrite(&value, sizeof value, 1, file) == 1;
    std::vector<uint64_t> list(indexes.begin(), indexes.end());
    for (size_t at = 0; ok && at < list.size(); at += 2048) {
        const size_t n = std::min<size_t>(2048, list.size() - at);
        ok = std::fwrite(list.data() + at, sizeof list[0], n, file) == n;
    }
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

uint16_t TGlobalRegister::GetMaxMateIndex(std::set<uint64_t>& out, uint64_t limit, bool useCache)
{
    // The longest mate found so far by an unfinished generation is no longest mate of the type: never cached.
    useCache = useCache && !m_bBitData;
    if (useCache) {
        const uint16_t cached = ReadMaxMateIndexCache(out);
        if (cached != PRECALC_UNKNOWN)
            return cached;
        limit = UINT64_MAX;
    }
    const bool duplicates = HasRepeatedPiece() && !m_bMappings;
    const uint64_t count = GetIndexCount();
    // Scan the values (index 0 is the header); one-byte 255 is "not computed" and never the maximum.
    uint16_t best = 0;
    std::vector<uint64_t> candidates;
    const uint64_t candidateLimit = duplicates && limit < UINT64_MAX / 8 ? 8 * limit : limit;
    for (uint64_t i = 1; i < count; ++i) {
        uint16_t v = 0;
        if (!ReadStoredValue(i, v) || (m_byValueWidth == 1 && v == 255))
            continue;
        if (m_byValueWidth == 2 && static_cast<int16_t>(v) < 0)
            continue;
        if (v > best) {
            best = v;
            candidates.clear();
        }
        if (v == best && v >= 1 && candidates.size() < candidateLimit)
            candidates.push_back(i);
    }
    std::set<std::vector<uint8_t>> boards;
    TChessboard board(false);
    for (uint64_t index : candidates) {
        if (out.size() >= limit)
            break;
        if (duplicates) {
            if (!IndexToPosition(index, board))
                continue;
            if (!boards.insert(std::vector<uint8_t>(board.m_board, board.m_board + 64)).second)
                continue;
        }
        out.insert(index);
    }
    if (useCache && !out.empty() && (m_pDataFile != nullptr || m_byStorageKind != 0))
        WriteMaxMateIndexCache(best, out);
    return best;
}
