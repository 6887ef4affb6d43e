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
// White moves onto the square (captures there; promotions as four moves); the second form reads the White
// piece-square fields. Pseudo-legal. (predicates.cpp)
uint8_t GenerateWhiteMovesToSquare(const TChessboard& position, TMove* moves, uint8_t square);
uint8_t GenerateWhiteMovesToSquareByPieceList(const TChessboard& position, TMove* moves, uint8_t square);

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
bool IsBlackKingZoneDominated(TChessboard& position);
bool CanWhiteWinMaterialNearKing(TChessboard& position);
bool CanWhiteGainMaterialWithTest(TChessboard& position, int plies, int balance);
uint8_t CanBlackForceMaterialGain(TChessboard& position, uint8_t plies, int16_t threshold, int16_t balance,
                                  TMove* moves);
int8_t GetDiscoveredCheckerOfWhitePawnMove(const TChessboard& position, uint8_t from, uint8_t to);
bool CanWhiteCaptureOnSquare(TChessboard& position, int file, int rank);
bool CanBlackSavePieceOnSquare(TChessboard& position, int file, int rank);
uint8_t CountWhitePiecesControllingBlackKingZone(const TChessboard& position);
bool HasMobileBlackMinorOrMajorPiece(TChessboard& position);
// out[0] flag, out[1] value of a White pawn's promotion threat (the pawn lifted for the test).
void EvaluateWhitePromotionThreat(TChessboard& position, uint8_t* out, int fromFile, int fromRank, int toFile,
                                  int toRank);
uint8_t GetWhiteImmediateCaptureValue(const TChessboard& position);
bool IsDiscoveredCheckByWhitePawnMove(const TChessboard& position, const TMove& move);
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
bool IsBlackQueenBlocked(const TChessboard& position, int file, int rank, TSquareList& visited, TSquareList& scratch);
bool IsBlackRookBlocked(const TChessboard& position, int file, int rank, TSquareList& visited, TSquareList& scratch);
bool IsBlackBishopBlocked(const TChessboard& position, int file, int rank, TSquareList& visited, TSquareList& scratch,
                          int flag);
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
// Under SH_DONTLETFIGUREUNBLOCK, after White's and Black's last moves: Black's last move freed a Black pawn's way
// down without White gaining a capture.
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
// a piece worth at least as much (the simple form that stands in for the safe-move and exchange tests).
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
