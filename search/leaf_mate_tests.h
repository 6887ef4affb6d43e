// Leaf mate tests: does White, to move, mate in one (and with which move); the per-move mate testers they are
// built from; the checking moves of one White piece; and the test whether every Black reply allows a mate in one.
//
// All of them work on the calling thread's position and its search context: a move is tried by copying the
// position whole into the next-ply slot (ChildSlot), linking the parent and making the move there with
// TChessboard::MakeWhiteMoveForMateTest. Quiet rook, bishop and knight checks are tested in place on the position
// itself and undone before the tester returns. Nothing is allocated and nothing is locked.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// ---- Mate in one ---------------------------------------------------------------------------------------------
// White to move, at least one ply left. True when some White move is allowed and leaves Black in check without a
// legal reply. Only moves that can give check are tried (the evasions when White is in check); the first mate
// found ends the test.
bool HasWhiteMateInOne(TChessboard& position);
// The same test, trying the same moves in the same order; on true the mating move is written into the search
// context's mating-move slot (m_pSearchContext->m_state.m_mateMove): from, to and promotion kind always, the fourth
// byte when the move went through the move maker or came whole from a generated list. On false the slot is left
// unchanged.
bool FindWhiteMateInOne(TChessboard& position);

// ---- Per-move mate testers -------------------------------------------------------------------------------------
// Copy-make test of one White move: made into the next-ply slot with MakeWhiteMoveForMateTest (promotion kind 0
// unless given); it mates when the maker allows it, Black is then in check and HasBlackLegalEvasion is false.
// The "AndStore" twins also write the move into the mating-move slot when it mates.
template <bool Store>
bool IsMatingWhiteMoveRecord(TChessboard& position, TMove move);

inline bool IsMatingWhiteMove(TChessboard& position, int fromFile, int fromRank, int toFile, int toRank)
{
    return IsMatingWhiteMoveRecord<false>(position, MakeMove(Square(fromFile, fromRank), Square(toFile, toRank)));
}
inline bool IsMatingWhiteMoveFromTo(TChessboard& position, uint8_t from, uint8_t to)
{
    return IsMatingWhiteMoveRecord<false>(position, MakeMove(from, to));
}
inline bool IsMatingWhiteMoveWithPromotion(TChessboard& position, uint8_t from, uint8_t to, uint8_t promotionKind)
{
    return IsMatingWhiteMoveRecord<false>(position, MakeMove(from, to, promotionKind));
}
// Castling with the king from e1 to kingTarget (g1 = 6 or c1 = 2).
inline bool IsMatingWhiteCastling(TChessboard& position, uint8_t kingTarget)
{
    return IsMatingWhiteMoveRecord<false>(position, MakeMove(4, kingTarget));
}
inline bool IsMatingWhiteMoveAndStore(TChessboard& position, TMove move)
{
    return IsMatingWhiteMoveRecord<true>(position, move);
}

// In-place test of a rook, bishop or knight move whose target square attacks the Black king (callers make sure).
// A capture goes through the copy-make test; a quiet move is played on the position itself (bypassing the
// move-restriction modes of the move maker), Black's replies are looked for, and the position is restored.
template <bool Store, uint8_t Kind>
bool IsMatingWhitePieceMoveInPlace(TChessboard& position, int fromFile, int fromRank, int toFile, int toRank);

inline bool IsMatingWhiteRookMove(TChessboard& position, int fromFile, int fromRank, int toFile, int toRank)
{
    return IsMatingWhitePieceMoveInPlace<false, KIND_ROOK>(position, fromFile, fromRank, toFile, toRank);
}
inline bool IsMatingWhiteBishopMove(TChessboard& position, int fromFile, int fromRank, int toFile, int toRank)
{
    return IsMatingWhitePieceMoveInPlace<false, KIND_BISHOP>(position, fromFile, fromRank, toFile, toRank);
}
inline bool IsMatingWhiteKnightMove(TChessboard& position, int fromFile, int fromRank, int toFile, int toRank)
{
    return IsMatingWhitePieceMoveInPlace<false, KIND_KNIGHT>(position, fromFile, fromRank, toFile, toRank);
}
inline bool IsMatingWhiteRookMoveAndStore(TChessboard& position, int fromFile, int fromRank, int toFile, int toRank)
{
    return IsMatingWhitePieceMoveInPlace<true, KIND_ROOK>(position, fromFile, fromRank, toFile, toRank);
}
inline bool IsMatingWhiteBishopMoveAndStore(TChessboard& position, int fromFile, int fromRank, int toFile, int toRank)
{
    return IsMatingWhitePieceMoveInPlace<true, KIND_BISHOP>(position, fromFile, fromRank, toFile, toRank);
}
inline bool IsMatingWhiteKnightMoveAndStore(TChessboard& position, int fromFile, int fromRank, int toFile, int toRank)
{
    return IsMatingWhitePieceMoveInPlace<true, KIND_KNIGHT>(position, fromFile, fromRank, toFile, toRank);
}

extern template bool IsMatingWhiteMoveRecord<false>(TChessboard&, TMove);
extern template bool IsMatingWhiteMoveRecord<true>(TChessboard&, TMove);
extern template bool IsMatingWhitePieceMoveInPlace<false, KIND_ROOK>(TChessboard&, int, int, int, int);
extern template bool IsMatingWhitePieceMoveInPlace<false, KIND_BISHOP>(TChessboard&, int, int, int, int);
extern template bool IsMatingWhitePieceMoveInPlace<false, KIND_KNIGHT>(TChessboard&, int, int, int, int);
extern template bool IsMatingWhitePieceMoveInPlace<true, KIND_ROOK>(TChessboard&, int, int, int, int);
extern template bool IsMatingWhitePieceMoveInPlace<true, KIND_BISHOP>(TChessboard&, int, int, int, int);
extern template bool IsMatingWhitePieceMoveInPlace<true, KIND_KNIGHT>(TChessboard&, int, int, int, int);

// ---- Checking moves of one White piece ---------------------------------------------------------------------------
// White to move: the moves of the White piece on `square` that give check to the Black king, direct checks first
// (from the geometry, no move made), then the discovered checks not already listed. Not legality-tested (pins,
// the own king's safety and the special heuristics are left to the move maker); castling obeys the castling rights
// of the parent chain and the context's root. Appends to `moves` (room for 64 is plenty) and returns the count;
// 0 when the square holds no White piece. The position is not changed.
inline uint8_t GenerateWhitePieceCheckingMoves(const TChessboard& position, uint8_t square, TMove* moves)
{
    return position.GenerateWhitePieceCheckingMoves(square, moves);
}

// ---- Black's replies -----------------------------------------------------------------------------------------
// Black to move: true when Black has at least one legal reply and after every one White mates in one. The replies
// are every Black move piece by piece a1..h8 plus a pass when the move-restriction mode is 1, 2 or 3 (the
// evasions when Black is in check), each made with MakeBlackMove into the next-ply slot; a refused reply is
// skipped, a reply answered 255 (White can no longer mate) makes the result false. Without any legal reply the
// result is true only when Black is in check (mate, not stalemate).
bool AllBlackRepliesAllowMateInOne(TChessboard& position);

// ---- Hooks of the position core ----
// Fills the core's hook table (core/rules/search_hooks.h) with the mate tests that the make-move routines ask for their
// endgame verdicts (mate in one, mate in two, every Black reply allowing a mate in one). A static initialiser of
// this library runs it at start-up; calling it again is harmless.
void InstallSearchHooks();
