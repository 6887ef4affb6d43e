// The node candidate filter: at a White node of the search, after White's candidates are generated and before they
// are tried, it may mark the position for the endgame data, prepares the node (key figure, indications, material
// summaries, the queen-ending class), chooses between trying every candidate against Black's replies (the trial
// pass) and scoring them from features of the position (the static pass), reorders the list in place and returns
// how many candidates, from the front, the caller is to try.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"
#include "heuristics/candidate_trial.h"

// The filter's per-call state: set by one stage and read by the later ones. It lives on the caller's stack for one
// call and is never shared.
struct TNodeFilterState {
    // Endgame data.
    uint8_t m_bTablebaseScored = 0;
    uint8_t m_byTablebaseScores[256];
    // Per-node set-up.
    int8_t m_chKeyFigureSquare = -1;
    uint8_t m_byKeyFigurePiece = 0;
    uint8_t m_bKeyFigureAttacked = 0;
    uint8_t m_bRepetitionTest = 0;
    int16_t m_shMoveNumber = 1;
    uint8_t m_bIndicationsUsable = 0;
    uint8_t m_byIndicationShift = 0;
    uint8_t m_bIndicationApplied = 0;
    int8_t m_chMarchStep = -1;
    uint8_t m_bKingMarchMode = 0;
    uint8_t m_byMarchMoveFrom = 0;
    uint8_t m_byMarchMoveTo = 0;
    uint8_t m_byWhiteQueens = 0;
    uint8_t m_byWhiteOfficers = 0;
    uint8_t m_byBlackOfficers = 0;
    uint8_t m_bFigureUnblockActivated = 0;
    int8_t m_chQueenEndingClass = 0;
    // Start of the choice of pass.
    int8_t m_chMutualBlockade = -1; // -1 until computed
    uint8_t m_byBlackPawnsOnlyRating = 0;
    uint8_t m_bPawnsOnlyUnclear = 0;
    uint8_t m_bRookVersusSplitPawns = 0;
    uint8_t m_bQueenFileBishop = 0;
};

// Where the precalculated data of a position's material is held.
enum class TPrecalculatedData : uint8_t { None, InMemory, OnDisk };

// A tablebase answer reduced to what the filter reads: moves with their mate key (positive: White mates in that
// many plies; 0x7FFF a win of unknown distance; 0 a draw; others losses or unknown) and their score byte.
struct TTablebaseMove {
    TMove m_move;
    int16_t m_shMateKey;
    uint8_t m_byScore;
};
struct TTablebaseAnswer {
    int m_nCount = 0; // negative: malformed
    TTablebaseMove m_moves[256];
};

// The services the filter asks of layers that it does not reach yet: the candidate trial, the precalculated
// endgame data and the online tablebase. Each pointer may be replaced (tests hand in their own); the defaults are
// the forms the filter uses until those services exist.
struct TNodeFilterServices {
    // Plays the record's move on the next slot of the node's stack and walks Black's replies; the verdict.
    uint16_t (*pfnTryCandidateMove)(TChessboard& node, TCandidateTrial& trial, bool shallow, bool pinnedOfficers,
                                    bool inCheckWithoutAnswer);
    // The precalculated data of the position's material.
    TPrecalculatedData (*pfnFindPrecalculatedData)(const TChessboard& position);
    // The online tablebase's stored answer for the position: false when there is none.
    bool (*pfnFindTablebaseAnswer)(const TChessboard& position, TTablebaseAnswer& answer);
};
const TNodeFilterServices& NodeFilterServices();
void SetNodeFilterServices(const TNodeFilterServices& services);

// The trial the filter uses by default: the short-search member under SH_SWEEPINGWHITEROOK, else the plain one.
uint16_t TryFilterCandidate(TChessboard& node, TCandidateTrial& trial, bool shallow, bool pinnedOfficers,
                            bool inCheckWithoutAnswer);

// The filter. position: the node (White to move, with its thread's search context); moves: count candidates,
// reordered in place with a score in each fourth byte. *settled: 0, or the number of moves proven to mate by the
// tablebase, which then stand first. *markedCount: the candidates given the decisive mark. shallowCall: 1 when a
// node search calls below its usual depth. retryRequest (may be null): set to 1 when the set-up switched on
// SH_DONTLETFIGUREUNBLOCK for the node and kept it. Result: the number of candidates to try.
int FilterWhiteCandidates(TChessboard* position, int count, TMove* moves, int* settled, uint8_t* markedCount,
                          uint8_t shallowCall, uint8_t* retryRequest);

// Filter calls active on this thread (the FindForcedMate searches hand nodes to other threads only at 0), and the
// trial byte (1 once a trial pass began, 0 once a static pass began).
uint8_t GetFilterNestingDepth();
uint8_t GetFilterTrialByte();

// ---- The stages, in the order the filter runs them ----------------------------------------------------------
// After White has just promoted to its only officer and Black cannot take it, switches SH_SAVEQUEEN/ROOK on.
void ApplyQueenRescueSwitch(TChessboard& position);
// Marks the position for the precalculated data (0x800 of the setup flags) or asks the tablebase. True when the
// tablebase settled the node: *settled holds the number of mating moves, *count the list's new length.
bool RunEndgameDataStage(TChessboard& position, TNodeFilterState& state, int& count, TMove* moves, int* settled);
// Right after a capture with few pieces left: sets 0x2 of the setup flags when White cannot force a promotion.
void MarkForcedPromotion(TChessboard& position);
// Fills the set-up fields of the state (key figure, repetition, move number, indications, king march, material
// summaries, dynamic figure-unblock, queen-ending class).
void SetUpFilterNode(TChessboard& position, TNodeFilterState& state, uint8_t* retryRequest);

enum class TFilterPass : uint8_t { Trial, Static };
// The ratings that the choice of pass reads, then the choice itself.
void PrepareChoiceOfPass(TChessboard& position, TNodeFilterState& state);
TFilterPass ChooseFilterPass(TChessboard& position, TNodeFilterState& state, uint8_t shallowCall);

// The pawn on the 7th rank that can promote at once without Black taking the new piece (the first from a7 to h7),
// or 255.
uint8_t FindPromotionPawnSquare(TChessboard& position);

// The cut of SH_SKIPWORSTWHITEMOVES applied to a kept count.
int CutWorstWhiteMoves(const TChessboard& position, int kept);

// The two passes (node_filter_passes.cpp) and the trial byte they set. The trial pass may hand the node over to
// the static pass (handOver set, result to be ignored).
int RunTrialPass(TChessboard& position, TNodeFilterState& state, int count, TMove* moves, uint8_t* markedCount,
                 bool& handOver);
int RunStaticPass(TChessboard& position, TNodeFilterState& state, int count, TMove* moves);
void SetFilterTrialByte(uint8_t value);

// The per-node values of the trial pass that the score adjustments read.
struct TTrialNodeValues {
    uint8_t m_byPromotionPawn = 255;
    uint8_t m_byPinnedOfficers = 0;
    uint8_t m_byKingBox = 0;
    uint8_t m_byBlackKingFlights = 0; // the Black king lifted
    uint8_t m_bHangingLastPiece = 0;
    uint8_t m_bRecapture = 0;  // White's previous move (0x40 mark) ended where Black's last move ended
    int16_t m_shZoneScore = 0; // ScoreBlackKingZone of the node
    // The piece of SH_DONTLEAVEMAINDIAGONAL, followed from its root square, on a diagonal with the Black king
    // (-1 none), and the empty squares in a row from it toward the king.
    int8_t m_chTrackedSquare = -1;
    uint8_t m_byTrackedLineRoom = 0;
    // Under SH_SWEEPINGWHITEROOK: the pawn the rook wins next (FindSweepingRookMove) and whether White can win a
    // Black officer at once.
    int8_t m_chSweepingRook = 0;
    uint8_t m_bOfficerWin = 0;
    // The search state's queen-target square (255 none) and the problem analysis's flag for the late adjustments;
    // not yet complete: the search state keeps neither yet, so the pass leaves them at none and clear.
    uint8_t m_byQueenTarget = 255;
    uint8_t m_bAnalysisFlag = 0;
    // The search state's first-queen square (-1 none; with a Black rook it sets the probe flag) and the two queen-
    // square probes' moves and depths. Not yet complete: the search state keeps no first-queen square yet, so the
    // pass leaves the square at none and runs no probe.
    int8_t m_chFirstQueen = -1;
    // The search state's relaxation-capture flag; not yet complete: the search state keeps none, taken as clear.
    uint8_t m_bRelaxationCapture = 0;
    // The problem's second analysis map is not empty; not yet complete: the problem keeps no such map yet.
    uint8_t m_bSecondAnalysisMap = 0;
    TMove m_probeMoves[2]{};
    int16_t m_shProbeDepths[2] = {0, 0};
    uint8_t m_byKingNeighbourAttacks = 0; // White attacks on the squares next to the Black king
    uint16_t m_wRookPair = 0;              // DetectRookPairTransposition after Black's move back and forth
    int8_t m_chKingPathLength = -1; // the White king's route to the Black king, length less one (both SH bits)
    // The two-rooks corner pattern: on/off, the back rank and edge file of the rook checks, the minor piece's reach.
    uint8_t m_bRookCorner = 0;
    uint8_t m_byBackRank = 255;
    uint8_t m_byEdgeFile = 255;
    uint8_t m_byReach = 0;
};
// The trial pass tries its candidates in the shallow form: few plies left (15 under SH_SWEEPINGWHITEROOK, 21 in a
// rich FindForcedMate ending, else 41), no promotion pawn, no White queen with a 7th-rank pawn beside a high Black
// king close to the White king, and Black pieces cover the Black king's zone or White controls it with fewer than 3.
bool IsShallowTrialNode(const TChessboard& position, uint8_t promotionPawn);
// The notes the decisive-mark step leaves for the late adjustments.
struct TTrialNotes {
    bool m_bDecisive = false;
    bool m_bOneReply = false;
    bool m_bShortMate = true;
    bool m_bQueenThreat = false;
};
// The sum over the squares next to the Black king of their White attackers (legal, the king and x-rays counted).
int CountWhiteAttacksAroundBlackKing(const TChessboard& position);
// Sets the rook-corner fields of the values from the position (bit 0x200 of the state flags follows them).
void SetRookCornerPattern(TChessboard& position, TTrialNodeValues& values);
// The late adjustments of the trial pass, from the adjusted score a (v itself when there was no legal reply:
// startLate). restart is set when the rook-corner pattern has just been switched on and the candidate loop must
// start over.
int AdjustLateTrialScore(TChessboard& node, const TNodeFilterState& state, TTrialNodeValues& values,
                         const TCandidateTrial& trial, const TMove& move, int a, const TTrialNotes& notes,
                         bool startLate, bool& restart);
// The adjusted score of a candidate with verdict v >= 1 (the score adjustments of the trial pass). directScore is
// set (0..255) when a rule writes the score byte itself and ends the candidate; otherwise -1.
int AdjustTrialScore(TChessboard& node, const TNodeFilterState& state, const TTrialNodeValues& values,
                     const TCandidateTrial& trial, const TMove& move, int v, bool queenThreat, int& directScore);
