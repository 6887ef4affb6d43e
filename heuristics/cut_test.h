// The special-heuristic cut test: after a move has been made, may the search leave the position alone?
//
// Each special heuristic in the position's mask states an assumption about the solution (the Black king stays on
// the edge, no promoted piece moves, White gives up nothing, ...); a position that breaks an active assumption is
// cut as doubtful. On top of that the test recognises positions from which no mate can follow at all (White
// mated, kings too far apart, too little material), which are cut as impossible.
//
// One body serves both forms: the silent HeuristicCutTest and HeuristicCutTestLog, which in addition writes the
// reason of a cut into the search state's doubtful-reason word for the analysis log. The test raises the search
// state's cut-test nesting counter at entry and lowers it once on every way out; the searches read it to know
// that they run inside a cut test.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// The bit of the three-moves-to-mate heuristic (the mask enumeration does not list it).
constexpr uint32_t SH_3MOVESTOMATE = 0x200000;

// Verdicts. 255 reads as -1 when taken as a signed byte, so callers that cut on a result above zero keep it.
constexpr uint8_t CUT_KEEP = 0;
constexpr uint8_t CUT_DOUBTFUL = 1;
constexpr uint8_t CUT_IMPOSSIBLE = 2;
constexpr uint8_t CUT_KEEP_UNDECIDED = 255;

// The test. position: the record reached by the move (either side to move), on its context's stack or alone;
// move: the move that reached it, whose third byte some steps mark, or null. Without a search context the steps
// that need to play moves answer "pass" and the nesting counter is not kept.
template <bool Log>
uint8_t RunHeuristicCutTest(TChessboard& position, TMove* move);
extern template uint8_t RunHeuristicCutTest<false>(TChessboard&, TMove*);
extern template uint8_t RunHeuristicCutTest<true>(TChessboard&, TMove*);

inline uint8_t HeuristicCutTest(TChessboard& position, TMove* move = nullptr)
{
    return RunHeuristicCutTest<false>(position, move);
}
inline uint8_t HeuristicCutTestLog(TChessboard& position, TMove* move = nullptr)
{
    return RunHeuristicCutTest<true>(position, move);
}
// The cut test removes the position (a verdict of 1 or 2); 0 keeps it and 255 (undecided) is no cut.
inline bool IsCutByHeuristics(TChessboard& position, TMove* move = nullptr)
{
    return static_cast<int8_t>(HeuristicCutTest(position, move)) > 0;
}

// Lets the node search's candidate screening reach the test (the search sits below this layer).
void InstallCutTestHook();

// ---- Steps and predicates of the test, exposed for the tests --------------------------------------------------
// White is in check: White can answer without moving the king, by taking the checker (en passant included) or by
// putting a piece between a line checker and the king. False in double check.
bool CanWhiteParryCheckWithoutKing(const TChessboard& position);
// The material-and-distance tests that end the cut test: 0 when none fires, else the verdict (1 or 2) with its
// reason code (-2 to -13) in *code. Runs whatever the mask (the caller decides whether the stage runs).
uint8_t RunImpossibilityTests(TChessboard& position, int32_t* code);
// Black's bishops, rooks, queens and knights next to the Black king (0 without Black officers).
uint8_t CountBlackOfficersAroundBlackKing(const TChessboard& position);
// Every Black officer finds each of its one-step targets on the board held by a Black piece other than the king.
bool AreBlackOfficersHemmedIn(const TChessboard& position);
// The first Black rook (a1 upward) cannot be won or caught by White's minor pieces (see the definition).
bool IsBlackRookOutOfReach(const TChessboard& position);
// The Black queen on the square has no square to go to that is neither covered by White nor open to a pawn
// capture without Black covering it.
bool IsBlackQueenTrapped(TChessboard& position, uint8_t square);
// White can win the piece that made the last move (a pawn capture, a cheap attacker, an undefended square, ...).
bool CanWhiteWinLastMovedPiece(const TChessboard& position);
// The mating pattern Black king h7, White queen f7 and pawn g7 (or its mirror on the queen's side).
bool IsQueenPawnCornerPattern(const TChessboard& position);
// The Black queen has given check with each of Black's last four moves.
bool HasBlackQueenCheckedFourTimes(const TChessboard& position);
// White has a pawn and two or more officers against the bare Black king, and a White pawn needs no more moves
// to promote than White has left.
bool CanWhitePawnOutrunBareKing(const TChessboard& position);
// As above, or (Black with one piece besides the king, White to move) after a White capture; the captures are
// tried on the context's stack (false without one).
bool CanWhitePromoteAgainstBareKing(TChessboard& position);
