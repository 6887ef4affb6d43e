// Tags and stored variants of a problem: their text forms in problem files and clipboard texts, the table of
// theme tags in two languages, the list of all tags seen, and the translation of tags and of the main variant's
// name into the user-interface language.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>

#include "core/problem/chess_problem.h"

// The main variant's name in a language (0 Polish, 2 Ukrainian, any other English).
const std::wstring& MainVariantName(int language);

// "//#TAGS" and a line feed, then "//#" + tag + line feed per tag; empty without tags.
std::wstring TagsToText(const TChessProblem& problem);
// "//!VARIANTS", "//!" + the variant line per variant, "//!ENDVARIANTS", each ended by a line feed; empty without
// variants. Names are written with the name flag ("Main variant" for the Polish and Ukrainian main variant),
// comments with the comments flag.
std::wstring VariantsToText(const std::map<std::wstring, TVariant>& variants, bool names, bool comments);

// Reads one variant line ("{Main variant} e2-e4 e7-e5[forced] Qd1-h5+"). With the translate flag a main-variant
// name of any language becomes that of the user-interface language. String2Move's ChessException ends the line.
void ParseVariantLine(TVariant& variant, const std::wstring& line, bool translate);
// The next word of a variant line and its comment ("[...]" right after it); false at the end of the text or of
// the line.
bool ReadVariantWord(const std::wstring& line, size_t& cursor, std::wstring& word, std::wstring& comment);

// The theme tags in Polish, English and Ukrainian (52 rows; the Ukrainian column is empty).
struct TThemeTagRow {
    const wchar_t* m_pPolish;
    const wchar_t* m_pEnglish;
    const wchar_t* m_pUkrainian;
};
const TThemeTagRow* ThemeTagTable(size_t& rowCount);

// The process-wide list of all tags seen in any problem.
void AddKnownTag(const std::wstring& tag);
std::set<std::wstring> GetKnownTags();

// Not yet complete: these two belong to the user-interface shell, which is not built yet; the problem-file
// reader needs them, so they live here for now.
// When no variant carries the language's main-variant name but one carries another language's, that variant is
// renamed to the language's name.
void TranslateMainVariantName(std::map<std::wstring, TVariant>& variants, int language);
// Each tag that is a theme tag of another language becomes the tag of the given language (in the problem's tags
// and in the list of known tags); a row without text in the given language leaves the tag as it is.
void TranslateProblemTags(TChessProblem& problem, int language);
