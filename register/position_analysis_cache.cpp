// The position analysis cache of the sea-snake heuristic and the analysis steps it runs.
#include "register/position_analysis_cache.h"

#include <cstring>

#include "register/register_combined_map.h"

namespace {

constexpr uint8_t NONE = 255;

std::mutex& CacheCreationMutex()
{
    static std::mutex mutex;
    return mutex;
}

bool IsBlackOfficer(uint8_t code) { return (code & BLACK) && code != BP; }

// A Black line piece next to centre that fits the other square: a bishop-bit piece diagonally next to the centre
// and on the other square's file or rank, a rook-bit piece orthogonally next to it and on neither. The first one
// (file offset outer, rank offset inner), or 255. codeWanted 0: any Black piece.
uint8_t FindFittingNeighbour(const uint8_t* board, uint8_t centre, uint8_t other, uint8_t codeWanted)
{
    if (centre >= 64 || other >= 64)
        return NONE;
    const int cf = FileOf(centre), cr = RankOf(centre);
    const int of = FileOf(other), orank = RankOf(other);
    for (int df = -1; df <= 1; ++df) {
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = cf + df, r = cr + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r))
                continue;
            const uint8_t p = board[Square(f, r)];
            if (!(p & BLACK) || (codeWanted != 0 && p != codeWanted))
                continue;
            const bool diagonal = df != 0 && dr != 0;
            const bool onOtherLine = f == of || r == orank;
            if (((p & KIND_BISHOP) && diagonal && onOtherLine) || ((p & KIND_ROOK) && !diagonal && !onOtherLine))
                return Square(f, r);
        }
    }
    return NONE;
}

// A Black pawn attacks the square from a square that is not on path[0..depth].
bool IsAttackedByBlackPawnOffPath(const uint8_t* board, int file, int rank, const uint8_t* path, int depth)
{
    if (rank >= 7)
        return false;
    for (int pf = file - 1; pf <= file + 1; pf += 2) {
        if (pf < 0 || pf > 7 || board[Square(pf, rank + 1)] != BP)
            continue;
        const uint8_t pawn = Square(pf, rank + 1);
        bool onPath = false;
        for (int i = 0; i <= depth; ++i)
            onPath = onPath || path[i] == pawn;
        if (!onPath)
            return true;
    }
    return false;
}

void BuildNothing(int8_t* ratings, TSquareMoveMap& squareMap)
{
    std::memset(ratings, 0xFF, 64);
    squareMap.clear();
}

} // namespace

TPositionAnalysisRecord::TPositionAnalysisRecord() : m_region{}, m_bProvisional(0)
{
    std::memset(m_chRatings, 0xFF, sizeof(m_chRatings));
    std::memset(m_chRouteResults, 0xFF, sizeof(m_chRouteResults));
    std::memset(m_byRouteSteps, 0xFF, sizeof(m_byRouteSteps));
}

bool TPositionAnalysisCache::TKey::operator<(const TKey& other) const { return CompareBoards(m_board, other.m_board); }

uint8_t FindKeyPieceSquare(const TChessboard& position, const TSeaSnakeSquares& seaSnake)
{
    if (seaSnake.m_bHasList) {
        const int count = seaSnake.m_list.m_byCount < 23 ? seaSnake.m_list.m_byCount : 23;
        for (int i = 0; i < count; ++i) {
            const uint8_t s = seaSnake.m_list.m_bySquares[i];
            if (s < 64 && position.m_board[s] == seaSnake.m_byPiece)
                return s;
        }
        return NONE;
    }
    const uint8_t found = FindFittingNeighbour(position.m_board, seaSnake.m_byFirst, seaSnake.m_byPendulum,
                                               seaSnake.m_byPiece);
    if (found != NONE)
        return found;
    return FindFittingNeighbour(position.m_board, seaSnake.m_byPendulum, seaSnake.m_byFirst, seaSnake.m_byPiece);
}

bool TPositionAnalysisCache::MakeKey(uint8_t* board, const TSeaSnakeSquares& seaSnake, uint8_t a, uint8_t b,
                                     const TChessboard& position)
{
    for (int s = 0; s < 64; ++s)
        if (board[s] == WK) {
            board[s] = EMPTY;
            break;
        }

    if (seaSnake.m_byFirst != NONE) {
        uint8_t square = NONE;
        if (seaSnake.m_byFirst < 64 && position.m_board[seaSnake.m_byFirst] == seaSnake.m_byPiece)
            square = seaSnake.m_byFirst;
        else if (seaSnake.m_byPendulum < 64 && position.m_board[seaSnake.m_byPendulum] == seaSnake.m_byPiece)
            square = seaSnake.m_byPendulum;
        else
            square = FindKeyPieceSquare(position, seaSnake);
        if (square >= 64)
            return false;
        board[square] = EMPTY;
        return true;
    }

    for (uint8_t s : {a, b}) {
        if (s < 64 && IsBlackOfficer(board[s])) {
            board[s] = EMPTY;
            return true;
        }
    }
    for (const auto& [centre, other] : {std::pair{b, a}, std::pair{a, b}}) {
        const uint8_t s = FindFittingNeighbour(board, centre, other, 0);
        if (s != NONE) {
            board[s] = EMPTY;
            return true;
        }
    }
    return false;
}

TPositionAnalysisRecordPtr TPositionAnalysisCache::Find(const TChessboard& position, const TSeaSnakeSquares& seaSnake,
                                                        uint8_t a, uint8_t b)
{
    TKey key;
    std::memcpy(key.m_board, position.m_board, 64);
    MakeKey(key.m_board, seaSnake, a, b, position);

    std::lock_guard<std::recursive_mutex> guard(m_cs);
    const auto it = m_map.find(key);
    if (it == m_map.end())
        return nullptr;
    if (it->second->m_region.Contains(position.WhiteKingSquare()))
        return it->second;
    // The king stands outside the region: the extended analysis replaces the entry; holders of the old record
    // keep it unchanged.
    auto extended = std::make_shared<TPositionAnalysisRecord>(*it->second);
    ExtendPositionAnalysis(position, *extended, seaSnake.m_byApproach);
    it->second = extended;
    return it->second;
}

TPositionAnalysisRecordPtr TPositionAnalysisCache::FindOrBuild(TChessboard& position, TSeaSnakeSquares& seaSnake,
                                                               uint8_t a, uint8_t b, uint8_t builderSelector)
{
    std::lock_guard<std::recursive_mutex> guard(m_cs);
    if (TPositionAnalysisRecordPtr found = Find(position, seaSnake, a, b))
        return found;
    int8_t ratings[64];
    TSquareMoveMap squareMap;
    if (builderSelector == 0)
        BuildWhiteKingSquareMap3(position, seaSnake, ratings, squareMap);
    else if (builderSelector == 1 || builderSelector > 127)
        BuildWhiteKingSquareMap2(position, seaSnake, ratings, squareMap);
    else
        BuildWhiteKingSquareMap1(position, seaSnake, ratings, squareMap);
    if (seaSnake.m_byTurnBack == NONE)
        return nullptr;
    Insert(position, seaSnake, ratings, seaSnake.m_byFirst, seaSnake.m_byPendulum, seaSnake.m_byApproach, squareMap);
    return Find(position, seaSnake, seaSnake.m_byFirst, seaSnake.m_byPendulum);
}

void TPositionAnalysisCache::Insert(const TChessboard& position, const TSeaSnakeSquares& seaSnake,
                                    const int8_t* ratings, uint8_t a, uint8_t b, uint8_t c,
                                    const TSquareMoveMap& squareMap)
{
    StoreRecord(position, seaSnake, ratings, a, b, c, squareMap, true);
}

void TPositionAnalysisCache::Store(const TChessboard& position, const TSeaSnakeSquares& seaSnake,
                                   const int8_t* ratings, uint8_t a, uint8_t b, uint8_t c,
                                   const TSquareMoveMap& squareMap)
{
    StoreRecord(position, seaSnake, ratings, a, b, c, squareMap, false);
}

void TPositionAnalysisCache::StoreRecord(const TChessboard& position, const TSeaSnakeSquares& seaSnake,
                                         const int8_t* ratings, uint8_t a, uint8_t b, uint8_t c,
                                         const TSquareMoveMap& squareMap, bool keepFinal)
{
    TKey key;
    std::memcpy(key.m_board, position.m_board, 64);
    MakeKey(key.m_board, seaSnake, a, b, position);
    if (keepFinal) {
        std::lock_guard<std::recursive_mutex> guard(m_cs);
        const auto it = m_map.find(key);
        if (it != m_map.end() && it->second->m_bProvisional == 0)
            return;
    }
    // Built outside the critical section: two threads may build the same record; the later store wins.
    auto record = std::make_shared<TPositionAnalysisRecord>();
    std::memcpy(record->m_chRatings, ratings, 64);
    record->m_squareMap = squareMap;
    ExtendPositionAnalysis(position, *record, c);
    record->m_bProvisional = position.m_wPliesLeft < 9 ? 1 : 0;

    std::lock_guard<std::recursive_mutex> guard(m_cs);
    m_map[key] = std::move(record);
}

void TPositionAnalysisCache::Clear()
{
    std::lock_guard<std::recursive_mutex> guard(m_cs);
    m_map.clear();
}

size_t TPositionAnalysisCache::Size() const
{
    std::lock_guard<std::recursive_mutex> guard(m_cs);
    return m_map.size();
}

TPositionAnalysisCache& GetPositionAnalysisCache(TChessProblem& problem)
{
    std::lock_guard<std::mutex> guard(CacheCreationMutex());
    if (!problem.m_pPositionAnalysisCache)
        problem.m_pPositionAnalysisCache = std::make_shared<TPositionAnalysisCache>();
    return *problem.m_pPositionAnalysisCache;
}

// ---- The analysis steps ----

void CollectWhiteKingRegion(const TChessboard& position, TSquareList64& list, int file, int rank,
                            const int8_t* ratings, uint8_t* path, int depth)
{
    const uint8_t square = Square(file, rank);
    list.AddUnique(square);
    path[depth] = square;
    for (int df = -1; df <= 1; ++df) {
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = file + df, r = rank + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r) || list.Contains(Square(f, r)))
                continue;
            const int8_t rating = ratings[Square(f, r)];
            if (rating > 0 || (rating == -1 && !IsAttackedByBlackPawnOffPath(position.m_board, f, r, path, depth)))
                CollectWhiteKingRegion(position, list, f, r, ratings, path, depth + 1);
        }
    }
}

void MarkTriangleSquares(TPositionAnalysisRecord& record)
{
    int8_t* ratings = record.m_chRatings;
    const int8_t* routes = record.m_chRouteResults;
    for (int sf = 0; sf < 8; ++sf) {
        for (int sr = 0; sr < 8; ++sr) {
            const uint8_t s = Square(sf, sr);
            if (ratings[s] <= 0)
                continue;
            for (int df = -1; df <= 1; ++df) {
                for (int dr = -1; dr <= 1; ++dr) {
                    const int nf = sf + df, nr = sr + dr;
                    if ((df == 0 && dr == 0) || !IsOnBoard(nf, nr) || ratings[Square(nf, nr)] != 1)
                        continue;
                    // Candidates for the third square, in order.
                    int candidates[4][2];
                    int count = 0;
                    auto add = [&](int f, int r) {
                        candidates[count][0] = f;
                        candidates[count][1] = r;
                        ++count;
                    };
                    if (df == 0) {
                        if (sf > 0)
                            add(sf - 1, sr), add(sf - 1, nr);
                        if (sf < 7)
                            add(sf + 1, sr), add(sf + 1, nr);
                    } else if (dr == 0) {
                        if (sr > 0)
                            add(sf, sr - 1), add(nf, sr - 1);
                        if (sr < 7)
                            add(sf, sr + 1), add(nf, sr + 1);
                    } else {
                        add(sf, nr), add(nf, sr);
                    }
                    uint8_t c = NONE;
                    for (int i = 0; i < count && c == NONE; ++i)
                        if (ratings[Square(candidates[i][0], candidates[i][1])] > 0)
                            c = Square(candidates[i][0], candidates[i][1]);
                    if (c == NONE)
                        continue;
                    const uint8_t triangle[3] = {s, Square(nf, nr), c};
                    int8_t least = routes[triangle[0]];
                    for (uint8_t t : triangle)
                        least = routes[t] < least ? routes[t] : least;
                    const bool allEqual = routes[triangle[0]] == least && routes[triangle[1]] == least &&
                                          routes[triangle[2]] == least;
                    for (uint8_t t : triangle)
                        if (allEqual || routes[t] > least)
                            ratings[t] = TRIANGLE_RATING;
                }
            }
        }
    }
}

void ExtendPositionAnalysis(const TChessboard& position, TPositionAnalysisRecord& record, uint8_t target)
{
    TSquareList64 found{};
    uint8_t path[64];
    if (IsOnBoard(position.m_byWhiteKingFile, position.m_byWhiteKingRank))
        CollectWhiteKingRegion(position, found, position.m_byWhiteKingFile, position.m_byWhiteKingRank,
                           record.m_chRatings, path, 0);
    TSquareList64::Union(record.m_region, found);

    const bool targetValid = target < 64;
    for (int i = 0; i < found.m_byCount; ++i) {
        const uint8_t s = found.m_bySquares[i];
        uint8_t next = NONE;
        const int8_t r = targetValid ? RateKingRoute(position, FileOf(s), RankOf(s), FileOf(target), RankOf(target),
                                                     record.m_chRatings, record.m_squareMap, &next)
                                     : -1;
        record.m_chRouteResults[s] = r;
        if (r > 0)
            record.m_byRouteSteps[s] = r == 1 ? target : next;
    }
    MarkTriangleSquares(record);
}

namespace {

TPositionAnalysisSteps InstalledSteps;

} // namespace

void InstallPositionAnalysisSteps(const TPositionAnalysisSteps& steps) { InstalledSteps = steps; }

// Without the heuristics' search the route is known only at the target itself.
int8_t RateKingRoute(const TChessboard& position, int fromFile, int fromRank, int targetFile, int targetRank,
                     const int8_t* ratings, const TSquareMoveMap& squareMap, uint8_t* next)
{
    if (InstalledSteps.m_pfnRateKingRoute != nullptr)
        return InstalledSteps.m_pfnRateKingRoute(position, fromFile, fromRank, targetFile, targetRank, ratings,
                                                 squareMap, next);
    if (fromFile == targetFile && fromRank == targetRank)
        return 1;
    return -1; // also the answer while a stop or pause is pending
}

// Without the heuristics' builders every square is left unrated (-1, as a test that ran out of time) and the
// sea-snake record as it was.
void BuildWhiteKingSquareMap1(TChessboard& position, TSeaSnakeSquares& seaSnake, int8_t* ratings,
                              TSquareMoveMap& squareMap)
{
    if (InstalledSteps.m_pfnBuildSquareMap[0] != nullptr)
        return InstalledSteps.m_pfnBuildSquareMap[0](position, seaSnake, ratings, squareMap);
    BuildNothing(ratings, squareMap);
}
void BuildWhiteKingSquareMap2(TChessboard& position, TSeaSnakeSquares& seaSnake, int8_t* ratings,
                              TSquareMoveMap& squareMap)
{
    if (InstalledSteps.m_pfnBuildSquareMap[1] != nullptr)
        return InstalledSteps.m_pfnBuildSquareMap[1](position, seaSnake, ratings, squareMap);
    BuildNothing(ratings, squareMap);
}
void BuildWhiteKingSquareMap3(TChessboard& position, TSeaSnakeSquares& seaSnake, int8_t* ratings,
                              TSquareMoveMap& squareMap)
{
    if (InstalledSteps.m_pfnBuildSquareMap[2] != nullptr)
        return InstalledSteps.m_pfnBuildSquareMap[2](position, seaSnake, ratings, squareMap);
    BuildNothing(ratings, squareMap);
}
