// Chess tests of the node filter and the root preparation: counts and tests of the fight around the Black king.
// They read the position; a test that lifts a piece puts it back before it answers.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// ---- The Black king's neighbourhood (the squares at king distance 1) and zone (distance 1 or 2) ------------------
// Black pieces other than pawns next to the Black king.
uint8_t CountBlackKingGuards(const TChessboard& position);
// Any Black piece, pawns included, next to the Black king.
bool HasBlackPieceNextToKing(const TChessboard& position);
// Over the neighbourhood: the legal White attackers (king first, x-rays counted), and the White attackers with
// the pin marks.
uint8_t CountWhiteAttacksNearBlackKing(const TChessboard& position);
uint8_t CountWhiteAttackersNearBlackKing(const TChessboard& position);
// Over the zone: the legal Black defenders, and the legal White attackers.
uint8_t CountBlackDefenceOfKingZone(const TChessboard& position);
uint8_t CountWhiteAttackOnKingZone(const TChessboard& position);
// A Black pawn next to the Black king on a key square of SH_KEYSQUARE.
bool HasKeyBlackPawnNextToKing(TChessboard& position);
// Along the Black king's edge (by its edge side): the square lies more than one (two) steps from the king; 255
// when the king stands at no edge.
uint8_t IsBeyondOneAlongEdge(const TChessboard& position, uint8_t square);
uint8_t IsBeyondTwoAlongEdge(const TChessboard& position, uint8_t square);
// A White piece other than the king attacks the square.
bool IsSquareHeldByWhite(const TChessboard& position, int file, int rank);
// The box of files first..last and ranks 0..lastRank has a square no Black piece but the king attacks and White
// holds (by two attackers, one unpinned, next to the Black king; else by its king or another piece).
bool HasControlledSquareInBox(const TChessboard& position, int firstFile, int unused, int lastFile, int lastRank);
// The same with the piece on the square lifted.
bool HasControlledSquareInBoxWithout(TChessboard& position, int firstFile, int unused, int lastFile, int lastRank,
                                     uint8_t square);
// White attacks a square of the box with the square emptied.
bool IsBoxAttackedByWhiteWithout(TChessboard& position, int firstFile, int unused, int lastFile, int lastRank,
                                 uint8_t square);

// ---- Short-mate tests of Black's replies -------------------------------------------------------------------------
// After a Black move: the Black pawn that made it attacks a White bishop, rook, queen or knight, or can step once
// more (the square in front empty, the pawn above the 2nd rank) to attack one.
bool DoesMovedBlackPawnThreatenWhiteOfficer(const TChessboard& position);
// White to move: a mate in one, or a queen promotion Black cannot take at once.
bool HasWhiteMateInOneOrStrongMove(TChessboard& position);
// Black to move: every reply but the quiet moves of the piece on `exempt` (255 none) allows the short mate; a quiet
// pawn step counts only when nothing White stands below it on its file or it threatens a White officer. A reply
// after which White can no longer mate answers false.
bool DoAllBlackRepliesAllowShortMateExcept(TChessboard& position, uint8_t exempt);
// The same with the exempt piece named by a pair of squares (the first, or the second when the first holds no Black
// piece; null: none).
bool DoAllBlackRepliesAllowShortMate(TChessboard& position, const uint8_t* pair);
// Black to move: every reply leaves White a mate in one or a strong move; without a legal reply, true only in check.
bool DoAllBlackRepliesAllowWhiteFollowUp(TChessboard& position);

// ---- Pawn races and loose pawns ----------------------------------------------------------------------------------
// Square y lies in the forward cone of square x (by file distance and ranks; three files or more apart: false).
bool IsInForwardCone(const TChessboard& position, uint8_t x, uint8_t y);
// A White officer reaches the path of the Black pawn on the square (its square down to the first rank) in time:
// j + 1 moves for the path square j ranks below the pawn.
bool CanWhiteOfficerStopPawn(const TChessboard& position, uint8_t pawn);
// Over the Black pawns more than one square from the Black king (below rank 6 only those no Black pawn protects):
// the smallest key 16 * max(r, f) + r + f to the White king (127 none); *blackKingKey receives the same pawn's key
// to the Black king. Each considered pawn goes into `considered`.
uint8_t FindBlackPawnNearestWhiteKing(const TChessboard& position, TSquareList64& considered,
                                      uint8_t* blackKingKey);
// Over the White pawns no White pawn protects: the largest key to the White king (255 none).
uint8_t FindLooseWhitePawnFarthestFromKing(const TChessboard& position, TSquareList64& considered);
// Black pawns in the 5x5 box around the square.
uint8_t CountBlackPawnsNear(const TChessboard& position, uint8_t square);
// Squares along the ray (to the board's edge, through pieces) that Black does not control: no Black attacker, or
// only Black pawns that nothing else protects.
uint8_t CountUncontrolledRaySquares(const TChessboard& position, int file, int rank, int fileStep, int rankStep);

// ---- Tests over Black's replies ------------------------------------------------------------------------------------
// Black to move: every reply allows a mate in one, two or three (a reply after which White can no longer mate, or
// one that escapes, answers false).
bool DoAllRepliesAllowShortMate(TChessboard& position);
// Black to move and in check by a safe checker: every evasion is a king move, and each one that does not come
// closer to the edge still allows a mate in four.
bool IsKingDrivenToEdgeMate(TChessboard& position);
// Black to move, not in check: White mates in one after a Black pass; the mating move goes to the search state.
bool FindWhiteMateInOneAfterPass(TChessboard& position);
// A Black pawn has a legal push to a square White does not attack (or Black defends) or a legal capture.
bool HasMobileBlackPawn(TChessboard& position);

// ---- Reach toward the Black king ----------------------------------------------------------------------------------
// The White piece on the square reaches a square within king distance 1 of the Black king in one move (a knight
// by distance alone, line pieces over empty squares).
bool CanWhitePieceReachKingZone(const TChessboard& position, int file, int rank);
// The Black knight, rook, bishop or queen on the square moves to a square next to its king free of Black pieces.
bool CanPieceReachBlackKingZone(const TChessboard& position, int file, int rank);
// A rook on the square reaches, along its file and then along a rank, a Black officer next to the Black king; the
// turning square is free of White pieces and no Black piece but the king can take there.
bool CanRookHitGuardNextToKing(const TChessboard& position, uint8_t square);

// ---- Captures -----------------------------------------------------------------------------------------------------
// White to move: a capture of a Black officer onto a safe square that gives check or threatens mate in one.
bool HasSafeForcingCapture(TChessboard& position);
// White can take a Black piece other than the king on a square the move restriction allows.
bool CanCaptureBlackPieceOnAllowedSquare(TChessboard& position);
// The first square has two or more White attackers, or one that does not stand on the second square.
bool HasOtherWhiteAttacker(const TChessboard& position, uint8_t square, uint8_t other);
// 2 when White can take on a listed square on the board's edge (at once), else 1 when on any listed square, else 0.
uint8_t RateCapturableSquares(TChessboard& position, const TSquareList& squares);

// ---- Attackable Black officers -------------------------------------------------------------------------------------
// The Black officers White can win, with a flag each (1: a cheaper White attacker or a White pawn takes); at most 15
// entries. A protected officer counts when a White pawn can take it, the Black queen also when an unpinned direct
// White attacker worth less than 6 bears on it; an unprotected one when any White piece attacks it.
uint8_t ListAttackedBlackOfficers(const TChessboard& position, uint8_t* squares, uint8_t* flags);
// Some Black officer would be listed (an unprotected one when a White piece can capture it).
bool HasAttackableBlackOfficer(const TChessboard& position);
// Black to move: some reply keeps the officer on the square (another piece comes to defend it, or the officer
// steps to a square where a second Black piece defends it; a reply after which White can no longer mate counts).
bool CanBlackKeepOfficer(TChessboard& position, uint8_t square);
// Under SH_DONTLETFIGUREUNBLOCK: the square holds a tracked blocking piece still on its starting square.
bool IsTrackedBlockingPiece(const TChessboard& position, uint8_t square);

// ---- Threat moves -------------------------------------------------------------------------------------------------
// White to move: appends to the array (count moves already there) the quiet moves of the White piece on the square
// that land where Black cannot take the piece and after which, were Black to pass, White mates in one or in the
// short-mate test; no move twice. The new count.
int CollectSafeThreatMovesOfPiece(TChessboard& position, uint8_t square, int count, TMove* moves);

// ---- Escapes after White's evasion -------------------------------------------------------------------------------
// Black to move after White's evasion took the checking piece: some reply (Black's pawn pushes left out) escapes:
// White can no longer mate, a new piece White cannot take, or no quicker mate within nine plies (the sea-snake
// heuristic off for the test).
bool CanBlackEscapeQuickMate(TChessboard& position);

// ---- White pawns on the seventh rank -------------------------------------------------------------------------------
// A White pawn on the 7th rank with its promotion square empty promotes: the Black king is more than two squares
// from that square, or two and not taking the unprotected pawn, or next to it while White holds the square twice
// (or once from a protected square) and protects the pawn.
bool CanSeventhRankPawnPromote(const TChessboard& position);
// A White pawn on the 7th rank, its square ahead empty, neither square attacked by Black and no other Black piece
// able to reach the promotion square.
bool HasFreeSeventhRankPawn(TChessboard& position);
// A White pawn on the 7th rank within one file of the Black king with its promotion square empty.
bool HasSeventhRankPawnNearBlackKing(const TChessboard& position);

// ---- Black moves that attack a square ------------------------------------------------------------------------------
// Black to move: the moves of the Black piece on `square` after which `target` is attacked by Black, by the moved
// piece or by a Black line piece whose line the move opens (at most 64, pins against the Black king respected).
uint8_t CollectBlackPieceMovesToAttackSquare(TChessboard& position, uint8_t square, uint8_t target, TMove* moves);
// The moves of the Black pieces (the one on `excluded` and one on the target apart) that bring an attack to bear on
// (file, rank): the king always, a pawn on its king's file with a free square ahead or beside its king against a
// White piece, any other piece unless it is pinned immobile. At most 64 moves; their number.
uint8_t CollectBlackMovesAttackingSquare(TChessboard& position, int file, int rank, TMove* moves, uint8_t excluded);
// Black to move: a reply takes on `square` at once, makes White's mate impossible, or brings the moved piece to
// attack the square next (asked after a White pass). The scan ends, without an answer, at the first reply onto the
// stop square.
bool CanBlackAttackSquareByMove(TChessboard& position, uint8_t square, uint8_t stop);
// White to move: the listed moves that are allowed, quiet (no check), leave the moved piece safe and threaten mate
// in one or two after a Black pass.
int CountSafeThreatMoves(TChessboard& position, int count, const TMove* moves);
// The rank and file through the square, bit-coded: 1 / 2 the rank / file scanned without an obstacle, 4 / 8 a
// White rook or queen holds it, 16 / 32 that piece is attacked by Black, 64 / 128 it stands in or reaches the Black
// king's zone.
uint8_t RateLinesThroughSquare(const TChessboard& position, int file, int rank);
// The Black piece on the square was a Black pawn a few Black moves ago (at most seven of its moves looked at): it
// has promoted.
bool IsPieceFromRecentBlackPawn(const TChessboard& position, uint8_t square);

// ---- part 1: winning captures, forcing mates and escapes after White's evasion ----------------------------------
// White to move: a capture that wins material (the cheapest unpinned direct attacker; under SH_SWEEPINGWHITEROOK a
// rook only) and leaves no White officer en prise. In check: a king capture of a loose officer, then the capture of
// the checker; double check admits only the king's.
bool HasWinningCapture(TChessboard& position);
// A legal checking capture that Black cannot answer by retaking (next to the Black king: White holds the square
// twice); with a target square (-1 any) the capture lands on it or keeps it attacked through every evasion.
bool HasSafeCapturingCheck(TChessboard& position, int target);
// Black to move after White's evasion of a check (the evasion did not take the checker): some reply escapes; the
// checker's way straight back and Black's pawn pushes are not tried. The sea-snake squares (null: none) tell the
// pendulum piece, whose quiet swing escapes only when White has no safe promotion. False without a reply.
struct TSeaSnakeSquares; // register/position_analysis_cache.h
bool CanBlackEscapeAfterWhiteEvasion(TChessboard& position, const TSeaSnakeSquares* squares);
// White to move: a forced mate by a mate in one, a stored mate, a quicker mate within seven plies, or a small search
// over White's ordered moves (budget 7 plies, 3 when the moved piece can be taken, 10 more for a safe capture of a
// piece Black has just promoted) whose replies are ordered and, from a budget of 7, cut by the evaluator. A reply
// that takes the tracked piece (-1 none) to its home square (-1 none) is answered. The start byte has no effect.
bool HasForcingWhiteMate(TChessboard& position, uint8_t start, int tracked, int home);
// The same kind of search below a Black reply within `budget` plies (the candidate trials' tracked search, which
// weighs each White move's budget itself); false with a budget of 1.
bool HasForcingWhiteMateDeep(TChessboard& position, int budget, int tracked, int home);
// White to move: writes every White move after which each Black reply is mated (the short-mate test; the Deep form
// the quicker-mate driver) or passed over: a move straight back that repeats no earlier position, or a return to
// the square Black's previous move left while Black's officers are tied. A reply that makes the mate impossible, or
// a move back that repeats a position, refutes the move. A move without a legal reply is stored. The count.
uint8_t CollectWhiteThreatMoves(TChessboard& position, TMove* moves);
uint8_t CollectWhiteThreatMovesDeep(TChessboard& position, TMove* moves);

// ---- part 2 --------------------------------------------------------------------------------------------------------
// After a White king move to the 7th or 8th rank: a White pawn beside it on the 7th rank promotes with the king's
// escort, Black unable to keep the promotion square (a king that stood next to that square before does not count).
bool CanEscortedPawnPromote(TChessboard& position);
// Black to move: every reply loses the moved officer, lets a White pawn promote in time, or (after White took a
// pawn) leaves a White pawn that a queen or rook move sets running; a capture of a White officer or a reply after
// which White can no longer mate answers false. Without a legal reply: true only in check.
bool DoAllRepliesLetWhitePawnWin(TChessboard& position);
// A tracked Black piece within king distance 1 of the square is one of the listed targets and Black does not
// defend it.
bool HasLooseTrackedPieceNear(const TChessboard& position, uint8_t square);
// A Black queen is attacked by the piece that made the last move, or uncovered by it: a White line piece stands
// first behind the emptied from-square on a line to the queen.
bool IsBlackQueenHitByLastMove(const TChessboard& position);
// The first White piece en prise (queens, rooks, then bishops and knights, each by increasing square), 255 none: a
// queen or rook attacked by a cheaper piece, or by an equal or dearer one or the king where not defended; a bishop
// or knight attacked by a pawn, or by the king or an officer where not defended. While Black must save its only
// queen from White's last move, Black to move, a bishop or knight counts only as won by that queen.
uint8_t FindHangingWhitePieceQueenAware(const TChessboard& position);
// Black to move after a White pawn move to the square: after every Black capture on it White still wins a pawn race
// (a 7th-rank pawn promotes safely, a 6th-rank pawn breaks through or runs, or a pawn is promotable); a capture
// after which White can no longer mate answers false. True when Black cannot take there.
bool DoesRecapturedPawnStillWin(TChessboard& position, uint8_t square);
// The first piece above the White rook's destination on its file, up to the 7th rank, is a Black pawn Black does not
// defend that the rook wins: at once when Black has no counterplay on that rank or beside the file, else when a rook
// on the pawn's square mates by check or a White threat move after it forces a mate Black cannot stop. The pawn's
// square, 0 otherwise.
uint8_t DoesRookWinPawnOnFile(TChessboard& position, uint8_t destination);
