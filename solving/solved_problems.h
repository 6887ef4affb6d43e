// The solved-problems database as the solving driver uses it: the problem's solved-problems register bound to
// the start position (its files "./SolvedProblemsDB/<id>..." read on first use), the stored outcome of an
// earlier solve for the stipulation, and the storing of a new outcome.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"
#include "register/chessboard_register.h"
#include "solving/progress_reports.h"

class TChessProblem;

// Binds the problem's solved-problems register to the position's board and reads its database files when they
// are still pending. Returns the register.
TChessboardRegister<bool>& BindSolvedProblemsRegister(TChessProblem& problem, const TChessboard& start);

// The stored outcome of an all-solutions search: for negative plies the record alone, otherwise the record for
// exactly these plies at the root.
bool HasAllSolutions(const TChessboardRegister<bool>& reg, int16_t plies);
// The stored outcome of a single-solution search usable for the plies: a stored key move also solves every
// longer stipulation, a search that found none also settles every shorter one. Negative plies: the record alone.
bool HasSolution(const TChessboardRegister<bool>& reg, int16_t plies);

// Stored all solutions, else a stored single solution, for the plies at the root of the start position: true
// with the moves (all stored moves, or the single stored key when there is one) and the record.
bool FindStoredSolution(TChessProblem& problem, const TChessboard& start, uint16_t plies, TMoveList& moves,
                        TStoredSolutionRecord& record);
// Records the outcome of a single-solution solve (first key move or none) or of an all-solutions solve of the
// start position, with the local date and time, and writes the problem's ".cpdb" file.
void StoreSolution(TChessProblem& problem, const TChessboard& start, const TMove* firstKey, uint16_t plies,
                   uint64_t solvingMs);
void StoreAllSolutions(TChessProblem& problem, const TChessboard& start, const TMoveList& keys, uint16_t plies,
                       uint64_t solvingMs);
