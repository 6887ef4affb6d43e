#include "cli/precalc_command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/rules/chessboard.h"
#include "core/rules/fen.h"
#include "precalc/browsing.h"
#include "precalc/data_tools.h"
#include "precalc/fixed_piece_generation.h"
#include "precalc/generation.h"
#include "precalc/global_register.h"
#include "precalc/packed_files.h"
#include "precalc/position_type.h"
#include "precalc/register_collection.h"
#include "precalc/verification.h"

namespace {

constexpr int EXIT_FAULTS = 1;
constexpr int EXIT_BAD = 2;
constexpr int EXIT_CANCELLED = 3;

int Usage()
{
    std::fprintf(stderr, "usage:\n"
                         "  oskavell-cli precalc generate <type> [--threads <T>]\n"
                         "  oskavell-cli precalc generate \"<fixed-piece type>\" [--capturable <squares>] [--threads <T>]\n"
                         "  oskavell-cli precalc verify <type> [--threads <T>] [--fix] [--second-pass] [--partial]\n"
                         "  oskavell-cli precalc probe \"<FEN>\" [--type \"<fixed-piece type>\"]\n"
                         "  oskavell-cli precalc browse <type or fixed-piece type> [--index <i>] [--longest]\n"
                         "  oskavell-cli precalc pack <type> [--level <1-3>]\n"
                         "  oskavell-cli precalc survey [--verify] [--from <type>] [--threads <T>]\n"
                         "  (any of them with --accept-pack-offers answers Yes to the offers of packed copies made\n"
                         "   while data loads by disk access; the setting AskForGlobalRegisterRecompression)\n");
    return EXIT_BAD;
}

// A fixed-piece type text as its positions write it, or "" with a message.
std::string FixedPieceTypeArgument(const char* text)
{
    const TGlobalRegister type{std::string(text)};
    const std::string canonical = type.CanonicalFixedPieceText();
    if (canonical.empty())
        std::fprintf(stderr, "Unknown fixed-piece type: %s\n", text);
    else if (canonical != text)
        std::fprintf(stderr, "Unknown fixed-piece type: %s (its positions write it %s)\n", text, canonical.c_str());
    return canonical == text ? canonical : std::string();
}

// A type text of the letters QRBNPqrbnp (at most five, in that order), or "" with a message. With fixedToo a
// fixed-piece type text ("Qk+Kc6+pc7") is taken as well.
std::string TypeArgument(const char* text, bool fixedToo = false)
{
    if (fixedToo && std::strchr(text, '+') != nullptr)
        return FixedPieceTypeArgument(text);
    if (PosTypeTextToKey(text) == 0) {
        std::fprintf(stderr, "Unknown position type: %s (letters QRBNPqrbnp in this order, at most five)\n", text);
        return std::string();
    }
    return text;
}

bool ThreadsArgument(const char* text, int& threads)
{
    uint64_t value = 0;
    if (!ParsePositionIndex(text, value) || value < 1 || value > 64 || text[0] == ' ') {
        std::fprintf(stderr, "Threads must be a number from 1 to 64.\n");
        return false;
    }
    threads = static_cast<int>(value);
    return true;
}

std::string MemoryText(uint64_t bytes)
{
    const uint64_t mb = bytes >> 20;
    char text[32];
    if (mb < 1000)
        std::snprintf(text, sizeof text, "%dMB", static_cast<int>(mb));
    else
        std::snprintf(text, sizeof text, "%0.1fGB", static_cast<double>(mb) / 1024.0);
    return text;
}

// The resume question of a generation, answered Yes on the standard error.
int AnswerYes(const std::string&, const std::string& text)
{
    std::fprintf(stderr, "%s\nYes\n", text.c_str());
    return 1;
}

// A level of a generation written to its file (255, the final pass, is not shown).
void ReportLevelSaved(int level)
{
    if (level < 255)
        std::fprintf(stderr, "\rLevel %d saved%40s\n", level, "");
}

int PrintSuccess(TGlobalRegister& reg)
{
    std::set<uint64_t> none;
    std::printf("Success\nlongest mate: #%d\n", reg.GetMaxMateIndex(none, 0, false));
    return 0;
}

// A fixed-piece type ("Qk+Kc6+pc7"), generated on this thread; the capturable fixed pieces are given as squares
// ("c7e5").
int GenerateFixedPiece(int argc, char** argv)
{
    if (FixedPieceTypeArgument(argv[3]).empty())
        return EXIT_BAD;
    TGlobalRegister reg{std::string(argv[3])};
    TSquareList64 capturable{};
    TFixedPieceGenerationOptions options;
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            if (!ThreadsArgument(argv[++i], options.m_nThreads))
                return EXIT_BAD;
            continue;
        }
        if (std::strcmp(argv[i], "--capturable") != 0 || i + 1 >= argc)
            return Usage();
        const std::string squares = argv[++i];
        for (size_t at = 0; at < squares.size(); at += 2) {
            const uint8_t s = at + 1 < squares.size() && squares[at] >= 'a' && squares[at] <= 'h' &&
                                      squares[at + 1] >= '1' && squares[at + 1] <= '8'
                                  ? Square(squares[at] - 'a', squares[at + 1] - '1')
                                  : 64;
            if (s == 64 || !reg.GetFixedSquares().Contains(s)) {
                std::fprintf(stderr, "Capturable squares must be fixed squares of the type, as \"c7e5\".\n");
                return EXIT_BAD;
            }
            capturable.AddUnique(s);
        }
    }
    std::error_code ignored;
    std::filesystem::create_directories(
        std::filesystem::path(reg.GetFileName(PRECALC_RAW, false, false)).parent_path(), ignored);
    options.m_fnProgress = [](int level, double percent) {
        std::fprintf(stderr, "%s\r", FormatGenerationProgress(level, percent, false, -1).c_str());
    };
    options.m_fnAsk = AnswerYes;
    options.m_fnLevelSaved = ReportLevelSaved;
    const uint8_t result = GenerateFixedPiecePrecalcData(reg, capturable, options);
    if (result == GENERATION_CANCELLED) {
        std::printf("Cancelled\n");
        return EXIT_CANCELLED;
    }
    if (result != 1) {
        std::printf("Failure\n");
        return EXIT_BAD;
    }
    return PrintSuccess(reg);
}

int Generate(int argc, char** argv)
{
    if (argc < 4)
        return Usage();
    if (std::strchr(argv[3], '+') != nullptr)
        return GenerateFixedPiece(argc, argv);
    const std::string type = TypeArgument(argv[3]);
    if (type.empty())
        return EXIT_BAD;
    TGenerationOptions options;
    options.m_nThreads = 1;
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            if (!ThreadsArgument(argv[++i], options.m_nThreads))
                return EXIT_BAD;
        } else {
            return Usage();
        }
    }
    options.m_fnProgress = [](int n, double percent, bool black, int lowerBound) {
        const uint64_t gr = GlobalRegisters().GetUsedMemory(0);
        const std::string text = "TR=0MB" + (gr != 0 ? " GR=" + MemoryText(gr) : std::string()) + " " +
                                 FormatGenerationProgress(n, percent, black, lowerBound);
        std::fprintf(stderr, "%s\r", text.c_str());
    };
    options.m_fnAsk = AnswerYes;
    options.m_fnLevelSaved = ReportLevelSaved;
    const uint8_t result = GeneratePrecalcData(type, options);
    if (result == GENERATION_CANCELLED) {
        std::printf("Cancelled\n");
        return EXIT_CANCELLED;
    }
    if (result != GENERATION_COMPLETE) {
        std::printf("Failure\n");
        return EXIT_BAD;
    }
    TGlobalRegisterHandle reg(GlobalRegisters().GetRegisterOfKey(PosTypeTextToKey(type)));
    if (!reg) {
        std::printf("Success\nlongest mate: #0\n");
        return 0;
    }
    return PrintSuccess(*reg.Get());
}

int Verify(int argc, char** argv)
{
    if (argc < 4)
        return Usage();
    const std::string type = TypeArgument(argv[3]);
    if (type.empty())
        return EXIT_BAD;
    TVerificationOptions options;
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            if (!ThreadsArgument(argv[++i], options.m_nThreads))
                return EXIT_BAD;
        } else if (std::strcmp(argv[i], "--fix") == 0) {
            options.m_bFix = true;
        } else if (std::strcmp(argv[i], "--second-pass") == 0) {
            options.m_bSecondPass = true;
        } else if (std::strcmp(argv[i], "--partial") == 0) {
            options.m_bPartial = true;
        } else {
            return Usage();
        }
    }
    options.m_fnStatus = [](const std::string& text) { std::fprintf(stderr, "%s\r", text.c_str()); };
    const TVerificationResult result = VerifyPrecalcData(type, options);
    std::printf("%s\n", result.m_sStatus.c_str());
    if (!result.m_bRan || result.m_bCancelled || result.m_sStatus.rfind("Complete", 0) != 0)
        return result.m_bCancelled ? EXIT_CANCELLED : EXIT_BAD;
    return result.m_nFaults == 0 ? 0 : EXIT_FAULTS;
}

// The position of a FEN with White to move, or false with a message.
bool WhitePositionArgument(const char* fen, TChessboard& position)
{
    bool castling = false, enPassant = false;
    std::string error;
    if (!ParseFEN(position, fen, castling, enPassant, &error)) {
        std::fprintf(stderr, "%s\n", error.empty() ? "Invalid FEN." : error.c_str());
        return false;
    }
    const char* side = std::strchr(fen, ' ');
    if (side != nullptr && side[1] == 'b') {
        std::fprintf(stderr, "No information about positions before Black's move\n");
        return false;
    }
    if (position.m_chBlackKingChecker >= 0) {
        std::fprintf(stderr, "The side not to move is in check.\n");
        return false;
    }
    return true;
}

int Probe(int argc, char** argv)
{
    if (argc != 4 && !(argc == 6 && std::strcmp(argv[4], "--type") == 0))
        return Usage();
    const std::string type = argc == 6 ? TypeArgument(argv[5], true) : std::string();
    if (argc == 6 && type.empty())
        return EXIT_BAD;
    TChessboard position(false);
    if (!WhitePositionArgument(argv[3], position))
        return EXIT_BAD;
    const TPositionProbe probe = ProbePrecalcPosition(position, type);
    if (probe.m_sTypeText.empty()) {
        std::fprintf(stderr, "No information about positions of this type\n");
        return EXIT_BAD;
    }
    std::printf("type: %s\n", probe.m_sTypeText.c_str());
    if (!probe.m_bData) {
        std::printf("value: no data\n");
        return EXIT_BAD;
    }
    if (!probe.m_bFits) {
        std::fprintf(stderr, "The position is not of this type.\n");
        return EXIT_BAD;
    }
    std::printf("index: %llu\n", static_cast<unsigned long long>(probe.m_qwIndex));
    const uint16_t plies = probe.m_wPlies;
    if (plies == PRECALC_UNKNOWN)
        std::printf("value: unknown\n");
    else if (plies == 0)
        std::printf("value: no mate\n");
    else
        std::printf("value: #%d\n", plies / 2 + 1);
    return plies == PRECALC_UNKNOWN ? EXIT_BAD : 0;
}

int Browse(int argc, char** argv)
{
    if (argc < 4)
        return Usage();
    const std::string type = TypeArgument(argv[3], true);
    if (type.empty())
        return EXIT_BAD;
    bool longest = false;
    uint64_t index = 0;
    bool indexGiven = false;
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--longest") == 0) {
            longest = true;
        } else if (std::strcmp(argv[i], "--index") == 0 && i + 1 < argc) {
            if (!ParsePositionIndex(argv[++i], index)) {
                std::fprintf(stderr, "%s\n", EXPECTED_INTEGER_MESSAGE);
                return EXIT_BAD;
            }
            indexGiven = true;
        } else {
            return Usage();
        }
    }
    const std::shared_ptr<TGlobalRegister> reg = OpenRegisterOfTypeText(type);
    if (!reg) {
        std::fprintf(stderr, "No information about positions of this type\n");
        return EXIT_BAD;
    }
    TChessboard position(false);
    if (longest) {
        TMaxMateBrowser browser;
        const uint16_t value = browser.StepMaxMatePosition(*reg, position);
        if (browser.Count() == 0) {
            std::printf("no mate\n");
            return 0;
        }
        std::printf("%s\n", browser.StatusText(value).c_str());
        std::printf("%s %d\n", position.GetFEN(true).c_str(), value);
        return 0;
    }
    if (!indexGiven) {
        if (!StepPositionOfType(*reg, 0, 1, position, index)) {
            std::fprintf(stderr, "No info on positions of this type\n");
            return EXIT_BAD;
        }
    } else if (index >= reg->GetIndexCount() || !reg->GeneratorIndexToPosition(index, position)) {
        std::fprintf(stderr, "Index %llu is no legal position of the type.\n", static_cast<unsigned long long>(index));
        return EXIT_BAD;
    }
    std::printf("%s\n%s\n", position.GetFEN(true).c_str(), FormatPositionIndexInfo(reg->ReadPlies(index), index).c_str());
    return 0;
}

// The packed copies of a type's data file, every offer up to the level (default 3) answered Yes.
int Pack(int argc, char** argv)
{
    if (argc < 4)
        return Usage();
    const std::string type = TypeArgument(argv[3]);
    if (type.empty())
        return EXIT_BAD;
    int level = 3;
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--level") == 0 && i + 1 < argc && std::strlen(argv[i + 1]) == 1 &&
            argv[i + 1][0] >= '1' && argv[i + 1][0] <= '3')
            level = argv[++i][0] - '0';
        else
            return Usage();
    }
    TGlobalRegister reg(type);
    const std::string raw = reg.GetFileName(PRECALC_RAW, false, false);
    if (ReadFileHeaderByte(raw) < 0) {
        std::fprintf(stderr, "Cannot open file %s\n", raw.c_str());
        return EXIT_BAD;
    }
    const int pieces = reg.GetPieceCount() - 2; // besides the kings
    PackRegisterCopies(raw, pieces, 3, level, [](const std::string& text) {
        std::fprintf(stderr, "%s\nYes\n", text.c_str());
        return true;
    });
    return 0;
}

// The survey of the types whose data is missing, every list's question answered Yes; with --verify every type with
// data is verified (from the type of --from on).
int Survey(int argc, char** argv)
{
    bool verify = false;
    std::string from;
    int threads = 1;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--verify") == 0) {
            verify = true;
        } else if (std::strcmp(argv[i], "--from") == 0 && i + 1 < argc) {
            from = TypeArgument(argv[++i]);
            if (from.empty())
                return EXIT_BAD;
        } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            if (!ThreadsArgument(argv[++i], threads))
                return EXIT_BAD;
        } else {
            return Usage();
        }
    }
    TSurveyCallbacks callbacks;
    callbacks.m_fnReport = [](const std::string& text, bool question) {
        std::printf("%s\n%s", text.c_str(), question ? "Yes\n" : "");
        return true;
    };
    callbacks.m_fnLog = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    callbacks.m_fnVerify = [threads](const std::string& type) -> int64_t {
        TVerificationOptions options;
        options.m_nThreads = threads;
        const TVerificationResult result = VerifyPrecalcData(type, options);
        std::printf("%s: %s\n", type.c_str(), result.m_sStatus.c_str());
        return result.m_bCancelled ? -1 : static_cast<int64_t>(result.m_nFaults);
    };
    SurveyPrecalculatedData(verify, from, callbacks);
    return 0;
}

// The offers of packed copies made while a register loads: shown on the standard error with the answer, No unless
// --accept-pack-offers is given.
bool DeclinePackOffer(const std::string& text)
{
    std::fprintf(stderr, "%s\nNo\n", text.c_str());
    return false;
}

bool AcceptPackOffer(const std::string& text)
{
    std::fprintf(stderr, "%s\nYes\n", text.c_str());
    return true;
}

} // namespace

int RunPrecalcCommand(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    const auto accept = std::find_if(args.begin(), args.end(),
                                     [](const char* a) { return std::strcmp(a, "--accept-pack-offers") == 0; });
    SetPrecalcQuestionSink(accept != args.end() ? AcceptPackOffer : DeclinePackOffer);
    if (accept != args.end())
        args.erase(accept);
    argc = static_cast<int>(args.size());
    argv = args.data();
    if (argc < 3)
        return Usage();
    const std::string action = argv[2];
    if (action == "generate")
        return Generate(argc, argv);
    if (action == "verify")
        return Verify(argc, argv);
    if (action == "probe")
        return Probe(argc, argv);
    if (action == "browse")
        return Browse(argc, argv);
    if (action == "pack")
        return Pack(argc, argv);
    if (action == "survey")
        return Survey(argc, argv);
    return Usage();
}
