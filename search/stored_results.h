// Mate tests from stored results, for the solve entries: is every Black reply already known to be mated (by the
// temporary register, the short mate tests or the precalculated endgame data), and which White move leaves Black
// only such replies; the count of marked root candidates; the choice of the first-level FindForcedMate dispatcher.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// Answers of AreAllBlackRepliesKnownMates.
constexpr uint8_t KNOWN_ESCAPE = 0;   // a reply escapes, a reply leaves White unable to mate, or stalemate
constexpr uint8_t KNOWN_MATES = 1;    // every legal reply is known to be mated within the bound (or Black is mated)
constexpr uint8_t KNOWN_PARTLY = 255; // no reply known to escape, some unknown

// Black to move: are all replies known mates within bound plies (0: the position's plies left - 1)?
uint8_t AreAllBlackRepliesKnownMates(TChessboard& position, uint16_t bound);

// White to move: the first White move (list order) after which AreAllBlackRepliesKnownMates answers KNOWN_MATES
// for plies left - 2, or the empty move. Only on deep problems (plies at the root above 9) with at least 3 plies
// left, and never for a position whose rights the board does not show.
TMove FindWhiteMoveMatingByStoredResults(TChessboard& position);

// How a stored mate length of the precalculated data judges a reply against the bound: 1 known mate (1..bound),
// 0 known escape (0 or above the bound), 255 unknown (a failed read, which reads -1, or any other negative value).
uint8_t JudgeStoredMateLength(int16_t plies, uint16_t bound);

// The moves among the first count whose flags byte carries the node filter's mark (0x80) with a non-zero score.
uint8_t CountMarkedCandidateMoves(const TChessboard& position, int count, const TMove* moves);

// The VerifyHeuristics value of the first-level FindForcedMate dispatcher: 1 (Yes) when FFMWithOtherHeuristics is 1
// or the initial edge pass or the twice-run cycle is set, 0 (No) when it is 0, else 255 (Partially).
uint8_t FirstLevelFFMVerifyMode(uint8_t ffmWithOtherHeuristics, bool initialEdgePass, bool runCycleTwice);
// Runs the first-level FindForcedMate dispatcher of that choice; non-zero when it proved a mate for the context's
// preferred first-level move.
uint8_t SelectFirstLevelFFMDispatcher(TChessboard& position);

// ---- The registers' verdict for the node filter's static pass ----------------------------------------------
// The same answers as AreAllBlackRepliesKnownMates from the registers alone (no mate test, no precalculated data).
uint8_t AreBlackRepliesMatedByRegisters(TChessboard& position, uint16_t bound);
// The temporary register's answer for the position within `plies`, or REG_NOT_FOUND when the probe rule (deep
// problems only, a board that keys the position) allows no probe.
uint8_t ProbeStoredResult(TChessboard& position, uint16_t plies);
