// Legacy problem files: text in the single-byte Central European code page Windows-1250, which problem files
// without the "UTF-8" head are taken to be in.
#pragma once

#include <string>

// Each byte to its character; the five bytes the code page leaves undefined become U+FFFD.
std::wstring Windows1250ToWide(const std::string& text);

// Problem text of a file to wide text: UTF-8 when the file is UTF-8, else Windows-1250.
std::wstring DecodeProblemText(const std::string& text, bool utf8);
