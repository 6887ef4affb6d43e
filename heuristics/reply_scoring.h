// The working state of one Black-reply ordering call, shared by its frame and its score terms.
//
// The frame (reply_ordering*.cpp) fills the per-call values once, the per-pass values at the start of each
// pass, and the per-reply values right after it has made a reply; then it runs the score-term groups below in
// their order. A group adds to m_shPoints / m_shAdjustment and may leave flags for later groups; the frame turns
// the two sums into the reply's score byte (4 x points + adjustment, clamped to -128..126).
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// Per-call values: computed once before the first reply.
struct TReplyCallValues {
    uint32_t m_dwSavedMask = 0;            // the position's special-heuristics mask and parameter word at entry
    uint32_t m_dwSavedParams = 0;
    uint8_t m_bySavedOrderingActive = 0;   // the context's ordering-active byte at entry
    uint8_t m_byKeyFigureSquare = 255;     // SH_KEYWHITEFIGURE's key White figure, or 255
    uint8_t m_byAttackedOfficerCount = 0;  // Black officers White attacks (only with more than 33 plies left)
    uint8_t m_byAttackedOfficerSquares[16];
    uint8_t m_byAttackedOfficerFlags[16];
    uint8_t m_byQuickerRefutationNesting = 0;
    bool m_bLightScoring = false;          // at most 7 plies left, or inside a probe
    bool m_bShortHorizon = false;          // at most 13 plies left, or inside a probe (implied by light scoring)
    uint8_t m_byWhiteOfficers = 0;         // queens + rooks + bishops + knights of each side
    uint8_t m_byBlackOfficers = 0;
    int8_t m_chCentreDistance = 0;         // black king's steps to the centre before the reply (see its condition)
    uint8_t m_byPromotingBlackPawn = 255;  // a Black pawn about to promote, or 255
    bool m_bPromotingBlackPawn = false;
    uint8_t m_byLoneBlackOfficer = 255;    // Black's single officer when it is the only one, or 255
    uint8_t m_byLoneOfficerDanger = 0;     // 0, 1 or 2
    bool m_bLowMaterial = false;
    TSquareList m_runningPawns;            // running Black pawns with their capture flags, and the second list
    uint8_t m_byRunningPawnCaptureFlags[23];
    TSquareList m_secondPawns;
    bool m_bOneList = false;
    bool m_bRunningPawnSignal = false;
    // Reply terms A: the sea-snake squares the special-heuristic terms compare with (255 none): the two pattern
    // squares and the square compared with the White king's. Not yet complete: nothing fills them yet (the
    // thread's sea-snake record is not reachable from the search context), so the two square terms stay out.
    uint8_t m_bySeaSnakeFirst = 255;
    uint8_t m_bySeaSnakeSecond = 255;
    uint8_t m_bySeaSnakeKing = 255;
    // Reduced ordering: the form of the short mate tests runs no probe after a checking promotion.
    bool m_bNoPromotionProbe = false;
    // frame
    bool m_bNarrowed = false;              // the mask was narrowed to SH_FINDFORCEDMATE for the call
    bool m_bRecording = false;             // the recording form: refutations are noted (RecordRefutingReply)
};

// Per-pass values: computed again at the start of the second pass.
struct TReplyPassValues {
    bool m_bSecondPass = false;
    uint8_t m_byKingReplies = 0;           // Black king replies that reached the scoring body
    bool m_bRepetition = false;            // a reply repeated an earlier position
    uint16_t m_wRepetitionReach = 599;
    int16_t m_shEnPriseFrom = -1;          // the last from-square the en-prise test examined (-1 none) ...
    bool m_bEnPriseResult = false;         // ... and its answer
    uint8_t m_byLeadingWhitePawn = 255;    // square, file, rank and two attack flags
    uint8_t m_byLeadingPawnFile = 0;
    uint8_t m_byLeadingPawnRank = 0;
    bool m_bLeadingPawnAttacked = false;
    bool m_bLeadingPawnStopAttacked = false;
    int8_t m_chKingEdgeBase = 0;
    uint8_t m_byWhiteHeavyAndBishops = 0;  // White queens + rooks + bishops
    uint8_t m_byLineCountCache[2][64];     // 255 = not computed yet
    bool m_bWhitePromotion = false;        // the White promotion scan's answer
    bool m_bMaterialBalance = false;
    uint8_t m_byTrackedDiagonalPiece = 255;
    uint8_t m_byBlackKingFlights = 0;      // flight squares of the black king, the king lifted (light scoring: 0)
    uint8_t m_byMaterialGainVerdict = 0;
    uint8_t m_byMaterialGainReplyCount = 0;
    TMove m_materialGainReplies[TChessboard::MAX_GENERATED_MOVES + 1];
    uint8_t m_byWrongBishopPawn = 255;     // square, file, rank and the king-square score of B
    uint8_t m_byWrongBishopPawnFile = 0;
    uint8_t m_byWrongBishopPawnRank = 0;
    int8_t m_chWrongBishopPawnScore = 0;
    bool m_bLoneHeavyCapture = false;
    bool m_bUncapturableCheck = false;     // set by the promoting-pawn term; stops the tail's pre-pass
};

// Per-reply values and the two accumulators.
struct TReplyValues {
    TMove m_move{};
    uint8_t m_byFrom = 0, m_byTo = 0;
    uint8_t m_byFromFile = 0, m_byFromRank = 0, m_byToFile = 0, m_byToRank = 0;
    uint8_t m_byMovingPiece = 0;           // piece code on the from-square in B
    uint8_t m_byCapturedKind = 0;          // kind taken on the to-square in B, 0 for none
    uint8_t m_byCapturedOrdinal = 0;
    int16_t m_shPoints = 0;
    int16_t m_shAdjustment = 0;
    // Flags the term groups leave for later groups.
    bool m_bDiscoveredCheck = false;
    uint8_t m_bySkewerTarget = 255;
    int16_t m_shPointsSnapshot = 0;
    bool m_bCentreDistanceChanged = false; // set by the special-heuristic group; king terms are passed over then
    bool m_bSkipToClosingTerms = false;    // a group settled the reply's moving-piece terms
    // Reply terms A: the figure sub-score of the special-heuristic group (0 when its figure terms did not run).
    int8_t m_chFigureScore = 0;
    // frame
    int m_nIndex = 0;                      // the reply's index in the list
};

// Everything one ordering call works with.
struct TReplyScoring {
    TChessboard* m_pPosition = nullptr;    // B: after White's move, Black to move
    TChessboard* m_pChild = nullptr;       // A: after the current reply, White to move
    TMove* m_pReplies = nullptr;
    int m_nCount = 0;
    TReplyCallValues m_call;
    TReplyPassValues m_pass;
    TReplyValues m_reply;
};

// Score-term groups, run by the frame in this order for every admitted reply. Each reads the state and adds to
// m_reply.m_shPoints / m_reply.m_shAdjustment.
void ScoreReplyChecksAndPins(TReplyScoring& s);          // checks, threatened pieces, pins
void ScoreReplySpecialHeuristics(TReplyScoring& s);      // terms of the special heuristics in B's mask
void ScoreReplyCapturesAndPromotions(TReplyScoring& s);  // captures and promotions
void ScoreReplyBlackKingMove(TReplyScoring& s);          // Black king moves
void ScoreReplyOfficerMove(TReplyScoring& s);            // running pawns and officer moves
void ScoreReplyBlackPawnMove(TReplyScoring& s);          // Black pawn moves
void ScoreReplyQueenThreats(TReplyScoring& s);           // threats to the White queen
void ScoreReplyClosingTerms(TReplyScoring& s);           // closing terms
// Shared by the full and the reduced terms: the line squares next to the two kings that a moved rook or queen
// reaches, before and after the move; a rook move's terms after its attacked-rook step.
void ScoreReplyKingLines(TReplyScoring& s);
void ScoreReplyRookMoveLines(TReplyScoring& s);
// SH_SWEEPINGWHITEROOK: Black pawn moves, and pieces lined up with the Black king (both orderings).
void ScoreReplySweepingRook(TReplyScoring& s);

// ---- frame: recurring tests of the ordering ----
// Can Black (White) take whatever stands on square s of p? In check from elsewhere only the king may take (its
// square emptied for the test); otherwise the king when s is not covered, a legal piece other than the king, or
// en passant of a pawn that has just double-stepped to s.
bool IsCapturableByBlack(const TChessboard& p, uint8_t s);
bool IsCapturableByWhite(const TChessboard& p, uint8_t s);
// The White pawn on w (7th rank) promotes without losing the new piece at once: a push, a capture, or a capture
// of the checker; a covered capture square passes when a second pawn supports it against at most one Black
// attacker (x-rays counted). The board is as it was afterwards.
bool CanWhitePawnPromoteSafely(TChessboard& x, uint8_t w);
// Some White pawn of the 7th rank (a7 upward) passes CanWhitePawnPromoteSafely.
bool WhitePromotionScan(TChessboard& x);
// The same for a promotion that gives check (the target on an open line to the Black king); a covered capture
// square never passes.
bool WhiteCheckingPromotionScan(TChessboard& x);
// The Black pawn on p (2nd rank) promotes without White taking the new piece at once (no supported captures).
bool CanBlackPawnPromoteSafely(TChessboard& b, uint8_t p);
// The Black pawn may go from p to d without exposing its king.
bool BlackPawnMoveKeepsKingSafe(const TChessboard& b, uint8_t p, uint8_t d);

// Under SH_DONTLETFIGUREUNBLOCK: square s (the reply's to-square) lies on a way out of one of the nearly
// immobile watched Black figures (1) or not (0). With Follow the figure entry that the last move left is moved
// along first; the recording instances use the form without it.
template <bool Follow>
uint8_t IsOnFigureEscapeRouteT(TChessboard& position, uint8_t from, uint8_t s);
inline uint8_t IsOnFigureEscapeRoute(TChessboard& p, uint8_t from, uint8_t s) { return IsOnFigureEscapeRouteT<true>(p, from, s); }
inline uint8_t IsOnFigureEscapeRouteNoFollow(TChessboard& p, uint8_t from, uint8_t s)
{
    return IsOnFigureEscapeRouteT<false>(p, from, s);
}
// The line piece that the last move uncovered behind its from-square, looking from (file, rank) past the
// from-square, when the mover's side defends it (or its king covers it against at most one attacker): its
// square, else 255.
uint8_t FindDefendedUncoveredLinePiece(TChessboard& position, int file, int rank);

// Piece ordinal of a piece code's kind (PieceOrdinal of core/rules/move.h).
constexpr int ReplyPieceOrdinal(uint8_t code) { return PieceOrdinal(code); }

// Reply terms A: the Black piece on the square is en prise in the position (White's attackers, x-ray and pinned
// ones listed, only rooks under SH_SWEEPINGWHITEROOK in its mask): the cheapest attacker is worth less than the
// piece, or Black has no defender other than the king and two attackers or one the Black king cannot meet.
bool IsEnPrise(const TChessboard& position, uint8_t square);
