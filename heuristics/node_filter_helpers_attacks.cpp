// The moves of one Black piece that bring an attack to bear on a square.
#include "heuristics/node_filter_helpers.h"

#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "search/search_skeleton.h"
#include "search/search_support.h"

namespace {

using predicates::AreAligned;
using predicates::KingDistance;

int Sign(int v) { return (v > 0) - (v < 0); }

class TAttackCollector {
public:
    TAttackCollector(TChessboard& p, uint8_t s, uint8_t target, TMove* out)
        : m_p(p), m_s(s), m_sf(FileOf(s)), m_sr(RankOf(s)), m_tf(FileOf(target)), m_tr(RankOf(target)), m_pOut(out)
    {
    }

    uint8_t Run()
    {
        const uint8_t code = m_p.m_board[m_s];
        switch (code & KIND_MASK) {
        case KIND_KING:
            King();
            break;
        case KIND_PAWN:
            Pawn();
            break;
        case KIND_KNIGHT:
            Knight();
            break;
        case KIND_ROOK:
            Rook();
            break;
        default:
            Slider((code & KIND_MASK) == KIND_QUEEN);
            break;
        }
        Unmasking(code);
        return m_byCount;
    }

private:
    TChessboard& m_p;
    uint8_t m_s;
    int m_sf, m_sr, m_tf, m_tr;
    TMove* m_pOut;
    uint8_t m_byCount = 0;

    void Add(int f, int r, uint8_t kind = 0)
    {
        if (m_byCount < 64)
            m_pOut[m_byCount++] = MakeMove(m_s, Square(f, r), kind);
    }
    bool Empty(int f, int r) const { return m_p.m_board[Square(f, r)] == EMPTY; }
    bool White(int f, int r) const { return (m_p.m_board[Square(f, r)] & WHITE) != 0; }
    bool Black(int f, int r) const { return (m_p.m_board[Square(f, r)] & BLACK) != 0; }

    // The pin rule: a piece on a line of its king may leave that line only when it is not pinned.
    bool Allowed(int df, int dr) const
    {
        const int kf = m_p.m_byBlackKingFile, kr = m_p.m_byBlackKingRank;
        if (!AreAligned(m_sf, m_sr, kf, kr) || (m_sf == kf && m_sr == kr))
            return true;
        if ((m_sf + df - kf) * (m_sr - kr) == (m_sr + dr - kr) * (m_sf - kf))
            return true;
        return !m_p.IsPinnedToBlackKing(m_sf, m_sr);
    }
    // The squares strictly between (f1, r1) and (f2, r2) on one line are empty.
    bool ClearBetween(int f1, int r1, int f2, int r2) const
    {
        if (!AreAligned(f1, r1, f2, r2))
            return false;
        const int df = Sign(f2 - f1), dr = Sign(r2 - r1);
        for (int f = f1 + df, r = r1 + dr; f != f2 || r != r2; f += df, r += dr)
            if (!Empty(f, r) && Square(f, r) != m_s)
                return false;
        return true;
    }
    bool SeesTarget(int f, int r, bool straight, bool diagonal) const
    {
        if (f == m_tf && r == m_tr)
            return false;
        const bool onStraight = f == m_tf || r == m_tr;
        const bool onDiagonal = std::abs(f - m_tf) == std::abs(r - m_tr);
        return ((straight && onStraight) || (diagonal && onDiagonal)) && ClearBetween(f, r, m_tf, m_tr);
    }

    void King()
    {
        if (KingDistance(m_sf, m_sr, m_tf, m_tr) == 2) {
            TSquareList common{};
            ListCommonNeighbourSquares(m_s, Square(m_tf, m_tr), common);
            for (int i = 0; i < common.m_byCount; ++i) {
                const int f = FileOf(common.m_bySquares[i]), r = RankOf(common.m_bySquares[i]);
                if (!Black(f, r) && !m_p.IsSquareAttackedByWhite(f, r))
                    Add(f, r);
            }
        }
        if (m_s != Square(4, 7) || m_p.m_chBlackKingChecker >= 0 || m_tr != 7)
            return;
        if ((m_tf == 5 || m_tr == 7) && m_p.CanBlackCastle(true) && ClearBetween(5, 7, m_tf, m_tr))
            Add(6, 7);
        if ((m_tf == 3 || m_tr == 7) && m_p.CanBlackCastle(false) && ClearBetween(3, 7, m_tf, m_tr))
            Add(2, 7);
    }

    void Pawn()
    {
        const int df = m_tf - m_sf, below = m_sr - m_tr;
        if (m_tr > 4 || std::abs(df) > 2 || m_sr == 0)
            return;
        const int r1 = m_sr - 1;
        if (std::abs(df) == 2 && below == 2 && White(m_sf + df / 2, r1) && Allowed(df / 2, -1))
            Add(m_sf + df / 2, r1);
        if (std::abs(df) == 1) {
            if (below == 2 && Empty(m_sf, r1) && Allowed(0, -1))
                Add(m_sf, r1);
            if (below == 3 && m_sr == 6 && Empty(m_sf, 5) && Empty(m_sf, 4) && Allowed(0, -1))
                Add(m_sf, 4);
        }
        if (df == 0 && below == 2)
            for (int cf = m_sf - 1; cf <= m_sf + 1; cf += 2)
                if (cf >= 0 && cf <= 7 && White(cf, r1) && Allowed(cf - m_sf, -1))
                    Add(cf, r1);
        if (m_sr == 1)
            for (int cf = m_sf - 1; cf <= m_sf + 1; ++cf) {
                if (cf < 0 || cf > 7 || (cf == m_sf ? !Empty(cf, 0) : !White(cf, 0)) || !Allowed(cf - m_sf, -1)
                    || (cf == m_tf && m_tr == 0))
                    continue;
                TMove promotions[4];
                const uint8_t n = GetPromotionsAttackingSquare(m_p, m_sf, m_sr, cf, 0, m_tf, m_tr, promotions);
                for (int i = 0; i < n; ++i)
                    Add(cf, 0, promotions[i].PromotionKind());
            }
    }

    void Knight()
    {
        static constexpr int jumps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
        for (const auto& j : jumps) {
            const int f = m_sf + j[0], r = m_sr + j[1];
            const int jf = std::abs(f - m_tf), jr = std::abs(r - m_tr);
            if (IsOnBoard(f, r) && ((jf == 1 && jr == 2) || (jf == 2 && jr == 1)) && !Black(f, r)
                && Allowed(j[0], j[1]))
                Add(f, r);
        }
    }

    void Rook()
    {
        if (m_sf == m_tf || m_sr == m_tr) {
            int pieces = 0, last = -1;
            const int df = Sign(m_tf - m_sf), dr = Sign(m_tr - m_sr);
            for (int f = m_sf + df, r = m_sr + dr; f != m_tf || r != m_tr; f += df, r += dr)
                if (!Empty(f, r))
                    ++pieces, last = Square(f, r);
            if (pieces == 1 && (m_p.m_board[last] & WHITE) != 0 && Allowed(df, dr))
                Add(FileOf(static_cast<uint8_t>(last)), RankOf(static_cast<uint8_t>(last)));
            return;
        }
        const int crossings[2][2] = {{m_tf, m_sr}, {m_sf, m_tr}};
        for (const auto& c : crossings) {
            const int f = c[0], r = c[1];
            if (!Black(f, r) && ClearBetween(m_sf, m_sr, f, r) && ClearBetween(f, r, m_tf, m_tr)
                && Allowed(Sign(f - m_sf), Sign(r - m_sr)))
                Add(f, r);
        }
    }

    void Slider(bool queen)
    {
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                if ((df == 0 && dr == 0) || (!queen && (df == 0 || dr == 0)) || !Allowed(df, dr))
                    continue;
                for (int f = m_sf + df, r = m_sr + dr; IsOnBoard(f, r); f += df, r += dr) {
                    if (Black(f, r))
                        break;
                    if (SeesTarget(f, r, queen, true))
                        Add(f, r);
                    if (White(f, r))
                        break;
                }
            }
    }

    // Every move of the piece that leaves the line between the target and a Black line piece behind it.
    void Unmasking(uint8_t code)
    {
        const uint8_t kind = code & KIND_MASK;
        if (kind == KIND_QUEEN || !ClearBetween(m_sf, m_sr, m_tf, m_tr) || (m_sf == m_tf && m_sr == m_tr))
            return;
        const bool straight = m_sf == m_tf || m_sr == m_tr;
        const int df = Sign(m_sf - m_tf), dr = Sign(m_sr - m_tr);
        const bool behind = straight ? IsBlackRookOrQueenOnRay(m_p.m_board, m_sf, m_sr, df, dr)
                                     : IsBlackBishopOrQueenOnRay(m_p.m_board, m_sf, m_sr, df, dr);
        if (!behind || (kind == KIND_ROOK && straight) || (kind == KIND_BISHOP && !straight))
            return;
        TMove moves[32];
        const uint8_t n = m_p.GenerateBlackPieceMoves(m_s, moves);
        const uint8_t king = m_p.BlackKingSquare();
        for (int i = 0; i < n; ++i) {
            const uint8_t to = moves[i].to;
            const int tf = FileOf(to), tr = RankOf(to);
            // The move must leave the line through the target.
            if ((tf - m_tf) * (m_sr - m_tr) == (tr - m_tr) * (m_sf - m_tf))
                continue;
            if (m_s == king) {
                TChessboard lifted = m_p;
                lifted.m_board[king] = EMPTY;
                if (lifted.IsSquareAttackedByWhiteScan(tf, tr))
                    continue;
            } else if (!Allowed(Sign(tf - m_sf), Sign(tr - m_sr))) {
                continue;
            }
            if (m_byCount < 64)
                m_pOut[m_byCount++] = moves[i];
        }
    }
};

} // namespace

uint8_t CollectBlackPieceMovesToAttackSquare(TChessboard& p, uint8_t square, uint8_t target, TMove* moves)
{
    if (square >= 64 || target >= 64 || (p.m_board[square] & BLACK) == 0)
        return 0;
    return TAttackCollector(p, square, target, moves).Run();
}

namespace {

// The Black pawn on (f, r) joins the defence of a square: on its king's file with the square ahead free, or
// diagonally below its king with a White piece to take (or its king one file from the edge on that side).
bool IsPawnAdmitted(const TChessboard& p, int f, int r)
{
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    if (f == kf && r > 0 && p.m_board[Square(f, r - 1)] == EMPTY)
        return true;
    for (int side = -1; side <= 1; side += 2) {
        if (f != kf + side || r != kr - 1 || kf + side < 0 || kf + side > 7)
            continue;
        const int edgeFile = side < 0 ? 1 : 6;
        const int cf = f + side, cr = r - 1;
        if (kf == edgeFile || (IsOnBoard(cf, cr) && (p.m_board[Square(cf, cr)] & WHITE) != 0))
            return true;
    }
    return !IsPinnedImmobileToBlackKing(p, f, r);
}

} // namespace

uint8_t CollectBlackMovesAttackingSquare(TChessboard& p, int file, int rank, TMove* moves, uint8_t excluded)
{
    const uint8_t target = Square(file, rank);
    uint8_t n = 0;
    for (uint8_t s = 0; s < 64 && n < 64; ++s) {
        const uint8_t code = p.m_board[s];
        if ((code & BLACK) == 0 || s == excluded || s == target)
            continue;
        const uint8_t kind = code & KIND_MASK;
        if (kind == KIND_PAWN ? !IsPawnAdmitted(p, FileOf(s), RankOf(s))
                              : kind != KIND_KING && IsPinnedImmobileToBlackKing(p, FileOf(s), RankOf(s)))
            continue;
        TMove own[64];
        const uint8_t count = CollectBlackPieceMovesToAttackSquare(p, s, target, own);
        for (int i = 0; i < count && n < 64; ++i)
            moves[n++] = own[i];
    }
    return n;
}

bool CanBlackAttackSquareByMove(TChessboard& p, uint8_t square, uint8_t stop)
{
    TMove replies[MOVE_BUFFER_SIZE];
    int count = GenerateBlackReplyList(p, replies);
    // The caller passes White's threat square as the stop square: the scan ends there (see the header).
    for (int i = 0; i < count; ++i)
        if (replies[i].to == stop)
            count = i;
    const TReplyWalk walk = WalkBlackReplyList(p, replies, count, [&](TChessboard& after, const TMove& reply) {
        uint8_t attacker;
        if (after.FindLegalBlackAttacker(FileOf(square), RankOf(square), &attacker))
            return false;
        TChessboard& pass = CopyToChildSlot(after);
        TMove next[64];
        return !pass.MakeNullMoveAtWhiteKing() || CollectBlackPieceMovesToAttackSquare(pass, reply.to, square, next) == 0;
    });
    return walk.m_end != TReplyWalk::Complete;
}
