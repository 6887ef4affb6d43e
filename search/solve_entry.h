// The solve entry of the mate search: White to move, is there a mate within the given plies, and with which
// first moves (the key moves)? Plus a self-contained solve of a FEN for the command line and the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// Results of FindMateInPlies besides 0 (no key) and 1 (a key, or a key-move limit reached).
constexpr uint8_t SOLVE_PREPARED_ONLY = 255;
constexpr uint8_t SOLVE_REQUIRED_HEURISTICS_MISSING = 127;
constexpr uint8_t SOLVE_EARLY_ANSWER = 252;
// A negative result (as a signed byte) is the one-shot answer: minus the number of marked candidates.

// Runs the passes over White's root moves and appends every key move found to keyMoves (when given; moves are
// never removed). The position must have a search context and a problem. See the flags' callers: the solving
// driver passes (0, its early-answer flag, ClearRegisterOnStartSolving, 0, 1, 1).
uint8_t FindMateInPlies(TChessboard& position, uint16_t plies, TMoveList* keyMoves, bool bStopBeforeFinalPass,
                        bool bAllowEarlyAnswer, bool bClearRegister, bool bPrepareOnly, bool bReportEnd,
                        uint8_t startPass);
// The logging twin: the same search, writing the analysis log (analysis_log.h) of the thread; the thread's log
// file is closed when it returns.
uint8_t FindMateInPliesLogged(TChessboard& position, uint16_t plies, TMoveList* keyMoves, bool bStopBeforeFinalPass,
                              bool bAllowEarlyAnswer, bool bClearRegister, bool bPrepareOnly, bool bReportEnd,
                              uint8_t startPass);

// The list holds a move with the same from square, to square and promotion kind.
bool MoveListContains(const TMoveList& list, uint8_t from, uint8_t to, uint8_t promotionKind);

// The problem's limit of key moves: 2, 3 or 4 with StopOnDual, StopOn3Sol or StopOn4Sol, else no limit (SIZE_MAX).
size_t SolutionLimit(const TChessProblem& problem);

// ---- A whole solve from a FEN ----------------------------------------------------------------------------------
// The largest stipulation in moves whose plies (2n - 1) the 600-slot position stack holds.
constexpr int MAX_SOLVE_MOVES = 300;

struct TSolveRequest {
    std::string m_fen;
    int m_nMoves = 0;
    bool m_bAllKeys = false;
    bool m_bUseRegister = true; // false: the search runs without the temporary register
    int m_nThreads = 1;         // 2 or more: the root driver's workers take the first moves (at most 64)
    int m_nLevels = 1;          // multithreading levels of the search (1 or 2)
    bool m_bScheduler = true;   // false: no node hands its moves to a scheduler
};

struct TSolveOutcome {
    uint8_t m_byResult = 0;
    std::vector<TMove> m_keys;            // in the order found
    std::vector<std::string> m_keyTexts;  // the program's long notation ("Qa7-f2", "0-0", "e7-e8Q")
};

// Validates the request (FEN, White to move, Black not in check, 1 <= moves <= MAX_SOLVE_MOVES) and solves it on
// the calling thread with a problem object of its own. Raises ChessException with a message for bad input.
TSolveOutcome SolveMateFromFen(const TSolveRequest& request);

// Coordinate form of a move: from and to squares, then the promotion letter in lower case ("e7e8q").
std::string MoveToCoordinates(const TMove& move);

// The root preparation of a solve pass (plies above 3, at the root): the one-ply look-ahead orders the root's moves
// with 4 or 5 plies, the installed root preparation (RootPreparation) with more; a position under analysis keeps
// its list. Key moves the preparation proved are added to keyMoves and reported, and leave the list (without a
// key-move list they stay in it).
// True when the solve is over at once (a single solution wanted, or the solution limit reached).
bool PrepareRootMoves(TChessboard& position, uint16_t plies, TMove* moves, uint8_t& count, TMoveList* keyMoves);
