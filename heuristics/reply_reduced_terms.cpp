// Score terms of the reduced reply ordering: checks, pins, special heuristics, captures, promotions and Black
// king moves (see reply_reduced.h). B is the position before the reply, A the child after it.
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/reply_reduced.h"
#include "heuristics/reply_reduced_support.h"

using namespace reduced_reply;

namespace {

// ---- Checks, pins and the released pawn ------------------------------------------------------------------------

// A checking reply in the first pass.
void ScoreCheckingReply(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    TReplyValues& r = s.m_reply;
    if (r.m_move.PromotionKind() == KIND_KNIGHT)
        r.m_shAdjustment -= 2;
    else if (b.m_shSetupFlags & 0x2) {
        r.m_shPoints -= 3;
        if (r.m_byMovingPiece == BQ)
            r.m_shAdjustment -= 1;
    } else if (b.m_wPliesLeft >= 20 && CanLastMovedPieceBeCaptured(*s.m_pChild))
        r.m_shAdjustment += OrdinalWithoutPawnRule(b, r.m_byMovingPiece) - 5;
    else
        r.m_shAdjustment -= 6;
}

// A check given by another piece than the one that moved (a double check included).
void ScoreDiscoveredCheck(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    const TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    if (a.m_chWhiteKingChecker == r.m_byTo)
        return;
    if (KingDistance(r.m_byTo, a.WhiteKingSquare()) <= 1 && !a.IsSquareAttackedByBlack(r.m_byToFile, r.m_byToRank))
        return;
    if (s.m_call.m_byWhiteOfficers > 2)
        return;
    if (r.m_byCapturedKind != 0)
        r.m_shAdjustment -= OrdinalWithoutPawnRule(b, r.m_byCapturedKind);
    const uint8_t heavy = FindWhiteQueenOrRook(a);
    if (heavy != 255 && a.DoesPieceAttackSquare(heavy, r.m_byTo))
        r.m_shPoints -= OrdinalWithoutPawnRule(b, b.m_board[heavy]);
}

// The line piece that moved gave up a pin on a White piece, or made one.
void ScorePinGivenUpOrMade(TReplyScoring& s)
{
    TChessboard& b = *s.m_pPosition;
    TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    const uint8_t piece = a.m_board[r.m_byTo];
    if ((piece & (KIND_BISHOP | KIND_ROOK)) == 0 || (piece & BLACK) == 0)
        return;
    const uint8_t king = b.WhiteKingSquare();
    const int df = FileOf(king) - r.m_byFromFile, dr = RankOf(king) - r.m_byFromRank;
    const bool rookLine = (piece & KIND_ROOK) && (df == 0 || dr == 0);
    const bool bishopLine = (piece & KIND_BISHOP) && df != 0 && std::abs(df) == std::abs(dr);
    if (rookLine || bishopLine) {
        const int step = 8 * ((dr > 0) - (dr < 0)) + ((df > 0) - (df < 0));
        int found = 0;
        uint8_t pinned = EMPTY;
        for (int sq = r.m_byFrom + step; sq != king; sq += step)
            if (b.m_board[sq] != EMPTY && found++ == 0)
                pinned = b.m_board[sq];
        const bool wasPinning = found == 1 && (pinned & WHITE) && pinned != WP &&
                                !(bishopLine && (pinned & KIND_BISHOP)) && !(rookLine && (pinned & KIND_ROOK));
        if (wasPinning && !IsCapturableByWhite(b, r.m_byFrom))
            return;
    }
    const uint8_t pin = DoesLastBlackMovePinWhitePiece(a);
    if (pin == 0)
        return;
    if (a.IsSquareAttackedByWhite(r.m_byToFile, r.m_byToRank) &&
        !a.IsSquareAttackedByBlackIgnoringKing(r.m_byToFile, r.m_byToRank))
        return;
    r.m_shPoints -= pin == 1 ? 2 : 5;
}

// A piece that stood on the 1st rank below a Black pawn lets it advance.
void ScoreReleasedPawn(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    TReplyValues& r = s.m_reply;
    if (r.m_byFromRank != 0 || b.m_board[r.m_byFrom + 8] != BP)
        return;
    if (r.m_byToRank == 0 && b.m_board[r.m_byTo + 8] == BP)
        return;
    r.m_shAdjustment -= 7;
}

// ---- Special heuristics ---------------------------------------------------------------------------------------

// SH_DONTLOSEANYFIGURES together with SH_ASSERTBLACKKINGSURROUNDED.
void ScoreSurroundedWithoutLosses(TReplyScoring& s)
{
    TChessboard& b = *s.m_pPosition;
    TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    if (r.m_byMovingPiece == BK) {
        const int before = CountBlackKingFlightSquaresKingLifted(b);
        const int after = CountBlackKingFlightSquaresKingLifted(a);
        if (after > before)
            r.m_shAdjustment -= 2;
        else if (after == before)
            r.m_shAdjustment -= 1;
    } else {
        if (AttacksWhiteOfficer(a, r.m_byTo))
            r.m_shAdjustment -= 2;
        if (AttacksWhitePieceNearBlackKing(a, r.m_byTo))
            r.m_shAdjustment -= 2;
    }
    if (r.m_byCapturedKind != 0 && KingDistance(r.m_byTo, a.BlackKingSquare()) <= 2)
        r.m_shPoints -= 2;
}

void ScoreSeaSnake(TReplyScoring& s)
{
    TChessboard& b = *s.m_pPosition;
    TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    if (a.m_chWhiteKingChecker >= 0)
        r.m_shPoints -= 12;
    TReplySeaSnake snake;
    if (GetReplySeaSnake(b, snake)) {
        const auto isPair = [&](uint8_t sq) { return sq == snake.m_byFirst || sq == snake.m_bySecond; };
        if (b.m_board[snake.m_byKing & 63] != WK && isPair(r.m_byFrom) && isPair(r.m_byTo))
            r.m_shPoints -= 10;
        const uint8_t king = b.WhiteKingSquare();
        if (KingDistance(r.m_byFrom, king) <= 1 && r.m_byTo + 8 == r.m_byFrom &&
            !b.IsSquareAttackedByBlack(r.m_byFromFile, r.m_byFromRank) && b.m_pProblem != nullptr &&
            snake.m_pSquares != nullptr) {
            // The lookup may extend the record on the stack: the child is kept aside meanwhile.
            const TChessboard saved = a;
            const TPositionAnalysisRecordPtr record = GetPositionAnalysisCache(*b.m_pProblem)
                                                          .Find(b, *snake.m_pSquares, snake.m_byFirst, snake.m_bySecond);
            a = saved;
            if (record != nullptr && record->m_chRatings[r.m_byFrom] > 0 &&
                (KingDistance(r.m_byTo, king) > 1 || record->m_chRatings[r.m_byTo] <= 0))
                r.m_shPoints -= 20;
        }
    }
    if (r.m_byCapturedKind >= KIND_BISHOP)
        r.m_shPoints -= 20;
}

// The piece SH_DONTLEAVEMAINDIAGONAL keeps on a diagonal of the Black king.
void ScoreMainDiagonalPiece(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    TReplyValues& r = s.m_reply;
    if (s.m_pass.m_byTrackedDiagonalPiece == 255 || r.m_byFrom != s.m_pass.m_byTrackedDiagonalPiece)
        return;
    if (r.m_byCapturedKind != 0)
        r.m_shPoints -= OrdinalWithoutPawnRule(b, r.m_byCapturedKind);
    if (std::abs(r.m_byToFile - b.m_byBlackKingFile) != std::abs(r.m_byToRank - b.m_byBlackKingRank))
        r.m_shPoints -= 20;
}

// ---- Captures -------------------------------------------------------------------------------------------------

void ScorePawnCapture(TReplyScoring& s)
{
    TChessboard& b = *s.m_pPosition;
    const TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    if (r.m_byToRank != 6) {
        if ((b.m_shSetupFlags & 0x2) == 0)
            r.m_shAdjustment += 3;
    } else if (CanWhitePawnPromoteSafely(b, r.m_byTo)) {
        if (a.m_byPieceCount[PC_WHITE_QUEENS] == 0 && a.m_byPieceCount[PC_WHITE_ROOKS] == 0)
            r.m_shAdjustment -= 10;
        else if (b.m_byPieceCount[PC_WHITE_QUEENS] == 0)
            r.m_shAdjustment -= 6;
    }
    // A pawn ending.
    if (s.m_call.m_byWhiteOfficers == 0) {
        if (s.m_pass.m_byLeadingWhitePawn != 255 && r.m_byToRank == s.m_pass.m_byLeadingPawnRank)
            r.m_shPoints -= 1;
        else
            r.m_shAdjustment -= 1;
    }
}

// White's last heavy piece: without it and without a pawn to promote White seldom mates.
void ScoreHeavyMaterial(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    TReplyValues& r = s.m_reply;
    const uint8_t* c = b.m_byPieceCount;
    if (c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] == 1) {
        r.m_shAdjustment -= (b.m_dwSpecialHeuristics & SH_FINDFORCEDMATE) ? 6 : 2;
        if (c[PC_WHITE_PAWNS] == 0 && c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS] <= 1)
            r.m_shPoints -= 11;
    } else if (c[PC_BLACK_QUEENS] + c[PC_BLACK_ROOKS] != 0) {
        r.m_shAdjustment -= 2;
    }
}

// Under SH_FINDFORCEDMATE, White's queen or last rook taken while no pawn can take its place: true when it scored
// (the material term is then passed over).
bool ScoreForcedMateHeavyLoss(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    if ((b.m_dwSpecialHeuristics & SH_FINDFORCEDMATE) == 0)
        return false;
    const uint8_t* c = b.m_byPieceCount;
    if (r.m_byCapturedKind == KIND_QUEEN) {
        if (WhiteCheckingPromotionScan(a))
            return false;
        r.m_shPoints -= 11;
        return true;
    }
    if (r.m_byCapturedKind == KIND_ROOK && c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] == 1) {
        if (WhitePromotionScan(a))
            return false;
        r.m_shPoints -= (c[PC_WHITE_PAWNS] == 0 && c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS] <= 1) ? 11 : 7;
        return true;
    }
    return false;
}

// A capture that widens Black's material lead when no White pawn can promote; near the surrounded Black king.
void ScorePromotionRace(TReplyScoring& s)
{
    TChessboard& b = *s.m_pPosition;
    TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    int scan = -1; // unset
    if ((b.m_shSetupFlags & 0x100) ||
        ((b.m_dwSpecialHeuristics & (SH_ASSERTBLACKKINGSURROUNDED | SH_FINDFORCEDMATE)) &&
         s.m_call.m_byBlackOfficers >= 4 && BlackPieceMaterial(b) > WhitePieceMaterial(b))) {
        scan = WhitePromotionScan(a) ? 1 : 0;
        if (scan == 0)
            r.m_shPoints -= r.m_byCapturedOrdinal;
    }
    if ((b.m_dwSpecialHeuristics & SH_ASSERTBLACKKINGSURROUNDED) && s.m_call.m_byWhiteOfficers <= 3 &&
        KingDistance(r.m_byTo, b.BlackKingSquare()) <= 2) {
        if (scan < 0)
            scan = WhitePromotionScan(a) ? 1 : 0;
        if (scan == 0)
            r.m_shPoints -= 5;
    }
}

// ---- Promotions and Black king moves --------------------------------------------------------------------------

// Returns 0, or the call's result when the probe after a checking promotion ends it.
int ScorePromotion(TReplyScoring& s)
{
    TChessboard& b = *s.m_pPosition;
    TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    const uint8_t kind = r.m_move.PromotionKind();
    r.m_shAdjustment -= 2;
    if (kind == KIND_QUEEN) {
        ScoreBlackQueenGain(s);
    } else {
        r.m_shPoints -= OrdinalWithoutPawnRule(b, kind);
        if (b.m_dwSpecialHeuristics & SH_DONTLETPROMOTEDFIGUREMOVE)
            r.m_shAdjustment -= 2;
    }
    if (a.m_chWhiteKingChecker < 0 || b.m_wPliesLeft < 13 || CountWhiteKingFlightSquaresKingOnBoard(a) > 2)
        return 0;
    if (!s.m_call.m_bNoPromotionProbe && b.m_bySolveKind <= 1) {
        const uint8_t verdict = RunQuickerRefutationLoop(a, 2, 2, true);
        if (verdict != 0) {
            if (verdict == 3) {
                uint16_t* depth = b.m_pSearchContext->m_state.m_wPlyMoveIndex;
                depth[b.m_wPliesLeft + 1] = depth[b.m_wPliesLeft];
            }
            return -static_cast<int>(verdict);
        }
    }
    r.m_shAdjustment -= 2;
    return 0;
}

// The lone White pawn's stop square: how far the Black king is from it, weighing the larger difference twice.
int StopSquareDistance(uint8_t square, uint8_t stop)
{
    const int df = std::abs(FileOf(square) - FileOf(stop)), dr = std::abs(RankOf(square) - RankOf(stop));
    return df > dr ? 2 * df + dr : 2 * dr + df;
}

// The edge value of a Black king square of A (its edge distance d from A's status flags): 1 - d off the edge,
// else the corner or edge value.
int KingEdgeValue(const TChessboard& a, int corner, int edge)
{
    const int d = (a.m_wStateFlags & SF_BLACK_KING_EDGE) >> 3;
    if (d > 0)
        return 1 - d;
    const bool isCorner = (a.m_byBlackKingFile == 0 || a.m_byBlackKingFile == 7) &&
                          (a.m_byBlackKingRank == 0 || a.m_byBlackKingRank == 7);
    return isCorner ? corner : edge;
}

void ScoreBlackKingMove(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    const TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    const uint32_t mask = b.m_dwSpecialHeuristics;
    const uint8_t* c = b.m_byPieceCount;
    ++s.m_pass.m_byKingReplies;

    if ((b.m_wStateFlags & SF_WRONG_BISHOP) && s.m_pass.m_byWrongBishopPawn != 255)
        r.m_shPoints += static_cast<int8_t>(ScoreSquareForBlackKing(a, s.m_pass.m_byWrongBishopPawnFile,
                                                                    s.m_pass.m_byWrongBishopPawnRank)) -
                        s.m_pass.m_chWrongBishopPawnScore;

    if (mask & (SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE)) {
        const int ef = EdgeDistance[b.m_byBlackKingFile], er = EdgeDistance[b.m_byBlackKingRank];
        if (mask & SH_KEEPKINGONTHEEDGE) {
            if (a.m_wStateFlags & SF_BLACK_KING_EDGE)
                r.m_shAdjustment -= ef + er + 4;
        } else if (std::min(ef, er) < std::min(EdgeDistance[r.m_byToFile], EdgeDistance[r.m_byToRank])) {
            r.m_shAdjustment -= ef + er + 2;
        }
    }

    if ((b.m_shSetupFlags & 0x400) && c[PC_WHITE_PAWNS] == 1 && c[PC_WHITE_QUEENS] == 0 && c[PC_WHITE_ROOKS] == 0) {
        int pawn = 0;
        while (pawn < 56 && b.m_board[pawn] != WP)
            ++pawn;
        if (r.m_byTo == pawn)
            r.m_shPoints -= c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS] <= 1 ? 3 : 1;
        else
            r.m_shAdjustment += static_cast<int8_t>(StopSquareDistance(r.m_byTo, static_cast<uint8_t>(pawn + 8)) -
                                                    StopSquareDistance(r.m_byFrom, static_cast<uint8_t>(pawn + 8)));
        return;
    }

    // The king's edge value after the move against the one before.
    int j;
    if (b.m_shSetupFlags & 0x8) {
        j = KingEdgeValue(a, 3, 1) - s.m_pass.m_chKingEdgeBase;
    } else if (b.m_shSetupFlags & 0x2) {
        j = KingEdgeValue(a, 20, 12) - s.m_pass.m_chKingEdgeBase;
        if (j == 0) {
            if ((a.m_wStateFlags & SF_BLACK_KING_EDGE) == 0 && c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] < 2)
                r.m_shPoints -= 2;
        } else {
            const int quarter = j / 4;
            j += 8 * ((quarter > 0) - (quarter < 0));
            if (j > 0 && r.m_byCapturedOrdinal >= 2)
                j = 0;
        }
    } else {
        j = KingEdgeValue(a, 8, 4) - s.m_pass.m_chKingEdgeBase;
    }
    const bool edgeSquare = r.m_byToFile == 0 || r.m_byToFile == 7 || r.m_byToRank == 0 || r.m_byToRank == 7;
    if ((mask & SH_ASSERTBLACKKINGSURROUNDED) == 0 || j < 0 || edgeSquare)
        r.m_shAdjustment += j;
}

} // namespace

// ---- The term groups ------------------------------------------------------------------------------------------

void ScoreReducedChecksAndPins(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    if (s.m_pChild->m_chWhiteKingChecker >= 0) {
        if (s.m_pass.m_bSecondPass) {
            s.m_reply.m_shPoints -= 15;
        } else {
            ScoreCheckingReply(s);
            ScoreDiscoveredCheck(s);
        }
    }
    if (s.m_pass.m_bMaterialBalance)
        ScorePinGivenUpOrMade(s);
    ScoreReleasedPawn(s);
    const uint32_t mask = b.m_dwSpecialHeuristics;
    if ((mask & (SH_DONTLOSEANYFIGURES | SH_ASSERTBLACKKINGSURROUNDED)) ==
        (SH_DONTLOSEANYFIGURES | SH_ASSERTBLACKKINGSURROUNDED))
        ScoreSurroundedWithoutLosses(s);
    if (mask & SH_SEASNAKE)
        ScoreSeaSnake(s);
    if (mask & SH_SWEEPINGWHITEROOK)
        ScoreReplySweepingRook(s);
    ScoreMainDiagonalPiece(s);
}

void ScoreReducedCaptures(TReplyScoring& s)
{
    TReplyValues& r = s.m_reply;
    if (r.m_byCapturedKind == 0)
        return;
    const int ordinal = OrdinalWithoutPawnRule(*s.m_pPosition, r.m_byCapturedKind);
    r.m_shPoints -= ordinal;
    r.m_byCapturedOrdinal = static_cast<uint8_t>(ordinal);
    if (ordinal == 1) {
        ScorePawnCapture(s);
        return;
    }
    if (ordinal >= 3 && !ScoreForcedMateHeavyLoss(s))
        ScoreHeavyMaterial(s);
    ScorePromotionRace(s);
}

int ScoreReducedKingStepPromotionAndKing(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    TReplyValues& r = s.m_reply;
    const uint8_t king = b.BlackKingSquare();
    if (r.m_byMovingPiece != BK && KingDistance(r.m_byTo, king) <= 1 && KingDistance(r.m_byFrom, king) >= 2)
        r.m_shAdjustment += 1;
    if (r.m_move.PromotionKind() != 0) {
        const int ended = ScorePromotion(s);
        if (ended != 0)
            return ended;
    }
    if (r.m_byMovingPiece == BK)
        ScoreBlackKingMove(s);
    return 0;
}
