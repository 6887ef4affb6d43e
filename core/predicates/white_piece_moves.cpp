// Can a White piece move without exposing its king, and can it move to a square where Black does not win it by a
// static exchange estimate. Neither test looks at checks against White.
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/piece_lift.h"

using namespace predicates;

namespace {

constexpr int KingSteps[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};

bool IsFreeForWhite(const TChessboard& p, int f, int r)
{
    return IsOnBoard(f, r) && (p.m_board[Square(f, r)] & WHITE) == 0;
}

// The cheapest entry by material value among the direct entries (no pin or x-ray mark); `fallback` when none.
int CheapestDirectValue(const TChessboard& p, const uint8_t* entries, int count, int fallback)
{
    int best = -1;
    for (int i = 0; i < count; ++i)
        if (entries[i] < 64) {
            const int value = MaterialValue(p.m_board[entries[i]]);
            if (best < 0 || value < best)
                best = value;
        }
    return best < 0 ? fallback : best;
}

enum TExchange { EXCHANGE_SAFE, EXCHANGE_UNDEFENDED, EXCHANGE_LOST };

// Static exchange estimate for a White piece of value `value` arriving on (tf, tr). `attackers`/`attackerCount`
// are Black's legal attackers other than the king; `lifted` is the position with the piece off its square, in
// which White's defenders are counted.
TExchange EstimateExchange(const TChessboard& lifted, const uint8_t* attackers, int attackerCount, int tf, int tr,
                           int value)
{
    const int involved = attackerCount + (IsBlackKingNextTo(lifted, tf, tr) ? 1 : 0);
    if (involved == 0)
        return EXCHANGE_SAFE;
    uint8_t defenders[40];
    const int defenderCount = lifted.CollectLegalWhiteAttackers(tf, tr, defenders);
    if (defenderCount == 0 && !IsWhiteKingNextTo(lifted, tf, tr))
        return EXCHANGE_UNDEFENDED;
    if (attackerCount == 0 && defenderCount > 0)
        return EXCHANGE_SAFE;
    const int cheapestDefender = CheapestDirectValue(lifted, defenders, defenderCount, MaterialValue(WK));
    const int cheapestAttacker = CheapestDirectValue(lifted, attackers, attackerCount, MaterialValue(BK));
    const int standing = MaterialValue(lifted.m_board[Square(tf, tr)]);
    return cheapestDefender + value < cheapestAttacker + standing ? EXCHANGE_SAFE : EXCHANGE_LOST;
}

TExchange EstimateExchange(const TChessboard& lifted, int tf, int tr, int value)
{
    uint8_t attackers[40];
    const int count = lifted.CollectLegalBlackAttackers(tf, tr, attackers);
    return EstimateExchange(lifted, attackers, count, tf, tr, value);
}

// A Black pawn can take on the square (ranks 1 to 6) by a pin-free capture.
bool IsPawnGuarded(const TChessboard& p, int tf, int tr)
{
    if (tr > 5 || p.m_byPieceCount[PC_BLACK_PAWNS] == 0)
        return false;
    for (int pf = tf - 1; pf <= tf + 1; pf += 2)
        if (IsOnBoard(pf, tr + 1) && p.m_board[Square(pf, tr + 1)] == BP && p.PassesBlackPinRule(pf, tr + 1, tf, tr))
            return true;
    return false;
}

bool IsCapturablePrize(uint8_t code, uint8_t mover)
{
    if (mover == WR)
        return code == BR || code == BQ || code == BN;
    if (mover == WQ)
        return code == BQ;
    return code == BB || code == BR || code == BQ || code == BN;
}

bool HasSafeSliderMove(TChessboard& position, uint8_t square)
{
    static constexpr int Steps[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
    const uint8_t mover = position.m_board[square];
    const int f = FileOf(square), r = RankOf(square), value = MaterialValue(mover);
    bool allowed[8];
    for (int d = 0; d < 8; ++d) {
        const bool diagonal = Steps[d][0] != 0 && Steps[d][1] != 0;
        const bool moves = mover == WQ || (mover == WB) == diagonal;
        allowed[d] = moves && position.PassesWhitePinRule(f, r, f + Steps[d][0], r + Steps[d][1]);
    }
    TLiftedPiece lift(position, square);
    for (int d = 0; d < 8; ++d) {
        if (!allowed[d])
            continue;
        for (int tf = f + Steps[d][0], tr = r + Steps[d][1]; IsOnBoard(tf, tr); tf += Steps[d][0], tr += Steps[d][1]) {
            const uint8_t code = position.m_board[Square(tf, tr)];
            if ((code & WHITE) != 0 || code == BK)
                break;
            if (IsCapturablePrize(code, mover))
                return true;
            if (IsPawnGuarded(position, tf, tr))
                break;
            const TExchange verdict = EstimateExchange(position, tf, tr, value);
            if (verdict == EXCHANGE_SAFE)
                return true;
            if (code != EMPTY || (verdict == EXCHANGE_UNDEFENDED && mover != WB))
                break;
        }
    }
    return false;
}

bool HasSafeKnightMove(TChessboard& position, uint8_t square)
{
    const int f = FileOf(square), r = RankOf(square);
    const int row = KnightJumps.m_byRow[square];
    if (KnightJumps.m_byCount[row] == 0 || !position.PassesWhitePinRule(f, r, FileOf(square + KnightJumps.m_chOffsets[row][0]),
                                                                         RankOf(square + KnightJumps.m_chOffsets[row][0])))
        return false;
    for (int i = 0; i < KnightJumps.m_byCount[row]; ++i) {
        const uint8_t t = static_cast<uint8_t>(square + KnightJumps.m_chOffsets[row][i]);
        const uint8_t code = position.m_board[t];
        if ((code & WHITE) != 0 || code == BK)
            continue;
        if (code == BB || code == BR || code == BQ || code == BN)
            return true;
        const int tf = FileOf(t), tr = RankOf(t);
        if (IsPawnGuarded(position, tf, tr))
            continue;
        // Black's attackers are counted with the knight on its square, White's defenders with it lifted.
        uint8_t attackers[40];
        const int count = position.CollectLegalBlackAttackers(tf, tr, attackers);
        TLiftedPiece lift(position, square);
        if (EstimateExchange(position, attackers, count, tf, tr, MaterialValue(WN)) == EXCHANGE_SAFE)
            return true;
    }
    return false;
}

bool HasSafePawnMove(TChessboard& position, uint8_t square)
{
    const int f = FileOf(square), r = RankOf(square);
    if (r >= 7)
        return false;
    for (int tf = f - 1; tf <= f + 1; tf += 2) {
        if (!IsOnBoard(tf, r + 1))
            continue;
        const uint8_t code = position.m_board[Square(tf, r + 1)];
        if ((code & BLACK) != 0 && code != BK && position.PassesWhitePinRule(f, r, tf, r + 1))
            return true;
    }
    const uint8_t ahead = Square(f, r + 1);
    if (position.m_board[ahead] == EMPTY && position.PassesWhitePinRule(f, r, f, r + 1)) {
        uint8_t attackers[40], defenders[40];
        int n, m;
        {
            TLiftedPiece lift(position, square);
            n = position.CollectLegalBlackAttackersWithKingXRay(f, r + 1, attackers);
            m = position.CollectLegalWhiteAttackersWithKingXRay(f, r + 1, defenders);
        }
        if (n == 0)
            return true;
        if (m > 0 && (n == 1 || CheapestDirectValue(position, defenders, m, 64) + 1
                                    < CheapestDirectValue(position, attackers, n, 0)))
            return true;
    }
    if (r == 4 && position.m_pParent != nullptr) {
        for (int tf = f - 1; tf <= f + 1; tf += 2) {
            if (!IsOnBoard(tf, r))
                continue;
            const uint8_t beside = Square(tf, r);
            if (position.m_board[beside] != BP || position.m_lastMove.to != beside
                || position.m_lastMove.from != beside + 16)
                continue;
            const TMove capture = MakeMove(square, Square(tf, r + 1), 0);
            if (position.PassesWhitePinRule(f, r, tf, r + 1) && !position.DoesWhiteEnPassantExposeKing(capture))
                return true;
        }
    }
    return false;
}

} // namespace

bool HasWhitePieceUnpinnedMove(const TChessboard& position, uint8_t square)
{
    if (square > 63)
        return false;
    const int f = FileOf(square), r = RankOf(square);
    const uint8_t code = position.m_board[square];
    int first = 0, last = 0;
    switch (code) {
    case WK:
        for (const auto& step : KingSteps) {
            const int tf = f + step[0], tr = r + step[1];
            if (IsFreeForWhite(position, tf, tr) && !position.IsSquareAttackedByBlackWithout(tf, tr, square))
                return true;
        }
        return false;
    case WP:
        if (r >= 7)
            return false;
        if (position.m_board[Square(f, r + 1)] == EMPTY && position.PassesWhitePinRule(f, r, f, r + 1))
            return true;
        for (int tf = f - 1; tf <= f + 1; tf += 2)
            if (IsOnBoard(tf, r + 1) && (position.m_board[Square(tf, r + 1)] & BLACK) != 0
                && position.PassesWhitePinRule(f, r, tf, r + 1))
                return true;
        return false;
    case WN: {
        if (position.IsWhitePiecePinned(f, r))
            return false;
        const int row = KnightJumps.m_byRow[square];
        for (int i = 0; i < KnightJumps.m_byCount[row]; ++i)
            if ((position.m_board[square + KnightJumps.m_chOffsets[row][i]] & WHITE) == 0)
                return true;
        return false;
    }
    case WR: first = 0, last = 4; break;
    case WQ: first = 0, last = 8; break;
    case WB: first = 4, last = 8; break;
    default: return false;
    }
    // Rook steps left, right, down, up; then the bishop's (-1,-1), (-1,+1), (+1,-1), (+1,+1).
    static constexpr int Steps[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (int d = first; d < last; ++d) {
        const int tf = f + Steps[d][0], tr = r + Steps[d][1];
        if (IsFreeForWhite(position, tf, tr) && position.PassesWhitePinRule(f, r, tf, tr))
            return true;
    }
    return false;
}

bool HasWhitePieceSafeMoveByExchange(TChessboard& position, uint8_t square)
{
    if (square > 63)
        return false;
    switch (position.m_board[square]) {
    case WP: return HasSafePawnMove(position, square);
    case WB:
    case WR:
    case WQ: return HasSafeSliderMove(position, square);
    case WN: return HasSafeKnightMove(position, square);
    default: return false;
    }
}
