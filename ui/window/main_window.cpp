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

#include "core/problem/settings.h"
#include "core/problem/ui_services.h"
#include "core/rules/search_context.h"
#include "core/rules/chessboard_id.h"
#include "core/texts/solution_texts.h"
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
#include "ui/window/board_widget.h"
#include "ui/window/command_ids.h"
#include "ui/window/header_texts.h"
#include "ui/window/menu_texts.h"
#include "ui/window/process_control.h"
#include "ui/window/status_panel.h"
#include "register/temporary_register.h"
#include "search/progress_texts.h"
#include "ui/window/window_solving_ui.h"

namespace {

// Client size of the window without the menu bar.
constexpr int CLIENT_WIDTH = 640;
constexpr int CLIENT_HEIGHT = 557;
// The board's top edge and the right panel's place.
constexpr int BOARD_TOP = 30;

const QString BASE_TITLE = QStringLiteral("Oskavell - Chess Moremovers");

QString Wide(const std::wstring& text) { return QString::fromStdWString(text); }

} // namespace

TMainWindow::TMainWindow(TWindowSolvingUi& ui, QWidget* parent) : QMainWindow(parent), m_ui(ui)
{
    setWindowTitle(BASE_TITLE);
    // Message boxes and questions of the window and of the solving threads (tests install their own).
    m_ui.m_showMessage = [this](const QString& text, const QString& caption, TMessageIcon icon) {
        QMessageBox box(icon == TMessageIcon::Warning ? QMessageBox::Warning : QMessageBox::Information, caption, text,
                        QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    m_ui.m_askQuestion = [this](const QString& text, const QString& caption, TQuestionButtons buttons, TAnswer) {
        QMessageBox box(QMessageBox::Question, caption, text,
                        buttons == TQuestionButtons::YesNoCancel ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel
                                                                  : QMessageBox::Yes | QMessageBox::No,
                        this);
        box.setTextFormat(Qt::PlainText);
        const int answer = box.exec();
        return answer == QMessageBox::Yes ? TAnswer::Yes : answer == QMessageBox::No ? TAnswer::No : TAnswer::Cancel;
    };
    BuildLayout();
    BuildMenus();
    m_document.m_pProblemShownContext = this;
    m_document.m_pfnProblemShown = [](void* context) {
        auto* window = static_cast<TMainWindow*>(context);
        if (TChessProblem* problem = window->m_document.Current()) {
            problem->m_pfnBeforePass = &TWindowSolvingUi::OnSolvePassStarting;
            SetCurrentProblem(problem);
        }
    };
    connect(&m_ui, &TWindowSolvingUi::boardChanged, this, &TMainWindow::Refresh);
    connect(&m_ui, &TWindowSolvingUi::stateChanged, this, &TMainWindow::Refresh);
    connect(&m_ui, &TWindowSolvingUi::progressChanged, this, [this] {
        const TProgressSnapshot progress = m_ui.Progress();
        if (Busy() && progress.m_bValid && progress.m_nProblemId == m_document.CurrentId())
            m_pStatus->SetProgress(progress);
        else
            m_pStatus->SetStatusText(Wide(GetStatusText()));
    });
    SetConsoleProgress(false);
    m_pSolvingPoll = new QTimer(this);
    m_pSolvingPoll->setInterval(100);
    connect(m_pSolvingPoll, &QTimer::timeout, this, &TMainWindow::PollSolving);
    m_pSolvingPoll->start();
    m_pWatcher = new QFileSystemWatcher(this);
    connect(m_pWatcher, &QFileSystemWatcher::fileChanged, this, &TMainWindow::OnFileChanged);
    RetextMenus();
}

TMainWindow::~TMainWindow()
{
    SetCurrentProblem(nullptr);
}

QString TMainWindow::Text(const char* pl, const char* en, const char* uk) const
{
    return QString::fromUtf8(LanguageText(Language(), pl, en, uk));
}

int TMainWindow::Language() const { return Settings()->m_byLanguageId; }

// ---- Layout ----

void TMainWindow::BuildLayout()
{
    auto* client = new QWidget(this);
    client->setFixedSize(CLIENT_WIDTH, CLIENT_HEIGHT);
    client->setAutoFillBackground(true);
    QPalette palette = client->palette();
    palette.setColor(QPalette::Window, Qt::white);
    client->setPalette(palette);
    setCentralWidget(client);

    m_pPrevious = new QToolButton(client);
    m_pPrevious->setGeometry(0, 0, 29, 29);
    m_pPrevious->setText(QStringLiteral("◀"));
    connect(m_pPrevious, &QToolButton::clicked, this, [this] { OnCommand(cmd::PREVIOUS_PROBLEM); });
    m_pNext = new QToolButton(client);
    m_pNext->setGeometry(599, 0, 29, 29);
    m_pNext->setText(QStringLiteral("▶"));
    connect(m_pNext, &QToolButton::clicked, this, [this] { OnCommand(cmd::NEXT_PROBLEM); });
    // The header: "id. #n" (a click opens the problem selector) and the description (a click edits it).
    m_pTitle = new QLabel(client);
    m_pTitle->setGeometry(31, 0, 80, 30);
    m_pTitle->setTextFormat(Qt::PlainText);
    m_pTitle->installEventFilter(this);
    m_pDescription = new QLabel(client);
    m_pDescription->setGeometry(115, 0, 480, 30);
    m_pDescription->setTextFormat(Qt::PlainText);
    m_pDescription->setAlignment(Qt::AlignCenter);
    m_pDescription->installEventFilter(this);

    m_pBoard = new TBoardWidget(client);
    m_pBoard->move(0, BOARD_TOP);
    m_pBoard->m_canPick = [this](uint8_t square) {
        if (Busy())
            return false;
        TChessboard* displayed = m_document.Displayed();
        if (displayed == nullptr)
            return false;
        const uint8_t code = m_document.PositionSettingMode() ? m_pBoard->Board()[square] : displayed->m_board[square];
        if (code == 0)
            return false;
        if (m_document.PositionSettingMode())
            return true;
        return displayed->m_wPliesLeft > 0 && (code & (displayed->IsWhiteToMove() ? WHITE : BLACK)) != 0;
    };
    m_pBoard->m_isLegal = [this](uint8_t from, uint8_t to, uint8_t promotion) {
        return !Busy() && m_document.IsLegalBoardMove(from, to, promotion);
    };
    connect(m_pBoard, &TBoardWidget::squareReleased, this, &TMainWindow::OnSquareReleased);
    // The rank digits right of the board and the file letters under it.
    for (int i = 0; i < 16; ++i) {
        auto* label = new QLabel(client);
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(i < 8 ? QRect(400, BOARD_TOP + 50 * i, 30, 50) : QRect(50 * (i - 8), 430, 50, 30));
        m_coordinates.push_back(label);
    }
    connect(m_pBoard, &TBoardWidget::squareRightClicked, this, &TMainWindow::OnSquareRightClicked);

    auto makeTool = [&](int x, int y, int w, int h, const QString& text, uint16_t command) {
        auto* button = new QToolButton(client);
        button->setGeometry(x, y, w, h);
        button->setText(text);
        connect(button, &QToolButton::clicked, this, [this, command] { OnCommand(command); });
        return button;
    };
    m_pUndo = makeTool(430, 95, 29, 29, QStringLiteral("↶"), cmd::MOVE_BACK);
    m_pRedo = makeTool(463, 95, 31, 30, QStringLiteral("↷"), cmd::REDO_MOVE);
    m_pSave = makeTool(590, 90, 33, 36, QStringLiteral("S"), cmd::SAVE);
    m_pHand = makeTool(400, 430, 34, 40, QStringLiteral("✋"), cmd::TOGGLE_POSITION_SETTING);
    m_pOptions = makeTool(532, 95, 26, 28, QStringLiteral("⚙"), cmd::OPTIONS);
    // The stipulation arrows beside the title: upper half +1, lower half -1 (right button: 10 moves).
    m_pArrows = new QLabel(QStringLiteral("▲\n▼"), client);
    m_pArrows->setGeometry(0, 0, 22, 30);
    m_pArrows->setAlignment(Qt::AlignCenter);
    QFont arrowFont = m_pArrows->font();
    arrowFont.setPixelSize(10);
    m_pArrows->setFont(arrowFont);
    m_pArrows->installEventFilter(this);
    for (QWidget* tool : {static_cast<QWidget*>(m_pUndo), static_cast<QWidget*>(m_pRedo)})
        tool->installEventFilter(this);
    // The thread count of the next solve: a click in the upper half raises it, in the lower half lowers it.
    m_pThreads = new QToolButton(client);
    m_pThreads->setGeometry(562, 93, 28, 33);
    m_pThreads->installEventFilter(this);
    m_pAddTag = makeTool(498, 93, 33, 33, QStringLiteral("#"), cmd::ADD_TAG);

    m_pMovesList = new QListWidget(client);
    m_pMovesList->setGeometry(435, 130, 190, 337);
    // A right click on a move made: the comment of that move of its variant.
    m_pMovesList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pMovesList, &QListWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        const int row = m_pMovesList->row(m_pMovesList->itemAt(point));
        std::wstring variant;
        if (row < 0 || Busy())
            return;
        if (!m_document.FindCommentTarget(static_cast<size_t>(row), Language(), variant)) {
            OpenCommentEditor(static_cast<size_t>(row)); // says why there is no comment to edit
            return;
        }
        QMenu menu(this);
        menu.addAction(Text("Dodaj/edytuj komentarz do tego ruchu", "Add/edit comment to to this move",
                            "Додати/змінити коментар до цього ходу"),
                       this, [this, row] { OpenCommentEditor(static_cast<size_t>(row)); });
        menu.exec(m_pMovesList->viewport()->mapToGlobal(point));
    });
    connect(m_pMovesList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // A click on a move of the list goes back or forward to the position after it.
        if (Busy())
            return;
        const int wanted = m_pMovesList->row(item) + 1;
        int made = static_cast<int>(m_document.MovesMade().size());
        while (made > wanted && m_document.UndoMove())
            --made;
        while (made < wanted && m_document.RedoMove())
            ++made;
        Refresh();
    });

    // The position-setting mode: the palette above the tool row and the help in place of the moves list.
    m_pPalette = new TPaletteWidget(client);
    m_pPalette->move(430, 30);
    m_pPalette->hide();
    m_pSettingHelp = new QLabel(client);
    m_pSettingHelp->setGeometry(435, 130, 175, 317);
    m_pSettingHelp->setWordWrap(true);
    m_pSettingHelp->setAlignment(Qt::AlignCenter);
    m_pSettingHelp->setAutoFillBackground(true);
    QPalette helpPalette = m_pSettingHelp->palette();
    helpPalette.setColor(QPalette::Window, QColor(195, 227, 235));
    helpPalette.setColor(QPalette::WindowText, QColor(50, 117, 168));
    m_pSettingHelp->setPalette(helpPalette);
    QFont helpFont = m_pSettingHelp->font();
    helpFont.setPixelSize(11);
    m_pSettingHelp->setFont(helpFont);
    m_pSettingHelp->hide();

    m_pStartStop = new QPushButton(client);
    m_pStartStop->setGeometry(0, 463, 51, 39);
    m_pStartStop->installEventFilter(this);
    connect(m_pStartStop, &QPushButton::clicked, this, [this] {
        if (Busy())
            OnCommand(cmd::STOP);
        else
            StartSolvingCurrent((QApplication::keyboardModifiers() & Qt::ShiftModifier) != 0);
    });
    m_pStatus = new TStatusPanel(client);
    m_pStatus->setGeometry(55, 470, 555, 85);
    // A move of the analysed line under the mouse shows its position on the board.
    connect(m_pStatus, &TStatusPanel::lineHovered, this, [this](int index) {
        const TProgressSnapshot& progress = m_pStatus->Progress();
        if (index >= 0 && index < static_cast<int>(progress.m_line.size()))
            m_pBoard->SetBoard(progress.m_line[static_cast<size_t>(index)].m_board);
        else
            Refresh();
    });
    connect(m_pStatus, &TStatusPanel::lineMenuRequested, this, [this](int index, const QPoint& where) {
        QMenu menu(this);
        const int language = Language();
        for (uint16_t command : {uint16_t(250), uint16_t(251), uint16_t(252)}) {
            static const char* const texts[3][3] = {
                {"Kopiuj pozycję do schowka", "Copy position to clipboard", "Копіювати позицію в буфер обміну"},
                {"Kopiuj FEN pozycji do schowka", "Copy FEN of the position to clipboard", "Копіювати FEN позиції в буфер обміну"},
                {"Wyświetl pozycję w nowym oknie programu", "Display position in new instance of program",
                 "Показати позицію в новому вікні програми"}};
            const char* const* text = texts[command - 250];
            menu.addAction(QString::fromUtf8(LanguageText(language, text[0], text[1], text[2])), this,
                           [this, command, index] { OnLineCommand(command, index); });
        }
        menu.exec(where);
    });
    // The solve's elapsed time, in place of the undo and redo buttons while it runs.
    m_pElapsed = new QLabel(client);
    m_pElapsed->setGeometry(430, 93, 64, 33);
    m_pElapsed->setAlignment(Qt::AlignCenter);
    m_pElapsed->hide();
    m_pElapsedTimer = new QTimer(this);
    m_pElapsedTimer->setInterval(1000);
    connect(m_pElapsedTimer, &QTimer::timeout, this, [this] {
        const int64_t seconds = ++m_elapsedSeconds[m_document.CurrentId()];
        m_pElapsed->setText(QString::fromStdString(FormatElapsedTime(seconds)));
    });
    m_pRegisterCount = new QLabel(client);
    m_pRegisterCount->setGeometry(1, 503, 54, 15);
    QFont small = m_pRegisterCount->font();
    small.setPixelSize(10);
    m_pRegisterCount->setFont(small);
    m_pRegisterCount->setStyleSheet("color: #008000");
    // While a search runs: the line's White moves numbered by the remaining moves instead of from 1.
    m_pRemainingMoves = new QCheckBox(client);
    m_pRemainingMoves->setGeometry(612, 492, 20, 20);
    m_pRemainingMoves->hide();
    connect(m_pRemainingMoves, &QCheckBox::toggled, m_pStatus, &TStatusPanel::SetShowRemainingMoves);
    // The busy icon: the window icon turns while a search runs and shows a pause sign while it is paused.
    m_pBusyTimer = new QTimer(this);
    m_pBusyTimer->setInterval(100);
    connect(m_pBusyTimer, &QTimer::timeout, this, [this] { setWindowIcon(ProgramIcon(++m_nBusyFrame % 8, false)); });
    connect(&m_ui, &TWindowSolvingUi::busyIconChanged, this, &TMainWindow::UpdateBusyIcon);
    setWindowIcon(ProgramIcon(-1, false));
}

// ---- Menus ----

void TMainWindow::BuildMenus()
{
    std::vector<QMenu*> stack;
    for (const TMenuRow& row : MainMenuRows()) {
        switch (row.m_kind) {
        case TMenuRowKind::Popup: {
            QMenu* menu = stack.empty() ? menuBar()->addMenu(QString()) : stack.back()->addMenu(QString());
            m_popups.push_back(menu);
            stack.push_back(menu);
            break;
        }
        case TMenuRowKind::End:
            stack.pop_back();
            break;
        case TMenuRowKind::Separator:
            stack.back()->addSeparator();
            break;
        case TMenuRowKind::Item: {
            QAction* action = stack.back()->addAction(QString());
            action->setCheckable(row.m_bCheckable);
            const uint16_t id = row.m_nId;
            connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
            m_actions[id] = action;
            break;
        }
        }
    }
    // The processor items (Polish texts in every language), one per processor present.
    for (QMenu* menu : m_popups)
        if (menu->actions().isEmpty())
            m_pAffinityMenu = menu;
    const uint64_t present = GetSystemAffinity();
    for (int cpu = 0; cpu < 64 && m_pAffinityMenu != nullptr; ++cpu) {
        if ((present & (uint64_t{1} << cpu)) == 0)
            continue;
        QAction* action = m_pAffinityMenu->addAction(QStringLiteral("Procesor %1").arg(cpu));
        action->setCheckable(true);
        const uint16_t id = static_cast<uint16_t>(cmd::PROCESSOR_FIRST + cpu);
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        m_actions[id] = action;
    }
    // The accelerator keys, window-wide.
    for (const TAccelerator& accelerator : AcceleratorTable()) {
        auto* action = new QAction(this);
        action->setShortcut(QKeySequence(QString::fromLatin1(accelerator.m_keys)));
        action->setShortcutContext(Qt::WindowShortcut);
        const uint16_t id = accelerator.m_nCommand;
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        addAction(action);
    }
}

void TMainWindow::RetextMenus()
{
    const int language = Language();
    size_t popup = 0;
    for (const TMenuRow& row : MainMenuRows()) {
        if (row.m_kind == TMenuRowKind::Popup)
            m_popups[popup++]->setTitle(QString::fromUtf8(RowText(row, language)));
        else if (row.m_kind == TMenuRowKind::Item)
            m_actions[row.m_nId]->setText(QString::fromUtf8(RowText(row, language)));
    }
    m_nAppliedLanguage = language;
    // The tools' tips in the language (Polish has none).
    const std::pair<QWidget*, TTool> tips[] = {
        {m_pArrows, TTool::StipulationArrows}, {m_pUndo, TTool::Undo},           {m_pRedo, TTool::Redo},
        {m_pSave, TTool::Save},                {m_pHand, TTool::PositionSetting}, {m_pThreads, TTool::ThreadCount},
        {m_pDescription, TTool::Description},  {m_pAddTag, TTool::AddTag},       {m_pStatus, TTool::ProgressFrame},
        {m_pTitle, TTool::ProblemNumber},      {m_pRegisterCount, TTool::RegisterCount},
        {m_pStartStop, TTool::StartStop},      {m_pPrevious, TTool::PreviousProblem},
        {m_pNext, TTool::NextProblem},         {m_pRemainingMoves, TTool::RemainingMoves},
        {m_pOptions, TTool::Options}};
    for (const auto& [widget, tool] : tips)
        widget->setToolTip(QString::fromStdString(ToolTipTitle(tool, language)));
    UpdateTagsTip();
}

QAction* TMainWindow::Action(uint16_t command) const
{
    const auto it = m_actions.find(command);
    return it == m_actions.end() ? nullptr : it->second;
}

QMenu* TMainWindow::Popup(size_t index) const { return index < m_popups.size() ? m_popups[index] : nullptr; }

void TMainWindow::CheckDisplayScaling()
{
    // A title line taller than 18 pixels means enlarged text: warned once per run unless dismissed for good.
    static bool shown = false;
    if (shown || Settings()->m_bScalingWarningDismissed != 0 || QFontMetrics(m_pTitle->font()).height() <= 18)
        return;
    shown = true;
    const TAnswer answer = m_ui.m_askQuestion(
        Text("Wygląda na to, że włączone jest niestandardowe skalowanie ekranu (niestandardowe powiększenie wyświetlanych elementów na stosunkowo małych monitorach o wysokiej rozdzielczości, aby były lepiej widoczne).\n\nNiestandardowe skalowanie może czasem powodować problemy z wyświetlaniem w tym programie. Jeśli je zauważysz, zaleca się przełączenie na standardowe skalowanie lub jego wyłączenie (zmniejszenie do 100%) w ustawieniach ekranu.\n\nWybierz 'Nie', aby ten komunikat więcej się nie pojawiał.",
             "It looks like non-standard display scaling is on (it is a non-standard enlargement of displayed elements on relatively small monitors with high resolution to make them more visible).\n\nNon-standard scaling can occasionally cause display problems in this program. If you experience such problems, it is recommended to switch to standard scaling or set scaling off (reduce to 100%) in display settings.\n\nSelect 'No' to prevent displaying this message again.",
             "Схоже, увімкнено нестандартне масштабування екрана (нестандартне збільшення елементів на відносно малих моніторах з високою роздільністю, щоб їх було краще видно).\n\nНестандартне масштабування іноді спричиняє проблеми з відображенням у цій програмі. Якщо вони виникнуть, рекомендується перейти на стандартне масштабування або вимкнути його (зменшити до 100%) у налаштуваннях екрана.\n\nВиберіть 'Ні', щоб це повідомлення більше не показувалося."),
        QStringLiteral("Information"), TQuestionButtons::YesNo, TAnswer::Yes);
    if (answer == TAnswer::No) {
        UpdateSettings([](TSettings& settings) { settings.m_bScalingWarningDismissed = 1; });
        SaveOptionValue("ScalingWarningDismissed", 1);
    }
}

void TMainWindow::UpdateTagsTip()
{
    // "Tags" and, when the problem has tags, ": " and the tags in their order.
    QString tip = Text("Tagi", "Tags", "Теги");
    const TChessProblem* problem = m_document.Current();
    if (problem != nullptr && !problem->m_setTags.empty()) {
        QStringList tags;
        for (const std::wstring& tag : problem->m_setTags)
            tags << Wide(tag);
        tip += ": " + tags.join(", ");
    }
    m_pAddTag->setToolTip(tip);
}

void TMainWindow::SetLanguage(int language)
{
    if (SolvingFlags().m_bRegressionRunning.load() != 0) {
        ShowInformation(Text("Nie można zmienić języka podczas testu regresyjnego.",
                             "Language cannot be changed during regression test.",
                             "Мову не можна змінити під час регресійного тесту."));
        return;
    }
    const int old = Language();
    UpdateSettings([language](TSettings& settings) { settings.m_byLanguageId = static_cast<uint8_t>(language); });
    if (language != old)
        SaveOptionValue("LanguageId", language);
    // The main variants and theme tags take the names of the new language (not under a running search, which
    // reads them).
    if (!Busy())
        m_document.TranslateToLanguage(language);
    RetextMenus();
    Refresh();
}

// ---- State ----

bool TMainWindow::ProblemChanged() const
{
    // While a search runs the problem's positions are the search's: the answer from before it stands.
    return Busy() ? m_bChangedWhenBusy : m_document.HasProblemChanged();
}

bool TMainWindow::Busy() const
{
    const TSolvingFlags& flags = SolvingFlags();
    return IsAnyProblemBeingSolved() || flags.m_nRunningSolvingThreads.load() > 0 || flags.m_bSetupPending.load() != 0 ||
           flags.m_bRegressionRunning.load() != 0 || flags.m_bRegressionThread.load() != 0;
}

void TMainWindow::SetStatus(const QString& text)
{
    SetStatusText(text.toStdWString());
    m_pStatus->SetStatusText(text);
}

QString TMainWindow::StatusText() const { return m_pStatus->StatusText(); }

void TMainWindow::ShowInformation(const QString& text, const QString& caption)
{
    m_ui.m_showMessage(text, caption.isEmpty() ? QStringLiteral("Information") : caption, TMessageIcon::Information);
}

void TMainWindow::ShowNotYetAvailable(uint16_t command)
{
    const QString item = QString::fromStdString(CommandText(command, Language())).section('\t', 0, 0).remove('&');
    ShowInformation(Text("Ta funkcja nie jest jeszcze dostępna: ", "This function is not available yet: ",
                         "Ця функція ще недоступна: ") +
                    item);
}

void TMainWindow::Refresh()
{
    const bool busy = Busy();
    TChessProblem* problem = m_document.Current();
    // The board: while a search runs its positions belong to the search, so the copy it reported is drawn.
    std::array<uint8_t, 64> board{};
    std::vector<std::string> moves;
    const TWindowSolvingUi::TBoardCopy copy = m_ui.BoardCopy();
    if (busy) {
        board = copy.m_board;
        moves = copy.m_moves;
        // A regression test solves one problem after the other: the header names the one on the board.
        const auto solved = m_document.Collection().m_mapProblems.find(copy.m_nProblemId);
        if (solved != m_document.Collection().m_mapProblems.end())
            problem = solved->second.get();
    } else if (TChessboard* displayed = busy ? nullptr : m_document.Displayed()) {
        std::memcpy(board.data(), displayed->m_board, 64);
        moves = m_document.MovesMade();
    }
    m_pBoard->SetBoard(board);
    for (int i = 0; i < 8; ++i) {
        const int index = m_pBoard->Rotated() ? 7 - i : i;
        m_coordinates[static_cast<size_t>(i)]->setText(QString::number(8 - index));
        m_coordinates[static_cast<size_t>(i + 8)]->setText(QString(QChar('a' + index)));
    }
    const bool setting = !busy && m_document.PositionSettingMode();
    m_pBoard->SetSettingMode(setting);
    m_pPalette->setVisible(setting);
    m_pSettingHelp->setVisible(setting);
    m_pMovesList->setVisible(!setting);
    if (setting)
        m_pSettingHelp->setText(Text(
            "Tryb ustawiania pozycji\n(wyjście z trybu: narzędzie \"ręka\" w prawym dolnym rogu szachownicy)\n\nPrzeciągnij poza szachownicę bierki, które chcesz usunąć (albo użyj prawego przycisku myszy)\n\nAby postawić bierkę, kliknij ją powyżej, a potem pole szachownicy. Można też wkleić kod FEN pozycji.\n\nKażdą zmianę można cofnąć (Ctrl+Z) lub ponowić (Ctrl+Y)",
            "Position setting mode\n(use the \"hand\" tool - at the bottom right corner of the board - to exit the position setting mode)\n\nHere drag'n'drop pieces you want to remove from chessboard (alternatively, you can use the right mouse button to do this)\n\nTo place a piece on the board, click on the piece above and then on the square on the board where you want to place it. Also note that you can paste the FEN code of the position into the program window.\n\nEvery change can be undone (Cltr+Z) or redone (Ctrl+Y)",
            "Режим розстановки позиції\n(вихід з режиму: інструмент \"рука\" в правому нижньому куті шахівниці)\n\nПеретягніть за межі шахівниці фігури, які хочете прибрати (або скористайтеся правою кнопкою миші)\n\nЩоб поставити фігуру, клацніть її вгорі, а потім поле шахівниці. Можна також вставити код FEN позиції.\n\nКожну зміну можна скасувати (Ctrl+Z) або повторити (Ctrl+Y)"));
    m_pMovesList->clear();
    for (size_t i = 0; i < moves.size(); ++i)
        m_pMovesList->addItem(QString::fromStdString((i % 2 == 0 ? std::to_string(i / 2 + 1) + ". " : "... ") + moves[i]));
    // The header: "id. #n" and the description.
    QString title;
    if (problem != nullptr) {
        std::wstring stipulation;
        try {
            stipulation = problem->GetStipulationText();
        } catch (const std::string&) {
        }
        title = QString::number(problem->m_nProblemId) + ". " + Wide(stipulation);
    }
    m_pTitle->setText(title);
    m_pTitle->adjustSize();
    m_pTitle->setFixedHeight(30);
    m_pArrows->move(m_pTitle->x() + m_pTitle->width() + 2, 0);
    const int left = m_pArrows->x() + m_pArrows->width() + 6;
    m_pDescription->setGeometry(left, 0, 597 - left, 30);
    const QFontMetrics metrics(m_pDescription->font());
    m_pDescription->setText(problem == nullptr ? QString()
                                               : Wide(FitProblemNameToWidth(problem->m_wsDescription, m_pDescription->width() - 4,
                                                                            [&metrics](const std::wstring& text) {
                                                                                return metrics.horizontalAdvance(Wide(text));
                                                                            })));
    QString windowTitle = BASE_TITLE;
    if (!m_document.Path().empty())
        windowTitle += " - " + Wide(m_document.Path());
    setWindowTitle(windowTitle);
    if (!busy || !m_pStatus->Progress().m_bValid) {
        m_pStatus->ClearProgress();
        m_pStatus->SetStatusText(Wide(GetStatusText()));
    }
    m_pElapsed->setVisible(busy);
    m_pRemainingMoves->setVisible(busy);
    m_pUndo->setVisible(!busy);
    m_pRedo->setVisible(!busy);
    if (problem != nullptr && !busy && problem->m_pTemporaryRegister != nullptr)
        m_pRegisterCount->setText(QString::fromStdString(FormatTempRegisterCount(problem->m_pTemporaryRegister->GetCount())));
    m_pStartStop->setText(busy ? QStringLiteral("■") : QStringLiteral("▶"));
    if (m_pThreads->text().isEmpty())
        ChangeThreadCount(0);
    m_pThreads->setEnabled(!busy);
    UpdateTagsTip();
    UpdateMenusAndTools();
}

void TMainWindow::UpdateMenusAndTools()
{
    if (m_nAppliedLanguage != Language())
        RetextMenus();
    const bool busy = Busy();
    TChessProblem* problem = m_document.Current();
    TChessboard* displayed = busy ? nullptr : m_document.Displayed();
    const bool free = !busy && problem != nullptr;
    const bool atStart = !busy && m_document.AtStart();
    const bool whiteToMove = displayed != nullptr && displayed->IsWhiteToMove();
    const bool pliesLeft = displayed != nullptr && displayed->m_wPliesLeft > 0;
    const bool paused = problem != nullptr && problem->m_byCommand.load() == CMD_PAUSE &&
                        problem->m_shCommandThread.load() == CMD_ALL_THREADS;
    const bool changed = ProblemChanged();
    auto enable = [this](uint16_t id, bool on) {
        if (QAction* action = Action(id))
            action->setEnabled(on);
    };
    enable(cmd::SAVE, changed);
    enable(cmd::UNDO_CHANGE, free && m_document.CanUndoChange());
    enable(cmd::REDO_CHANGE, free && m_document.CanRedoChange());
    for (uint16_t id : {cmd::TOGGLE_POSITION_SETTING, cmd::STIPULATION_UP, cmd::STIPULATION_DOWN, cmd::STIPULATION_UP_10,
                        cmd::STIPULATION_DOWN_10, cmd::SORT_INDICATIONS, cmd::CLEAR_TEMP_REGISTER,
                        cmd::READ_TEMP_REGISTER, cmd::READ_TEMP_REGISTER_FROM, cmd::REGRESSION_TEST,
                        cmd::QUICK_REGRESSION_TEST, cmd::NEXT_OF_TYPE, cmd::PREVIOUS_OF_TYPE, cmd::VERIFY_PRECALC,
                        cmd::VERIFY_PARTIAL_PRECALC, cmd::PRECALCULATE, cmd::VERIFY_PRECALC_FILES,
                        cmd::VERIFY_PRECALC_RESUME, cmd::MAX_MATE_NEXT, cmd::MAX_MATE_PREVIOUS, cmd::PASTE_BY_INDEX,
                        cmd::POSITION_INFO})
        enable(id, free);
    for (uint16_t id : {cmd::COPY_MOVES_FULL, cmd::COPY_MOVES_SHORT, cmd::MOVE_BACK})
        enable(id, free && !atStart);
    enable(cmd::REDO_MOVE, free && m_document.CanRedoMove());
    const bool hasVariants = problem != nullptr && !problem->m_mapVariants.empty();
    enable(cmd::COPY_VARIANTS_FULL, hasVariants);
    enable(cmd::COPY_VARIANTS_SHORT, hasVariants);
    for (uint16_t id : {cmd::SOLVE, cmd::HEURISTICS_SOLVE, cmd::HEURISTICS_SOLVE_ALL})
        enable(id, free && whiteToMove);
    enable(cmd::SOLVE_ALL, free && whiteToMove && atStart);
    enable(cmd::BLACK_DEFENCE, free && !whiteToMove && pliesLeft);
    enable(cmd::BLACK_DEFENCE_THOROUGH, free && !whiteToMove && pliesLeft);
    enable(cmd::SOLVE_MAIN_VARIANT, free && pliesLeft);
    enable(cmd::COMMENT_LAST_MOVE, free && !atStart);
    enable(cmd::ANALYSIS_SETTINGS, busy);
    enable(cmd::SKIP_MOVE, busy);
    enable(cmd::STOP, busy);
    enable(cmd::PAUSE, busy && !paused);
    enable(cmd::PAUSE_ONE_THREAD, false);
    enable(cmd::RESUME, busy && paused);
    enable(cmd::SAVE_TEMP_REGISTER, free || (busy && paused));
    enable(cmd::SAVE_TEMP_REGISTER_AS, free || (busy && paused));
    enable(cmd::FIND_NEXT, false);
    enable(cmd::FIND_PREVIOUS, false);
    enable(cmd::PREVIOUS_PROBLEM, problem != nullptr && !m_document.ProblemIds().empty() &&
                                      m_document.ProblemIds().front() != problem->m_nProblemId);
    enable(cmd::HISTORY_BACK, m_document.CanGoHistoryBack());
    enable(cmd::HISTORY_FORWARD, m_document.CanGoHistoryForward());
    enable(cmd::SAVE_MAIN_VARIANT, !busy && !atStart);
    enable(cmd::SAVE_VARIANT, !busy && !atStart);
    for (uint16_t id : {cmd::SHOW_MAIN_VARIANT, cmd::ANIMATE_MAIN_VARIANT})
        enable(id, !busy && problem != nullptr && problem->m_mapVariants.count(MainVariantName(Language())) != 0);
    enable(cmd::STOP_ANIMATION, AnimationRunning());
    for (uint16_t id : {cmd::SHOW_VARIANT, cmd::ANIMATE_VARIANT, cmd::REMOVE_VARIANT})
        enable(id, !busy && hasVariants);
    // Checks: the language, the problem kind, the board view, the position-setting mode.
    for (int language : {0, 1, 2})
        if (QAction* action = Action(static_cast<uint16_t>(cmd::LANGUAGE_POLISH + language)))
            action->setChecked(Language() == language);
    if (QAction* action = Action(cmd::DIRECT_MATE))
        action->setChecked(problem != nullptr && problem->m_nKind == PK_DIRECT_MATE);
    if (QAction* action = Action(cmd::SELFMATE))
        action->setChecked(problem != nullptr && problem->m_nKind == PK_SELFMATE);
    if (QAction* action = Action(cmd::ROTATE_BOARD_VIEW))
        action->setChecked(m_pBoard->Rotated());
    if (QAction* action = Action(cmd::TOGGLE_POSITION_SETTING))
        action->setChecked(m_document.PositionSettingMode());
    for (int level = 0; level < 5; ++level)
        if (QAction* action = Action(static_cast<uint16_t>(cmd::PRIORITY_HIGH + level)))
            action->setChecked(static_cast<int>(GetProcessPriority()) == level);
    const uint64_t affinity = GetProcessAffinity();
    m_nShownAffinity = affinity;
    for (int cpu = 0; cpu < 64; ++cpu)
        if (QAction* action = Action(static_cast<uint16_t>(cmd::PROCESSOR_FIRST + cpu)))
            action->setChecked((affinity & (uint64_t{1} << cpu)) != 0);
    m_pUndo->setEnabled(free && !atStart);
    m_pRedo->setEnabled(free && m_document.CanRedoMove());
    m_pSave->setEnabled(changed);
    m_pHand->setEnabled(free);
}

// ---- Header ----

bool TMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && !Busy()) {
        if (watched == m_pTitle) {
            OpenProblemSelector(static_cast<QMouseEvent*>(event)->button() == Qt::RightButton);
            return true;
        }
        if (watched == m_pDescription) {
            OpenProblemNameEditor();
            return true;
        }
    }
    if (watched == m_pArrows && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const int step = mouse->button() == Qt::RightButton ? 10 : 1;
        ChangeStipulation(mouse->position().y() > m_pArrows->height() / 2 ? -step : step);
        Refresh();
        return true;
    }
    if ((watched == m_pUndo || watched == m_pRedo) && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        // Up to ten moves back or forward.
        for (int i = 0; i < 10 && !Busy(); ++i)
            if (!(watched == m_pUndo ? m_document.UndoMove() : m_document.RedoMove()))
                break;
        Refresh();
        return true;
    }
    if (watched == m_pStartStop && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        TChessProblem* problem = m_document.Current();
        const bool paused = problem != nullptr && problem->m_byCommand.load() == CMD_PAUSE;
        if (mouse->button() == Qt::RightButton) {
            // Right button: all solutions when idle, pause while a search runs.
            if (Busy())
                OnCommand(cmd::PAUSE);
            else
                StartSolvingCurrent(true);
            return true;
        }
        if (mouse->button() == Qt::LeftButton && Busy() && paused) {
            // A paused search: the left 18 pixels stop it, the rest resumes it.
            OnCommand(mouse->position().x() <= 17 ? cmd::STOP : cmd::RESUME);
            return true;
        }
    }
    if (watched == m_pThreads && event->type() == QEvent::MouseButtonPress) {
        if (!Busy())
            ChangeThreadCount(static_cast<QMouseEvent*>(event)->position().y() < m_pThreads->height() / 2 ? 1 : -1);
        return true;
    }
    if (watched == m_pNameEditor && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        CloseProblemNameEditor(true);
        return true;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        auto inside = [watched](QComboBox* selector) {
            return selector != nullptr && (watched == selector || watched == selector->lineEdit());
        };
        if (watched == m_pSelector) {
            CloseProblemSelector();
            return true;
        }
        if (inside(m_pVariantSelector)) {
            CloseInlineSelector(m_pVariantSelector);
            return true;
        }
        if (inside(m_pTagSelector)) {
            CloseInlineSelector(m_pTagSelector);
            return true;
        }
        if (watched == m_pCommentEditor) {
            CloseCommentEditor(true);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainWindow::OpenProblemSelector(bool listMode)
{
    if (m_pSelector != nullptr || m_document.ProblemCount() == 0)
        return;
    const std::vector<uint32_t> ids = m_document.ProblemIds();
    const int digits = static_cast<int>(std::to_string(ids.back()).size());
    m_pSelector = new QComboBox(centralWidget());
    m_pSelector->setEditable(!listMode);
    m_pSelector->setInsertPolicy(QComboBox::NoInsert);
    if (listMode)
        m_pSelector->setGeometry(400, 27, 234, 26);
    else
        m_pSelector->setGeometry(m_pTitle->x(), 2, std::max(m_pTitle->width(), (digits + 2) * 10 + 30), 26);
    for (uint32_t id : ids) {
        const TChessProblem& problem = *m_document.Collection().m_mapProblems.at(id);
        QString entry = QString::number(id);
        if (listMode)
            entry += ". #" + QString::number((problem.m_nStipulationPlies + 1) / 2) + " " +
                     Wide(problem.m_wsDescription.substr(0, 1000));
        m_pSelector->addItem(entry, id);
        if (id == m_document.CurrentId())
            m_pSelector->setCurrentIndex(m_pSelector->count() - 1);
    }
    m_pSelector->installEventFilter(this);
    QComboBox* selector = m_pSelector;
    connect(selector, &QComboBox::activated, this, [this, selector](int index) {
        if (m_pSelector != selector)
            return; // closed already
        const uint32_t id = selector->itemData(index).toUInt();
        if (AskSaveChanges() && m_document.GoToProblemId(id))
            CloseProblemSelector();
        Refresh();
    });
    if (m_pSelector->lineEdit() != nullptr)
        connect(m_pSelector->lineEdit(), &QLineEdit::returnPressed, this, [this] {
            // A typed number that names no problem leaves the selector open (a listed one was taken already).
            if (m_pSelector == nullptr)
                return;
            bool ok = false;
            const uint32_t id = m_pSelector->currentText().left(31).trimmed().toUInt(&ok);
            if (ok && m_document.Collection().m_mapProblems.count(id) != 0 && AskSaveChanges()) {
                m_document.GoToProblemId(id);
                CloseProblemSelector();
                Refresh();
            }
        });
    m_pSelector->show();
    m_pSelector->setFocus();
}

void TMainWindow::CloseProblemSelector()
{
    if (m_pSelector == nullptr)
        return;
    m_pSelector->deleteLater();
    m_pSelector = nullptr;
}

void TMainWindow::OpenProblemNameEditor()
{
    TChessProblem* problem = m_document.Current();
    if (m_pNameEditor != nullptr || problem == nullptr)
        return;
    m_nameBeforeEditing = problem->m_wsDescription;
    QRect area = m_pDescription->geometry();
    if (area.width() > 490)
        area.adjust(10, 0, -10, 0);
    m_pNameEditor = MakeInlineEditor(area.adjusted(0, 2, 0, -2), Wide(problem->m_wsDescription),
                                     &TMainWindow::CloseProblemNameEditor);
    // Every change shows at once; closing the editor records the edit step.
    connect(m_pNameEditor, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (TChessProblem* current = m_document.Current())
            current->m_wsDescription = text.toStdWString();
        m_pSave->setEnabled(ProblemChanged());
    });
}

QLineEdit* TMainWindow::MakeInlineEditor(const QRect& area, const QString& text, void (TMainWindow::*close)(bool))
{
    auto* editor = new QLineEdit(centralWidget());
    editor->setGeometry(area);
    editor->setText(text);
    editor->installEventFilter(this);
    // Enter and the loss of the focus keep the text; Esc (the event filter) cancels.
    connect(editor, &QLineEdit::returnPressed, this, [this, close] { (this->*close)(false); });
    connect(editor, &QLineEdit::editingFinished, this, [this, close] { (this->*close)(false); });
    editor->show();
    editor->setFocus();
    return editor;
}

QString TMainWindow::TakeInlineEditorText(QLineEdit*& editor)
{
    QLineEdit* closing = editor;
    editor = nullptr; // closing it may report the loss of the focus: the editor counts as closed already
    closing->removeEventFilter(this);
    closing->hide();
    closing->deleteLater();
    return closing->text();
}

void TMainWindow::CloseProblemNameEditor(bool cancel)
{
    if (m_pNameEditor == nullptr)
        return;
    const std::wstring edited = TakeInlineEditorText(m_pNameEditor).toStdWString();
    TChessProblem* problem = m_document.Current();
    if (problem != nullptr) {
        problem->m_wsDescription = m_nameBeforeEditing;
        if (!cancel)
            m_document.SetName(edited);
    }
    Refresh();
}

// ---- Variants, tags and comments ----

QComboBox* TMainWindow::MakeInlineSelector(int top, void (TMainWindow::*commit)())
{
    auto* selector = new QComboBox(centralWidget());
    selector->setEditable(true);
    selector->setInsertPolicy(QComboBox::NoInsert);
    selector->setGeometry(430, top, 622 - 430, 24);
    selector->installEventFilter(this);
    selector->lineEdit()->installEventFilter(this);
    connect(selector->lineEdit(), &QLineEdit::returnPressed, this, commit);
    return selector;
}

void TMainWindow::CloseInlineSelector(QComboBox*& selector)
{
    if (selector == nullptr)
        return;
    selector->lineEdit()->removeEventFilter(this);
    selector->removeEventFilter(this);
    selector->hide();
    selector->deleteLater();
    selector = nullptr;
    Refresh();
}

void TMainWindow::OpenVariantSelector(int mode, const std::wstring& renameFrom)
{
    TChessProblem* problem = m_document.Current();
    if (m_pVariantSelector != nullptr || problem == nullptr || Busy())
        return;
    m_nVariantSelectorMode = mode;
    m_renameFrom = renameFrom;
    m_pVariantSelector = MakeInlineSelector(130, &TMainWindow::CommitVariantSelector);
    if (mode == 0)
        m_pVariantSelector->addItem(Wide(MainVariantName(Language())));
    for (const auto& entry : problem->m_mapVariants)
        if (mode != 0 || entry.first != MainVariantName(Language()))
            m_pVariantSelector->addItem(Wide(entry.first));
    m_pVariantSelector->setEditText(mode == 4 ? Wide(renameFrom)
                                              : Text("Wybierz/wpisz nazwę", "Select/enter name", "Виберіть/введіть назву"));
    m_pVariantSelector->lineEdit()->selectAll();
    m_pVariantSelector->show();
    m_pVariantSelector->setFocus();
}

void TMainWindow::CommitVariantSelector()
{
    if (m_pVariantSelector == nullptr)
        return;
    const QString raw = m_pVariantSelector->currentText().left(511).trimmed();
    QString cleaned = raw;
    cleaned.remove('{').remove('}');
    const std::wstring name = cleaned.trimmed().toStdWString();
    TChessProblem* problem = m_document.Current();
    const bool exists = problem != nullptr && problem->m_mapVariants.count(name) != 0;
    switch (m_nVariantSelectorMode) {
    case 0: {
        const TVariant variant = m_document.BuildVariantFromMadeMoves(name);
        const bool saved = m_document.SaveVariant(variant, [&] {
            return m_ui.m_askQuestion(Text("Wariant \"", "Variant \"", "Варіант \"") + Wide(name) +
                                          Text("\" już istnieje. Czy chcesz go zastąpić?\n",
                                               "\" already exists. Do you want to overwrite it?\n",
                                               "\" вже існує. Бажаєте його замінити?\n"),
                                      QStringLiteral("Question"), TQuestionButtons::YesNo, TAnswer::No) == TAnswer::Yes;
        });
        if (!saved)
            return; // open for another name
        break;
    }
    case 1:
    case 2:
        if (exists) {
            CloseInlineSelector(m_pVariantSelector);
            if (m_nVariantSelectorMode == 1) {
                const std::wstring error = m_document.ShowVariant(name, true);
                if (!error.empty())
                    SetStatus(Wide(error));
            } else {
                AnimateVariant(name);
            }
            Refresh();
            return;
        }
        break;
    case 3: {
        std::wstring target = name;
        if (!exists && problem != nullptr && problem->m_mapVariants.count(raw.toStdWString()) != 0)
            target = raw.toStdWString();
        if (problem == nullptr || problem->m_mapVariants.count(target) == 0) {
            ShowInformation(QStringLiteral("An error occurred"));
        } else if (m_ui.m_askQuestion(Text("Czy na pewno usunąć wariant \"", "Do you really want to delete variant \"",
                                           "Дійсно вилучити варіант \"") +
                                          Wide(target) + "\"?",
                                      QStringLiteral("Question"), TQuestionButtons::YesNo, TAnswer::No) == TAnswer::Yes) {
            m_document.RemoveVariant(target);
        }
        break;
    }
    case 4:
        if (m_renameFrom.empty() || name == m_renameFrom)
            break;
        if (exists)
            ShowInformation(Text("Nie można zmienić nazwy wariantu \"", "Cannot rename variant \"",
                                 "Неможливо перейменувати варіант \"") +
                            Wide(m_renameFrom) + "\"" + Text(" na \"", " to \"", " на \"") + Wide(name) + "\"" +
                            Text(" (taki wariant już istnieje)", " (such variant already exists)", " (такий варіант уже існує)"));
        else
            m_document.RenameVariant(m_renameFrom, name);
        m_renameFrom.clear();
        break;
    }
    CloseInlineSelector(m_pVariantSelector);
}

void TMainWindow::OpenTagSelector(bool removeMode)
{
    TChessProblem* problem = m_document.Current();
    if (m_pTagSelector != nullptr || problem == nullptr)
        return;
    if (removeMode && problem->m_setTags.empty()) {
        ShowInformation(Text("Do tego problemu nie przypisano tagów", "No tags are assigned to this problem",
                             "Цій задачі не призначено тегів"));
        return;
    }
    m_bTagRemoveMode = removeMode;
    m_pTagSelector = MakeInlineSelector(130, &TMainWindow::CommitTagSelector);
    for (const std::wstring& tag : m_document.TagCatalogue())
        if ((problem->m_setTags.count(tag) != 0) == removeMode)
            m_pTagSelector->addItem(Wide(tag));
    m_pTagSelector->setEditText(removeMode ? Text("Wybierz tag do usunięcia", "Select tag/label to remove",
                                                  "Виберіть тег для вилучення")
                                           : Text("Wybierz lub wpisz tag", "Select or enter tag/label",
                                                  "Виберіть або введіть тег"));
    m_pTagSelector->lineEdit()->selectAll();
    m_pTagSelector->show();
    m_pTagSelector->setFocus();
}

void TMainWindow::CommitTagSelector()
{
    if (m_pTagSelector == nullptr)
        return;
    const std::wstring tag = m_pTagSelector->currentText().left(511).toStdWString();
    const std::set<std::wstring> catalogue = m_document.TagCatalogue();
    const bool known = catalogue.count(tag) != 0;
    auto confirm = [&](const QString& question) {
        return m_ui.m_askQuestion(question + Wide(tag), QStringLiteral("Question"), TQuestionButtons::YesNo,
                                  TAnswer::Yes) == TAnswer::Yes;
    };
    if (m_bTagRemoveMode) {
        if (!known) {
            ShowInformation(Text("Wybierz z listy tag do usunięcia", "Select the tag to delete from the list",
                                 "Виберіть зі списку тег для вилучення"));
            return;
        }
        if (!confirm(Text("Czy na pewno usunąć z tego problemu tag:\n",
                          "Are you sure you want to delete the following tag from this problem?\n",
                          "Дійсно вилучити з цієї задачі тег:\n")))
            return;
        m_document.RemoveTag(tag);
    } else {
        if (!known && !confirm(Text("Czy na pewno utworzyć nowy tag:\n", "Are you sure you want to create a new tag:\n",
                                    "Дійсно створити новий тег:\n")))
            return;
        m_document.AddTag(tag);
    }
    CloseInlineSelector(m_pTagSelector);
}

void TMainWindow::CommentLastMove()
{
    const size_t made = m_document.MovesMade().size();
    if (made > 0)
        OpenCommentEditor(made - 1);
}

void TMainWindow::OpenCommentEditor(size_t index)
{
    if (m_pCommentEditor != nullptr || Busy() || index >= m_document.MovesMade().size())
        return;
    std::wstring variant;
    if (!m_document.FindCommentTarget(index, Language(), variant)) {
        ShowInformation(Text("Komentarze można dodawać tylko do ruchów należących do wariantu",
                             "You can add comments only to moves that belong to a variant",
                             "Коментарі можна додавати лише до ходів, що належать до варіанта"));
        return;
    }
    TVariant& target = m_document.Current()->m_mapVariants.at(variant);
    m_commentVariant = variant;
    m_nCommentIndex = index;
    m_commentBeforeEditing = target.m_moves[index].m_comment;
    m_pCommentEditor = MakeInlineEditor(QRect(50, 470, 570, 23), Wide(m_commentBeforeEditing),
                                        &TMainWindow::CloseCommentEditor);
}

void TMainWindow::CloseCommentEditor(bool cancel)
{
    if (m_pCommentEditor == nullptr)
        return;
    const QString text = TakeInlineEditorText(m_pCommentEditor);
    if (!cancel) {
        m_document.SetComment(m_commentVariant, m_nCommentIndex, text.toStdWString());
        if (text.contains(']'))
            ShowInformation(QString::fromUtf8("Komentarze nie mogą zawierać znaku ']'"));
    }
    Refresh();
}

void TMainWindow::AnimateVariant(const std::wstring& name)
{
    StopAnimation();
    const std::wstring error = m_document.ShowVariant(name, true);
    if (!error.empty()) {
        SetStatus(Wide(error));
        return;
    }
    SetStatus(Wide(name));
    SolvingFlags().m_nAnimationState.store(1);
    m_pAnimation = new QTimer(this);
    m_pAnimation->setInterval(static_cast<int>(std::max(1u, m_ui.m_nAnimationPauseMs.load())));
    const uint32_t problemId = m_document.CurrentId();
    connect(m_pAnimation, &QTimer::timeout, this, [this, problemId] {
        if (SolvingFlags().m_nAnimationState.load() == 2)
            return; // paused
        if (m_document.CurrentId() != problemId || !m_document.RedoMove())
            StopAnimation();
        Refresh();
    });
    m_pAnimation->start();
    Refresh();
}

bool TMainWindow::AnimationRunning() const { return m_pAnimation != nullptr; }

void TMainWindow::StopAnimation()
{
    if (m_pAnimation == nullptr)
        return;
    m_pAnimation->stop();
    m_pAnimation->deleteLater();
    m_pAnimation = nullptr;
    SolvingFlags().m_nAnimationState.store(0);
    Q_EMIT animationFinished();
}

QString TMainWindow::VariantsText(bool shortNotation)
{
    TChessProblem* problem = m_document.Current();
    if (problem == nullptr || problem->m_mapVariants.empty())
        return QString();
    bool commented = false;
    for (const auto& entry : problem->m_mapVariants)
        for (const TVariantMove& move : entry.second.m_moves)
            commented |= !move.m_comment.empty();
    bool comments = false;
    if (commented) {
        const TAnswer answer = m_ui.m_askQuestion(Text("Czy dołączyć komentarze?", "Do you want to include comments?",
                                                       "Включити коментарі?"),
                                                  QStringLiteral("Question"), TQuestionButtons::YesNoCancel, TAnswer::Yes);
        if (answer == TAnswer::Cancel)
            return QString();
        comments = answer == TAnswer::Yes;
    }
    if (!Busy()) {
        m_document.TakeBackAllMoves();
        Refresh();
    }
    const TChessboard* start = Busy() ? nullptr : problem->m_pRoot;
    // The main variant first, then the others by the moves they share with it (then by name).
    const auto main = problem->m_mapVariants.find(MainVariantName(Language()));
    const TVariant* mainVariant = main == problem->m_mapVariants.end() ? nullptr : &main->second;
    std::vector<const TVariant*> order;
    for (const auto& entry : problem->m_mapVariants)
        if (&entry.second != mainVariant)
            order.push_back(&entry.second);
    if (mainVariant != nullptr) {
        auto shared = [mainVariant](const TVariant* variant) {
            size_t n = 0;
            while (n < variant->m_moves.size() && n < mainVariant->m_moves.size() &&
                   variant->m_moves[n].m_move.from == mainVariant->m_moves[n].m_move.from &&
                   variant->m_moves[n].m_move.to == mainVariant->m_moves[n].m_move.to &&
                   variant->m_moves[n].m_comment == mainVariant->m_moves[n].m_comment)
                ++n;
            return n;
        };
        std::stable_sort(order.begin(), order.end(),
                         [&](const TVariant* a, const TVariant* b) { return shared(a) > shared(b); });
        order.insert(order.begin(), mainVariant);
    }
    std::wstring text, line;
    const TVariant* previous = nullptr;
    for (const TVariant* variant : order) {
        FormatVariantLine(*variant, line, comments, 0, true, previous,
                          variant == mainVariant ? nullptr : mainVariant, start, shortNotation);
        text += line + L"\n";
        previous = variant;
    }
    return Wide(text);
}

void TMainWindow::OnLineCommand(uint16_t command, int index)
{
    const TProgressSnapshot& progress = m_pStatus->Progress();
    const TChessProblem* problem = m_document.Current();
    if (problem == nullptr || index < 0 || index >= static_cast<int>(progress.m_line.size()))
        return;
    const TProgressMove& move = progress.m_line[static_cast<size_t>(index)];
    if (command == 251) {
        char placement[80];
        WriteFENPlacement(move.m_board.data(), placement);
        CopyText(QString::fromLatin1(placement));
        return;
    }
    const uint16_t rootPlies = problem->m_nStipulationPlies;
    const uint16_t played = static_cast<uint16_t>(index + 1);
    const std::wstring text = ProblemTextOfAnalysedPosition(move.m_board.data(), played,
                                                            static_cast<uint16_t>(rootPlies > played ? rootPlies - played : 0),
                                                            problem->m_wsDescription);
    if (text.empty())
        return;
    if (command == 250) {
        CopyText(Wide(text));
        return;
    }
    // A second instance of the program with the position as a one-problem file (never through a shell).
    QDir().mkpath(QStringLiteral("tmp"));
    QSaveFile file(QDir::current().filePath(QStringLiteral("tmp/%1_.cp").arg(problem->m_nProblemId)));
    const QByteArray contents = QStringLiteral("UTF-8\n\n1 ").toUtf8() + Wide(text).toUtf8() + "\n";
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.commit())
        return;
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {file.fileName()});
}

// ---- FEN search in another file ----

QString TMainWindow::FindFENsOfOtherFile(const QString& path)
{
    const QString caption = QStringLiteral("Information");
    const QString openError = Text("Błąd otwarcia pliku ", "Error opening file ", "Помилка відкриття файлу ");
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ShowInformation(openError + path, caption);
        return openError + path;
    }
    const QString reportPath = path + ".FENNotFound.txt";
    if (m_ui.m_askQuestion(QStringLiteral("All the file will be searched for FEN codes and it will be verified if such "
                                          "positions are present in the current .cp file opened by the program.\n\n"
                                          "FEN codes of the positions that were not found will be written to file ") +
                               reportPath,
                           caption, TQuestionButtons::YesNo, TAnswer::Yes) != TAnswer::Yes)
        return QString();
    std::set<std::string> known;
    for (const auto& entry : m_document.Collection().m_mapProblems)
        known.insert(entry.second->m_pRoot->GetFEN(true));
    // Lines of at most 2047 bytes; a longer one is read in pieces that count as lines of their own.
    std::vector<std::string> lines;
    while (!input.atEnd()) {
        const QByteArray line = input.readLine(2048);
        lines.emplace_back(line.constData(), static_cast<size_t>(line.size()));
        if (!lines.back().empty() && lines.back().back() == '\n')
            lines.back().pop_back();
    }
    size_t found = 0;
    std::vector<std::string> missing;
    ScanForPlacements(lines, known, found, missing);
    QString message;
    if (found == 0) {
        message = QStringLiteral("No FEN codes found in this file");
    } else if (missing.empty()) {
        message = QStringLiteral("All FEN codes found in this file are already present in the current .cp file opened in program window.");
    } else {
        // The report is written whole or not at all.
        QSaveFile report(reportPath);
        bool written = report.open(QIODevice::WriteOnly | QIODevice::Text);
        for (const std::string& line : missing)
            written = written && report.write((line + "\n").c_str()) >= 0;
        if (!written || !report.commit())
            message = openError + reportPath;
        else
            message = QString::number(found) + " FEN code(s) found.\n\n" + QString::number(missing.size()) +
                      " of them were not found in the current .cp file opened in program window.\n\n"
                      "List of these FEN codes saved to file " + reportPath;
    }
    ShowInformation(message, caption);
    return message;
}

// ---- Files ----

bool TMainWindow::OpenFile(const QString& path)
{
    if (Busy()) {
        ShowInformation(Text("Trwa analiza.", "Analysis is pending.", "Триває аналіз."));
        return false;
    }
    SetStatus(Text("Otwieranie pliku...", "Opening file...", "Відкриття файлу..."));
    try {
        m_document.OpenFile(path.toStdWString());
    } catch (const std::wstring& error) {
        SetStatus(QString());
        m_ui.m_showMessage(Wide(error), QStringLiteral("An error occurred"), TMessageIcon::Warning);
        return false;
    }
    const size_t count = m_document.ProblemCount();
    QString text = Text("Otwarty plik zawiera ", "The opened file contains ", "Відкритий файл містить ") +
                   QString::number(count) + Text(" problem(ów) szachowych", " chess problem(s)", " шахових задач(і)");
    text += count < 10 ? Text("\nPrzykładowe kompozycje są w pliku sample_problems.cp (Ctrl+O lub menu: Plik->Otwórz plik...)",
                              "\nYou can find sample compositions in file sample_problems.cp (Ctrl+O or from menu: File->Open file...)",
                              "\nПриклади композицій є у файлі sample_problems.cp (Ctrl+O або меню: Файл->Відкрити файл...)")
                       : Text("\nZawartość pliku można przeszukać przez Ctrl+F lub menu: Problem -> Znajdź problem",
                              "\nYou can search the contents of the file using Ctrl+F or from menu: Problem -> Find problem",
                              "\nВміст файлу можна шукати через Ctrl+F або меню: Проблема -> Знайти задачу");
    SetStatus(text);
    WatchFile();
    Refresh();
    return true;
}

void TMainWindow::OpenStartupFile(const QString& path)
{
    QString file = path;
    if (file.isEmpty())
        file = QDir::current().filePath(QStringLiteral("myChessProblems.cp"));
    if (!QFileInfo::exists(file) || !OpenFile(file)) {
        m_document.MakeStartCollection();
        WatchFile();
        Refresh();
    }
}

void TMainWindow::SaveFile(bool askName)
{
    QString path = QString::fromStdWString(m_document.Path());
    if (askName || path.isEmpty()) {
        path = QFileDialog::getSaveFileName(this, QString(), path, QStringLiteral("CP Files (*.cp)"));
        if (path.isEmpty())
            return;
    }
    try {
        m_pWatcher->removePaths(m_pWatcher->files());
        m_document.SaveFile(path.toStdWString());
    } catch (const std::wstring& error) {
        m_ui.m_showMessage(Wide(error), QStringLiteral("Error"), TMessageIcon::Warning);
    }
    WatchFile();
    Refresh();
}

void TMainWindow::WatchFile()
{
    if (!m_pWatcher->files().isEmpty())
        m_pWatcher->removePaths(m_pWatcher->files());
    const QString path = QString::fromStdWString(m_document.Path());
    if (path.isEmpty())
        return;
    m_nFileTime = QFileInfo(path).lastModified().toMSecsSinceEpoch();
    m_nFileSize = QFileInfo(path).size();
    m_pWatcher->addPath(path);
}

void TMainWindow::OnFileChanged()
{
    const QString path = QString::fromStdWString(m_document.Path());
    const QFileInfo info(path);
    const qint64 time = info.lastModified().toMSecsSinceEpoch(), size = info.size();
    // Nothing is reloaded under a running search; the file is looked at again at the next change. A change
    // within the same millisecond still shows in the size.
    if (path.isEmpty() || Busy() || (time == m_nFileTime && size == m_nFileSize))
        return;
    m_nFileTime = time;
    m_nFileSize = size;
    if (QFileInfo::exists(path) && !m_pWatcher->files().contains(path))
        m_pWatcher->addPath(path);
    const QString head = Text("Otwarty plik został zmieniony przez inną aplikację.\n\nZaleca się ponowne otwarcie go (zamknięcie i otwarcie)\n\n",
                              "The opened file has been changed by an external application.\n\nIt is strongly recommended to reopen it (close and open it again)\n\n",
                              "Відкритий файл змінено іншою програмою.\n\nНаполегливо рекомендується відкрити його знову (закрити й відкрити)\n\n");
    if (ProblemChanged()) {
        ShowInformation(head + Text("Niezapisane zmiany zostaną utracone.\nAby je zachować, zapisz je do innego pliku (Plik... Zapisz jako).",
                                    "Any unsaved changes will be lost.\nIf you want to save them, it is recommended to save to another file (File... Save As).",
                                    "Незбережені зміни буде втрачено.\nЩоб зберегти їх, збережіть в інший файл (Файл... Зберегти як)."));
        Q_EMIT fileChangeHandled();
        return;
    }
    if (m_ui.m_askQuestion(head + Text("Czy chcesz ponownie wczytać plik?", "Do you want to reload the file?",
                                       "Бажаєте перезавантажити файл?"),
                           QStringLiteral("Question"), TQuestionButtons::YesNo, TAnswer::Yes) == TAnswer::Yes)
        OpenFile(path);
    Q_EMIT fileChangeHandled();
}

bool TMainWindow::AskSaveChanges()
{
    if (!ProblemChanged())
        return true;
    if (m_pSelector != nullptr) {
        SaveFile(false);
        return !ProblemChanged();
    }
    if (SolvingFlags().m_bRegressionRunning.load() != 0) {
        m_document.RevertProblemChanges();
        return true;
    }
    const TAnswer answer = m_ui.m_askQuestion(
        Text("Bieżący problem został zmieniony.\nCzy chcesz zapisać zmiany?",
             "There are changes in the current problem.\nDo you want to save them?",
             "Поточну задачу змінено.\nБажаєте зберегти зміни?"),
        QStringLiteral("Question"), TQuestionButtons::YesNoCancel, TAnswer::No);
    if (answer == TAnswer::Cancel)
        return false;
    if (answer == TAnswer::No) {
        m_document.RevertProblemChanges();
        Refresh();
        return true;
    }
    SaveFile(false);
    if (ProblemChanged()) {
        m_ui.m_showMessage(Text("Błąd zapisu do pliku", "Error saving to file", "Помилка збереження у файл"),
                           QStringLiteral("Error"), TMessageIcon::Warning);
        return false;
    }
    return true;
}

bool TMainWindow::StopSearchesFirst()
{
    if (!Busy())
        return true;
    if (m_ui.m_askQuestion(Text("Wszystkie trwające wątki szukania mata zostaną zatrzymane.\nCzy chcesz kontynuować?",
                                "All pending threads of mate search will be stopped.\nDo you want to continue?",
                                "Усі потоки пошуку мату буде зупинено.\nБажаєте продовжити?"),
                           QStringLiteral("Question"), TQuestionButtons::YesNo, TAnswer::Yes) != TAnswer::Yes)
        return false;
    SolvingFlags().m_bRegressionRunning.store(0);
    for (auto& entry : m_document.Collection().m_mapProblems)
        if (IsProblemBeingSolved(entry.first, false))
            StopSolving(entry.second.get());
    // The problems may go away: the searches end first (their message boxes are served meanwhile).
    while (Busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return true;
}

void TMainWindow::AppendOrRemoveProblems(bool append, const QString& path)
{
    if (!StopSearchesFirst() || !AskSaveChanges() || path.isEmpty())
        return;
    TWindowDocument::TOtherFileResult result;
    try {
        result = append ? m_document.AppendProblemsOf(path.toStdWString()) : m_document.RemoveProblemsOf(path.toStdWString());
    } catch (const std::wstring& error) {
        m_ui.m_showMessage(Wide(error), QStringLiteral("An error occurred"), TMessageIcon::Warning);
        return;
    }
    QString text = (append ? Text("Dołączone problemy: ", "Appended problems: ", "Додані задачі: ")
                           : Text("Usunięte problemy: ", "Removed problems: ", "Вилучені задачі: ")) +
                   QString::number(result.m_changedIds.size());
    if (!result.m_stipulations.empty()) {
        text += Text("\nPonadto niektóre problemy różnią się tylko warunkiem (#n): \n",
                     "\nMoreover some problems differ only by stipulation (#n): \n",
                     "\nКрім того, деякі задачі відрізняються лише умовою (#n): \n");
        QStringList entries;
        for (const auto& [id, moves] : result.m_stipulations)
            entries << QString::number(id) + " #" +
                           QString::number((m_document.Collection().m_mapProblems.at(id)->m_nStipulationPlies + 1) / 2) +
                           " vs. #" + QString::number(moves);
        text += entries.join(", ");
    }
    if (result.m_bCurrentKept)
        text += Text("\nUwaga: bieżącego problemu nie można usunąć.", "\nWarning: the current problem cannot be removed.",
                     "\nУвага: поточну задачу не можна вилучити.");
    if (result.m_changedIds.empty()) {
        ShowInformation(text);
    } else {
        text += Text("\n\nCzy chcesz zapisać zmiany? (wybierz 'Nie', aby je odrzucić)",
                     "\n\nDo you want to save changes? (select 'No' to reject them)",
                     "\n\nБажаєте зберегти зміни? (виберіть 'Ні', щоб відхилити їх)");
        const bool save = m_ui.m_askQuestion(text, QStringLiteral("Question"), TQuestionButtons::YesNo, TAnswer::No) ==
                          TAnswer::Yes;
        if (save) {
            SaveFile(false);
            m_document.KeepRemovedProblems();
        } else if (append) {
            m_document.DropProblems(result.m_changedIds);
        } else {
            m_document.RestoreRemovedProblems();
        }
    }
    Refresh();
}

void TMainWindow::OpenUrl(const QString& address)
{
    // Only web pages and local files are opened, and only through the desktop's handler (never a shell).
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == "http" || scheme == "https" || scheme == "file"))
        QDesktopServices::openUrl(url);
}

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

// ---- Board ----

void TMainWindow::OnSquareReleased(int square, int picked, int promotion)
{
    if (Busy() || (picked > 63 && !m_document.PositionSettingMode()))
        return;
    if (m_document.PositionSettingMode() && (picked > 63 || picked == square)) {
        // A click on a square: an empty one takes the palette figure, an occupied one gives its piece to the
        // palette (the board does not change).
        TChessProblem* problem = m_document.Current();
        if (square > 63)
            return;
        const uint8_t code = problem->m_pRoot->m_board[square];
        if (code == 0 && m_pPalette->Figure() != 0)
            m_document.SetStartSquare(static_cast<uint8_t>(square), m_pPalette->Figure());
        else if (code != 0 && m_pPalette->Figure() == 0)
            m_pPalette->SetFigure(code);
        Refresh();
        return;
    }
    if (m_document.PositionSettingMode()) {
        // Dragging a piece moves it on the start position; dropping it off the board removes it.
        TChessProblem* problem = m_document.Current();
        const uint8_t code = problem->m_pRoot->m_board[picked];
        m_document.PushEditSnapshot();
        problem->m_pRoot->m_board[picked] = 0;
        if (square <= 63)
            problem->m_pRoot->m_board[square] = code;
        problem->m_pRoot->RecountPosition(true);
        Refresh();
        return;
    }
    if (square > 63 || square == picked)
        return;
    std::wstring status;
    const TBoardMoveResult result = m_document.MakeBoardMove(static_cast<uint8_t>(picked), static_cast<uint8_t>(square),
                                                            static_cast<uint8_t>(promotion), &status);
    if (result == TBoardMoveResult::RefusedByBlack) {
        ShowInformation(Text("Program odmawia wykonania tego ruchu.\nUniemożliwia on zamatowanie czarnego króla...",
                             "Engine refuses to make this move.\nIt makes mating black king impossible...",
                             "Рушій відмовляється робити цей хід.\nВін унеможливлює мат чорному королю..."));
        return;
    }
    if (result != TBoardMoveResult::Illegal)
        SetStatus(Wide(status));
    Refresh();
}

void TMainWindow::OnSquareRightClicked(int square)
{
    // In the position-setting mode a right click removes the piece (no edit step, as the original does).
    if (Busy() || square > 63 || !m_document.PositionSettingMode())
        return;
    TChessProblem* problem = m_document.Current();
    if (problem->m_pRoot->m_board[square] == 0)
        return;
    problem->m_pRoot->m_board[square] = 0;
    problem->m_pRoot->RecountPosition(true);
    Refresh();
}

// ---- Clipboard ----

void TMainWindow::CopyText(const QString& text) { QApplication::clipboard()->setText(text); }

void TMainWindow::PasteFromClipboard(bool mirror)
{
    if (Busy()) {
        ShowInformation(Text("Trwa analiza - nie można zmienić pozycji", "Analysis pending - position cannot be modified",
                             "Триває аналіз - позицію не можна змінити"));
        return;
    }
    const QMimeData* data = QApplication::clipboard()->mimeData();
    std::string text = data != nullptr && data->hasText() ? data->text().toStdString() : std::string();
    if (text.empty() && data != nullptr && data->hasImage()) {
        // A picture goes to the diagram recogniser: 32-bit pixels, rows bottom-up.
        const QImage image = qvariant_cast<QImage>(data->imageData()).convertToFormat(QImage::Format_RGB32).mirrored(false, true);
        std::vector<uint8_t> pixels(static_cast<size_t>(image.width()) * image.height() * 4);
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(pixels.data() + static_cast<size_t>(y) * image.width() * 4, image.constScanLine(y),
                        static_cast<size_t>(image.width()) * 4);
        TDiagramRecogniser recogniser;
        if (pixels.empty() || !RecogniseDiagram(recogniser, image.width(), image.height(), pixels.data())) {
            ShowInformation(Text("Obraz nie został poprawnie rozpoznany", "Image was not recognized properly",
                                 "Зображення не розпізнано правильно"));
            return;
        }
        text = DiagramPlacement(recogniser) + " w - - 0 1";
    }
    try {
        const std::wstring note = m_document.Paste(text, mirror);
        if (!note.empty())
            ShowInformation(Wide(note));
    } catch (const std::wstring& error) {
        SetStatus(QString());
        m_ui.m_showMessage(Text("Operacja nie powiodła się:\n", "Operation failed:\n", "Операція не вдалася:\n") + Wide(error),
                           QStringLiteral("Information"), TMessageIcon::Warning);
    }
    Refresh();
}

// ---- The command table ----

void TMainWindow::OnCommand(uint16_t command)
{
    using namespace cmd;
    TChessProblem* problem = m_document.Current();
    const bool busy = Busy();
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
    case STOP: {
        // The regression test ends after the solve it runs, which stops too.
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
        if (AnimationRunning()) {
            SolvingFlags().m_nAnimationState.store(2);
        } else if (problem != nullptr && busy && IsProblemBeingSolved(problem->m_nProblemId, false)) {
            const bool paused = problem->m_byCommand.load() == CMD_PAUSE;
            problem->PostCommand(CMD_PAUSE, CMD_ALL_THREADS);
            if (!paused) {
                m_pElapsedTimer->stop();
                UpdateBusyIcon(-1);
            }
        }
        break;
    case RESUME:
        if (AnimationRunning() && SolvingFlags().m_nAnimationState.load() == 2) {
            SolvingFlags().m_nAnimationState.store(1);
        } else if (problem != nullptr && busy && problem->m_byCommand.load() == CMD_PAUSE) {
            problem->ResumeCommands();
            m_pElapsedTimer->start();
            UpdateBusyIcon(2);
        }
        break;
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
        OpenUrl(QUrl::fromLocalFile(QDir::current().filePath(QStringLiteral("README.md"))).toString());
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
        OpenUrl(QUrl::fromLocalFile(QDir::current().filePath(QStringLiteral("help.png"))).toString());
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
    case ACC_NO_ACTION:
    case HELPMATE:
        break;
    // The dialogs and the commands of the other parts of the window.
    case HEURISTICS_SOLVE:
    case HEURISTICS_SOLVE_ALL:
    case SOLVE_MAIN_VARIANT:
    case ACC_SOLVE_MAIN_VARIANT:
    case PAUSE_ONE_THREAD:
    case FIND_PROBLEM:
    case ACC_FIND:
    case FIND_SIMILAR:
    case FIND_NEXT:
    case ACC_FIND_NEXT:
    case FIND_PREVIOUS:
    case ACC_FIND_PREVIOUS:
    case RENAME_VARIANT:
    case OPTIONS:
    case SORT_INDICATIONS:
    case PRECALCULATE:
    case MAX_MATE_NEXT:
    case MAX_MATE_PREVIOUS:
    case POSITION_INFO:
    case CLEAR_TEMP_REGISTER:
    case SAVE_TEMP_REGISTER:
    case READ_TEMP_REGISTER:
    case GLOBAL_REGISTER_STATUS:
    case NEXT_OF_TYPE:
    case PREVIOUS_OF_TYPE:
    case VERIFY_PRECALC:
    case VERIFY_PRECALC_FILES:
    case SAVE_TEMP_REGISTER_AS:
    case READ_TEMP_REGISTER_FROM:
    case VERIFY_PRECALC_RESUME:
    case PASTE_BY_INDEX:
    case VERIFY_PARTIAL_PRECALC:
    case ABOUT:
    case DOUBTFUL_DIAGNOSTIC:
        ShowNotYetAvailable(command);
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

void TMainWindow::changeEvent(QEvent* event)
{
    // Minimising hides the window behind a tray icon with MinimizeToTray 1, or another non-zero value with Ctrl.
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized() || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    const uint8_t setting = Settings()->m_byMinimizeToTray;
    if (setting == 0 || (setting != 1 && (QApplication::keyboardModifiers() & Qt::ControlModifier) == 0))
        return;
    if (m_pTray == nullptr) {
        m_pTray = new QSystemTrayIcon(windowIcon(), this);
        auto* menu = new QMenu(this);
        menu->addAction(Text("Pokaż program", "Show program", "Показати програму"), this, [this] {
            m_pTray->hide();
            showNormal();
            activateWindow();
        });
        menu->addAction(Text("Zakończ", "Close program", "Закінчити"), this, [this] { close(); });
        m_pTray->setContextMenu(menu);
        connect(m_pTray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger) {
                m_pTray->hide();
                showNormal();
            }
        });
    }
    m_pTray->show();
    QTimer::singleShot(0, this, &QWidget::hide);
}

void TMainWindow::closeEvent(QCloseEvent* event)
{
    if (!AskSaveChanges()) {
        event->ignore();
        return;
    }
    // Quitting while searches run needs the user's word.
    if (Busy() &&
        m_ui.m_askQuestion(Text("Trwa szukanie rozwiązania dla ", "Search for solution is pending for ", "Триває пошук розв'язку для ") +
                               QString::number(std::max<int>(1, SolvingFlags().m_nRunningSolvingThreads.load())) +
                               Text(" problemu(ów).\nCzy na pewno zakończyć?", " problem(s).\nAre you sure you want to quit?",
                                    " задач(і).\nДійсно вийти?"),
                           QStringLiteral("Question"), TQuestionButtons::YesNo, TAnswer::Yes) != TAnswer::Yes) {
        event->ignore();
        return;
    }
    // Every search is asked to stop; the window goes once the solving threads have ended.
    SolvingFlags().m_bRegressionRunning.store(0);
    for (auto& entry : m_document.Collection().m_mapProblems)
        if (IsProblemBeingSolved(entry.first, false))
            StopSolving(entry.second.get());
    // The solving threads may still ask this thread for a message box: events are served while waiting.
    while (Busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    WaitForRegressionTest();
    SetProgressCallback(nullptr);
    event->accept();
}
