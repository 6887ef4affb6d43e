// Score terms of the Black-reply ordering (see reply_scoring.h) for a reply that moves a Black pawn: its path to
// promotion while the search still has the plies for it, then the closing pawn terms of every pawn move.
#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/problem/chess_problem.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/reply_scoring.h"
#include "search/chain_tests.h"

using board_lines::KingDistance;

namespace {

constexpr int16_t SETUP_NARROW_RATING = 0x2;
constexpr int16_t SETUP_MAIN_DIAGONAL = 0x200;

// A pawn of either list stands on a rank below the rank (the second list looked at first).
bool HasListedPawnBelow(const TReplyCallValues& call, int rank)
{
    for (const TSquareList* list : {&call.m_secondPawns, &call.m_runningPawns})
        for (int i = 0; i < list->m_byCount; ++i)
            if (RankOf(list->m_bySquares[i]) < rank)
                return true;
    return false;
}

// Under SH_SAVEQUEEN/ROOK, a pawn step to the 2nd rank whose promotion square a second Black piece backs up.
void ScorePromotionGuard(TReplyScoring& s, int defended)
{
    const TChessboard& b = *s.m_pPosition;
    TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    if (s.m_call.m_bShortHorizon || (b.m_dwSpecialHeuristics & SH_SAVEQUEENROOK) == 0 || WinsByExchange(a, r.m_byTo))
        return;
    const bool goOn = defended == 1 || (defended < 0 && a.IsSquareAttackedByBlack(r.m_byToFile, r.m_byToRank))
                      || !CanWhiteQueenCaptureWithCheck(a, r.m_byToFile, r.m_byToRank);
    if (!goOn)
        return;
    uint8_t guards[40];
    const uint8_t n = a.CollectBlackAttackersPinMarked(r.m_byToFile, 0, guards);
    for (int i = 0; i < n; ++i) {
        const uint8_t g = guards[i] & 0x3F;
        if (a.IsSquareAttackedByBlack(FileOf(g), RankOf(g))) {
            r.m_shPoints -= 7;
            return;
        }
    }
}

void ScorePathToPromotion(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    const TReplyCallValues& call = s.m_call;
    const int rank = r.m_byToRank;
    const uint8_t front = static_cast<uint8_t>(r.m_byTo - 8);
    if (!call.m_bRunningPawnSignal)
        for (int k = rank - 1; k >= 0; --k) {
            const uint8_t code = a.m_board[Square(r.m_byToFile, k)];
            if ((code & WHITE) || code == BP) {
                if (call.m_byWhiteOfficers + call.m_byBlackOfficers < 3)
                    r.m_shAdjustment += 4;
                return;
            }
        }
    if (b.m_shSetupFlags & SETUP_NARROW_RATING) {
        if (!call.m_bShortHorizon && call.m_bRunningPawnSignal && HasListedPawnBelow(call, rank))
            r.m_shAdjustment -= 3;
        else
            r.m_shPoints -= 1;
        if (r.m_byFrom - r.m_byTo == 16)
            r.m_shAdjustment -= 1;
        if (rank == 1) {
            r.m_shAdjustment -= 2;
            if (!call.m_bShortHorizon && b.m_board[front] == EMPTY && a.IsSquareAttackedByBlack(r.m_byToFile, 1)
                && a.IsSquareAttackedByBlack(r.m_byToFile, 0))
                r.m_shPoints -= 4;
        }
        return;
    }
    r.m_shAdjustment -= rank <= 2 ? 2 : 1;
    if (rank == 1 && b.m_board[front] == EMPTY) {
        const bool attacked = a.IsSquareAttackedByWhite(r.m_byToFile, 1);
        int defended = -1; // -1 not asked
        if (attacked)
            defended = a.IsSquareAttackedByBlack(r.m_byToFile, 1) ? 1 : 0;
        if (!attacked || defended == 1) {
            const bool promotionAttacked = a.IsSquareAttackedByWhite(r.m_byToFile, 0);
            if (!promotionAttacked || a.IsSquareAttackedByBlack(r.m_byToFile, 0)) {
                r.m_shAdjustment -= b.m_byPieceCount[PC_BLACK_QUEENS] != 0 ? 3 : 6;
                if (attacked || promotionAttacked)
                    r.m_shAdjustment += 1;
            }
        }
        ScorePromotionGuard(s, defended);
        return;
    }
    if (!call.m_bShortHorizon && IsBlackPawnSafe(a, r.m_byToFile, rank, 0) != 0)
        r.m_shAdjustment -= 1;
}

void ScoreClosingPawnTerms(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    const TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    if (KingDistance(r.m_byFromFile, r.m_byFromRank, kf, kr) == 1 && KingDistance(r.m_byToFile, r.m_byToRank, kf, kr) > 1
        && !a.IsSquareAttackedByWhite(r.m_byFromFile, r.m_byFromRank)) {
        r.m_shPoints -= 1;
        if (!b.HasBlackKingFlightSquare(kf, kr))
            r.m_shPoints -= 1;
    }
    if (r.m_byFrom - r.m_byTo == 16 && !s.m_call.m_bRunningPawnSignal && b.m_bySolveKind <= 1
        && (b.m_pProblem == nullptr || b.m_pProblem->m_bSafeMode == 0))
        r.m_shAdjustment += 2;
    if ((b.m_shSetupFlags & SETUP_MAIN_DIAGONAL) && r.m_byToFile == r.m_byToRank)
        r.m_shPoints -= 1;
    if (b.m_board[b.m_lastMove.to] == WK && WhiteOfficers(b) >= 3 && BlackOfficers(b) >= 3)
        r.m_shAdjustment += 1;
}

} // namespace

void ScoreReplyBlackPawnMove(TReplyScoring& s)
{
    const TReplyValues& r = s.m_reply;
    if (r.m_byMovingPiece != BP)
        return;
    if (r.m_byToRank >= 1 && r.m_byToRank + 1 <= s.m_pChild->m_wPliesLeft / 2)
        ScorePathToPromotion(s);
    ScoreClosingPawnTerms(s);
}
