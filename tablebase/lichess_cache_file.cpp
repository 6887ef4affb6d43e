#include "tablebase/lichess_cache_file.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/problem/settings.h"
#include "core/problem/ui_services.h"
#include "core/rules/chessboard.h"
#include "core/rules/chessboard_id.h"
#include "core/rules/fen.h"
#include "platform/string_utils.h"
#include "tablebase/lichess_lookup.h"

namespace {

// The one lock of all cache files, readers and writers alike; taken before the answer map's lock.
std::mutex g_csFiles;
// The path of the last file that could not be opened for writing (its message is not repeated).
std::string g_lastFailedPath;

constexpr size_t RECORD_HEAD = 8; // L, n, and after the key wdl, dtm, dtz, count
constexpr size_t MOVE_BYTES = 8;

void PutInt16(std::string& out, int16_t value)
{
    const uint16_t bits = static_cast<uint16_t>(value);
    out += static_cast<char>(bits & 0xFF);
    out += static_cast<char>(bits >> 8);
}

int16_t GetInt16(const uint8_t* bytes) { return static_cast<int16_t>(bytes[0] | (bytes[1] << 8)); }

void ShowCacheMessage(const std::string& text, const wchar_t* caption)
{
    SolvingUi().ShowMessage(Utf8ToWide(text), caption, TMessageIcon::Information);
}

std::string CurrentDirectory()
{
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    return error ? std::string() : current.string();
}

// Equal as the duplicate warning compares them: the promotion by its kind bits.
bool SameAnswer(const TLiChessAnswer& a, const TLiChessAnswer& b)
{
    if (a.m_byWdl != b.m_byWdl || a.m_shDtm != b.m_shDtm || a.m_byDtz != b.m_byDtz || a.m_shCount != b.m_shCount ||
        a.m_moves.size() != b.m_moves.size())
        return false;
    for (size_t i = 0; i < a.m_moves.size(); ++i) {
        const TLiChessMove& x = a.m_moves[i];
        const TLiChessMove& y = b.m_moves[i];
        if (x.m_byFrom != y.m_byFrom || x.m_byTo != y.m_byTo || (x.m_byPromotion & 0x1F) != (y.m_byPromotion & 0x1F) ||
            x.m_byWdl != y.m_byWdl || x.m_shDtm != y.m_shDtm || x.m_byDtz != y.m_byDtz)
            return false;
    }
    return true;
}

bool IsFenKey(std::string key)
{
    for (char& c : key)
        if (c == '_')
            c = ' ';
    TChessboard scratch(false);
    bool castlingRestricted = false, enPassantGiven = false;
    return ParseFEN(scratch, key.c_str(), castlingRestricted, enPassantGiven);
}

// Decodes one whole record of `size` bytes.
TLiChessAnswer DecodeRecord(const uint8_t* record, std::string& key)
{
    const size_t length = record[0], moves = record[1];
    key.assign(reinterpret_cast<const char*>(record + 2), length);
    const uint8_t* head = record + 2 + length;
    TLiChessAnswer answer;
    answer.m_byWdl = head[0];
    answer.m_shDtm = GetInt16(head + 1);
    answer.m_byDtz = head[3];
    answer.m_shCount = GetInt16(head + 4);
    answer.m_moves.resize(moves);
    const uint8_t* move = head + 6;
    for (TLiChessMove& entry : answer.m_moves) {
        entry.m_byFrom = move[0];
        entry.m_byTo = move[1];
        entry.m_byPromotion = move[2];
        entry.m_byWdl = move[4];
        entry.m_shDtm = GetInt16(move + 5);
        entry.m_byDtz = move[7];
        move += MOVE_BYTES;
    }
    return answer;
}

// Reads the file through a window that always holds a whole record when the file has one.
class TCacheReader {
public:
    explicit TCacheReader(std::FILE* file) : m_file(file), m_window(LICHESS_CACHE_WINDOW) {}

    // The unread bytes, refilled first so that at least a record of the largest size is there unless the file
    // ends sooner.
    size_t Available()
    {
        while (m_end - m_begin < LICHESS_MAX_RECORD && !m_bEof) {
            std::copy(m_window.begin() + m_begin, m_window.begin() + m_end, m_window.begin());
            m_end -= m_begin;
            m_begin = 0;
            const size_t read = std::fread(m_window.data() + m_end, 1, m_window.size() - m_end, m_file);
            m_end += read;
            m_bEof = read == 0;
        }
        return m_end - m_begin;
    }
    const uint8_t* Data() const { return m_window.data() + m_begin; }
    void Skip(size_t bytes) { m_begin += bytes; }
    bool Failed() const { return std::ferror(m_file) != 0; }

private:
    std::FILE* m_file;
    std::vector<uint8_t> m_window;
    size_t m_begin = 0;
    size_t m_end = 0;
    bool m_bEof = false;
};

} // namespace

std::string LiChessCacheFileName(const TChessboard& root)
{
    TChessboardId id;
    id.FromBoard(root.m_board);
    return GetLiChessCacheFileName(id);
}

std::string EncodeLiChessCacheRecord(const std::string& fen, const TLiChessAnswer& answer)
{
    if (fen.size() > 255 || answer.m_shCount < 0 || answer.m_shCount > LICHESS_MAX_MOVES ||
        answer.m_moves.size() != static_cast<size_t>(answer.m_shCount))
        return std::string();
    std::string record;
    record.reserve(RECORD_HEAD + fen.size() + MOVE_BYTES * answer.m_moves.size());
    record += static_cast<char>(fen.size());
    record += static_cast<char>(answer.m_shCount & 0xFF);
    record += fen;
    record += static_cast<char>(answer.m_byWdl);
    PutInt16(record, answer.m_shDtm);
    record += static_cast<char>(answer.m_byDtz);
    PutInt16(record, answer.m_shCount);
    for (const TLiChessMove& move : answer.m_moves) {
        record += static_cast<char>(move.m_byFrom);
        record += static_cast<char>(move.m_byTo);
        record += static_cast<char>(move.m_byPromotion);
        record += '\0';
        record += static_cast<char>(move.m_byWdl);
        PutInt16(record, move.m_shDtm);
        record += static_cast<char>(move.m_byDtz);
    }
    return record;
}

bool AppendLiChessCacheRecord(const std::string& path, const std::string& fen, const TLiChessAnswer& answer)
{
    if (LiChessFilesReadOnly())
        return false;
    const std::string record = EncodeLiChessCacheRecord(fen, answer);
    if (record.empty())
        return false;
    std::lock_guard<std::mutex> lock(g_csFiles);
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (path != g_lastFailedPath)
            ShowCacheMessage("Error writing do file " + path + "\n\nCurrent directory = " + CurrentDirectory(), L"");
        g_lastFailedPath = path;
        return false;
    }
    struct stat status {};
    const off_t before = ::fstat(fd, &status) == 0 ? status.st_size : -1;
    size_t written = 0;
    while (written < record.size()) {
        const ssize_t step = ::write(fd, record.data() + written, record.size() - written);
        if (step <= 0)
            break;
        written += static_cast<size_t>(step);
    }
    bool whole = written == record.size();
    // A record written in part would spoil every record after it: take it back.
    if (!whole && before >= 0) {
        [[maybe_unused]] const int undone = ::ftruncate(fd, before);
    }
    if (::close(fd) != 0)
        whole = false;
    return whole;
}

bool AppendLiChessCacheFile(const std::string& fen, const TLiChessAnswer& answer, const TChessboard& root)
{
    return AppendLiChessCacheRecord(LiChessCacheFileName(root), fen, answer);
}

bool LoadLiChessCacheFileAt(const std::string& path, bool validate)
{
    std::lock_guard<std::mutex> fileLock(g_csFiles);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    const bool warnDuplicates = Settings()->m_bWarningOnLichessDataRepetition != 0;
    TLiChessAnswerStore& store = LiChessAnswers();
    TCacheReader reader(file);
    bool good = true;
    std::string key;
    while (size_t available = reader.Available()) {
        const uint8_t* record = reader.Data();
        const size_t size = available < 2 ? 0 : record[0] + RECORD_HEAD + MOVE_BYTES * record[1];
        if (size == 0 || size > available) {
            good = false; // the file ends inside a record
            break;
        }
        TLiChessAnswer answer = DecodeRecord(record, key);
        if (validate && (!IsFenKey(key) || !IsValidLiChessAnswer(answer, false))) {
            good = false;
            break;
        }
        std::string duplicate;
        {
            std::lock_guard<std::mutex> lock(store.m_cs);
            const auto entry = store.m_map.find(key);
            if (warnDuplicates && entry != store.m_map.end())
                duplicate = SameAnswer(entry->second, answer) ? "Both entries are the same" : "Entries differ";
            store.m_map[key] = std::move(answer);
        }
        if (!duplicate.empty())
            ShowCacheMessage("Duplicate entry " + key + "\nwhile reading file " + path + "\n\n" + duplicate,
                             L"Warning");
        reader.Skip(size);
    }
    if (reader.Failed())
        good = false;
    std::fclose(file);
    if (!good)
        ShowCacheMessage("Error reading file " + path, L"Error");
    return good;
}

bool LoadLiChessCacheFile(const TChessboard& root, bool validate)
{
    return LoadLiChessCacheFileAt(LiChessCacheFileName(root), validate);
}
