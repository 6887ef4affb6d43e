#include "tablebase/lichess_lookup.h"

#include <chrono>
#include <thread>

#include "core/problem/chess_problem.h"
#include "core/problem/settings.h"
#include "core/rules/chessboard.h"
#include "core/rules/fen.h"
#include "tablebase/lichess_cache_file.h"

namespace {

std::atomic<int32_t> g_busyCount{0};
std::atomic<bool> g_filesReadOnly{false};

std::mutex g_csClient;
std::shared_ptr<const CLiChessHTTP> g_client;

// Takes the one slot for a request: a few yields, then up to 30 sleeps of 50 ms; false when it stayed taken.
bool AcquireBusyCount()
{
    const auto tryTake = [] {
        int32_t expected = 0;
        return g_busyCount.compare_exchange_strong(expected, 1);
    };
    for (int i = 0; i < 4097; ++i) {
        if (tryTake())
            return true;
        std::this_thread::yield();
    }
    for (int i = 0; i < 30; ++i) {
        if (tryTake())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return tryTake();
}

void ReleaseBusyCount() { g_busyCount.fetch_sub(1); }

// Gives the busy count back on every way out of a lookup.
class TBusyRelease {
public:
    TBusyRelease() = default;
    ~TBusyRelease() { ReleaseBusyCount(); }
    TBusyRelease(const TBusyRelease&) = delete;
    TBusyRelease& operator=(const TBusyRelease&) = delete;
};

int16_t PublishedLichessLevels() { return Settings()->m_shLichessLevels; }

// The entry conditions of both entry points: the tablebase on for the position's problem, at most 7 men.
bool MayAskFor(const TChessboard& position)
{
    const TChessProblem* problem = position.m_pProblem;
    const int16_t levels =
        problem != nullptr ? problem->m_settings.m_shLichessLevels : Settings()->m_shLichessLevels;
    const int own = problem != nullptr ? problem->m_shLichessLevels : -1;
    if (levels < 0 && own < 1)
        return false;
    int men = 2;
    for (uint8_t count : position.m_byPieceCount)
        men += count;
    return men <= LICHESS_MAX_MEN;
}

// The cache file of the position's problem (named after the problem's start position); none without a problem.
std::string CacheFileOf(const TChessboard& position)
{
    const TChessProblem* problem = position.m_pProblem;
    if (problem == nullptr || problem->m_pRoot == nullptr)
        return std::string();
    try {
        return LiChessCacheFileName(*problem->m_pRoot);
    } catch (...) {
        return std::string();
    }
}

void Notify(const TLiChessLookupCallback& callback, const std::string& fen, int result)
{
    if (callback)
        callback(fen, result);
}

} // namespace

std::shared_ptr<const CLiChessHTTP> LiChessClient()
{
    const std::string url = Settings()->m_sLichessTablebaseUrl;
    std::lock_guard<std::mutex> lock(g_csClient);
    if (!g_client || g_client->BaseUrl() != url)
        g_client = std::make_shared<const CLiChessHTTP>(url);
    return g_client;
}

TLiChessAnswerStore& LiChessAnswers()
{
    static TLiChessAnswerStore store;
    return store;
}

std::string LiChessFenText(const TChessboard& position, uint16_t moveNumber)
{
    char buffer[FEN_BUFFER_SIZE];
    std::string fen = position.ToFEN(buffer, false, moveNumber);
    for (char& c : fen)
        if (c == ' ')
            c = '_';
    return fen;
}

std::map<std::string, TLiChessAnswer>::iterator FindLiChessAnswerInMap(std::map<std::string, TLiChessAnswer>& map,
                                                                       const std::string& fen)
{
    const size_t last = fen.rfind('_');
    if (last == std::string::npos)
        return map.end();
    const std::string prefix = fen.substr(0, last + 1);
    const auto entry = map.lower_bound(prefix);
    if (entry == map.end() || entry->first.compare(0, prefix.size(), prefix) != 0)
        return map.end();
    return entry;
}

bool FindLiChessAnswer(const std::string& fen, TLiChessAnswer& answer)
{
    TLiChessAnswerStore& store = LiChessAnswers();
    std::lock_guard<std::mutex> lock(store.m_cs);
    const auto entry = FindLiChessAnswerInMap(store.m_map, fen);
    if (entry == store.m_map.end())
        return false;
    answer = entry->second;
    return true;
}

bool FindLiChessAnswer(const TChessboard& position, TLiChessAnswer& answer)
{
    return FindLiChessAnswer(LiChessFenText(position, 0), answer);
}

void ClearLiChessAnswers()
{
    TLiChessAnswerStore& store = LiChessAnswers();
    std::lock_guard<std::mutex> lock(store.m_cs);
    store.m_map.clear();
}

int LiChessQueryBusyCount() { return g_busyCount.load(); }
void SetLiChessFilesReadOnly(bool readOnly) { g_filesReadOnly.store(readOnly); }
bool LiChessFilesReadOnly() { return g_filesReadOnly.load(); }

TLiChessAnswer QueryLiChessTablebase(const CLiChessHTTP& client, const std::string& fen, std::string* reason)
{
    const THttpReply reply = client.Get("standard?fen=" + fen);
    if (reply.m_status != THttpStatus::Ok) {
        if (reason != nullptr)
            *reason = reply.m_reason;
        return TLiChessAnswer();
    }
    TLiChessAnswer answer = ParseLiChessReply(reply.m_body, reason);
    if (answer.m_shCount >= 0 && !IsValidLiChessAnswer(answer, true, reason))
        answer.m_shCount = -1;
    if (answer.m_shCount < 0)
        answer.m_moves.clear();
    return answer;
}

int LookUpLiChess(const CLiChessHTTP& client, std::string fen, const std::string& cacheFile,
                  const TLiChessLookupCallback& callback)
{
    int result = LICHESS_LOOKUP_NONE;
    try {
        if (PublishedLichessLevels() < 0) {
            Notify(callback, fen, result);
            return result;
        }
        for (char& c : fen)
            if (c == ' ')
                c = '_';
        TLiChessAnswerStore& store = LiChessAnswers();
        {
            std::lock_guard<std::mutex> lock(store.m_cs);
            if (FindLiChessAnswerInMap(store.m_map, fen) != store.m_map.end()) {
                result = LICHESS_LOOKUP_KNOWN;
            } else {
                // The placeholder: later lookups of the position find it and send nothing.
                store.m_map[fen] = TLiChessAnswer();
            }
        }
        if (result != LICHESS_LOOKUP_KNOWN) {
            const TLiChessAnswer answer = QueryLiChessTablebase(client, fen);
            if (answer.m_shCount >= 0) {
                {
                    std::lock_guard<std::mutex> lock(store.m_cs);
                    store.m_map[fen] = answer;
                }
                if (!cacheFile.empty() && !LiChessFilesReadOnly())
                    AppendLiChessCacheRecord(cacheFile, fen, answer);
                result = LICHESS_LOOKUP_STORED;
            }
        }
    } catch (...) {
        result = LICHESS_LOOKUP_NONE;
    }
    Notify(callback, fen, result);
    return result;
}

int LookUpLiChessSync(const TChessboard& position)
{
    if (!MayAskFor(position))
        return LICHESS_LOOKUP_NONE;
    if (!AcquireBusyCount())
        return LICHESS_LOOKUP_BUSY;
    TBusyRelease release;
    LookUpLiChess(*LiChessClient(), LiChessFenText(position, LICHESS_MOVE_NUMBER), CacheFileOf(position), nullptr);
    return LICHESS_LOOKUP_NONE;
}

int LookUpLiChessAsync(const TChessboard& position, TLiChessLookupCallback callback)
{
    if (!MayAskFor(position))
        return LICHESS_LOOKUP_NONE;
    if (!AcquireBusyCount())
        return LICHESS_LOOKUP_BUSY;
    try {
        std::thread([client = LiChessClient(), fen = LiChessFenText(position, LICHESS_MOVE_NUMBER),
                     cacheFile = CacheFileOf(position), callback = std::move(callback)] {
            TBusyRelease release;
            LookUpLiChess(*client, fen, cacheFile, callback);
        }).detach();
    } catch (...) {
        ReleaseBusyCount();
        throw;
    }
    return LICHESS_LOOKUP_STORED;
}
