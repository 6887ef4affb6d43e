// The problem search over the open collection: the criteria (a text that is a description pattern, a regular
// expression, a FEN placement or a position id; stipulation; material; tags; FEN code), the scan by similarity
// levels for a FEN text, the published results, and the navigation among matches with its status texts.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct TProblemCollection;
class TChessProblem;

struct TMaterialRange {
    uint8_t m_byFrom;
    uint8_t m_byTo;
};

// The twelve material counts, in the order in which they are tested.
enum TMaterialKind : int {
    MK_PIECES, MK_FIGURES, MK_WHITE_PIECES, MK_BLACK_PIECES, MK_WHITE_FIGURES, MK_BLACK_FIGURES, MK_MAJOR,
    MK_WHITE_MAJOR, MK_BLACK_MAJOR, MK_PAWNS, MK_WHITE_PAWNS, MK_BLACK_PAWNS, MK_COUNT
};
// The open range of each count (from, to): it filters nothing.
const TMaterialRange& OpenMaterialRange(int kind);

struct TProblemSearchCriteria {
    std::wstring m_wsTextPattern;
    bool m_bCaseSensitive = false;
    bool m_bRegularExpression = false;
    int16_t m_shMovesFrom = 1;
    int16_t m_shMovesTo = 300;
    TMaterialRange m_material[MK_COUNT];
    bool m_bBlackKingOnEdge = false;
    bool m_bUnsolvedOnly = false;
    std::string m_sFENCode;
    std::set<std::wstring> m_setTags;
    uint32_t m_dwHeuristic = 0;
    uint8_t m_byFFMWithOtherHeuristics = 0;
    uint8_t m_byKingEdgeForm = 0;
    bool m_bIncludeRelaxed = false;
    bool m_bForcedSafeModeOnly = false;
    bool m_bSimilarOnly = false;

    TProblemSearchCriteria();
    bool MaterialOpen() const;
};

struct TProblemSearchResults {
    std::set<int32_t> m_setMatches;
    std::vector<std::wstring> m_vCriteriaLines;
    uint64_t m_qwMatchPosition = 0;
    uint8_t m_bySimilarOnlyState = 0; // 0 nothing to say, 1 "Only similar positions found" due, 2 said
    std::wstring m_wsErrorText;

    // Empties the matches and the error, and the similar-only state (a new search, or a file opened).
    void Reset();
};

// What the search needs besides the collection.
struct TProblemSearchContext {
    // The log files "SearchProblems.log" and "SearchHeuristics.log" are written in this directory.
    std::string m_sLogDirectory = ".";
    // Cleared by the Stop button; every problem not yet tested is then skipped. Null: never stopped.
    const std::atomic<bool>* m_pRunning = nullptr;
    // Whether a problem has a stored solution (the book sign); null: its record in the solved-problems
    // database (read from "./SolvedProblemsDB" on first use).
    std::function<bool(TChessProblem&)> m_fnIsSolved;
};

// Runs a search and publishes its results. Errors are turned into the results' error text: an invalid regular
// expression gives "Illegal regular expression.\n\nError details:\n" and the engine's text (matches stay empty,
// the criteria lines and match position of the last search stay); any other error "An error occurred during
// search".
void SearchProblems(const TProblemCollection& collection, const TProblemSearchCriteria& criteria,
                    TProblemSearchResults& results, const TProblemSearchContext& context);

// F3 / Shift+F3 / the first match after a search.
enum class TFindDirection { First, Next, Previous };
struct TFindOutcome {
    std::optional<int32_t> m_target;         // the problem to show
    std::wstring m_wsStatusText;             // the status text to show with it
    std::vector<std::wstring> m_vMessages;   // message boxes to show first (information)
};
TFindOutcome FindProblem(TProblemSearchResults& results, int32_t currentProblemId, TFindDirection direction,
                         bool suppressSimilarMessage);

// The criteria of "Find similar positions": the placement of the position and nothing else but similar-only.
TProblemSearchCriteria SimilarPositionCriteria(const std::string& placement);
// "Find similar positions": a search with those criteria whose error is not shown (no error text, no matches);
// then the first match, with the similar-only message left for the next F3.
TFindOutcome FindSimilarPositions(const TProblemCollection& collection, const std::string& placement,
                                  int32_t currentProblemId, TProblemSearchResults& results,
                                  const TProblemSearchContext& context);
