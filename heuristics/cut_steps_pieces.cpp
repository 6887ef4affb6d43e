// The piece steps of the cut test: SH_CAPTUREKNIGHT, SH_KEYWHITEFIGURE, SH_DONTLEAVEMAINDIAGONAL, SH_SEASNAKE,
// SH_SWEEPINGWHITEROOK; and the small helpers they share with the other steps.
//
// Where the quick mate that rescues a position is asked, the steps ask the mate within three plies through
// HasWhiteMateInTwoProbe (the short mate search on the position or on a working copy), not a register-backed
// confirmation: the question is the same and the answer never rests on a stand-in.
#include "heuristics/cut_steps.h"

#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/cut_steps_waiting.h"
#include "heuristics/mate_by_checks.h"
#include "search/leaf_mate_tests.h"
#include "search/mate_in_two.h"

using board_lines::KingDistance;

namespace {

bool OnCommonDiagonal(uint8_t a, uint8_t b)
{
    return std::abs(FileOf(a) - FileOf(b)) == std::abs(RankOf(a) - RankOf(b));
}

bool IsWhiteInCheck(const TChessboard& position) { return position.m_chWhiteKingChecker >= 0; }

bool IsListedMovedBlackPiece(const TChessboard& position, uint8_t square)
{
    for (uint8_t listed : position.m_byMovedBlackPieces)
        if (listed == square)
            return true;
    return false;
}


// The mate check of the key-figure and one-colour steps: accept when White mates in one, else cut.
TCutStepResult AcceptOnMateInOne(TChessboard& position, uint32_t bit)
{
    return HasWhiteMateInOne(position) ? CutStepAccept() : CutStepCut(bit);
}

TCutStepResult AcceptOnMateInTwo(TChessboard& position, uint32_t bit)
{
    return HasWhiteMateInTwoProbe(position) ? CutStepAccept() : CutStepCut(bit);
}

// The lone centre knight: cut when the first Black knight stands in the centre, three files and ranks from its
// king and three squares from the White king, and nothing else makes the position one of another kind.
TCutStepResult LoneCentreKnight(const TChessboard& position)
{
    const int8_t* count = reinterpret_cast<const int8_t*>(position.m_byPieceCount);
    if (count[PC_BLACK_PAWNS] != 0)
        return CutStepPass();
    const uint8_t bk = position.BlackKingSquare(), wk = position.WhiteKingSquare();
    if ((FileOf(bk) == 0 || FileOf(bk) == 7) && (RankOf(bk) == 0 || RankOf(bk) == 7))
        return CutStepPass();
    const bool kingOnEdge = std::min(EdgeDistance[FileOf(bk)], EdgeDistance[RankOf(bk)]) == 0;
    if (kingOnEdge && ((FileOf(bk) == FileOf(wk) && std::abs(RankOf(bk) - RankOf(wk)) == 2) ||
                       (RankOf(bk) == RankOf(wk) && std::abs(FileOf(bk) - FileOf(wk)) == 2)))
        return CutStepPass();
    if (count[PC_BLACK_KNIGHTS] == 0)
        return CutStepPass();
    if (count[PC_WHITE_QUEENS] + count[PC_WHITE_ROOKS] + count[PC_WHITE_BISHOPS] + count[PC_WHITE_KNIGHTS] >= 2)
        return CutStepPass();
    const uint8_t knight = FirstSquareHolding(position, BN);
    if (knight > 63)
        return CutStepPass();
    if (count[PC_WHITE_ROOKS] != 0) {
        const uint8_t rook = position.m_bPieceSquaresValid ? position.m_byWhiteRookSquares[0] : FirstSquareHolding(position, WR);
        if (rook < 64 && (FileOf(rook) == FileOf(knight) || RankOf(rook) == RankOf(knight)))
            return CutStepPass();
    }
    const bool farFromKing = std::min(std::abs(FileOf(knight) - FileOf(bk)), std::abs(RankOf(knight) - RankOf(bk))) >= 3;
    const bool central = std::min(EdgeDistance[FileOf(knight)], EdgeDistance[RankOf(knight)]) >= 2;
    if (farFromKing && central && KingDistance(knight, wk) >= 3)
        return CutStepCut(SH_CAPTUREKNIGHT);
    return CutStepPass();
}

// A knight that crossed the board must fall at once.
TCutStepResult CrossedKnight(const TChessboard& position)
{
    if (position.m_byPieceCount[PC_BLACK_KNIGHTS] == 0)
        return CutStepPass();
    const TChessboard& root = SearchRootOf(position);
    const uint8_t wk = position.WhiteKingSquare();
    for (uint8_t k = 0; k < 64; ++k) {
        if (position.m_board[k] != BN || IsListedMovedBlackPiece(position, k))
            continue;
        const uint8_t r = GetPieceRootSquare(position, k);
        if (r > 63 || root.m_board[r] != BN || (FileOf(k) < 4) == (FileOf(r) < 4))
            continue;
        const bool kingNext = KingDistance(k, wk) == 1;
        const bool guarded = position.IsSquareAttackedByBlackWithout(FileOf(k), RankOf(k), wk);
        if (IsWhiteInCheck(position) && static_cast<uint8_t>(position.m_chWhiteKingChecker) != k) {
            if (!kingNext || guarded)
                return CutStepCut(SH_CAPTUREKNIGHT);
            continue;
        }
        if (kingNext && !guarded)
            continue;
        uint8_t attacker = 0;
        if (position.FindLegalWhiteAttacker(FileOf(k), RankOf(k), &attacker))
            continue;
        return CutStepCut(SH_CAPTUREKNIGHT);
    }
    return CutStepPass();
}

} // namespace

uint8_t FirstSquareHolding(const TChessboard& position, uint8_t code)
{
    for (uint8_t square = 0; square < 64; ++square)
        if (position.m_board[square] == code)
            return square;
    return 255;
}

uint8_t GetPieceRootSquare(const TChessboard& position, uint8_t square)
{
    for (const TChessboard* p = &position; p->m_pParent != nullptr; p = p->m_pParent)
        if (p->m_lastMove.to == square)
            square = p->m_lastMove.from;
    return square;
}

bool HasWhiteMateInTwoProbe(TChessboard& position)
{
    if (position.m_wPliesLeft <= 1)
        return position.m_wPliesLeft == 1 && HasWhiteMateInOne(position);
    if (position.m_wPliesLeft <= 3 || position.m_pSearchContext == nullptr)
        return HasWhiteMateInTwo(position);
    TChessboard* copy = ChildSlot(position);
    *copy = position;
    copy->m_wPliesLeft = 3;
    return HasWhiteMateInTwo(*copy);
}

bool DoesBlackRecaptureHold(TChessboard& position, uint8_t a, uint8_t b, uint8_t c)
{
    const uint8_t piece = position.m_board[a];
    if ((piece & WHITE) == 0 || (piece & BLACK) != 0)
        return true;
    TMove white = MakeMove(a, b);
    if (piece == WP && RankOf(b) == 7)
        white.kind = KIND_QUEEN;
    if (!IsMoveValidForPiece(position, white))
        return true;
    TChessboard* afterWhite = ChildSlot(position);
    *afterWhite = position;
    afterWhite->m_pParent = &position;
    if (afterWhite->MakeWhiteMove(&white) == 0)
        return true;
    TMove black = MakeMove(c, b);
    if (afterWhite->m_board[c] == BP && RankOf(b) == 0)
        black.kind = KIND_QUEEN;
    TChessboard* afterBlack = ChildSlot(*afterWhite);
    *afterBlack = *afterWhite;
    afterBlack->m_pParent = afterWhite;
    const uint8_t made = afterBlack->MakeBlackMove(&black, false);
    if (made == 0)
        return false;
    if (made & 0x80)
        return true;
    return !HasWhiteMateInOne(*afterBlack);
}

TCutStepResult CutStepCaptureKnight(TChessboard& position, TMove* /*move*/, bool& /*undecided*/)
{
    if ((position.m_dwSpecialHeuristics & SH_CAPTUREKNIGHT) == 0)
        return CutStepPass();
    const uint8_t variant = position.m_pSearchContext ? position.m_pSearchContext->m_state.m_byCaptureKnightVariant : 0;
    return variant == 0 ? LoneCentreKnight(position) : CrossedKnight(position);
}

TCutStepResult CutStepKeyWhiteFigure(TChessboard& position, TMove* /*move*/, bool& /*undecided*/)
{
    if ((position.m_dwSpecialHeuristics & SH_KEYWHITEFIGURE) == 0 || position.m_pParent == nullptr ||
        position.m_pSearchContext == nullptr)
        return CutStepPass();
    const TSearchState& state = position.m_pSearchContext->m_state;
    const TChessboard& parent = *position.m_pParent;
    const uint8_t t = position.m_lastMove.to, f = position.m_lastMove.from;
    const uint8_t k = state.m_byKeyFigureSquare;
    if (k > 63) {
        // No figure recorded: only a Black recapture of the key figure on the square where it has just taken.
        const TChessboard* grand = parent.m_pParent;
        if (parent.m_board[t] == EMPTY || t == f || grand == nullptr || parent.m_lastMove.to != t)
            return CutStepPass();
        if ((grand->m_dwSpecialHeuristics & SH_KEYWHITEFIGURE) == 0 ||
            FindKeyWhiteFigure(*grand).m_bySquare != parent.m_lastMove.from)
            return CutStepPass();
        if (parent.m_board[f] == BP || !position.IsSquareAttackedByWhite(FileOf(t), RankOf(t)))
            return AcceptOnMateInOne(position, SH_KEYWHITEFIGURE);
        return CutStepPass();
    }
    if (t == k)
        return AcceptOnMateInOne(position, SH_KEYWHITEFIGURE);
    const uint8_t screen = state.KeyPinnedPieceSquare;
    if (t == screen || !IsSquareBetween(t, k, position.BlackKingSquare()))
        return CutStepPass();
    if (screen < 64 && position.m_board[screen] == position.m_board[t])
        return CutStepPass();
    uint8_t guards[40];
    const uint8_t count = position.CollectLegalBlackAttackersWithKing(FileOf(t), RankOf(t), guards);
    if (count == 0)
        return CutStepPass();
    if (count == 1 && (position.m_wPliesLeft <= 1 || !DoesBlackRecaptureHold(position, k, t, guards[0] & 63)))
        return CutStepPass();
    if (screen < 64 && (position.m_board[screen] & BLACK) != 0 &&
        !position.IsSquareAttackedByBlack(FileOf(screen), RankOf(screen)))
        return CutStepPass();
    if (HasWhiteCheckingMateInTwo(position) || HasWhiteMateByPlainChecks(position, 5))
        return CutStepAccept();
    return CutStepCut(SH_KEYWHITEFIGURE);
}

TCutStepResult CutStepMainDiagonal(TChessboard& position, TMove* /*move*/, bool& /*undecided*/)
{
    const uint32_t mask = position.m_dwSpecialHeuristics;
    if ((mask & SH_DONTLEAVEMAINDIAGONAL) == 0 || (mask & SH_KEEPKINGONTHEEDGE) == 0 ||
        position.m_pSearchContext == nullptr || position.m_pParent == nullptr)
        return CutStepPass();
    const TSearchState& state = position.m_pSearchContext->m_state;
    if (state.MainDiagonalBlackPiece > 63 || !state.m_bKeepKingOnEdgeStrict)
        return CutStepPass();
    const uint8_t t = position.m_lastMove.to, bk = position.BlackKingSquare();
    const uint8_t s = position.TrackRootPieceSquare(state.MainDiagonalBlackPiece);
    if (s < 64 && !OnCommonDiagonal(s, bk)) {
        const bool whiteTakes = position.CanWhitePawnCaptureOn(FileOf(t), RankOf(t)) ||
                                (position.IsSquareAttackedByWhite(FileOf(t), RankOf(t)) &&
                                 !position.IsSquareAttackedByBlack(FileOf(t), RankOf(t)));
        if (!whiteTakes)
            return HasWhiteCheckingMateInTwo(position) ? CutStepAccept() : CutStepCut(SH_DONTLEAVEMAINDIAGONAL);
    }
    if (position.m_pParent->m_board[t] != WB)
        return CutStepPass();
    if (t != bk && !OnCommonDiagonal(t, bk))
        return CutStepPass();
    if (!position.IsSquareAttackedByWhite(FileOf(t), RankOf(t)))
        return CutStepCut(SH_DONTLEAVEMAINDIAGONAL);
    if (t == s)
        return CutStepPass();
    return AcceptOnMateInTwo(position, SH_DONTLEAVEMAINDIAGONAL);
}

TCutStepResult CutStepSeaSnake(TChessboard& position, TMove* /*move*/, bool& /*undecided*/)
{
    if ((position.m_dwSpecialHeuristics & SH_SEASNAKE) == 0 || position.m_pSearchContext == nullptr)
        return CutStepPass();
    const TSearchState& state = position.m_pSearchContext->m_state;
    if (state.m_byQuickerRefutationNesting != 0 || state.m_byQuickerMateNesting != 0)
        return CutStepAccept();
    const uint8_t t = position.m_lastMove.to;
    if (t > 63 || position.m_board[t] != BQ || position.IsSquareAttackedByWhite(FileOf(t), RankOf(t)))
        return CutStepPass();
    if (HasWhiteMateInOne(position))
        return CutStepAccept();
    if (state.m_chSeaSnakeCount != 0 && HasWhiteMateInTwoProbe(position))
        return CutStepAccept();
    return CutStepCut(SH_SEASNAKE);
}

TCutStepResult CutStepSweepingWhiteRook(TChessboard& position, TMove* /*move*/, bool& /*undecided*/)
{
    if ((position.m_dwSpecialHeuristics & SH_SWEEPINGWHITEROOK) == 0 || position.m_pParent == nullptr)
        return CutStepPass();
    const TChessboard& parent = *position.m_pParent;
    const uint8_t f = position.m_lastMove.from, t = position.m_lastMove.to;
    if (parent.m_board[f] != BB || SquareColour(t) == SquareColour(position.BlackKingSquare()))
        return CutStepPass();
    const uint8_t r = GetPieceRootSquare(parent, f);
    const TChessboard& root = SearchRootOf(position);
    if (root.m_board[r] == BP)
        return CutStepPass(); // a promoted bishop: no root diagonals to keep
    uint8_t n = 255;
    const uint8_t rootKing = root.BlackKingSquare();
    if (KingDistance(r, rootKing) == 1 && (FileOf(r) == FileOf(rootKing) || RankOf(r) == RankOf(rootKing)))
        n = FindDiagonalNeighbourNextToBlackKing(root, r);
    if (t == r || OnCommonDiagonal(t, r))
        return CutStepPass();
    if (n < 64 && (t == n || OnCommonDiagonal(t, n)))
        return CutStepPass();
    if (CanWhiteCaptureOnSquare(position, FileOf(t), RankOf(t)))
        return CutStepPass();
    return AcceptOnMateInTwo(position, SH_SWEEPINGWHITEROOK);
}
