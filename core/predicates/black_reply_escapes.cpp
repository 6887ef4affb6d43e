// Black reply escape tests: whether every Black reply allows White a quick mate, a mate in one after Black's pass,
// a safe move of one Black piece, and whether every reply hangs or loses a Black rook or queen.
#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/search_hooks.h"

using namespace predicates;

namespace {

// The safe-move test of one Black piece with Black to move.
bool HasSafeMoveOfPiece(TChessboard& p, uint8_t square)
{
    return AnyBlackPieceTrialMove(p, square, [](TChessboard& child, const TMove&) { return !MatesInOne(child); });
}

uint8_t LegalBlackReplies(const TChessboard& p, TMove* moves)
{
    const int count = GenerateBlackTrialMoves(p, moves);
    return FilterLegalBlackMoves(p, moves, static_cast<uint8_t>(count));
}

} // namespace

namespace {

template <bool OrChecks>
uint8_t DoAllBlackRepliesAllowMateInThreeImpl(TChessboard& position, TMove* out)
{
    TMove moves[MOVE_BUFFER];
    const int count = GenerateBlackTrialMoves(position, moves);
    TTrialSlot slot(position);
    int escapes = 0;
    bool anyLegal = false;
    for (int i = 0; i < count; ++i) {
        const uint8_t made = slot.MakeBlack(moves[i]);
        if (made == 0)
            continue;
        anyLegal = true;
        if ((made & 0x80) != 0)
            return 0;
        TChessboard& child = slot.Child();
        if (MatesInOne(child))
            continue;
        bool escapes_ = child.m_wPliesLeft <= 1;
        if (!escapes_) {
            if (child.m_wPliesLeft <= 5) {
                escapes_ = !HasWhiteMateInThreeByCheck(child);
            } else {
                // A stand-in five plies from the end: the position after the reply, linked to the one before it.
                TTrialSlot deeper(child);
                TChessboard& five = deeper.Copy();
                five.m_wPliesLeft = 5;
                five.m_pParent = &position;
                escapes_ = !HasWhiteMateInThreeByCheck(five);
            }
        }
        if (OrChecks && escapes_)
            escapes_ = !HasWhiteMateByChecks(child, 7);
        if (escapes_) {
            if (out != nullptr)
                *out = moves[i];
            if (++escapes == 2)
                return 0;
        }
    }
    if (escapes == 1)
        return 1;
    return position.m_chBlackKingChecker >= 0 || anyLegal ? 2 : 0;
}

} // namespace

uint8_t DoAllBlackRepliesAllowMateInThree(TChessboard& position, TMove* out)
{
    return DoAllBlackRepliesAllowMateInThreeImpl<false>(position, out);
}
uint8_t DoAllBlackRepliesAllowMateInThreeOrChecks(TChessboard& position, TMove* out)
{
    return DoAllBlackRepliesAllowMateInThreeImpl<true>(position, out);
}

bool HasWhiteMateInOneAfterPass(TChessboard& position)
{
    TTrialSlot slot(position);
    TChessboard& copy = slot.Copy();
    if (position.m_chBlackKingChecker < 0)
        TurnIntoBlackPass(copy, position.m_chWhiteKingChecker);
    return MatesInOne(copy);
}

bool HasBlackPieceSafeMoveOnSquare(TChessboard& position, uint8_t square)
{
    if (square > 63)
        return false;
    if (!position.IsWhiteToMove())
        return HasSafeMoveOfPiece(position, square);
    TTrialSlot slot(position);
    if (position.m_chWhiteKingChecker < 0) {
        TChessboard& pass = slot.Copy();
        if (!pass.MakeNullMoveAtWhiteKing())
            return false;
        return HasSafeMoveOfPiece(pass, square);
    }
    TMove moves[MOVE_BUFFER];
    const uint8_t n = position.GenerateWhiteEvasions(moves);
    for (int i = 0; i < n; ++i) {
        if (slot.MakeWhite(moves[i]) == 0)
            continue;
        if (moves[i].to == square || !HasSafeMoveOfPiece(slot.Child(), square))
            return false;
    }
    return true;
}

bool DoAllBlackRepliesHangHeavyPiece(TChessboard& position)
{
    TMove moves[MOVE_BUFFER];
    const uint8_t n = LegalBlackReplies(position, moves);
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    for (int i = 0; i < n; ++i) {
        const uint8_t from = moves[i].from, code = position.m_board[from];
        if ((code & (BLACK | KIND_ROOK)) != (BLACK | KIND_ROOK) || from == moves[i].to)
            return false;
        const int tf = FileOf(moves[i].to), tr = RankOf(moves[i].to);
        if (position.IsSquareAttackedByBlackIgnoringKingWithSquareEmptied(tf, tr, from))
            return false;
        uint8_t entries[40];
        if (KingDistance(kf, kr, tf, tr) < 2 && position.CollectWhiteAttackersWithKingPinMarkedXRay(tf, tr, entries) < 2)
            return false;
    }
    return true;
}

bool DoAllBlackRepliesLoseHeavyPieceOrMate(TChessboard& position)
{
    TMove moves[MOVE_BUFFER];
    const uint8_t n = LegalBlackReplies(position, moves);
    TTrialSlot slot(position);
    for (int i = 0; i < n; ++i) {
        const uint8_t code = position.m_board[moves[i].from];
        const uint8_t made = slot.MakeBlack(moves[i]);
        if (made == 0)
            continue;
        if ((made & 0x80) != 0)
            return false;
        TChessboard& child = slot.Child();
        if (code == BK || moves[i].from == moves[i].to) {
            if (!MatesInOne(child))
                return false;
        } else if ((code & (BLACK | KIND_ROOK)) != (BLACK | KIND_ROOK)
                   || !CanWhiteCaptureOnSquare(child, FileOf(moves[i].to), RankOf(moves[i].to))) {
            return false;
        }
    }
    return true;
}
