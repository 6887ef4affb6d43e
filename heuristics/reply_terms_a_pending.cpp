// Stand-ins for the tests of the reply ordering that its set-up and its other score terms build (see
// reply_terms_a.h): each answers "nothing found" or "not known", never a verdict of its own.
#include "heuristics/reply_terms_a.h"

namespace reply_pending {

uint8_t GetEarlyFigureUnblockWeight(const TChessboard&, uint8_t, uint8_t) { return 0; }
bool DoesFigureGainActiveLine(const TChessboard&, TMove) { return false; }

} // namespace reply_pending
