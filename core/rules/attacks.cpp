// Attack tests: whether White or Black attacks a square, the pin test of a White piece, and the single-piece test.
#include <cstdlib>

#include "core/rules/attacks_internal.h"
#include "core/rules/board_lines.h"
#include "core/rules/board_masks.h"
#include "core/rules/chessboard.h"
#include "core/rules/ray_tables.h"

using namespace board_lines;

namespace {

constexpr uint8_t KNIGHT_ROW_OF_SQUARE[64] = {
    19, 20, 8, 8, 8, 8, 23, 24, //
    17, 18, 4, 4, 4, 4, 21, 22, //
    5,  3,  0, 0, 0, 0, 2,  7,  //
    5,  3,  0, 0, 0, 0, 2,  7,  //
    5,  3,  0, 0, 0, 0, 2,  7,  //
    5,  3,  0, 0, 0, 0, 2,  7,  //
    11, 12, 1, 1, 1, 1, 15, 16, //
    9,  10, 6, 6, 6, 6, 13, 14,
};

constexpr TKnightJumps BuildKnightJumps()
{
    TKnightJumps table{};
    constexpr int offsets[8] = {-17, -15, -10, -6, 6, 10, 15, 17};
    for (int sq = 0; sq < 64; ++sq)
        table.m_byRow[sq] = KNIGHT_ROW_OF_SQUARE[sq];
    // Each row's jumps are those that stay on the board from any square of its class (all squares of a class
    // share the same on-board jumps), so a row is filled from the first square that maps to it.
    for (int row = 0; row < 25; ++row) {
        int sq = 0;
        while (KNIGHT_ROW_OF_SQUARE[sq] != row)
            ++sq;
        int n = 0;
        for (int off : offsets) {
            int to = sq + off;
            if (to < 0 || to > 63)
                continue;
            int df = FileOf(to) - FileOf(sq), dr = RankOf(to) - RankOf(sq);
            if (df * df + dr * dr != 5)
                continue;
            table.m_chOffsets[row][n++] = static_cast<int8_t>(off);
        }
        table.m_byCount[row] = static_cast<uint8_t>(n);
        for (int i = n; i < 8; ++i)
            table.m_chOffsets[row][i] = table.m_chOffsets[row][n - 1];
    }
    return table;
}

// A king field holding 0xFF (no king) never counts as adjacent.
inline bool IsKingNextTo(int8_t kingFile, int8_t kingRank, int file, int rank)
{
    return std::abs(static_cast<uint8_t>(kingFile) - file) <= 1 && std::abs(static_cast<uint8_t>(kingRank) - rank) <= 1;
}

// The knight and line part of an attack test from the board bytes: a knight of the colour (WHITE or BLACK) a jump
// away, or a line piece of the colour seeing square `s` along a free line, each kind looked for only where its flag
// says the side has one; the square `emptied` (or -1) counts as empty and holds no attacker. Kings and pawns are
// tested by the caller. Each square set is read off the four 16-byte rows only when the test needs it.
inline bool IsReachedByStepOrLinePiece(const uint8_t* board, int s, int emptied, uint8_t colour, bool knights,
                                       bool diagonals, bool straights)
{
    const __m128i v[4] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(board)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(board + 16)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(board + 32)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(board + 48))};
    const uint64_t keep = emptied >= 0 ? ~SquareBit(emptied) : ~uint64_t{0};
    // The squares whose byte, masked by `bits`, equals `value`.
    auto squares = [&v, keep](uint8_t bits, uint8_t value) {
        const __m128i m = _mm_set1_epi8(static_cast<char>(bits)), x = _mm_set1_epi8(static_cast<char>(value));
        auto row = [&](int i) {
            const __m128i hits = _mm_cmpeq_epi8(_mm_and_si128(v[i], m), x);
            return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(hits)));
        };
        return (row(0) | row(1) << 16 | row(2) << 32 | row(3) << 48) & keep;
    };
    if (knights && (SquareMasks.m_qwKnight[s] & squares(0xFF, static_cast<uint8_t>(colour | KIND_KNIGHT))) != 0)
        return true;
    uint64_t sliders = 0;
    if (diagonals)
        sliders |= SquareMasks.m_qwDiagonals[s] & squares(BLACK | WHITE | KIND_BISHOP, colour | KIND_BISHOP);
    if (straights)
        sliders |= SquareMasks.m_qwStraights[s] & squares(BLACK | WHITE | KIND_ROOK, colour | KIND_ROOK);
    if (sliders == 0)
        return false;
    const uint64_t occupied = ~squares(0xFF, EMPTY) & keep;
    return TBoardMasks::IsReachedBySlider(s, sliders, occupied);
}

// White's attack test; `emptied` is a square whose board byte counts as empty (-1 for none).
template <bool UseLists>
bool WhiteAttacks(const TChessboard& p, int f, int r, int emptied)
{
    const uint8_t* board = p.m_board;
    auto at = [&](int sq) -> uint8_t { return sq == emptied ? 0 : board[sq]; };
    const int s = f + 8 * r;
    if (IsKingNextTo(p.m_byWhiteKingFile, p.m_byWhiteKingRank, f, r))
        return true;
    if (r >= 2 && p.m_byPieceCount[PC_WHITE_PAWNS] != 0) {
        if (f > 0 && at(s - 9) == WP)
            return true;
        if (f < 7 && at(s - 7) == WP)
            return true;
    }
    if (!UseLists || p.m_bPieceSquaresValid != 1) {
        const uint8_t* count = p.m_byPieceCount;
        return IsReachedByStepOrLinePiece(board, s, emptied, WHITE, count[PC_WHITE_KNIGHTS] != 0,
                                          count[PC_WHITE_BISHOPS] + count[PC_WHITE_QUEENS] != 0,
                                          count[PC_WHITE_ROOKS] + count[PC_WHITE_QUEENS] != 0);
    }
    if (p.m_byPieceCount[PC_WHITE_KNIGHTS] != 0) {
        int row = KnightJumps.m_byRow[s];
        for (int i = 0; i < KnightJumps.m_byCount[row]; ++i)
            if (at(s + KnightJumps.m_chOffsets[row][i]) == WN)
                return true;
    }
    auto reaches = [&](uint8_t from, bool straight, bool diagonal) {
        const uint8_t relation = ray_tables::RayTables.m_byRelation[from][s];
        const bool lined = (straight && (relation & ray_tables::REL_STRAIGHT)) ||
                           (diagonal && (relation & ray_tables::REL_DIAGONAL));
        return lined && IsPathEmpty(board, FileOf(from), RankOf(from), f, r, emptied);
    };
    if (p.m_byPieceCount[PC_WHITE_QUEENS] != 0 && reaches(p.m_byWhiteQueenSquare, true, true))
        return true;
    int rooks = p.m_byPieceCount[PC_WHITE_ROOKS] < 2 ? p.m_byPieceCount[PC_WHITE_ROOKS] : 2;
    for (int i = 0; i < rooks; ++i)
        if (reaches(p.m_byWhiteRookSquares[i], true, false))
            return true;
    int bishops = p.m_byPieceCount[PC_WHITE_BISHOPS] < 2 ? p.m_byPieceCount[PC_WHITE_BISHOPS] : 2;
    for (int i = 0; i < bishops; ++i)
        if (reaches(p.m_byWhiteBishopSquares[i], false, true))
            return true;
    return false;
}

template <bool WithKing>
bool BlackAttacks(const TChessboard& p, int f, int r, int emptied)
{
    const uint8_t* board = p.m_board;
    auto at = [&](int sq) -> uint8_t { return sq == emptied ? 0 : board[sq]; };
    const int s = f + 8 * r;
    if (WithKing && IsKingNextTo(p.m_byBlackKingFile, p.m_byBlackKingRank, f, r))
        return true;
    if (r <= 5 && p.m_byPieceCount[PC_BLACK_PAWNS] != 0) {
        if (f > 0 && (at(s + 7) & 0x82) == 0x82)
            return true;
        if (f < 7 && (at(s + 9) & 0x82) == 0x82)
            return true;
    }
    const uint8_t* count = p.m_byPieceCount;
    return IsReachedByStepOrLinePiece(board, s, emptied, BLACK, count[PC_BLACK_KNIGHTS] != 0,
                                      count[PC_BLACK_BISHOPS] + count[PC_BLACK_QUEENS] != 0,
                                      count[PC_BLACK_ROOKS] + count[PC_BLACK_QUEENS] != 0);
}

} // namespace

constinit const TKnightJumps KnightJumps = BuildKnightJumps();

bool TChessboard::IsSquareAttackedByWhite(int file, int rank) const { return WhiteAttacks<true>(*this, file, rank, -1); }

bool TChessboard::IsSquareAttackedByWhiteScan(int file, int rank) const
{
    return WhiteAttacks<false>(*this, file, rank, -1);
}

bool TChessboard::IsAttackedByWhiteWithSquareEmptied(int file, int rank, uint8_t square) const
{
    return WhiteAttacks<false>(*this, file, rank, square);
}

bool TChessboard::IsSquareAttackedByBlack(int file, int rank) const { return BlackAttacks<true>(*this, file, rank, -1); }

bool TChessboard::IsSquareAttackedByBlackIgnoringKing(int file, int rank) const
{
    return BlackAttacks<false>(*this, file, rank, -1);
}

bool TChessboard::IsSquareAttackedByBlackIgnoringKingWithSquareEmptied(int file, int rank, uint8_t square) const
{
    return BlackAttacks<false>(*this, file, rank, square);
}

bool TChessboard::IsSquareAttackedByBlackWithout(int file, int rank, uint8_t liftSquare) const
{
    return BlackAttacks<true>(*this, file, rank, liftSquare);
}

// Attack test of the White king's surroundings with the Black king's own square treated as empty; the White
// lists are unaffected by the lifted Black piece, so the fast path stays valid.
bool IsSquareAttackedByWhiteWithBlackPieceLifted(const TChessboard& position, int file, int rank, uint8_t square)
{
    return WhiteAttacks<true>(position, file, rank, square);
}

bool TChessboard::IsWhitePiecePinned(int file, int rank) const
{
    const int kf = m_byWhiteKingFile, kr = m_byWhiteKingRank;
    if (!AreAligned(kf, kr, file, rank))
        return false;
    const uint8_t piece = m_board[file + 8 * rank];
    const bool diagonal = AreDiagonal(kf, kr, file, rank);
    if (diagonal ? (piece & KIND_BISHOP) != 0 : (piece & KIND_ROOK) != 0)
        return false;
    if (!IsPathEmpty(m_board, kf, kr, file, rank))
        return false;
    int beyond = FirstPieceOnRay(m_board, file, rank, Sign(file - kf), Sign(rank - kr));
    const uint8_t mask = diagonal ? 0x84 : 0x88;
    return beyond >= 0 && (m_board[beyond] & mask) == mask;
}

bool TChessboard::DoesPieceAttackSquare(uint8_t target, uint8_t pieceSquare) const
{
    const uint8_t code = m_board[pieceSquare];
    const int tf = FileOf(target), tr = RankOf(target), pf = FileOf(pieceSquare), pr = RankOf(pieceSquare);
    const int df = std::abs(tf - pf), dr = std::abs(tr - pr);
    switch (code & KIND_MASK) {
    case KIND_KING:
        return df <= 1 && dr <= 1;
    case KIND_PAWN:
        return df == 1 && tr - pr == ((code & WHITE) ? 1 : -1);
    case KIND_BISHOP:
        return AreDiagonal(tf, tr, pf, pr) && IsPathEmpty(m_board, pf, pr, tf, tr);
    case KIND_ROOK:
        return AreStraight(tf, tr, pf, pr) && IsPathEmpty(m_board, pf, pr, tf, tr);
    case KIND_QUEEN:
        return AreAligned(tf, tr, pf, pr) && IsPathEmpty(m_board, pf, pr, tf, tr);
    case KIND_KNIGHT:
        return df * dr == 2;
    default:
        return false;
    }
}
