// Score terms of the Black-reply ordering (see reply_scoring.h) that close the scoring of every reply: White's
// leading pawn, a safe promotion the reply took away, the ring around an edge king, Black's hanging lone officer,
// the White pieces the reply threatens, White's forcing moves under SH_FINDFORCEDMATE, and, in solve kind 2,
// captures of heavy pieces and checks.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/pawn_races.h"
#include "heuristics/reply_reduced_support.h"
#include "heuristics/reply_scoring.h"
#include "search/chain_tests.h"
#include "search/leaf_mate_tests.h"

using board_lines::KingDistance;

namespace {

constexpr int16_t SETUP_NARROW_RATING = 0x2;
constexpr int16_t SETUP_LEADING_PAWN = 0x8;

bool IsWhiteInCheck(const TChessboard& p) { return p.m_chWhiteKingChecker >= 0; }

int BlackKingEdgeDistance(const TChessboard& p) { return (p.m_wStateFlags & SF_BLACK_KING_EDGE) >> 3; }

// The piece ordinal with the lone-minor rule: a bishop or knight counts 3 when the counted position holds no queen
// and no rook of either side (withPawn: and no promoting Black pawn was found).
int LoneMinorOrdinal(const TReplyScoring& s, uint8_t code, const TChessboard& counted, bool withPawn)
{
    const int ordinal = ReplyPieceOrdinal(code);
    if (ordinal != 2 || (withPawn && s.m_call.m_bPromotingBlackPawn))
        return ordinal;
    const uint8_t* c = counted.m_byPieceCount;
    return c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] + c[PC_BLACK_QUEENS] + c[PC_BLACK_ROOKS] == 0 ? 3 : ordinal;
}

// Not yet complete: the early-exit candidate builders of the FindForcedMate modes are not built. Until they are,
// White counts as having such moves, so the forcing-moves term never lowers a reply on their account.
bool HasFFMWhiteMovesForContext(TChessboard&, bool) { return true; }

void ScoreLeadingWhitePawn(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    const uint8_t pawn = s.m_pass.m_byLeadingWhitePawn;
    if ((b.m_shSetupFlags & SETUP_LEADING_PAWN) == 0 || pawn == 255)
        return;
    const int pf = FileOf(pawn), pr = RankOf(pawn);
    if (a.m_board[pawn] == WP) {
        int d = 0;
        if (r.m_byMovingPiece == BK || r.m_byMovingPiece == BN)
            d = KingDistance(r.m_byToFile, r.m_byToRank, pf, pr + 1) - KingDistance(r.m_byFromFile, r.m_byFromRank, pf, pr + 1);
        const int onPawn = a.IsSquareAttackedByBlack(pf, pr) ? 1 : 0;
        const int inFront = a.IsSquareAttackedByBlackWithout(pf, pr + 1, pawn) ? 1 : 0;
        const int8_t v = static_cast<int8_t>(d + 4 * (s.m_pass.m_bLeadingPawnAttacked - onPawn)
                                             + 8 * (s.m_pass.m_bLeadingPawnStopAttacked - inFront));
        uint8_t attackers[40], defender;
        const uint8_t w = v < 0 ? a.CollectWhiteAttackersWithKingPinMarkedXRay(r.m_byToFile, r.m_byToRank, attackers) : 0;
        if (w == 0
            || (w == 1 && a.FindBlackAttackerKingFirstPinMarked(r.m_byToFile, r.m_byToRank, &defender)
                && KingDistance(r.m_byToFile, r.m_byToRank, b.m_byWhiteKingFile, b.m_byWhiteKingRank) == 1))
            r.m_shAdjustment += v;
        return;
    }
    if (b.m_byPieceCount[PC_WHITE_PAWNS] == 1)
        r.m_shPoints -= 10;
    else if (pr == 6 && !(r.m_byFrom == pawn + 8 && a.IsSquareAttackedByWhite(pf, 6)))
        r.m_shPoints -= 5;
}

void ScoreLostPromotion(TReplyScoring& s)
{
    TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    if (!s.m_pass.m_bWhitePromotion || HasSafeImmediatePromotion(a))
        return;
    reduced_reply::ScoreBlackQueenGain(s);
    r.m_shPoints -= 1;
    if (a.m_byPieceCount[PC_WHITE_QUEENS] == 0)
        r.m_shPoints -= 1;
}

void ScoreEdgeRing(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    const TChessboard& a = *s.m_pChild;
    const TReplyValues& r = s.m_reply;
    const uint32_t mask = b.m_dwSpecialHeuristics;
    if ((mask & (SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE)) == 0
        || KingDistance(r.m_byFromFile, r.m_byFromRank, a.m_byBlackKingFile, a.m_byBlackKingRank) != 1)
        return;
    const int ring = std::min(EdgeDistance[r.m_byFromFile], EdgeDistance[r.m_byFromRank]);
    const int king = BlackKingEdgeDistance(b);
    if ((mask & SH_KEEPKINGONTHEEDGE) ? king == 0 && ring == 1 : king == 1 && ring == 2)
        s.m_reply.m_shPoints -= 1;
}

// Black's lone officer hung before the reply: the reply is urgent when it still hangs (on its old square or where
// it went).
void ScoreHangingLoneOfficer(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    const TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    const uint8_t lone = s.m_call.m_byLoneBlackOfficer;
    const uint8_t square = r.m_byFrom == lone ? r.m_byTo : lone;
    const int f = FileOf(square), rk = RankOf(square);
    const int loneOrdinal = LoneMinorOrdinal(s, b.m_board[lone], a, true);
    uint8_t attackers[40], defenders[40];
    const uint8_t w = a.CollectLegalWhiteAttackersXRay(f, rk, attackers);
    if (w == 0) {
        if (KingDistance(f, rk, b.m_byWhiteKingFile, b.m_byWhiteKingRank) <= 1
            && !a.FindBlackAttackerKingFirstPinMarked(f, rk, defenders))
            return;
        r.m_shPoints -= static_cast<int16_t>(loneOrdinal);
        return;
    }
    const uint8_t cheapest = LeastValuablePieceSquare(b.m_board, w, attackers);
    if (cheapest == 255 || b.m_board[cheapest] == WP || a.CollectLegalBlackAttackersWithKing(f, rk, defenders) == 0)
        return;
    r.m_shPoints -= static_cast<int16_t>(std::min(loneOrdinal, LoneMinorOrdinal(s, b.m_board[cheapest], a, false)));
}

// The White officers the reply leaves hanging, and the Black pieces White wins through a line the reply opened.
void ScoreThreatenedPieces(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    const TReplyCallValues& call = s.m_call;
    const int8_t threats = ScoreWinnableBlackOfficers(a, call.m_byAttackedOfficerCount, call.m_byAttackedOfficerSquares,
                                                      call.m_byAttackedOfficerFlags, call.m_bPromotingBlackPawn ? 1 : 0);
    r.m_shPoints += threats;
    if (threats >= 5)
        return;
    uint8_t won[64], winners[64];
    const uint8_t n = ListWhiteLinesOpenedByBlackMove(a, won, winners);
    const uint8_t whiteKing = b.WhiteKingSquare();
    int best = 0;
    for (int i = 0; i < n; ++i) {
        const uint8_t x = won[i];
        if (std::find(call.m_byAttackedOfficerSquares, call.m_byAttackedOfficerSquares + call.m_byAttackedOfficerCount, x)
            != call.m_byAttackedOfficerSquares + call.m_byAttackedOfficerCount)
            continue;
        const int ordinal = LoneMinorOrdinal(s, a.m_board[x], b, true);
        uint8_t defender;
        if (IsWhiteInCheck(a)) {
            if (KingDistance(x, whiteKing) == 1
                && !FindBlackAttackerKingFirstWithSquareEmptied(a, FileOf(x), RankOf(x), &defender, whiteKing))
                best = std::max(best, ordinal);
        } else {
            best = std::max(best, a.IsSquareAttackedByBlack(FileOf(x), RankOf(x)) ? ordinal - 2 : ordinal);
        }
    }
    if (best <= 0)
        return;
    const int total = threats >= 0 ? std::max<int>(threats, best) : best > -threats ? best : threats + best;
    r.m_shPoints += static_cast<int16_t>(total - threats);
}

void ScoreForcingMoves(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    const bool ffm = (b.m_dwSpecialHeuristics & SH_FINDFORCEDMATE) != 0;
    if (ffm) {
        if (!HasWhiteCheckingMove(a))
            r.m_shPoints -= 1;
        if (b.m_wPliesLeft >= 16) {
            if (HasWhiteMateInOne(a))
                r.m_shPoints += 6;
            else if (!HasWhiteMateInTwoOrMateThreat(a) && !HasFFMWhiteMovesForContext(a, IsCheckingLoopRepetition(a, 8)))
                r.m_shPoints -= 3;
        }
    }
    if (GetWinnableWhitePieceNextToKing(a) != 0) {
        const uint8_t onLine = GetWinnableWhitePieceNextToKingOnLine(a);
        if (onLine == 0)
            r.m_shAdjustment -= 2;
        else
            r.m_shPoints -= onLine == 1 ? 1 : 2;
    }
    if (ffm && b.m_wPliesLeft >= 20 && b.m_pSearchContext != nullptr && b.m_pSearchContext->m_state.m_byFFMMode < 3
        && r.m_byMovingPiece != BK && !HasWhiteUncapturableCheckAnySide(a)
        && !CanWhiteCaptureOnSquare(a, r.m_byToFile, r.m_byToRank))
        r.m_shAdjustment -= 14;
    const TReplyPassValues& pass = s.m_pass;
    for (int i = 0; i < pass.m_byMaterialGainReplyCount && i < 8; ++i)
        if (IsSameMove(r.m_move, pass.m_materialGainReplies[i])) {
            r.m_shPoints -= 5;
            break;
        }
}

void ScoreSolveKindTwo(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    const TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    r.m_byCapturedKind &= KIND_ROOK;
    if (r.m_byCapturedKind != 0 && a.m_byPieceCount[PC_WHITE_ROOKS] == 0 && a.m_byPieceCount[PC_WHITE_QUEENS] == 0)
        r.m_shPoints -= 2;
    if (IsWhiteInCheck(a) && 64 - std::count(b.m_board, b.m_board + 64, EMPTY) >= 8) {
        bool takes;
        if (a.m_chWhiteKingChecker == DOUBLE_CHECK)
            takes = KingDistance(r.m_byToFile, r.m_byToRank, b.m_byWhiteKingFile, b.m_byWhiteKingRank) == 1
                    && !a.IsSquareAttackedByBlack(r.m_byToFile, r.m_byToRank) && CanWhiteTakeAtOnce(a, r.m_byTo);
        else
            takes = CanWhiteTakeAtOnce(a, r.m_byTo);
        if (!takes)
            r.m_shAdjustment -= 6;
    }
    if (s.m_pass.m_bLoneHeavyCapture && r.m_byMovingPiece == BP && r.m_byTo < 16 && r.m_byCapturedKind == 0)
        r.m_shPoints += 1;
}

} // namespace

void ScoreReplyClosingTerms(TReplyScoring& s)
{
    ScoreLeadingWhitePawn(s);
    ScoreLostPromotion(s);
    ScoreEdgeRing(s);
    const TChessboard& b = *s.m_pPosition;
    if (s.m_call.m_byLoneOfficerDanger == 2) {
        if (s.m_call.m_byLoneBlackOfficer < 64)
            ScoreHangingLoneOfficer(s);
    } else if (b.m_wPliesLeft >= 34 && !s.m_call.m_bLightScoring)
        ScoreThreatenedPieces(s);
    if (!s.m_call.m_bShortHorizon)
        ScoreForcingMoves(s);
    if (b.m_bySolveKind == 2)
        ScoreSolveKindTwo(s);
}
