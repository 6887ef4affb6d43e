// The choice of a text by the language setting (and the language-independent string services, which live in
// platform/string_utils.h, for the fronts that include this header).
#pragma once

#include <cstdint>
#include <string>

#include "platform/string_utils.h"

// The Polish text when Language() is 0, the Ukrainian one when it is 2, else the English one.
const char* SelectLanguageText(const char* polish, const char* english, const char* ukrainian);
const wchar_t* SelectLanguageText(const wchar_t* polish, const wchar_t* english, const wchar_t* ukrainian);
const std::string& SelectLanguageText(const std::string& polish, const std::string& english,
                                      const std::string& ukrainian);
const std::wstring& SelectLanguageText(const std::wstring& polish, const std::wstring& english,
                                       const std::wstring& ukrainian);

// " ideal mate" for kind 3, " model mate" for 2 and any other value above 1, empty for 0 and 1; in the language
// of Language().
std::wstring GetMateQualityText(uint8_t mateKind);
