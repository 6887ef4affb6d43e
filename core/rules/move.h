// Moves and small square sets: the value types in which moves and squares travel through the engine.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

// Piece kinds (low five bits of a piece code) and colour bits.
constexpr uint8_t KIND_KING = 1;
constexpr uint8_t KIND_PAWN = 2;
constexpr uint8_t KIND_BISHOP = 4;
constexpr uint8_t KIND_ROOK = 8;
constexpr uint8_t KIND_QUEEN = 12;
constexpr uint8_t KIND_KNIGHT = 16;
constexpr uint8_t KIND_MASK = 0x1F;
constexpr uint8_t WHITE = 0x40;
constexpr uint8_t BLACK = 0x80;

// Material value of a piece code by its kind: king 10, pawn 1, bishop 3, rook 5, queen 9, knight 3, else 0.
inline constexpr uint8_t MaterialValues[32] = {0, 10, 1, 0, 3, 0, 0, 0, 5, 0, 0, 0, 9, 0, 0, 0,
                                               3, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr int MaterialValue(uint8_t code) { return MaterialValues[code & KIND_MASK]; }
// Ordinal of a piece code's kind: pawn 1, bishop 2, knight 2, rook 3, queen 4, king 5; 0 for anything else.
constexpr int PieceOrdinal(uint8_t code)
{
    switch (code & KIND_MASK) {
    case KIND_PAWN: return 1;
    case KIND_BISHOP:
    case KIND_KNIGHT: return 2;
    case KIND_ROOK: return 3;
    case KIND_QUEEN: return 4;
    case KIND_KING: return 5;
    default: return 0;
    }
}

// Piece codes: colour bit | kind.
constexpr uint8_t EMPTY = 0;
constexpr uint8_t WK = WHITE | KIND_KING;     // 'A'
constexpr uint8_t WP = WHITE | KIND_PAWN;     // 'B'
constexpr uint8_t WB = WHITE | KIND_BISHOP;   // 'D'
constexpr uint8_t WR = WHITE | KIND_ROOK;     // 'H'
constexpr uint8_t WQ = WHITE | KIND_QUEEN;    // 'L'
constexpr uint8_t WN = WHITE | KIND_KNIGHT;   // 'P'
constexpr uint8_t BK = BLACK | KIND_KING;     // 129
constexpr uint8_t BP = BLACK | KIND_PAWN;     // 130
constexpr uint8_t BB = BLACK | KIND_BISHOP;   // 132
constexpr uint8_t BR = BLACK | KIND_ROOK;     // 136
constexpr uint8_t BQ = BLACK | KIND_QUEEN;    // 140
constexpr uint8_t BN = BLACK | KIND_KNIGHT;   // 144

// Mark bits of the third byte of a move (above the promotion kind).
constexpr uint8_t MOVE_MARK_CUT_TEST = 0x20;    // set by the heuristic cut test on a Black reply
constexpr uint8_t MOVE_MARK_NODE_FILTER = 0x80; // set by the node filter on some White candidates

constexpr uint8_t Square(int file, int rank) { return static_cast<uint8_t>(file + 8 * rank); }
constexpr int FileOf(uint8_t square) { return square & 7; }
constexpr int RankOf(uint8_t square) { return square >> 3; }
constexpr bool IsOnBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }
// The colour of a square (0 for a1's colour, 1 for the other): the parity of file + rank.
constexpr int SquareColour(int square) { return (square + square / 8) & 1; }

// Four bytes: from, to, promotion kind with marks, signed extra byte (score in move arrays,
// en-passant flag in a position's last move).
struct TMove {
    uint8_t from;
    uint8_t to;
    uint8_t kind;
    int8_t extra;

    constexpr uint8_t PromotionKind() const { return kind & KIND_MASK; }
};
static_assert(sizeof(TMove) == 4);

inline constexpr TMove MakeMove(uint8_t from, uint8_t to, uint8_t kind = 0) { return TMove{from, to, kind, 0}; }

// From, to and promotion kind agree; marks and the extra byte are not compared.
inline constexpr bool IsSameMove(const TMove& a, const TMove& b)
{
    return a.from == b.from && a.to == b.to && ((a.kind ^ b.kind) & KIND_MASK) == 0;
}

inline uint32_t MoveToWord(const TMove& m)
{
    uint32_t w;
    std::memcpy(&w, &m, 4);
    return w;
}

inline TMove WordToMove(uint32_t w)
{
    TMove m;
    std::memcpy(&m, &w, 4);
    return m;
}

// Growable move list with a "unique" flag: when set, adding a move already present does nothing.
class TMoveList {
public:
    TMoveList() = default;

    static void Assign(TMoveList& destination, const TMoveList& source)
    {
        destination.m_bUnique = source.m_bUnique;
        if (&destination != &source)
            destination.m_moves = source.m_moves;
    }

    void Add(const TMove& move)
    {
        if (m_bUnique) {
            for (const TMove& m : m_moves)
                if (IsSameMove(m, move))
                    return;
        }
        m_moves.push_back(move);
    }

    TMove* At(size_t index)
    {
        if (index >= m_moves.size())
            throw std::out_of_range("TMoveList::At");
        return &m_moves[index];
    }
    const TMove* At(size_t index) const
    {
        if (index >= m_moves.size())
            throw std::out_of_range("TMoveList::At");
        return &m_moves[index];
    }
    TMove* Item(size_t index) { return &m_moves[index]; }
    const TMove* Item(size_t index) const { return &m_moves[index]; }
    size_t Size() const { return m_moves.size(); }
    void Clear() { m_moves.clear(); }

    bool m_bUnique = false;

private:
    std::vector<TMove> m_moves;
};

// Fixed-capacity square set; the first m_byCount entries are the members in insertion order.
// Capacity is not checked: callers add at most Capacity distinct squares.
template <int Capacity>
struct TSquareListN {
    uint8_t m_bySquares[Capacity];
    uint8_t m_byCount;

    uint8_t* AddUnique(uint8_t square)
    {
        for (int i = 0; i < m_byCount; ++i)
            if (m_bySquares[i] == square)
                return &m_bySquares[i];
        m_bySquares[m_byCount] = square;
        return &m_bySquares[m_byCount++];
    }
    bool Contains(uint8_t square) const
    {
        for (int i = 0; i < m_byCount; ++i)
            if (m_bySquares[i] == square)
                return true;
        return false;
    }
    void Clear() { m_byCount = 0; }

    static void Union(TSquareListN& destination, const TSquareListN& source)
    {
        if (destination.m_byCount == 0) {
            destination.m_byCount = source.m_byCount;
            std::memcpy(destination.m_bySquares, source.m_bySquares, source.m_byCount);
            return;
        }
        for (int i = 0; i < source.m_byCount; ++i)
            destination.AddUnique(source.m_bySquares[i]);
    }
    static bool SameSet(const TSquareListN& a, const TSquareListN& b)
    {
        if (a.m_byCount != b.m_byCount)
            return false;
        for (int i = 0; i < a.m_byCount; ++i)
            if (!b.Contains(a.m_bySquares[i]))
                return false;
        return true;
    }
};

using TSquareList = TSquareListN<23>;
using TSquareList64 = TSquareListN<64>;
static_assert(sizeof(TSquareList) == 24);
static_assert(sizeof(TSquareList64) == 65);

// 64 empty square lists, one per square.
inline void MakeSquareListTable(std::vector<TSquareList>& out)
{
    TSquareList empty{};
    out.assign(64, empty);
}
