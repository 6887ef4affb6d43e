// The main window's dialog commands: heuristics before a solve, the Find dialog with F3 and Shift+F3 among the
// matches and the search for similar positions, the Options dialog, the sort indications, the save of the
// temporary register and the about window. Each dialog runs modally over the window on the user-interface thread.
#include "ui/window/main_window.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QTextDocument>
#include <QToolButton>

#include "core/problem/chess_problem.h"
#include "core/rules/chessboard_id.h"
#include "register/temporary_register_file.h"
#include "solving/solving_state.h"
#include "core/problem/ui_services.h"
#include "ui/dialogs/about_window.h"
#include "ui/dialogs/find_dialog.h"
#include "ui/dialogs/heuristics_dialog.h"
#include "ui/dialogs/options_dialog.h"
#include "ui/dialogs/small_dialogs.h"
#include "ui/models/small_dialogs.h"
#include "ui/window/main_window_shared.h"
#include "ui/window/status_panel.h"
#include "ui/window/window_solving_ui.h"

using namespace window_layout;

void TMainWindow::ChooseHeuristicsAndSolve(bool allSolutions)
{
    TChessboard* position = m_document.Displayed();
    if (m_document.Current() == nullptr || position == nullptr || Busy())
        return;
    // Not yet complete: the engine's root preparation, which would ask through the problem's heuristics callback
    // once the solve runs, is not built; the window asks here, before any solving thread exists, and the chosen
    // settings stay in the position that the solve starts from.
    THeuristicsDialog dialog(this, *position);
    if (dialog.exec() != QDialog::Accepted)
        return;
    StartSolvingCurrent(allSolutions);
}

void TMainWindow::OpenFindDialog()
{
    TFindDialog dialog(this, m_document.Collection(), m_searchResults, TProblemSearchContext{});
    if (dialog.exec() == QDialog::Accepted)
        FindMatch(TFindDirection::First);
}

bool TMainWindow::FindMatch(TFindDirection direction, bool suppressSimilarMessage)
{
    const TChessProblem* problem = m_document.Current();
    return ShowFindOutcome(FindProblem(m_searchResults, problem != nullptr ? int32_t(problem->m_nProblemId) : 0,
                                       direction, suppressSimilarMessage));
}

void TMainWindow::FindSimilar()
{
    const TChessProblem* problem = m_document.Current();
    if (problem == nullptr || m_document.Displayed() == nullptr)
        return;
    ShowFindOutcome(FindSimilarPositions(m_document.Collection(), m_document.DisplayedFen(true),
                                         int32_t(problem->m_nProblemId), m_searchResults, TProblemSearchContext{}));
}

bool TMainWindow::ShowFindOutcome(const TFindOutcome& outcome)
{
    const QString caption = Text("Informacja", "Information", "Інформація");
    if (!outcome.m_target) {
        // Nothing to go to: the status and the progress lines are cleared before the message.
        SetStatus(QString());
        m_pStatus->ClearProgress();
        for (const std::wstring& message : outcome.m_vMessages)
            ShowInformation(Wide(message), caption);
        return false;
    }
    for (const std::wstring& message : outcome.m_vMessages)
        ShowInformation(Wide(message), caption);
    const TChessProblem* problem = m_document.Current();
    if (problem != nullptr && int32_t(problem->m_nProblemId) == *outcome.m_target)
        return true; // already shown: the problem and its status text stay
    if (Busy() || !AskSaveChanges() || !m_document.GoToProblemId(uint32_t(*outcome.m_target)))
        return false;
    SetStatus(Wide(outcome.m_wsStatusText));
    return true;
}

void TMainWindow::OpenOptionsDialog()
{
    TOptionsDialog dialog(this, &m_document.Collection());
    if (dialog.exec() == QDialog::Accepted)
        ChangeThreadCount(0); // the thread button shows the count in force
}

void TMainWindow::OpenSortIndicationsDialog()
{
    TChessProblem* problem = m_document.Current();
    if (problem == nullptr || Busy())
        return;
    TSortIndicationsDialog dialog(this, *problem);
    dialog.exec();
}

// The running search leaves the move in progress at the level and goes on with the one the user types (the line
// steering of the manual engine control). A cancel, or a move whose squares are equal, posts nothing.
void TMainWindow::AnalyseEnteredMove(int16_t thread, uint16_t level)
{
    TChessProblem* problem = m_document.Current();
    if (problem == nullptr || !Busy() || Settings()->m_bEnableManualEngineControl == 0)
        return;
    TEnterMoveDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const TMove move = dialog.EnteredMove();
    if (move.from == move.to || !Busy())
        return;
    problem->PostPostponement(thread, level, 0, 0, move);
}

std::string TMainWindow::DefaultTempRegisterPath(const TChessProblem& problem)
{
    TChessboardId id;
    try {
        id.FromBoard(problem.m_pRoot->m_board);
    } catch (const std::string& error) {
        ShowInformation(QString::fromStdString(error));
        return std::string();
    }
    return TemporaryRegisterFileName(id);
}

void TMainWindow::SaveTempRegisterCommand(bool askName)
{
    TChessProblem* problem = m_document.Current();
    if (problem == nullptr || problem->m_pTemporaryRegister == nullptr)
        return;
    // The register is written while no search thread changes it: a running search must be paused or stopped.
    if (IsProblemBeingSolved(problem->m_nProblemId, false) && problem->m_byCommand.load() != CMD_PAUSE) {
        ShowInformation(Text("Trwa analiza. Zatrzymaj ją lub wstrzymaj przed zapisem danych tymczasowych",
                             "Analysis pending. Stop it or pause it before trying to save temporary data",
                             "Триває аналіз. Зупиніть або призупиніть його перед збереженням тимчасових даних"));
        return;
    }
    TSaveTempRegisterDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString path;
    if (askName) {
        path = QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral("tmpReg (*.tmpReg)"));
        if (path.isEmpty())
            return;
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".tmpReg");
    } else {
        path = QString::fromStdString(DefaultTempRegisterPath(*problem));
        if (path.isEmpty())
            return;
        QDir().mkpath(QFileInfo(path).path());
    }
    if (QFileInfo::exists(path) &&
        m_ui.m_askQuestion(Text("Plik już istnieje. Czy chcesz go zastąpić?",
                                "The file already exists. Do you want to overwrite it?",
                                "Файл уже існує. Бажаєте його перезаписати?"),
                           QStringLiteral("Question"), TQuestionButtons::YesNo, TAnswer::No) != TAnswer::Yes)
        return;
    const TSaveTempRegisterChoice& choice = SaveTempRegisterChoice();
    SaveTempRegister(problem, path.toStdString(), choice.m_bCompressed != 0, false,
                     static_cast<uint32_t>(choice.m_nMaxSizeMB));
}

void TMainWindow::ShowAboutWindow()
{
    // The window deletes itself when it closes.
    (new TAboutWindow(this))->exec();
}

bool TMainWindow::ShowDescriptionLinks(const TChessProblem* problem)
{
    m_descriptionSegments.clear();
    if (problem == nullptr || (!FindProblemDatabaseLinks(problem->m_wsDescription, m_descriptionSegments) &&
                               !FindFirstWebLink(problem->m_wsDescription, m_descriptionSegments))) {
        m_descriptionSegments.clear();
        m_pDescription->setTextFormat(Qt::PlainText);
        return false;
    }
    // The anchors carry the segment's number, never the address: the address is opened from the segment.
    QString html;
    for (size_t i = 0; i < m_descriptionSegments.size(); ++i) {
        const QString text = Wide(m_descriptionSegments[i].m_text).toHtmlEscaped();
        html += m_descriptionSegments[i].IsLink()
                    ? QStringLiteral("<a href=\"%1\" style=\"color:#0000ff; text-decoration:underline\">%2</a>").arg(i).arg(text)
                    : text;
    }
    m_pDescription->setTextFormat(Qt::RichText);
    m_pDescription->setText(QStringLiteral("<span style=\"white-space:pre\">") + html + QStringLiteral("</span>"));
    return true;
}

int TMainWindow::DescriptionLinkAt(const QPoint& point) const
{
    if (m_descriptionSegments.empty())
        return -1;
    // The strip's text laid out as the label lays it out, centred both ways.
    QTextDocument document;
    document.setDefaultFont(m_pDescription->font());
    document.setHtml(m_pDescription->text());
    const QSizeF size = document.size();
    const QPointF origin((m_pDescription->width() - size.width()) / 2, (m_pDescription->height() - size.height()) / 2);
    bool number = false;
    const int index = document.documentLayout()->anchorAt(QPointF(point) - origin).toInt(&number);
    return number && index >= 0 && size_t(index) < m_descriptionSegments.size() &&
                   m_descriptionSegments[size_t(index)].IsLink()
               ? index
               : -1;
}
