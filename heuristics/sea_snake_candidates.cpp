// The sea-snake candidate builder: which White moves a node under SH_SEASNAKE searches.
#include <cstdlib>

#include "core/problem/chess_problem.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/sea_snake.h"
#include "search/fixed_depth.h"
#include "search/search_support.h"

namespace {

// Every White move (the evasions in check), generated with the sea snake off.
uint8_t AllMoves(TChessboard& node, TMove* out)
{
    const uint32_t mask = node.m_dwSpecialHeuristics, params = node.m_dwHeurParams;
    node.m_dwSpecialHeuristics &= ~SH_SEASNAKE;
    node.m_dwHeurParams = node.ComputeHeurParams();
    const uint8_t count = GenerateWhiteMoveList(node, out);
    node.m_dwSpecialHeuristics = mask;
    node.m_dwHeurParams = params;
    return count;
}

// The node's children are searched without the heuristic.
void SwitchSeaSnakeOff(TChessboard& node)
{
    node.m_dwSpecialHeuristics &= ~SH_SEASNAKE;
    node.m_dwHeurParams = node.ComputeHeurParams();
}

// White's legal-by-generation moves onto the square.
uint8_t CapturesOf(const TChessboard& node, uint8_t square, TMove* out)
{
    TMove all[TChessboard::MAX_GENERATED_MOVES];
    const uint8_t n = GenerateWhiteMoveList(node, all);
    uint8_t count = 0;
    for (int i = 0; i < n; ++i)
        if (all[i].to == square)
            out[count++] = all[i];
    return count;
}

} // namespace

TSeaSnakeCandidates GetWhiteCandidateMoves(TChessboard& node, TSeaSnakeData& data, TMove* out)
{
    const TSeaSnakeRecord& record = data.m_record;
    const int bound = 2 * (record.m_byDepthAllowance + static_cast<int8_t>(data.m_lists.m_byAnalysisKind)) + 5;
    if (node.m_wPliesLeft <= bound)
        return {AllMoves(node, out), 0};
    if (CommandForThread(node) >= CMD_POSTPONE)
        return {0, 0};

    // Black has just promoted: the stored mate, the king's capture of the new piece, or its captures.
    const TChessboard* parent = node.m_pParent;
    const TMove last = node.m_lastMove;
    if (parent != nullptr && last.PromotionKind() != 0 && (node.m_board[last.to] & BLACK) != 0) {
        if (node.m_pSearchContext != nullptr && HasWhiteMateInFourWithoutProbe(node)) {
            out[0] = node.m_pSearchContext->m_state.m_mateMove;
            return {1, 1};
        }
        const int tf = FileOf(last.to), tr = RankOf(last.to);
        if (std::abs(tf - node.m_byWhiteKingFile) <= 1 && std::abs(tr - node.m_byWhiteKingRank) <= 1
            && !node.IsSquareAttackedByBlack(tf, tr)) {
            out[0] = MakeMove(node.WhiteKingSquare(), last.to, 0);
            return {1, 0};
        }
        if (record.m_byDepthAllowance == 0)
            return {0, 0};
        return {CapturesOf(node, last.to, out), 0};
    }

    // Not yet complete: the builder's other stages (the escaped pendulum piece, promotions on the pendulum
    // squares, the flanking pawns, captures from the capture-origin squares, the tracked pawns' captures, the
    // pendulum piece's capture, the returning capturer, the rook route, the return stage and the king's
    // manoeuvre over the analysis) are not built; the node is searched in full without the heuristic.
    SwitchSeaSnakeOff(node);
    return {GenerateWhiteMoveList(node, out), 0};
}
