// Attacker lists and finders: one procedure over side, king handling, pin handling, x-ray reporting and
// list-or-first-hit, with each named member a fixed instance of it.
#include <cstdlib>

#include "core/rules/board_lines.h"
#include "core/rules/chessboard.h"

using namespace board_lines;

namespace {

enum class EKing { None, Listed, First };

constexpr uint8_t ENTRY_PINNED = 0x40;
constexpr uint8_t ENTRY_XRAY = 0x80;

template <bool White>
struct TSideTraits {
    static constexpr uint8_t PAWN = White ? WP : BP;
    static constexpr uint8_t KNIGHT = White ? WN : BN;
    static constexpr uint8_t DIAGONAL_MASK = White ? 0x44 : 0x84;
    static constexpr uint8_t STRAIGHT_MASK = White ? 0x48 : 0x88;
    static constexpr int SIDE = White ? 0 : 1;
};

// Diagonal walk orders: White +9, -7, +7, -9; Black +9, +7, -7, -9. Straight lines: -8, +8, -1, +1.
constexpr int WHITE_DIAGONALS[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
constexpr int BLACK_DIAGONALS[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
constexpr int STRAIGHTS[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};

template <bool White, EKing King, bool PinMarked, bool XRay, bool FindFirst>
class TAttackerSearch {
public:
    TAttackerSearch(const TChessboard& position, int file, int rank, uint8_t* out)
        : m_p(position), m_tf(file), m_tr(rank), m_out(out),
          m_kf(White ? position.m_byWhiteKingFile : position.m_byBlackKingFile),
          m_kr(White ? position.m_byWhiteKingRank : position.m_byBlackKingRank)
    {
    }

    uint8_t Run()
    {
        using S = TSideTraits<White>;
        const uint8_t* board = m_p.m_board;
        const uint8_t* counts = m_p.m_byPieceCount;
        const int t = m_tf + 8 * m_tr;
        const bool hasDiagonalPieces = counts[PC_WHITE_BISHOPS + S::SIDE] + counts[PC_WHITE_QUEENS + S::SIDE] != 0;

        if constexpr (King != EKing::None) {
            // A missing king (0xFF) is never next to the target.
            if (std::abs(static_cast<uint8_t>(m_kf) - m_tf) <= 1 && std::abs(static_cast<uint8_t>(m_kr) - m_tr) <= 1)
                if (Emit(static_cast<uint8_t>(m_kf + 8 * m_kr)))
                    return m_n;
        }

        // Pawns on the capture diagonals, each followed (x-ray members) by the bishops and queens behind it.
        if (counts[PC_WHITE_PAWNS + S::SIDE] != 0 && (White ? m_tr >= 2 : m_tr <= 5)) {
            const int dr = White ? -1 : 1;
            for (int df = -1; df <= 1; df += 2) {
                int pf = m_tf + df, pr = m_tr + dr;
                if (pf < 0 || pf > 7 || board[pf + 8 * pr] != S::PAWN)
                    continue;
                if (Consider(pf, pr, 0))
                    return m_n;
                if constexpr (XRay) {
                    if (hasDiagonalPieces && WalkXRay(pf, pr, df, dr, S::DIAGONAL_MASK))
                        return m_n;
                }
            }
        }

        if (counts[PC_WHITE_KNIGHTS + S::SIDE] != 0) {
            if (White && m_p.m_bPieceSquaresValid == 1) {
                int knights = counts[PC_WHITE_KNIGHTS] < 2 ? counts[PC_WHITE_KNIGHTS] : 2;
                for (int i = 0; i < knights; ++i) {
                    int sq = m_p.m_byWhiteKnightSquares[i];
                    int nf = FileOf(static_cast<uint8_t>(sq)), nr = RankOf(static_cast<uint8_t>(sq));
                    if (std::abs(nf - m_tf) * std::abs(nr - m_tr) == 2 && Consider(nf, nr, 0))
                        return m_n;
                }
            } else {
                int row = KnightJumps.m_byRow[t];
                for (int i = 0; i < KnightJumps.m_byCount[row]; ++i) {
                    int sq = t + KnightJumps.m_chOffsets[row][i];
                    if (board[sq] == S::KNIGHT && Consider(FileOf(static_cast<uint8_t>(sq)), RankOf(static_cast<uint8_t>(sq)), 0))
                        return m_n;
                }
            }
        }

        if (hasDiagonalPieces) {
            const auto& dirs = White ? WHITE_DIAGONALS : BLACK_DIAGONALS;
            for (const auto& d : dirs)
                if (WalkLine(d[0], d[1], S::DIAGONAL_MASK))
                    return m_n;
        }
        if (counts[PC_WHITE_ROOKS + S::SIDE] + counts[PC_WHITE_QUEENS + S::SIDE] != 0) {
            for (const auto& d : STRAIGHTS)
                if (WalkLine(d[0], d[1], S::STRAIGHT_MASK))
                    return m_n;
        }
        return m_n;
    }

private:
    // Writes an entry; true when the search ends here (a finder's first hit).
    bool Emit(uint8_t entry)
    {
        m_out[m_n++] = entry;
        return FindFirst;
    }

    // The pin rule for a candidate on (pf, pr): pinned against its own king for a capture that leaves the line.
    bool IsPinnedForCapture(int pf, int pr) const
    {
        const int kf = m_kf, kr = m_kr;
        if (!(pf == kf || pr == kr || std::abs(pf - kf) == std::abs(pr - kr)))
            return false;
        // Beyond a piece on an edge the line from the king leaves the board unless it runs along that edge.
        bool inner = pf >= 1 && pf <= 6 && pr >= 1 && pr <= 6;
        if (!inner && !((pf == kf && (pf == 0 || pf == 7)) || (pr == kr && (pr == 0 || pr == 7))))
            return false;
        if ((pf - m_tf) * (pr - kr) == (pr - m_tr) * (pf - kf))
            return false;
        return White ? m_p.IsPinnedToWhiteKing(pf, pr) : m_p.IsPinnedToBlackKing(pf, pr);
    }

    // A non-king candidate; true when the search ends here.
    bool Consider(int pf, int pr, uint8_t xray)
    {
        uint8_t entry = static_cast<uint8_t>(pf + 8 * pr) | xray;
        if (IsPinnedForCapture(pf, pr)) {
            if constexpr (PinMarked)
                return Emit(entry | ENTRY_PINNED);
            else
                return false;
        }
        return Emit(entry);
    }

    // From (f, r) exclusive outward: own line pieces of the mask met before any other piece are x-ray candidates.
    bool WalkXRay(int f, int r, int df, int dr, uint8_t mask)
    {
        for (f += df, r += dr; f >= 0 && f < 8 && r >= 0 && r < 8; f += df, r += dr) {
            uint8_t code = m_p.m_board[f + 8 * r];
            if (code == 0)
                continue;
            if ((code & mask) != mask)
                return false;
            if (Consider(f, r, ENTRY_XRAY))
                return true;
        }
        return false;
    }

    // The line from the target: the first piece is the front candidate when it is an own line piece of the mask.
    bool WalkLine(int df, int dr, uint8_t mask)
    {
        int sq = FirstPieceOnRay(m_p.m_board, m_tf, m_tr, df, dr);
        if (sq < 0 || (m_p.m_board[sq] & mask) != mask)
            return false;
        int f = FileOf(static_cast<uint8_t>(sq)), r = RankOf(static_cast<uint8_t>(sq));
        if (Consider(f, r, 0))
            return true;
        if constexpr (XRay)
            return WalkXRay(f, r, df, dr, mask);
        return false;
    }

    const TChessboard& m_p;
    const int m_tf, m_tr;
    uint8_t* m_out;
    const int m_kf, m_kr;
    uint8_t m_n = 0;
};

template <bool White, EKing King, bool PinMarked, bool XRay>
inline uint8_t Collect(const TChessboard& p, int file, int rank, uint8_t* out)
{
    return TAttackerSearch<White, King, PinMarked, XRay, false>(p, file, rank, out).Run();
}

template <bool White, EKing King, bool PinMarked, bool XRay>
inline bool Find(const TChessboard& p, int file, int rank, uint8_t* out)
{
    return TAttackerSearch<White, King, PinMarked, XRay, true>(p, file, rank, out).Run() != 0;
}

constexpr bool W = true, B = false, PIN_MARKED = true, LEGAL = false, XRAY = true, NO_XRAY = false;

} // namespace

// clang-format off
uint8_t TChessboard::CollectWhiteAttackersWithKingPinMarkedXRay(int f, int r, uint8_t* out) const { return Collect<W, EKing::Listed, PIN_MARKED, XRAY>(*this, f, r, out); }
uint8_t TChessboard::CollectWhiteAttackersWithKingPinMarked(int f, int r, uint8_t* out) const { return Collect<W, EKing::Listed, PIN_MARKED, NO_XRAY>(*this, f, r, out); }
uint8_t TChessboard::CollectWhiteAttackersPinMarkedXRay(int f, int r, uint8_t* out) const { return Collect<W, EKing::None, PIN_MARKED, XRAY>(*this, f, r, out); }
uint8_t TChessboard::CollectWhiteAttackersPinMarked(int f, int r, uint8_t* out) const { return Collect<W, EKing::None, PIN_MARKED, NO_XRAY>(*this, f, r, out); }
uint8_t TChessboard::CollectLegalWhiteAttackersWithKingXRay(int f, int r, uint8_t* out) const { return Collect<W, EKing::Listed, LEGAL, XRAY>(*this, f, r, out); }
uint8_t TChessboard::CollectLegalWhiteAttackersWithKing(int f, int r, uint8_t* out) const { return Collect<W, EKing::Listed, LEGAL, NO_XRAY>(*this, f, r, out); }
uint8_t TChessboard::CollectLegalWhiteAttackersXRay(int f, int r, uint8_t* out) const { return Collect<W, EKing::None, LEGAL, XRAY>(*this, f, r, out); }
uint8_t TChessboard::CollectLegalWhiteAttackers(int f, int r, uint8_t* out) const { return Collect<W, EKing::None, LEGAL, NO_XRAY>(*this, f, r, out); }
uint8_t TChessboard::CollectBlackAttackersWithKingPinMarkedXRay(int f, int r, uint8_t* out) const { return Collect<B, EKing::Listed, PIN_MARKED, XRAY>(*this, f, r, out); }
uint8_t TChessboard::CollectBlackAttackersWithKingPinMarked(int f, int r, uint8_t* out) const { return Collect<B, EKing::Listed, PIN_MARKED, NO_XRAY>(*this, f, r, out); }
uint8_t TChessboard::CollectBlackAttackersPinMarkedXRay(int f, int r, uint8_t* out) const { return Collect<B, EKing::None, PIN_MARKED, XRAY>(*this, f, r, out); }
uint8_t TChessboard::CollectBlackAttackersPinMarked(int f, int r, uint8_t* out) const { return Collect<B, EKing::None, PIN_MARKED, NO_XRAY>(*this, f, r, out); }
uint8_t TChessboard::CollectLegalBlackAttackersWithKingXRay(int f, int r, uint8_t* out) const { return Collect<B, EKing::Listed, LEGAL, XRAY>(*this, f, r, out); }
uint8_t TChessboard::CollectLegalBlackAttackersWithKing(int f, int r, uint8_t* out) const { return Collect<B, EKing::Listed, LEGAL, NO_XRAY>(*this, f, r, out); }
uint8_t TChessboard::CollectLegalBlackAttackersXRay(int f, int r, uint8_t* out) const { return Collect<B, EKing::None, LEGAL, XRAY>(*this, f, r, out); }
uint8_t TChessboard::CollectLegalBlackAttackers(int f, int r, uint8_t* out) const { return Collect<B, EKing::None, LEGAL, NO_XRAY>(*this, f, r, out); }
bool TChessboard::FindWhiteAttackerKingFirstPinMarked(int f, int r, uint8_t* out) const { return Find<W, EKing::First, PIN_MARKED, NO_XRAY>(*this, f, r, out); }
bool TChessboard::FindWhiteAttackerPinMarked(int f, int r, uint8_t* out) const { return Find<W, EKing::None, PIN_MARKED, NO_XRAY>(*this, f, r, out); }
bool TChessboard::FindLegalWhiteAttackerKingFirstXRay(int f, int r, uint8_t* out) const { return Find<W, EKing::First, LEGAL, XRAY>(*this, f, r, out); }
bool TChessboard::FindLegalWhiteAttackerKingFirst(int f, int r, uint8_t* out) const { return Find<W, EKing::First, LEGAL, NO_XRAY>(*this, f, r, out); }
bool TChessboard::FindLegalWhiteAttacker(int f, int r, uint8_t* out) const { return Find<W, EKing::None, LEGAL, NO_XRAY>(*this, f, r, out); }
bool TChessboard::FindBlackAttackerKingFirstPinMarked(int f, int r, uint8_t* out) const { return Find<B, EKing::First, PIN_MARKED, NO_XRAY>(*this, f, r, out); }
bool TChessboard::FindBlackAttackerPinMarked(int f, int r, uint8_t* out) const { return Find<B, EKing::None, PIN_MARKED, NO_XRAY>(*this, f, r, out); }
bool TChessboard::FindLegalBlackAttackerKingFirst(int f, int r, uint8_t* out) const { return Find<B, EKing::First, LEGAL, NO_XRAY>(*this, f, r, out); }
bool TChessboard::FindLegalBlackAttacker(int f, int r, uint8_t* out) const { return Find<B, EKing::None, LEGAL, NO_XRAY>(*this, f, r, out); }
// clang-format on

bool TChessboard::FindLegalBlackAttackerWithSquareEmptied(int file, int rank, uint8_t* out, uint8_t square) const
{
    if (square > 63)
        return FindLegalBlackAttacker(file, rank, out);
    // Only the board byte is changed for the moment, on a copy so that the record itself stays untouched.
    TChessboard lifted = *this;
    lifted.m_board[square] = 0;
    return lifted.FindLegalBlackAttacker(file, rank, out);
}

bool TChessboard::FindWhitePieceAttacker(int file, int rank, uint8_t* fileRankOut) const
{
    const int t = file + 8 * rank;
    auto answer = [&](int sq) {
        fileRankOut[0] = static_cast<uint8_t>(FileOf(static_cast<uint8_t>(sq)));
        fileRankOut[1] = static_cast<uint8_t>(RankOf(static_cast<uint8_t>(sq)));
        return true;
    };
    auto reaches = [&](uint8_t from, bool straight, bool diagonal) {
        int pf = FileOf(from), pr = RankOf(from);
        bool lined = (straight && AreStraight(pf, pr, file, rank)) || (diagonal && AreDiagonal(pf, pr, file, rank));
        return lined && IsPathEmpty(m_board, pf, pr, file, rank);
    };
    const bool valid = m_bPieceSquaresValid == 1;
    if (m_byPieceCount[PC_WHITE_KNIGHTS] != 0) {
        if (valid) {
            int knights = m_byPieceCount[PC_WHITE_KNIGHTS] < 2 ? m_byPieceCount[PC_WHITE_KNIGHTS] : 2;
            for (int i = 0; i < knights; ++i) {
                uint8_t sq = m_byWhiteKnightSquares[i];
                if (std::abs(FileOf(sq) - file) * std::abs(RankOf(sq) - rank) == 2)
                    return answer(sq);
            }
        } else {
            int row = KnightJumps.m_byRow[t];
            for (int i = 0; i < KnightJumps.m_byCount[row]; ++i) {
                int sq = t + KnightJumps.m_chOffsets[row][i];
                if (m_board[sq] == WN)
                    return answer(sq);
            }
        }
    }
    if (valid) {
        if (m_byPieceCount[PC_WHITE_QUEENS] != 0 && reaches(m_byWhiteQueenSquare, true, true))
            return answer(m_byWhiteQueenSquare);
        int rooks = m_byPieceCount[PC_WHITE_ROOKS] < 2 ? m_byPieceCount[PC_WHITE_ROOKS] : 2;
        for (int i = 0; i < rooks; ++i)
            if (reaches(m_byWhiteRookSquares[i], true, false))
                return answer(m_byWhiteRookSquares[i]);
        int bishops = m_byPieceCount[PC_WHITE_BISHOPS] < 2 ? m_byPieceCount[PC_WHITE_BISHOPS] : 2;
        for (int i = 0; i < bishops; ++i)
            if (reaches(m_byWhiteBishopSquares[i], false, true))
                return answer(m_byWhiteBishopSquares[i]);
        return false;
    }
    if (m_byPieceCount[PC_WHITE_BISHOPS] + m_byPieceCount[PC_WHITE_QUEENS] != 0) {
        for (const auto& d : WHITE_DIAGONALS) {
            int sq = FirstPieceOnRay(m_board, file, rank, d[0], d[1]);
            if (sq >= 0 && (m_board[sq] & 0x44) == 0x44)
                return answer(sq);
        }
    }
    if (m_byPieceCount[PC_WHITE_ROOKS] + m_byPieceCount[PC_WHITE_QUEENS] != 0) {
        for (const auto& d : STRAIGHTS) {
            int sq = FirstPieceOnRay(m_board, file, rank, d[0], d[1]);
            if (sq >= 0 && (m_board[sq] & 0x48) == 0x48)
                return answer(sq);
        }
    }
    return false;
}
