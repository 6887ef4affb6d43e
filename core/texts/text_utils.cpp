#include "core/texts/text_utils.h"

#include "core/problem/settings.h"

namespace {

template <typename T>
const T& SelectByLanguage(const T& polish, const T& english, const T& ukrainian)
{
    switch (Language()) {
    case 0: return polish;
    case 2: return ukrainian;
    default: return english;
    }
}

} // namespace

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
