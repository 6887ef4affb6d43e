// The target win search of the queen-against-rook ending and its win tests.
#include "search/target_win.h"

#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "search/leaf_mate_tests.h"
#include "search/mate_in_two.h"
#include "search/search_skeleton.h"
#include "search/search_support.h"

using board_lines::KingDistance;

namespace {

constexpr int MOVES = MOVE_BUFFER_SIZE;

bool IsNextTo(int f1, int r1, int f2, int r2) { return KingDistance(f1, r1, f2, r2) == 1; }

uint8_t FirstOf(const TChessboard& p, uint8_t code)
{
    for (uint8_t s = 0; s < 64; ++s)
        if (p.m_board[s] == code)
            return s;
    return 255;
}

uint8_t WhiteQueenSquare(const TChessboard& p)
{
    if (p.m_bPieceSquaresValid == 1 && p.m_byWhiteQueenSquare < 64 && p.m_board[p.m_byWhiteQueenSquare] == WQ)
        return p.m_byWhiteQueenSquare;
    return FirstOf(p, WQ);
}

// The capture test: Black can take on the square (normally the king next to it while White leaves it unguarded,
// or a Black piece legally; in check from elsewhere only the king, its own square emptied).
bool CanBlackTake(const TChessboard& p, uint8_t s)
{
    const int f = FileOf(s), r = RankOf(s);
    const uint8_t king = p.BlackKingSquare();
    const bool next = IsNextTo(f, r, p.m_byBlackKingFile, p.m_byBlackKingRank);
    if (p.m_chBlackKingChecker < 0 || p.m_chBlackKingChecker == s) {
        uint8_t entry;
        return (next && !p.IsSquareAttackedByWhite(f, r)) || p.FindLegalBlackAttacker(f, r, &entry);
    }
    return next && !p.IsAttackedByWhiteWithSquareEmptied(f, r, king);
}

// White can take on the square safely (the shared test's first-hit form).
bool HasSafeWhiteCaptureOn(TChessboard& p, uint8_t square)
{
    uint8_t capturer;
    return HasSafeWhiteCaptureOfSquare(p, FileOf(square), RankOf(square), &capturer);
}

bool HasWhiteLegalEvasion(const TChessboard& p)
{
    TMove moves[MOVES];
    return FilterLegalWhiteMoves(p, moves, p.GenerateWhiteEvasions(moves)) != 0;
}

bool CommandPending(const TChessboard& p) { return p.m_pProblem != nullptr && CommandForThread(p) != CMD_RUN; }

// The Black piece standing next to the White king on `square` is safe from it (Black guards it, the king lifted),
// or stands away from the king; `checker` tells whether it gives the check itself.
bool IsHeavyPieceOutOfReach(const TChessboard& p, uint8_t square, bool checksItself)
{
    const int f = FileOf(square), r = RankOf(square);
    const bool next = IsNextTo(f, r, p.m_byWhiteKingFile, p.m_byWhiteKingRank);
    const bool guarded = p.IsSquareAttackedByBlackWithout(f, r, p.WhiteKingSquare());
    if (checksItself) {
        uint8_t entry;
        return (!next || guarded) && !p.FindLegalWhiteAttacker(f, r, &entry);
    }
    return !next || guarded;
}

template <bool Root>
bool SearchWhite(TChessboard& p, uint16_t depth, TMove* found)
{
    if (p.m_byPieceCount[PC_WHITE_QUEENS] == 0 || CommandPending(p))
        return false;
    if (depth <= 1) {
        if (p.m_byPieceCount[PC_BLACK_QUEENS] != 0 || p.m_byPieceCount[PC_BLACK_ROOKS] > 1)
            return false;
        if (p.m_byPieceCount[PC_BLACK_ROOKS] == 0)
            return true;
        const uint8_t rook = FirstOf(p, BR);
        return (rook < 64 && CanWhiteCaptureOnSquare(p, FileOf(rook), RankOf(rook))) || HasWhiteMateInOne(p);
    }
    TMove moves[MOVES];
    uint8_t count = GenerateWhiteMoveList(p, moves);
    if (depth > 3)
        count = OrderWhiteMovesForTargetWin(p, moves, count);
    for (int i = 0; i < count; ++i) {
        TChessboard& c = CopyToChildSlot(p);
        TMove move = moves[i];
        const bool capturesRook = p.m_board[move.to] == BR;
        if (c.MakeWhiteMove(&move) == 0)
            continue;
        bool wins = false;
        if (capturesRook && c.m_byPieceCount[PC_WHITE_QUEENS] >= 2) {
            wins = true;
        } else if (capturesRook && c.m_byPieceCount[PC_WHITE_QUEENS] == 1) {
            const uint8_t q = FirstOf(c, WQ);
            const int qf = FileOf(q), qr = RankOf(q);
            const bool next = IsNextTo(qf, qr, c.m_byBlackKingFile, c.m_byBlackKingRank);
            const int checker = c.m_chBlackKingChecker;
            if (checker < 0 || checker == q) {
                uint8_t entry;
                wins = !(next && !c.IsSquareAttackedByWhite(qf, qr)) && !c.FindLegalBlackAttacker(qf, qr, &entry);
            } else {
                wins = !next || c.IsAttackedByWhiteWithSquareEmptied(qf, qr, c.BlackKingSquare());
            }
        }
        if (!wins && (c.m_chBlackKingChecker >= 0 || HasWhiteMateInOneAfterPass(c)))
            wins = SearchTargetWinBlackReplies(c, depth);
        if (wins) {
            if constexpr (Root)
                *found = moves[i];
            return true;
        }
    }
    return false;
}

} // namespace

bool SearchTargetWinWhiteMoves(TChessboard& position, uint16_t depth)
{
    return SearchWhite<false>(position, depth, nullptr);
}

bool SearchTargetWinAtRoot(TChessboard& position, uint16_t depth, TMove& found)
{
    return SearchWhite<true>(position, depth, &found);
}

uint16_t FindTargetWinIteratively(TChessboard& position, TMove& out, uint16_t maxDepth)
{
    for (uint16_t depth = 1; depth <= maxDepth; ++depth) {
        TMove found{};
        if (SearchTargetWinAtRoot(position, depth, found)) {
            out = found;
            return depth;
        }
    }
    return 0;
}

bool SearchTargetWinBlackReplies(TChessboard& position, uint16_t depth)
{
    TMove replies[MOVES];
    uint8_t count = GenerateBlackReplyList(position, replies);
    if (depth > 2) {
        const uint8_t legal = OrderBlackRepliesForTargetWin(position, count, replies);
        if (legal == 255)
            return false;
        count = legal;
    }
    return WalkBlackReplyList(position, replies, count, [depth](TChessboard& c, const TMove&) {
               return !(depth <= 2 && DoesBlackReplyStopTargetWin(c)) &&
                      SearchTargetWinWhiteMoves(c, static_cast<uint16_t>(depth - 1));
           })
        .AllPassed(position);
}

uint8_t OrderWhiteMovesForTargetWin(TChessboard& position, TMove* moves, uint8_t count)
{
    TChessboard& p = position;
    const bool hadQueen = p.m_byPieceCount[PC_WHITE_QUEENS] != 0;
    uint8_t legal = 0;
    for (int i = 0; i < count; ++i) {
        TChessboard& c = CopyToChildSlot(p);
        TMove move = moves[i];
        const bool capturesRook = p.m_board[move.to] == BR;
        if (c.MakeWhiteMove(&move) == 0) {
            moves[i].extra = 127;
            continue;
        }
        ++legal;
        if (c.m_chBlackKingChecker >= 0 && !c.HasBlackLegalEvasion()) {
            moves[i].extra = -128;
            continue;
        }
        const uint8_t q = WhiteQueenSquare(c);
        if (capturesRook && (!hadQueen || q >= 64 || !CanBlackTake(c, q))) {
            moves[i].extra = -64;
            continue;
        }
        const int checker = c.m_chBlackKingChecker;
        if (checker == 64) {
            moves[i].extra = -32;
        } else if (checker >= 0 && c.m_board[checker] == WQ && q < 64) {
            if (checker == q) {
                if (!CanBlackTake(c, q))
                    moves[i].extra = -32;
            } else if (!(IsNextTo(FileOf(q), RankOf(q), c.m_byBlackKingFile, c.m_byBlackKingRank) &&
                         !c.IsAttackedByWhiteWithSquareEmptied(FileOf(q), RankOf(q), c.BlackKingSquare()))) {
                moves[i].extra = -32;
            }
        }
    }
    std::stable_sort(moves, moves + count, [](const TMove& a, const TMove& b) { return a.extra < b.extra; });
    return legal;
}

uint8_t OrderBlackRepliesForTargetWin(TChessboard& position, uint8_t count, TMove* replies)
{
    TChessboard& p = position;
    uint8_t legal = 0;
    const int edgeBefore = std::min(EdgeDistance[p.m_byBlackKingFile], EdgeDistance[p.m_byBlackKingRank]);
    for (int i = 0; i < count; ++i) {
        TChessboard& c = CopyToChildSlot(p);
        TMove reply = replies[i];
        const uint8_t mover = p.m_board[reply.from], captured = p.m_board[reply.to];
        const uint8_t made = c.MakeBlackMove(&reply, false);
        if (made == 0) {
            replies[i].extra = 127;
            continue;
        }
        if ((made & 0x80) || DoesBlackReplyStopTargetWin(c))
            return 255;
        ++legal;
        int score = 0;
        if (c.m_chWhiteKingChecker >= 0)
            score = HasWhiteLegalEvasion(c) ? -1 : -128;
        if (score != -128) {
            if (captured != EMPTY && reply.from != reply.to)
                score -= MaterialValue(captured);
            if (reply.PromotionKind() != 0 || (mover == BP && RankOf(reply.to) == 0))
                score -= reply.PromotionKind() == KIND_QUEEN || reply.PromotionKind() == 0 ? 2 : 1;
            if (mover == BK) {
                const int edgeAfter = std::min(EdgeDistance[c.m_byBlackKingFile], EdgeDistance[c.m_byBlackKingRank]);
                score += 8 * (edgeBefore - edgeAfter);
            } else if (mover != BP && (mover & BLACK)) {
                if (CanWhitePawnCaptureOnInclEnPassant(c, reply.to) || HasSafeWhiteCaptureOn(c, reply.to))
                    score += 1;
            }
        }
        replies[i].extra = static_cast<int8_t>(std::clamp(score, -128, 127));
    }
    std::stable_sort(replies, replies + count, [](const TMove& a, const TMove& b) { return a.extra < b.extra; });
    return legal;
}

bool DoesBlackReplyStopTargetWin(TChessboard& position)
{
    TChessboard& p = position;
    const TMove last = p.m_lastMove;
    // Rule 1 (the edge heuristic inside the evaluator's analysis) never applies: the searches keep no such flag.
    if (last.to < 64 && p.m_board[last.to] == BQ && p.m_pParent != nullptr && p.m_pParent->m_board[last.from] == BP &&
        !HasSafeWhiteCaptureOn(p, last.to) && !HasWhiteMateInOne(p))
        return true;
    const int checker = p.m_chWhiteKingChecker;
    if (checker >= 0) {
        if (checker == 64)
            return true;
        if (last.to < 64 && p.m_board[last.to] == BR && IsHeavyPieceOutOfReach(p, last.to, checker == last.to))
            return true;
    }
    if (p.m_byPieceCount[PC_WHITE_QUEENS] == 0)
        return true;
    if (KingDistance(p.m_byWhiteKingFile, p.m_byWhiteKingRank, p.m_byBlackKingFile, p.m_byBlackKingRank) > 3) {
        const int heavy = p.m_byPieceCount[PC_BLACK_ROOKS] + p.m_byPieceCount[PC_BLACK_QUEENS];
        if (heavy >= 2)
            return true;
        if (heavy == 1) {
            uint8_t s = FirstOf(p, BR);
            if (s >= 64)
                s = FirstOf(p, BQ);
            if (s < 64 && IsHeavyPieceOutOfReach(p, s, checker < 0 || checker == s))
                return true;
        }
    }
    return IsLineRepetition(p);
}

bool CanWhiteAlwaysCaptureBlackPiece(TChessboard& position, uint8_t square)
{
    TMove replies[MOVES];
    const uint8_t count = GenerateBlackReplyList(position, replies);
    return WalkBlackReplyList(position, replies, count, [square](TChessboard& c, const TMove& reply) {
               const uint8_t target = reply.from == square ? reply.to : square;
               return CanWhiteCaptureOnSquare(c, FileOf(target), RankOf(target));
           })
        .AllPassed(position);
}

bool IsWhiteWinSettledAfterMove(TChessboard& position)
{
    TChessboard& p = position;
    if (p.m_byPieceCount[PC_BLACK_ROOKS] == 0) {
        bool queenSafe = true;
        if (p.m_byPieceCount[PC_WHITE_QUEENS] == 1) {
            const uint8_t q = WhiteQueenSquare(p);
            queenSafe = q < 64 && !CanBlackTake(p, q);
        }
        if (queenSafe && GetBlackPromotionGain(p) == 0)
            return true;
    }
    if (!IsBlackInCheck(p))
        return false;
    if (!p.HasBlackLegalEvasion())
        return true;
    uint8_t flights;
    {
        TemporaryPieceRemoval king(p, p.BlackKingSquare());
        flights = CountBlackKingFlightSquares(p);
    }
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    const int checker = p.m_chBlackKingChecker;
    const bool canTakeChecker = checker != 64 && CanBlackTake(p, static_cast<uint8_t>(checker));
    if (flights != 0) {
        const bool corner = (kf == 0 || kf == 7) && (kr == 0 || kr == 7);
        if (corner && KingDistance(kf, kr, p.m_byWhiteKingFile, p.m_byWhiteKingRank) == 2 &&
            DoAllBlackRepliesLoseHeavyPieceOrMate(p))
            return true;
    } else if (!canTakeChecker && DoAllBlackRepliesHangHeavyPiece(p)) {
        return true;
    }
    if (checker != 64 && canTakeChecker)
        return false;
    const uint8_t rook = FirstOf(p, BR);
    if (rook < 64 && p.IsSquareAttackedByWhite(FileOf(rook), RankOf(rook)))
        return CanWhiteAlwaysCaptureBlackPiece(p, rook);
    return false;
}

bool DoesMoveToTargetSquareWin(TChessboard& position, uint8_t target)
{
    TChessboard& p = position;
    if (target >= 64 || p.m_lastMove.to != target || IsBlackInCheck(p))
        return false;
    TMove replies[MOVES];
    const uint8_t count = GenerateBlackReplyList(p, replies);
    for (int i = 0; i < count; ++i) {
        TChessboard& c = CopyToChildSlot(p);
        TMove reply = replies[i];
        const bool pawn = p.m_board[reply.from] == BP;
        const uint8_t made = c.MakeBlackMove(&reply, false);
        if (made == 0)
            continue;
        if (made & 0x80)
            return false;
        if (pawn) {
            if (reply.to == target)
                return false;
            if (RankOf(reply.to) == 0 && !HasSafeWhiteCaptureOn(c, reply.to))
                return false;
            continue;
        }
        if (HasWhiteMateInOne(c))
            continue;
        bool mate;
        if (c.m_wPliesLeft > 3) {
            TChessboard& cut = *ChildSlot(c);
            cut = c;
            cut.m_wPliesLeft = 3;
            cut.m_pParent = c.m_pParent;
            mate = HasWhiteCheckingMateInTwo(cut);
        } else {
            mate = HasWhiteCheckingMateInTwo(c);
        }
        if (mate)
            continue;
        const uint8_t rook = FirstOf(c, BR);
        if (c.m_byPieceCount[PC_BLACK_ROOKS] == 1 && c.m_byPieceCount[PC_BLACK_QUEENS] == 0 && rook < 64 &&
            HasSafeWhiteCaptureOn(c, rook))
            continue;
        return false;
    }
    return true;
}

bool CanBlackPawnPushToAttackSquare(const TChessboard& position, uint8_t square)
{
    const TChessboard& p = position;
    const int f = FileOf(square), r = RankOf(square);
    if (r > 4)
        return false;
    for (int side = -1; side <= 1; side += 2) {
        const int pf = f + side;
        if (pf < 0 || pf > 7 || r + 2 > 7)
            continue;
        if (p.m_board[Square(pf, r + 2)] == BP && p.m_board[Square(pf, r + 1)] == EMPTY &&
            p.PassesBlackPinRule(pf, r + 2, pf, r + 1))
            return true;
    }
    if (r == 3)
        for (int side = -1; side <= 1; side += 2) {
            const int pf = f + side;
            if (pf < 0 || pf > 7)
                continue;
            if (p.m_board[Square(pf, 6)] == BP && p.m_board[Square(pf, 5)] == EMPTY &&
                p.m_board[Square(pf, 4)] == EMPTY && p.PassesBlackPinRule(pf, 6, pf, 4))
                return true;
        }
    return false;
}

bool CanBlackPawnDefendTargetSquare(TChessboard& position, uint8_t target)
{
    TChessboard& p = position;
    if (IsBlackInCheck(p) || p.m_byPieceCount[PC_WHITE_QUEENS] != 1 || p.m_byPieceCount[PC_BLACK_ROOKS] != 1 ||
        KingDistance(p.m_byWhiteKingFile, p.m_byWhiteKingRank, p.m_byBlackKingFile, p.m_byBlackKingRank) != 2 ||
        p.m_bPieceSquaresValid != 1)
        return false;
    if (target >= 64 || CanBlackGiveDangerousCheck(p))
        return false;
    const uint8_t q = p.m_byWhiteQueenSquare;
    if (q < 64) {
        uint8_t entry;
        const int qf = FileOf(q), qr = RankOf(q);
        if ((IsNextTo(qf, qr, p.m_byBlackKingFile, p.m_byBlackKingRank) && !p.IsSquareAttackedByWhite(qf, qr)) ||
            p.FindLegalBlackAttacker(qf, qr, &entry))
            return false;
    }
    return CanBlackPawnPushToAttackSquare(p, target) && !HasWhiteMateInOneAfterPass(p);
}
