// Moves relative to one square: the legal White moves onto it, and whether a Black move gives up the only guard of
// a White pawn's promotion square.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

namespace {

// Listing order of the movers onto one square: knights, the queen, bishops, rooks, pawns (push, double push,
// then the captures from the left and the right, promotions queen, rook, bishop, knight), the king last.
int MoverRank(const TChessboard& p, const TMove& m)
{
    static constexpr int PROMOTION_RANK[] = {0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 3};
    switch (p.m_board[m.from] & KIND_MASK) {
    case KIND_KNIGHT: return 0;
    case KIND_QUEEN: return 100;
    case KIND_BISHOP: return 200;
    case KIND_ROOK: return 300;
    case KIND_PAWN: {
        const int step = m.to - m.from;
        const int source = step == 8 ? 0 : step == 16 ? 1 : step == 9 ? 2 : 3;
        const int kind = m.PromotionKind();
        return 400 + 10 * source +
               (kind < static_cast<int>(std::size(PROMOTION_RANK)) ? PROMOTION_RANK[kind] : 0);
    }
    default: return 500;
    }
}

} // namespace

uint8_t ListLegalWhiteMoversToSquare(const TChessboard& position, uint8_t square, TMove* out)
{
    TMove moves[MOVE_BUFFER];
    const int count = GenerateWhiteTrialMoves(position, moves);
    uint8_t n = 0;
    for (int i = 0; i < count; ++i) {
        const TMove& m = moves[i];
        const bool castling = (position.m_board[m.from] & KIND_MASK) == KIND_KING &&
                              std::abs(FileOf(m.to) - FileOf(m.from)) == 2;
        if (m.to == square && m.from != m.to && !castling)
            out[n++] = m;
    }
    n = FilterLegalWhiteMoves(position, out, n);
    std::stable_sort(out, out + n,
                     [&](const TMove& a, const TMove& b) { return MoverRank(position, a) < MoverRank(position, b); });
    return n;
}

bool DoesBlackMoveReleasePromotionSquare(const TChessboard& position, TMove move, uint8_t pawnSquare)
{
    if (pawnSquare >= 56)
        return false;
    const uint8_t q = static_cast<uint8_t>(pawnSquare + 8);
    const uint8_t f = move.from, g = move.to;
    if (g == q || f == position.BlackKingSquare() || f == q || position.m_board[q] != 0)
        return false;
    const int qf = FileOf(q), qr = RankOf(q);
    // The pawn leaves its square when it promotes: every test is made with it lifted.
    TChessboard lifted = position;
    lifted.m_board[pawnSquare] = 0;
    if (!lifted.DoesPieceAttackSquare(q, f))
        return false;
    uint8_t attackers[40];
    const uint8_t n = lifted.CollectLegalBlackAttackersXRay(qf, qr, attackers);
    for (int i = 0; i < n; ++i)
        if ((attackers[i] & 63) != f)
            return false;
    if (IsBlackKingNextTo(lifted, qf, qr) && !lifted.IsSquareAttackedByWhiteScan(qf, qr))
        return false;
    // From its new square the piece still guards the square unless something stands in between.
    const int gf = FileOf(g), gr = RankOf(g);
    const bool blocked = !IsPathEmpty(lifted.m_board, gf, gr, qf, qr, f);
    const bool straight = gf == qf || gr == qr, diagonal = AreDiagonal(gf, gr, qf, qr);
    switch (position.m_board[f] & KIND_MASK) {
    case KIND_KNIGHT: return true;
    case KIND_BISHOP: return diagonal ? blocked : true;
    case KIND_ROOK: return straight ? blocked : true;
    case KIND_QUEEN: return straight || diagonal ? blocked : true;
    default: return false;
    }
}
