// The index of a fixed-piece type (global_register.h explains the digits).
#include <algorithm>
#include <string>
#include <vector>

#include "precalc/fixed_piece_type.h"
#include "precalc/global_register.h"
#include "precalc/position_type.h"

namespace {

bool IsSquareText(const std::string& text, size_t at)
{
    return at + 1 < text.size() && text[at] >= 'a' && text[at] <= 'h' && text[at + 1] >= '1' && text[at + 1] <= '8';
}

uint8_t SquareOfText(const std::string& text, size_t at)
{
    return Square(text[at] - 'a', text[at + 1] - '1');
}

} // namespace

bool TGlobalRegister::InitFixedPieceText()
{
    const std::string& text = m_sTypeText;
    const size_t plus = text.find('+');
    if (plus == std::string::npos)
        return false;
    m_byFreeCount = 0;
    m_fixed.Clear();
    std::fill(m_byFixedCode, m_byFixedCode + 64, 0);
    // The fixed groups: "+", a letter, its squares.
    for (size_t i = plus; i < text.size();) {
        if (text[i] != '+' || i + 1 >= text.size())
            return false;
        const uint8_t code = PieceCodeOfTypeLetter(text[i + 1]) != 0 ? PieceCodeOfTypeLetter(text[i + 1])
                             : text[i + 1] == 'K' ? WK : text[i + 1] == 'k' ? BK : 0;
        if (code == 0 || !IsSquareText(text, i + 2))
            return false;
        for (i += 2; IsSquareText(text, i); i += 2) {
            const uint8_t s = SquareOfText(text, i);
            if (m_byFixedCode[s] != 0)
                return false;
            m_byFixedCode[s] = code;
            m_fixed.AddUnique(s);
        }
    }
    uint8_t freeSquares = 0;
    for (uint8_t s = 0; s < 64; ++s)
        if (m_byFixedCode[s] == 0)
            m_byFreeSquares[freeSquares++] = s;
    // The free letters, a Black pawn with "(", its origin and ")".
    for (size_t i = 0; i < plus; ++i) {
        const char letter = text[i];
        const uint8_t code = letter == 'K' ? WK : letter == 'k' ? BK : PieceCodeOfTypeLetter(letter);
        if (code == 0 || m_byFreeCount == 8)
            return false;
        uint8_t origin = 255, radix = freeSquares;
        if (i + 1 < plus && text[i + 1] == '(') {
            if (code != BP || !IsSquareText(text, i + 2) || i + 4 >= plus || text[i + 4] != ')')
                return false;
            origin = SquareOfText(text, i + 2);
            radix = 1;
            for (int s = origin - 8; s > 0 && m_byFixedCode[s] == 0; s -= 8)
                ++radix;
            i += 4;
        }
        m_byFreeCode[m_byFreeCount] = code;
        m_byFreeOrigin[m_byFreeCount] = origin;
        m_byFreeRadix[m_byFreeCount] = radix;
        ++m_byFreeCount;
    }
    m_bFixedPiece = 1;
    m_bHasPawns = 1;
    return true;
}

uint64_t TGlobalRegister::FixedPieceIndexCount() const
{
    uint64_t count = 1;
    for (int i = 0; i < m_byFreeCount; ++i)
        count *= m_byFreeRadix[i];
    return count;
}

uint8_t TGlobalRegister::FindTypePieceSquare(const TChessboard& position, int letter) const
{
    const uint8_t code = m_byFreeCode[letter];
    // A further letter of a run of equal letters continues after the square of the one before.
    int before = letter - 1;
    while (before >= 0 && m_byFreeCode[before] == BP && m_byFreeOrigin[before] != 255 && code != BP)
        --before;
    const bool run = before >= 0 && m_byFreeCode[before] == code;
    const uint8_t after = run ? FindTypePieceSquare(position, before) : 255;
    if (run && after == 255)
        return 255;
    if (code == BP) {
        // Files a to h, each from rank 7 down to rank 2.
        int f = run ? FileOf(after) : 0, r = run ? RankOf(after) - 1 : 6;
        for (; f < 8; ++f, r = 6)
            for (; r >= 1; --r) {
                const uint8_t s = Square(f, r);
                if (position.m_board[s] == BP && m_byFixedCode[s] == 0)
                    return s;
            }
        return 255;
    }
    for (int s = run ? after + 1 : 0; s < 64; ++s)
        if (position.m_board[s] == code && m_byFixedCode[s] == 0)
            return static_cast<uint8_t>(s);
    return 255;
}

uint64_t TGlobalRegister::FixedPiecePositionToIndex(const TChessboard& position) const
{
    uint64_t p = 0;
    for (int i = 0; i < m_byFreeCount; ++i) {
        const uint8_t s = FindTypePieceSquare(position, i);
        if (s == 255)
            return UINT64_MAX; // not of this type: an index that no file has
        uint64_t digit;
        if (m_byFreeOrigin[i] != 255) {
            digit = static_cast<uint64_t>(m_byFreeOrigin[i] - s) / 8;
            if (s > m_byFreeOrigin[i] || FileOf(s) != FileOf(m_byFreeOrigin[i]) || digit >= m_byFreeRadix[i])
                return UINT64_MAX;
        } else {
            digit = static_cast<uint64_t>(std::lower_bound(m_byFreeSquares, m_byFreeSquares + m_byFreeRadix[i], s) -
                                          m_byFreeSquares);
        }
        p = p * m_byFreeRadix[i] + digit;
    }
    return p;
}

bool TGlobalRegister::PlaceFixedPieces(TChessboard& out, TSquareList64& used) const
{
    for (int i = 0; i < m_fixed.m_byCount; ++i) {
        const uint8_t s = m_fixed.m_bySquares[i];
        if (used.Contains(s))
            return false;
        used.AddUnique(s);
        out.m_board[s] = m_byFixedCode[s];
    }
    return true;
}

bool TGlobalRegister::FixedPieceIndexToPosition(uint64_t index, TChessboard& out) const
{
    std::fill(out.m_board, out.m_board + 64, EMPTY);
    TSquareList64 used{};
    uint64_t rest = index;
    for (int i = m_byFreeCount - 1; i >= 0; --i) {
        const uint8_t radix = m_byFreeRadix[i];
        const uint8_t s = m_byFreeOrigin[i] != 255 ? static_cast<uint8_t>(m_byFreeOrigin[i] - 8 * (rest % radix))
                                                   : m_byFreeSquares[rest % radix];
        rest /= radix;
        if (used.Contains(s))
            return false;
        used.AddUnique(s);
        out.m_board[s] = m_byFreeCode[i];
    }
    if (rest != 0 || !PlaceFixedPieces(out, used))
        return false;
    for (uint8_t s = 0; s < 64; ++s) {
        if (out.m_board[s] == WK) {
            out.m_byWhiteKingFile = static_cast<int8_t>(FileOf(s));
            out.m_byWhiteKingRank = static_cast<int8_t>(RankOf(s));
        } else if (out.m_board[s] == BK) {
            out.m_byBlackKingFile = static_cast<int8_t>(FileOf(s));
            out.m_byBlackKingRank = static_cast<int8_t>(RankOf(s));
        }
    }
    return true;
}

bool TGlobalRegister::FirstPlacement(TChessboard& out) const
{
    const uint64_t count = GetIndexCount();
    for (uint64_t d = 0; d < count; ++d)
        if (IndexToPosition(d, out))
            return true;
    return false;
}

std::string TGlobalRegister::CanonicalFixedPieceText() const
{
    TChessboard board(false);
    if (!m_bFixedPiece || !FirstPlacement(board))
        return std::string();
    const size_t plus = m_sTypeText.find('+');
    const bool withoutOrigins = m_sTypeText.find('p') < plus && m_sTypeText.find('(') > plus;
    return GetFixedPieceTypeText(board, m_fixed, withoutOrigins);
}
