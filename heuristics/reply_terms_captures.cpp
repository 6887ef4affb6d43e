// Score terms of the Black-reply ordering (see reply_scoring.h) for captures (what White loses, the threat the
// captured piece carried, White's last heavy piece, a pawn about to promote, the race against White's promotions,
// the Black king's flights after the capture), for a piece that comes back beside its king, and for promotions.
#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/pawn_races.h"
#include "heuristics/reply_terms_a.h"

using board_lines::KingDistance;
using reply_terms_a::LoneMinorOrdinal;

namespace {

bool HasBit(uint32_t mask, uint32_t bit) { return (mask & bit) != 0; }

// The captured White piece was threatening a Black officer: the reply removes the attacker.
void ScoreAttackerRemoved(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    TReplyValues& r = s.m_reply;
    const bool forcedMate = HasBit(b.m_dwSpecialHeuristics, SH_FINDFORCEDMATE);
    // FindForcedMate options (the defaults without a search context).
    uint8_t addNearKing = 1, cycleTwice = 0, initialEdgePass = 0, mode = 2;
    if (b.m_pSearchContext != nullptr) {
        const TSearchState& state = b.m_pSearchContext->m_state;
        addNearKing = state.bFFMAddCapturesNearBlackKing;
        cycleTwice = state.bRunFFMCycleTwice;
        initialEdgePass = state.bFFMInitialEdgePass;
        mode = state.m_byFFMMode;
    }
    if (s.m_call.m_bLightScoring
        || (forcedMate && (initialEdgePass != 0 || cycleTwice != 0 || (addNearKing == 0 && mode < 5))))
        return;
    const uint8_t x = FindBestCaptureTargetForWhitePiece(b, r.m_byTo);
    if (x > 63 || x == r.m_byFrom)
        return;
    const uint8_t threatened = b.m_board[x];
    const uint8_t kind = threatened & KIND_MASK;
    if ((threatened & BLACK) == 0 || kind == KIND_KING || kind == KIND_PAWN || kind == 0)
        return;
    if (forcedMate && mode < 5 && (addNearKing == 0 || KingDistance(x, b.BlackKingSquare()) > 3))
        return;
    r.m_shPoints -= LoneMinorOrdinal(s, threatened, true);
}

// A White pawn taken: on the 7th rank when it could have promoted; in a pawn ending by its rank.
void ScorePawnCaptured(TReplyScoring& s)
{
    TChessboard& b = *s.m_pPosition;
    TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    const uint8_t t = r.m_byTo;
    if (RankOf(t) != 6) {
        if ((b.m_shSetupFlags & 0x2) == 0)
            r.m_shAdjustment += 3;
    } else if (CanWhitePawnPromoteSafely(b, t)) {
        if (a.m_byPieceCount[PC_WHITE_QUEENS] + a.m_byPieceCount[PC_WHITE_ROOKS] == 0)
            r.m_shAdjustment -= 10;
        else if (b.m_byPieceCount[PC_WHITE_QUEENS] == 0)
            r.m_shAdjustment -= 6;
    }
    if (s.m_call.m_byWhiteOfficers != 0)
        return;
    if (!s.m_call.m_bLightScoring && b.m_byPieceCount[PC_WHITE_PAWNS] != 1 && CanWhiteTakeAtOnce(a, t))
        return;
    if (RankOf(t) == s.m_pass.m_byLeadingPawnRank)
        r.m_shPoints -= 1;
    else
        r.m_shAdjustment -= 1;
}

// A piece of ordinal 3 or more taken: White's queen or last heavy piece without a promotion to replace it (under
// SH_FINDFORCEDMATE such a capture is scored by the forced-mate rule alone).
void ScoreHeavyCapture(TReplyScoring& s)
{
    TChessboard& b = *s.m_pPosition;
    TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    const uint8_t* c = b.m_byPieceCount;
    const bool forcedMate = HasBit(b.m_dwSpecialHeuristics, SH_FINDFORCEDMATE);
    const bool lastHeavy = c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] == 1;
    const bool bareOfMinorsAndPawns = c[PC_WHITE_PAWNS] == 0 && c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS] <= 1;
    if (forcedMate) {
        if (r.m_byCapturedKind == KIND_QUEEN && !WhiteCheckingPromotionScan(a)) {
            r.m_shPoints -= 11;
            return;
        }
        if (r.m_byCapturedKind == KIND_ROOK && lastHeavy && !WhitePromotionScan(a)) {
            r.m_shPoints -= bareOfMinorsAndPawns ? 11 : 7;
            return;
        }
    }
    if (lastHeavy) {
        r.m_shAdjustment -= forcedMate ? 6 : 2;
        if (bareOfMinorsAndPawns)
            r.m_shPoints -= 11;
    } else if (c[PC_BLACK_ROOKS] + c[PC_BLACK_QUEENS] != 0) {
        r.m_shAdjustment -= 2;
    }
}

// A capture of ordinal 2 or more against White's chances to promote instead.
void ScorePromotionRace(TReplyScoring& s)
{
    TChessboard& b = *s.m_pPosition;
    TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    const uint32_t mask = b.m_dwSpecialHeuristics;
    int scan = -1; // unset
    if ((b.m_shSetupFlags & 0x100) != 0
        || ((mask & (SH_ASSERTBLACKKINGSURROUNDED | SH_FINDFORCEDMATE)) != 0 && s.m_call.m_byBlackOfficers >= 4
            && BlackPieceMaterial(b) > WhitePieceMaterial(b))) {
        scan = WhitePromotionScan(a) ? 1 : 0;
        if (scan == 0)
            r.m_shPoints -= r.m_byCapturedOrdinal;
    }
    if (HasBit(mask, SH_ASSERTBLACKKINGSURROUNDED) && s.m_call.m_byWhiteOfficers <= 3
        && KingDistance(r.m_byTo, b.BlackKingSquare()) <= 2) {
        if (scan == -1)
            scan = WhitePromotionScan(a) ? 1 : 0;
        if (scan == 0)
            r.m_shPoints -= 5;
    }
}

// The Black king on the edge keeps three or more flights after a capture White cannot answer on the square.
void ScoreFlightsAfterCapture(TReplyScoring& s)
{
    TChessboard& b = *s.m_pPosition;
    TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    using reply_terms_a::BlackKingEdgeDistance;
    if (s.m_call.m_bShortHorizon || (b.m_shSetupFlags & 0x2) == 0 || BlackKingEdgeDistance(b) != 0
        || BlackKingEdgeDistance(a) != 0)
        return;
    if (a.m_byPieceCount[PC_WHITE_QUEENS] + a.m_byPieceCount[PC_WHITE_ROOKS] != 0 && r.m_byCapturedOrdinal < 3)
        return;
    if (CountBlackKingFlightSquaresKingLifted(a) >= 3 && !CanWhiteCaptureOnSquare(a, FileOf(r.m_byTo), RankOf(r.m_byTo)))
        r.m_shPoints -= 3;
}

void ScoreCapture(TReplyScoring& s)
{
    TReplyValues& r = s.m_reply;
    const int ordinal = LoneMinorOrdinal(s, r.m_byCapturedKind, false);
    r.m_shPoints -= ordinal;
    r.m_byCapturedOrdinal = static_cast<uint8_t>(ordinal);
    ScoreAttackerRemoved(s);
    if (ordinal == 1) {
        ScorePawnCaptured(s);
    } else {
        if (ordinal >= 3)
            ScoreHeavyCapture(s);
        if (ordinal >= 2)
            ScorePromotionRace(s);
    }
    ScoreFlightsAfterCapture(s);
}

void ScorePromotion(TReplyScoring& s)
{
    TChessboard& b = *s.m_pPosition;
    TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    const uint8_t kind = r.m_move.PromotionKind();
    const uint32_t mask = b.m_dwSpecialHeuristics;
    const int tf = FileOf(r.m_byTo), tr = RankOf(r.m_byTo);
    r.m_shAdjustment -= 2;
    // -1: not tested (short horizon), else whether White attacks the new piece.
    const int attacked = s.m_call.m_bShortHorizon ? -1 : a.IsSquareAttackedByWhite(tf, tr) ? 1 : 0;
    if (attacked == 1 && !a.IsSquareAttackedByBlack(tf, tr)) {
        if (kind == KIND_QUEEN)
            r.m_shAdjustment -= 1;
        return;
    }
    const int officers = s.m_call.m_byWhiteOfficers;
    if (kind == KIND_QUEEN) {
        int points = r.m_shPoints - 4;
        if ((b.m_shSetupFlags & 0x2) != 0 || officers <= 1)
            points -= 2;
        if (b.m_wPliesLeft >= 19)
            r.m_shAdjustment -= 2;
        if ((mask & (SH_DONTLETPROMOTEDFIGUREMOVE | SH_DONTLETPROMOTEDQUEENMOVE)) != 0 && attacked <= 0) {
            points -= 1;
            if (officers <= 2)
                points -= 2;
        }
        if (HasBit(mask, SH_SAVEQUEENROOK))
            points -= 7;
        r.m_shPoints = static_cast<int16_t>(points);
    } else {
        r.m_shPoints -= LoneMinorOrdinal(s, kind, true);
        if (HasBit(mask, SH_DONTLETPROMOTEDFIGUREMOVE) && attacked <= 0)
            r.m_shAdjustment -= 2;
    }
    if (a.m_chWhiteKingChecker >= 0 && b.m_wPliesLeft >= 13 && CountWhiteKingFlightSquaresKingOnBoard(a) <= 2)
        r.m_shAdjustment -= 2;
}

} // namespace

void ScoreReplyCapturesAndPromotions(TReplyScoring& s)
{
    TReplyValues& r = s.m_reply;
    r.m_byCapturedOrdinal = 0;
    if (r.m_byCapturedKind != 0)
        ScoreCapture(s);
    const uint8_t king = s.m_pPosition->BlackKingSquare();
    if (r.m_byMovingPiece != BK && KingDistance(r.m_byTo, king) <= 1 && KingDistance(r.m_byFrom, king) >= 2)
        r.m_shAdjustment += 1;
    if (r.m_move.PromotionKind() != 0)
        ScorePromotion(s);
}
