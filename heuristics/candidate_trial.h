// The candidate trial: one White candidate is played on the next slot of the thread's position stack, every Black
// reply after it, and a short mate probe asks after each reply whether White still mates. The verdict counts the
// replies that survive the probe; the record collects what the node filter and the root preparation score the
// candidate by. The trial is no proof: it leans on the heuristic cut test, the registers and probes of limited
// depth, and stores nothing but the record, the verdict and the search state's probe depth.
#pragma once

#include <cstdint>
#include <vector>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// One candidate's trial record. The caller clears it (or constructs it from the move), fills the move and its
// own fields, and reads the verdict and the record after the call.
struct TCandidateTrial {
    TMove m_move{};                  // the candidate; from = to is White's pass
    uint8_t m_cCallerTag = 0;        // the caller's own byte (the node filter: a safe check exists)
    int8_t m_cWatchedPawnSquare = -1; // a White pawn the caller watches, -1 none
    int16_t m_shCallerValue = 0;     // the caller's own value (the node filter: the king-zone score)
    TChessboard* m_pPosition = nullptr; // the position after the candidate, in the stack (valid until reused)
    uint8_t m_bCheck = 0;
    uint8_t m_bMate = 0;                    // check and no legal reply
    uint8_t m_bDoubleOrDiscoveredCheck = 0;
    uint8_t m_bMaterialAtRisk = 0;          // Black can win material after the candidate
    uint8_t m_bSecondaryRisk = 0;
    uint8_t m_bRefuted = 0;                 // a reply refuted the candidate
    uint8_t m_bCut = 0;                     // a reply was cut, or repeats a position
    uint8_t m_bRepetition = 0;              // the candidate repeats an earlier position
    uint8_t m_bPromotionThreatHolds = 0;    // every reply leaves White a safe promotion, none took the moved piece
    uint8_t m_bKingShuttle = 0;             // two surviving king replies and a shuttle check between them
    TMove m_lastSurvivingReply{};
    uint8_t m_cReplies = 0;                 // legal replies played
    uint8_t m_cPromotionReplies = 0;
    uint8_t m_cSafePromotionReplies = 0;
    uint8_t m_cPawnReplies = 0;
    uint8_t m_cKingReplies = 0;
    uint8_t m_cKingToEdgeReplies = 0;       // king replies onto the edge from a square that is no corner
    uint8_t m_cCapturesOfMovedPiece = 0;
    uint8_t m_cFarCapturesOfMovedPiece = 0; // captures of the moved piece away from the Black king (mated too)
    int16_t m_shCuts = 0;
    uint8_t m_cUnblockingPawnReplies = 0;   // SH_DONTLETFIGUREUNBLOCK: pawn replies a listed figure bears on
    uint8_t m_cStrayFigureReplies = 0;      // SH_DONTLETFIGUREUNBLOCK: a listed figure left its square, uncapturable
    uint8_t m_cRookSweepMates = 0;          // SH_SWEEPINGWHITEROOK: mates by a rook leaving the first rank
    uint8_t m_cRookSweepReplies = 0;        // SH_SWEEPINGWHITEROOK: replies en prise to the first-rank rook
    uint8_t m_bOfficerCheckReply = 0;
    uint8_t m_bCheckReply = 0;
    uint8_t m_bUncapturableCheckReply = 0;  // only with the in-check flag
    uint8_t m_cScore = 0;                   // officer replies that gain material or land safely
    uint8_t m_bBlockedPawnPattern = 0;
    uint8_t m_bSingleReplyFlag = 0;
    TSquareList m_blockedPawnSquares{};
    uint8_t m_cOfficerCaptures = 0;         // surviving replies that take a White officer
    uint8_t m_cPinnedOfficers = 0;          // only when asked
    uint8_t m_bWatchedPawnTaken = 0;
    uint8_t m_bWatchedPawnStopped = 0;
    uint8_t m_bQueenCheckParried = 0;
    int16_t m_shMinKingZoneScore = 0x7FFF;
    int16_t m_shMinKingZoneScoreAfterCapture = 0x7FFF;
    std::vector<TMove>* m_pFollowUps = nullptr; // the caller's; the trials leave it null
    uint8_t m_bRegisterMate = 0;

    TCandidateTrial() = default;
    // Every member cleared, the move copied, both king-zone minima at 0x7FFF and no watched pawn (-1: a cleared
    // square would name a1).
    explicit TCandidateTrial(const TMove& move) : m_move(move) {}
};

// Verdicts: the candidate cannot be played; it repeats a position; a reply refuted it (plus the survivors counted
// before); a reply was cut (plus the survivors before); otherwise the number of surviving replies. The counts are
// held below the next range, so that a quiet candidate with many survivors never reads as cut or refuted, and a
// refuted one never as a repetition.
constexpr uint16_t TRIAL_ILLEGAL = 0xFFFF;
constexpr uint16_t TRIAL_REPETITION = 127;
constexpr uint16_t TRIAL_REFUTED = 96;
constexpr uint16_t TRIAL_CUT = 48;
constexpr int TRIAL_MAX_SURVIVORS = TRIAL_CUT - 1;
constexpr int TRIAL_MAX_REFUTED_SURVIVORS = TRIAL_REPETITION - TRIAL_REFUTED - 1;

inline bool IsRefutedVerdict(uint16_t verdict) { return verdict >= TRIAL_REFUTED && verdict < TRIAL_REPETITION; }
inline bool IsCutVerdict(uint16_t verdict) { return verdict >= TRIAL_CUT && verdict < TRIAL_REFUTED; }

// The five members of the trial. They differ in the probes (plain, or the recording ones that note the mating
// move), in the count of m_cScore (at most 1, or every qualifying reply when rescoring), in the probe depth of rich
// positions (the root preparation's member), in the in-check flag and in the member their retry calls.
enum class TTrialMember : uint8_t { Try, TryShortSearch, Rescore, RescoreShortSearch, AtSolveStep };

// position: White to move, with its search context. quick: the shallow probe (a retry when exactly two replies
// survive); pinnedOfficers: count the pinned White officers after the candidate; unused: every caller passes 0;
// inCheck: the node's White king is in check (enables m_bUncapturableCheckReply).
template <TTrialMember Member>
uint16_t TryCandidateMoveImpl(TChessboard& position, TCandidateTrial& trial, bool quick, bool pinnedOfficers,
                              int unused, bool inCheck);
extern template uint16_t TryCandidateMoveImpl<TTrialMember::Try>(TChessboard&, TCandidateTrial&, bool, bool, int, bool);
extern template uint16_t TryCandidateMoveImpl<TTrialMember::TryShortSearch>(TChessboard&, TCandidateTrial&, bool, bool,
                                                                          int, bool);
extern template uint16_t TryCandidateMoveImpl<TTrialMember::Rescore>(TChessboard&, TCandidateTrial&, bool, bool, int,
                                                                   bool);
extern template uint16_t TryCandidateMoveImpl<TTrialMember::RescoreShortSearch>(TChessboard&, TCandidateTrial&, bool,
                                                                              bool, int, bool);
extern template uint16_t TryCandidateMoveImpl<TTrialMember::AtSolveStep>(TChessboard&, TCandidateTrial&, bool, bool,
                                                                       int, bool);

inline uint16_t TryCandidateMove(TChessboard& position, TCandidateTrial& trial, bool quick, bool pinnedOfficers,
                                 int unused, bool inCheck)
{
    return TryCandidateMoveImpl<TTrialMember::Try>(position, trial, quick, pinnedOfficers, unused, inCheck);
}
inline uint16_t TryCandidateMoveShortSearch(TChessboard& position, TCandidateTrial& trial, bool quick,
                                            bool pinnedOfficers, int unused, bool inCheck)
{
    return TryCandidateMoveImpl<TTrialMember::TryShortSearch>(position, trial, quick, pinnedOfficers, unused, inCheck);
}
inline uint16_t RescoreCandidateMove(TChessboard& position, TCandidateTrial& trial, bool quick, bool pinnedOfficers,
                                     int unused, bool inCheck)
{
    return TryCandidateMoveImpl<TTrialMember::Rescore>(position, trial, quick, pinnedOfficers, unused, inCheck);
}
inline uint16_t RescoreCandidateMoveShortSearch(TChessboard& position, TCandidateTrial& trial, bool quick,
                                                bool pinnedOfficers, int unused, bool inCheck)
{
    return TryCandidateMoveImpl<TTrialMember::RescoreShortSearch>(position, trial, quick, pinnedOfficers, unused,
                                                                  inCheck);
}
inline uint16_t TryCandidateMoveAtSolveStep(TChessboard& position, TCandidateTrial& trial, bool quick,
                                            bool pinnedOfficers, int unused, bool inCheck)
{
    return TryCandidateMoveImpl<TTrialMember::AtSolveStep>(position, trial, quick, pinnedOfficers, unused, inCheck);
}

// ---- Follow-up tests of the node filter ------------------------------------------------------------------------
// The square holds a watched SH_DONTLETFIGUREUNBLOCK figure whose starting square is among the search state's
// analysis squares.
bool IsMarkedUnblockFigure(const TChessboard& position, uint8_t square);
// Black to move: after the (legal) Black move, the White piece on the square is still there and has a legal move
// to a square Black does not attack. The position is unchanged (the move is made on the next slot).
bool CanWhitePieceEscapeAfterBlackMove(TChessboard& position, uint8_t square, const TMove& move);
// Black to move: after the (legal) Black move, White forces mate within three plies.
bool HasForcedWhiteMateAfterBlackMove(TChessboard& position, const TMove& move);
