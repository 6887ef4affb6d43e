#include "heuristics/cut_steps_waiting.h"

// Not yet complete: the mate by successive checks of the evaluator's short probes. Until it comes it finds no
// mate, so a step that asks it after its own quick mate tests accepts only what those tests prove.

#include "core/predicates/position_predicates.h"

// Not yet complete: the Black king surroundings tests of the evaluator's short probes. Until they come none of
// them lets a flight count judge a flight closed or unreal: the pattern tests answer false, the officer-reach
// test answers that an officer can reach, the capped ring count answers "many" (255) and the edge-half count
// from a square answers the plain count.
bool HasCornerFlightCluster(const uint8_t* /*flights*/, int /*count*/) { return false; }
bool DoesWhiteRookOrQueenHoldFile(const TChessboard& /*position*/, int /*file*/) { return false; }
bool DoesWhiteRookOrQueenHoldRank(const TChessboard& /*position*/, int /*rank*/) { return false; }
bool CanWhiteQueenReachFileNextToBlackKing(const TChessboard& /*position*/, int /*file*/, int /*rank*/, uint8_t /*queen*/)
{
    return false;
}
bool CanWhiteQueenReachRankNextToBlackKing(const TChessboard& /*position*/, int /*file*/, int /*rank*/, uint8_t /*queen*/)
{
    return false;
}
bool CanBlackOfficerReachBlackKingZone(const TChessboard& /*position*/) { return true; }
bool CanWhiteRookOrQueenReachBlackKingLine(const TChessboard& /*position*/) { return false; }
bool HasQueenDoubleAttackNextTo(const TChessboard& /*position*/, uint8_t /*square*/) { return false; }
bool HasWhiteRookOrQueenContactWithBlackKing(const TChessboard& /*position*/) { return false; }
uint8_t CountBlackKingSecondRingSquaresCapped(const TChessboard& /*position*/) { return 255; }
uint8_t CountBlackKingFlightsFromEdgeHalf(const TChessboard& position, int file, int rank)
{
    return CountBlackKingFlightsFrom(position, file, rank);
}

// Not yet complete: the register-backed tests (the registers' probe of Black's replies and the temporary
// register's mate lookup) answer "no mate known", so a step never accepts a position on them; the FindForcedMate
// sub-search answers undecided (255), on which a step gives no verdict at all.
bool CanWhiteRecaptureIntoKnownMate(TChessboard& /*position*/) { return false; }
bool IsMateStoredInTemporaryRegister(TChessboard& /*position*/) { return false; }
uint8_t FindMateFFMForLoss(TChessboard& /*position*/, int /*start*/) { return 255; }
