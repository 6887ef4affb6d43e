// How far a Black bishop travels over squares where White cannot win it, and how many White rooks hem in the
// Black king near the edge (endings of two rooks and a minor piece against a minor piece).
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

namespace {

// The plain fill's safety test: the White king, or a White piece other than the king, could take a bishop on S.
bool IsBishopSquareSafe(const TChessboard& p, uint8_t square, uint8_t start)
{
    const int f = FileOf(square), r = RankOf(square);
    const uint8_t king = p.WhiteKingSquare();
    const int kingDistance = KingDistance(p.m_byWhiteKingFile, p.m_byWhiteKingRank, f, r);
    const bool kingMayTake = !p.IsSquareAttackedByBlackWithout(f, r, king);
    if (p.m_chWhiteKingChecker >= 0 && p.m_chWhiteKingChecker != square) {
        if (kingDistance == 1 && kingMayTake)
            return false;
    } else {
        if (kingDistance <= 1 && kingMayTake)
            return false;
        uint8_t entry;
        if (p.FindLegalWhiteAttacker(f, r, &entry))
            return false;
    }
    return kingDistance > 1 || p.IsSquareAttackedByBlackWithout(f, r, start);
}

// The careful fill's safety test: White cannot win the bishop after it moves from the start square to S.
bool IsBishopSquareSafeAfterMove(TChessboard& p, uint8_t square, uint8_t start)
{
    const int f = FileOf(square), r = RankOf(square);
    if (CanWhiteWinPieceAfterMove(p, f, r, start, square))
        return false;
    return KingDistance(p.m_byWhiteKingFile, p.m_byWhiteKingRank, f, r) > 1
           || p.IsSquareAttackedByBlackWithout(f, r, start);
}

// Breadth-first passes over the frontier: every square reached gets its distance once; only the start square
// and squares passing the variant's safety test are expanded further.
template <bool AfterMove>
void FillBishopDistances(TChessboard& p, int8_t* distances, TSquareList64& frontier, uint8_t start)
{
    TSquareList64 next;
    while (frontier.m_byCount != 0) {
        next.Clear();
        for (int i = 0; i < frontier.m_byCount; ++i) {
            const uint8_t from = frontier.m_bySquares[i];
            for (int fileStep = -1; fileStep <= 1; fileStep += 2)
                for (int rankStep = -1; rankStep <= 1; rankStep += 2)
                    for (int f = FileOf(from) + fileStep, r = RankOf(from) + rankStep; IsOnBoard(f, r);
                         f += fileStep, r += rankStep) {
                        const uint8_t s = Square(f, r);
                        const uint8_t code = p.m_board[s];
                        if ((code & BLACK) != 0 && s != start)
                            break;
                        if (distances[s] == -1) {
                            distances[s] = static_cast<int8_t>(distances[from] + 1);
                            bool expand = s == start;
                            if (!expand) {
                                if constexpr (AfterMove)
                                    expand = IsBishopSquareSafeAfterMove(p, s, start);
                                else
                                    expand = IsBishopSquareSafe(p, s, start);
                            }
                            if (expand)
                                next.AddUnique(s);
                        }
                        if (code != EMPTY && code != WK)
                            break;
                    }
        }
        frontier = next;
    }
}

// The squares strictly between two squares of one rank or file are empty, the squares in `ignored` counting as
// empty.
bool IsStraightLineClearIgnoring(const TChessboard& p, uint8_t a, uint8_t b, const uint8_t* ignored)
{
    const int fileStep = (FileOf(b) > FileOf(a)) - (FileOf(b) < FileOf(a));
    const int rankStep = (RankOf(b) > RankOf(a)) - (RankOf(b) < RankOf(a));
    for (int f = FileOf(a) + fileStep, r = RankOf(a) + rankStep; Square(f, r) != b; f += fileStep, r += rankStep) {
        const uint8_t s = Square(f, r);
        if (p.m_board[s] != EMPTY && s != ignored[0] && s != ignored[1])
            return false;
    }
    return true;
}

uint8_t FirstSquareHolding(const TChessboard& p, uint8_t code)
{
    for (uint8_t s = 0; s < 64; ++s)
        if (p.m_board[s] == code)
            return s;
    return 255;
}

uint8_t WhiteMinorSquare(const TChessboard& p)
{
    if (p.m_bPieceSquaresValid == 1) {
        if (p.m_byPieceCount[PC_WHITE_BISHOPS] != 0)
            return p.m_byWhiteBishopSquares[0];
        if (p.m_byPieceCount[PC_WHITE_KNIGHTS] != 0)
            return p.m_byWhiteKnightSquares[0];
        return 255;
    }
    const uint8_t bishop = FirstSquareHolding(p, WB);
    return bishop != 255 ? bishop : FirstSquareHolding(p, WN);
}

} // namespace

uint8_t FillBlackBishopDistances(TChessboard& position, int8_t* distances, TSquareList64& frontier, uint8_t start)
{
    FillBishopDistances<false>(position, distances, frontier, start);
    return 0;
}

uint8_t FillBlackBishopDistancesSafe(TChessboard& position, int8_t* distances, TSquareList64& frontier,
                                     uint8_t start)
{
    FillBishopDistances<true>(position, distances, frontier, start);
    return 0;
}

uint8_t CountRooksConfiningBlackKing(const TChessboard& position)
{
    const TChessboard& p = position;
    const uint8_t blackBishop = FirstSquareHolding(p, BB);
    const uint8_t minors[2] = {WhiteMinorSquare(p), blackBishop != 255 ? blackBishop : FirstSquareHolding(p, BN)};
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    const uint8_t king = p.BlackKingSquare();
    uint8_t count = 0;
    for (uint8_t rook = 0; rook < 64; ++rook) {
        if (p.m_board[rook] != WR)
            continue;
        const int f = FileOf(rook), r = RankOf(rook);
        const bool nextToKing = KingDistance(f, r, kf, kr) == 1;
        // Only a rook Black cannot take, and one beside the king only when White defends it, hems the king in.
        const bool holds = !p.IsSquareAttackedByBlackIgnoringKing(f, r) && (!nextToKing || p.IsSquareAttackedByWhite(f, r));
        if (std::abs(f - kf) <= 1) {
            const bool bears = f == kf ? IsStraightLineClearIgnoring(p, rook, king, minors)
                                       : r == kr || IsStraightLineClearIgnoring(p, rook, Square(f, kr), minors);
            if (bears && holds) {
                ++count;
                continue;
            }
        }
        if (std::abs(r - kr) <= 1) {
            const bool bears = r == kr ? IsStraightLineClearIgnoring(p, rook, king, minors)
                                       : f == kf || IsStraightLineClearIgnoring(p, rook, Square(kf, r), minors);
            if (bears && holds)
                ++count;
        }
    }
    return count;
}
