// The position index of a register's type (global_register.h explains the numbering).
#include <algorithm>
#include <cstdlib>

#include "codec/combination_mapping.h"
#include "precalc/global_register.h"
#include "precalc/position_type.h"

namespace {

// The White king's squares of the pawnless numbering: file <= d, rank <= 4, rank not above file.
constexpr uint8_t TRIANGLE_SQUARES[10] = {0, 1, 2, 3, 9, 10, 11, 18, 19, 27};

constexpr int TriangleNumber(uint8_t square)
{
    for (int i = 0; i < 10; ++i)
        if (TRIANGLE_SQUARES[i] == square)
            return i;
    return -1;
}

bool AreKingsTooClose(uint8_t a, uint8_t b)
{
    return std::abs(FileOf(a) - FileOf(b)) < 2 && std::abs(RankOf(a) - RankOf(b)) < 2;
}

bool IsPawnLetter(char letter) { return letter == 'P' || letter == 'p'; }

// The square under the symmetry t of the pawnless numbering: bit 1 mirrors the files, bit 2 the ranks, bit 4 then
// swaps file and rank.
uint8_t Transform(uint8_t square, int t)
{
    int f = FileOf(square), r = RankOf(square);
    if (t & 1)
        f = 7 - f;
    if (t & 2)
        r = 7 - r;
    if (t & 4)
        std::swap(f, r);
    return Square(f, r);
}

} // namespace

void TGlobalRegister::InitFromText()
{
    if (InitFixedPieceText())
        return;
    const size_t letters = m_sTypeText.size();
    m_bHasPawns = TypeTextHasPawns(m_sTypeText) ? 1 : 0;
    m_bPromotionLetter = m_sTypeText.find_first_of("Xx") != std::string::npos ? 1 : 0;
    for (size_t i = 0; i < sizeof m_byPawnMarks; ++i)
        m_byPawnMarks[i] = i < letters && IsPawnLetter(m_sTypeText[i]) ? 1 : 0;
    m_mappings.clear();
    m_mappings.resize(letters);
    m_byGroupSize.assign(letters, 0);
    m_qwGroupCount.assign(letters, 0);
    ComputeStrides(m_qwStrides);
}

uint8_t TGlobalRegister::GetPawnFlags(uint8_t* out) const
{
    uint8_t ones = 0;
    for (size_t i = 0; i < m_sTypeText.size() && m_sTypeText[i] != '+'; ++i) {
        out[i] = IsPawnLetter(m_sTypeText[i]) ? 1 : 0;
        ones = static_cast<uint8_t>(ones + out[i]);
    }
    return ones;
}

bool TGlobalRegister::HasRepeatedPiece() const
{
    for (size_t i = 0; i < m_sTypeText.size(); ++i)
        if (m_sTypeText.find(m_sTypeText[i], i + 1) != std::string::npos)
            return true;
    return false;
}

uint64_t TGlobalRegister::LetterRadix(size_t letter) const { return IsPawnLetter(m_sTypeText[letter]) ? 48 : 64; }

uint64_t TGlobalRegister::GetIndexCount() const
{
    if (m_bFixedPiece)
        return FixedPieceIndexCount();
    const int n = GetPieceCount();
    uint64_t count = m_bHasPawns || m_bPromotionLetter ? 32 : 10;
    for (int i = 1; i < n; ++i)
        count *= 64;
    if (m_bHasPawns && m_b48SquarePawns)
        for (size_t i = 0; i < m_sTypeText.size(); ++i)
            if (IsPawnLetter(m_sTypeText[i]))
                count = count * 3 / 4;
    if (m_bPromotionLetter)
        count /= 8;
    if (m_bMappings)
        for (size_t i = 0; i < m_sTypeText.size(); ++i)
            if (m_mappings[i]) {
                uint64_t full = 1;
                for (int k = 0; k < m_byGroupSize[i]; ++k)
                    full *= LetterRadix(i);
                count = count / full * m_qwGroupCount[i];
            }
    return count;
}

void TGlobalRegister::ComputeStrides(uint64_t out[8]) const
{
    const int letters = static_cast<int>(m_sTypeText.size());
    if (m_bFixedPiece || letters == 0 || letters > MAX_POS_TYPE_PIECES)
        return;
    const int n = letters + 2;
    for (int i = 0; i < 8; ++i)
        out[i] = 1;
    const uint64_t kingRadix = m_bHasPawns ? 32 : 10;
    for (int i = 0; i <= n - 2; ++i)
        out[i] = kingRadix;
    for (int i = 0; i <= n - 3; ++i)
        out[i] *= 64;
    for (int k = n - 4; k >= 0;) {
        if (m_bMappings && m_sTypeText[k] == m_sTypeText[k + 1]) {
            int g = k;
            while (g > 0 && m_sTypeText[g - 1] == m_sTypeText[k])
                --g;
            if (m_mappings[g]) {
                for (int i = 0; i < g; ++i)
                    out[i] *= m_qwGroupCount[g];
                k = g - 2;
                continue;
            }
        }
        for (int i = 0; i <= k; ++i)
            out[i] *= LetterRadix(static_cast<size_t>(k + 1));
        --k;
    }
}

bool CreateCombinationMappings(TGlobalRegister& reg)
{
    const size_t letters = reg.m_sTypeText.size();
    reg.m_mappings.clear();
    reg.m_mappings.resize(letters);
    reg.m_byGroupSize.assign(letters, 0);
    reg.m_qwGroupCount.assign(letters, 0);
    reg.m_bMappings = 0;
    if (letters < 4)
        return false;
    bool made = false;
    for (size_t i = 0; i + 1 < letters;) {
        if (reg.m_sTypeText[i] != reg.m_sTypeText[i + 1]) {
            ++i;
            continue;
        }
        size_t k = 1;
        while (i + k < letters && reg.m_sTypeText[i + k] == reg.m_sTypeText[i])
            ++k;
        reg.m_mappings[i] = CreateCombinationMapping(IsPawnLetter(reg.m_sTypeText[i]), static_cast<uint32_t>(k));
        reg.m_byGroupSize[i] = static_cast<uint8_t>(k);
        reg.m_qwGroupCount[i] = reg.m_mappings[i]->GetCount();
        made = true;
        i += k;
    }
    reg.m_bMappings = made ? 1 : 0;
    reg.ComputeStrides(reg.m_qwStrides);
    return made;
}

uint64_t TGlobalRegister::PositionToIndex(const TChessboard& position) const
{
    if (m_bFixedPiece)
        return FixedPiecePositionToIndex(position);
    const size_t letters = m_sTypeText.size();
    uint8_t squares[MAX_POS_TYPE_PIECES];
    for (size_t i = 0; i < letters; ++i) {
        const uint8_t code = PieceCodeOfTypeLetter(m_sTypeText[i]);
        int s = i > 0 && m_sTypeText[i - 1] == m_sTypeText[i] ? squares[i - 1] + 1 : 0;
        while (s < 64 && position.m_board[s] != code)
            ++s;
        if (s == 64 || code == 0)
            return UINT64_MAX; // not of this type: an index that no file has
        squares[i] = static_cast<uint8_t>(s);
    }
    uint8_t w = position.WhiteKingSquare(), b = position.BlackKingSquare();
    if (w > 63 || b > 63)
        return UINT64_MAX;

    int t = 0;
    if (!m_bHasPawns) {
        const int f = FileOf(w), r = RankOf(w);
        if (f >= 4)
            t |= 1;
        if (r >= 4)
            t |= 2;
        if (std::min(r, 7 - r) > std::min(f, 7 - f))
            t |= 4;
    } else if (FileOf(w) >= 4) {
        t = 1;
    }
    if (t != 0) {
        w = Transform(w, t);
        b = Transform(b, t);
        for (size_t i = 0; i < letters; ++i)
            squares[i] = Transform(squares[i], t);
        if (m_bMappings)
            for (size_t i = 0; i < letters; ++i)
                if (m_mappings[i])
                    std::sort(squares + i, squares + i + m_byGroupSize[i]);
    }

    uint64_t p = 0;
    for (size_t i = 0; i < letters;) {
        if (m_bMappings && m_mappings[i]) {
            p = p * m_qwGroupCount[i] + m_mappings[i]->GetIndex(squares + i);
            i += m_byGroupSize[i];
            continue;
        }
        p = p * LetterRadix(i) + (IsPawnLetter(m_sTypeText[i]) ? squares[i] - 8u : squares[i]);
        ++i;
    }
    if (m_bHasPawns)
        return static_cast<uint64_t>(FileOf(w) + 4 * RankOf(w)) + 32 * (b + 64 * p);
    return static_cast<uint64_t>(TriangleNumber(w)) + 10 * (b + 64 * p);
}

bool TGlobalRegister::IndexToPosition(uint64_t index, TChessboard& out) const
{
    if (m_bFixedPiece)
        return FixedPieceIndexToPosition(index, out);
    std::fill(out.m_board, out.m_board + 64, EMPTY);
    uint8_t w, b;
    uint64_t rest;
    if (m_bHasPawns) {
        w = Square(static_cast<int>(index & 3), static_cast<int>((index >> 2) & 7));
        b = static_cast<uint8_t>((index >> 5) & 63);
        rest = index >> 11;
    } else {
        w = TRIANGLE_SQUARES[index % 10];
        b = static_cast<uint8_t>((index / 10) % 64);
        rest = index / 640;
    }
    if (AreKingsTooClose(w, b))
        return false;
    out.m_board[w] = WK;
    out.m_board[b] = BK;
    out.m_byWhiteKingFile = static_cast<int8_t>(FileOf(w));
    out.m_byWhiteKingRank = static_cast<int8_t>(RankOf(w));
    out.m_byBlackKingFile = static_cast<int8_t>(FileOf(b));
    out.m_byBlackKingRank = static_cast<int8_t>(RankOf(b));
    for (int i = static_cast<int>(m_sTypeText.size()) - 1; i >= 0;) {
        const char letter = m_sTypeText[i];
        const uint8_t code = PieceCodeOfTypeLetter(letter);
        const uint8_t offset = IsPawnLetter(letter) ? 8 : 0;
        int g = i;
        while (m_bMappings && g > 0 && m_sTypeText[g - 1] == letter)
            --g;
        if (m_bMappings && m_mappings[g] && g + m_byGroupSize[g] - 1 == i) {
            const uint8_t* set = m_mappings[g]->GetSet(rest % m_qwGroupCount[g]);
            rest /= m_qwGroupCount[g];
            for (int k = 0; k < m_byGroupSize[g]; ++k) {
                const uint8_t s = static_cast<uint8_t>(set[k] + offset);
                if (out.m_board[s] != EMPTY)
                    return false;
                out.m_board[s] = code;
            }
            i = g - 1;
            continue;
        }
        const uint64_t radix = LetterRadix(static_cast<size_t>(i));
        const uint8_t s = static_cast<uint8_t>(rest % radix + offset);
        rest /= radix;
        if (out.m_board[s] != EMPTY)
            return false;
        out.m_board[s] = code;
        --i;
    }
    return rest == 0;
}

bool TGlobalRegister::GeneratorIndexToPosition(uint64_t index, TChessboard& out) const
{
    return IndexToPosition(index, out) && out.RecountPosition(false);
}

bool NextCombination(int n, int k, uint8_t* a)
{
    int i = k - 1;
    while (a[i] >= i + n - k) {
        a[i] = 0;
        if (--i < 0) {
            std::fill(a, a + k, 0);
            return false;
        }
    }
    ++a[i];
    for (int j = i + 1; j < k; ++j)
        if (a[j] <= a[j - 1])
            a[j] = static_cast<uint8_t>(a[j - 1] + 1);
    return true;
}
