// Score terms of the Black-reply ordering (see reply_scoring.h): a reply that attacks White's only queen, directly
// with the piece that moved or by uncovering a defended Black line piece behind its from-square. A threatened
// queen makes the reply more urgent, much more when White would be left with little besides it.
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "heuristics/reply_scoring.h"

using board_lines::KingDistance;

namespace {

constexpr int16_t SETUP_NARROW_RATING = 0x2;

bool IsLineClear(const TChessboard& p, uint8_t from, uint8_t to)
{
    return board_lines::IsPathEmpty(p.m_board, FileOf(from), RankOf(from), FileOf(to), RankOf(to));
}

// After a Black move: the Black line piece first met beyond the move's from-square, seen from the square, that
// moves along that line, may leave its square under the pin rule and is defended by another Black piece (with the
// square treated as empty), or stands next to its king with at most one White attacker; 255 when there is none.
// The squares between the square and the from-square are the caller's.
uint8_t FindDefendedUncoveredBlackLinePiece(const TChessboard& p, uint8_t square)
{
    const uint8_t from = p.m_lastMove.from;
    const int df = board_lines::Sign(FileOf(from) - FileOf(square)), dr = board_lines::Sign(RankOf(from) - RankOf(square));
    const int found = board_lines::FirstPieceOnRay(p.m_board, FileOf(from), RankOf(from), df, dr);
    if (found < 0 || (p.m_board[p.m_lastMove.to] & BLACK) == 0)
        return 255;
    const uint8_t m = static_cast<uint8_t>(found);
    const uint8_t code = p.m_board[m];
    const uint8_t lineBit = (df != 0 && dr != 0) ? KIND_BISHOP : KIND_ROOK;
    if ((code & BLACK) == 0 || (code & lineBit) == 0 || code == BK)
        return 255;
    const int mf = FileOf(m), mr = RankOf(m);
    if (!p.PassesBlackPinRule(mf, mr, FileOf(from), RankOf(from)))
        return 255;
    uint8_t entries[40];
    if (p.FindLegalBlackAttackerWithSquareEmptied(mf, mr, entries, square))
        return m;
    if (KingDistance(mf, mr, p.m_byBlackKingFile, p.m_byBlackKingRank) > 1)
        return 255;
    return p.CollectWhiteAttackersWithKingPinMarkedXRay(mf, mr, entries) > 1 ? 255 : m;
}

// The reply takes points from White's queen: -1 point under the narrow rating, else adjustment -2.
void ApplyQueenPenalty(TReplyScoring& s)
{
    if (s.m_pPosition->m_shSetupFlags & SETUP_NARROW_RATING)
        s.m_reply.m_shPoints -= 1;
    else
        s.m_reply.m_shAdjustment -= 2;
}

// The queen looks lost for White: no rook, at most one minor piece, no safe queen move, no forced promotion.
void ApplyQueenLostTest(TReplyScoring& s, uint8_t queen)
{
    TChessboard& a = *s.m_pChild;
    if (a.m_byPieceCount[PC_WHITE_ROOKS] != 0
        || a.m_byPieceCount[PC_WHITE_KNIGHTS] + a.m_byPieceCount[PC_WHITE_BISHOPS] > 1
        || HasSafeWhiteQueenMove(a, queen) || CanWhiteForcePromotion(a))
        return;
    s.m_reply.m_shPoints -= 7;
}

// A rook or knight attack that comes with a check on the White king.
void ApplyCheckTerm(TReplyScoring& s, int16_t points)
{
    const TChessboard& a = *s.m_pChild;
    if (a.m_chWhiteKingChecker < 0)
        return;
    s.m_reply.m_shPoints -= points;
    if (WhiteOfficers(a) <= 2)
        s.m_reply.m_shPoints -= 1;
}

// The piece that moved attacks the queen from a square White cannot simply take it on (any square under light
// scoring).
void ScoreDirectAttack(TReplyScoring& s, uint8_t queen)
{
    const TChessboard& a = *s.m_pChild;
    const TReplyValues& r = s.m_reply;
    const bool light = s.m_call.m_bLightScoring;
    const int df = std::abs(r.m_byToFile - FileOf(queen)), dr = std::abs(r.m_byToRank - RankOf(queen));
    const auto protectedOnTo = [&] { return light || a.IsSquareAttackedByBlack(r.m_byToFile, r.m_byToRank); };
    switch (r.m_byMovingPiece) {
    case BR:
        if (df != 0 && dr != 0)
            return;
        if (IsLineClear(a, r.m_byTo, queen) && protectedOnTo()) {
            ApplyQueenPenalty(s);
            ApplyQueenLostTest(s, queen);
        }
        ApplyCheckTerm(s, 2);
        return;
    case BB:
        if (df == dr && IsLineClear(a, r.m_byTo, queen) && protectedOnTo()) {
            ApplyQueenPenalty(s);
            ApplyQueenLostTest(s, queen);
        }
        return;
    case BN:
        if ((light || !a.IsSquareAttackedByWhite(r.m_byToFile, r.m_byToRank)) && df * dr == 2) {
            ApplyQueenPenalty(s);
            ApplyQueenLostTest(s, queen);
            ApplyCheckTerm(s, 3);
        }
        return;
    case BP:
        if (r.m_byToRank == RankOf(queen) + 1 && df == 1 && protectedOnTo()) {
            ApplyQueenPenalty(s);
            ApplyQueenLostTest(s, queen);
        }
        return;
    default: return;
    }
}

// The reply left a line of the queen and uncovered a defended Black line piece behind its from-square.
void ScoreUncoveredAttack(TReplyScoring& s, uint8_t queen)
{
    const TChessboard& a = *s.m_pChild;
    const uint8_t from = s.m_reply.m_byFrom;
    if (!board_lines::AreAligned(FileOf(from), RankOf(from), FileOf(queen), RankOf(queen)) || !IsLineClear(a, queen, from))
        return;
    if (FindDefendedUncoveredBlackLinePiece(a, queen) & 0x80)
        return;
    ApplyQueenLostTest(s, queen);
}

} // namespace

void ScoreReplyQueenThreats(TReplyScoring& s)
{
    const TChessboard& a = *s.m_pChild;
    if ((a.m_byPieceCount[PC_WHITE_QUEENS] & s.m_pPosition->m_bPieceSquaresValid & 1) == 0)
        return;
    const uint8_t queen = a.m_byWhiteQueenSquare;
    ScoreDirectAttack(s, queen);
    ScoreUncoveredAttack(s, queen);
}
