// Small language-independent text services shared by the engine and the fronts: trimming, splitting, the
// letter-case signature of file-name texts, numbers as text, and UTF-8 / wide conversion.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A copy of the text without its leading and trailing blanks; only ' ' counts as a blank (tabs stay).
std::string TrimSpaces(const std::string& text);
std::wstring TrimSpaces(const std::wstring& text);

// Splits the text at each separator: every piece before a separator is appended (empty pieces included), then the
// rest after the last separator unless it is empty. The vector is cleared first; an empty text gives no piece.
void SplitWString(const std::wstring& text, std::vector<std::wstring>& pieces, wchar_t separator);


// Five bits a character, least significant first from bit 0 of bits[0]: '0'-'9' for 0-9, 'a'-'v' for 10-31.
// A group that starts at bit 4 of a byte takes four bits only. The last character takes the bits that remain.
// Throws std::string "Error in ToAlphanum5" for a value above 31.
std::string ToAlphanum5(const uint8_t* bits, int bitCount);

// Letter-case signature: one bit per ASCII letter of the text in order (1 upper case), written by ToAlphanum5;
// empty when the text has no letter. Keeps apart file names that differ only in case.
std::string EncodeLetterCase(const std::string& text);

// The one place where narrow UTF-8 texts and wide texts (UTF-32 on Linux) are converted. Malformed UTF-8 bytes
// become U+FFFD; wide characters outside Unicode are written as U+FFFD.
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);

// ---- Conversions and numbers ----
// Narrow texts of this system are UTF-8 (its "ANSI code page"); the conversions are those above.
std::string ToNarrow(const std::wstring& text);
std::wstring ToWide(const char* text); // null or empty gives an empty text
std::wstring ToWide(const std::string& text);
std::string IntToString(int value);
std::wstring IntToWString(int value);
// Decimal, with '0' put before it up to the width; a longer number is not cut.
std::string IntToZeroPaddedString(uint32_t value, uint32_t width);
std::string PadToTwoDigits(const std::string& text);
// "%x" of the value followed by "h" (the status panel's special-heuristics value).
std::string HexText(uint32_t value);

// ---- Text editing ----
std::wstring TrimChar(const std::wstring& text, wchar_t character);
void RemoveChar(std::wstring& text, wchar_t character);
// Appends the pieces between separators in order (empty pieces included, also a last empty one); a text
// without separator gives one piece.
void SplitString(const std::string& text, char separator, std::vector<std::string>& pieces);
// With the flag: appends "x" unless the text ends with "x"; without: removes one trailing "x".
void SetTrailingX(std::wstring& text, bool flag);

// A piece of a line shortened by the user interface: its shown text, a narrow tag and a second text.
struct TLineEntry {
    std::wstring m_text;
    std::string m_tag;
    std::wstring m_second;
};
// Walks the entries while their joined texts agree with text; at the first entry that no longer agrees (or
// makes the joined text longer), that entry takes the rest of text and the later entries are removed. Without
// force nothing changes and false is returned when a later entry has a non-empty tag. True otherwise, also
// when every entry agreed (nothing changes then).
bool ReplaceEntryTail(std::vector<TLineEntry>& entries, const std::wstring& text, bool force);

// ---- Bit masks ----
// The set (emptied first) receives 1 << i for every bit i set in the mask.
void MaskToBitSet(uint32_t mask, std::vector<uint32_t>& bits);
