// oskavell-cli: the headless front end.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>
#include <algorithm>

#include "core/chessboard.h"
#include "core/perft.h"
#include "search/solve_entry.h"

namespace {

constexpr int EXIT_USAGE = 2;

void PrintUsage()
{
    std::fprintf(stderr,
                 "usage:\n"
                 "  oskavell-cli perft <FEN> <depth>\n"
                 "  oskavell-cli solve --fen \"<FEN>\" --moves <N> [--all] [--threads <T>]\n"
                 "      White to play and mate in N moves (1 to %d). --all finds every key move, otherwise the\n"
                 "      search stops at the first. --threads is accepted but the solve runs on one thread for now\n"
                 "      (only 1 is taken). The last line lists the keys found: \"keys: e2e4 ...\" or \"keys: none\".\n",
                 MAX_SOLVE_MOVES);
}

// Whole decimal number from 1 to PERFT_MAX_DEPTH, else 0.
int ParseDepth(const char* text)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 1 || value > PERFT_MAX_DEPTH)
        return 0;
    return static_cast<int>(value);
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
int ParseNumber(const char* text, int low, int high)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < low || value > high)
        return -1;
    return static_cast<int>(value);
}

int RunSolve(int argc, char** argv)
{
    TSolveRequest request;
    bool haveFen = false;
    request.m_nMoves = -1;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--all") {
            request.m_bAllKeys = true;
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
            } else if (ParseNumber(value, 1, 64) < 0) {
                std::fprintf(stderr, "The thread count must be a number from 1 to 64.\n");
                return EXIT_USAGE;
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
    TSolveOutcome outcome;
    try {
        outcome = SolveMateFromFen(request);
    } catch (const ChessException& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return EXIT_USAGE;
    }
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

} // namespace

int main(int argc, char** argv)
{
    try {
        if (argc >= 2 && std::strcmp(argv[1], "perft") == 0)
            return RunPerft(argc, argv);
        if (argc >= 2 && std::strcmp(argv[1], "solve") == 0)
            return RunSolve(argc, argv);
        PrintUsage();
        return EXIT_USAGE;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
