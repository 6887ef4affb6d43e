// Score terms of the Black-reply ordering (see reply_scoring.h) that belong to the special heuristics in B's mask:
// freeing a watched figure, threats while the Black king must stay surrounded, the sea-snake pattern, the Black
// king's distance to the centre, the sweeping White rook, and the piece kept on the main diagonal.
#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/reply_ordering.h"
#include "heuristics/reply_terms_a.h"
#include "register/position_analysis_cache.h"
#include "search/search_support.h"

using board_lines::KingDistance;
using reply_terms_a::LoneMinorOrdinal;

namespace {

bool HasBit(uint32_t mask, uint32_t bit) { return (mask & bit) != 0; }

// SH_DONTLETFIGUREUNBLOCK: the figure sub-score and the king-march terms.
void ScoreFigureGroup(TReplyScoring& s)
{
    TChessboard& b = *s.m_pPosition;
    TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    const uint32_t mask = b.m_dwSpecialHeuristics;
    const bool own = HasBit(mask, SH_DONTLETFIGUREUNBLOCK);
    const bool underForcedMate =
        HasBit(mask, SH_FINDFORCEDMATE) && HasBit(s.m_call.m_dwSavedMask, SH_DONTLETFIGUREUNBLOCK);
    if (b.m_wPliesLeft < 3 || (!own && !underForcedMate))
        return;
    const uint8_t f = r.m_byFrom, t = r.m_byTo;
    if (!own) {
        // The forced-mate narrowing left the figure list of the child behind: its figure follows the reply.
        for (uint8_t& square : a.m_byMovedBlackPieces)
            if (square == f) {
                square = t;
                break;
            }
    }
    int d = 0;
    const int weight = RateFigureUnblocking(b, f, t);
    if (weight != 0) {
        switch (r.m_move.PromotionKind()) {
        case 0:
        case KIND_QUEEN: d = -2 * weight; break;
        case KIND_ROOK: d = -weight; break;
        default: d = -(weight / 2); break;
        }
    }
    if (b.m_wPliesAtRoot - b.m_wPliesLeft < 9)
        d -= reply_pending::GetEarlyFigureUnblockWeight(b, f, t);
    d += IsOnFigureEscapeRoute(a, f, t);
    if (IsAmongUnblockFigures(b, f) && reply_pending::DoesFigureGainActiveLine(a, r.m_move)) {
        d -= 2;
        if (r.m_byCapturedKind != 0 && !a.IsSquareAttackedByWhite(FileOf(t), RankOf(t)))
            d -= 1;
    }
    if ((b.m_wStateFlags & SF_KING_MARCH) != 0 && !s.m_call.m_bShortHorizon) {
        // Not yet complete: the White king's march route is not built yet, so the term for a reply after which the
        // king has no route (points -4) is left out.
        if (HasBlackPawnLostProtection(a, 3))
            r.m_shPoints += 2;
        if (HasBit(mask, SH_KEYSQUARE)
            && (r.m_byMovingPiece == BK || IsListedFigureSquare(b, f)
                || (r.m_byMovingPiece == BP && KingDistance(f, b.BlackKingSquare()) <= 3)))
            r.m_shAdjustment -= 6;
    }
    r.m_chFigureScore = static_cast<int8_t>(d);
    r.m_shPoints += r.m_chFigureScore;
}

// SH_DONTLOSEANYFIGURES with SH_ASSERTBLACKKINGSURROUNDED: the king's new flights, threats to White pieces.
void ScoreSurroundedThreats(TReplyScoring& s)
{
    TChessboard& b = *s.m_pPosition;
    TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    const uint8_t t = r.m_byTo;
    if (r.m_byMovingPiece == BK) {
        const int before =
            s.m_call.m_bLightScoring ? CountBlackKingFlightSquaresKingLifted(b) : s.m_pass.m_byBlackKingFlights;
        const int after = CountBlackKingFlightSquaresKingLifted(a);
        if (after > before)
            r.m_shAdjustment -= 2;
        else if (after == before)
            r.m_shAdjustment -= 1;
    } else {
        if (AttacksWhiteOfficer(a, t))
            r.m_shAdjustment -= 2;
        if (AttacksWhitePieceNearBlackKing(a, t))
            r.m_shAdjustment -= 2;
    }
    if (r.m_byCapturedKind != 0 && KingDistance(t, a.BlackKingSquare()) <= 2)
        r.m_shPoints -= 2;
}

// SH_SEASNAKE: checks, moves between the pattern squares, a step down beside the White king onto a square the
// analysis rates badly, captures of officers.
void ScoreSeaSnake(TReplyScoring& s)
{
    TChessboard& b = *s.m_pPosition;
    TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    const TReplyCallValues& call = s.m_call;
    const uint8_t f = r.m_byFrom, t = r.m_byTo;
    const uint8_t first = call.m_bySeaSnakeFirst, second = call.m_bySeaSnakeSecond;
    if (a.m_chWhiteKingChecker >= 0)
        r.m_shPoints -= 12;
    const uint8_t king = b.WhiteKingSquare();
    if (king != call.m_bySeaSnakeKing && (f == first || f == second) && (t == first || t == second))
        r.m_shPoints -= 10;
    if (KingDistance(f, king) <= 1 && f == t + 8 && !b.IsSquareAttackedByBlack(FileOf(f), RankOf(f))
        && first < 64 && second < 64 && b.m_pProblem != nullptr) {
        TSeaSnakeSquares squares;
        squares.m_byFirst = first;
        squares.m_byPendulum = second;
        // The lookup may use the next slot, where A stands: A is kept aside meanwhile.
        const TChessboard savedChild = a;
        const TPositionAnalysisRecordPtr record =
            GetPositionAnalysisCache(*b.m_pProblem).Find(b, squares, first, second);
        a = savedChild;
        if (record != nullptr && record->m_chRatings[f] > 0
            && (KingDistance(t, king) > 1 || record->m_chRatings[t] <= 0))
            r.m_shPoints -= 20;
    }
    if ((r.m_byCapturedKind & KIND_MASK) >= KIND_BISHOP)
        r.m_shPoints -= 20;
}

// SH_KEEPKINGWITHINEXTEDGE: the steps the reply gains or loses toward the centre (a gain White takes back by a
// capture on the to-square does not count).
void ScoreCentreDistance(TReplyScoring& s)
{
    TChessboard& b = *s.m_pPosition;
    TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    const int before = s.m_call.m_chCentreDistance;
    const uint8_t afterSteps = BlackKingStepsToCentreNoCapture(a);
    if (afterSteps == 255)
        return;
    const int after = afterSteps;
    int d = before - after;
    const uint8_t t = r.m_byTo;
    const int tf = FileOf(t), tr = RankOf(t);
    if (d >= 1 && r.m_byMovingPiece != BK) {
        uint8_t white[40], black[40];
        const int whites = a.CollectWhiteAttackersWithKingPinMarkedXRay(tf, tr, white);
        bool free = false;
        for (int i = 0; i < whites; ++i)
            free = free || white[i] < 64;
        if (free) {
            const int listed = a.CollectBlackAttackersWithKingPinMarkedXRay(tf, tr, black);
            int defenders = 0, defender = -1;
            for (int i = 0; i < listed; ++i)
                if (black[i] < 64 && defenders++ == 0)
                    defender = black[i];
            const bool kingOnly = defenders == 1 && defender == b.BlackKingSquare() && whites >= 2;
            if (defenders == 0 || kingOnly) {
                for (int i = 0; i < whites; ++i) {
                    if (white[i] >= 64)
                        continue;
                    const bool promotes = a.m_board[white[i]] == WP && tr == 7;
                    TChessboard& taken = CopyToChildSlot(a);
                    TMove capture = MakeMove(white[i], t, promotes ? KIND_QUEEN : 0);
                    if (taken.MakeWhiteMove(&capture) == 0)
                        continue;
                    const uint8_t steps = BlackKingStepsToCentre(taken);
                    if (steps != 255 && steps >= before) {
                        d = 0;
                        break;
                    }
                }
            }
        }
    }
    r.m_shPoints -= (b.m_shSetupFlags & 0x2) != 0 ? 2 * d : d;
    r.m_bCentreDistanceChanged = d != 0 || before != 6 || after != before;
}

} // namespace

// SH_SWEEPINGWHITEROOK: Black pawn moves, and pieces lined up with the Black king.
void ScoreReplySweepingRook(TReplyScoring& s)
{
    TChessboard& b = *s.m_pPosition;
    TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    const uint8_t f = r.m_byFrom, t = r.m_byTo;
    if (r.m_byMovingPiece == BP) {
        if (a.m_chWhiteKingChecker >= 0 || r.m_byCapturedKind != 0)
            return;
        if (f == t + 16) {
            r.m_shPoints += 7;
        } else if (RankOf(t) != 0) {
            r.m_shPoints += 5;
        } else {
            uint8_t attackers[40];
            const int n = a.CollectLegalWhiteAttackers(FileOf(t), RankOf(t), attackers);
            bool rook = false;
            for (int i = 0; i < n && !rook; ++i)
                rook = b.m_board[attackers[i] & 63] == WR;
            uint8_t defender;
            if (rook && !a.FindBlackAttackerPinMarked(FileOf(t), RankOf(t), &defender))
                r.m_shPoints += 5;
            else
                r.m_shPoints -= r.m_move.PromotionKind() == KIND_QUEEN ? 2 : 1;
        }
        return;
    }
    if (r.m_byMovingPiece == BK)
        return;
    const int tf = FileOf(t), tr = RankOf(t), kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    if (board_lines::AreStraight(tf, tr, kf, kr) && board_lines::IsPathEmpty(b.m_board, tf, tr, kf, kr))
        r.m_shPoints += 3;
}

namespace {

// SH_DONTLEAVEMAINDIAGONAL: the tracked piece leaves the Black king's diagonal.
void ScoreDiagonalPiece(TReplyScoring& s)
{
    TReplyValues& r = s.m_reply;
    const uint8_t tracked = s.m_pass.m_byTrackedDiagonalPiece;
    if (tracked > 63 || r.m_byFrom != tracked)
        return;
    if (r.m_byCapturedKind != 0)
        r.m_shPoints -= LoneMinorOrdinal(s, r.m_byCapturedKind, false);
    const TChessboard& b = *s.m_pPosition;
    if (!board_lines::AreDiagonal(FileOf(r.m_byTo), RankOf(r.m_byTo), b.m_byBlackKingFile, b.m_byBlackKingRank))
        r.m_shPoints -= 20;
}

} // namespace

void ScoreReplySpecialHeuristics(TReplyScoring& s)
{
    TReplyValues& r = s.m_reply;
    r.m_bCentreDistanceChanged = false;
    r.m_chFigureScore = 0;
    const TChessboard& b = *s.m_pPosition;
    const uint32_t mask = b.m_dwSpecialHeuristics;
    if (mask != 0) {
        ScoreFigureGroup(s);
        if (HasBit(mask, SH_DONTLOSEANYFIGURES) && HasBit(mask, SH_ASSERTBLACKKINGSURROUNDED))
            ScoreSurroundedThreats(s);
        if (HasBit(mask, SH_SEASNAKE))
            ScoreSeaSnake(s);
        if (HasBit(mask, SH_KEEPKINGWITHINEXTEDGE) && !s.m_call.m_bShortHorizon
            && s.m_pChild->m_byPieceCount[PC_WHITE_QUEENS] + s.m_pChild->m_byPieceCount[PC_WHITE_ROOKS] == 0
            && (b.m_wStateFlags & SF_WRONG_BISHOP) == 0)
            ScoreCentreDistance(s);
        if (HasBit(mask, SH_SWEEPINGWHITEROOK))
            ScoreReplySweepingRook(s);
    }
    ScoreDiagonalPiece(s);
}
