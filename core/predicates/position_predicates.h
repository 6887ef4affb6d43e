// Position predicates of the heuristics: chess questions about a position that the special heuristics, the node
// filters and the reply ordering ask. Free functions taking the position first; a predicate that lifts a piece,
// moves a king for a test or makes trial moves on the next stack slot takes the position by non-const reference,
// and none of them changes the position in the end (squares emptied and pieces lifted are put back).
#pragma once

#include <cstdint>
#include <vector>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

struct TZugzwangTriangle;

// ---- The Black king's surroundings (king_surroundings.cpp) -------------------------------------------------
bool IsWhitePawnNextToBlackKing(const TChessboard& position);
// A White pawn next to the Black king above the 2nd rank, defended by another White pawn diagonally below it.
bool IsProtectedWhitePawnNextToBlackKing(const TChessboard& position);
// A Black piece other than the king within king distance distance + 1 of the Black king.
bool HasBlackPieceNearBlackKing(const TChessboard& position, int distance);
// The White piece on the square has a legal move after which it, or a White line piece it uncovers, attacks or
// occupies a neighbour of the Black king; false for a square without a White piece.
bool CanWhitePieceReachBlackKingFlight(const TChessboard& position, uint8_t square);
// SH_KEEPKINGONTHEEDGE or SH_KEEPKINGWITHINEXTEDGE, or (with withSurrounded) SH_ASSERTBLACKKINGSURROUNDED.
bool IsEdgeHeuristicActive(const TChessboard& position, bool withSurrounded);

// ---- Black king flights and near-king tests (king_surroundings.cpp) ----------------------------------------
// Neighbours of the Black king without a Black piece that White does not attack (the king stays on its square).
uint8_t CountBlackKingFlightSquares(const TChessboard& position);
// The same count with the black king lifted off its square (a White line piece's attack passes through it).
uint8_t CountBlackKingFlightSquaresKingLifted(const TChessboard& position);
// The same count; the squares are written to the search state's m_byFlightSquares (when there is a context).
uint8_t ListBlackKingFlightSquares(const TChessboard& position);
// With the Black king lifted: the squares next to (file, rank) without a Black piece that White does not attack.
uint8_t CountBlackKingFlightsFrom(const TChessboard& position, int file, int rank);
// CountBlackKingFlightsFrom with the piece on the square lifted.
uint8_t CountBlackKingFlightsFromWithoutPiece(TChessboard& position, int file, int rank, uint8_t square);
bool HasBlackKingTwoStepEscape(const TChessboard& position);
bool HasQueenSupportedSquareNear(const TChessboard& position, int file, int rank);
bool IsSquareBackedByWhiteRookOrQueen(const TChessboard& position, int file, int rank);
bool DoesBlackPieceReachWhiteKingArea(const TChessboard& position, int file, int rank);
// White to move: some legal White move leaves the Black king no safe neighbour inside b2-g7.
bool CanWhiteDenyInnerFlights(TChessboard& position);
// Flights (king lifted) after the move of the side to move; 8 when the make answers 255, 0 when refused.
uint8_t CountBlackKingFlightsAfterMove(TChessboard& position, TMove move);
// Black to move: the largest flight count over Black's legal replies; 9 when a reply ends White's chances.
uint8_t GetMaxBlackKingFlightsAfterReply(TChessboard& position);

// ---- Black king zone, the quick pre-test of the mate-in-one searches (black_king_zone.cpp) -----------------
// Preconditions: White not in check and without a queen, tracked White piece squares valid, at most one White
// rook, bishop or knight in all, no White pawn on the 7th rank, setup flag 0x20 clear, the Black king off every
// edge. Result: the free cells of the 3x3 zone around the Black king minus one (the number of free flight squares
// when Black is not in check). With exactly two free squares *pairOnDiagonal is set to 1 when they lie on one
// diagonal, else 0; with exactly three *rowOfThree is set to 1 when they form the zone's row above or below the
// king, else 0; otherwise the flags are untouched.
uint8_t CountBlackKingZoneFreeSquares(const TChessboard& position, uint8_t* pairOnDiagonal, uint8_t* rowOfThree);

// ---- Moves that bring a piece to attack a square (attack_moves.cpp) ----------------------------------------
bool CanWhiteMoveToAttackSquare(TChessboard& position, int file, int rank);
bool CanWhitePieceMoveToAttackSquare(TChessboard& position, int file, int rank);
uint8_t CollectWhiteMovesToAttackSquare(TChessboard& position, int file, int rank, TMove* moves);
// With the pawn's square empty: the promotions on (promoFile, promoRank) from which the new piece attacks the
// target (knight; queen then rook; queen then bishop); 0 to 2 moves.
uint8_t GetPromotionsAttackingSquare(const TChessboard& position, int pawnFile, int pawnRank, int promoFile,
                                     int promoRank, int targetFile, int targetRank, TMove* moves);

// ---- Castling, en-passant and stored-state tests (stored_state_tests.cpp) ----------------------------------
// The position is told by its 64 squares alone: no square-colour restriction, no castling right left (king and
// rook at home here and in the search's root, neither moved in the parent chain), no en-passant capture.
bool IsFreeOfCastlingAndEnPassant(const TChessboard& position);
// The position before a pawn's double step of the side to move (only the destination is read): the enemy pawns
// beside the destination that could take it en passant, written left first; 0 when the step uncovers a check.
// Pins of the capturers are not looked at.
uint8_t ListEnPassantCapturersAfterDoubleStep(const TChessboard& position, const TMove& doubleStep, uint8_t* out);
// After a Black reply that ended next to a listed figure of the search context: every listed figure still stands
// on its root square (written to the position's m_byMovedBlackPieces) with Black pieces on all the squares it
// would move to.
bool AreTrackedBlackPiecesStillBlocked(TChessboard& position);

// ---- Checking-move existence tests (checking_move_tests.cpp) -----------------------------------------------
// The side to move has a legal move that gives check (in check: an evasion that gives check), found without
// generating moves. The Black forms are asked with Black to move, the White forms with White to move.
bool HasBlackCheckingMove(const TChessboard& position);
bool HasWhiteCheckingMove(const TChessboard& position);
bool HasBlackCheckingEvasion(const TChessboard& position);
bool HasWhiteCheckingEvasion(const TChessboard& position);
// Direct checks of Black's bishops, rooks, queens and knights only (the check state is not looked at).
bool HasBlackOfficerCheckingMove(const TChessboard& position);
// The queen on the square has a legal move that checks the enemy king.
bool HasBlackQueenCheckingMove(const TChessboard& position, uint8_t square);
bool HasWhiteQueenCheckingMove(const TChessboard& position, uint8_t square);
// The pawn on (file, rank) beside the enemy pawn that has just double-stepped takes it en passant, and the two
// pawns leaving their squares uncover a line piece onto the enemy king.
bool IsBlackEnPassantDiscoveredCheck(const TChessboard& position, int file, int rank);
bool IsWhiteEnPassantDiscoveredCheck(const TChessboard& position, int file, int rank);
// The piece on (file, rank) has a legal move that goes neither in the direction (fileStep, rankStep) nor in the
// opposite one; false for an empty square or a piece of the other side.
bool CanBlackPieceLeaveLine(const TChessboard& position, int file, int rank, int fileStep, int rankStep);
bool CanWhitePieceLeaveLine(const TChessboard& position, int file, int rank, int fileStep, int rankStep);
// The pin rule for the move with one more square emptied (the pawn taken en passant); true when pinned.
bool IsWhiteMovePinnedWithSquareEmptied(const TChessboard& position, int fromFile, int fromRank, int toFile,
                                        int toRank, uint8_t emptied);
bool IsBlackMovePinnedWithSquareEmptied(const TChessboard& position, int fromFile, int fromRank, int toFile,
                                        int toRank, uint8_t emptied);

// ---- Board utilities (board_utilities.cpp) -----------------------------------------------------------------
// The problem's only-after move set holds the move (from, to and promotion kind), or the set is empty.
bool IsMoveInProblemMoveMap(const TChessboard& position, TMove move);
// A White pawn inside the rectangle (inclusive); with a single White pawn, the first one found decides.
bool HasWhitePawnInRectangle(const TChessboard& position, int firstFile, int firstRank, int lastFile, int lastRank);
// A Black pawn with rank firstRank..6 and file firstFile..lastFile.
bool HasBlackPawnInFileRange(const TChessboard& position, int firstFile, int firstRank, int lastFile);
// A White pawn right below (file, rank) with no White piece beside it and no Black piece beside (file, rank).
bool IsWhitePawnBelowWithoutCaptures(const TChessboard& position, int file, int rank);
// White has exactly a queen and a knight besides the king, and fewer than 3 Black pieces stand next to the
// Black king.
bool IsQueenKnightEndingWithFreeBlackKing(const TChessboard& position);
// Mirrors the 64 board bytes top to bottom and swaps the colours; the caller recounts the position and sets the
// side to move.
void FlipBoardColours(TChessboard& position);
const TChessboard& GetTopAncestor(const TChessboard& position);
// The square now of the piece that stood on the square after the first ply of the line; 255 when it was taken
// since (only from and to squares are followed).
uint8_t TrackPieceSquareAfterFirstPly(const TChessboard& position, uint8_t square);
// The knight on (file, rank) has a jump to a square without a piece of its side and is not pinned.
bool CanBlackKnightMove(const TChessboard& position, int file, int rank);
bool CanWhiteKnightMove(const TChessboard& position, int file, int rank);
// A White piece other than the king attacks the square.
bool IsSquareAttackedByWhiteIgnoringKing(const TChessboard& position, int file, int rank);
// With the piece on the from square moved to the to square (the record restored afterwards): White mates within
// at most three plies (after a Black pass when Black is to move); false when the changed position is unplayable
// or leaves Black in check.
bool HasShortMateAfterRelocatingPiece(TChessboard& position, int fromFile, int fromRank, int toFile, int toRank);
// The legality hook of an en-passant capture: en passant always counts as possible.
bool AlwaysTrue(const TChessboard& position, uint8_t steppedPawn, uint8_t enemyPawn);

// ---- Square and line helpers of the node filter (square_utilities.cpp) ------------------------------------
// The listed square nearest to `square` by king distance, the first on ties; the list's first byte when empty.
uint8_t FindNearestSquareInList(const TSquareList64& list, uint8_t square);
// A Black piece other than the king can legally take on the square; a pawn counts only when its own square is
// covered in the same way (the Black king's cover does not carry a pawn chain).
bool IsSquareCoveredByBlackNonKing(const TChessboard& position, int file, int rank);
// A White knight not pinned to the White king stands a knight jump away from the square.
bool CanWhiteKnightMoveToSquare(const TChessboard& position, int file, int rank);
// The three promotion kinds other than the given one (bishop, rook, queen, knight order); 0 for another kind.
uint8_t ListOtherPromotionKinds(uint8_t kind, uint8_t* out);
// Over the listed squares, |df| + |dr| + 16 max(|df|, |dr|) from (file, rank): the least (127 for an empty list)
// and the greatest (255 for an empty list).
uint8_t MinSquareListDistance(int file, int rank, const TSquareList64& list);
uint8_t MaxSquareListDistance(int file, int rank, const TSquareList64& list);
// A listed square next to the square, or two steps away (not the last entry) with a square next to both that
// holds no White piece and that Black does not attack.
bool IsSquareListNearSquare(const TChessboard& position, const uint8_t* squares, int count, uint8_t square);
// 1 when a Black bishop, rook, queen or knight stands next to (file, rank), else 255.
uint8_t IsBlackOfficerAdjacent(const uint8_t* board, int file, int rank);
uint8_t CountBlackPiecesAround(const uint8_t* board, int file, int rank);
// Raises counter when every square next to both holds a White piece or is attacked by Black.
void CountBlockedCommonNeighbours(const TChessboard& position, uint8_t& counter, int file1, int rank1, int file2,
                                  int rank2);
// The empty squares in a row from the square toward the Black king and away from it.
uint8_t CountEmptySquaresTowardBlackKing(const TChessboard& position, uint8_t square);
// More than one White line piece moving along the ray from the Black king (pieces between do not stop the walk).
bool HasTwoWhiteLinePiecesOnRay(const TChessboard& position, int fileStep, int rankStep);
// The Black officer that made one of Black's last moves below the root and still stands there, or 255.
uint8_t FindLastMovedBlackOfficer(const TChessboard& position);
// A piece of that colour attacking the other king (pawns, line pieces, knights in that order), or 255.
uint8_t FindWhiteCheckingPiece(const TChessboard& position);
uint8_t FindBlackCheckingPiece(const TChessboard& position);
// The king's checker; in double check the last move's destination (or a checker found on the board).
uint8_t GetBlackKingChecker(const TChessboard& position);
// The same for the White king: the checker's code, its file and rank written out (EMPTY when not in check).
uint8_t GetWhiteKingChecker(const TChessboard& position, int& file, int& rank);
bool CanBlackKingReachSquareInTwo(const TChessboard& position, uint8_t square);
// The Black king has an unattacked neighbour holding a White piece, or an empty one farther from the edge.
bool CanBlackKingLeaveEdge(const TChessboard& position);
// The first step of the White king's route to the Black king and the route's length less one, both -1 when
// there is none; the length alone (255 when none).
void FindWhiteKingPathToBlackKing(const TChessboard& position, int8_t* out);
uint8_t GetWhiteKingPathLength(const TChessboard& position);
// Sort comparisons by the score byte (the fourth), read signed / unsigned.
int CompareMoveScores(const TMove& a, const TMove& b);
int CompareMoveScoresUnsigned(const TMove& a, const TMove& b);
// Black attacks a square of the file from the 7th rank down to rank + 1; false from the 6th rank index up.
bool IsWhitePawnPathAttackedByBlack(const TChessboard& position, int file, int rank);
bool HasWhitePawnBelowOnFile(const uint8_t* board, int file, int rank);
bool HasBlackPawnAboveOnFile(const uint8_t* board, int file, int rank);
bool HasBlackPawnAheadOnAdjacentFiles(const TChessboard& position, int file, int rank);
// The first square of the box around the two squares (file by file, ranks upward), neither of them, that Black
// does not attack; 255 when there is none.
uint8_t FindSquareNotAttackedByBlackNear(const TChessboard& position, uint8_t a, uint8_t b);
// Clears SH_KEYWHITEFIGURE and SH_FINDFORCEDMATE, recomputing the parameters after each bit that was set.
void DropKeyFigureAndFFM(TChessboard& position);

// ---- Reply-ordering predicates and check survival (reply_ordering_predicates.cpp) --------------------------
// Black holds out for the plies when White may only give check: a Black node survives with one surviving move
// (or a reply after which White cannot mate, or no move without being in check); a White node survives when every
// check that Black cannot answer by taking the checker is survived.
bool CanBlackSurviveChecks(TChessboard& position, uint8_t plies);
// The piece that made the last move can be won at once (false for a capture); the position needs a parent.
bool CanLastMovedPieceBeCaptured(const TChessboard& position);
// The Black line piece that has just moved pins a White piece to its king: 0 no, 1 pinned and White can hold it,
// 2 pinned and White cannot bring a piece to it.
uint8_t DoesLastBlackMovePinWhitePiece(TChessboard& position);
// A White pawn move gives check (pin rule applied; checks on the White king not examined).
bool CanWhitePawnCheckBlackKing(const TChessboard& position);
// Under SH_DONTLETFIGUREUNBLOCK: the last move ended on a square of the position's listed figures.
bool IsLastMoveOnUnblockFigure(const TChessboard& position);
// The square lies on the diagonal through both key squares (first in the low byte, second in the high byte).
bool IsOnKeyDiagonal(uint8_t square, uint16_t keySquares);

// ---- Line, pin and knight tests (line_tests.cpp) ------------------------------------------------------------
// Every White knight holds (is the only White piece aimed at) the square it needs to keep the Black king's
// approach covered; true without White knights.
bool AreWhiteKnightsNearBlackKing(const TChessboard& position);
// Walking along the square's rank toward the Black king's file: the first piece, when it is a Black piece other
// than the king pinned to its king off the king's rank; else 0.
uint8_t FindPinnedBlackPieceOnRank(const TChessboard& position, uint8_t square);
// White can clear the line between the two squares (ends not looked at): at most one obstacle, a Black piece
// that can be taken, the White king, an unpinned White piece or a White pawn with a move off the line.
bool CanLineBeOpened(const TChessboard& position, int fromFile, int fromRank, int toFile, int toRank);
// The Black piece (not a pawn, not a line piece of the same kind) that the White line piece on the square pins to
// the Black king, or 0.
uint8_t FindBlackPiecePinnedBy(const TChessboard& position, uint8_t square);
bool IsBlackPiecePinnedBy(const TChessboard& position, uint8_t square);
// The Black piece on (file, rank) has an orthogonal step onto a square without a Black piece that its pin allows.
bool CanBlackPieceStepOrthogonally(const TChessboard& position, int file, int rank);
// The same for a diagonal step.
bool CanBlackPieceStepDiagonally(const TChessboard& position, int file, int rank);
// The count squares in that direction from (file, rank) are on the board and empty (false for count 0).
bool IsDiagonalFreeUpRight(const uint8_t* board, int file, int rank, int count);
bool IsDiagonalFreeDownRight(const uint8_t* board, int file, int rank, int count);
bool IsDiagonalFreeUpLeft(const uint8_t* board, int file, int rank, int count);
bool IsDiagonalFreeDownLeft(const uint8_t* board, int file, int rank, int count);
// The last move's piece attacks a Black queen, or uncovered a White line piece onto it.
bool DoesLastMoveAttackBlackQueen(const TChessboard& position);

// ---- Pawn promotion races (pawn_promotion_races.cpp) ----------------------------------------------------------
// Black pawns on the 2nd to the (ranks + 1)-th rank.
uint8_t CountBlackPawnsOnLowRanks(const TChessboard& position, int ranks);
// The largest material gain of a Black pawn promoting at once (captured piece plus queen less pawn); 0 when none
// can promote safely.
uint8_t GetBlackPromotionGain(const TChessboard& position);
bool CanWhitePawnPromoteInTime(const TChessboard& position);
bool HasUnstoppableWhitePawn(const TChessboard& position, uint8_t* withinReach);

// ---- Black reply escape tests (black_reply_escapes.cpp) -----------------------------------------------------
// Black to move: 2 when every legal reply allows a mate in one or a forced mate by checks (a mated Black too),
// 1 with exactly one escaping reply (written to out), 0 otherwise (also on stalemate or a reply after which
// White cannot mate).
uint8_t DoAllBlackRepliesAllowMateInThree(TChessboard& position, TMove* out);
// The same, a reply after which White mates by checks within seven plies escaping neither.
uint8_t DoAllBlackRepliesAllowMateInThreeOrChecks(TChessboard& position, TMove* out);
// Black to move, not in check: White mates in one after Black's pass.
bool HasWhiteMateInOneAfterPass(TChessboard& position);
// The Black piece on the square has a move after which White has no mate in one (White to move: after White's
// pass, or in check after every evasion).
bool HasBlackPieceSafeMoveOnSquare(TChessboard& position, uint8_t square);
// Every legal Black reply is a rook or queen move onto a square no other Black piece guards (and next to the
// Black king, one at least two White pieces attack).
bool DoAllBlackRepliesHangHeavyPiece(TChessboard& position);
// Every legal Black reply is a king move that allows a mate in one or a rook or queen move White can take.
bool DoAllBlackRepliesLoseHeavyPieceOrMate(TChessboard& position);

// ---- Legality filters and small move tests (capture_tests_ext.cpp) -----------------------------------------
// Keep, in order, the legal moves of a pseudo-legal list of the side to move; returns the new count. Castling
// follows the castling test; under SH_SINGLEQUEENMATE White's king does not step off a fixed square of the pattern.
uint8_t FilterLegalBlackMoves(const TChessboard& position, TMove* moves, uint8_t count);
uint8_t FilterLegalWhiteMoves(const TChessboard& position, TMove* moves, uint8_t count);
// The cheaper filter: keeps the White moves that pass the pin rule (king moves, checks and en passant are not
// examined); FilterLegalWhiteMoves under SH_SINGLEQUEENMATE.
uint8_t FilterWhiteMovesByPins(const TChessboard& position, TMove* moves, uint8_t count);
// The pin-free move test: the piece on from may go to to without opening a line onto its own king.
inline bool IsWhiteMovePinFree(const TChessboard& position, uint8_t from, uint8_t to)
{
    return position.PassesWhitePinRule(from & 7, from >> 3, to & 7, to >> 3);
}
inline bool IsBlackMovePinFree(const TChessboard& position, uint8_t from, uint8_t to)
{
    return position.PassesBlackPinRule(from & 7, from >> 3, to & 7, to >> 3);
}
// Black to move: Black has at least one legal move (evasions when in check).
bool BlackHasLegalMove(TChessboard& position);
bool CanWhitePieceMoveLegally(const TChessboard& position, uint8_t square);
bool CanBlackPieceMoveLegally(const TChessboard& position, int file, int rank);
// The legal White moves onto the square (see the capture rules: a pawn promoting there gives a knight move).
uint8_t GenerateLegalWhiteCapturesOnSquare(const TChessboard& position, uint8_t target, TMove* moves);
bool CanWhitePieceMoveTo(const TChessboard& position, uint8_t from, uint8_t to);
uint8_t CountBlackPawnMovesFrom(const TChessboard& position, int file, int rank);
uint8_t CountBlackPawnMoves(const TChessboard& position);
bool DoesPieceAttackSquareThrough(TChessboard& position, uint8_t target, uint8_t pieceSquare, uint8_t emptiedSquare);
bool IsSafeCaptureWithPromotingPawn(const TChessboard& position, uint8_t square);
bool CanBlackCaptureLastMovedWhitePiece(const TChessboard& position);
// Check tests of one White piece; with Black to move (not in check) Black passes first.
bool CanWhitePieceCheckOrUncover(TChessboard& position, uint8_t square);
bool HasWhitePieceUnattackedCheck(TChessboard& position, uint8_t square);

// ---- Material and capture tests, static exchange tests (material_tests.cpp) --------------------------------
// The exchange rule: White wins the Black piece on the square (its cheapest unpinned attacker, only rooks under
// SH_SWEEPINGWHITEROOK, is worth less, or Black has no defender but the king and White two attackers or one out of
// the Black king's reach).
bool WinsByExchange(const TChessboard& position, uint8_t square);
bool IsBlackKingZoneDominated(TChessboard& position);
bool CanWhiteWinMaterialNearKing(TChessboard& position);
bool CanWhiteGainMaterialWithTest(TChessboard& position, int plies, int balance);
uint8_t CanBlackForceMaterialGain(TChessboard& position, uint8_t plies, int16_t threshold, int16_t balance,
                                  TMove* moves);
int8_t GetDiscoveredCheckerOfWhitePawnMove(const TChessboard& position, uint8_t from, uint8_t to);
bool CanWhiteCaptureOnSquare(TChessboard& position, int file, int rank);
bool CanBlackSavePieceOnSquare(TChessboard& position, int file, int rank);
bool HasMobileBlackMinorOrMajorPiece(TChessboard& position);
// out[0] flag, out[1] value of a White pawn's promotion threat (the pawn lifted for the test).
void EvaluateWhitePromotionThreat(TChessboard& position, uint8_t* out, int fromFile, int fromRank, int toFile,
                                  int toRank);
uint8_t GetWhiteImmediateCaptureValue(const TChessboard& position);
uint8_t FindBestCaptureTargetForWhitePiece(const TChessboard& position, uint8_t square);
bool CanWhiteWinPieceAfterMove(TChessboard& position, int file, int rank, uint8_t from, uint8_t to);
bool CanBlackCaptureWhiteOfficer(const TChessboard& position);
bool CanBlackCaptureWhiteOfficerExcept(const TChessboard& position, uint8_t square);
bool CanBlackCaptureWhiteOfficerAfterMove(TChessboard& position, uint8_t from, uint8_t to);
// Keeps, in order, the attacker entries whose square holds a White rook; lowers count accordingly.
void KeepWhiteRookSquares(const TChessboard& position, uint8_t* entries, uint8_t& count);

// ---- Pawn tests: stopping a White pawn, promotion races, pawn counts, one-colour tests (pawn_tests.cpp) -----
bool IsSquareCapturableAfterEveryWhiteMove(TChessboard& position, uint8_t square);
bool CanBlackCheckThenReachSquare(TChessboard& position, uint8_t square);
uint8_t CanBlackStopAdvancedPawn(TChessboard& position, uint8_t square);
bool CanBlackStopEveryPawnAdvance(TChessboard& position, uint8_t square);
// The Black piece on the square has a legal move (first form only), or another Black piece comes to control the
// square by CanBlackPieceReachSquare; pieces pinned immobile are skipped, a pawn that may still push on its
// king's file or take its pinner is not.
bool CanAnyBlackPieceReachSquare(TChessboard& position, int file, int rank);
bool CanOtherBlackPieceReachSquare(TChessboard& position, int file, int rank);
uint8_t GetFreePawnPromotionMoves(TChessboard& position, bool captures);
uint8_t GetPromotionMovesAfterKingCapture(TChessboard& position, uint8_t square);
bool IsWhitePromotionUnstoppable(TChessboard& position);
uint8_t CountBlackPawnsNearPromotion(const TChessboard& position, bool withThirdRank);
uint8_t CountWhitePawnsInBlackKingBox(const TChessboard& position, int reach);
bool HasMovableBlackPawn(const TChessboard& position);
bool CanBlackPawnMove(const TChessboard& position, uint8_t square);
bool CanBlackPawnCaptureFrom(const TChessboard& position, uint8_t square);
bool CanSomeBlackPawnCapture(const TChessboard& position);
bool IsMobileBlackPawnGuardedByListedPiece(const TChessboard& position);
bool AreKnightApproachSquaresCovered(const TChessboard& position);
bool AreBlackPawnsOffSquareColour(const TChessboard& position, int colour);
uint8_t CanBlackBishopBeIgnored(const TChessboard& position, uint8_t square);
// The squares next to the king square that a knight on knightSquare attacks (at most two), written as
// (file, rank) pairs; returns the count.
uint8_t GetKnightApproachSquares(uint8_t knightSquare, uint8_t kingSquare, uint8_t* pairs);

// ---- Pawn races (pawn_race_tests.cpp) ----------------------------------------------------------------------
// A White pawn on the 7th rank (square given) promotes unstopped.
bool IsWhitePawnPromotable(const TChessboard& position, uint8_t square);
bool HasPromotableWhitePawn(const TChessboard& position);
// A Black pawn on the 2nd rank (square given) promotes unstopped; the first such pawn, or 255.
bool IsBlackPawnPromotable(const TChessboard& position, uint8_t square);
uint8_t FindPromotableBlackPawn(const TChessboard& position);
// Moving the White king to the square would let a Black pawn on the 2nd or 3rd rank run (king moved and
// put back).
bool CanBlackPawnRunWithWhiteKingOn(TChessboard& position, uint8_t square);
// Black pawns in front of a White pawn on (file, rank), or able to meet it from a neighbouring file.
uint8_t CountBlackPawnsAhead(const TChessboard& position, int file, int rank);
// A Black pawn on the file or a neighbouring file above the rank (false: a passed pawn).
bool HasBlackPawnAhead(const TChessboard& position, int file, int rank);
bool IsBlackKingEscortingPawn(const TChessboard& position);

// ---- Tracked and blocked Black pieces (tracked_pieces.cpp) -------------------------------------------------
uint8_t CountBlockedTrackedBlackQueens(const TChessboard& position);
uint8_t CountBlockedTrackedBlackRooks(const TChessboard& position);
uint8_t CountBlockedTrackedBlackBishops(const TChessboard& position);
uint8_t CountBlockedTrackedBlackKnights(const TChessboard& position);
uint8_t CountTrackedBlackHeavyPieces(const TChessboard& position);
bool DidPromotedBlackPieceMove(const TChessboard& position);
bool DidBlackMinorPieceBreakOut(const TChessboard& position);
bool AreKnightJumpsOnBlackPiecesOrKing(const TChessboard& position, int file, int rank, bool kingCounts);
// The diagonal / orthogonal neighbours of the square on the board without a piece of the square's own colour.
uint8_t CountDiagonalExits(const TChessboard& position, uint8_t square);
uint8_t CountOrthogonalExits(const TChessboard& position, uint8_t square);

// ---- Promotion tests: move adders, battery moves, safe promotions (promotion_tests.cpp) --------------------
uint8_t AddWhitePromotionMoves(TChessboard& position, uint8_t count, TMove* moves);
uint8_t AddWhiteSixthRankPawnMoves(TChessboard& position, uint8_t count, TMove* moves);
uint8_t AddForcingWhiteEvasions(TChessboard& position, uint8_t count, TMove* moves);
bool IsSafeCheckingPromotion(TChessboard& position, int fromFile, int fromRank, int toFile, int toRank);
uint8_t AddBatteryRearPieceMoves(const TChessboard& position, uint8_t count, TMove* moves);
bool IsSoleGuardOfBlackPromotion(TChessboard& position, uint8_t square);
bool HasBlackExactlyOneLegalMove(TChessboard& position);
bool HasSafeImmediatePromotion(TChessboard& position);
bool HasSafeWhitePromotionOrPromotedQueen(TChessboard& position);
bool HasSafeWhitePromotionOrNewQueen(TChessboard& position);
bool HasSafeWhitePromotion(TChessboard& position);
bool CanWhiteForcePromotionWithoutPieceAt(TChessboard& position, uint8_t square);
bool CanWhiteCaptureAndForcePromotion(TChessboard& position, uint8_t square);
bool DoAllBlackMovesAllowSafePromotion(TChessboard& position);
bool CanWhiteForcePromotion(TChessboard& position);

// ---- King routes (king_routes.cpp) -------------------------------------------------------------------------
// A king's walk from a square to a target over squares the other side does not attack (the moving king lifted),
// nearest neighbours first, never stepping next to the route's own squares before the current one. The route
// (64 bytes, route[0] = start) gets the square of depth d at index d and the target after the last square next
// to it. Attack cache: 64 bytes, 255 untested, 0 safe, else unsafe (preset non-zero squares are never entered);
// memo: 64 bytes preset to -1, shared across one search. A stop reaching the thread answers "no route".
// Orders the list by king distance to the square, then by the sum of the file and rank differences, then as
// listed; duplicates are dropped.
void SortSquareListByDistance(TSquareList& list, uint8_t target);
// Black king steps from `from` to the last route square (next to the target, or the target itself), -1 when none;
// routeOut (may be null) gets the start and the route squares up to that last one.
int8_t FindBlackKingRoute(TChessboard& position, uint8_t from, uint8_t target, uint8_t* routeOut);
int8_t FindBlackKingRouteStep(TChessboard& position, int depth, uint8_t* route, uint8_t from, uint8_t target,
                              uint8_t* cache, int8_t* memo);
// The White king's route exists; the memo form answers at once from a square already known to lead there.
bool FindWhiteKingRoute(TChessboard& position, int depth, uint8_t* route, uint8_t from, uint8_t target,
                        uint8_t* cache, int8_t* memo);
bool FindWhiteKingRouteMemo(TChessboard& position, int depth, uint8_t* route, uint8_t from, uint8_t target,
                            uint8_t* cache, int8_t* memo);

// ---- Moves relative to one square (square_moves.cpp) ---------------------------------------------------------
// The legal White moves onto the square (castling aside): knights, the queen, bishops, rooks, pawns (push, double
// push, en passant or captures from the left then the right; promotions queen, rook, bishop, knight), the king.
// `out` holds room for every White move. Returns the count.
uint8_t ListLegalWhiteMoversToSquare(const TChessboard& position, uint8_t square, TMove* out);
// The Black move gives up Black's only guard of the promotion square of the White pawn on the 7th rank (the pawn
// counted as gone): no other Black piece, nor the Black king unopposed, guards it, and the moving piece no longer
// sees it from its new square.
bool DoesBlackMoveReleasePromotionSquare(const TChessboard& position, TMove move, uint8_t pawnSquare);

// ---- Capture and line tests of the node filter (capture_line_tests.cpp) -------------------------------------
// Black, to move, is not in check and has no legal move.
bool IsBlackStalemated(const TChessboard& position);
// Every legal White move onto the square stalemates Black (true also when there is none).
bool DoAllWhiteMovesToSquareStalemate(TChessboard& position, uint8_t square);
// The squares strictly between two squares of one file or rank hold only rooks and queens, at most one of them of
// the colour opposite to the piece on the first square; false when the squares share neither file nor rank.
bool IsLineHeldByRooksAndQueens(const TChessboard& position, int file1, int rank1, int file2, int rank2);
// The empty 8th-rank square has a White pawn below it, no other White piece can take on it, and exactly one Black
// piece (king included, x-rays counted) attacks it with the pawn gone.
bool IsPromotionSquareHeldByOneBlackPiece(const TChessboard& position, uint8_t square);
// Drops the moves from `from` that end within one square of `square`, keeping the order; returns the new count.
int RemoveMovesNextToSquare(TMove* moves, int count, uint8_t from, uint8_t square);
// A White rook (bishop) on `from` gets to the square: it is there, its line there can be opened, or (oneMove
// false) it gets there in two moves over empty squares through a turning square Black does not attack.
bool CanWhiteRookReachSquareInTwo(const TChessboard& position, uint8_t from, int file, int rank, bool oneMove);
bool CanWhiteBishopReachSquareInTwo(const TChessboard& position, uint8_t from, int file, int rank, bool oneMove);
// A quick legality test of a White move by geometry: a free way, a king not stepping onto an attacked square, a
// piece not leaving the line of a pin to its king. Not for castling or en passant.
bool IsWhiteMoveQuickLegal(const TChessboard& position, TMove move);
// Black can win a White bishop, rook, queen or knight at once (in check from elsewhere, only with the king).
bool IsWhiteOfficerCapturable(const TChessboard& position);
// Black, to move with an odd number of plies, takes the White piece on the square within them whatever White does
// (the piece followed when it moves): at the last ply the king unopposed or a legal capture out of check.
bool CanBlackCatchWhitePiece(TChessboard& position, uint8_t square, int plies);
// File helpers below a square: every square empty; some square attacked by White with the square's piece lifted;
// the rank of the first pawn below (0 when none), passedPiece set when another piece stood on the way.
bool IsFileEmptyBelow(const uint8_t* board, uint8_t square);
bool IsFileBelowAttackedByWhite(const TChessboard& position, uint8_t square);
int FindPawnBelowOnFile(const uint8_t* board, int file, int rank, bool& passedPiece);
// A Black pawn on the file (3rd to 7th rank) stands on an occupied square with no White piece beside that square.
bool IsBlackPawnBlockedOnFile(const uint8_t* board, int file);
// A White pawn other than the one on the square, from the square's rank upward, can push onto a square Black does
// not attack or take an undefended Black piece.
bool HasOtherWhitePawnSafeMove(const TChessboard& position, uint8_t square);
// In the column of Black pawns directly above the square, one stands next to a Black bishop or queen (diagonally),
// a Black rook or queen (straight) or a knight's jump from a Black knight.
bool IsBlackPawnColumnDefended(const uint8_t* board, uint8_t square);
// The Black pawns that Black does not defend, split by a walk down their files: blocked (a piece in the way, a White
// pawn beside the way, or a square White can take on) or free to run.
void ClassifyUndefendedBlackPawns(const TChessboard& position, TSquareList& blocked, TSquareList& free);
// Black has only pawns, the others immobile, and whichever of the listed White pieces stands on the square below
// the pawn on (file, rank), the Black king has no flight square. The position is not changed.
bool IsBlackKingBoxedAfterPawnBlock(const TChessboard& position, int file, int rank, const uint8_t* whiteSquares,
                                    int count);

// ---- King march and the heuristics set-up tests (king_march.cpp) -------------------------------------------
bool DetectWhiteKingMarch(TChessboard& position, bool requireUnblockHeuristic);
bool DetectWhiteKingMarchAfterForcingMoves(TChessboard& position, int depth);
// Fills the search context's king-march exclusion squares from the king-march lines after White's pass, when at
// least 17 plies are left, White has a queen and is not in check, and the Black king then has exactly one legal
// move; otherwise they are left empty (king_march_squares.cpp; the tree walk is in move_tree.h).
void CollectKingMarchSquares(TChessboard& position);
bool IsWhiteDiagonalPieceOnBlackKingDiagonal(const TChessboard& position);
uint8_t RemoveWhiteQueen(TChessboard& position);
uint8_t CountWhiteAttackedNeighbours(const TChessboard& position, int file, int rank);
bool PinsImmobileBlackPiece(const TChessboard& position, uint8_t square);
bool IsSweepingWhiteRookPosition(TChessboard& position);
bool IsSweepingRookPreferred(const TChessboard& position);
uint8_t IsBishopsAgainstRookPawnsEnding(const TChessboard& position);
uint8_t GetKingNearCornerDistance(const TChessboard& position);
bool IsBlackKingHemmedNextToEdge(const TChessboard& position);
uint8_t IsQueenAgainstRookEnding(const TChessboard& position);
uint8_t CountUnblockedWhitePawns(const TChessboard& position);
// Black pieces other than pawns (king included) with a safe move, counting up to 2 (black_mobility.cpp); the
// officers with a safe move, all counted (a figure kept shut in under SH_DONTLETFIGUREUNBLOCK is skipped).
uint8_t CountBlackPiecesWithSafeMove(TChessboard& position);
uint8_t CountBlackOfficersWithSafeMove(TChessboard& position);

// ---- Small tests of the special heuristics, the cut test and the node filter (position_tests.cpp) ----------
// IsSquareAttackedByWhite, except that a White line piece also attacks through White pieces other than pawns.
bool IsSquareAttackedByWhiteXRay(const TChessboard& position, int file, int rank);
// One of the first count squares (those below 64) holds a piece worth less than value (empty square: 0).
bool HasPieceValuedBelow(const TChessboard& position, int count, const uint8_t* squares, int value);
// A Black queen on the square with fewer than 3 moves.
bool IsBlackQueenNearlyTrapped(const TChessboard& position, uint8_t square);
// The square of the only Black attacker of the square when it is a Black pawn that Black does not defend; else 0.
uint8_t GetLoneUndefendedBlackPawnAttacker(const TChessboard& position, uint8_t square);
// A piece of the context's third key-square list, followed to its square now, stands within one file of the
// square with a free path to the 8th rank and no Black pawn beside that path.
bool HasTrackedPieceFreePathToLastRank(const TChessboard& position, uint8_t square);
// White is in a direct single check by the piece that has just moved and can take it.
bool CanWhiteCaptureCheckingPiece(const TChessboard& position);
// Appends the pinned White rooks, bishops and knights (never queens or pawns).
void ListPinnedWhiteOfficers(const TChessboard& position, TSquareList& out);
// The Black piece on the square cannot leave its pin line to the Black king.
bool IsPinnedImmobileToBlackKing(const TChessboard& position, int file, int rank);
// After Black took on its last move's square a White piece that was pinned there: White cannot answer.
bool IsCaptureOfPinnedWhitePieceUnanswered(const TChessboard& position);

// ---- Legality, mobility and reply tests (reply_tests.cpp) --------------------------------------------------
// Geometric test of a stored move for the piece on its from square (castling rights are not examined).
bool IsMoveValidForPiece(const TChessboard& position, const TMove& move);
// The Black king, lifted, has more than count flight squares.
bool HasBlackKingMoreFlightsThan(TChessboard& position, int count);
// The Black piece on the square has a move, pins and check ignored.
bool CanBlackPieceMove(const TChessboard& position, int file, int rank);
// Every legal Black move (a pass included under a square-colour restriction; the evasions in check).
uint8_t GenerateLegalBlackMoves(const TChessboard& position, TMove* moves);
// White's moves piece by piece from *cursor on: the next piece's moves (count set, cursor moved on, true), or
// White's evasions added to the count when in check (false), or false when the board is exhausted.
bool GenerateNextWhitePieceMoves(const TChessboard& position, TMove* moves, uint8_t* count, uint8_t* cursor);
// White to move: a legal White move onto the square after which every Black reply allows a mate in one.
bool HasMateInTwoByMoveToSquare(TChessboard& position, uint8_t square);
// White to move / Black to move: White keeps the Black king on the edge by checks within depth.
bool CanKeepBlackKingOnEdge(TChessboard& position, int depth, bool kingsTwoApart);
bool CanBlackKeepOffEdge(TChessboard& position, int depth, bool kingsTwoApart);
// The first Black piece on the long diagonal of the square (a1-h8 when file = rank, else h1-a8), or 255.
uint8_t FindFirstBlackPieceOnLongDiagonal(const uint8_t* board, uint8_t square);

// ---- Queen triangle (queen_triangle.cpp; the record: queen_triangle.h) -------------------------------------
// With the White queen put on t (and put back): some neighbour of the Black king holds no Black piece and
// is not attacked by White. 0 or 1.
uint8_t DoesQueenSquareLeaveBlackKingFlight(TChessboard& position, uint8_t t);
// Fills the triangle squares around the queen on queenSquare.
TZugzwangTriangle& GetQueenTriangleSquares(TChessboard& position, TZugzwangTriangle& out, uint8_t queenSquare);
// The board equals the record's stored board up to the queen among its queen squares, the Black rook among
// its rook squares and Black pawns (one White queen and a Black rook required).
bool MatchesStoredBoardExceptQueenAndRook(const TChessboard& position, const TZugzwangTriangle& record);

// ---- Geometry on the bare board (king_surroundings.cpp) ----------------------------------------------------
// Walking from (file, rank) exclusive in the direction, the first piece met is a Black rook or queen / a Black
// bishop or queen; false when the edge comes first.
bool IsBlackRookOrQueenOnRay(const uint8_t* board, int file, int rank, int fileStep, int rankStep);
bool IsBlackBishopOrQueenOnRay(const uint8_t* board, int file, int rank, int fileStep, int rankStep);
// A file or rank index (0..7) moved one step off the edge: 1..6.
uint8_t ClampToInnerLine(int index);
// The square lies on a1-h8 or h1-a8.
bool IsOnMainDiagonal(uint8_t square);
// x strictly between x1 and x2 and y strictly between y1 and y2 (either order).
bool IsStrictlyBetweenOnBothAxes(int8_t x, int8_t y, int8_t x1, int8_t y1, int8_t x2, int8_t y2);

// ---- Black bishop reach and White rook confinement (bishop_reach.cpp) --------------------------------------
// Bishop moves from the frontier's squares (distance 0 in the caller's map, every other entry -1) to each square
// a Black bishop reaches over squares where White cannot win it: a square where it would be lost gets its
// distance but is not expanded; Black pieces other than on `start` block, the White king's square does not.
// `start` (the bishop's own square) is always expanded and is treated as empty for the safety tests. The
// frontier is left empty; returns 0. The first form asks whether the White king or another White piece can
// take on the square, the second whether White wins the bishop after it moves there from `start`.
uint8_t FillBlackBishopDistances(TChessboard& position, int8_t* distances, TSquareList64& frontier, uint8_t start);
uint8_t FillBlackBishopDistancesSafe(TChessboard& position, int8_t* distances, TSquareList64& frontier,
                                     uint8_t start);
// White rooks on or beside the Black king's file or rank that bear on its line (the first White minor piece and
// the first Black minor piece counted as absent on the way), that no Black piece other than the king attacks and
// that White defends when they stand next to the king.
uint8_t CountRooksConfiningBlackKing(const TChessboard& position);

// ---- The White king's flights, rays and White pieces near the Black king (king_flights.cpp) ---------------
// Neighbours of the White king without a White piece that Black does not attack, the king left on its square
// (a line piece checking it does not cover the square behind it).
uint8_t CountWhiteKingFlightSquaresKingOnBoard(const TChessboard& position);
bool HasWhiteKingFlightSquareKingOnBoard(const TChessboard& position);
// The square of the first piece met from (file, rank) exclusive in the direction when it is a White bishop or
// queen; 255 otherwise or at the edge.
uint8_t FindWhiteBishopOrQueenOnRay(const TChessboard& position, int file, int rank, int fileStep, int rankStep);
// The White piece on the square stands near enough to the Black king to take part in a mating net (by kind: a
// pawn below the king within two files and ranks, a knight within three, a line piece whose line comes within
// one square of the king); false for a king or an empty square.
bool IsWhitePieceCloseToBlackKing(const TChessboard& position, int file, int rank);

// ---- Black piece reach (black_reach.cpp) -------------------------------------------------------------------
// The Black piece on `from` comes, with one move, to stand on or attack the target, or opens a Black line piece
// behind it onto the target by stepping off the line. Rules by kind: the king through a safe common neighbour or
// castling, a pawn by pushes, captures and promotions, line pieces along open lines (a rook also by one capture
// on its line or round a corner), a knight by a jump; every move pin-free.
bool CanBlackPieceReachSquare(const TChessboard& position, uint8_t from, uint8_t target);

// ---- Pawn capture and pin tests (pawn_capture_tests.cpp) ---------------------------------------------------
// The White pawn that can take on the square, pin-free (the target's content not looked at): its square, 64 when
// both can, 255 when none can or the square is on the 1st or 2nd rank.
uint8_t FindWhitePawnCapturingOn(const TChessboard& position, int file, int rank);
// A Black piece standing on the square would be pinned to the Black king (whatever the square holds now).
bool IsPinnedToBlackKingAt(const TChessboard& position, uint8_t square);
// A White bishop first on a diagonal from the square can go there pin-free.
bool CanWhiteBishopMoveTo(const TChessboard& position, int file, int rank);
// White pawns with a pin-free push or capture of a Black piece other than the king.
uint8_t CountMovableWhitePawns(const TChessboard& position);
// The squares of the square's file below it are empty and not attacked by White (true on the 1st rank).
bool IsFileBelowEmptyAndUnguarded(const TChessboard& position, uint8_t square);

// ---- Capture tests on White pieces (white_piece_capture_tests.cpp) -----------------------------------------
// After the White move, played in place (castling moves the rook, en passant removes the pawn, the check on the
// Black king is found anew) and undone before returning: Black can take on the square.
bool CanBlackCaptureAfterWhiteMove(TChessboard& position, uint8_t square, TMove move);
// The piece that has just moved stands within king distance 3 of the Black king and Black cannot take it; false
// after a pass.
bool IsMovedWhitePieceSafeNearBlackKing(const TChessboard& position);

// ---- Check availability (check_availability.cpp) -----------------------------------------------------------
// White has a check after which Black cannot take the checking piece / a legal check onto a square Black does
// not attack. Asked with Black to move, the answer is for the position after Black's pass (false when Black is in
// check). Trial moves go into the next slot of the position's stack.
bool HasWhiteUncapturableCheck(TChessboard& position);
// HasWhiteUncapturableCheck, except that with White to move a check that repeats an earlier position of the line
// (reversible moves only, same side to move, Black's castling state unchanged) does not count.
bool HasWhiteUncapturableCheckAnySide(TChessboard& position);
bool HasWhiteSafeCheck(TChessboard& position);
// Black has a check that White cannot answer by taking the checker (a protected checker next to the White king
// counts); asked with White to move: true (1) when White is in check, else the answer after White's pass.
bool CanBlackGiveDangerousCheck(TChessboard& position);
int8_t CountBlackDangerousChecks(TChessboard& position);

// ---- Material-specific ending patterns of the node filter (ending_patterns.cpp) ----------------------------
// The first Black pawn below the 5th rank (from a1 upward) that is not pinned and can push, or take a White pawn
// onto a square White does not guard, where no White king or pawn on a lower rank within one file supports the
// square; 255 when none.
uint8_t FindMobileLowBlackPawn(const TChessboard& position);
// Neither king in check, the Black king on the edge near a corner, two White rooks and one White minor piece
// against one Black minor piece, and a White rook confining the Black king.
bool TestTwoRooksAgainstMinorInCorner(const TChessboard& position);
// The back rank (0 or 7) / edge file (0 or 7) on which a White rook near the Black king's rank / file checks, or the
// rank / file of a Black minor piece standing on the king's; 255 when none. A rook that gets there by a new move is
// written to rookSquare; the rook already in rookSquare is not moved again.
uint8_t FindRookBackRankCheck(const TChessboard& position, uint8_t& rookSquare);
uint8_t FindRookEdgeFileCheck(const TChessboard& position, uint8_t& rookSquare);
// White's first bishop: a point for standing on or reaching the file in one move, one for the rank; else White's
// first knight: a point for standing within two files, one for two ranks.
uint8_t RateWhiteMinorPieceReach(const TChessboard& position, int file, int rank);
// White's last two moves took two rooks to the other corners of the rectangle of their starting squares:
// the earlier destination * 256 + the later one; else 0.
uint16_t DetectRookPairTransposition(const TChessboard& position);
// Without White queens and rooks and Black rooks and queens: every White pawn blocked, White minor pieces shut in,
// Black minor pieces hemmed by their own pieces, the Black king held to one boxed-in flight, and the White king
// free to move.
bool IsMutualBlockadePosition(const TChessboard& position);
// White's lone queen (piece squares valid) against Black pawns that cannot run: no mobile Black officer, and the
// lowest Black pawn of each file blocked, or far from the queen's and the White king's files.
bool AreBlackPawnsIsolatedAndSlow(TChessboard& position);
// Black has only pawns against a small White force: 1 when the Black king has room and a low Black pawn can move,
// 255 (unclear) when White also has a running pawn, else 0.
uint8_t RateBlackPawnsOnlyEnding(const TChessboard& position);
// Black's last officer can be taken safely, leaving a pawn ending that RateBlackPawnsOnlyEnding rates 1.
bool CanWhiteTakeLastBlackOfficer(TChessboard& position);
// The file midway between the last two 1st- or 2nd-rank Black pawns of the list, four files apart, that a lone
// White rook on the 1st rank can hold; 0 when the pattern does not fit.
uint8_t FindRookFileBetweenPromotingPawns(const TChessboard& position, const TSquareList& pawns);
// A lone White rook on the 1st rank with one White pawn against Black pawns split over non-adjacent files, at
// least two of them on the 2nd rank, the rook neither attacked by a pawn nor next to the Black king.
bool IsRookVersusSplitPawns(const TChessboard& position);
// Under SH_DONTLETFIGUREUNBLOCK: the listed moved Black piece of the highest material value (the first on ties),
// 255 when none.
uint8_t FindMostValuableMovedBlackPiece(const TChessboard& position);
// A Black bishop (Black having a rook or queen) on the edge with pawns on all its diagonal neighbours: 1, or 2 on the
// 1st rank with the White king on it and a Black pawn on the 2nd rank between the bishop and the board's edge on the
// king's side; a Black rook hemmed by immobile Black pawns or bishops that Black covers: 1; else 0.
uint8_t IsBlackPieceEntombed(const TChessboard& position, uint8_t square);
// After White's move, White wins Black's only officer by a capture that Black cannot answer.
bool CanWhiteWinBlackOfficerAfterMove(TChessboard& position, TMove move);
// The position after a White move: a White pawn whose path to the 8th rank was closed in the parent only by the
// moved piece's destination now runs (the moved pawn itself only with a clean path from there).
bool DidLastMoveFreeWhitePawn(const TChessboard& position);
// White's first rook on the 1st rank against doubled Black pawns on the 2nd and 3rd or 4th ranks: the files of the
// doubled pair (a) and of the next Black pawn not blocked by a White pawn (b), written to out when given.
bool FindDoubledPawnRookPattern(const TChessboard& position, uint8_t* out);

// ---- Attack, capture, route and reach predicates, continued (figure_unblocking.cpp, white_piece_moves.cpp,
// trapped_black_pieces.cpp, square_captures.cpp, square_moves_onto.cpp, king_zone_counts.cpp,
// root_move_ordering.cpp) ----------------------------------------------------------------------------------
// How far the Black move from -> to frees one of the SH_DONTLETFIGUREUNBLOCK figures (listed in the search state,
// their present squares in the position's moved-figure list): 0 not at all, 1 by one square, 2 fully.
uint8_t RateFigureUnblocking(const TChessboard& position, uint8_t from, uint8_t to);
// The White piece on the square has a move that keeps its king safe from a pin (a king: a neighbour Black does
// not attack); checks against White are not looked at.
bool HasWhitePieceUnpinnedMove(const TChessboard& position, uint8_t square);
// The White piece on the square (not the king) has a pin-free move after which Black does not win it by a static
// exchange estimate.
bool HasWhitePieceSafeMoveByExchange(TChessboard& position, uint8_t square);

// Shut-in Black officers. `attackers` collects the White pieces that make squares unsafe; a test that answers
// that the piece is free leaves it as it was. `escapes` counts the safe squares the rook and bishop walks found.
// The least valuable usable entry of an attacker list for a capture on `square`: 255 when none.
uint8_t LeastValuableListedPieceSquare(const TChessboard& position, int count, const uint8_t* entries, uint8_t square);
// A Black piece from (pieceFile, pieceRank) can stand on (x, y): White does not win it there. singleAttacker is
// set to 1 when exactly one White piece attacks the square (0 for a pawn attacker).
bool IsSquareSafeForBlackPiece(const TChessboard& position, int x, int y, int pieceFile, int pieceRank,
                               uint8_t& singleAttacker, TSquareList& attackers);
// From (x, y), along the rank and file / the diagonals: a White piece worth taking (flag 0 rook or queen, flag 1
// any officer) or a safe square; the diagonal form also counts three squares each attacked by one White piece.
bool CanBlackPieceEscapeAlongLines(const TChessboard& position, int x, int y, int pieceFile, int pieceRank, int flag,
                                   TSquareList& attackers);
bool CanBlackPieceEscapeAlongDiagonals(const TChessboard& position, int x, int y, int pieceFile, int pieceRank,
                                       int flag, TSquareList& attackers);
bool IsBlackQueenBlocked(const TChessboard& position, int file, int rank, TSquareList& visited, TSquareList& attackers);
bool IsBlackRookBlocked(const TChessboard& position, int file, int rank, int8_t& escapes, TSquareList& attackers);
bool IsBlackBishopBlocked(const TChessboard& position, int file, int rank, int8_t& escapes, TSquareList& attackers,
                          int flag);
bool IsBlackQueenBoxedIn(const TChessboard& position, int file, int rank, TSquareList& visited,
                         TSquareList& attackers, bool kingBlocks, bool deep);
bool IsBlackRookBoxedIn(const TChessboard& position, int file, int rank, int8_t& escapes, TSquareList& attackers,
                        bool kingBlocks, bool deep);
bool IsBlackBishopBoxedIn(const TChessboard& position, int file, int rank, int8_t& escapes, TSquareList& attackers,
                          bool kingBlocks, bool pawnFree, bool deep, int flag);
// The Black officer on the square is shut in by its neighbours (with `kingBlocks` the Black king blocks too) and,
// with `deep`, by the walk over its lines.
bool IsBlackPieceBoxedIn(const TChessboard& position, uint8_t square, bool kingBlocks, bool deep);
// The Black piece on the square has a pin-free first step (a king: a flight square).
bool HasBlackPieceLegalStep(const TChessboard& position, uint8_t square);
// A Black piece next to the officer on one of its lines (a knight: on a jump square) can step aside.
bool CanBlackPieceBeFreedByNeighbour(const TChessboard& position, uint8_t square);

// Captures onto a square. The White piece that has just moved can be won by Black (a king attacker counts only
// when no other White piece guards the square; a capture that won more than the piece is never en prise).
bool IsLastMovedWhitePieceEnPrise(const TChessboard& position);
// The empty square just vacated opens a White line piece (not pinned across it; only rooks under
// SH_SWEEPINGWHITEROOK) onto a Black officer beyond that White wins: the piece is worth more than the line piece,
// or undefended and not next to its king. Pairs (target square, line piece square), one per line piece; count.
uint8_t ListBlackPiecesWonThroughVacatedSquare(const TChessboard& position, uint8_t square, uint8_t* targets,
                                               uint8_t* attackers);
// The White en-passant capture uncovers a check on the Black king (asked only for en-passant captures).
bool IsDiscoveredCheckByWhitePawnMove(const TChessboard& position, const TMove& move);
// White pieces (the king and en-passant capturers included) that take on the square without being retaken by a
// Black piece other than the king, landing away from the Black king; a capture that uncovers a check counts only
// next to the Black king on a square White does not cover. White in check from elsewhere: only the king. The list
// form writes the capturer squares (room for 20) and returns their count; the first-hit form writes out[0].
uint8_t ListSafeWhiteCapturesOfSquare(TChessboard& position, int file, int rank, uint8_t* out);
bool HasSafeWhiteCaptureOfSquare(TChessboard& position, int file, int rank, uint8_t* out);
// White to move: the White queen on the square has a legal check next to the Black king onto a square another
// White piece guards and no Black piece other than the king can take.
bool HasWhiteSafeContactCheck(TChessboard& position, uint8_t queenSquare);

// Moves onto a square (the move array must hold every move that can come, 24 will do). White's pseudo-legal moves
// that end on the square: pawn captures (four promotions on the 8th rank), en passant of a pawn that has just made
// its double step there (ending behind it), knights, the first bishop or queen and rook or queen on each line,
// the king next to it; the second form finds the pieces from the White piece-square fields (the same moves in
// another order).
uint8_t GenerateWhiteMovesToSquare(const TChessboard& position, TMove* moves, uint8_t square);
uint8_t GenerateWhiteMovesToSquareByPieceList(const TChessboard& position, TMove* moves, uint8_t square);
// Black's pseudo-legal moves onto the square (pushes onto an empty one, captures of a White piece, en passant,
// the king last); in check only those that can answer it, in double check the king alone.
uint8_t GenerateBlackMovesToSquare(const TChessboard& position, uint8_t square, TMove* moves);
// The pin-free captures onto the square by pieces other than the king (a promoting pawn once, as a knight); none
// when the side is in check from another square.
uint8_t GenerateLegalBlackNonKingCapturesOnSquare(const TChessboard& position, uint8_t square, TMove* moves);
uint8_t GenerateLegalWhiteNonKingCapturesOnSquare(const TChessboard& position, uint8_t square, TMove* moves);
// A Black knight / bishop / rook / queen (a queen counts only for the queen test) takes on the square pin-free.
bool CanBlackKnightCaptureOn(const TChessboard& position, int file, int rank);
bool CanBlackBishopCaptureOn(const TChessboard& position, int file, int rank);
bool CanBlackRookCaptureOn(const TChessboard& position, int file, int rank);
bool CanBlackQueenCaptureOn(const TChessboard& position, int file, int rank);
// The White pawn's pin-free move lands where no Black piece but the king can take it, and the king only when
// White does not guard the square; the second form also needs the square on a clear line to the Black king.
bool CanWhitePawnMoveSafely(TChessboard& position, int pawnFile, int pawnRank, int toFile, int toRank);
bool CanWhitePawnMoveSafelyOntoKingLine(TChessboard& position, int pawnFile, int pawnRank, int toFile, int toRank);

// The Black king's zone: the squares next to it. The White pieces (pawns included) that control a zone square
// legally, the White king first when within two squares of the Black king; the list is emptied first (an inner
// one without a list). The counts leave pawns out, the second one the king too. The Black pieces other than the
// king that cover the zone (officers only in the second form) are appended to the caller's list; its count.
uint8_t ListWhitePiecesControllingBlackKingZoneWithKing(const TChessboard& position, TSquareList* list);
uint8_t CountWhitePiecesControllingBlackKingZoneWithKing(const TChessboard& position);
uint8_t CountWhitePiecesControllingBlackKingZone(const TChessboard& position);
// The pieces of CountWhitePiecesControllingBlackKingZone appended to the caller's list; the list's count.
uint8_t ListWhitePiecesControllingBlackKingZone(const TChessboard& position, TSquareList& list);
uint8_t ListBlackPiecesCoveringBlackKingZone(const TChessboard& position, TSquareList& list);
uint8_t ListBlackOfficersCoveringBlackKingZone(const TChessboard& position, TSquareList& list);
// White pieces other than pawns (the king included) within king distance 1, 2 and 3 of the Black king; Black
// officers within 2; White pawns on the files two either side and from two ranks below to one above it (2nd to
// 7th rank only).
uint8_t CountWhitePiecesAroundBlackKing(const TChessboard& position);
uint8_t CountWhitePiecesNearBlackKing(const TChessboard& position);
uint8_t CountWhitePiecesNearBlackKingWide(const TChessboard& position);
uint8_t CountBlackOfficersNearBlackKing(const TChessboard& position);
uint8_t CountWhitePawnsNearBlackKing(const TChessboard& position);
// Black pawns on the 1st and 2nd ranks; the highest square holding a White pawn (255 none).
uint8_t CountBlackPawnsOnSecondRank(const TChessboard& position);
uint8_t FindLastWhitePawnSquare(const TChessboard& position);

// The root ordering and the quicker refutation probe. Black can take the White piece on the square: the king an
// unguarded piece next to it, another Black piece legally, or a pawn that has just made its double step en
// passant; in check from elsewhere only the king.
bool CanBlackCaptureOnSquare(const TChessboard& position, int file, int rank);
// Scores each White move by a one-ply look-ahead into its score byte (check -8, threat of mate in one -4, a queen
// promotion Black cannot take -4 more, an officer Black can take +2, a Black pawn promoting with gain +4; a
// refused move 127) and sorts ascending; returns the number of legal moves.
uint8_t OrderRootWhiteMoves(TChessboard& position, uint8_t count, TMove* moves);
// The probe's depth for the position after a Black reply (0: the probe is not run there).
uint16_t GetQuickerRefutationDepth(TChessboard& position);
// Verdict for the position after a Black reply: 0 nothing found, 1 doubtful, 2 the reply refutes, 3 stop.
uint8_t ProbeQuickerRefutation(TChessboard& position);
// The quicker analysis at depths first, first + 2, ... up to last; with mateInOneTest a mate in one answers 0.
uint8_t RunQuickerRefutationLoop(TChessboard& position, uint16_t first, uint16_t last, bool mateInOneTest);

// ---- Single-queen mating pattern (single_queen.cpp; IsLineRepetition in check_availability.cpp) -------------
// The position repeats an earlier one of its line: walking back two plies at a time over reversible moves, the
// first earlier equal board (four plies back or more, Black's castling state alike) with the same side to move,
// between 1 and the root's plies left.
bool IsLineRepetition(const TChessboard& position);
// Order of the target squares: corners last, then nearer the edge later; qsort-style answer.
int CompareSquaresByEdgeDistance(uint8_t a, uint8_t b);
// The Black king standing on the square would be mated by the queen alone: the square and its pattern of open
// and closed neighbours (open: no Black piece but the king, attacked by nothing White but the unpinned queen)
// leave the king one way out, and a square from which the queen closes it is free of Black pieces' attacks.
bool IsSingleQueenMateTarget(const TChessboard& position, int file, int rank);
// Up to four target squares packed one a byte (target k is byte k; the first 0xFF byte ends the list; the
// lowest byte holds the least central kept square); 255 when there is none.
uint32_t FindSingleQueenMateTargets(const TChessboard& position);
uint8_t SingleQueenTargetAt(uint32_t targets, int index);
// A target lies more than two squares (king distance) from the White king.
bool HasSingleQueenMateTargetAwayFromWhiteKing(const TChessboard& position, uint32_t targets);
// Every Black pawn has a piece in front of it and, from its third rank on, no White pawn attacking it.
bool AreBlackPawnsBlockedAndPawnSafe(const TChessboard& position);
// The squares of the pieces that stay where they are (every piece but the White queen and the Black king, a
// Black pawn only above a column of fixed squares), and among the Black pawns those White may take.
void CollectSingleQueenMateFixedSquares(const TChessboard& position, TSquareList64& fixed, TSquareList64& capturable);
// Scores and sorts White's moves of the pattern's search (score byte, ascending): the pawns' moves without a
// single queen; with the pattern side not 0 by how near the Black king's free neighbours come to the corner it
// is driven to; else by how well the queen's square closes the king's way back from the target. True (list
// untouched) when the Black king stands on the target and White mates in one.
bool ScoreSingleQueenMateWhiteMoves(TChessboard& position, uint8_t count, TMove* moves, uint8_t target);
// Plays and scores Black's replies of the pattern's search (farthest from the target first, refused replies
// last): the number of legal replies, or -1 to refuse the node (no queen and no pawn, a reply after which White
// cannot mate, a repetition, or a legal move by a piece other than the king, or a pawn with the pattern side
// not 0).
int16_t FilterSingleQueenMateReplies(TChessboard& position, uint8_t count, TMove* replies, uint8_t target);
// Every Black piece but the king is frozen: bishops, rooks, queens and knights have only Black pieces (not the
// king) on their neighbour or jump squares; pawns have a piece in front and nothing White to take (simple), or a
// stop further down their file with no capture that lets them run on (strict).
bool AreAllBlackPiecesBlocked(const TChessboard& position);
bool AreAllBlackPiecesBlockedStrict(const TChessboard& position);
// A Black pawn on the square could not run from it to the 1st rank: down its file a Black piece or the White king
// stops it before any White piece beside the way that it could take and run on from.
bool IsBlackPawnPathBlockedFrom(const TChessboard& position, int file, int rank);
// With 8 or more plies left, two or more Black officers and one White queen: the frozen test with the queen
// lifted (the position is unchanged in the end).
bool AreBlackPiecesFrozenWithoutWhiteQueen(TChessboard& position, bool strict);
// The single-queen pattern holds, also when White is about to promote a pawn to the queen (strict: pawns that
// can step towards a stop count as frozen).
bool IsSingleQueenMatePosition(TChessboard& position, bool strict);
// The same without the plies condition (Black's officers still count).
bool IsSingleQueenMatePositionAnyPlies(TChessboard& position, bool strict);
// Switches SH_SINGLEQUEENMATE on when the pattern holds: with targets (pattern side 0, targets stored in the
// context), or in its strict form (side 1); side 255 when it does not apply. True when the bit is set on return.
bool ApplySingleQueenMateHeuristic(TChessboard& position);

// ---- Small position tests (small_position_tests.cpp; CountWhiteSafeChecks in check_availability.cpp) --------
// The White pawn on `pawn` meets no pawn on its file and no Black pawn beside it up to the 7th rank with the piece
// on `lifted` taken off for the test (put back before returning).
bool IsWhitePawnPassedWithoutPiece(TChessboard& position, uint8_t pawn, uint8_t lifted);
// White's safe checks counted (HasWhiteSafeCheck's rule; asked with Black to move, after Black's pass).
uint8_t CountWhiteSafeChecks(TChessboard& position);
// The White piece on the square has a legal move onto a square Black does not attack afterwards.
bool HasWhitePieceMoveToUnattackedSquare(TChessboard& position, uint8_t square);
// Appends the White officers with such a move; the list's count.
uint8_t ListMobileWhiteOfficers(TChessboard& position, TSquareList& list);
// The square lies ahead on the way of the White pawn on (file, rank): above it, through empty squares or Black
// pawns, or by captures diagonally over White pieces standing on the way.
bool IsSquareAheadOnWhitePawnPath(const TChessboard& position, int file, int rank, uint8_t square);
// Black to move: every Black reply leaves White a mate in two (in one with one ply left); true in a mate, false
// in a stalemate or when a reply makes the mate impossible. False (not proven) without the leaf mate tests.
bool EveryBlackReplyAllowsMateInTwo(TChessboard& position);

// ---- Forced promotion (forced_promotion.cpp) ---------------------------------------------------------------
// White can promote safely within two plies (White to move): a 7th-rank pawn promoting where Black cannot take
// the new piece, or a 6th-rank pawn stepping to a 7th-rank square Black does not attack, after which Black
// neither attacks nor reaches the promotion square (a second Black piece counted), the Black king beside the
// file left aside when White holds both squares, and Black has no checking move. In check only a capture of the
// checker counts, else HasPromotableWhitePawn answers. With Black to move: after every legal reply (false
// without one). CanWhiteForcePromotion is declared with the promotion tests above.
bool CanWhiteForcePromotionIgnoringChecks(TChessboard& position);
// The single-queen pattern's form, White to move: the 6th-rank step must leave Black without a legal move.
bool CanWhitePromoteAndLeaveBlackNoMove(TChessboard& position);

// ---- Black king zone tests (king_zone_tests.cpp) -----------------------------------------------------------
// White's safe checks plus, around the Black king, White's attackers weighed against Black's defenders (5 x 5
// block; next to the king marked entries count 1, a queen 3, others 2). A negative sum wraps.
uint16_t ScoreBlackKingZone(TChessboard& position);
// Black pieces next to the Black king: none in a corner, at most one on an edge, three elsewhere / all of them.
bool HasFewBlackPiecesAroundBlackKing(const TChessboard& position);
bool IsBlackKingSurroundedByOwnPieces(const TChessboard& position);
// A neighbour of the Black king off the edge (files b-g, ranks 2-7) / in the centre (c-f, 3-6) that White does
// not attack.
bool HasBlackKingInnerUnattackedNeighbour(const TChessboard& position);
bool HasBlackKingCentralUnattackedNeighbour(const TChessboard& position);
// The side of the board the Black king stands on, on the edge or the second ring: 0 first rank, 1 a-file,
// 2 eighth rank, 3 h-file; 255 in a corner of either ring or further in.
uint8_t GetBlackKingEdgeSide(const TChessboard& position);
// Breadth-first king steps from the Black king towards the White king (lifted), over squares without White
// pieces that the square-colour restriction lets the White king use; squares Black's pieces attack are entered
// but not passed. The White king's distance minus 2; 255 when below 2 or never reached.
uint8_t GetWhiteKingApproachDistance(TChessboard& position);
void SpreadKingApproachDistances(TChessboard& position, int8_t* distances, TSquareList64& frontier,
                                 uint8_t whiteKing, int flights);
int CompareKingDistances(uint8_t a, uint8_t b);
// Queen f7, pawn g7 against the king on h7 with the White king near g6 (or the mirror on the queenside).
bool IsQueenPawnCornerMatePattern(const TChessboard& position);
// White in check by the Black queen for the fourth time running (each check by the queen that just moved).
bool HasBlackQueenCheckedRepeatedly(const TChessboard& position);
// A White knight, bishop, rook or queen can go to the empty square or take the Black piece on it.
bool CanWhiteOfficerTakeOn(const TChessboard& position, int file, int rank);
// An edge square that among Black's pieces only a knight (and maybe the king) can take on; next to the Black
// king only when White defends it.
bool IsEdgeSquareHeldOnlyByBlackKnight(const TChessboard& position, uint8_t square);
// The queen on the square can land next to the Black king (or take the checker there) on a square no Black
// piece but the king can take and another White piece supports.
bool CanWhiteQueenMakeSupportedContact(TChessboard& position, uint8_t queen);

// ---- Promotion guards and Black pawns (promotion_guards.cpp) -----------------------------------------------
// The Black piece on the square can take a White 7th-rank pawn (the king only where White does not cover it).
bool CanBlackPieceTakeWhitePawnOnSeventh(const TChessboard& position, uint8_t square);
// The Black piece on the square (not a pawn) can reach the free promotion square of a White 7th-rank pawn that no
// other Black piece covers and the Black king cannot take on.
bool CanBlackPieceCoverPromotionSquare(TChessboard& position, uint8_t square);
// 0 when a White 7th-rank pawn may push onto a square no Black piece but the king guards; else the square of the
// single Black guard (not defended by another Black piece, not the king's own square to hold) of such a square,
// the last one found; 255 when none.
uint8_t FindGuardOfWhitePromotionSquare(const TChessboard& position);
// Clears the list and adds the undefended Black pawns stopped by a White pawn one or two squares below, which
// would leave that pawn passed.
void ListBlockedBlackPawns(TChessboard& position, TSquareList& list);
// The White move from -> to does not leave a Black 2nd-rank pawn's free promotion square without the White guard
// it had alone (a move that gives check keeps it).
bool DoesWhiteMoveKeepPromotionGuard(TChessboard& position, uint8_t from, uint8_t to);
// A Black pawn guarded by a Black piece other than a pawn can still move (or take).
bool HasMobileDefendedBlackPawn(const TChessboard& position);
// The first Black pawn on ranks 2 to 4 that no White pawn stops and the White king cannot catch; 255 when none,
// or when the White queen blocks one or a supported pawn's way is met.
uint8_t FindUnstoppableBlackPawn(const TChessboard& position);

// ---- Stopping a Black promotion (promotion_stopping.cpp) ---------------------------------------------------
// White to move, a Black pawn on (file, rank): 1 stoppable (or nothing to stop), 0 not stoppable, 2 stoppable
// only with checks among the stops, -1 only doubtfully stoppable.
int8_t CanWhiteStopBlackPromotion(TChessboard& position, int file, int rank);
// The White moves that stop the Black move (capture, block of a push, guard of the square, a pin that holds, or a
// tempo check), graded in the score byte (0 full, 1 doubtful, 2 check) and sorted by grade; the count (0: the
// Black move cannot be stopped). The array needs room for every White move.
uint8_t ListWhiteMovesStoppingBlackMove(TChessboard& position, int fromFile, int fromRank, int toFile, int toRank,
                                        TMove* out);
// The White move, not made, gives check (directly or by uncovering a line piece; a queen uncovers nothing).
bool DoesWhiteMoveGiveCheck(TChessboard& position, const TMove& move);
bool DoesWhiteEnPassantGiveCheck(TChessboard& position, const TMove& move);
bool DoesWhitePromotionGiveCheck(TChessboard& position, const TMove& move);
// After the White move the Black piece on `from` is pinned to its king and `to` leaves the pin line.
bool DoesWhiteMovePinBlackPiece(TChessboard& position, const TMove& move, uint8_t from, uint8_t to);
// Black escapes such a pin by a king step after which the move from -> to can no longer be stopped (more than 13
// plies left, the pinned piece and its square next to the king, the material condition of the doubtful stops).
bool CanBlackShakeOffPin(TChessboard& position, const TMove& move, uint8_t from, uint8_t to);

// ---- Tests of the analysis before solving (analysis_tests.cpp) ---------------------------------------------
// With the edge heuristic, the Black king on the edge, at most two White officers and the kings close, or with
// the queen-check and promoted-piece rules, Black pawns on the 2nd rank, no forced White promotion, the Black
// king with at most one flight and no White queen: the FindForcedMate cycle runs twice (the context's flag set,
// the second cycle's relax count given the context's; raised to 3 with much Black material and pawns low).
void ChooseFFMCycleTwice(TChessboard& position, int16_t blackStartMaterial, uint8_t& secondCycleRelaxCount);
// From the square (a Black bishop's), the diagonal region is closed: every empty square reached diagonally has
// no occupied orthogonal neighbour, and every other square met is a Black pawn blocked by a White pawn that no
// White piece beside it attacks diagonally and no Black piece stands beside (listed in pawns once). path holds
// one square per depth (room for 64), visited collects the region.
bool IsDiagonalRegionSealedByBlockedPawns(const uint8_t* board, int file, int rank, uint8_t* path, int depth,
                                           TSquareList& pawns, TSquareList64& visited);

// ---- SH_DONTLETFIGUREUNBLOCK's figure list (figure_list.cpp) -----------------------------------------------
// The context keeps the list: m_byTrackedPieceCount figures on m_byTrackedPieceSquaresAux, traced back to
// m_byTrackedPieceRootSquares; the position's m_byMovedBlackPieces hold the figures (0xFF free).
// Activates the heuristic from the context's list, appending the additional squares (when given) up to eight
// figures; origins traced below the root, the pawn flag set at the root. Returns the Black bishops and knights
// among the figures.
uint8_t ActivateDontLetFigureUnblock(TChessboard& position, const TSquareList* additional);
// Stores the list (at most eight squares) and activates it; nothing from the final pass on (solve kind 2).
uint8_t SetDontLetFigureUnblockSquares(TChessboard& position, uint8_t count, const uint8_t* squares);
// The index of the square among the position's figures, 255 when not listed.
uint8_t FindUnblockFigureIndex(const TChessboard& position, uint8_t square);
// The only Black officer outside the list is a rook next to the Black king (diagonally included).
bool IsOnlyFreeBlackOfficerRookNextToKing(const TChessboard& position);

// ==== Short searches and reply-ordering predicates (threat_moves.cpp, ...) =====================================

// ---- White's threat moves and Black's only replies (threat_moves.cpp) --------------------------------------
// Black to move (the position after a White move): false when Black is in check; else after Black's pass White
// mates in one / in one or two (the copy cut to three plies).
bool ThreatensMateInOne(TChessboard& position);
bool ThreatensMateInTwo(TChessboard& position);
// Black to move: Black can take the White piece on t at once (the king next to it unopposed, another piece
// legally, or, withEnPassant, en passant when it is a pawn that has just double-stepped there).
bool CanBlackTakeMovedWhitePiece(const TChessboard& after, uint8_t t, bool withEnPassant);
// Some Black piece, the king included, has a legal move; with White to move after White's pass.
bool CanBlackMove(TChessboard& position);
// The first White queen, then rook, that Black can take without loss (undefended, or by a cheaper piece); 255.
uint8_t FindHangingWhiteHeavyPiece(const TChessboard& position);
// A Black pawn on the 2nd rank promotes, pin-free and onto a square White does not attack, to a queen or knight
// that attacks the square, which Black does not attack yet.
bool CanBlackPromoteAttackingSquare(TChessboard& position, uint8_t square);
// White to move: White's forcing moves, in generation order (evasions in check, else piece by piece a1..h8),
// made one by one in the next slot: checks; quiet moves after which Black has exactly one legal move (not the
// Count form); captures that set up a battery on the Black king (Add form only); moves that threaten mate in one
// (a piece Black can take at once, a lesser capture while White could have taken a Black queen, and in the List
// form every non-capture) or in two; and moves that leave a boxed Black king nothing but a losing move.
// ListWhiteThreatMovesVerify and CountWhiteThreatMoves write from index 0; AddWhiteThreatMoves3Verify appends
// behind the count moves given and skips a move already among them. The array holds every White move.
uint8_t ListWhiteThreatMovesVerify(TChessboard& position, TMove* moves);
uint8_t AddWhiteThreatMoves3Verify(TChessboard& position, uint8_t count, TMove* moves);
uint8_t CountWhiteThreatMoves(TChessboard& position, TMove* moves);
// Black to move: exactly one reply avoids White's mate (in one, or by checks deeper) / answers the check (a
// capture of the checker, a king move or a reply without a mate in one; false at once with two or more king
// flights). The qualifying reply is written out (the second one when there are two); a reply after which White
// can no longer mate makes the answer false.
bool FindOnlyBlackReplyToThreat(TChessboard& position, TMove* out);
bool FindOnlyBlackReplyToCheck(TChessboard& position, TMove* out);

// ---- Short reply searches and figure mobility (short_reply_searches.cpp) ------------------------------------
// Black to move: every reply lets White mate within three plies (a reply after which White cannot mate: false);
// without a reply, true in check and false in stalemate.
bool DoesEveryBlackReplyAllowShortMate(TChessboard& position);
// Black to move: a legal reply that gives no check and leaves White no mate in one, or after which White cannot
// mate; stalemate counts as avoiding the mate, a mated Black does not.
bool HasBlackReplyAvoidingMateInOne(TChessboard& position);
// White to move: for each White move after which Black has exactly one defence (a reply without White's mate in
// one, or with mateInOneOnly false within three plies), and that defence is a reply White can still mate after,
// the position after it is appended to out, unless en passant is possible there or the castling rights of its
// line differ from those its board suggests.
void CollectOnlyDefencePositions(TChessboard& position, std::vector<TChessboard>& out, bool mateInOneOnly);
// White to move: a threat move (CountWhiteThreatMoves) whose piece Black cannot take, or whose check Black cannot
// answer by taking the checker (in double check: unless the king takes the piece unprotected).
bool HasWhiteUncapturableThreat(TChessboard& position);
// The listed figure (entry listIndex of the position's moved-figure list) can move toward the last move's
// from square, then toward the figure square homeIndex, along its lines (a knight: by one jump) beyond the
// neighbourhood of its own listed square, or sidestep next to it.
bool CanUnblockFigureMoveToward(const TChessboard& position, int listIndex, int homeIndex);
// The Black bishop, rook or queen (code) moving along (fileStep, rankStep) can leave its line next to x (a queen:
// onto a square next to x farther than one step from w, or past a Black piece there).
bool CanFigureSidestepNear(const TChessboard& position, uint8_t w, uint8_t x, uint8_t code, int fileStep, int rankStep);

// ---- The key white figure and the unblock figures (key_white_figure.cpp) -------------------------------------
// The figure found on the key line: its square (255 none) and a tag (0 a figure behind its blocker, 1 the key rook
// kept after a Black king move).
struct TKeyFigureFound {
    uint8_t m_bySquare = 255;
    uint8_t m_byTag = 0;
};
// The problem analysis: a White rook (with a Black bishop or knight shutting its file or rank to the Black king)
// or bishop (a Black knight or rook on its diagonal) whose line is sound; a first-rank Black bishop held by its
// pawns is taken only when nothing better is found (the last such pair). Sets SH_KEYWHITEFIGURE and the search
// context's key figure square, blocker square and rook flag.
bool ChooseKeyWhiteFigure(TChessboard& position);
// The line of the figure on `figure` shut by `blocker` holds: no weakly held square next to the Black king off a
// rank or file line that two White heavy pieces control, and Black cannot occupy the figure's square safely.
bool IsKeyFigureLineSound(TChessboard& position, uint8_t figure, uint8_t blocker);
// White queens (uncounted) and rooks that attack the square or reach it in two moves over a safe corner: more
// than one.
bool CanTwoWhiteHeavyPiecesControlSquare(const TChessboard& position, int file, int rank);
// Black takes on the square with the first legal capturer (not the king) without allowing a mate in one; White
// to move: in check any legal capturer, else the question after White's pass.
bool CanBlackOccupySquareSafely(TChessboard& position, int file, int rank);
// The search's key figure: the White rook (bishop) behind the single Black knight or bishop (rook or knight) on
// the Black king's line toward the context's key square.
TKeyFigureFound FindKeyWhiteFigure(const TChessboard& position);
// Under SH_DONTLETFIGUREUNBLOCK, after two moves: the earlier one left the square in front of a Black pawn whose
// push there would free a listed figure (RateFigureUnblocking), without White gaining a capture meanwhile.
bool DidLastMoveUnblockBlackPawn(TChessboard& position);
// A listed figure (a piece of either colour on the position's moved-figure list) can go to the square pin-free.
bool CanUnblockFigureTakeOn(const TChessboard& position, uint8_t square);
// No chain of pushes into empty squares and captures of White pieces brings the Black pawn on the square to the
// 1st rank (requirePawn: false when the square holds no Black pawn).
bool IsBlackPawnStopped(const TChessboard& position, uint8_t square, bool requirePawn);

// ---- White piece mobility and pawn blockades (white_piece_mobility.cpp) -------------------------------------
// The squares a White piece would step to first (a knight: its jumps) all hold White pieces other than the king,
// pawns only when they can neither push nor take (a free diagonal neighbour near the corner next to the Black king
// that White still covers is tolerated) / the same with the White king counted as a wall.
bool IsWhitePieceEntombed(const TChessboard& position, uint8_t square);
bool IsWhitePieceBoxedInByOwnPieces(const TChessboard& position, uint8_t square);
// Entombed, or a White knight whose every jump is closed: onto a blocked pawn without a capture, a boxed-in White
// piece, a king without a flight, or a square Black holds where the knight would stand unsupported.
bool IsWhitePieceImmobile(const TChessboard& position, uint8_t square);
uint8_t CountImmobileWhiteOfficers(const TChessboard& position);
// The White piece on the square has a move the pin rule allows onto a square Black does not attack, or a capture of
// a piece worth at least as much (the simple form that stands in for the searches' safe-move test).
bool HasWhitePieceSimpleSafeMove(const TChessboard& position, uint8_t square);
// The White piece on the square can move: not held behind a Black pawn that a listed figure or a boxed-in Black
// officer guards, and (the king) a flight square or (another piece) a safe move.
bool CanWhitePieceMove(TChessboard& position, int file, int rank);
// Every White piece but the queen (and, without a queen, the pawns) stands right below a Black pawn that a Black
// piece other than the king guards (a pawn guard only when it is covered itself).
bool AreWhitePiecesBlockadedByGuardedPawns(const TChessboard& position);
// An entombed White officer (direct attackers only) attacks the square.
bool IsSquareAttackedByEntombedWhitePiece(const TChessboard& position, int file, int rank);
// A White pawn diagonally below the square (left first) not in the list; 255.
uint8_t FindWhitePawnAttackerNotInList(const TChessboard& position, int file, int rank, const TSquareList& list);
// A White pawn takes on the square, en passant included, under the pin rule (in check only on the checker).
bool CanWhitePawnCaptureOnInclEnPassant(const TChessboard& position, uint8_t square);
// A Black pawn (or else bishop) covers the square and no White pawn, bishop or knight can go there.
bool IsBlackHeldSquareSafeFromWhiteMinorPieces(const TChessboard& position, int file, int rank);
// The Black piece on `from` may go to `to` and stands safe there: no White attacker other than the king, or a Black
// defender other than itself.
bool IsBlackPieceSafeOnSquare(const TChessboard& position, uint8_t from, uint8_t to);

// ---- The Black king's neighbourhood (black_king_neighbourhood.cpp) ------------------------------------------
// Black pieces (pawns included, the king not) within two files and ranks of the Black king.
uint8_t CountBlackPiecesNearBlackKing(const TChessboard& position);
// White pawns within three files of the Black king, from three ranks below it (the 2nd rank at least) to one
// above (the 7th at most).
uint8_t CountWhitePawnsNearBlackKingWide(const TChessboard& position);
// The squares two steps from the Black king without a Black piece that White does not attack (king lifted).
uint8_t CountBlackKingSecondRingFlights(const TChessboard& position);
// The Black knight, rook, bishop or queen on the square reaches the Black king's neighbourhood at close range.
bool IsBlackPieceCloseToBlackKing(const TChessboard& position, int file, int rank);
// The knight jumps from the square onto squares without a Black piece that attack the White king (none when the
// square's Manhattan distance to the White king is odd or above 6); returns the count written.
uint8_t ListKnightJumpsToWhiteKingChecks(const TChessboard& position, uint8_t square, TMove* out);
// A piece on a square flagged in the 64-byte map (not the square itself), worth at least the piece on the square,
// touches it at close range by its kind (pawns never).
bool IsNearListedPieceOfNoLessValue(const TChessboard& position, uint8_t square, const uint8_t* listed);
// The Black knight on the square has no jump onto its king's square or onto a square where it stands safe.
bool IsBlackKnightWithoutSafeJump(const TChessboard& position, int file, int rank);

// ---- Board tests of the reply ordering (reply_board_tests.cpp) -----------------------------------------------
// The replies (score in the fourth byte, 127 cut) of the rook that moves first: those landing beside the White
// king on its rank or file are lowered by 18, 9 or 5 by the king's distance to that edge (0, 1, 2), or, when none
// is, those next to it on its file or rank by 4; the list is sorted again only when a score changed.
void PreferRookMovesBesideWhiteKing(const TChessboard& position, TMove* replies, int count);
// Every reply up to the first cut one leaves the square of the first, which is no cut reply and no pawn move.
bool AreRepliesFromOneSquare(const TChessboard& position, const TMove* replies, int count);
// Along the square's rank and file the first piece met is a White bishop or knight that White does not protect.
bool AttacksUnprotectedWhiteMinorOnLines(const TChessboard& position, uint8_t square);
// The squares within one step of the target (the target included) that the line piece on pieceSquare reaches.
uint8_t CountLineSquaresNextTo(const TChessboard& position, uint8_t target, uint8_t pieceSquare);
// From the square (an even Manhattan distance of at most 6 from the White king, no knight on it) a Black knight a
// jump away, on a square White does not attack, has a jump that attacks the White king.
bool CanBlackKnightReachNearWhiteKing(const TChessboard& position, uint8_t square);
// A White pawn's square judged for the Black king: 12 per rank above the king, 255 on the king's own square.
uint8_t ScoreSquareForBlackKing(const TChessboard& position, int file, int rank);
// The file or a neighbouring file below the rank holds the White king or a pawn of either colour.
bool HasPawnOrWhiteKingInFileZone(const TChessboard& position, int file, int rank);
// Listed squares of the 2nd rank and a3 whose square below lies within two steps of the Black king.
uint8_t CountLowSquaresNearBlackKing(const TChessboard& position, const TSquareList& list);
// A square next to the White king that White does not attack (the king covers them all: false on a legal board).
bool IsWhiteKingNeighbourUnattackedByWhite(const TChessboard& position);
// White's only queen or rook can be taken at once (in check from elsewhere only by the king).
bool CanBlackCaptureLoneHeavyPiece(const TChessboard& position);
// The first White piece on the square's diagonals (Black pieces passed over); 255.
uint8_t FindWhitePieceOnDiagonals(const TChessboard& position, uint8_t square);
// The White queen's square, else the first White rook's; 255.
uint8_t FindWhiteQueenOrRook(const TChessboard& position);
// Line mobility from the square: empty squares plus the first enemy piece on each diagonal / rank and file.
uint8_t CountBlackBishopMoves(const TChessboard& position, uint8_t square);
uint8_t CountBlackRookMoves(const TChessboard& position, uint8_t square);
uint8_t CountWhiteBishopMoves(const TChessboard& position, uint8_t square);
uint8_t CountWhiteRookMoves(const TChessboard& position, uint8_t square);

// ---- Look-ahead tests of the reply ordering (reply_lookahead_tests.cpp) --------------------------------------
// Black to move: on a colour-flipped copy in the next slot (three plies, SH_DONTLETFIGUREUNBLOCK off) the former
// Black mates within three plies.
bool CanBlackMateInTwo(TChessboard& position);
// White to move: a legal move after which Black has no mate in two.
bool HasWhiteMoveAvoidingBlackMateInTwo(TChessboard& position);
// White to move: a legal move after which no Black check mates and none leaves White unable to mate.
bool HasWhiteMoveSafeFromBlackMatingCheck(TChessboard& position);
// From (file, rank) the Black king walks steps squares over squares White does not attack (occupied or not) to
// one with more than three flights (king lifted).
bool CanBlackKingWalkUnattacked(const TChessboard& position, int steps, int file, int rank);
// After Black's checking reply (White in check): the Black pawn on the 2nd-rank square promotes (straight, else
// by a capture left, then right) where the White king cannot stop it, on the line of the checking piece.
bool CanBlackPawnPromoteUnstoppedAfterCheck(TChessboard& position, int square);

// ---- Threat terms of the reply ordering (reply_threat_terms.cpp) ---------------------------------------------
// The Black piece on the square attacks a White bishop, rook, queen or knight / any White piece within two steps
// of the Black king (line pieces see through White pieces up to the first Black one).
bool AttacksWhiteOfficer(const TChessboard& position, uint8_t square);
bool AttacksWhitePieceNearBlackKing(const TChessboard& position, uint8_t square);
// After a Black reply: of the listed Black officers that White attacked (flag 0: undefended and attacked only by
// pieces worth at least as much), the largest threat value White can still win, less what the reply saved by
// defending one; a minor piece counts 3 without queens and rooks on the board and extraHeavy 0.
int8_t ScoreWinnableBlackOfficers(const TChessboard& position, uint8_t count, const uint8_t* squares,
                                  const uint8_t* flags, uint8_t extraHeavy);
// The Black pieces White wins through lines the last Black move opened (its from square; after en passant also the
// square of the pawn taken), as pairs of target and attacker squares; returns the count.
uint8_t ListWhiteLinesOpenedByBlackMove(const TChessboard& position, uint8_t* targets, uint8_t* attackers);

// ---- Predicates of the cut test and the candidate trials (cut_test_predicates.cpp) ---------------------------
// The move two plies back went from this last move's destination to its origin (false near the root).
bool IsLastMoveBackAndForth(const TChessboard& position);
// The last move left or reached the Black king's square of the search's root.
bool IsLastMoveOnRootBlackKingSquare(const TChessboard& position);
// A White knight, or a bishop on the Black king's file or rank, or a rook on its diagonal, stands on a clear line
// to the Black king with a White line piece behind it.
bool HasWhiteBatteryAgainstBlackKing(const TChessboard& position);
// After a Black capture of a White piece that stood close to the Black king: White recaptures safely with a piece
// that replaces it (or a pawn from the 7th rank); false in check. The position needs a parent.
bool CanWhiteRecaptureLikeForLike(const TChessboard& position);
// A White rook, then queen, on the square's file or rank sees it through at most one piece.
bool IsSquareOnWhiteRookOrQueenLine(const TChessboard& position, int file, int rank);
// The first diagonal neighbour of the square next to the Black king; 255.
uint8_t FindDiagonalNeighbourNextToBlackKing(const TChessboard& position, uint8_t square);
// Black has two officers, or one that was not just made by Black's last move's promotion.
bool HasBlackOfficerNotJustPromoted(const TChessboard& position);
// A White queen (not the one giving check to Black to move) has a safe move.
bool CanWhiteQueenMove(const TChessboard& position);
// SH_FINDFORCEDMATE with the FindForcedMate mode 4 or above.
bool IsDeepFFMModeOn(const TChessboard& position);

// ---- Helpers of the cut test (cut_test_helpers.cpp) ----------------------------------------------------------
// The piece on the square (either colour) bears on the Black king's area by its kind's range and lines.
bool DoesPieceBearOnBlackKingArea(const TChessboard& position, uint8_t square);
uint8_t CountWhiteQueensNearBlackKing(const TChessboard& position);
// White queens and rooks / bishops and knights bearing on the Black king's area.
uint8_t CountWhiteHeavyPiecesNearBlackKing(const TChessboard& position);
uint8_t CountWhiteMinorPiecesNearBlackKing(const TChessboard& position);
// A White queen has a safe contact check next to the Black king.
bool HasWhiteQueenSafeContactCheck(const TChessboard& position);
// The fewest moves a White pawn needs to promote (two more behind a Black pawn on its file that no Black pawn
// beside it supports); 65535 without White pawns.
uint16_t EstimateWhitePromotionMoves(const TChessboard& position);
// Against a Black queen and pawn with a lone White queen (or a lone White pawn): the Black king, lifted, has at
// most two flights, two only with the kings close and White not in check, one only with White not in check.
bool PassesMaterialAndFlightTest(const TChessboard& position);
// With at most 7 pieces: a legal White recapture on the last move's square after which the registers know every
// Black reply as mated.
bool CanWhiteRecaptureIntoRegisterMate(TChessboard& position, int unused);

// ---- Small tests of the node candidate filter (node_filter_tests.cpp) ----------------------------------------
// The move's destination, not holding a Black piece, is crossed by Black line pieces from directions that a king
// step cannot both escape (two rooks on one line do not count).
bool IsDestinationCrossAttackedByBlackLines(const TChessboard& position, TMove move);
// The square sees the move's destination over empty squares, and beyond the square, away from it, the first piece
// is a Black line piece moving along that line.
bool IsBlackLinePieceBehindSquare(const uint8_t* board, TMove move, uint8_t square);
// The first White bishop / the first Black bishop, else knight, else rook, else queen; 255.
uint8_t FindWhiteBishopSquare(const TChessboard& position);
uint8_t FindFirstBlackOfficer(const TChessboard& position);
// From a square on the Black king's file (rank), along the rank (file) to a corner square at the king's distance
// and from there diagonally to the target, over empty squares.
bool CanReachSquareViaLineAndDiagonal(const TChessboard& position, uint8_t from, uint8_t to);
// The entombed White officers (written to out when given); returns their number.
uint8_t ListEntombedWhitePieces(const TChessboard& position, uint8_t* out);
// 1 when White has exactly one piece besides the king (pawns included) and none of SH_DONTLETFIGUREUNBLOCK,
// SH_SINGLEQUEENMATE, SH_REDUCTIONTOGLOBREGPOS is set; else 0.
uint8_t MarkSingleWhitePieceProblem(const TChessboard& position);
// Black wins the White piece that has just moved (not after a capture): en passant of a pawn's double step, or by
// the count and values of attackers and defenders on its square.
bool CanBlackWinLastMovedPiece(const TChessboard& position);

// ---- Black mobility counts (black_mobility_counts.cpp) -------------------------------------------------------
// With White to move White passes first (also in check: the Black checker then counts as mobile at once).
// The Black pieces, king and pawns included, with a legal move (their squares added to the list when given).
uint8_t CountMobileBlackPieces(TChessboard& position, TSquareList* list);
// A Black piece other than the king has a move after which it is not won at once and White has no mate in one.
bool CanBlackNonKingPieceMove(TChessboard& position);
// The Black officers with a legal move after which White has no mate in one, counted up to 127 / up to 1.
uint8_t CountBlackOfficersWithSafeMoveUpTo127(TChessboard& position);
bool HasBlackOfficerWithSafeMove(TChessboard& position);

// ---- Exchange evaluation and small line helpers (exchange_evaluation.cpp) ------------------------------------
// The exchange of captures on one square. Lists hold attacker entries as the collectors write them (bit 0x40
// pinned, 0x80 behind another attacker; marked entries are not used until the piece in front has gone).
struct TCaptureExchange {
    const TChessboard* m_pPosition = nullptr;
    uint8_t m_byDefenders[35] = {};
    uint8_t m_byDefenderCount = 0;
    uint8_t m_byCapturers[35] = {};
    uint8_t m_byCapturerCount = 0;

    // Takes the lowest-valued usable capturer off its list and returns its value; 0 when none, or when it is the
    // king and the square is defended (the list then stays as it is).
    uint8_t TakeLowestAttacker();
    // The defenders' net gain, at least 0, when they may win back a piece worth value on the square.
    uint8_t Evaluate(uint8_t value);
};
// The piece on `from` shares an open line with its own king and sees `to` over empty squares along a line.
bool CanPinnedPieceReachSquare(const TChessboard& position, uint8_t from, uint8_t to);
// When the square sees the White king over empty squares and a White line piece stands behind the king on that
// line: the king's steps off the line onto squares Black does not attack (king lifted), appended to out.
uint8_t CollectWhiteKingStepsUncoveringLine(const TChessboard& position, int file, int rank, TMove* out);
// Black's only mobile piece is a rook or queen and its king has no flight.
bool IsLoneMobileBlackHeavyPieceWithKingBoxed(TChessboard& position);

// ---- Opposition and heavy pieces near the Black king (heavy_piece_approach.cpp) ------------------------------
// The square between the kings when they stand two squares apart on one file (or, not sharing a file, one rank);
// 0 otherwise.
uint8_t GetOppositionSquare(const TChessboard& position);
// The squares strictly between two squares of a line: 0 empty; a Black piece 8 when Black protects it, else 1; a
// blocked White pawn 8; another White piece 1.
uint8_t CountLineObstacleCost(const TChessboard& position, int fromFile, int fromRank, int toFile, int toRank);
// 0 within two steps of the Black king; else the obstacle cost from the square two steps from the king on the
// square's file (within one file of the king) or rank, out to the square.
uint8_t GetHeavyPieceApproachCost(const TChessboard& position, int file, int rank);
// Within one file or rank of the Black king, and within three steps of it or with an approach cost of at most 2.
bool IsSquareNearBlackKingForHeavyPiece(const TChessboard& position, int file, int rank);

// ---- Material-gain estimate of a White move (material_gain.cpp) ----------------------------------------------
// Black to move: 9 (5) when White's only queen (only rook, without a queen), not the piece that has just moved, can
// be taken and is not defended (a Black pawn's pin-free capture always wins it); else 0.
uint8_t GetWinnableLoneHeavyPieceValue(const TChessboard& position);
// Black to move after a White move: what Black wins at once by the rules for the piece that has just moved (pawn,
// queen or promotion, rook, other), at least the lone heavy piece's value; countEqualTrades makes an even trade of
// a minor piece count as its value less one.
uint8_t EstimateBlackMaterialGain(TChessboard& position, bool countEqualTrades);
// The Black king takes on the edge square (undefended by other Black pieces, next to it): the value of the Black
// piece it then abandons; 0 otherwise.
uint8_t ValueLeftByBlackKingCapture(TChessboard& position, int file, int rank);
// After a Black king move from an inner square to the edge: the most valuable Black officer around its former
// square, out of its new reach, that White attacks and no other Black piece defends; 0.
uint8_t ValueAbandonedByBlackKing(const TChessboard& position);
// White holds the last destination: a pawn takes there, or the cheapest White attacker is worth less than a queen,
// or Black has no attacker there, or only its king with fewer attackers than White.
bool IsLastDestinationHeldByWhite(const TChessboard& position);
// Black to move: the Black piece on `from` takes on `destination` (a pawn promoting to a queen): 2 when refused
// or White mates in one after it; 1 when White, in check, would mate in one but for the check and a Black line
// piece stands behind a White piece on a line from the White king; else 0.
uint8_t ProbeCaptureThenMate(TChessboard& position, uint8_t destination, uint8_t from);
// Black to move: after every Black reply onto the square White has a check whose piece Black cannot take (a reply
// after which White cannot mate: false).
bool DoesWhiteCheckAnswerEveryReply(TChessboard& position, uint8_t square);
// Black to move, White with at least four officers and a heavy piece, at most one mobile Black officer: every Black
// reply onto the square is answered by a White move onto it that keeps a heavy piece and four officers, gives no
// check Black can answer by a capture, keeps three pieces on the Black king's zone and leaves no Black officer a move.
bool DoesWhiteAttackSurviveEveryReply(TChessboard& position, uint8_t square);

// ---- Keeping a White promotion (promotion_threats.cpp) -------------------------------------------------------
// A White 7th-rank pawn can push or take onto the 8th rank where Black cannot take the new piece.
bool HasWhiteSafePromotion(TChessboard& position);
// Black to move: after every Black reply White has such a promotion (Black with no reply: true only in check).
bool CanWhitePromoteAfterEveryReply(TChessboard& position);
// White to move: a safe promotion now, or a 6th-rank pawn move, a threat move or (with 2 plies left or more) a
// capture without check after which White promotes safely whatever Black replies.
bool CanWhiteSecurePromotion(TChessboard& position);
// With more than 2 plies left and a White 7th-rank pawn: some capture onto the square by a piece other than the
// king leaves White a safe promotion after every Black recapture there by a piece other than the king.
bool CanWhiteKeepPromotionThreat(TChessboard& position, uint8_t square);

// ---- Black moves onto a square and listed Black pawns (black_square_moves.cpp) -----------------------------------
// Black to move (with White to move and not in check, after a White pass): a Black move onto the square that the
// move maker answers with 255, or that is legal and leaves White no mate in one.
bool HasBlackMoveOntoSquareAvoidingMateInOne(TChessboard& position, uint8_t square);
// The Black pawns that stand, in the search context's root position (the position itself without a context or a
// root link), on the context's listed figure squares; 0 without a context.
uint8_t CountBlackPawnsOnListedSquares(const TChessboard& position);

// ---- White pawn runs against the Black king and a lone bishop (pawn_runs.cpp) ---------------------------------
// The squares the Black king (lifted for the test) walks to over squares White does not attack, its own square
// only when not in check.
void ListBlackKingReachableSquares(const TChessboard& position, TSquareList64& out);
// Black's lone bishop on the square stops the White pawn on (file, rank).
bool CanBlackBishopStopWhitePawn(const TChessboard& position, uint8_t bishop, int file, int rank);
// The White pawn on (file, rank) promotes without Black being able to stop it: no Black officer (or a lone bishop
// that cannot stop it), the Black king outside the pawn's square or unable to reach its file, and a path free of
// Black pieces, White pawns and Black pawns beside it.
bool CanWhitePawnRunUnopposed(const TChessboard& position, int file, int rank);
// A Black pawn stands in front of the White pawn on (file, rank), or on its file or a neighbouring one on a rank
// above it up to the 7th (false for a pawn on the 7th rank or higher).
bool IsWhitePawnOpposedByBlackPawn(const TChessboard& position, int file, int rank);
// The Black pawns on the White pawn's file above it up to the 7th rank, and on the neighbouring files from two
// ranks above it.
uint8_t CountBlackPawnsAheadOfWhitePawn(const TChessboard& position, int file, int rank);
// White has two bishops on squares of different colours.
bool HasWhiteBishopsOfBothColours(const TChessboard& position);
// The White pawn on the square promotes by force: on the 7th rank onto a free or Black-held square Black does not
// attack, or winning its race against the Black king and the unblocked Black officers within White's moves left.
bool IsWhitePawnUnstoppable(const TChessboard& position, uint8_t square);

// ---- The Black piece that has just moved, en prise (black_moved_piece.cpp) -------------------------------------
// After a Black move: the moved piece (not the king, not after a capture worth at least as much) is attacked by a
// legal White attacker (the king included) worth less, or by one that Black cannot answer (not next to the Black
// king and no other Black defender), or by two or more with no legal Black recapture other than the king's.
bool IsLastMovedBlackPieceEnPrise(const TChessboard& position);

// ---- Escape, confinement and mobility tests of the problem analysis (king_confinement.cpp,
//      check_availability.cpp) ---------------------------------------------------------------------------------
// The squares two steps from the Black king (16 at most) that hold no Black piece and that White does not attack
// with the king on its square.
uint8_t CountBlackKingSecondRingSquares(const TChessboard& position);
// The White pieces other than pawns (the king included) within four files and four ranks of the Black king.
uint8_t CountWhitePiecesWithinFourOfBlackKing(const TChessboard& position);
// A White rook or queen (the first two tracked rooks when the tracked squares are valid) cuts the Black king off:
// next to it on its file or rank (with Black to move, only when Black cannot take it), or on a neighbouring file
// or rank that is open from the piece to the line beyond the king, Black unable to take the piece.
bool IsBlackKingCutOffByWhiteHeavyPiece(const TChessboard& position);
// White to move: some legal White move (an evasion when in check) threatens a mate in one.
bool HasWhiteMoveThreateningMateInOne(TChessboard& position);
// The White checks whose checking piece Black cannot take (HasWhiteUncapturableCheck), all of them in generation
// order; with Black to move, those after Black's pass (none when Black is in check). Returns their number.
uint8_t ListWhiteUncapturableChecks(TChessboard& position, TMove* moves);
// The quiet White moves that would pin the Black piece on (file, rank) against its king: a queen, bishop or rook
// moved onto the line beyond it, a White piece moved off that line uncovering a line piece behind it, a pawn
// promoting onto it, and castling that brings the rook onto the piece's file (a candidate: the move maker decides).
// Nothing for a Black bishop or queen on a diagonal, a rook or queen on a file or rank, or a Black pawn on its
// king's file that is free to push or has nothing to capture. The Scan form finds the White pieces on the board
// instead of through the tracked squares; both give the same moves (in another order when several pieces of one
// kind stand on the board).
uint8_t ListWhitePinningMoves(const TChessboard& position, TMove* moves, int file, int rank);
uint8_t ListWhitePinningMovesScan(const TChessboard& position, TMove* moves, int file, int rank);
// Counts and guard lists of the analysis before solving (analysis_counts.cpp).
// White pawns on the 7th rank; those of them that can reach the 8th (onto an empty square or taking a Black
// piece diagonally).
uint8_t CountWhitePawnsOnSeventhRank(const TChessboard& position);
uint8_t CountPromotableWhitePawns(const TChessboard& position);
// White pawns within two files of the Black king, from two ranks below it (three on the 5th rank; not below the
// 2nd) to one rank above it (not above the 7th).
uint8_t CountWhitePawnsBelowBlackKing(const TChessboard& position);
// CountBlackKingSecondRingSquares under the analysis' name.
uint8_t CountFreeSquaresTwoFromBlackKing(const TChessboard& position);
// Black pawns next to the Black king (those within two squares: TChessboard::CountBlackPawnsNearBlackKing).
uint8_t CountBlackPawnsNextToBlackKing(const TChessboard& position);
// The squares next to the Black king from which the first piece to the right, left, up or down is a White rook.
uint8_t CountBlackKingNeighboursOnWhiteRookLines(const TChessboard& position);
// The different Black rooks among the legal Black attackers (x-ray included) of the squares next to the White king.
uint8_t CountBlackRooksNearWhiteKing(const TChessboard& position);
// The White pieces other than pawns (only bishops, rooks and queens in the Line form) that attack a square next to
// the Black king, neither pinned to the White king nor standing behind another attacker; `out` is emptied first.
const TSquareList& ListWhitePiecesGuardingBlackKingZone(const TChessboard& position, TSquareList& out);
const TSquareList& ListWhiteLinePiecesGuardingBlackKingZone(const TChessboard& position, TSquareList& out);
// Black can take a listed piece: an unpinned Black piece other than the king, or the king next to it on a square
// White does not cover.
bool CanBlackCaptureAnyListedPiece(const TChessboard& position, const TSquareList& list);
// The sole White guard of a square next to the Black king that Black can take (by a piece other than the king
// when the guard stands away from the king; by the king, backed by another piece when White protects the guard,
// when it stands next to it), in the order of the squares around the king; a White queen with a safe move is not
// taken. `out` holds that square or is empty.
const TSquareList& FindCapturableSoleGuardOfBlackKingFlight(const TChessboard& position, TSquareList& out);
// Under SH_DONTLETFIGUREUNBLOCK: the watched Black pieces standing on either square (255: none) leave the list;
// with the list emptied the bit is cleared.
void DropUnblockFiguresOnSquares(TChessboard& position, uint8_t square1 = 255, uint8_t square2 = 255);
// King prison and heavy-piece approach (king_confinement.cpp).
// 1: the Black king sits in a box of White pawns held by Black pawns with the White king behind the front pawn,
// or a White bishop beside it (backed by a Black pawn on the other side) stands next to the White king and Black
// cannot take it.
uint8_t IsBlackKingImprisonedByPawnsOrBishop(const TChessboard& position);
// 1: a White rook or queen on a file (rank) within one of the Black king's comes within two ranks (files) of it or
// has an open line up to the rank (file) before it; a queen within two squares of the king or with an open
// diagonal to a square next to it.
uint8_t CanWhiteHeavyPieceApproachBlackKing(const TChessboard& position);

// ---- White support below a square, for the node filter's static pass (ending_patterns.cpp) ------------------
// No White king or pawn on a lower rank within one file of the square, and no entombed White officer there; on
// the 1st rank, the White king is not next to the square.
bool HasNoWhiteSupportBelow(const TChessboard& position, int file, int rank);

// ---- Problem-analysis tests and small searches, part B (mate_by_checks.cpp, white_mobility_counts.cpp) -------
// White to move: White mates by a series of checks within the limit of plies.
bool HasWhiteMateByChecks(TChessboard& position, int limit);
// A listed figure of SH_DONTLETFIGUREUNBLOCK (the search context's list) other than the square's own piece guards the
// square: a knight a knight's jump away, or a piece next to it that moves that way (a bishop or queen diagonally, a
// rook or queen straight).
bool IsSquareGuardedByListedFigure(const TChessboard& position, uint8_t square);
// The White pieces (king and pawns included) with a legal move, with Black to move after Black's pass (0 when Black
// is in check). A piece held by a Black pawn in front that a listed figure guards does not count, nor, under
// SH_DONTLETFIGUREUNBLOCK, one whose only move takes a listed figure that cannot move and is protected; after
// Black's pass in check the piece that gave the check counts at once. With White in check CountMobileWhitePieces
// answers 0 when the king cannot step and otherwise the count after the king's first legal step (and Black's pass);
// the Plain form counts the position itself.
uint8_t CountMobileWhitePiecesPlain(TChessboard& position);
// Under SH_DONTLETFIGUREUNBLOCK: the White piece's only move takes a listed moved Black figure that cannot move
// and that a Black piece other than the king guards (such a piece is not counted as mobile).
bool IsOnlyMoveOntoHeldFigure(const TChessboard& position, const TMove* moves, uint8_t count);
uint8_t CountMobileWhitePieces(TChessboard& position);
// The White rooks and queens bearing on the Black king (king_confinement.cpp): one for each that comes near along
// a file or rank (as CanWhiteHeavyPieceApproachBlackKing, but the square next to the piece is not looked at) and one
// more for each queen within two squares of the king or with an open diagonal to a square next to it.
uint8_t CountWhiteHeavyPiecesBearingOnBlackKing(const TChessboard& position);
// The cheapest White attacker of the square (the king left out; the earliest on equal value): its piece code, or 0
// (line_outlets.cpp).
uint8_t GetLeastValuableWhiteAttackerPiece(const TChessboard& position, int file, int rank);
// The ways out of the square for a Black rook (the four straight directions other than the excluded one) or queen
// (the eight directions but the excluded line both ways): a neighbour holding a White piece worth taking, or free
// of Black pieces and of White pieces that stay (a White pawn could retake, or White holds it undefended); for the
// rook then the square behind it is free of Black pieces, for the queen the line on reaches a White queen or a
// square where the queen is not lost. The piece on the square is lifted for the attack tests.
uint8_t CountRookOutlets(TChessboard& position, uint8_t square, int excludedFileStep, int excludedRankStep);
uint8_t CountQueenOutlets(TChessboard& position, uint8_t square, int excludedFileStep, int excludedRankStep);
// The directions in which the Black rook (straight) or queen (all eight) on the square has a safe way out: a
// neighbour it can stand on with a way on, a White piece worth taking there, or further along the line a square
// White does not hold (or an even exchange, or for the rook a White knight). The position is unchanged.
uint8_t CountBlackRookEscapeDirections(TChessboard& position, uint8_t square);
uint8_t CountBlackQueenEscapeDirections(TChessboard& position, uint8_t square);
// ListWhiteUncapturableChecks, except that with White to move a check after which the position repeats an earlier
// one of the line (IsLineRepetition) is left out (check_availability.cpp).
uint8_t ListUncapturableWhiteChecksNoRepetition(TChessboard& position, TMove* moves);
// Piece structure tests (piece_structure_tests.cpp; the rook cut-off in king_confinement.cpp).
// A Black pawn on the 2nd rank, protected by a Black pawn on the 3rd that may take there (pin rule), has a White
// bishop, rook, queen or knight on its promotion square.
bool IsProtectedBlackPawnBlockadedOnSecondRank(const TChessboard& position);
// Black pawns, under the pin rule, cover d5, e5, e4 and d4 all, or three of them and at least five of those four and
// c4, c5, f4, f5.
bool DoBlackPawnsControlCentre(const TChessboard& position);
// White's queen (the tracked one, or the only one) is attacked by Black and: White is in double check; or, not in
// check, none of its moves (pin rule kept) reaches a square no Black piece but the king takes and, next to the Black
// king, White guards; or, in check, it cannot reach the checker along an open line, or the exchange on the checker
// does not favour White. *onlyChecker is 1 when the checker alone attacks the queen and White has at most one
// attacker of it (then the answer is true).
bool IsWhiteQueenTrapped(TChessboard& position, uint8_t* onlyChecker);
// A White rook cuts the Black king off: next to it on its file or rank (with Black to move, only a rook Black cannot
// take counts at all), or on a neighbouring file (rank) open up to the rank (file) beyond the king.
bool DoesWhiteRookCutOffBlackKing(const TChessboard& position);
// How directly a line piece on the square reaches the Black king: 2 on its rank within one file; 1 when the file
// (within one of the king's) or the rank (within one of the king's) leads over empty squares to within one square.
uint8_t RateLineApproachToBlackKing(const TChessboard& position, uint8_t square);
// Under SH_DONTLETFIGUREUNBLOCK: the values of the listed figures (the search context's count of the position's
// figure squares) next to the square that attack it.
uint8_t SumListedFigureValuesAttackingSquare(const TChessboard& position, uint8_t square);
// Black's officers less the search context's tracked pieces (a byte).
uint8_t CountUnlistedBlackOfficers(const TChessboard& position);
// Entombed White pieces (entombed_white_pieces.cpp). A square is closed to White when it holds a blocked White pawn
// (a Black piece in front, none diagonally in front), or lies below the 7th rank where a Black pawn may take onto it
// (pin rule); a Black officer's square never is.
bool IsSquareClosedToWhite(const TChessboard& position, int file, int rank);
// The Black pawn on the square is protected (a Black pawn diagonally above may take there, or a Black bishop stands
// diagonally below it) and no White pawn, bishop or knight can take it under the pin rule.
bool IsBlackPawnFirmlyGuarded(const TChessboard& position, int file, int rank);
// Every square the White piece could move to is closed: the knight's jumps; the bishop's and rook's lines and the
// queen's (closed squares and White pieces that cannot move pass an empty line on; the queen counts an open edge
// square closed when the square reflected at that edge is closed, an open corner always; the rook walks over
// squares firmly held by Black pawns and cannot break out through a Black pawn Black retakes).
bool IsWhiteKnightEntombed(const TChessboard& position, uint8_t square);
bool IsWhiteBishopEntombed(TChessboard& position, uint8_t square);
bool IsWhiteRookEntombed(TChessboard& position, uint8_t square);
bool IsWhiteQueenEntombed(TChessboard& position, uint8_t square);
// The rook test and a bishop test (an edge neighbour tried again with the bishop moved there) with only blocked
// White pawns as walls. The position is unchanged.
bool IsWhiteRookWalledByBlockedPawns(TChessboard& position, uint8_t square);
bool IsWhiteBishopWalledByBlockedPawns(TChessboard& position, uint8_t square);
// The White bishops and rooks walled by blocked pawns and the knights whose every jump lands on a blocked pawn.
uint8_t CountEntombedWhitePieces(TChessboard& position);
// Edits of SH_DONTLETFIGUREUNBLOCK's figure list and the officers not shut in (figure_list_edits.cpp).
// AddMovedPieceSquare, and the heuristic parameters recomputed when a figure was added; 255 when refused.
uint8_t AddUnblockFigureSquare(TChessboard& position, uint8_t square);
// Drops the listed Black knight farthest from the Black king (the earlier on equal distance) from the first `count`
// entries of `list`, lowering `count`; nothing without a knight. The search context's figure list loses the entry
// from its origin squares and the position's figure squares as well.
void RemoveFarthestBlackKnightFigure(TChessboard& position, uint8_t* list, uint8_t& count);
// The Black queens that are not blocked; without any, the rooks; without any, the bishops and the knights.
void ListUnblockedBlackOfficers(const TChessboard& position, TSquareList64& out);
// The White twin with the entombed tests (the tracked squares when valid: the queen and the first two rooks,
// bishops and knights).
void ListUnentombedWhiteOfficers(TChessboard& position, TSquareList64& out);
// Pawn promotions, walks and steps (pawn_steps.cpp; the unstoppable twin in pawn_runs.cpp; the Black piece's
// diagonal step is CanBlackPieceStepDiagonally).
// IsWhitePawnUnstoppable with one unblocked Black officer still allowing the race against the king.
bool IsWhitePawnUnstoppableAllowingOneOfficer(const TChessboard& position, uint8_t square);
// The queen promotions of the White pawn on the 7th-rank square that are legal now: the push (not in check, or
// blocking a single check), then the captures to the left and right (not in check, or taking the checker), each
// under the pin rule; 0 to 3 moves.
uint8_t ListWhitePawnQueenPromotions(const TChessboard& position, TMove* moves, uint8_t square);
// A Black pawn from the square walks to (file, rank): down its file over empty squares and Black pawns, or
// diagonally down onto White pieces (the last step may be any diagonal step).
bool CanBlackPawnReachSquareFrom(const TChessboard& position, int file, int rank, uint8_t from);
// A pawn step's rating: flag 1 when the step is safe, with its weight (8 when the pawn is not lost, else what the
// exchange gains); {0, 0} when it is not playable or loses the pawn.
struct TPawnStepRating {
    uint8_t m_byFlag = 0;
    int8_t m_chWeight = 0;
};
TPawnStepRating RateBlackPawnStep(TChessboard& position, TPawnStepRating& out, int fromFile, int fromRank, int toFile,
                                  int toRank);
TPawnStepRating RateWhitePawnStep(TChessboard& position, TPawnStepRating& out, int fromFile, int fromRank, int toFile,
                                  int toRank);
// White's threat moves and pieces with a safe move (white_threat_lists.cpp).
// White to move: in generation order, every check, and every other move that threatens mate in one (a capture,
// with White owning a rook or queen and Black at most four officers: mate in two when the piece stands safe and no
// lesser capture passed over a Black queen White could take), or that keeps a won ending boxed: more than two plies
// left, Black behind in material, the capture of an officer (or of a pawn that Black would answer by a promotion
// attacking the square) at least matching the Black king's flights, no White queen or rook hanging, and Black able
// to move exactly when its king has a flight.
uint8_t ListWhiteThreatMoves(TChessboard& position, TMove* moves);
// Appends the captures on the square by White's legal attackers (the king included; a pawn reaching the 8th rank
// promotes to a queen) that are not in the list yet, leave the capturing officer safe and threaten mate in two; in
// check only captures of the checker. Returns the new count.
uint8_t AddWhiteThreateningCapturesOn(TChessboard& position, uint8_t square, uint8_t count, TMove* moves);
// The listed moves that are legal and give check or threaten mate in one or two.
uint8_t CountCheckOrThreatMoves(TChessboard& position, uint8_t count, TMove* moves);
// White's pieces other than pawns with a legal move that does not hand a boxed Black king a flight and does not
// leave the piece en prise (with Black to move, after Black's pass; 0 when Black is in check); after Black's pass
// in check the piece that gave the check counts at once. Their squares go to `list` when one is given.
uint8_t CountWhitePiecesWithSafeMove(TChessboard& position, TSquareList64* list);
// The squares b2 to g7 holding the piece code, added to the list.
void CollectInnerSquaresHoldingPiece(const uint8_t* board, TSquareList64& list, uint8_t code);
// Tests of White moves against a promotion and lines through the Black king (promotion_stopper_tests.cpp).
// 1 when the move passes the pin rule (a king step onto a square Black does not attack), 0 when it does not, 255
// for castling and en passant (to be made).
uint8_t IsWhiteMoveLegalByPin(const TChessboard& position, const TMove& move);
// After the move White covers the square: the piece standing on it moves (not a pawn), the move uncovers a White
// line piece behind it (not for a queen), or the piece from its new square (a pawn reaching the 8th rank as its
// promotion piece; a king only onto a square Black does not attack).
bool DoesWhiteMoveGuardSquare(const TChessboard& position, const TMove& move, uint8_t square);
// 1 when Black can take the moved piece: a Black piece other than the king attacks the destination, or the Black
// king stands next to it undefended (or it is the White king) — unless, away from the Black king, the move
// uncovers a check (en passant by the pawn test).
uint8_t DoesWhiteMoveHangPiece(const TChessboard& position, const TMove& move);
// White in check: the king's capture of the Black pawn, its step onto or next to the promotion square, the captures
// of the checker by pieces that then guard the promotion square (none in double check), in that order.
uint8_t ListPromotionStoppersInCheck(TChessboard& position, int pawnFile, int pawnRank, int promoFile, int promoRank,
                                     TMove* moves);
// The White line piece on the square aims at the Black king through exactly one piece that is not a Black line
// piece of the same kind.
bool IsWhiteLinePieceXRayingBlackKing(const TChessboard& position, uint8_t square);
// The square has an open line to the Black king and, beyond it, a White line piece moving along that line.
bool IsSquareOnWhitePinLine(const TChessboard& position, uint8_t square);
// Discovering moves of a Black king or pawn and the guards of a Black pawn's path (discovering_moves.cpp).
// The Black king's steps (down, down-left, down-right, up, up-left, up-right, left, right) onto squares without a
// Black piece that leave its line to the White king, then, from e8 with the White king on the 8th rank, the castling
// moves that are still allowed (rook and king unmoved since the root, the squares between empty, the king's path
// not attacked, Black not in check).
uint8_t ListBlackKingDiscoveringMoves(const TChessboard& position, int file, int rank, TMove* moves);
// The Black pawn's pushes (not on the White king's file; four promotions from the 2nd rank; the double step from the
// 7th) and captures of White pieces or en passant (off the White king's file and rank, none onto a diagonal
// through the White king).
uint8_t ListBlackPawnDiscoveringMoves(const TChessboard& position, int file, int rank, TMove* moves);
// The Black pawn on (file, rank) runs towards the 1st rank with no pinned Black piece below it on its file, no
// White king or pawn in the three files below it, and no entombed White officer there that bears on its path; on
// the 1st rank, true when the White king is not next to it.
bool AreBlackPawnPathGuardsMobile(TChessboard& position, int file, int rank);

// ---- reply terms A: tests of the Black-reply score terms (reply_term_tests_a.cpp) ----------------------------
// The material of one side's pieces other than pawns and king: queen 9, rook 5, bishop and knight 3.
int WhitePieceMaterial(const TChessboard& position);
int BlackPieceMaterial(const TChessboard& position);
// After a checking Black reply (White to move): the White bishop, rook, queen or knight first met behind the White
// king on the line of a line-piece check (the last move's square in a double check) when the checker is worth less,
// or as much and it is White's last piece of its sort, or it is undefended; 255 otherwise.
uint8_t FindSkeweredWhitePiece(const TChessboard& position);
// White in a single check from a distance: a White piece other than the king can move (pin rule kept) onto a
// square between the king and the checker. False in a double check or against a checker next to the king.
bool CanWhiteInterposeAgainstCheck(const TChessboard& position);
// A Black pawn within `radius` files and ranks of the Black king is not defended by Black, but its square was
// defended in the parent position (false without a parent).
bool HasBlackPawnLostProtection(const TChessboard& position, int radius);
// The square is one of the SH_DONTLETFIGUREUNBLOCK figures' present squares (the first figure-count entries of
// the position's moved-figure list); the Listed form also needs the bit in the position's mask.
bool IsAmongUnblockFigures(const TChessboard& position, uint8_t square);
bool IsListedFigureSquare(const TChessboard& position, uint8_t square);

// ---- reply terms B: tests of the reply ordering's closing terms (reply_term_tests_b.cpp) --------------------
// White has exactly one officer, or two without queen and rook, or (under SH_KEEPKINGONTHEEDGE, with a Black
// officer on the board) Black has at least three pawns near promotion.
bool HasFewWhiteOfficers(const TChessboard& position);
// The Black pawn on (file, rank) runs to promotion: 0 White stops it, 1 it runs, 255 undecided (thin White
// material that may still catch it). With Black to move its captures of White pieces below it count first. The
// fourth argument is not read.
uint8_t IsBlackPawnSafe(TChessboard& position, int file, int rank, uint8_t unused);
// The White queen on the square has a move, within the pin rule, onto a square Black cannot take on (next to the
// Black king only with a second White guard), or a line that reaches the Black queen.
bool HasSafeWhiteQueenMove(TChessboard& position, uint8_t queen);
// The White king or a pawn of either colour stands on the file or a neighbouring one above the rank (up to the
// 7th rank).
bool HasPawnOrWhiteKingAhead(const TChessboard& position, int file, int rank);
// Low byte: the White officers next to the Black king; high byte (only when there are two or more): those no
// White piece defends, or only such officers defend, counted until nothing changes.
uint16_t CountUndefendedWhiteOfficersNextToBlackKing(const TChessboard& position);
// Every square next to both squares (at king distance 2) has a White attacker; true without such a square.
bool AreCommonNeighboursAttackedByWhite(const TChessboard& position, int file1, int rank1, int file2, int rank2);
// White's only queen wins the piece on the square with a legal check: takes it (Black cannot take back), or
// checks from a square on a free line to it, out of reach of the Black king's answer. The first queen check onto
// the square decides. Stores the queen's square when the piece squares are not valid.
bool CanWhiteQueenCaptureWithCheck(TChessboard& position, int file, int rank);
// FindBlackAttackerKingFirstPinMarked with the square treated as empty (its byte restored).
bool FindBlackAttackerKingFirstWithSquareEmptied(TChessboard& position, int file, int rank, uint8_t* out,
                                                 uint8_t square);
// White to move: some White move checks and leaves every Black evasion mated in one, or is quiet and mates in one
// after Black's pass. False with one ply left.
bool HasWhiteMateInTwoOrMateThreat(TChessboard& position);
// After a Black move: the highest material value of a White piece next to the White king, pinned, attacked by the
// piece that moved and at least twice in all, defended only by the king, the mover safe, and (with exactly two
// attackers) no White counter-chance; 0 when none. The OnLine form also needs a Black queen, or a bishop or rook
// whose line fits the colours of the piece's and the king's files, among the direct attackers.
uint8_t GetWinnableWhitePieceNextToKing(TChessboard& position);
uint8_t GetWinnableWhitePieceNextToKingOnLine(TChessboard& position);
// White to move: the listed checks (White's legal checking moves) after which Black cannot take the checking piece:
// the king taking it undefended, another legal capture, en passant of a checking pawn's double step, or the king
// taking the moved piece beside it after a discovered check. King steps count only when they uncover a check.
// Kept in order at the front of the list; returns their count.
uint8_t FilterUncapturableWhiteChecks(TChessboard& position, TMove* checks, uint8_t count);
// The same over White's generated checking moves, counted only (a generated move that does not check is judged as a
// direct check); with Black to move, after Black's pass (0 when Black is in check).
uint8_t CountUncapturableWhiteChecks(TChessboard& position);
// The highest capture value (pawn 1, bishop and knight 2, rook 3, queen 4; a minor piece 3 when neither side has a
// queen or rook and no promoting Black pawn was found) of a Black piece that one of the listed checks takes legally
// (the king only an undefended piece); 0 when none.
uint8_t BestCaptureByWhiteCheck(const TChessboard& position, const TMove* checks, int count, bool promotingPawn);
// After a White check (the copy with Black to move): Black cannot answer it by taking the checking piece. A direct
// check (the moved piece gives it) is taken by the king when White does not guard the square, by another legal
// capture, or en passant after a pawn's double step; a discovered or double check only by the king taking the
// moved piece beside it, the square unguarded with the king lifted.
bool IsWhiteCheckUncapturable(const TChessboard& after, const TMove& move, bool direct);
// The White king's move from its square uncovers a White line piece's check on the Black king (the squares up to
// the Black king empty, the move off that line, a rook or queen, bishop or queen behind the square).
bool DoesKingStepUncoverCheck(const TChessboard& position, const TMove& move);

// ---- Problem analysis (problem_analysis_tests.cpp) ---------------------------------------------------------
// One pass over the board: men other than pawns of both colours (kings included), pawns of both colours, White's
// men other than pawns (king included), White's pawns.
void CountMen(const TChessboard& position, uint8_t& nonPawnMen, uint8_t& pawns, uint8_t& whiteNonPawnMen,
              uint8_t& whitePawns);
// Sets SF_WRONG_BISHOP when White's only officer is a bishop that does not control the promotion square of its
// rook-file pawns (all on one rook file); clears it otherwise.
void UpdateWrongBishopFlag(TChessboard& position);
// Some Black officer can be won: mode 1 counts defenders (a lone king, pinned or x-ray defender counts as none)
// against attackers; mode 0 takes any White attack (next to the White king: an undefended piece, or one that a
// White piece other than the king attacks).
bool IsAnyBlackPieceEnPrise(const TChessboard& position, uint8_t mode);
// A Black pawn on the 2nd rank above a White bishop or knight on the 1st, without a Black pawn beside it, backed
// from above on its file by a Black rook or queen.
bool HasBackedBlackPawnAgainstWhiteMinor(const TChessboard& position);
// The Black king on the edge within two squares of a corner, and the corner's inner diagonal square (b2, g2, b7
// or g7) empty and not attacked by White.
bool IsBlackKingNearOpenCornerSquare(const TChessboard& position);
// White's force is light: at most one officer, two bishops, two officers without pawns on the board, and a few
// minor-piece cases against three Black officers or without pawns.
bool IsWhiteForceLight(const TChessboard& position);
// A small White attack on a Black king off the edge with at most 3 flights and no less Black material.
bool IsSmallAttackAgainstCentralKing(TChessboard& position, int whiteMaterial, int blackMaterial, int flights);
// A White queen or rook two files (ranks) from the Black king, on its rank (file) or with a free path to it.
bool CanWhiteHeavyPieceFlankBlackKing(const TChessboard& position);
// (WhitePieceMaterial / BlackPieceMaterial: declared with the reply-term tests above.)
// Line scores of a piece on (file, rank): each square walked up to the first piece or the edge adds 1 when it
// holds no piece of the scoring side, and 1 more when it lies next to the Black king.
uint16_t RookLineScoreForWhite(const TChessboard& position, int file, int rank);
uint16_t RookLineScoreForBlack(const TChessboard& position, int file, int rank);
uint16_t BishopLineScoreForWhite(const TChessboard& position, int file, int rank);
uint16_t BishopLineScoreForBlack(const TChessboard& position, int file, int rank);
// Activity of each side's pieces (kings, line pieces, knights) around the Black king.
int16_t WhiteActivityScore(const TChessboard& position);
int16_t BlackActivityScore(const TChessboard& position);
// White's pieces dominate the board: heavy pieces against none, or White's activity five times Black's (four
// times with two heavy pieces against none and the Black king on the edge), above 20 and with 3 or more officers.
bool IsWhiteActivityDominant(const TChessboard& position);
// The Black piece on the square cannot move because its neighbours (a knight: its jump squares) hold Black
// pieces; a pawn with its square below occupied and nothing to take. True for an empty square or the king.
bool IsBlackPieceSelfBlocked(const TChessboard& position, int file, int rank);
// The first Black rook stands apart from its king (not next to it, not attacked, off its diagonals, with the
// knight distances that a White knight could exploit excluded).
bool IsBlackRookDetachedFromKing(const TChessboard& position);
bool IsBlackBishopDiagonallyAdjacent(const TChessboard& position, int file, int rank);
// A figure-list piece other than on the square covers it at close range (knight jump, adjacent line piece).
bool IsSquareCoveredByFigureListPiece(const TChessboard& position, uint8_t square);
// The White pieces next to square a that are also next to square b, file by file, rank by rank.
TSquareList& CollectWhitePiecesNextToBoth(TSquareList& out, uint8_t squareA, uint8_t squareB, const uint8_t* board);
// A lone White queen with pawns against a wall of three Black pawns around a king one line from the edge, the
// White king on the 1st rank behind a guarded Black pawn: 255 with the Black king on the 4th rank, else 1; 0 when
// the pattern does not hold.
uint8_t ClassifyQueenAgainstPawnWall(TChessboard& position);
// The position after Black's reply: the moved bishop, rook or queen is cramped (fewer than two open ways), not
// left where White wins it for nothing, and has an outlet along one of its other lines (a White piece worth at
// least as much, or a square White does not hold). False for knights, kings and pawns.
bool IsCrampedBlackReplyWithOutlet(const TChessboard& position, const TMove& reply);

// ---- candidate trials (trial_tests.cpp) -----------------------------------------------------------------------
// The last move can be taken back: a pass, or a piece other than a pawn onto a square that was empty before it.
bool IsReversibleLastMove(const TChessboard& position);
// Black's castling state, 0 to 3: 0 unless the Black king stands on e8 here and in the root and no move of the
// line landed on e8; else 2 for the a8 rook and 1 for the h8 rook still at home since the root.
int GetBlackCastlingState(const TChessboard& position);
// The same 64 board bytes and the same Black castling state.
bool IsSamePosition(const TChessboard& a, const TChessboard& b);
// Walking back two plies at a time over reversible moves (four plies at first), the first earlier same position
// decides: true when its plies left are not 0, at most the stipulation's and of the position's parity.
bool FindSameSideRepetition(const TChessboard& position);
// The same board with the other side to move, 3, 5, 7 or 9 plies back over reversible moves: with `full` the
// matched position's plies left (0 when they do not qualify), else 1 or 0; 1 when no comparison matched, 0 when a
// move that is not reversible or the end of the line stopped the walk.
uint16_t GetTempoMarker(const TChessboard& position, bool full);
// Black to move: Black cannot take the White piece on the square (its king only when White does not defend the
// square; in check from another piece only the king may take; en passant of a pawn that has just double-stepped).
bool IsSafeFromBlackCapture(const TChessboard& position, uint8_t square);
// The White pawn on p is pinned to its king and the move to t leaves the pin line.
bool IsWhitePawnMoveBlockedByPin(const TChessboard& position, uint8_t p, uint8_t t);
// The White pawn on the 7th-rank square p promotes safely: the push (with `push`, onto an empty square) or a
// capture, safe from Black and free of pins; a capture target Black guards once may pass when a second White
// pawn also attacks it. In check only the capture of a single checker on the 8th rank is tried.
bool CanWhitePawnPromoteSafely(TChessboard& position, uint8_t p, bool push);
// Some White pawn on the 7th rank promotes safely (the push included).
bool HasAvailableWhitePromotion(TChessboard& position);
// The board alone keys the position in the registers: no en-passant capture open, castling states as the rooks
// and kings on their home squares suggest.
bool IsRegisterReady(const TChessboard& position);
// A White pawn on the 7th rank can promote safely (HasAvailableWhitePromotion).
bool CanSeventhRankPawnAdvance(TChessboard& position);
// Index of the square in the moved Black piece list (0 to 7), or 0xFF.
uint8_t FindMovedPieceIndex(const TChessboard& position, uint8_t square);
// A listed figure (the first entries of the moved-piece list, as many as the search state tracks) other than the
// one on the square attacks the square and is not pinned off that line.
bool IsSquareAttackedByListedFigure(const TChessboard& position, uint8_t square);
// The Black pawn on the square makes no progress: its push and its captures each lead to a blocked square (false
// on the first rank; with checkPawn false unless the square holds a Black pawn).
bool IsBlackPawnBlocked(const TChessboard& position, uint8_t square, bool checkPawn);
// SH_FINDFORCEDMATE is on and the FindForcedMate mode is above 3.
bool IsDeepFindForcedMateMode(const TChessboard& position);
// White rooks and queens that bear on the Black king's neighbourhood along open files and ranks.
uint8_t CountHeavyPieceLines(const TChessboard& position);
// The piece on the square stands in, next to, or on a free diagonal toward the 7x7 box around the target.
bool CanReachBlackKingBoxDiagonally(const TChessboard& position, uint8_t square, uint8_t target);
// The piece on the square (a White bishop moves as White, anything else as Black) has a diagonal step next to the
// Black king, or onto a central square (files and ranks c..f / 3..6) free of its own pieces that its pin allows.
bool HasCentralDiagonalStep(const TChessboard& position, uint8_t square);
// The same without the king's neighbourhood, onto an inner square (files and ranks b..g / 2..7).
bool HasInnerDiagonalStep(const TChessboard& position, uint8_t square);
// Every knight jump from the square that stays on the board lands on a Black piece other than the king.
bool AreKnightJumpsOnBlackPieces(const TChessboard& position, int file, int rank);
