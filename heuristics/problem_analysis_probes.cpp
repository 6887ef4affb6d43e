// The probes of the problem analysis: a candidate mask is installed on the start position and a short
// quicker-refutation search tells whether it cuts something it must not. Verdicts are cached per analysis.
#include "heuristics/problem_analysis.h"

#include <algorithm>

#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"

using board_lines::KingDistance;

namespace {

TSearchState& StateOf(TChessboard& position) { return position.m_pSearchContext->m_state; }

int MenOnBoard(const TChessboard& position)
{
    int men = 0;
    for (uint8_t sq = 0; sq < 64; ++sq)
        men += position.m_board[sq] != EMPTY ? 1 : 0;
    return men;
}

bool IsPawnRace(const TChessboard& position)
{
    if (MenOnBoard(position) > 7)
        return false;
    int runners = 0;
    for (uint8_t sq = 48; sq < 64; ++sq)
        runners += position.m_board[sq] == WP ? 1 : 0;
    for (uint8_t sq = 0; sq < 16; ++sq)
        runners += position.m_board[sq] == BP ? 1 : 0;
    return runners >= 2;
}

// A Black pawn on the 2nd rank with its promotion square free and, the pawn lifted, not attacked by White.
bool HasFreeBlackPawnOnSecondRank(TChessboard& position)
{
    for (int file = 0; file < 8; ++file) {
        const uint8_t sq = Square(file, 1);
        if (position.m_board[sq] != BP || position.m_board[Square(file, 0)] != EMPTY)
            continue;
        position.m_board[sq] = EMPTY;
        const bool attacked = position.IsSquareAttackedByWhiteScan(file, 0);
        position.m_board[sq] = BP;
        if (!attacked)
            return true;
    }
    return false;
}

bool CanBlackHeavyPieceMove(const TChessboard& position)
{
    for (uint8_t sq = 0; sq < 64; ++sq)
        if ((position.m_board[sq] == BQ || position.m_board[sq] == BR) &&
            CanBlackPieceMoveLegally(position, FileOf(sq), RankOf(sq)))
            return true;
    return false;
}

uint8_t ChooseProbeDepth(TChessboard& position)
{
    const uint8_t* c = position.m_byPieceCount;
    const int plies = position.m_wPliesLeft;
    const int whiteOfficers = WhiteOfficers(position);
    const bool whiteHeavy = c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] != 0;
    const bool blackHeavy = c[PC_BLACK_QUEENS] + c[PC_BLACK_ROOKS] != 0;
    if (IsPawnRace(position))
        return plies < 25 ? 4 : 6;
    if (plies >= 25 && whiteOfficers <= 2 && CountBlackOfficersWithSafeMove(position) <= (whiteHeavy ? 0 : 1))
        return 10;
    if (plies > 28) {
        const int whiteMen = 1 + whiteOfficers + c[PC_WHITE_PAWNS];
        if (whiteMen <= 3 && !blackHeavy)
            return 10;
        if ((position.m_dwSpecialHeuristics & SH_DONTLETPROMOTEDQUEENMOVE) && !whiteHeavy &&
            !CanBlackHeavyPieceMove(position) && HasFreeBlackPawnOnSecondRank(position))
            return 10;
    }
    if (plies >= 25 && whiteOfficers <= 1 && BlackOfficers(position) == 0)
        return 8;
    if (plies < 23 || c[PC_WHITE_QUEENS] != 0 || (BlackOfficers(position) != 0 && HasBlackOfficerWithSafeMove(position))) {
        const TSearchState& state = StateOf(position);
        const bool deeper = plies > 18 && (position.m_dwSpecialHeuristics & SH_KEEPKINGONTHEEDGE) &&
                            state.m_bKeepKingOnEdgeStrict && !state.bKingMoveExceptions &&
                            position.HasBlackKingFlightSquare(position.m_byBlackKingFile, position.m_byBlackKingRank) &&
                            whiteOfficers <= 2 && c[PC_BLACK_QUEENS] != 0 &&
                            KingDistance(position.WhiteKingSquare(), position.BlackKingSquare()) > 2;
        return deeper ? 6 : 4;
    }
    return 6;
}

// Saves the mask, the restriction mode and the problem's safe mode and turns safe mode on; restores them and
// recomputes the parameters word at the end.
class TProbeScope {
public:
    explicit TProbeScope(TChessboard& position)
        : m_position(position), m_dwMask(position.m_dwSpecialHeuristics), m_byRestriction(position.m_byRestrictionMode), m_bySafeMode(position.m_pProblem->m_bSafeMode)
    {
        position.m_pProblem->m_bSafeMode = 1;
    }
    ~TProbeScope()
    {
        m_position.m_dwSpecialHeuristics = m_dwMask;
        m_position.m_byRestrictionMode = m_byRestriction;
        m_position.m_pProblem->m_bSafeMode = m_bySafeMode;
        m_position.m_dwHeurParams = m_position.ComputeHeurParams();
    }
    TProbeScope(const TProbeScope&) = delete;
    TProbeScope& operator=(const TProbeScope&) = delete;
    uint32_t SavedMask() const { return m_dwMask; }

private:
    TChessboard& m_position;
    uint32_t m_dwMask;
    uint8_t m_byRestriction;
    uint8_t m_bySafeMode;
};

// Saves and restores the two strictness settings of the edge heuristic.
class TEdgeSettingScope {
public:
    explicit TEdgeSettingScope(TSearchState& state)
        : m_state(state), m_bStrict(state.m_bKeepKingOnEdgeStrict), m_bAlmost(state.bKingMoveExceptions) {}
    ~TEdgeSettingScope()
    {
        m_state.m_bKeepKingOnEdgeStrict = m_bStrict;
        m_state.bKingMoveExceptions = m_bAlmost;
    }
    TEdgeSettingScope(const TEdgeSettingScope&) = delete;
    TEdgeSettingScope& operator=(const TEdgeSettingScope&) = delete;

private:
    TSearchState& m_state;
    uint8_t m_bStrict;
    uint8_t m_bAlmost;
};

} // namespace

bool ProbeQuickerRefutationForDepth(TChessboard& position, TProbeMap* map, uint8_t depth, uint8_t* usedDepth)
{
    if (depth == 0)
        depth = ChooseProbeDepth(position);
    if (usedDepth != nullptr)
        *usedDepth = depth;
    const std::pair<uint32_t, uint32_t> key{position.m_dwSpecialHeuristics, position.m_dwHeurParams};
    if (map != nullptr) {
        const auto found = map->find(key);
        if (found != map->end() && found->second.m_byDepth >= depth)
            return !found->second.m_bRefuted;
    }
    const uint8_t verdict = RunQuickerRefutationLoop(position, 2, depth, true);
    if (map != nullptr) {
        TProbeVerdict& entry = (*map)[key];
        if (entry.m_byDepth < depth) {
            entry.m_byDepth = depth;
            entry.m_bRefuted = verdict != 0;
        }
    }
    return verdict == 0;
}

bool ProbeWithHeuristicMask(TChessboard& position, uint32_t mask, TProbeMap* map, uint8_t depth, uint8_t* usedDepth)
{
    TProbeScope scope(position);
    const bool atRoot = position.m_wPliesLeft == position.m_wPliesAtRoot;
    // Not yet complete: the back-rank rook set-up test that keeps SH_KEYWHITEFIGURE out of a root probe is not
    // built; at the root the key figure joins the edge probe as it does below the root.
    (void)atRoot;
    if ((mask & SH_KEEPKINGONTHEEDGE) && (scope.SavedMask() & SH_KEYWHITEFIGURE))
        mask |= SH_KEYWHITEFIGURE;
    position.m_dwSpecialHeuristics = mask;
    position.m_byRestrictionMode &= static_cast<uint8_t>(~3);
    position.m_dwHeurParams = position.ComputeHeurParams();
    return ProbeQuickerRefutationForDepth(position, map, depth, usedDepth);
}

bool ProbeWithEdgeSetting(TChessboard& position, uint8_t strict, uint8_t almostStrict, uint8_t withQueenBit,
                          TProbeMap* map)
{
    TSearchState& state = StateOf(position);
    bool passed;
    {
        TEdgeSettingScope edge(state);
        state.m_bKeepKingOnEdgeStrict = strict;
        state.bKingMoveExceptions = almostStrict;
        const uint32_t mask = SH_KEEPKINGONTHEEDGE | (withQueenBit ? SH_DONTLETPROMOTEDQUEENMOVE : 0u);
        passed = ProbeWithHeuristicMask(position, mask, map, 0);
    }
    position.m_dwHeurParams = position.ComputeHeurParams();
    return passed;
}

bool ProbeEdgeHeuristicAtDepth6(TChessboard& position, TProbeMap* map)
{
    TSearchState& state = StateOf(position);
    TProbeScope scope(position); // declared first: restores the parameters after the edge settings are back
    TEdgeSettingScope edge(state);
    position.m_dwSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
    state.m_bKeepKingOnEdgeStrict = 1;
    state.bKingMoveExceptions = 1;
    position.m_dwHeurParams = position.ComputeHeurParams();
    return ProbeQuickerRefutationForDepth(position, map, 6);
}

uint8_t ProbeMaskPair(TChessboard& position, uint32_t a, uint32_t b, TProbeMap* map)
{
    uint8_t depth = 0;
    if (ProbeWithHeuristicMask(position, a | b, map, 0, &depth))
        return 1;
    if (b == 0 || ProbeWithHeuristicMask(position, b, map, depth))
        return 0;
    return 255;
}

bool ProbeExtEdgeCached(TChessboard& position, uint8_t& cache, TProbeMap* map)
{
    if (cache == 255)
        cache = ProbeWithHeuristicMask(position, SH_KEEPKINGWITHINEXTEDGE, map, 0) ? 1 : 0;
    return cache != 0;
}

bool ProbeWithEdgeSettingCached(TChessboard& position, uint8_t strict, uint8_t almostStrict, uint8_t& cache,
                                TProbeMap* map)
{
    if (cache == 255)
        cache = ProbeWithEdgeSetting(position, strict, almostStrict, 0, map) ? 1 : 0;
    return cache != 0;
}

uint8_t PruneFigureList(TChessboard& position, int entry, TProbeMap* map)
{
    TSearchState& state = StateOf(position);
    const uint8_t* c = position.m_byPieceCount;
    const int whiteMaterial = 9 * c[PC_WHITE_QUEENS] + 5 * c[PC_WHITE_ROOKS] +
                              3 * (c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS]) + c[PC_WHITE_PAWNS];
    const int blackMaterial = 9 * c[PC_BLACK_QUEENS] + 5 * c[PC_BLACK_ROOKS] +
                              3 * (c[PC_BLACK_BISHOPS] + c[PC_BLACK_KNIGHTS]) + c[PC_BLACK_PAWNS];
    const bool withEdge = 2 * whiteMaterial < blackMaterial && (position.m_dwSpecialHeuristics & SH_KEEPKINGONTHEEDGE) &&
                          state.m_bKeepKingOnEdgeStrict && WhiteOfficers(position) <= 2 &&
                          c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] == 0;
    const uint32_t mask = SH_DONTLETFIGUREUNBLOCK | (withEdge ? SH_KEEPKINGONTHEEDGE : 0u);
    uint8_t removed = 0;
    for (int d = entry < 0 ? 0 : entry; d < std::min<int>(state.m_byTrackedPieceCount, 8); ++d) {
        const int count = std::min<int>(state.m_byTrackedPieceCount, 8);
        bool passed;
        if (count == 1) {
            passed = ProbeWithHeuristicMask(position, mask, map, 0);
        } else {
            // The list reduced to entry d; the other listed heavy pieces still count for the heuristic.
            uint8_t squares[8], roots[8];
            std::copy(position.m_byMovedBlackPieces, position.m_byMovedBlackPieces + 8, squares);
            std::copy(state.m_byTrackedPieceRootSquares, state.m_byTrackedPieceRootSquares + 8, roots);
            for (int i = 0; i < count; ++i)
                if (i != d && squares[i] < 64 && (position.m_board[squares[i]] & 0x88) == 0x88)
                    ++state.m_byTrackedHeavySetAside;
            std::fill(position.m_byMovedBlackPieces, position.m_byMovedBlackPieces + 8, uint8_t{255});
            std::fill(state.m_byTrackedPieceRootSquares, state.m_byTrackedPieceRootSquares + 8, uint8_t{255});
            position.m_byMovedBlackPieces[0] = squares[d];
            state.m_byTrackedPieceRootSquares[0] = roots[d];
            state.m_byTrackedPieceCount = 1;
            position.m_dwHeurParams = position.ComputeHeurParams();
            passed = ProbeWithHeuristicMask(position, mask, map, 0);
            std::copy(squares, squares + 8, position.m_byMovedBlackPieces);
            std::copy(roots, roots + 8, state.m_byTrackedPieceRootSquares);
            state.m_byTrackedPieceCount = static_cast<uint8_t>(count);
            state.m_byTrackedHeavySetAside = 0;
            position.m_dwHeurParams = position.ComputeHeurParams();
        }
        // Not yet complete: the removal of a passing lone extra-list rook waits for the extra figure list.
        if (passed) {
            if (entry >= 0)
                break;
            continue;
        }
        position.RemoveMovedPieceEntry(d, nullptr);
        ++removed;
        if (state.m_byTrackedPieceCount == 0)
            position.m_dwSpecialHeuristics &= ~SH_DONTLETFIGUREUNBLOCK;
        position.m_dwHeurParams = position.ComputeHeurParams();
        if (entry >= 0)
            break;
        --d;
    }
    return removed;
}
