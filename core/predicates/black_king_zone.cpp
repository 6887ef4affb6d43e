// The Black king zone count: how many squares around the Black king are still free, counted from the geometry
// of the few White pieces that the callers allow (no moves are made).
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/chessboard.h"

namespace {

// The 3x3 zone around the Black king; cell index (file offset + 1) * 3 + (rank offset + 1), 4 the king's own.
struct TKingZone {
    int kf, kr;
    uint8_t free[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};

    void Take(int file, int rank)
    {
        int df = file - kf, dr = rank - kr;
        if (df >= -1 && df <= 1 && dr >= -1 && dr <= 1)
            free[(df + 1) * 3 + (dr + 1)] = 0;
    }
    bool IsNear(int file, int rank, int reach) const
    {
        return std::abs(file - kf) <= reach && std::abs(rank - kr) <= reach;
    }
};

// A White slider's ray: every square up to and including the first occupied one; zone cells on it are taken.
void TakeRay(TKingZone& zone, const uint8_t* board, int file, int rank, int df, int dr)
{
    for (file += df, rank += dr; IsOnBoard(file, rank); file += df, rank += dr) {
        zone.Take(file, rank);
        if (board[Square(file, rank)] != EMPTY)
            return;
    }
}

inline int FileOffsetOfCell(int cell) { return cell / 3 - 1; }
inline int RankOffsetOfCell(int cell) { return cell % 3 - 1; }

} // namespace

uint8_t CountBlackKingZoneFreeSquares(const TChessboard& position, uint8_t* pairOnDiagonal, uint8_t* rowOfThree)
{
    TKingZone zone{position.m_byBlackKingFile, position.m_byBlackKingRank};
    const int kf = zone.kf, kr = zone.kr;

    // Black pieces on the cells around the king.
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if ((df != 0 || dr != 0) && (position.m_board[Square(kf + df, kr + dr)] & BLACK))
                zone.Take(kf + df, kr + dr);
        }

    // Rooks: their lines end at the first occupied square, which counts as covered. A rook can reach the zone
    // only along a file or rank next to the king's (or on a corner cell of the zone); on the king's own line it
    // covers just the White piece between (an empty line would be a check).
    for (int i = 0; i < position.m_byPieceCount[PC_WHITE_ROOKS] && i < 2; ++i) {
        const int rf = FileOf(position.m_byWhiteRookSquares[i]), rr = RankOf(position.m_byWhiteRookSquares[i]);
        if (std::abs(rf - kf) <= 1) {
            if (rr <= kr)
                TakeRay(zone, position.m_board, rf, rr, 0, 1);
            if (rr >= kr)
                TakeRay(zone, position.m_board, rf, rr, 0, -1);
        }
        if (std::abs(rr - kr) <= 1) {
            if (rf <= kf)
                TakeRay(zone, position.m_board, rf, rr, 1, 0);
            if (rf >= kf)
                TakeRay(zone, position.m_board, rf, rr, -1, 0);
        }
    }

    // The White king close enough: every cell next to it.
    if (zone.IsNear(position.m_byWhiteKingFile, position.m_byWhiteKingRank, 2)) {
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr)
                if (df != 0 || dr != 0)
                    zone.Take(position.m_byWhiteKingFile + df, position.m_byWhiteKingRank + dr);
    }

    // Knights: the cells a knight's jump away.
    for (int i = 0; i < position.m_byPieceCount[PC_WHITE_KNIGHTS] && i < 2; ++i) {
        const int nf = FileOf(position.m_byWhiteKnightSquares[i]), nr = RankOf(position.m_byWhiteKnightSquares[i]);
        if (!zone.IsNear(nf, nr, 3))
            continue;
        static constexpr int JUMPS[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
        for (const auto& jump : JUMPS)
            zone.Take(nf + jump[0], nr + jump[1]);
    }

    // Bishops: their diagonals up to the first occupied square.
    for (int i = 0; i < position.m_byPieceCount[PC_WHITE_BISHOPS] && i < 2; ++i) {
        const int bf = FileOf(position.m_byWhiteBishopSquares[i]), br = RankOf(position.m_byWhiteBishopSquares[i]);
        for (int df = -1; df <= 1; df += 2)
            for (int dr = -1; dr <= 1; dr += 2) {
                // Only the diagonals that head for the zone can reach it.
                if ((bf < kf - 1 && df < 0) || (bf > kf + 1 && df > 0) || (br < kr - 1 && dr < 0) ||
                    (br > kr + 1 && dr > 0))
                    continue;
                TakeRay(zone, position.m_board, bf, br, df, dr);
            }
    }

    // Pawns: from the squares below and beside the zone from which a pawn covers a cell without giving check.
    static constexpr int PAWN_SQUARES[12][2] = {{-2, 0},  {-1, 0},  {1, 0},  {2, 0},  {-2, -1}, {0, -1},
                                                {2, -1}, {-2, -2}, {-1, -2}, {0, -2}, {1, -2},  {2, -2}};
    for (const auto& offset : PAWN_SQUARES) {
        const int pf = kf + offset[0], pr = kr + offset[1];
        if (!IsOnBoard(pf, pr) || position.m_board[Square(pf, pr)] != WP)
            continue;
        zone.Take(pf - 1, pr + 1);
        zone.Take(pf + 1, pr + 1);
    }

    uint8_t result = 255;
    for (uint8_t cell : zone.free)
        result = static_cast<uint8_t>(result + cell);

    if (result == 2 || result == 3) {
        zone.free[4] = 0;
        int cells[3];
        int found = 0;
        for (int cell = 0; cell < 9 && found < result; ++cell)
            if (zone.free[cell])
                cells[found++] = cell;
        if (result == 2) {
            const int diff = cells[1] - cells[0];
            const bool diagonal = diff == 4 || diff == 8 ||
                                  (diff == 2 && FileOffsetOfCell(cells[0]) != FileOffsetOfCell(cells[1]));
            *pairOnDiagonal = diagonal ? 1 : 0;
        } else {
            const int row = RankOffsetOfCell(cells[0]);
            *rowOfThree = (RankOffsetOfCell(cells[1]) == row && RankOffsetOfCell(cells[2]) == row) ? 1 : 0;
        }
    }
    return result;
}
