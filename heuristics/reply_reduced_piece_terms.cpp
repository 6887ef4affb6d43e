// Score terms of the reduced reply ordering: the moving Black piece, threats to the White queen and the closing
// terms (see reply_reduced.h). B is the position before the reply, A the child after it.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/reply_reduced.h"
#include "heuristics/reply_reduced_support.h"

using namespace reduced_reply;

namespace {

// Distance of a file or rank from the centre files or ranks.
constexpr int CentreDistance[8] = {3, 2, 1, 0, 0, 1, 2, 3};

// ---- Moving pieces --------------------------------------------------------------------------------------------

// The Black pawn's way down its file to promotion.
void ScorePawnPath(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    const TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    const int rank = r.m_byToRank;
    if (rank == 0 || rank + 1 > a.m_wPliesLeft / 2)
        return;
    for (int below = rank - 1; below >= 0; --below) {
        const uint8_t code = a.m_board[Square(r.m_byToFile, below)];
        if ((code & WHITE) || code == BP) {
            if (s.m_call.m_byWhiteOfficers + s.m_call.m_byBlackOfficers < 3)
                r.m_shAdjustment += 4;
            return;
        }
    }
    if (b.m_shSetupFlags & 0x2) {
        r.m_shPoints -= 1;
        if (r.m_byFrom - r.m_byTo == 16)
            r.m_shAdjustment -= 1;
        if (rank == 1)
            r.m_shAdjustment -= 2;
        return;
    }
    r.m_shAdjustment -= rank <= 2 ? 2 : 1;
    if (rank != 1 || b.m_board[r.m_byTo - 8] != EMPTY)
        return;
    // One step from promotion: unless White holds the pawn's square or the promotion square alone.
    const int file = r.m_byToFile;
    const bool onPawn = a.IsSquareAttackedByWhite(file, 1);
    if (onPawn && !a.IsSquareAttackedByBlack(file, 1))
        return;
    const bool onPromotion = a.IsSquareAttackedByWhite(file, 0);
    if (onPromotion && !a.IsSquareAttackedByBlack(file, 0))
        return;
    r.m_shAdjustment -= b.m_byPieceCount[PC_BLACK_QUEENS] != 0 ? 3 : 6;
    if (onPawn || onPromotion)
        r.m_shAdjustment += 1;
}

void ScoreBlackPawnMove(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    const TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    ScorePawnPath(s);
    const uint8_t king = b.BlackKingSquare();
    if (KingDistance(r.m_byFrom, king) == 1 && KingDistance(r.m_byTo, king) >= 2 &&
        !a.IsSquareAttackedByWhite(r.m_byFromFile, r.m_byFromRank)) {
        r.m_shPoints -= 1;
        if (!b.HasBlackKingFlightSquare(b.m_byBlackKingFile, b.m_byBlackKingRank))
            r.m_shPoints -= 1;
    }
    if (r.m_byFrom - r.m_byTo == 16 && b.m_bySolveKind <= 1 && (b.m_pProblem == nullptr || b.m_pProblem->m_bSafeMode == 0))
        r.m_shAdjustment += 2;
    if ((b.m_shSetupFlags & 0x200) && r.m_byToFile == r.m_byToRank)
        r.m_shPoints -= 1;
    if (b.m_board[b.m_lastMove.to & 63] == WK && s.m_call.m_byWhiteOfficers >= 3 && s.m_call.m_byBlackOfficers >= 3)
        r.m_shAdjustment += 1;
}

// The pair of squares whose diagonal covers both jumps of a White knight in the corner, or none.
bool CornerKnightPair(uint8_t knight, uint8_t& first, uint8_t& second)
{
    switch (knight) {
    case 0: first = 3, second = 24; return true;   // a1: d1, a4
    case 7: first = 4, second = 31; return true;   // h1: e1, h4
    case 56: first = 32, second = 59; return true; // a8: a5, d8
    case 63: first = 60, second = 39; return true; // h8: e8, h5
    default: return false;
    }
}

void ScoreBlackBishopMove(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    const TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    if ((b.m_dwSpecialHeuristics & SH_KEYDIAGONAL) && b.m_pProblem != nullptr &&
        IsOnKeyDiagonal(r.m_byTo, static_cast<uint16_t>(b.m_pProblem->m_shKeyDiagonal)))
        r.m_shPoints -= 3;
    if (b.m_shSetupFlags & 0x10) {
        if (r.m_byCapturedKind != 0) {
            r.m_shPoints -= 2;
        } else {
            const uint8_t seen = FindWhitePieceOnDiagonals(a, r.m_byTo);
            if (seen != 255 && FindWhitePieceOnDiagonals(b, r.m_byFrom) == 255) {
                r.m_shPoints -= 1;
                if (b.m_board[seen] == WP && seen < 56 && b.m_board[seen + 8] != EMPTY)
                    r.m_shPoints -= 2;
            }
        }
    }
    const int knights = b.m_byPieceCount[PC_WHITE_KNIGHTS];
    if (knights == 0)
        return;
    const auto scoreKnight = [&](uint8_t knight) {
        uint8_t first, second;
        if (!CornerKnightPair(knight, first, second))
            return;
        if (r.m_byTo == first || r.m_byTo == second)
            r.m_shPoints -= 2;
        if (r.m_byFrom == first || r.m_byFrom == second)
            r.m_shPoints += 2;
    };
    if (b.m_bPieceSquaresValid) {
        for (int i = 0; i < std::min(knights, 2); ++i)
            scoreKnight(b.m_byWhiteKnightSquares[i]);
    } else {
        for (uint8_t sq = 0; sq < 64; ++sq)
            if (b.m_board[sq] == WN)
                scoreKnight(sq);
    }
}

void ScoreBlackKnightMove(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    const TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    if (r.m_byCapturedKind <= KIND_PAWN && a.m_chWhiteKingChecker < 0) {
        r.m_shAdjustment += std::max(CentreDistance[r.m_byToRank], CentreDistance[r.m_byToFile]) -
                            std::max(CentreDistance[r.m_byFromRank], CentreDistance[r.m_byFromFile]);
        if (b.m_shSetupFlags & 0x2) {
            const uint8_t king = b.BlackKingSquare();
            r.m_shAdjustment -= (KingDistance(r.m_byFrom, king) - KingDistance(r.m_byTo, king)) / 2;
        }
    }
    if (s.m_call.m_byWhiteOfficers <= 2 && s.m_call.m_byBlackOfficers >= 2) {
        const int row = KnightJumps.m_byRow[r.m_byTo];
        for (int i = 0; i < KnightJumps.m_byCount[row]; ++i) {
            const uint8_t code = a.m_board[r.m_byTo + KnightJumps.m_chOffsets[row][i]];
            if (code == WB || code == WR || code == WQ)
                r.m_shAdjustment -= 1;
        }
    }
}

// The reduced rook term is the full one without its attacked-rook step.
void ScoreBlackRookMove(TReplyScoring& s) { ScoreReplyRookMoveLines(s); }

void ScoreBlackQueenMove(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    const TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    if (r.m_byCapturedKind != 0)
        return;
    const int before = CountBlackBishopMoves(b, r.m_byFrom) + CountBlackRookMoves(b, r.m_byFrom);
    const int after = CountBlackBishopMoves(a, r.m_byTo) + CountBlackRookMoves(a, r.m_byTo);
    const int gain = (after - before) / (before <= 3 ? 4 : 6);
    if (gain != 0)
        r.m_shPoints -= gain;
    else if (after > 2 * before && before < 5)
        r.m_shPoints -= 1;
    ScoreReplyKingLines(s);
}

// ---- Closing terms --------------------------------------------------------------------------------------------

// The leading White pawn (set-up flag 0x8): how the reply changes Black's hold on it and on its stop square.
void ScoreLeadingWhitePawn(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    const uint8_t pawn = s.m_pass.m_byLeadingWhitePawn;
    if (a.m_board[pawn] != WP) {
        if (b.m_byPieceCount[PC_WHITE_PAWNS] == 1)
            r.m_shPoints -= 10;
        else if (RankOf(pawn) == 6 &&
                 !(r.m_byFrom == pawn + 8 && a.IsSquareAttackedByWhite(FileOf(pawn), RankOf(pawn))))
            r.m_shPoints -= 5;
        return;
    }
    if (pawn >= 56)
        return;
    const uint8_t stop = static_cast<uint8_t>(pawn + 8);
    int g = 0;
    if (r.m_byMovingPiece == BK || r.m_byMovingPiece == BN)
        g = KingDistance(r.m_byTo, stop) - KingDistance(r.m_byFrom, stop);
    const int onPawn = a.IsSquareAttackedByBlack(FileOf(pawn), RankOf(pawn)) ? 1 : 0;
    a.m_board[pawn] = EMPTY;
    const int onStop = a.IsSquareAttackedByBlack(FileOf(stop), RankOf(stop)) ? 1 : 0;
    a.m_board[pawn] = WP;
    g += 4 * (2 * (int(s.m_pass.m_bLeadingPawnStopAttacked) - onStop) + (int(s.m_pass.m_bLeadingPawnAttacked) - onPawn));
    if (g < 0) {
        // A loss counts only when the moved piece is safe on its square.
        uint8_t attackers[40];
        const uint8_t n = a.CollectWhiteAttackersWithKingPinMarkedXRay(r.m_byToFile, r.m_byToRank, attackers);
        uint8_t defender = 0;
        const bool safe = n == 0 || (n == 1 && a.FindBlackAttackerKingFirstPinMarked(r.m_byToFile, r.m_byToRank, &defender) &&
                                     KingDistance(r.m_byTo, a.WhiteKingSquare()) == 1);
        if (!safe)
            return;
    }
    r.m_shAdjustment += g;
}

// A reply that takes away every safe White promotion.
void ScorePromotionStopped(TReplyScoring& s)
{
    TReplyValues& r = s.m_reply;
    if (WhitePromotionScan(*s.m_pChild))
        return;
    ScoreBlackQueenGain(s);
    r.m_shPoints -= s.m_pChild->m_byPieceCount[PC_WHITE_QUEENS] == 0 ? 2 : 1;
}

// Under the edge heuristics: a Black piece leaves a square next to the king that lets it off the edge.
void ScoreSquareLeftNextToKing(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    TReplyValues& r = s.m_reply;
    const uint32_t mask = b.m_dwSpecialHeuristics;
    if (KingDistance(r.m_byFrom, s.m_pChild->BlackKingSquare()) != 1)
        return;
    const int m = std::min(EdgeDistance[r.m_byFromFile], EdgeDistance[r.m_byFromRank]);
    const int d = (b.m_wStateFlags & SF_BLACK_KING_EDGE) >> 3;
    if (mask & SH_KEEPKINGONTHEEDGE) {
        if (d == 0 && m == 1)
            r.m_shPoints -= 1;
    } else if (d == 1 && m == 2) {
        r.m_shPoints -= 1;
    }
}

void ScoreSolveKindTwo(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    if ((r.m_byCapturedKind & KIND_ROOK) && a.m_byPieceCount[PC_WHITE_QUEENS] == 0 &&
        a.m_byPieceCount[PC_WHITE_ROOKS] == 0)
        r.m_shPoints -= 2;
    if (a.m_chWhiteKingChecker >= 0) {
        int men = 2;
        for (int i = 0; i < 10; ++i)
            men += b.m_byPieceCount[i];
        if (men > 7 && !IsCapturableByWhite(a, r.m_byTo))
            r.m_shAdjustment -= 6;
    }
    if (s.m_pass.m_bLoneHeavyCapture && r.m_byMovingPiece == BP && r.m_byTo <= 15 && (r.m_byCapturedKind & KIND_ROOK) == 0)
        r.m_shPoints += 1;
}

} // namespace

void ScoreReducedMovingPiece(TReplyScoring& s)
{
    switch (s.m_reply.m_byMovingPiece) {
    case BP: ScoreBlackPawnMove(s); break;
    case BB: ScoreBlackBishopMove(s); break;
    case BN: ScoreBlackKnightMove(s); break;
    case BR: ScoreBlackRookMove(s); break;
    case BQ: ScoreBlackQueenMove(s); break;
    default: break;
    }
}

void ScoreReducedQueenThreats(TReplyScoring& s)
{
    // The reduced ordering asks no covering condition: the full group's light form takes them all as met.
    const bool light = s.m_call.m_bLightScoring;
    s.m_call.m_bLightScoring = true;
    ScoreReplyQueenThreats(s);
    s.m_call.m_bLightScoring = light;
}

void ScoreReducedClosingTerms(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    if ((b.m_shSetupFlags & 0x8) && s.m_pass.m_byLeadingWhitePawn != 255)
        ScoreLeadingWhitePawn(s);
    if (s.m_pass.m_bWhitePromotion)
        ScorePromotionStopped(s);
    if (b.m_dwSpecialHeuristics & (SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE))
        ScoreSquareLeftNextToKing(s);
    if (b.m_bySolveKind == 2)
        ScoreSolveKindTwo(s);
}
