#include "search/node_helpers.h"

#include <cstring>

#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "search/node_search.h"
#include "search/quicker_mate.h"
#include "search/reply_tests.h"
#include "search/scheduler.h"
#include "search/search_skeleton.h"

namespace {

bool IsEdgeSquare(uint8_t square)
{
    const int file = FileOf(square), rank = RankOf(square);
    return file == 0 || file == 7 || rank == 0 || rank == 7;
}

} // namespace

bool IsBlackKingDrivenToEdge(const TChessboard& node)
{
    if (StateOf(node).m_bEnableHeurFallback == 0 || node.m_pParent == nullptr)
        return false;
    const TMove& last = node.m_lastMove;
    if (node.m_board[last.to] != BK || IsEdgeSquare(last.from))
        return false;
    const uint8_t* counts = node.m_byPieceCount;
    if (counts[PC_WHITE_ROOKS] + counts[PC_BLACK_ROOKS] + counts[PC_WHITE_QUEENS] + counts[PC_BLACK_QUEENS] != 0)
        return false;
    if (!IsEdgeSquare(last.to))
        return false;
    const bool oneBishop = counts[PC_BLACK_BISHOPS] == 1 && counts[PC_BLACK_KNIGHTS] == 0;
    const bool noneInOneColourMode = counts[PC_BLACK_BISHOPS] == 0 && counts[PC_BLACK_KNIGHTS] == 0 &&
                                     (node.m_dwSpecialHeuristics & SH_ONECOLORPLAYPOSSIBLE) &&
                                     MoveRestrictionMode(node) != 0;
    if (!oneBishop && !noneInOneColourMode)
        return false;
    if (counts[PC_WHITE_BISHOPS] > 1 || !node.m_bPieceSquaresValid)
        return false;
    if (counts[PC_WHITE_BISHOPS] == 1 && counts[PC_BLACK_BISHOPS] == 1) {
        uint8_t blackBishop = 64;
        for (uint8_t s = 0; s < 64 && blackBishop == 64; ++s)
            if (node.m_board[s] == BB)
                blackBishop = s;
        const uint8_t whiteBishop = node.m_byWhiteBishopSquares[0];
        if (blackBishop < 64 && whiteBishop < 64 && SquareColour(blackBishop) == SquareColour(whiteBishop))
            return false;
    }
    return !node.HasBlackKingFlightSquare(node.m_byBlackKingFile, node.m_byBlackKingRank);
}

template <bool Recording>
uint8_t SearchWithEdgePassImpl(TChessboard& node)
{
    // Not yet complete: SH_AREKINGSNEAR is added with few White minor pieces once the list of White pieces
    // controlling the Black king's zone exists; without it the pass restricts White less, never wrongly.
    uint8_t answer;
    {
        const TEdgePassGuard edge(node, node.m_dwSpecialHeuristics | SH_KEEPKINGONTHEEDGE);
        if constexpr (Recording)
            answer = SearchMateNodeRecordingMove(node, 1);
        else
            answer = SearchMateNode(node, 1);
    }
    return answer == NR_MATE ? NR_MATE : NR_NO_MATE;
}

template uint8_t SearchWithEdgePassImpl<false>(TChessboard&);
template uint8_t SearchWithEdgePassImpl<true>(TChessboard&);

uint8_t OneColourBishopSquare(uint8_t mode, int index)
{
    const int rank = index / 4;
    const int shift = (rank & 1) ? (mode & 1) : 1 - (mode & 1);
    return static_cast<uint8_t>(8 * rank + 2 * (index % 4) + shift);
}

bool MatesWithBishopOnEverySquare(TChessboard& node, uint8_t (*search)(TChessboard&, uint8_t))
{
    const uint8_t mode = node.m_byRestrictionMode & 3;
    node.m_byRestrictionMode = static_cast<uint8_t>(node.m_byRestrictionMode & ~3);
    node.m_dwHeurParams = node.ComputeHeurParams();
    const TChessboard saved = node;
    auto restore = [&]() {
        node = saved;
        node.m_byRestrictionMode = static_cast<uint8_t>(node.m_byRestrictionMode | mode);
        node.m_dwHeurParams = node.ComputeHeurParams();
    };
    for (int i = 0; i < 32; ++i) {
        const uint8_t square = OneColourBishopSquare(mode, i);
        node = saved;
        node.m_lastMove.from = square;
        node.m_lastMove.to = square;
        if (node.m_board[square] != EMPTY)
            continue;
        node.PutPiece(square, BB);
        const bool attacked = node.IsSquareAttackedByBlackIgnoringKing(node.m_byWhiteKingFile, node.m_byWhiteKingRank);
        if (node.m_chWhiteKingChecker >= 0 && !attacked)
            node.m_chWhiteKingChecker = static_cast<int8_t>(NO_CHECK);
        else if (node.m_chWhiteKingChecker < 0 && attacked)
            // A bishop put on a line of the White king checks it: White must answer the check, or a "mate" found
            // here would rest on an illegal White move.
            node.m_chWhiteKingChecker = static_cast<int8_t>(square);
        const bool mate = (node.m_wPliesLeft >= 3 && !(node.m_dwSpecialHeuristics & SH_ZUGZWANGTRIANGLES) &&
                           LookForQuickerMateByLFQMDepth(node)) ||
                          search(node, 1) == NR_MATE;
        if (!mate) {
            restore();
            return false;
        }
    }
    return true;
}

uint8_t PrependRememberedSecondMoves(const TChessboard& node, TMove* list, uint8_t count, const TMove* set,
                                     size_t setCount)
{
    if (setCount == 0)
        return count;
    TMove generated[MOVE_BUFFER_SIZE];
    const uint8_t generatedCount = GenerateWhiteMoveList(node, generated);
    for (size_t s = 0; s < setCount && count < 255; ++s) {
        const TMove& move = set[s];
        bool listed = false;
        for (int i = 0; i < count && !listed; ++i)
            listed = IsSameMove(list[i], move);
        if (listed)
            continue;
        for (int i = 0; i < generatedCount; ++i) {
            if (!IsSameMove(generated[i], move))
                continue;
            std::memmove(list + 1, list, sizeof(TMove) * count);
            list[0] = generated[i];
            ++count;
            break;
        }
    }
    return count;
}

uint8_t GetTempoCheckingMoves(TChessboard& node, TMove* out)
{
    TMove checks[MOVE_BUFFER_SIZE];
    const uint8_t checkCount = node.GenerateWhiteCheckingMoves(checks);
    const TMove& blackLast = node.m_lastMove;
    uint8_t written = 0;
    for (int c = 0; c < checkCount; ++c) {
        TChessboard& child = CopyToChildSlot(node);
        TMove check = checks[c];
        if (child.MakeWhiteMove(&check) == 0)
            continue;
        // The walk stops on a rejected reply.
        const TReplyWalk walk = WalkBlackReplies(child, [&blackLast](TChessboard& after, const TMove& reply) {
            if (reply.from == blackLast.to && reply.to == blackLast.from)
                return FindRepeatedPosition(after, after.m_wPliesAtRoot) == nullptr;
            if (reply.to == blackLast.from)
                return after.m_wPliesLeft > 1 && !((after.m_dwSpecialHeuristics & SH_SEASNAKE)
                                                       ? HasBlackOfficerMoveAvoidingShortMate(after)
                                                       : HasBlackOfficerMoveAvoidingMateInOne(after));
            return false;
        });
        if (walk.m_end == TReplyWalk::Complete && written < 255)
            out[written++] = check;
    }
    return written;
}

uint16_t GetSlotRepetitionHorizon(TScheduler& scheduler, uint8_t slot) { return scheduler.SlotRepetitionPly(slot); }
