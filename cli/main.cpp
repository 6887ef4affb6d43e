// oskavell-cli: the headless front end.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "core/chessboard.h"
#include "core/perft.h"

namespace {

constexpr int EXIT_USAGE = 2;

void PrintUsage()
{
    std::fprintf(stderr,
                 "usage:\n"
                 "  oskavell-cli perft <FEN> <depth>\n");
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

} // namespace

int main(int argc, char** argv)
{
    try {
        if (argc >= 2 && std::strcmp(argv[1], "perft") == 0)
            return RunPerft(argc, argv);
        PrintUsage();
        return EXIT_USAGE;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
