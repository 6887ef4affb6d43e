// Texts of a running search: the console progress line, the analysed line that the status panel shows, the
// tag of the solving driver's report lines, and the test of a board byte that the panel draws. None of them
// changes the search.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// One move of the analysed line.
struct TAnalysedLineEntry {
    TMove m_move;
    std::string m_text;     // long notation
    uint16_t m_wNumber;     // plies left before the move
    uint16_t m_wDepth;      // plies played from the root up to the position after the move
    int16_t m_shThreadId;   // thread id of that position's search context
    uint8_t m_board[64];    // the board after the move
    uint8_t m_reserve[16];
};

// Most moves a line shows: 24 up to 40 root plies, 48 up to 80, 144 up to 140, 288 above.
size_t AnalysedLineLimit(uint16_t rootPlies);

// The console progress callback: prints the progress line of the position to the standard error, at most four
// lines a second and only while the console progress is on (nothing when called without a position). The
// standard output keeps the results alone.
void PrintSearchProgress(TChessboard* position, const void* lineKey);
// Switches the console progress lines on (the default) or off.
void SetConsoleProgress(bool enabled);
// Ends the progress line still shown (each line returns to the start of its line) with a line end, so that the
// next text starts on a line of its own; nothing when none is shown.
void EndConsoleProgress();

// Lets a line through at most once per interval: the first call always, then the first call at least interval
// milliseconds after the last one let through. The caller gives the clock. Safe to call from several threads.
class TProgressThrottle {
public:
    explicit TProgressThrottle(uint64_t intervalMs) : m_qwInterval(intervalMs) {}
    bool Due(uint64_t nowMs)
    {
        uint64_t next = m_qwNext.load(std::memory_order_relaxed);
        return nowMs >= next && m_qwNext.compare_exchange_strong(next, nowMs + m_qwInterval);
    }

private:
    const uint64_t m_qwInterval;
    std::atomic<uint64_t> m_qwNext{0};
};
// Writes "Pass %d%s, %s%0.1f%% %llu" with thirteen blanks and a carriage return into out (size bytes); an empty
// text when it does not fit.
void FormatSearchProgress(const TChessboard& position, char* out, size_t size);

// Rebuilds the process-wide analysed line of the position, from the root side on; returns the position's
// special-heuristics mask when it is itself the root, else 0.
uint32_t CollectAnalysedLine(const TChessboard& position);
// A copy of the analysed line as the last CollectAnalysedLine left it.
std::vector<TAnalysedLineEntry> GetAnalysedLine();

// The tag of the report lines: "SnglSolution," (modes 1, 5) or "AllSolutions," (modes 2, 6), then the thread
// count in two columns and "thrd(s)".
std::string FormatSolveModeTag(uint32_t mode, size_t threads);

// The status panel draws the byte as a piece: empty squares and the piece codes of both colours, and the
// marked Black pawn code 162.
bool IsBoardCodeDrawable(uint8_t code);
