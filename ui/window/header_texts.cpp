#include "ui/window/header_texts.h"

#include <cwctype>

namespace {

std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator)
{
    std::vector<std::wstring> parts(1);
    for (wchar_t c : text) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

std::wstring Join(const std::vector<std::wstring>& parts, const std::wstring& separator)
{
    std::wstring text;
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i > 0 ? separator : std::wstring()) + parts[i];
    return text;
}

bool AllLetters(const std::wstring& word)
{
    for (wchar_t c : word)
        if (!std::iswalpha(c))
            return false;
    return !word.empty();
}

bool IsSurname(const std::wstring& word)
{
    if (word.empty() || !std::iswupper(word[0]))
        return false;
    const size_t hyphen = word.find(L'-');
    if (hyphen == std::wstring::npos)
        return AllLetters(word);
    return hyphen > 0 && hyphen + 1 < word.size() && word.find(L'-', hyphen + 1) == std::wstring::npos &&
           AllLetters(word.substr(0, hyphen)) && AllLetters(word.substr(hyphen + 1));
}

} // namespace

std::wstring ShortenGivenNames(const std::wstring& text)
{
    std::vector<std::wstring> words = Split(text, L' ');
    size_t surname = words.size();
    for (size_t i = words.size(); i-- > 0;)
        if (IsSurname(words[i])) {
            surname = i;
            break;
        }
    if (surname == words.size())
        return text;
    std::vector<std::wstring> before;
    for (size_t i = 0; i < surname; ++i) {
        const std::wstring& word = words[i];
        if (word.empty())
            continue;
        if (word.size() > 2 && std::iswupper(word[0]) && std::iswalpha(word[1]) && AllLetters(word))
            before.push_back(word.substr(0, 1) + L".");
        else
            before.push_back(word);
    }
    std::vector<std::wstring> rest(words.begin() + static_cast<long>(surname), words.end());
    const std::wstring head = Join(before, L" ");
    return (head.empty() ? std::wstring() : head + L" ") + Join(rest, L" ");
}

std::wstring ShortenAuthorList(const std::wstring& text)
{
    std::vector<std::wstring> parts = Split(text, L',');
    for (std::wstring& part : parts) {
        bool digit = false;
        for (wchar_t c : part)
            digit |= std::iswdigit(c) != 0;
        if (digit)
            break;
        part = ShortenGivenNames(part);
    }
    return Join(parts, L",");
}

std::wstring FitProblemNameToWidth(const std::wstring& name, int width,
                                   const std::function<int(const std::wstring&)>& measure)
{
    if (measure(name) <= width)
        return name;
    std::wstring text = ShortenAuthorList(name);
    int overflow = measure(text) - width;
    if (overflow <= 0)
        return text;
    // About one character per 7 pixels of overflow, never below 6 characters.
    std::wstring cut = text;
    while (cut.size() > 6) {
        cut.resize(std::max<size_t>(6, cut.size() - static_cast<size_t>((overflow + 6) / 7)));
        overflow = measure(cut + L"...") - width;
        if (overflow <= 0)
            break;
    }
    return cut.size() < text.size() ? cut + L"..." : text;
}

size_t MatchPlacement(const std::string& text)
{
    int rank = 0, squares = 0, whiteKings = 0, blackKings = 0;
    size_t i = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '/') {
            if (squares != 8 || rank == 7)
                return 0;
            ++rank;
            squares = 0;
        } else if (c >= '1' && c <= '8') {
            squares += c - '0';
        } else if (std::string("KQRBNPkqrbnp").find(c) != std::string::npos) {
            ++squares;
            whiteKings += c == 'K';
            blackKings += c == 'k';
            if (whiteKings > 1 || blackKings > 1)
                return 0;
        } else {
            break;
        }
        if (squares > 8)
            return 0;
    }
    const bool ends = i == text.size() || text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r';
    return rank == 7 && squares == 8 && whiteKings == 1 && blackKings == 1 && ends ? i : 0;
}

void ScanForPlacements(const std::vector<std::string>& lines, const std::set<std::string>& known, size_t& found,
                       std::vector<std::string>& missing)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    auto placementCharacter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '/'; };
    for (const std::string& line : lines) {
        size_t i = 0;
        while (true) {
            while (i < line.size() && blank(line[i]))
                ++i;
            if (i >= line.size())
                break;
            if (const size_t length = MatchPlacement(line.substr(i))) {
                ++found;
                if (known.count(line.substr(i, length)) == 0)
                    missing.push_back(line);
            }
            ++i;
            while (i < line.size() && placementCharacter(line[i]))
                ++i;
        }
    }
}
