// Score terms of the Black-reply ordering (see reply_scoring.h): the running Black pawns after the reply, then the
// terms of a reply that moves a Black bishop, knight, rook or queen (the king gets only the square-in-front term).
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/problem/chess_problem.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/pawn_races.h"
#include "heuristics/reply_scoring.h"
#include "search/chain_tests.h"

using board_lines::KingDistance;

namespace {

constexpr int16_t SETUP_NARROW_RATING = 0x2; // set-up flag: the narrow rating of king distances and edges
constexpr int16_t SETUP_NEW_DIAGONALS = 0x10;

// Centre distance of a file or rank.
constexpr int CentreDistance[8] = {3, 2, 1, 0, 0, 1, 2, 3};

int CentreValue(uint8_t square) { return std::max(CentreDistance[FileOf(square)], CentreDistance[RankOf(square)]); }

int DistanceToBlackKing(const TChessboard& p, uint8_t square)
{
    return KingDistance(FileOf(square), RankOf(square), p.m_byBlackKingFile, p.m_byBlackKingRank);
}

bool IsWhiteInCheck(const TChessboard& p) { return p.m_chWhiteKingChecker >= 0; }

// The running Black pawns: the capture answer after the reply against the list's mark, and a piece that now
// blocks or no longer blocks a pawn's square in front.
void ScoreRunningPawns(TReplyScoring& s)
{
    const TReplyCallValues& call = s.m_call;
    if (call.m_runningPawns.m_byCount == 0 || !call.m_bOneList)
        return;
    const TChessboard& b = *s.m_pPosition;
    const TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    for (int i = 0; i < call.m_runningPawns.m_byCount; ++i) {
        uint8_t pawn = call.m_runningPawns.m_bySquares[i];
        if (pawn == r.m_byFrom) {
            if (r.m_byToRank == 0)
                continue;
            pawn = r.m_byTo;
        }
        int taken = 0;
        if (CanWhiteTakeAtOnce(a, pawn))
            taken = CanWhiteCaptureOnSquare(*s.m_pChild, FileOf(pawn), RankOf(pawn)) ? 2 : call.m_bLowMaterial ? 0 : 1;
        r.m_shAdjustment += static_cast<int16_t>(2 * (taken - call.m_byRunningPawnCaptureFlags[i]));
        if (r.m_byMovingPiece != BP) {
            const uint8_t front = static_cast<uint8_t>(pawn - 8);
            if (b.m_board[front] == EMPTY)
                r.m_shAdjustment += 2;
            if (a.m_board[front] == EMPTY)
                r.m_shAdjustment -= 2;
        }
    }
}

// Line squares next to the king of one side that the line piece on the square reaches; B's answers are kept per
// from-square for the pass.
int LineCountInB(TReplyScoring& s, int side, uint8_t from)
{
    uint8_t& cached = s.m_pass.m_byLineCountCache[side][from];
    if (cached == 255) {
        const TChessboard& b = *s.m_pPosition;
        cached = CountLineSquaresNextTo(b, side == 0 ? b.WhiteKingSquare() : b.BlackKingSquare(), from);
    }
    return cached;
}

} // namespace

void ScoreReplyKingLines(TReplyScoring& s)
{
    const TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    r.m_shAdjustment += static_cast<int16_t>(LineCountInB(s, 0, r.m_byFrom)
                                             - CountLineSquaresNextTo(a, a.WhiteKingSquare(), r.m_byTo));
    if (s.m_pass.m_byWhiteHeavyAndBishops >= 3)
        r.m_shAdjustment += static_cast<int16_t>(LineCountInB(s, 1, r.m_byFrom)
                                                 - CountLineSquaresNextTo(a, a.BlackKingSquare(), r.m_byTo));
}

namespace {

// A White knight in a corner is shut in by the bishop on one of the two squares at the ends of the diagonal that
// covers both its jumps.
void ScoreCorneredKnights(TReplyScoring& s)
{
    static constexpr uint8_t corners[4][3] = {{0, 3, 24}, {7, 4, 31}, {56, 32, 59}, {63, 60, 39}};
    const TChessboard& b = *s.m_pPosition;
    TReplyValues& r = s.m_reply;
    if (b.m_byPieceCount[PC_WHITE_KNIGHTS] == 0)
        return;
    for (const auto& corner : corners) {
        if (b.m_board[corner[0]] != WN)
            continue;
        if (r.m_byTo == corner[1] || r.m_byTo == corner[2])
            r.m_shPoints -= 2;
        if (r.m_byFrom == corner[1] || r.m_byFrom == corner[2])
            r.m_shPoints += 2;
    }
}

void ScoreBishopMove(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    const TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    bool hanging = false;
    if ((b.m_shSetupFlags & SETUP_NARROW_RATING) == 0 && !s.m_call.m_bLightScoring && !r.m_bDiscoveredCheck
        && a.IsSquareAttackedByWhite(r.m_byToFile, r.m_byToRank) && !a.IsSquareAttackedByBlack(r.m_byToFile, r.m_byToRank)) {
        if (r.m_chFigureScore < 0)
            r.m_shAdjustment += 1;
        else
            r.m_shPoints += 2;
        hanging = true;
    }
    if ((b.m_dwSpecialHeuristics & SH_KEYDIAGONAL) != 0 && !hanging && b.m_pProblem != nullptr
        && IsOnKeyDiagonal(r.m_byTo, static_cast<uint16_t>(b.m_pProblem->m_shKeyDiagonal)))
        r.m_shPoints -= 3;
    if (b.m_shSetupFlags & SETUP_NEW_DIAGONALS) {
        if (r.m_byCapturedKind != 0) {
            r.m_shPoints -= 2;
        } else {
            const uint8_t seen = FindWhitePieceOnDiagonals(a, r.m_byTo);
            if (seen != 255 && FindWhitePieceOnDiagonals(b, r.m_byFrom) == 255) {
                r.m_shPoints -= 1;
                if (b.m_board[seen] == WP && b.m_board[seen + 8] != EMPTY)
                    r.m_shPoints -= 2;
            }
        }
    }
    ScoreCorneredKnights(s);
}

void ScoreKnightMove(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    const TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    if (r.m_byCapturedKind <= KIND_PAWN && !IsWhiteInCheck(a) && !s.m_pass.m_bEnPriseResult) {
        r.m_shAdjustment += static_cast<int16_t>(CentreValue(r.m_byTo) - CentreValue(r.m_byFrom));
        if (b.m_shSetupFlags & SETUP_NARROW_RATING)
            r.m_shAdjustment -= static_cast<int16_t>((DistanceToBlackKing(b, r.m_byFrom) - DistanceToBlackKing(b, r.m_byTo)) / 2);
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

// The rook's square is attacked: true when the rook terms end here.
bool ScoreAttackedRook(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    uint8_t attackers[40], defenders[40];
    const uint8_t w = a.CollectWhiteAttackersWithKingPinMarkedXRay(r.m_byToFile, r.m_byToRank, attackers);
    if (w == 0)
        return false;
    if (r.m_byCapturedKind != 0 && s.m_call.m_bPromotingBlackPawn && w == 1
        && (attackers[0] & 0x3F) == a.WhiteKingSquare() && IsWhiteInCheck(a)
        && CanBlackPawnPromoteUnstoppedAfterCheck(a, s.m_call.m_byPromotingBlackPawn))
        return false;
    const uint8_t d = a.CollectBlackAttackersWithKingPinMarkedXRay(r.m_byToFile, r.m_byToRank, defenders);
    if (d < w) {
        r.m_shPoints += 3;
        if (IsWhiteInCheck(a)) {
            r.m_shPoints += 2;
            if (b.m_wPliesLeft >= 12)
                r.m_shPoints += 1;
        }
        return true;
    }
    const uint8_t cheapest = LeastValuablePieceSquare(b.m_board, w, attackers);
    if (cheapest == 255)
        return false;
    const uint8_t code = b.m_board[cheapest];
    if (code == WP) {
        r.m_shPoints += 3;
        return true;
    }
    if (code != WB && code != WN)
        return false;
    if (d == 0)
        r.m_shPoints += 1;
    else if (r.m_byCapturedKind == 0)
        r.m_shAdjustment += 2;
    else if (DistanceToBlackKing(b, r.m_byTo) <= 1)
        r.m_shAdjustment -= 1;
    if (b.m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK)
        for (uint8_t watched : b.m_byMovedBlackPieces)
            if (watched == r.m_byFrom) {
                r.m_shPoints += 1;
                break;
            }
    return true;
}

void ScoreRookMove(TReplyScoring& s)
{
    if (!s.m_call.m_bLightScoring && !s.m_reply.m_bDiscoveredCheck && ScoreAttackedRook(s))
        return;
    ScoreReplyRookMoveLines(s);
}

} // namespace

void ScoreReplyRookMoveLines(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    const TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    if (b.m_shSetupFlags & SETUP_NARROW_RATING) {
        const int before = std::min(DistanceToBlackKing(b, r.m_byFrom), 3);
        const int after = std::min(DistanceToBlackKing(b, r.m_byTo), 3);
        r.m_shPoints += static_cast<int16_t>((after > before) - (after < before));
        return;
    }
    if ((b.m_dwSpecialHeuristics & SH_KEYLINE) != 0 && b.m_pProblem != nullptr && r.m_byToFile == b.m_pProblem->m_nKeyLine) {
        r.m_shPoints -= 3;
        return;
    }
    r.m_shAdjustment -= static_cast<int16_t>((CountBlackRookMoves(a, r.m_byTo) - CountBlackRookMoves(b, r.m_byFrom)) / 4);
    if (r.m_byFromFile == b.m_byWhiteKingFile || r.m_byFromRank == b.m_byWhiteKingRank)
        r.m_shAdjustment += 1;
    if (r.m_byToFile == b.m_byWhiteKingFile || r.m_byToRank == b.m_byWhiteKingRank)
        r.m_shAdjustment -= 1;
    if (AttacksUnprotectedWhiteMinorOnLines(a, r.m_byTo))
        r.m_shAdjustment -= 1;
    if (b.m_byPieceCount[PC_BLACK_QUEENS] != 0)
        ScoreReplyKingLines(s);
}

namespace {

void ScoreQueenMove(TReplyScoring& s)
{
    const TChessboard& b = *s.m_pPosition;
    const TChessboard& a = *s.m_pChild;
    TReplyValues& r = s.m_reply;
    if (!s.m_call.m_bLightScoring) {
        uint8_t attackers[40], defenders[40];
        const uint8_t w = a.CollectLegalWhiteAttackersWithKing(r.m_byToFile, r.m_byToRank, attackers);
        if (w != 0) {
            const uint8_t listed = a.CollectBlackAttackersWithKingPinMarkedXRay(r.m_byToFile, r.m_byToRank, defenders);
            const int direct = static_cast<int>(std::count_if(defenders, defenders + listed, [](uint8_t e) { return e < 64; }));
            const bool lost = direct == 0 || (direct == 1 && w >= 2 && DistanceToBlackKing(b, r.m_byTo) == 1);
            if (lost || HasPieceValuedBelow(a, w, attackers, 8)) {
                if (r.m_byCapturedKind == KIND_QUEEN)
                    r.m_shPoints += (b.m_dwSpecialHeuristics & SH_FINDFORCEDMATE) ? 1 : 4;
                else
                    r.m_shPoints += 5;
                if (lost && IsWhiteInCheck(a)) {
                    if (b.m_shSetupFlags & SETUP_NARROW_RATING)
                        r.m_shPoints += 4;
                    else
                        r.m_shAdjustment += 6;
                }
                return;
            }
        }
    }
    if (r.m_byCapturedKind != 0)
        return;
    const int before = CountBlackBishopMoves(b, r.m_byFrom) + CountBlackRookMoves(b, r.m_byFrom);
    const int after = CountBlackBishopMoves(a, r.m_byTo) + CountBlackRookMoves(a, r.m_byTo);
    const int gain = (after - before) / (before <= 3 ? 4 : 6);
    if (gain != 0)
        r.m_shPoints -= static_cast<int16_t>(gain);
    else if (after > 2 * before && before < 5)
        r.m_shPoints -= 1;
    ScoreReplyKingLines(s);
}

} // namespace

void ScoreReplyOfficerMove(TReplyScoring& s)
{
    ScoreRunningPawns(s);
    TReplyValues& r = s.m_reply;
    if (r.m_byMovingPiece == BP)
        return;
    if (r.m_byTo < 56 && s.m_call.m_runningPawns.Contains(static_cast<uint8_t>(r.m_byTo + 8)))
        r.m_shAdjustment += 1;
    switch (r.m_byMovingPiece) {
    case BB: ScoreBishopMove(s); break;
    case BN: ScoreKnightMove(s); break;
    case BR: ScoreRookMove(s); break;
    case BQ: ScoreQueenMove(s); break;
    default: break;
    }
}
