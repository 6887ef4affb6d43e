// The steps of the special-heuristic cut test: each enforces the assumption of one special heuristic on the
// position a move has just produced and ends in pass, cut as doubtful, or accept at once (the whole test then
// answers 0). The cut test's frame runs them in its fixed order; a step whose bit is off in the position's mask
// passes at once.
//
// Every step is one plain routine returning its outcome and, for a cut, the reason the logging form of the test
// records (the heuristic's bit). RunCutStep<Log> is the one place where the two forms differ: the logging form
// writes that reason into the search context's doubtful-reason word, the silent form never touches it.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"
#include "core/rules/search_context.h"

enum class TCutStepOutcome : uint8_t {
    Pass,   // the next step runs
    Cut,    // cut as doubtful: the test answers 1
    Accept, // the position is sound for the heuristic: the test answers 0 at once
};

struct TCutStepResult {
    TCutStepOutcome m_outcome = TCutStepOutcome::Pass;
    int32_t m_nReason = 0; // the violated heuristic's bit, for a cut
};

constexpr TCutStepResult CutStepPass() { return {}; }
constexpr TCutStepResult CutStepAccept() { return {TCutStepOutcome::Accept, 0}; }
constexpr TCutStepResult CutStepCut(uint32_t bit) { return {TCutStepOutcome::Cut, static_cast<int32_t>(bit)}; }

// The argument list of every step: the position reached, the move that reached it (null: nothing is marked) and
// the cut test's undecided flag (set only by a step whose short mate probe answered undecided).
using TCutStep = TCutStepResult (*)(TChessboard& position, TMove* move, bool& undecided);

// Runs one step; the logging form records the reason of a cut in the context's doubtful-reason word.
template <bool Log>
inline TCutStepOutcome RunCutStep(TCutStep step, TChessboard& position, TMove* move, bool& undecided)
{
    const TCutStepResult result = step(position, move, undecided);
    if constexpr (Log) {
        if (result.m_outcome == TCutStepOutcome::Cut && position.m_pSearchContext != nullptr)
            position.m_pSearchContext->m_state.m_nDoubtfulReason = result.m_nReason;
    }
    return result.m_outcome;
}

// ---- Piece steps (cut_steps_pieces.cpp) -----------------------------------------------------------------------
// SH_CAPTUREKNIGHT: variant 0 (context byte m_byCaptureKnightVariant) cuts a lone Black knight standing in the
// centre far from both kings; another variant cuts a knight that crossed to the other half of the board and
// cannot be taken at once.
TCutStepResult CutStepCaptureKnight(TChessboard& position, TMove* move, bool& undecided);
// SH_KEYWHITEFIGURE: the key White figure lost, or screened from the Black king by a guarded Black piece, is cut
// unless White mates quickly.
TCutStepResult CutStepKeyWhiteFigure(TChessboard& position, TMove* move, bool& undecided);
// SH_DONTLEAVEMAINDIAGONAL (with the strict form of SH_KEEPKINGONTHEEDGE): the tracked piece off the Black king's
// diagonals, or a White bishop taken on one, is cut unless White mates quickly.
TCutStepResult CutStepMainDiagonal(TChessboard& position, TMove* move, bool& undecided);
// SH_SEASNAKE: accepts everything inside a quicker-mate or quicker-refutation search; a Black queen reaching an
// unguarded square is cut unless White mates quickly.
TCutStepResult CutStepSeaSnake(TChessboard& position, TMove* move, bool& undecided);
// SH_SWEEPINGWHITEROOK: a Black bishop that changes onto the other colour than its king's square, off its root
// diagonals, is cut unless White can take it or mates quickly. A promoted bishop is left alone.
TCutStepResult CutStepSweepingWhiteRook(TChessboard& position, TMove* move, bool& undecided);

// ---- Helpers of the steps -------------------------------------------------------------------------------------
// The square on which the piece now on `square` stood at the top of the parent chain, as far as the last moves
// show (a move that ended on the current square gives its from square).
uint8_t GetPieceRootSquare(const TChessboard& position, uint8_t square);
// White to move: White mates within three plies. One ply left: mate in one; two or three: the mate in two on the
// position; more: the mate in two on a working copy in the next slot with three plies left.
bool HasWhiteMateInTwoProbe(TChessboard& position);
// White to move: after White's a-b and Black's recapture c-b (pawns promote to queens), White has no mate in one.
// True also when White's move is not one the piece makes or is refused, or Black's recapture leaves White unable
// to mate; false when the recapture is refused.
bool DoesBlackRecaptureHold(TChessboard& position, uint8_t a, uint8_t b, uint8_t c);

// The first square, a1 to h8, holding the piece code; 255 when none does (cut_steps_pieces.cpp).
uint8_t FirstSquareHolding(const TChessboard& position, uint8_t code);

// ---- Node tests of Black pieces (cut_steps_promoted.cpp) -------------------------------------------------------
// A Black piece next to the Black king that no other Black piece defends can be won: with the White king next
// to it, a White piece other than the king takes it legally; otherwise two White attackers, one of them neither
// pinned nor standing behind another.
bool CanWhiteWinPieceNextToBlackKing(const TChessboard& position);
// After a Black move: 1 when the Black piece on the square came from a Black pawn's promotion, found by following
// it back through Black's earlier moves; 0 at the root of the search, when the chain ends first, and for a
// promotion that answered White's capture of a Black queen which itself followed a quiet Black move (the queen
// was only exchanged back).
uint8_t CheckPromotedPieceOrigin(const TChessboard& position, uint8_t square);

// ---- King geometry (cut_steps_king.cpp) -------------------------------------------------------------------------
// White to move: some White piece standing alone between a White line piece and the Black king moves off the
// line with a check of its own (a double check) that leaves the Black king fewer than three flights. False when
// White is in double check or has no queen, rook or bishop.
bool HasWhiteDoubleCheckLeavingFewFlights(TChessboard& position);
// The Black king's flights, White to move: neighbours of the king (scanned with the king lifted) without a Black
// piece that White does not attack, a White line piece attacking through White pieces other than pawns. A count
// above the limit is examined further (mode 0: not at all; 1: flight by flight; -1: the cut test's rules; other
// values: the node searches' rules) and may be answered with 3 (four flights with limit 3 judged unreal) or 0
// (every flight closed). The EdgeHalf members count two edge flights as one; the WithReach members (the cut
// test's) add the reach test of the four-flight case and the interposition rule, and the EdgeHalfWithReach
// member always takes the cut test's rules. The board is as before after every call.
uint8_t CountEffectiveBlackKingFlightsWithReach(TChessboard& position, uint8_t limit, int8_t mode);
uint8_t CountEffectiveBlackKingFlightsEdgeHalfWithReach(TChessboard& position, uint8_t limit, int8_t mode);
uint8_t CountEffectiveBlackKingFlights(TChessboard& position, uint8_t limit, int8_t mode);
uint8_t CountEffectiveBlackKingFlightsEdgeHalf(TChessboard& position, uint8_t limit, int8_t mode);
// More than `count` free neighbours of the lifted Black king that White does not attack, edge squares after the
// first not counted.
bool HasBlackKingMoreFlightsEdgeOnce(TChessboard& position, uint8_t count);
// 1 when a neighbour of the Black king on c3..f6 is not attacked by White with the king lifted, else 0.
uint8_t HasBlackKingCentralFlight(TChessboard& position);

// ---- Material steps (cut_steps_material.cpp) ----------------------------------------------------------------
// SH_SAVEQUEEN/ROOK: White must not lose its queen (or, without one, its rook). At once (context byte
// m_bSaveQueenRookDelayed 0): the loss is cut unless White mates quickly. Delayed: the loss is tolerated down to a
// plies-left limit fixed from how fast a White pawn promotes (the move is marked 0x20 and the limit kept in
// m_wSaveQueenPlies); a line that has not regained the material by then is cut.
TCutStepResult CutStepSaveQueenRook(TChessboard& position, TMove* move, bool& undecided);
// Black to move: 1 when Black is mated or has one legal move; 2 with exactly two legal moves, both pawn moves,
// the Black king on the edge without a flight square; else 0 (stalemate included).
uint8_t IsBlackShortOfReplies(TChessboard& position);
// White to move after a Black capture: White's safe recapture of a rook or queen on the square (or, in check, an
// evasion; otherwise a pass) leaves Black short of replies; the first non-zero answer, else 0.
uint8_t CanWhiteLeaveBlackShortOfReplies(TChessboard& position);
// SH_DONTLOSEANYFIGURES: Black's capture of a White piece beyond what the settings allow is cut unless it is a
// recapture, White mates at once or in a short search kept to the edge, or the Black king stays boxed in (the
// move is then marked 0x80).
TCutStepResult CutStepDontLoseFigures(TChessboard& position, TMove* move, bool& undecided);
// The quicker-mate search up to Plies (9 or 11) with the Black king held to the edge when it stands on the edge
// or on b2, b7, g2, g7 (SH_KEEPKINGONTHEEDGE in its plain form, the inner corners included); the mask, the
// parameters word, the edge options and the deferred-check flag are as before afterwards.
template <int Plies>
bool LookForQuickerMateOnEdgeUpTo(TChessboard& position);
// SH_ASSERTBLACKKINGSURROUNDED: the Black king must stay hemmed in. Strict form (context bSurroundedStrict):
// three or more flights are cut unless White mates in one. Tight form (set-up flag 0x2): more than three
// effective flights are cut unless White has just taken a rook or queen or has a double check leaving few
// flights. Normal form: the flight limit by material and king distance, then the exceptions that spare a
// position over the limit (SurroundedKingNormalExceptions).
TCutStepResult CutStepSurroundedKing(TChessboard& position, TMove* move, bool& undecided);
// The normal form's flight limit: 3; against a bare Black king with three or more White officers 4 (5 when
// White's last move took a piece), one more with the kings at most 3 apart, and one more with three or more White
// queens and fewer than five officers. *flights receives the effective flight count measured against it.
uint8_t SurroundedKingFlightLimit(TChessboard& position, uint8_t* flights);
// The deferred check of SH_KEEPKINGONTHEEDGE, asked once the edge step has found the Black king off the edge:
// while a deferral runs (flag SF_KING_LEFT_EDGE) the position is cut below the limit (context m_wEdgeReturnPlies)
// and passes otherwise; with "defer check" moves d (m_wEdgeReturnMoves) and the capture relaxation on (not for the
// extended edge only) a new deferral starts: the move is marked 0x20 and the limit becomes plies left - 2d, at
// least 1, unless the material can no longer change (then the position is cut when no White pawn is within d moves
// of promoting). NotDeferred: the edge step decides by its own tests.
enum class TEdgeDeferral : uint8_t { Cut, Pass, NotDeferred };
TEdgeDeferral ApplyEdgeCheckDeferral(TChessboard& position, TMove* move);

// ---- Promoted Black pieces (cut_steps_promotion.cpp) ------------------------------------------------------------
// SH_DONTLETPROMOTEDQUEENMOVE: after a Black move (White to move, a Black promotion on the line), a move of a
// queen that Black won by promotion (not the promotion itself; with Black queens in the start position only one
// traced back to a promotion) is cut unless the queen stands next to its king while White has two officers, White
// can win it (strict form: the move is then marked 0x80), or White mates at once or by a short probe. Strict form
// (context bPromotedPieceStrict, or bit 0x2 of the mask in force): fewer excuses.
TCutStepResult CutStepPromotedQueen(TChessboard& position, TMove* move, bool& undecided);
// SH_DONTLETPROMOTEDFIGUREMOVE: the same for any piece traced back to a Black pawn (king and pawn moves never
// tested). A queen goes through the queen analysis above (its cut carries the queen bit); a rook, bishop or knight
// passes on a square White attacks when it took nothing or a pawn (marked 0x80 in the strict form) or when White
// has a safe promotion, is accepted when White mates in one, and is cut otherwise.
TCutStepResult CutStepPromotedFigure(TChessboard& position, TMove* move, bool& undecided);
// A White rook, bishop or queen aims at the square through exactly one piece, a White one that can leave the line.
bool CanWhiteOpenLineToSquare(const TChessboard& position, uint8_t square);
// White has a queen, the search context admits promotion excuses, and one of White's last three moves (the
// parent's, then every second position up the chain while links exist) promoted to a queen.
bool HasRecentWhiteQueenPromotion(const TChessboard& position);

// ---- Figure unblock (cut_steps_unblock.cpp) ---------------------------------------------------------------------
// SH_DONTLETFIGUREUNBLOCK: the Black pieces listed in the context (m_byTrackedPieceRootSquares, their squares now
// in the position's m_byMovedBlackPieces) are to stay shut in. Against White with pawns only, none beyond the
// fourth rank, the position is cut first. Strict form (context m_bBlockedFigureSetting 0): a figure leaving its
// listed square is cut after a capture of an officer, on a square Black guards or White does not attack, unless
// White mates by checks (accepted). Tolerant form: filters let most moves through (a move onto a square where
// White wins the figure is marked 0x80); the rest is weighed by material and the Black king's freedom and decided
// by short mate probes: a mate accepts, none cuts unless White mates by quiet threats, and a probe that cannot
// decide sets `undecided` (the cut test then answers 255 unless a later step decides).
TCutStepResult CutStepFigureUnblock(TChessboard& position, TMove* move, bool& undecided);
// Black to move, not in check: `move` is Black's only legal move (quiet moves of line pieces are not looked at).
bool IsOnlyLegalBlackMove(const TChessboard& position, const TMove& move);
// White to move: a quiet line of White moves, each leaving the Black king no flight, Black's rooks and queens no
// move and a mate in one threatened, with at most one escaping Black reply (to an empty square), ends in mate.
// The moves are played on the next slots; the position is unchanged.
bool HasWhiteMateByThreats(TChessboard& position);
// The White pieces other than the king, not pinned, that attack a square next to the Black king (each counted once).
uint8_t CountWhiteAttackersOfBlackKingZone(const TChessboard& position);
// Black officers within two squares of the Black king; the one on `square` (255: none) only when White does not
// attack it.
uint8_t CountBlackOfficersNearBlackKingExceptAttacked(const TChessboard& position, uint8_t square);

// ---- The Black king on the edge (cut_steps_edge.cpp) ----------------------------------------------------------
// SH_KEEPKINGONTHEEDGE: a Black king off the edge (in the sweeping-rook setting also one that left the root king's
// edge line) is cut as doubtful unless the material gain or an advanced pawn relaxes the rule, a corner-near square
// is allowed, a lone Black queen hangs, a deferral runs or starts (ApplyEdgeCheckDeferral), or White mates at once
// in a short probe (accept). The strict form accepts a move White mates in one and otherwise passes.
TCutStepResult CutStepKingOnEdge(TChessboard& position, TMove* move, bool& undecided);
// The Black king's free neighbours (no Black piece, not attacked by White, king not lifted), counted up to 2.
uint8_t CountBlackKingFlightSquaresUpTo2(const TChessboard& position);

// ---- The Black king within the extended edge (cut_steps_ext_edge.cpp) -------------------------------------------
// SH_KEEPKINGWITHINEXTEDGE: a Black king at edge distance 2 or more is cut as doubtful unless the material gain
// (a Black piece about to fall or a promotion in sight counting when one short), an advanced pawn, an extended
// corner, a running or new deferral, a capturable last-moved piece or a king without two-step escapes spares it,
// or White mates quickly (accept). The edge-move variant (context bExtEdgeBackToEdgeOnly) lets the king move only
// while it stands on the edge.
TCutStepResult CutStepKingWithinExtendedEdge(TChessboard& position, TMove* move, bool& undecided);
// The free squares two steps from the lifted Black king (no Black piece, not attacked by White) reached through a
// free neighbour; the board is as before afterwards.
uint8_t CountBlackKingTwoStepEscapes(TChessboard& position);

// ---- The surrounded king's exceptions (cut_steps_surrounded.cpp) ------------------------------------------------
// The normal form of SH_ASSERTBLACKKINGSURROUNDED with the Black king over its flight limit and the last-moved
// piece not capturable: passes when White is still on a winning track (a capture of a rook or queen or two
// officers, a fresh queen or a safe promotion, a recapture, a bare king with few second-ring flights, a double
// check, a promotion bearing on the king, a discovered check, the queen near the king, queens just traded);
// with three queens and rooks a checking mate in two on three plies accepts, else the position is cut.
TCutStepResult SurroundedKingNormalExceptions(TChessboard& position);
