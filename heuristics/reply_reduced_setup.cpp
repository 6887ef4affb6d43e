// What the reduced reply ordering takes from the shared set-up and admission of the full ordering (see
// reply_reduced.h).
//
// Not yet complete: the shared set-up comes with the full ordering. Until then each routine below is its
// smallest honest form: no repetition is seen, the ordering-active byte is not kept, the FindForcedMate mask
// keeps the position's parameter word, no surrounded-king verdict is given, no White promotion or capture is
// found and no sea-snake record exists. None of them cuts a reply or settles a node.
#include "heuristics/reply_reduced.h"

TReplyRepetition TestReplyRepetition(TReplyScoring&, TMove&) { return TReplyRepetition::Admit; }

uint8_t EnterReplyOrdering(TChessboard&) { return 0; }

void LeaveReplyOrdering(TChessboard&, uint8_t) {}

uint32_t FindForcedMateParameterWord(const TChessboard& position) { return position.m_dwHeurParams; }

bool IsSurroundedKingVerdictAfterReply(TChessboard&, const TMove&, uint32_t, uint32_t) { return false; }

bool CanWhitePawnPromoteSafely(TChessboard&, uint8_t) { return false; }

bool WhitePromotionScan(TChessboard&) { return false; }

bool WhiteCheckingPromotionScan(TChessboard&) { return false; }

bool IsCapturableByWhite(TChessboard&, uint8_t) { return false; }

bool GetReplySeaSnake(const TChessboard&, TReplySeaSnake&) { return false; }
