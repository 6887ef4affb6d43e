// The sea-snake move ordering: scores that send the White king's manoeuvre toward the approach square first, in
// the full form (pendulum square 1 free of Black attacks) and the guarded form.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "heuristics/sea_snake.h"

namespace {

constexpr uint8_t NONE = 255;

int Chebyshev(uint8_t a, uint8_t b) { return board_lines::KingDistance(FileOf(a), RankOf(a), FileOf(b), RankOf(b)); }

// The king distance between two squares; 0 when either is unset.
int Distance(uint8_t a, uint8_t b) { return a < 64 && b < 64 ? Chebyshev(a, b) : 0; }

// The side square: a usable square next to the White king as far from the approach square as the goal square.
uint8_t FindSideSquare(const TChessboard& p, uint8_t target, uint8_t approach, uint8_t goal, const int8_t* map)
{
    const uint8_t king = p.WhiteKingSquare();
    if (goal >= 64 || approach >= 64 || target >= 64 || target == approach || Chebyshev(goal, target) != 1
        || Chebyshev(king, target) != 2)
        return NONE;
    const int tf = FileOf(target), tr = RankOf(target);
    int lastFile = -1, lastRank = -1;
    for (int f = std::max(0, tf - 1); f <= std::min(7, tf + 1); ++f) {
        for (int r = std::max(0, tr - 1); r <= std::min(7, tr + 1); ++r) {
            const uint8_t s = Square(f, r);
            if (map[s] >= 1 && s != target && s != goal) {
                lastFile = f;
                lastRank = r;
                break;
            }
        }
    }
    if (lastFile < 0)
        return NONE;
    const int want = Chebyshev(goal, approach);
    for (int f = std::max(0, std::min(lastFile, tf) - 1); f <= std::min(7, std::max(lastFile, tf) + 1); ++f) {
        for (int r = std::max(0, std::min(lastRank, tr) - 1); r <= std::min(7, std::max(lastRank, tr) + 1); ++r) {
            const uint8_t s = Square(f, r);
            if (map[s] > 0 && Chebyshev(s, king) == 1 && s != goal && Chebyshev(s, approach) == want)
                return s;
        }
    }
    return NONE;
}

// The captured pawn stands diagonally above the approach square.
bool IsBesideApproachAbove(uint8_t approach, uint8_t square)
{
    if (approach >= 64)
        return false;
    return (FileOf(approach) != 0 && approach + 7 == square) || (FileOf(approach) != 7 && approach + 9 == square);
}

int8_t Clamp(int score) { return static_cast<int8_t>(std::clamp(score, -128, 127)); }

// The arguments shared by both forms.
struct TOrderArgs {
    uint8_t target, approach, goal, pendulum;
    const int8_t* map;
    uint32_t flags;
};

// The king move's scan of the Black pawns around its target square: the score it gives, or `score` unchanged.
template <bool Guarded>
int ScanPawnsAroundKingMove(TChessboard& p, TSeaSnakeData& data, const TMove& move, const TOrderArgs& a, int score)
{
    const int tf = FileOf(move.to), tr = RankOf(move.to);
    int nearest = -1;
    for (int f = std::max(0, tf - 5); f <= std::min(7, tf + 5); ++f) {
        for (int r = std::max(0, tr - 5); r <= std::min(7, tr + 5); ++r) {
            const uint8_t s = Square(f, r);
            if (s == move.to || p.m_board[s] != BP || a.map[s] <= 0 || !CanBlackPawnStepDown(p, s))
                continue;
            if (HasBlackPawnHighAbove(p, s) && CanWhiteKingBeCaughtOnAnOskavell(p, data, f, r))
                continue;
            if (Chebyshev(s, move.to) > 1) {
                const uint8_t d = GetKingRouteDistance(p, tf, tr, f, r, a.map);
                if (d == NONE)
                    continue;
                if (!Guarded) {
                    if (d >= GetKingRouteDistance(p, FileOf(move.from), RankOf(move.from), f, r, a.map))
                        continue;
                    if (r >= 2 && p.m_board[s - 8] == EMPTY && p.m_pProblem != nullptr) {
                        TChessboard pushed = p;
                        pushed.m_board[s] = EMPTY;
                        pushed.m_board[s - 8] = BP;
                        const TSeaSnakeSquares& keys = data.m_record.m_squares;
                        const TPositionAnalysisRecordPtr entry = GetPositionAnalysisCache(*p.m_pProblem)
                                                                     .Find(pushed, keys, keys.m_byFirst,
                                                                           keys.m_byPendulum);
                        if (entry != nullptr && entry->m_chRatings[s - 8] >= 1
                            && !CanWhiteKingBeCaughtOnAnOskavell(pushed, data, f, r - 1))
                            return -128;
                    }
                }
                nearest = nearest < 0 ? d : std::min<int>(nearest, d);
            } else if (p.m_pSearchContext != nullptr) {
                TChessboard& after = CopyToChildSlot(p);
                TMove made = move;
                if (after.MakeWhiteMove(&made) != 0 && IsKingSquareSafeFromPendulum(after, data, f, r))
                    return Guarded ? -126 : -125;
            }
        }
    }
    return nearest < 0 ? score : nearest - (Guarded ? 127 : 126);
}

// The pawn tests of a king move onto the goal or the side square (full form): the move is strongly preferred.
bool PassesPawnTests(TChessboard& p, TSeaSnakeData& data, const TMove& move, const TOrderArgs& a, int d1,
                     const TPawnApproach& pawn, int longest)
{
    if (pawn.m_bySquare >= 64)
        return true;
    const uint8_t q = pawn.m_bySquare;
    const uint8_t via = GetRouteLengthViaPawnSquare(p, data, move.from, q, a.target);
    const int s = via == NONE ? 127 : d1 + via;
    const int w = 2 * longest + d1 + 1;
    const bool held = RankOf(q) <= 2
                      || (RankOf(q) >= 3 && p.m_board[q - 16] == BP && p.m_board[q - 24] != EMPTY);
    if ((held ? s : s - 2) >= w)
        return true;
    uint8_t route[64];
    const int8_t length = FindKingPath(p, FileOf(move.to), RankOf(move.to), FileOf(q), RankOf(q), a.map, route, 0,
                                       NONE);
    return (length > 0 ? length : 127) - 1 < pawn.m_byDistance;
}

template <bool Guarded>
uint8_t OrderSeaSnake(TChessboard& p, TSeaSnakeData& data, uint8_t count, TMove* moves, const TOrderArgs& a)
{
    const uint8_t side = FindSideSquare(p, a.target, a.approach, a.goal, a.map);
    TPawnApproach pawn;
    int longest = 127;
    if (!Guarded) {
        pawn = FindBlackPawnToApproach(p, data, p.m_byWhiteKingFile, p.m_byWhiteKingRank);
        if (a.target < 64)
            longest = static_cast<int8_t>(LongestKingRouteAfterBlackPawnPush(p, data, a.target));
    }
    const int pawnMoveScore = Guarded ? -128 : -127;
    const TChessboard* whiteMove = p.m_pParent;
    const TChessboard* earlierWhiteMove =
        whiteMove != nullptr && whiteMove->m_pParent != nullptr ? whiteMove->m_pParent->m_pParent : nullptr;
    const bool twoKingMoves = whiteMove != nullptr && earlierWhiteMove != nullptr
                              && whiteMove->m_lastMove.to < 64 && earlierWhiteMove->m_lastMove.to < 64
                              && whiteMove->m_board[whiteMove->m_lastMove.to] == WK
                              && earlierWhiteMove->m_board[earlierWhiteMove->m_lastMove.to] == WK;
    bool captureMarked = false;
    for (int i = 0; i < count; ++i) {
        TMove& m = moves[i];
        const uint8_t piece = p.m_board[m.from];
        const bool king = piece == WK;
        const bool onGoal = m.to == a.goal || m.to == side;
        uint8_t captured = p.m_board[m.to];
        if (piece == WP && captured == EMPTY && FileOf(m.from) != FileOf(m.to))
            captured = BP;
        int score = Distance(m.to, a.approach) + 8 * Distance(m.to, a.target);
        bool done = false;
        if (a.map[m.to] >= 1) {
            score -= 20;
            if (onGoal && (king || Guarded)) {
                const int d1 = Distance(m.to, a.pendulum);
                const bool close = d1 < 2 || (d1 == 2 && Distance(m.to, a.target) < 2);
                if (Guarded && close) {
                    score = -128;
                    done = true;
                } else if (!Guarded && close && PassesPawnTests(p, data, m, a, d1, pawn, longest)) {
                    score = -127;
                    done = true;
                } else {
                    score -= 70;
                }
            }
        }
        bool scan = king;
        if (!done && captured != EMPTY && (captured & BLACK)) {
            const TSeaSnakeSquares& s = data.m_record.m_squares;
            if (captured != BP) {
                if (m.to == s.m_byFirst || m.to == s.m_byPendulum)
                    score -= onGoal ? 10 : 80;
            } else if ((a.flags & 0x1000) && !IsBesideApproachAbove(a.approach, m.to)) {
                // Counted as a quiet move.
            } else if (king) {
                if (a.map[m.to] != 0 && (CanBlackPawnStepDown(p, m.to) || IsBesideApproachAbove(a.approach, m.to))) {
                    score = pawnMoveScore;
                    done = true;
                }
            } else {
                captureMarked = true;
                score = 127;
            }
        }
        if (!done && !king) {
            if ((piece & KIND_MASK) == KIND_PAWN)
                score = pawnMoveScore;
            else if ((whiteMove != nullptr && whiteMove->m_lastMove.to == m.from) || twoKingMoves)
                score = Guarded ? -125 : -124;
            scan = false;
        }
        if (!done && scan && a.map[m.to] > 0 && score != -127)
            score = ScanPawnsAroundKingMove<Guarded>(p, data, m, a, score);
        m.extra = Clamp(score);
    }
    if (captureMarked) {
        int lowest = 127;
        for (int i = 0; i < count; ++i)
            lowest = std::min<int>(lowest, moves[i].extra);
        for (int i = 0; i < count; ++i)
            if (p.m_board[moves[i].to] == BP && p.m_board[moves[i].from] != WK)
                moves[i].extra = Clamp(lowest - 1);
    }
    const auto byScore = [](const TMove& x, const TMove& y) { return CompareMoveScores(x, y) < 0; };
    std::stable_sort(moves, moves + count, byScore);
    if (count < 2 || moves[0].extra != moves[1].extra || p.m_pSearchContext == nullptr)
        return count;
    int group = 1;
    while (group < count && moves[group].extra == moves[0].extra)
        ++group;
    for (int i = 0; i < group; ++i) {
        TChessboard& after = CopyToChildSlot(p);
        TMove made = moves[i];
        if (after.MakeWhiteMove(&made) != 0 && BlackHasLegalMove(after))
            moves[i].extra = Clamp(moves[i].extra + 1);
    }
    std::stable_sort(moves, moves + group, byScore);
    return count;
}

} // namespace

uint8_t OrderSeaSnakeMoves(TChessboard& position, TSeaSnakeData& data, uint8_t count, TMove* moves, uint8_t target,
                           uint8_t approach, uint8_t goal, const int8_t* map, uint8_t pendulum, uint32_t flags)
{
    return OrderSeaSnake<false>(position, data, count, moves, {target, approach, goal, pendulum, map, flags});
}

uint8_t OrderSeaSnakeMovesGuarded(TChessboard& position, TSeaSnakeData& data, uint8_t count, TMove* moves,
                                  uint8_t target, uint8_t approach, uint8_t goal, const int8_t* map, uint8_t pendulum,
                                  uint32_t flags)
{
    return OrderSeaSnake<true>(position, data, count, moves, {target, approach, goal, pendulum, map, flags});
}
