// Perft: the number of leaf nodes of the legal move tree to a given depth, a check of move generation and
// making moves against published counts.
#pragma once

#include <cstdint>
#include <string>

#include "core/rules/chessboard.h"

// Counts the leaves below the position (depth >= 1) with the position's own generators; a move that the
// make-move routines refuse is not legal. Moves are made on the position's search-context stack, so the
// position needs a context and at least depth plies left.
uint64_t Perft(TChessboard& position, int depth);

// A root position with its own search context, read from a FEN: the side-to-move field sets the parity of the
// plies left ("w" or absent: White). Castling and en passant follow the position, not the FEN's fields.
class TPerftRoot {
public:
    // Raises ChessException with the reader's message on a bad FEN or depth.
    TPerftRoot(const std::string& fen, int depth);
    ~TPerftRoot();
    TPerftRoot(const TPerftRoot&) = delete;
    TPerftRoot& operator=(const TPerftRoot&) = delete;

    TChessboard& Position() { return m_position; }
    // True when the FEN names an en-passant square or lacks a castling that the position allows.
    bool FenRightsDiffer() const { return m_bFenRightsDiffer; }

private:
    TChessboard m_position;
    bool m_bFenRightsDiffer = false;
};

constexpr int PERFT_MAX_DEPTH = 64;
