// The cut test's step of SH_KEEPKINGWITHINEXTEDGE: the Black king must stay within the two outer rings.
//
// Settled between the two texts of the step: the gain's promotion credit is the promotion-in-sight test, given
// only when the gain is one short and no Black piece about to fall counted; the flight test that lets the step go
// on is the count of two-step escapes; the captured-figure relaxation and the deferral apply here also when they
// serve the extended edge only.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/cut_steps.h"
#include "heuristics/cut_steps_edge_shared.h"
#include "heuristics/promotion_in_sight.h"
#include "heuristics/register_mate_tests.h"

namespace {

using namespace edge_steps;

bool IsExtendedCorner(int file, int rank) { return (file == 2 || file == 5) && (rank == 2 || rank == 5); }

bool OnEdgeLine(uint8_t square)
{
    return FileOf(square) == 0 || FileOf(square) == 7 || RankOf(square) == 0 || RankOf(square) == 7;
}

// Not yet complete: the queen's winning check on a Black piece belongs to the queen probes; until it comes it
// answers that the queen wins the piece, so the step cuts nothing on its account.
bool CanWhiteQueenWinPieceWithCheck(const TChessboard&, int, int) { return true; }

// Not yet complete: the promotion test of the pawn family; until it comes a White pawn on the seventh rank with
// its square ahead empty, or a Black piece diagonally ahead, stands in (the step then passes or skips a probe).
bool CanWhitePromotePawnNow(const TChessboard& p)
{
    for (int f = 0; f < 8; ++f) {
        if (p.m_board[Square(f, 6)] != WP)
            continue;
        if (p.m_board[Square(f, 7)] == EMPTY || (f > 0 && (p.m_board[Square(f - 1, 7)] & BLACK)) ||
            (f < 7 && (p.m_board[Square(f + 1, 7)] & BLACK)))
            return true;
    }
    return false;
}

uint8_t NextBlackOfficerSquare(const uint8_t* board, uint8_t square)
{
    for (int s = square == 255 ? 0 : square + 1; s < 64; ++s)
        if ((board[s] & BLACK) && (board[s] & KIND_MASK) >= KIND_BISHOP)
            return static_cast<uint8_t>(s);
    return 255;
}

TCutStepResult Cut() { return CutStepCut(SH_KEEPKINGWITHINEXTEDGE); }

// The edge-move variant: the king may move only while it stands on the edge.
TCutStepResult EdgeMoveVariant(TChessboard& p)
{
    const TMove& m = p.m_lastMove;
    const uint8_t king = p.BlackKingSquare();
    const uint8_t rootKing = SearchRootOf(p).BlackKingSquare();
    const bool kingMove = m.to <= 63 && m.from != m.to && p.m_board[m.to] == BK;
    if (!kingMove) {
        if (OnEdgeLine(king) || king == rootKing)
            return CutStepPass();
        const TChessboard* parent = p.m_pParent;
        // Not yet complete: an interposition next to the king passes without the search for a White attacker.
        if (parent != nullptr && parent->m_chBlackKingChecker >= 0 && m.to != static_cast<uint8_t>(parent->m_chBlackKingChecker) &&
            !p.IsSquareAttackedByBlack(FileOf(m.to), RankOf(m.to)))
            return CutStepPass();
        if (IsLastMovedBlackPieceEnPrise(p))
            return CutStepPass();
        return HasWhiteMateInOne(p) ? CutStepAccept() : Cut();
    }
    if (OnEdgeLine(king) || m.from == rootKing || m.to == rootKing)
        return CutStepPass();
    const uint8_t took = WhiteTook(p);
    if ((took & BLACK) != 0) {
        const TChessboard* grand = p.m_pParent->m_pParent;
        const bool sameOldPawn = took == BP && grand->m_pParent != nullptr && grand->m_pParent->m_board[p.m_pParent->m_lastMove.to] == BP;
        if (!sameOldPawn) {
            const TMove& before = grand->m_lastMove;
            if (p.m_wPliesAtRoot - p.m_wPliesLeft <= 2 || grand->m_pParent == nullptr || before.from == before.to ||
                grand->m_pParent->m_board[before.to] == EMPTY)
                return CutStepPass();
        }
    }
    if (HasWhiteMateInOne(p))
        return CutStepAccept();
    if (p.m_byPieceCount[PC_WHITE_QUEENS] == 0 && !CanWhitePromotePawnNow(p))
        return ProbeAtDepth<HasWhiteCheckingMateInTwoWithRegister>(p, 3) ? CutStepAccept() : Cut();
    // Not yet complete: the deciding probes of the queen side (the forcing checking mate in two, the mate in
    // three) are not built; until they come the step passes here.
    return CutStepPass();
}

TCutStepResult NormalVariant(TChessboard& p, TMove* move, const TSearchState& state)
{
    const int e = EdgeDistanceOf(p.m_byBlackKingFile, p.m_byBlackKingRank);
    const TChessboard* parent = p.m_pParent;
    if (e < 2 || (parent != nullptr && parent->m_pParent != nullptr && parent->m_lastMove.PromotionKind() == KIND_QUEEN))
        return CutStepPass();
    const uint8_t* c = p.m_byPieceCount;
    const uint8_t* start = SearchRootOf(p).m_byPieceCount;
    const int wo = Officers(c, true), bo = Officers(c, false);
    // 1. Captured figures.
    if (state.EdgeRelaxCaptures != 0) {
        const int n = state.EdgeRelaxCaptures;
        int gain = (wo - bo) - (Officers(start, true) - Officers(start, false));
        if (state.bEdgeRelaxCountPawns)
            gain += (c[PC_WHITE_PAWNS] - c[PC_BLACK_PAWNS]) - (start[PC_WHITE_PAWNS] - start[PC_BLACK_PAWNS]);
        if (gain == n - 1) {
            const TMove& m = p.m_lastMove;
            uint8_t s = 255;
            if (bo == 1)
                s = NextBlackOfficerSquare(p.m_board, 255);
            else if (m.to <= 63 && m.PromotionKind() != 0)
                s = m.to;
            bool counted = false;
            if (s <= 63) {
                if (p.IsSquareAttackedByWhite(FileOf(s), RankOf(s)))
                    counted = !p.IsSquareAttackedByBlack(FileOf(s), RankOf(s));
                else
                    counted = bo == 1 && c[PC_WHITE_QUEENS] == 1 && CanWhiteQueenWinPieceWithCheck(p, FileOf(s), RankOf(s));
            }
            if (counted || IsPromotionInSight(p))
                ++gain;
        }
        if (gain >= n)
            return CutStepPass();
    }
    // 2. An advanced pawn (the safe-promotion test is not built: a White pawn on the seventh rank stands in).
    if (state.bEdgeRelaxOnAdvancedPawn && CanWhitePromotePawnNow(p))
        return CutStepPass();
    const bool extCorner = IsExtendedCorner(p.m_byBlackKingFile, p.m_byBlackKingRank);
    // 3. A bare Black king on an extended corner.
    if (bo == 0 && wo > 0 && extCorner)
        return CutStepPass();
    // 4. A running deferral.
    if (p.m_wStateFlags & SF_KING_LEFT_EDGE)
        return p.m_wPliesLeft < state.m_wEdgeReturnPlies ? Cut() : CutStepPass();
    // 5-6. The corner squares and the heavy pieces bearing on the king.
    if (state.bEdgeIncludeInnerCorners && extCorner)
        return CutStepPass();
    if ((p.m_shSetupFlags & 0x2) == 0) {
        if (c[PC_WHITE_QUEENS] == 0) {
            const TChessboard* grand = parent != nullptr ? parent->m_pParent : nullptr;
            if (extCorner && grand != nullptr && EdgeDistanceOf(grand->m_byBlackKingFile, grand->m_byBlackKingRank) < 2)
                return CutStepPass();
        } else if (c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] >= 3) {
            const uint8_t heavy = CountWhiteHeavyPiecesBearingOnBlackKing(p);
            if (heavy >= 3 || (heavy == 2 && CountWhiteMinorPiecesBearingOnBlackKing(p) >= 2))
                return CutStepPass();
        }
    }
    // 7. A capturable last-moved piece, or a king without escapes.
    const TMove& m = p.m_lastMove;
    const bool kingMove = m.to <= 63 && m.from != m.to && p.m_board[m.to] == BK;
    if (!kingMove && CanLastMovedPieceBeCaptured(p))
        return CutStepPass();
    if (CountBlackKingTwoStepEscapes(p) == 0)
        return CutStepPass();
    // 8-9. Quick mates.
    if (HasWhiteMateInOne(p))
        return CutStepAccept();
    if (c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] >= 2) {
        const int d = std::max(std::abs(p.m_byWhiteKingFile - p.m_byBlackKingFile),
                               std::abs(p.m_byWhiteKingRank - p.m_byBlackKingRank));
        const bool noMinor = c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS] == 0;
        if (!(noMinor && d >= 3) && ProbeAtDepth<HasWhiteMateInThreeByCheck>(p, 5))
            return CutStepAccept();
    }
    // 10. The deferral (with the extended-edge-only relaxation too).
    const int dMoves = state.m_wEdgeReturnMoves;
    if (dMoves <= 0 || state.EdgeRelaxCaptures == 0)
        return Cut();
    const bool blackBare = bo == 0 && (!state.bEdgeRelaxCountPawns || c[PC_BLACK_PAWNS] == 0);
    if (state.bEdgeRelaxSkipDeferCheck && blackBare) {
        const uint8_t pawn = c[PC_WHITE_PAWNS] == 0 ? 255 : FindLastWhitePawnSquare(p);
        if (pawn > 63 || RankOf(pawn) < 7 - dMoves)
            return Cut();
    }
    if (move != nullptr) {
        move->kind |= MOVE_MARK_CUT_TEST;
        const int limit = p.m_wPliesLeft - 2 * dMoves;
        p.m_pSearchContext->m_state.m_wEdgeReturnPlies = static_cast<int16_t>(limit > 1 ? limit : 1);
    }
    return CutStepPass();
}

} // namespace

uint8_t CountBlackKingTwoStepEscapes(TChessboard& position)
{
    const uint8_t king = position.BlackKingSquare();
    const int kf = FileOf(king), kr = RankOf(king);
    position.m_board[king] = EMPTY;
    const auto free = [&](int f, int r) {
        return f >= 0 && f <= 7 && r >= 0 && r <= 7 && (position.m_board[Square(f, r)] & BLACK) == 0 &&
               !position.IsSquareAttackedByWhite(f, r);
    };
    bool ring[3][3] = {};
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr)
            ring[df + 1][dr + 1] = (df != 0 || dr != 0) && free(kf + df, kr + dr);
    uint8_t count = 0;
    for (int df = -2; df <= 2; ++df)
        for (int dr = -2; dr <= 2; ++dr) {
            if (std::max(std::abs(df), std::abs(dr)) != 2 || !free(kf + df, kr + dr))
                continue;
            // The squares next to both: offsets within one of the king and within one of the far square.
            bool reached = false;
            for (int sf = -1; sf <= 1 && !reached; ++sf)
                for (int sr = -1; sr <= 1 && !reached; ++sr)
                    reached = (sf != 0 || sr != 0) && std::abs(df - sf) <= 1 && std::abs(dr - sr) <= 1 && ring[sf + 1][sr + 1];
            if (reached)
                ++count;
        }
    position.m_board[king] = BK;
    return count;
}

TCutStepResult CutStepKingWithinExtendedEdge(TChessboard& position, TMove* move, bool& /*undecided*/)
{
    const uint32_t mask = position.m_dwSpecialHeuristics;
    if ((mask & SH_KEEPKINGWITHINEXTEDGE) == 0 || position.m_pSearchContext == nullptr)
        return CutStepPass();
    if ((mask & SH_SWEEPINGWHITEROOK) && !HasBlackOfficerNotJustPromoted(position) && Officers(position.m_byPieceCount, true) > 0)
        return CutStepPass();
    const TSearchState& state = position.m_pSearchContext->m_state;
    return state.bExtEdgeBackToEdgeOnly ? EdgeMoveVariant(position) : NormalVariant(position, move, state);
}
