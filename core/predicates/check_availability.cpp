// Checks that the other side cannot simply answer by taking the checking piece: White's uncapturable and safe
// checks, and Black's dangerous checks (existence and count). The White tests answer for White to move and the
// Black tests for Black to move; asked with the other side to move, they answer after that side's pass.
#include <cstdlib>
#include <cstring>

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

// The move that led to the position can be taken back: no pawn stands on its to-square and that square was empty
// before it (or the move was a pass).
bool IsReversible(const TChessboard& after)
{
    const TChessboard* before = after.m_pParent;
    const TMove m = after.m_lastMove;
    if (before == nullptr || m.to > 63 || (after.m_board[m.to] & KIND_MASK) == KIND_PAWN)
        return false;
    return m.from == m.to || before->m_board[m.to] == EMPTY;
}

// Black's castling state: 0 once the king's square was moved onto, else 2 for a queenside and 1 for a kingside
// rook still at home since the root.
int BlackCastlingState(const TChessboard& p, const TChessboard& root)
{
    constexpr uint8_t A8 = 56, E8 = 60, H8 = 63;
    if (DidLineMoveTo(p, E8))
        return 0;
    int state = 0;
    if (p.m_board[A8] == BR && root.m_board[A8] == BR && !DidLineMoveTo(p, A8))
        state += 2;
    if (p.m_board[H8] == BR && root.m_board[H8] == BR && !DidLineMoveTo(p, H8))
        state += 1;
    return state;
}

// The position after White's check repeats one of its line: walking back two plies at a time over reversible
// moves, the first earlier board (four plies back or more) equal to it decides.
bool IsRepetition(const TChessboard& c)
{
    constexpr uint8_t A8 = 56, E8 = 60, H8 = 63;
    const TChessboard* root = RootOf(c);
    // The root's plies left stand for the stipulation: the search starts from it with the problem's full depth.
    const unsigned stipulation = root->m_wPliesLeft;
    const bool castlingMatters = c.m_board[E8] == BK && (c.m_board[A8] == BR || c.m_board[H8] == BR)
                                 && root->m_board[E8] == BK;
    const TChessboard* x = &c;
    for (int back = 2;; back += 2) {
        if (!IsReversible(*x) || !IsReversible(*x->m_pParent))
            return false;
        x = x->m_pParent->m_pParent;
        if (back < 4 || std::memcmp(x->m_board, c.m_board, 64) != 0)
            continue;
        if (castlingMatters) {
            const int earlier = BlackCastlingState(*x, *root);
            if (earlier != 0 && earlier != BlackCastlingState(c, *root))
                continue;
        }
        return (x->m_wPliesLeft & 1) == (c.m_wPliesLeft & 1) && x->m_wPliesLeft <= stipulation
               && x->m_wPliesLeft != 0;
    }
}

// White to move: the checks whose checking piece Black cannot take; up to the first (List false: 1 or 0) or all of
// them written to `out` in generation order (List true).
template <bool SkipRepetitions, bool List>
int WhiteUncapturableChecksToMove(TChessboard& p, TMove* out)
{
    TMove moves[MOVE_BUFFER];
    const int count = p.GenerateWhiteCheckingMoves(moves);
    TTrialSlot slot(p);
    int found = 0;
    for (int i = 0; i < count; ++i) {
        if (!IsCandidateCheck(p, moves[i]) || slot.MakeWhite(moves[i]) == 0)
            continue;
        const TChessboard& child = slot.Child();
        if (SkipRepetitions && IsRepetition(child))
            continue;
        const uint8_t t = moves[i].to;
        const int8_t checker = child.m_chBlackKingChecker;
        bool uncapturable;
        if (checker < 0 || checker == t) {
            uncapturable = IsMovedCheckerUncapturable(child, moves[i]);
        } else {
            // A discovered or double check: the moved piece must not fall to the king.
            uncapturable = KingDistance(FileOf(t), RankOf(t), child.m_byBlackKingFile, child.m_byBlackKingRank) != 1
                           || child.IsAttackedByWhiteWithSquareEmptied(FileOf(t), RankOf(t), child.BlackKingSquare());
        }
        if (!uncapturable)
            continue;
        if constexpr (!List)
            return 1;
        out[found++] = moves[i];
    }
    return found;
}

template <bool SkipRepetitions>
bool HasWhiteUncapturableCheckToMove(TChessboard& p)
{
    return WhiteUncapturableChecksToMove<SkipRepetitions, false>(p, nullptr) != 0;
}

// White to move: the safe checks, counted (Count) or up to the first.
template <bool Count>
int WhiteSafeChecksToMove(const TChessboard& p)
{
    TMove moves[MOVE_BUFFER];
    const uint8_t count = FilterLegalWhiteMoves(p, moves, p.GenerateWhiteCheckingMoves(moves));
    int safe = 0;
    for (int i = 0; i < count; ++i)
        if (IsCandidateCheck(p, moves[i])
            && !p.IsSquareAttackedByBlackWithout(FileOf(moves[i].to), RankOf(moves[i].to), moves[i].from)) {
            if constexpr (!Count)
                return 1;
            ++safe;
        }
    return safe;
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

bool IsLineRepetition(const TChessboard& position) { return IsRepetition(position); }

bool HasWhiteUncapturableCheck(TChessboard& position)
{
    return AfterBlackPass(position, [](TChessboard& p) { return HasWhiteUncapturableCheckToMove<false>(p); });
}

bool HasWhiteUncapturableCheckAnySide(TChessboard& position)
{
    if (position.IsWhiteToMove())
        return HasWhiteUncapturableCheckToMove<true>(position);
    return HasWhiteUncapturableCheck(position);
}

uint8_t ListWhiteUncapturableChecks(TChessboard& position, TMove* moves)
{
    int count = 0;
    AfterBlackPass(position, [&](TChessboard& p) {
        count = WhiteUncapturableChecksToMove<false, true>(p, moves);
        return true;
    });
    return static_cast<uint8_t>(count);
}

uint8_t ListUncapturableWhiteChecksNoRepetition(TChessboard& position, TMove* moves)
{
    if (!position.IsWhiteToMove())
        return ListWhiteUncapturableChecks(position, moves);
    return static_cast<uint8_t>(WhiteUncapturableChecksToMove<true, true>(position, moves));
}

bool HasWhiteSafeCheck(TChessboard& position)
{
    return AfterBlackPass(position, [](TChessboard& p) { return WhiteSafeChecksToMove<false>(p) != 0; });
}

uint8_t CountWhiteSafeChecks(TChessboard& position)
{
    int count = 0;
    AfterBlackPass(position, [&count](TChessboard& p) {
        count = WhiteSafeChecksToMove<true>(p);
        return true;
    });
    return static_cast<uint8_t>(count);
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
