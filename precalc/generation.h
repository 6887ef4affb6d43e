// Generation of the precalculated data of a plain position type, level by level: at an odd level f every
// White-to-move position not yet known as a mate is tested for a mate in (f + 1) / 2 moves, at an even level every
// Black-to-move position not yet known as lost for being lost within f plies (register_search.h). The levels run on
// a pool of worker threads over interleaved shares of the indexes; after every level the data is saved (the
// marker ".SAVE_PENDING" while it is written, the level in ".iter") and read back, so that a stopped run resumes
// from the last saved level. Complete data gets its ".lz4" copy (and a ".packed.lzw" copy from five men on).
//
// Files: P = the raw name; during the run P holds the generation form (0x7F undecided, bit 7 Black lost), after
// the final pass the stored values; P + ".BAK" the previous level's P.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TGlobalRegister;
struct TChessboard;

// Results of a generation.
constexpr uint8_t GENERATION_COMPLETE = 1;
constexpr uint8_t GENERATION_FAILED = 0;
constexpr uint8_t GENERATION_CANCELLED = 255;

// Answers of a question: 1 yes, 0 no, -1 cancel.
using TQuestion = std::function<int(const std::string& caption, const std::string& text)>;

struct TGenerationOptions {
    int m_nThreads = 1;                              // 1 to 64
    // Bit-data mode (2-bit marks, the ".details" file) also for a type that runs in byte mode by its size.
    bool m_bBitData = false;
    // The pending command of the run: 0 run, 1 pause, 3 stop (the threads end at their next index).
    std::atomic<uint8_t>* m_pCommand = nullptr;
    // Called after every saved level with the level (the driver reads the command afterwards).
    std::function<void(int level)> m_fnLevelSaved;
    // The resume question; none answers yes (continue after the saved level).
    TQuestion m_fnAsk;
    // Progress (mate length n, percent, Black to move, lower bound in moves or -1), at most once a second.
    std::function<void(int n, double percent, bool black, int lowerBound)> m_fnProgress;
};

// A generation of the type runs for the scope's life: the collection in job mode with 90 % of the physical memory
// as its quota, every register unloaded at the start and at the end.
class TGenerationJobScope {
public:
    explicit TGenerationJobScope(const std::string& typeText);
    ~TGenerationJobScope();
    TGenerationJobScope(const TGenerationJobScope&) = delete;
    TGenerationJobScope& operator=(const TGenerationJobScope&) = delete;

private:
    std::string m_sText;
};

// The progress text of a level.
std::string FormatGenerationProgress(int n, double percent, bool black, int lowerBound);

// Whether the plain type text is generated in bit-data mode by its size: six men and more, and "PPp".
bool IsBitDataType(const std::string& typeText);
// Generates the data of the plain type text. Returns GENERATION_*; errors go to the generation error list and,
// as a message, to ShowPrecalcMessage.
uint8_t GeneratePrecalcData(const std::string& typeText, const TGenerationOptions& options);
// The texts of the last run's errors (first one first).
std::vector<std::string> GenerationErrors();
// Stands in for the generation when the start position has a pawn on its promotion square, which the generator
// does not handle: empties the error list, unloads the registers, clears the position's special heuristics and
// recomputes its parameter word. Always false (the caller reports a failure).
bool SkipPrecalcGeneration(TChessboard& start);

// The greatest longest mate (in moves) of the types one capture or one promotion away from the type.
uint16_t GetLongestSubtypeMate(const std::string& typeText);
// The longest stored mate of the register of that text; 0 when it has none.
uint16_t GetLongestMateOfTypeText(const std::string& typeText);
// The letters of a type text in digit order (QRBNPqrbnp).
std::string SortTypeText(const std::string& text);
