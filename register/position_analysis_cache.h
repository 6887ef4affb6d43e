// The position analysis cache of the sea-snake heuristic: per problem, the analyses of the White king's squares
// (ratings per square, the region the king can reach, the routes from its squares to a target and the triangle
// squares), kept under a reduced board (no White king, and one Black piece taken off) so that positions that
// differ only there share one analysis.
//
// Records are published as immutable shared records: a lookup hands out a shared pointer to a record that no
// thread changes afterwards. Extending a record (a king square outside its region) builds a new record from a
// copy and replaces the entry; threads still holding the old record keep reading it unchanged. All map access
// runs under the cache's re-entrant critical section.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "core/problem/chess_problem.h"
#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// The move and value that the per-square analysis found for a square.
struct TSquareMoveValue {
    TMove m_move{};
    int16_t m_shValue = 0;
};
using TSquareMoveMap = std::map<uint8_t, TSquareMoveValue>;

// The sea-snake squares of a thread (255: none), set by the sea-snake set-up.
struct TSeaSnakeSquares {
    uint8_t m_byFirst = 255;
    uint8_t m_byPendulum = 255;
    uint8_t m_byApproach = 255;
    uint8_t m_byTurnBack = 255; // 255: no record
    uint8_t m_byPiece = 0;      // the piece code of the sea-snake piece
    uint8_t m_bySpare = 0;
    uint8_t m_bHasList = 0;
    TSquareList m_list{};       // candidate squares
};

// Ratings mark a triangle square with this value.
constexpr int8_t TRIANGLE_RATING = 2;

struct TPositionAnalysisRecord {
    int8_t m_chRatings[64];       // the analysis per White king square; -1 where it ran out of time
    int8_t m_chRouteResults[64];  // RateKingRoute per region square
    uint8_t m_byRouteSteps[64];   // next square of a found route (the target itself when the result is 1)
    TSquareList64 m_region;       // squares the White king can reach, in the order found
    uint8_t m_bProvisional;       // built with fewer than 9 plies left
    TSquareMoveMap m_squareMap;

    // The three maps all 0xFF, an empty region, not provisional, an empty square map.
    TPositionAnalysisRecord();
};
using TPositionAnalysisRecordPtr = std::shared_ptr<const TPositionAnalysisRecord>;

class TPositionAnalysisCache {
public:
    TPositionAnalysisCache() = default;
    TPositionAnalysisCache(const TPositionAnalysisCache&) = delete;
    TPositionAnalysisCache& operator=(const TPositionAnalysisCache&) = delete;

    // The record cached for the position (key made with squares a and b), or null. When the White king stands
    // outside the record's region, the record is first extended towards the sea-snake approach square.
    TPositionAnalysisRecordPtr Find(const TChessboard& position, const TSeaSnakeSquares& seaSnake, uint8_t a,
                                    uint8_t b);
    // Find, else builds the analysis (the builder chosen by builderSelector: 0 the third, 1 or above 127 the
    // second, any other the first), inserts it under the first and pendulum squares and finds it again. Null when
    // the builder leaves no turn-back square (seaSnake is the thread's record; the builder may fill it).
    TPositionAnalysisRecordPtr FindOrBuild(TChessboard& position, TSeaSnakeSquares& seaSnake, uint8_t a, uint8_t b,
                                           uint8_t builderSelector);
    // Builds a record from the ratings (64 bytes) and square map, extended towards c, and stores it under the key
    // of squares a and b, unless a final (not provisional) record is stored there.
    void Insert(const TChessboard& position, const TSeaSnakeSquares& seaSnake, const int8_t* ratings, uint8_t a,
                uint8_t b, uint8_t c, const TSquareMoveMap& squareMap);
    // The same, replacing whatever is stored.
    void Store(const TChessboard& position, const TSeaSnakeSquares& seaSnake, const int8_t* ratings, uint8_t a,
               uint8_t b, uint8_t c, const TSquareMoveMap& squareMap);

    // Turns a copy of the position's board into the key: the White king off, then one Black piece (the
    // sea-snake piece, or a Black officer on a or b, or a line piece next to b or a that fits the other square).
    // True when a Black piece was taken off.
    static bool MakeKey(uint8_t* board, const TSeaSnakeSquares& seaSnake, uint8_t a, uint8_t b,
                        const TChessboard& position);

    void Clear();
    size_t Size() const;

private:
    struct TKey {
        uint8_t m_board[64];
        bool operator<(const TKey& other) const;
    };
    void StoreRecord(const TChessboard& position, const TSeaSnakeSquares& seaSnake, const int8_t* ratings,
                     uint8_t a, uint8_t b, uint8_t c, const TSquareMoveMap& squareMap, bool keepFinal);

    mutable std::recursive_mutex m_cs;
    std::map<TKey, TPositionAnalysisRecordPtr> m_map;
};

// The problem's cache, made on first use.
TPositionAnalysisCache& GetPositionAnalysisCache(TChessProblem& problem);

// ---- The analysis steps ----
// Extends the record for the position: the White king's region (merged into the record's), the routes of the
// newly found region squares towards target, and the triangle marks.
void ExtendPositionAnalysis(const TChessboard& position, TPositionAnalysisRecord& record, uint8_t target);
// Flood fill of the squares the White king can reach from (file, rank): a square rated above 0 is entered; a
// square rated -1 is entered unless a Black pawn attacks it from a square off the current path (path[0..depth]);
// any other rating blocks. path holds at least 64 entries.
void CollectWhiteKingRegion(const TChessboard& position, TSquareList64& list, int file, int rank,
                            const int8_t* ratings, uint8_t* path, int depth);
// The triangle marks: for each square rated above 0 and each neighbour rated 1, the first fitting third square
// rated above 0 completes an L-shaped triangle; its squares with a route result above the triangle's smallest
// (all three when they share it) get TRIANGLE_RATING.
void MarkTriangleSquares(TPositionAnalysisRecord& record);
// The sea-snake piece's square next to the first or pendulum square (or the first listed square holding it);
// 255 when none.
uint8_t FindKeyPieceSquare(const TChessboard& position, const TSeaSnakeSquares& seaSnake);

// The route of the White king from (fromFile, fromRank) to the target: 1 at the target, -1 when the problem
// asks the search to stop or pause or no route is known; above 1 with the next square in *next.
int8_t RateKingRoute(const TChessboard& position, int fromFile, int fromRank, int targetFile, int targetRank,
                     const int8_t* ratings, const TSquareMoveMap& squareMap, uint8_t* next);
// The per-square White king analyses: ratings (64 bytes) and the square map.
void BuildWhiteKingSquareMap1(TChessboard& position, TSeaSnakeSquares& seaSnake, int8_t* ratings,
                              TSquareMoveMap& squareMap);
void BuildWhiteKingSquareMap2(TChessboard& position, TSeaSnakeSquares& seaSnake, int8_t* ratings,
                              TSquareMoveMap& squareMap);
void BuildWhiteKingSquareMap3(TChessboard& position, TSeaSnakeSquares& seaSnake, int8_t* ratings,
                              TSquareMoveMap& squareMap);

// ---- The analysis steps of the heuristics layer ----
// The king-route search and the three square-map builders belong to the heuristics above this layer, which
// install them here once at start-up (before any search runs); until then the forms above that know no route and
// rate no square stand in.
struct TPositionAnalysisSteps {
    int8_t (*m_pfnRateKingRoute)(const TChessboard&, int, int, int, int, const int8_t*, const TSquareMoveMap&,
                                 uint8_t*) = nullptr;
    void (*m_pfnBuildSquareMap[3])(TChessboard&, TSeaSnakeSquares&, int8_t*, TSquareMoveMap&) = {};
};
void InstallPositionAnalysisSteps(const TPositionAnalysisSteps& steps);
