// The static scoring pass of the node candidate filter: every candidate gets a signed score byte from fixed tests
// on the position after it and on features of the node computed once before the walk; the list is sorted by it
// and cut. Also the no-move probe of the precalculated data that one of the terms asks.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"
#include "heuristics/node_filter.h"

// Score bytes of the static pass (signed; the list is sorted ascending, the first is tried first).
constexpr int8_t STATIC_SCORE_DROPPED = 127;      // illegal: not counted in the result
constexpr int8_t STATIC_SCORE_REPETITION = 126;   // repeats an earlier position of the line
constexpr int8_t STATIC_SCORE_NO_MATE = 125;      // a reply is known not to be mated, or a forbidden indication
constexpr int8_t STATIC_SCORE_ALL_MATED = -127;   // every Black reply is known to be mated
constexpr int8_t STATIC_SCORE_INDICATED = -128;   // named by a sort indication or the first-move table

// The features of the node that the score terms read (computed once per node; none values -1 for squares, 0 for
// flags).
struct TStaticNodeFeatures {
    uint8_t m_byWhiteOfficers = 0;
    uint8_t m_byBlackOfficers = 0;
    uint8_t m_bBlackKingInCorner = 0;
    uint8_t m_byBlackKingEdgeDistance = 0;
    uint8_t m_chWhiteCheckerPiece = 0; // the piece checking the White king (one checker), else 0
    int8_t m_chWhiteCheckerSquare = -1;
    // The queen ending's Black minor piece (first knight, else bishop) and whether Black defends it.
    int8_t m_chBlackMinor = -1;
    uint8_t m_bBlackMinorLoose = 0;
    int8_t m_chRunawayPawnStop = -1; // the square in front of the runaway Black pawn
    uint8_t m_bRunawayPawnLoose = 0;  // no Black piece but the king covers the runaway pawn
    uint8_t m_bQueenStopsRunaway = 0; // White holds the square in front of it
    // The mobile low Black pawn (FindMobileLowBlackPawn), its coordinates, whether White can meet its advance and
    // whether White attacks it.
    int8_t m_chLowPawn = -1;
    uint8_t m_byLowPawnFile = 0;
    uint8_t m_byLowPawnRank = 0;
    uint8_t m_bLowPawnStoppable = 0;
    uint8_t m_bLowPawnCovered = 0;
    uint8_t m_bPawnUninterceptable = 0;
    uint8_t m_bWhitePawnsWinRace = 0;
    // Promotions.
    uint8_t m_bPromotionForced = 0;
    uint8_t m_bPromotionInReach = 0;
    uint8_t m_bPromotionAfterMinor = 0;
    uint8_t m_bPawnEndingWon = 0;
    uint8_t m_byEntombedWhiteOfficers = 0;
    uint8_t m_bWhitePawnPromotesNow = 0;
    int8_t m_chPromotionGuard = -1; // the single loose guard of a 7th-rank pawn's promotion square; 0 no guard
    // The leading White pawn.
    int8_t m_chLeadPawn = -1;
    uint8_t m_bLeadPawnOtherMove = 0;
    uint8_t m_bLeadPawnStopped = 0;
    int8_t m_chLeadPawnStopper = -1;
    uint8_t m_bLeadPawnQueeningCovered = 0;
    uint8_t m_bLeadPawnDefended = 0;
    uint8_t m_bLeadPawnAttacked = 0;
    uint8_t m_bLeadPawnBlocked = 0;
    // Black pawns.
    TSquareList m_runningBlackPawns{};
    TSquareList m_otherBlackPawns{};
    TSquareList m_joinedBlackPawns{};
    TSquareList m_passedBlackPawns{};
    TSquareList m_blockedBlackPawns{};
    uint8_t m_byStopperVerdicts[64] = {};
    // Black-pawn endings: the pawn analysis (its result and counters), two pawns White's king and officer stop,
    // the rook's file between two promoting pawns.
    int m_nBlackPawnAnalysis = 0;
    uint8_t m_byPawnCounters[7] = {};
    uint8_t m_bTwoPawnsStoppable = 0;
    uint8_t m_byRookFileBetweenPawns = 0;
    uint8_t m_byKnightRaceRatings[64] = {};
    // Pawn endings without officers: the White king's weighted distance to the nearest loose Black pawn (127
    // none), those pawns, the Black king's distance to it; the farthest loose White pawn from the White king (255
    // none) and those pawns.
    int8_t m_chBlackPawnRun = 127;
    TSquareList64 m_blackPawnRunSquares{};
    int8_t m_chBlackPawnRunSecond = 127;
    uint8_t m_byLoosePawnDistance = 255;
    TSquareList64 m_loosePawnSquares{};
    // Mutual blockade: the undefended Black pawns (blocked / free), those with a defended column, and the first
    // steps of the White king's routes to them (-1 none), the second avoiding a Black piece on the first.
    TSquareList m_undefendedPawnsA{};
    TSquareList m_undefendedPawnsB{};
    TSquareList m_defendedColumnPawns{};
    int8_t m_chFirstRouteStep[64];
    int8_t m_chSecondRouteStep[64];
    uint8_t m_bBlackKingAwayFromPawns = 0;
    // Material and kings.
    uint8_t m_bNoOfficers = 0;
    uint8_t m_bTwoKnightsEnding = 0;
    uint8_t m_bBlackKingExposed = 0;
    uint8_t m_bRookAgainstDoubledPawns = 0;
    uint8_t m_byRookPatternFiles[2] = {255, 255};
    int8_t m_chHangingHeavySquare = -1;
    uint8_t m_byHangingHeavyValue = 0;
    uint8_t m_byBlackPiecesAroundWhiteKing = 0;
    uint8_t m_byKingsDistance = 0;
    uint8_t m_byKingsDistanceSum = 0;
    int8_t m_chKingPathLength = -1;
    uint8_t m_byKingApproachDistance = 255;
    uint8_t m_byBlackKingRegionSpan = 0;
    uint8_t m_bRestrictedMode = 0;
    uint8_t m_bQueenHuntOpen = 0;
    uint8_t m_bBlockedPawnCaptured = 0;
    uint8_t m_bOfficerCaptureWins = 0;
    uint8_t m_byMaterialGainDepth = 3; // 1 after White's queen promotion when a gain is forced at once
    uint8_t m_byBishopShield = 255; // the Black bishop's shield of its king (255 none)
    // The loose Black officer.
    uint8_t m_bLooseOfficer = 0;
    int8_t m_chLooseOfficerSquare = -1;
    uint8_t m_bLooseOfficerAttacked = 0;
    // The knight hunt of SH_CAPTUREKNIGHT.
    int8_t m_chKnightSquare = -1;
    uint8_t m_bKnightDefended = 0;
    int8_t m_chRookApproachSquare = -1;
    uint8_t m_bPassRestarted = 0;
};

// One candidate's working values, shared by the terms.
struct TStaticCandidate {
    TMove m_move{};
    uint8_t m_byMoving = 0;
    int8_t m_chPoints = 0; // counted four times in the score byte; wraps at 8 bits
    int8_t m_chBonus = 0;  // counted once; wraps at 8 bits
    uint8_t m_byCaptured = 0;
    uint8_t m_byCaptureValue = 0;
    uint8_t m_byBlackGain = 0;
    uint8_t m_bPromotesToQueen = 0;
    uint8_t m_bRaceCapture = 0;
    uint8_t m_bSkipPawnTerms = 0; // the leading-pawn term has judged this pawn move
    uint8_t m_byKingApproachAfter = 255;
    uint8_t m_byBishopShieldAfter = 255;
    void AddPoints(int v) { m_chPoints = static_cast<int8_t>(static_cast<uint8_t>(m_chPoints + v)); }
    void AddBonus(int v) { m_chBonus = static_cast<int8_t>(static_cast<uint8_t>(m_chBonus + v)); }
};

// The services the pass asks of layers it does not reach directly. Each may be replaced (tests hand in their own).
struct TStaticScoringServices {
    // Black to move: 1 every Black reply is known mated in the registers, 0 one is known not to be, 255 some stay
    // undecided.
    uint8_t (*pfnAreBlackRepliesMatedByRegisters)(TChessboard& child);
    // The problem's first-move table names the move for the node (false when there is no table).
    bool (*pfnIsFirstMoveTableMove)(const TChessboard& node, const TMove& move);
};
const TStaticScoringServices& StaticScoringServices();
void SetStaticScoringServices(const TStaticScoringServices& services);

// The pass: scores, sorts and cuts the list; returns the number of candidates to try.
int RunStaticScoringPass(TChessboard& position, TNodeFilterState& state, int count, TMove* moves);

// The Black-pawn analysis's result with its seven counters in the order the ending terms number them: attacked,
// winnable, the White king's two distances, attacked low, winnable low, stranded.
int AnalyseBlackPawnCounters(TChessboard& position, const TSquareList* pawns, uint8_t* counters);

// The features of the node (static_scoring_features.cpp).
// The Black pawn shares a rank or diagonal (or, with fileCounts, a file) with the Black king and is pinned to it;
// a pawn on the rim counts only on the Black king's own rim line with the king on the edge.
bool IsLowBlackPawnPinned(const TChessboard& position, uint8_t pawn, bool fileCounts);
void ComputeStaticNodeFeatures(TChessboard& position, const TNodeFilterState& state, TStaticNodeFeatures& features);
// The score terms of one candidate, played into `child` (static_scoring_terms.cpp). True when a term asks the pass
// to restart (at most once: only while the features' restart flag is clear).
bool ApplyStaticScoreTerms(TChessboard& node, TChessboard& child, const TNodeFilterState& state,
                           const TStaticNodeFeatures& features, TStaticCandidate& candidate);
// The score byte from the accumulators, the indication shift and the tablebase score of the candidate (255 none).
int8_t ComposeStaticScore(const TStaticCandidate& candidate, uint8_t indicationShift, uint8_t tablebaseScore);

// The verdict of a sort indication for the candidate played into `child`: true with the score when one applies
// (and then `applied` is set); false when none matches or the matching pattern has no letter.
bool FindStaticIndicationScore(const TChessboard& node, const TNodeFilterState& state, const TChessboard& child,
                               int8_t& score);

// How far a candidate's score falls when the no-move probe proves a mate in `plies` (71 for 20 plies; mates longer
// than 57 plies fall by 20, as a mate in 56 does).
int NoMoveProbeScoreDrop(uint16_t plies);

// ---- Small tests the score terms ask (static_scoring_helpers.cpp) --------------------------------------------
// Squares a bishop on the square reaches along its diagonals; a Black piece ending a diagonal counts.
uint8_t CountDiagonalMobility(const TChessboard& position, uint8_t square);
// The change of a king walk (255 unknown): 0 both unknown, 6 only the walk before known, -6 only the walk after.
int8_t KingsWalkChange(uint8_t after, uint8_t before);
// A square next to the Black king off the rim (files b-g, ranks 2-7) / in the block c3-f6 that White does not
// attack.
bool CanBlackKingStepOffRim(const TChessboard& position);
bool CanBlackKingStepToCentre(const TChessboard& position);
// A Black pawn on a file from firstFile to lastFile and a rank from firstRank up to the 7th.
bool HasBlackPawnInBox(const uint8_t* board, int firstFile, int firstRank, int lastFile);
// The first White queen, then rook, then bishop or knight that a legal Black attacker takes with gain; 255 none.
uint8_t FindBlackCounterThreat(const TChessboard& position);
// A Black piece stands next to the Black king.
bool IsBlackKingGuarded(const TChessboard& position);
// White attacks the square with two pieces or more, or with one not standing on `from`.
bool IsSquareHeldByOtherWhitePiece(const TChessboard& position, uint8_t square, uint8_t from);
// The bishop on the square has a diagonal step off the rim onto a square its side does not hold, pins allowing.
bool CanBishopStepInward(const TChessboard& position, uint8_t square);
// The White pawn on the most advanced rank, the one with the fewest pieces ahead on its file among equals; -1 none.
int8_t FindLeadingWhitePawn(const TChessboard& position);
// Over the Black pawns no Black pawn protects (pins heeded) and not next to the Black king: listed, and the
// smallest weighted distance (16 x the larger difference + both differences) of the White king to one of them,
// the Black king's to that pawn in *second; 127 when none.
int8_t RateBlackKingPawnDefence(const TChessboard& position, TSquareList64& pawns, int8_t* second);
// Over the White pawns no other White pawn can protect (none on a neighbouring file below them): listed, and the
// largest weighted distance of the White king to one of them; 255 when none.
uint8_t MaxWhiteKingDistanceToLoosePawns(const TChessboard& position, TSquareList64& pawns);
// With the piece on `queen` lifted: the fewest safe bishop moves from a free square of the bishop's colour next to
// the Black king to the Black bishop on `bishop`; 255 when none. The position is unchanged in the end.
uint8_t RateBishopShieldOfBlackKing(TChessboard& position, uint8_t bishop, uint8_t queen);
// Black is in check and cannot take the checking piece (double check included).
bool IsCheckWithoutCapture(const TChessboard& position);
// 0 when White can take on none of the listed squares at once, 2 when it can on one on the rim, else 1.
uint8_t RateStopSquaresFreed(const TChessboard& position, const TSquareList& squares);
// White wins a Black bishop, rook, queen or knight by a capture after which Black takes no White officer at once
// (the king's capture and the checker's first when White is in check; otherwise by the cheapest attacker, which
// must be worth less than its prey or meet no recapture).
bool CanWhiteWinBlackOfficerByCapture(TChessboard& position);
// Box tests over files firstFile..lastFile and ranks 0..lastRank, the piece on `lifted` (255 none) taken off for
// the time: White controls a square no Black piece but the king attacks (next to the White king, or next to the
// Black king with two White attackers); White attacks a square of the box.
bool DoesWhiteControlBox(const TChessboard& position, int firstFile, int lastFile, int lastRank, uint8_t lifted);
bool IsBoxAttackedByWhite(const TChessboard& position, int firstFile, int lastFile, int lastRank, uint8_t lifted);
// A White 7th-rank pawn with an empty promotion square, neither square attacked by Black, and no Black piece able
// to reach the promotion square.
bool HasWhitePawnOnSeventhReadyToRun(TChessboard& position);
// Black to move: after every legal Black reply White forces a material gain within the plies (what the reply took
// raises the gain needed); Black king moves nearer the edge than the limit are left out. True without a reply only
// in check; false at a reply after which White can no longer mate.
bool CanWhiteAnswerEveryReplyWithGain(TChessboard& position, int plies, int edgeLimit);
// The White king's route from `from` to the target square (the obstacle square, 255 none, never entered): true with
// the route's first step.
bool FindWhiteKingRouteToPawn(TChessboard& position, uint8_t from, uint8_t target, uint8_t obstacle,
                              uint8_t& firstStep);
// The Black king's way to the listed Black pawns, White's only officer lifted: 0 with Black officers or several
// White officers; 1 when a pawn cannot be reached (or none is listed); 255 when the routes are long on average
// (above 5, or above 4 with the longest above 7); else 0.
uint8_t RateBlackKingRouteToPawns(TChessboard& position, const TSquareList& pawns);
// With the piece on the square lifted, a White pawn promotes in time (the position is unchanged in the end).
bool CanWhitePromoteWithoutPiece(TChessboard& position, uint8_t square);
// A White 7th-rank pawn with an empty promotion square that the Black king cannot stop: more than two squares
// from it, or one or two with the promotion square and the squares it would step over covered by White.
bool IsWhitePawnEndingWon(const TChessboard& position);
// The White bishops, rooks, queens and knights that are entombed.
uint8_t CountEntombedWhiteOfficers(const TChessboard& position);
// Some White pawn is unstoppable.
bool AnyWhitePawnUnstoppable(const TChessboard& position);
// The Black pawn on the 2nd to 4th rank that runs outside the White king's square, or 255 (see the definition).
uint8_t FindRunawayBlackPawn(const TChessboard& position);

// ---- No-move probe of the precalculated data (no_move_probe.cpp) ----------------------------------------------
// Black to move: with Black's pawns and one White rook lifted, the longest mate in plies that the special
// register proves over Black's replies; 0 when a reply is not proved, the data is missing or a reply ends the
// probe; 1 when Black has no reply or every reply was skipped. The position is unchanged in the end.
uint16_t ProbeNoMovePrecalc(TChessboard& position);

// The special register file of the probe, relative to the working directory.
inline constexpr const char* NO_MOVE_REGISTER_FILE = "CustomPrecalc/P_no_move.precalc.lz4";

// How the probe reaches its special register: loading it (once per process; true and an opaque handle on
// success) and asking it for a position's mate length in plies (0 no mate). Tests hand in their own.
struct TNoMoveRegisterServices {
    bool (*pfnLoad)(const char* path, const TChessboard& position, void** handle);
    uint16_t (*pfnIsMateByIndex)(void* handle, const TChessboard& position);
};
void SetNoMoveRegisterServices(const TNoMoveRegisterServices& services);
// Forgets the loaded or failed special register (tests only; no probe may run meanwhile).
void ResetNoMoveRegisterForTests();
