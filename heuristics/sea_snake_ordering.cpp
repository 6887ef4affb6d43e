// King-confinement tests of the sea-snake move ordering: pendulum square 1 free of attacks, a square on which a
// Black pawn's step traps the White king, the pendulum piece's swing against the king, the check case.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/node_filter_helpers.h"
#include "heuristics/sea_snake.h"
#include "search/leaf_mate_tests.h"
#include "search/mate_in_two.h"
#include "search/quicker_mate.h"

namespace {

constexpr uint8_t NONE = 255;

// The pendulum piece's square (pendulum square 2, 1, or by its list); 255 when not found.
uint8_t LocatePendulumPiece(const TChessboard& p, const TSeaSnakeSquares& s)
{
    if (static_cast<int8_t>(s.m_byFirst) < 0)
        return NONE;
    if (s.m_byFirst < 64 && p.m_board[s.m_byFirst] == s.m_byPiece)
        return s.m_byFirst;
    if (s.m_byPendulum < 64 && p.m_board[s.m_byPendulum] == s.m_byPiece)
        return s.m_byPendulum;
    return FindKeyPieceSquare(p, s);
}

// Under SH_SEASNAKE, a Black officer that is the pendulum piece on one of its squares is taken off (its counter
// lowered): its square, 255 when nothing was lifted.
uint8_t LiftPendulumPiece(TChessboard& p, const TSeaSnakeSquares& s)
{
    if (!(p.m_dwSpecialHeuristics & SH_SEASNAKE) || !(s.m_byPiece & BLACK)
        || (s.m_byPiece & KIND_MASK) < KIND_BISHOP)
        return NONE;
    for (uint8_t square : {s.m_byFirst, s.m_byPendulum}) {
        if (square < 64 && p.m_board[square] == s.m_byPiece) {
            p.m_board[square] = EMPTY;
            const int index = PieceCountIndex(s.m_byPiece);
            if (index >= 0 && p.m_byPieceCount[index] > 0)
                --p.m_byPieceCount[index];
            return square;
        }
    }
    return NONE;
}

} // namespace

bool IsPendulumSquare1Unattacked(TChessboard& p, const TSeaSnakeData& data)
{
    const TSeaSnakeSquares& s = data.m_record.m_squares;
    const uint8_t first = s.m_byPendulum;
    if (first >= 64)
        return false;
    const uint8_t at = LocatePendulumPiece(p, s);
    if (at == NONE || at == first)
        return !p.IsSquareAttackedByBlack(FileOf(first), RankOf(first));
    TemporaryPieceRemoval lifted(p, at);
    return !p.IsSquareAttackedByBlack(FileOf(first), RankOf(first));
}

bool CanWhiteKingBeCaughtOnAnOskavell(TChessboard& position, const TSeaSnakeData& data, int file, int rank)
{
    const uint8_t square = Square(file, rank);
    // A square holding anything but a Black pawn is no square for the king; the answer is false (not an error
    // that would end the solve).
    const uint8_t there = position.m_board[square];
    if ((there != EMPTY && there != BP) || position.m_pSearchContext == nullptr)
        return false;
    const TChessboard saved = position;
    TChessboard& p = position;
    const TSeaSnakeSquares& s = data.m_record.m_squares;
    LiftPendulumPiece(p, s);
    p.m_dwSpecialHeuristics &= ~SH_DONTLETFIGUREUNBLOCK;
    p.m_dwHeurParams = p.ComputeHeurParams();
    if (p.m_board[square] == BP && p.m_byPieceCount[PC_BLACK_PAWNS] > 0)
        --p.m_byPieceCount[PC_BLACK_PAWNS];
    p.m_board[p.WhiteKingSquare()] = EMPTY;
    p.m_board[square] = WK;
    p.m_byWhiteKingFile = static_cast<int8_t>(file);
    p.m_byWhiteKingRank = static_cast<int8_t>(rank);
    bool caught = p.IsSquareAttackedByBlack(file, rank);
    for (int r = rank + 1; r <= 6 && !caught; ++r) {
        if (p.m_board[Square(file, r)] != BP || p.m_board[Square(file, r - 1)] != EMPTY)
            continue;
        TMove steps[2] = {MakeMove(Square(file, r), Square(file, r - 1), 0), {}};
        int count = 1;
        if (r == 6 && p.m_board[Square(file, 4)] == EMPTY)
            steps[count++] = MakeMove(Square(file, 6), Square(file, 4), 0);
        for (int i = 0; i < count && !caught; ++i) {
            TChessboard* base = PositionWithSideToMove<false>(p);
            if (base == nullptr)
                break;
            TChessboard& after = CopyToChildSlot(*base);
            TMove step = steps[i];
            if (after.MakeBlackMove(&step, false) == 0 || after.m_pProblem == nullptr || s.m_byApproach >= 64)
                continue;
            TSeaSnakeSquares keys = s;
            const TPositionAnalysisRecordPtr entry = GetPositionAnalysisCache(*after.m_pProblem)
                                                         .FindOrBuild(after, keys, s.m_byFirst, s.m_byPendulum,
                                                                      data.m_lists.m_byAnalysisKind);
            uint8_t route[64];
            caught = entry != nullptr
                     && FindKingPath(after, file, rank, FileOf(s.m_byApproach), RankOf(s.m_byApproach),
                                     entry->m_chRatings, route, 0, NONE) < 0;
        }
    }
    position = saved;
    return caught;
}

bool IsKingSquareSafeFromPendulum(TChessboard& p, const TSeaSnakeData& data, int file, int rank)
{
    const TSeaSnakeSquares& s = data.m_record.m_squares;
    const uint8_t at = LocatePendulumPiece(p, s);
    if (at == NONE || !(p.m_board[at] & BLACK) || (at != s.m_byFirst && at != s.m_byPendulum)
        || p.m_pSearchContext == nullptr)
        return true;
    const uint8_t other = at == s.m_byFirst ? s.m_byPendulum : s.m_byFirst;
    if (other >= 64 || (p.m_board[other] & BLACK))
        return true;
    const int df = FileOf(other) - FileOf(at), dr = RankOf(other) - RankOf(at);
    const bool line = df == 0 || dr == 0 || std::abs(df) == std::abs(dr);
    if (line && std::max(std::abs(df), std::abs(dr)) > 1) {
        const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
        for (int f = FileOf(at) + sf, r = RankOf(at) + sr; Square(f, r) != other; f += sf, r += sr)
            if (p.m_board[Square(f, r)] != EMPTY)
                return true;
    }
    TChessboard* base = PositionWithSideToMove<false>(p);
    if (base == nullptr)
        return true;
    TChessboard& swung = CopyToChildSlot(*base);
    TMove swing = MakeMove(at, other, 0);
    const uint8_t made = swung.MakeBlackMove(&swing, false);
    if (made == 255)
        return false;
    if (made == 0)
        return true;
    if (swung.IsSquareAttackedByBlack(file, rank))
        return false;
    // The pendulum piece's moves from its new square that attack the square.
    TMove moves[32];
    const uint8_t n = swung.GenerateBlackPieceMoves(other, moves);
    TMove attacking[32];
    int count = 0;
    for (int i = 0; i < n; ++i) {
        TChessboard trial = swung;
        trial.m_board[moves[i].to] = trial.m_board[other];
        trial.m_board[other] = EMPTY;
        if (trial.DoesPieceAttackSquare(Square(file, rank), moves[i].to))
            attacking[count++] = moves[i];
    }
    if (count == 0)
        return true;
    TChessboard* white = PositionWithSideToMove<true>(swung);
    if (white == nullptr)
        return false;
    TChessboard& stepped = CopyToChildSlot(*white);
    TMove kingStep = MakeMove(stepped.WhiteKingSquare(), Square(file, rank), 0);
    if (stepped.MakeWhiteMove(&kingStep) == 0)
        return false;
    for (int i = 0; i < count; ++i) {
        TChessboard& answered = CopyToChildSlot(stepped);
        TMove move = attacking[i];
        const uint8_t result = answered.MakeBlackMove(&move, false);
        if (result == 255)
            return false;
        if (result != 0 && TryWhiteShortMateMoves<TSeaSnakeDeep::Quick>(answered, move, nullptr, data) == 0)
            return false;
    }
    return true;
}

namespace {

// Black's last move either left a line on which its piece stood pinned to the Black king two plies earlier, or
// left the piece pinned and unable to move along the pin.
bool DidLastBlackMoveChangePin(const TChessboard& p)
{
    const TMove last = p.m_lastMove;
    if (last.from >= 64 || last.to >= 64 || last.from == last.to)
        return false;
    if (IsPinnedImmobileToBlackKing(p, FileOf(last.to), RankOf(last.to)))
        return true;
    const TChessboard* earlier = p.m_pParent != nullptr ? p.m_pParent->m_pParent : nullptr;
    if (earlier == nullptr)
        return false;
    const int f = FileOf(last.from), r = RankOf(last.from);
    const int kf = earlier->m_byBlackKingFile, kr = earlier->m_byBlackKingRank;
    if (!board_lines::AreAligned(f, r, kf, kr) || (f == kf && r == kr))
        return false;
    // The move stays on the line through the king.
    if ((f - FileOf(last.to)) * (r - kr) == (r - RankOf(last.to)) * (f - kf))
        return false;
    // No square beyond the piece on that line, seen from the king.
    const int df = (f > kf) - (f < kf), dr = (r > kr) - (r < kr);
    if (!IsOnBoard(f + df, r + dr))
        return false;
    return earlier->IsPinnedToBlackKing(f, r);
}

} // namespace

bool HasWhiteMateOrGoodEvasion(TChessboard& p, const TSeaSnakeData* data)
{
    const uint32_t mask = p.m_dwSpecialHeuristics, params = p.m_dwHeurParams;
    auto withoutSeaSnake = [&](bool (*test)(TChessboard&)) {
        p.m_dwSpecialHeuristics &= ~SH_SEASNAKE;
        p.m_dwHeurParams = p.ComputeHeurParams();
        const bool mate = test(p);
        p.m_dwSpecialHeuristics = mask;
        p.m_dwHeurParams = params;
        return mate;
    };
    switch (p.m_wPliesLeft) {
    case 1: return HasWhiteMateInOne(p);
    case 3: return HasWhiteMateInTwo(p);
    case 5: return withoutSeaSnake(LookForQuickerMateUpTo5);
    case 7: return withoutSeaSnake(LookForQuickerMateUpTo7);
    case 9: return withoutSeaSnake(LookForQuickerMateUpTo9);
    case 11: return withoutSeaSnake(LookForQuickerMateUpTo11);
    default: break;
    }
    if (!DidLastBlackMoveChangePin(p))
        return false;
    const TSeaSnakeSquares* squares = data != nullptr ? &data->m_record.m_squares : nullptr;
    TMove evasions[MOVE_BUFFER_SIZE];
    const int count = p.GenerateWhiteEvasions(evasions);
    for (int i = 0; i < count; ++i) {
        TChessboard& after = CopyToChildSlot(p);
        TMove made = evasions[i];
        if (after.MakeWhiteMove(&made) == 0)
            continue;
        // The two escape tests use the slots above the evasion's own.
        const bool escapes = evasions[i].to == p.m_lastMove.to ? CanBlackEscapeQuickMate(after)
                                                               : CanBlackEscapeAfterWhiteEvasion(after, squares);
        if (!escapes)
            return true;
    }
    return false;
}

uint8_t GetKingRouteDistance(const TChessboard& p, int fromFile, int fromRank, int toFile, int toRank,
                             const int8_t* map)
{
    // Not yet complete: the White king's route search of the king-march analysis stands in as the shortest route
    // over the squares rated 1 or more.
    int8_t usable[64];
    for (int s = 0; s < 64; ++s)
        usable[s] = map[s] >= 1 ? 1 : 0;
    uint8_t route[64];
    const int8_t length = FindKingPath(p, fromFile, fromRank, toFile, toRank, usable, route, 0, NONE);
    return length > 0 ? static_cast<uint8_t>(length - 1) : NONE;
}

namespace {

TPositionAnalysisRecordPtr FindEntry(TChessboard& p, const TSeaSnakeData& data)
{
    if (p.m_pProblem == nullptr)
        return nullptr;
    const TSeaSnakeSquares& s = data.m_record.m_squares;
    return GetPositionAnalysisCache(*p.m_pProblem).Find(p, s, s.m_byFirst, s.m_byPendulum);
}

int WalkLimit(const TChessboard& p) { return p.m_wPliesLeft / 2 + 1 < 32 ? p.m_wPliesLeft / 2 + 1 : 32; }

} // namespace

bool CanBlackPawnStepDown(const TChessboard& p, uint8_t square)
{
    for (int r = RankOf(square) - 1; r >= 0; --r) {
        const uint8_t code = p.m_board[Square(FileOf(square), r)];
        if (code != BP)
            return code == EMPTY || code == WK;
    }
    return false;
}

bool HasBlackPawnHighAbove(const TChessboard& p, uint8_t square)
{
    for (int r = RankOf(square) + 2; r <= 6; ++r)
        if (p.m_board[Square(FileOf(square), r)] == BP)
            return true;
    return false;
}

TPawnApproach FindBlackPawnToApproach(TChessboard& p, const TSeaSnakeData& data, int file, int rank)
{
    TPawnApproach none;
    const TPositionAnalysisRecordPtr entry = FindEntry(p, data);
    if (entry == nullptr)
        return none;
    const int8_t* map = entry->m_chRatings;
    for (int radius = 1; radius <= 5; ++radius) {
        for (int f = file - radius; f <= file + radius; ++f) {
            for (int r = rank - radius; r <= rank + radius; ++r) {
                if (!IsOnBoard(f, r) || (std::abs(f - file) != radius && std::abs(r - rank) != radius))
                    continue;
                const uint8_t s = Square(f, r);
                if (p.m_board[s] != BP || map[s] <= 0 || !CanBlackPawnStepDown(p, s))
                    continue;
                if (HasBlackPawnHighAbove(p, s) && CanWhiteKingBeCaughtOnAnOskavell(p, data, f, r))
                    continue;
                if (radius == 1)
                    return {s, 1};
                const uint8_t distance = GetKingRouteDistance(p, file, rank, f, r, map);
                if (distance != NONE)
                    return {s, distance};
            }
        }
    }
    return none;
}

uint8_t GetRouteLengthViaPawnSquare(TChessboard& p, TSeaSnakeData& data, uint8_t from, uint8_t pawn, uint8_t target)
{
    const TPositionAnalysisRecordPtr entry = FindEntry(p, data);
    if (entry == nullptr || pawn < 8 || target >= 64)
        return NONE;
    uint8_t first[64];
    const int8_t l1 = FindKingPath(p, FileOf(from), RankOf(from), FileOf(pawn), RankOf(pawn), entry->m_chRatings,
                                   first, 0, NONE);
    if (l1 <= 0)
        return NONE;
    const uint8_t below = static_cast<uint8_t>(pawn - 8);
    if (RankOf(pawn) == 1 && p.m_board[below] == EMPTY)
        return NONE;
    TPositionAnalysisRecordPtr moved;
    {
        const TChessboard saved = p;
        const uint8_t code = p.m_board[pawn];
        p.m_board[pawn] = EMPTY;
        if (p.m_board[below] == EMPTY)
            p.m_board[below] = code;
        else if (p.m_byPieceCount[PC_BLACK_PAWNS] > 0)
            --p.m_byPieceCount[PC_BLACK_PAWNS];
        TSeaSnakeSquares& s = data.m_record.m_squares;
        if (p.m_pProblem != nullptr)
            moved = GetPositionAnalysisCache(*p.m_pProblem)
                        .FindOrBuild(p, s, s.m_byFirst, s.m_byPendulum, data.m_lists.m_byAnalysisKind);
        p = saved;
    }
    if (moved == nullptr)
        return NONE;
    uint8_t second[64];
    const int8_t l2 = FindKingPath(p, FileOf(pawn), RankOf(pawn), FileOf(target), RankOf(target), moved->m_chRatings,
                                   second, 0, NONE);
    if (l2 <= 0)
        return NONE;
    int best = NONE;
    for (int i = 1; i <= l1 - 2; ++i) {
        for (int j = 1; j < WalkLimit(p); ++j) {
            if (FindKingWalkStep(p, j, first[i], *entry, TSquareList64{}, NONE, nullptr) == NONE)
                continue;
            best = std::min(best, 2 * j + l1 + l2 - 4);
            break;
        }
    }
    return static_cast<uint8_t>(best);
}

uint8_t LongestKingRouteAfterBlackPawnPush(TChessboard& p, const TSeaSnakeData& data, uint8_t q)
{
    const uint8_t approach = data.m_record.m_squares.m_byApproach;
    if (approach >= 64 || q >= 64)
        return NONE;
    int longest = -1;
    for (uint8_t s = 8; s < 56; ++s) {
        if (p.m_board[s] != BP || p.m_board[s - 8] != EMPTY)
            continue;
        const TChessboard saved = p;
        p.m_board[s] = EMPTY;
        p.m_board[s - 8] = BP;
        const TPositionAnalysisRecordPtr entry = FindEntry(p, data);
        if (entry != nullptr) {
            for (int j = 1; j < WalkLimit(p); ++j) {
                const uint8_t end = FindKingWalkStep(p, j, approach, *entry, TSquareList64{}, NONE, nullptr);
                if (end == NONE)
                    continue;
                uint8_t route[64];
                const int8_t f = FindKingPath(p, FileOf(q), RankOf(q), FileOf(end), RankOf(end), entry->m_chRatings,
                                              route, 0, NONE);
                if (f > 0)
                    longest = std::max(longest, f - 1);
                break;
            }
        }
        p = saved;
    }
    return longest < 0 ? NONE : static_cast<uint8_t>(longest);
}
