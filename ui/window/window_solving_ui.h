// The window's implementation of the solving routines' user interface. The solving threads call it from their
// own threads; it never touches a widget there: board changes, status and progress are copied under its lock and
// announced to the user-interface thread through queued calls, and message boxes and questions run on the
// user-interface thread while the calling thread waits for the answer.
#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/problem/ui_services.h"
#include "ui/window/status_panel.h"

// The number under which a reporting search is shown in the progress panel's thread selector, kept per thread
// key in numbers: with two or more multithreading levels the searches of the deepest level are numbered from 1 by
// their thread id (t - c + 1, c the threads of the levels above; below c they have none, 0); with one level in the
// order of their first report. contextThreads: the reporting context's thread count; cap: the root's thread cap
// (0 none).
int16_t NumberReportingThread(std::map<const void*, int16_t>& numbers, const void* key, int levels, int contextThreads,
                              int threadId, int cap);

class TWindowSolvingUi : public QObject, public TSolvingUi {
    Q_OBJECT
public:
    // Create on the user-interface thread.
    explicit TWindowSolvingUi(QObject* parent = nullptr);
    ~TWindowSolvingUi() override;

    // The one instance in force (null before the window made it).
    static TWindowSolvingUi* Instance();

    void ShowMessage(const std::wstring& text, const std::wstring& caption, TMessageIcon icon) override;
    TAnswer AskQuestion(const std::wstring& text, const std::wstring& caption, TQuestionButtons buttons,
                        TAnswer defaultAnswer) override;
    void PaintStatusPanel() override;
    void RepaintMainWindow() override;
    void RepaintBoard() override;
    void UpdateMenusAndTools() override;
    void ShowOnBoard(TChessProblem* problem, TChessboard* position) override;
    void UpdateBusyIcon(int state) override;
    void SetElapsedTimer(unsigned problemId, bool on) override;
    unsigned AnimationPauseMs(bool regression) override;
    void WriteProgramLog(const std::string& line) override;

    // The progress callback of the searches (any thread): the progress line and the analysed line of the
    // position, at most four times a second, then a queued announcement.
    static void OnSearchProgress(TChessboard* position, const void* lineKey);
    // Stored in every problem the window shows: each solving pass installs the window's progress callback.
    static void OnSolvePassStarting(TChessProblem* problem, uint8_t forcedThreads);

    // What the last ShowOnBoard copied: the board and the moves from the start position, for painting while a
    // search of the problem runs (the positions themselves belong to the search then).
    struct TBoardCopy {
        uint32_t m_nProblemId = 0;
        std::array<uint8_t, 64> m_board{};
        std::vector<std::string> m_moves;
        uint64_t m_nSerial = 0;
    };
    TBoardCopy BoardCopy() const;
    // The last progress report of the displayed problem (invalid before the first one of a search).
    TProgressSnapshot Progress() const;
    void ClearProgress();

    // How message boxes and questions are shown (on the user-interface thread). The window installs real
    // boxes; tests record the texts and answer with the default.
    std::function<void(const QString& text, const QString& caption, TMessageIcon icon)> m_showMessage;
    std::function<TAnswer(const QString& text, const QString& caption, TQuestionButtons buttons, TAnswer answer)>
        m_askQuestion;
    // The pause before and after a key move is played on the board (ms); 0 in tests.
    std::atomic<unsigned> m_nAnimationPauseMs{800};
    // The search-context thread id of the search selected in the progress panel's thread selector (the last one
    // that reported), which a one-thread pause addresses; -1 none.
    std::atomic<int16_t> m_shSelectedThreadId{-1};
    // The program log file ("zezedIVA.log" in the start-up directory; empty: no log).
    std::string m_logPath;

Q_SIGNALS:
    void boardChanged();
    void stateChanged();
    void progressChanged();
    void busyIconChanged(int state);

private:
    // Runs the call on the user-interface thread, waiting for it when called from another thread.
    void RunOnUiThread(const std::function<void()>& call);
    void Announce(std::atomic<bool>& pending, void (TWindowSolvingUi::*signal)());

    mutable std::mutex m_mutex;
    TBoardCopy m_boardCopy;
    TProgressSnapshot m_progress;
    std::map<const void*, int16_t> m_threadNumbers; // of the reporting searches of the displayed problem
    uint32_t m_nNumberedProblemId = 0;
    std::atomic<bool> m_bStatePending{false};
    std::atomic<bool> m_bProgressPending{false};
    std::atomic<bool> m_bBoardPending{false};
    std::mutex m_logMutex;
};
