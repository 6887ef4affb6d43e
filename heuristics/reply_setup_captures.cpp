// Black-reply ordering: the capture tests the set-up and the score terms repeat, and the pawn promotion tests.
#include "core/rules/board_lines.h"
#include "heuristics/reply_scoring.h"

using board_lines::AreAligned;
using board_lines::IsPathEmpty;
using board_lines::KingDistance;

namespace {

// K, W and D on one line (integer cross product).
bool AreCollinear(uint8_t k, uint8_t w, uint8_t d)
{
    return (FileOf(w) - FileOf(d)) * (RankOf(w) - RankOf(k)) == (RankOf(w) - RankOf(d)) * (FileOf(w) - FileOf(k));
}

// The pawn may go from w to d without exposing its king: off the king's lines, along the king's line through w,
// or not pinned.
template <bool White>
bool PawnMoveKeepsKingSafe(const TChessboard& x, uint8_t w, uint8_t d)
{
    const uint8_t k = White ? x.WhiteKingSquare() : x.BlackKingSquare();
    if (!AreAligned(FileOf(k), RankOf(k), FileOf(w), RankOf(w)) || AreCollinear(k, w, d))
        return true;
    return White ? !x.IsPinnedToWhiteKing(FileOf(w), RankOf(w)) : !x.IsPinnedToBlackKing(FileOf(w), RankOf(w));
}

// A queen promoted on t would check the Black king: t on one of its lines, nothing between (w counts as empty).
bool ChecksBlackKingFrom(const TChessboard& x, uint8_t t, uint8_t w)
{
    const uint8_t k = x.BlackKingSquare();
    return AreAligned(FileOf(t), RankOf(t), FileOf(k), RankOf(k)) &&
           IsPathEmpty(x.m_board, FileOf(t), RankOf(t), FileOf(k), RankOf(k), w);
}

// The pawn lifted off its square for the time of a test.
class TLiftedSquare {
public:
    TLiftedSquare(TChessboard& x, uint8_t square) : m_x(x), m_bySquare(square), m_byCode(x.m_board[square])
    {
        x.m_board[square] = EMPTY;
    }
    ~TLiftedSquare() { m_x.m_board[m_bySquare] = m_byCode; }
    TLiftedSquare(const TLiftedSquare&) = delete;
    TLiftedSquare& operator=(const TLiftedSquare&) = delete;

private:
    TChessboard& m_x;
    uint8_t m_bySquare, m_byCode;
};

// One capture onto the 8th rank (target t, supporting pawn on `support` or 255 for none on the board's side).
template <bool Checking>
bool PassesPromotionCapture(TChessboard& x, uint8_t w, uint8_t t, int supportFile)
{
    if (Checking && !ChecksBlackKingFrom(x, t, w))
        return false;
    bool covered;
    {
        const TLiftedSquare lifted(x, w);
        if ((x.m_board[t] & BLACK) == 0)
            return false;
        covered = IsCapturableByBlack(x, t);
        if (covered) {
            if (Checking || supportFile < 0 || supportFile > 7 || !x.CanWhitePawnCaptureOn(FileOf(t), RankOf(t)))
                return false;
            const TLiftedSquare second(x, Square(supportFile, 6));
            uint8_t attackers[64];
            return x.CollectLegalBlackAttackersWithKingXRay(FileOf(t), RankOf(t), attackers) <= 1;
        }
    }
    return PawnMoveKeepsKingSafe<true>(x, w, t);
}

template <bool Checking>
bool CanWhitePawnPromote(TChessboard& x, uint8_t w)
{
    const int f = FileOf(w);
    const int8_t checker = x.m_chWhiteKingChecker;
    if (checker >= 0) {
        const uint8_t c = static_cast<uint8_t>(checker);
        if (c == DOUBLE_CHECK || RankOf(c) != 7 || !((f > 0 && c == w + 7) || (f < 7 && c == w + 9)))
            return false;
        if (Checking && !ChecksBlackKingFrom(x, c, w))
            return false;
        {
            const TLiftedSquare lifted(x, w);
            if (IsCapturableByBlack(x, c))
                return false;
        }
        return PawnMoveKeepsKingSafe<true>(x, w, c);
    }
    const uint8_t push = static_cast<uint8_t>(w + 8);
    if (x.m_board[push] == EMPTY && (!Checking || ChecksBlackKingFrom(x, push, w))) {
        bool capturable;
        {
            const TLiftedSquare lifted(x, w);
            capturable = IsCapturableByBlack(x, push);
        }
        if (!capturable && PawnMoveKeepsKingSafe<true>(x, w, push))
            return true;
    }
    if (f > 0 && PassesPromotionCapture<Checking>(x, w, static_cast<uint8_t>(w + 7), f - 2))
        return true;
    return f < 7 && PassesPromotionCapture<Checking>(x, w, static_cast<uint8_t>(w + 9), f + 2);
}

template <bool Checking>
bool ScanWhitePromotions(TChessboard& x)
{
    for (uint8_t w = Square(0, 6); w < 64; ++w) {
        if (x.m_board[w] == WP && CanWhitePawnPromote<Checking>(x, w))
            return true;
    }
    return false;
}

} // namespace

bool IsCapturableByBlack(const TChessboard& p, uint8_t s)
{
    const int f = FileOf(s), r = RankOf(s);
    const uint8_t king = p.BlackKingSquare();
    const int8_t checker = p.m_chBlackKingChecker;
    if (checker >= 0 && static_cast<uint8_t>(checker) != s)
        return KingDistance(king, s) == 1 && !p.IsAttackedByWhiteWithSquareEmptied(f, r, king);
    if (KingDistance(king, s) <= 1 && !p.IsSquareAttackedByWhite(f, r))
        return true;
    uint8_t found[2];
    if (p.FindLegalBlackAttacker(f, r, found))
        return true;
    if (p.m_board[s] != WP || r != 3 || p.m_lastMove.to != s || p.m_lastMove.from != s - 16 || p.IsWhiteToMove())
        return false;
    for (const int side : {-1, 1}) {
        if (f + side < 0 || f + side > 7 || p.m_board[s + side] != BP)
            continue;
        if (!p.DoesBlackMoveExposeKing(MakeMove(static_cast<uint8_t>(s + side), static_cast<uint8_t>(s - 8))))
            return true;
    }
    return false;
}

bool IsCapturableByWhite(const TChessboard& p, uint8_t s)
{
    const int f = FileOf(s), r = RankOf(s);
    const uint8_t king = p.WhiteKingSquare();
    const int8_t checker = p.m_chWhiteKingChecker;
    if (checker >= 0 && static_cast<uint8_t>(checker) != s)
        return KingDistance(king, s) == 1 && !p.IsSquareAttackedByBlackWithout(f, r, king);
    if (KingDistance(king, s) <= 1 && !p.IsSquareAttackedByBlackWithout(f, r, king))
        return true;
    uint8_t found[2];
    if (p.FindLegalWhiteAttacker(f, r, found))
        return true;
    if (p.m_board[s] != BP || r != 4 || p.m_pParent == nullptr || p.m_lastMove.to != s ||
        p.m_lastMove.from != s + 16 || !p.IsWhiteToMove())
        return false;
    for (const int side : {-1, 1}) {
        if (f + side < 0 || f + side > 7 || p.m_board[s + side] != WP)
            continue;
        if (!p.DoesWhiteMoveExposeKing(MakeMove(static_cast<uint8_t>(s + side), static_cast<uint8_t>(s + 8))))
            return true;
    }
    return false;
}

bool CanWhitePawnPromoteSafely(TChessboard& x, uint8_t w) { return CanWhitePawnPromote<false>(x, w); }
bool WhitePromotionScan(TChessboard& x) { return ScanWhitePromotions<false>(x); }
bool WhiteCheckingPromotionScan(TChessboard& x) { return ScanWhitePromotions<true>(x); }

bool BlackPawnMoveKeepsKingSafe(const TChessboard& b, uint8_t p, uint8_t d) { return PawnMoveKeepsKingSafe<false>(b, p, d); }

bool CanBlackPawnPromoteSafely(TChessboard& b, uint8_t p)
{
    const int f = FileOf(p);
    const int8_t checker = b.m_chBlackKingChecker;
    if (checker >= 0) {
        const uint8_t c = static_cast<uint8_t>(checker);
        if (c == DOUBLE_CHECK || RankOf(c) != 0 || !((f > 0 && c == p - 9) || (f < 7 && c == p - 7)))
            return false;
        {
            const TLiftedSquare lifted(b, p);
            if (IsCapturableByWhite(b, c))
                return false;
        }
        return BlackPawnMoveKeepsKingSafe(b, p, c);
    }
    const auto passes = [&](uint8_t target, bool capture) {
        if (capture ? (b.m_board[target] & WHITE) == 0 : b.m_board[target] != EMPTY)
            return false;
        bool capturable;
        {
            const TLiftedSquare lifted(b, p);
            capturable = IsCapturableByWhite(b, target);
        }
        return !capturable && BlackPawnMoveKeepsKingSafe(b, p, target);
    };
    return passes(static_cast<uint8_t>(p - 8), false) || (f > 0 && passes(static_cast<uint8_t>(p - 9), true)) ||
           (f < 7 && passes(static_cast<uint8_t>(p - 7), true));
}
