// Moves that bring a White piece to attack a square: the moved piece itself, or a White slider whose line the
// move opens. One walk serves the two yes/no tests and the collecting routine.
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

namespace {

enum TAttackMode { ANY_MOVE, PIECE_MOVE, COLLECT };

constexpr int Directions[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
constexpr int RookOpeningDirections[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};

template <TAttackMode Mode>
class TAttackMoveWalk {
public:
    TAttackMoveWalk(TChessboard& p, int tf, int tr, TMove* out) : m_p(p), m_tf(tf), m_tr(tr), m_pOut(out) {}

    // True when the walk stopped at a found move (yes/no modes); the collected count is in m_byCount.
    bool Run()
    {
        for (int sq = 0; sq < 64; ++sq) {
            const uint8_t code = m_p.m_board[sq];
            if ((code & WHITE) == 0 || sq == Square(m_tf, m_tr))
                continue;
            if (code == WK && Mode == PIECE_MOVE)
                continue;
            if (code != WK && IsSkippedAsPinned(static_cast<uint8_t>(sq)))
                continue;
            if (DirectMoves(static_cast<uint8_t>(sq)) || OpenedLines(static_cast<uint8_t>(sq)))
                return true;
        }
        return false;
    }

    uint8_t m_byCount = 0;

private:
    // Writes the move (collecting) or asks to stop (yes/no).
    bool Emit(uint8_t from, uint8_t to, uint8_t kind = 0)
    {
        if constexpr (Mode == COLLECT) {
            m_pOut[m_byCount++] = MakeMove(from, to, kind);
            return false;
        } else {
            return true;
        }
    }

    const uint8_t* Board() const { return m_p.m_board; }
    bool IsWhiteOn(int f, int r) const { return (Board()[Square(f, r)] & WHITE) != 0; }
    bool IsBlackOn(int f, int r) const { return IsOnBoard(f, r) && (Board()[Square(f, r)] & BLACK) != 0; }
    bool IsEmptyOn(int f, int r) const { return IsOnBoard(f, r) && Board()[Square(f, r)] == EMPTY; }

    bool IsSkippedAsPinned(uint8_t sq) const
    {
        const int pf = FileOf(sq), pr = RankOf(sq);
        if (!m_p.IsWhitePiecePinned(pf, pr))
            return false;
        if (Board()[sq] != WP)
            return true;
        const int kf = m_p.m_byWhiteKingFile, kr = m_p.m_byWhiteKingRank;
        if (pf == kf && pr < 7 && Board()[sq + 8] == EMPTY)
            return false;
        if (pr == kr + 1 && std::abs(pf - kf) == 1) {
            const int bf = pf + (pf - kf), br = pr + 1;
            if (!IsOnBoard(bf, br) || (Board()[Square(bf, br)] & BLACK) != 0)
                return false;
        }
        return true;
    }

    bool Pin(int pf, int pr, int f, int r) const { return m_p.PassesWhitePinRule(pf, pr, f, r); }

    bool DirectMoves(uint8_t sq)
    {
        const int pf = FileOf(sq), pr = RankOf(sq);
        switch (Board()[sq]) {
        case WK:
            return KingMoves(sq) || Castling();
        case WP:
            return PawnMoves(pf, pr);
        case WN:
            return KnightMoves(sq);
        case WB:
            return SliderMoves(pf, pr, false);
        case WQ:
            return SliderMoves(pf, pr, true);
        case WR:
            return RookMoves(pf, pr);
        default:
            return false;
        }
    }

    bool KingMoves(uint8_t sq)
    {
        if (KingDistance(FileOf(sq), RankOf(sq), m_tf, m_tr) != 2)
            return false;
        TSquareList common;
        ListCommonNeighbourSquares(sq, Square(m_tf, m_tr), common);
        for (int i = 0; i < common.m_byCount; ++i) {
            const uint8_t c = common.m_bySquares[i];
            if ((Board()[c] & WHITE) == 0 && !m_p.IsSquareAttackedByBlack(FileOf(c), RankOf(c)) && Emit(sq, c))
                return true;
        }
        return false;
    }

    bool Castling()
    {
        if (m_p.WhiteKingSquare() != 4 || m_p.m_chWhiteKingChecker >= 0)
            return false;
        for (int side = 0; side < 2; ++side) {
            const bool kingSide = side == 0;
            const int rookFile = kingSide ? 5 : 3;
            if (m_tr != 0 && m_tf != rookFile)
                continue;
            if (Board()[kingSide ? 7 : 0] != WR || !m_p.CanWhiteCastle(kingSide))
                continue;
            if (m_tf == rookFile && m_tr == 0)
                continue; // the rook would stand on the target
            const bool open = m_tr == 0 ? IsPathEmpty(Board(), rookFile, 0, m_tf, 0, 4)
                                        : IsPathEmpty(Board(), rookFile, 0, m_tf, m_tr, 4);
            if (open && Emit(4, kingSide ? 6 : 2))
                return true;
        }
        return false;
    }

    bool PawnMoves(int pf, int pr)
    {
        const uint8_t from = Square(pf, pr);
        const int dfile = std::abs(m_tf - pf);
        if (m_tr > 2 && dfile <= 2) {
            if (dfile == 2 && m_tr == pr + 2) {
                const int mf = (pf + m_tf) / 2;
                if (IsBlackOn(mf, pr + 1) && Pin(pf, pr, mf, pr + 1) && Emit(from, Square(mf, pr + 1)))
                    return true;
            }
            if (dfile == 1 && m_tr == pr + 2 && IsEmptyOn(pf, pr + 1) && Pin(pf, pr, pf, pr + 1)
                && Emit(from, Square(pf, pr + 1)))
                return true;
            if (dfile == 1 && pr == 1 && m_tr == 4 && IsEmptyOn(pf, 2) && IsEmptyOn(pf, 3) && Pin(pf, pr, pf, 3)
                && Emit(from, Square(pf, 3)))
                return true;
            if (dfile == 0 && m_tr == pr + 2)
                for (int cf = pf - 1; cf <= pf + 1; cf += 2)
                    if (IsBlackOn(cf, pr + 1) && Pin(pf, pr, cf, pr + 1) && Emit(from, Square(cf, pr + 1)))
                        return true;
        }
        if (pr == 6) {
            const int order[3] = {pf, pf - 1, pf + 1};
            for (int qf : order) {
                if (!IsOnBoard(qf, 7) || (qf == m_tf && m_tr == 7))
                    continue;
                const bool possible = qf == pf ? IsEmptyOn(qf, 7) : IsBlackOn(qf, 7);
                if (!possible || !Pin(pf, pr, qf, 7))
                    continue;
                if constexpr (Mode == COLLECT) {
                    m_byCount = static_cast<uint8_t>(
                        m_byCount + GetPromotionsAttackingSquare(m_p, pf, pr, qf, 7, m_tf, m_tr, m_pOut + m_byCount));
                } else {
                    if (IsLineOrKnightPathClear(m_p, pf, pr, qf, 7, m_tf, m_tr))
                        return true;
                }
            }
        }
        return false;
    }

    bool KnightMoves(uint8_t sq)
    {
        const int row = KnightJumps.m_byRow[sq];
        for (int i = 0; i < KnightJumps.m_byCount[row]; ++i) {
            const uint8_t j = static_cast<uint8_t>(sq + KnightJumps.m_chOffsets[row][i]);
            const int jf = FileOf(j), jr = RankOf(j);
            if ((Board()[j] & WHITE) == 0 && std::abs(jf - m_tf) * std::abs(jr - m_tr) == 2
                && Pin(FileOf(sq), RankOf(sq), jf, jr) && Emit(sq, j))
                return true;
        }
        return false;
    }

    bool SliderMoves(int pf, int pr, bool queen)
    {
        const uint8_t from = Square(pf, pr);
        for (const auto& d : Directions) {
            const bool straight = d[0] == 0 || d[1] == 0;
            if (straight && !queen)
                continue;
            if (!Pin(pf, pr, pf + d[0], pr + d[1]))
                continue;
            for (int f = pf + d[0], r = pr + d[1]; IsOnBoard(f, r); f += d[0], r += d[1]) {
                const uint8_t code = Board()[Square(f, r)];
                if ((code & WHITE) != 0)
                    break;
                const bool sees = queen ? AreAligned(f, r, m_tf, m_tr) : AreDiagonal(f, r, m_tf, m_tr);
                if (sees && IsPathEmpty(Board(), f, r, m_tf, m_tr) && Emit(from, Square(f, r)))
                    return true;
                if (code != EMPTY)
                    break;
            }
        }
        return false;
    }

    bool RookMoves(int pf, int pr)
    {
        const uint8_t from = Square(pf, pr);
        if (pf != m_tf && pr != m_tr) {
            const int corners[2][2] = {{m_tf, pr}, {pf, m_tr}};
            for (const auto& c : corners) {
                if (IsWhiteOn(c[0], c[1]) || !Pin(pf, pr, c[0], c[1]))
                    continue;
                if (IsPathEmpty(Board(), pf, pr, c[0], c[1]) && IsPathEmpty(Board(), c[0], c[1], m_tf, m_tr)
                    && Emit(from, Square(c[0], c[1])))
                    return true;
            }
            return false;
        }
        const int sf = Sign(m_tf - pf), sr = Sign(m_tr - pr);
        int between = 0, last = -1;
        for (int f = pf + sf, r = pr + sr; f != m_tf || r != m_tr; f += sf, r += sr)
            if (Board()[Square(f, r)] != EMPTY)
                ++between, last = Square(f, r);
        if (between == 1 && (Board()[last] & BLACK) != 0 && Pin(pf, pr, FileOf(static_cast<uint8_t>(last)),
                                                               RankOf(static_cast<uint8_t>(last))))
            return Emit(from, static_cast<uint8_t>(last));
        return false;
    }

    // Step 8: lines that the piece's moves open toward the target.
    bool OpenedLines(uint8_t sq)
    {
        const int pf = FileOf(sq), pr = RankOf(sq);
        const uint8_t code = Board()[sq];
        const bool straight = AreStraight(pf, pr, m_tf, m_tr);
        const bool diagonal = AreDiagonal(pf, pr, m_tf, m_tr);
        if (code == WQ || (!straight && !diagonal) || !IsPathEmpty(Board(), pf, pr, m_tf, m_tr))
            return false;
        const uint8_t* c = m_p.m_byPieceCount;
        const int sf = Sign(pf - m_tf), sr = Sign(pr - m_tr);
        const bool straightBehind = straight && c[PC_WHITE_ROOKS] + c[PC_WHITE_QUEENS] != 0
                                    && m_p.IsWhiteRookOrQueenOnRay(pf, pr, sf, sr);
        const bool diagonalBehind = diagonal && c[PC_WHITE_BISHOPS] + c[PC_WHITE_QUEENS] != 0
                                    && m_p.IsWhiteBishopOrQueenOnRay(pf, pr, sf, sr);
        if (code == WK || code == WP || code == WN) {
            if (!straightBehind && !diagonalBehind)
                return false;
            TMove moves[32];
            const uint8_t n = m_p.GenerateWhitePieceMoves(sq, moves);
            for (int i = 0; i < n; ++i) {
                const uint8_t to = moves[i].to;
                const int tf = FileOf(to), tr = RankOf(to);
                const bool leaves = straightBehind ? (pf == m_tf ? tf != pf : tr != pr)
                                                   : !IsSquareBetween(to, sq, Square(m_tf, m_tr));
                if (!leaves)
                    continue;
                const bool legal = code == WK ? !m_p.IsSquareAttackedByBlackWithout(tf, tr, sq) : Pin(pf, pr, tf, tr);
                if (legal && Emit(sq, to, moves[i].PromotionKind()))
                    return true;
            }
            return false;
        }
        if (code == WB && straightBehind)
            return AllSliderMoves(pf, pr, Directions, 8, false);
        if (code == WR && diagonalBehind)
            return AllSliderMoves(pf, pr, RookOpeningDirections, 4, true);
        return false;
    }

    // Every move of the slider that passes the pin rule, directions in the given order, near to far.
    bool AllSliderMoves(int pf, int pr, const int (*dirs)[2], int dirCount, bool straight)
    {
        const uint8_t from = Square(pf, pr);
        for (int i = 0; i < dirCount; ++i) {
            const int df = dirs[i][0], dr = dirs[i][1];
            if ((df == 0 || dr == 0) != straight || !Pin(pf, pr, pf + df, pr + dr))
                continue;
            for (int f = pf + df, r = pr + dr; IsOnBoard(f, r); f += df, r += dr) {
                const uint8_t code = Board()[Square(f, r)];
                if ((code & WHITE) != 0)
                    break;
                if (Emit(from, Square(f, r)))
                    return true;
                if (code != EMPTY)
                    break;
            }
        }
        return false;
    }

    TChessboard& m_p;
    const int m_tf, m_tr;
    TMove* m_pOut;
};

} // namespace

bool CanWhiteMoveToAttackSquare(TChessboard& position, int file, int rank)
{
    if (!IsOnBoard(file, rank))
        return false;
    return TAttackMoveWalk<ANY_MOVE>(position, file, rank, nullptr).Run();
}

bool CanWhitePieceMoveToAttackSquare(TChessboard& position, int file, int rank)
{
    if (!IsOnBoard(file, rank))
        return false;
    return TAttackMoveWalk<PIECE_MOVE>(position, file, rank, nullptr).Run();
}

uint8_t CollectWhiteMovesToAttackSquare(TChessboard& position, int file, int rank, TMove* moves)
{
    if (!IsOnBoard(file, rank))
        return 0;
    TAttackMoveWalk<COLLECT> walk(position, file, rank, moves);
    walk.Run();
    return walk.m_byCount;
}

uint8_t GetPromotionsAttackingSquare(const TChessboard& position, int pawnFile, int pawnRank, int promoFile,
                                     int promoRank, int targetFile, int targetRank, TMove* moves)
{
    if (!IsOnBoard(pawnFile, pawnRank) || !IsOnBoard(promoFile, promoRank) || !IsOnBoard(targetFile, targetRank))
        return 0;
    const uint8_t from = Square(pawnFile, pawnRank), to = Square(promoFile, promoRank);
    const int df = std::abs(promoFile - targetFile), dr = std::abs(promoRank - targetRank);
    if (df * dr == 2) {
        moves[0] = MakeMove(from, to, KIND_KNIGHT);
        return 1;
    }
    if (!AreAligned(promoFile, promoRank, targetFile, targetRank)
        || !IsPathEmpty(position.m_board, promoFile, promoRank, targetFile, targetRank, from))
        return 0;
    moves[0] = MakeMove(from, to, KIND_QUEEN);
    moves[1] = MakeMove(from, to, df == 0 || dr == 0 ? KIND_ROOK : KIND_BISHOP);
    return 2;
}
