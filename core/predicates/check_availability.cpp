// Checks that the other side cannot simply answer by taking the checking piece: White's uncapturable and safe
// checks, and Black's dangerous checks (existence and count). The White tests answer for White to move and the
// Black tests for Black to move; asked with the other side to move, they answer after that side's pass.
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

namespace {

// A one-square step of the White king is a check only by uncovering a White line piece behind it; other moves
// pass.
bool IsCandidateCheck(const TChessboard& p, const TMove& move)
{
    if (p.m_board[move.from] != WK
        || KingDistance(FileOf(move.from), RankOf(move.from), FileOf(move.to), RankOf(move.to)) != 1)
        return true;
    const int ff = FileOf(move.from), fr = RankOf(move.from);
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    if (!AreAligned(ff, fr, kf, kr) || !IsPathEmpty(p.m_board, ff, fr, kf, kr))
        return false;
    const int df = (kf > ff) - (kf < ff), dr = (kr > fr) - (kr < fr);
    if (TChessboard::IsMoveAlongDirection(move, df, dr))
        return false;
    const int behind = FirstPieceOnRay(p.m_board, ff, fr, -df, -dr);
    const uint8_t lineBits = WHITE | (df == 0 || dr == 0 ? KIND_ROOK : KIND_BISHOP);
    return behind >= 0 && (p.m_board[behind] & lineBits) == lineBits;
}

// Black cannot take the piece that gives check from t in the child (the moved piece checks).
bool IsMovedCheckerUncapturable(const TChessboard& child, const TMove& move)
{
    const uint8_t t = move.to;
    const int tf = FileOf(t), tr = RankOf(t);
    if (KingDistance(tf, tr, child.m_byBlackKingFile, child.m_byBlackKingRank) == 1
        && !child.IsSquareAttackedByWhite(tf, tr))
        return false;
    uint8_t entry;
    if (child.FindLegalBlackAttacker(tf, tr, &entry))
        return false;
    if (child.m_board[t] == WP && move.to - move.from == 16 && tr == 3)
        for (int bf = tf - 1; bf <= tf + 1; bf += 2) {
            if (bf < 0 || bf > 7 || child.m_board[Square(bf, tr)] != BP)
                continue;
            if (!child.DoesBlackMoveExposeKing(MakeMove(Square(bf, tr), static_cast<uint8_t>(t - 8))))
                return false;
        }
    return true;
}

bool HasWhiteUncapturableCheckToMove(TChessboard& p)
{
    TMove moves[MOVE_BUFFER];
    const int count = p.GenerateWhiteCheckingMoves(moves);
    TTrialSlot slot(p);
    for (int i = 0; i < count; ++i) {
        if (!IsCandidateCheck(p, moves[i]) || slot.MakeWhite(moves[i]) == 0)
            continue;
        const TChessboard& child = slot.Child();
        const uint8_t t = moves[i].to;
        const int8_t checker = child.m_chBlackKingChecker;
        if (checker < 0 || checker == t) {
            if (IsMovedCheckerUncapturable(child, moves[i]))
                return true;
            continue;
        }
        // A discovered or double check: the moved piece must not fall to the king.
        if (KingDistance(FileOf(t), RankOf(t), child.m_byBlackKingFile, child.m_byBlackKingRank) != 1
            || child.IsAttackedByWhiteWithSquareEmptied(FileOf(t), RankOf(t), child.BlackKingSquare()))
            return true;
    }
    return false;
}

bool HasWhiteSafeCheckToMove(const TChessboard& p)
{
    TMove moves[MOVE_BUFFER];
    const uint8_t count = FilterLegalWhiteMoves(p, moves, p.GenerateWhiteCheckingMoves(moves));
    for (int i = 0; i < count; ++i)
        if (IsCandidateCheck(p, moves[i])
            && !p.IsSquareAttackedByBlackWithout(FileOf(moves[i].to), RankOf(moves[i].to), moves[i].from))
            return true;
    return false;
}

// Black to move: the dangerous checks, counted (Count) or up to the first.
template <bool Count>
int BlackDangerousChecksToMove(TChessboard& p)
{
    TMove moves[MOVE_BUFFER];
    const int count = p.GenerateBlackCheckingMoves(moves);
    TTrialSlot slot(p);
    int dangerous = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t made = slot.MakeBlack(moves[i]);
        if (made == 0)
            continue;
        if (made == 255) {
            if constexpr (!Count)
                return 1;
            ++dangerous;
        }
        const TChessboard& child = slot.Child();
        int checker = child.m_chWhiteKingChecker;
        uint8_t entry;
        if (checker == 64) {
            checker = moves[i].to;
        } else if (checker < 0 || child.FindLegalWhiteAttacker(FileOf(checker), RankOf(checker), &entry)) {
            continue;
        }
        const int cf = FileOf(static_cast<uint8_t>(checker)), cr = RankOf(static_cast<uint8_t>(checker));
        if (KingDistance(cf, cr, child.m_byWhiteKingFile, child.m_byWhiteKingRank) > 1
            || child.FindBlackAttackerKingFirstPinMarked(cf, cr, &entry)) {
            if constexpr (!Count)
                return 1;
            ++dangerous;
        }
    }
    return dangerous;
}

// The White tests asked with Black to move answer after Black's pass (false when Black is in check).
template <typename Test>
bool AfterBlackPass(TChessboard& p, Test&& test)
{
    if (p.IsWhiteToMove())
        return test(p);
    if (p.m_chBlackKingChecker >= 0)
        return false;
    TTrialSlot slot(p);
    TChessboard& pass = slot.Copy();
    return pass.MakeNullMoveAtBlackKing() && test(pass);
}

// The Black tests asked with White to move: `inCheck` when White is in check, else the answer after White's pass.
template <typename Test>
int AfterWhitePass(TChessboard& p, int inCheck, Test&& test)
{
    if (!p.IsWhiteToMove())
        return test(p);
    if (p.m_chWhiteKingChecker >= 0)
        return inCheck;
    TTrialSlot slot(p);
    TChessboard& pass = slot.Copy();
    return pass.MakeNullMoveAtWhiteKing() ? test(pass) : 0;
}

} // namespace

bool HasWhiteUncapturableCheck(TChessboard& position)
{
    return AfterBlackPass(position, [](TChessboard& p) { return HasWhiteUncapturableCheckToMove(p); });
}

bool HasWhiteSafeCheck(TChessboard& position)
{
    return AfterBlackPass(position, [](TChessboard& p) { return HasWhiteSafeCheckToMove(p); });
}

bool CanBlackGiveDangerousCheck(TChessboard& position)
{
    return AfterWhitePass(position, 1, [](TChessboard& p) { return BlackDangerousChecksToMove<false>(p); }) != 0;
}

int8_t CountBlackDangerousChecks(TChessboard& position)
{
    return static_cast<int8_t>(
        AfterWhitePass(position, 1, [](TChessboard& p) { return BlackDangerousChecksToMove<true>(p); }));
}
