#include "problems/problem_lexer.h"

#include <cstring>

namespace {

const char* const MSG_UNEXPECTED_END = "Unexpected end of file.";
const char* const MSG_COMMENT_NOT_CLOSED = "Unexpected end of file before comment closed.";
const char* const MSG_SLASH = "Unexpected lexem (slash).";

bool IsIdentifierChar(char c) { return IsAsciiAlnum(c) || c == '^' || c == '_'; }

bool StartsWithNoCase(const std::string& text, size_t pos, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    if (pos > text.size() || text.size() - pos < length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        char a = text[pos + i];
        char b = prefix[i];
        if (a >= 'a' && a <= 'z')
            a = static_cast<char>(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z')
            b = static_cast<char>(b - 'a' + 'A');
        if (a != b)
            return false;
    }
    return true;
}

// The position of the line feed that ends the line at pos, or the end of the text.
size_t LineEnd(const std::string& text, size_t pos)
{
    const size_t lf = text.find('\n', pos);
    return lf == std::string::npos ? text.size() : lf;
}

} // namespace

bool IsProblemTextBlank(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ' || static_cast<unsigned char>(c) == 0xA0;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiAlnum(char c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }

std::string NextToken(TTextCursor& cursor, bool required, bool specialLines)
{
    const std::string& text = *cursor.m_pText;
    size_t& pos = cursor.m_nPos;
    for (;;) {
        while (pos < text.size() && IsProblemTextBlank(text[pos]))
            ++pos;
        if (pos >= text.size()) {
            pos = text.size();
            if (required)
                throw std::string(MSG_UNEXPECTED_END);
            return std::string();
        }
        if (text[pos] != '/')
            break;

        const char next = cursor.At(1);
        if (next == '*') {
            const size_t close = text.find("*/", pos + 2);
            if (close == std::string::npos) {
                if (required)
                    throw std::string(MSG_COMMENT_NOT_CLOSED);
                pos = text.size();
                return std::string();
            }
            pos = close + 2;
            continue;
        }
        if (next != '/')
            throw std::string(MSG_SLASH);

        const char kind = cursor.At(2);
        const bool special = specialLines && (kind == '!' || kind == '#' ||
                                              (kind == '@' && StartsWithNoCase(text, pos, "//@SortIndications")));
        const size_t end = LineEnd(text, pos);
        if (special) {
            std::string line = text.substr(pos, end - pos);
            pos = end;
            return line;
        }
        if (end >= text.size()) {
            // A "//" comment that the end of the text cuts off.
            if (required)
                throw std::string(MSG_COMMENT_NOT_CLOSED);
            pos = text.size();
            return std::string();
        }
        pos = end + 1;
    }

    const size_t start = pos;
    if (IsAsciiAlnum(text[pos])) {
        ++pos;
        while (pos < text.size() && IsIdentifierChar(text[pos]))
            ++pos;
    } else {
        ++pos;
    }
    return text.substr(start, pos - start);
}

std::string ReadToken(TTextCursor& cursor, bool required, bool specialLines)
{
    std::string token = NextToken(cursor, required, specialLines);
    const size_t cr = token.find('\r');
    if (cr != std::string::npos)
        token.resize(cr);
    return token;
}

std::string ReadIdentifier(TTextCursor& cursor)
{
    std::string token = ReadToken(cursor, true, false);
    if (token.empty() || !IsAsciiAlnum(token[0]))
        throw std::string("Alphanumeric identifier expected. Found: ") + token;
    return token;
}

std::string PeekToken(const TTextCursor& cursor)
{
    TTextCursor copy = cursor;
    return ReadToken(copy, false, false);
}

uint64_t DecimalPrefix(const std::string& text, size_t start)
{
    uint64_t value = 0;
    for (size_t i = start; i < text.size() && IsAsciiDigit(text[i]); ++i)
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    return value;
}

void SplitBySpaces(const std::string& text, std::vector<std::string>& words)
{
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ') {
            words.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    if (start < text.size())
        words.push_back(text.substr(start));
}

bool ReadDefaultClause(TTextCursor& cursor, TDefaultOptionMap& defaults)
{
    const size_t saved = cursor.m_nPos;
    const std::string token = ReadToken(cursor, true, true);
    if (token.compare(0, 10, "//!default") != 0) {
        cursor.m_nPos = saved;
        return false;
    }
    std::vector<std::string> words;
    SplitBySpaces(token, words);
    if (words.size() != 3)
        throw std::string("Incorrect 'default' clause.");
    const std::string& number = words[1];
    if (number.empty() || number[0] != '#')
        throw std::string("Error in 'default' clause.");
    const uint32_t moves = static_cast<uint32_t>(DecimalPrefix(number, 1));
    if (moves == 0)
        throw std::string("Error in 'default' clause.");
    defaults[moves].insert(words[2]);
    return true;
}
