// The FEN-letter and queen-check-square tables, computed at compile time.
#include "core/rules/start_tables.h"

#include "core/rules/move.h"

namespace {

constexpr std::array<uint8_t, 256> BuildFenLetterToPiece()
{
    std::array<uint8_t, 256> table{};
    const char letters[] = "KQRBNP";
    const uint8_t kinds[] = {KIND_KING, KIND_QUEEN, KIND_ROOK, KIND_BISHOP, KIND_KNIGHT, KIND_PAWN};
    for (int i = 0; i < 6; ++i) {
        table[static_cast<uint8_t>(letters[i])] = WHITE | kinds[i];
        table[static_cast<uint8_t>(letters[i] - 'A' + 'a')] = BLACK | kinds[i];
    }
    return table;
}

constexpr std::array<char, 256> BuildPieceToFenLetter()
{
    std::array<char, 256> table{};
    for (int code = 0; code < 256; ++code) {
        char letter = 'e';
        switch (code & 0x3F) {
        case KIND_KING: letter = 'k'; break;
        case KIND_PAWN: letter = 'p'; break;
        case KIND_BISHOP: letter = 'b'; break;
        case KIND_ROOK: letter = 'r'; break;
        case KIND_QUEEN: letter = 'q'; break;
        case KIND_KNIGHT: letter = 'n'; break;
        default: break;
        }
        table[code] = code >= 128 ? letter : static_cast<char>(letter - 'a' + 'A');
    }
    return table;
}

constexpr bool OnLineOf(int file, int rank, int targetFile, int targetRank)
{
    int df = file - targetFile, dr = rank - targetRank;
    if (df == 0 && dr == 0)
        return false;
    return df == 0 || dr == 0 || df == dr || df == -dr;
}

constexpr int Sign(int x) { return (x > 0) - (x < 0); }

// Writes the entry of (target, source) at out[offset] when out is non-null; returns its length in bytes.
constexpr int BuildEntry(int target, int source, uint8_t* out, int offset)
{
    const int tf = target & 7, tr = target >> 3, sf = source & 7, sr = source >> 3;
    const bool aligned = OnLineOf(sf, sr, tf, tr);
    const int towardFile = Sign(tf - sf), towardRank = Sign(tr - sr);
    int count = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (df == 0 && dr == 0)
                continue;
            if (aligned && ((df == towardFile && dr == towardRank) || (df == -towardFile && dr == -towardRank)))
                continue;
            bool first = true;
            for (int f = sf + df, r = sr + dr; f >= 0 && f < 8 && r >= 0 && r < 8; f += df, r += dr) {
                if (!OnLineOf(f, r, tf, tr))
                    continue;
                if (out != nullptr)
                    out[offset + 1 + count] = static_cast<uint8_t>(f + 8 * r + (first ? QUEEN_CHECK_FIRST_ON_RAY : 0));
                first = false;
                ++count;
            }
        }
    if (out != nullptr)
        out[offset] = static_cast<uint8_t>(count);
    return 1 + count;
}

constexpr bool IsNearOrSame(int a, int b)
{
    int df = (a & 7) - (b & 7), dr = (a >> 3) - (b >> 3);
    return df >= -1 && df <= 1 && dr >= -1 && dr <= 1;
}

constexpr size_t QueenCheckListSize()
{
    size_t size = 0;
    for (int target = 0; target < 64; ++target)
        for (int source = 0; source < 64; ++source)
            if (!IsNearOrSame(target, source))
                size += static_cast<size_t>(BuildEntry(target, source, nullptr, 0));
    return size;
}

static_assert(QueenCheckListSize() == QUEEN_CHECK_SQUARE_LIST_SIZE);

struct TQueenCheckTables {
    std::array<std::array<uint16_t, 64>, 64> m_index{};
    std::array<uint8_t, QUEEN_CHECK_SQUARE_LIST_SIZE> m_lists{};
};

constexpr TQueenCheckTables BuildQueenCheckTables()
{
    TQueenCheckTables tables{};
    int offset = 0;
    for (int target = 0; target < 64; ++target)
        for (int source = 0; source < 64; ++source) {
            if (IsNearOrSame(target, source)) {
                tables.m_index[target][source] = QUEEN_CHECK_NONE;
                continue;
            }
            bool aligned = OnLineOf(source & 7, source >> 3, target & 7, target >> 3);
            tables.m_index[target][source] = static_cast<uint16_t>(offset | (aligned ? QUEEN_CHECK_ALIGNED : 0));
            offset += BuildEntry(target, source, tables.m_lists.data(), offset);
        }
    return tables;
}

constexpr TQueenCheckTables QUEEN_CHECK_TABLES = BuildQueenCheckTables();

} // namespace

constexpr std::array<uint8_t, 256> FenLetterToPiece = BuildFenLetterToPiece();
constexpr std::array<char, 256> PieceToFenLetter = BuildPieceToFenLetter();
constexpr std::array<std::array<uint16_t, 64>, 64> QueenCheckSquareIndex = QUEEN_CHECK_TABLES.m_index;
constexpr std::array<uint8_t, QUEEN_CHECK_SQUARE_LIST_SIZE> QueenCheckSquareLists = QUEEN_CHECK_TABLES.m_lists;
