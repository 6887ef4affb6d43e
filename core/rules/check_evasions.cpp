// Check evasions: the candidate answers to a check (king steps, captures of the checker, interpositions, en
// passant of a checking pawn), pseudo-legal; the make-move routines refuse the illegal ones.
#include <cstdlib>

#include "core/rules/chessboard.h"
#include "core/rules/move_output.h"

namespace {

using move_output::Put;
using move_output::PutPromotions;

inline TMove* PutMaybePromotions(TMove* out, int from, int to, bool promote)
{
    return promote ? PutPromotions(out, from, to) : Put(out, from, to);
}

// Attackers of a square other than the king: two pawns, eight knights, four diagonal and four straight sliders.
constexpr int MaxCapturers = 18;
constexpr int MaxInterposers = 17;

template <bool W>
uint8_t GenerateEvasions(const TChessboard& p, TMove* moves)
{
    const uint8_t own = W ? WHITE : BLACK;
    const uint8_t pawn = own | KIND_PAWN;
    const int kf = W ? p.m_byWhiteKingFile : p.m_byBlackKingFile;
    const int kr = W ? p.m_byWhiteKingRank : p.m_byBlackKingRank;
    const int lastRank = W ? 7 : 0;
    TMove* out = moves;
    out += W ? p.GenerateWhiteKingMoves(kf, kr, out) : p.GenerateBlackKingMoves(kf, kr, out);

    const uint8_t c = static_cast<uint8_t>(W ? p.m_chWhiteKingChecker : p.m_chBlackKingChecker);
    if (c >= 64) // double check (or no check at all): king steps only
        return static_cast<uint8_t>(out - moves);
    const int cf = FileOf(c), cr = RankOf(c);

    // Captures of the checker.
    uint8_t pairs[2 * MaxCapturers];
    for (uint8_t& b : pairs)
        b = 0xFF;
    uint64_t found = 0;
    if constexpr (W)
        p.CollectWhiteCapturersForEvasion(cf, cr, pairs, found);
    else
        p.CollectBlackCapturersForEvasion(cf, cr, pairs, found);
    for (uint64_t i = 0; i < found && i < MaxCapturers; ++i) {
        const int from = Square(pairs[2 * i], pairs[2 * i + 1]);
        out = PutMaybePromotions(out, from, c, p.m_board[from] == pawn && cr == lastRank);
    }

    // Interpositions between a line checker at a distance and the king, from the king's neighbour outward.
    const int df = cf - kf, dr = cr - kr;
    const bool diagonal = std::abs(df) == std::abs(dr);
    if (diagonal || (df == 0 && std::abs(dr) > 1) || (dr == 0 && std::abs(df) > 1)) {
        const int sf = df > 0 ? 1 : (df < 0 ? -1 : 0);
        const int sr = dr > 0 ? 1 : (dr < 0 ? -1 : 0);
        for (int f = kf + sf, r = kr + sr; f != cf || r != cr; f += sf, r += sr) {
            uint8_t between[2 * MaxInterposers];
            const uint8_t n = W ? p.CollectWhiteInterposersForEvasion(f, r, between)
                                : p.CollectBlackInterposersForEvasion(f, r, between);
            for (int i = 0; i < n; ++i) {
                const int from = Square(between[2 * i], between[2 * i + 1]);
                out = PutMaybePromotions(out, from, Square(f, r), p.m_board[from] == pawn && r == lastRank);
            }
        }
    }

    // En passant of a checking pawn that has just made its double step.
    const int epRank = W ? 4 : 3;
    const uint8_t enemyPawn = W ? BP : WP;
    const int doubleStepFrom = W ? c + 16 : c - 16;
    if (cr == epRank && p.m_board[c] == enemyPawn && p.m_lastMove.from == doubleStepFrom && p.m_lastMove.to == c) {
        const int behind = W ? c + 8 : c - 8;
        if (cf > 0 && p.m_board[c - 1] == pawn)
            out = Put(out, c - 1, behind);
        if (cf < 7 && p.m_board[c + 1] == pawn)
            out = Put(out, c + 1, behind);
    }
    return static_cast<uint8_t>(out - moves);
}

} // namespace

uint8_t TChessboard::GenerateWhiteEvasions(TMove* moves) const { return GenerateEvasions<true>(*this, moves); }
uint8_t TChessboard::GenerateBlackEvasions(TMove* moves) const { return GenerateEvasions<false>(*this, moves); }
