// How the solving threads report: the status text, the solutions (or refutations) found so far, the text of a
// list of moves with check and mate marks, the threat text, the animated move on the board, the engine-result
// line of the program log and the message boxes of a solve that ends while another problem is displayed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"
#include "core/rules/move_text.h" // MoveTextFrom

class TChessProblem;

// A move with its long-notation text (threat lists, Black's replies).
struct TReplyRecord {
    TMove m_move;
    std::string m_text;
};
// Mate length in plies -> White's threat moves of that length.
using TThreatMap = std::map<uint16_t, std::vector<TReplyRecord>>;

// A solution taken from the solved-problems database: date yyyymmdd, time hhmmss, program version, solving ms.
struct TStoredSolutionRecord {
    uint32_t m_dwDate = 0;
    uint32_t m_dwTime = 0;
    uint32_t m_dwVersion = 0;
    uint32_t m_dwSolvingMs = 0;
};

// The program version number stored with solutions.
constexpr uint32_t PROGRAM_VERSION = 984;

// ---- Status text ----
void SetStatusText(const std::wstring& text);
std::wstring GetStatusText();

// ---- Solutions found so far (the problem's solutions callback) ----
// Adds the move (from, to, promotion kind) to the problem's list with its text, once; without a text the list
// and its text are emptied. The fourth argument is not read.
void ReportSolutionsFoundSoFar(uint32_t move, const wchar_t* text, uint32_t problemId, const wchar_t* unused);
std::wstring GetSolutionsFoundSoFarText(uint32_t problemId);

// ---- Move texts ----
// "Qd1-h5+, Bc4:f7x model mate": each move's long notation from the position (piece letter, capture mark when
// the target square is occupied), then "=" stalemate, "x" mate, "++" double check or "+" check after it, and
// the quality text of a model (2) or ideal (3) mate when kinds are given.
std::wstring MovesToText(const TMoveList& moves, const std::vector<uint8_t>* kinds, TChessboard& position);
// The same from the displayed position of the current problem; empty without a current problem.
std::wstring MovesToText(const TMoveList& moves, const std::vector<uint8_t>* kinds);
// 0 the move does not mate (or is refused), 1 mate, 2 model mate, 3 ideal mate.
uint8_t MateKindAfterMove(TChessboard& position, const TMove& move);

// Appends "threat: " and the threat moves, each length followed by " (#n)"; with separator "; " comes first.
void GetThreatText(std::wstring& text, const TThreatMap& threats, bool separator);

// The time of a solve: whole seconds, then "." and the fraction cut to 3 digits below 1 s, 2 below 60 s, 1 below
// 600 s, none above; no fraction when it is 0 ("0.045", "12.34", "75.6", "612", "2").
std::string FormatSolvingTime(uint64_t milliseconds);

// ---- Program log and results ----
// The position's FEN, " #" and the mate length, " (AllSolutions) " with the flag, then the format with the text
// put for its "%s"; handed to the user interface's program log.
void LogEngineLine(const TChessboard& position, const char* format, const std::string& text, bool allSolutions);
// Status text and program-log line of a solve answered from the solved-problems database.
void LogEngineResult(const TMoveList& moves, const TStoredSolutionRecord& record, const std::wstring& threatText,
                     bool stopped, TChessboard& start, bool allSolutions);
// Message box when a solve ends while another problem is displayed.
void ReportThreadCompleted(TChessProblem& problem, const TMoveList& moves, const TChessboard* after);
void ReportThreadError(TChessProblem& problem, const std::string& text);
void ReportThreadErrorWide(TChessProblem& problem, const std::wstring& text);

// Plays the move on the displayed board of the current problem, with a pause of ms before and after; out (when
// given) := 0. A Black move that is refused leaves the previous position displayed.
void MakeMoveOnBoardAnimated(const TMove& move, uint32_t ms, uint8_t* out);
// The number of move animations running on the board.
int32_t RunningAnimationCount();
