// The square maps of the sea-snake heuristic: the per-square king tests run over the board, the result kept in
// the problem's position analysis cache, the turn-back square found by a walk over it; the approach square and
// the march analysis that ties them together.
#include <chrono>
#include <cstring>
#include <map>

#include "core/problem/chess_problem.h"
#include "core/rules/board_lines.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/sea_snake.h"

namespace {

using board_lines::KingDistance;

constexpr uint8_t NONE = 255;

void Mark(int8_t* map, uint8_t square, int8_t value)
{
    if (square < 64)
        map[square] = value;
}

// Calls visit(n) for each neighbour n on the board of the two pendulum squares (those that are squares), second
// first, files outer and ranks inner, until visit answers true; that square, or 255.
template <class Visit>
uint8_t FindAroundPendulumSquares(uint8_t second, uint8_t first, Visit visit)
{
    for (uint8_t k : {second, first}) {
        if (k >= 64)
            continue;
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int nf = FileOf(k) + df, nr = RankOf(k) + dr;
                if ((df != 0 || dr != 0) && IsOnBoard(nf, nr) && visit(k, Square(nf, nr)))
                    return Square(nf, nr);
            }
    }
    return NONE;
}

bool ReachesOver(const TChessboard& p, uint8_t from, uint8_t to, const int8_t* map)
{
    uint8_t route[64];
    return FindKingPath(p, FileOf(from), RankOf(from), FileOf(to), RankOf(to), map, route, 0, NONE) >= 0;
}

// The second pendulum square: a square the Black line piece on the pendulum square can go to safely.
uint8_t FindSecondPendulumSquare(TChessboard& p, uint8_t square)
{
    return square < 64 ? FindSafeSquareForBlackLinePiece(p, square, nullptr, TSquareList{}) : NONE;
}

// The pendulum piece moved between the two squares for a test (the moved-piece list follows it under
// SH_DONTLETFIGUREUNBLOCK); put back when the guard ends.
class TPendulumShift {
public:
    TPendulumShift(TChessboard& p, uint8_t from, uint8_t to) : m_p(p), m_from(from), m_to(to)
    {
        m_code = p.m_board[from];
        m_target = p.m_board[to];
        p.m_board[to] = m_code;
        p.m_board[from] = EMPTY;
        if ((p.m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) != 0)
            for (uint8_t& s : p.m_byMovedBlackPieces)
                if (s == from) {
                    s = to;
                    m_listed = &s;
                    break;
                }
    }
    ~TPendulumShift()
    {
        m_p.m_board[m_from] = m_code;
        m_p.m_board[m_to] = m_target;
        if (m_listed != nullptr)
            *m_listed = m_from;
    }
    TPendulumShift(const TPendulumShift&) = delete;
    TPendulumShift& operator=(const TPendulumShift&) = delete;

private:
    TChessboard& m_p;
    uint8_t m_from, m_to, m_code = EMPTY, m_target = EMPTY;
    uint8_t* m_listed = nullptr;
};

} // namespace

template <int Instance>
void BuildWhiteKingSquareMapBySearch(TChessboard& position, TSeaSnakeSquares& squares, int8_t* ratings,
                                     TSquareMoveMap& squareMap)
{
    squareMap.clear();
    std::memset(ratings, 0xFF, 64);
    const uint8_t approach = squares.m_byApproach;
    Mark(ratings, approach, 1);
    Mark(ratings, squares.m_byFirst, 0);
    Mark(ratings, squares.m_byPendulum, 0);
    if (position.m_pSearchContext == nullptr)
        return;

    // Not yet complete: the thread's sea-snake lists are not kept in the search context yet; the tests run with
    // empty lists, and no tracked pieces are marked.
    TSeaSnakeData data{};
    data.m_record.m_squares = squares;
    std::map<uint8_t, TSquareList> pending;
    for (int f = 0; f < 8; ++f) {
        for (int r = 0; r < 8; ++r) {
            const uint8_t s = Square(f, r);
            if (s == approach || s == squares.m_byFirst || s == squares.m_byPendulum)
                continue;
            TSquareList kings{};
            uint8_t pawnFlag = 0;
            const uint8_t result = TestWhiteKingOnSquare<Instance>(position, f, r, data, &kings, &pawnFlag);
            ratings[s] = static_cast<int8_t>(result);
            if (result == 1 && kings.m_byCount > 0) {
                pending[s] = kings;
                ratings[s] = 0;
            } else if (result != 1 && pawnFlag != 0) {
                ratings[s] = -1;
            }
        }
    }
    // Squares won only by king moves count once a listed destination reaches the approach square.
    for (bool accepted = true; accepted;) {
        accepted = false;
        for (auto it = pending.begin(); it != pending.end() && !accepted; ++it) {
            for (int i = 0; i < it->second.m_byCount && !accepted; ++i)
                accepted = approach >= 64 || ReachesOver(position, it->second.m_bySquares[i], approach, ratings);
            if (accepted) {
                ratings[it->first] = 1;
                pending.erase(it);
            }
        }
    }

    TPositionAnalysisRecordPtr stored;
    TPositionAnalysisRecord local;
    const TPositionAnalysisRecord* record = nullptr;
    if (position.m_pProblem != nullptr) {
        TPositionAnalysisCache& cache = GetPositionAnalysisCache(*position.m_pProblem);
        cache.Store(position, squares, ratings, squares.m_byFirst, squares.m_byPendulum, approach, squareMap);
        stored = cache.Find(position, squares, squares.m_byFirst, squares.m_byPendulum);
        record = stored.get();
    } else {
        std::memcpy(local.m_chRatings, ratings, 64);
        ExtendPositionAnalysis(position, local, approach);
        record = &local;
    }
    if (record == nullptr || approach >= 64) {
        squares.m_byTurnBack = NONE;
        return;
    }
    const int limit = position.m_wPliesLeft / 2 + 1 < 32 ? position.m_wPliesLeft / 2 + 1 : 32;
    for (int depth = 1; depth < limit; ++depth) {
        const auto start = std::chrono::steady_clock::now();
        squares.m_byTurnBack = FindKingWalkStep(position, depth, approach, *record, TSquareList64{}, approach, nullptr);
        const auto spent = std::chrono::steady_clock::now() - start;
        if (squares.m_byTurnBack != NONE || (depth >= 16 && spent >= std::chrono::milliseconds(500)))
            break;
    }
}

int8_t RateKingRouteBySearch(const TChessboard& position, int fromFile, int fromRank, int toFile, int toRank,
                             const int8_t* ratings, const TSquareMoveMap&, uint8_t* next)
{
    TChessboard copy = position;
    uint8_t route[64];
    const int8_t length = FindShortestKingRoute(copy, fromFile, fromRank, toFile, toRank, ratings, route);
    if (length > 1 && next != nullptr)
        *next = route[1];
    return length;
}

void InstallSeaSnakeAnalysisSteps()
{
    TPositionAnalysisSteps steps;
    steps.m_pfnRateKingRoute = RateKingRouteBySearch;
    steps.m_pfnBuildSquareMap[0] = BuildWhiteKingSquareMapBySearch<1>;
    steps.m_pfnBuildSquareMap[1] = BuildWhiteKingSquareMapBySearch<2>;
    steps.m_pfnBuildSquareMap[2] = BuildWhiteKingSquareMapBySearch<3>;
    InstallPositionAnalysisSteps(steps);
}

uint8_t FindApproachSquare(TChessboard& p, uint8_t second, uint8_t first, const TSeaSnakeRecord& record)
{
    if (p.m_pSearchContext == nullptr)
        return NONE;
    TSeaSnakeData data{};
    data.m_record = record;
    const uint8_t piece = record.m_squares.m_byPiece;
    int8_t map[64];
    for (int f = 0; f < 8; ++f)
        for (int r = 0; r < 8; ++r) {
            TSquareList scratch{};
            map[Square(f, r)] = !p.IsSquareAttackedByBlack(f, r)
                                        && TestWhiteKingOnSquare<1>(p, f, r, data, &scratch, nullptr) != 0
                                    ? 1
                                    : 0;
        }
    Mark(map, second, 0);
    Mark(map, first, 0);
    const bool onSecond = second < 64 && p.m_board[second] == piece;
    const bool onFirst = first < 64 && p.m_board[first] == piece;

    uint8_t best = NONE;
    FindAroundPendulumSquares(second, first, [&](uint8_t k, uint8_t n) {
        const int nf = FileOf(n), nr = RankOf(n);
        const uint8_t code = p.m_board[n];
        if ((code & WHITE) && code != WK)
            return false;
        if (p.IsSquareAttackedByBlack(nf, nr)) {
            if ((onSecond && n == first) || (onFirst && n == second))
                return false;
            if (second < 64 && first < 64 && (onSecond || onFirst)) {
                TPendulumShift shift(p, onSecond ? second : first, onSecond ? first : second);
                if (p.IsSquareAttackedByBlack(nf, nr))
                    return false;
            }
            if (code == EMPTY || code == WK || code == BP) {
                TSquareList scratch{};
                if (onSecond && first < 64) {
                    TPendulumShift shift(p, second, first);
                    map[n] = static_cast<int8_t>(AnalyseWhiteKingOnSquare<1>(p, nf, nr, data, &scratch));
                } else {
                    map[n] = static_cast<int8_t>(AnalyseWhiteKingOnSquare<1>(p, nf, nr, data, &scratch));
                }
            }
        }
        bool neighbourGood = false;
        for (int ef = -1; ef <= 1; ++ef)
            for (int er = -1; er <= 1; ++er)
                if ((ef != 0 || er != 0) && IsOnBoard(nf + ef, nr + er) && map[Square(nf + ef, nr + er)] != 0)
                    neighbourGood = true;
        if (!neighbourGood || !ReachesOver(p, p.WhiteKingSquare(), n, map))
            return false;
        uint8_t attacker = NONE;
        bool held;
        if (second < 64 && p.m_board[second] != EMPTY) {
            TemporaryPieceRemoval lifted(p, second);
            held = !p.FindBlackAttackerKingFirstPinMarked(FileOf(k), RankOf(k), &attacker) || attacker == n;
        } else {
            held = !p.FindBlackAttackerKingFirstPinMarked(FileOf(k), RankOf(k), &attacker) || attacker == n;
        }
        const uint8_t kf = p.m_byWhiteKingFile, kr = p.m_byWhiteKingRank;
        if (held && (best == NONE || KingDistance(nf, nr, kf, kr) < KingDistance(FileOf(best), RankOf(best), kf, kr)))
            best = n;
        return false;
    });
    if (best != NONE)
        return best;
    const uint8_t standing = second < 64 && p.m_board[second] != EMPTY ? second : first;
    if (standing < 64 && p.m_board[standing] == BN)
        return NONE;
    uint8_t found = NONE;
    FindAroundPendulumSquares(second, first, [&](uint8_t, uint8_t n) {
        const int nf = FileOf(n), nr = RankOf(n);
        if (!(p.m_board[n] & BLACK) || KingDistance(nf, nr, p.m_byBlackKingFile, p.m_byBlackKingRank) != 1
            || !p.IsSquareAttackedByWhite(nf, nr))
            return false;
        for (int ef = -1; ef <= 1 && found == NONE; ++ef)
            for (int er = -1; er <= 1 && found == NONE; ++er) {
                const int sf = nf + ef, sr = nr + er;
                if ((ef == 0 && er == 0) || !IsOnBoard(sf, sr))
                    continue;
                const uint8_t s = Square(sf, sr);
                if ((p.m_board[s] != EMPTY && p.m_board[s] != WK) || p.IsSquareAttackedByBlack(sf, sr))
                    continue;
                if (s == p.WhiteKingSquare() || ReachesOver(p, p.WhiteKingSquare(), s, map))
                    found = s;
            }
        return found != NONE;
    });
    return found;
}

TWhiteKingSquareMap AnalyseWhiteKingMarch(TChessboard& p, TSeaSnakeRecord& record, const TSquareList& squares)
{
    TWhiteKingSquareMap result;
    std::memset(result.m_chMap, 254, sizeof result.m_chMap);
    std::memset(result.m_byRoute, NONE, sizeof result.m_byRoute);
    result.m_byRouteLength = 0;
    const int count = squares.m_byCount < 8 ? squares.m_byCount : 8;
    std::memcpy(result.m_bySquares, squares.m_bySquares, static_cast<size_t>(count));
    result.m_bySquareCount = static_cast<uint8_t>(count);

    TSeaSnakeSquares& s = record.m_squares;
    const uint8_t enteredSecond = s.m_byFirst;
    if (s.m_byPendulum == NONE)
        s.m_byPendulum = FindSecondPendulumSquare(p, s.m_byFirst);
    uint8_t approach = FindApproachSquare(p, s.m_byFirst, s.m_byPendulum, record);
    if (approach == NONE)
        approach = FindApproachSquareNextToWeakBlackPiece(p);
    if (approach == NONE)
        approach = FindApproachSquareForKeyPieceCapture(p, record);
    s.m_byApproach = approach;
    if (approach == NONE) {
        s.m_byFirst = NONE;
        return result;
    }
    auto near = [](uint8_t a, uint8_t b) {
        return a < 64 && b < 64 ? KingDistance(FileOf(a), RankOf(a), FileOf(b), RankOf(b)) : 99;
    };
    if (near(approach, s.m_byFirst) <= 1)
        std::swap(s.m_byFirst, s.m_byPendulum);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (near(s.m_byPendulum, approach) != 1)
            break;
        uint8_t attackers[40];
        const uint8_t n = p.CollectBlackAttackersWithKingPinMarkedXRay(FileOf(s.m_byPendulum), RankOf(s.m_byPendulum),
                                                                        attackers);
        int left = 0;
        uint8_t only = NONE;
        for (int i = 0; i < n; ++i)
            if (attackers[i] != approach) {
                ++left;
                only = attackers[i];
            }
        if (left == 0 || (left == 1 && only == enteredSecond))
            break;
        if (attempt == 1) {
            s.m_byFirst = NONE;
            return result;
        }
        std::swap(s.m_byFirst, s.m_byPendulum);
    }

    TSquareMoveMap squareMap;
    BuildWhiteKingSquareMapBySearch<1>(p, s, result.m_chMap, squareMap);
    result.m_bySquareCount = static_cast<uint8_t>(count);
    if (s.m_byApproach == NONE || s.m_byTurnBack == NONE)
        return result;
    const int8_t length = FindKingPath(p, FileOf(s.m_byTurnBack), RankOf(s.m_byTurnBack), FileOf(s.m_byApproach),
                                       RankOf(s.m_byApproach), result.m_chMap, result.m_byRoute, 0, NONE);
    result.m_byRouteLength = static_cast<uint8_t>(length);
    return result;
}

template void BuildWhiteKingSquareMapBySearch<1>(TChessboard&, TSeaSnakeSquares&, int8_t*, TSquareMoveMap&);
template void BuildWhiteKingSquareMapBySearch<2>(TChessboard&, TSeaSnakeSquares&, int8_t*, TSquareMoveMap&);
template void BuildWhiteKingSquareMapBySearch<3>(TChessboard&, TSeaSnakeSquares&, int8_t*, TSquareMoveMap&);
