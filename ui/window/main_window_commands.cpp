// The main window's command table and its solving control: start, stop, pause, the progress poll, the busy
// icon, the stipulation and thread-count tools.
#include "ui/window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QPainter>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QSaveFile>
#include <QTextStream>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QThread>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QUrl>

#include <cstring>

#include "core/problem/heuristic_names.h"
#include "core/problem/settings.h"
#include "core/problem/ui_services.h"
#include "core/rules/search_context.h"
#include "core/rules/chessboard_id.h"
#include "core/texts/solution_texts.h"
#include "heuristics/cut_test.h"
#include "problems/problem_file.h"
#include "core/texts/text_utils.h"
#include "core/rules/fen.h"
#include "problems/diagram_recognition.h"
#include "problems/problem_editing.h"
#include "problems/options.h"
#include "solving/progress_reports.h"
#include "solving/regression_test.h"
#include "solving/solving_state.h"
#include "solving/start_solving.h"
#include "ui/dialogs/heuristics_dialog.h"
#include "ui/models/heuristics_choice.h"
#include "ui/window/board_widget.h"
#include "ui/window/command_ids.h"
#include "ui/window/header_texts.h"
#include "ui/window/menu_texts.h"
#include "ui/window/process_control.h"
#include "ui/window/status_panel.h"
#include "register/temporary_register.h"
#include "register/temporary_register_file.h"
#include "search/search_support.h"
#include "search/progress_texts.h"
#include "ui/window/main_window_shared.h"
#include "ui/window/window_solving_ui.h"


using namespace window_layout;

// ---- Busy icon ----

QIcon TMainWindow::ProgramIcon(int frame, bool paused)
{
    // A knight figurine; while busy an arc turns around it (frame 0 to 7), paused adds two bars.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(TBoardWidget::PieceFontFamily());
    font.setPixelSize(26);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, TBoardWidget::PieceGlyph(BN));
    if (frame >= 0) {
        painter.setPen(QPen(QColor(34, 204, 34), 3));
        painter.drawArc(QRect(2, 2, 28, 28), -frame * 45 * 16, 90 * 16);
    }
    if (paused) {
        painter.fillRect(QRect(20, 18, 3, 12), QColor(255, 0, 0));
        painter.fillRect(QRect(26, 18, 3, 12), QColor(255, 0, 0));
    }
    return QIcon(pixmap);
}

void TMainWindow::UpdateBusyIcon(int state)
{
    // 1 start, 2 resume, -1 pause, 0 stop.
    if (state == 1 || state == 2)
        ++m_nBusyRunning;
    if (state == 2 || state == -1)
        m_nBusyPaused += state == 2 ? -1 : 1;
    if (state == -1 || state == 0)
        m_nBusyRunning = std::max(0, m_nBusyRunning - 1);
    m_nBusyPaused = std::max(0, m_nBusyPaused);
    if (m_nBusyRunning > 0) {
        if (!m_pBusyTimer->isActive())
            m_pBusyTimer->start();
    } else {
        m_pBusyTimer->stop();
        setWindowIcon(ProgramIcon(-1, m_nBusyPaused > 0));
    }
}

// ---- Solving ----

QString TMainWindow::AnalysisSettingsText() const
{
    const TChessProblem* problem = m_document.Current();
    if (problem == nullptr)
        return QString();
    QString text;
    const uint32_t options = problem->m_dwFileOptions;
    if ((problem->m_nSolveMode & SM_ALL_KEYS) == 0)
        text += "* Search for single solution\n";
    else if (options & FO_STOPONDUAL)
        text += "* Search for no more than 2 solutions\n";
    else if (options & FO_STOPON3SOL)
        text += "* Search for no more than 3 solutions\n";
    else if (options & FO_STOPON4SOL)
        text += "* Search for no more than 4 solutions\n";
    else
        text += "* Search for all solutions\n";
    text += problem->m_bSafeMode != 0
                ? "* Safe mode is on (implicit quick mode heuristics is off)\n"
                : "* Quick mode implicit heuristics is on, but it does not affect second pass (without heuristics), "
                  "which is/will be run is safe mode\n";
    if (problem->m_shLFQMDepth > 0)
        text += "* Custom depth of search for short mate: #" + QString::number(problem->m_shLFQMDepth / 2 + 1) + "\n";
    else
        text += "* Default depth of search for short mate (typically #7, sometimes #6 or #8)\n";
    const unsigned requested = std::max<unsigned>(1, SolvingFlags().m_nThreadsPerLevel.load());
    const unsigned actual = problem->m_nRootThreads;
    text += "* Threads = " + QString::number(requested);
    if (actual > requested)
        text += " (but forced by engine to " + QString::number(actual) + ")";
    text += "\n* Multithreading levels = " + QString::number(problem->m_nLevels) + "\n";
    if (problem->m_nLevels > 1) {
        uint64_t effective = actual;
        for (int level = 1; level < problem->m_nLevels; ++level)
            effective *= requested;
        text += "* Effective number of main threads = " + QString::number(effective) + "\n";
    }
    const int scheduler = problem->m_nSchedulerLevels;
    if (scheduler > 0) {
        text += "* Scheduler is on: moves from " + QString::number(problem->m_nLevels + 1) + " to " +
                QString::number(problem->m_nLevels + scheduler) + " are 'juggled' by scheduler\n";
        text += problem->m_bCustomScheduler != 0 ? "* Custom scheduler is on\n" : "* Custom scheduler is off\n";
    } else {
        text += "* Scheduler is off\n";
    }
    return text;
}

bool TMainWindow::ChangeStipulation(int delta)
{
    if (!Busy() && m_document.ChangeStipulation(delta)) {
        if (m_bPanelEnlarged)
            FitWindowToProgressPanel(false);
        return true;
    }
    ShowInformation(Text("Narzędzie zmiany warunku (długości analizy) jest obecnie niedostępne.\n\nPrzełącz na tryb ustawiania pozycji (narzędzie 'ręka' w prawym dolnym rogu szachownicy - jest dostępne, gdy nie trwa analiza pozycji)",
                         "Tool to change stipulation (length of analysis) is currently unavailable.\n\nSwitch to position setting mode (tool 'hand' in right bottom of chessboard - it is available when position analysis is not pending)",
                         "Інструмент зміни умови (довжини аналізу) зараз недоступний.\n\nПерейдіть у режим розстановки позиції (інструмент 'рука' праворуч унизу шахівниці - доступний, коли аналіз позиції не триває)"));
    return false;
}

void TMainWindow::FitWindowToProgressPanel(bool toggle)
{
    if (toggle)
        m_bPanelEnlarged = !m_bPanelEnlarged;
    else if (!m_bPanelEnlarged)
        return;
    int height = CLIENT_HEIGHT;
    if (m_bPanelEnlarged) {
        const TChessProblem* problem = m_document.Current();
        const int plies = problem != nullptr ? problem->m_nStipulationPlies : 0;
        height = plies <= 60 ? 639 : plies <= 128 ? 709 : 959;
    }
    centralWidget()->setFixedSize(CLIENT_WIDTH, height);
    m_pStatus->setGeometry(55, 470, 555, height - 472);
    adjustSize();
}

void TMainWindow::ChangeThreadCount(int delta)
{
    // T threads per level over L levels: T + T^2 + ... + T^L stays below 32,767; T stays within 1 and 32.
    const uint64_t levels = std::max<uint64_t>(1, Settings()->m_byMultithreadingLevels);
    uint64_t threads = SolvingFlags().m_nThreadsPerLevel.load();
    if (threads == 0)
        threads = std::min<uint64_t>(32, std::max<uint64_t>(1, QThread::idealThreadCount()));
    if (delta > 0) {
        const uint64_t wanted = threads + 1;
        uint64_t sum = 0, power = 1;
        bool fits = true;
        for (uint64_t level = 0; level < levels && fits; ++level) {
            power *= wanted;
            sum += power;
            fits = power <= 32767 && sum < 32767;
        }
        if (fits)
            threads = wanted;
    } else if (delta < 0 && threads > 1) {
        --threads;
    }
    threads = std::clamp<uint64_t>(threads, 1, 32);
    SolvingFlags().m_nThreadsPerLevel.store(static_cast<uint32_t>(threads));
    m_pThreads->setText(QString::number(threads));
}

void TMainWindow::StartSolvingCurrent(bool allSolutions)
{
    TChessProblem* problem = m_document.Current();
    if (problem == nullptr || Busy())
        return;
    problem->m_pfnBeforePass = &TWindowSolvingUi::OnSolvePassStarting;
    // A solving thread that asks for the heuristics waits for the dialog on this thread; a choice confirmed in an
    // earlier solve does not carry over.
    problem->m_pfnChooseHeuristics = &ChooseHeuristicsCallback;
    InvalidateStoredHeuristicsChoice();
    SetCurrentProblem(problem);
    m_ui.ClearProgress();
    m_pStatus->ClearProgress();
    m_ui.ShowOnBoard(problem, m_document.Displayed());
    m_bChangedWhenBusy = m_document.HasProblemChanged();
    m_elapsedSeconds[problem->m_nProblemId] = 0;
    m_pElapsed->setText(QString::fromStdString(FormatElapsedTime(0)));
    StartSolving(allSolutions);
    PollSolving();
}

void TMainWindow::PauseSolvingCurrent(bool oneThread)
{
    TSolvingFlags& flags = SolvingFlags();
    TChessProblem* problem = m_document.Current();
    // The engine's play pauses and so does its search; an animation pauses alone.
    if (flags.m_nMainVariantMode.load() == 1)
        flags.m_nMainVariantMode.store(2);
    else if (AnimationRunning()) {
        flags.m_nAnimationState.store(2);
        return;
    }
    if (problem == nullptr || !IsProblemBeingSolved(problem->m_nProblemId, false))
        return;
    const bool allPaused = problem->m_byCommand.load() == CMD_PAUSE && problem->m_shCommandThread.load() == CMD_ALL_THREADS;
    // One thread: the one selected in the progress panel (none selected: all of them).
    const int16_t selectedId = m_ui.m_shSelectedThreadId.load();
    const bool single = oneThread && flags.m_nSelectedThread.load() != -1 && selectedId >= 0;
    problem->PostCommand(CMD_PAUSE, single ? selectedId : CMD_ALL_THREADS);
    if (!single && !allPaused) {
        m_pElapsedTimer->stop();
        UpdateBusyIcon(-1);
    }
}

void TMainWindow::ResumeSolvingCurrent(TChessProblem& problem)
{
    // A pause of one thread kept the clock and the busy icon going.
    const bool single = problem.m_shCommandThread.load() != CMD_ALL_THREADS;
    problem.ResumeCommands();
    if (!single) {
        m_pElapsedTimer->start();
        UpdateBusyIcon(2);
    }
}

void TMainWindow::StepSelectedThread(bool up)
{
    // The threads of the running search: thread count to the power of the levels (the thread cap replaces one
    // factor when the root carries one); -1 shows information from all threads ("A").
    TChessProblem* problem = m_document.Current();
    if (problem == nullptr)
        return;
    const int threads = std::max<int>(1, problem->m_nThreads);
    const int levels = std::max<int>(1, problem->m_nLevels);
    int64_t n = 1;
    for (int level = 0; level < levels && n < 32767; ++level)
        n *= threads;
    const uint32_t cap = problem->GetRootThreadCap();
    if (threads > 1 && cap > 0)
        n = n / threads * cap;
    n = std::min<int64_t>(n, 32767);
    TSolvingFlags& flags = SolvingFlags();
    int32_t peek = flags.m_nSelectedThread.load();
    if (up)
        peek = peek == -1 ? 1 : peek >= n ? -1 : peek + 1;
    else
        peek = peek == 1 ? -1 : peek == -1 ? static_cast<int32_t>(n) : peek - 1;
    flags.m_nSelectedThread.store(peek);
    m_ui.m_shSelectedThreadId.store(-1);
    m_pPeekThread->setText(peek == -1 ? QStringLiteral("A") : QString::number(peek));
    m_ui.ClearProgress();
    m_pStatus->ClearProgress();
    m_pStatus->SetStatusText(QString());
    UpdateMenusAndTools();
}

void TMainWindow::PollSolving()
{
    const bool busy = Busy();
    // The solving driver installs the console's progress callback when a solve starts; the window's own takes
    // its place again (the console lines are off in the window).
    if (busy && GetProgressCallback() != &TWindowSolvingUi::OnSearchProgress)
        SetProgressCallback(&TWindowSolvingUi::OnSearchProgress);
    // The engine sets its command slot to run when its search starts: a stop that came before that is posted
    // again until the search has taken it.
    if (m_nStopRequestedId != 0) {
        const auto& problems = m_document.Collection().m_mapProblems;
        const auto it = problems.find(m_nStopRequestedId);
        if (!busy || it == problems.end() || !IsProblemBeingSolved(m_nStopRequestedId, false)) {
            m_nStopRequestedId = 0;
        } else if (it->second->m_byCommand.load() != CMD_STOP) {
            it->second->m_bStoppedByUser = 1;
            it->second->PostStopToAll();
        }
    }
    if (busy == m_bWasBusy)
        return;
    m_bWasBusy = busy;
    if (busy)
        m_pElapsedTimer->start();
    else
        m_pElapsedTimer->stop();
    if (!busy) {
        m_nBusyRunning = m_nBusyPaused = 0;
        UpdateBusyIcon(0);
        // The search is over: its positions are the document's again (a regression test made others current).
        if (TChessProblem* problem = m_document.Current()) {
            SetCurrentProblem(problem);
            m_document.SetDisplayed(problem->m_pDisplayed != nullptr ? problem->m_pDisplayed : problem->m_pRoot);
        }
        if (m_bRegressionStarted) {
            m_bRegressionStarted = false;
            const TRegressionSummary summary = LastRegressionSummary();
            SetStatus(QString::number(summary.m_nPassed) + " passed, " + QString::number(summary.m_nFailed) + " failed" +
                      (summary.m_bLogFailed ? QStringLiteral("\nCannot open file to write: RegressionTest.log") : QString()));
        }
    }
    Refresh();
    if (busy)
        Q_EMIT solvingStarted();
    else
        Q_EMIT solvingFinished();
}

// ---- The command table ----

void TMainWindow::OnCommand(uint16_t command)
{
    using namespace cmd;
    if (OnToolControlCommand(command))
        return;
    TChessProblem* problem = m_document.Current();
    const bool busy = Busy();
    if (!busy && OnPrecalcCommand(command))
        return;
    switch (command) {
    case OPEN_DEFAULT_FILE:
        if (AskSaveChanges())
            OpenFile(QDir::current().filePath(QStringLiteral("myChessProblems.cp")));
        break;
    case OPEN_SAMPLE_FILE:
        if (AskSaveChanges())
            OpenFile(QDir::current().filePath(QStringLiteral("sample_problems.cp")));
        break;
    case OPEN_FILE:
    case ACC_OPEN: {
        if (!AskSaveChanges())
            break;
        const QString path = QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("CP Files (*.cp)"));
        if (!path.isEmpty())
            OpenFile(path);
        break;
    }
    case SAVE:
    case ACC_SAVE:
    case 148:
        SaveFile(false);
        break;
    case SAVE_AS:
        SaveFile(true);
        break;
    case EXIT:
        close();
        break;
    case COPY:
    case ACC_COPY:
        CopyText(Wide(m_document.PositionText(true, true)));
        break;
    case COPY_NO_VARIANTS:
        CopyText(Wide(m_document.PositionText(false, true)));
        break;
    case COPY_NO_VARIANTS_TAGS:
        CopyText(Wide(m_document.PositionText(false, false)));
        break;
    case COPY_FULL_FEN:
        CopyText(QString::fromStdString(m_document.DisplayedFen(false)));
        break;
    case COPY_FEN:
        CopyText(QString::fromStdString(m_document.DisplayedFen(true)));
        break;
    case COPY_MOVES_FULL:
    case COPY_MOVES_SHORT:
        if (!busy)
            CopyText(QString::fromStdString(m_document.MovesMadeText(command == COPY_MOVES_SHORT)));
        break;
    case PASTE:
    case ACC_PASTE:
    case PASTE_MIRROR:
        PasteFromClipboard(command == PASTE_MIRROR);
        break;
    case TOGGLE_POSITION_SETTING:
        if (!busy)
            m_document.TogglePositionSettingMode();
        break;
    case SWAP_COLOURS:
        if (!busy)
            m_document.SwapColours();
        break;
    case ROTATE_POSITION:
        if (!busy)
            m_document.RotatePosition();
        break;
    case SHIFT_LEFT:
    case SHIFT_RIGHT:
    case SHIFT_UP:
    case SHIFT_DOWN:
        if (!busy)
            m_document.ShiftPieces(command == SHIFT_LEFT ? -1 : command == SHIFT_RIGHT ? 1 : command == SHIFT_UP ? 8 : -8);
        break;
    case UNDO_CHANGE:
        if (!busy)
            m_document.UndoLastChange();
        break;
    case REDO_CHANGE:
        if (!busy)
            m_document.RedoLastChange();
        break;
    case STIPULATION_UP:
    case STIPULATION_DOWN:
    case STIPULATION_UP_10:
    case STIPULATION_DOWN_10: {
        if (busy)
            break;
        const int delta = command == STIPULATION_UP ? 1 : command == STIPULATION_DOWN ? -1 : command == STIPULATION_UP_10 ? 10 : -10;
        ChangeStipulation(delta);
        break;
    }
    case DIRECT_MATE:
    case SELFMATE:
        if (!busy)
            m_document.SetProblemKind(command == DIRECT_MATE ? PK_DIRECT_MATE : PK_SELFMATE);
        break;
    case SOLVE:
    case BLACK_DEFENCE:
    case ACC_SOLVE:
        StartSolvingCurrent(false);
        break;
    case SOLVE_ALL:
    case BLACK_DEFENCE_THOROUGH:
    case ACC_SOLVE_ALL:
        StartSolvingCurrent(true);
        break;
    case SOLVE_MAIN_VARIANT:
    case ACC_SOLVE_MAIN_VARIANT:
        // The engine solves and plays the whole main variant: each solve plays its move and starts the next.
        if (problem != nullptr && !IsProblemBeingSolved(problem->m_nProblemId, false) && !busy) {
            SolvingFlags().m_nMainVariantMode.store(1);
            StartSolvingCurrent((QApplication::keyboardModifiers() & Qt::ShiftModifier) != 0);
        }
        break;
    case STOP: {
        // The regression test ends after the solve it runs, which stops too; the engine's play ends.
        SolvingFlags().m_nMainVariantMode.store(0);
        SolvingFlags().m_bRegressionRunning.store(0);
        TChessProblem* solving = GetCurrentProblem();
        if (solving != nullptr && IsProblemBeingSolved(solving->m_nProblemId, false)) {
            m_nStopRequestedId = solving->m_nProblemId;
            StopSolving(solving);
        }
        break;
    }
    case REGRESSION_TEST:
    case QUICK_REGRESSION_TEST:
        if (!busy) {
            m_ui.ClearProgress();
            m_pStatus->ClearProgress();
            if (StartRegressionTest(m_document.Collection(), command == QUICK_REGRESSION_TEST, TAnswer::No)) {
                m_bRegressionStarted = true;
                PollSolving();
            }
        }
        break;
    case PAUSE:
    case PAUSE_ONE_THREAD:
        PauseSolvingCurrent(command == PAUSE_ONE_THREAD);
        break;
    case RESUME: {
        TSolvingFlags& flags = SolvingFlags();
        const bool searching = problem != nullptr && busy && IsProblemBeingSolved(problem->m_nProblemId, false);
        if (flags.m_nMainVariantMode.load() == 2) {
            // The engine's play goes on: the paused search resumes, or the next move is looked for.
            flags.m_nMainVariantMode.store(1);
            if (searching && problem->m_byCommand.load() == CMD_PAUSE) {
                ResumeSolvingCurrent(*problem);
            } else if (!searching && m_document.Displayed() != nullptr && m_document.Displayed()->m_wPliesLeft > 0) {
                StartSolvingCurrent(false);
            } else if (!searching) {
                flags.m_nMainVariantMode.store(0);
            }
        } else if (AnimationRunning() && flags.m_nAnimationState.load() == 2) {
            flags.m_nAnimationState.store(1);
        } else if (searching && problem->m_byCommand.load() == CMD_PAUSE) {
            ResumeSolvingCurrent(*problem);
        }
        break;
    }
    case NEXT_PROBLEM:
    case ACC_NEXT:
    case PREVIOUS_PROBLEM:
    case ACC_PREVIOUS:
        if (!busy && AskSaveChanges())
            m_document.GoToProblemBy(command == NEXT_PROBLEM || command == ACC_NEXT ? 1 : -1);
        break;
    case FIRST_PROBLEM:
    case ACC_FIRST:
        if (!busy && AskSaveChanges())
            m_document.GoToFirst();
        break;
    case LAST_PROBLEM:
    case ACC_LAST:
        if (!busy && AskSaveChanges())
            m_document.GoToLast();
        break;
    case HISTORY_BACK:
        if (!busy && AskSaveChanges())
            m_document.HistoryBack();
        break;
    case HISTORY_FORWARD:
        if (!busy && AskSaveChanges())
            m_document.HistoryForward();
        break;
    case NEW_PROBLEM:
    case ACC_NEW_PROBLEM:
        if (!busy && AskSaveChanges())
            m_document.NewProblem();
        break;
    case MOVE_BACK:
        if (!busy && m_document.UndoMove())
            SetStatus(QString());
        break;
    case REDO_MOVE:
        if (!busy)
            m_document.RedoMove();
        break;
    case ENLARGE_PROGRESS:
        FitWindowToProgressPanel(true);
        break;
    case ROTATE_BOARD_VIEW:
        m_pBoard->SetRotated(!m_pBoard->Rotated());
        break;
    case LANGUAGE_POLISH:
    case LANGUAGE_ENGLISH:
    case LANGUAGE_UKRAINIAN:
        SetLanguage(command - LANGUAGE_POLISH);
        break;
    case THREADS_INFO:
        ShowInformation(Text("Kliknij dół przycisku z ikoną wątków, aby zmniejszyć liczbę wątków programu, lub jego górę, aby ją zwiększyć.",
                             "Click the button with the thread icon at its bottom to decrease number of engine threads or at its top in order to increase number of engine threads.",
                             "Клацніть унизу кнопки зі значком потоків, щоб зменшити кількість потоків рушія, або вгорі, щоб збільшити."));
        break;
    case OPEN_README:
        OpenUrl(QUrl::fromLocalFile(QDir::current().filePath(QStringLiteral("README.md"))).toString(), true);
        break;
    case POSITION_ID:
        if (TChessboard* displayed = busy ? nullptr : m_document.Displayed()) {
            TChessboardId id;
            try {
                id.FromBoard(displayed->m_board);
            } catch (const std::string& error) {
                ShowInformation(QString::fromStdString(error));
                break;
            }
            const std::string idText = ToAlphanum6(id);
            const QString text = " Id: " + QString::fromStdString(idText) +
                                 Text("\n Id (jako unikalna nazwa pliku): ", "\n Id (as a unique file name): ",
                                      "\n Id (as a unique file name): ") +
                                 QString::fromStdString(idText + "." + EncodeLetterCase(idText)) + "\n FEN code: " +
                                 QString::fromStdString(displayed->GetFEN(false));
            CopyText(text);
            ShowInformation(text);
        }
        break;
    case COPY_VARIANTS_FULL:
    case COPY_VARIANTS_SHORT:
        if (problem != nullptr)
            CopyText(VariantsText(command == COPY_VARIANTS_SHORT));
        break;
    case OPEN_MANUAL:
        OpenUrl(QUrl::fromLocalFile(QDir::current().filePath(QStringLiteral("help.png"))).toString(), true);
        break;
    case SELECT_PROBLEM_NUMBER:
    case ACC_SELECT_NUMBER:
    case SELECT_PROBLEM_LIST:
    case ACC_SELECT_LIST:
        CloseProblemSelector();
        if (!busy)
            OpenProblemSelector(command == SELECT_PROBLEM_LIST || command == ACC_SELECT_LIST);
        break;
    case FEN_SEARCH_OTHER_FILE: {
        const QString path = QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("* (*)"));
        if (!path.isEmpty())
            FindFENsOfOtherFile(path);
        break;
    }
    case SAVE_MAIN_VARIANT:
        if (!busy)
            m_document.SaveMovesAsMainVariant(Language());
        break;
    case SAVE_VARIANT:
    case SHOW_VARIANT:
    case ANIMATE_VARIANT:
    case REMOVE_VARIANT:
        OpenVariantSelector(command == SAVE_VARIANT ? 0 : command == SHOW_VARIANT ? 1 : command == ANIMATE_VARIANT ? 2 : 3);
        break;
    case SHOW_MAIN_VARIANT:
        if (!busy) {
            const std::wstring error = m_document.ShowVariant(MainVariantName(Language()), true);
            if (!error.empty())
                SetStatus(Wide(error));
        }
        break;
    case ANIMATE_MAIN_VARIANT:
        if (!busy)
            AnimateVariant(MainVariantName(Language()));
        break;
    case RENAME_VARIANT:
        if (!busy) {
            const std::wstring name = m_document.VariantToRename(Language());
            if (!name.empty())
                OpenVariantSelector(4, name);
        }
        break;
    case STOP_ANIMATION:
        StopAnimation();
        break;
    case ADD_TAG:
    case REMOVE_TAG:
        OpenTagSelector(command == REMOVE_TAG);
        break;
    case COMMENT_LAST_MOVE:
        CommentLastMove();
        break;
    case NEW_FILE: {
        if (!StopSearchesFirst() || !AskSaveChanges())
            break;
        const QString path = QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral("CP Files (*.cp)"));
        if (path.isEmpty())
            break;
        CreateNewProblemFile(path.toStdWString(), nullptr, 2);
        OpenFile(path);
        break;
    }
    case APPEND_FILE:
    case REMOVE_FILE_PROBLEMS:
        AppendOrRemoveProblems(command == APPEND_FILE,
                               QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("CP Files (*.cp)")));
        break;
    case SKIP_MOVE:
        // The search leaves its current first move and goes on with the next one.
        if (problem != nullptr && busy)
            problem->PostPostponement(CMD_ALL_THREADS, problem->m_nStipulationPlies, 0, 1, TMove{});
        break;
    case SKIP_TO_ENTERED_MOVE:
        AnalyseEnteredMove(CMD_ALL_THREADS, MAX_STIPULATION_PLIES);
        break;
    case DOUBTFUL_DIAGNOSTIC:
        // The displayed position's heuristics and whether the cut test of the mate searches removes it (an
        // undecided answer is no cut).
        if (TChessboard* displayed = busy ? nullptr : m_document.Displayed()) {
            const bool doubtful = IsCutByHeuristics(*displayed);
            m_ui.m_showMessage(QString::fromStdString(HeuristicsToText(*displayed)) + (doubtful ? " Doubtful" : " No"),
                               QStringLiteral("IsMateDoubtful"), TMessageIcon::Information);
        }
        break;
    case ANALYSIS_SETTINGS:
        if (busy)
            m_ui.m_showMessage(AnalysisSettingsText(), QStringLiteral("Main settings of current analysis"),
                               TMessageIcon::Information);
        break;
    case PRIORITY_HIGH:
    case PRIORITY_ABOVE_NORMAL:
    case PRIORITY_NORMAL:
    case PRIORITY_BELOW_NORMAL:
    case PRIORITY_LOW:
        if (!SetProcessPriority(static_cast<TPriorityClass>(command - PRIORITY_HIGH)))
            ShowInformation(Text("Nie można zmienić priorytetu (podniesienie go wymaga uprawnień administratora).",
                                 "The priority could not be changed (raising it needs administrator rights).",
                                 "Не вдалося змінити пріоритет (підвищення потребує прав адміністратора)."));
        break;
    case APPEND_TAGS: {
        const QString path = QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("CP Files (*.cp)"));
        if (!path.isEmpty()) {
            try {
                m_document.AppendTagsOfFile(path.toStdWString());
            } catch (const std::wstring& error) {
                ShowInformation(Wide(error));
            }
        }
        break;
    }
    case CLEAR_TEMP_REGISTER:
        // With a search pending the user confirms first.
        if (problem != nullptr && problem->m_pTemporaryRegister != nullptr &&
            (!busy || m_ui.m_askQuestion(Text("Trwa analiza. Czy na pewno usunąć dane tymczasowe z pamięci?",
                                              "Analysis pending. Are you sure you want to delete temporary data from memory?",
                                              "Триває аналіз. Дійсно видалити тимчасові дані з пам'яті?"),
                                         QStringLiteral("Question"), TQuestionButtons::YesNo, TAnswer::No) == TAnswer::Yes))
            problem->m_pTemporaryRegister->Clear(0, false);
        break;
    case READ_TEMP_REGISTER:
    case READ_TEMP_REGISTER_FROM: {
        if (problem == nullptr)
            break;
        if (busy) {
            ShowInformation(Text("Trwa analiza.", "Analysis is pending.", "Триває аналіз."));
            break;
        }
        std::string path;
        if (command == READ_TEMP_REGISTER) {
            path = DefaultTempRegisterPath(*problem);
            if (path.empty())
                break;
        } else {
            path = QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("tmpReg (*.tmpReg)")).toStdString();
            if (path.empty())
                break;
        }
        QString report = QString::fromStdString(LoadTempRegister(
            problem, path, RootRegisterBucketCount(problem->m_nStipulationPlies, Settings()->m_dwMaxMemRatioForTempReg)));
        if (Settings()->m_bClearRegisterOnStartSolving != 0)
            report += "\n\nNote: Option to clear temporary data on start of analysis (first move) is on";
        ShowInformation(report);
        break;
    }
    case ACC_NO_ACTION:
    case HELPMATE:
        break;
    case HEURISTICS_SOLVE:
    case HEURISTICS_SOLVE_ALL:
        ChooseHeuristicsAndSolve(command == HEURISTICS_SOLVE_ALL);
        break;
    case FIND_PROBLEM:
    case ACC_FIND:
        OpenFindDialog();
        break;
    case FIND_NEXT:
    case ACC_FIND_NEXT:
    case FIND_PREVIOUS:
    case ACC_FIND_PREVIOUS:
        FindMatch(command == FIND_NEXT || command == ACC_FIND_NEXT ? TFindDirection::Next : TFindDirection::Previous);
        break;
    case FIND_SIMILAR:
        FindSimilar();
        break;
    case OPTIONS:
        OpenOptionsDialog();
        break;
    case SORT_INDICATIONS:
        OpenSortIndicationsDialog();
        break;
    case SAVE_TEMP_REGISTER:
    case SAVE_TEMP_REGISTER_AS:
        SaveTempRegisterCommand(command == SAVE_TEMP_REGISTER_AS);
        break;
    case ABOUT:
        ShowAboutWindow();
        break;
    default:
        if (command >= PROCESSOR_FIRST && command <= PROCESSOR_LAST) {
            // The mask the menu shows must still be the process's: another program may have changed it.
            const uint64_t shown = m_nShownAffinity;
            const uint64_t wanted = shown ^ (uint64_t{1} << (command - PROCESSOR_FIRST));
            if (shown != GetProcessAffinity())
                ShowInformation(Text("Ustawienia zostały zmienione poza programem.\nPonów próbę zmiany ustawień.",
                                     "Settings were changed outside the program.\nRetry the attempt to change settings.",
                                     "Налаштування змінено поза програмою.\nПовторіть спробу змінити налаштування."));
            else
                SetProcessAffinity(wanted);
        }
        break;
    }
    Refresh();
}

