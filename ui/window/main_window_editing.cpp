// The main window's editing commands: the header's selector and name editor, variants, tags and comments, the
// FEN search in another file, problem files, the board's clicks and the clipboard.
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
#include "ui/window/main_window_shared.h"
#include "ui/window/window_solving_ui.h"


using namespace window_layout;

// ---- Header ----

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
    if (command >= 255 && command <= 259) {
        // The steering of the analysis at the line's move: its thread, at the level of the position it left.
        TChessProblem* solving = m_document.Current();
        if (Settings()->m_bEnableManualEngineControl == 0 || !IsProblemBeingSolved(solving->m_nProblemId, false))
            return;
        const uint16_t level = move.m_wRemaining;
        if (command == 259) {
            AnalyseEnteredMove(move.m_shThreadId, level);
        } else {
            const uint8_t reorder = command == 256 ? 1 : command == 257 ? 2 : 0;
            solving->PostPostponement(move.m_shThreadId, level, reorder, command == 258 ? 5 : 1, TMove{});
        }
        m_ui.ClearProgress();
        m_pStatus->ClearProgress();
        m_pStatus->SetStatusText(QString());
        return;
    }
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

bool TMainWindow::OpenFile(const QString& path, bool createIfMissing)
{
    if (Busy()) {
        ShowInformation(Text("Trwa analiza.", "Analysis is pending.", "Триває аналіз."));
        return false;
    }
    SetStatus(Text("Otwieranie pliku...", "Opening file...", "Відкриття файлу..."));
    try {
        m_document.OpenFile(path.toStdWString(), createIfMissing);
    } catch (const std::wstring& error) {
        SetStatus(QString());
        m_ui.m_showMessage(Wide(error), QStringLiteral("An error occurred"), TMessageIcon::Warning);
        return false;
    }
    m_searchResults.Reset(); // the matches were ids of the collection read before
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
    // The file named, else the default file of the start-up directory (written with a sample problem when it is
    // missing); the two kings when neither can be read.
    const bool named = !path.isEmpty();
    const QString file = named ? path : QDir::current().filePath(QStringLiteral("myChessProblems.cp"));
    if (!OpenFile(file, !named)) {
        m_document.MakeStartCollection();
        WatchFile();
        Refresh();
    }
}

void TMainWindow::SaveFile(bool askName)
{
    // Another problem with the same start position: saved only when the user wants it anyway.
    const std::wstring same = m_document.Current() != nullptr && !Busy()
                                  ? FindSamePositionText(m_document.Collection(), m_document.CurrentId())
                                  : std::wstring();
    if (!same.empty() &&
        m_ui.m_askQuestion(Text("Ta sama pozycja jest już w tym pliku jako problem:\n",
                                "The same position already exists in this file as the following problem:\n",
                                "Така сама позиція вже є в цьому файлі як задача:\n") +
                               Wide(same) +
                               Text("\n\nCzy mimo to zapisać zmiany?", "\n\nDo you want to save changes anyway?",
                                    "\n\nВсе одно зберегти зміни?"),
                           QStringLiteral("Question"), TQuestionButtons::YesNo, TAnswer::Yes) != TAnswer::Yes)
        return;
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
    // The problems may go away: the searches end first.
    StopAllSearchesAndWait();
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

bool TMainWindow::OpenUrl(const QString& address, bool localFile)
{
    // Web pages (and, for the program's own files, local files) only, through the desktop's handler: never a
    // shell, never a program named by the text.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool allowed = scheme == "http" || scheme == "https" || (localFile && scheme == "file");
    return url.isValid() && allowed && QDesktopServices::openUrl(url);
}

// ---- Board ----

void TMainWindow::OnSquareReleased(int square, int picked, int promotion)
{
    // While a tool runs the board may show a position of its own, no problem's.
    if (Busy() || m_bToolRunning || (picked > 63 && !m_document.PositionSettingMode()))
        return;
    if (m_document.PositionSettingMode() && (picked > 63 || picked == square)) {
        // A click on a square: an empty one takes the palette figure, an occupied one gives its piece to the
        // palette (the board does not change).
        TChessProblem* problem = m_document.Current();
        if (square > 63)
            return;
        const uint8_t code = problem->m_pRoot->m_board[square];
        if (code == 0 && m_pPalette->Figure() != 0) {
            m_document.SetStartSquare(static_cast<uint8_t>(square), m_pPalette->Figure());
            ShowPrecalcInfoForDisplayed();
        } else if (code != 0 && m_pPalette->Figure() == 0) {
            m_pPalette->SetFigure(code);
        }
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
        ShowPrecalcInfoForDisplayed();
        Refresh();
        return;
    }
    if (square > 63 || square == picked)
        return;
    std::wstring status;
    const TBoardMoveResult result = m_document.MakeBoardMove(static_cast<uint8_t>(picked), static_cast<uint8_t>(square),
                                                            static_cast<uint8_t>(promotion), &status);
    ReportBoardMove(result, status);
}

void TMainWindow::MakeDetailsMove(const TMove& move)
{
    if (Busy() || AnimationRunning())
        return;
    std::wstring status;
    ReportBoardMove(m_document.MakeBoardMove(move.from, move.to, move.PromotionKind(), &status, true), status);
}

void TMainWindow::ReportBoardMove(TBoardMoveResult result, const std::wstring& status)
{
    if (result == TBoardMoveResult::RefusedByBlack) {
        ShowInformation(Text("Program odmawia wykonania tego ruchu.\nUniemożliwia on zamatowanie czarnego króla...",
                             "Engine refuses to make this move.\nIt makes mating black king impossible...",
                             "Рушій відмовляється робити цей хід.\nВін унеможливлює мат чорному королю..."));
        return;
    }
    if (result != TBoardMoveResult::Illegal) {
        SetStatus(Wide(status));
        if (status.empty())
            ShowPrecalcInfoForDisplayed();
    }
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
    ShowPrecalcInfoForDisplayed();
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
        ShowPrecalcInfoForDisplayed();
        if (!note.empty())
            ShowInformation(Wide(note));
    } catch (const std::wstring& error) {
        SetStatus(QString());
        m_ui.m_showMessage(Text("Operacja nie powiodła się:\n", "Operation failed:\n", "Операція не вдалася:\n") + Wide(error),
                           QStringLiteral("Information"), TMessageIcon::Warning);
    }
    Refresh();
}

