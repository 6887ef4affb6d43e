#include "problems/problem_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>
#include <vector>

#include "core/rules/move_text.h"
#include "core/problem/settings.h"
#include "core/texts/text_utils.h"
#include "core/problem/heuristic_names.h"
#include "problems/problem_entry_parser.h"
#include "problems/problem_lexer.h"
#include "problems/sort_indications.h"
#include "problems/tags_variants.h"

namespace fs = std::filesystem;

namespace {

fs::path ToPath(const std::wstring& name) { return fs::path(WideToUtf8(name)); }

bool IsExistingFile(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// The file's bytes with CR LF turned into LF (the text-mode read); false when it cannot be opened.
bool ReadTextFile(const fs::path& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text.clear();
    text.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
            continue;
        text += raw[i];
    }
    return true;
}

// "\n" line ends become CR LF (the text-mode write).
std::string ToCrLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

void ReadEntries(const std::string& text, TProblemCollection& collection)
{
    TTextCursor cursor(text);
    while (cursor.At() == ' ' || cursor.At() == '\t')
        ++cursor.m_nPos;
    const bool utf8 = text.compare(cursor.m_nPos, 5, "UTF-8") == 0;
    if (utf8)
        cursor.m_nPos += 5;
    else
        cursor.m_nPos = 0;

    TDefaultOptionMap defaults;
    while (ReadDefaultClause(cursor, defaults)) {
    }
    for (;;) {
        auto problem = std::make_unique<TChessProblem>();
        ParseProblem(*problem, cursor, utf8, defaults);
        {
            std::lock_guard<std::mutex> lock(collection.m_cs);
            const uint32_t id = problem->m_nProblemId;
            if (collection.m_mapProblems.count(id) != 0)
                std::printf("WARINING: Problem id=%d redefinition - overwriting.\n", static_cast<int>(id));
            TranslateMainVariantName(problem->m_mapVariants, Language());
            TranslateProblemTags(*problem, Language());
            collection.m_mapProblems[id] = std::move(problem);
            std::printf("Problem %d read from file.\n", static_cast<int>(id));
        }
        if (PeekToken(cursor).empty())
            break;
    }
}

std::string MoveText(const TMove& move, uint8_t movingPiece, bool capture)
{
    char text[MOVE_TEXT_SIZE];
    return MoveToText(move, text, movingPiece, capture);
}

// The moves from the root to the displayed position, in playing order (empty when the displayed position is not
// on a line from the root).
std::vector<const TChessboard*> DisplayedLine(const TChessProblem& problem)
{
    std::vector<const TChessboard*> line;
    for (const TChessboard* p = problem.m_pDisplayed; p != nullptr && p != problem.m_pRoot; p = p->m_pParent)
        line.push_back(p);
    if (line.empty() || line.back()->m_pParent != problem.m_pRoot)
        return {};
    return std::vector<const TChessboard*>(line.rbegin(), line.rend());
}

// Moves an existing file to path + ".BAK" (an old backup is deleted first; when it cannot be, ".BAK1", ".BAK2",
// ... the first free name). Returns the backup name, empty when no file was moved.
std::wstring BackupFile(const std::wstring& path)
{
    const fs::path file = ToPath(path);
    if (!IsExistingFile(file))
        return std::wstring();
    std::wstring backup = path + L".BAK";
    std::error_code error;
    fs::remove(ToPath(backup), error);
    if (fs::exists(ToPath(backup), error)) {
        for (unsigned n = 1;; ++n) {
            const std::wstring candidate = backup + std::to_wstring(n);
            if (!IsExistingFile(ToPath(candidate))) {
                backup = candidate;
                break;
            }
        }
    }
    fs::rename(file, ToPath(backup), error);
    return error ? std::wstring() : backup;
}

// Writes the whole collection to one path: temporary file, backup, rename.
void WriteCollectionFile(const std::wstring& name, TProblemCollection& collection, bool comments)
{
    const fs::path path = ToPath(name);
    fs::path temporary = path;
    temporary += ".tmp";
    std::error_code ignored;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            throw L"Error opening file: " + name;
        try {
            out << "UTF-8\r\n\r\n";
            for (const auto& entry : collection.m_mapProblems)
                out << "\r\n" << ToCrLf(ProblemEntryToText(*entry.second, comments));
            out.flush();
            if (!out)
                throw L"Error writing file: " + name;
            out.close();
            if (out.fail())
                throw L"Error writing file: " + name;
        } catch (...) {
            out.close();
            fs::remove(temporary, ignored);
            throw;
        }
    }
    const std::wstring backup = BackupFile(name);
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) {
        if (!backup.empty())
            fs::rename(ToPath(backup), path, ignored);
        fs::remove(temporary, ignored);
        throw L"Error writing file: " + name;
    }
}

} // namespace

void ReadProblemFile(const std::wstring& fileName, TProblemCollection& collection, bool createIfMissing)
{
    std::wstring name = fileName;
    if (Settings()->m_bCommentCompatibilityMode != 0)
        SetTrailingX(name, true);
    std::string text;
    {
        // A directory, pipe or device is no collection; a pipe would block the read for good.
        std::error_code error;
        const fs::file_status status = fs::status(ToPath(name), error);
        if (!error && fs::exists(status) && !fs::is_regular_file(status) && !(createIfMissing && fs::is_directory(status)))
            throw L"Cannot open file: " + name + L" (not a regular file)";
    }
    if (!ReadTextFile(ToPath(name), text)) {
        std::error_code error;
        const fs::path path = ToPath(name);
        if (createIfMissing && (!fs::exists(path, error) || fs::is_directory(path, error)) &&
            CreateNewProblemFile(name, nullptr, 0) && ReadTextFile(path, text)) {
            // read the new file below
        } else {
            throw L"Error opening file: " + name;
        }
    }

    const std::string suffix = "\nwhen loading file " + WideToUtf8(name);
    try {
        ReadEntries(text, collection);
    } catch (const std::wstring& message) {
        throw message + L"\nwhen loading file " + name;
    } catch (const std::string& message) {
        throw message + suffix;
    } catch (const std::bad_alloc&) {
        throw "Cannot allocate memory" + suffix;
    } catch (const std::exception& exception) {
        throw std::string(exception.what()) + suffix;
    }
}

void WriteProblemFile(const std::wstring& fileName, TProblemCollection& collection)
{
    std::lock_guard<std::mutex> lock(collection.m_cs);
    if (Settings()->m_bCommentCompatibilityMode != 0) {
        std::wstring full = fileName, plain = fileName;
        SetTrailingX(full, true);
        SetTrailingX(plain, false);
        WriteCollectionFile(full, collection, true);
        WriteCollectionFile(plain, collection, false);
    } else {
        WriteCollectionFile(fileName, collection, true);
    }
}

std::string ProblemEntryToText(const TChessProblem& problem, bool variantComments)
{
    std::string text = std::to_string(problem.m_nProblemId) + " ";
    switch (problem.m_nKind) {
    case PK_DIRECT_MATE: text += "#" + std::to_string((problem.m_nStipulationPlies + 1) / 2); break;
    case PK_SELFMATE: text += "s#" + std::to_string(problem.m_nStipulationPlies / 2); break;
    case PK_ENGINE_GAME: break;
    default: throw std::string("Only mate problems (type=1) supported currently.");
    }

    const uint32_t options = problem.m_dwFileOptions;
    auto word = [&](uint32_t bit, const char* name) {
        if (options & bit)
            text += std::string(" ") + name;
    };
    word(FO_NOMIRROR, "NoMirror");
    word(FO_MIRRORONLY, "MirrorOnly");
    word(FO_ALLSOLUTIONS, "AllSolutions");
    word(FO_STOPONDUAL, "StopOnDual");
    word(FO_STOPON3SOL, "StopOn3Sol");
    word(FO_STOPON4SOL, "StopOn4Sol");
    word(FO_USEMAINVARIANTASSORTINDICATIONS, "UseMainVariantAsSortIndications");
    const std::string count = problem.m_shGuiCheckCount > 1 ? " " + std::to_string(problem.m_shGuiCheckCount) : "";
    if (options & FO_GUICHECK)
        text += " GUICHECK" + count;
    if (options & FO_GUICHECKBESTDEFENCE)
        text += " GUICHECKBESTDEFENCE" + count;
    if (problem.m_nFileThreads != -1) {
        text += " THREADS " + std::to_string(static_cast<uint8_t>(problem.m_nFileThreads));
        // The levels are kept too, so that a save does not lose them.
        if (problem.m_nFileLevels != -1)
            text += "^" + std::to_string(static_cast<uint8_t>(problem.m_nFileLevels));
    }
    word(FO_SAFEMODE, "SAFEMODE");
    word(FO_REQUIRESSYZYGY, "RequiresSyzygy");
    word(FO_ALLSOLUTIONSREQUIRESSYZYGY, "AllSolutionsRequiresSyzygy");
    if (problem.m_bUsePredefinedSettings)
        text += " UsePredefinedSettings";
    for (const std::string& required : problem.m_setRequires)
        text += " Requires " + required;
    // The other options of the entry, written back so that a save keeps them.
    if (problem.m_shFileSchedulerLevels != -1)
        text += " SCHEDULERLEVELS " + std::to_string(static_cast<uint16_t>(problem.m_shFileSchedulerLevels));
    if (problem.m_shLichessLevels != -1)
        text += " LICHESSLEVELS " + std::to_string(static_cast<uint16_t>(problem.m_shLichessLevels));
    if (problem.m_nGlobalRegisterMB != -1)
        text += " GLOBREGMB " + std::to_string(static_cast<uint32_t>(problem.m_nGlobalRegisterMB));
    word(FO_NOGLOBREG, "NOGLOBREG");
    if (problem.m_bStopRelaxOnFirstSolution)
        text += " STOPRELAXHEURISTICSONFIRSTSOLUTION";
    for (const std::string& required : problem.m_setAllSolutionsRequires)
        text += " ALLSOLUTIONSREQUIRES " + required;
    for (const auto& [bit, value] : problem.m_mapHeuristicOptions) {
        const std::string name = HeuristicName(bit);
        if (HeuristicBitByName(name) != bit)
            continue; // a name the reader cannot take back
        text += " " + name;
        text += ToUpperAscii(value) == "OFF" ? " OFF" : " ( " + value + " )";
    }
    text += "\n";

    text += WideToUtf8(TagsToText(problem));
    text += WideToUtf8(VariantsToText(problem.m_mapVariants, true, variantComments));
    if (problem.m_FileSortIndications.HasItems())
        text += "//@SortIndications: " + SortIndicationsToText(problem.m_FileSortIndications) + "\n";

    text += "{\n";
    if (!problem.m_wsDescription.empty())
        text += "\tDescription: " + WideToUtf8(problem.m_wsDescription) + "\n";
    const TChessboard& root = *problem.m_pRoot;
    text += "\tFEN: " + root.GetFEN(true) + "\n";
    // The moves of a game stand before the answer: the reader takes the answer list up to the closing brace.
    if (problem.m_nKind == PK_ENGINE_GAME && problem.m_pDisplayed != problem.m_pRoot) {
        const std::vector<const TChessboard*> line = DisplayedLine(problem);
        if (!line.empty()) {
            text += "   Moves:    ";
            for (const TChessboard* position : line) {
                const TChessboard& before = *position->m_pParent;
                const TMove& move = position->m_lastMove;
                const uint8_t piece = before.m_board[move.from & 63];
                const bool capture = before.m_board[move.to & 63] != EMPTY ||
                                     ((piece & KIND_MASK) == KIND_PAWN && FileOf(move.from) != FileOf(move.to));
                text += " " + MoveText(move, piece, capture);
            }
            text += "\n";
        }
    }
    if (options & FO_SOLUTION) {
        text += "\tAnswer: ";
        for (size_t i = 0; i < problem.m_ExpectedKeyMoves.Size(); ++i) {
            const TMove& move = *problem.m_ExpectedKeyMoves.Item(i);
            if (i > 0)
                text += ", ";
            text += " " + MoveText(move, root.m_board[move.from & 63], root.m_board[move.to & 63] != EMPTY);
        }
        text += "\n";
    }
    text += "}\n";
    return text;
}

bool CreateNewProblemFile(const std::wstring& fileName, TAskQuestion ask, int overwriteMode)
{
    {
        std::ifstream existing(ToPath(fileName), std::ios::binary);
        if (existing) {
            if (overwriteMode == 0)
                return false;
            if (overwriteMode == 1) {
                const std::wstring text = SelectLanguageText(
                    L"Plik " + fileName + L" już istnieje.\nCzy chcesz go zastąpić nowym plikiem?",
                    L"File " + fileName + L" already exists.\nDo you want to replace it with a new file?",
                    L"Файл " + fileName + L" вже існує.\nЗамінити його на новий файл?");
                const std::wstring caption = SelectLanguageText(std::wstring(L"Pytanie"), std::wstring(L"Question"),
                                                                std::wstring(L"Питання"));
                if (ask == nullptr || !ask(text, caption))
                    return false;
            }
        }
    }
    const std::wstring description =
        SelectLanguageText(std::wstring(L"Kliknij, aby zmienić opis problemu"),
                           std::wstring(L"Click here to change problem description"),
                           std::wstring(L"Натисніть тут, щоб змінити опис проблеми"));
    const std::string content = "UTF-8\n1 #2\n{\n\tDesc: " + WideToUtf8(description) +
                                "\n\tWhite: Ke1\n\tBlack: Ke8\n}\n";
    std::vector<std::wstring> names;
    if (Settings()->m_bCommentCompatibilityMode != 0) {
        names.push_back(fileName);
        names.push_back(fileName);
        SetTrailingX(names[0], true);
        SetTrailingX(names[1], false);
    } else {
        names.push_back(fileName);
    }
    bool allWritten = true;
    for (const std::wstring& name : names) {
        std::ofstream out(ToPath(name), std::ios::binary | std::ios::trunc);
        out << ToCrLf(content);
        out.close();
        if (!out)
            allWritten = false;
    }
    return allWritten;
}
