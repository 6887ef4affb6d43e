// Lookups in the online endgame tablebase: the process-wide map of the answers known (from the service or from the
// cache files), the request to the service, and the two entry points (on the calling thread for the search, on a
// detached thread for the display and the solving driver). Requests run one at a time; each position is asked at
// most once until the map is cleared, also when its query failed (a placeholder stays in the map).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "tablebase/http_connect.h"
#include "tablebase/lichess_answer.h"

struct TChessboard;

constexpr int LICHESS_MAX_MEN = 7;
// The full-move number of the FEN texts of the lookups; keys are compared without it.
constexpr uint16_t LICHESS_MOVE_NUMBER = 64;
// Result codes of a lookup and of its callback.
constexpr int LICHESS_LOOKUP_NONE = 0;     // no answer (switched off, too many men, a failed query)
constexpr int LICHESS_LOOKUP_STORED = 1;   // a valid answer was stored (async: the lookup started)
constexpr int LICHESS_LOOKUP_KNOWN = 2;    // the position was in the map already; nothing was sent
constexpr int LICHESS_LOOKUP_BUSY = 255;   // another request stayed in flight too long; nothing was sent

// The tablebase client: JSON replies from the base URL of the settings ("standard?fen=" + FEN text is asked).
class CLiChessHTTP : public HTTPConnect {
public:
    explicit CLiChessHTTP(const std::string& baseUrl, const THttpLimits& limits = THttpLimits())
        : HTTPConnect(baseUrl, limits, "application/json")
    {
    }
};

// The client for the base URL of the published settings (built again when that setting changes).
std::shared_ptr<const CLiChessHTTP> LiChessClient();

// The process-wide answers: FEN text with '_' for blanks -> answer. Take m_cs for every access; never hold it
// across a request.
struct TLiChessAnswerStore {
    std::mutex m_cs;
    std::map<std::string, TLiChessAnswer> m_map;
};
TLiChessAnswerStore& LiChessAnswers();

// The FEN text of a position as the lookups use it: blanks replaced by '_'; moveNumber 0 takes the position's.
std::string LiChessFenText(const TChessboard& position, uint16_t moveNumber);
// The entry whose key equals the text up to and including its last '_' (the full-move number does not count);
// end() for a text without '_' or when there is none. Call under the store's lock.
std::map<std::string, TLiChessAnswer>::iterator FindLiChessAnswerInMap(std::map<std::string, TLiChessAnswer>& map,
                                                                       const std::string& fen);
// A copy of the answer stored for the position (a placeholder, count -1, included); false when there is none.
bool FindLiChessAnswer(const TChessboard& position, TLiChessAnswer& answer);
bool FindLiChessAnswer(const std::string& fen, TLiChessAnswer& answer);
void ClearLiChessAnswers();

// Lookups in flight (0 or 1).
int LiChessQueryBusyCount();
// A second instance reads the cache files but never appends to them.
void SetLiChessFilesReadOnly(bool readOnly);
bool LiChessFilesReadOnly();

// The request and the reading of the reply; count -1 and *reason when there is no usable answer.
TLiChessAnswer QueryLiChessTablebase(const CLiChessHTTP& client, const std::string& fen, std::string* reason = nullptr);

using TLiChessLookupCallback = std::function<void(const std::string& fen, int result)>;

// One lookup of a FEN text (blanks or '_'): KNOWN when the map has it, else the query; a valid answer is stored
// and appended to cacheFile (unless empty or the files are read-only): STORED; anything else NONE. The callback
// (when given) gets the FEN text and the result. Throws nothing of its own; takes no part in the busy count (the
// entry points hold it around the call).
int LookUpLiChess(const CLiChessHTTP& client, std::string fen, const std::string& cacheFile,
                  const TLiChessLookupCallback& callback);

// The lookup of a position on the calling thread, for the search: NONE at once when the tablebase is off for the
// position's problem or the position has more than 7 men; BUSY when another request stays in flight for about
// 1.5 s; NONE after the lookup (the answer, if any, is in the map).
int LookUpLiChessSync(const TChessboard& position);
// The same on a detached thread: STORED when the thread started; the callback gets the lookup's result.
int LookUpLiChessAsync(const TChessboard& position, TLiChessLookupCallback callback);
