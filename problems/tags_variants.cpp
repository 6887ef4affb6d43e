#include "problems/tags_variants.h"

#include <mutex>

#include "core/rules/move_text.h"
#include "core/problem/settings.h"
#include "core/texts/solution_texts.h"
#include "core/texts/text_utils.h"

namespace {

const std::wstring MainVariantPolish = L"Wariant główny";
const std::wstring MainVariantEnglish = L"Main variant";
const std::wstring MainVariantUkrainian = L"Основний варіант";

bool IsMainVariantName(const std::wstring& name)
{
    return name == MainVariantPolish || name == MainVariantEnglish || name == MainVariantUkrainian;
}

constexpr TThemeTagRow ThemeTags[] = {
    {L"roszada", L"castling", L""},
    {L"długa roszada", L"castling long", L""},
    {L"krótka roszada", L"castling short", L""},
    {L"klatka", L"skittles setup", L""},
    {L"wąż morski", L"sea snake", L""},
    {L"wąż morski", L"sea snake", L""},
    {L"unikanie pata", L"stalemate avoidance", L""},
    {L"zagrożenie patem", L"stalemate avoidance", L""},
    {L"wahadło", L"pendulum", L""},
    {L"promocja na gońca", L"underpromotion to Bishop", L""},
    {L"promocja na skoczka", L"underpromotion to Knight", L""},
    {L"promocja na wieżę", L"underpromotion to Rook", L""},
    {L"wielokrotna promocja na gońca", L"underpromotion to Bishop (multiple)", L""},
    {L"wielokrotna promocja na skoczka", L"underpromotion to Knight (multiple)", L""},
    {L"wielokrotna promocja na skoczka w obronie", L"underpromotion to Black Knight (multiple)", L""},
    {L"wielokrotna promocja na wieżę", L"underpromotion to Rook (multiple)", L""},
    {L"wielokrotna promocja na wieżę w obronie", L"underpromotion to Black Rook (multiple)", L""},
    {L"wielokrotna promocja na hetmana", L"promotion to Queen (multiple)", L""},
    {L"wielokrotna promocja na hetmana w obronie", L"promotion to Black Queen (multiple)", L""},
    {L"podwójny szach", L"double check", L""},
    {L"poświęcenie dużej ilości materiału", L"considerable sacrifice", L""},
    {L"symetryczna pozycja", L"symmetrical position", L""},
    {L"mat idealny", L"ideal mate", L""},
    {L"mat wzorowy", L"model mate", L""},
    {L"wściekła wieża", L"Siegfried (Rook)", L""},
    {L"wściekła dama", L"Siegfried (Queen)", L""},
    {L"wściekły goniec", L"Siegfried (Bishop)", L""},
    {L"mat Beniowskiego", L"smothered mate", L""},
    {L"obustronny zugzwang", L"dual zugzwang", L""},
    {L"mat pionkiem", L"pawn mate", L""},
    {L"cyfry/litery", L"scaccografia/letters/digits", L""},
    {L"nieprawidłowa pozycja", L"illegal position", L""},
    {L"wędrówka hetmana", L"staircase", L""},
    {L"przesłona Plachuty", L"Plachutta", L""},
    {L"przesłona (Plachuty/Nowotnego etc.)", L"Plachutta/Novotny", L""},
    {L"przesłona+kontrprzesłona", L"Plachutta/Novotny blocking + counterblocking", L""},
    {L"kontrprzesłona", L"counterblocking (Plachutta/Novotny)", L""},
    {L"ruchy jednym pionkiem", L"one pawn's moves", L""},
    {L"figury z promocji na szachownicy", L"promoted material on board", L""},
    {L"bicie w przelocie", L"en passant", L""},
    {L"marsz pionka", L"the pawn's march", L""},
    {L"przeryw", L"pawn break", L""},
    {L"nieoczekiwana zmiana miejsc", L"change of places", L""},
    {L"totalna bierność :)", L"total passivity", L""},
    {L"Feniks", L"Phoenix", L""},
    {L"ulubione", L"favourites", L""},
    {L"wędrówka po diagonali", L"moves on diagonal", L""},
    {L"zamurowanie", L"bricking up", L""},
    {L"zamurowanie figury", L"bricking up a figure", L""},
    {L"wędrówka króla", L"King's walk", L""},
    {L"odciągnięcie", L"pulling away", L""},
    {L"zderoszowanie", L"decastling", L""},
};
static_assert(sizeof(ThemeTags) / sizeof(ThemeTags[0]) == 52);

const wchar_t* RowText(const TThemeTagRow& row, int language)
{
    switch (language) {
    case 0: return row.m_pPolish;
    case 2: return row.m_pUkrainian;
    default: return row.m_pEnglish;
    }
}

std::mutex KnownTagsMutex;
std::set<std::wstring>& KnownTagSet()
{
    static std::set<std::wstring> tags;
    return tags;
}

} // namespace

const std::wstring& MainVariantName(int language)
{
    switch (language) {
    case 0: return MainVariantPolish;
    case 2: return MainVariantUkrainian;
    default: return MainVariantEnglish;
    }
}

std::wstring TagsToText(const TChessProblem& problem)
{
    if (problem.m_setTags.empty())
        return std::wstring();
    std::wstring text = L"//#TAGS\n";
    for (const std::wstring& tag : problem.m_setTags)
        text += L"//#" + tag + L"\n";
    return text;
}

std::wstring VariantsToText(const std::map<std::wstring, TVariant>& variants, bool names, bool comments)
{
    if (variants.empty())
        return std::wstring();
    std::wstring text = L"//!VARIANTS\n";
    std::wstring line;
    for (const auto& entry : variants) {
        FormatVariantLine(entry.second, line, comments, names ? 1 : -1, false, nullptr, nullptr, nullptr, false);
        text += L"//!" + line + L"\n";
    }
    text += L"//!ENDVARIANTS\n";
    return text;
}

bool ReadVariantWord(const std::wstring& line, size_t& cursor, std::wstring& word, std::wstring& comment)
{
    auto isAsciiAlnum = [](wchar_t c) {
        return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
    };
    while (cursor < line.size() && !isAsciiAlnum(line[cursor])) {
        if (line[cursor] == L'\n')
            return false;
        ++cursor;
    }
    if (cursor >= line.size())
        return false;
    // Only the word itself and its comment are scanned, so that a whole line is read in linear time.
    const size_t start = cursor;
    size_t end = line.find_first_of(L" [", start);
    if (end == std::wstring::npos)
        end = line.size();
    if (end < line.size() && line[end] == L'[') {
        const size_t bracket = end;
        word = line.substr(start, bracket - start);
        const size_t close = line.find(L']', bracket + 1);
        if (close == std::wstring::npos) {
            comment = line.substr(bracket + 1);
            cursor = line.size();
        } else {
            comment = line.substr(bracket + 1, close - bracket - 1);
            cursor = close + 1;
        }
        return true;
    }
    word = line.substr(start, end - start);
    comment.clear();
    cursor = end;
    return true;
}

void ParseVariantLine(TVariant& variant, const std::wstring& line, bool translate)
{
    variant.m_name.clear();
    variant.m_moves.clear();
    size_t cursor = 0;
    const size_t open = line.find(L'{');
    const size_t close = line.find(L'}');
    if (open != std::wstring::npos && close != std::wstring::npos && close > open) {
        variant.m_name = line.substr(open + 1, close - open - 1);
        cursor = close + 1;
    }
    if (translate && IsMainVariantName(variant.m_name))
        variant.m_name = MainVariantName(Language());

    std::wstring word, comment;
    bool white = true;
    while (ReadVariantWord(line, cursor, word, comment)) {
        std::string text = WideToUtf8(word);
        while (!text.empty() && (text.back() == '+' || text.back() == 'x'))
            text.pop_back();
        TVariantMove entry;
        String2Move(entry.m_move, text, white);
        entry.m_text = text;
        entry.m_comment = comment;
        variant.m_moves.push_back(std::move(entry));
        white = !white;
    }
}

const TThemeTagRow* ThemeTagTable(size_t& rowCount)
{
    rowCount = sizeof(ThemeTags) / sizeof(ThemeTags[0]);
    return ThemeTags;
}

void AddKnownTag(const std::wstring& tag)
{
    std::lock_guard<std::mutex> lock(KnownTagsMutex);
    KnownTagSet().insert(tag);
}

std::set<std::wstring> GetKnownTags()
{
    std::lock_guard<std::mutex> lock(KnownTagsMutex);
    return KnownTagSet();
}

void TranslateMainVariantName(std::map<std::wstring, TVariant>& variants, int language)
{
    const std::wstring& target = MainVariantName(language);
    if (variants.count(target) != 0)
        return;
    for (const std::wstring* other : {&MainVariantPolish, &MainVariantEnglish, &MainVariantUkrainian}) {
        if (*other == target)
            continue;
        const auto it = variants.find(*other);
        if (it == variants.end())
            continue;
        TVariant variant = std::move(it->second);
        variants.erase(it);
        variant.m_name = target;
        variants.emplace(target, std::move(variant));
        return;
    }
}

void TranslateProblemTags(TChessProblem& problem, int language)
{
    const int column = language == 0 || language == 2 ? language : 1;
    auto translate = [&](const std::wstring& tag) {
        for (const TThemeTagRow& row : ThemeTags)
            if (tag == RowText(row, column))
                return tag; // already in the language
        for (const TThemeTagRow& row : ThemeTags) {
            const wchar_t* wanted = RowText(row, column);
            if (wanted[0] == L'\0')
                continue;
            for (int other : {0, 1, 2})
                if (other != column && RowText(row, other)[0] != L'\0' && tag == RowText(row, other))
                    return std::wstring(wanted);
        }
        return tag;
    };
    std::set<std::wstring> translated;
    for (const std::wstring& tag : problem.m_setTags) {
        std::wstring result = translate(tag);
        if (result != tag) {
            std::lock_guard<std::mutex> lock(KnownTagsMutex);
            KnownTagSet().erase(tag);
            KnownTagSet().insert(result);
        }
        translated.insert(std::move(result));
    }
    problem.m_setTags = std::move(translated);
}
