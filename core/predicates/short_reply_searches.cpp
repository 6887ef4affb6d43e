// Short searches of one or two plies over Black's replies (does every reply allow a short mate, is there a reply
// that avoids a mate in one, the positions after Black's only defence, a White threat whose piece cannot be taken)
// and the two mobility tests of the figures listed under SH_DONTLETFIGUREUNBLOCK.
#include <cstdlib>
#include <vector>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/search_hooks.h"

using namespace predicates;

namespace {

// White to move after a Black reply: White mates within three plies; with more plies left the question is asked
// of a copy in the next slot cut to three plies and linked to the reply's parent.
bool MatesWithinThreePlies(TChessboard& child)
{
    if (child.m_wPliesLeft <= 1)
        return MatesInOne(child);
    if (child.m_wPliesLeft <= 3)
        return MatesInTwo(child);
    TTrialSlot slot(child);
    TChessboard& three = slot.Copy();
    three.m_wPliesLeft = 3;
    three.m_pParent = child.m_pParent;
    return MatesInTwo(three);
}

// The side to move can take en passant: the other side's last move was a pawn's double step, the side to move is
// not in check or in check from that pawn, and one of its pawns stands beside it.
bool IsEnPassantAvailable(const TChessboard& d)
{
    const TMove& last = d.m_lastMove;
    if (last.to > 63 || last.from > 63 || d.m_pParent == nullptr)
        return false;
    const bool whiteToMove = d.IsWhiteToMove();
    const uint8_t steppedPawn = whiteToMove ? BP : WP, ownPawn = whiteToMove ? WP : BP;
    if (d.m_board[last.to] != steppedPawn || FileOf(last.from) != FileOf(last.to)
        || std::abs(RankOf(last.to) - RankOf(last.from)) != 2)
        return false;
    const int8_t checker = whiteToMove ? d.m_chWhiteKingChecker : d.m_chBlackKingChecker;
    if (checker >= 0 && checker != last.to)
        return false;
    const int f = FileOf(last.to), r = RankOf(last.to);
    return (f < 7 && d.m_board[Square(f + 1, r)] == ownPawn) || (f > 0 && d.m_board[Square(f - 1, r)] == ownPawn);
}

// The castling state that the board alone suggests matches the line's: with the side's king on its home square and
// a rook on a corner, a corner keeps its right when the root had king and rook there and no move of the line ended
// on the king's square or on that corner.
bool DoCastlingRightsMatchBoard(const TChessboard& d, bool white)
{
    const int base = white ? 0 : 56;
    const uint8_t king = white ? WK : BK, rook = white ? WR : BR;
    const uint8_t e = static_cast<uint8_t>(base + 4), a = static_cast<uint8_t>(base), h = static_cast<uint8_t>(base + 7);
    if (d.m_board[e] != king || (d.m_board[a] != rook && d.m_board[h] != rook))
        return true;
    const TChessboard* root = &d;
    bool kingTouched = false, aTouched = false, hTouched = false;
    for (; root->m_pParent != nullptr; root = root->m_pParent) {
        const TMove& m = root->m_lastMove;
        kingTouched = kingTouched || m.to == e;
        aTouched = aTouched || m.to == a;
        hTouched = hTouched || m.to == h;
    }
    const bool kingHome = root->m_board[e] == king && !kingTouched;
    const bool rightA = kingHome && root->m_board[a] == rook && !aTouched;
    const bool rightH = kingHome && root->m_board[h] == rook && !hTouched;
    return rightA == (d.m_board[a] == rook) && rightH == (d.m_board[h] == rook);
}

} // namespace

bool DoesEveryBlackReplyAllowShortMate(TChessboard& position)
{
    TMove moves[MOVE_BUFFER];
    const int n = GenerateBlackTrialMoves(position, moves);
    TTrialSlot slot(position);
    bool anyAllowed = false;
    for (int i = 0; i < n; ++i) {
        const uint8_t made = slot.MakeBlack(moves[i]);
        if (made == 0)
            continue;
        if ((made & 0x80) != 0)
            return false;
        anyAllowed = true;
        if (!MatesWithinThreePlies(slot.Child()))
            return false;
    }
    return anyAllowed || position.m_chBlackKingChecker >= 0;
}

bool HasBlackReplyAvoidingMateInOne(TChessboard& position)
{
    TMove moves[MOVE_BUFFER];
    const int generated = GenerateBlackTrialMoves(position, moves);
    const uint8_t n = FilterLegalBlackMoves(position, moves, static_cast<uint8_t>(generated));
    if (n == 0)
        return position.m_chBlackKingChecker < 0;
    TTrialSlot slot(position);
    for (int i = 0; i < n; ++i) {
        const uint8_t made = slot.MakeBlack(moves[i]);
        if (made == 0)
            continue;
        if ((made & 0x80) != 0)
            return true;
        if (slot.Child().m_chWhiteKingChecker < 0 && !MatesInOne(slot.Child()))
            return true;
    }
    return false;
}

void CollectOnlyDefencePositions(TChessboard& position, std::vector<TChessboard>& out, bool mateInOneOnly)
{
    if (position.m_wPliesLeft <= 1)
        return;
    TMove whiteMoves[MOVE_BUFFER];
    const int nw = GenerateWhiteTrialMoves(position, whiteMoves);
    TTrialSlot whiteSlot(position);
    for (int i = 0; i < nw; ++i) {
        if (whiteSlot.MakeWhite(whiteMoves[i]) == 0)
            continue;
        TChessboard& child = whiteSlot.Child();
        TMove replies[MOVE_BUFFER];
        const int nb = GenerateBlackTrialMoves(child, replies);
        TTrialSlot replySlot(child);
        int defences = 0;
        bool lastRefutes = false;
        TMove defence{};
        for (int j = 0; j < nb; ++j) {
            const uint8_t made = replySlot.MakeBlack(replies[j]);
            if (made == 0)
                continue;
            if ((made & 0x80) != 0) {
                ++defences;
                lastRefutes = true;
                continue;
            }
            TChessboard& after = replySlot.Child();
            const bool mated = mateInOneOnly ? MatesInOne(after) : MatesWithinThreePlies(after);
            if (!mated) {
                ++defences;
                lastRefutes = false;
                defence = replies[j];
            }
        }
        if (defences != 1 || lastRefutes)
            continue;
        if (replySlot.MakeBlack(defence) == 0)
            continue;
        const TChessboard& d = replySlot.Child();
        if (IsEnPassantAvailable(d) || !DoCastlingRightsMatchBoard(d, true) || !DoCastlingRightsMatchBoard(d, false))
            continue;
        out.push_back(d);
    }
}

bool HasWhiteUncapturableThreat(TChessboard& position)
{
    TMove moves[MOVE_BUFFER];
    const uint8_t n = CountWhiteThreatMoves(position, moves);
    TTrialSlot slot(position);
    for (int i = 0; i < n; ++i) {
        if (slot.MakeWhite(moves[i]) == 0)
            continue;
        const TChessboard& child = slot.Child();
        const uint8_t t = moves[i].to;
        const int8_t c = child.m_chBlackKingChecker;
        if (c < 0) {
            if (!CanBlackTakeMovedWhitePiece(child, t, true))
                return true;
        } else if (c == 64) {
            if (!IsBlackKingNextTo(child, FileOf(t), RankOf(t))
                || child.IsAttackedByWhiteWithSquareEmptied(FileOf(t), RankOf(t), child.BlackKingSquare()))
                return true;
        } else if (!CanBlackTakeMovedWhitePiece(child, static_cast<uint8_t>(c), true)) {
            return true;
        }
    }
    return false;
}

bool CanFigureSidestepNear(const TChessboard& position, uint8_t w, uint8_t x, uint8_t code, int fileStep, int rankStep)
{
    const int xf = FileOf(x), xr = RankOf(x);
    const auto freeOfBlack = [&](int f, int r) {
        return IsOnBoard(f, r) && (position.m_board[Square(f, r)] & BLACK) == 0;
    };
    switch (code) {
    case BB:
        return freeOfBlack(xf - fileStep, xr + rankStep) || freeOfBlack(xf + fileStep, xr - rankStep);
    case BR:
        if (rankStep != 0)
            return freeOfBlack(xf - 1, xr) || freeOfBlack(xf + 1, xr);
        return freeOfBlack(xf, xr - 1) || freeOfBlack(xf, xr + 1);
    case BQ:
        for (int f = xf - 1; f <= xf + 1; ++f) {
            for (int r = xr - 1; r <= xr + 1; ++r) {
                if ((f == xf && r == xr) || !IsOnBoard(f, r))
                    continue;
                if ((position.m_board[Square(f, r)] & BLACK) != 0) {
                    if (freeOfBlack(f + (f - xf), 2 * r - xr))
                        return true;
                } else if (KingDistance(f, r, FileOf(w), RankOf(w)) > 1) {
                    return true;
                }
            }
        }
        return false;
    default:
        return false;
    }
}

bool CanUnblockFigureMoveToward(const TChessboard& position, int listIndex, int homeIndex)
{
    if (position.m_pSearchContext == nullptr || listIndex < 0 || listIndex > 7 || homeIndex < 0 || homeIndex > 7)
        return false;
    const TSearchState& state = position.m_pSearchContext->m_state;
    const uint8_t s = position.m_byMovedBlackPieces[listIndex];
    if (s > 63)
        return false;
    const uint8_t code = position.m_board[s];
    const uint8_t home = state.m_byTrackedPieceRootSquares[homeIndex];
    const uint8_t listed = state.m_byTrackedPieceRootSquares[listIndex];
    // The figures are followed through the positions' own lists when the search set them up itself.
    const bool followedList = state.bUnblockFigureFromRoot == 0;
    const int sf = FileOf(s), sr = RankOf(s);
    const uint8_t first = position.m_lastMove.from;
    for (int pass = 0; pass < 2; ++pass) {
        const uint8_t d = pass == 0 ? first : home;
        if (pass == 1 && (first == home || first == s || home == s))
            return false;
        if (d > 63)
            continue;
        const int df = FileOf(d) - sf, dr = RankOf(d) - sr;
        if (code == BN) {
            if (std::abs(df * dr) == 2 && !IsPinnedImmobileToBlackKing(position, sf, sr))
                return true;
            continue;
        }
        const bool straight = (code & KIND_ROOK) != 0 && (df == 0 || dr == 0) && d != s;
        const bool diagonal = (code & KIND_BISHOP) != 0 && df != 0 && std::abs(df) == std::abs(dr);
        if (!straight && !diagonal)
            continue;
        const int fs = df > 0 ? 1 : df < 0 ? -1 : 0, rs = dr > 0 ? 1 : dr < 0 ? -1 : 0;
        if (!IsBlackMovePinFree(position, s, Square(sf + fs, sr + rs)))
            continue;
        int x = -1;
        for (int f = sf + fs, r = sr + rs; IsOnBoard(f, r); f += fs, r += rs) {
            const uint8_t there = position.m_board[Square(f, r)];
            if ((there & BLACK) != 0)
                break;
            if (!followedList)
                return true;
            const int distance = listed < 64 ? KingDistance(f, r, FileOf(listed), RankOf(listed)) : 8;
            if (distance > 1)
                return true;
            if (distance == 1 && x < 0)
                x = Square(f, r);
            if (there != EMPTY)
                break;
        }
        if (x >= 0 && listed < 64 && CanFigureSidestepNear(position, listed, static_cast<uint8_t>(x), code, fs, rs))
            return true;
    }
    return false;
}
