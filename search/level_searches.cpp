#include "search/level_searches.h"

#include <new>

#include "core/predicates/position_predicates.h"
#include "core/rules/special_heuristics.h"
#include "search/quicker_mate.h"
#include "search/search_skeleton.h"

void SetCollectingPly(TChessboard& position, uint16_t plies) { StateOf(position).m_wCollectingPly = plies; }
uint16_t GetCollectingPly(const TChessboard& position) { return StateOf(position).m_wCollectingPly; }

// ---- Per-level helpers ----

template <int Level, bool Logged>
uint8_t SearchMateNodeEdgePass(TChessboard& node)
{
    uint32_t forced = node.m_dwSpecialHeuristics | SH_KEEPKINGONTHEEDGE;
    const uint8_t* counts = node.m_byPieceCount;
    if (counts[PC_WHITE_QUEENS] == 0 && counts[PC_WHITE_ROOKS] == 0 &&
        counts[PC_WHITE_BISHOPS] + counts[PC_WHITE_KNIGHTS] <= 2 && CountWhitePiecesControllingBlackKingZone(node) > 0)
        forced |= SH_AREKINGSNEAR;
    uint8_t answer;
    {
        const TEdgePassGuard edge(node, forced);
        answer = SearchMateNodeImpl<Level, false, Logged>(node, 1);
    }
    return IsMateResult(answer) ? answer : uint8_t{NR_NO_MATE};
}

template <int Level, bool Logged>
bool IsMateForEveryBishopSquare(TChessboard& node)
{
    const uint8_t mode = MoveRestrictionMode(node);
    node.m_byRestrictionMode = static_cast<uint8_t>(node.m_byRestrictionMode & ~3);
    node.m_dwHeurParams = node.ComputeHeurParams();
    const TChessboard saved = node;
    const uint8_t low = mode & 1;
    for (int i = 0; i < 32; ++i) {
        node = saved;
        const int rank = i / 4;
        const uint8_t offset = (rank & 1) ? low : static_cast<uint8_t>(1 - low);
        const uint8_t square = static_cast<uint8_t>(8 * rank + 2 * (i % 4) + offset);
        node.m_lastMove = MakeMove(square, square, 0);
        if (node.m_board[square] != EMPTY)
            continue;
        node.m_board[square] = BB;
        ++node.m_byPieceCount[PC_BLACK_BISHOPS];
        if (IsWhiteInCheck(node) && !node.IsSquareAttackedByBlackIgnoringKing(node.m_byWhiteKingFile,
                                                                               node.m_byWhiteKingRank))
            node.m_chWhiteKingChecker = -1;
        bool mated = false;
        if (node.m_wPliesLeft > 2 && !(node.m_dwSpecialHeuristics & SH_ZUGZWANGTRIANGLES)) {
            if constexpr (Level == 1)
                mated = LookForQuickerMateLevel1(node);
            else
                mated = LookForQuickerMateLevel2(node);
        }
        if (!mated && !IsMateResult(SearchMateNodeImpl<Level, false, Logged>(node, 1))) {
            node = saved;
            node.m_byRestrictionMode = static_cast<uint8_t>((node.m_byRestrictionMode & ~3) | mode);
            node.m_dwHeurParams = node.ComputeHeurParams();
            return false;
        }
    }
    return true;
}

template <int Level>
bool FindSubPositionAtLevel(TChessProblem& problem, const TChessboard& position, uint32_t mask, uint32_t params)
{
    try {
        const auto set = problem.m_mapSubPositions.find((static_cast<uint64_t>(params) << 32) | mask);
        if (set == problem.m_mapSubPositions.end())
            return false;
        std::array<uint8_t, 64> board;
        std::copy(position.m_board, position.m_board + 64, board.begin());
        const auto found = set->second.find(board);
        if (found == set->second.end())
            return false;
        problem.m_nNodeCount.fetch_add(found->second, std::memory_order_relaxed);
        if constexpr (Level != 0)
            problem.m_nDeepNodeCount.fetch_add(found->second, std::memory_order_relaxed);
        return true;
    } catch (const std::bad_alloc&) {
        AllocationFailureCount.fetch_add(1);
        return false;
    } catch (...) {
        return false;
    }
}

template uint8_t SearchMateNodeEdgePass<1>(TChessboard&);
template uint8_t SearchMateNodeEdgePass<2>(TChessboard&);
template bool IsMateForEveryBishopSquare<1>(TChessboard&);
template bool IsMateForEveryBishopSquare<2>(TChessboard&);
template uint8_t SearchMateNodeEdgePass<1, true>(TChessboard&);
template uint8_t SearchMateNodeEdgePass<2, true>(TChessboard&);
template bool IsMateForEveryBishopSquare<1, true>(TChessboard&);
template bool IsMateForEveryBishopSquare<2, true>(TChessboard&);
template bool FindSubPositionAtLevel<0>(TChessProblem&, const TChessboard&, uint32_t, uint32_t);
template bool FindSubPositionAtLevel<1>(TChessProblem&, const TChessboard&, uint32_t, uint32_t);
template bool FindSubPositionAtLevel<2>(TChessProblem&, const TChessboard&, uint32_t, uint32_t);

// ---- Quicker-mate helpers ----

namespace {

uint8_t NodeSearchLevel1(TChessboard& position, uint8_t bProbeRegister)
{
    return SearchMateNodeLevel1(position, bProbeRegister);
}
uint8_t NodeSearchLevel2(TChessboard& position, uint8_t bProbeRegister)
{
    return SearchMateNodeLevel2(position, bProbeRegister);
}
bool ZugzwangTryLevel1(TChessboard& position) { return TryZugzwangTrianglesLevel1(position); }
bool ZugzwangTryLevel2(TChessboard& position) { return TryZugzwangTrianglesLevel2(position, nullptr); }

// The deepening of a level: the node counter (and with keepProofNodes the proof-node counter) is put back.
bool LookForQuickerMateAtLevel(TChessboard& position, TQuickerMateNodeSearch search,
                               TQuickerMateZugzwangTry zugzwangTry, bool keepProofNodes)
{
    TSearchState& state = StateOf(position);
    if (state.m_byQuickerRefutationNesting != 0)
        return false;
    TChessProblem* problem = position.m_pProblem;
    const TQuickerMateFrame frame = EnterQuickerMateDriver(position);
    const uint64_t proofNodes = problem != nullptr ? problem->m_nDeepNodeCount.load(std::memory_order_relaxed) : 0;
    const uint16_t plies = position.m_wPliesLeft;
    bool mate = false;
    if (problem == nullptr || problem->m_bLookForQuickerMate == 0) {
        // Unbounded: every depth short of the plies left (at least depth 1).
        const uint16_t cap = plies > 2 ? static_cast<uint16_t>(plies - 2) : 1;
        mate = DeepenQuickerMate(position, cap, search, zugzwangTry);
    } else {
        bool giveUp = false;
        const uint16_t cap = QuickerMateCap(position, &giveUp);
        if (!giveUp)
            mate = DeepenQuickerMate(position, cap, search, zugzwangTry);
    }
    position.m_wPliesLeft = plies;
    if (keepProofNodes && problem != nullptr)
        problem->m_nDeepNodeCount.exchange(proofNodes);
    LeaveQuickerMateDriver(position, frame);
    return mate;
}

} // namespace

bool LookForQuickerMateLevel1(TChessboard& position)
{
    return LookForQuickerMateAtLevel(position, NodeSearchLevel1, ZugzwangTryLevel1, false);
}

bool LookForQuickerMateLevel2(TChessboard& position)
{
    return LookForQuickerMateAtLevel(position, NodeSearchLevel2, ZugzwangTryLevel2, true);
}

// Not yet complete: the zugzwang-triangle try proves its mate only through the search under
// SH_ZUGZWANGTRIANGLES with the queen-triangle squares and the move-recording node search, which come with that
// heuristic; until then it proves nothing and changes nothing.
bool TryZugzwangTrianglesLevel1(TChessboard&) { return false; }
bool TryZugzwangTrianglesLevel2(TChessboard&, TMove*) { return false; }
