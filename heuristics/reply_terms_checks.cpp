// Score terms of the Black-reply ordering (see reply_scoring.h): the White king on the edge, Black's promoting
// pawn, a threatened officer that moves away, checks (discovered checks and skewers among them), pins given up or
// made, and a piece that leaves the square below a Black pawn about to promote.
#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/pawn_races.h"
#include "heuristics/reply_terms_a.h"
#include "search/chain_tests.h"
#include "search/search_support.h"

using board_lines::KingDistance;
using reply_terms_a::LoneMinorOrdinal;

int reply_terms_a::LoneMinorOrdinal(const TReplyScoring& s, uint8_t code, bool withPawn)
{
    const int ordinal = ReplyPieceOrdinal(code);
    if (ordinal != 2)
        return ordinal;
    const uint8_t* c = s.m_pPosition->m_byPieceCount;
    const bool heavy = c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] + c[PC_BLACK_ROOKS] + c[PC_BLACK_QUEENS] != 0;
    if (heavy || (withPawn && s.m_call.m_bPromotingBlackPawn))
        return 2;
    return 3;
}

bool IsEnPrise(const TChessboard& p, uint8_t square) { return WinsByExchange(p, square); }

namespace {

using reply_terms_a::IsEdgeSquare;

// A moved Black piece pushes a White king on the edge with at most one flight square, and White has no safe check
// to answer with.
void ScoreWhiteKingOnEdge(TReplyScoring& s)
{
    TChessboard& a = *s.m_pChild;
    const uint8_t t = s.m_reply.m_byTo;
    if (!IsEdgeSquare(a.WhiteKingSquare()) || !DoesBlackPieceReachWhiteKingArea(a, FileOf(t), RankOf(t))
        || CountWhiteKingFlightSquaresKingOnBoard(a) >= 2 || CanWhiteTakeAtOnce(a, t))
        return;
    if ((a.m_chWhiteKingChecker >= 0 || CanBlackGiveDangerousCheck(a)) && !HasWhiteSafeCheck(a))
        s.m_reply.m_shAdjustment -= 1;
}

// Black's pawn about to promote: White winning it, White's checks that are gone, a blockade in front of it.
void ScorePromotingPawn(TReplyScoring& s)
{
    const uint8_t pawn = s.m_call.m_byPromotingBlackPawn;
    if (!s.m_call.m_bPromotingBlackPawn || pawn > 63 || s.m_reply.m_byFrom == pawn)
        return;
    TChessboard& b = *s.m_pPosition;
    TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    const int pf = FileOf(pawn), pr = RankOf(pawn);
    if (CanWhiteTakeAtOnce(a, pawn)) {
        const uint8_t king = a.WhiteKingSquare();
        if (a.m_chWhiteKingChecker >= 0) {
            if (KingDistance(pawn, king) == 1 && !b.IsSquareAttackedByBlackWithout(pf, pr, king))
                r.m_shPoints += 4;
        } else if (!a.CanWhitePawnCaptureOn(pf, pr) && a.IsSquareAttackedByBlack(pf, pr)) {
            r.m_shPoints += 1;
        } else {
            r.m_shPoints += 4;
        }
    }
    if (!s.m_call.m_bShortHorizon && s.m_pass.m_byBlackKingFlights >= 2 && !HasWhiteUncapturableCheckAnySide(a)) {
        r.m_shPoints -= 1;
        s.m_pass.m_bUncapturableCheck = true;
    }
    const bool leftFree = pf == 0 || (b.m_board[pawn - 9] & WHITE) == 0;
    const bool rightFree = pf == 7 || (b.m_board[pawn - 7] & WHITE) == 0;
    if (r.m_byTo == pawn - 8 && leftFree && rightFree)
        r.m_shPoints += 1;
}

// An officer that was en prise on its from-square and is safe on its to-square.
void ScoreThreatenedPieceMove(TReplyScoring& s)
{
    TReplyValues& r = s.m_reply;
    const uint8_t kind = r.m_byMovingPiece & KIND_MASK;
    if ((r.m_byMovingPiece & BLACK) == 0
        || (kind != KIND_BISHOP && kind != KIND_ROOK && kind != KIND_QUEEN && kind != KIND_KNIGHT))
        return;
    TReplyPassValues& pass = s.m_pass;
    if (pass.m_shEnPriseFrom != r.m_byFrom) {
        pass.m_shEnPriseFrom = r.m_byFrom;
        pass.m_bEnPriseResult = IsEnPrise(*s.m_pPosition, r.m_byFrom);
    }
    const TChessboard& a = *s.m_pChild;
    const bool checkedFromElsewhere = a.m_chWhiteKingChecker >= 0 && a.m_chWhiteKingChecker != r.m_byTo;
    if (checkedFromElsewhere || !pass.m_bEnPriseResult || pass.m_bSecondPass
        || (s.m_pPosition->m_dwSpecialHeuristics & SH_ASSERTBLACKKINGSURROUNDED) != 0)
        return;
    if (!IsEnPrise(a, r.m_byTo))
        r.m_shAdjustment -= LoneMinorOrdinal(s, r.m_byMovingPiece, true);
}

// The first-pass base term of a checking reply.
void ScoreCheckBase(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    TReplyValues& r = s.m_reply;
    if (r.m_move.PromotionKind() == KIND_KNIGHT) {
        r.m_shAdjustment -= 2;
    } else if ((b.m_shSetupFlags & 0x2) != 0) {
        r.m_shPoints -= 3;
        if (r.m_byMovingPiece == BQ)
            r.m_shAdjustment -= 1;
    } else if (b.m_wPliesLeft >= 20 && CanLastMovedPieceBeCaptured(*s.m_pChild)) {
        r.m_shAdjustment += LoneMinorOrdinal(s, r.m_byMovingPiece, true) - 5;
    } else {
        r.m_shAdjustment -= 6;
    }
}

// A check by a piece other than the one that moved: with few White officers, what the moved piece took and the
// White queen or rook it now attacks.
void ScoreDiscoveredCheck(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    const TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    const uint8_t t = r.m_byTo;
    if (a.m_chWhiteKingChecker == t)
        return;
    if (KingDistance(t, a.WhiteKingSquare()) <= 1 && !a.IsSquareAttackedByBlack(FileOf(t), RankOf(t)))
        return;
    r.m_bDiscoveredCheck = true;
    if (s.m_call.m_byWhiteOfficers > 2)
        return;
    if (r.m_byCapturedKind != 0)
        r.m_shAdjustment -= LoneMinorOrdinal(s, r.m_byCapturedKind, false);
    const uint8_t heavy = FindWhiteQueenOrRook(a);
    if (heavy < 64 && a.DoesPieceAttackSquare(heavy, t))
        r.m_shPoints -= LoneMinorOrdinal(s, b.m_board[heavy], false);
}

// A check that skewers a White piece behind the White king.
void ScoreSkewer(TReplyScoring& s)
{
    TChessboard& b = *s.m_pPosition;
    TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    r.m_shPointsSnapshot = r.m_shPoints;
    const uint8_t target = FindSkeweredWhitePiece(a);
    r.m_bySkewerTarget = target;
    if (target > 63 || CanWhiteInterposeAgainstCheck(a))
        return;
    const uint8_t checker = a.m_chWhiteKingChecker == DOUBLE_CHECK ? r.m_byTo
                                                                   : static_cast<uint8_t>(a.m_chWhiteKingChecker);
    const int cf = FileOf(checker), cr = RankOf(checker);
    const uint8_t king = a.WhiteKingSquare();
    const int fewOfficers = WhiteOfficers(a) <= 2 ? 1 : 0;
    if (KingDistance(checker, king) >= 2) {
        if (!a.IsSquareAttackedByWhite(cf, cr))
            r.m_shPoints -= 1 + fewOfficers;
        return;
    }
    uint8_t entries[40];
    int n = a.CollectWhiteAttackersWithKingPinMarked(cf, cr, entries);
    if (n >= 2) {
        const int listed = n;
        n = 0;
        for (int i = 0; i < listed; ++i)
            n += entries[i] < 64 ? 1 : 0;
    }
    if (n == 0 || (n == 1 && a.IsSquareAttackedByBlack(cf, cr))) {
        r.m_shPoints -= 1 + fewOfficers;
        return;
    }
    if (n != 1 || b.m_byPieceCount[PC_BLACK_KNIGHTS] == 0)
        return;
    const uint8_t behindKind = b.m_board[target] & KIND_MASK;
    if (behindKind != KIND_ROOK && behindKind != KIND_QUEEN && s.m_call.m_byWhiteOfficers > 2)
        return;
    TChessboard& taken = CopyToChildSlot(a);
    TMove capture = MakeMove(king, checker);
    if (taken.MakeWhiteMove(&capture) != 0 && CanBlackKnightReachNearWhiteKing(taken, target))
        r.m_shPoints -= 1 + fewOfficers + LoneMinorOrdinal(s, a.m_board[checker], true);
}

// A checking reply whose piece White cannot simply take while a White officer hangs.
void ScoreCheckHittingOfficer(TReplyScoring& s)
{
    TChessboard& a = *s.m_pChild;
    const uint8_t t = s.m_reply.m_byTo;
    if (s.m_reply.m_bySkewerTarget > 63 && !AttacksWhiteOfficer(a, t))
        return;
    const int tf = FileOf(t), tr = RankOf(t);
    if (!a.CanWhitePawnCaptureOn(tf, tr)
        && (!a.IsSquareAttackedByWhite(tf, tr) || a.IsSquareAttackedByBlackIgnoringKing(tf, tr)))
        s.m_reply.m_shPoints -= 5;
}

// The moved line piece pinned a White piece on its from-square (nothing for giving that up unless White could take
// it there), or it pins one now.
void ScorePins(TReplyScoring& s)
{
    TChessboard& b = *s.m_pPosition;
    TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    const uint8_t f = r.m_byFrom, t = r.m_byTo;
    const uint8_t piece = a.m_board[t];
    if ((piece & (KIND_BISHOP | KIND_ROOK)) == 0 || (piece & KIND_MASK) == KIND_KNIGHT)
        return;
    const int ff = FileOf(f), fr = RankOf(f), kf = b.m_byWhiteKingFile, kr = b.m_byWhiteKingRank;
    const bool rookLine = (piece & KIND_ROOK) != 0 && board_lines::AreStraight(ff, fr, kf, kr);
    const bool bishopLine = (piece & KIND_BISHOP) != 0 && board_lines::AreDiagonal(ff, fr, kf, kr);
    if (rookLine || bishopLine) {
        const int step = 8 * board_lines::Sign(kr - fr) + board_lines::Sign(kf - ff);
        const int king = Square(kf, kr);
        int met = -1, pieces = 0;
        for (int sq = f + step; sq != king; sq += step)
            if (b.m_board[sq] != EMPTY && pieces++ == 0)
                met = sq;
        if (pieces == 1) {
            const uint8_t x = b.m_board[met];
            const bool movesAlong = rookLine ? (x & KIND_ROOK) != 0 && (x & KIND_MASK) != KIND_KNIGHT
                                             : (x & KIND_BISHOP) != 0 && (x & KIND_MASK) != KIND_KNIGHT;
            if ((x & WHITE) != 0 && (x & KIND_MASK) != KIND_PAWN && !movesAlong && !CanWhiteTakeAtOnce(b, f))
                return;
        }
    }
    const uint8_t pin = DoesLastBlackMovePinWhitePiece(a);
    if (pin == 0)
        return;
    const int tf = FileOf(t), tr = RankOf(t);
    if (a.IsSquareAttackedByWhite(tf, tr) && !a.IsSquareAttackedByBlackIgnoringKing(tf, tr))
        return;
    r.m_shPoints -= pin == 1 ? 2 : 5;
}

// A piece leaves the square below a Black pawn on the 2nd rank.
void ScorePawnReleased(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    TReplyValues& r = s.m_reply;
    const uint8_t f = r.m_byFrom, t = r.m_byTo;
    if (RankOf(f) != 0 || b.m_board[f + 8] != BP || (RankOf(t) == 0 && b.m_board[t + 8] == BP))
        return;
    r.m_shAdjustment -= 7;
    if (!s.m_call.m_bShortHorizon && CanWhiteStopBlackPromotion(*s.m_pChild, FileOf(f), 1) < 1)
        r.m_shAdjustment -= 1;
}

} // namespace

void ScoreReplyChecksAndPins(TReplyScoring& s)
{
    const TReplyCallValues& call = s.m_call;
    TReplyValues& r = s.m_reply;
    r.m_bDiscoveredCheck = false;
    r.m_bySkewerTarget = 255;
    if (!call.m_bLightScoring) {
        if (!call.m_bShortHorizon)
            ScoreWhiteKingOnEdge(s);
        ScorePromotingPawn(s);
        ScoreThreatenedPieceMove(s);
    }
    if (s.m_pChild->m_chWhiteKingChecker >= 0) {
        if (s.m_pass.m_bSecondPass) {
            r.m_shPoints -= 15;
        } else {
            ScoreCheckBase(s);
            ScoreDiscoveredCheck(s);
            if (!call.m_bLightScoring) {
                ScoreSkewer(s);
                if (s.m_pass.m_bMaterialBalance)
                    ScoreCheckHittingOfficer(s);
            }
        }
    }
    if (s.m_pass.m_bMaterialBalance)
        ScorePins(s);
    ScorePawnReleased(s);
}
