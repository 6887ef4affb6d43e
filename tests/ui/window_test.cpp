// The desktop window driven as a user drives it, on the offscreen platform: opening the sample collection,
// navigation, moves by mouse (legal, illegal, promotion), pasting a FEN and a move line, undo and redo of edits,
// solving a mate in 2 and stopping a long solve, switching the language, and a screenshot of the board. Waits
// are for signals with generous upper bounds, never for the clock.
#include <QAbstractButton>
#include <QAction>
#include <QPushButton>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QUrl>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTabBar>
#include <QToolButton>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>

#include "core/problem/settings.h"
#include "core/rules/move.h"
#include "problems/tags_variants.h"
#include "solving/program_setup.h"
#include "precalc/data_tools.h"
#include "precalc/generation.h"
#include "precalc/global_register.h"
#include "precalc/move_evaluation.h"
#include "precalc/position_type.h"
#include "precalc/register_collection.h"
#include "register/temporary_register.h"
#include "tablebase/lichess_cache_file.h"
#include "tablebase/lichess_lookup.h"
#include "ui/window/position_details.h"
#include "core/problem/heuristic_names.h"
#include "core/rules/special_heuristics.h"
#include "tests/problems/diagram_drawing.h"
#include "tests/tablebase/local_http_server.h"
#include "solving/solving_driver.h"
#include "solving/solving_state.h"
#include "ui/dialogs/about_window.h"
#include "ui/dialogs/find_dialog.h"
#include "ui/dialogs/form_binder.h"
#include "ui/dialogs/heuristics_dialog.h"
#include "ui/dialogs/options_dialog.h"
#include "ui/dialogs/small_dialogs.h"
#include "ui/models/description_links.h"
#include "ui/models/find_dialog_model.h"
#include "ui/models/options_model.h"
#include "ui/window/board_widget.h"
#include "ui/window/command_ids.h"
#include "ui/window/header_texts.h"
#include "ui/window/main_window.h"
#include "ui/window/news.h"
#include "ui/window/process_control.h"
#include "ui/window/status_panel.h"
#include "ui/window/text_helpers.h"
#include "ui/window/window_solving_ui.h"

namespace {

const QString SAMPLE = QStringLiteral(OSKAVELL_SOURCE_DIR "/data/sample_problems.cp");

} // namespace

// Receives the addresses that the desktop services would open, so that no browser starts and no host is reached.
class TUrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> m_urls;
public Q_SLOTS:
    void open(const QUrl& url) { m_urls << url; }
};

class TWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TWindowSolvingUi> m_ui;
    std::unique_ptr<TMainWindow> m_window;
    QStringList m_messages;

    TWindowDocument& Document() { return m_window->Document(); }
    QPoint Centre(uint8_t square) const { return m_window->Board()->SquareOrigin(square) + QPoint(25, 25); }
    void Drag(uint8_t from, uint8_t to, QPoint offset = QPoint(25, 25))
    {
        TBoardWidget* board = m_window->Board();
        QTest::mousePress(board, Qt::LeftButton, {}, Centre(from));
        QTest::mouseMove(board, board->SquareOrigin(to) + offset);
        QTest::mouseRelease(board, Qt::LeftButton, {}, board->SquareOrigin(to) + offset);
    }
    // The moves list's cells of moves made (and the end cell of a branch marker); with again the moves that can
    // be played again.
    QStringList Moves(bool again = false) const
    {
        QStringList moves;
        for (int i = 0; i < m_window->MovesList()->count(); ++i) {
            const QListWidgetItem* item = m_window->MovesList()->item(i);
            if (item->data(Qt::UserRole + 4).toBool() == again)
                moves << item->text();
        }
        return moves;
    }
    void Solve(uint16_t problemId)
    {
        QVERIFY(Document().GoToProblemId(problemId));
        QSignalSpy finished(m_window.get(), &TMainWindow::solvingFinished);
        m_window->OnCommand(cmd::SOLVE);
        QVERIFY(finished.wait(120000));
    }

    // Runs the command; the dialog it opens (the active modal widget once its loop runs) is handed to act, which
    // must close it. The class name of the dialog, empty when none opened.
    QString RunDialogCommand(uint16_t command, const std::function<void(QDialog*)>& act)
    {
        QString shown;
        QObject guard; // a dialog that never opens leaves no timer behind
        QTimer::singleShot(0, &guard, [&shown, &act] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            shown = QString::fromLatin1(dialog->metaObject()->className());
            act(dialog);
        });
        m_window->OnCommand(command);
        return shown;
    }
    // "Skip to...": greyed and silent without the manual engine control; with it the dialog asks for the move,
    // Cancel posts nothing, OK posts it for the search to go on with. Runs while problem's search runs.
    void SkipToEnteredMove(TChessProblem& problem)
    {
        const auto reject = [](QDialog* dialog) { dialog->reject(); };
        UpdateSettings([](TSettings& s) { s.m_bEnableManualEngineControl = 0; });
        m_window->UpdateMenusAndTools();
        QVERIFY(!m_window->Action(cmd::SKIP_TO_ENTERED_MOVE)->isEnabled());
        QCOMPARE(RunDialogCommand(cmd::SKIP_TO_ENTERED_MOVE, reject), QString());

        UpdateSettings([](TSettings& s) { s.m_bEnableManualEngineControl = 1; });
        m_window->UpdateMenusAndTools();
        QVERIFY(m_window->Action(cmd::SKIP_TO_ENTERED_MOVE)->isEnabled());
        QCOMPARE(m_window->Action(cmd::SKIP_TO_ENTERED_MOVE)->text(), QStringLiteral("Skip to..."));
        QCOMPARE(RunDialogCommand(cmd::SKIP_TO_ENTERED_MOVE, reject), QStringLiteral("TEnterMoveDialog"));
        QCOMPARE(problem.m_nPostponeContinue, uint8_t(1));
        const QString shown = RunDialogCommand(cmd::SKIP_TO_ENTERED_MOVE, [](QDialog* dialog) {
            auto* enter = qobject_cast<TEnterMoveDialog*>(dialog);
            QVERIFY(enter != nullptr);
            enter->Edit()->setText(QStringLiteral(" Qb2-c3 "));
            dialog->accept();
        });
        QCOMPARE(shown, QStringLiteral("TEnterMoveDialog"));
        QCOMPARE(problem.m_nPostponeContinue, uint8_t(0));
        QCOMPARE(problem.m_PostponeTargetMove.from, uint8_t(9));
        QCOMPARE(problem.m_PostponeTargetMove.to, uint8_t(18));
        QCOMPARE(problem.m_wPostponePlies, problem.m_nStipulationPlies);
        UpdateSettings([](TSettings& s) { s.m_bEnableManualEngineControl = 0; });
        QVERIFY(m_messages.isEmpty());
    }
    // The thread selector steps through the searches (down from "A" to the last, up past the last back to "A");
    // a one-thread pause without a selected search pauses them all, with one it addresses that search's thread
    // only; resume lifts either. Runs while problem's search runs.
    void PauseOneThread(TChessProblem& problem)
    {
        QToolButton* selector = m_window->ThreadSelector();
        QVERIFY(selector->isVisible());
        QCOMPARE(selector->text(), QString("A"));
        const int last = problem.m_nThreads * (problem.m_nLevels > 1 ? problem.m_nThreads : 1);
        m_window->StepSelectedThread(false);
        QCOMPARE(selector->text(), QString::number(last));
        m_window->StepSelectedThread(true);
        QCOMPARE(selector->text(), QString("A"));
        QVERIFY(m_window->Action(cmd::PAUSE_ONE_THREAD)->isEnabled());
        m_window->OnCommand(cmd::PAUSE_ONE_THREAD);
        QCOMPARE(problem.m_byCommand.load(), uint8_t(CMD_PAUSE));
        QCOMPARE(problem.m_shCommandThread.load(), CMD_ALL_THREADS);
        m_window->OnCommand(cmd::RESUME);
        QVERIFY(problem.m_byCommand.load() != CMD_PAUSE);
        m_window->StepSelectedThread(true);
        QCOMPARE(selector->text(), QString("1"));
        m_ui->m_shSelectedThreadId.store(1); // as the selected search's report leaves it
        m_window->OnCommand(cmd::PAUSE_ONE_THREAD);
        QCOMPARE(problem.m_byCommand.load(), uint8_t(CMD_PAUSE));
        QCOMPARE(problem.m_shCommandThread.load(), int16_t(1));
        m_window->OnCommand(cmd::RESUME);
        QVERIFY(problem.m_byCommand.load() != CMD_PAUSE);
        while (selector->text() != "A")
            m_window->StepSelectedThread(true);
        QCOMPARE(SolvingFlags().m_nSelectedThread.load(), -1);
    }
    // The analysed line's menu: the steering items only with the manual engine control, reordering never at the
    // first ply; an item posts its postponement for the line move's thread at the level it left.
    void SteerFromLine(TChessProblem& problem)
    {
        QSignalSpy reported(m_ui.get(), &TWindowSolvingUi::progressChanged);
        for (int reports = 0; m_window->StatusPanel()->Progress().m_line.empty() && reports < 100; ++reports)
            QVERIFY(reported.wait(30000));
        const TProgressMove first = m_window->StatusPanel()->Progress().m_line.at(0);
        auto action = [](QMenu* menu, int id) {
            for (QAction* item : menu->actions())
                if (item->data().toInt() == id)
                    return item;
            return static_cast<QAction*>(nullptr);
        };
        UpdateSettings([](TSettings& s) { s.m_bEnableManualEngineControl = 0; });
        auto menu = m_window->LineMenu(0);
        QVERIFY(action(menu.get(), 250)->isEnabled());
        for (int id : {255, 256, 257, 258, 259})
            QVERIFY(!action(menu.get(), id)->isEnabled());
        UpdateSettings([](TSettings& s) { s.m_bEnableManualEngineControl = 1; });
        menu = m_window->LineMenu(0);
        QCOMPARE(first.m_wPlayed, uint16_t(1));
        QVERIFY(action(menu.get(), 255)->isEnabled() && action(menu.get(), 258)->isEnabled());
        QVERIFY(!action(menu.get(), 256)->isEnabled() && !action(menu.get(), 257)->isEnabled());
        QCOMPARE(action(menu.get(), 258)->text(), QString("Skip 5 moves of analysis"));
        action(menu.get(), 258)->trigger();
        QCOMPARE(problem.m_nPostponeContinue, uint8_t(5));
        QCOMPARE(problem.m_byPostponeMode, uint8_t(0));
        QCOMPARE(problem.m_wPostponePlies, first.m_wRemaining);
        // The panel waits for the next report of the steered search; its line steers again.
        QVERIFY(m_window->StatusPanel()->Progress().m_line.empty());
        for (int reports = 0; m_window->StatusPanel()->Progress().m_line.empty() && reports < 100; ++reports)
            QVERIFY(reported.wait(30000));
        m_window->OnLineCommand(257, 0);
        QCOMPARE(problem.m_byPostponeMode, uint8_t(2));
        QCOMPARE(problem.m_nPostponeContinue, uint8_t(1));
        UpdateSettings([](TSettings& s) { s.m_bEnableManualEngineControl = 0; });
        for (int reports = 0; m_window->StatusPanel()->Progress().m_line.empty() && reports < 100; ++reports)
            QVERIFY(reported.wait(30000));
    }
    static void TypeInto(QDialog* dialog, int control, const QString& text)
    {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("c%1").arg(control));
        QVERIFY(edit != nullptr);
        edit->setText(text);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_ui = std::make_unique<TWindowSolvingUi>();
        InitializeHeadlessProgram(m_ui.get());
        SolvingFlags().m_nThreadsPerLevel.store(2);
        // No online tablebase: the lookups are off, and the address is a closed port of this machine.
        UpdateSettings([](TSettings& s) {
            s.m_shLichessLevels = -1;
            s.m_sLichessTablebaseUrl = "http://127.0.0.1:1/";
        });
    }

    void init()
    {
        m_window = std::make_unique<TMainWindow>(*m_ui);
        m_messages.clear();
        m_ui->m_showMessage = [this](const QString& text, const QString&, TMessageIcon) { m_messages << text; };
        m_ui->m_askQuestion = [](const QString&, const QString&, TQuestionButtons, TAnswer answer) { return answer; };
        m_ui->m_nAnimationPauseMs.store(0);
        SetDialogMessageHandler([this](const TDialogMessage& message) { m_messages << ToQString(message.m_text); });
        m_window->SetLanguage(1);
        m_window->show();
        // A copy: some tests save the collection.
        QFile::remove(QDir::current().filePath("sample_copy.cp"));
        QVERIFY(QFile::copy(SAMPLE, QDir::current().filePath("sample_copy.cp")));
        QVERIFY(m_window->OpenFile(QDir::current().filePath("sample_copy.cp")));
    }

    void cleanup()
    {
        // A test's own answers may refer to its locals: closing asks with the default answers.
        m_ui->m_askQuestion = [](const QString&, const QString&, TQuestionButtons, TAnswer answer) { return answer; };
        m_window->close();
        m_window.reset();
        SetDialogMessageHandler(nullptr);
    }

    void openAndNavigate()
    {
        QVERIFY(m_window->windowTitle().startsWith("Oskavell - Chess Moremovers"));
        QCOMPARE(Document().ProblemCount(), size_t(18));
        QCOMPARE(Document().CurrentId(), 1u);
        // Problem 1: 8/Q7/8/8/8/8/8/2k1K2R, mate in 2.
        QCOMPARE(m_window->Board()->Board()[Square(0, 6)], WQ);
        QCOMPARE(m_window->Board()->Board()[Square(7, 0)], WR);
        QVERIFY(m_window->StatusText().contains("18 chess problem(s)"));
        m_window->OnCommand(cmd::NEXT_PROBLEM);
        QCOMPARE(Document().CurrentId(), 2u);
        QCOMPARE(m_window->Board()->Board()[Square(5, 7)], WQ); // 5Q2/... of problem 2
        // The previous arrow wraps around from the first problem to the last; Ctrl+Minus goes back.
        m_window->OnCommand(cmd::FIRST_PROBLEM);
        m_window->OnCommand(cmd::PREVIOUS_PROBLEM);
        QCOMPARE(Document().CurrentId(), Document().ProblemIds().back());
        m_window->OnCommand(cmd::HISTORY_BACK);
        QCOMPARE(Document().CurrentId(), 1u);
        m_window->OnCommand(cmd::HISTORY_FORWARD);
        QCOMPARE(Document().CurrentId(), Document().ProblemIds().back());
    }

    void startupFiles()
    {
        // Without a file named, the default file is read, written first with a sample problem when missing.
        const QString defaultFile = QDir::current().filePath("myChessProblems.cp");
        QFile::remove(defaultFile);
        m_window->OpenStartupFile(QString());
        QVERIFY(QFileInfo::exists(defaultFile));
        QCOMPARE(Document().ProblemCount(), size_t(1));
        QCOMPARE(m_window->Board()->Board()[Square(4, 0)], WK);
        QCOMPARE(m_window->Board()->Board()[Square(4, 7)], BK);
        // A named file that cannot be read: its error, then the two kings without a file.
        m_window->OpenStartupFile(QDir::current().filePath("missing.cp"));
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(Document().ProblemCount(), size_t(1));
        QVERIFY(Document().Path().empty());
        QVERIFY(Document().PositionSettingMode());
    }

    void mouseMoves()
    {
        const auto start = m_window->Board()->Board();
        // A piece of the side not to move is not picked; an illegal target leaves the board as it was.
        Drag(Square(2, 0), Square(2, 1)); // black king c1
        Drag(Square(0, 6), Square(1, 4)); // Qa7-b5 is no queen move
        QCOMPARE(m_window->Board()->Board(), start);
        QVERIFY(Moves().isEmpty());
        Drag(Square(0, 6), Square(5, 1)); // Qa7-f2
        QCOMPARE(Moves(), QStringList{"1. Qa7-f2"});
        QCOMPARE(m_window->Board()->Board()[Square(5, 1)], WQ);
        QCOMPARE(m_window->StatusText(), QString("threat: 0-0 (#1)"));
        // Move back and forward with the tool commands.
        m_window->OnCommand(cmd::MOVE_BACK);
        QVERIFY(Moves().isEmpty());
        m_window->OnCommand(cmd::REDO_MOVE);
        QCOMPARE(Moves(), QStringList{"1. Qa7-f2"});
    }

    void promotionByQuarter_data()
    {
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<QString>("move");
        QTest::newRow("upper left queen, check") << QPoint(10, 10) << "1. c7-c8Q+";
        QTest::newRow("upper right rook, check") << QPoint(40, 10) << "1. c7-c8R+";
        QTest::newRow("lower left bishop") << QPoint(10, 40) << "1. c7-c8B";
        QTest::newRow("lower right knight") << QPoint(40, 40) << "1. c7-c8N";
    }
    void promotionByQuarter()
    {
        QFETCH(QPoint, offset);
        QFETCH(QString, move);
        QApplication::clipboard()->setText("7k/2P5/8/8/8/8/8/K7 w - - 0 1");
        m_window->OnCommand(cmd::PASTE);
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        Drag(Square(2, 6), Square(2, 7), offset);
        QCOMPARE(Moves(), QStringList{move});
    }

    void pasteFenAndMoves()
    {
        QApplication::clipboard()->setText("k7/8/1K6/8/8/8/8/7R w - - 0 1");
        m_window->OnCommand(cmd::PASTE);
        QCOMPARE(m_window->Board()->Board()[Square(7, 0)], WR);
        QCOMPARE(m_window->Board()->Board()[Square(0, 7)], BK);
        QCOMPARE(m_window->Board()->Board()[Square(0, 6)], EMPTY); // the queen of problem 1 is gone
        QApplication::clipboard()->setText("1. Rh1-h8");
        m_window->OnCommand(cmd::PASTE);
        QCOMPARE(Moves(), QStringList{"1. Rh1-h8x"}); // the mate is marked
        // A text that is no move, FEN or problem changes nothing (the move made stays on the board) and says why.
        const auto before = m_window->Board()->Board();
        QApplication::clipboard()->setText("no position here");
        m_window->OnCommand(cmd::PASTE);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.front().startsWith("Operation failed:"));
        QCOMPARE(m_window->Board()->Board(), before);
        // Ctrl+Shift+C copies the placement, which pastes back.
        m_window->OnCommand(cmd::COPY_FEN);
        QCOMPARE(QApplication::clipboard()->text(), QString("k6R/8/1K6/8/8/8/8/8"));
    }

    void pasteDiagramPicture()
    {
        // A picture on the clipboard goes to the diagram recogniser; its position replaces the start position.
        const std::string placement = "8/3P1kPp/3Q2pK/b3pp2/2R4b/2b4r/6p1/5N2";
        const TBgraImage diagram = diagram_drawing::DrawDiagram(placement);
        QImage image(diagram.m_nWidth, diagram.m_nHeight, QImage::Format_RGB32);
        for (int y = 0; y < diagram.m_nHeight; ++y)
            std::memcpy(image.scanLine(y),
                        diagram.m_vPixels.data() + static_cast<size_t>(diagram.m_nHeight - 1 - y) * diagram.m_nWidth * 4,
                        static_cast<size_t>(diagram.m_nWidth) * 4);
        QApplication::clipboard()->setImage(image);
        m_window->OnCommand(cmd::PASTE);
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        QCOMPARE(Document().DisplayedFen(true), placement);
        // A picture without a diagram changes nothing and says so.
        QImage blank(200, 200, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QApplication::clipboard()->setImage(blank);
        m_window->OnCommand(cmd::PASTE);
        QCOMPARE(m_messages, QStringList{"Image was not recognized properly"});
        QCOMPARE(Document().DisplayedFen(true), placement);
    }

    void undoRedoEdits()
    {
        QVERIFY(!Document().HasProblemChanged());
        m_window->OnCommand(cmd::TOGGLE_POSITION_SETTING);
        m_window->OnCommand(cmd::STIPULATION_UP);
        QCOMPARE(Document().Current()->m_nStipulationPlies, uint16_t(5));
        QVERIFY(Document().HasProblemChanged());
        QApplication::clipboard()->setText("k7/8/1K6/8/8/8/8/7R w - - 0 1");
        m_window->OnCommand(cmd::PASTE);
        m_window->OnCommand(cmd::UNDO_CHANGE); // the paste
        QCOMPARE(m_window->Board()->Board()[Square(0, 6)], WQ);
        QCOMPARE(Document().Current()->m_nStipulationPlies, uint16_t(5));
        m_window->OnCommand(cmd::UNDO_CHANGE); // the stipulation
        QCOMPARE(Document().Current()->m_nStipulationPlies, uint16_t(3));
        QVERIFY(!Document().HasProblemChanged());
        m_window->OnCommand(cmd::REDO_CHANGE);
        QCOMPARE(Document().Current()->m_nStipulationPlies, uint16_t(5));
        // A new edit empties the redo history.
        m_window->OnCommand(cmd::UNDO_CHANGE);
        m_window->OnCommand(cmd::SWAP_COLOURS);
        QVERIFY(!Document().CanRedoChange());
        // The stipulation changes only in the position-setting mode, by 10 within mate in 1 and mate in 300.
        m_window->OnCommand(cmd::UNDO_CHANGE);
        Drag(Square(0, 6), Square(5, 1));
        m_window->OnCommand(cmd::STIPULATION_UP);
        QCOMPARE(Document().Current()->m_nStipulationPlies, uint16_t(3));
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.front().startsWith("Tool to change stipulation"));
        m_window->OnCommand(cmd::TOGGLE_POSITION_SETTING); // takes the moves back first
        QVERIFY(Document().PositionSettingMode());
        m_window->OnCommand(cmd::STIPULATION_UP);
        m_window->OnCommand(cmd::STIPULATION_DOWN_10); // mate in 3 - 10: mate in 1
        QCOMPARE(Document().Current()->m_nStipulationPlies, uint16_t(1));
        Document().Current()->m_nStipulationPlies = 597; // mate in 299
        m_window->OnCommand(cmd::STIPULATION_UP_10);
        QCOMPARE(Document().Current()->m_nStipulationPlies, uint16_t(599));
    }

    void rotatedView()
    {
        // With the view rotated a1 is drawn at the top right and the same pixel maps back to a1.
        m_window->OnCommand(cmd::ROTATE_BOARD_VIEW);
        QCOMPARE(m_window->Board()->SquareOrigin(Square(0, 0)), QPoint(350, 0));
        QCOMPARE(m_window->Board()->SquareAt(QPoint(375, 25)), Square(0, 0));
        Drag(Square(0, 6), Square(5, 1));
        QCOMPARE(Moves(), QStringList{"1. Qa7-f2"});
    }

    void copyVariantsAndPositionId()
    {
        m_ui->m_askQuestion = [](const QString&, const QString&, TQuestionButtons, TAnswer) { return TAnswer::Yes; };
        Drag(Square(0, 6), Square(5, 1));
        m_window->OnCommand(cmd::SAVE_MAIN_VARIANT);
        m_window->OnCommand(cmd::COPY_VARIANTS_FULL);
        const QString variants = QApplication::clipboard()->text();
        QVERIFY2(variants.contains("Qa7-f2"), qPrintable(variants));
        QVERIFY(Moves().isEmpty()); // the moves were taken back for the copy
        m_window->OnCommand(cmd::POSITION_ID);
        const QString id = QApplication::clipboard()->text();
        QVERIFY2(id.startsWith(" Id: ") && id.contains("\n Id (as a unique file name): ") &&
                     id.endsWith("\n FEN code: 8/Q7/8/8/8/8/8/2k1K2R w K - 0 1"),
                 qPrintable(id));
    }

    void fileWatchReload()
    {
        // A change by another program: reloaded on the answer Yes; with unsaved changes only a warning.
        QFile sample(SAMPLE);
        QVERIFY(sample.open(QIODevice::ReadOnly));
        const QByteArray text = sample.readAll();
        const QString path = QDir::current().filePath("watched.cp");
        auto write = [&](const QByteArray& contents) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(contents);
        };
        write(text.left(text.indexOf("\n2 #3")));
        QVERIFY(m_window->OpenFile(path));
        QCOMPARE(Document().ProblemCount(), size_t(1));
        QSignalSpy handled(m_window.get(), &TMainWindow::fileChangeHandled);
        write(text);
        QVERIFY(handled.wait(20000));
        QCOMPARE(Document().ProblemCount(), size_t(18));
        m_window->OnCommand(cmd::TOGGLE_POSITION_SETTING);
        m_window->OnCommand(cmd::STIPULATION_UP);
        write(text.left(text.indexOf("\n2 #3")));
        QVERIFY(handled.wait(20000));
        QCOMPARE(Document().ProblemCount(), size_t(18));
        QVERIFY(m_messages.last().contains("Any unsaved changes will be lost."));
    }

    void positionSetting()
    {
        m_window->OnCommand(cmd::TOGGLE_POSITION_SETTING);
        QVERIFY(Document().PositionSettingMode());
        QVERIFY(m_window->Palette()->isVisible());
        TBoardWidget* board = m_window->Board();
        // A click on an occupied square with no figure chosen takes its piece as the figure; the board stays.
        QTest::mouseClick(board, Qt::LeftButton, {}, Centre(Square(7, 0)));
        QCOMPARE(m_window->Palette()->Figure(), WR);
        QCOMPARE(board->Board()[Square(7, 0)], WR);
        // The palette's Black knight onto an empty square; dragging the rook off the board removes it.
        QTest::mouseClick(m_window->Palette(), Qt::LeftButton, {}, QPoint(4 * 32 + 16, 40));
        QCOMPARE(m_window->Palette()->Figure(), BN);
        QTest::mouseClick(board, Qt::LeftButton, {}, Centre(Square(3, 3)));
        QCOMPARE(board->Board()[Square(3, 3)], BN);
        QTest::mousePress(board, Qt::LeftButton, {}, Centre(Square(7, 0)));
        QTest::mouseRelease(board, Qt::LeftButton, {}, QPoint(450, 10));
        QCOMPARE(board->Board()[Square(7, 0)], EMPTY);
        // Each change is one edit step.
        m_window->OnCommand(cmd::UNDO_CHANGE);
        QCOMPARE(board->Board()[Square(7, 0)], WR);
        m_window->OnCommand(cmd::UNDO_CHANGE);
        QCOMPARE(board->Board()[Square(3, 3)], EMPTY);
        QVERIFY(!Document().HasProblemChanged());
        // A figure dragged straight from the palette: onto an empty square it is put there (one edit step), onto
        // an occupied one nothing changes.
        TPaletteWidget* palette = m_window->Palette();
        auto dragFromPalette = [&](QPoint cell, uint8_t square) {
            QTest::mousePress(palette, Qt::LeftButton, {}, cell);
            QTest::mouseRelease(palette, Qt::LeftButton, {}, palette->mapFromGlobal(board->mapToGlobal(Centre(square))));
        };
        dragFromPalette(QPoint(1 * 32 + 16, 10), Square(3, 4));
        QCOMPARE(board->Board()[Square(3, 4)], WQ);
        dragFromPalette(QPoint(2 * 32 + 16, 40), Square(2, 0));
        QCOMPARE(board->Board()[Square(2, 0)], BK);
        m_window->OnCommand(cmd::UNDO_CHANGE);
        QCOMPARE(board->Board()[Square(3, 4)], EMPTY);
        QVERIFY(!Document().HasProblemChanged());
    }

    void problemNameEditor()
    {
        const std::wstring name = Document().Current()->m_wsDescription;
        m_window->OpenProblemNameEditor();
        QLineEdit* editor = m_window->ProblemNameEditor();
        QVERIFY(editor != nullptr);
        QTest::keyClicks(editor, " changed");
        QCOMPARE(Document().Current()->m_wsDescription, name + L" changed");
        QTest::keyClick(editor, Qt::Key_Escape);
        QCOMPARE(Document().Current()->m_wsDescription, name);
        QVERIFY(!Document().CanUndoChange());
        m_window->OpenProblemNameEditor();
        QTest::keyClicks(m_window->ProblemNameEditor(), "!");
        QTest::keyClick(m_window->ProblemNameEditor(), Qt::Key_Return);
        QCOMPARE(Document().Current()->m_wsDescription, name + L"!");
        QVERIFY(Document().HasProblemChanged());
        m_window->OnCommand(cmd::UNDO_CHANGE);
        QCOMPARE(Document().Current()->m_wsDescription, name);
        QVERIFY(!Document().HasProblemChanged());
    }

    void problemSelector()
    {
        m_window->OnCommand(cmd::SELECT_PROBLEM_NUMBER);
        QComboBox* selector = m_window->ProblemSelector();
        QVERIFY(selector != nullptr);
        QCOMPARE(selector->count(), 18);
        // A number that names no problem leaves the selector open; one that does goes there.
        selector->lineEdit()->setText("99");
        QTest::keyClick(selector->lineEdit(), Qt::Key_Return);
        QCOMPARE(m_window->ProblemSelector(), selector);
        QCOMPARE(Document().CurrentId(), 1u);
        selector->lineEdit()->setText("12");
        QTest::keyClick(selector->lineEdit(), Qt::Key_Return);
        QVERIFY(m_window->ProblemSelector() == nullptr);
        QCOMPARE(Document().CurrentId(), 12u);
        // The list shows "id. #n description".
        m_window->OnCommand(cmd::SELECT_PROBLEM_LIST);
        QVERIFY(m_window->ProblemSelector()->itemText(0).startsWith("1. #2 Suite P001"));
    }

    void fenSearchInOtherFile()
    {
        const QString path = QDir::current().filePath("fens.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("known 8/Q7/8/8/8/8/8/2k1K2R w K - 0 1\n"
                   "missing twice k7/8/8/8/8/8/8/K7 and k7/8/8/8/8/8/8/K7\n"
                   "after a quote \"k7/8/8/8/8/8/8/K6R, after a comma ,k7/8/8/8/8/8/8/K6R\n"
                   "two white kings K7/8/8/8/8/8/8/K6k nine squares k8/8/8/8/8/8/8/K7 letter after k7/8/8/8/8/8/8/K7x\n");
        file.close();
        QFile::remove(path + ".FENNotFound.txt");
        const QString message = m_window->FindFENsOfOtherFile(path);
        QVERIFY2(message.startsWith("3 FEN code(s) found.\n\n2 of them were not found"), qPrintable(message));
        QFile report(path + ".FENNotFound.txt");
        QVERIFY(report.open(QIODevice::ReadOnly));
        const QByteArray line = "missing twice k7/8/8/8/8/8/8/K7 and k7/8/8/8/8/8/8/K7\n";
        QCOMPARE(report.readAll(), line + line);
    }

    void solveMateInTwo()
    {
        Solve(1);
        QCOMPARE(Moves(), QStringList{"1. Qa7-f2"});
        QVERIFY(m_window->StatusText().contains("Qa7-f2"));
        // A solving thread that asks for the heuristics reaches the dialog over the window.
        QVERIFY(Document().Current()->m_pfnChooseHeuristics == &ChooseHeuristicsCallback);
    }

    void regressionTest()
    {
        // A problem with a wrong stored answer: the summary counts it as failed and the log says why.
        QVERIFY(m_window->OpenFile(QStringLiteral(OSKAVELL_SOURCE_DIR "/tests/solving/wrong_answer.cp")));
        QSignalSpy finished(m_window.get(), &TMainWindow::solvingFinished);
        m_window->OnCommand(cmd::REGRESSION_TEST);
        QVERIFY(m_window->Busy());
        QVERIFY(!m_window->Action(cmd::REGRESSION_TEST)->isEnabled());
        QVERIFY(finished.wait(120000));
        QCOMPARE(m_window->StatusText(), QString("0 passed, 1 failed"));
        QFile log(QDir::current().filePath("RegressionTest.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("Test #1 M0 failed"));
        QCOMPARE(Document().CurrentId(), Document().ProblemIds().front());
    }

    void stopLongSolve()
    {
        // Problem 18 is a mate in 6 that takes minutes; the stop ends it without a key and without a message.
        QVERIFY(Document().GoToProblemId(18));
        QSignalSpy started(m_window.get(), &TMainWindow::solvingStarted);
        QSignalSpy finished(m_window.get(), &TMainWindow::solvingFinished);
        m_window->OnCommand(cmd::SOLVE);
        QVERIFY(started.count() == 1 || started.wait(10000));
        QVERIFY(m_window->Busy());
        QVERIFY(m_window->Action(cmd::STOP)->isEnabled());
        QVERIFY(!m_window->Action(cmd::SOLVE)->isEnabled());
        // The progress panel gets the engine's reports through the queued signal.
        QSignalSpy progress(m_ui.get(), &TWindowSolvingUi::progressChanged);
        for (int reports = 0; !m_window->StatusPanel()->Progress().m_bValid && reports < 100; ++reports)
            QVERIFY(progress.wait(30000));
        QCOMPARE(m_window->StatusPanel()->Progress().m_nProblemId, 18u);
        // The summary of the running analysis.
        m_window->OnCommand(cmd::ANALYSIS_SETTINGS);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.front().startsWith("* Search for single solution\n"));
        QVERIFY(m_messages.front().contains("* Threads = 2"));
        m_messages.clear();
        PauseOneThread(*Document().Current());
        SteerFromLine(*Document().Current());
        SkipToEnteredMove(*Document().Current());
        QElapsedTimer clock;
        clock.start();
        m_window->OnCommand(cmd::STOP);
        QVERIFY(finished.wait(30000));
        qInfo("stopped after %lld ms", static_cast<long long>(clock.elapsed()));
        QVERIFY(LastSolveReport().m_bStoppedByUser);
        QVERIFY(Moves().isEmpty());
        QVERIFY(m_messages.isEmpty());
    }

    void languageSwitch()
    {
        const struct {
            int m_nLanguage;
            const char* m_file;
            const char* m_solve;
        } cases[] = {{0, "&Plik", "&Rozwiąż problem\tF5"},
                     {2, "Ф&айл", "Розв'язати задачу\tF5"},
                     {1, "&File", "&Solve problem\tF5"}};
        for (const auto& c : cases) {
            m_window->OnCommand(static_cast<uint16_t>(cmd::LANGUAGE_POLISH + c.m_nLanguage));
            QCOMPARE(m_window->Popup(0)->title(), QString::fromUtf8(c.m_file));
            QCOMPARE(m_window->Action(cmd::SOLVE)->text(), QString::fromUtf8(c.m_solve));
            QVERIFY(m_window->Action(static_cast<uint16_t>(cmd::LANGUAGE_POLISH + c.m_nLanguage))->isChecked());
        }
        // Refused while the regression test runs; the menus keep their texts.
        SolvingFlags().m_bRegressionRunning.store(1);
        m_window->OnCommand(cmd::LANGUAGE_POLISH);
        SolvingFlags().m_bRegressionRunning.store(0);
        QCOMPARE(m_window->Popup(0)->title(), QString("&File"));
        QCOMPARE(m_messages.size(), 1);
    }

    void variantsAndComments()
    {
        m_ui->m_askQuestion = [](const QString&, const QString&, TQuestionButtons, TAnswer) { return TAnswer::Yes; };
        TChessProblem* problem = Document().Current();
        Drag(Square(0, 6), Square(5, 1));
        m_window->OnCommand(cmd::SAVE_MAIN_VARIANT);
        QCOMPARE(problem->m_mapVariants.count(L"Main variant"), size_t(1));
        QCOMPARE(problem->m_mapVariants.at(L"Main variant").m_moves.at(0).m_text, std::string("Qa7-f2"));
        // A comment on the last move made; "]" is dropped with a note.
        m_window->OnCommand(cmd::COMMENT_LAST_MOVE);
        QVERIFY(m_window->CommentEditor() != nullptr);
        QTest::keyClicks(m_window->CommentEditor(), "key]");
        QTest::keyClick(m_window->CommentEditor(), Qt::Key_Return);
        QCOMPARE(problem->m_mapVariants.at(L"Main variant").m_moves.at(0).m_comment, std::wstring(L"key"));
        QCOMPARE(m_messages.size(), 1);
        // Esc keeps the comment as it was.
        m_window->OpenCommentEditor(0);
        QTest::keyClicks(m_window->CommentEditor(), " changed");
        QTest::keyClick(m_window->CommentEditor(), Qt::Key_Escape);
        QCOMPARE(problem->m_mapVariants.at(L"Main variant").m_moves.at(0).m_comment, std::wstring(L"key"));
        // Showing the main variant leaves the start position with the variant to play again.
        m_window->OnCommand(cmd::SHOW_MAIN_VARIANT);
        QVERIFY(Moves().isEmpty());
        m_window->OnCommand(cmd::REDO_MOVE);
        QCOMPARE(Moves(), QStringList{"1. Qa7-f2"});
        // Save as "{Try}" (braces dropped), rename it, remove it.
        m_window->OnCommand(cmd::SAVE_VARIANT);
        m_window->VariantSelector()->setEditText("{Try}");
        QTest::keyClick(m_window->VariantSelector()->lineEdit(), Qt::Key_Return);
        QVERIFY(m_window->VariantSelector() == nullptr);
        QCOMPARE(problem->m_mapVariants.at(L"Try").m_moves.at(0).m_comment, std::wstring(L"key"));
        m_window->OpenVariantSelector(4, L"Try");
        m_window->VariantSelector()->setEditText("Other");
        QTest::keyClick(m_window->VariantSelector()->lineEdit(), Qt::Key_Return);
        QVERIFY(problem->m_mapVariants.count(L"Try") == 0 && problem->m_mapVariants.count(L"Other") == 1);
        m_window->OnCommand(cmd::REMOVE_VARIANT);
        m_window->VariantSelector()->setEditText("Other");
        QTest::keyClick(m_window->VariantSelector()->lineEdit(), Qt::Key_Return);
        QCOMPARE(problem->m_mapVariants.count(L"Other"), size_t(0));
        // The animation plays the main variant from the start position to its end.
        QSignalSpy finished(m_window.get(), &TMainWindow::animationFinished);
        m_window->OnCommand(cmd::ANIMATE_MAIN_VARIANT);
        QVERIFY(m_window->AnimationRunning());
        QVERIFY(finished.wait(10000));
        QCOMPARE(Moves(), QStringList{"1. Qa7-f2"});
        // Every change was an edit step: undoing them all gives the problem as loaded.
        while (Document().CanUndoChange())
            m_window->OnCommand(cmd::UNDO_CHANGE);
        QVERIFY(problem->m_mapVariants.empty());
        QVERIFY(!Document().HasProblemChanged());
    }

    void mirrorVariants()
    {
        TVariant variant;
        variant.m_name = L"v";
        for (const char* text : {"Qa7-f2", "Kc1-b1", "0-0", "Kb1-a1"}) {
            TVariantMove move;
            move.m_text = text;
            move.m_move = TMove{Square(0, 6), Square(5, 1), 0, 0};
            variant.m_moves.push_back(move);
        }
        QVERIFY(!MirrorVariant(variant));
        QCOMPARE(variant.m_moves.size(), size_t(2));
        QCOMPARE(variant.m_moves[0].m_text, std::string("Qh7-c2"));
        QCOMPARE(variant.m_moves[1].m_text, std::string("Kf1-g1"));
        QCOMPARE(variant.m_moves[0].m_move.from, Square(7, 6));
        QCOMPARE(variant.m_moves[0].m_move.to, Square(2, 1));
        std::map<std::wstring, TVariant> none;
        QVERIFY(MirrorVariants(none));
        // Paste as mirror twice gives the first description back.
        const std::wstring name = Document().Current()->m_wsDescription;
        QApplication::clipboard()->setText("k7/8/1K6/8/8/8/8/7R w - - 0 1");
        m_window->OnCommand(cmd::PASTE_MIRROR);
        QCOMPARE(Document().DisplayedFen(true), std::string("7k/8/6K1/8/8/8/8/R7"));
        QCOMPARE(Document().Current()->m_wsDescription, L"Mirror: " + name);
        m_window->OnCommand(cmd::PASTE_MIRROR);
        QCOMPARE(Document().Current()->m_wsDescription, name);
    }

    void storedVariantTooLongOrInvalid()
    {
        TChessProblem* problem = Document().Current();
        TVariant variant;
        variant.m_name = L"Main variant";
        for (const char* text : {"Qa7-f2", "Kc1-b1", "Rh1-h8", "Kb1-a1"}) {
            TVariantMove move;
            move.m_text = text;
            variant.m_moves.push_back(move);
        }
        const uint8_t squares[4][2] = {{Square(0, 6), Square(5, 1)}, {Square(2, 0), Square(1, 0)},
                                       {Square(7, 0), Square(7, 7)}, {Square(1, 0), Square(0, 0)}};
        for (int i = 0; i < 4; ++i)
            variant.m_moves[i].m_move = TMove{squares[i][0], squares[i][1], 0, 0};
        problem->m_mapVariants[variant.m_name] = variant;
        m_window->OnCommand(cmd::SHOW_MAIN_VARIANT);
        QVERIFY(m_window->StatusText().startsWith("The stored variant is too long: 2 moves"));
        problem->m_mapVariants[variant.m_name].m_moves[1].m_move.to = Square(3, 3);
        m_window->OnCommand(cmd::SHOW_MAIN_VARIANT);
        QCOMPARE(m_window->StatusText(), QString("Move Kc1-b1 in the stored variant is invalid"));
        QVERIFY(Moves().isEmpty());
    }

    void languageTranslatesVariantsAndTags()
    {
        // Polish names become English ones without counting as a change of the problem.
        TChessProblem* problem = Document().Current();
        m_window->OnCommand(cmd::LANGUAGE_POLISH);
        Drag(Square(0, 6), Square(5, 1));
        m_window->OnCommand(cmd::SAVE_MAIN_VARIANT);
        QCOMPARE(problem->m_mapVariants.count(L"Wariant główny"), size_t(1));
        size_t rows = 0;
        const TThemeTagRow* table = ThemeTagTable(rows);
        QVERIFY(rows > 0);
        problem->m_setTags.insert(table[0].m_pPolish);
        Document().TakeProblemSnapshot();
        m_window->OnCommand(cmd::LANGUAGE_ENGLISH);
        QCOMPARE(problem->m_mapVariants.count(L"Main variant"), size_t(1));
        QCOMPARE(problem->m_setTags.count(table[0].m_pEnglish), size_t(1));
        QVERIFY(!Document().HasProblemChanged());
    }

    void tags()
    {
        m_ui->m_askQuestion = [](const QString&, const QString&, TQuestionButtons, TAnswer) { return TAnswer::Yes; };
        TChessProblem* problem = Document().Current();
        m_window->OnCommand(cmd::ADD_TAG);
        m_window->TagSelector()->setEditText("study");
        QTest::keyClick(m_window->TagSelector()->lineEdit(), Qt::Key_Return);
        QCOMPARE(problem->m_setTags.count(L"study"), size_t(1));
        QCOMPARE(Document().TagCatalogue().count(L"study"), size_t(1));
        // Removing asks for a listed tag.
        m_window->OnCommand(cmd::REMOVE_TAG);
        m_window->TagSelector()->setEditText("unknown");
        QTest::keyClick(m_window->TagSelector()->lineEdit(), Qt::Key_Return);
        QVERIFY(m_window->TagSelector() != nullptr);
        m_window->TagSelector()->setEditText("study");
        QTest::keyClick(m_window->TagSelector()->lineEdit(), Qt::Key_Return);
        QCOMPARE(problem->m_setTags.count(L"study"), size_t(0));
        QCOMPARE(Document().TagCatalogue().count(L"study"), size_t(0));
        // The tag sections of another file join the catalogue.
        const QString path = QDir::current().filePath("tags.cp");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("UTF-8\n//#TAGS\n//#zugzwang\n//#Bristol\n1 #2\n//#not a tag\n");
        file.close();
        QCOMPARE(Document().AppendTagsOfFile(path.toStdWString()), size_t(2));
        QCOMPARE(Document().TagCatalogue().count(L"Bristol"), size_t(1));
        QCOMPARE(Document().TagCatalogue().count(L"not a tag"), size_t(0));
    }

    void saveQuestionOnNavigation()
    {
        TAnswer answer = TAnswer::Cancel;
        m_ui->m_askQuestion = [&answer](const QString&, const QString&, TQuestionButtons, TAnswer) { return answer; };
        m_window->OnCommand(cmd::TOGGLE_POSITION_SETTING);
        m_window->OnCommand(cmd::STIPULATION_UP);
        m_window->OnCommand(cmd::NEXT_PROBLEM); // Cancel: stays
        QCOMPARE(Document().CurrentId(), 1u);
        answer = TAnswer::No; // the changes are dropped
        m_window->OnCommand(cmd::NEXT_PROBLEM);
        QCOMPARE(Document().CurrentId(), 2u);
        QCOMPARE(Document().Collection().m_mapProblems.at(1)->m_nStipulationPlies, uint16_t(3));
        answer = TAnswer::Yes; // saved to the file
        m_window->OnCommand(cmd::TOGGLE_POSITION_SETTING);
        m_window->OnCommand(cmd::STIPULATION_UP);
        m_window->OnCommand(cmd::PREVIOUS_PROBLEM);
        QCOMPARE(Document().CurrentId(), 1u);
        QVERIFY(m_window->OpenFile(QDir::current().filePath("sample_copy.cp")));
        QCOMPARE(Document().Collection().m_mapProblems.at(2)->m_nStipulationPlies, uint16_t(7));
    }

    void appendAndRemoveProblems()
    {
        // The other file: problem 1's position (matched) and a position this file lacks.
        const QString path = QDir::current().filePath("other.cp");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("UTF-8\n\n1 #3\n{\n\tDescription: same board\n\tFEN: 8/Q7/8/8/8/8/8/2k1K2R\n}\n\n"
                   "2 #2\n{\n\tDescription: new one\n\tFEN: k7/8/1K6/8/8/8/8/7R\n}\n");
        file.close();
        TAnswer answer = TAnswer::No;
        m_ui->m_askQuestion = [&answer](const QString&, const QString&, TQuestionButtons, TAnswer) { return answer; };
        m_window->AppendProblemsOfOtherFile(path); // No: the appended problem goes again
        QCOMPARE(Document().ProblemCount(), size_t(18));
        answer = TAnswer::Yes;
        m_window->AppendProblemsOfOtherFile(path);
        QCOMPARE(Document().ProblemCount(), size_t(19));
        QCOMPARE(Document().ProblemIds().back(), 19u);
        QCOMPARE(Document().Collection().m_mapProblems.at(19)->m_wsDescription, std::wstring(L"new one"));
        // Removing: the current problem (1) stays, problem 19 goes.
        m_window->RemoveProblemsOfOtherFile(path);
        QCOMPARE(Document().ProblemCount(), size_t(18));
        QCOMPARE(Document().Collection().m_mapProblems.count(1), size_t(1));
        QVERIFY(m_window->OpenFile(QDir::current().filePath("sample_copy.cp")));
        QCOMPARE(Document().ProblemCount(), size_t(18));
    }

    void progressLineHover()
    {
        // A move of the analysed line under the mouse shows its position; leaving the panel shows the board again.
        TProgressSnapshot snapshot;
        snapshot.m_bValid = true;
        snapshot.m_nPass = 1;
        snapshot.m_dwHeuristics = 0x200;
        snapshot.m_line.resize(2);
        snapshot.m_line[0].m_text = "Qa7-f2";
        snapshot.m_line[0].m_wPlayed = 1;
        snapshot.m_line[0].m_board[Square(5, 1)] = WQ;
        snapshot.m_line[1].m_text = "Kc1-b1";
        TStatusPanel* panel = m_window->StatusPanel();
        panel->SetProgress(snapshot);
        panel->grab(); // lays the items out
        QCOMPARE(PassText(snapshot), std::string("Pass 1 SH(200h) "));
        QPoint point;
        for (int y = 0; y < panel->height() && point.isNull(); ++y)
            for (int x = 0; x < panel->width() && point.isNull(); ++x)
                if (panel->LineAt(QPoint(x, y)) == 0)
                    point = QPoint(x, y);
        QVERIFY(!point.isNull());
        const auto before = m_window->Board()->Board();
        QMouseEvent move(QEvent::MouseMove, point, panel->mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(panel, &move);
        QCOMPARE(panel->HoveredLine(), 0);
        QCOMPARE(m_window->Board()->Board(), snapshot.m_line[0].m_board);
        // The line's commands: its position as a FEN placement and as a problem text.
        m_window->OnLineCommand(251, 0);
        QCOMPARE(QApplication::clipboard()->text(), QString("8/8/8/8/8/8/5Q2/8"));
        m_window->OnLineCommand(250, 0);
        QVERIFY2(QApplication::clipboard()->text().contains("After 1"), qPrintable(QApplication::clipboard()->text()));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(panel, &leave);
        QCOMPARE(m_window->Board()->Board(), before);
    }

    void statusFormats()
    {
        const struct {
            uint64_t m_nCount;
            const char* m_text;
        } counts[] = {{0, ""}, {949, "949"}, {1000, "1.0k"}, {10240, "10k"}, {2000000, "2.0M"}};
        for (const auto& c : counts)
            QCOMPARE(FormatTempRegisterCount(c.m_nCount), std::string(c.m_text));
        QCOMPARE(FormatMemorySize(999ull << 20), std::string("999MB"));
        QCOMPARE(FormatMemorySize(1000ull << 20), std::string("1.0GB"));
        QCOMPARE(FormatElapsedTime(59), std::string("0:59"));
        QCOMPARE(FormatElapsedTime(3661), std::string("1:01:01"));
        QCOMPARE(FormatElapsedTime(-1), std::string());
    }

    void processorAffinity()
    {
        const uint64_t start = GetProcessAffinity();
        if ((start & (start - 1)) == 0)
            QSKIP("one processor only");
        int cpu = 0;
        while ((start & (uint64_t{1} << cpu)) == 0)
            ++cpu;
        const uint16_t item = static_cast<uint16_t>(cmd::PROCESSOR_FIRST + cpu);
        m_window->OnCommand(item);
        QCOMPARE(GetProcessAffinity(), start & ~(uint64_t{1} << cpu));
        QVERIFY(!m_window->Action(item)->isChecked());
        m_window->OnCommand(item);
        QCOMPARE(GetProcessAffinity(), start);
        // Changed behind the menu's back: the note, and nothing changes.
        QVERIFY(SetProcessAffinity(start & ~(uint64_t{1} << cpu)));
        m_window->OnCommand(item);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(GetProcessAffinity(), start & ~(uint64_t{1} << cpu));
        QVERIFY(SetProcessAffinity(start));
    }

    void temporaryRegisterCommands()
    {
        // Reading a register file that is not there says so; clearing needs no question while idle.
        QDir("SavedTmpRegisterData").removeRecursively();
        m_window->OnCommand(cmd::READ_TEMP_REGISTER);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.front().startsWith("Error reading file"), qPrintable(m_messages.front()));
        m_window->OnCommand(cmd::CLEAR_TEMP_REGISTER);
        QCOMPARE(m_messages.size(), 1);
    }

    void saveQuestionForSamePosition()
    {
        // Saving a problem whose start position another problem has asks first; No keeps the file as it was.
        QStringList questions;
        m_ui->m_askQuestion = [&questions](const QString& text, const QString&, TQuestionButtons, TAnswer) {
            questions << text;
            return TAnswer::No;
        };
        QApplication::clipboard()->setText("5Q2/8/2P1pP2/4k3/4P3/8/4N3/R3K2R w - - 0 1"); // problem 2's position
        m_window->OnCommand(cmd::PASTE);
        m_window->OnCommand(cmd::SAVE);
        QCOMPARE(questions.size(), 1);
        QVERIFY(questions.front().startsWith("The same position already exists in this file as the following problem:\n2. #3"));
        QVERIFY(Document().HasProblemChanged());
    }

    void linksOnlyForWebPages()
    {
        // Refused before anything is opened: no program, script or other scheme is ever started from a text.
        for (const char* address : {"javascript:alert(1)", "ftp://127.0.0.1/x", "/bin/sh", "file:///bin/sh", "mailto:a@b"})
            QVERIFY2(!m_window->OpenUrl(QString::fromLatin1(address)), address);
    }

    void descriptionLinks()
    {
        // A problem-database number becomes a blue underlined link; a click on it opens its address, a click on a
        // description without links edits the name.
        TUrlRecorder recorder;
        QDesktopServices::setUrlHandler("http", &recorder, "open");
        QDesktopServices::setUrlHandler("https", &recorder, "open");
        Document().Current()->m_wsDescription = L"YACPDB=123";
        m_window->Refresh();
        QLabel* strip = nullptr;
        for (QLabel* label : m_window->findChildren<QLabel*>())
            if (label->text().contains("YACPDB=123"))
                strip = label;
        QVERIFY(strip != nullptr);
        QVERIFY(strip->text().contains("color:#0000ff") && strip->text().contains("underline"));
        TDescriptionSegments segments;
        QVERIFY(FindProblemDatabaseLinks(L"YACPDB=123", segments));
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->rect().center());
        QCOMPARE(recorder.m_urls, QList<QUrl>{QUrl(QString::fromStdString(segments.front().m_address))});
        QVERIFY(m_window->ProblemNameEditor() == nullptr);
        Document().Current()->m_wsDescription = L"no link here";
        m_window->Refresh();
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->rect().center());
        QCOMPARE(recorder.m_urls.size(), 1);
        QVERIFY(m_window->ProblemNameEditor() != nullptr);
        QDesktopServices::unsetUrlHandler("http");
        QDesktopServices::unsetUrlHandler("https");
    }

    void positionDetailsTab()
    {
        // Problem 1 (8/Q7/8/8/8/8/8/2k1K2R, #2) with a tablebase answer known for its start position: the tabs
        // appear, the details list orders the values (ascending with White to move) and colours them by the plies
        // left, and a click makes the move.
        auto answerMove = [](uint8_t from, uint8_t to, uint8_t wdl, int16_t dtm) {
            TLiChessMove move;
            move.m_byFrom = from;
            move.m_byTo = to;
            move.m_byWdl = wdl;
            move.m_shDtm = dtm;
            return move;
        };
        auto known = [](const TChessboard& position, std::vector<TLiChessMove> moves) {
            TLiChessAnswer answer;
            answer.m_byWdl = LICHESS_WIN;
            answer.m_shCount = static_cast<int16_t>(moves.size());
            answer.m_moves = std::move(moves);
            std::lock_guard<std::mutex> lock(LiChessAnswers().m_cs);
            LiChessAnswers().m_map[LiChessFenText(position, 0)] = answer;
        };
        auto details = [this] {
            QStringList lines;
            for (int i = 0; i < m_window->DetailsList()->count(); ++i)
                lines << m_window->DetailsList()->item(i)->text();
            return lines;
        };
        ClearLiChessAnswers();
        m_window->Refresh();
        QVERIFY(!m_window->PanelTabs()->isVisible());
        known(*Document().Displayed(), {answerMove(Square(0, 6), Square(5, 1), LICHESS_LOSS, -4),  // Black mated in 4 plies
                                        answerMove(Square(4, 0), Square(6, 0), LICHESS_LOSS, -2),  // 0-0
                                        answerMove(Square(4, 0), Square(5, 0), LICHESS_DRAW, LICHESS_NO_DTM),
                                        answerMove(Square(7, 0), Square(7, 7), LICHESS_NO_RESULT, LICHESS_NO_DTM)});
        m_window->Refresh();
        QTabBar* tabs = m_window->PanelTabs();
        QVERIFY(tabs->isVisible());
        QCOMPARE(tabs->tabText(1), QStringLiteral("Position details"));
        QVERIFY(m_window->MovesList()->isVisible());
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QVERIFY(m_window->DetailsList()->isVisible());
        QVERIFY(!m_window->MovesList()->isVisible());
        QCOMPARE(details(), (QStringList{"Ke1-f1 Draw", "0-0 #2", "Qa7-f2 #3", "Rh1-h8 n.a."}));
        const QColor colours[] = {QColor(252, 173, 3), QColor(42, 171, 10), QColor(51, 63, 138), QColor(51, 63, 138)};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(m_window->DetailsList()->item(i)->foreground().color(), colours[i]);
        // A click on a listed move plays it; only the threat is told. The new position has no details.
        QListWidgetItem* queen = m_window->DetailsList()->item(2);
        QTest::mouseClick(m_window->DetailsList()->viewport(), Qt::LeftButton, {},
                          m_window->DetailsList()->visualItemRect(queen).center());
        QCOMPARE(Moves(), QStringList{"1. Qa7-f2"});
        QCOMPARE(m_window->StatusText(), QString("threat: 0-0 (#1)"));
        QVERIFY(!tabs->isVisible());
        QVERIFY(m_window->MovesList()->isVisible());
        // With Black to move the values descend; a position of fewer than 2 plies left without moves says so.
        known(*Document().Displayed(), {answerMove(Square(2, 0), Square(2, 1), LICHESS_DRAW, 0),
                                        answerMove(Square(2, 0), Square(1, 0), LICHESS_LOSS, 2)});
        m_window->Refresh();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QCOMPARE(details(), (QStringList{"Kc1-b1 #2", "Kc1-c2 Draw"}));
        Drag(Square(2, 0), Square(1, 0));
        known(*Document().Displayed(), {});
        m_window->Refresh();
        QCOMPARE(m_window->Document().Displayed()->m_wPliesLeft, uint16_t(1));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QCOMPARE(details(), QStringList{"Last move - details unavailable"});
        ClearLiChessAnswers();
    }

    void precalculatedDetailsTexts()
    {
        // Values in moves from the precalculated data, White to move with 3 plies left: ascending as unsigned
        // numbers, mates slower than the plies left in their own colour, Black's mates as losses; no mate is
        // "Draw" only when every value is known or Black has nothing but its king.
        TChessboard position = *Document().Displayed(); // problem 1: Black has only its king
        TDetailsMap map;
        auto add = [&map](int16_t value, const char* text) { map[uint16_t(value)].push_back({TMove{}, text}); };
        add(2, "a");
        add(1, "b");
        add(MOVE_OUTCOME_NO_MATE, "c");
        add(MOVE_OUTCOME_NOT_AVAILABLE, "d");
        add(-3, "e");
        std::vector<std::string> texts;
        for (const TDetailsLine& line : PrecalculatedDetailsLines(map, position, false))
            texts.push_back(line.m_sText + "/" + std::to_string(line.m_dwColour));
        const std::vector<std::string> expected = {
            "b #1/" + std::to_string(DETAILS_MATE_WITHIN), "a #2/" + std::to_string(DETAILS_MATE_WITHIN),
            "c Draw/" + std::to_string(DETAILS_DRAW), "d n.a./" + std::to_string(DETAILS_BLACK),
            "e L#3/" + std::to_string(DETAILS_LOSS)};
        QCOMPARE(texts, expected);
        position.m_wPliesLeft = 1;
        QCOMPARE(PrecalculatedDetailsLines(map, position, false)[1].m_dwColour, DETAILS_MATE_SLOWER);
        position.m_board[Square(7, 7)] = BP;
        QCOMPARE(PrecalculatedDetailsLines(map, position, false)[2].m_sText, std::string("c No #"));
        QCOMPARE(PrecalculatedDetailsLines(map, position, true)[2].m_sText, std::string("c Draw"));
    }

    void mateTextAfterBlackMove()
    {
        // Problem 1 after Qa7-f2 Kc1-b1: White mates in one (0-0); the castling right skips the precalculated data.
        Drag(Square(0, 6), Square(5, 1));
        Drag(Square(2, 0), Square(1, 0));
        QCOMPARE(m_window->StatusText(), QString("#1 in current position"));
        // After 1. Qa7-a1+ Kc1-c2 White has no mate in one: the temporary register's shortest proven mate is told.
        m_window->OnCommand(cmd::MOVE_BACK);
        m_window->OnCommand(cmd::MOVE_BACK);
        Drag(Square(0, 6), Square(0, 0));
        Drag(Square(2, 0), Square(2, 1));
        QCOMPARE(m_window->StatusText(), QString("3+1")); // nothing to tell but the men of each side
        TAggregatedTemporaryChessboardRegister* reg = Document().Current()->m_pTemporaryRegister;
        QVERIFY(reg != nullptr);
        if (reg->GetBucketCount() == 0)
            reg->SetBucketCount(16384, true);
        reg->Insert(9, *Document().Displayed(), true);
        m_window->OnCommand(cmd::MOVE_BACK);
        Drag(Square(2, 0), Square(2, 1));
        QCOMPARE(m_window->StatusText(), QString("Temp.reg.: #5 (or less) in current position"));
    }

    void variantBranchMarkers()
    {
        // Problem 1 with three stored variants: A and B share two moves, C leaves at White's first move.
        auto store = [this](const QString& name, std::initializer_list<std::pair<uint8_t, uint8_t>> moves) {
            Document().TakeBackAllMoves();
            for (const auto& [from, to] : moves)
                QCOMPARE(Document().MakeBoardMove(from, to, 0, nullptr), TBoardMoveResult::Made);
            QVERIFY(Document().SaveVariant(Document().BuildVariantFromMadeMoves(name.toStdWString()), [] { return true; }));
        };
        store("A", {{Square(0, 6), Square(5, 1)}, {Square(2, 0), Square(1, 0)}, {Square(4, 0), Square(6, 0)}});
        store("B", {{Square(0, 6), Square(5, 1)}, {Square(2, 0), Square(1, 0)}, {Square(5, 1), Square(3, 1)}});
        store("C", {{Square(0, 6), Square(0, 0)}, {Square(2, 0), Square(2, 1)}});
        Document().TakeBackAllMoves();
        Drag(Square(0, 6), Square(5, 1));
        Drag(Square(2, 0), Square(1, 0));
        // A and B go on from here (an end cell with their marker); C left at the first move.
        QCOMPARE(Moves(), (QStringList{"1. Qa7-f2", "... Kc1-b1", ""}));
        const auto branches = Document().VariantBranches();
        QCOMPARE(branches.size(), size_t(2));
        QCOMPARE(branches[0].m_nPly, size_t(0));
        QVERIFY(branches[0].m_names == std::vector<std::wstring>{L"C"});
        QVERIFY(branches[1].m_bEnd && (branches[1].m_names == std::vector<std::wstring>{L"A", L"B"}));
        QListWidget* list = m_window->MovesList();
        // The moves follow A (and B), not a main variant: dark blue.
        QCOMPARE(list->item(1)->foreground().color(), QColor(0, 0, 64));
        QVERIFY(list->item(1)->toolTip().startsWith("Press the right mouse button to add a comment"));
        auto clickMarker = [list](int row) {
            const QRect cell = list->visualItemRect(list->item(row));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 5, cell.center().y()));
        };
        QVERIFY(list->item(1)->data(Qt::UserRole + 2).toInt() == 0); // no marker on Black's move
        clickMarker(2);
        QCOMPARE(Moves(), (QStringList{"1. Qa7-f2", "... Kc1-b1", "2. 0-0x"}));
        QCOMPARE(m_window->StatusText(), QString("A"));
        // B now leaves the path at White's second move; its marker replays it.
        clickMarker(2);
        QCOMPARE(Moves(), (QStringList{"1. Qa7-f2", "... Kc1-b1", "2. Qf2-d2"}));
        QCOMPARE(m_window->StatusText(), QString("B"));
        // The variant menu of C's marker: the whole variant, then up to the move of its label.
        const auto menu = Document().VariantMenu(Document().VariantBranches()[0]);
        QCOMPARE(menu.size(), size_t(3));
        QCOMPARE(QString::fromStdWString(menu[0].m_text), QString("Variant C (1. Qa7-a1 e.t.c.)"));
        QVERIFY(menu[1].m_text.empty());
        QCOMPARE(QString::fromStdWString(menu[2].m_text), QString("1. Qa7-a1 (C)"));
        QVERIFY(Document().ReplayVariant(menu[2].m_name, menu[2].m_bUpToMove, 0).empty());
        QCOMPARE(Document().MovesMade().size(), size_t(1));
        // The moves made follow C further than any main variant: it is the one offered for renaming.
        m_window->Refresh();
        const auto commands = m_window->VariantCommandsMenu();
        const QList<QAction*> actions = commands->actions();
        QCOMPARE(actions.last()->text(), QString("Rename this variant..."));
        QVERIFY(actions.last()->isEnabled());
        QVERIFY(!actions[2]->isEnabled()); // no main variant to show
        actions.last()->trigger();
        QComboBox* selector = m_window->VariantSelector();
        QVERIFY(selector != nullptr);
        QCOMPARE(selector->currentText(), QString("C"));
        selector->setEditText("D");
        m_window->CommitVariantSelector();
        QCOMPARE(Document().Current()->m_mapVariants.count(L"C"), size_t(0));
        QCOMPARE(Document().Current()->m_mapVariants.at(L"D").m_name, std::wstring(L"D"));
        // At the start position nothing is made: every variant goes on.
        Document().TakeBackAllMoves();
        QCOMPARE(Document().VariantBranches().back().m_names.size(), size_t(3));
        // A problem without variants has nothing to rename.
        QVERIFY(Document().GoToProblemId(2));
        m_window->Refresh();
        QVERIFY(!m_window->VariantCommandsMenu()->actions().last()->isEnabled());
    }

    void engineMainVariantPlay()
    {
        // Alt+F5 on problem 1 (#2): the engine plays the key, Black's best defence and the mate, then stops.
        QVERIFY(m_window->Action(cmd::SOLVE_MAIN_VARIANT)->isEnabled());
        m_window->OnCommand(cmd::ACC_SOLVE_MAIN_VARIANT);
        QTRY_VERIFY_WITH_TIMEOUT(SolvingFlags().m_nMainVariantMode.load() == 0 && !m_window->Busy(), 120000);
        // The list follows the board once the window has taken the last queued update.
        QTRY_COMPARE_WITH_TIMEOUT(Moves().size(), 3, 30000);
        QCOMPARE(Moves().front(), QString("1. Qa7-f2"));
        QCOMPARE(Document().Displayed()->m_wPliesLeft, uint16_t(0));
        QVERIFY(m_window->Action(cmd::SOLVE_MAIN_VARIANT)->isEnabled() == false); // no plies left
        // The play paused between its moves (here after the key): Stop ends it, Resume goes on to the mate.
        Document().TakeBackAllMoves();
        m_window->Refresh();
        Drag(Square(0, 6), Square(5, 1));
        TSolvingFlags& flags = SolvingFlags();
        flags.m_nMainVariantMode.store(2);
        m_window->UpdateMenusAndTools();
        QVERIFY(m_window->Action(cmd::STOP)->isEnabled());
        m_window->OnCommand(cmd::STOP);
        QCOMPARE(flags.m_nMainVariantMode.load(), uint8_t(0));
        QVERIFY(!m_window->Busy());
        flags.m_nMainVariantMode.store(2);
        m_window->OnCommand(cmd::RESUME);
        QTRY_VERIFY_WITH_TIMEOUT(flags.m_nMainVariantMode.load() == 0 && !m_window->Busy(), 120000);
        QTRY_COMPARE_WITH_TIMEOUT(Moves().size(), 3, 30000);
        QCOMPARE(Document().Displayed()->m_wPliesLeft, uint16_t(0));
    }

    void threadNumbersAndHeuristicNames()
    {
        // Two levels of 4 threads: the deepest level's searches by thread id (6 is the third); one level: in the
        // order of the first reports.
        std::map<const void*, int16_t> numbers;
        int keys[3] = {};
        QCOMPARE(NumberReportingThread(numbers, &keys[0], 2, 4, 6, 0), int16_t(3));
        QCOMPARE(NumberReportingThread(numbers, &keys[1], 2, 4, 2, 0), int16_t(0));
        QCOMPARE(NumberReportingThread(numbers, &keys[2], 3, 4, 25, 0), int16_t(6)); // c = 4 x 5
        numbers.clear();
        QCOMPARE(NumberReportingThread(numbers, &keys[0], 1, 1, 0, 0), int16_t(1));
        QCOMPARE(NumberReportingThread(numbers, &keys[1], 1, 1, 0, 0), int16_t(2));
        QCOMPARE(NumberReportingThread(numbers, &keys[0], 1, 1, 0, 0), int16_t(1));
        // The names of the pass's heuristics and their colours under the FindForcedMate settings.
        THeuristicOptionValues strict;
        strict.bStrictKeepKingOnTheEdge = 1;
        auto names = [](const std::vector<THeuristicNameItem>& items) {
            QStringList list;
            for (const THeuristicNameItem& item : items)
                list << QString::fromStdString(item.m_sText) + "/" + QString::number(item.m_dwColour, 16);
            return list;
        };
        QCOMPARE(names(HeuristicNameItems(SH_KEEPKINGONTHEEDGE | SH_AREKINGSNEAR, strict, 0, false, false)),
                 (QStringList{"SH_AREKINGSNEAR/ff", "SH_DONTLETKINGMOVE/ff"}));
        const THeuristicOptionValues none;
        const uint32_t mask = SH_AREKINGSNEAR | 0x40 | SH_FINDFORCEDMATE;
        QCOMPARE(names(HeuristicNameItems(mask, none, 0, true, false)).join(' ').count("/ff4500"), 2); // edge pass
        QVERIFY(names(HeuristicNameItems(mask, none, 0, false, false)).front().endsWith("/c8c8c8")); // left aside
        QVERIFY(names(HeuristicNameItems(mask, none, 255, false, false)).front().endsWith("/c8c8ff")); // run along
        QVERIFY(names(HeuristicNameItems(mask, none, 255, false, false)).back().endsWith("/ff"));
        // SH_CAPTUREKNIGHT's form from the search context, two digits, when it is not the first.
        QCOMPARE(names(HeuristicNameItems(SH_CAPTUREKNIGHT, none, 0, false, false, 1)),
                 QStringList{"SH_CAPTUREKNIGHT(, 01)/ff"});
        QCOMPARE(names(HeuristicNameItems(SH_CAPTUREKNIGHT, none, 0, false, false, 0)), QStringList{"SH_CAPTUREKNIGHT/ff"});
    }

    void doubtfulDiagnostic()
    {
        // Ctrl+Shift+D: the displayed position's heuristics and the cut test's verdict; problem 1's start position
        // has no heuristics, which cut nothing.
        m_window->OnCommand(cmd::DOUBTFUL_DIAGNOSTIC);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.front().endsWith(" No"), qPrintable(m_messages.front()));
    }

    void commandsWithoutAction()
    {
        m_window->OnCommand(cmd::ACC_NO_ACTION); // Ctrl+P: no action at all
        m_window->OnCommand(cmd::HELPMATE);
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
    }

    // The precalculated-data tools on a data folder of this test's own (generated by the window where needed).
    void UsePrecalcFolder(const QString& name)
    {
        QDir folder(QDir::current().filePath(name));
        folder.removeRecursively();
        QVERIFY(folder.mkpath("Precalc"));
        SetPrecalcStartupFolder(folder.absolutePath().toStdString());
        GlobalRegisters().UnloadGlobalRegisters(false);
    }
    void PasteFen(const char* fen)
    {
        QApplication::clipboard()->setText(fen);
        m_window->OnCommand(cmd::PASTE);
    }

    void precalcSurveyAndStatusTexts()
    {
        UsePrecalcFolder("precalc_survey");
        // Nothing loaded: the memory report is its first line.
        m_window->OnCommand(cmd::GLOBAL_REGISTER_STATUS);
        QCOMPARE(m_messages, QStringList{"Current size of global register in memory: 0 MB"});
        m_messages.clear();
        QStringList questions;
        m_ui->m_askQuestion = [&questions](const QString& text, const QString&, TQuestionButtons, TAnswer answer) {
            questions << text;
            return answer;
        };
        // Without data: the survey (verification declined) lists the three men without pawns; its question to go
        // on is declined by default.
        m_window->OnCommand(cmd::VERIFY_PRECALC_FILES);
        QCOMPARE(questions.size(), 2);
        QVERIFY(questions[0].startsWith("Should correctness of data be verified?\n\n"));
        QCOMPARE(questions[1], QString("List of missing precalculated data for positions with 3 pieces without pawns:\n"
                                       "Q; R\n\nShould program look for missing precalculated data for positions "
                                       "with more pieces?"));
        QVERIFY(!m_window->PrecalcToolRunning());
        // The types looked up without data are listed as unavailable.
        m_window->OnCommand(cmd::GLOBAL_REGISTER_STATUS);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].endsWith(" Q QR R - unavailable/redundant/not enough memory\n"), qPrintable(m_messages[0]));
        // The type's data is missing: the information and the browsing say so.
        m_messages.clear();
        m_window->OnCommand(cmd::POSITION_INFO);
        m_window->OnCommand(cmd::MAX_MATE_NEXT);
        QCOMPARE(m_messages, QStringList({"No information about positions of this type",
                                          "No information about positions of this type"}));
        // A pasted position tells the men of each side (and no stored value without data).
        PasteFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
        QCOMPARE(m_window->StatusText(), QString("1+1"));
        PasteFen("8/8/8/8/8/3k4/8/Q3K3 w - - 0 1");
        QCOMPARE(m_window->StatusText(), QString("2+1"));
        // In the position-setting mode a piece dragged off the board tells the new counts.
        m_window->OnCommand(cmd::TOGGLE_POSITION_SETTING);
        Drag(Square(0, 0), Square(0, 0), QPoint(-200, 25));
        QCOMPARE(m_window->StatusText(), QString("1+1"));
        m_window->OnCommand(cmd::TOGGLE_POSITION_SETTING);
        // The survey's position of a type holds the type's men after the kings; a text of no plain type is refused.
        {
            TChessboard scratch = *m_window->Document().Displayed();
            QVERIFY(BuildSurveyPosition("QRrp", scratch));
            QCOMPARE(GetPosTypeText(scratch), std::string("QRrp"));
            QCOMPARE(scratch.m_board[Square(3, 1)], uint8_t(BP));
            QVERIFY(scratch.m_pParent == nullptr);
            QVERIFY(!BuildSurveyPosition("QX", scratch) && !BuildSurveyPosition("QQQQQQ", scratch));
        }
        // Material that no type holds is refused before anything runs.
        PasteFen("r1b1k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1");
        m_messages.clear();
        m_window->OnCommand(cmd::PRECALCULATE);
        QCOMPARE(m_messages, QStringList{"Only positions with from 3 up to 6 pieces are handled (and positions "
                                         "consistent with SH_SINGLEQUEENMATE)"});
        SetPrecalcStartupFolder(QDir::currentPath().toStdString());
    }

    void precalcGenerateBrowseVerify()
    {
        UsePrecalcFolder("precalc_generate");
        PasteFen("8/8/8/8/8/3k4/8/Q3K3 w - - 0 1");
        // A generation stopped after a level: the window's run asks whether to go on after it. Stop while the
        // question is open: the run ends before its next level.
        {
            std::atomic<uint8_t> command{0};
            TGenerationOptions options;
            options.m_nThreads = 2;
            options.m_pCommand = &command;
            options.m_fnLevelSaved = [&command](int level) {
                if (level == 5)
                    command = 3;
            };
            QCOMPARE(GeneratePrecalcData("Q", options), GENERATION_CANCELLED);
        }
        QStringList questions;
        // How the open question's run is ended: 1 the Stop command, 2 closing the window (which stays), 0 not.
        int stop = 1;
        bool stoppable = false;
        m_ui->m_askQuestion = [&](const QString& text, const QString&, TQuestionButtons, TAnswer) {
            questions << text;
            if (stop == 1) {
                stoppable = m_window->PrecalcToolRunning() && m_window->Action(cmd::STOP)->isEnabled();
                m_window->OnCommand(cmd::SOLVE); // refused while the tool runs
                m_window->OnCommand(cmd::PAUSE); // a paused run resumes, then stops
                stoppable = stoppable && m_window->Action(cmd::RESUME)->isEnabled() &&
                            !m_window->Action(cmd::PAUSE)->isEnabled();
                m_window->OnCommand(cmd::RESUME);
                stoppable = stoppable && m_window->Action(cmd::PAUSE)->isEnabled();
                m_window->OnCommand(cmd::STOP);
            } else if (stop == 2) {
                m_window->close();
                stoppable = m_window->isVisible();
            }
            return TAnswer::Yes;
        };
        for (stop = 1; stop <= 2; ++stop) {
            stoppable = false;
            m_window->OnCommand(cmd::PRECALCULATE);
            QVERIFY(stoppable);
            QVERIFY(!m_window->Busy());
            QCOMPARE(questions.size(), stop);
            QVERIFY(questions.back().startsWith("File already exists and contains up to #3.\n"));
            QCOMPARE(m_window->StatusText(), QString("Cancelled"));
            QVERIFY(!m_window->PrecalcToolRunning());
        }
        // Going on completes the data: the longest mate of KQ against K is 10 moves.
        stop = 0;
        m_window->OnCommand(cmd::PRECALCULATE);
        QCOMPARE(questions.size(), 3);
        QVERIFY2(m_messages.contains("Success"), qPrintable(m_messages.join('\n')));
        QCOMPARE(m_window->StatusText(), QString());

        // Longest mates one after another; a step back right after the first does nothing; the set is numbered.
        // The moves to play again belong to the position before and go.
        Drag(Square(0, 0), Square(0, 1));
        QCOMPARE(Moves(), QStringList{"1. Qa1-a2"});
        m_window->OnCommand(cmd::MOVE_BACK);
        QVERIFY(m_window->Action(cmd::REDO_MOVE)->isEnabled());
        m_window->OnCommand(cmd::MAX_MATE_NEXT);
        QVERIFY(!m_window->Action(cmd::REDO_MOVE)->isEnabled());
        const QString first = m_window->StatusText();
        QVERIFY2(first.startsWith("#10 (1/"), qPrintable(first));
        const auto firstBoard = m_window->Board()->Board();
        m_window->OnCommand(cmd::MAX_MATE_PREVIOUS);
        QCOMPARE(m_window->StatusText(), first);
        m_window->OnCommand(cmd::MAX_MATE_NEXT);
        QVERIFY2(m_window->StatusText().startsWith("#10 (2/"), qPrintable(m_window->StatusText()));
        m_window->OnCommand(cmd::MAX_MATE_PREVIOUS);
        QCOMPARE(m_window->StatusText(), first);
        QCOMPARE(m_window->Board()->Board(), firstBoard);
        m_window->OnCommand(cmd::POSITION_INFO);
        QVERIFY2(m_window->StatusText().startsWith("#10 (indeks tej pozycji: "), qPrintable(m_window->StatusText()));
        // After the last of the set the next step asks to start again: No keeps the last, Yes shows the first.
        const QString count = first.section('/', 1);
        for (int i = 2; i <= 2048 && !m_window->StatusText().endsWith("/" + count); ++i)
            m_window->OnCommand(cmd::MAX_MATE_NEXT);
        QCOMPARE(m_window->StatusText(), "#10 (" + count.chopped(1) + "/" + count);
        const QString last = m_window->StatusText();
        questions.clear();
        m_ui->m_askQuestion = [&questions](const QString& text, const QString&, TQuestionButtons, TAnswer answer) {
            questions << text;
            return answer;
        };
        m_window->OnCommand(cmd::MAX_MATE_NEXT);
        QCOMPARE(questions, QStringList{"Nie ma więcej takich pozycji. Czy zacząć poszukiwanie od początku?"});
        QCOMPARE(m_window->StatusText(), last);
        m_ui->m_askQuestion = [](const QString&, const QString&, TQuestionButtons, TAnswer) { return TAnswer::Yes; };
        m_window->OnCommand(cmd::MAX_MATE_NEXT);
        QCOMPARE(m_window->StatusText(), first);
        QCOMPARE(m_window->Board()->Board(), firstBoard);

        // By index: the next legal index and back; a typed index with blanks.
        auto shownIndex = [this] {
            m_window->OnCommand(cmd::POSITION_INFO);
            return m_window->StatusText().section("indeks tej pozycji: ", 1).chopped(1).toULongLong();
        };
        const qulonglong longest = shownIndex();
        m_window->OnCommand(cmd::NEXT_OF_TYPE);
        const qulonglong next = shownIndex();
        QVERIFY(next > longest);
        m_window->OnCommand(cmd::NEXT_OF_TYPE);
        QVERIFY(shownIndex() > next);
        m_window->OnCommand(cmd::PREVIOUS_OF_TYPE);
        QCOMPARE(shownIndex(), next);
        QApplication::clipboard()->setText(" " + QString::number(longest) + " ");
        m_window->OnCommand(cmd::PASTE_BY_INDEX);
        QCOMPARE(shownIndex(), longest);
        QCOMPARE(m_window->Board()->Board(), firstBoard);
        m_messages.clear();
        for (const char* text : {"4a", "", "99999999999999999999"}) {
            QApplication::clipboard()->setText(text);
            m_window->OnCommand(cmd::PASTE_BY_INDEX);
        }
        QCOMPARE(m_messages, QStringList(3, "Expected a integer number"));
        QCOMPARE(shownIndex(), longest);

        // The memory report names the loaded type.
        m_messages.clear();
        m_window->OnCommand(cmd::GLOBAL_REGISTER_STATUS);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].contains("\n\nDetails:\nQ 0 MB LastAccess "), qPrintable(m_messages[0]));

        // The verification of the type finds no fault; the survey from the displayed type verifies it (the log
        // says so) and lists R as missing.
        m_window->OnCommand(cmd::VERIFY_PRECALC);
        QCOMPARE(m_window->StatusText(), QString("Complete (0 fault(s) found, 0 fixable, 0 fixed)"));
        const QString log = QDir::current().filePath("precalc_survey.log");
        QFile::remove(log);
        m_ui->m_logPath = log.toStdString();
        questions.clear();
        m_ui->m_askQuestion = [&questions](const QString& text, const QString&, TQuestionButtons, TAnswer answer) {
            questions << text;
            return answer;
        };
        // While the type is verified the board shows the survey's position of it (kings f8 and h8, the queen on
        // a1) and the run is unattended; the user's position comes back afterwards. The probe looks again until
        // the run has started: each new look is queued before the run's end.
        const auto boardBefore = m_window->Board()->Board();
        const QStringList movesBefore = Moves();
        std::array<uint8_t, 64> shownDuring{};
        bool unattended = false;
        QObject probe;
        std::function<void()> look = [&] {
            if (!m_window->PrecalcToolRunning()) {
                QTimer::singleShot(0, &probe, look);
                return;
            }
            shownDuring = m_window->Board()->Board();
            unattended = IsVerificationUnattended();
        };
        QTimer::singleShot(0, &probe, look);
        m_window->OnCommand(cmd::VERIFY_PRECALC_RESUME);
        m_ui->m_logPath.clear();
        std::array<uint8_t, 64> survey{};
        survey[Square(5, 7)] = WK;
        survey[Square(7, 7)] = BK;
        survey[Square(0, 0)] = WQ;
        QCOMPARE(shownDuring, survey);
        QVERIFY(unattended);
        QVERIFY(!IsVerificationUnattended() && !IsPrecalcJobRunning());
        QCOMPARE(m_window->Board()->Board(), boardBefore);
        QCOMPARE(Moves(), movesBefore);
        QCOMPARE(questions.size(), 1);
        QVERIFY2(questions[0].contains("3 pieces without pawns:\nR\n"), qPrintable(questions[0]));
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(file.readAll());
        QVERIFY2(written.contains("Verification of precalculated data for position type Q complete - all OK"),
                 qPrintable(written));

        // Black to move: no information; the longest mates only from the start position.
        Drag(Square(0, 0), Square(0, 1));
        m_messages.clear();
        m_window->OnCommand(cmd::NEXT_OF_TYPE);
        m_window->OnCommand(cmd::MAX_MATE_NEXT);
        QCOMPARE(m_messages, QStringList({"No info about positions before Black's move",
                                          "No information about positions before Black's move",
                                          "This functionality is available only at the starting position of a problem."}));
        SetPrecalcStartupFolder(QDir::currentPath().toStdString());
        GlobalRegisters().UnloadGlobalRegisters(false);
    }

    void tablebaseLookupOfShownPosition()
    {
        // The position shown is looked up once (at a server of this machine); its answer brings the details tab.
        TLocalHttpServer server([](const std::string&) -> std::optional<std::string> {
            return TLocalHttpServer::Reply(R"({"dtz":1,"dtm":17,"category":"win","moves":[)"
                                           R"({"uci":"a1a8","category":"loss","dtm":-16,"dtz":-2}]})");
        });
        QVERIFY(server.Port() != 0);
        UpdateSettings([&server](TSettings& s) {
            s.m_shLichessLevels = 1;
            s.m_sLichessTablebaseUrl = server.BaseUrl();
        });
        Document().Current()->m_settings.m_shLichessLevels = 1; // the problem keeps the settings it was made with
        ClearLiChessAnswers();
        QSignalSpy shown(m_window.get(), &TMainWindow::tablebaseAnswerShown);
        PasteFen("8/8/8/8/8/3k4/8/Q3K3 w - - 0 1");
        QVERIFY(shown.wait(20000));
        QVERIFY(m_window->PanelTabs()->isVisible());
        const int requests = server.Requests();
        m_window->Refresh();
        QCOMPARE(server.Requests(), requests);
        // Switched off: nothing is asked for a new position.
        UpdateSettings([](TSettings& s) {
            s.m_shLichessLevels = -1;
            s.m_sLichessTablebaseUrl = "http://127.0.0.1:1/";
        });
        PasteFen("8/8/8/8/8/3k4/8/R3K3 w - - 0 1");
        QCOMPARE(server.Requests(), requests);
        ClearLiChessAnswers();
    }

    void tablebaseCacheFileOnProblemSwitch()
    {
        // Coming to a problem reads the answers its cache file keeps: problem 1's start position gets its details
        // without a request (the address is a closed port of this machine).
        TChessProblem* first = Document().Current();
        TLiChessAnswer answer;
        answer.m_byWdl = LICHESS_WIN;
        TLiChessMove move;
        move.m_byFrom = Square(0, 6);
        move.m_byTo = Square(5, 1);
        move.m_byWdl = LICHESS_LOSS;
        move.m_shDtm = -4;
        answer.m_moves.push_back(move);
        answer.m_shCount = 1;
        const std::string cache = LiChessCacheFileName(*first->m_pRoot);
        std::remove(cache.c_str());
        QVERIFY(QDir().mkpath(QFileInfo(QString::fromStdString(cache)).absolutePath()));
        QVERIFY(AppendLiChessCacheFile(LiChessFenText(*first->m_pRoot, LICHESS_MOVE_NUMBER), answer, *first->m_pRoot));
        ClearLiChessAnswers();
        UpdateSettings([](TSettings& s) { s.m_shLichessLevels = 1; });
        m_window->OnCommand(cmd::NEXT_PROBLEM);
        m_window->OnCommand(cmd::PREVIOUS_PROBLEM);
        QCOMPARE(Document().CurrentId(), 1u);
        QVERIFY(m_window->PanelTabs()->isVisible());
        UpdateSettings([](TSettings& s) { s.m_shLichessLevels = -1; });
        std::remove(cache.c_str());
        ClearLiChessAnswers();
    }

    // The moves list holds two cells a row; a long line of moves to play again is cut at the end of the list.
    void movesListColumnsAndCut()
    {
        // Moves made and to play again (made, again, plies left) -> moves to play again shown.
        const struct {
            size_t made, again;
            uint16_t left;
            size_t shown;
        } cases[] = {{3, 2, 3, 2}, {0, 40, 41, 40}, {30, 20, 9, 20}, {0, 50, 51, 42}, {0, 51, 51, 42}, {10, 40, 41, 32}};
        for (const auto& c : cases)
            QCOMPARE(ShownMovesToPlayAgain(c.made, c.again, c.left), c.shown);

        PasteFen("4k3/8/8/8/8/8/8/Q3K3 w - - 0 1");
        m_window->OnCommand(cmd::TOGGLE_POSITION_SETTING);
        for (int i = 0; i < 3; ++i)
            m_window->OnCommand(cmd::STIPULATION_UP_10);
        m_window->OnCommand(cmd::TOGGLE_POSITION_SETTING);
        QString line;
        for (int i = 0; i < 13; ++i)
            line += "Ke1-e2 Ke8-e7 Ke2-e1 Ke7-e8 ";
        QApplication::clipboard()->setText(line);
        m_window->OnCommand(cmd::PASTE);
        QCOMPARE(Moves().size(), 52);
        QListWidget* list = m_window->MovesList();
        // White's move and Black's share a row; 16 pixels a row for a long list.
        QCOMPARE(list->visualItemRect(list->item(1)).top(), list->visualItemRect(list->item(0)).top());
        QVERIFY(list->visualItemRect(list->item(1)).left() > list->visualItemRect(list->item(0)).left());
        QCOMPARE(list->visualItemRect(list->item(2)).top() - list->visualItemRect(list->item(0)).top(), 16);
        while (Document().UndoMove()) {
        }
        m_window->Refresh();
        // 52 moves to play again from the start: 42 are shown, the last of them marked as cut.
        const QStringList again = Moves(true);
        QCOMPARE(again.size(), 42);
        QCOMPARE(again.last(), QString("... Ke8-e7..."));
        QVERIFY(!again[again.size() - 2].endsWith("..."));
        m_window->OnCommand(cmd::REDO_MOVE);
        m_window->OnCommand(cmd::REDO_MOVE);
        m_window->OnCommand(cmd::REDO_MOVE);
        // Three moves made: the list still holds 42 cells, so three fewer moves to play again.
        QCOMPARE(Moves().size(), 3);
        QCOMPARE(Moves(true).size(), 39);
        QVERIFY(Moves(true).last().endsWith("..."));
    }

    void moveMarksAndMainVariantMark()
    {
        // Problem 1: 1. Qa7-f2 Kc1-b1 2. 0-0 mates. The mark beside the list: the start position, the main
        // variant followed, left.
        m_ui->m_askQuestion = [](const QString&, const QString&, TQuestionButtons, TAnswer) { return TAnswer::Yes; };
        auto mark = [this] { return m_window->MainVariantMark()->property("mark").toInt(); };
        QCOMPARE(mark(), 0);
        Drag(Square(0, 6), Square(5, 1));
        Drag(Square(2, 0), Square(1, 0));
        Drag(Square(4, 0), Square(6, 0));
        QCOMPARE(Moves(), (QStringList{"1. Qa7-f2", "... Kc1-b1", "2. 0-0x"}));
        m_window->OnCommand(cmd::SAVE_MAIN_VARIANT);
        QCOMPARE(mark(), 1);
        QVERIFY(m_window->MainVariantMark()->isVisible());
        for (int i = 0; i < 3; ++i)
            m_window->OnCommand(cmd::MOVE_BACK);
        QCOMPARE(mark(), 0);
        // The moves taken back can be played again: listed after the moves made, light green along the main
        // variant; a click on one plays the moves up to it.
        QCOMPARE(Moves(true), (QStringList{"1. Qa7-f2", "... Kc1-b1", "2. 0-0"}));
        QListWidget* list = m_window->MovesList();
        QCOMPARE(list->item(0)->foreground().color(), QColor(166, 240, 166));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        QCOMPARE(Moves(), (QStringList{"1. Qa7-f2", "... Kc1-b1"}));
        QCOMPARE(Moves(true), QStringList{"2. 0-0"});
        m_window->OnCommand(cmd::MOVE_BACK);
        m_window->OnCommand(cmd::MOVE_BACK);
        Drag(Square(0, 6), Square(0, 0));
        QCOMPARE(Moves(), QStringList{"1. Qa7-a1+"});
        QCOMPARE(mark(), 2);
        m_window->OnCommand(cmd::MOVE_BACK);
        Drag(Square(0, 6), Square(5, 1));
        QCOMPARE(mark(), 1);
        // A comment on a move of the main variant shows its sign in the list.
        QVERIFY(m_window->MovesList()->item(0)->icon().isNull());
        m_window->OnCommand(cmd::COMMENT_LAST_MOVE);
        QVERIFY(m_window->CommentEditor() != nullptr);
        QTest::keyClicks(m_window->CommentEditor(), "key");
        QTest::keyClick(m_window->CommentEditor(), Qt::Key_Return);
        QVERIFY(!m_window->MovesList()->item(0)->icon().isNull());
        // A stalemate by White's last move.
        PasteFen("k7/8/8/1Q6/8/8/8/7K w - - 0 1");
        Drag(Square(1, 4), Square(1, 5));
        QCOMPARE(Moves(), QStringList{"1. Qb5-b6="});
    }

    void dialogsOpenAndCancel_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("options") << int(cmd::OPTIONS) << "TOptionsDialog";
        QTest::newRow("find Ctrl+F") << int(cmd::ACC_FIND) << "TFindDialog";
        QTest::newRow("sort indications") << int(cmd::SORT_INDICATIONS) << "TSortIndicationsDialog";
        QTest::newRow("save register") << int(cmd::SAVE_TEMP_REGISTER) << "TSaveTempRegisterDialog";
        QTest::newRow("about") << int(cmd::ABOUT) << "TAboutWindow";
        QTest::newRow("heuristics, solve") << int(cmd::HEURISTICS_SOLVE) << "THeuristicsDialog";
    }

    void dialogsOpenAndCancel()
    {
        QFETCH(int, command);
        QFETCH(QString, dialog);
        const uint32_t threads = SolvingFlags().m_nThreadsPerLevel.load();
        QDir("SavedTmpRegisterData").removeRecursively();
        QCOMPARE(RunDialogCommand(uint16_t(command), [](QDialog* shown) { shown->reject(); }), dialog);
        // Cancel changes nothing: no solve, no file, no setting, no message.
        QVERIFY(!m_window->Busy());
        QVERIFY(!QDir("SavedTmpRegisterData").exists());
        QCOMPARE(SolvingFlags().m_nThreadsPerLevel.load(), threads);
        QCOMPARE(m_messages, QStringList());
    }

    void optionsAcceptAppliesSettings()
    {
        const QString shown = RunDialogCommand(cmd::OPTIONS, [](QDialog* dialog) {
            TypeInto(dialog, OC_THREADS, "3");
            dialog->accept();
        });
        QCOMPARE(shown, QStringLiteral("TOptionsDialog"));
        QCOMPARE(SolvingFlags().m_nThreadsPerLevel.load(), 3u);
        // A refused field keeps the dialog open and every setting as it was.
        RunDialogCommand(cmd::OPTIONS, [](QDialog* dialog) {
            TypeInto(dialog, OC_TEMP_RATIO, "x");
            dialog->accept();
            QVERIFY(dialog->isVisible());
            dialog->reject();
        });
        QCOMPARE(SolvingFlags().m_nThreadsPerLevel.load(), 3u);
        QVERIFY(!m_messages.isEmpty());
        SolvingFlags().m_nThreadsPerLevel.store(2);
    }

    void saveTemporaryRegister()
    {
        // OK writes the problem's own file; a second save over it asks first, and No leaves the file alone.
        QDir("SavedTmpRegisterData").removeRecursively();
        auto accept = [](QDialog* dialog) { dialog->accept(); };
        QCOMPARE(RunDialogCommand(cmd::SAVE_TEMP_REGISTER, accept), QStringLiteral("TSaveTempRegisterDialog"));
        const QStringList files = QDir("SavedTmpRegisterData").entryList({"*.tmpReg"}, QDir::Files);
        QCOMPARE(files.size(), 1);
        const QString path = "SavedTmpRegisterData/" + files.front();
        QVERIFY(QFileInfo(path).size() > 0);
        QFile(path).resize(0);
        QStringList questions;
        m_ui->m_askQuestion = [&questions](const QString& text, const QString&, TQuestionButtons, TAnswer) {
            questions << text;
            return TAnswer::No;
        };
        RunDialogCommand(cmd::SAVE_TEMP_REGISTER, accept);
        QCOMPARE(questions, QStringList{"The file already exists. Do you want to overwrite it?"});
        QCOMPARE(QFileInfo(path).size(), 0);
        QCOMPARE(m_messages, QStringList());
    }

    void findAndNavigateMatches()
    {
        // The mates in 2 of the sample, found by the stipulation range; F3 and Shift+F3 walk them without wrapping.
        std::vector<uint32_t> mates;
        for (const auto& [id, problem] : Document().Collection().m_mapProblems)
            if (problem->m_nKind == PK_DIRECT_MATE && problem->m_nStipulationPlies == 3)
                mates.push_back(id);
        QVERIFY(mates.size() >= 3);
        QVERIFY(!m_window->Action(cmd::FIND_NEXT)->isEnabled());
        ResetRememberedFindCriteria();
        m_window->OnCommand(cmd::LAST_PROBLEM);
        RunDialogCommand(cmd::FIND_PROBLEM, [](QDialog* dialog) {
            TypeInto(dialog, FC_MOVES_FROM, "2");
            TypeInto(dialog, FC_MOVES_TO, "2");
            dialog->accept();
        });
        const QString count = QString::number(mates.size());
        QCOMPARE(Document().CurrentId(), mates[0]);
        QCOMPARE(m_window->StatusText(), "Found problems that match criteria: " + count +
                                             " (use F3/Shift+F3 to navigate to next/previous matching problem)");
        QVERIFY(m_window->Action(cmd::FIND_NEXT)->isEnabled());
        m_window->OnCommand(cmd::ACC_FIND_NEXT);
        QCOMPARE(Document().CurrentId(), mates[1]);
        QCOMPARE(m_window->StatusText(), "Problem 2 of " + count + " that match criteria");
        m_window->OnCommand(cmd::ACC_FIND_PREVIOUS);
        m_window->OnCommand(cmd::FIND_PREVIOUS);
        QCOMPARE(Document().CurrentId(), mates[0]);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.front().startsWith("No problem found that matches search criteria\n\n"),
                 qPrintable(m_messages.front()));
        QCOMPARE(m_window->StatusText(), QString());

        // A bad regular expression: its error on OK and again on F3, the problem kept.
        m_messages.clear();
        RunDialogCommand(cmd::ACC_FIND, [](QDialog* dialog) {
            qobject_cast<TFindDialog*>(dialog)->ResetButton()->click();
            TypeInto(dialog, FC_TEXT, "(");
            dialog->findChild<QAbstractButton*>(QStringLiteral("c%1").arg(FC_REGEX))->setChecked(true);
            dialog->accept();
        });
        m_window->OnCommand(cmd::ACC_FIND_NEXT);
        QCOMPARE(m_messages.size(), 2);
        QVERIFY2(m_messages[0].startsWith("Illegal regular expression."), qPrintable(m_messages[0]));
        QCOMPARE(m_messages[1], m_messages[0]);
        QCOMPARE(Document().CurrentId(), mates[0]);
        ResetRememberedFindCriteria();
    }

    void screenshot()
    {
        const QImage image = m_window->grab().toImage();
        QVERIFY(!image.isNull());
        const QString path = QDir::current().filePath("ui_screenshot.png");
        QVERIFY(image.save(path));
        // The queen's figurine darkens its square; the empty a1 has none of its pixels.
        const QPoint board = m_window->Board()->mapTo(m_window.get(), QPoint(0, 0));
        auto darkPixels = [&](uint8_t square) {
            const QPoint origin = board + m_window->Board()->SquareOrigin(square);
            int count = 0;
            for (int y = 0; y < 50; ++y)
                for (int x = 0; x < 50; ++x)
                    count += qGray(image.pixel(origin + QPoint(x, y))) < 60;
            return count;
        };
        QVERIFY(darkPixels(Square(0, 6)) > 50);
        QCOMPARE(darkPixels(Square(0, 0)), 0);
    }

    void shortenNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shortened");
        QTest::newRow("given names") << "John Ronald Tolkien, Source 1950" << "J. R. Tolkien, Source 1950";
        QTest::newRow("all lower case") << "john ronald tolkien" << "john ronald tolkien";
        QTest::newRow("hyphenated surname") << "Anna Maria Kowalska-Nowak" << "A. M. Kowalska-Nowak";
        QTest::newRow("after the digit part") << "Jan Nowak, 1st Prize, Adam Smith" << "J. Nowak, 1st Prize, Adam Smith";
    }
    void shortenNames()
    {
        QFETCH(QString, text);
        QFETCH(QString, shortened);
        QCOMPARE(QString::fromStdWString(ShortenAuthorList(text.toStdWString())), shortened);
        // A text that does not fit is cut, never below 6 characters, and ends in "...".
        const auto width = [](const std::wstring& t) { return static_cast<int>(t.size()) * 7; };
        const std::wstring fitted = FitProblemNameToWidth(text.toStdWString(), 70, width);
        QVERIFY(width(fitted) <= 70 || fitted.size() == 9);
        QVERIFY(fitted.size() >= 9 && fitted.substr(fitted.size() - 3) == L"...");
    }

    void textHelpers()
    {
        uint8_t board[64] = {};
        board[Square(1, 0)] = WN;
        board[Square(4, 1)] = WP;
        board[Square(4, 4)] = WP;
        board[Square(4, 6)] = WP;
        board[Square(4, 0)] = WK;
        board[Square(7, 0)] = WR;
        board[Square(0, 0)] = WR;
        const struct {
            TMove m_move;
            const uint8_t* m_board;
            const char* m_text;
        } cases[] = {
            {{Square(1, 0), Square(2, 2), 0, 0}, board, "Nb1-c3"},
            {{Square(4, 1), Square(4, 3), 0, 0}, board, "e2-e4"},
            {{Square(4, 4), Square(3, 5), 0, 0}, board, "e5:d6"}, // en passant: an empty target
            {{Square(4, 6), Square(4, 7), KIND_QUEEN, 0}, board, "e7-e8Q"},
            {{Square(4, 0), Square(6, 0), 0, 0}, board, "0-0"},
            {{Square(4, 0), Square(2, 0), 0, 0}, board, "0-0-0"},
            {{Square(4, 0), Square(6, 0), 0, 0}, nullptr, "e1-g1"},
        };
        for (const auto& c : cases)
            QCOMPARE(MoveToLongText(c.m_move, c.m_board), std::string(c.m_text));
        QCOMPARE(ParseIntOrDefault("  12  ", 7), 12);
        QCOMPARE(ParseIntOrDefault("   ", 7), 7);
        QCOMPARE(ParseIntOrDefault("x", 7), 0);
        size_t cursor = 0;
        QCOMPARE(NextWord("a  bc", cursor), std::string("a"));
        QCOMPARE(NextWord("a  bc", cursor), std::string("bc"));
        QCOMPARE(NextWord("a  bc", cursor), std::string());
        QVERIFY(!MovesDiffer(TMove{1, 2, static_cast<uint8_t>(KIND_QUEEN | MOVE_MARK_CUT_TEST), 5}, TMove{1, 2, KIND_QUEEN, 0}));
        QVERIFY(MovesDiffer(TMove{1, 2, KIND_QUEEN, 0}, TMove{1, 2, KIND_ROOK, 0}));
    }

    void newsMessages_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("id");
        QTest::newRow("7.4 fails") << "5;7.4;x;text" << 0;
        QTest::newRow("7.4.0 fails") << "5;7.4.0;x;text" << 0;
        QTest::newRow("7.4.1 passes") << "5;7.4.1;x;text" << 5;
        QTest::newRow("7.5 passes") << "5;7.5;x;text" << 5;
        QTest::newRow("8.0 passes") << "5; 8.0 ;x;text" << 5;
        QTest::newRow("8 fails") << "5;8;x;text" << 0;
        QTest::newRow("7.5.1.2 fails") << "5;7.5.1.2;x;text" << 0;
        QTest::newRow("any passes") << "5;any;x;text" << 5;
        QTest::newRow("id not above the last") << "3;*;x;text" << 0;
        QTest::newRow("trailing ';' gives three pieces") << "5;*;x;" << 0;
        QTest::newRow("';' in the text") << "5;*;x;a;b" << 0;
    }
    void newsMessages()
    {
        QFETCH(QString, line);
        QFETCH(int, id);
        QCOMPARE(ParseNewsMessage(line.toStdString(), 3, nullptr), uint64_t(id));
    }

    void newsShowsOnlyTheFirstNewMessage()
    {
        std::vector<std::string> shown;
        const std::string reply = "// comment\n   \n2;*;x;old\n7;*;x;first <b>\n9;*;x;second\n";
        QCOMPARE(ProcessNewsMessages(reply, 2, [&](const std::string& text) { shown.push_back(text); }), uint64_t(7));
        QCOMPARE(shown, std::vector<std::string>{"first <b>"});
        QCOMPARE(ProcessNewsMessages(reply, 7, [&](const std::string& text) { shown.push_back(text); }), uint64_t(9));
        // No server: no request and no text.
        QVERIFY(FetchNews("", "cfg/config.cfg").empty());
        QVERIFY(FetchNews("ftp://127.0.0.1", "cfg/config.cfg").empty());
    }
};

QTEST_MAIN(TWindowTest)
#include "window_test.moc"
