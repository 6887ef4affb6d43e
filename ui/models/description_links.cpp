#include "ui/models/description_links.h"

#include <cwctype>
#include <optional>

#include "platform/string_utils.h"
#include "ui/models/dialog_form.h"

namespace {

// Hosts of the problem databases, one per key (scheme, path and query are those of the address formats below).
constexpr const char* YACPDB_HOST = "www.yacpdb.org";
constexpr const char* PDB_HOST = "www.softdecc.com/pdb";
constexpr const char* PROBLEM_NUMBER_HOST = "www.chessproblem.net";
constexpr const char* MESON_HOST = "www.bstephen.me.uk";
constexpr const char* COMMENT_HOST = "www.chessgames.com";
constexpr const char* ANNUAL_HOST = "www.chess-results.com";

// The keys in the order in which they are searched.
constexpr const wchar_t* KEYS[] = {L"YACPDB=", L"P", L"A", L"M", L"Y", L"HTTP", L"G", L"S"};

bool IsAsciiDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
// Letters and digits by the wide-character classification, ASCII ones in any locale.
bool IsAlnum(wchar_t c)
{
    return std::iswalnum(static_cast<wint_t>(c)) != 0 || (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') ||
           (c >= L'a' && c <= L'z');
}


// The first qualifying occurrence of one key in the upper-cased text, or none.
std::optional<size_t> FindKey(const std::wstring& upper, const std::wstring& written, const std::wstring& key)
{
    size_t from = 0;
    for (;;) {
        const size_t at = upper.find(key, from);
        if (at == std::wstring::npos)
            return std::nullopt;
        if (at > 0 && IsAlnum(upper[at - 1])) {
            from = at + 1;
            continue;
        }
        size_t next = at + key.size();
        if (next >= upper.size())
            return std::nullopt;
        if (key == L"HTTP") {
            if (upper[next] == L'S')
                ++next;
            if (next + 3 > upper.size())
                return std::nullopt;
            if (upper.compare(next, 3, L"://") == 0)
                return at;
            from = at + 4;
            continue;
        }
        const bool oneLetter = key.size() == 1;
        if (IsAsciiDigit(upper[next]) && (!oneLetter || written[at] == key[0]))
            return at;
        from = next + 1;
    }
}

std::optional<size_t> FindNextLinkKey(const std::wstring& upper, const std::wstring& written)
{
    std::optional<size_t> best;
    for (const wchar_t* key : KEYS) {
        const std::optional<size_t> at = FindKey(upper, written, key);
        if (at && (!best || *at < *best))
            best = at;
    }
    return best;
}

bool IsAddressCharacter(wchar_t c)
{
    return IsAlnum(c) || std::wstring(L"!#$%&'()*+-./=?_").find(c) != std::wstring::npos;
}

// Reads the reference at a key: its digits (empty for a web address) and the position after it.
size_t ParseProblemId(const std::wstring& upper, size_t at, std::string& digits)
{
    digits.clear();
    size_t i = at;
    if (upper.compare(at, 2, L"YA") == 0) {
        i += 7;
    } else if (upper.compare(at, 4, L"HTTP") == 0) {
        i += upper.compare(at, 8, L"HTTPS://") == 0 ? 8 : 7;
        while (i < upper.size() && IsAddressCharacter(upper[i]))
            ++i;
        return i;
    } else {
        i += 1;
    }
    while (i < upper.size() && IsAsciiDigit(upper[i]))
        digits += static_cast<char>(upper[i++]);
    return i;
}

std::string BuildAddress(wchar_t key, const std::string& digits, const std::wstring& reference)
{
    switch (key) {
    case L'Y': return std::string("http://") + YACPDB_HOST + "/?id=" + digits;
    case L'P': return std::string("https://") + PDB_HOST + "/search.jsp?expression=PROBID='P" + digits + "'";
    case L'A': return std::string("http://") + PROBLEM_NUMBER_HOST + "/search5.php?spalten=ProblemNr&search=" + digits;
    case L'M': return std::string("http://") + MESON_HOST + "/meson/pidsearch.pl?pid=" + digits + "&type=search";
    case L'G': return std::string("https://") + COMMENT_HOST + "/comment.pl?t=2&k=" + digits;
    case L'S':
        return std::string("https://") + ANNUAL_HOST + "/en/competitions/standard/annual/annual.php?ELEMENT_ID=" + digits;
    default: return ToNarrow(reference);
    }
}

} // namespace

TDescriptionSegment MakeDescriptionSegment(const std::wstring& text, const std::string& address,
                                           const std::wstring& fullText)
{
    return TDescriptionSegment{text, address, fullText};
}

bool FindProblemDatabaseLinks(const std::wstring& description, TDescriptionSegments& segments)
{
    std::wstring working = description;
    for (;;) {
        const std::wstring upper = UpperAscii(working);
        const std::optional<size_t> at = FindNextLinkKey(upper, working);
        if (!at) {
            if (!segments.empty() && !working.empty())
                segments.push_back(MakeDescriptionSegment(working, "", L""));
            return !segments.empty();
        }
        std::string digits;
        const size_t end = ParseProblemId(upper, *at, digits);
        const std::wstring reference = working.substr(*at, end - *at);
        if (*at > 0)
            segments.push_back(MakeDescriptionSegment(working.substr(0, *at), "", L""));
        segments.push_back(MakeDescriptionSegment(reference, BuildAddress(upper[*at], digits, reference), L""));
        if (end >= working.size())
            return true;
        working = working.substr(end);
    }
}

bool FindFirstWebLink(const std::wstring& description, TDescriptionSegments& segments)
{
    const std::wstring upper = UpperAscii(description);
    size_t at = upper.find(L"HTTP://");
    if (at == std::wstring::npos)
        at = upper.find(L"HTTPS://");
    if (at == std::wstring::npos)
        return false;
    size_t end = description.find(L' ', at);
    if (end == std::wstring::npos)
        end = description.size();
    if (at > 0)
        segments.push_back(MakeDescriptionSegment(description.substr(0, at), "", L""));
    const std::wstring link = description.substr(at, end - at);
    segments.push_back(MakeDescriptionSegment(link, ToNarrow(link), L""));
    if (end < description.size())
        segments.push_back(MakeDescriptionSegment(description.substr(end), "", L""));
    return true;
}

bool IsOpenableWebAddress(const std::string& address)
{
    std::string lower;
    for (char c : address) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F)
            return false;
        lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    size_t host = 0;
    if (lower.rfind("http://", 0) == 0)
        host = 7;
    else if (lower.rfind("https://", 0) == 0)
        host = 8;
    else
        return false;
    return host < lower.size() && lower[host] != '/';
}
