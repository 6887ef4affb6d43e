// Mate-in-two leaf tests.
//
// HasWhiteCheckingMateInTwo: a fast test whether White mates at once or in two moves with a first move that gives
// check; a check whose checker Black can simply take is followed no further than mate in one. Its candidates and
// their order are those of the mate-in-one test (square scan a1..h8, per piece its direct checks, then its
// discovered checks; the material pre-test of the light endings), but each is made with the full
// TChessboard::MakeWhiteMove.
//
// HasWhiteMateInTwo: the complete test (every White move, every Black reply) whether White mates within three
// plies; on deep problems it asks the problem's temporary register first and stores what it found.
//
// All tests run on the calling thread's position and its search context (moves are made copy-make into the
// next-ply slots, ChildSlot), so the position must have a context. Nothing is allocated; the only lock taken is
// the register's.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// ---- Checking mate in two ------------------------------------------------------------------------------------
// White to move. True when a checking move of White mates at once, or (with more than one ply left) leaves Black
// in a check that is double or whose checker Black cannot capture, after which every legal Black reply allows a
// mate in one. Quiet first moves are never tried.
template <bool Store>
bool WhiteCheckingMateInTwoTest(TChessboard& position);
extern template bool WhiteCheckingMateInTwoTest<false>(TChessboard&);
extern template bool WhiteCheckingMateInTwoTest<true>(TChessboard&);

inline bool HasWhiteCheckingMateInTwo(TChessboard& position) { return WhiteCheckingMateInTwoTest<false>(position); }
// The same test, candidate for candidate; on true White's first move is in the search context's mating-move slot
// (m_pSearchContext->m_state.m_mateMove: from, to, promotion kind; castling as the king's move e1-g1 / e1-c1).
// On false the slot is left as it was.
inline bool FindWhiteCheckingMateInTwo(TChessboard& position) { return WhiteCheckingMateInTwoTest<true>(position); }

// The candidate test of one White move (the Store form writes the move into the mating-move slot on true):
// made on a copy in the next-ply slot with MakeWhiteMove; false when refused or not a check; true when it mates;
// false with one ply left; otherwise, for a double check or a checker that Black cannot capture, whether every
// Black reply allows a mate in one, and false for a checker that Black can capture.
template <bool Store>
bool TryCheckForMateInTwoRecord(TChessboard& position, TMove move);
extern template bool TryCheckForMateInTwoRecord<false>(TChessboard&, TMove);
extern template bool TryCheckForMateInTwoRecord<true>(TChessboard&, TMove);

inline bool TryCheckForMateInTwo(TChessboard& position, int fromFile, int fromRank, int toFile, int toRank)
{
    return TryCheckForMateInTwoRecord<false>(position, MakeMove(Square(fromFile, fromRank), Square(toFile, toRank)));
}
inline bool TryCheckForMateInTwoFromTo(TChessboard& position, uint8_t from, uint8_t to)
{
    return TryCheckForMateInTwoRecord<false>(position, MakeMove(from, to));
}
inline bool TryCheckForMateInTwoWithPromotion(TChessboard& position, uint8_t from, uint8_t to, uint8_t promotionKind)
{
    return TryCheckForMateInTwoRecord<false>(position, MakeMove(from, to, promotionKind));
}
// Castling with the king from e1 to kingTarget (g1 = 6 or c1 = 2).
inline bool TryCastlingCheckForMateInTwo(TChessboard& position, uint8_t kingTarget)
{
    return TryCheckForMateInTwoRecord<false>(position, MakeMove(4, kingTarget));
}
inline bool TryCheckForMateInTwoAndStore(TChessboard& position, int fromFile, int fromRank, int toFile, int toRank)
{
    return TryCheckForMateInTwoRecord<true>(position, MakeMove(Square(fromFile, fromRank), Square(toFile, toRank)));
}

// ---- Mate in two with the register ---------------------------------------------------------------------------
// White to move: true when White mates within three plies (at once, or with a move after which every legal Black
// reply allows a mate in one; a stalemating move fails). On deep problems (plies at the root above 9) with at
// least 3 plies left, or inside a quicker-mate driver with a positive extension, the problem's temporary register
// is asked first (a stored mate within 3 plies: true; else a stored no-mate over 3 or more plies: false); the
// result of a search is stored again (3 plies) unless fewer than 3 plies are left, a stop or postponement is
// pending for this thread, the context's stop level is 2 or more or its cancel mark is set. The board is the key:
// positions whose en-passant or castling rights the board does not show are neither probed nor stored.
bool HasWhiteMateInTwo(TChessboard& position);

// ---- Register keys (shared by the searches that probe or fill the temporary register) ------------------------
// The board alone describes the position's rights: false when the position has a parent and the side to move
// might capture en passant (the last move a pawn's double step next to an enemy pawn, the side to move not in
// check or checked by that pawn), or a king and rook stand on their home squares while the castling right that
// this suggests is lost (or the reverse).
bool IsRegisterKeySafe(const TChessboard& position);

// In the move-restriction modes 1 and 2 a Black bishop marks the board for the time of a probe or store: it is put
// on the first empty square of s, s + 2, s + 4, ... (s = bit 0 of the move-restriction byte) and taken off again
// when the marker ends. Modes 0 and 3 leave the board alone.
class TRegisterKeyMarker {
public:
    explicit TRegisterKeyMarker(TChessboard& position);
    ~TRegisterKeyMarker()
    {
        if (m_bySquare < 64)
            m_position.m_board[m_bySquare] = EMPTY;
    }
    TRegisterKeyMarker(const TRegisterKeyMarker&) = delete;
    TRegisterKeyMarker& operator=(const TRegisterKeyMarker&) = delete;

private:
    TChessboard& m_position;
    uint8_t m_bySquare = 255;
};
