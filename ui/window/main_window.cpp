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
#include <QTabBar>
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
#include "ui/dialogs/heuristics_dialog.h"
#include "ui/dialogs/link_opener.h"
#include "ui/window/board_widget.h"
#include "ui/window/command_ids.h"
#include "ui/window/header_texts.h"
#include "ui/window/menu_texts.h"
#include "ui/window/position_details.h"
#include "ui/window/process_control.h"
#include "ui/window/status_panel.h"
#include "register/temporary_register.h"
#include "search/progress_texts.h"
#include "ui/window/main_window_shared.h"
#include "ui/window/window_solving_ui.h"


using namespace window_layout;

TMainWindow::TMainWindow(TWindowSolvingUi& ui, QWidget* parent) : QMainWindow(parent), m_ui(ui)
{
    setWindowTitle(BaseTitle());
    // The heuristics dialog that a solving thread asks for opens over this window.
    SetHeuristicsDialogOwner(this);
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
        window->m_nRightPanelTab = 0; // another problem shows the moves made first
        window->m_nReplayMarkerPly = SIZE_MAX;
        window->m_replayed.clear();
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
        if (Busy() || m_bToolRunning)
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
        return !Busy() && !m_bToolRunning && m_document.IsLegalBoardMove(from, to, promotion);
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
        if (Busy())
            return;
        if (row < 0) {
            // Below the moves: the commands of the stored variants.
            VariantCommandsMenu()->exec(m_pMovesList->viewport()->mapToGlobal(point));
            return;
        }
        const int marker = BranchMarkerAt(point);
        if (marker >= 0) {
            OpenVariantMenu(static_cast<size_t>(marker), m_pMovesList->viewport()->mapToGlobal(point));
            return;
        }
        if (static_cast<size_t>(row) >= m_document.MovesMade().size())
            return; // the end marker's cell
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
    m_pMovesList->setIconSize(QSize(13, 13));
    // Two columns, White's move and Black's, row after row.
    m_pMovesList->setFlow(QListView::LeftToRight);
    m_pMovesList->setWrapping(true);
    m_pMovesList->setResizeMode(QListView::Adjust);
    m_pMovesList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pMovesList->setGridSize(QSize(MOVE_CELL_WIDTH, 25));
    m_pMovesList->viewport()->installEventFilter(this);
    connect(m_pMovesList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // A click on a move of the list goes back or forward to the position after it.
        if (Busy() || item->text().isEmpty())
            return;
        const int wanted = m_pMovesList->row(item) + 1;
        int made = static_cast<int>(m_document.MovesMade().size());
        while (made > wanted && m_document.UndoMove())
            --made;
        while (made < wanted && m_document.RedoMove())
            ++made;
        Refresh();
    });

    // The right panel's head: two tabs while details of the displayed position exist.
    m_pPanelTabs = new QTabBar(client);
    m_pPanelTabs->setGeometry(430, 58, 193, 27);
    QFont tabFont = m_pPanelTabs->font();
    tabFont.setPixelSize(10);
    m_pPanelTabs->setFont(tabFont);
    m_pPanelTabs->setExpanding(true);
    m_pPanelTabs->setElideMode(Qt::ElideNone);
    m_pPanelTabs->addTab(QString());
    m_pPanelTabs->addTab(QString());
    m_pPanelTabs->hide();
    connect(m_pPanelTabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index < 0)
            return;
        m_nRightPanelTab = index;
        Refresh();
    });
    // The position details: every legal move with its value; a click makes the move.
    m_pMainVariantMark = new QLabel(client);
    m_pMainVariantMark->resize(16, 16);
    m_pMainVariantMark->hide();
    m_pDetailsList = new QListWidget(client);
    m_pDetailsList->setGeometry(435, 130, 190, 337);
    m_pDetailsList->setFlow(QListView::TopToBottom);
    m_pDetailsList->setWrapping(true);
    m_pDetailsList->setGridSize(QSize(94, 16));
    m_pDetailsList->hide();
    connect(m_pDetailsList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const uint32_t word = item->data(Qt::UserRole).toUInt();
        if (item->data(Qt::UserRole + 1).toBool())
            MakeDetailsMove(TMove{uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), 0});
    });

    // The position-setting mode: the palette above the tool row and the help in place of the moves list.
    m_pPalette = new TPaletteWidget(client);
    m_pPalette->move(430, 30);
    m_pPalette->hide();
    connect(m_pPalette, &TPaletteWidget::figureDropped, this, [this](int figure, const QPoint& globalPosition) {
        // Dropped on an empty square of the start position: the figure is put there (one edit step).
        if (Busy() || !m_document.PositionSettingMode())
            return;
        const uint8_t square = m_pBoard->SquareAt(m_pBoard->mapFromGlobal(globalPosition));
        TChessProblem* problem = m_document.Current();
        if (square > 63 || problem == nullptr || problem->m_pRoot->m_board[square] != 0)
            return;
        m_document.SetStartSquare(square, static_cast<uint8_t>(figure));
        ShowPrecalcInfoForDisplayed();
        Refresh();
    });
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
        const uint8_t play = SolvingFlags().m_nMainVariantMode.load();
        if (Busy() || m_bToolRunning || play == 1)
            OnCommand(cmd::STOP);
        else if (play == 2)
            OnCommand(cmd::RESUME); // the engine's paused play goes on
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
    connect(m_pStatus, &TStatusPanel::lineMenuRequested, this,
            [this](int index, const QPoint& where) { LineMenu(index)->exec(where); });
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
    // While a search runs: the search whose progress is shown ("A" all of them); the upper half of the button
    // steps up, the lower half down.
    m_pPeekThread = new QToolButton(client);
    m_pPeekThread->setGeometry(612, 470, 20, 20);
    m_pPeekThread->setText(QStringLiteral("A"));
    m_pPeekThread->hide();
    m_pPeekThread->installEventFilter(this);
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
    // A problem switch reads the tablebase answers of the new problem before its details are drawn.
    if (!busy && !setting)
        LookUpTablebaseForDisplayed();
    RefreshRightPanel(busy, setting);
    if (setting)
        m_pSettingHelp->setText(Text(
            "Tryb ustawiania pozycji\n(wyjście z trybu: narzędzie \"ręka\" w prawym dolnym rogu szachownicy)\n\nPrzeciągnij poza szachownicę bierki, które chcesz usunąć (albo użyj prawego przycisku myszy)\n\nAby postawić bierkę, kliknij ją powyżej, a potem pole szachownicy. Można też wkleić kod FEN pozycji.\n\nKażdą zmianę można cofnąć (Ctrl+Z) lub ponowić (Ctrl+Y)",
            "Position setting mode\n(use the \"hand\" tool - at the bottom right corner of the board - to exit the position setting mode)\n\nHere drag'n'drop pieces you want to remove from chessboard (alternatively, you can use the right mouse button to do this)\n\nTo place a piece on the board, click on the piece above and then on the square on the board where you want to place it. Also note that you can paste the FEN code of the position into the program window.\n\nEvery change can be undone (Cltr+Z) or redone (Ctrl+Y)",
            "Режим розстановки позиції\n(вихід з режиму: інструмент \"рука\" в правому нижньому куті шахівниці)\n\nПеретягніть за межі шахівниці фігури, які хочете прибрати (або скористайтеся правою кнопкою миші)\n\nЩоб поставити фігуру, клацніть її вгорі, а потім поле шахівниці. Можна також вставити код FEN позиції.\n\nКожну зміну можна скасувати (Ctrl+Z) або повторити (Ctrl+Y)"));
    m_pMovesList->clear();
    for (size_t i = 0; i < moves.size(); ++i) {
        auto* item = new QListWidgetItem(QString::fromStdString((i % 2 == 0 ? std::to_string(i / 2 + 1) + ". " : "... ") + moves[i]),
                                         m_pMovesList);
        // A move of the main variant dark green, of the variant followed furthest dark blue; the tip is the
        // variant move's comment.
        std::wstring variant;
        std::wstring comment;
        if (!busy && problem != nullptr && m_document.FindCommentTarget(i, Language(), variant)) {
            item->setForeground(variant == MainVariantName(Language()) ? QColor(0, 64, 0) : QColor(0, 0, 64));
            comment = problem->m_mapVariants.at(variant).m_moves.at(i).m_comment;
        }
        if (!comment.empty()) {
            item->setIcon(MoveCellIcon(true, false));
            item->setData(Qt::UserRole + 3, true);
        }
        item->setToolTip(!comment.empty() ? Wide(comment)
                                          : Text("Kliknij prawym przyciskiem, aby dodać komentarz do ruchu (tylko gdy ruch należy już do wariantu). Kliknij lewym przyciskiem, aby wykonać ten ruch na szachownicy.",
                                                 "Press the right mouse button to add a comment to the move (available only if the move is already a part of a variant). Press the left mouse button to make this move on the chessboard.",
                                                 "Натисніть праву кнопку миші, щоб додати коментар до ходу (лише якщо хід уже належить до варіанта). Натисніть ліву кнопку миші, щоб зробити цей хід на шахівниці."));
    }
    // The moves that can be played again follow in light colours: green while they agree with the main variant.
    if (!busy && problem != nullptr && !setting) {
        const auto main = problem->m_mapVariants.find(MainVariantName(Language()));
        const size_t agreement = main == problem->m_mapVariants.end() ? 0 : m_document.VariantAgreement(main->second);
        const std::vector<std::string> again = m_document.MovesToPlayAgain();
        const TChessboard* displayed = m_document.Displayed();
        const size_t shown = ShownMovesToPlayAgain(moves.size(), again.size(), displayed->m_wPliesLeft);
        for (size_t j = 0; j < shown; ++j) {
            const size_t i = moves.size() + j;
            auto* item = new QListWidgetItem(
                QString::fromStdString((i % 2 == 0 ? std::to_string(i / 2 + 1) + ". " : "... ") + again[j]), m_pMovesList);
            item->setForeground(i < agreement ? QColor(166, 240, 166) : QColor(0xBA, 0xBA, 0xBA));
            item->setData(Qt::UserRole + 4, true);
        }
        // A cut list: the last cell of the second column says that more moves follow.
        if (shown < again.size()) {
            const int count = m_pMovesList->count();
            if (QListWidgetItem* item = m_pMovesList->item(count % 2 == 0 ? count - 1 : count - 2))
                item->setText(item->text() + "...");
        }
    }
    // 25 pixels a row while fewer than 25 cells are listed, else 16 (21 rows fill the list).
    m_pMovesList->setGridSize(QSize(MOVE_CELL_WIDTH, m_pMovesList->count() < 25 ? 25 : 16));
    // The branch markers: stored variants leaving the moves made at a move, and (an end cell) two or more going on;
    // with moves to play again the end marker goes to the next of them.
    m_branches.clear();
    if (!busy)
        m_branches = m_document.VariantBranches();
    for (size_t b = 0; b < m_branches.size(); ++b) {
        QListWidgetItem* item = !m_branches[b].m_bEnd ? m_pMovesList->item(static_cast<int>(m_branches[b].m_nPly))
                                : m_pMovesList->count() > static_cast<int>(moves.size())
                                    ? m_pMovesList->item(static_cast<int>(moves.size()))
                                    : new QListWidgetItem(QString(), m_pMovesList);
        if (item == nullptr)
            continue;
        item->setIcon(MoveCellIcon(item->data(Qt::UserRole + 3).toBool(), true));
        item->setData(Qt::UserRole + 2, static_cast<int>(b) + 1);
        const QString tip = Text("Kliknij prawym przyciskiem, aby wyświetlić menu wariantów/odgałęzień",
                                 "Right click to display context menu with variants/branches",
                                 "Клацніть правою кнопкою, щоб показати меню варіантів/відгалужень");
        item->setToolTip(item->toolTip().isEmpty() ? tip : tip + "\n\n" + item->toolTip());
    }
    // The main-variant mark beside the last move made (beside the first row at the start position).
    const int mark = busy || setting || problem == nullptr ? -1 : m_document.MainVariantMark(Language());
    m_pMainVariantMark->setVisible(mark >= 0 && m_pMovesList->isVisibleTo(m_pMovesList->parentWidget()));
    if (mark >= 0) {
        int y = m_pMovesList->y() + 1;
        if (QListWidgetItem* last = moves.empty() ? nullptr : m_pMovesList->item(static_cast<int>(moves.size()) - 1))
            y = m_pMovesList->y() + m_pMovesList->viewport()->y() + m_pMovesList->visualItemRect(last).top();
        m_pMainVariantMark->move(607, y);
        m_pMainVariantMark->setPixmap(MainVariantMarkPixmap(mark));
        m_pMainVariantMark->setProperty("mark", mark);
        m_pMainVariantMark->raise();
    }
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
    if (!ShowDescriptionLinks(problem)) {
        const QFontMetrics metrics(m_pDescription->font());
        m_pDescription->setText(problem == nullptr ? QString()
                                                   : Wide(FitProblemNameToWidth(problem->m_wsDescription, m_pDescription->width() - 4,
                                                                                [&metrics](const std::wstring& text) {
                                                                                    return metrics.horizontalAdvance(Wide(text));
                                                                                })));
    }
    QString windowTitle = BaseTitle();
    if (!m_document.Path().empty())
        windowTitle += " - " + Wide(m_document.Path());
    setWindowTitle(windowTitle);
    if (!busy || !m_pStatus->Progress().m_bValid) {
        m_pStatus->ClearProgress();
        m_pStatus->SetStatusText(Wide(GetStatusText()));
    }
    m_pElapsed->setVisible(busy || m_bToolRunning);
    m_pRemainingMoves->setVisible(busy);
    m_pPeekThread->setVisible(busy);
    const int32_t peek = SolvingFlags().m_nSelectedThread.load();
    m_pPeekThread->setText(peek == -1 ? QStringLiteral("A") : QString::number(peek));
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

void TMainWindow::RefreshRightPanel(bool busy, bool setting)
{
    // Details exist for the displayed position in the normal mode while no search runs.
    TPositionDetails details;
    TChessboard* displayed = busy || setting ? nullptr : m_document.Displayed();
    if (displayed != nullptr)
        details = CollectPositionDetails(*displayed, m_nRightPanelTab == 1);
    if (!details.m_bExist)
        m_nRightPanelTab = 0;
    m_pPanelTabs->setTabText(0, Text("Ruchy wykonane do tej pory", "Moves made so far", "Зроблені досі ходи"));
    m_pPanelTabs->setTabText(1, Text("Szczegóły pozycji", "Position details", "Деталі позиції"));
    {
        const QSignalBlocker quiet(m_pPanelTabs);
        m_pPanelTabs->setCurrentIndex(m_nRightPanelTab);
    }
    m_pPanelTabs->setVisible(details.m_bExist);
    const bool showDetails = details.m_bExist && m_nRightPanelTab == 1;
    m_pMovesList->setVisible(!setting && !showDetails);
    m_pDetailsList->setVisible(showDetails);
    m_pDetailsList->clear();
    if (!showDetails)
        return;
    for (const TDetailsLine& line : details.m_lines) {
        auto* item = new QListWidgetItem(QString::fromStdString(line.m_sText), m_pDetailsList);
        item->setForeground(QColor::fromRgb(line.m_dwColour));
        item->setData(Qt::UserRole, line.m_move.from | (line.m_move.to << 8) | (uint32_t(line.m_move.kind) << 16));
        item->setData(Qt::UserRole + 1, true);
    }
    if (details.m_lines.empty() && displayed->m_wPliesLeft < 2)
        new QListWidgetItem(Text("Ostatni ruch - szczegóły niedostępne", "Last move - details unavailable",
                                 "Останній хід - деталі недоступні"),
                            m_pDetailsList);
}

void TMainWindow::UpdateMenusAndTools()
{
    if (m_nAppliedLanguage != Language())
        RetextMenus();
    const bool busy = Busy();
    TChessProblem* problem = m_document.Current();
    TChessboard* displayed = busy ? nullptr : m_document.Displayed();
    const bool free = !busy && !m_bToolRunning && problem != nullptr;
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
    enable(cmd::SOLVE_MAIN_VARIANT, free && pliesLeft && SolvingFlags().m_nMainVariantMode.load() == 0);
    enable(cmd::COMMENT_LAST_MOVE, free && !atStart);
    enable(cmd::ANALYSIS_SETTINGS, busy);
    enable(cmd::SKIP_MOVE, busy);
    enable(cmd::SKIP_TO_ENTERED_MOVE, busy && Settings()->m_bEnableManualEngineControl != 0);
    enable(cmd::STOP, busy || m_bToolRunning || SolvingFlags().m_nMainVariantMode.load() != 0);
    enable(cmd::PAUSE, (busy && !paused) || (m_bToolRunning && m_toolCommand.load() == CMD_RUN));
    enable(cmd::PAUSE_ONE_THREAD, busy && !paused);
    enable(cmd::RESUME, (busy && paused) || (m_bToolRunning && m_toolCommand.load() == CMD_PAUSE));
    enable(cmd::SAVE_TEMP_REGISTER, free || (busy && paused));
    enable(cmd::SAVE_TEMP_REGISTER_AS, free || (busy && paused));
    enable(cmd::FIND_NEXT, !m_searchResults.m_setMatches.empty());
    enable(cmd::FIND_PREVIOUS, !m_searchResults.m_setMatches.empty());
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

void TMainWindow::StopAllSearchesAndWait()
{
    SolvingFlags().m_bRegressionRunning.store(0);
    for (auto& entry : m_document.Collection().m_mapProblems)
        if (IsProblemBeingSolved(entry.first, false))
            StopSolving(entry.second.get());
    // The solving threads may still ask this thread for a message box: events are served while waiting.
    while (Busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    WaitForRegressionTest();
}

// ---- Events ----

int TMainWindow::BranchMarkerAt(const QPoint& point) const
{
    QListWidgetItem* item = m_pMovesList->itemAt(point);
    if (item == nullptr)
        return -1;
    const int marker = item->data(Qt::UserRole + 2).toInt();
    const QRect cell = m_pMovesList->visualItemRect(item);
    if (marker <= 0 || point.x() >= cell.left() + m_pMovesList->iconSize().width() + 5)
        return -1;
    return marker - 1;
}

void TMainWindow::ReplayNextVariantAt(size_t branch)
{
    if (branch >= m_branches.size() || m_branches[branch].m_names.empty() || Busy() || AnimationRunning())
        return;
    const TWindowDocument::TVariantBranch marker = m_branches[branch];
    // The same marker again: its next variant not yet replayed (from the first again when all were).
    std::wstring name;
    if (m_nReplayMarkerPly == marker.m_nPly && m_bReplayMarkerEnd == marker.m_bEnd)
        for (const std::wstring& candidate : marker.m_names)
            if (m_replayed.insert(candidate).second) {
                name = candidate;
                break;
            }
    if (name.empty()) {
        name = marker.m_names.front();
        m_nReplayMarkerPly = marker.m_nPly;
        m_bReplayMarkerEnd = marker.m_bEnd;
        m_replayed = {name};
    }
    const std::wstring error = m_document.ReplayVariant(name, false, 0);
    SetStatus(Wide(error.empty() ? name : error));
    Refresh();
}

void TMainWindow::OpenVariantMenu(size_t branch, const QPoint& globalPosition)
{
    if (branch >= m_branches.size())
        return;
    const size_t ply = m_branches[branch].m_nPly;
    QMenu menu(this);
    for (const TWindowDocument::TVariantMenuItem& item : m_document.VariantMenu(m_branches[branch])) {
        if (item.m_text.empty()) {
            menu.addSeparator();
            continue;
        }
        menu.addAction(Wide(item.m_text), this, [this, item, ply] {
            if (Busy() || AnimationRunning())
                return;
            const std::wstring error = m_document.ReplayVariant(item.m_name, item.m_bUpToMove, ply);
            SetStatus(Wide(error.empty() ? item.m_name : error));
            Refresh();
        });
    }
    menu.exec(globalPosition);
}

std::unique_ptr<QMenu> TMainWindow::LineMenu(int index)
{
    static const struct {
        uint16_t m_nId;
        const char* m_texts[3];
    } items[] = {
        {250, {"Kopiuj pozycję do schowka", "Copy position to clipboard", "Копіювати позицію в буфер обміну"}},
        {251, {"Kopiuj FEN pozycji do schowka", "Copy FEN of the position to clipboard", "Копіювати FEN позиції в буфер обміну"}},
        {252, {"Wyświetl pozycję w nowym oknie programu", "Display position in new instance of program",
               "Показати позицію в новому вікні програми"}},
        {0, {}},
        {257, {"Przesuń bieżący ruch na koniec analizy", "Shift current move to be analyzed as the last one",
               "Перемістити поточний хід у кінець аналізу"}},
        {256, {"Zamień kolejność analizy z następnym ruchem", "Swap order of analysis with the next move",
               "Поміняти порядок аналізу з наступним ходом"}},
        {255, {"Przejdź do analizy następnego ruchu", "Skip to analysis of next move", "Перейти до аналізу наступного ходу"}},
        {258, {"Pomiń 5 ruchów analizy", "Skip 5 moves of analysis", "Пропустити 5 ходів аналізу"}},
        {259, {"Przejdź do ruchu...", "Skip to...", "Перейти до ходу..."}},
    };
    auto menu = std::make_unique<QMenu>(this);
    const TProgressSnapshot& progress = m_pStatus->Progress();
    const TChessProblem* problem = m_document.Current();
    const bool manual = Settings()->m_bEnableManualEngineControl != 0;
    // Reordering needs a line move below the first ply, and not one of the levels the scheduler juggles.
    bool reorder = false;
    if (manual && problem != nullptr && index >= 0 && index < static_cast<int>(progress.m_line.size())) {
        const int ply = progress.m_line[static_cast<size_t>(index)].m_wPlayed;
        const int k = problem->m_nSchedulerLevels;
        reorder = ply != 1 && !(k != 0 && ply % 2 == 1 && ply <= 2 * k + 1);
    }
    for (const auto& item : items) {
        if (item.m_nId == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromUtf8(LanguageText(Language(), item.m_texts[0], item.m_texts[1],
                                                                         item.m_texts[2])));
        const uint16_t id = item.m_nId;
        action->setData(id);
        action->setEnabled(id < 255 || (manual && (id == 255 || id >= 258 || reorder)));
        connect(action, &QAction::triggered, this, [this, id, index] { OnLineCommand(id, index); });
    }
    return menu;
}

std::unique_ptr<QMenu> TMainWindow::VariantCommandsMenu()
{
    static const struct {
        uint16_t m_nId;
        const char* m_texts[3];
    } items[] = {
        {cmd::SAVE_MAIN_VARIANT, {"Zapisz jako wariant główny", "Save as main variant", "Зберегти як основний варіант"}},
        {cmd::SAVE_VARIANT, {"Zapisz wariant jako...", "Save variant as...", "Зберегти варіант як..."}},
        {cmd::SHOW_MAIN_VARIANT, {"Pokaż wariant główny", "Show main variant", "Показати основний варіант"}},
        {cmd::SHOW_VARIANT, {"Pokaż wariant...", "Show variant...", "Показати варіант..."}},
        {cmd::ANIMATE_MAIN_VARIANT,
         {"Animuj wariant główny (ruch po ruchu)", "Animate main variant (move by move)",
          "Анімувати основний варіант (хід за ходом)"}},
        {cmd::ANIMATE_VARIANT, {"Animuj wariant...", "Animate variant...", "Анімувати варіант..."}},
        {cmd::STOP_ANIMATION, {"Zatrzymaj animację wariantu", "Stop animating variant", "Зупинити анімацію варіанта"}},
        {cmd::REMOVE_VARIANT, {"Usuń wariant...", "Remove variant...", "Вилучити варіант..."}},
        {cmd::RENAME_VARIANT, {"Zmień nazwę tego wariantu...", "Rename this variant...", "Перейменувати цей варіант..."}},
    };
    TChessProblem* problem = m_document.Current();
    const bool animating = AnimationRunning();
    const bool hasVariants = problem != nullptr && !problem->m_mapVariants.empty();
    const bool hasMain = problem != nullptr && problem->m_mapVariants.count(MainVariantName(Language())) != 0;
    auto menu = std::make_unique<QMenu>(this);
    for (const auto& item : items) {
        QAction* action = menu->addAction(QString::fromUtf8(LanguageText(Language(), item.m_texts[0], item.m_texts[1],
                                                                         item.m_texts[2])));
        const uint16_t id = item.m_nId;
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        bool on = true;
        switch (id) {
        case cmd::SAVE_MAIN_VARIANT:
        case cmd::SAVE_VARIANT:
            on = !m_document.AtStart() && !animating;
            break;
        case cmd::SHOW_MAIN_VARIANT:
        case cmd::ANIMATE_MAIN_VARIANT:
            on = hasMain && !animating;
            break;
        case cmd::STOP_ANIMATION:
            on = animating;
            break;
        case cmd::RENAME_VARIANT:
            on = hasVariants && !animating && !m_document.VariantToRename(Language()).empty();
            break;
        default:
            on = hasVariants && !animating;
        }
        action->setEnabled(on);
    }
    return menu;
}

QIcon TMainWindow::MoveCellIcon(bool comment, bool branch)
{
    // The comment sign (a speech bubble) and the branch marker side by side.
    QPixmap picture(comment && branch ? 31 : comment ? 18 : 13, 15);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    if (comment) {
        painter.setPen(QPen(QColor(160, 110, 0), 1));
        painter.setBrush(QColor(255, 236, 150));
        painter.drawRoundedRect(QRectF(1.5, 1.5, 15, 9), 2, 2);
        painter.drawLine(QPointF(5, 10.5), QPointF(4, 14));
        painter.drawLine(QPointF(4, 14), QPointF(9, 10.5));
    }
    if (branch)
        painter.drawPixmap(comment ? 18 : 0, 1, BranchMarkerIcon().pixmap(13, 13));
    return QIcon(picture);
}

QPixmap TMainWindow::MainVariantMarkPixmap(int mark)
{
    // At the start a grey ring; the main variant followed a green tick; left a red cross.
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    if (mark == 0) {
        painter.setPen(QPen(QColor(150, 150, 150), 2));
        painter.drawEllipse(QRectF(3, 3, 10, 10));
    } else if (mark == 1) {
        painter.setPen(QPen(QColor(42, 171, 10), 2.5));
        painter.drawLine(QPointF(2, 8), QPointF(6, 13));
        painter.drawLine(QPointF(6, 13), QPointF(14, 3));
    } else {
        painter.setPen(QPen(QColor(250, 5, 46), 2.5));
        painter.drawLine(QPointF(3, 3), QPointF(13, 13));
        painter.drawLine(QPointF(13, 3), QPointF(3, 13));
    }
    return picture;
}

QIcon TMainWindow::BranchMarkerIcon()
{
    // A stem with a branch to the right.
    QPixmap picture(13, 13);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 90, 160), 2));
    painter.drawLine(4, 12, 4, 1);
    painter.drawLine(4, 7, 11, 2);
    return QIcon(picture);
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (m_pMovesList != nullptr && watched == m_pMovesList->viewport() && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const int marker = BranchMarkerAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (marker >= 0) {
            ReplayNextVariantAt(static_cast<size_t>(marker));
            return true;
        }
    }
    if (watched == m_pDescription && event->type() == QEvent::MouseButtonPress) {
        // A link of the description opens its web page (also while a search runs); elsewhere the strip edits.
        const int link = DescriptionLinkAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (link >= 0) {
            OpenWebAddress(m_descriptionSegments[size_t(link)].m_address);
            return true;
        }
    }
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
            // Right button: all solutions when idle, pause while a search runs (with Ctrl the selected thread).
            if (Busy())
                OnCommand((QApplication::keyboardModifiers() & Qt::ControlModifier) != 0 ? cmd::PAUSE_ONE_THREAD : cmd::PAUSE);
            else
                StartSolvingCurrent(true);
            return true;
        }
        if (mouse->button() == Qt::MiddleButton && !Busy()) {
            // The middle button: the engine plays the whole main variant.
            OnCommand(cmd::SOLVE_MAIN_VARIANT);
            return true;
        }
        if (mouse->button() == Qt::LeftButton && !Busy() && SolvingFlags().m_nMainVariantMode.load() == 2) {
            // The engine's play paused between its moves: the left 18 pixels end it, the rest goes on.
            OnCommand(mouse->position().x() <= 17 ? cmd::STOP : cmd::RESUME);
            return true;
        }
        if (mouse->button() == Qt::LeftButton && Busy() && paused) {
            // A paused search: the left 18 pixels stop it, the rest resumes it.
            OnCommand(mouse->position().x() <= 17 ? cmd::STOP : cmd::RESUME);
            return true;
        }
    }
    if (watched == m_pPeekThread && event->type() == QEvent::MouseButtonPress) {
        StepSelectedThread(static_cast<QMouseEvent*>(event)->position().y() < m_pPeekThread->height() / 2);
        return true;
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
    // A precalculated-data tool runs inside this window's event loop: it is asked to stop, and the window can be
    // closed once it has ended.
    if (m_bToolRunning) {
        m_toolCommand.store(CMD_STOP);
        event->ignore();
        return;
    }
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
    StopAllSearchesAndWait();
    SetProgressCallback(nullptr);
    event->accept();
}
