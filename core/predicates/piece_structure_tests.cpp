// Static tests of piece structures: a protected Black pawn blockaded on the 2nd rank, Black pawns holding the
// centre, a trapped White queen, how directly a line piece reaches the Black king, and the listed figures.
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/special_heuristics.h"

using namespace predicates;

namespace {

// A Black pawn on (pf, pr) may take onto (tf, tr) under the pin rule.
bool MayBlackPawnTake(const TChessboard& p, int pf, int pr, int tf, int tr)
{
    return IsOnBoard(pf, pr) && p.m_board[Square(pf, pr)] == BP && p.PassesBlackPinRule(pf, pr, tf, tr);
}

// A Black pawn diagonally above the square may take on it.
bool IsCoveredByBlackPawn(const TChessboard& p, uint8_t target)
{
    const int f = FileOf(target), r = RankOf(target);
    return MayBlackPawnTake(p, f - 1, r + 1, f, r) || MayBlackPawnTake(p, f + 1, r + 1, f, r);
}

int ListedFigureCount(const TChessboard& p)
{
    if (p.m_pSearchContext == nullptr)
        return 0;
    const uint8_t count = p.m_pSearchContext->m_state.m_byTrackedPieceCount;
    return count < 8 ? count : 8;
}

// The queen's moves, the pin rule kept, lead only to squares where a Black piece other than the king takes it or
// the Black king does, unguarded (the queen lifted and its counter lowered for the tests).
bool HasQueenNoSafeSquare(TChessboard& p, uint8_t queen)
{
    TMove moves[32];
    const uint8_t n = FilterWhiteMovesByPins(p, moves, p.GenerateWhitePieceMoves(queen, moves));
    p.m_board[queen] = EMPTY;
    --p.m_byPieceCount[PC_WHITE_QUEENS];
    bool safe = false;
    for (int i = 0; i < n && !safe; ++i) {
        const int f = FileOf(moves[i].to), r = RankOf(moves[i].to);
        uint8_t attacker;
        safe = !p.FindLegalBlackAttacker(f, r, &attacker)
               && (!IsBlackKingNextTo(p, f, r) || p.IsSquareAttackedByWhite(f, r));
    }
    ++p.m_byPieceCount[PC_WHITE_QUEENS];
    p.m_board[queen] = WQ;
    return !safe;
}

} // namespace

bool IsProtectedBlackPawnBlockadedOnSecondRank(const TChessboard& position)
{
    const TChessboard& p = position;
    if (p.m_byPieceCount[PC_BLACK_PAWNS] == 0)
        return false;
    for (int f = 0; f < 8; ++f) {
        if (p.m_board[Square(f, 1)] != BP)
            continue;
        const bool protectedPawn = MayBlackPawnTake(p, f - 1, 2, f, 1) || MayBlackPawnTake(p, f + 1, 2, f, 1);
        const uint8_t front = p.m_board[Square(f, 0)];
        if (protectedPawn && (front == WB || front == WR || front == WQ || front == WN))
            return true;
    }
    return false;
}

bool DoBlackPawnsControlCentre(const TChessboard& position)
{
    const TChessboard& p = position;
    if (p.m_byPieceCount[PC_BLACK_PAWNS] == 0)
        return false;
    // d5, e5, e4, d4, then c4, c5, f4, f5.
    static constexpr uint8_t TARGETS[8] = {35, 36, 28, 27, 26, 34, 29, 37};
    int covered = 0;
    for (int i = 0; i < 4; ++i)
        covered += IsCoveredByBlackPawn(p, TARGETS[i]) ? 1 : 0;
    if (covered != 3)
        return covered == 4;
    for (int i = 4; i < 8; ++i)
        covered += IsCoveredByBlackPawn(p, TARGETS[i]) ? 1 : 0;
    return covered >= 5;
}

bool IsWhiteQueenTrapped(TChessboard& position, uint8_t* onlyChecker)
{
    TChessboard& p = position;
    *onlyChecker = 0;
    if (p.m_byPieceCount[PC_WHITE_QUEENS] == 0)
        return false;
    int queen = -1;
    if (p.m_bPieceSquaresValid != 0) {
        queen = p.m_byWhiteQueenSquare;
    } else if (p.m_byPieceCount[PC_WHITE_QUEENS] == 1) {
        for (int s = 0; s < 64 && queen < 0; ++s)
            if (p.m_board[s] == WQ)
                queen = s;
    }
    if (queen < 0 || queen > 63 || p.m_board[queen] != WQ)
        return false;
    const int qf = FileOf(static_cast<uint8_t>(queen)), qr = RankOf(static_cast<uint8_t>(queen));
    uint8_t queenAttackers[40];
    const uint8_t onQueen = p.CollectBlackAttackersWithKingPinMarkedXRay(qf, qr, queenAttackers);
    if (onQueen == 0)
        return false;
    const int checker = p.m_chWhiteKingChecker;
    if (checker == DOUBLE_CHECK)
        return true;
    if (checker < 0)
        return HasQueenNoSafeSquare(p, static_cast<uint8_t>(queen));
    const int cf = FileOf(static_cast<uint8_t>(checker)), cr = RankOf(static_cast<uint8_t>(checker));
    if (!AreAligned(qf, qr, cf, cr) || !IsPathEmpty(p.m_board, qf, qr, cf, cr))
        return true;
    uint8_t defenders[40], attackers[40];
    const uint8_t black = p.CollectBlackAttackersWithKingPinMarkedXRay(cf, cr, defenders);
    const uint8_t white = p.CollectWhiteAttackersWithKingPinMarkedXRay(cf, cr, attackers);
    if (black == 0)
        return false;
    if (onQueen == 1 && (queenAttackers[0] & 63) == checker) {
        if (white > 1)
            return false;
        *onlyChecker = 1;
        return true;
    }
    return black >= white || onQueen > 1;
}

uint8_t RateLineApproachToBlackKing(const TChessboard& position, uint8_t square)
{
    const TChessboard& p = position;
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    const int f = FileOf(square), r = RankOf(square);
    if (std::abs(f - kf) <= 1) {
        if (r == kr)
            return 2;
        const int s = Sign(kr - r);
        for (int y = r + s; y >= 0 && y < 8; y += s) {
            if (std::abs(y - kr) <= 1)
                return 1;
            if (p.m_board[Square(f, y)] != EMPTY)
                break;
        }
    }
    if (std::abs(r - kr) > 1)
        return 0;
    const int s = f < kf ? 1 : -1;
    for (int x = f + s; x >= 0 && x < 8; x += s) {
        if (std::abs(x - kf) <= 1)
            return 1;
        if (p.m_board[Square(x, r)] != EMPTY)
            return 0;
    }
    return 0;
}

uint8_t SumListedFigureValuesAttackingSquare(const TChessboard& position, uint8_t square)
{
    const TChessboard& p = position;
    if ((p.m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) == 0)
        return 0;
    const int n = ListedFigureCount(p);
    int sum = 0;
    for (int i = 0; i < n; ++i) {
        const uint8_t s = p.m_byMovedBlackPieces[i];
        if (s > 63 || p.m_board[s] == EMPTY)
            continue;
        if (KingDistance(FileOf(s), RankOf(s), FileOf(square), RankOf(square)) <= 1 && p.DoesPieceAttackSquare(square, s))
            sum += MaterialValue(p.m_board[s]);
    }
    return static_cast<uint8_t>(sum);
}

uint8_t CountUnlistedBlackOfficers(const TChessboard& position)
{
    const TChessboard& p = position;
    const int officers = p.m_byPieceCount[PC_BLACK_QUEENS] + p.m_byPieceCount[PC_BLACK_ROOKS]
                         + p.m_byPieceCount[PC_BLACK_BISHOPS] + p.m_byPieceCount[PC_BLACK_KNIGHTS];
    const int listed = p.m_pSearchContext != nullptr ? p.m_pSearchContext->m_state.m_byTrackedPieceCount : 0;
    return static_cast<uint8_t>(officers - listed);
}
