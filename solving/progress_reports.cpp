#include "solving/progress_reports.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>

#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "core/texts/displayed_board.h"
#include "core/rules/fen.h"
#include "core/problem/move_history.h"
#include "core/rules/move_text.h"
#include "core/rules/search_context.h"
#include "core/texts/text_utils.h"
#include "platform/sync.h"
#include "solving/solving_state.h"
#include "core/problem/ui_services.h"

namespace {

std::mutex g_csStatus;
std::wstring g_wsStatusText;

struct TSolutionsSoFar {
    std::set<TMove, TMoveKeyLess> m_moves;
    std::wstring m_text;
};
std::mutex g_csSolutions;
std::map<uint32_t, TSolutionsSoFar> g_mapSolutions;

std::atomic<int32_t> g_nRunningAnimations{0};

// The mark after a move made on the copy: "=", "x", "++", "+" or nothing.
const char* MarkAfterMove(TChessboard& after)
{
    const uint8_t check = GetCheckKind(after);
    if (check == 0)
        return BlackHasLegalMove(after) ? "" : "=";
    if (!after.HasBlackLegalEvasion())
        return "x";
    return check == 2 ? "++" : "+";
}

std::wstring MoveTextsJoined(TChessProblem& problem, const TMoveList& moves)
{
    std::wstring text;
    for (size_t i = 0; i < moves.Size(); ++i) {
        if (i > 0)
            text += L", ";
        text += ToWide(problem.m_pRoot != nullptr ? MoveTextFrom(*problem.m_pRoot, *moves.Item(i)) : std::string());
    }
    return text;
}

} // namespace

// ---- Status text ----

void SetStatusText(const std::wstring& text)
{
    {
        std::lock_guard<std::mutex> lock(g_csStatus);
        g_wsStatusText = text;
    }
    SolvingUi().PaintStatusPanel();
}

std::wstring GetStatusText()
{
    std::lock_guard<std::mutex> lock(g_csStatus);
    return g_wsStatusText;
}

// ---- Solutions found so far ----

void ReportSolutionsFoundSoFar(uint32_t move, const wchar_t* text, uint32_t problemId, const wchar_t*)
{
    {
        std::lock_guard<std::mutex> lock(g_csSolutions);
        TSolutionsSoFar& entry = g_mapSolutions[problemId];
        if (text == nullptr) {
            entry.m_moves.clear();
            entry.m_text.clear();
        } else {
            if (!entry.m_moves.insert(WordToMove(move)).second)
                return;
            if (entry.m_text.empty()) {
                const TChessProblem* current = GetCurrentProblem();
                const bool refutations = current != nullptr && current->m_nProblemId == problemId &&
                                         current->m_bDefenceSearch.load() != 0;
                entry.m_text = refutations ? L"Refutations found so far: " : L"Solutions found so far: ";
            } else {
                entry.m_text += L", ";
            }
            entry.m_text += text;
        }
    }
    SolvingUi().PaintStatusPanel();
}

std::wstring GetSolutionsFoundSoFarText(uint32_t problemId)
{
    std::lock_guard<std::mutex> lock(g_csSolutions);
    auto found = g_mapSolutions.find(problemId);
    return found != g_mapSolutions.end() ? found->second.m_text : std::wstring();
}

// ---- Move texts ----

std::wstring MovesToText(const TMoveList& moves, const std::vector<uint8_t>* kinds, TChessboard& position)
{
    std::wstring text;
    TChessboard scratch;
    for (size_t i = 0; i < moves.Size(); ++i) {
        const TMove& move = *moves.Item(i);
        if (i > 0)
            text += L", ";
        if (move.from >= 64 || move.to >= 64)
            continue;
        char buffer[MOVE_TEXT_SIZE];
        MoveToText(move, buffer, position.m_board[move.from], position.m_board[move.to] != EMPTY);
        text += ToWide(buffer);
        TChessboard* after = TrialChildSlot(position, scratch);
        *after = position;
        after->m_pParent = &position;
        TMove made = move;
        if (after->MakeWhiteMoveChecked(&made) != 0)
            text += ToWide(MarkAfterMove(*after));
        if (kinds != nullptr && i < kinds->size() && (*kinds)[i] >= 2)
            text += GetMateQualityText((*kinds)[i]);
    }
    return text;
}

std::wstring MovesToText(const TMoveList& moves, const std::vector<uint8_t>* kinds)
{
    TChessProblem* problem = GetCurrentProblem();
    if (problem == nullptr || problem->m_pDisplayed == nullptr)
        return std::wstring();
    return MovesToText(moves, kinds, *problem->m_pDisplayed);
}

uint8_t MateKindAfterMove(TChessboard& position, const TMove& move)
{
    TChessboard scratch;
    TChessboard* after = TrialChildSlot(position, scratch);
    *after = position;
    after->m_pParent = &position;
    TMove made = move;
    if (after->MakeWhiteMoveChecked(&made) == 0)
        return 0;
    return IsMate(*after, true);
}

void GetThreatText(std::wstring& text, const TThreatMap& threats, bool separator)
{
    for (const auto& [plies, list] : threats) {
        for (size_t i = 0; i < list.size(); ++i) {
            if (text.empty()) {
                if (separator)
                    text += L"; ";
                text += SelectLanguageText(L"grozi ", L"threat: ", L"загроза: ");
            } else if (i > 0) {
                text += L", ";
            }
            text += ToWide(list[i].m_text);
        }
        text += L" (#" + std::to_wstring(plies / 2 + 1) + L")";
    }
}

std::string FormatSolvingTime(uint64_t milliseconds)
{
    const uint64_t seconds = milliseconds / 1000;
    uint64_t fraction = milliseconds % 1000;
    const int digits = seconds == 0 ? 3 : seconds < 60 ? 2 : seconds < 600 ? 1 : 0;
    for (int i = digits; i < 3; ++i)
        fraction /= 10;
    std::string text = std::to_string(seconds);
    if (fraction != 0)
        text += "." + IntToZeroPaddedString(static_cast<uint32_t>(fraction), static_cast<uint32_t>(digits));
    return text;
}

// ---- Program log and results ----

void LogEngineLine(const TChessboard& position, const char* format, const std::string& text, bool allSolutions)
{
    std::string line = position.GetFEN(false) + " #" + std::to_string(position.m_wPliesAtRoot / 2 + 1);
    if (allSolutions)
        line += " (AllSolutions) ";
    else
        line += " ";
    std::string body = format;
    const size_t slot = body.find("%s");
    if (slot != std::string::npos)
        body.replace(slot, 2, text);
    line += body;
    SolvingUi().WriteProgramLog(line);
}

void LogEngineResult(const TMoveList& moves, const TStoredSolutionRecord& record, const std::wstring& threatText,
                     bool stopped, TChessboard& start, bool allSolutions)
{
    std::wstring text = MovesToText(moves, nullptr);
    if (record.m_dwDate != 0) {
        const auto two = [](uint32_t value) { return IntToZeroPaddedString(value, 2); };
        std::string stamp = " (" + std::to_string(record.m_dwDate / 10000) + "-" + two(record.m_dwDate / 100 % 100) +
                            "-" + two(record.m_dwDate % 100) + ", " + two(record.m_dwTime / 10000) + ":" +
                            two(record.m_dwTime / 100 % 100);
        if (record.m_dwVersion != PROGRAM_VERSION)
            stamp += ", version: " + std::to_string(record.m_dwVersion);
        stamp += ")";
        text += ToWide(stamp);
    }
    text += threatText;
    if (!(stopped && moves.Size() == 0))
        LogEngineLine(start, stopped ? "Engine stopped: %s" : "Engine has completed: %s", ToNarrow(text),
                      allSolutions);
    SetStatusText(text);
}

void ReportThreadCompleted(TChessProblem& problem, const TMoveList& moves, const TChessboard*)
{
    const std::wstring id = std::to_wstring(problem.m_nProblemId);
    const std::wstring caption = SelectLanguageText(L"Wątek rozwiązujący problem ", L"Thread solving problem ",
                                                    L"Потік, що розв'язує задачу ") +
                                 id +
                                 SelectLanguageText(L" zakończył się pomyślnie.", L" has completed successfully.",
                                                    L" успішно завершився.");
    std::wstring text;
    if (moves.Size() > 0)
        text = std::to_wstring(moves.Size()) + L" solution(s) found of the problem " + id + L". " +
               problem.m_wsDescription + L": " + MoveTextsJoined(problem, moves);
    else
        text = SelectLanguageText(L"Nie znaleziono rozwiązania problemu ", L"No solution found of the problem ",
                                  L"Не знайдено розв'язку задачі ") +
               id + L". " + problem.m_wsDescription;
    if (problem.m_pRoot != nullptr)
        LogEngineLine(*problem.m_pRoot, "Engine has completed: %s\n", ToNarrow(text), true);
    SolvingUi().ShowMessage(text, caption, TMessageIcon::Information);
}

void ReportThreadErrorWide(TChessProblem& problem, const std::wstring& text)
{
    const std::wstring id = std::to_wstring(problem.m_nProblemId);
    SolvingUi().ShowMessage(L"Thread solving problem " + id + L". \"" + problem.m_wsDescription +
                                L"\" completed with error:\n\n" + text,
                            L"Thread solving problem " + id + L" completed with error.", TMessageIcon::Warning);
}

void ReportThreadError(TChessProblem& problem, const std::string& text) { ReportThreadErrorWide(problem, ToWide(text)); }

void MakeMoveOnBoardAnimated(const TMove& move, uint32_t ms, uint8_t* out)
{
    g_nRunningAnimations.fetch_add(1);
    struct TCountGuard {
        ~TCountGuard()
        {
            g_nRunningAnimations.fetch_sub(1);
            SignalStateChange(); // for the analyses waiting for the animation to end
        }
    } countGuard;
    TSolvingUi& ui = SolvingUi();
    try {
        TChessProblem* problem = GetCurrentProblem();
        if (problem == nullptr || problem->m_pDisplayed == nullptr || problem->m_pDisplayed->m_pSearchContext == nullptr)
            return;
        TChessboard& displayed = *problem->m_pDisplayed;
        ui.RepaintBoard();
        SleepMilliseconds(ms);
        TChessboard& after = *ChildSlot(displayed);
        after = displayed;
        after.m_pParent = &displayed;
        TMove made = move;
        const bool white = (displayed.m_board[move.from] & WHITE) != 0;
        const uint8_t result = white ? after.MakeWhiteMoveChecked(&made) : after.MakeBlackMoveChecked(&made, false);
        if (out != nullptr)
            *out = 0;
        if (result != 0) {
            problem->m_pDisplayed = &after;
            ui.ShowOnBoard(problem, &after);
        }
        ui.RepaintMainWindow();
        ui.UpdateMenusAndTools();
        SleepMilliseconds(ms);
        ui.RepaintBoard();
    } catch (...) {
        // A refused or failing move leaves the previous position displayed.
    }
}

int32_t RunningAnimationCount() { return g_nRunningAnimations.load(); }
