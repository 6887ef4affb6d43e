#include "ui/window/window_solving_ui.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <unistd.h>

#include "core/problem/chess_problem.h"
#include "core/problem/heuristic_names.h"
#include "core/rules/chessboard.h"
#include "core/rules/move_text.h"
#include "core/rules/search_context.h"
#include "core/texts/text_utils.h"
#include "platform/system.h"
#include "precalc/data_tools.h"
#include "precalc/global_register.h"
#include "core/texts/play_move_texts.h"
#include "register/temporary_register.h"
#include "search/progress_texts.h"
#include "solving/progress_reports.h"
#include "solving/solving_state.h"

namespace {

std::atomic<TWindowSolvingUi*> g_instance{nullptr};

// The progress panel is refreshed at most this often.
constexpr uint64_t PROGRESS_INTERVAL_MS = 250;

QString FromWide(const std::wstring& text) { return QString::fromStdWString(text); }

} // namespace

namespace {

// The messages and questions of the precalculated data (loading, packed-copy offers, generation errors) as the
// window's boxes, on the user-interface thread; without a window they go to the standard error, and questions
// are declined. While the survey verifies a type unattended, its messages go to the program log and its
// questions are declined unasked.
void ShowPrecalcMessageInWindow(const std::string& caption, const std::string& text)
{
    TWindowSolvingUi* ui = TWindowSolvingUi::Instance();
    if (ui != nullptr && IsVerificationUnattended())
        ui->WriteProgramLog(caption + ": " + text);
    else if (ui != nullptr)
        ui->ShowMessage(QString::fromStdString(text).toStdWString(), QString::fromStdString(caption).toStdWString(),
                        TMessageIcon::Information);
    else
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

bool AskPrecalcQuestionInWindow(const std::string& text)
{
    TWindowSolvingUi* ui = TWindowSolvingUi::Instance();
    return ui != nullptr && !IsVerificationUnattended() && ui->AskQuestion(QString::fromStdString(text).toStdWString(), L"Question",
                                            TQuestionButtons::YesNo, TAnswer::No) == TAnswer::Yes;
}

} // namespace

TWindowSolvingUi::TWindowSolvingUi(QObject* parent) : QObject(parent)
{
    g_instance.store(this);
    SetPrecalcMessageSink(&ShowPrecalcMessageInWindow);
    SetPrecalcQuestionSink(&AskPrecalcQuestionInWindow);
    m_showMessage = [](const QString& text, const QString& caption, TMessageIcon) {
        std::fprintf(stderr, "%s: %s\n", caption.toUtf8().constData(), text.toUtf8().constData());
    };
    m_askQuestion = [](const QString&, const QString&, TQuestionButtons, TAnswer answer) { return answer; };
}

TWindowSolvingUi::~TWindowSolvingUi()
{
    TWindowSolvingUi* self = this;
    g_instance.compare_exchange_strong(self, nullptr);
}

TWindowSolvingUi* TWindowSolvingUi::Instance() { return g_instance.load(); }

void TWindowSolvingUi::RunOnUiThread(const std::function<void()>& call)
{
    if (QThread::currentThread() == thread())
        call();
    else
        QMetaObject::invokeMethod(this, call, Qt::BlockingQueuedConnection);
}

void TWindowSolvingUi::Announce(std::atomic<bool>& pending, void (TWindowSolvingUi::*signal)())
{
    // One queued announcement at a time: a burst of calls from the search threads costs one refresh.
    if (pending.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this, &pending, signal] {
            pending.store(false);
            Q_EMIT(this->*signal)();
        },
        Qt::QueuedConnection);
}

void TWindowSolvingUi::ShowMessage(const std::wstring& text, const std::wstring& caption, TMessageIcon icon)
{
    const QString qtext = FromWide(text), qcaption = FromWide(caption);
    RunOnUiThread([&] { m_showMessage(qtext, qcaption, icon); });
}

TAnswer TWindowSolvingUi::AskQuestion(const std::wstring& text, const std::wstring& caption, TQuestionButtons buttons,
                                      TAnswer defaultAnswer)
{
    TAnswer answer = defaultAnswer;
    const QString qtext = FromWide(text), qcaption = FromWide(caption);
    RunOnUiThread([&] { answer = m_askQuestion(qtext, qcaption, buttons, defaultAnswer); });
    return answer;
}

void TWindowSolvingUi::PaintStatusPanel() { Announce(m_bProgressPending, &TWindowSolvingUi::progressChanged); }
void TWindowSolvingUi::RepaintMainWindow() { Announce(m_bStatePending, &TWindowSolvingUi::stateChanged); }
void TWindowSolvingUi::RepaintBoard() { Announce(m_bBoardPending, &TWindowSolvingUi::boardChanged); }
void TWindowSolvingUi::UpdateMenusAndTools() { Announce(m_bStatePending, &TWindowSolvingUi::stateChanged); }

void TWindowSolvingUi::ShowOnBoard(TChessProblem* problem, TChessboard* position)
{
    if (problem == nullptr || position == nullptr)
        return;
    TBoardCopy copy;
    copy.m_nProblemId = problem->m_nProblemId;
    std::memcpy(copy.m_board.data(), position->m_board, 64);
    for (const TChessboard* p = position; p != nullptr && p != problem->m_pRoot && p->m_pParent != nullptr;
         p = p->m_pParent)
        copy.m_moves.push_back(p->LastMoveToText().m_text);
    std::reverse(copy.m_moves.begin(), copy.m_moves.end());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        copy.m_nSerial = m_boardCopy.m_nSerial + 1;
        m_boardCopy = std::move(copy);
    }
    Announce(m_bBoardPending, &TWindowSolvingUi::boardChanged);
}

void TWindowSolvingUi::UpdateBusyIcon(int state)
{
    QMetaObject::invokeMethod(this, [this, state] { Q_EMIT busyIconChanged(state); }, Qt::QueuedConnection);
}

void TWindowSolvingUi::SetElapsedTimer(unsigned, bool) { Announce(m_bStatePending, &TWindowSolvingUi::stateChanged); }

unsigned TWindowSolvingUi::AnimationPauseMs(bool regression)
{
    return regression ? std::min(100u, m_nAnimationPauseMs.load()) : m_nAnimationPauseMs.load();
}

void TWindowSolvingUi::WriteProgramLog(const std::string& line)
{
    if (m_logPath.empty())
        return;
    // One line at a time: several solving threads write the log.
    std::lock_guard<std::mutex> lock(m_logMutex);
    std::FILE* file = std::fopen(m_logPath.c_str(), "a");
    if (file == nullptr)
        return;
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::fprintf(file, "%s, %d: %s\n", stamp, static_cast<int>(getpid()), line.c_str());
    std::fclose(file);
}

TWindowSolvingUi::TBoardCopy TWindowSolvingUi::BoardCopy() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_boardCopy;
}

TProgressSnapshot TWindowSolvingUi::Progress() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_progress;
}

void TWindowSolvingUi::ClearProgress()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_progress = TProgressSnapshot();
}

int16_t NumberReportingThread(std::map<const void*, int16_t>& numbers, const void* key, int levels, int contextThreads,
                              int threadId, int cap)
{
    // c: the threads of the levels above the deepest one.
    const int n = contextThreads;
    const int m = cap > 1 && cap < n ? cap : n;
    int c = n;
    for (int level = 3; level <= levels; ++level)
        c *= std::min(m, 64) + 1;
    const int16_t deep = threadId >= c ? static_cast<int16_t>(threadId - c + 1) : 0;
    int16_t& number = numbers[key];
    if (levels >= 2)
        number = deep;
    else if (number == 0)
        number = static_cast<int16_t>(numbers.size());
    return number;
}

void TWindowSolvingUi::OnSearchProgress(TChessboard* position, const void* lineKey)
{
    static TProgressThrottle throttle(PROGRESS_INTERVAL_MS);
    TWindowSolvingUi* ui = Instance();
    if (ui == nullptr)
        return;
    if (position == nullptr) {
        // A search ended: its key leaves the numbering.
        std::lock_guard<std::mutex> lock(ui->m_mutex);
        ui->m_threadNumbers.erase(lineKey);
        return;
    }
    const TChessProblem* problem = position->m_pProblem;
    if (problem == nullptr)
        return;
    // Only the problem shown in the window is reported.
    const TChessProblem* current = GetCurrentProblem();
    if (current != nullptr && current->m_nProblemId != problem->m_nProblemId)
        return;
    // The reporting search's number (not for the root), and with a thread selected only its reports.
    TSolvingFlags& flags = SolvingFlags();
    int16_t number = 0;
    if (position->m_wPliesLeft != position->m_wPliesAtRoot && position->m_pSearchContext != nullptr) {
        const TSearchState& state = position->m_pSearchContext->m_state;
        const int cap = problem->m_nThreads > 1 ? static_cast<int>(problem->GetRootThreadCap()) : 0;
        std::lock_guard<std::mutex> lock(ui->m_mutex);
        if (ui->m_nNumberedProblemId != problem->m_nProblemId) {
            ui->m_threadNumbers.clear();
            ui->m_nNumberedProblemId = problem->m_nProblemId;
        }
        number = NumberReportingThread(ui->m_threadNumbers, lineKey != nullptr ? lineKey : &state, problem->m_nLevels,
                                       state.m_byThreadCount, state.m_shThreadId, cap);
    }
    const int32_t selected = flags.m_nSelectedThread.load();
    if (selected != -1) {
        if (number != selected)
            return;
        if (position->m_pSearchContext != nullptr)
            ui->m_shSelectedThreadId.store(position->m_pSearchContext->m_state.m_shThreadId);
    }
    if (!throttle.Due(TickCount64()))
        return;
    TProgressSnapshot snapshot;
    snapshot.m_shThreadNumber = number;
    if (position->m_pSearchContext != nullptr)
        snapshot.m_heuristicNames = HeuristicNameItems(
            GetDisplayedHeuristicsMask(*position), GatherHeuristicOptionValues(*position),
            position->m_pSearchContext->m_state.m_byFFMWithOtherHeuristics,
            problem->m_AnalysedPosition.m_bFFMInitialEdgePass != 0, problem->m_AnalysedPosition.m_bRunFFMCycleTwice != 0,
            position->m_pSearchContext->m_state.m_byCaptureKnightVariant);
    snapshot.m_bValid = true;
    snapshot.m_nProblemId = problem->m_nProblemId;
    snapshot.m_solutions = GetSolutionsFoundSoFarText(problem->m_nProblemId);
    snapshot.m_nPass = position->m_bySolveKind;
    snapshot.m_dwHeuristics = GetDisplayedHeuristicsMask(*position);
    snapshot.m_nRegisterItems = problem->m_pTemporaryRegister != nullptr ? problem->m_pTemporaryRegister->GetCount() : 0;
    snapshot.m_dPercent = static_cast<double>(problem->m_fProgressPercent.load());
    snapshot.m_nNodes = problem->m_nNodeCount.load();
    CollectAnalysedLine(*position);
    for (const TAnalysedLineEntry& entry : GetAnalysedLine()) {
        TProgressMove move;
        move.m_text = entry.m_text;
        move.m_wRemaining = entry.m_wNumber;
        move.m_wPlayed = entry.m_wDepth;
        move.m_shThreadId = entry.m_shThreadId;
        std::memcpy(move.m_board.data(), entry.m_board, 64);
        snapshot.m_line.push_back(std::move(move));
    }
    {
        std::lock_guard<std::mutex> lock(ui->m_mutex);
        ui->m_progress = std::move(snapshot);
    }
    ui->Announce(ui->m_bProgressPending, &TWindowSolvingUi::progressChanged);
}

void TWindowSolvingUi::OnSolvePassStarting(TChessProblem*, uint8_t) { SetProgressCallback(&OnSearchProgress); }
