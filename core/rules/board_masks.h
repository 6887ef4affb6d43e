// Square sets of a position as 64-bit masks (bit n = square n, a1 = 0): built on the fly from the 64-byte board
// where one test asks many attack questions of the same position, and the constant geometry tables they are read
// against. Nothing here is stored in the position record.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "core/rules/move.h"

// Constant geometry of the board.
struct TSquareMasks {
    uint64_t m_qwKing[64];             // the king's neighbours of each square
    uint64_t m_qwKnight[64];           // the knight's jumps from each square
    uint64_t m_qwWhitePawnFrom[64];    // squares from which a White pawn attacks the square (ranks 3 to 8 only)
    uint64_t m_qwWhitePawnAttacks[64]; // squares a White pawn on the square attacks
    uint64_t m_qwBlackPawnFrom[64];    // squares from which a Black pawn attacks the square
    uint64_t m_qwDiagonals[64];        // both diagonals through the square, the square itself excluded
    uint64_t m_qwStraights[64];        // its rank and its file, the square itself excluded
    uint64_t m_qwBetween[64][64];      // squares strictly between two squares on one line; 0 when not on one line
    uint64_t m_qwRay[64][8];           // the squares beyond the square in each direction, up to the edge
    uint8_t m_byDirection[64][64];     // direction index (see SquareStep) from the first square towards the second
                                       // on a line, NO_DIRECTION otherwise
};
extern const TSquareMasks SquareMasks;

constexpr uint8_t NO_DIRECTION = 8;
// Directions 0-3 are diagonals, 4-7 straight lines; the square step of each.
constexpr int SquareStep[8] = {9, 7, -7, -9, -8, 8, -1, 1};
constexpr bool IsDiagonalDirection(uint8_t direction) { return direction < 4; }

constexpr uint64_t SquareBit(int square) { return uint64_t{1} << square; }
inline int LowestSquare(uint64_t set) { return __builtin_ctzll(set); }

// The occupancy and White's pieces by the way they attack, from one pass over the board bytes.
struct TBoardMasks {
    uint64_t m_qwOccupied;
    uint64_t m_qwBlack;
    uint64_t m_qwWhitePawns;
    uint64_t m_qwWhiteKnights;
    uint64_t m_qwWhiteDiagonal; // bishops and queens
    uint64_t m_qwWhiteStraight; // rooks and queens
    uint64_t m_qwWhite;
    uint64_t m_qwBlackPawns;
    uint64_t m_qwBlackKnights;
    uint64_t m_qwBlackDiagonal; // bishops and queens
    uint64_t m_qwBlackStraight; // rooks and queens

    TBoardMasks() = default;
    explicit TBoardMasks(const uint8_t* board)
    {
        // Piece codes are a colour bit (0x80 Black, 0x40 White) and one kind bit or two (pawn 0x02, bishop 0x04,
        // rook 0x08, queen both, knight 0x10, king 0x01). A byte shifted left brings one of its bits to the top,
        // where _mm_movemask_epi8 collects it; 16-bit shifts by less than 8 keep each byte's top bit its own.
        uint64_t empty = 0, black = 0, white = 0, pawn = 0, bishop = 0, rook = 0, knight = 0;
        const __m128i zero = _mm_setzero_si128();
        for (int i = 0; i < 4; ++i) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(board + 16 * i));
            const int shift = 16 * i;
            auto top = [shift](__m128i bytes) {
                return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(bytes))) << shift;
            };
            empty |= top(_mm_cmpeq_epi8(v, zero));
            black |= top(v);
            white |= top(_mm_add_epi8(v, v));
            pawn |= top(_mm_slli_epi16(v, 6));
            bishop |= top(_mm_slli_epi16(v, 5));
            rook |= top(_mm_slli_epi16(v, 4));
            knight |= top(_mm_slli_epi16(v, 3));
        }
        m_qwOccupied = ~empty;
        m_qwBlack = black;
        m_qwWhite = white;
        m_qwWhitePawns = white & pawn;
        m_qwWhiteKnights = white & knight;
        m_qwWhiteDiagonal = white & bishop;
        m_qwWhiteStraight = white & rook;
        m_qwBlackPawns = black & pawn;
        m_qwBlackKnights = black & knight;
        m_qwBlackDiagonal = black & bishop;
        m_qwBlackStraight = black & rook;
    }

    // The squares whose bytes differ between two boards.
    static uint64_t ChangedSquares(const uint8_t* board1, const uint8_t* board2)
    {
        uint64_t same = 0;
        for (int i = 0; i < 4; ++i) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(board1 + 16 * i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(board2 + 16 * i));
            same |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)))) << (16 * i);
        }
        return ~same;
    }

    // Sets the square's bits from the piece code now standing there (EMPTY clears them).
    void Refresh(int square, uint8_t code)
    {
        Lift(square);
        if (code == EMPTY)
            return;
        const uint64_t bit = SquareBit(square);
        m_qwOccupied |= bit;
        uint64_t* kinds[4];
        if (code & BLACK) {
            m_qwBlack |= bit;
            kinds[0] = &m_qwBlackPawns, kinds[1] = &m_qwBlackDiagonal, kinds[2] = &m_qwBlackStraight;
            kinds[3] = &m_qwBlackKnights;
        } else if (code & WHITE) {
            m_qwWhite |= bit;
            kinds[0] = &m_qwWhitePawns, kinds[1] = &m_qwWhiteDiagonal, kinds[2] = &m_qwWhiteStraight;
            kinds[3] = &m_qwWhiteKnights;
        } else {
            return;
        }
        if (code & KIND_PAWN)
            *kinds[0] |= bit;
        if (code & KIND_BISHOP)
            *kinds[1] |= bit;
        if (code & KIND_ROOK)
            *kinds[2] |= bit;
        if (code & KIND_KNIGHT)
            *kinds[3] |= bit;
    }

    // The masks of `board`, given those of `reference`, a board that differs from it in a few squares.
    void Update(const uint8_t* reference, const uint8_t* board)
    {
        for (uint64_t changed = ChangedSquares(reference, board); changed != 0; changed &= changed - 1)
            Refresh(LowestSquare(changed), board[LowestSquare(changed)]);
    }

    // Treats the square as empty (its piece, whatever it is, leaves every set).
    void Lift(int square)
    {
        const uint64_t keep = ~SquareBit(square);
        m_qwOccupied &= keep;
        m_qwBlack &= keep;
        m_qwWhitePawns &= keep;
        m_qwWhiteKnights &= keep;
        m_qwWhiteDiagonal &= keep;
        m_qwWhiteStraight &= keep;
        m_qwWhite &= keep;
        m_qwBlackPawns &= keep;
        m_qwBlackKnights &= keep;
        m_qwBlackDiagonal &= keep;
        m_qwBlackStraight &= keep;
    }

    // A White line piece of the set sees the square along a free line.
    static bool IsReachedBySlider(int square, uint64_t sliders, uint64_t occupied)
    {
        for (; sliders != 0; sliders &= sliders - 1)
            if ((SquareMasks.m_qwBetween[LowestSquare(sliders)][square] & occupied) == 0)
                return true;
        return false;
    }

    // The squares White's king (its own square included, as in the board routines; 64 or more for no king),
    // pawns and knights attack.
    uint64_t WhiteStepAttacks(int whiteKingSquare) const
    {
        const TSquareMasks& t = SquareMasks;
        constexpr uint64_t FILE_A = 0x0101010101010101ULL, FILE_H = FILE_A << 7, RANK_1 = 0xFF;
        // A pawn attacks only from the second rank up, like the table of the single-square test.
        const uint64_t pawns = m_qwWhitePawns & ~RANK_1;
        uint64_t attacked = ((pawns & ~FILE_A) << 7) | ((pawns & ~FILE_H) << 9);
        if (whiteKingSquare < 64)
            attacked |= t.m_qwKing[whiteKingSquare] | SquareBit(whiteKingSquare);
        for (uint64_t knights = m_qwWhiteKnights; knights != 0; knights &= knights - 1)
            attacked |= t.m_qwKnight[LowestSquare(knights)];
        return attacked;
    }

    // A White line piece sees the square (through what `occupied` leaves empty).
    bool IsReachedByWhiteSlider(int square, uint64_t occupied) const
    {
        const TSquareMasks& t = SquareMasks;
        return IsReachedBySlider(square, t.m_qwDiagonals[square] & m_qwWhiteDiagonal, occupied) ||
               IsReachedBySlider(square, t.m_qwStraights[square] & m_qwWhiteStraight, occupied);
    }

    // White attacks the square: the king (from its square, 64 or more for none), a pawn, a knight or a line piece
    // (seeing through what `occupied` leaves empty).
    bool IsAttackedByWhite(int square, int whiteKingSquare) const
    {
        return IsAttackedByWhite(square, whiteKingSquare, m_qwOccupied);
    }
    bool IsAttackedByWhite(int square, int whiteKingSquare, uint64_t occupied) const
    {
        const TSquareMasks& t = SquareMasks;
        // As in the board routines, the king counts for its own square too.
        if (whiteKingSquare < 64 &&
            ((t.m_qwKing[whiteKingSquare] | SquareBit(whiteKingSquare)) & SquareBit(square)) != 0)
            return true;
        if ((t.m_qwWhitePawnFrom[square] & m_qwWhitePawns) != 0 || (t.m_qwKnight[square] & m_qwWhiteKnights) != 0)
            return true;
        return IsReachedBySlider(square, t.m_qwDiagonals[square] & m_qwWhiteDiagonal, occupied) ||
               IsReachedBySlider(square, t.m_qwStraights[square] & m_qwWhiteStraight, occupied);
    }

    // The squares a line piece on `square` reaches in the directions first..last (0-3 diagonals, 4-7 straight
    // lines): each ray up to and including its first occupied square.
    static uint64_t LineReach(int square, uint64_t occupied, int first, int last)
    {
        uint64_t reach = 0;
        for (int d = first; d <= last; ++d) {
            const uint64_t ray = SquareMasks.m_qwRay[square][d];
            const uint64_t hit = ray & occupied;
            if (hit == 0) {
                reach |= ray;
                continue;
            }
            const int stop = SquareStep[d] > 0 ? LowestSquare(hit) : 63 - __builtin_clzll(hit);
            reach |= ray & ~SquareMasks.m_qwRay[stop][d];
        }
        return reach;
    }

    // The first occupied square from `square` (exclusive) in the direction, or -1 at the edge.
    int FirstOccupied(int square, uint8_t direction) const
    {
        const uint64_t hit = SquareMasks.m_qwRay[square][direction] & m_qwOccupied;
        if (hit == 0)
            return -1;
        return SquareStep[direction] > 0 ? LowestSquare(hit) : 63 - __builtin_clzll(hit);
    }
};

struct TChessboard;
// TChessboard::HasBlackLegalEvasion with the masks of the position given (they must match its board).
bool HasBlackLegalEvasionWithMasks(const TChessboard& position, const TBoardMasks& masks);
