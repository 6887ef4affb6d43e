// Small routines over White's candidate lists that the root preparation, the node filter and the solve entries
// share: runs of equal scores, the score key of a move in a score map, the removal of listed moves, a legal-check
// probe, a mobility correction of a score, and the candidate filters by the online tablebase's answer.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

struct TLiChessAnswer;

// The score byte of a candidate (byte 3 of the move).
inline uint8_t CandidateScore(const TMove& move) { return static_cast<uint8_t>(move.extra); }

// Length of the longest run of neighbouring moves with equal score bytes; 1 when count < 2.
int GetLongestScoreRun(const TMove* moves, int count);
// Number of leading moves whose score byte equals the first move's; 1 when count <= 1.
int GetLeadingScoreRun(const TMove* moves, int count);
// The root preparation's score map: key -> the moves with that key, walked from the lowest key up.
using TScoreMap = std::map<int32_t, std::vector<TMove>>;
// The key of the first entry, in key order, that holds the move. Raises ChessException
// "Error in GetAnswerCountFromMap!" when no entry does.
int32_t GetAnswerCountFromMap(const TMove& move, const TScoreMap& map);
// Removes every move of the list that the vector holds; the new count.
int RemoveListedMoves(int count, TMove* moves, const std::vector<TMove>& listed);
// White to move: the move can be made (on the next slot of the position's stack) and gives check.
bool IsLegalCheckingMove(TChessboard& position, const TMove& move);
// For a White rook or queen whose score is 2 or more: the change d of its reachable squares (rook lines, and
// bishop lines for a queen) moves the score by trunc(d / -3) when |d| > 2, never below 2.
void AdjustScoreByLineMobility(TChessboard& position, const TMove& move, int& score);

// ---- The tablebase's answer as a map of distance keys ----------------------------------------------------------
// Key (a distance in plies from White's point of view, odd for White's wins; 32767 a win without distance, -32767
// a loss without one, -32768 no verdict, 0 a draw) -> the moves with it and their distance-to-zeroing byte.
struct TLiChessMoveLess {
    bool operator()(const std::pair<TMove, uint8_t>& a, const std::pair<TMove, uint8_t>& b) const;
};
using TLiChessMoveSet = std::set<std::pair<TMove, uint8_t>, TLiChessMoveLess>;
using TLiChessMoveMap = std::map<int16_t, TLiChessMoveSet>;
constexpr int16_t LICHESS_KEY_WIN = 32767;
constexpr int16_t LICHESS_KEY_LOSS = -32767;
constexpr int16_t LICHESS_KEY_NONE = -32768;

// Fills the map from the answer: false (the map left empty) for a missing answer or a negative move count.
bool BuildLiChessMoveMap(const TLiChessAnswer* answer, TLiChessMoveMap& map, const TChessboard& position);
// Keeps the candidates whose moves the answer shows to win within the plies left (or leaves open); each kept
// candidate's score byte becomes its distance-to-zeroing. An answer that keeps nothing leaves the list as it was.
int FilterCandidatesByLiChessMap(const TChessboard& position, TMove* moves, int count, const TLiChessMoveMap& map);
// The same without writing score bytes.
int KeepCandidatesInLiChessMap(const TChessboard& position, TMove* moves, int count, const TLiChessMoveMap& map);
// A key other than a draw, a win or loss without distance, or no verdict.
bool HasLiChessDistanceKey(const TLiChessMoveMap& map);
// Merges the source moves into the destination: a move among the first destCount entries is overwritten, another
// is appended; with a score map the written entry's score byte is the move's key there. The new count.
int MergeCandidateMoves(const TChessboard& position, TMove* destination, int destCount, const TMove* source,
                        int sourceCount, const TScoreMap* answerCounts);
// The node filter's cut of the list by the map: the moves mating within the plies left, or winning without a stated
// distance, are kept (mates first when both kinds exist); otherwise the drawn and too-long moves go. Returns the
// new count and the number of mating moves in the map.
std::pair<int, int> FilterMovesByTablebaseMap(const TChessboard& position, TMove* moves, int count,
                                              const TLiChessMoveMap& map);
