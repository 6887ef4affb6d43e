#include "core/text_utils.h"

#include "core/settings.h"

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

template <typename T>
const T& SelectByLanguage(const T& polish, const T& english, const T& ukrainian)
{
    switch (LanguageId) {
    case 0: return polish;
    case 2: return ukrainian;
    default: return english;
    }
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

const char* SelectLanguageText(const char* polish, const char* english, const char* ukrainian)
{
    return SelectByLanguage(polish, english, ukrainian);
}

const wchar_t* SelectLanguageText(const wchar_t* polish, const wchar_t* english, const wchar_t* ukrainian)
{
    return SelectByLanguage(polish, english, ukrainian);
}

const std::string& SelectLanguageText(const std::string& polish, const std::string& english,
                                      const std::string& ukrainian)
{
    return SelectByLanguage(polish, english, ukrainian);
}

const std::wstring& SelectLanguageText(const std::wstring& polish, const std::wstring& english,
                                       const std::wstring& ukrainian)
{
    return SelectByLanguage(polish, english, ukrainian);
}

std::wstring GetMateQualityText(uint8_t mateKind)
{
    if (mateKind == 3)
        return SelectLanguageText(L" mat idealny", L" ideal mate", L" ідеальний мат");
    if (mateKind > 1)
        return SelectLanguageText(L" mat wzorowy", L" model mate", L" зразковий мат");
    return std::wstring();
}

std::string ToAlphanum5(const uint8_t* bits, int bitCount)
{
    std::string text;
    for (int group = 0; group < bitCount; group += 5) {
        int value = 0;
        for (int b = 0; b < 5 && group + b < bitCount; ++b) {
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
