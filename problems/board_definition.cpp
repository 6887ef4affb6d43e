#include "problems/board_definition.h"

#include <cstring>

#include "core/problem/chess_problem.h"
#include "core/rules/chessboard_id.h"
#include "core/rules/fen.h"
#include "core/rules/search_context.h"
#include "core/texts/text_utils.h"
#include "problems/problem_entry_parser.h"
#include "problems/problem_lexer.h"
#include "problems/sort_indications.h"
#include "problems/tags_variants.h"
#include "register/chessboard_register.h"

namespace {

constexpr size_t MAX_HEADER_LENGTH = 512;

bool IsDigits(const std::wstring& text)
{
    if (text.empty())
        return false;
    for (const wchar_t c : text)
        if (c < L'0' || c > L'9')
            return false;
    return true;
}

// The description line of the text: the description at the start position, else "After m[*] move(s): rest".
std::wstring HeaderText(const TChessboard& position, const std::wstring& description)
{
    if (position.m_wPliesLeft == position.m_wPliesAtRoot)
        return description;
    unsigned played = position.m_wPliesAtRoot > position.m_wPliesLeft
                          ? static_cast<unsigned>(position.m_wPliesAtRoot - position.m_wPliesLeft)
                          : 0u;
    std::wstring rest = description;
    const size_t after = description.find(L"After ");
    if (after != std::wstring::npos) {
        const size_t start = after + 6;
        size_t end = description.find(L" move(s): ", start);
        size_t endLength = 10;
        const size_t moves = description.find(L" moves: ", start);
        if (moves != std::wstring::npos && (end == std::wstring::npos || moves < end)) {
            end = moves;
            endLength = 8;
        }
        if (end != std::wstring::npos) {
            std::wstring count = description.substr(start, end - start);
            const bool star = !count.empty() && count.back() == L'*';
            if (star)
                count.pop_back();
            if (IsDigits(count) && count.size() <= 6) {
                const unsigned u = static_cast<unsigned>(std::stoul(count));
                if (u != 0) {
                    played += star ? 2 * u - 1 : 2 * u;
                    rest = description.substr(end + endLength);
                }
            }
        }
    }
    return L"After " + std::to_wstring((played + 1) / 2) + (played % 2 == 1 ? L"*" : L"") + L" move(s): " + rest;
}

// Skips blanks, reads the run of letters, digits and "/", skips the blanks after it.
std::string ReadBoardToken(TTextCursor& cursor)
{
    const std::string& text = *cursor.m_pText;
    size_t& pos = cursor.m_nPos;
    while (pos < text.size() && IsProblemTextBlank(text[pos]))
        ++pos;
    if (pos >= text.size())
        throw std::string("Unexpected end of file.");
    const size_t start = pos;
    while (pos < text.size() && (IsAsciiAlnum(text[pos]) || text[pos] == '/'))
        ++pos;
    const std::string token = text.substr(start, pos - start);
    if (pos >= text.size())
        throw std::string("Unexpected end of file.");
    while (pos < text.size() && IsProblemTextBlank(text[pos]))
        ++pos;
    return token;
}

// The problem's record as it was before a paste, put back when the paste fails.
struct TSavedProblemState {
    std::set<std::wstring> m_tags;
    std::map<std::wstring, TVariant> m_variants;
    TSortIndicationSet m_sortIndications;
};

void ReadDefinition(TChessboard& position, TChessProblem* problem, TTextCursor& cursor, std::wstring& description)
{
    if (ReadToken(cursor, true, true) != "#")
        throw std::wstring(SelectLanguageText(L"Niepoprawny opis szachownicy", L"Invalid chessboard definition",
                                              L"Недійсне визначення шахової дошки"));
    const uint32_t n = ReadStipulationMoves(ReadIdentifier(cursor), MAX_MATE_MOVES, "#");
    position.m_wPliesLeft = position.m_wPliesAtRoot = static_cast<uint16_t>(2 * n - 1);

    std::string token = ReadToken(cursor, true, true);
    if (problem != nullptr)
        token = ReadProblemSections(*problem, cursor, token, true, true);
    if (token != "{")
        throw std::string("Opening bracket expected.");

    std::string word = ToUpperAscii(ReadIdentifier(cursor));
    if (word == "D" || word == "DESC" || word == "DESCRIPTION") {
        if (ReadToken(cursor, true, false) != ":")
            throw std::string("Colon ':' expected after description identifier.");
        const std::string& text = *cursor.m_pText;
        const size_t lineEnd = text.find('\n', cursor.m_nPos);
        if (lineEnd == std::string::npos)
            throw std::string("Invalid data");
        size_t end = lineEnd;
        if (end > cursor.m_nPos && text[end - 1] == '\r')
            --end;
        description = TrimSpaces(Utf8ToWide(text.substr(cursor.m_nPos, end - cursor.m_nPos)));
        cursor.m_nPos = lineEnd;
        word = ToUpperAscii(ReadIdentifier(cursor));
    }

    if (word == "FEN") {
        if (ReadToken(cursor, true, false) != ":")
            throw std::string("Colon ':' expected after FEN identifier.");
        const std::string field = ReadBoardToken(cursor);
        bool castlingRestricted = false, enPassantGiven = false;
        if (field.empty() || !ParseFEN(position, field.c_str(), castlingRestricted, enPassantGiven))
            throw std::string("Improper FEN code");
        token = ReadToken(cursor, true, false);
    } else if (word == "W" || word == "WH" || word == "WHITE") {
        if (ReadToken(cursor, true, false) != ":")
            throw std::string("Colon ':' expected after white figures identifier.");
        token = ReadPieceList(position.m_board, cursor, std::string(), WHITE, true);
        const std::string black = ToUpperAscii(token);
        if (black != "B" && black != "BL" && black != "BLACK")
            throw std::string("Black figures identifier expected (B, BL or BLACK).");
        if (ReadToken(cursor, true, false) != ":")
            throw std::string("Colon expected after black figures identifier.");
        token = ReadPieceList(position.m_board, cursor, std::string(), BLACK, true);
    } else {
        throw std::string("White figures identifier expected (W, WH or WHITE).");
    }
    if (token != "}")
        throw std::string("Closing bracket expected.");

    position.ValidatePosition(true);
    if (problem != nullptr) {
        const uint16_t plies = static_cast<uint16_t>(2 * (position.m_wPliesAtRoot / 2 + 1) - 1);
        problem->m_nStipulationPlies = plies;
        problem->m_shSearchPlies = static_cast<int16_t>(plies);
        GetSolvedProblemsRegister(*problem).SetPosition(position.m_board, problem);
    }
}

} // namespace

std::wstring ProblemToText(const TChessboard& position, bool variants, bool variantNames, bool tags)
{
    const TChessProblem* problem = position.m_pProblem;
    std::wstring text = L"#" + std::to_wstring(position.m_wPliesLeft / 2 + 1) + L"\n";
    if (problem != nullptr) {
        if (tags)
            text += TagsToText(*problem);
        if (variants && position.m_wPliesLeft == position.m_wPliesAtRoot) {
            text += VariantsToText(problem->m_mapVariants, variantNames, true);
            if (problem->m_FileSortIndications.HasItems())
                text += L"//@SortIndications: " +
                        Utf8ToWide(SortIndicationsToText(problem->m_FileSortIndications)) + L"\n";
        }
    }
    std::wstring header = HeaderText(position, problem != nullptr ? problem->m_wsDescription : std::wstring());
    if (header.size() > MAX_HEADER_LENGTH)
        header.resize(MAX_HEADER_LENGTH);
    text += L"{  Description: " + header + L"\n";
    text += L"  FEN: " + Utf8ToWide(position.GetFEN(true)) + L"\n";
    text += L"}";
    return text;
}

std::wstring ParseChessboardDefinition(TChessboard& position, const std::string& text)
{
    const TChessboard savedPosition = position;
    TChessProblem* problem = position.m_pProblem;
    TSavedProblemState saved;
    if (problem != nullptr) {
        saved.m_tags = problem->m_setTags;
        saved.m_variants = problem->m_mapVariants;
        saved.m_sortIndications = problem->m_FileSortIndications;
        problem->m_setTags.clear();
        problem->m_mapVariants.clear();
        problem->m_FileSortIndications.m_mapItems.clear();
        problem->m_FileSortIndications.m_bHasUnnumberedItems = 0;
        problem->m_FileSortIndications.m_byPositionLetterCount = 0;
    }
    std::wstring description;
    std::memset(position.m_board, 0, sizeof position.m_board);
    try {
        TTextCursor cursor(text);
        ReadDefinition(position, problem, cursor, description);
    } catch (...) {
        // The whole record goes back: a failed FEN or validation may have rewritten its derived fields.
        position = savedPosition;
        if (problem != nullptr) {
            problem->m_setTags = std::move(saved.m_tags);
            problem->m_mapVariants = std::move(saved.m_variants);
            problem->m_FileSortIndications = std::move(saved.m_sortIndications);
        }
        throw;
    }
    return description;
}

bool IsValidFEN(const std::string& fen)
{
    try {
        TChessboard scratch(true);
        bool castlingRestricted = false, enPassantGiven = false;
        const bool valid = ParseFEN(scratch, fen.c_str(), castlingRestricted, enPassantGiven);
        FreeSearchContext(&scratch);
        return valid;
    } catch (...) {
        return false;
    }
}

bool BoardFromIdText(uint8_t* board, const std::string& text)
{
    try {
        TChessboardId id{};
        if (!id.FromAlphanum6(text))
            return false;
        id.ToBoard(board);
        return true;
    } catch (...) {
        return false;
    }
}
