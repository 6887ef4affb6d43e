// oskavell-cli: the headless front end.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <sstream>
#include <thread>

#include <pthread.h>
#include <signal.h>

#include "cli/precalc_command.h"
#include "core/problem/chess_problem.h"
#include "core/rules/chessboard.h"
#include "core/rules/fen.h"
#include "core/rules/perft.h"
#include "core/rules/search_context.h"
#include "core/problem/settings.h"
#include "core/texts/text_utils.h"
#include "problems/diagram_recognition.h"
#include "problems/png_image.h"
#include "problems/problem_file.h"
#include "platform/system.h"
#include "problems/problem_services.h"
#include "register/temporary_register.h"
#include "search/levels.h"
#include "search/progress_texts.h"
#include "search/solve_entry.h"
#include "solving/full_solution.h"
#include "solving/mate_from_position.h"
#include "heuristics/predefined_variants.h"
#include "solving/program_setup.h"
#include "solving/progress_reports.h"
#include "solving/regression_test.h"
#include "solving/solving_driver.h"
#include "solving/solving_state.h"
#include "solving/start_solving.h"
#include "core/problem/ui_services.h"
#include "cli/tablebase_command.h"

namespace {

constexpr int EXIT_USAGE = 2;

void PrintUsage()
{
    std::fprintf(stderr,
                 "usage:\n"
                 "  oskavell-cli perft <FEN> <depth>\n"
                 "  oskavell-cli solve --fen \"<FEN>\" --moves <N> [--all] [--threads <T>] [--quiet]\n"
                 "      White to play and mate in N moves (1 to %d). --all finds every key move, otherwise the\n"
                 "      search stops at the first. --threads sets the number of threads (1 to 64; default: the\n"
                 "      machine's logical processors). The last line lists the keys found: \"keys: e2e4 ...\" or \"keys: none\".\n"
                 "  oskavell-cli solve <file.cp> [--problem <id>] [--all] [--threads <T>] [--time-limit <S>] [--quiet]\n"
                 "      Solves every problem of the collection (or the one named) as the Solve command does; --all\n"
                 "      finds all solutions. Each problem ends with its line \"keys: ...\". A solve that the time limit\n"
                 "      (or Ctrl-C) ends early says so, lists the keys found so far and adds the line\n"
                 "      \"status: incomplete (time limit)\" (or \"(stopped)\"). Only direct mates are solved.\n"
                 "  oskavell-cli regression <file.cp> [--quick] [--mirror] [--time-limit <S>] [--quiet]\n"
                 "      The regression test: writes RegressionTest.log (the previous one kept as .BAK) and ends with\n"
                 "      \"N passed, M failed\", counting refused problems and solves that failed with an error as\n"
                 "      failed; exit 0 when none failed, 1 when one did. --quick stops each solve after 64 s (or the\n"
                 "      --time-limit); --mirror also solves the mirrored positions. A run stopped by Ctrl-C ends its\n"
                 "      log with \"Regression test interrupted.\" and the next run keeps the backup.\n"
                 "  oskavell-cli analyse --fen \"<FEN>\" --moves <N> --mode mate|defence|engine [--all] [--threads <T>]\n"
                 "      Analyses the FEN as a position displayed during a solve: mate (White to move): White's\n"
                 "      shortest mates within N moves; defence (Black to move): Black's best reply when White mates in N\n"
                 "      after it; engine: the engine's move of a game (plies from the FEN's move number). Prints the\n"
                 "      result texts, then \"result: mate|reply|mated|refuted|move <moves>\" or \"result: none\".\n"
                 "  oskavell-cli recognise <image.png>\n"
                 "      Reads the chess diagram in the picture; the last line is its FEN (White to move).\n"
                 "  oskavell-cli tablebase \"<FEN>\" [--url <base URL>]\n"
                 "      Asks the online endgame tablebase (at most 7 men; the setting LichessTablebaseUrl, or --url)\n"
                 "      and prints its answer: result, dtm, dtz, then each move with its value; \"no answer: ...\" and\n"
                 "      exit 1 when there is none.\n"
                 "  oskavell-cli precalc generate <type> [--threads <T>] | verify <type> [--fix] | probe \"<FEN>\"\n"
                 "      | browse <type> [--index <i>] [--longest]\n"
                 "      Precalculated endgame data of a type (letters QRBNPqrbnp, e.g. Q, R, Rr) under ./Precalc.\n"
                 "While solve and regression search, a progress line (\"Pass ...\") is shown on the standard\n"
                 "error a few times a second; --quiet turns it off. The standard output holds the results alone.\n"
                 "Numbers are plain decimal digits. Exit codes: 0 done; 1 a regression problem failed; 2 bad input,\n"
                 "a refused problem, an error, or a log that cannot be written (with a message); 3 a solve that a\n"
                 "time limit or a stop ended before it was complete, or a regression test stopped early.\n",
                 MAX_SOLVE_MOVES);
}

// A number of plain decimal digits (no sign, no blanks) within [low, high], else -1.
long long ParseDigits(const char* text, long long low, long long high)
{
    long long value = 0;
    const char* digit = text;
    for (; *digit >= '0' && *digit <= '9'; ++digit) {
        value = value * 10 + (*digit - '0');
        if (value > high)
            return -1;
    }
    if (digit == text || *digit != '\0' || value < low)
        return -1;
    return value;
}

// Whole decimal number from 1 to PERFT_MAX_DEPTH, else 0.
int ParseDepth(const char* text)
{
    const long long value = ParseDigits(text, 1, PERFT_MAX_DEPTH);
    return value < 0 ? 0 : static_cast<int>(value);
}

int RunPerft(int argc, char** argv)
{
    if (argc != 4) {
        PrintUsage();
        return EXIT_USAGE;
    }
    const int depth = ParseDepth(argv[3]);
    if (depth == 0) {
        std::fprintf(stderr, "Depth must be a number from 1 to %d.\n", PERFT_MAX_DEPTH);
        return EXIT_USAGE;
    }
    try {
        TPerftRoot root(argv[2], depth);
        if (root.FenRightsDiffer())
            std::fprintf(stderr, "Note: castling and en passant follow the position, not the FEN's fields.\n");
        std::printf("%llu\n", static_cast<unsigned long long>(Perft(root.Position(), depth)));
        return 0;
    } catch (const ChessException& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return EXIT_USAGE;
    }
}

// Whole decimal number within [low, high], else -1.
int ParseNumber(const char* text, int low, int high) { return static_cast<int>(ParseDigits(text, low, high)); }

// Said when a FEN's castling or en-passant field carries what the solver does not take from it.
constexpr const char* FEN_RIGHTS_NOTE_TEXT =
    "Note: Program does not consider additional information about castling or en passant (problems are solved in "
    "a standard way: all available castlings are treated as possible; en passant is not possible in the first move)";

// The note on the standard error when the FEN restricts a castling that the position allows or names an
// en-passant square (a FEN that cannot be read says nothing here: its solve reports the error).
void NoteIgnoredFenRights(const std::string& fen)
{
    TChessboard position(false);
    bool castlingRestricted = false, enPassantGiven = false;
    if (ParseFEN(position, fen.c_str(), castlingRestricted, enPassantGiven, nullptr) &&
        (castlingRestricted || enPassantGiven))
        std::fprintf(stderr, "%s\n", FEN_RIGHTS_NOTE_TEXT);
}

int RunSolveFile(int argc, char** argv);

int RunSolve(int argc, char** argv)
{
    if (argc >= 3 && std::strncmp(argv[2], "--", 2) != 0)
        return RunSolveFile(argc, argv);
    TSolveRequest request;
    request.m_nThreads = static_cast<int>(std::min<uint64_t>(CountProcessors(true, true), 64));
    bool haveFen = false;
    bool quiet = false;
    request.m_nMoves = -1;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--all") {
            request.m_bAllKeys = true;
        } else if (option == "--quiet") {
            quiet = true;
        } else if ((option == "--fen" || option == "--moves" || option == "--threads") && i + 1 < argc) {
            const char* value = argv[++i];
            if (option == "--fen") {
                request.m_fen = value;
                haveFen = true;
            } else if (option == "--moves") {
                request.m_nMoves = ParseNumber(value, 1, MAX_SOLVE_MOVES);
                if (request.m_nMoves < 0) {
                    std::fprintf(stderr, "The number of moves must be a number from 1 to %d.\n", MAX_SOLVE_MOVES);
                    return EXIT_USAGE;
                }
            } else {
                request.m_nThreads = ParseNumber(value, 1, 64);
                if (request.m_nThreads < 0) {
                    std::fprintf(stderr, "The thread count must be a number from 1 to 64.\n");
                    return EXIT_USAGE;
                }
            }
        } else {
            std::fprintf(stderr, "Unknown or incomplete option: %s\n", option.c_str());
            PrintUsage();
            return EXIT_USAGE;
        }
    }
    if (!haveFen || request.m_nMoves < 0) {
        PrintUsage();
        return EXIT_USAGE;
    }
    NoteIgnoredFenRights(request.m_fen);
    if (!quiet)
        SetProgressCallback(&PrintSearchProgress);
    TSolveOutcome outcome;
    try {
        outcome = SolveMateFromFen(request);
    } catch (const ChessException& error) {
        EndConsoleProgress();
        std::fprintf(stderr, "%s\n", error.what());
        return EXIT_USAGE;
    }
    SetProgressCallback(nullptr);
    EndConsoleProgress();
    std::vector<std::string> coordinates;
    if (outcome.m_keys.empty()) {
        std::printf("No mate in %d.\n", request.m_nMoves);
    } else {
        std::printf("Mate in %d, key move%s:\n", request.m_nMoves, outcome.m_keys.size() > 1 ? "s" : "");
        for (size_t i = 0; i < outcome.m_keys.size(); ++i) {
            std::printf("1. %s!\n", outcome.m_keyTexts[i].c_str());
            coordinates.push_back(MoveToCoordinates(outcome.m_keys[i]));
        }
    }
    std::sort(coordinates.begin(), coordinates.end());
    std::string line = "keys:";
    for (const std::string& key : coordinates)
        line += " " + key;
    if (coordinates.empty())
        line += " none";
    std::printf("%s\n", line.c_str());
    return 0;
}

// ---- Solving problems of a collection ----

// The command line's user interface: messages on the standard streams, every question takes its default answer,
// the engine-result lines of the program log on the standard output.
class TConsoleUi : public TSolvingUi {
public:
    void ShowMessage(const std::wstring& text, const std::wstring& caption, TMessageIcon icon) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        EndConsoleProgress();
        std::FILE* stream = icon == TMessageIcon::Warning ? stderr : stdout;
        std::fprintf(stream, "%s: %s\n", WideToUtf8(caption).c_str(), WideToUtf8(text).c_str());
        std::fflush(stream);
    }
    TAnswer AskQuestion(const std::wstring& text, const std::wstring& caption, TQuestionButtons,
                        TAnswer defaultAnswer) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        EndConsoleProgress();
        const char* answer = defaultAnswer == TAnswer::Yes ? "Yes" : defaultAnswer == TAnswer::No ? "No" : "Cancel";
        std::fprintf(stderr, "%s: %s [%s]\n", WideToUtf8(caption).c_str(), WideToUtf8(text).c_str(), answer);
        return defaultAnswer;
    }
    // Nobody watches the board: the key move is played without pauses.
    unsigned AnimationPauseMs(bool) override { return 0; }
    void WriteProgramLog(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        EndConsoleProgress();
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }

private:
    std::mutex m_mutex;
};

TConsoleUi g_consoleUi;


// Reads the collection; false with the reader's message.
bool LoadCollection(const char* path, TProblemCollection& collection)
{
    try {
        ReadProblemFile(Utf8ToWide(path), collection, false);
        return true;
    } catch (const std::wstring& error) {
        std::fprintf(stderr, "%s\n", WideToUtf8(error).c_str());
    } catch (const std::string& error) {
        std::fprintf(stderr, "%s\n", error.c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    return false;
}

std::string KeysLine(const TMoveList& keys)
{
    std::vector<std::string> coordinates;
    for (size_t i = 0; i < keys.Size(); ++i)
        coordinates.push_back(MoveToCoordinates(*keys.Item(i)));
    std::sort(coordinates.begin(), coordinates.end());
    std::string line = "keys:";
    for (const std::string& key : coordinates)
        line += " " + key;
    if (coordinates.empty())
        line += " none";
    return line;
}

// The exit code of a solve that ended before it was exhaustive (time limit or stop).
constexpr int EXIT_INCOMPLETE = 3;

// Set by the first SIGINT or SIGTERM: the running solve or regression test is stopped and no further problem is
// started.
std::atomic<bool> g_bInterrupted{false};

// SIGINT and SIGTERM are blocked in every thread and taken by this one, which stops the solving as the user's
// stop does (a signal handler could not take the problem's locks). A second signal ends the process at once.
void WatchInterruptSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0)
        return;
    std::thread([signals] {
        for (;;) {
            int signal = 0;
            if (sigwait(&signals, &signal) != 0)
                return;
            if (g_bInterrupted.exchange(true))
                std::_Exit(128 + signal);
            StopSolving(GetCurrentProblem());
        }
    }).detach();
}

// The end of one problem's solve: the keys found so far; when the search was not exhaustive the limit that
// stopped it and the status line. Returns the problem's exit code.
int ReportSolveEnd(const TChessProblem& problem, const TSolveReport& report, bool reached)
{
    const int32_t limit = SolvingFlags().m_nSolvingTimeLimit.load();
    if (!reached || report.m_bFailed) {
        std::printf("%s\n", KeysLine(TMoveList()).c_str());
        return EXIT_USAGE;
    }
    if (report.m_bTimeLimitHit && limit >= 0)
        std::printf("Solving time limit hit: %d seconds\n", limit);
    std::printf("%s\n", KeysLine(problem.m_KeyMovesFound).c_str());
    if (report.m_bTimeLimitHit || report.m_bStoppedByUser) {
        std::printf("status: incomplete (%s)\n", report.m_bTimeLimitHit ? "time limit" : "stopped");
        return EXIT_INCOMPLETE;
    }
    return 0;
}

int RunSolveFile(int argc, char** argv)
{
    const char* path = argv[2];
    long long problemId = -1;
    bool allSolutions = false;
    int timeLimit = -1;
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--all") {
            allSolutions = true;
        } else if (option == "--quiet") {
            SetConsoleProgress(false);
        } else if ((option == "--problem" || option == "--threads" || option == "--time-limit") && i + 1 < argc) {
            const long long value = option == "--problem" ? ParseDigits(argv[++i], 0, UINT32_MAX)
                                                          : ParseNumber(argv[++i], 1, option == "--threads" ? 64 : 1000000000);
            if (value < 0) {
                std::fprintf(stderr, "Bad value of %s: %s\n", option.c_str(), argv[i]);
                return EXIT_USAGE;
            }
            if (option == "--problem")
                problemId = value;
            else if (option == "--threads")
                SolvingFlags().m_nThreadsPerLevel.store(static_cast<uint32_t>(value));
            else
                timeLimit = static_cast<int>(value);
        } else {
            std::fprintf(stderr, "Unknown or incomplete option: %s\n", option.c_str());
            PrintUsage();
            return EXIT_USAGE;
        }
    }
    TProblemCollection collection;
    if (!LoadCollection(path, collection))
        return EXIT_USAGE;
    if (problemId >= 0 && collection.m_mapProblems.count(static_cast<uint32_t>(problemId)) == 0) {
        std::fprintf(stderr, "No problem %lld in %s.\n", problemId, path);
        return EXIT_USAGE;
    }
    SolvingFlags().m_nSolvingTimeLimit.store(timeLimit);
    bool failed = false;
    bool incomplete = false;
    for (auto& [id, problem] : collection.m_mapProblems) {
        if (problemId >= 0 && id != static_cast<uint32_t>(problemId))
            continue;
        if (g_bInterrupted.load())
            break;
        std::string stipulation;
        try {
            stipulation = WideToUtf8(problem->GetStipulationText());
        } catch (const std::string&) {
        }
        std::printf("Problem %u %s: %s\n", id, stipulation.c_str(), WideToUtf8(problem->m_wsDescription).c_str());
        std::fflush(stdout);
        if (problem->m_nKind != PK_DIRECT_MATE) {
            std::fprintf(stderr, "%s\n", ONLY_MATE_PROBLEMS_TEXT);
            std::printf("%s\n", KeysLine(TMoveList()).c_str());
            failed = true;
            continue;
        }
        GoToProblemStart(problem.get());
        problem->m_KeyMovesFound.Clear();
        const uint64_t serial = LastSolveReport().m_nSerial;
        StartSolving(allSolutions);
        WaitForSolvingThreads();
        EndConsoleProgress();
        const TSolveReport report = LastSolveReport();
        const bool reached = report.m_nSerial != serial && report.m_nProblemId == id;
        const int code = ReportSolveEnd(*problem, report, reached);
        failed |= code == EXIT_USAGE;
        incomplete |= code == EXIT_INCOMPLETE;
        std::fflush(stdout);
        // Nothing looks at a solved problem's register or search stack again: its tables and its root's stack
        // go back before the next solve, as the regression test does, so that a long collection does not keep
        // one of each per problem; so does the memory that the solve's threads freed. The board goes back to
        // the start first, as the played key lies in the stack.
        if (problem->m_pTemporaryRegister != nullptr)
            problem->m_pTemporaryRegister->Clear(0, true);
        GoToProblemStart(problem.get());
        problem->ReleaseRootStack();
        ReturnFreeMemoryToSystem();
    }
    return failed ? EXIT_USAGE : incomplete || g_bInterrupted.load() ? EXIT_INCOMPLETE : 0;
}

int RunRegression(int argc, char** argv)
{
    if (argc < 3 || std::strncmp(argv[2], "--", 2) == 0) {
        PrintUsage();
        return EXIT_USAGE;
    }
    bool quick = false;
    bool mirror = false;
    int timeLimit = -1;
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--quick") {
            quick = true;
        } else if (option == "--mirror") {
            mirror = true;
        } else if (option == "--quiet") {
            SetConsoleProgress(false);
        } else if (option == "--time-limit" && i + 1 < argc) {
            timeLimit = ParseNumber(argv[++i], 1, 1000000000);
            if (timeLimit < 0) {
                std::fprintf(stderr, "Bad value of --time-limit: %s\n", argv[i]);
                return EXIT_USAGE;
            }
        } else {
            std::fprintf(stderr, "Unknown or incomplete option: %s\n", option.c_str());
            PrintUsage();
            return EXIT_USAGE;
        }
    }
    TProblemCollection collection;
    if (!LoadCollection(argv[2], collection))
        return EXIT_USAGE;
    // Without --quick a given limit holds for every solve of the test; the quick test uses its own (64 s).
    if (!quick && timeLimit > 0)
        SolvingFlags().m_nSolvingTimeLimit.store(timeLimit);
    if (!StartRegressionTest(collection, quick, mirror ? TAnswer::Yes : TAnswer::No, timeLimit > 0 ? timeLimit : 64))
        return 1;
    WaitForRegressionTest();
    EndConsoleProgress();

    // The log as written, whole lines of any length; the summary counts the results of the solves.
    if (std::FILE* log = std::fopen(REGRESSION_LOG_NAME, "rb")) {
        char buffer[4096];
        size_t read = 0;
        bool newline = true;
        while ((read = std::fread(buffer, 1, sizeof buffer, log)) > 0) {
            std::fwrite(buffer, 1, read, stdout);
            newline = buffer[read - 1] == '\n';
        }
        std::fclose(log);
        if (!newline)
            std::fputc('\n', stdout);
    }
    const TRegressionSummary summary = LastRegressionSummary();
    std::printf("%d passed, %d failed\n", summary.m_nPassed, summary.m_nFailed);
    std::fflush(stdout);
    if (summary.m_bLogFailed) {
        std::fprintf(stderr, "Cannot open file to write: %s\n", REGRESSION_LOG_NAME);
        return EXIT_USAGE;
    }
    if (summary.m_bInterrupted)
        return EXIT_INCOMPLETE;
    return summary.m_nFailed == 0 ? 0 : 1;
}

// ---- Diagram recognition ----

// Reads the diagram in a PNG file as the paste command reads a pasted picture.
int RunRecognise(int argc, char** argv)
{
    if (argc != 3) {
        PrintUsage();
        return EXIT_USAGE;
    }
    TBgraImage image;
    std::string error;
    if (!ReadPngFile(argv[2], image, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return EXIT_USAGE;
    }
    TDiagramRecogniser recogniser; // light threshold 210, dark threshold 96, as for a pasted picture
    if (!RecogniseDiagram(recogniser, image.m_nWidth, image.m_nHeight, image.m_vPixels.data())) {
        std::fprintf(stderr, "%s\n", DIAGRAM_NOT_RECOGNISED_TEXT);
        return EXIT_USAGE;
    }
    // An empty board (or one without both kings) is no diagram of a position.
    const std::string placement = DiagramPlacement(recogniser);
    if (std::count(placement.begin(), placement.end(), 'K') != 1 ||
        std::count(placement.begin(), placement.end(), 'k') != 1) {
        std::fprintf(stderr, "%s\n", DIAGRAM_NOT_RECOGNISED_TEXT);
        return EXIT_USAGE;
    }
    std::printf("%s w - - 0 1\n", placement.c_str());
    return 0;
}

// ---- Analyses of a displayed position ----

int RunAnalyse(int argc, char** argv)
{
    std::string fen;
    std::string mode;
    int moves = -1;
    bool allSolutions = false;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--all") {
            allSolutions = true;
        } else if ((option == "--fen" || option == "--moves" || option == "--mode" || option == "--threads") &&
                   i + 1 < argc) {
            const char* value = argv[++i];
            if (option == "--fen") {
                fen = value;
            } else if (option == "--mode") {
                mode = value;
            } else if (option == "--moves") {
                moves = ParseNumber(value, 1, MAX_SOLVE_MOVES - 1);
                if (moves < 0) {
                    std::fprintf(stderr, "The number of moves must be a number from 1 to %d.\n", MAX_SOLVE_MOVES - 1);
                    return EXIT_USAGE;
                }
            } else {
                const int threads = ParseNumber(value, 1, 64);
                if (threads < 0) {
                    std::fprintf(stderr, "The thread count must be a number from 1 to 64.\n");
                    return EXIT_USAGE;
                }
                SolvingFlags().m_nThreadsPerLevel.store(static_cast<uint32_t>(threads));
            }
        } else {
            std::fprintf(stderr, "Unknown or incomplete option: %s\n", option.c_str());
            PrintUsage();
            return EXIT_USAGE;
        }
    }
    const bool engine = mode == "engine";
    if (fen.empty() || (mode != "mate" && mode != "defence" && !engine) || (!engine && moves < 0)) {
        PrintUsage();
        return EXIT_USAGE;
    }
    // The side to move is the FEN's second field (as the position set-up reads it).
    std::string placement, side;
    std::istringstream(fen) >> placement >> side;
    const bool blackToMove = side == "b";
    if (mode == "mate" && blackToMove) {
        std::fprintf(stderr, "White must be to move for the mate search.\n");
        return EXIT_USAGE;
    }
    if (mode == "defence" && !blackToMove) {
        std::fprintf(stderr, "Black must be to move for the defence analysis.\n");
        return EXIT_USAGE;
    }
    NoteIgnoredFenRights(fen);
    TDisplayedPositionSetup setup;
    try {
        setup.Build(fen, moves, engine);
    } catch (const ChessException& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return EXIT_USAGE;
    }
    StartSolving(allSolutions);
    WaitForSolvingThreads();
    const TPositionAnalysisResult result = GetLastPositionAnalysisResult();
    const std::wstring status = GetStatusText();
    if (!status.empty())
        std::printf("%s\n", WideToUtf8(status).c_str());
    std::string line = "result:";
    if (result.m_moves.Size() == 0) {
        line += " none";
    } else {
        line += result.m_chKind == 'e' ? " move" : result.m_chKind == 'm'   ? " mate"
                : result.m_bOnlyReply ? " reply"
                : result.m_bMated     ? " mated"
                                      : " refuted";
        for (size_t i = 0; i < result.m_moves.Size(); ++i)
            line += " " + MoveToCoordinates(*result.m_moves.Item(i));
    }
    std::printf("%s\n", line.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        // Start-up as in the desktop program: settings, services and this front end's user interface.
        WatchInterruptSignals();
        InitializeHeadlessProgram(&g_consoleUi);
        if (argc >= 2 && std::strcmp(argv[1], "perft") == 0)
            return RunPerft(argc, argv);
        if (argc >= 2 && std::strcmp(argv[1], "solve") == 0)
            return RunSolve(argc, argv);
        if (argc >= 2 && std::strcmp(argv[1], "regression") == 0)
            return RunRegression(argc, argv);
        if (argc >= 2 && std::strcmp(argv[1], "analyse") == 0)
            return RunAnalyse(argc, argv);
        if (argc >= 2 && std::strcmp(argv[1], "recognise") == 0)
            return RunRecognise(argc, argv);
        if (argc >= 2 && std::strcmp(argv[1], "tablebase") == 0)
            return RunTablebase(argc, argv);
        if (argc >= 2 && std::strcmp(argv[1], "precalc") == 0)
            return RunPrecalcCommand(argc, argv);
        PrintUsage();
        return EXIT_USAGE;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
