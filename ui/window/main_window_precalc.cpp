// The window's tools on the precalculated data: generation and verification of the displayed problem's type on
// worker threads (progress through queued calls, questions answered on this thread), the survey of missing types,
// the memory report, the stored value of the displayed position, and browsing the positions of its type.
#include "ui/window/main_window.h"

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "core/problem/chess_problem.h"
#include "core/rules/move.h"
#include "platform/system.h"
#include "precalc/browsing.h"
#include "precalc/data_tools.h"
#include "precalc/fixed_piece_generation.h"
#include "precalc/fixed_piece_type.h"
#include "precalc/generation.h"
#include "precalc/global_register.h"
#include "precalc/position_type.h"
#include "precalc/register_collection.h"
#include "precalc/verification.h"
#include "solving/solving_state.h"
#include "ui/window/command_ids.h"
#include "ui/window/main_window_shared.h"
#include "ui/window/status_panel.h"
#include "ui/window/window_solving_ui.h"

using namespace window_layout;

namespace {

// The longest-mate browsing lives for the process; the type text names the register its set belongs to.
struct TMaxMateBrowsing {
    TMaxMateBrowser m_browser;
    std::string m_sTypeText;
};

TMaxMateBrowsing& MaxMateBrowsing()
{
    static TMaxMateBrowsing browsing;
    return browsing;
}

int ToolThreadCount()
{
    const uint32_t perLevel = SolvingFlags().m_nThreadsPerLevel.load();
    const uint32_t threads = perLevel != 0 ? perLevel : std::max(1u, std::thread::hardware_concurrency());
    return static_cast<int>(std::clamp<uint32_t>(threads, 1, 64));
}

int AskFromWorker(TWindowSolvingUi& ui, const std::string& caption, const std::string& text)
{
    const TAnswer answer = ui.AskQuestion(QString::fromStdString(text).toStdWString(),
                                          QString::fromStdString(caption).toStdWString(), TQuestionButtons::YesNoCancel,
                                          TAnswer::Yes);
    return answer == TAnswer::Yes ? 1 : answer == TAnswer::No ? 0 : -1;
}

} // namespace

bool TMainWindow::RunPrecalcTool(const std::function<void()>& work)
{
    if (m_bToolRunning || Busy()) {
        ShowInformation(Text("Rozwiązywanie jest w toku.", "Solving is pending.", "Розв'язування триває."));
        return false;
    }
    m_bToolRunning = true;
    m_toolCommand.store(CMD_RUN);
    UpdateBusyIcon(1);
    UpdateMenusAndTools();
    // The elapsed time of the run, counted for the current problem.
    m_elapsedSeconds[m_document.CurrentId()] = 0;
    m_pElapsed->setText(QString());
    m_pElapsed->show();
    m_pElapsedTimer->start();
    {
        // The work runs on a thread of its own while this thread serves events: the progress arrives as queued
        // calls, the questions of the work are answered here, and Stop, Pause and Resume reach the command byte.
        QEventLoop loop;
        std::thread worker([&work, &loop] {
            try {
                work();
            } catch (const std::exception& error) {
                ShowPrecalcMessage("Error", error.what());
            } catch (...) {
                ShowPrecalcMessage("Error", "Unknown error");
            }
            QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
        });
        loop.exec();
        worker.join();
    }
    m_bToolRunning = false;
    m_pElapsedTimer->stop();
    UpdateBusyIcon(0);
    Refresh();
    return true;
}

void TMainWindow::PostToolStatus(const std::string& text)
{
    QPointer<TMainWindow> window(this);
    QMetaObject::invokeMethod(
        this,
        [window, status = QString::fromStdString(text)] {
            if (window != nullptr)
                window->SetStatus(status);
        },
        Qt::QueuedConnection);
}

void TMainWindow::GeneratePrecalcCommand()
{
    TChessProblem* problem = m_document.Current();
    if (problem == nullptr)
        return;
    TChessboard start = *problem->m_pRoot;
    int promotionPawns = 0;
    for (int file = 0; file < 8; ++file)
        promotionPawns += (start.m_board[Square(file, 7)] == WP) + (start.m_board[Square(file, 0)] == BP);
    if (promotionPawns > 1) {
        ShowInformation(Text("Obsługiwane są tylko pozycje z najwyżej jednym pionem na polu przemiany",
                             "Only positions with maximum one pawn on promotion square are supported",
                             "Підтримуються лише позиції з не більше ніж одним пішаком на полі перетворення"));
        return;
    }
    if (promotionPawns == 1) {
        SkipPrecalcGeneration(*problem->m_pRoot);
        SetStatus(QStringLiteral("Failure"));
        Refresh();
        return;
    }
    TSquareList64 fixed{}, capturable{};
    const uint64_t key = GetRegisterKey(start, fixed, capturable);
    if (key == 0) {
        ShowInformation(Text("Obsługiwane są tylko pozycje od 3 do 6 bierek (oraz pozycje zgodne z SH_SINGLEQUEENMATE)",
                             "Only positions with from 3 up to 6 pieces are handled (and positions consistent with SH_SINGLEQUEENMATE)",
                             "Обробляються лише позиції від 3 до 6 фігур (та позиції, сумісні з SH_SINGLEQUEENMATE)"));
        return;
    }
    const bool fixedPieces = (key & 1) != 0;
    const std::string typeText = fixedPieces ? GetFixedPieceTypeText(start, fixed, false) : GetPosTypeText(start);
    uint8_t result = GENERATION_FAILED;
    const int threads = ToolThreadCount();
    TWindowSolvingUi& ui = m_ui;
    const bool ran = RunPrecalcTool([&, this] {
        const auto ask = [&ui](const std::string& caption, const std::string& text) {
            return AskFromWorker(ui, caption, text);
        };
        TGlobalRegister reg(typeText);
        std::error_code ignored;
        std::filesystem::create_directories(
            std::filesystem::path(reg.GetFileName(PRECALC_RAW, false, false)).parent_path(), ignored);
        if (fixedPieces) {
            TFixedPieceGenerationOptions options;
            options.m_nThreads = threads;
            options.m_pCommand = &m_toolCommand;
            options.m_fnAsk = ask;
            options.m_fnProgress = [this](int level, double percent) {
                PostToolStatus(FormatGenerationProgress(level, percent, false, -1));
            };
            result = GenerateFixedPiecePrecalcData(reg, capturable, options);
        } else {
            TGenerationOptions options;
            options.m_nThreads = threads;
            options.m_pCommand = &m_toolCommand;
            options.m_fnAsk = ask;
            options.m_fnProgress = [this](int n, double percent, bool black, int lowerBound) {
                PostToolStatus(FormatGenerationProgress(n, percent, black, lowerBound));
            };
            result = GeneratePrecalcData(typeText, options);
        }
    });
    if (!ran)
        return;
    // The queued progress texts of the run come before the outcome.
    QCoreApplication::sendPostedEvents(this);
    if (result == GENERATION_COMPLETE) {
        ShowInformation(Text("Sukces", "Success", "Успіх"));
        SetStatus(QString());
    } else {
        SetStatus(result == GENERATION_FAILED ? QStringLiteral("Failure") : QStringLiteral("Cancelled"));
    }
    Refresh();
}

bool TMainWindow::VerifyOffUiThread(const std::string& typeText, bool partial, TVerificationResult& result)
{
    const int threads = ToolThreadCount();
    return RunPrecalcTool([&, this] {
        TVerificationOptions options;
        options.m_nThreads = threads;
        options.m_pCommand = &m_toolCommand;
        options.m_bPartial = partial;
        options.m_fnStatus = [this](const std::string& text) { PostToolStatus(text); };
        result = VerifyPrecalcData(typeText, options);
    });
}

void TMainWindow::VerifyPrecalcCommand(bool partial)
{
    TChessProblem* problem = m_document.Current();
    if (problem == nullptr)
        return;
    TVerificationResult result;
    if (!VerifyOffUiThread(GetPosTypeText(*problem->m_pRoot), partial, result))
        return;
    QCoreApplication::sendPostedEvents(this);
    SetStatus(QString::fromStdString(result.m_sStatus));
    Refresh();
}

void TMainWindow::SurveyCommand(bool fromDisplayedType)
{
    bool verify = true;
    std::string startType;
    if (fromDisplayedType) {
        TChessboard* displayed = m_document.Displayed();
        if (displayed == nullptr)
            return;
        TChessboard copy = *displayed;
        startType = GetSurveyStartType(copy);
    } else {
        verify = m_ui.AskQuestion(Text("Czy sprawdzić poprawność danych?\n\n(znacznie spowolni to działanie - w razie wykrycia błędów zostaną utworzone pliki z ich opisem)",
                                       "Should correctness of data be verified?\n\n(it would slow down significantly - in case of error detection, error logs will be created)",
                                       "Чи перевіряти правильність даних?\n\n(це значно сповільнить роботу - у разі виявлення помилок буде створено журнали помилок)")
                                      .toStdWString(),
                                  L"Question", TQuestionButtons::YesNo, TAnswer::No) == TAnswer::Yes;
    }
    TSurveyCallbacks callbacks;
    callbacks.m_fnReport = [this](const std::string& text, bool question) {
        if (!question) {
            ShowInformation(QString::fromStdString(text));
            return false;
        }
        return m_ui.AskQuestion(QString::fromStdString(text).toStdWString(), L"Information", TQuestionButtons::YesNo,
                                TAnswer::No) == TAnswer::Yes;
    };
    callbacks.m_fnLog = [this](const std::string& line) { m_ui.WriteProgramLog(line); };
    // The board shows a position of the type being verified, a copy of the displayed one with the type's men; the
    // user's position comes back when the verification has ended.
    TChessboard scratch(false);
    TChessboard* shown = nullptr;
    callbacks.m_fnShowType = [this, &scratch, &shown](const std::string& typeText, bool start) {
        if (start) {
            shown = m_document.Displayed();
            if (shown == nullptr)
                return;
            scratch = *shown;
            if (BuildSurveyPosition(typeText, scratch))
                m_document.SetDisplayed(&scratch);
        } else if (shown != nullptr) {
            m_document.SetDisplayed(shown);
            shown = nullptr;
        }
        Refresh();
    };
    callbacks.m_fnVerify = [this](const std::string& typeText) -> int64_t {
        TVerificationResult result;
        m_bToolRunning = false; // each verification is a run of its own within the survey
        const bool ran = VerifyOffUiThread(typeText, false, result);
        m_bToolRunning = true;
        if (!ran || result.m_bCancelled)
            return -1;
        return static_cast<int64_t>(result.m_nFaults);
    };
    m_bToolRunning = true;
    SurveyPrecalculatedData(verify, startType, callbacks);
    m_bToolRunning = false;
    GlobalRegisters().UnloadGlobalRegisters(true);
    Refresh();
}

void TMainWindow::ShowGlobalRegisterMemoryStatus()
{
    ShowInformation(QString::fromStdString(FormatGlobalRegisterMemoryStatus(TickCount64())));
}

void TMainWindow::ShowPrecalcInfoForDisplayed()
{
    TChessboard* displayed = m_document.Displayed();
    if (displayed == nullptr || Busy())
        return;
    // Loading a register may take a while: the panel says so meanwhile.
    m_pStatus->ClearProgress();
    m_pStatus->SetStatusText(QStringLiteral("Odczyt danych prekalkulowanych dla tego typu pozycji..."));
    m_pStatus->repaint();
    std::string text;
    try {
        text = FormatPrecalcInfoForPosition(*displayed);
    } catch (...) {
        // A failed lookup: the counts alone.
        int white = 0, black = 0;
        for (uint8_t code : displayed->m_board) {
            white += (code & WHITE) != 0;
            black += (code & BLACK) != 0;
        }
        text = std::to_string(white) + "+" + std::to_string(black);
    }
    SetStatus(QString::fromStdString(text));
}

// ---- Browsing the positions of the displayed position's type ----

TGlobalRegister* TMainWindow::RegisterForBrowsing(bool whiteOnly, bool shortTexts)
{
    TChessboard* displayed = m_document.Displayed();
    if (displayed == nullptr)
        return nullptr;
    if (whiteOnly && !displayed->IsWhiteToMove()) {
        ShowInformation(shortTexts ? Text("Brak informacji o pozycjach przed ruchem czarnych",
                                          "No info about positions before Black's move",
                                          "Немає інформації про позиції перед ходом чорних")
                                   : Text("Brak informacji o pozycjach przed ruchem czarnych",
                                          "No information about positions before Black's move",
                                          "Немає інформації про позиції перед ходом чорних"));
        return nullptr;
    }
    TGlobalRegister* reg = GlobalRegisters().GetGlobalRegister(*displayed);
    if (reg == nullptr)
        ShowInformation(shortTexts ? Text("Brak informacji o pozycjach tego typu", "No info on positions of this type",
                                          "Немає інформації про позиції цього типу")
                                   : Text("Brak informacji o pozycjach tego typu",
                                          "No information about positions of this type",
                                          "Немає інформації про позиції цього типу"));
    return reg;
}

void TMainWindow::ShowPositionOfIndex(const TChessboard& position)
{
    // The position of the index becomes the problem's start position (one edit step); the moves made are taken
    // back first, since a position inside the line would no longer follow from its parent.
    m_document.TakeBackAllMoves();
    m_document.SetStartBoard(position.m_board);
}

void TMainWindow::StepPositionOfTypeCommand(int step)
{
    TGlobalRegister* reg = RegisterForBrowsing(true, true);
    if (reg == nullptr)
        return;
    TGlobalRegisterHandle handle(reg);
    TChessboard* displayed = m_document.Displayed();
    TChessboard trial = *displayed;
    uint64_t found = 0;
    if (StepPositionOfType(*reg, reg->PositionToIndex(*displayed), step, trial, found))
        ShowPositionOfIndex(trial);
    Refresh();
}

void TMainWindow::ShowPositionIndexInfoCommand()
{
    TGlobalRegister* reg = RegisterForBrowsing(true, false);
    if (reg == nullptr)
        return;
    TGlobalRegisterHandle handle(reg);
    const TChessboard* displayed = m_document.Displayed();
    const uint64_t index = reg->PositionToIndex(*displayed);
    const uint16_t plies = index < reg->GetIndexCount() ? reg->ReadPlies(index) : PRECALC_UNKNOWN;
    SetStatus(QString::fromStdString(FormatPositionIndexInfo(plies, index)));
}

void TMainWindow::GoToPositionIndexCommand(const QString& text)
{
    uint64_t index = 0;
    if (!ParsePositionIndex(text.toStdString(), index)) {
        ShowInformation(Text("Oczekiwano liczby całkowitej", EXPECTED_INTEGER_MESSAGE, "Очікувалося ціле число"));
        return;
    }
    TGlobalRegister* reg = RegisterForBrowsing(false, false);
    if (reg == nullptr)
        return;
    TGlobalRegisterHandle handle(reg);
    if (index >= reg->GetIndexCount()) {
        ShowInformation(Text("Oczekiwano liczby całkowitej", EXPECTED_INTEGER_MESSAGE, "Очікувалося ціле число"));
        return;
    }
    // The index is shown even when it is no legal position.
    TChessboard trial = *m_document.Displayed();
    reg->GeneratorIndexToPosition(index, trial);
    ShowPositionOfIndex(trial);
    Refresh();
}

void TMainWindow::BrowseMaxMatePositionsCommand(bool backward)
{
    if (!m_document.AtStart()) {
        ShowInformation(Text("Ta funkcja jest dostępna tylko w pozycji początkowej zadania.",
                             "This functionality is available only at the starting position of a problem.",
                             "Ця функція доступна лише в початковій позиції задачі."));
        return;
    }
    TGlobalRegister* reg = RegisterForBrowsing(false, false);
    if (reg == nullptr)
        return;
    TGlobalRegisterHandle handle(reg);
    TMaxMateBrowsing& browsing = MaxMateBrowsing();
    TMaxMateBrowser& browser = browsing.m_browser;
    const bool sameSet = browser.Count() != 0 && browsing.m_sTypeText == reg->GetTypeText();
    // The browser's ordinal is its place in the set: the index shown next is at the ordinal.
    bool reset = false;
    if (sameSet) {
        if (backward && browser.Ordinal() <= 1)
            return;
        if (!backward && static_cast<size_t>(browser.Ordinal()) >= browser.Count()) {
            if (m_ui.AskQuestion(L"Nie ma więcej takich pozycji. Czy zacząć poszukiwanie od początku?", L"Question",
                                 TQuestionButtons::YesNo, TAnswer::No) != TAnswer::Yes)
                return;
            reset = true;
        }
    } else if (backward) {
        return;
    } else {
        reset = true;
    }
    if (reset) {
        browser.Reset();
        browsing.m_sTypeText = reg->GetTypeText();
    }
    TChessboard trial = *m_document.Displayed();
    const uint16_t value = backward ? browser.StepMaxMatePositionBack(*reg, trial) : browser.StepMaxMatePosition(*reg, trial);
    if (backward && (value & 0x8000) != 0)
        return;
    ShowPositionOfIndex(trial);
    SetStatus(QString::fromStdString(browser.StatusText(value)));
    Refresh();
}

bool TMainWindow::OnPrecalcCommand(uint16_t command)
{
    switch (command) {
    case cmd::PRECALCULATE:
        GeneratePrecalcCommand();
        return true;
    case cmd::VERIFY_PRECALC:
    case cmd::VERIFY_PARTIAL_PRECALC:
        VerifyPrecalcCommand(command == cmd::VERIFY_PARTIAL_PRECALC);
        return true;
    case cmd::VERIFY_PRECALC_FILES:
    case cmd::VERIFY_PRECALC_RESUME:
        SurveyCommand(command == cmd::VERIFY_PRECALC_RESUME);
        return true;
    case cmd::GLOBAL_REGISTER_STATUS:
        ShowGlobalRegisterMemoryStatus();
        return true;
    case cmd::NEXT_OF_TYPE:
    case cmd::PREVIOUS_OF_TYPE:
        StepPositionOfTypeCommand(command == cmd::NEXT_OF_TYPE ? 1 : -1);
        ShowPositionIndexInfoCommand();
        return true;
    case cmd::POSITION_INFO:
        ShowPositionIndexInfoCommand();
        return true;
    case cmd::PASTE_BY_INDEX:
        GoToPositionIndexCommand(QApplication::clipboard()->text());
        return true;
    case cmd::MAX_MATE_NEXT:
    case cmd::MAX_MATE_PREVIOUS:
        BrowseMaxMatePositionsCommand(command == cmd::MAX_MATE_PREVIOUS);
        return true;
    default:
        return false;
    }
}

bool TMainWindow::OnToolControlCommand(uint16_t command)
{
    if (!m_bToolRunning)
        return false;
    // While a tool runs only its own control and the harmless commands get through.
    switch (command) {
    case cmd::STOP:
        if (m_toolCommand.exchange(CMD_STOP) == CMD_PAUSE)
            UpdateBusyIcon(2);
        break;
    case cmd::PAUSE:
    case cmd::PAUSE_ONE_THREAD: {
        uint8_t running = CMD_RUN;
        if (m_toolCommand.compare_exchange_strong(running, CMD_PAUSE))
            UpdateBusyIcon(-1);
        break;
    }
    case cmd::RESUME: {
        uint8_t paused = CMD_PAUSE;
        if (m_toolCommand.compare_exchange_strong(paused, CMD_RUN))
            UpdateBusyIcon(2);
        break;
    }
    case cmd::LANGUAGE_POLISH:
    case cmd::LANGUAGE_ENGLISH:
    case cmd::LANGUAGE_UKRAINIAN:
    case cmd::GLOBAL_REGISTER_STATUS:
    case cmd::ABOUT:
        return false;
    default:
        break;
    }
    UpdateMenusAndTools();
    return true;
}
