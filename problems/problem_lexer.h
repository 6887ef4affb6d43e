// The lexer shared by every reader of problem text (".cp" entries, the clipboard's chessboard definition):
// tokens, comments, special comment lines, and the "//!default" clauses at the head of a problem file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// A read position in a problem text. Reads never go past the end of the text.
struct TTextCursor {
    const std::string* m_pText = nullptr;
    size_t m_nPos = 0;

    TTextCursor() = default;
    explicit TTextCursor(const std::string& text, size_t pos = 0) : m_pText(&text), m_nPos(pos) {}

    bool AtEnd() const { return m_nPos >= m_pText->size(); }
    // The character at the cursor plus offset; 0 beyond the end.
    char At(size_t offset = 0) const
    {
        const size_t i = m_nPos + offset;
        return i < m_pText->size() ? (*m_pText)[i] : '\0';
    }
    size_t Remaining() const { return AtEnd() ? 0 : m_pText->size() - m_nPos; }
};

// Default options of a problem file: move number n of "#n" to the option words that apply to it.
using TDefaultOptionMap = std::map<uint32_t, std::set<std::string>>;

// Blank characters of problem text: tab, line feed, carriage return, space and the byte 0xA0.
bool IsProblemTextBlank(char c);
bool IsAsciiLetter(char c);
bool IsAsciiDigit(char c);
bool IsAsciiAlnum(char c);

// The next token: an identifier (an ASCII letter or digit, then letters, digits, '^' and '_'), a special comment
// line ("//!", "//#" or "//@SortIndications..." up to the line feed, when specialLines is set), or one character.
// Blanks and comments are skipped before it. At the end of the text a required token throws "Unexpected end of
// file." and an optional one is empty; an unclosed comment throws "Unexpected end of file before comment closed."
// when required (empty when optional); a slash that begins no comment throws "Unexpected lexem (slash).".
// Errors are thrown as std::string.
std::string NextToken(TTextCursor& cursor, bool required, bool specialLines);
// NextToken cut at its first carriage return.
std::string ReadToken(TTextCursor& cursor, bool required, bool specialLines);
// A required ReadToken without special lines whose first character is a letter or digit; otherwise throws
// "Alphanumeric identifier expected. Found: " and the token.
std::string ReadIdentifier(TTextCursor& cursor);
// The next optional token without special lines; the cursor does not move.
std::string PeekToken(const TTextCursor& cursor);

// The decimal number at the start of the text (no digits: 0); digits beyond 64 bits wrap, so the callers cut
// the value to their field's width.
uint64_t DecimalPrefix(const std::string& text, size_t start = 0);

// Splits at every single blank: two blanks in a row give an empty word, a trailing blank adds nothing.
void SplitBySpaces(const std::string& text, std::vector<std::string>& words);

// When the next token (required, special lines on) begins with "//!default", reads it into the map
// ("//!default #n Word") and returns true; otherwise the cursor stays and the result is false. Throws
// "Incorrect 'default' clause." (not three words) and "Error in 'default' clause." (no "#", or the number 0).
bool ReadDefaultClause(TTextCursor& cursor, TDefaultOptionMap& defaults);
