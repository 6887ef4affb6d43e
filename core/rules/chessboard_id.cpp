#include "core/rules/chessboard_id.h"

#include <cstring>

#include "core/rules/move.h"
#include "platform/string_utils.h"

namespace {

constexpr uint8_t IndexToPiece[12] = {WK, BK, WP, BP, WQ, BQ, WR, BR, WB, BB, WN, BN};

// Index of a piece code, or -1.
int PieceToIndex(uint8_t code)
{
    for (int i = 0; i < 12; ++i)
        if (IndexToPiece[i] == code)
            return i;
    return -1;
}

constexpr int MAX_BITS = 8 * 40;
constexpr size_t MAX_ALPHANUM6_LENGTH = 53; // 318 bits; 54 characters would exceed 320

char Alphanum6Char(int value)
{
    if (value < 10)
        return static_cast<char>('0' + value);
    if (value < 36)
        return static_cast<char>('a' + value - 10);
    if (value < 62)
        return static_cast<char>('A' + value - 36);
    return value == 62 ? '(' : ')';
}

// Value of a text character, or -1.
int Alphanum6Value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 36;
    if (c == '(')
        return 62;
    if (c == ')')
        return 63;
    return -1;
}

int ReadBit(const TChessboardId& id, int bit) { return (id.m_byBits[bit >> 3] >> (bit & 7)) & 1; }

} // namespace

void TChessboardId::Clear() { std::memset(this, 0, sizeof(*this)); }

void TChessboardId::AppendBit(int bit)
{
    if (m_shBitCount >= MAX_BITS)
        throw std::string("Exception in TChessboardId");
    if (bit)
        m_byBits[m_shBitCount >> 3] |= static_cast<uint8_t>(1u << (m_shBitCount & 7));
    else
        m_byBits[m_shBitCount >> 3] &= static_cast<uint8_t>(~(1u << (m_shBitCount & 7)));
    ++m_shBitCount;
}

void TChessboardId::FromBoard(const uint8_t* board)
{
    Clear();
    for (int square = 0; square < 64; ++square) {
        const uint8_t code = board[square];
        if (code == EMPTY) {
            AppendBit(0);
            continue;
        }
        const int index = PieceToIndex(code);
        if (index < 0)
            throw std::string("Unknown figure code");
        AppendBit(1);
        for (int b = 0; b < 4; ++b)
            AppendBit((index >> b) & 1);
    }
}

uint8_t* TChessboardId::ToBoard(uint8_t* board) const
{
    const int bitCount = m_shBitCount < 0 ? 0 : (m_shBitCount > MAX_BITS ? MAX_BITS : m_shBitCount);
    int bit = 0;
    for (int square = 0; square < 64; ++square) {
        if (bit >= bitCount)
            throw std::string("Wrong chessboard id");
        if (ReadBit(*this, bit) == 0) {
            board[square] = EMPTY;
            ++bit;
            continue;
        }
        if (bit + 5 > bitCount)
            throw std::string("Wrong chessboard id");
        int index = 0;
        for (int b = 0; b < 4; ++b)
            index |= ReadBit(*this, bit + 1 + b) << b;
        if (index >= 12)
            throw std::string("Unknown figure short code");
        board[square] = IndexToPiece[index];
        bit += 5;
    }
    return board;
}

bool TChessboardId::FromAlphanum6(const std::string& text)
{
    Clear();
    if (text.size() > MAX_ALPHANUM6_LENGTH)
        return false;
    try {
        for (char c : text) {
            const int value = Alphanum6Value(c);
            if (value < 0)
                return false;
            for (int b = 0; b < 6; ++b)
                AppendBit((value >> b) & 1);
        }
    } catch (const std::string&) {
        return false;
    }
    return true;
}

std::string ToAlphanum6(const TChessboardId& id)
{
    const int bitCount = id.m_shBitCount < 0 ? 0 : (id.m_shBitCount > MAX_BITS ? MAX_BITS : id.m_shBitCount);
    std::string text;
    text.reserve((bitCount + 5) / 6);
    for (int group = 0; group < bitCount; group += 6) {
        int value = 0;
        // Bits of the last group beyond the count are taken as stored (0 in an id built from a board).
        for (int b = 0; b < 6 && group + b < MAX_BITS; ++b)
            value |= ReadBit(id, group + b) << b;
        if (value > 63)
            throw std::string("Error in ToAlphanum6");
        text += Alphanum6Char(value);
    }
    return text;
}

std::string GetLiChessCacheFileName(const TChessboardId& id)
{
    const std::string text = ToAlphanum6(id);
    return "./SavedTmpSyzygyData/" + text + "." + EncodeLetterCase(text) + ".lichess";
}
