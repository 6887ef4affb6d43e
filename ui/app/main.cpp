// oskavell: the desktop window. "oskavell [file.cp]" opens the collection given, else "myChessProblems.cp" of
// the working directory (the start-up directory of "options.ini" and the program log). "--screenshot <png>"
// writes a picture of the window once it shows the first problem and ends the program (no questions asked).
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>

#include <memory>
#include <string>

#include "platform/ini_file.h"
#include "problems/options.h"
#include "solving/program_setup.h"
#include "tablebase/lichess_lookup.h"
#include "ui/window/main_window.h"
#include "ui/window/news.h"
#include "ui/window/process_control.h"
#include "ui/window/window_solving_ui.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QStringList arguments = application.arguments();
    arguments.removeFirst();
    QString screenshot;
    if (arguments.size() >= 2 && arguments.front() == QStringLiteral("--screenshot")) {
        screenshot = arguments.at(1);
        arguments = arguments.mid(2);
    }
    const std::string optionsPath = QDir::current().filePath(QStringLiteral("options.ini")).toStdString();

    // One instance at a time is the normal case: a second one is told to take care with shared files.
    QString lockFolder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (lockFolder.isEmpty())
        lockFolder = QDir::tempPath();
    QLockFile instanceLock(QDir(lockFolder).filePath(QStringLiteral("oskavell.lock")));
    const bool secondInstance = !instanceLock.tryLock(0);
    // A second instance reads the tablebase cache files but never appends to them.
    SetLiChessFilesReadOnly(secondInstance);
    if (secondInstance && screenshot.isEmpty() &&
        GetPrivateProfileInt("chess", "WarnAboutSecondInstanceOfProgram", 2, optionsPath) > 1)
        QMessageBox::information(nullptr, QStringLiteral("Information"),
                                 QStringLiteral("Note:\nProgram will be opened in read-only mode for .lichess files.\n\n"
                                                "Also particular care should be taken while saving problem files (.cp) - "
                                                "although program instances warn and suggest sychronization/reload"));

    // News: only when the settings name a server; the answer is shown as plain text.
    const std::string server = GetPrivateProfileString("chess", "NewsServer", "", optionsPath);
    if (!server.empty() && screenshot.isEmpty()) {
        const std::string path = GetPrivateProfileString("chess", "NewsPath", "cfg/config.cfg", optionsPath);
        const int lastShown = GetPrivateProfileInt("chess", "LastProcessedMsgId", 0, optionsPath);
        const uint64_t shown = ProcessNewsMessages(FetchNews(server, path), lastShown > 0 ? lastShown : 0,
                                                   [&server](const std::string& text) {
                                                       QMessageBox box(QMessageBox::Information,
                                                                       QStringLiteral("Message received from ") +
                                                                           QString::fromStdString(server),
                                                                       QString::fromLocal8Bit(text.c_str()));
                                                       box.setTextFormat(Qt::PlainText);
                                                       box.exec();
                                                   });
        if (shown != 0)
            SaveOptionValue("LastProcessedMsgId", static_cast<int32_t>(shown), optionsPath);
    }

    // The program runs below normal priority, as its solving threads do.
    SetProcessPriority(TPriorityClass::BelowNormal);
    auto ui = std::make_unique<TWindowSolvingUi>();
    ui->m_logPath = QDir::current().filePath(QStringLiteral("zezedIVA.log")).toStdString();
    const std::string program = QCoreApplication::applicationFilePath().toStdString();
    ui->WriteProgramLog("Program opened (" + program + ")");
    InitializeHeadlessProgram(ui.get());
    // A solve that did not end normally leaves its partial results in the automatic save file.
    const QString autoSave = QDir::current().filePath(QStringLiteral("SavedTmpRegisterData/AutoSave.tmpReg"));
    if (screenshot.isEmpty() && QFileInfo(autoSave).isFile())
        QMessageBox::information(nullptr, QStringLiteral("Information"),
                                 QStringLiteral("The last program analysis seems to have been closed forcibly.\n\n"
                                                "Partial solution data is available in file\n") +
                                     autoSave +
                                     QStringLiteral("\n(you can load it using menu 'Advanced->Read temporary register "
                                                    "from file' and restart analysis)\n\nIf this data is not needed, "
                                                    "you can delete this file manually to prevent displaying this "
                                                    "information again."));
    TMainWindow window(*ui);
    window.show();
    window.OpenStartupFile(arguments.isEmpty() ? QString() : arguments.front());
    if (screenshot.isEmpty())
        QTimer::singleShot(0, &window, [&window] { window.CheckDisplayScaling(); });
    if (!screenshot.isEmpty()) {
        QTimer::singleShot(0, &window, [&window, &screenshot] {
            const bool saved = window.grab().save(screenshot);
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }
    if (secondInstance && GetPrivateProfileInt("chess", "WarnAboutSecondInstanceOfProgram", 2, optionsPath) == 1)
        window.SetStatus(QStringLiteral("WARNING: This is not the first instance of the program running.\n") +
                         window.StatusText());
    const int code = application.exec();
    ui->WriteProgramLog("Program close (" + program + ")");
    InitializeHeadlessProgram(nullptr);
    return code;
}
