// Fixed-depth mate tests of the cut test's steps that share their answers through the problem's temporary
// register: on deep problems (plies at the root above 9) each asks the register first and, after its own search
// has proven a mate, stores the position as a mate (never while a stop or postponement is pending). A search that
// finds no mate stores nothing. White to move; moves are made on the next slots of the search context (false
// without one); the position is unchanged.
#pragma once

#include "core/rules/chessboard.h"

// A checking move after which every Black reply allows a mate in one (a stalemating check fails). Register: a mate
// within 1..3 plies answers true, a no-mate over 3 or more plies false. Stored as a mate in 3 plies.
bool HasWhiteCheckingMateInTwoWithRegister(TChessboard& position);
// The forcing candidates (checks, king approaches, captures near the Black king); a Black reply is answered by a
// mate in one or, when it leaves none, by a second check that leaves Black at most two legal replies each allowing
// a mate in one. Register: a mate within 1..5 plies true, a no-mate over 5 or more false. Stored with 5 plies
// when a reply needed the second check, else 3.
bool HasWhiteMateInThreeByForcingMove(TChessboard& position);
// The same over every White move (the evasions in check).
bool HasWhiteMateInThreeByCheck(TChessboard& position);
// White mates within three plies by a check: the mate-in-one test with one ply left, the checking mate in two with
// the register on the position (two or three plies left) or on a copy cut to three plies.
bool ConfirmCheckingMateWithinThreePlies(TChessboard& position);

// ---- Short mate probes of the cut test's edge steps ------------------------------------------------------------
// A check after which Black has no legal reply, or exactly one that lands on an empty square (a king move only
// into a corner) and allows a mate in one. Register: a mate within 1..3 plies true, a no-mate over 3 or more
// false. A mate through the single reply is stored (3 plies); an immediate mate is not.
bool HasWhiteForcingCheckMateInTwo(TChessboard& position);
// Every White move (the evasions in check); each Black reply is answered by a mate in one or by a forcing
// continuation (a check, a capture opening a line to the Black king, a safe queen promotion) after which every
// legal Black reply allows a mate in one. Register: 1..5 plies true, a no-mate over 5 or more false; a mate is
// stored with 5 plies when a continuation was needed, else 3.
bool HasWhiteForcingMateInThreeWithRegister(TChessboard& position);
// The same with the checking moves alone as continuations (at most two legal replies after them) and no register
// lookup; on true White's first move is written to the search state's mating-move field.
bool FindWhiteMateInThreeWithChecks(TChessboard& position);
// The White bishop, rook or queen on the square shares with the Black king a line it moves along, with exactly one
// piece between them: White, or Black and not moving along that line.
bool IsWhiteLinePieceAimedThroughOnePiece(const TChessboard& position, uint8_t square);
// Every White move; a Black reply is answered by a mate in one or by a continuation (checks and line-opening
// captures, or every move when White can take a checking piece) after which Black's replies all lose quickly; at
// most one reply giving a capturable check may stay unanswered when a White move onto its square then leaves every
// Black reply a mate within three plies. Register (the first form): 1..9 plies true, a no-mate over 9 or more false;
// a mate is stored with 9 plies when a continuation was needed, else 3. The second form does not look the position
// up and writes White's first move to the search state's mating-move field on true.
bool HasWhiteShortMateWithRegister(TChessboard& position);
bool HasWhiteShortMateNoRegister(TChessboard& position);
