// The first-queen-square depth probes.
#include "heuristics/queen_square_probes.h"

#include <algorithm>

#include "core/predicates/position_predicates.h"
#include "core/rules/search_context.h"
#include "heuristics/probe_replies.h"
#include "search/leaf_mate_tests.h"
#include "search/mate_in_two.h"
#include "search/search_support.h"

namespace {

int FindWhiteQueen(const TChessboard& p)
{
    for (int s = 0; s < 64; ++s)
        if (p.m_board[s] == WQ)
            return s;
    return -1;
}

bool IsWhiteQueenSafe(const TChessboard& child)
{
    const int q = FindWhiteQueen(child);
    return q >= 0 && !child.CanBlackTakeWhitePieceOn(static_cast<uint8_t>(q));
}

bool HasBlackLegalReply(TChessboard& child)
{
    TMove replies[MOVE_BUFFER_SIZE];
    return FilterLegalBlackMoves(child, replies, GenerateBlackReplyList(child, replies)) != 0;
}

// Not yet complete: the move decides the line at once. Only a mate is known; the safe-queen follow-up and the
// corner and check tests belong to predicates not built yet.
bool IsProbeWonAtOnce(TChessboard& child) { return IsBlackInCheck(child) && !HasBlackLegalReply(child); }

// Not yet complete: the extension rests on the queen-square tests of the position predicates, which are not
// built; no probe is lengthened.
bool ShouldExtendQueenSquareProbe(TChessboard& /*child*/) { return false; }

// The reply cut test and scorer of a family.
template <bool B>
bool IsRefutation(TChessboard& reply, const TQueenSquareLine& line)
{
    return B ? IsProbeReplyRefutationB(reply, line.m_chPawnAttacker) : IsProbeReplyRefutationA(reply);
}
template <bool B>
uint8_t ScoreReplies(TChessboard& child, uint8_t count, TMove* replies, const TQueenSquareLine& line)
{
    return B ? ScoreProbeRepliesB(child, count, replies, line.m_chPawnAttacker) : ScoreProbeRepliesA(child, count, replies);
}

// Every Black reply to White's move (made into `child`) is answered within moves - 1 White moves (or `next` when
// the move is extended); false at once on a refuting reply.
template <bool B>
bool AnswersEveryReply(TChessboard& child, uint16_t moves, uint16_t next, TQueenSquareLine& line);

template <bool B, bool Extended>
bool Probe(TChessboard& p, uint16_t moves, TQueenSquareLine& line, bool write)
{
    if (p.m_pSearchContext == nullptr || line.m_chFirstQueen < 0 || moves == 0 || CommandForThread(p) != 0)
        return false;
    TMove list[MOVE_BUFFER_SIZE];
    int count = GenerateWhiteMoveList(p, list);
    if (moves >= 4)
        count = OrderQueenSquareProbeMoves(p, list, static_cast<uint8_t>(count));
    bool won = false;
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(p);
        TMove m = list[i];
        if (child.MakeWhiteMove(&m) == 0)
            continue;
        bool wins = IsProbeWonAtOnce(child) || DoesQueenSquareMoveWin(child, line);
        const bool extend = Extended && !wins && ShouldExtendQueenSquareProbe(child);
        if (!wins && moves > 1)
            wins = AnswersEveryReply<B>(child, moves, extend ? moves + 2 : moves - 1, line);
        if (!wins)
            continue;
        if (write)
            line.m_probeMove = list[i];
        if (!extend)
            return true;
        won = true;
    }
    return won;
}

template <bool B>
bool AnswersEveryReply(TChessboard& child, uint16_t moves, uint16_t next, TQueenSquareLine& line)
{
    TMove replies[MOVE_BUFFER_SIZE];
    int count = GenerateBlackReplyList(child, replies);
    if (moves >= 3) {
        const uint8_t scored = ScoreReplies<B>(child, static_cast<uint8_t>(count), replies, line);
        if (scored == 255)
            return false;
        count = scored;
    }
    bool legal = false;
    for (int r = 0; r < count; ++r) {
        TChessboard& reply = CopyToChildSlot(child);
        TMove m = replies[r];
        const uint8_t made = reply.MakeBlackMove(&m, false);
        if (made == 0)
            continue;
        legal = true;
        if ((made & 0x80) != 0 || (moves <= 2 && IsRefutation<B>(reply, line)))
            return false;
        if (!Probe<B, false>(reply, next, line, false))
            return false;
    }
    return legal || IsBlackInCheck(child);
}

} // namespace

uint8_t OrderQueenSquareProbeMoves(TChessboard& position, TMove* moves, uint8_t count)
{
    TChessboard& p = position;
    uint8_t legal = 0;
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(p);
        TMove m = moves[i];
        if (child.MakeWhiteMove(&m) == 0) {
            moves[i].extra = 127;
            continue;
        }
        ++legal;
        const int checker = child.m_chBlackKingChecker;
        if (checker >= 0 && !HasBlackLegalReply(child))
            moves[i].extra = -128;
        else if (p.m_board[moves[i].to] == BR && IsWhiteQueenSafe(child))
            moves[i].extra = -64;
        else if (checker == DOUBLE_CHECK
                 || (checker >= 0 && child.m_board[checker] == WQ && !child.CanBlackTakeWhitePieceOn(static_cast<uint8_t>(checker))))
            moves[i].extra = -32;
    }
    std::stable_sort(moves, moves + count, [](const TMove& a, const TMove& b) { return a.extra < b.extra; });
    return legal;
}

bool DoesQueenSquareMoveWin(TChessboard& position, const TQueenSquareLine& line)
{
    TChessboard& p = position;
    if (p.m_pSearchContext == nullptr || line.m_chFirstQueen < 0 || p.m_lastMove.to != line.m_chFirstQueen
        || IsBlackInCheck(p))
        return false;
    TMove replies[MOVE_BUFFER_SIZE];
    const int count = GenerateBlackReplyList(p, replies);
    bool legal = false;
    for (int i = 0; i < count; ++i) {
        TChessboard& reply = CopyToChildSlot(p);
        TMove m = replies[i];
        const uint8_t made = reply.MakeBlackMove(&m, false);
        if (made == 0)
            continue;
        legal = true;
        if ((made & 0x80) != 0 || (p.m_board[replies[i].from] == BP && replies[i].to == line.m_chFirstQueen))
            return false;
        bool loses;
        if (reply.m_wPliesLeft <= 1) {
            loses = HasWhiteMateInOne(reply);
        } else if (reply.m_wPliesLeft <= 3) {
            loses = HasWhiteCheckingMateInTwo(reply);
        } else {
            TChessboard& cut = CopyToChildSlot(reply);
            cut.m_pParent = reply.m_pParent;
            cut.m_wPliesLeft = 3;
            loses = HasWhiteCheckingMateInTwo(cut);
        }
        if (!loses && reply.m_byPieceCount[PC_BLACK_ROOKS] == 1 && reply.m_byPieceCount[PC_BLACK_QUEENS] == 0) {
            for (uint8_t s = 0; s < 64 && !loses; ++s) {
                uint8_t capturer;
                if (reply.m_board[s] == BR)
                    loses = HasSafeWhiteCaptureOfSquare(reply, FileOf(s), RankOf(s), &capturer);
            }
        }
        if (!loses)
            return false;
    }
    return legal;
}

bool QueenSquareDepthProbeA(TChessboard& position, uint16_t moves, TQueenSquareLine& line)
{
    return Probe<false, false>(position, moves, line, true);
}
bool QueenSquareDepthProbeB(TChessboard& position, uint16_t moves, TQueenSquareLine& line)
{
    return Probe<true, false>(position, moves, line, true);
}
bool QueenSquareDepthProbeAExtended(TChessboard& position, uint16_t moves, TQueenSquareLine& line)
{
    return Probe<false, true>(position, moves, line, true);
}
bool QueenSquareDepthProbeAStep(TChessboard& position, uint16_t moves, TQueenSquareLine& line)
{
    return Probe<false, false>(position, moves, line, false);
}
bool QueenSquareDepthProbeBStep(TChessboard& position, uint16_t moves, TQueenSquareLine& line)
{
    return Probe<true, false>(position, moves, line, false);
}
