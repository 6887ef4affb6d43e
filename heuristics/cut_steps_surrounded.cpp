// The exceptions of the surrounded-king step's normal form: the ways White may still be on a winning track with
// the Black king over its flight limit (recaptures, promotions bearing on the king, discovered checks, queen
// captures near the king, earlier queen trades), and the closing rules that cut or confirm a quick mate.
//
// Settled between the two texts: the mate confirmation with three or more White queens and rooks is the checking
// mate in two with the register on three plies (the probe both texts' steps lead to).
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/cut_steps.h"
#include "heuristics/cut_steps_edge_shared.h"
#include "heuristics/register_mate_tests.h"

namespace {

using namespace edge_steps;

// The piece the move that produced `position` took (EMPTY for none, a pass, or no parent).
uint8_t TakenBy(const TChessboard* position)
{
    if (position == nullptr || position->m_pParent == nullptr)
        return EMPTY;
    const TMove& m = position->m_lastMove;
    if (m.from == m.to || m.to > 63)
        return EMPTY;
    return position->m_pParent->m_board[m.to];
}

bool IsOfficer(uint8_t piece) { return (piece & KIND_MASK) >= KIND_BISHOP; }
bool IsQueen(uint8_t piece) { return (piece & KIND_MASK) == KIND_QUEEN; }
bool IsRookOrQueen(uint8_t piece) { return (piece & KIND_MASK) == KIND_ROOK || IsQueen(piece); }

bool InCheck(int8_t checker) { return checker >= 0; }

// Condition 1 of the promotion scan: a queen on s bears on the Black king.
bool QueenOnSquareBears(const TChessboard& p, uint8_t s)
{
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank, sf = FileOf(s), sr = RankOf(s);
    const int df = kf - sf, dr = kr - sr;
    if (std::max(std::abs(df), std::abs(dr)) <= 2)
        return true;
    const auto clear = [&](int stepF, int stepR, int count) {
        for (int i = 1, f = sf + stepF, r = sr + stepR; i <= count; ++i, f += stepF, r += stepR)
            if (f < 0 || f > 7 || r < 0 || r > 7 || p.m_board[Square(f, r)] != EMPTY)
                return false;
        return true;
    };
    const int sgF = df > 0 ? 1 : df < 0 ? -1 : 0, sgR = dr > 0 ? 1 : dr < 0 ? -1 : 0;
    if ((df == 0 || dr == 0 || std::abs(df) == std::abs(dr)) && clear(sgF, sgR, std::max(std::abs(df), std::abs(dr)) - 1))
        return true;
    if (std::abs(df) <= 1 && clear(0, sgR, std::abs(dr) - 1))
        return true;
    if (std::abs(dr) <= 1 && clear(sgF, 0, std::abs(df) - 1))
        return true;
    if (std::abs(std::abs(df) - std::abs(dr)) <= 2) {
        for (int f = sf + sgF, r = sr + sgR; f >= 0 && f <= 7 && r >= 0 && r <= 7; f += sgF, r += sgR) {
            if (std::max(std::abs(kf - f), std::abs(kr - r)) <= 1)
                return true;
            if (p.m_board[Square(f, r)] != EMPTY)
                return false;
        }
    }
    return false;
}

// A White pawn on the seventh rank can promote on a square Black cannot take, the pawn free to move; with
// `bearing` the new queen must also bear on the Black king (the seventh-rank promotion scan).
bool HasPromotionNextToKing(const TChessboard& p, bool bearing)
{
    const int8_t checker = p.m_chWhiteKingChecker;
    for (int f = 0; f < 8; ++f) {
        const uint8_t pawn = Square(f, 6);
        if (p.m_board[pawn] != WP)
            continue;
        uint8_t targets[3];
        int n = 0;
        if (InCheck(checker)) {
            const uint8_t c = static_cast<uint8_t>(checker);
            if (RankOf(c) == 7 && std::abs(FileOf(c) - f) == 1)
                targets[n++] = c;
        } else {
            if (p.m_board[Square(f, 7)] == EMPTY)
                targets[n++] = Square(f, 7);
            if (f > 0 && (p.m_board[Square(f - 1, 7)] & BLACK))
                targets[n++] = Square(f - 1, 7);
            if (f < 7 && (p.m_board[Square(f + 1, 7)] & BLACK))
                targets[n++] = Square(f + 1, 7);
        }
        const int wkf = p.m_byWhiteKingFile, wkr = p.m_byWhiteKingRank;
        const bool onKingLine = wkf == f || wkr == 6 || std::abs(wkf - f) == std::abs(wkr - 6);
        for (int i = 0; i < n; ++i) {
            const uint8_t s = targets[i];
            TChessboard lifted = p;
            lifted.m_board[pawn] = EMPTY;
            if (bearing && !QueenOnSquareBears(lifted, s))
                continue;
            const int sf = FileOf(s), sr = RankOf(s);
            const bool kingNext = std::max(std::abs(p.m_byBlackKingFile - sf), std::abs(p.m_byBlackKingRank - sr)) == 1;
            uint8_t entry = 0;
            if (kingNext && !lifted.IsSquareAttackedByWhite(sf, sr))
                continue;
            if (lifted.FindLegalBlackAttacker(sf, sr, &entry))
                continue;
            const bool movesAlongKingLine = (wkf == f && sf == f) ||
                                            (std::abs(wkf - f) == std::abs(wkr - 6) && std::abs(wkf - sf) == std::abs(wkr - sr));
            if (!onKingLine || ((f == 0 || f == 7) && wkf != f) || movesAlongKingLine || !p.IsPinnedToWhiteKing(f, 6))
                return true;
        }
    }
    return false;
}

// The squares next to the White king off a bishop or queen battery on the kings' common diagonal, free of White
// pieces and not attacked by Black with the White king lifted, at king distance exactly 2 from the Black king.
bool HasDiscoveredCheckSquareNearKing(const TChessboard& p)
{
    const int wf = p.m_byWhiteKingFile, wr = p.m_byWhiteKingRank, bf = p.m_byBlackKingFile, br = p.m_byBlackKingRank;
    if (std::abs(wf - bf) != std::abs(wr - br) || wf == bf)
        return false;
    const int sf = bf > wf ? 1 : -1, sr = br > wr ? 1 : -1;
    for (int f = wf + sf, r = wr + sr; f != bf; f += sf, r += sr)
        if (p.m_board[Square(f, r)] != EMPTY)
            return false;
    uint8_t behind = EMPTY;
    for (int f = wf - sf, r = wr - sr; f >= 0 && f <= 7 && r >= 0 && r <= 7; f -= sf, r -= sr)
        if ((behind = p.m_board[Square(f, r)]) != EMPTY)
            break;
    if (behind != WB && behind != WQ)
        return false;
    const uint8_t king = Square(wf, wr);
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = wf + df, r = wr + dr;
            if ((df == 0 && dr == 0) || f < 0 || f > 7 || r < 0 || r > 7 || (df == sf && dr == sr) || (df == -sf && dr == -sr))
                continue;
            const uint8_t piece = p.m_board[Square(f, r)];
            if ((piece & WHITE) || p.IsSquareAttackedByBlackWithout(f, r, king))
                continue;
            if (std::max(std::abs(f - bf), std::abs(r - br)) == 2)
                return true;
        }
    return false;
}

// Not yet complete: the rescue tests below belong to other families of the evaluator (recaptures, the checker's
// capture with a promotion). Until they come each answers that White is still on its track, so no position is
// cut on their account.
bool CanWhiteRetakeLikeForLike(const TChessboard&) { return true; }
bool CanWhiteCaptureCheckerAndPromote(const TChessboard&, uint8_t) { return true; }

// The kings three apart: a White king step to a square two from the Black king that Black does not cover leaves
// the Black king at most one flight (none, or one with the last move not a king move from a square White covers
// now) and Black, to move, without a legal move.
bool CanWhiteKingStepLeaveBlackWithoutMoves(const TChessboard& p)
{
    const int wf = p.m_byWhiteKingFile, wr = p.m_byWhiteKingRank, bf = p.m_byBlackKingFile, br = p.m_byBlackKingRank;
    if (std::max(std::abs(wf - bf), std::abs(wr - br)) != 3)
        return false;
    const uint8_t wk = Square(wf, wr), bk = Square(bf, br);
    const TMove& m = p.m_lastMove;
    const bool kingMove = m.to == bk && m.from != m.to && m.from <= 63;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = wf + df, r = wr + dr;
            if ((df == 0 && dr == 0) || f < 0 || f > 7 || r < 0 || r > 7 || std::max(std::abs(f - bf), std::abs(r - br)) != 2)
                continue;
            const uint8_t t = Square(f, r);
            if ((p.m_board[t] & WHITE) || p.IsSquareAttackedByBlackIgnoringKingWithSquareEmptied(f, r, wk))
                continue;
            TChessboard step = p;
            if (const int index = PieceCountIndex(step.m_board[t]); index >= 0)
                --step.m_byPieceCount[index];
            step.m_board[wk] = EMPTY;
            step.m_board[t] = WK;
            step.m_byWhiteKingFile = static_cast<int8_t>(f);
            step.m_byWhiteKingRank = static_cast<int8_t>(r);
            step.m_bPieceSquaresValid = 0;
            step.m_board[bk] = EMPTY;
            const uint8_t flights = CountBlackKingFlightSquares(step);
            step.m_board[bk] = BK;
            const bool accepted = flights == 0 ||
                                  (flights == 1 && (!kingMove || !step.IsSquareAttackedByWhite(FileOf(m.from), RankOf(m.from))));
            if (!accepted)
                continue;
            step.m_wPliesLeft = static_cast<uint16_t>(step.m_wPliesLeft - 1);
            if (!BlackHasLegalMove(step))
                return true;
        }
    return false;
}

int KingDistanceTo(const TChessboard& p, int f, int r)
{
    return std::max(std::abs(p.m_byBlackKingFile - f), std::abs(p.m_byBlackKingRank - r));
}

// The queen on q may go to t without uncovering its own king: no shared line, the move stays on it, or no pin.
bool QueenMayGo(const TChessboard& p, uint8_t q, uint8_t t)
{
    const int wkf = p.m_byWhiteKingFile, wkr = p.m_byWhiteKingRank, qf = FileOf(q), qr = RankOf(q);
    const int tf = FileOf(t), tr = RankOf(t);
    const int df = qf - wkf, dr = qr - wkr;
    if (!(df == 0 || dr == 0 || std::abs(df) == std::abs(dr)))
        return true;
    const int ef = tf - wkf, er = tr - wkr;
    const bool sameRay = (df == 0 ? ef == 0 && er * dr > 0
                         : dr == 0 ? er == 0 && ef * df > 0
                                   : std::abs(ef) == std::abs(er) && ef * df > 0 && er * dr > 0);
    return sameRay || !p.IsPinnedToWhiteKing(qf, qr);
}

// The queen on q lands on a square next to the Black king (or, White in check from a piece next to it, takes
// that piece) over an open line, where no Black piece but the king can take it and another White piece covers it.
bool CanQueenLandProtectedNextToBlackKing(const TChessboard& p, uint8_t q)
{
    const int8_t checker = p.m_chWhiteKingChecker;
    if (InCheck(checker) && KingDistanceTo(p, FileOf(static_cast<uint8_t>(checker)), RankOf(static_cast<uint8_t>(checker))) != 1)
        return false;
    TChessboard lifted = p;
    lifted.m_board[q] = EMPTY;
    lifted.m_bPieceSquaresValid = 0; // the attack tests scan the board, not the stale queen square
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (df == 0 && dr == 0)
                continue;
            for (int f = FileOf(q) + df, r = RankOf(q) + dr; f >= 0 && f <= 7 && r >= 0 && r <= 7; f += df, r += dr) {
                const uint8_t t = Square(f, r);
                const uint8_t piece = p.m_board[t];
                if (piece & WHITE)
                    break;
                uint8_t entry = 0;
                if (KingDistanceTo(p, f, r) == 1 && (!InCheck(checker) || t == static_cast<uint8_t>(checker)) &&
                    QueenMayGo(p, q, t) && !lifted.FindLegalBlackAttacker(f, r, &entry) && lifted.IsSquareAttackedByWhite(f, r))
                    return true;
                if (piece != EMPTY)
                    break;
            }
        }
    return false;
}

// The Black officers guarding the squares round their king (pawns not counted).
int CountBlackOfficerGuardsAroundBlackKing(const TChessboard& p)
{
    int count = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = p.m_byBlackKingFile + df, r = p.m_byBlackKingRank + dr;
            if ((df == 0 && dr == 0) || f < 0 || f > 7 || r < 0 || r > 7)
                continue;
            uint8_t attackers[40];
            const uint8_t n = p.CollectLegalBlackAttackers(f, r, attackers);
            for (uint8_t i = 0; i < n; ++i)
                count += p.m_board[attackers[i] & 63] != BP ? 1 : 0;
        }
    return count;
}

// The queen on q takes, over an open line, the first Black piece met from the Black king in some direction, and
// Black cannot take back. With White in check the rule is not built: it answers that a capture exists.
bool CanQueenTakeSafelyNearBlackKing(const TChessboard& p, uint8_t q)
{
    if (InCheck(p.m_chWhiteKingChecker))
        return true; // Not yet complete: the in-check form (the checker's capture) is not built.
    const int qf = FileOf(q), qr = RankOf(q);
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (df == 0 && dr == 0)
                continue;
            int f = p.m_byBlackKingFile + df, r = p.m_byBlackKingRank + dr;
            while (f >= 0 && f <= 7 && r >= 0 && r <= 7 && p.m_board[Square(f, r)] == EMPTY)
                f += df, r += dr;
            if (f < 0 || f > 7 || r < 0 || r > 7 || (p.m_board[Square(f, r)] & BLACK) == 0 || p.m_board[Square(f, r)] == BK)
                continue;
            const int lf = f - qf, lr = r - qr;
            if (!(lf == 0 || lr == 0 || std::abs(lf) == std::abs(lr)) || (lf == 0 && lr == 0))
                continue;
            const int sf = lf > 0 ? 1 : lf < 0 ? -1 : 0, sr = lr > 0 ? 1 : lr < 0 ? -1 : 0;
            bool open = true;
            for (int x = qf + sf, y = qr + sr; x != f || y != r; x += sf, y += sr)
                open = open && p.m_board[Square(x, y)] == EMPTY;
            const uint8_t t = Square(f, r);
            if (!open || !QueenMayGo(p, q, t))
                continue;
            TChessboard after = p;
            after.m_board[q] = EMPTY;
            after.m_board[t] = WQ;
            after.m_bPieceSquaresValid = 0;
            uint8_t entry = 0;
            if (!after.FindLegalBlackAttackerKingFirst(f, r, &entry))
                return true;
        }
    return false;
}

// White's queens: the tracked one when the lists are valid, else every queen from a1.
int WhiteQueens(const TChessboard& p, uint8_t* out)
{
    if (p.m_byPieceCount[PC_WHITE_QUEENS] == 0)
        return 0;
    if (p.m_bPieceSquaresValid) {
        out[0] = p.m_byWhiteQueenSquare;
        return 1;
    }
    int n = 0;
    for (uint8_t s = 0; s < 64; ++s)
        if (p.m_board[s] == WQ)
            out[n++] = s;
    return n;
}

bool CanAnyQueenLandProtected(const TChessboard& p)
{
    uint8_t queens[10];
    const int n = WhiteQueens(p, queens);
    for (int i = 0; i < n; ++i)
        if (CanQueenLandProtectedNextToBlackKing(p, queens[i]))
            return true;
    return false;
}

} // namespace

TCutStepResult SurroundedKingNormalExceptions(TChessboard& p)
{
    const uint8_t* c = p.m_byPieceCount;
    const int wo = Officers(c, true), bo = Officers(c, false);
    const int plies = p.m_wPliesLeft;
    const int d = std::max(std::abs(p.m_byWhiteKingFile - p.m_byBlackKingFile), std::abs(p.m_byWhiteKingRank - p.m_byBlackKingRank));
    const TChessboard* p1 = p.m_pParent;
    const TChessboard* p2 = p1 != nullptr ? p1->m_pParent : nullptr;
    const TChessboard* p3 = p2 != nullptr ? p2->m_pParent : nullptr;
    const TChessboard* p4 = p3 != nullptr ? p3->m_pParent : nullptr;
    const uint8_t whiteTook = TakenBy(p1);
    const TCutStepResult cut = CutStepCut(SH_ASSERTBLACKKINGSURROUNDED);
    // 4. Material.
    if ((p.m_shSetupFlags & 0x20) == 0 && bo <= 3 && (c[PC_WHITE_QUEENS] != 1 || wo > 1)) {
        if (IsRookOrQueen(whiteTook) || (IsOfficer(whiteTook) && IsOfficer(TakenBy(p3))))
            return CutStepPass();
        const bool freshQueen = c[PC_WHITE_QUEENS] > 0 && p1 != nullptr && p2 != nullptr && p1->m_lastMove.PromotionKind() == KIND_QUEEN;
        if (freshQueen || HasPromotionNextToKing(p, false))
            return CutStepPass();
    }
    // 5. A Black capture.
    if (TakenBy(&p) != EMPTY && (plies <= 1 || CanWhiteRetakeLikeForLike(p)))
        return CutStepPass();
    // 6-9. A bare king with few second-ring flights, a double check, a promotion next to the king, a discovered
    // check from a square two steps from it.
    if (bo == 0 && c[PC_BLACK_PAWNS] == 0 && CountBlackKingSecondRingFlights(p) <= 3)
        return CutStepPass();
    if (HasWhiteDoubleCheckLeavingFewFlights(p) || HasPromotionNextToKing(p, true))
        return CutStepPass();
    if (d <= 3 && HasDiscoveredCheckSquareNearKing(p))
        return CutStepPass();
    // 10. White in check by Black's only officer, which White can take with a promotion to follow.
    if (InCheck(p.m_chWhiteKingChecker) && bo <= 1 && c[PC_WHITE_PAWNS] > 0) {
        const uint8_t checker = static_cast<uint8_t>(p.m_chWhiteKingChecker);
        bool seventh = false;
        for (int f = 0; f < 8; ++f)
            seventh = seventh || p.m_board[Square(f, 6)] == WP;
        if (seventh && CanWhiteCaptureCheckerAndPromote(p, checker))
            return CutStepPass();
    }
    // 11. The White king's step three squares away.
    if ((p.m_dwSpecialHeuristics & SH_SEASNAKE) == 0 && d == 3 && CanWhiteKingStepLeaveBlackWithoutMoves(p))
        return CutStepPass();
    // 12-13. The queen near the Black king; a free queen with four officers.
    const bool queen = c[PC_WHITE_QUEENS] > 0;
    if (plies != 1 && wo >= 2 && queen) {
        if (CanAnyQueenLandProtected(p))
            return CutStepPass();
        uint8_t queens[10];
        const int n = WhiteQueens(p, queens);
        if (CountBlackOfficerGuardsAroundBlackKing(p) == 0)
            for (int i = 0; i < n; ++i)
                if (CanQueenTakeSafelyNearBlackKing(p, queens[i]))
                    return CutStepPass();
    }
    if (queen && wo >= 4 && (plies <= 1 || CanWhiteQueenMove(p)))
        return CutStepPass();
    // 14. Black took a checking White knight that came from a square next to its king White did not cover.
    const uint8_t blackTook = TakenBy(&p);
    if (blackTook == WN && p1 != nullptr && p2 != nullptr) {
        const uint8_t from = p1->m_lastMove.from;
        const bool gaveCheck = p1->m_chBlackKingChecker == static_cast<int8_t>(p.m_lastMove.to);
        if (gaveCheck && from <= 63 &&
            std::max(std::abs(FileOf(from) - p.m_byBlackKingFile), std::abs(RankOf(from) - p.m_byBlackKingRank)) <= 1 &&
            !p2->IsSquareAttackedByWhite(FileOf(from), RankOf(from)))
            return CutStepPass();
    }
    // 15. Three officers.
    if (wo >= 3 && (plies <= 1 || (queen && CanAnyQueenLandProtected(p))))
        return CutStepPass();
    // 16. Three or more queens and rooks: a quick checking mate or a cut.
    if (c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] >= 3)
        return ProbeAtDepth<HasWhiteCheckingMateInTwoWithRegister>(p, 3) ? CutStepAccept() : cut;
    // 17-20. A White queen against none, unless queens were just traded.
    if (!queen || c[PC_BLACK_QUEENS] > 0)
        return cut;
    if (IsQueen(whiteTook))
        return CutStepPass();
    if (p2 == nullptr || !InCheck(p2->m_chWhiteKingChecker) || p3 == nullptr || p4 == nullptr)
        return cut;
    return IsQueen(TakenBy(p3)) ? CutStepPass() : cut;
}
