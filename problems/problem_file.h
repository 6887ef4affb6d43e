// Problem collections in ".cp" files: the reader of a whole file, the writer of a whole collection (through a
// temporary file, keeping the previous file as a ".BAK" backup), the text of one entry, and a new file with one
// sample problem.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/problem/chess_problem.h"

// The loaded problems by id. Not yet complete: the collection with its commands belongs to the user-interface
// shell; this is the part the file reader and writer need.
struct TProblemCollection {
    std::map<uint32_t, std::unique_ptr<TChessProblem>> m_mapProblems;
    std::mutex m_cs; // held while a problem is inserted or the collection is written
};

// Reads the whole file into the collection (entries of the same id replace earlier ones). A file that cannot be
// opened is created with one sample problem when createIfMissing is set and the path does not exist. Failures
// are thrown with "\nwhen loading file " and the name appended: std::wstring for wide texts, std::string for
// everything else ("Cannot allocate memory" for memory exhaustion, the text of any other exception); the entries
// read before the failure stay in the collection.
void ReadProblemFile(const std::wstring& fileName, TProblemCollection& collection, bool createIfMissing);

// Writes the whole collection, in ascending id order (two files under CommentCompatibilityMode: the name with a
// trailing "x" with variant comments, the plain name without). Each file is first written completely to a
// temporary file beside it; then an existing file is moved to its backup name and the temporary file renamed into
// place. A failure (std::wstring "Error opening file: " / "Error writing file: " and the name, or the writer's
// own exception) leaves the existing file as it was.
void WriteProblemFile(const std::wstring& fileName, TProblemCollection& collection);

// The entry of one problem as the file holds it (UTF-8, "\n" line ends). Throws std::string
// "Only mate problems (type=1) supported currently." for a kind other than 1, 2 and 4.
std::string ProblemEntryToText(const TChessProblem& problem, bool variantComments);

// The question of the replace mode: (text, caption) -> true for Yes.
using TAskQuestion = bool (*)(const std::wstring& text, const std::wstring& caption);
// Writes a new file with one sample problem ("1 #2", White Ke1, Black Ke8). overwriteMode 0: an existing file
// stays and the result is false; 1: ask (no question callback: false); other values replace it. True when every
// file was written.
bool CreateNewProblemFile(const std::wstring& fileName, TAskQuestion ask, int overwriteMode);
