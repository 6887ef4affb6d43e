#include "problems/prize_source.h"

#include <vector>

#include "core/problem/chess_problem.h"
#include "core/rules/fen.h"
#include "core/texts/text_utils.h"
#include "problems/board_definition.h"
#include "problems/problem_entry_parser.h"

namespace {

bool BeginsWith(const std::wstring& text, const wchar_t* prefix)
{
    return text.compare(0, std::char_traits<wchar_t>::length(prefix), prefix) == 0;
}

bool Contains(const std::wstring& text, const wchar_t* part) { return text.find(part) != std::wstring::npos; }

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// The decimal number at the index (saturating well above any year).
int32_t NumberAt(const std::wstring& text, size_t index)
{
    int64_t value = 0;
    for (size_t i = index; i < text.size() && IsDigit(text[i]); ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - L'0'), 1000000000);
    return static_cast<int32_t>(value);
}

int16_t PrizeOfLine(const std::wstring& line)
{
    struct TPrizeRule {
        int16_t m_shPrize;
        std::vector<const wchar_t*> m_beginnings;
        std::vector<const wchar_t*> m_parts;
        const wchar_t* m_pGermanBeginning;
    };
    static const TPrizeRule rules[] = {
        {1, {L"1st Prize", L"1st Place", L"1st-2nd Place", L"1st-2nd Prize", L"1st-3rd Prize"},
         {L"1. Preis", L"1. Platz"}, L"1.-2. Preis"},
        {2, {L"2nd Prize", L"2nd Place", L"2nd-3rd Place", L"2nd-3rd Prize", L"2nd-4th Prize"},
         {L"2. Preis", L"2. Platz"}, L"2.-3. Preis"},
        {3, {L"3rd Prize", L"3rd Place", L"3rd-4th Place", L"3rd-4th Prize", L"3rd-5th Prize"},
         {L"3. Preis", L"3. Platz"}, L"3.-4. Preis"},
    };
    for (const TPrizeRule& rule : rules) {
        for (const wchar_t* beginning : rule.m_beginnings)
            if (BeginsWith(line, beginning))
                return rule.m_shPrize;
        for (const wchar_t* part : rule.m_parts)
            if (Contains(line, part))
                return rule.m_shPrize;
        if (BeginsWith(line, rule.m_pGermanBeginning))
            return rule.m_shPrize;
    }
    return 0;
}

// The year rule of a line; true when the line set the year.
bool TakeYear(const std::wstring& line, TProblemSource& source)
{
    auto inRange = [](int32_t value) { return value >= 1000 && value <= 2999; };
    if (line.size() == 4 && (line[0] == L'1' || line[0] == L'2')) {
        const int32_t value = NumberAt(line, 0);
        if (source.m_nYear == 0 && inRange(value)) {
            source.m_nYear = value;
            source.m_bFound = true;
            return true;
        }
        return false;
    }
    for (int match = FindYear(line, 0); match >= 0; match = FindYear(line, static_cast<size_t>(match) + 1)) {
        const size_t digits = static_cast<size_t>(match) + 1;
        const int32_t value = NumberAt(line, digits);
        if (source.m_nYear != 0 || !inRange(value))
            continue;
        int32_t year = value;
        const int second = FindYear(line, digits);
        if (second >= 0) {
            const int32_t secondValue = NumberAt(line, static_cast<size_t>(second) + 1);
            size_t j = static_cast<size_t>(match) + 1;
            while (j > 0 && (line[j - 1] == L' ' || line[j - 1] == L'\t'))
                --j;
            if (inRange(secondValue) && j > 0 && line[j - 1] == L'.')
                year = secondValue;
        }
        source.m_nYear = year;
        source.m_bFound = true;
        return true;
    }
    return false;
}

void TakeAuthors(const std::wstring& line, bool pStyle, TProblemSource& source)
{
    auto append = [&](const std::wstring& name) {
        if (!source.m_wsAuthors.empty())
            source.m_wsAuthors += L", ";
        source.m_wsAuthors += name;
        source.m_bFound = true;
    };
    if (pStyle) {
        bool digit = false;
        for (const wchar_t c : line)
            digit = digit || IsDigit(c);
        if (Contains(line, L" ") && !digit)
            append(line);
        return;
    }
    if (!Contains(line, L", "))
        return;
    std::vector<std::wstring> parts;
    SplitWString(line, parts, L',');
    if (parts.size() != 2)
        return;
    const std::wstring surname = TrimChar(parts[0], L' ');
    const std::wstring given = TrimChar(parts[1], L' ');
    if (surname.empty() || given.empty() || IsDigit(surname[0]) || IsDigit(given[0]))
        return;
    append(given + L" " + surname);
}

} // namespace

int FindYear(const std::wstring& text, size_t start)
{
    // The pattern "[\\s|\\t|\\(\\/][1|2][0-9][0-9][0-9]" (ECMAScript; inside brackets "|" is an ordinary
    // character), matched by hand: a separator, "1", "2" or "|", then three digits.
    auto isSeparator = [](wchar_t c) {
        return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r' || c == L'|' ||
               c == L'(' || c == L'/';
    };
    for (size_t i = start; i + 5 <= text.size(); ++i) {
        if (isSeparator(text[i]) && (text[i + 1] == L'1' || text[i + 1] == L'2' || text[i + 1] == L'|') &&
            IsDigit(text[i + 2]) && IsDigit(text[i + 3]) && IsDigit(text[i + 4]))
            return static_cast<int>(i);
    }
    return -1;
}

bool LooksLikeFenPlacement(const std::wstring& text)
{
    int slashes = 0, whiteKings = 0, blackKings = 0, squares = 0;
    for (const wchar_t c : text) {
        if (c == L'/') {
            ++slashes;
        } else if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z')) {
            ++squares;
            whiteKings += c == L'K';
            blackKings += c == L'k';
        } else if (c >= L'1' && c <= L'9') {
            squares += c - L'0';
        } else {
            break;
        }
    }
    return slashes == 7 && whiteKings == 1 && blackKings == 1 && squares == 64;
}

std::wstring TextAfterColon(const std::wstring& text)
{
    const size_t colon = text.find(L':');
    if (colon == std::wstring::npos)
        return std::wstring();
    size_t start = colon + 1;
    while (start < text.size() && text[start] == L' ')
        ++start;
    size_t end = text.find(L' ', start);
    if (end == std::wstring::npos)
        end = text.size();
    return text.substr(start, end - start);
}

bool ShortSourceId(const std::wstring& line, std::wstring& id)
{
    if (BeginsWith(line, L"Albrecht: "))
        id = L"A" + line.substr(10);
    else if (BeginsWith(line, L"PDB: "))
        id = line.substr(5);
    else if (BeginsWith(line, L"Meson: "))
        id = L"M" + line.substr(7);
    else
        id.clear();
    return !id.empty();
}

std::wstring SourceIdFromFirstLine(const std::wstring& line)
{
    std::vector<std::wstring> pieces, words;
    SplitWString(line, pieces, L' ');
    for (const std::wstring& piece : pieces)
        if (!piece.empty())
            words.push_back(piece);
    if (words.empty())
        return std::wstring();
    const std::wstring& last = words.back();
    const bool p = last[0] == L'P';
    const std::wstring number = p ? last.substr(1) : last;
    bool digits = !number.empty();
    for (const wchar_t c : number)
        digits = digits && IsDigit(c);
    if (digits)
        return p ? last : L"Y" + last;
    const size_t open = line.find(L'(');
    const size_t close = line.find(L')');
    if (open != std::wstring::npos && close != std::wstring::npos && open < close &&
        IsValidFEN(WideToUtf8(line.substr(open + 1))))
        return L"M" + TextAfterColon(line);
    return std::wstring();
}

void ParseProblemSource(const TChessboard& position, TProblemSource& source, const std::wstring& text)
{
    (void)position; // the record alone is filled; ApplyProblemSource writes it
    std::vector<std::wstring> lines;
    SplitWString(text, lines, L'\n');
    bool pStyle = false;
    for (size_t index = 0; index < lines.size(); ++index) {
        std::wstring line = lines[index];
        for (const wchar_t c : {L'\r', L' ', L'\t', L'>'})
            line = TrimChar(line, c);

        if (const int16_t prize = PrizeOfLine(line); prize != 0) {
            source.m_shPrize = prize;
            source.m_bFound = true;
        }
        if (index == 0) {
            const std::wstring id = SourceIdFromFirstLine(line);
            if (!id.empty()) {
                source.m_wsIds = id;
                source.m_bFound = true;
                pStyle = id[0] == L'P';
                continue;
            }
        }
        if (line.size() > 1 && line[0] == L'#' && IsDigit(line[1]) && NumberAt(line, 1) != 0) {
            source.m_nMoves = NumberAt(line, 1);
            source.m_bFound = true;
            continue;
        }
        std::wstring shortId;
        if (!source.m_wsIds.empty() && ShortSourceId(line, shortId))
            source.m_wsIds += L", " + shortId;
        if (LooksLikeFenPlacement(line)) {
            source.m_sFEN = WideToUtf8(line);
            source.m_bFound = true;
            continue;
        }
        if (TakeYear(line, source))
            continue;
        TakeAuthors(line, pStyle, source);
    }
}

bool ApplyProblemSource(TChessboard& position, const TProblemSource& source)
{
    TChessProblem* problem = position.m_pProblem;
    uint16_t plies = 0;
    if (source.m_nMoves != 0) {
        const uint32_t moves = ReadStipulationMoves(std::to_string(source.m_nMoves), MAX_MATE_MOVES, "#");
        plies = static_cast<uint16_t>(2 * moves - 1);
    }
    if (!source.m_sFEN.empty()) {
        const TChessboard saved = position;
        bool castlingRestricted = false, enPassantGiven = false;
        if (!ParseFEN(position, source.m_sFEN.c_str(), castlingRestricted, enPassantGiven)) {
            position = saved;
            return false;
        }
    }
    if (plies != 0) {
        position.m_wPliesAtRoot = position.m_wPliesLeft = plies;
        if (problem != nullptr) {
            problem->m_nStipulationPlies = plies;
            problem->m_shSearchPlies = static_cast<int16_t>(plies);
        }
    }
    if (problem == nullptr)
        return true;
    if (!source.m_wsAuthors.empty() || source.m_nYear != 0 || !source.m_wsIds.empty()) {
        std::wstring description = source.m_wsAuthors;
        if (source.m_nYear != 0)
            description += (description.empty() ? L"" : L", ") + std::to_wstring(source.m_nYear);
        if (!source.m_wsIds.empty())
            description += (description.empty() ? L"" : L", ") + source.m_wsIds;
        problem->m_wsDescription = description;
    }
    static const wchar_t* const prizeTags[] = {L"1st prize", L"2nd prize", L"3rd prize"};
    if (source.m_shPrize >= 1 && source.m_shPrize <= 3)
        problem->m_setTags.insert(prizeTags[source.m_shPrize - 1]);
    return true;
}
