// The promoted-piece steps of the cut test: SH_DONTLETPROMOTEDQUEENMOVE and SH_DONTLETPROMOTEDFIGUREMOVE. A Black
// piece born from a promotion is assumed to stay put; its move is cut unless White wins it, mates at once, or a
// short probe still finds White's mate. Both steps share the queen analysis, and a cut in it always carries the
// queen heuristic's bit (the figure step reports its own bit only for rooks, bishops and knights).
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/cut_step_tests.h"
#include "heuristics/cut_steps.h"
#include "heuristics/mate_by_checks.h"
#include "heuristics/register_mate_tests.h"
#include "search/leaf_mate_tests.h"
#include "search/quicker_mate.h"

using board_lines::KingDistance;

namespace {

bool IsAttackedByWhite(const TChessboard& p, uint8_t square) { return p.IsSquareAttackedByWhite(FileOf(square), RankOf(square)); }

bool IsStrict(const TChessboard& p)
{
    const TSearchState& state = p.m_pSearchContext->m_state;
    return state.bPromotedPieceStrict != 0 || (state.m_dwMaskInForce & 0x2) != 0;
}

void MarkLetThrough(TMove* move)
{
    if (move != nullptr)
        move->kind |= MOVE_MARK_NODE_FILTER;
}

// The promoted piece stands next to its own king while White has two or more officers: left alone.
bool IsGuardingOwnKing(const TChessboard& p, uint8_t square)
{
    return KingDistance(square, p.BlackKingSquare()) <= 1 && WhiteOfficers(p) >= 2;
}

// The entry conditions shared by both steps: a Black move (White to move now) on a line with a Black promotion.
bool IsAfterBlackMoveWithPromotion(const TChessboard& p)
{
    return p.m_pSearchContext != nullptr && p.m_pParent != nullptr && p.IsWhiteToMove()
           && (p.m_wStateFlags & SF_BLACK_PROMOTIONS) != 0 && p.m_lastMove.to < 64 && p.m_lastMove.from < 64;
}

// Black queens in the problem's start position (the search root, else the top of the parent chain).
int StartBlackQueens(const TChessboard& p)
{
    const TChessboard* start = p.m_pSearchContext->m_state.m_pRoot;
    if (start == nullptr) {
        start = &p;
        while (start->m_pParent != nullptr)
            start = start->m_pParent;
    }
    return start->m_byPieceCount[PC_BLACK_QUEENS];
}

// Not yet complete: the test whether the queen's capture of a White rook or queen was safe (the capture of a
// pinned piece) is not built; until it is, the capture exception never holds, so a capture onto a square White
// attacks passes like any other move there.
bool IsCaptureOfPinnedPieceSafe(const TChessboard& /*position*/) { return false; }

// Not yet complete: the test that a queen ending leaves the Black king bound is not built; until it is, the
// ending counts as bound, so the promotion excuse applies whenever White has its safe promotion.
bool IsBlackQueenEndingContained(const TChessboard& /*position*/) { return true; }

// White attacks the queen's square and the move is not the exempt capture (a White rook or queen taken while the
// Black king was not in check, the capture judged safe).
bool IsWinnableByWhite(const TChessboard& p, uint8_t q)
{
    if (!IsAttackedByWhite(p, q))
        return false;
    const TChessboard& parent = *p.m_pParent;
    const uint8_t taken = parent.m_board[q];
    const bool exempt = (taken & WHITE) != 0 && (taken & KIND_ROOK) != 0 && parent.m_chBlackKingChecker < 0
                        && IsCaptureOfPinnedPieceSafe(p);
    return !exempt;
}

// The flight test: false when the Black king (not in a corner) keeps two flights, or one that White cannot cover
// by opening a line, and White's last move was no queen promotion.
bool PassesFlightTest(TChessboard& p)
{
    const uint8_t king = p.BlackKingSquare();
    const int kf = FileOf(king), kr = RankOf(king);
    if ((kf == 0 || kf == 7) && (kr == 0 || kr == 7))
        return true;
    p.m_board[king] = EMPTY;
    const uint8_t flights = ListBlackKingFlightSquares(p);
    p.m_board[king] = BK;
    const bool open = flights >= 2
                      || (flights == 1 && !CanWhiteOpenLineToSquare(p, p.m_pSearchContext->m_state.m_byFlightSquares[0]));
    return !(open && p.m_pParent->m_lastMove.PromotionKind() != KIND_QUEEN);
}

// White mates within three moves by a forcing move (by a check when White is in check): on the position with at
// most five plies left, else on a copy cut to five plies in the child slot (the copy stays there).
bool HasThreeMoveMate(TChessboard& p)
{
    if (p.m_wPliesLeft <= 1)
        return HasWhiteMateInOne(p);
    TChessboard* at = &p;
    if (p.m_wPliesLeft > 5) {
        at = ChildSlot(p);
        *at = p;
        at->m_wPliesLeft = 5;
    }
    return p.m_chWhiteKingChecker >= 0 ? HasWhiteMateInThreeByCheck(*at) : HasWhiteMateInThreeByForcingMove(*at);
}

// A White queen promoted in the last three White moves, a few White officers and a mobile queen: a quicker mate
// (or a running quicker-refutation search) rescues the position.
bool IsRescuedByNewWhiteQueen(TChessboard& p)
{
    if (p.m_chWhiteKingChecker >= 0 || (p.m_wStateFlags & SF_BLACK_KING_EDGE) != 0 || !HasRecentWhiteQueenPromotion(p))
        return false;
    const int officers = WhiteOfficers(p);
    const int heavy = p.m_byPieceCount[PC_WHITE_QUEENS] + p.m_byPieceCount[PC_WHITE_ROOKS];
    if (!((officers >= 1 && officers <= 3) || (officers == 4 && heavy == 1)) || !CanWhiteQueenMove(p))
        return false;
    return p.m_pSearchContext->m_state.m_byQuickerRefutationNesting != 0 || LookForQuickerMateUpTo11(p);
}

// The queen analysis of a promoted Black queen that has just moved to q.
TCutStepResult PromotedQueenTest(TChessboard& p, TMove* move, uint8_t q)
{
    const TCutStepResult cut = CutStepCut(SH_DONTLETPROMOTEDQUEENMOVE);
    const TSearchState& state = p.m_pSearchContext->m_state;
    if (IsStrict(p)) {
        if (IsWinnableByWhite(p, q)) {
            MarkLetThrough(move);
            return CutStepPass();
        }
        if (HasWhiteMateInOne(p))
            return CutStepPass();
        if (!PassesFlightTest(p))
            return cut;
        return HasThreeMoveMate(p) ? CutStepPass() : cut;
    }
    if (BlackOfficers(p) <= 1 && state.m_byRootUnmarkedBlackOfficers > 1)
        return CutStepPass();
    if (IsWinnableByWhite(p, q))
        return CutStepPass();
    if (WhiteOfficers(p) < 3 && state.m_bNoQueenPromotionRelax == 0 && HasWhiteSafePromotion(p)
        && IsBlackQueenEndingContained(p))
        return CutStepPass();
    if (HasWhiteMateInOne(p))
        return CutStepPass();
    if (PassesFlightTest(p) && HasThreeMoveMate(p))
        return CutStepPass();
    if (IsRescuedByNewWhiteQueen(p))
        return CutStepPass();
    return HasWhiteMateByChecksExactStep(p, 7) ? CutStepPass() : cut;
}

} // namespace

TCutStepResult CutStepPromotedQueen(TChessboard& position, TMove* move, bool& /*undecided*/)
{
    TChessboard& p = position;
    if ((p.m_dwSpecialHeuristics & SH_DONTLETPROMOTEDQUEENMOVE) == 0 || !IsAfterBlackMoveWithPromotion(p))
        return CutStepPass();
    const uint8_t q = p.m_lastMove.to;
    if (p.m_board[q] != BQ || p.m_pParent->m_board[p.m_lastMove.from] == BP)
        return CutStepPass();
    if (StartBlackQueens(p) != 0 && CheckPromotedPieceOrigin(p, q) == 0)
        return CutStepPass();
    if (IsGuardingOwnKing(p, q))
        return CutStepPass();
    return PromotedQueenTest(p, move, q);
}

TCutStepResult CutStepPromotedFigure(TChessboard& position, TMove* move, bool& /*undecided*/)
{
    TChessboard& p = position;
    if ((p.m_dwSpecialHeuristics & SH_DONTLETPROMOTEDFIGUREMOVE) == 0 || !IsAfterBlackMoveWithPromotion(p))
        return CutStepPass();
    const uint8_t q = p.m_lastMove.to;
    const uint8_t mover = p.m_pParent->m_board[p.m_lastMove.from];
    if (mover == BK || mover == BP || !IsPieceFromBlackPawn(p, q) || IsGuardingOwnKing(p, q))
        return CutStepPass();
    if (p.m_board[q] == BQ)
        return PromotedQueenTest(p, move, q);
    const uint8_t taken = p.m_pParent->m_board[q];
    if (IsAttackedByWhite(p, q) && (taken == EMPTY || (taken & KIND_MASK) == KIND_PAWN)) {
        if (IsStrict(p))
            MarkLetThrough(move);
        return CutStepPass();
    }
    if (p.m_pSearchContext->m_state.m_bNoQueenPromotionRelax == 0 && HasWhiteSafePromotion(p))
        return CutStepPass();
    if (HasWhiteMateInOne(p))
        return CutStepAccept();
    return CutStepCut(SH_DONTLETPROMOTEDFIGUREMOVE);
}

bool CanWhiteOpenLineToSquare(const TChessboard& position, uint8_t square)
{
    const int tf = FileOf(square), tr = RankOf(square);
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = position.m_board[s];
        if ((code & WHITE) == 0 || s == square)
            continue;
        const uint8_t kind = code & KIND_MASK;
        const int df = FileOf(s) - tf, dr = RankOf(s) - tr;
        const bool straight = (df == 0 || dr == 0) && (kind & KIND_ROOK) != 0;
        const bool diagonal = df != 0 && std::abs(df) == std::abs(dr) && (kind & KIND_BISHOP) != 0;
        if (kind == KIND_KING || (!straight && !diagonal))
            continue;
        const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
        int met = 0, blocker = -1;
        for (int f = FileOf(s) - sf, r = RankOf(s) - sr; (f != tf || r != tr) && met < 2; f -= sf, r -= sr)
            if (position.m_board[Square(f, r)] != EMPTY) {
                ++met;
                blocker = Square(f, r);
            }
        if (met == 1 && (position.m_board[blocker] & WHITE) != 0
            && CanWhitePieceLeaveLine(position, FileOf(static_cast<uint8_t>(blocker)), RankOf(static_cast<uint8_t>(blocker)), sf, sr))
            return true;
    }
    return false;
}

bool HasRecentWhiteQueenPromotion(const TChessboard& position)
{
    if (position.m_byPieceCount[PC_WHITE_QUEENS] == 0 || position.m_pSearchContext == nullptr
        || position.m_pSearchContext->m_state.m_bNoQueenPromotionRelax != 0)
        return false;
    const TChessboard* at = position.m_pParent;
    for (int moves = 0; moves < 3 && at != nullptr; ++moves) {
        if (at->m_lastMove.PromotionKind() == KIND_QUEEN)
            return true;
        at = at->m_pParent != nullptr ? at->m_pParent->m_pParent : nullptr;
    }
    return false;
}
