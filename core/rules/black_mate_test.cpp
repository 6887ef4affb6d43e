// Black's mate test: whether Black, in check, has any legal answer, found without making a move; and whether
// the White king has a flight square.
#include <cstdlib>

#include "core/rules/board_masks.h"
#include "core/rules/chessboard.h"

namespace {

// Neighbours of a king: rank below (same file, left, right), rank above (same file, left, right), left, right.
constexpr int StepFile[8] = {0, -1, 1, 0, -1, 1, -1, 1};
constexpr int StepRank[8] = {-1, -1, -1, 1, 1, 1, 0, 0};

constexpr int MaxCapturers = 18;

inline bool SharesLine(int f1, int r1, int f2, int r2)
{
    return f1 == f2 || r1 == r2 || std::abs(f1 - f2) == std::abs(r1 - r2);
}

} // namespace

bool TChessboard::HasBlackLegalEvasion()
{
    const uint8_t c = static_cast<uint8_t>(m_chBlackKingChecker);
    if (c == NO_CHECK)
        return true; // not in check: never mate
    const int kf = m_byBlackKingFile, kr = m_byBlackKingRank;
    const uint8_t kingSquare = Square(kf, kr);
    const bool doubleCheck = c >= 64;

    // King steps; the king is lifted when a line piece could attack through its square.
    const bool lift = doubleCheck || (m_board[c] & (KIND_BISHOP | KIND_ROOK)) != 0;
    TBoardMasks masks(m_board);
    if (lift)
        masks.Lift(kingSquare);
    const int whiteKing = m_byWhiteKingFile >= 0 ? Square(m_byWhiteKingFile, m_byWhiteKingRank) : 64;
    bool legal = false;
    for (uint64_t flights = SquareMasks.m_qwKing[kingSquare] & ~masks.m_qwBlack; flights != 0; flights &= flights - 1)
        if (!masks.IsAttackedByWhite(LowestSquare(flights), whiteKing)) {
            legal = true;
            break;
        }
    if (legal || doubleCheck)
        return legal;

    // Captures of the checker by a piece other than the king.
    const int cf = FileOf(c), cr = RankOf(c);
    uint8_t pairs[2 * MaxCapturers];
    uint64_t found = 0;
    CollectBlackCapturersForEvasion(cf, cr, pairs, found);
    for (uint64_t i = 0; i < found && i < MaxCapturers; ++i)
        if (PassesBlackPinRule(pairs[2 * i], pairs[2 * i + 1], cf, cr))
            return true;

    // Interpositions between a line checker at a distance and the king.
    const int df = cf - kf, dr = cr - kr;
    if (std::abs(df) == std::abs(dr) || (df == 0 && std::abs(dr) > 1) || (dr == 0 && std::abs(df) > 1)) {
        const int sf = df > 0 ? 1 : (df < 0 ? -1 : 0);
        const int sr = dr > 0 ? 1 : (dr < 0 ? -1 : 0);
        uint8_t interposer[2];
        for (int f = kf + sf, r = kr + sr; f != cf || r != cr; f += sf, r += sr)
            if (FindBlackInterposer(static_cast<int8_t>(f), static_cast<int8_t>(r), interposer))
                return true;
    }

    // En passant of a checking pawn that has just made its double step.
    if (cr == 3 && m_board[c] == WP && m_lastMove.from == c - 16 && m_lastMove.to == c) {
        const bool kingOnEdge = (m_wStateFlags & SF_BLACK_KING_EDGE) == 0;
        for (int side = -1; side <= 1; side += 2) {
            const int pf = cf + side;
            if (pf < 0 || pf > 7 || m_board[Square(pf, 3)] != BP)
                continue;
            if (!SharesLine(pf, 3, kf, kr))
                return true;
            if ((pf == 0 || pf == 7) && (!kingOnEdge || kf != pf))
                return true;
            if (!IsPinnedToBlackKing(pf, 3))
                return true;
        }
    }
    return false;
}

bool TChessboard::HasWhiteKingFlightSquare()
{
    const int kf = m_byWhiteKingFile, kr = m_byWhiteKingRank;
    const uint8_t kingSquare = Square(kf, kr);
    m_board[kingSquare] = EMPTY;
    bool flight = false;
    for (int i = 0; i < 8 && !flight; ++i) {
        const int f = kf + StepFile[i], r = kr + StepRank[i];
        if (!IsOnBoard(f, r) || (m_board[Square(f, r)] & WHITE))
            continue;
        flight = !IsSquareAttackedByBlack(f, r);
    }
    m_board[kingSquare] = WK;
    return flight;
}
