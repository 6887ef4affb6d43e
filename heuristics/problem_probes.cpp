#include "heuristics/problem_probes.h"

#include <cstdio>
#include <string>

#include "core/problem/chess_problem.h"
#include "core/rules/chessboard.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "search/solve_entry.h"
#include "heuristics/start_position_check.h"
#include "core/problem/ui_services.h"

uint32_t ChooseSpecialHeuristicsForProblem(const TChessProblem& problem, TKeyWhiteFigureRecord* record)
{
    // Not yet complete: the problem analysis that chooses the special heuristics during the root preparation is
    // not built, so the prepared root keeps the mask 0 (the exact search) and this choice gives 0.
    try {
        TChessProblem copy(problem);
        TChessboard& root = *copy.GetRoot();
        const uint16_t plies = root.m_wPliesAtRoot;
        CheckStartPosition(root, plies, 1, nullptr);
        TMoveList keyMoves;
        FindMateInPlies(root, plies, &keyMoves, false, false, false, true, true, 1);
        const uint32_t mask = root.m_dwSpecialHeuristics;
        if (record != nullptr && record->m_byMarker == 255 && (mask & SH_KEYWHITEFIGURE) != 0) {
            const TSearchState& state = root.m_pSearchContext->m_state;
            record->m_byKeyFigureSquare = state.m_byKeyFigureSquare;
            record->m_byPinnedPieceSquare = state.KeyPinnedPieceSquare;
            record->m_bKeyLineOrthogonal = state.m_bKeyFigureStraightLine;
        }
        return mask;
    } catch (...) {
        return 0;
    }
}

bool ConfirmManyQueensAndPawns(const TChessboard& root, bool window)
{
    const int white = root.m_byPieceCount[PC_WHITE_QUEENS] + root.m_byPieceCount[PC_WHITE_PAWNS];
    const int black = root.m_byPieceCount[PC_BLACK_QUEENS] + root.m_byPieceCount[PC_BLACK_PAWNS];
    if (white <= 9 && black <= 9)
        return true;
    // The same English text in every language: no translation of it exists yet.
    const std::wstring text =
        L"Note: There are more than 9 queens and pawns of the same color. Program is able to properly handle only "
        L"legal positions (in which no more than 218 moves are possible); otherwise its behaviour may be "
        L"unpredictable.";
    if (!window) {
        std::printf("\n%ls\n", text.c_str());
        return true;
    }
    return SolvingUi().AskQuestion(text + L"\nDo you want to continue anyway?", L"Question", TQuestionButtons::YesNo,
                                   TAnswer::Yes) == TAnswer::Yes;
}

void PumpMessages()
{
    // Headless: nothing to pump. A desktop front end pumps its window's messages in its own loop.
}
