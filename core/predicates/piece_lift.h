// A piece lifted off the board for the time of a test (board byte, counter and White piece lists); the whole
// record is put back byte for byte when the guard ends. Core-internal.
#pragma once

#include "core/predicates/predicate_support.h"

namespace predicates {

class TLiftedPiece {
public:
    TLiftedPiece(TChessboard& p, uint8_t square) : m_p(p), m_saved(p)
    {
        const uint8_t code = p.m_board[square];
        if ((code & KIND_MASK) != KIND_KING)
            LiftPieceCounters(p, code, square);
        p.m_board[square] = EMPTY;
    }
    ~TLiftedPiece() { m_p = m_saved; }
    TLiftedPiece(const TLiftedPiece&) = delete;
    TLiftedPiece& operator=(const TLiftedPiece&) = delete;

private:
    TChessboard& m_p;
    TChessboard m_saved;
};

} // namespace predicates
