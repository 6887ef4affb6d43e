// The key white figure of SH_KEYWHITEFIGURE (a White rook or bishop whose line to the Black king is shut by one
// Black piece that cannot leave it along that line): its choice during the problem analysis with the soundness
// tests of its line, its lookup during the search, and the small tests of the unblock family of
// SH_DONTLETFIGUREUNBLOCK that the candidate trials ask.
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/search_hooks.h"
#include "core/rules/special_heuristics.h"

using namespace predicates;

namespace {

// Black queens or rooks that do not stand on a listed figure square.
int CountFreeBlackPieces(const TChessboard& p, uint8_t code)
{
    const int index = PieceCountIndex(code);
    int free = p.m_byPieceCount[index];
    const int listed = p.m_pSearchContext != nullptr ? p.m_pSearchContext->m_state.m_byTrackedPieceCount : 0;
    for (int i = 0; i < listed && i < 8; ++i) {
        const uint8_t s = p.m_byMovedBlackPieces[i];
        if (s < 64 && p.m_board[s] == code)
            --free;
    }
    return free;
}

// Walks from the figure on s toward the Black king: 255 when the line does not qualify, else the blocker's square.
// Empty squares and the White king are passed over, so is one White knight before the blocker; the first piece
// that blockerOk accepts is the blocker, and after it nothing may stand before the king.
template <typename BlockerOk>
uint8_t WalkToBlackKing(const TChessboard& p, uint8_t s, BlockerOk&& blockerOk)
{
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    const int fs = Sign(kf - FileOf(s)), rs = Sign(kr - RankOf(s));
    int knights = 0;
    uint8_t blocker = 255;
    for (int f = FileOf(s) + fs, r = RankOf(s) + rs; f != kf || r != kr; f += fs, r += rs) {
        const uint8_t sq = Square(f, r);
        const uint8_t code = p.m_board[sq];
        if (code == EMPTY)
            continue;
        if (blocker != 255)
            return 255;
        if (code == WK)
            continue;
        if (code == WN && ++knights == 1)
            continue;
        if (!blockerOk(code))
            return 255;
        blocker = sq;
    }
    return blocker;
}

// Not yet complete: waits for TestKeyRookAfterKingMove, the check-sequence test that White wins the key rook back
// after the Black king's move, which is not built yet; the conservative answer is "cannot", so no key rook is kept
// by this rule.
bool TestKeyRookAfterKingMoveStandIn(const TChessboard& /*position*/) { return false; }

// Black can take on the square with the other square treated as empty: the king next to it while White does not
// attack it, or another Black piece legally.
bool CanBlackCaptureWithSquareEmptied(const TChessboard& p, int file, int rank, uint8_t emptied)
{
    if (IsBlackKingNextTo(p, file, rank) && !p.IsAttackedByWhiteWithSquareEmptied(file, rank, emptied))
        return true;
    uint8_t entry;
    return p.FindLegalBlackAttackerWithSquareEmptied(file, rank, &entry, emptied);
}

} // namespace

bool CanTwoWhiteHeavyPiecesControlSquare(const TChessboard& position, int file, int rank)
{
    const uint8_t* board = position.m_board;
    int counted = position.m_byPieceCount[PC_WHITE_QUEENS];
    const auto clearBetween = [&](int f1, int r1, int f2, int r2) { return IsPathEmpty(board, f1, r1, f2, r2); };
    for (int sq = 0; sq < 64 && counted <= 1; ++sq) {
        if (board[sq] != WR)
            continue;
        const int rf = FileOf(static_cast<uint8_t>(sq)), rr = RankOf(static_cast<uint8_t>(sq));
        if ((rf == file || rr == rank) && (rf != file || rr != rank) && clearBetween(rf, rr, file, rank)) {
            ++counted;
            continue;
        }
        for (int corner = 0; corner < 2; ++corner) {
            const int cf = corner == 0 ? rf : file, cr = corner == 0 ? rank : rr;
            if ((cf == rf && cr == rr) || (cf == file && cr == rank))
                continue;
            if ((board[Square(cf, cr)] & WHITE) != 0 || !clearBetween(rf, rr, cf, cr) || !clearBetween(cf, cr, file, rank)
                || position.IsSquareAttackedByBlack(cf, cr))
                continue;
            ++counted;
            break;
        }
    }
    return counted > 1;
}

bool CanBlackOccupySquareSafely(TChessboard& position, int file, int rank)
{
    uint8_t entry;
    if (position.IsWhiteToMove()) {
        if (position.m_chWhiteKingChecker >= 0)
            return position.FindLegalBlackAttacker(file, rank, &entry);
        TTrialSlot slot(position);
        TChessboard& pass = slot.Copy();
        if (!pass.MakeNullMoveAtWhiteKing())
            return false;
        return CanBlackOccupySquareSafely(pass, file, rank);
    }
    if (!position.FindLegalBlackAttacker(file, rank, &entry))
        return false;
    const uint8_t target = Square(file, rank);
    TMove moves[32];
    const uint8_t n = position.GenerateBlackPieceMoves(entry & 63, moves);
    TTrialSlot slot(position);
    for (int i = 0; i < n; ++i) {
        if (moves[i].to != target)
            continue;
        const uint8_t made = slot.MakeBlack(moves[i]);
        if (made == 0)
            continue;
        if ((made & 0x80) != 0 || !MatesInOne(slot.Child()))
            return true;
    }
    return false;
}

bool IsKeyFigureLineSound(TChessboard& position, uint8_t figure, uint8_t blocker)
{
    const int tf = FileOf(figure), tr = RankOf(figure);
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    const bool sameRank = RankOf(blocker) == tr, sameFile = FileOf(blocker) == tf;
    if ((sameRank || sameFile)
        && position.m_byPieceCount[PC_WHITE_ROOKS] + position.m_byPieceCount[PC_WHITE_QUEENS] >= 2) {
        for (int side : {-1, 1}) {
            const int xf = sameRank ? kf : tf + side, xr = sameRank ? tr + side : kr;
            if (!IsOnBoard(xf, xr))
                continue;
            uint8_t attackers[40];
            const uint8_t n = position.CollectBlackAttackersPinMarkedXRay(xf, xr, attackers);
            bool weak = n == 0;
            if (!weak) {
                bool allMarked = true, pinnedOnDiagonal = false;
                for (int i = 0; i < n; ++i) {
                    allMarked = allMarked && (attackers[i] & 0xC0) != 0;
                    const uint8_t s = attackers[i] & 63;
                    pinnedOnDiagonal = pinnedOnDiagonal
                                       || ((attackers[i] & 0x40) != 0 && AreDiagonal(FileOf(s), RankOf(s), kf, kr));
                }
                weak = allMarked && pinnedOnDiagonal;
            }
            if (weak && CanTwoWhiteHeavyPiecesControlSquare(position, xf, xr))
                return false;
        }
    }
    return !CanBlackOccupySquareSafely(position, tf, tr);
}

bool ChooseKeyWhiteFigure(TChessboard& position)
{
    if (position.m_pSearchContext == nullptr)
        return false;
    const int freeQueens = CountFreeBlackPieces(position, BQ), freeRooks = CountFreeBlackPieces(position, BR);
    const bool escorting = IsBlackKingEscortingPawn(position);
    if (!escorting && (position.m_byPieceCount[PC_WHITE_QUEENS] != 0 || freeQueens > 0))
        return false;
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    uint8_t figure = 255, blocker = 255, fallbackFigure = 255, fallbackBlocker = 255;
    for (int sq = 0; sq < 64 && figure == 255; ++sq) {
        const uint8_t code = position.m_board[sq];
        const int f = FileOf(static_cast<uint8_t>(sq)), r = RankOf(static_cast<uint8_t>(sq));
        if ((code != WR && code != WB) || KingDistance(f, r, kf, kr) <= 1)
            continue;
        const uint8_t s = static_cast<uint8_t>(sq);
        if (code == WR) {
            if (!escorting && (freeRooks != 0 || position.m_byPieceCount[PC_WHITE_ROOKS] != 1))
                continue;
            if (f != kf && r != kr)
                continue;
            const uint8_t m = WalkToBlackKing(position, s, [](uint8_t c) { return c == BB || c == BN; });
            if (m == 255 || !IsKeyFigureLineSound(position, s, m))
                continue;
            const int mf = FileOf(m);
            const auto heldAbove = [&](int df) {
                return !IsOnBoard(mf + df, 1) || position.m_board[Square(mf + df, 1)] == BP;
            };
            if (position.m_board[m] == BB && RankOf(m) == 0 && heldAbove(-1) && heldAbove(1)) {
                fallbackFigure = s;
                fallbackBlocker = m;
                continue;
            }
            figure = s;
            blocker = m;
        } else {
            if (!AreDiagonal(f, r, kf, kr))
                continue;
            const uint8_t m = WalkToBlackKing(position, s, [](uint8_t c) { return c == BN || c == BR; });
            if (m == 255 || !IsKeyFigureLineSound(position, s, m) || (position.m_board[m] == BN && freeRooks != 0))
                continue;
            figure = s;
            blocker = m;
        }
    }
    if (figure == 255) {
        figure = fallbackFigure;
        blocker = fallbackBlocker;
    }
    if (figure == 255)
        return false;
    position.m_dwSpecialHeuristics |= SH_KEYWHITEFIGURE;
    position.m_dwHeurParams = position.ComputeHeurParams();
    TSearchState& state = position.m_pSearchContext->m_state;
    state.m_byKeyFigureSquare = figure;
    state.KeyPinnedPieceSquare = blocker;
    state.m_bKeyFigureStraightLine = position.m_board[figure] == WR ? 1 : 0;
    return true;
}

TKeyFigureFound FindKeyWhiteFigure(const TChessboard& position)
{
    TKeyFigureFound found;
    if (position.m_pSearchContext == nullptr)
        return found;
    const TSearchState& state = position.m_pSearchContext->m_state;
    const uint8_t k = state.m_byKeyFigureSquare;
    if (k > 63)
        return found;
    const bool rook = state.m_bKeyFigureStraightLine != 0;
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    const int f = FileOf(k), r = RankOf(k);
    const bool onLine = rook ? (f == kf || r == kr) && (f != kf || r != kr) : f != kf && AreDiagonal(f, r, kf, kr);
    if (onLine) {
        const int fs = Sign(f - kf), rs = Sign(r - kr);
        const uint8_t figureCode = rook ? WR : WB;
        bool blocked = false;
        for (int wf = kf + fs, wr = kr + rs; IsOnBoard(wf, wr); wf += fs, wr += rs) {
            const uint8_t code = position.m_board[Square(wf, wr)];
            if (!blocked) {
                if ((code & BLACK) == 0)
                    continue;
                if (rook ? code != BN && code != BB : code != BR && code != BN)
                    return found;
                blocked = true;
            } else if (code == figureCode) {
                found.m_bySquare = Square(wf, wr);
                return found;
            }
        }
        return found;
    }
    const TChessboard* parent = position.m_pParent;
    if (rook && position.m_board[k] == WR && parent != nullptr && position.m_lastMove.to < 64
        && position.m_board[position.m_lastMove.to] == BK
        && (parent->m_byBlackKingFile == f || parent->m_byBlackKingRank == r)
        && TestKeyRookAfterKingMoveStandIn(position)) {
        found.m_bySquare = k;
        found.m_byTag = 1;
    }
    return found;
}

bool DidLastMoveUnblockBlackPawn(TChessboard& position)
{
    if ((position.m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) == 0)
        return false;
    const TChessboard* parent = position.m_pParent;
    if (parent == nullptr || parent->m_pParent == nullptr)
        return false;
    const TChessboard* grand = parent->m_pParent;
    const TMove& parentMove = parent->m_lastMove;
    if (parentMove.from > 63 || parentMove.to > 63)
        return false;
    if (parentMove.from != parentMove.to && grand->m_board[parentMove.to] != EMPTY)
        return false;
    if (position.m_lastMove.to == parentMove.to)
        return false;
    if (HasWhiteUncapturableCheckAnySide(position) || HasWhiteUncapturableThreat(position))
        return false;
    const uint8_t keyFigure = (position.m_dwSpecialHeuristics & SH_KEYWHITEFIGURE) != 0
                                  ? position.m_pSearchContext != nullptr
                                        ? position.m_pSearchContext->m_state.m_byKeyFigureSquare
                                        : 255
                                  : 255;
    for (int sq = 0; sq < 64; ++sq) {
        const uint8_t code = position.m_board[sq];
        if ((code & BLACK) == 0 || code == BK || sq == keyFigure)
            continue;
        const int f = FileOf(static_cast<uint8_t>(sq)), r = RankOf(static_cast<uint8_t>(sq));
        if (!CanWhiteCaptureOnSquare(position, f, r))
            continue;
        TChessboard earlier = *grand;
        if (earlier.m_board[sq] == code && CanWhiteCaptureOnSquare(earlier, f, r))
            continue;
        return false;
    }
    const uint8_t v = parentMove.from;
    if (v >= 48 || position.m_board[v + 8] != BP)
        return false;
    if (CanBlackCaptureWithSquareEmptied(position, FileOf(v), RankOf(v), position.m_lastMove.to))
        return false;
    return RateFigureUnblocking(position, static_cast<uint8_t>(v + 8), v) != 0;
}

bool CanUnblockFigureTakeOn(const TChessboard& position, uint8_t square)
{
    if (position.m_pSearchContext == nullptr || square > 63)
        return false;
    const int k = position.m_pSearchContext->m_state.m_byTrackedPieceCount;
    for (int i = 0; i < k && i < 8; ++i) {
        const uint8_t s = position.m_byMovedBlackPieces[i];
        if (s > 63 || s == square || position.m_board[s] == EMPTY || !position.DoesPieceAttackSquare(square, s))
            continue;
        const bool pinFree = (position.m_board[s] & WHITE) != 0 ? IsWhiteMovePinFree(position, s, square)
                                                                 : IsBlackMovePinFree(position, s, square);
        if (pinFree)
            return true;
    }
    return false;
}

bool IsBlackPawnStopped(const TChessboard& position, uint8_t square, bool requirePawn)
{
    if (square > 63 || (requirePawn && position.m_board[square] != BP) || RankOf(square) == 0)
        return false;
    const uint8_t* board = position.m_board;
    const int f = FileOf(square);
    const uint8_t below = static_cast<uint8_t>(square - 8);
    if (board[below] == EMPTY && !IsBlackPawnStopped(position, below, false))
        return false;
    if (f > 0 && (board[below - 1] & WHITE) != 0 && (board[square - 1] & WHITE) == 0
        && !IsBlackPawnStopped(position, static_cast<uint8_t>(below - 1), false))
        return false;
    if (f == 7)
        return true;
    return !((board[below + 1] & WHITE) != 0 && (board[square + 1] & WHITE) == 0
             && !IsBlackPawnStopped(position, static_cast<uint8_t>(below + 1), false));
}
