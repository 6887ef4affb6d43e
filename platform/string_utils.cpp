#include "platform/string_utils.h"

namespace {

template <typename TString>
TString TrimSpacesImpl(const TString& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == TString::npos)
        return TString();
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

constexpr wchar_t REPLACEMENT_CHARACTER = 0xFFFD;

} // namespace

std::string TrimSpaces(const std::string& text) { return TrimSpacesImpl(text); }
std::wstring TrimSpaces(const std::wstring& text) { return TrimSpacesImpl(text); }

void SplitWString(const std::wstring& text, std::vector<std::wstring>& pieces, wchar_t separator)
{
    pieces.clear();
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == separator) {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    if (start < text.size())
        pieces.push_back(text.substr(start));
}

std::string ToAlphanum5(const uint8_t* bits, int bitCount)
{
    std::string text;
    for (int group = 0; group < bitCount; group += 5) {
        int value = 0;
        // A group that starts at bit 4 of a byte takes that byte's four upper bits only (names of files already
        // on disk carry codes made this way).
        const int width = (group & 7) == 4 ? 4 : 5;
        for (int b = 0; b < width && group + b < bitCount; ++b) {
            const int bit = group + b;
            value |= ((bits[bit >> 3] >> (bit & 7)) & 1) << b;
        }
        if (value > 31)
            throw std::string("Error in ToAlphanum5");
        text += static_cast<char>(value < 10 ? '0' + value : 'a' + value - 10);
    }
    return text;
}

std::string EncodeLetterCase(const std::string& text)
{
    std::vector<uint8_t> bits((text.size() + 7) / 8, 0);
    int bitCount = 0;
    for (char c : text) {
        const bool upper = c >= 'A' && c <= 'Z';
        const bool lower = c >= 'a' && c <= 'z';
        if (!upper && !lower)
            continue;
        if (upper)
            bits[bitCount >> 3] |= static_cast<uint8_t>(1u << (bitCount & 7));
        ++bitCount;
    }
    return ToAlphanum5(bits.data(), bitCount);
}

std::wstring Utf8ToWide(const std::string& text)
{
    std::wstring wide;
    wide.reserve(text.size());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            wide += static_cast<wchar_t>(lead);
            ++i;
            continue;
        }
        int length = 0;
        uint32_t code = 0;
        uint32_t minimum = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2; code = lead & 0x1F; minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3; code = lead & 0x0F; minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4; code = lead & 0x07; minimum = 0x10000;
        }
        bool valid = length != 0 && i + length <= n;
        for (int k = 1; valid && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (next & 0x3F);
        }
        if (valid && (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)))
            valid = false;
        if (valid) {
            wide += static_cast<wchar_t>(code);
            i += length;
        } else {
            wide += REPLACEMENT_CHARACTER;
            ++i;
        }
    }
    return wide;
}

std::string WideToUtf8(const std::wstring& text)
{
    std::string narrow;
    narrow.reserve(text.size());
    for (wchar_t wc : text) {
        uint32_t code = static_cast<uint32_t>(wc);
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            code = REPLACEMENT_CHARACTER;
        if (code < 0x80) {
            narrow += static_cast<char>(code);
        } else if (code < 0x800) {
            narrow += static_cast<char>(0xC0 | (code >> 6));
            narrow += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            narrow += static_cast<char>(0xE0 | (code >> 12));
            narrow += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            narrow += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            narrow += static_cast<char>(0xF0 | (code >> 18));
            narrow += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            narrow += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            narrow += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return narrow;
}

std::string ToNarrow(const std::wstring& text) { return WideToUtf8(text); }
std::wstring ToWide(const char* text) { return text == nullptr ? std::wstring() : Utf8ToWide(text); }
std::wstring ToWide(const std::string& text) { return Utf8ToWide(text); }
std::string IntToString(int value) { return std::to_string(value); }
std::wstring IntToWString(int value) { return std::to_wstring(value); }

std::string IntToZeroPaddedString(uint32_t value, uint32_t width)
{
    std::string text = std::to_string(value);
    if (text.size() < width)
        text.insert(0, width - text.size(), '0');
    return text;
}

std::string PadToTwoDigits(const std::string& text)
{
    return text.size() >= 2 ? text : std::string(2 - text.size(), '0') + text;
}

std::string HexText(uint32_t value)
{
    static const char DIGITS[] = "0123456789abcdef";
    std::string text;
    do {
        text.insert(text.begin(), DIGITS[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return text + "h";
}

std::wstring TrimChar(const std::wstring& text, wchar_t character)
{
    const auto first = text.find_first_not_of(character);
    if (first == std::wstring::npos)
        return std::wstring();
    const auto last = text.find_last_not_of(character);
    return text.substr(first, last - first + 1);
}

void RemoveChar(std::wstring& text, wchar_t character)
{
    std::wstring kept;
    kept.reserve(text.size());
    for (wchar_t c : text)
        if (c != character)
            kept += c;
    text.swap(kept);
}

void SplitString(const std::string& text, char separator, std::vector<std::string>& pieces)
{
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(start));
            return;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

void SetTrailingX(std::wstring& text, bool flag)
{
    const bool endsWithX = !text.empty() && text.back() == L'x';
    if (flag && !endsWithX)
        text += L'x';
    else if (!flag && endsWithX)
        text.pop_back();
}

bool ReplaceEntryTail(std::vector<TLineEntry>& entries, const std::wstring& text, bool force)
{
    size_t agreed = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::wstring& piece = entries[i].m_text;
        const bool agrees = agreed + piece.size() <= text.size() && text.compare(agreed, piece.size(), piece) == 0;
        if (agrees) {
            agreed += piece.size();
            continue;
        }
        if (!force)
            for (size_t j = i + 1; j < entries.size(); ++j)
                if (!entries[j].m_tag.empty())
                    return false;
        entries[i].m_text = text.substr(agreed);
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i) + 1, entries.end());
        return true;
    }
    return true;
}

void MaskToBitSet(uint32_t mask, std::vector<uint32_t>& bits)
{
    bits.clear();
    for (int i = 0; i < 32; ++i)
        if (mask & (1u << i))
            bits.push_back(1u << i);
}
