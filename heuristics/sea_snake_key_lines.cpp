// The line test of the sea-snake key piece: its open lines to the two kings.
#include <cstdlib>

#include "heuristics/sea_snake.h"
#include "search/search_support.h"

int8_t CountKeyPieceLines(const TChessboard& p, uint8_t square)
{
    if (IsBlackInCheck(p))
        return -1;
    const uint8_t kind = p.m_board[square] & KIND_MASK;
    const bool diagonal = kind == KIND_BISHOP || kind == KIND_QUEEN;
    const bool straight = kind == KIND_ROOK || kind == KIND_QUEEN;
    int8_t lines = 0;
    for (const uint8_t king : {p.WhiteKingSquare(), p.BlackKingSquare()}) {
        const int df = FileOf(king) - FileOf(square), dr = RankOf(king) - RankOf(square);
        if (king == square || !((diagonal && std::abs(df) == std::abs(dr)) || (straight && (df == 0 || dr == 0))))
            continue;
        const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
        bool open = true;
        for (int f = FileOf(square) + sf, r = RankOf(square) + sr; Square(f, r) != king && open; f += sf, r += sr)
            open = p.m_board[Square(f, r)] == EMPTY;
        lines = static_cast<int8_t>(lines + (open ? 1 : 0));
    }
    return lines;
}
