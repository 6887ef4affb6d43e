// Safe-check tests of one White piece: does the piece have a check after which Black cannot take it (a safe
// check), a safe check that does not bring back an earlier position, a check at all, and how many safe checks?
//
// Only the piece's checking moves (GenerateWhitePieceCheckingMoves) are ever tried; a quiet move, however safe,
// never counts. With Black to move (and not in check) every test lets Black pass and answers for the position
// after the pass, so that it tells whether the piece threatens such a check; with Black to move and in check,
// where no pass can be played, the tests answer false (or 0).
//
// Every candidate is made with TChessboard::MakeWhiteMove on a copy in the next-ply slot (ChildSlot) of the
// position's search context, so the position must have one. Nothing is allocated, nothing is locked; the
// next-ply slots hold scratch contents afterwards.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

enum class TSafeMoveMode : uint8_t {
    Safe,             // HasWhitePieceSafeMove
    SafeNoRepetition, // HasWhitePieceSafeMoveNoRepetition
    GiveCheck,        // CanWhitePieceGiveCheck
    Count,            // CountWhitePieceSafeMoves
};

// The one body of the four tests: a count for TSafeMoveMode::Count, else 0 or 1.
template <TSafeMoveMode Mode>
uint8_t WhitePieceSafeMoveTest(TChessboard& position, uint8_t square);

extern template uint8_t WhitePieceSafeMoveTest<TSafeMoveMode::Safe>(TChessboard&, uint8_t);
extern template uint8_t WhitePieceSafeMoveTest<TSafeMoveMode::SafeNoRepetition>(TChessboard&, uint8_t);
extern template uint8_t WhitePieceSafeMoveTest<TSafeMoveMode::GiveCheck>(TChessboard&, uint8_t);
extern template uint8_t WhitePieceSafeMoveTest<TSafeMoveMode::Count>(TChessboard&, uint8_t);

// A legal check by the piece on `square` after which Black cannot capture the piece that moved. A king step is
// tried only when it uncovers a check; castling that checks is tried like any other candidate.
inline bool HasWhitePieceSafeMove(TChessboard& position, uint8_t square)
{
    return WhitePieceSafeMoveTest<TSafeMoveMode::Safe>(position, square) != 0;
}
// The same, not counting a check that repeats an earlier position of the line of play (RepeatsEarlierPosition).
// After a Black pass the repetition test is not applied.
inline bool HasWhitePieceSafeMoveNoRepetition(TChessboard& position, uint8_t square)
{
    return WhitePieceSafeMoveTest<TSafeMoveMode::SafeNoRepetition>(position, square) != 0;
}
// A legal check by the piece at all (no king-step filter, no safety test).
inline bool CanWhitePieceGiveCheck(TChessboard& position, uint8_t square)
{
    return WhitePieceSafeMoveTest<TSafeMoveMode::GiveCheck>(position, square) != 0;
}
// The number of listed checks that HasWhitePieceSafeMove would accept (each listed move once).
inline uint8_t CountWhitePieceSafeMoves(TChessboard& position, uint8_t square)
{
    return WhitePieceSafeMoveTest<TSafeMoveMode::Count>(position, square);
}

// The safety test. `position` is the position after the White move `move` (Black to move), the moved piece on
// move.to. A direct check (or no check): false when the Black king can take the piece (next to it, the square not
// covered), when an unpinned Black piece can take it, or when a pawn that has just double-stepped can be taken en
// passant without exposing the Black king; else true. A discovered or double check: only the Black king can take
// the piece, so false only when it stands next to it and White does not cover the square with the king lifted.
bool IsMovedPieceUncapturable(TChessboard& position, const TMove& move);

// The position repeats the board and the Black castling state of an earlier position of its line of play, four,
// six, eight ... plies back, reached only through reversible moves (neither a pawn move nor a capture), and that
// earlier position lies within the running solve (its plies left not above the root plies, and not 0). Only the
// first equal board found is judged.
bool RepeatsEarlierPosition(const TChessboard& position);
// The first earlier position of that walk with the same board and Black castling state, or null.
const TChessboard* FindRepeatedAncestor(const TChessboard& position);
// The earlier position's repetition counts: plies left of the same parity, not 0, not above the root plies.
bool IsCountedRepetition(const TChessboard& position, const TChessboard& earlier);
