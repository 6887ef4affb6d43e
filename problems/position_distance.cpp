#include "problems/position_distance.h"

#include <algorithm>
#include <array>

namespace {

using TRanks = std::array<std::array<uint8_t, 8>, 8>; // [0] is rank 8

constexpr const char* PieceLetters = "KPBRQNkpbrqn";
constexpr uint8_t PieceCodes[12] = {WK, WP, WB, WR, WQ, WN, BK, BP, BB, BR, BQ, BN};

uint8_t CodeOfLetter(char c)
{
    for (int i = 0; i < 12; ++i)
        if (PieceLetters[i] == c)
            return PieceCodes[i];
    return EMPTY;
}

char LetterOfCode(uint8_t code)
{
    for (int i = 0; i < 12; ++i)
        if (PieceCodes[i] == code)
            return PieceLetters[i];
    return '?';
}

int CodeIndex(uint8_t code)
{
    for (int i = 0; i < 12; ++i)
        if (PieceCodes[i] == code)
            return i;
    return -1;
}

TRanks DecodePlacement(const std::string& placement)
{
    TRanks ranks{};
    size_t index = 0;
    for (int r = 0; r < 8; ++r)
        index = DecodeFenRank(placement, index, ranks[static_cast<size_t>(r)].data());
    return ranks;
}

std::string EncodeRank(const std::array<uint8_t, 8>& codes)
{
    std::string text;
    int empty = 0;
    for (const uint8_t code : codes) {
        if (code == EMPTY) {
            ++empty;
            continue;
        }
        if (empty > 0)
            text += static_cast<char>('0' + empty);
        empty = 0;
        text += LetterOfCode(code);
    }
    if (empty > 0)
        text += static_cast<char>('0' + empty);
    return text;
}

std::string EncodePlacement(const TRanks& ranks)
{
    std::string text;
    for (size_t r = 0; r < 8; ++r) {
        if (r > 0)
            text += '/';
        text += EncodeRank(ranks[r]);
    }
    return text;
}

void AddLost(uint8_t& lost, unsigned count) { lost = static_cast<uint8_t>(std::min(255u, lost + count)); }

unsigned CountPieces(const std::array<uint8_t, 8>& codes)
{
    return static_cast<unsigned>(std::count_if(codes.begin(), codes.end(), [](uint8_t c) { return c != EMPTY; }));
}

std::string ShiftFiles(const std::string& placement, uint8_t& lost, int step)
{
    TRanks ranks = DecodePlacement(placement);
    for (auto& rank : ranks) {
        std::array<uint8_t, 8> shifted{};
        for (int f = 0; f < 8; ++f) {
            if (rank[static_cast<size_t>(f)] == EMPTY)
                continue;
            const int to = f + step;
            if (to < 0 || to > 7)
                AddLost(lost, 1);
            else
                shifted[static_cast<size_t>(to)] = rank[static_cast<size_t>(f)];
        }
        rank = shifted;
    }
    return EncodePlacement(ranks);
}

unsigned DirectDistance(const TRanks& own, const std::string& placement)
{
    const TRanks other = DecodePlacement(placement);
    unsigned count = 0;
    unsigned onlyOwn[12] = {}, onlyOther[12] = {};
    for (size_t r = 0; r < 8; ++r) {
        for (size_t f = 0; f < 8; ++f) {
            const uint8_t a = own[r][f], b = other[r][f];
            if (a == b)
                continue;
            ++count;
            if (a != EMPTY && b == EMPTY)
                ++onlyOwn[CodeIndex(a)];
            else if (a == EMPTY && b != EMPTY)
                ++onlyOther[CodeIndex(b)];
        }
    }
    for (int i = 0; i < 12; ++i)
        count -= std::min(onlyOwn[i], onlyOther[i]);
    return count;
}

} // namespace

size_t DecodeFenRank(const std::string& placement, size_t start, uint8_t codes[8])
{
    std::fill(codes, codes + 8, EMPTY);
    size_t file = 0;
    size_t i = start;
    for (; i < placement.size() && placement[i] != '/'; ++i) {
        const char c = placement[i];
        if (c >= '1' && c <= '8') {
            file += static_cast<size_t>(c - '0');
        } else {
            const uint8_t code = CodeOfLetter(c);
            if (code != EMPTY && file < 8)
                codes[file] = code;
            ++file;
        }
    }
    return i < placement.size() ? i + 1 : i;
}

std::string ShiftFenLeft(const std::string& placement, uint8_t& lost) { return ShiftFiles(placement, lost, -1); }
std::string ShiftFenRight(const std::string& placement, uint8_t& lost) { return ShiftFiles(placement, lost, 1); }

std::string ShiftFenUp(const std::string& placement, uint8_t& lost)
{
    if (placement.find('/') == std::string::npos)
        return std::string();
    TRanks ranks = DecodePlacement(placement);
    AddLost(lost, CountPieces(ranks[0]));
    std::rotate(ranks.begin(), ranks.begin() + 1, ranks.end());
    ranks[7].fill(EMPTY);
    return EncodePlacement(ranks);
}

std::string ShiftFenDown(const std::string& placement, uint8_t& lost)
{
    if (placement.find('/') == std::string::npos)
        return std::string();
    TRanks ranks = DecodePlacement(placement);
    AddLost(lost, CountPieces(ranks[7]));
    std::rotate(ranks.rbegin(), ranks.rbegin() + 1, ranks.rend());
    ranks[0].fill(EMPTY);
    return EncodePlacement(ranks);
}

std::string MirrorFen(const std::string& placement)
{
    TRanks ranks = DecodePlacement(placement);
    for (auto& rank : ranks)
        std::reverse(rank.begin(), rank.end());
    return EncodePlacement(ranks);
}

uint8_t DistanceToFEN(const TChessboard& position, const std::string& placement, bool transforms)
{
    const TRanks own = DecodePlacement(position.GetFEN(true));
    unsigned best = DirectDistance(own, placement);
    if (transforms) {
        best = std::min(best, DirectDistance(own, MirrorFen(placement)) + 1);
        using TShift = std::string (*)(const std::string&, uint8_t&);
        for (const TShift shift : {&ShiftFenLeft, &ShiftFenRight, &ShiftFenUp, &ShiftFenDown}) {
            uint8_t lost = 0;
            const std::string shifted = shift(placement, lost);
            if (!shifted.empty())
                best = std::min(best, lost + DirectDistance(own, shifted));
        }
        for (const TShift shift : {&ShiftFenLeft, &ShiftFenRight}) {
            uint8_t lost = 0;
            const std::string twice = shift(shift(placement, lost), lost);
            best = std::min(best, lost + DirectDistance(own, twice));
        }
    }
    return static_cast<uint8_t>(std::min(best, 255u));
}
