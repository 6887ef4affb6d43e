// The analysis log: an optional text record of a whole search, one file per thread id of the search, written as
// an indented tree (an entry of the position reached by the move with ply index k stands k + 1 tabs deep).
//
// Only the logging members of the search family call these writers (the Logged instantiations, chosen once at
// the solve entry by the setting LogMoves); the silent members contain no logging code. Each writer does nothing
// while the context's log-enable byte is 0 or a quicker-mate search or a special-heuristic cut test runs in the
// context, and writes its whole line under one process-wide lock. A file that cannot be opened leaves the
// context without a file: nothing is written and the next move line tries again.
#pragma once

#include <cstdint>
#include <string>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"
#include "core/rules/search_context.h"

// The messages of the logging reply loops.
inline constexpr const char* LOG_REGISTER_MATE_TEXT = "Mate found (pos.in temp.reg.)";
inline constexpr const char* LOG_QUICKER_MATE_TEXT =
    "QuickerMate with AdditionalMoves found (with glob.reg./Nalimov lookup)";

// "./MovesLogger_problem<id>_thread<thread id>.log" in the working directory.
std::string MovesLogFileName(uint32_t problemId, int32_t threadId);

// Opens (or switches to) the log file of the context's thread id: append mode, a separator line of 52 '-', and
// on a switch from an inherited file also "NextMultithreadingLevel analysis...". The inherited file is not closed.
// Runs under the log lock: LogMove calls it.
void OpenMovesLogger(TSearchState& state);

// ownMove set: the position's own last move with its position text (and, for White's first move, the pass text);
// clear: the given move as a move made from the position (one ply deeper), squares only.
void LogMove(const TChessboard& position, const TMove* move, bool ownMove);
void LogMessage(const TChessboard& position, const char* text);
// The text of a node result for the position: "no mate", "mate", "end of FindForcedMate depth", "position
// repetition", "doubtful" with the context's doubtful reason, "result error" for any other code.
void LogResult(const TChessboard& position, uint8_t code);

// Stores why the next doubtful result line is doubtful.
inline void SetDoubtfulReason(const TChessboard& position, int32_t reason)
{
    position.m_pSearchContext->m_state.m_nDoubtfulReason = reason;
}

// Held by the logging solve entry and first-move solving for their whole run: on every way out the context's
// log file is closed when it is its own, and the context is left without a file.
class TMovesLogGuard {
public:
    explicit TMovesLogGuard(TSearchState& state) : m_state(state) {}
    ~TMovesLogGuard() { CloseMovesLog(m_state); }
    TMovesLogGuard(const TMovesLogGuard&) = delete;
    TMovesLogGuard& operator=(const TMovesLogGuard&) = delete;

    // Closes the file the state opened itself (an inherited one is left to its owner) and clears the link.
    static void CloseMovesLog(TSearchState& state);

private:
    TSearchState& m_state;
};
