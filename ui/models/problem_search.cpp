#include "ui/models/problem_search.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>

#include "core/problem/chess_problem.h"
#include "core/problem/heuristic_names.h"
#include "core/rules/chessboard.h"
#include "core/rules/chessboard_id.h"
#include "core/texts/text_utils.h"
#include "ui/models/dialog_form.h"
#include "problems/board_definition.h"
#include "problems/position_distance.h"
#include "problems/problem_file.h"
#include "solving/solved_problems.h"

namespace {

constexpr TMaterialRange OPEN_RANGES[MK_COUNT] = {{3, 64}, {2, 64}, {2, 63}, {1, 63}, {1, 63}, {1, 63},
                                                  {0, 62}, {0, 62}, {0, 62}, {0, 62}, {0, 62}, {0, 62}};

const wchar_t* const MATERIAL_LINES[MK_COUNT] = {
    L"Search by num.of pieces on board: from ",         L"Search by num.of figures on board: from ",
    L"Search by num.of white pieces on board: from ",   L"Search by num.of black pieces on board: from ",
    L"Search by num.of white figures on board: from ",  L"Search by num.of black figures on board: from ",
    L"Search by num.of major figures on board: from ",  L"Search by num.of white major figures on board: from ",
    L"Search by num.of black major figures on board: from ", L"Search by num.of pawns on board: from ",
    L"Search by num.of white pawns on board: from ",    L"Search by num.of black pawns on board: from ",
};

bool RangeIsOpen(const TMaterialRange& range, int kind)
{
    return range.m_byFrom <= OPEN_RANGES[kind].m_byFrom && range.m_byTo >= OPEN_RANGES[kind].m_byTo;
}


// The counts of the start position in the order of TMaterialKind.
void CountMaterial(const TChessboard& position, uint8_t counts[MK_COUNT])
{
    uint8_t figures = 0, whiteFigures = 0, pawns = 0, whitePawns = 0;
    for (int square = 0; square < 64; ++square) {
        const uint8_t code = position.m_board[square];
        if (code == EMPTY)
            continue;
        const bool white = (code & WHITE) != 0;
        if ((code & ~(WHITE | BLACK)) == KIND_PAWN) {
            ++pawns;
            whitePawns += white;
        } else {
            ++figures;
            whiteFigures += white;
        }
    }
    const uint8_t pieces = figures + pawns;
    const uint8_t whitePieces = whiteFigures + whitePawns;
    const uint8_t whiteMajor = position.m_byPieceCount[PC_WHITE_QUEENS] + position.m_byPieceCount[PC_WHITE_ROOKS];
    const uint8_t blackMajor = position.m_byPieceCount[PC_BLACK_QUEENS] + position.m_byPieceCount[PC_BLACK_ROOKS];
    const uint8_t values[MK_COUNT] = {pieces, figures, whitePieces, static_cast<uint8_t>(pieces - whitePieces),
                                      whiteFigures, static_cast<uint8_t>(figures - whiteFigures),
                                      static_cast<uint8_t>(whiteMajor + blackMajor), whiteMajor, blackMajor, pawns,
                                      whitePawns, static_cast<uint8_t>(pawns - whitePawns)};
    std::copy(std::begin(values), std::end(values), counts);
}

std::vector<std::wstring> BuildCriteriaLines(const TProblemSearchCriteria& c)
{
    std::vector<std::wstring> lines;
    if (c.m_bSimilarOnly)
        lines.push_back(SelectLanguageText(L"Tylko podobne pozycje", L"Similar positions only", L"Тільки схожі позиції"));
    if (!c.m_wsTextPattern.empty()) {
        lines.push_back(std::wstring(SelectLanguageText(L"Poszukiwanie wg FEN lub z opisem zawierającym: ",
                                                        L"Search for problems by FEN or with description containing: ",
                                                        L"Пошук проблем за FEN або з описом, що містить: ")) +
                        c.m_wsTextPattern);
    }
    if (!c.m_setTags.empty()) {
        std::wstring line = SelectLanguageText(L"Poszukiwanie problemów oznaczonych tagiem/etykietą: ",
                                               L"Search for problems tagged/labelled with: ",
                                               L"Пошук проблем, позначених тегами/мітками: ");
        bool first = true;
        for (const std::wstring& tag : c.m_setTags) {
            line += (first ? L"" : L", ") + tag;
            first = false;
        }
        lines.push_back(line);
    }
    if (!c.m_sFENCode.empty()) {
        lines.push_back(std::wstring(SelectLanguageText(L"Poszukiwanie wg kodu FEN: ", L"Search by FEN code: ",
                                                        L"Пошук за кодом ФЕН: ")) +
                        ToWide(c.m_sFENCode));
    }
    if (c.m_shMovesFrom != 1 || c.m_shMovesTo != 300) {
        lines.push_back(std::wstring(SelectLanguageText(L"Poszukiwanie wg warunku ilości posunięć: od #",
                                                        L"Search by stipulation (num.of moves) : from #",
                                                        L"Пошук за умовою (num.of ходів) : від #")) +
                        std::to_wstring(c.m_shMovesFrom) + L" to #" + std::to_wstring(c.m_shMovesTo));
    }
    if (c.m_bBlackKingOnEdge) {
        lines.push_back(SelectLanguageText(L"Tylko gdy czarny król na bandzie",
                                           L"Search positions when black king on band only",
                                           L"Пошук позицій, коли чорний король знаходиться тільки на краю шахівниці"));
    }
    if (c.m_bUnsolvedOnly) {
        lines.push_back(L"Search for unsolved problems only (solved problems are marked with book(s) sign in the left "
                        L"bottom corner)");
    }
    for (int kind = 0; kind < MK_COUNT; ++kind) {
        if (!RangeIsOpen(c.m_material[kind], kind)) {
            lines.push_back(MATERIAL_LINES[kind] + std::to_wstring(c.m_material[kind].m_byFrom) + L" to " +
                            std::to_wstring(c.m_material[kind].m_byTo));
        }
    }
    if (c.m_dwHeuristic != 0) {
        std::wstring line = L"Search by the following heuristics:";
        for (int bit = 0; bit < 32; ++bit) {
            if (c.m_dwHeuristic & (1u << bit))
                line += L" " + ToWide(HeuristicName(1u << bit));
        }
        lines.push_back(line);
    }
    if (c.m_bForcedSafeModeOnly)
        lines.push_back(L"Search positions with forced SafeMode only");
    return lines;
}

struct TFileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// The classified search text.
struct TSearchText {
    bool m_bFen = false;
    std::string m_sPlacement; // FEN text: its placement field
    int m_nPieceCount = 0;    // letters of the placement
    bool m_bId = false;
    uint8_t m_idBoard[64] = {};
    std::wstring m_wsUpper;   // plain text, not case-sensitive
};

TSearchText ClassifyText(const TProblemSearchCriteria& criteria)
{
    TSearchText text;
    if (criteria.m_wsTextPattern.empty())
        return text;
    const std::string narrow = ToNarrow(criteria.m_wsTextPattern);
    if (IsValidFEN(narrow)) {
        text.m_bFen = true;
        const std::string trimmed = TrimSpaces(narrow);
        text.m_sPlacement = trimmed.substr(0, trimmed.find(' '));
        for (char c : text.m_sPlacement)
            text.m_nPieceCount += (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        return text;
    }
    TChessboardId id;
    id.Clear();
    if (id.FromAlphanum6(narrow)) {
        try {
            id.ToBoard(text.m_idBoard);
            text.m_bId = true;
            return text;
        } catch (const std::string&) {
            // No board in those bits: the text is plain text.
        }
    }
    text.m_wsUpper = UpperAscii(criteria.m_wsTextPattern);
    return text;
}

bool PassesText(const TChessProblem& problem, const TChessboard& root, const TProblemSearchCriteria& criteria,
                const TSearchText& text, const std::wregex& expression, int level)
{
    if (criteria.m_wsTextPattern.empty())
        return true;
    if (text.m_bFen) {
        const bool equal = root.GetFEN(true) == text.m_sPlacement;
        if (level == 0)
            return equal && !criteria.m_bSimilarOnly;
        if (criteria.m_bSimilarOnly && equal)
            return false;
        return DistanceToFEN(root, text.m_sPlacement, true) <= level;
    }
    if (text.m_bId)
        return std::equal(std::begin(text.m_idBoard), std::end(text.m_idBoard), root.m_board);
    const std::wstring& description = problem.GetName();
    if (criteria.m_bRegularExpression)
        return std::regex_search(description, expression);
    if (criteria.m_bCaseSensitive)
        return description.find(criteria.m_wsTextPattern) != std::wstring::npos;
    return UpperAscii(description).find(text.m_wsUpper) != std::wstring::npos;
}

// The book sign: a stored outcome of a single-solution or an all-solutions solve of the start position.
bool HasStoredSolution(TChessProblem& problem)
{
    const TChessboardRegister<bool>& reg = BindSolvedProblemsRegister(problem, *problem.GetRoot());
    return HasSolution(reg, -1) || HasAllSolutions(reg, -1);
}

bool PassesOthers(TChessProblem& problem, const TChessboard& root, const TProblemSearchCriteria& criteria,
                  const TProblemSearchContext& context)
{
    for (const std::wstring& tag : criteria.m_setTags) {
        if (problem.m_setTags.count(tag) == 0)
            return false;
    }
    if (!criteria.m_sFENCode.empty() &&
        criteria.m_sFENCode.substr(0, criteria.m_sFENCode.find(' ')) != root.GetFEN(true))
        return false;
    const int moves = (problem.m_nStipulationPlies + 1) / 2;
    if (moves < criteria.m_shMovesFrom || moves > criteria.m_shMovesTo)
        return false;
    if (criteria.m_bBlackKingOnEdge && (root.m_wStateFlags & SF_BLACK_KING_EDGE) != 0)
        return false;
    if (criteria.m_bUnsolvedOnly && (context.m_fnIsSolved ? context.m_fnIsSolved(problem) : HasStoredSolution(problem)))
        return false;
    if (!criteria.MaterialOpen()) {
        uint8_t counts[MK_COUNT];
        CountMaterial(root, counts);
        for (int kind = 0; kind < MK_COUNT; ++kind) {
            if (counts[kind] < criteria.m_material[kind].m_byFrom || counts[kind] > criteria.m_material[kind].m_byTo)
                return false;
        }
    }
    return true;
}

} // namespace

const TMaterialRange& OpenMaterialRange(int kind) { return OPEN_RANGES[kind]; }

TProblemSearchCriteria::TProblemSearchCriteria()
{
    std::copy(std::begin(OPEN_RANGES), std::end(OPEN_RANGES), m_material);
}

bool TProblemSearchCriteria::MaterialOpen() const
{
    for (int kind = 0; kind < MK_COUNT; ++kind) {
        if (!RangeIsOpen(m_material[kind], kind))
            return false;
    }
    return true;
}

void TProblemSearchResults::Reset()
{
    m_setMatches.clear();
    m_bySimilarOnlyState = 0;
    m_wsErrorText.clear();
}

void SearchProblems(const TProblemCollection& collection, const TProblemSearchCriteria& criteria,
                    TProblemSearchResults& results, const TProblemSearchContext& context)
{
    results.Reset();
    const std::filesystem::path directory(context.m_sLogDirectory);
    { std::unique_ptr<FILE, TFileCloser> heuristicsLog(std::fopen((directory / "SearchHeuristics.log").c_str(), "w")); }
    std::unique_ptr<FILE, TFileCloser> log(std::fopen((directory / "SearchProblems.log").c_str(), "w"));

    if (criteria.m_dwHeuristic != 0 || criteria.m_bForcedSafeModeOnly) {
        // Not yet complete: the heuristic criteria need the solver's start analysis of each problem (the
        // heuristics set-up), which is not built; such a search is refused rather than answered wrongly.
        results.m_wsErrorText = SelectLanguageText(
            L"Wyszukiwanie wg heurystyk nie jest jeszcze dostępne", L"Search by heuristics is not available yet",
            L"Пошук за евристикою ще не доступний");
        return;
    }
    try {
        const TSearchText text = ClassifyText(criteria);
        std::wregex expression;
        try {
            auto flags = std::regex_constants::ECMAScript;
            if (!criteria.m_bCaseSensitive)
                flags |= std::regex_constants::icase;
            expression = std::wregex(criteria.m_bRegularExpression ? criteria.m_wsTextPattern : L".*", flags);
        } catch (const std::regex_error& error) {
            results.m_wsErrorText = std::wstring(SelectLanguageText(
                                        L"Nieprawidłowe wyrażenie regularne.\n\nSzczegóły błędu:\n",
                                        L"Illegal regular expression.\n\nError details:\n",
                                        L"Неприпустимий регулярний вираз.\n\nДеталі помилки:\n")) +
                                    ToWide(error.what());
            return;
        }
        std::vector<std::wstring> lines = BuildCriteriaLines(criteria);
        if (collection.m_mapProblems.empty())
            lines.resize(criteria.m_bSimilarOnly ? 1 : 0); // the lines are built at the first problem examined
        std::set<int32_t> matches;
        int level = 0;
        for (;;) {
            for (const auto& [id, problem] : collection.m_mapProblems) {
                if (context.m_pRunning != nullptr && !context.m_pRunning->load())
                    break;
                if (!problem || problem->GetRoot() == nullptr)
                    continue;
                const TChessboard& root = *problem->GetRoot();
                if (!PassesText(*problem, root, criteria, text, expression, level) ||
                    !PassesOthers(*problem, root, criteria, context))
                    continue;
                if (matches.insert(static_cast<int32_t>(id)).second && log)
                    std::fprintf(log.get(), "%d\n", static_cast<int32_t>(id)), std::fflush(log.get());
            }
            if ((level == 0 && !matches.empty()) || !text.m_bFen)
                break;
            const int highest = text.m_nPieceCount / 5 + 1;
            if (level + 1 > highest)
                break;
            level = highest;
        }
        results.m_setMatches = std::move(matches);
        results.m_vCriteriaLines = std::move(lines);
        results.m_qwMatchPosition = 0;
        results.m_bySimilarOnlyState = (!results.m_setMatches.empty() && level > 0) ? 1 : 0;
    } catch (const std::exception&) {
        results.m_setMatches.clear();
        results.m_wsErrorText = SelectLanguageText(L"Wystąpił błąd podczas wyszukiwania", L"An error occurred during search",
                                                   L"Під час пошуку сталася помилка");
    }
}

TFindOutcome FindProblem(TProblemSearchResults& results, int32_t currentProblemId, TFindDirection direction,
                         bool suppressSimilarMessage)
{
    TFindOutcome outcome;
    if (!results.m_wsErrorText.empty()) {
        outcome.m_vMessages.push_back(results.m_wsErrorText);
        return outcome;
    }
    if (results.m_bySimilarOnlyState == 1 && !suppressSimilarMessage) {
        outcome.m_vMessages.push_back(SelectLanguageText(L"Znalezione jedynie podobne pozycje",
                                                         L"Only similar positions found", L"Знайдено лише схожі позиції"));
        results.m_bySimilarOnlyState = 2;
    }
    const std::set<int32_t>& matches = results.m_setMatches;
    std::set<int32_t>::const_iterator target = matches.end();
    if (direction == TFindDirection::First) {
        target = matches.begin();
    } else if (direction == TFindDirection::Next) {
        target = matches.lower_bound(currentProblemId);
        if (target != matches.end() && *target == currentProblemId)
            ++target;
    } else {
        auto above = matches.upper_bound(currentProblemId);
        if (above != matches.begin()) {
            target = std::prev(above);
            if (*target == currentProblemId)
                target = target == matches.begin() ? matches.end() : std::prev(target);
        }
    }
    const std::wstring count = std::to_wstring(matches.size());
    if (target != matches.end()) {
        results.m_qwMatchPosition = static_cast<uint64_t>(std::distance(matches.begin(), target));
        if (direction == TFindDirection::First) {
            outcome.m_wsStatusText =
                results.m_bySimilarOnlyState != 0
                    ? SelectLanguageText(L"Znalezione podobne problemy: ", L"Found similar problems: ",
                                         L"Знайдено подібні проблеми: ")
                    : SelectLanguageText(L"Znalezione problemy: ", L"Found problems that match criteria: ",
                                         L"Знайдено проблеми: ");
            outcome.m_wsStatusText += count;
            if (matches.size() > 1) {
                outcome.m_wsStatusText += SelectLanguageText(
                    L" (F3/Shift+F3 aby przejść do następnego/poprzedniego problemu)",
                    L" (use F3/Shift+F3 to navigate to next/previous matching problem)",
                    L" (F3/Shift+F3 щоб перейти до наступної/попередньої проблеми)");
            }
        } else {
            outcome.m_wsStatusText = SelectLanguageText(L"Problem ", L"Problem ", L"Проблема ") +
                                     std::to_wstring(results.m_qwMatchPosition + 1) +
                                     SelectLanguageText(L" z ", L" of ", L" із ") + count +
                                     SelectLanguageText(L" spełniających kryteria", L" that match criteria",
                                                        L", які відповідають критеріям");
        }
        outcome.m_target = *target;
        return outcome;
    }
    std::wstring message = SelectLanguageText(L"Nie znaleziono problemu spełniającego kryteria",
                                              L"No problem found that matches search criteria",
                                              L"Не знайдено жодної проблеми, яка відповідає критеріям пошуку");
    if (!results.m_vCriteriaLines.empty()) {
        message += L"\n\n";
        for (const std::wstring& line : results.m_vCriteriaLines)
            message += line + L"\n";
    }
    outcome.m_vMessages.push_back(message);
    return outcome;
}

TProblemSearchCriteria SimilarPositionCriteria(const std::string& placement)
{
    TProblemSearchCriteria criteria;
    criteria.m_wsTextPattern = ToWide(placement);
    criteria.m_bSimilarOnly = true;
    return criteria;
}

TFindOutcome FindSimilarPositions(const TProblemCollection& collection, const std::string& placement,
                                  int32_t currentProblemId, TProblemSearchResults& results,
                                  const TProblemSearchContext& context)
{
    SearchProblems(collection, SimilarPositionCriteria(placement), results, context);
    if (!results.m_wsErrorText.empty()) {
        results.m_wsErrorText.clear();
        results.m_setMatches.clear();
    }
    return FindProblem(results, currentProblemId, TFindDirection::First, true);
}
