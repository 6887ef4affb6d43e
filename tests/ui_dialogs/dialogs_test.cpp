// Each dialog opened offscreen with its data: a value changed, then OK (the effect is there) and Cancel (nothing
// changed); and the heuristics dialog raised from a solving thread, which goes on after OK and stops after Cancel.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "common/settings_scope.h"
#include "common/test_position.h"
#include "core/problem/chess_problem.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "problems/problem_file.h"
#include "solving/solving_state.h"
#include "ui/dialogs/about_window.h"
#include "ui/dialogs/find_dialog.h"
#include "ui/dialogs/heuristics_dialog.h"
#include "ui/dialogs/link_opener.h"
#include "ui/dialogs/options_dialog.h"
#include "ui/dialogs/small_dialogs.h"
#include "ui/models/find_dialog_model.h"
#include "ui/models/heuristics_choice.h"
#include "ui/models/options_model.h"
#include "ui/models/small_dialogs.h"

namespace {

// Collects the message boxes instead of showing them.
class TMessageCatcher {
public:
    TMessageCatcher()
    {
        SetDialogMessageHandler([this](const TDialogMessage& message) { m_messages.push_back(message.m_text); });
    }
    ~TMessageCatcher() { SetDialogMessageHandler(nullptr); }
    std::vector<std::wstring> m_messages;
};

void SetEdit(QWidget* widget, const QString& text)
{
    auto* edit = qobject_cast<QLineEdit*>(widget);
    ASSERT_NE(edit, nullptr);
    edit->clear();
    QTest::keyClicks(edit, text);
}

TEST(SmallDialogsUiTest, SortIndications)
{
    TMessageCatcher catcher;
    TChessProblem problem;
    {
        TSortIndicationsDialog dialog(nullptr, problem);
        dialog.show();
        SetEdit(dialog.Edit(), "1.Kd4-e5, 2.Nf6-g8");
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(SortIndicationsFieldText(problem), L"1.Kd4-e5; 2.Nf6-g8");
    {
        TSortIndicationsDialog dialog(nullptr, problem);
        dialog.show();
        EXPECT_EQ(dialog.Edit()->text(), QStringLiteral("1.Kd4-e5; 2.Nf6-g8"));
        SetEdit(dialog.Edit(), "1.Kz9-e5");
        dialog.accept(); // refused: the message, the dialog stays open
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(catcher.m_messages.size(), 1u);
        dialog.reject();
    }
    EXPECT_EQ(SortIndicationsFieldText(problem), L"1.Kd4-e5; 2.Nf6-g8");
}

TEST(SmallDialogsUiTest, EnterMoveAndSaveTempRegister)
{
    TMessageCatcher catcher;
    TEnterMoveDialog move(nullptr);
    move.show();
    SetEdit(move.Edit(), "e2e4");
    move.accept();
    EXPECT_TRUE(move.isVisible());
    EXPECT_EQ(catcher.m_messages.back(), L"Improper string length");
    SetEdit(move.Edit(), " 0-0-0 ");
    move.accept();
    EXPECT_FALSE(move.isVisible());
    EXPECT_EQ(move.EnteredMove().from, 4);
    EXPECT_EQ(move.EnteredMove().to, 2);
    TEnterMoveDialog cancelled(nullptr);
    cancelled.show();
    SetEdit(cancelled.Edit(), "e2-e4");
    cancelled.reject();
    EXPECT_EQ(cancelled.EnteredMove().from, cancelled.EnteredMove().to);

    SaveTempRegisterChoice() = TSaveTempRegisterChoice();
    TSaveTempRegisterDialog save(nullptr);
    save.show();
    EXPECT_EQ(save.SizeEdit()->text(), QStringLiteral("32"));
    save.CompressBox()->setChecked(false);
    save.reject();
    EXPECT_EQ(SaveTempRegisterChoice().m_nMaxSizeMB, 10);
    EXPECT_EQ(SaveTempRegisterChoice().m_bCompressed, 1);
    TSaveTempRegisterDialog accepted(nullptr);
    accepted.show();
    accepted.CompressBox()->setChecked(false);
    accepted.accept();
    EXPECT_EQ(SaveTempRegisterChoice().m_nMaxSizeMB, 32);
    EXPECT_EQ(SaveTempRegisterChoice().m_bCompressed, 0);
}

TEST(OptionsDialogUiTest, OkCancelAndSave)
{
    TMessageCatcher catcher;
    TSettingsScope scope([](TSettings& s) {
        s.m_wSchedulerLevels = 6;
        s.m_bLogMoves = 0;
    });
    {
        TOptionsDialog dialog(nullptr, nullptr);
        dialog.show();
        SetEdit(dialog.Control(OC_SCHEDULER), "3");
        dialog.reject();
    }
    EXPECT_EQ(Settings()->m_wSchedulerLevels, 6);
    {
        TOptionsDialog dialog(nullptr, nullptr);
        dialog.show();
        SetEdit(dialog.Control(OC_SCHEDULER), "10");
        dialog.accept(); // refused, nothing changes
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(catcher.m_messages.back(), L"Invalid number of scheduler levels (min=0, max=9).");
        SetEdit(dialog.Control(OC_SCHEDULER), "3");
        dialog.accept();
        EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_EQ(Settings()->m_wSchedulerLevels, 3);

    {
        // A value with no button of its row shows none selected; OK then stores the third button's value.
        TSettingsScope warn([](TSettings& s) { s.m_byWarnAboutSecondInstanceOfProgram = 3; });
        TOptionsDialog dialog(nullptr, nullptr);
        dialog.show();
        for (int control : {OC_WARN_NO, OC_WARN_YES, OC_WARN_STATUS})
            EXPECT_FALSE(qobject_cast<QAbstractButton*>(dialog.Control(control))->isChecked()) << control;
        dialog.accept();
        EXPECT_EQ(Settings()->m_byWarnAboutSecondInstanceOfProgram, 1);
    }
    {
        // The memory label follows a typed percentage; a text that is no number leaves it.
        TOptionsDialog dialog(nullptr, nullptr);
        dialog.show();
        auto* label = qobject_cast<QLabel*>(dialog.Control(OC_TEMP_SHARE));
        ASSERT_NE(label, nullptr);
        SetEdit(dialog.Control(OC_TEMP_RATIO), "50");
        EXPECT_EQ(label->text(), ToQString(FormatPercentOfMemory(50, PhysicalMemoryBytes())));
        SetEdit(dialog.Control(OC_TEMP_RATIO), "abc");
        EXPECT_EQ(label->text(), ToQString(FormatPercentOfMemory(50, PhysicalMemoryBytes())));
        dialog.reject();
    }

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "oskavell_options_dialog";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "options.ini").string();
    std::filesystem::remove(path);
    {
        TOptionsDialog dialog(nullptr, nullptr, path);
        dialog.show();
        SetEdit(dialog.Control(OC_SCHEDULER), "5");
        const size_t before = catcher.m_messages.size();
        dialog.SaveButton()->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(catcher.m_messages.size(), before); // thread settings unchanged: no note
    }
    {
        const uint32_t threads = SolvingFlags().m_nThreadsPerLevel.load();
        TOptionsDialog dialog(nullptr, nullptr, path);
        dialog.show();
        SetEdit(dialog.Control(OC_THREADS), CurrentOptions().m_dwThreadsPerLevel == 2 ? "3" : "2");
        dialog.SaveButton()->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(catcher.m_messages.back(), L"Note that thread settings will not be saved");
        SolvingFlags().m_nThreadsPerLevel.store(threads);
    }
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("SchedulerLevels=4"), std::string::npos) << text;
    std::filesystem::remove_all(dir);
}

TEST(FindDialogUiTest, SearchesOnOkAndClosesOnCancel)
{
    TMessageCatcher catcher;
    TProblemCollection collection;
    ReadProblemFile((std::filesystem::path(__FILE__).parent_path().parent_path() / "ui_models" / "search_fixture.cp").wstring(),
                    collection, false);
    TProblemSearchResults results;
    TProblemSearchContext context;
    context.m_sLogDirectory = std::filesystem::temp_directory_path().string();
    ResetRememberedFindCriteria();
    {
        TFindDialog dialog(nullptr, collection, results, context);
        dialog.show();
        SetEdit(dialog.Control(763), "1"); // black pawns from 1
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(results.m_setMatches, (std::set<int32_t>{2}));
    {
        TFindDialog dialog(nullptr, collection, results, context);
        dialog.show();
        EXPECT_EQ(qobject_cast<QLineEdit*>(dialog.Control(763))->text(), QStringLiteral("1")); // remembered
        SetEdit(dialog.Control(754), "2");
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(catcher.m_messages.back(), L"Improper number of pieces on chessboard.");
        dialog.reject();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    {
        TFindDialog dialog(nullptr, collection, results, context);
        dialog.show();
        qobject_cast<QAbstractButton*>(dialog.Control(FC_CASE))->setChecked(true);
        dialog.ResetButton()->click(); // every field back to its open value
        EXPECT_EQ(qobject_cast<QLineEdit*>(dialog.Control(763))->text(), QString());
        EXPECT_FALSE(qobject_cast<QAbstractButton*>(dialog.Control(FC_CASE))->isChecked());
        dialog.reject();
    }
    ResetRememberedFindCriteria();
}

TEST(LinkOpenerTest, RefusesAnythingButWebAddresses)
{
    // Refused before the desktop services are asked, so nothing is opened here.
    for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "http://a b", "sh -c 'x'", "", "http://"})
        EXPECT_FALSE(OpenWebAddress(address)) << address;
}

TEST(AboutWindowUiTest, ShowsTheVersionAndLinks)
{
    auto* about = new TAboutWindow(nullptr);
    about->show();
    EXPECT_TRUE(about->TextLabel()->text().contains(QStringLiteral("Ver. 7.4.1 rev. 984")));
    EXPECT_TRUE(about->TextLabel()->text().contains(QStringLiteral("<a href=\"https://")));
    about->close(); // deletes itself
}

// A root position with a problem: Black Ke8, Be5, Rd5, Nc4, Pd4, Pf6; White Re1, Kh1.
class HeuristicsDialogUiTest : public ::testing::Test {
protected:
    HeuristicsDialogUiTest() : m_root("4k3/8/5p2/3rb3/2np4/8/8/4R2K w - - 0 1")
    {
        m_root->m_pProblem = &m_problem;
        m_problem.m_pRoot = &*m_root; // a stored choice applies to the same root position only
        InvalidateStoredHeuristicsChoice();
    }
    ~HeuristicsDialogUiTest() override
    {
        m_problem.m_pRoot = nullptr;
        InvalidateStoredHeuristicsChoice();
    }

    // Answers the next heuristics dialog that appears: ticks "Are kings near?" and presses OK, or Cancel.
    void AnswerNextDialog(bool ok, std::atomic<int>* shown = nullptr)
    {
        auto* timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, [timer, ok, shown]() {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<THeuristicsDialog*>(widget);
                if (dialog == nullptr || !dialog->isVisible())
                    continue;
                timer->stop();
                timer->deleteLater();
                if (shown != nullptr)
                    ++*shown;
                qobject_cast<QAbstractButton*>(dialog->Control(1050))->setChecked(true);
                (ok ? dialog->OkButton() : dialog->CancelButton())->click();
                return;
            }
        });
        timer->start(10);
    }

    // Waits (processing events, in which the dialogs run) until done holds; on a failure the dialogs still open are
    // cancelled, so that the solving threads end and the test fails instead of hanging.
    static void WaitForSolvingThreads(const std::function<bool()>& done)
    {
        const bool finished = QTest::qWaitFor(done, 60000);
        EXPECT_TRUE(finished);
        while (!finished && !done()) {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<THeuristicsDialog*>(widget); dialog != nullptr && dialog->isVisible())
                    dialog->reject();
            }
            QTest::qWait(10);
        }
    }

    // The solve's side: asks on its own thread, then goes on only with the answer 1.
    uint8_t AskFromSolvingThread()
    {
        std::atomic<bool> done{false};
        uint8_t answer = 0;
        std::thread solving([&]() {
            answer = ChooseHeuristicsCallback(&*m_root, 0, nullptr);
            if (answer != 1)
                m_problem.m_byCommand.store(CMD_STOP); // the preparation stops the solve
            done.store(true);
        });
        // The dialog runs on this thread, inside the event processing of the wait; the bound is generous.
        WaitForSolvingThreads([&done]() { return done.load(); });
        solving.join();
        return answer;
    }

    TChessProblem m_problem;
    TTestRoot m_root;
};

TEST_F(HeuristicsDialogUiTest, OkWritesAndCancelKeeps)
{
    TMessageCatcher catcher;
    m_root->m_dwSpecialHeuristics = 0;
    {
        THeuristicsDialog dialog(nullptr, *m_root);
        dialog.show();
        EXPECT_EQ(m_problem.m_bHeuristicsDialogOpen, 1);
        qobject_cast<QAbstractButton*>(dialog.Control(1050))->setChecked(true);
        dialog.CancelButton()->click();
    }
    EXPECT_EQ(m_root->m_dwSpecialHeuristics, 0u);
    EXPECT_EQ(m_problem.m_bHeuristicsDialogOpen, 0);
    {
        THeuristicsDialog dialog(nullptr, *m_root);
        dialog.show();
        SetEdit(dialog.Control(1626), "17");
        qobject_cast<QAbstractButton*>(dialog.Control(1050))->setChecked(true);
        dialog.OkButton()->click();
        EXPECT_TRUE(dialog.isVisible()); // refused depth: open, and nothing written
        EXPECT_EQ(m_root->m_dwSpecialHeuristics, 0u);
        EXPECT_EQ(m_problem.m_bHeuristicsDialogOpen, 1); // the time limit still waits
        EXPECT_EQ(catcher.m_messages.back(), L"Value of depth for quicker mate is out of range.");
        SetEdit(dialog.Control(1626), "5");
        dialog.OkButton()->click();
        EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_EQ(m_root->m_dwSpecialHeuristics, static_cast<uint32_t>(SH_AREKINGSNEAR));
    EXPECT_EQ(m_problem.m_shLFQMDepth, 9);
    EXPECT_EQ(m_problem.m_bHeuristicsDialogOpen, 0);
}

TEST_F(HeuristicsDialogUiTest, SolvingThreadGoesOnAfterOk)
{
    m_root->m_dwSpecialHeuristics = 0;
    AnswerNextDialog(true);
    EXPECT_EQ(AskFromSolvingThread(), 1);
    EXPECT_EQ(m_root->m_dwSpecialHeuristics, static_cast<uint32_t>(SH_AREKINGSNEAR));
    EXPECT_EQ(m_problem.m_byCommand.load(), CMD_RUN);
    EXPECT_TRUE(HasStoredHeuristicsChoice());

    // A later question of the same run takes the stored choice without a dialog.
    m_root->m_dwSpecialHeuristics = 0;
    EXPECT_EQ(AskFromSolvingThread(), 1);
    EXPECT_EQ(m_root->m_dwSpecialHeuristics, static_cast<uint32_t>(SH_AREKINGSNEAR));
}

TEST_F(HeuristicsDialogUiTest, TwoSolvingThreadsGetOneDialog)
{
    // A second position of the same problem asks at the same time: it waits for the first dialog and then takes
    // the confirmed choice.
    TTestRoot second("4k3/8/5p2/3rb3/2np4/8/8/4R2K w - - 0 1");
    second->m_pProblem = &m_problem;
    m_root->m_dwSpecialHeuristics = 0;
    std::atomic<int> shown{0};
    AnswerNextDialog(true, &shown);
    std::atomic<int> done{0};
    uint8_t answers[2] = {0, 0};
    std::thread first([&]() {
        answers[0] = ChooseHeuristicsCallback(&*m_root, 0, nullptr);
        ++done;
    });
    std::thread other([&]() {
        answers[1] = ChooseHeuristicsCallback(&*second, 0, nullptr);
        ++done;
    });
    WaitForSolvingThreads([&done]() { return done.load() == 2; });
    first.join();
    other.join();
    EXPECT_EQ(answers[0], 1);
    EXPECT_EQ(answers[1], 1);
    EXPECT_EQ(shown.load(), 1);
    EXPECT_EQ(m_root->m_dwSpecialHeuristics, static_cast<uint32_t>(SH_AREKINGSNEAR));
    EXPECT_EQ(second->m_dwSpecialHeuristics, static_cast<uint32_t>(SH_AREKINGSNEAR));
}

TEST_F(HeuristicsDialogUiTest, SolvingThreadStopsAfterCancel)
{
    m_root->m_dwSpecialHeuristics = 0;
    AnswerNextDialog(false);
    EXPECT_EQ(AskFromSolvingThread(), 2);
    EXPECT_EQ(m_root->m_dwSpecialHeuristics, 0u);
    EXPECT_EQ(m_problem.m_byCommand.load(), CMD_STOP);
    EXPECT_FALSE(HasStoredHeuristicsChoice());
}

} // namespace
