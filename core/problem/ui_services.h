// The user-interface services that the solving routines call: message boxes, questions, the status panel, the
// board, the busy icon, menus and the program log. The command line and the desktop window each implement this
// interface; the solving threads call it from their own threads (an implementation that must draw on its own
// thread marshals the call). Nothing here runs in a search loop.
#pragma once

#include <string>

class TChessProblem;
struct TChessboard;

enum class TMessageIcon { Information, Warning, Question };
enum class TQuestionButtons { YesNo, YesNoCancel };
enum class TAnswer { Yes, No, Cancel };

class TSolvingUi {
public:
    virtual ~TSolvingUi() = default;

    // A modal message box with the caption and icon.
    virtual void ShowMessage(const std::wstring& text, const std::wstring& caption, TMessageIcon icon) = 0;
    // A modal question; an implementation without a user gives the default answer.
    virtual TAnswer AskQuestion(const std::wstring& text, const std::wstring& caption, TQuestionButtons buttons,
                                TAnswer defaultAnswer) = 0;
    // The status text (or the list of solutions found so far) changed: redraw the status panel.
    virtual void PaintStatusPanel() {}
    // Repaints the main window or the board area.
    virtual void RepaintMainWindow() {}
    virtual void RepaintBoard() {}
    // Refreshes the enabled and checked states of menus and tools.
    virtual void UpdateMenusAndTools() {}
    // The position became the displayed one of its problem.
    virtual void ShowOnBoard(TChessProblem* /*problem*/, TChessboard* /*position*/) {}
    // Busy icon: 2 start, 1 resume, 0 stop, -1 pause.
    virtual void UpdateBusyIcon(int /*state*/) {}
    // The problem's elapsed-time display (1-second timer) starts or stops.
    virtual void SetElapsedTimer(unsigned /*problemId*/, bool /*on*/) {}
    // The pause before and after a key move is played on the board: 800 ms, 100 ms during a regression test.
    virtual unsigned AnimationPauseMs(bool regression) { return regression ? 100 : 800; }
    // A finished line of the program log (the engine-result lines).
    virtual void WriteProgramLog(const std::string& /*line*/) {}
};

// The interface in force (never null): a silent default that gives the default answer to every question, until
// the front end installs its own. Install before the first solve; the object must outlive every solve.
TSolvingUi& SolvingUi();
void SetSolvingUi(TSolvingUi* ui);
