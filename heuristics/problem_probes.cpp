#include "heuristics/problem_probes.h"

#include <cstdio>
#include <string>

#include "core/problem/chess_problem.h"
#include "core/rules/chessboard.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "search/search_support.h"
#include "search/solve_entry.h"
#include "heuristics/problem_analysis.h"
#include "heuristics/start_position_check.h"
#include "core/problem/ui_services.h"

uint32_t ChooseSpecialHeuristicsForProblem(const TChessProblem& problem, TKeyWhiteFigureRecord* record)
{
    try {
        TChessProblem copy(problem);
        TChessboard& root = *copy.GetRoot();
        const uint16_t plies = root.m_wPliesAtRoot;
        CheckStartPosition(root, plies, 1, nullptr);
        TMoveList keyMoves;
        FindMateInPlies(root, plies, &keyMoves, false, false, false, true, true, 1);
        // The root preparation analyses the problem with more than 5 plies, unless a displayed position keeps its
        // own heuristics. Not yet complete: the solve entry's preparation does not run the analysis yet, so it is
        // run here on the prepared root; White's first moves are not scored yet and all enter with the score 0.
        if (plies > 5 && !(copy.m_bAnalysingPosition && copy.m_bKeepHeuristics)) {
            TMove moves[MOVE_BUFFER_SIZE];
            const uint8_t count = GenerateWhiteMoveList(root, moves);
            TCandidateScoreMap scores;
            if (count != 0)
                scores[0].assign(moves, moves + count);
            TProblemAnalysis analysis;
            root.m_shSetupFlags = static_cast<int16_t>(AnalyseProblemBeforeSolving(root, scores, analysis));
        }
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
