// Shared pieces of the position predicates of the heuristics: material values, trial moves on the next stack
// slot, Black's pass, and the move lists the predicates walk. Core-internal.
#pragma once

#include <cstdint>

#include "core/rules/attacks_internal.h"
#include "core/rules/board_lines.h"
#include "core/rules/chessboard.h"
#include "core/rules/pass_move.h"
#include "core/rules/search_context.h"
#include "core/rules/search_hooks.h"

namespace predicates {

using namespace board_lines;

// Material values by kind (core/rules/move.h).
using ::MaterialValue;

// White to move: White mates in one (in two). Without the searches' tests no mate is known.
inline bool MatesInOne(TChessboard& p)
{
    return SearchHooks.m_pfnHasWhiteMateInOne != nullptr && SearchHooks.m_pfnHasWhiteMateInOne(p);
}
inline bool MatesInTwo(TChessboard& p)
{
    return SearchHooks.m_pfnHasWhiteMateInTwo != nullptr && SearchHooks.m_pfnHasWhiteMateInTwo(p);
}

// White to move: White mates within 5 plies by a move leaving only replies that allow a mate in one, or by a check
// leaving at most two such replies. The short searches above the predicates hold the test (reached through the
// hook table); without them no such mate is known, so a reply that avoids the mate in one counts as a defence.
inline bool HasWhiteMateInThreeByCheck(TChessboard& position)
{
    return SearchHooks.m_pfnHasWhiteMateInThreeByCheck != nullptr
           && SearchHooks.m_pfnHasWhiteMateInThreeByCheck(position);
}

// Room for every move of one side plus a pass.
constexpr int MOVE_BUFFER = TChessboard::MAX_GENERATED_MOVES + 1;

// The record into which a trial move of `parent` is made: the next slot of its stack, or a scratch record of this
// object when the position has no search context. Copy() copies the parent there and links it.
class TTrialSlot {
public:
    explicit TTrialSlot(TChessboard& parent)
        : m_parent(parent), m_pChild(parent.m_pSearchContext != nullptr ? ChildSlot(parent) : &m_scratch)
    {
    }
    TTrialSlot(const TTrialSlot&) = delete;
    TTrialSlot& operator=(const TTrialSlot&) = delete;

    TChessboard& Copy()
    {
        *m_pChild = m_parent;
        m_pChild->m_pParent = &m_parent;
        return *m_pChild;
    }
    TChessboard& Child() { return *m_pChild; }
    // Copy and make; the results of MakeWhiteMove / MakeBlackMove.
    uint8_t MakeWhite(TMove move)
    {
        Copy();
        return m_pChild->MakeWhiteMove(&move);
    }
    uint8_t MakeBlack(TMove move, bool legalityKnown = false)
    {
        Copy();
        return m_pChild->MakeBlackMove(&move, legalityKnown);
    }

private:
    TChessboard& m_parent;
    TChessboard m_scratch;
    TChessboard* m_pChild;
};

// Turns a fresh copy (Black to move, not in check) into Black's pass: plies left one lower, the last move from =
// to = the Black king's square, the new ply's move index cleared, White's checker field set as given.
inline void TurnIntoBlackPass(TChessboard& copy, int8_t whiteChecker) { TurnIntoPass<false>(copy, whiteChecker); }

// The search's root position (the top of the parent chain without a context or a root link).
inline const TChessboard* RootOf(const TChessboard& p) { return &SearchRootOf(p); }

// A move of the line above the position (its own last move included) went to the square.
inline bool DidLineMoveTo(const TChessboard& p, uint8_t square)
{
    for (const TChessboard* q = &p; q->m_pParent != nullptr; q = q->m_pParent)
        if (q->m_lastMove.to == square)
            return true;
    return false;
}

// The White tests asked with Black to move answer after Black's pass (false when Black is in check).
template <typename Test>
bool AfterBlackPass(TChessboard& p, Test&& test)
{
    if (p.IsWhiteToMove())
        return test(p);
    if (p.m_chBlackKingChecker >= 0)
        return false;
    TTrialSlot slot(p);
    TChessboard& pass = slot.Copy();
    return pass.MakeNullMoveAtBlackKing() && test(pass);
}

// White's moves: in check the evasions, otherwise the moves of every White piece by increasing square.
inline int GenerateWhiteTrialMoves(const TChessboard& p, TMove* moves)
{
    if (p.m_chWhiteKingChecker >= 0)
        return p.GenerateWhiteEvasions(moves);
    return p.GenerateAllMovesOf(true, moves);
}

// Black's moves: in check the evasions; otherwise every Black piece's moves by increasing square, followed by a
// pass when the square-colour restriction is on (withPass).
inline int GenerateBlackTrialMoves(const TChessboard& p, TMove* moves, bool withPass = true)
{
    if (p.m_chBlackKingChecker >= 0)
        return p.GenerateBlackEvasions(moves);
    int count = p.GenerateAllMovesOf(false, moves);
    if (withPass && (p.m_byRestrictionMode & 3) != 0) {
        const uint8_t king = p.BlackKingSquare();
        moves[count++] = MakeMove(king, king, 0);
    }
    return count;
}

// Makes the moves of the Black piece on the square one by one in the next slot of p: true at the first made move
// with the verdict that White can no longer mate, or after which test(child, move) holds; false when none does
// (refused moves are skipped).
template <typename Test>
bool AnyBlackPieceTrialMove(TChessboard& p, uint8_t square, Test&& test)
{
    TMove moves[32];
    const uint8_t n = p.GenerateBlackPieceMoves(square, moves);
    TTrialSlot slot(p);
    for (int i = 0; i < n; ++i) {
        const uint8_t made = slot.MakeBlack(moves[i]);
        if (made == 0)
            continue;
        if ((made & 0x80) != 0 || test(slot.Child(), moves[i]))
            return true;
    }
    return false;
}

// Makes White's trial moves one by one in the next slot of p: true at the first made move after which test(child)
// holds, false when no made move passes (refused moves are skipped).
template <typename Test>
bool AnyWhiteTrialMove(TChessboard& p, Test&& test)
{
    TMove moves[MOVE_BUFFER];
    const int count = GenerateWhiteTrialMoves(p, moves);
    TTrialSlot slot(p);
    for (int i = 0; i < count; ++i)
        if (slot.MakeWhite(moves[i]) != 0 && test(slot.Child()))
            return true;
    return false;
}

inline bool IsBlackKingNextTo(const TChessboard& p, int file, int rank)
{
    return KingDistance(p.m_byBlackKingFile, p.m_byBlackKingRank, file, rank) == 1;
}
inline bool IsWhiteKingNextTo(const TChessboard& p, int file, int rank)
{
    return KingDistance(p.m_byWhiteKingFile, p.m_byWhiteKingRank, file, rank) == 1;
}

// Black defends (can take on) the square, White to move: the Black king next to it while White leaves it
// unattacked, or a Black piece other than the king that can legally capture there.
inline bool DoesBlackDefendSquare(const TChessboard& p, int file, int rank)
{
    if (IsBlackKingNextTo(p, file, rank) && !p.IsSquareAttackedByWhite(file, rank))
        return true;
    uint8_t entry;
    return p.FindLegalBlackAttacker(file, rank, &entry);
}

// The capture test of the battery and capture routines: can Black take on the square? Normally (Black not in
// check, or in check from the square) the king next to it while White leaves it unattacked, or a Black piece
// legally; in check from elsewhere only the king, with its own square emptied for the attack test.
inline bool CanBlackTakeOnSquare(const TChessboard& p, int file, int rank)
{
    const uint8_t s = Square(file, rank);
    if (p.m_chBlackKingChecker < 0 || p.m_chBlackKingChecker == s)
        return DoesBlackDefendSquare(p, file, rank);
    return IsBlackKingNextTo(p, file, rank)
           && !p.IsAttackedByWhiteWithSquareEmptied(file, rank, p.BlackKingSquare());
}

// Lowers the counter of the piece lifted from the square and keeps the White piece-square lists whole (the rule
// of TemporaryPieceRemoval); the board byte is left to the caller.
inline void LiftPieceCounters(TChessboard& p, uint8_t code, uint8_t square)
{
    const int index = PieceCountIndex(code);
    if (index < 0)
        return;
    uint8_t* list = code == WR ? p.m_byWhiteRookSquares : code == WB ? p.m_byWhiteBishopSquares
                  : code == WN ? p.m_byWhiteKnightSquares : nullptr;
    if (list != nullptr && p.m_bPieceSquaresValid == 1 && p.m_byPieceCount[index] > 1 && list[0] == square)
        list[0] = list[1];
    if (p.m_byPieceCount[index] > 0)
        --p.m_byPieceCount[index];
}

// Plays a move in place for the time of a test: the piece on `from` is lifted, a piece on `to` removed (counters and
// lists adjusted) and `placed` put on `to` with PutPiece; no castling, en passant or checker update. The whole
// record is restored exactly when the guard ends.
class TInPlaceMove {
public:
    TInPlaceMove(TChessboard& p, uint8_t from, uint8_t to, uint8_t placed) : m_p(p), m_saved(p)
    {
        const uint8_t moving = p.m_board[from], captured = p.m_board[to];
        if ((moving & KIND_MASK) != KIND_KING)
            LiftPieceCounters(p, moving, from);
        if (captured != EMPTY)
            LiftPieceCounters(p, captured, to);
        p.m_board[from] = EMPTY;
        p.m_board[to] = EMPTY;
        p.PutPiece(to, placed);
    }
    ~TInPlaceMove() { m_p = m_saved; }
    TInPlaceMove(const TInPlaceMove&) = delete;
    TInPlaceMove& operator=(const TInPlaceMove&) = delete;

private:
    TChessboard& m_p;
    TChessboard m_saved;
};

} // namespace predicates
