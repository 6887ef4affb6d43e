// White pawn promotions that are legal now, a Black pawn's walk to a square, and the rating of a pawn's step.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

namespace {

// Empties the pawn's square for the time of a few attack tests (a pawn is in no tracked list).
class TPawnLift {
public:
    TPawnLift(TChessboard& p, uint8_t square) : m_p(p), m_square(square), m_code(p.m_board[square])
    {
        p.m_board[square] = EMPTY;
    }
    ~TPawnLift() { m_p.m_board[m_square] = m_code; }
    TPawnLift(const TPawnLift&) = delete;
    TPawnLift& operator=(const TPawnLift&) = delete;

private:
    TChessboard& m_p;
    uint8_t m_square;
    uint8_t m_code;
};

TPawnStepRating Rate(TPawnStepRating& out, uint8_t flag, int weight)
{
    out.m_byFlag = flag;
    out.m_chWeight = static_cast<int8_t>(weight);
    return out;
}

} // namespace

uint8_t ListWhitePawnQueenPromotions(const TChessboard& position, TMove* moves, uint8_t square)
{
    const TChessboard& p = position;
    const int f = FileOf(square), r = RankOf(square);
    if (r != 6 || p.m_board[square] != WP)
        return 0;
    const int checker = p.m_chWhiteKingChecker;
    uint8_t n = 0;
    const uint8_t push = static_cast<uint8_t>(square + 8);
    if (p.m_board[push] == EMPTY
        && (checker < 0
            || (checker != DOUBLE_CHECK && IsSquareBetween(push, p.WhiteKingSquare(), static_cast<uint8_t>(checker))))
        && p.PassesWhitePinRule(f, r, f, 7))
        moves[n++] = MakeMove(square, push, KIND_QUEEN);
    for (int df : {-1, 1}) {
        if (!IsOnBoard(f + df, 7))
            continue;
        const uint8_t to = Square(f + df, 7);
        if ((p.m_board[to] & BLACK) != 0 && (checker < 0 || checker == to) && p.PassesWhitePinRule(f, r, f + df, 7))
            moves[n++] = MakeMove(square, to, KIND_QUEEN);
    }
    return n;
}

bool CanBlackPawnReachSquareFrom(const TChessboard& position, int file, int rank, uint8_t from)
{
    const TChessboard& p = position;
    const int sf = FileOf(from), sr = RankOf(from);
    if (sf == file && sr == rank)
        return true;
    if (sr <= rank)
        return false;
    if (sr == rank + 1 && std::abs(sf - file) == 1)
        return true;
    const uint8_t below = static_cast<uint8_t>(from - 8);
    if ((p.m_board[below] == EMPTY || p.m_board[below] == BP) && CanBlackPawnReachSquareFrom(p, file, rank, below))
        return true;
    for (int df : {-1, 1})
        if (IsOnBoard(sf + df, sr - 1) && (p.m_board[Square(sf + df, sr - 1)] & WHITE) != 0
            && CanBlackPawnReachSquareFrom(p, file, rank, Square(sf + df, sr - 1)))
            return true;
    return false;
}

TPawnStepRating RateBlackPawnStep(TChessboard& position, TPawnStepRating& out, int fromFile, int fromRank, int toFile,
                                  int toRank)
{
    TChessboard& p = position;
    const uint8_t to = Square(toFile, toRank);
    if ((p.m_chBlackKingChecker >= 0 && p.m_chBlackKingChecker != to)
        || !p.PassesBlackPinRule(fromFile, fromRank, toFile, toRank))
        return Rate(out, 0, 0);
    TPawnLift lift(p, Square(fromFile, fromRank));
    uint8_t attacker;
    if (p.FindLegalWhiteAttacker(toFile, toRank, &attacker))
        return Rate(out, 0, 0);
    if (IsWhiteKingNextTo(p, toFile, toRank) && !p.IsSquareAttackedByBlack(toFile, toRank))
        return Rate(out, 0, 0);
    return Rate(out, 1, 8);
}

TPawnStepRating RateWhitePawnStep(TChessboard& position, TPawnStepRating& out, int fromFile, int fromRank, int toFile,
                                  int toRank)
{
    TChessboard& p = position;
    const uint8_t to = Square(toFile, toRank);
    if ((p.m_chWhiteKingChecker >= 0 && p.m_chWhiteKingChecker != to)
        || !p.PassesWhitePinRule(fromFile, fromRank, toFile, toRank))
        return Rate(out, 0, 0);
    TPawnLift lift(p, Square(fromFile, fromRank));
    uint8_t taker = 0;
    const bool k = p.FindLegalBlackAttacker(toFile, toRank, &taker);
    const bool nextToKing = IsBlackKingNextTo(p, toFile, toRank);
    if (!k && (!nextToKing || p.IsSquareAttackedByWhite(toFile, toRank)))
        return Rate(out, 1, 8);
    uint8_t attackers[40];
    const uint8_t n = p.CollectLegalWhiteAttackers(toFile, toRank, attackers);
    if (k != nextToKing) {
        if (n == 0 && !IsWhiteKingNextTo(p, toFile, toRank))
            return Rate(out, 0, 0);
        return nextToKing ? Rate(out, 1, 8) : Rate(out, 1, MaterialValue(p.m_board[taker & 63]) - 1);
    }
    if (n == 0)
        return Rate(out, 0, 0);
    int cheapest = 100;
    for (int i = 0; i < n; ++i)
        cheapest = std::min(cheapest, MaterialValue(p.m_board[attackers[i] & 63]));
    const int w = MaterialValue(p.m_board[taker & 63]);
    return cheapest < w ? Rate(out, 1, w - cheapest - 1) : Rate(out, 0, 0);
}
