// Threat terms of the reply ordering: whether a Black reply's piece attacks a White officer or a White piece near
// the Black king, how much White can still win of the Black officers it attacked, and which lines a Black move
// opened.
#include <algorithm>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

namespace {

// Threat values by kind (king 5, pawn 1, bishop 2, rook 3, queen 4, knight 2).
int ThreatValue(uint8_t code)
{
    switch (code & KIND_MASK) {
    case KIND_KING: return 5;
    case KIND_PAWN: return 1;
    case KIND_BISHOP: return 2;
    case KIND_ROOK: return 3;
    case KIND_QUEEN: return 4;
    case KIND_KNIGHT: return 2;
    default: return 0;
    }
}

// Visits the targets (White pieces) of the Black piece on the square in the pattern's order; stops when visit
// answers true and returns that.
template <typename Visit>
bool AnyBlackTarget(const TChessboard& p, uint8_t square, Visit&& visit)
{
    const uint8_t code = p.m_board[square];
    const int f = FileOf(square), r = RankOf(square);
    const auto target = [&](int tf, int tr) {
        return IsOnBoard(tf, tr) && (p.m_board[Square(tf, tr)] & WHITE) != 0 && visit(Square(tf, tr));
    };
    const auto walk = [&](int fs, int rs) {
        for (int tf = f + fs, tr = r + rs; IsOnBoard(tf, tr); tf += fs, tr += rs) {
            const uint8_t there = p.m_board[Square(tf, tr)];
            if ((there & BLACK) != 0)
                return false;
            if ((there & WHITE) != 0 && visit(Square(tf, tr)))
                return true;
        }
        return false;
    };
    if (code == BP)
        return target(f - 1, r - 1) || target(f + 1, r - 1);
    if (code == BN) {
        static constexpr int JUMPS[8][2] = {{-2, -1}, {-2, 1}, {-1, -2}, {-1, 2}, {1, -2}, {1, 2}, {2, -1}, {2, 1}};
        for (const auto& j : JUMPS)
            if (target(f + j[0], r + j[1]))
                return true;
        return false;
    }
    if ((code & BLACK) == 0 || code == BK)
        return false;
    if ((code & KIND_ROOK) != 0 && (walk(-1, 0) || walk(1, 0) || walk(0, -1) || walk(0, 1)))
        return true;
    return (code & KIND_BISHOP) != 0 && (walk(-1, -1) || walk(-1, 1) || walk(1, -1) || walk(1, 1));
}

} // namespace

bool AttacksWhiteOfficer(const TChessboard& position, uint8_t square)
{
    return square < 64 && AnyBlackTarget(position, square, [&](uint8_t t) {
               const uint8_t code = position.m_board[t];
               return code == WB || code == WR || code == WQ || code == WN;
           });
}

bool AttacksWhitePieceNearBlackKing(const TChessboard& position, uint8_t square)
{
    return square < 64 && AnyBlackTarget(position, square, [&](uint8_t t) {
               return KingDistance(FileOf(t), RankOf(t), position.m_byBlackKingFile, position.m_byBlackKingRank) <= 2;
           });
}

int8_t ScoreWinnableBlackOfficers(const TChessboard& position, uint8_t count, const uint8_t* squares,
                                  const uint8_t* flags, uint8_t extraHeavy)
{
    const uint8_t* c = position.m_byPieceCount;
    const bool minorRule = c[PC_WHITE_QUEENS] + c[PC_BLACK_QUEENS] + c[PC_WHITE_ROOKS] + c[PC_BLACK_ROOKS] == 0
                           && extraHeavy == 0;
    int b = 0, d = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t q = squares[i];
        if (q > 63 || q == position.m_lastMove.from || position.m_board[q] == EMPTY)
            continue;
        const uint8_t code = position.m_board[q];
        int v = ThreatValue(code);
        if (v == 2 && minorRule)
            v = 3;
        const int qf = FileOf(q), qr = RankOf(q);
        if (position.m_chWhiteKingChecker < 0) {
            if (flags[i] == 0) {
                if (position.IsSquareAttackedByBlack(qf, qr))
                    d = std::max(d, v);
                else
                    b = std::max(b, v);
            } else if (position.CanWhitePawnCaptureOn(qf, qr)) {
                b = std::max(b, v);
            } else if (code == BQ) {
                uint8_t attackers[40];
                const uint8_t n = position.CollectWhiteAttackersWithKingPinMarkedXRay(qf, qr, attackers);
                for (int k = 0; k < n; ++k)
                    if (attackers[k] < 64 && MaterialValue(position.m_board[attackers[k]]) < 6) {
                        b = std::max(b, 5);
                        break;
                    }
            }
        } else if (IsWhiteKingNextTo(position, qf, qr)) {
            TChessboard lifted = position;
            lifted.m_board[lifted.WhiteKingSquare()] = EMPTY;
            uint8_t entry;
            if (!lifted.FindBlackAttackerKingFirstPinMarked(qf, qr, &entry))
                b = std::max(b, v);
        }
    }
    if (b == 0)
        return static_cast<int8_t>(-d);
    return static_cast<int8_t>(b < d ? b - d : b);
}

uint8_t ListWhiteLinesOpenedByBlackMove(const TChessboard& position, uint8_t* targets, uint8_t* attackers)
{
    const TMove& last = position.m_lastMove;
    if (last.from > 63 || last.to > 63)
        return 0;
    uint8_t n = ListBlackPiecesWonThroughVacatedSquare(position, last.from, targets, attackers);
    const TChessboard* parent = position.m_pParent;
    if (position.m_board[last.to] == BP && FileOf(last.from) != FileOf(last.to) && parent != nullptr
        && parent->m_board[last.to] == EMPTY && last.to + 8 < 64)
        n = static_cast<uint8_t>(n + ListBlackPiecesWonThroughVacatedSquare(
                                         position, static_cast<uint8_t>(last.to + 8), targets + n, attackers + n));
    return n;
}
