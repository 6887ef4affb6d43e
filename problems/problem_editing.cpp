#include "problems/problem_editing.h"

#include <cstring>
#include <vector>

#include "core/problem/settings.h"
#include "problems/board_definition.h"
#include "problems/tags_variants.h"
#include "register/chessboard_register.h"

namespace {

// Refreshes the derived fields after the board bytes were rewritten; an illegal board is kept as it is.
void RevalidateRoot(TChessProblem& problem)
{
    try {
        problem.m_pRoot->ValidatePosition(true);
    } catch (...) {
    }
    try {
        GetSolvedProblemsRegister(problem).SetPosition(problem.m_pRoot->m_board, nullptr);
    } catch (...) {
    }
}

uint8_t SwapColour(uint8_t code)
{
    if (code == EMPTY)
        return EMPTY;
    return static_cast<uint8_t>((code & KIND_MASK) | ((code & WHITE) ? BLACK : WHITE));
}

// The positions from the first move after the root to the position (ply index 0 first).
std::vector<const TChessboard*> LineToPosition(const TChessboard& position)
{
    std::vector<const TChessboard*> line;
    for (const TChessboard* p = &position; p != nullptr && p->m_pParent != nullptr; p = p->m_pParent)
        line.push_back(p);
    return std::vector<const TChessboard*>(line.rbegin(), line.rend());
}

uint16_t MatchVariant(const TVariant& variant, const std::vector<const TChessboard*>& line, const TMoveList& moves)
{
    size_t i = 0;
    for (; i < line.size(); ++i)
        if (i >= variant.m_moves.size() || !IsSameMove(variant.m_moves[i].m_move, line[i]->m_lastMove))
            return static_cast<uint16_t>(i);
    for (size_t k = moves.Size(); k > 0 && i < variant.m_moves.size(); --k, ++i)
        if (!IsSameMove(variant.m_moves[i].m_move, *moves.Item(k - 1)))
            break;
    return static_cast<uint16_t>(i);
}

bool IsAllDigits(const std::wstring& text)
{
    if (text.empty())
        return false;
    for (const wchar_t c : text)
        if (c < L'0' || c > L'9')
            return false;
    return true;
}

std::wstring RotatedDescription(const std::wstring& description)
{
    const std::wstring prefix = L"Rotated ";
    if (description.compare(0, prefix.size(), prefix) == 0) {
        const size_t degree = description.find(L'°', prefix.size());
        long angle = -1;
        if (degree != std::wstring::npos) {
            const std::wstring number = description.substr(prefix.size(), degree - prefix.size());
            angle = IsAllDigits(number) && number.size() <= 6 ? std::stol(number) : 1;
        }
        if (angle >= 0 && angle % 90 == 0) {
            const size_t colon = description.find(L": ");
            if (colon == std::wstring::npos)
                return description;
            const std::wstring rest = description.substr(colon + 2);
            if (angle == 270)
                return rest;
            return prefix + std::to_wstring(angle + 90) + L"°: " + rest;
        }
    }
    return L"Rotated 90°: " + description;
}

} // namespace

void SwapColours(TChessProblem& problem)
{
    uint8_t* board = problem.m_pRoot->m_board;
    uint8_t flipped[64];
    for (int square = 0; square < 64; ++square)
        flipped[square ^ 56] = SwapColour(board[square]);
    std::memcpy(board, flipped, sizeof flipped);
    RevalidateRoot(problem);
    problem.m_wsDescription = L"B&Wh.swapped: " + problem.m_wsDescription;
}

void ShiftBoard(TChessProblem& problem, int n)
{
    if (n < -8 || n > 8 || n == 0)
        return;
    uint8_t* board = problem.m_pRoot->m_board;
    uint8_t shifted[64] = {};
    for (int square = 0; square < 64; ++square) {
        int file = FileOf(static_cast<uint8_t>(square)), rank = RankOf(static_cast<uint8_t>(square));
        if (n == 8)
            ++rank;
        else if (n == -8)
            --rank;
        else
            file += n;
        if (IsOnBoard(file, rank))
            shifted[Square(file, rank)] = board[square];
    }
    std::memcpy(board, shifted, sizeof shifted);
    RevalidateRoot(problem);
}

void RotateBoard(TChessProblem& problem)
{
    uint8_t* board = problem.m_pRoot->m_board;
    uint8_t rotated[64];
    for (int square = 0; square < 64; ++square) {
        const int file = FileOf(static_cast<uint8_t>(square)), rank = RankOf(static_cast<uint8_t>(square));
        rotated[Square(rank, 7 - file)] = board[square];
    }
    std::memcpy(board, rotated, sizeof rotated);
    RevalidateRoot(problem);
    problem.m_wsDescription = RotatedDescription(problem.m_wsDescription);
}

const TVariant* FindMainVariant(const TChessProblem& problem)
{
    const auto it = problem.m_mapVariants.find(MainVariantName(Language()));
    return it == problem.m_mapVariants.end() ? nullptr : &it->second;
}

uint16_t MatchMainVariant(const TChessProblem& problem, const TChessboard& position, const TMoveList& moves)
{
    const TVariant* main = FindMainVariant(problem);
    return main == nullptr ? 0 : MatchVariant(*main, LineToPosition(position), moves);
}

uint16_t FindBestMatchingVariant(const TChessProblem& problem, const TChessboard& position, const TMoveList& moves,
                                 const TVariant*& best)
{
    const std::vector<const TChessboard*> line = LineToPosition(position);
    uint16_t bestCount = 0;
    for (const auto& entry : problem.m_mapVariants) {
        const uint16_t count = MatchVariant(entry.second, line, moves);
        if (count > bestCount) {
            bestCount = count;
            best = &entry.second;
        }
    }
    return bestCount;
}

bool IsDisplayedAtMainVariantEnd(const TChessProblem& problem)
{
    const TVariant* main = FindMainVariant(problem);
    if (main == nullptr || problem.m_pDisplayed == nullptr || problem.m_pDisplayed == problem.m_pRoot)
        return false;
    const std::vector<const TChessboard*> line = LineToPosition(*problem.m_pDisplayed);
    if (line.size() != main->m_moves.size())
        return false;
    for (size_t i = 0; i < line.size(); ++i)
        if (!IsSameMove(line[i]->m_lastMove, main->m_moves[i].m_move))
            return false;
    return true;
}

void GetVariantContinuations(const TChessProblem& problem, const TChessboard& position, TVariantBranchMap& leaving,
                             TVariantBranchMap& reached, TVariantContinuationMap& next)
{
    const std::vector<const TChessboard*> line = LineToPosition(position);
    std::map<std::wstring, const TVariant*> following;
    for (const auto& entry : problem.m_mapVariants)
        following.emplace(entry.first, &entry.second);

    for (size_t b = 0; b < line.size() && !following.empty(); ++b) {
        const TMove& move = line[b]->m_lastMove;
        const TChessboard* before = line[b]->m_pParent;
        std::set<std::wstring> parting;
        for (const auto& [name, variant] : following)
            if (variant->m_moves.size() > b && !IsSameMove(variant->m_moves[b].m_move, move))
                parting.insert(name);
        if (parting.empty())
            continue;
        std::set<std::wstring>& reachedHere = reached[before];
        reachedHere.clear();
        for (const auto& entry : following)
            reachedHere.insert(entry.first);
        leaving[before].insert(parting.begin(), parting.end());
        for (const std::wstring& name : parting)
            following.erase(name);
    }

    next.clear();
    const size_t b = line.size();
    for (const auto& [name, variant] : following)
        if (variant->m_moves.size() > b)
            next[variant->m_moves[b].m_text].insert(name);
    if (next.size() < 2)
        next.clear();
}

std::wstring ProblemTextOfAnalysedPosition(const uint8_t* board, uint16_t halfMoves, uint16_t pliesLeft,
                                           const std::wstring& description)
{
    try {
        TChessProblem temporary;
        temporary.m_wsDescription = L"After " + std::to_wstring((halfMoves + 1) / 2) +
                                    (pliesLeft % 2 == 0 ? L"*" : L"") + L" move(s): " + description;
        const uint16_t plies = static_cast<uint16_t>(pliesLeft | 1);
        temporary.m_nStipulationPlies = plies;
        temporary.m_shSearchPlies = static_cast<int16_t>(plies);
        TChessboard& root = *temporary.m_pRoot;
        root.m_wPliesAtRoot = root.m_wPliesLeft = pliesLeft;
        std::memcpy(root.m_board, board, sizeof root.m_board);
        return ProblemToText(root);
    } catch (...) {
        return std::wstring();
    }
}

std::wstring FindSamePositionText(TProblemCollection& collection, uint32_t number)
{
    std::lock_guard<std::mutex> lock(collection.m_cs);
    const auto it = collection.m_mapProblems.find(number);
    if (it == collection.m_mapProblems.end())
        return std::wstring();
    const uint8_t* board = it->second->m_pRoot->m_board;
    for (const auto& [id, problem] : collection.m_mapProblems) {
        if (id == number || std::memcmp(problem->m_pRoot->m_board, board, 64) != 0)
            continue;
        return std::to_wstring(static_cast<int>(id)) + L". #" +
               std::to_wstring((problem->m_nStipulationPlies + 1) / 2) + L" " + problem->m_wsDescription;
    }
    return std::wstring();
}
