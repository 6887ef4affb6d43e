// The score terms of the static pass for one candidate, in the order they apply: the head terms (capture,
// material balance, checks), the terms of the moving piece, and the common tail (Black pawn counterplay, the
// no-move probe of the precalculated data).
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "heuristics/static_scoring.h"

namespace {

bool GivesCheck(const TChessboard& child) { return child.m_chBlackKingChecker >= 0; }

int BlackOfficers(const TChessboard& p)
{
    return p.m_byPieceCount[PC_BLACK_QUEENS] + p.m_byPieceCount[PC_BLACK_ROOKS] + p.m_byPieceCount[PC_BLACK_BISHOPS]
           + p.m_byPieceCount[PC_BLACK_KNIGHTS];
}

// Not yet complete: what Black wins by taking the moved piece belongs to the node-filter helpers (its exchange
// rule is not settled there); until it exists Black is taken to win nothing.
uint8_t RateBlackRecaptureStandIn(const TChessboard& /*child*/) { return 0; }

// Set-up of the candidate and the material balance.
void ApplyMaterialTerms(const TChessboard& p, const TChessboard& child, const TStaticNodeFeatures& features,
                        TStaticCandidate& c)
{
    const TMove& m = c.m_move;
    c.m_byBlackGain = RateBlackRecaptureStandIn(child);
    c.m_bPromotesToQueen = m.PromotionKind() == KIND_QUEEN ? 1 : 0;
    c.m_chBonus = c.m_bPromotesToQueen ? -1 : 0;
    c.m_byCaptured = (p.m_board[m.to] & BLACK) != 0 ? p.m_board[m.to] : 0;
    c.m_byCaptureValue = c.m_byCaptured != 0 ? static_cast<uint8_t>(MaterialValue(c.m_byCaptured)) : 0;
    if (c.m_byCaptured != 0 && c.m_byBlackGain == 0
        && p.m_byPieceCount[PC_WHITE_PAWNS] + features.m_byWhiteOfficers <= 1)
        c.m_byCaptureValue = static_cast<uint8_t>(3 * c.m_byCaptureValue);
    const int d = static_cast<int8_t>(static_cast<uint8_t>(c.m_byBlackGain - c.m_byCaptureValue));
    if (c.m_bRaceCapture)
        c.AddBonus(d);
    else
        c.AddPoints(d);
}

// Black pawn counterplay of the mobile low pawn on the 2nd rank: can White hold the square in front of it, and
// does blocking it box the Black king in? True when the pass is to restart.
bool ApplyLowPawnBlockTerm(TChessboard& child, const TStaticNodeFeatures& features, TStaticCandidate& c)
{
    const uint8_t pawn = static_cast<uint8_t>(features.m_chLowPawn);
    if (pawn >= 16)
        return false;
    const int f = FileOf(pawn), r = RankOf(pawn);
    const uint8_t front = static_cast<uint8_t>(pawn - 8);
    uint8_t attackers[40];
    const uint8_t piece = child.m_board[pawn];
    const int counter = PieceCountIndex(piece);
    child.m_board[pawn] = EMPTY;
    if (counter >= 0)
        --child.m_byPieceCount[counter];
    const uint8_t k = child.CollectLegalWhiteAttackersWithKing(f, r - 1, attackers);
    child.m_board[pawn] = piece;
    if (counter >= 0)
        ++child.m_byPieceCount[counter];
    int x;
    bool restart = false;
    if (child.m_board[front] != EMPTY || IsLowBlackPawnPinned(child, pawn, false)) {
        x = 1;
    } else if (k < 2 && (k == 0 || (attackers[0] == child.WhiteKingSquare()
                                    && child.IsSquareAttackedByBlackWithout(f, r - 1, pawn)))) {
        x = 0;
    } else if (IsBlackKingBoxedAfterPawnBlock(child, f, r, attackers, k)) {
        x = 0;
        restart = features.m_bPassRestarted == 0;
    } else {
        x = 1;
    }
    if (restart)
        return true;
    const int d = x - (features.m_bLowPawnStoppable ? 1 : 0);
    if (d >= 0 || !GivesCheck(child) || child.IsSquareAttackedByBlack(f, r) || !child.IsSquareAttackedByWhite(f, r)
        || CanOtherBlackPieceReachSquare(child, f, r)) {
        c.AddPoints(-d);
        // Not yet complete: the leading White pawn of the node-filter helpers is not known, so only White's
        // officers count here.
        if (BlackOfficers(child) == 0 && features.m_byWhiteOfficers >= 2)
            c.AddBonus(-6 * d);
    }
    return false;
}

// The common tail's Black pawn counterplay (only while no mutual blockade holds). True when the pass is to
// restart.
bool ApplyBlackPawnCounterplay(TChessboard& child, const TNodeFilterState& state, const TStaticNodeFeatures& features,
                               TStaticCandidate& c)
{
    if (state.m_chMutualBlockade != 0 || features.m_chLowPawn < 0)
        return false;
    if (GivesCheck(child) && state.m_byBlackPawnsOnlyRating == 0)
        return false;
    if (c.m_move.to == static_cast<uint8_t>(features.m_chLowPawn))
        return false;
    // Not yet complete: the rating of the pawn's own moves and the White king beside its push square need the
    // box and interception tests of the node-filter helpers.
    return ApplyLowPawnBlockTerm(child, features, c);
}

} // namespace

bool ApplyStaticScoreTerms(TChessboard& node, TChessboard& child, const TNodeFilterState& state,
                           const TStaticNodeFeatures& features, TStaticCandidate& candidate)
{
    ApplyMaterialTerms(node, child, features, candidate);
    if (GivesCheck(child) && features.m_bPassRestarted)
        candidate.AddPoints(-3);
    return ApplyBlackPawnCounterplay(child, state, features, candidate);
}
