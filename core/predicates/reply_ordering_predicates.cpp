// Predicates the reply ordering asks about the position after a reply: whether Black holds out against checks
// alone, whether the piece that has just moved can be won, whether the Black line piece that has just moved pins a
// White piece, whether a White pawn can give check, and the two small tests of the unblock-figure and key-diagonal
// heuristics.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/special_heuristics.h"

using namespace predicates;

namespace {


// Black answers the check from c in the child at once: the king takes an unprotected checker next to it, another
// Black piece takes it, or a checking pawn that has just made its double step is taken en passant.
bool CanBlackAnswerChecker(const TChessboard& child, uint8_t c)
{
    const int cf = FileOf(c), cr = RankOf(c);
    if (IsBlackKingNextTo(child, cf, cr) && !child.IsSquareAttackedByWhite(cf, cr))
        return true;
    uint8_t entry;
    if (child.FindLegalBlackAttacker(cf, cr, &entry))
        return true;
    if (child.m_board[c] == WP && cr == 3 && child.m_lastMove.to == c && child.m_lastMove.from + 16 == c)
        for (int bf = cf - 1; bf <= cf + 1; bf += 2) {
            if (bf < 0 || bf > 7 || child.m_board[Square(bf, cr)] != BP)
                continue;
            if (!child.DoesBlackMoveExposeKing(MakeMove(Square(bf, cr), static_cast<uint8_t>(c - 8))))
                return true;
        }
    return false;
}

} // namespace

bool CanBlackSurviveChecks(TChessboard& position, uint8_t plies)
{
    if (plies == 0 || position.m_wPliesLeft == 0)
        return true;
    TMove moves[MOVE_BUFFER];
    TTrialSlot slot(position);
    if (!position.IsWhiteToMove()) {
        const int count = GenerateBlackTrialMoves(position, moves);
        bool played = false;
        for (int i = 0; i < count; ++i) {
            const uint8_t made = slot.MakeBlack(moves[i]);
            if (made == 0)
                continue;
            if (made == 255 || CanBlackSurviveChecks(slot.Child(), static_cast<uint8_t>(plies - 1)))
                return true;
            played = true;
        }
        return !played && position.m_chBlackKingChecker < 0;
    }
    if (plies == 1)
        return !HasWhiteUncapturableCheckAnySide(position);
    const int count = position.GenerateWhiteCheckingMoves(moves);
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    for (int i = 0; i < count; ++i) {
        if (slot.MakeWhite(moves[i]) == 0)
            continue;
        TChessboard& child = slot.Child();
        const int8_t c = child.m_chBlackKingChecker;
        const uint8_t t = moves[i].to;
        bool skip = false;
        if (c >= 0 && c < 64) {
            skip = CanBlackAnswerChecker(child, static_cast<uint8_t>(c));
            if (!skip && c != t && KingDistance(kf, kr, FileOf(t), RankOf(t)) == 1)
                skip = !IsSquareAttackedByWhiteWithBlackPieceLifted(child, FileOf(t), RankOf(t), child.BlackKingSquare());
        }
        if (!skip && !CanBlackSurviveChecks(child, static_cast<uint8_t>(plies - 1)))
            return false;
    }
    return true;
}

bool CanLastMovedPieceBeCaptured(const TChessboard& position)
{
    const uint8_t t = position.m_lastMove.to;
    if (position.m_pParent == nullptr || t > 63)
        return false;
    const bool capture = position.m_pParent->m_board[t] != EMPTY;
    const int tf = FileOf(t), tr = RankOf(t);
    const uint8_t mover = position.m_board[t];
    if (!position.IsWhiteToMove()) {
        if (mover == WK || capture || position.IsSquareAttackedByWhite(tf, tr))
            return false;
        return position.IsSquareAttackedByBlack(tf, tr);
    }
    if (mover == BK || capture)
        return false;
    const int8_t checker = position.m_chWhiteKingChecker;
    uint8_t entries[40];
    uint8_t entry;
    if (checker == DOUBLE_CHECK)
        return IsWhiteKingNextTo(position, tf, tr) && !position.IsSquareAttackedByBlack(tf, tr);
    if (checker >= 0 && checker != t) {
        const int cf = FileOf(static_cast<uint8_t>(checker)), cr = RankOf(static_cast<uint8_t>(checker));
        const uint8_t w = position.CollectLegalWhiteAttackers(cf, cr, entries);
        if (w == 0)
            return false;
        return w == 1 ? !position.FindLegalBlackAttackerKingFirst(cf, cr, &entry)
                      : !position.FindLegalBlackAttacker(cf, cr, &entry);
    }
    const uint8_t n = position.CollectLegalWhiteAttackersWithKingXRay(tf, tr, entries);
    int direct = 0, last = -1;
    for (int i = 0; i < n; ++i)
        if (entries[i] < 64)
            ++direct, last = entries[i];
    if (direct == 0)
        return false;
    if (direct == 1 && position.m_board[last] == WK)
        return !position.FindBlackAttackerKingFirstPinMarked(tf, tr, &entry);
    const uint8_t m = position.CollectBlackAttackersWithKingPinMarked(tf, tr, entries);
    int free = 0, only = -1;
    for (int i = 0; i < m; ++i)
        if ((entries[i] & 0x40) == 0)
            ++free, only = entries[i] & 63;
    if (free == 0)
        return true;
    return free == 1 && position.m_board[only] == BK;
}

uint8_t DoesLastBlackMovePinWhitePiece(TChessboard& position)
{
    const uint8_t t = position.m_lastMove.to;
    if (t > 63)
        return 0;
    const int tf = FileOf(t), tr = RankOf(t);
    const int wf = position.m_byWhiteKingFile, wr = position.m_byWhiteKingRank;
    const bool straight = AreStraight(tf, tr, wf, wr), diagonal = AreDiagonal(tf, tr, wf, wr);
    if (!straight && !diagonal)
        return 0;
    const uint8_t need = straight ? 0x88 : 0x84;
    if ((position.m_board[t] & need) != need)
        return 0;
    const int s = FirstPieceOnRay(position.m_board, tf, tr, Sign(wf - tf), Sign(wr - tr));
    if (s < 0 || s == position.WhiteKingSquare())
        return 0;
    const uint8_t pinned = position.m_board[s];
    const uint8_t along = WHITE | (straight ? KIND_ROOK : KIND_BISHOP);
    if ((pinned & WHITE) == 0 || pinned == WP || (pinned & along) == along)
        return 0;
    const int sf = FileOf(static_cast<uint8_t>(s)), sr = RankOf(static_cast<uint8_t>(s));
    if (!IsPathEmpty(position.m_board, sf, sr, wf, wr))
        return 0;
    if (IsSquareAttackedByWhiteIgnoringKing(position, sf, sr))
        return 1;
    uint8_t entries[40];
    const int distance = KingDistance(sf, sr, position.m_byBlackKingFile, position.m_byBlackKingRank);
    const uint8_t attackers = position.CollectBlackAttackersWithKingPinMarked(sf, sr, entries);
    if (distance == 1 && attackers <= 1)
        return 1;
    if (distance == 2 && attackers == 1)
        return CanWhiteMoveToAttackSquare(position, sf, sr) ? 1 : 2;
    return CanWhitePieceMoveToAttackSquare(position, sf, sr) ? 1 : 2;
}

bool CanWhitePawnCheckBlackKing(const TChessboard& position)
{
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    if (kr <= 2)
        return false;
    const auto pawnMove = [&](int ff, int fr, int tf, int tr) {
        return ff >= 0 && ff <= 7 && position.m_board[Square(ff, fr)] == WP
               && IsWhiteMovePinFree(position, Square(ff, fr), Square(tf, tr));
    };
    for (int side = -1; side <= 1; side += 2) {
        const int tf = kf + side, tr = kr - 1;
        if (tf < 0 || tf > 7)
            continue;
        const uint8_t target = position.m_board[Square(tf, tr)];
        if ((target & BLACK) != 0) {
            if (pawnMove(kf, kr - 2, tf, tr) || pawnMove(kf + 2 * side, kr - 2, tf, tr))
                return true;
        } else if (target == EMPTY) {
            if (pawnMove(tf, kr - 2, tf, tr))
                return true;
            if (kr == 4 && position.m_board[Square(tf, 2)] == EMPTY && pawnMove(tf, 1, tf, tr))
                return true;
        }
    }
    return false;
}

bool IsLastMoveOnUnblockFigure(const TChessboard& position)
{
    if ((position.m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) == 0 || position.m_pSearchContext == nullptr)
        return false;
    const int count = std::min<int>(position.m_pSearchContext->m_state.m_byTrackedPieceCount, 8);
    for (int i = 0; i < count; ++i) {
        const uint8_t square = position.m_byMovedBlackPieces[i];
        if ((square & 0x80) == 0 && square == position.m_lastMove.to)
            return true;
    }
    return false;
}

bool IsOnKeyDiagonal(uint8_t square, uint16_t keySquares)
{
    const uint8_t a = keySquares & 0xFF, b = keySquares >> 8;
    if (square > 63 || a > 63 || b > 63)
        return false;
    const int sf = FileOf(square), sr = RankOf(square);
    const auto onLine = [&](uint8_t key, int direction) {
        const int df = sf - FileOf(key), dr = sr - RankOf(key);
        return df == direction * dr;
    };
    // The key diagonal runs through both key squares: a square counts when it lies on that line, in the a1-h8
    // direction or in the h1-a8 direction (a square on another rank 7 or 9 squares away does not).
    return (onLine(a, 1) && onLine(b, 1)) || (onLine(a, -1) && onLine(b, -1));
}
