// Fixed-depth mate tests: can White, to move, force mate within 5 plies (three moves) or 7 plies (four moves),
// whatever the plies left of the position? All of White's moves are tried (only the move maker's restrictions
// and the reduced reply ordering narrow the search); on deep problems the temporary register is asked first and
// filled afterwards, always with the test's own depth. Beside them, two levels of the mate-or-promotion chain.
//
// Moves are made on copies in the ply-stack slots of the position's search context; the position itself is
// left as it was. Nothing allocates; the register takes its own locks.
#pragma once

#include "core/rules/chessboard.h"

// The three variants of the fixed-depth tests.
enum class TFixedDepthVariant : uint8_t {
    Plain,        // main-table probe; plain reply ordering
    WithoutProbe, // no probe; the mating move goes to the context's mating-move field
    ForFilter,    // probe under the heuristics key; the ordering with the evaluator
};

// The one body: Depth 5 or 7.
template <int Depth, TFixedDepthVariant Variant>
bool FixedDepthMateTest(TChessboard& position);

extern template bool FixedDepthMateTest<5, TFixedDepthVariant::Plain>(TChessboard&);
extern template bool FixedDepthMateTest<7, TFixedDepthVariant::Plain>(TChessboard&);
extern template bool FixedDepthMateTest<7, TFixedDepthVariant::WithoutProbe>(TChessboard&);
extern template bool FixedDepthMateTest<5, TFixedDepthVariant::ForFilter>(TChessboard&);
extern template bool FixedDepthMateTest<7, TFixedDepthVariant::ForFilter>(TChessboard&);

// White mates within 5 plies (within the plies left when fewer).
inline bool HasWhiteMateInThree(TChessboard& position)
{
    return FixedDepthMateTest<5, TFixedDepthVariant::Plain>(position);
}
// White mates within 7 plies; below 7 plies left, HasWhiteMateInThree.
inline bool HasWhiteMateInFour(TChessboard& position)
{
    return FixedDepthMateTest<7, TFixedDepthVariant::Plain>(position);
}
// As HasWhiteMateInFour without the register probe; a mate it finds itself (with at least 7 plies left) writes
// the mating White move into the context's mating-move field (m_state.m_mateMove).
inline bool HasWhiteMateInFourWithoutProbe(TChessboard& position)
{
    return FixedDepthMateTest<7, TFixedDepthVariant::WithoutProbe>(position);
}
// The twins of the node candidate filter: the probe under the position's heuristics key (a doubtful no-mate
// answers false before the final pass) and the reply ordering with the evaluator.
inline bool HasWhiteMateInThreeForFilter(TChessboard& position)
{
    return FixedDepthMateTest<5, TFixedDepthVariant::ForFilter>(position);
}
inline bool HasWhiteMateInFourForFilter(TChessboard& position)
{
    return FixedDepthMateTest<7, TFixedDepthVariant::ForFilter>(position);
}

// Mate-or-promotion chain. White to move: a mate in one, a queen promotion that Black cannot take at once, or
// (with more than one ply left) a move after which every Black reply allows one of these.
// White mates in one, promotes to a queen that cannot be taken, or, with more than deeperAbove plies left, has a
// move after which deeper holds.
bool HasWhiteMateOrSafePromotionThen(TChessboard& position, uint16_t deeperAbove, bool (*deeper)(TChessboard&));
bool HasWhiteMateOrSafePromotionInTwo(TChessboard& position);
// Black to move: every legal reply allows a mate in one or a safe queen promotion (no legal reply: true only in
// check).
bool DoAllBlackRepliesAllowMateOrSafePromotion(TChessboard& position);
// The safety of a queen promotion, tested on the position after it (Black to move, the queen on `square`).
bool IsPromotedQueenSafe(const TChessboard& position, uint8_t square);
