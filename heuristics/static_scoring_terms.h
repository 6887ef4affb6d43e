// The term groups of the static pass, shared by its term files (not for other callers).
#pragma once

#include <cstdint>

#include "heuristics/static_scoring.h"

namespace static_terms {
// Calls visit(file, rank, square) for each square next to (file, rank) on the board; stops early when visit returns
// true, and answers whether it did.
template <typename Visit>
bool AnyNeighbour(int file, int rank, Visit&& visit)
{
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = file + df, r = rank + dr;
            if ((df != 0 || dr != 0) && IsOnBoard(f, r) && visit(f, r, Square(f, r)))
                return true;
        }
    return false;
}
int Sign(int v);
int Chebyshev(uint8_t a, uint8_t b);
int Manhattan(uint8_t a, uint8_t b);
bool GivesCheck(const TChessboard& child);
// Queens, rooks, bishops and knights of a side (0 White, 1 Black).
int Officers(const TChessboard& position, int side);
// Black to move: Black can take the White piece on the square (the king next to it unopposed, a legal capture,
// en passant of a pawn that has just double-stepped; in check from elsewhere only the king).
bool CanBlackCaptureWhitePiece(const TChessboard& position, uint8_t square);
} // namespace static_terms

// The terms of the moving piece, the king's included (static_scoring_pieces.cpp).
void ApplyPieceTerms(TChessboard& node, TChessboard& child, const TNodeFilterState& state,
                     const TStaticNodeFeatures& features, TStaticCandidate& candidate);
// The common tail (static_scoring_tail.cpp): pawn and queen terms; the Black pawn counterplay (true: restart the
// pass); the king routes, a Black pawn left mobile, the Black-pawn endings and the no-move probe.
void ApplyPawnAndQueenTail(TChessboard& node, TChessboard& child, const TNodeFilterState& state,
                           const TStaticNodeFeatures& features, TStaticCandidate& candidate);
bool ApplyBlackPawnCounterplay(TChessboard& child, const TNodeFilterState& state, const TStaticNodeFeatures& features,
                               TStaticCandidate& candidate);
void ApplyRouteAndEndingTail(TChessboard& node, TChessboard& child, const TNodeFilterState& state,
                             const TStaticNodeFeatures& features, TStaticCandidate& candidate);
// The lone rook holding the file between two Black pawns on low ranks (Black-pawn endings).
void ApplyRookAgainstTwoPawns(const TChessboard& node, const TChessboard& child, const TStaticNodeFeatures& features,
                              TStaticCandidate& candidate);
