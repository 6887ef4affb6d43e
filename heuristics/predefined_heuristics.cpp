#include "heuristics/predefined_heuristics.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "core/problem/chess_problem.h"
#include "core/rules/chessboard.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "core/texts/text_utils.h"
#include "core/problem/ui_services.h"

namespace {

bool EqualsIgnoringCase(const std::string& a, const char* b)
{
    const std::string other = b;
    return a.size() == other.size() &&
           std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool StartsWith(const std::string& word, const char* prefix) { return word.rfind(prefix, 0) == 0; }

// The text between the prefix and the first ")", or false when there is no ")".
bool ArgumentOf(const std::string& word, size_t prefixLength, std::string& argument)
{
    const size_t close = word.find(')');
    if (close == std::string::npos || close < prefixLength)
        return false;
    argument = word.substr(prefixLength, close - prefixLength);
    return true;
}

// The squares of a list such as "h1,d5,e7" (blanks, tabs and commas skipped), each once.
std::vector<uint8_t> ParseSquareList(const std::string& list)
{
    std::vector<uint8_t> squares;
    for (size_t i = 0; i < list.size(); ++i) {
        const char c = list[i];
        if (c == '\t' || c == ' ' || c == ',')
            continue;
        const char file = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (file < 'a' || file > 'h')
            throw std::string("Invalid square");
        if (i + 1 >= list.size() || list[i + 1] < '1' || list[i + 1] > '8')
            throw "Invalid square description at index " + std::to_string(i + 1) + ": " +
                list;
        const uint8_t square = static_cast<uint8_t>((file - 'a') + 8 * (list[i + 1] - '1'));
        if (std::find(squares.begin(), squares.end(), square) == squares.end())
            squares.push_back(square);
        ++i;
    }
    return squares;
}

} // namespace

const std::map<std::string, std::set<std::string>>& PredefinedAdditionalHeuristics()
{
    static const std::map<std::string, std::set<std::string>> table = {
        {"8/4p2k/3pB2p/3p1K1p/2pB3P/2P5/8/7n", {"DLFU(h1,d5,e7)"}},
        {"8/p2p1p1p/p7/8/p3R3/5p2/1n5p/b4K1k", {"LFQMDepth(#4)"}},
        {"8/3p1p1p/3p1p2/3p1B2/8/6pN/5pP1/3K1kbn", {"SafeMode"}},
        {"1R1nN3/K1pP1nr1/B1k2Np1/3b4/P4P2/ppPpp1P1/2R5/6r1", {"AssertBKS(strict)"}},
        {"6Q1/8/8/5r2/2p5/4K3/7p/7k", {"ExtEdge"}},
        {"2b2b2/2B2p1r/1n1r3p/8/1P1P1P2/2n1P1k1/1N3N2/4K2Q", {"AssertBKS(strict)"}},
        {"3n4/K1B2P1q/2p1N1pp/6p1/1p1p2B1/1p1rkP2/R1PbN1R1/3r4", {"DontLetKingMove"}},
        {"n7/3p1p1b/3R1p1r/BN2P3/p5Bq/3pN3/2p1P2n/K1k5", {"AssertBKS(strict)"}},
        {"1K1R4/Bp1Np2B/4p3/2pkN2p/1q1p4/1r1p3n/2P2Pn1/b2R4", {"AssertBKS(strict)"}},
        {"6n1/p2r2P1/3N3p/1P1KR2n/3p1k1N/3r2pP/1p2p3/1R1Bb3", {"LFQMDepth(#4)"}},
        {"8/8/8/8/6R1/2B2p1K/5b2/7k", {"LFQMDepth(#4)"}},
        {"7k/4KR2/5Pq1/8/3B4/5B2/8/8", {"AssertBKS"}},
        {"n7/brp1K3/2R3p1/4Q2P/pkPpN2P/pp3p2/qr6/3b4", {"LFQMDepth(#4)"}},
        {"4n3/4K3/3BpNp1/1R1bP3/pPPk1pr1/2R3pQ/2PPr2n/q4Bb1", {"AssertBKS(strict)", "LFQMDepth(#3)"}},
        {"r5k1/1p1p2p1/N7/1p4N1/1p4p1/8/7Q/bK4n1", {"LFQMDepth(#5)"}},
        {"8/p5p1/4K2p/2p2Pb1/P1NkN1p1/1P1B4/p1P3P1/8", {"DontLetPromotedQueenMove NO"}},
        {"8/3p4/1KBpk3/3p4/P4P2/5P2/1NPPNP2/8", {"LFQMDepth(#4)"}},
    };
    return table;
}

void ApplyPredefinedWords(const std::set<std::string>& words, const uint8_t* board, TPredefinedHeuristicsTarget& target)
{
    for (const std::string& word : words) {
        std::string argument;
        if (StartsWith(word, "DLFU(")) {
            if (!ArgumentOf(word, 5, argument))
                continue;
            const std::vector<uint8_t> squares = ParseSquareList(argument);
            // Black pawns take the places first.
            for (int pass = 0; pass < 2; ++pass)
                for (uint8_t square : squares)
                    if ((board[square] == BP) == (pass == 0) &&
                        std::find(target.m_vWatchedSquares.begin(), target.m_vWatchedSquares.end(), square) ==
                            target.m_vWatchedSquares.end())
                        target.m_vWatchedSquares.push_back(square);
            if (!squares.empty())
                target.m_dwMask |= SH_DONTLETFIGUREUNBLOCK;
        } else if (EqualsIgnoringCase(word, "SafeMode")) {
            target.m_bSafeMode = 1;
        } else if (StartsWith(word, "AssertBKS")) {
            target.m_dwMask |= SH_ASSERTBLACKKINGSURROUNDED;
            target.m_bStrictAssertBlackKingSurrounded = EqualsIgnoringCase(word, "AssertBKS(strict)") ? 1 : 0;
            target.m_dwMask &= ~0x44u;
        } else if (word == "ExtEdge") {
            target.m_dwMask = (target.m_dwMask & ~0x80004u) | 0x40u;
        } else if (StartsWith(word, "DontLetKingMove")) {
            target.m_dwMask = (target.m_dwMask & ~0x80040u) | 0x4u;
            target.m_bStrictKeepKingOnTheEdge = 1;
        } else if (StartsWith(word, "DontLetPromotedQueenMove")) {
            if (word.find(" NO") != std::string::npos)
                target.m_dwMask &= ~0x800u;
            else
                target.m_dwMask |= 0x800u;
        } else if (StartsWith(word, "LFQMDepth(")) {
            if (!ArgumentOf(word, 10, argument))
                continue;
            long depth;
            if (!argument.empty() && argument[0] == '#')
                depth = 2 * std::strtol(argument.c_str() + 1, nullptr, 10) - 1;
            else
                depth = std::strtol(argument.c_str(), nullptr, 10);
            const int16_t stored = static_cast<int16_t>(depth);
            target.m_shLFQMDepth = stored < 1 ? -1 : stored;
        }
    }
}

void ApplyPredefinedAdditionalHeuristics(TChessboard& position, uint8_t* strictAssertBKS)
{
    const auto& table = PredefinedAdditionalHeuristics();
    const auto entry = table.find(position.GetFEN(true));
    if (entry == table.end())
        return;
    TChessProblem* problem = position.m_pProblem;
    TSearchState* state = position.m_pSearchContext != nullptr ? &position.m_pSearchContext->m_state : nullptr;
    TPredefinedHeuristicsTarget target;
    target.m_dwMask = position.m_dwSpecialHeuristics;
    target.m_bStrictKeepKingOnTheEdge = state != nullptr ? state->m_bKeepKingOnEdgeStrict : 0;
    target.m_bStrictAssertBlackKingSurrounded = strictAssertBKS != nullptr ? *strictAssertBKS : 0;
    target.m_shLFQMDepth = problem != nullptr ? problem->m_shLFQMDepth : -1;
    target.m_bSafeMode = problem != nullptr ? problem->m_bSafeMode : 0;
    std::wstring error;
    try {
        ApplyPredefinedWords(entry->second, position.m_board, target);
    } catch (const std::string& text) {
        error = L"Error occurred in ApplyPredefinedAdditionalHeuristics() : " + ToWide(text);
    } catch (...) {
        error = L"Error occurred in ApplyPredefinedAdditionalHeuristics()";
    }
    // What the words changed until an error stays.
    position.m_dwSpecialHeuristics = target.m_dwMask;
    for (uint8_t square : target.m_vWatchedSquares)
        position.AddMovedPieceSquare(square);
    if (state != nullptr)
        state->m_bKeepKingOnEdgeStrict = target.m_bStrictKeepKingOnTheEdge;
    if (strictAssertBKS != nullptr)
        *strictAssertBKS = target.m_bStrictAssertBlackKingSurrounded;
    if (problem != nullptr) {
        problem->m_shLFQMDepth = target.m_shLFQMDepth;
        problem->m_bSafeMode = target.m_bSafeMode;
    }
    if (!error.empty())
        SolvingUi().ShowMessage(error, SelectLanguageText(L"Informacja", L"Information", L"Інформація"),
                                TMessageIcon::Information);
}
