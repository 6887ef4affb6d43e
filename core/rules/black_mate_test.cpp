// Black's mate test: whether Black, in check, has any legal answer, found without making a move; and whether
// the White king has a flight square.
#include <cstdlib>

#include "core/rules/board_masks.h"
#include "core/rules/chessboard.h"

namespace {

// Neighbours of a king: rank below (same file, left, right), rank above (same file, left, right), left, right.
constexpr int StepFile[8] = {0, -1, 1, 0, -1, 1, -1, 1};
constexpr int StepRank[8] = {-1, -1, -1, 1, 1, 1, 0, 0};

inline bool SharesLine(int f1, int r1, int f2, int r2)
{
    return f1 == f2 || r1 == r2 || std::abs(f1 - f2) == std::abs(r1 - r2);
}

} // namespace

bool TChessboard::HasBlackLegalEvasion()
{
    if (static_cast<uint8_t>(m_chBlackKingChecker) == NO_CHECK)
        return true; // not in check: never mate
    return HasBlackLegalEvasionWithMasks(*this, TBoardMasks(m_board));
}

bool HasBlackLegalEvasionWithMasks(const TChessboard& p, const TBoardMasks& masks)
{
    const uint8_t c = static_cast<uint8_t>(p.m_chBlackKingChecker);
    if (c == NO_CHECK)
        return true; // not in check: never mate
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    const uint8_t kingSquare = Square(kf, kr);
    const bool doubleCheck = c >= 64;

    // King steps; the king is lifted when a line piece could attack through its square.
    const bool lift = doubleCheck || (p.m_board[c] & (KIND_BISHOP | KIND_ROOK)) != 0;
    const uint64_t flightOccupancy = lift ? masks.m_qwOccupied & ~SquareBit(kingSquare) : masks.m_qwOccupied;
    const int whiteKing = p.m_byWhiteKingFile >= 0 ? Square(p.m_byWhiteKingFile, p.m_byWhiteKingRank) : 64;
    uint64_t flights = SquareMasks.m_qwKing[kingSquare] & ~masks.m_qwBlack & ~masks.WhiteStepAttacks(whiteKing);
    for (; flights != 0; flights &= flights - 1)
        if (!masks.IsReachedByWhiteSlider(LowestSquare(flights), flightOccupancy))
            return true;
    if (doubleCheck)
        return false;

    // Captures of the checker by a piece other than the king: pawns, knights, and the first piece on each line.
    const uint8_t* count = p.m_byPieceCount;
    const bool knights = count[PC_BLACK_KNIGHTS] != 0;
    const bool diagonals = count[PC_BLACK_BISHOPS] + count[PC_BLACK_QUEENS] != 0;
    const bool straights = count[PC_BLACK_ROOKS] + count[PC_BLACK_QUEENS] != 0;
    const uint64_t occupied = masks.m_qwOccupied;
    auto lineReachers = [&](int square) {
        uint64_t found = 0;
        if (diagonals)
            found |= TBoardMasks::LineReach(square, occupied, 0, 3) & masks.m_qwBlackDiagonal;
        if (straights)
            found |= TBoardMasks::LineReach(square, occupied, 4, 7) & masks.m_qwBlackStraight;
        return found;
    };
    const int cf = FileOf(c), cr = RankOf(c);
    uint64_t capturers = (SquareMasks.m_qwBlackPawnFrom[c] & masks.m_qwBlackPawns) | lineReachers(c);
    if (knights)
        capturers |= SquareMasks.m_qwKnight[c] & masks.m_qwBlackKnights;
    for (; capturers != 0; capturers &= capturers - 1) {
        const uint8_t from = static_cast<uint8_t>(LowestSquare(capturers));
        if (p.PassesBlackPinRule(FileOf(from), RankOf(from), cf, cr))
            return true;
    }

    // Interpositions between a line checker at a distance and the king: a pawn's push or double step, a knight
    // that is not pinned, a line piece that passes the pin rule.
    for (uint64_t between = SquareMasks.m_qwBetween[kingSquare][c]; between != 0; between &= between - 1) {
        const int t = LowestSquare(between);
        const int tf = FileOf(static_cast<uint8_t>(t)), tr = RankOf(static_cast<uint8_t>(t));
        uint64_t movers = lineReachers(t);
        if (tr <= 5) {
            if (p.m_board[t + 8] == BP)
                movers |= SquareBit(t + 8);
            else if (tr == 4 && p.m_board[t + 8] == EMPTY && p.m_board[t + 16] == BP)
                movers |= SquareBit(t + 16);
        }
        for (; movers != 0; movers &= movers - 1) {
            const uint8_t from = static_cast<uint8_t>(LowestSquare(movers));
            if (p.PassesBlackPinRule(FileOf(from), RankOf(from), tf, tr))
                return true;
        }
        if (knights) {
            // A knight never moves along its pin line: only whether it is pinned at all matters.
            for (uint64_t jumpers = SquareMasks.m_qwKnight[t] & masks.m_qwBlackKnights; jumpers != 0;
                 jumpers &= jumpers - 1)
                if (!p.IsSquarePinnedToBlackKing(static_cast<uint8_t>(LowestSquare(jumpers))))
                    return true;
        }
    }

    // En passant of a checking pawn that has just made its double step.
    if (cr == 3 && p.m_board[c] == WP && p.m_lastMove.from == c - 16 && p.m_lastMove.to == c) {
        const bool kingOnEdge = (p.m_wStateFlags & SF_BLACK_KING_EDGE) == 0;
        for (int side = -1; side <= 1; side += 2) {
            const int pf = cf + side;
            if (pf < 0 || pf > 7 || p.m_board[Square(pf, 3)] != BP)
                continue;
            if (!SharesLine(pf, 3, kf, kr))
                return true;
            if ((pf == 0 || pf == 7) && (!kingOnEdge || kf != pf))
                return true;
            if (!p.IsPinnedToBlackKing(pf, 3))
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
