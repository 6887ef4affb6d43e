// The cut test's step of SH_KEEPKINGONTHEEDGE: the Black king must stay on the edge of the board.
//
// Settled between the two texts of the step: the short probes answer mate or no mate (a "no" lets the step go on
// to its next test, as both texts agree for a two-valued probe), and the start material is the material of the
// search's root position. The strict forms are built only as far as their own tests reach (below).
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/cut_steps.h"
#include "heuristics/cut_steps_edge_shared.h"
#include "heuristics/register_mate_tests.h"
#include "search/leaf_mate_tests.h"
#include "search/mate_in_two.h"

namespace {

using namespace edge_steps;

bool IsCornerNear(uint8_t square)
{
    return square == Square(1, 1) || square == Square(1, 6) || square == Square(6, 1) || square == Square(6, 6);
}

// Not yet complete: the tests below belong to other families of the evaluator. Each answers so that the step
// cuts no position on its account: the safe-promotion test says "yes" (the step passes), and the battery and
// queen-move gates open the real mate probe.
bool OpensCheckingMateProbe(const TChessboard&) { return true; }
bool HasSafeWhitePromotionNow(const TChessboard& position) { return position.m_byPieceCount[PC_WHITE_PAWNS] != 0; }

// A neighbour of the Black king on files b-g and ranks 2-7 without a Black piece that White does not attack.
bool HasFreeInnerNeighbour(const TChessboard& position)
{
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = kf + df, r = kr + dr;
            if ((df == 0 && dr == 0) || f < 1 || f > 6 || r < 1 || r > 6)
                continue;
            if ((position.m_board[Square(f, r)] & BLACK) == 0 && !position.IsSquareAttackedByWhite(f, r))
                return true;
        }
    return false;
}

// Some legal White move (the evasions when in check), played on the next slot, leaves the Black king no free
// neighbour on files b-g and ranks 2-7.
bool HasWhiteMoveClosingInnerFlights(TChessboard& p)
{
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    int n = 0;
    if (p.m_chWhiteKingChecker >= 0) {
        n = p.GenerateWhiteEvasions(moves);
    } else {
        for (uint8_t s = 0; s < 64; ++s)
            if ((p.m_board[s] & WHITE) && n < TChessboard::MAX_GENERATED_MOVES - 32)
                n += p.GenerateWhitePieceMoves(s, moves + n);
    }
    TChessboard* child = ChildSlot(p);
    for (int i = 0; i < n; ++i) {
        *child = p;
        child->m_pParent = &p;
        TMove move = moves[i];
        if (child->MakeWhiteMoveForReplay(&move) != 0 && !HasFreeInnerNeighbour(*child))
            return true;
    }
    return false;
}

TCutStepResult NonStrict(TChessboard& p, TMove* move, const TSearchState& state)
{
    const uint32_t mask = p.m_dwSpecialHeuristics;
    const uint8_t* c = p.m_byPieceCount;
    const int e = EdgeDistanceOf(p.m_byBlackKingFile, p.m_byBlackKingRank);
    const int wo = Officers(c, true);
    int bo = Officers(c, false);
    // 1. Gate (the key-figure-is-rook flag is not kept by the search; it counts as off).
    if (e == 0 && (mask & SH_SWEEPINGWHITEROOK) == 0)
        return CutStepPass();
    if ((mask & SH_SWEEPINGWHITEROOK) && !HasBlackOfficerNotJustPromoted(p) && wo > 0)
        return CutStepPass();
    const uint8_t* start = SearchRootOf(p).m_byPieceCount;
    // 2. Relaxations.
    if (!state.bEdgeRelaxExtEdgeOnly) {
        if (state.EdgeRelaxCaptures != 0) {
            const TMove& m = p.m_lastMove;
            if (m.to <= 63 && m.PromotionKind() != 0 && (p.m_board[m.to] & BLACK) && bo > 0 &&
                p.IsSquareAttackedByWhite(FileOf(m.to), RankOf(m.to)) && !p.IsSquareAttackedByBlack(FileOf(m.to), RankOf(m.to)))
                --bo;
            int gain = (wo - bo) - (Officers(start, true) - Officers(start, false));
            if (state.bEdgeRelaxCountPawns)
                gain += (c[PC_WHITE_PAWNS] - c[PC_BLACK_PAWNS]) - (start[PC_WHITE_PAWNS] - start[PC_BLACK_PAWNS]);
            if (gain >= state.EdgeRelaxCaptures)
                return CutStepPass();
        }
        if (state.bEdgeRelaxOnAdvancedPawn && HasSafeWhitePromotionNow(p))
            return CutStepPass();
    }
    bo = Officers(c, false);
    // 3. Bare king one square off the edge.
    if (bo == 0 && wo > 0 && (wo - bo) > (Officers(start, true) - Officers(start, false)) && e == 1) {
        if (!HasFreeInnerNeighbour(p))
            return CutStepPass();
        if (p.m_wPliesLeft >= 7 && wo >= 2 && HasWhiteMoveClosingInnerFlights(p))
            return CutStepPass();
    }
    // 4. The excursion.
    const uint8_t took = WhiteTook(p);
    const uint8_t king = p.BlackKingSquare();
    bool corner = false;
    bool excursion = e > 0 && (took == EMPTY || took == BP);
    if (!excursion) {
        // 5. Without an excursion: the key rook's test is not run (its flag counts as off); with the sweeping
        // rook, a king that moved along the edge away from the root king's edge line is on an excursion.
        const TChessboard& root = SearchRootOf(p);
        const int rf = root.m_byBlackKingFile, rr = root.m_byBlackKingRank;
        const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
        const bool rootFileEdge = rf == 0 || rf == 7, rootRankEdge = rr == 0 || rr == 7;
        if ((mask & SH_SWEEPINGWHITEROOK) == 0 || EdgeDistanceOf(rf, rr) != 0 || e != 0 ||
            (rootFileEdge && kf == rf) || (rootRankEdge && kr == rr) || (took & BLACK) != 0)
            return CutStepPass();
    }
    if (excursion && (state.bEdgeIncludeInnerCorners || (p.m_shSetupFlags & 0x2) == 0)) {
        corner = IsCornerNear(king);
        if (corner) {
            if (state.bEdgeIncludeInnerCorners)
                return CutStepPass();
            const TChessboard* grand = p.m_pParent != nullptr ? p.m_pParent->m_pParent : nullptr;
            if (c[PC_WHITE_QUEENS] == 0 && grand != nullptr &&
                EdgeDistanceOf(grand->m_byBlackKingFile, grand->m_byBlackKingRank) == 0)
                return CutStepPass();
            if (c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] >= 3) {
                const uint8_t heavy = CountWhiteHeavyPiecesBearingOnBlackKing(p);
                if (heavy >= 3 || (heavy == 2 && CountWhiteMinorPiecesBearingOnBlackKing(p) >= 2))
                    return CutStepPass();
            }
        }
    }
    // 6. A lone Black queen White attacks.
    if (c[PC_BLACK_QUEENS] == 1 && c[PC_BLACK_ROOKS] + c[PC_BLACK_BISHOPS] + c[PC_BLACK_KNIGHTS] < 2 &&
        c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] > 0) {
        for (uint8_t s = 0; s < 64; ++s)
            if (p.m_board[s] == BQ) {
                if (p.IsSquareAttackedByWhite(FileOf(s), RankOf(s)))
                    return CutStepPass();
                break;
            }
    }
    // 7. A running or a new deferral, else the immediate tests.
    const TEdgeDeferral deferral = ApplyEdgeCheckDeferral(p, move);
    if (deferral == TEdgeDeferral::Cut)
        return CutStepCut(SH_KEEPKINGONTHEEDGE);
    if (deferral == TEdgeDeferral::Pass)
        return CutStepPass();
    const uint8_t flights = CountBlackKingFlightSquaresUpTo2(p);
    if (wo >= 2 && (corner || flights < 2 || OpensCheckingMateProbe(p)) && HasWhiteCheckingMateInTwo(p))
        return CutStepAccept();
    const int d = std::max(std::abs(p.m_byWhiteKingFile - p.m_byBlackKingFile), std::abs(p.m_byWhiteKingRank - p.m_byBlackKingRank));
    if (c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] + (d == 2 ? 1 : 0) >= 3 && flights < 2 &&
        ProbeAtDepth<HasWhiteMateInThreeByCheck>(p, 5))
        return CutStepAccept();
    return CutStepCut(SH_KEEPKINGONTHEEDGE);
}

} // namespace

uint8_t CountBlackKingFlightSquaresUpTo2(const TChessboard& position)
{
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    uint8_t count = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = kf + df, r = kr + dr;
            if ((df == 0 && dr == 0) || f < 0 || f > 7 || r < 0 || r > 7)
                continue;
            if ((position.m_board[Square(f, r)] & BLACK) == 0 && !position.IsSquareAttackedByWhite(f, r) && ++count == 2)
                return 2;
        }
    return count;
}

TCutStepResult CutStepKingOnEdge(TChessboard& position, TMove* move, bool& /*undecided*/)
{
    if ((position.m_dwSpecialHeuristics & SH_KEEPKINGONTHEEDGE) == 0 || position.m_pSearchContext == nullptr)
        return CutStepPass();
    const TSearchState& state = position.m_pSearchContext->m_state;
    const bool strict = state.m_bKeepKingOnEdgeStrict && (position.m_wStateFlags & SF_CANDIDATE_BUILDER) == 0 &&
                        !((position.m_dwSpecialHeuristics & SH_FINDFORCEDMATE) && state.bRunFFMCycleTwice);
    if (!strict)
        return NonStrict(position, move, state);
    // Not yet complete: of the strict forms only the tests that need no further probes are built: a king move
    // (or with exceptions any move) that White answers with a mate in one is accepted; everything else passes.
    const TMove& m = position.m_lastMove;
    const bool kingMove = m.to <= 63 && position.m_board[m.to] == BK && m.from != m.to;
    if (!kingMove && !state.bKingMoveExceptions)
        return CutStepPass();
    if (position.BlackKingSquare() == SearchRootOf(position).BlackKingSquare())
        return CutStepPass();
    return HasWhiteMateInOne(position) ? CutStepAccept() : CutStepPass();
}
