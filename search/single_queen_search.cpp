// The node search of the single-queen mating pattern and its Black node.
#include "search/single_queen_search.h"

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "core/rules/search_hooks.h"
#include "core/rules/special_heuristics.h"
#include "register/temporary_register.h"
#include "search/leaf_mate_tests.h"
#include "search/mate_in_two.h"
#include "search/search_skeleton.h"
#include "search/search_support.h"

namespace {

constexpr uint8_t NONE = 255;

void ResetPattern(TSearchState& state)
{
    state.m_dwSingleQueenTargets = NONE;
    state.m_bySingleQueenTarget = 0;
    state.m_bySingleQueenSide = 1;
}

uint8_t CurrentTarget(const TSearchState& state)
{
    return SingleQueenTargetAt(state.m_dwSingleQueenTargets, state.m_bySingleQueenTarget);
}

// The edge flag once the Black king is lined up with the target: an inner target always, an edge target when
// the king stands on the target's edge file (a corner follows the file rule) or edge rank.
uint8_t EdgeFlagFor(const TChessboard& node, uint8_t target)
{
    const int f = FileOf(target), r = RankOf(target);
    const bool edgeFile = f == 0 || f == 7, edgeRank = r == 0 || r == 7;
    if (!edgeFile && !edgeRank)
        return 1;
    if (edgeFile)
        return node.m_byBlackKingFile == f ? 1 : 0;
    return node.m_byBlackKingRank == r ? 1 : 0;
}

// The move-restriction marker finds an empty square of its colour (without one the register is left alone).
bool HasMarkerRoom(const TChessboard& position)
{
    const uint8_t mode = MoveRestrictionMode(position);
    if (mode != 1 && mode != 2)
        return true;
    for (int square = mode & 1; square < 64; square += 2)
        if (position.m_board[square] == EMPTY)
            return true;
    return false;
}

bool CanUseRegister(const TChessboard& node)
{
    return ProblemRegister(node) != nullptr && CanKeyRegisterByBoard(node) && HasMarkerRoom(node);
}

// The store guard of the search nodes.
bool MayStore(TChessboard& node)
{
    return node.m_wPliesAtRoot >= 10 && node.m_wPliesLeft >= 3 && !IsStoreForbidden(node) && CanUseRegister(node);
}

uint8_t ProbeRegister(TChessboard& node)
{
    const TSearchState& state = StateOf(node);
    const uint16_t p = node.m_wPliesLeft;
    const bool quicker = state.m_byQuickerMateNesting != 0 && static_cast<int16_t>(state.m_wQuickerMateDepth) > 0;
    if (p == node.m_wPliesAtRoot || node.m_wPliesAtRoot <= 9 || !(p >= 3 || quicker) || !CanUseRegister(node))
        return NR_NO_ENTRY;
    uint8_t answer;
    {
        TRegisterKeyMarker marker(node);
        answer = ProblemRegister(node)->Find(p, node, node.m_dwSpecialHeuristics, node.m_dwHeurParams);
    }
    return answer == REG_MATE || answer == REG_NO_MATE || answer == REG_DOUBTFUL ? answer : uint8_t{NR_NO_ENTRY};
}

uint8_t GenerateNodeMoves(const TChessboard& node, TMove* moves)
{
    if (node.m_byPieceCount[PC_WHITE_QUEENS] != 0) {
        uint8_t queen = node.m_byWhiteQueenSquare;
        if (queen >= 64 || node.m_board[queen] != WQ)
            for (queen = 0; queen < 64 && node.m_board[queen] != WQ; ++queen) {
            }
        return queen < 64 ? node.GenerateWhitePieceMoves(queen, moves) : 0;
    }
    return GenerateWhiteMoveList(node, moves);
}

template <bool Top>
uint8_t SearchNode(TChessboard& node, uint8_t edge, TMoveList* keyMoves)
{
    TSearchState& state = StateOf(node);
    const uint16_t p = node.m_wPliesLeft;

    // 1. Precalculated data (flag 0x800), not while Black's defences are analysed. The data cannot tell: search.
    if ((node.m_shSetupFlags & SETUP_PRECALCULATED_DATA) && !IsDefenceSearch(node)) {
        const uint16_t m = ReadPrecalculatedPlies(node, SearchHooks.m_pfnGetGlobalRegisterForSearch);
        if (m != PRECALCULATED_PLIES_UNKNOWN) {
            if (m == 0)
                return NR_NO_MATE;
            if (m <= p)
                return NR_MATE;
            // A running quicker-mate search allows its extension on top of the plies left.
            if (state.m_byQuickerMateNesting != 0 && state.m_wQuickerMateDepth != 0 &&
                m <= p + 2 * state.m_wQuickerMateDepth) {
                state.m_bQuickerMateBoundUsed = 1;
                return NR_MATE;
            }
            return NR_NO_MATE;
        }
    }

    // 2. The targets, chosen on entry when none are fixed.
    if (state.m_bySingleQueenSide != 0) {
        if (node.m_pParent != nullptr && node.m_board[node.m_lastMove.to] > BP)
            return NR_NO_MATE;
        if (AreBlackPawnsBlockedAndPawnSafe(node)) {
            state.m_dwSingleQueenTargets = FindSingleQueenMateTargets(node);
            if (state.m_dwSingleQueenTargets == NONE) {
                ResetPattern(state);
                return NR_NO_MATE;
            }
            state.m_bySingleQueenSide = 0;
            bool doubtful = false;
            for (uint8_t j = 0; j < 4 && SingleQueenTargetAt(state.m_dwSingleQueenTargets, j) != NONE; ++j) {
                state.m_bySingleQueenTarget = j;
                node.m_dwHeurParams = node.ComputeHeurParams();
                const uint8_t r = SearchNode<Top>(node, edge, keyMoves);
                if (r == NR_MATE) {
                    ResetPattern(state);
                    node.m_dwHeurParams = node.ComputeHeurParams();
                    return NR_MATE;
                }
                doubtful |= r >= 128;
            }
            ResetPattern(state);
            return doubtful ? NR_DOUBTFUL : NR_NO_MATE;
        }
    } else if (edge == 0) {
        edge = EdgeFlagFor(node, CurrentTarget(state));
    }

    // 3. Temporary register.
    if (const uint8_t stored = ProbeRegister(node); stored != NR_NO_ENTRY)
        return stored;

    // 4. Leaves.
    if (p == 1) {
        CountNode(node);
        return HasWhiteMateInOne(node) ? NR_MATE : NR_NO_MATE;
    }
    if (node.m_byPieceCount[PC_WHITE_QUEENS] == 0 && node.m_byPieceCount[PC_WHITE_PAWNS] == 0)
        return NR_DOUBTFUL;
    if ((p & 15) == 9)
        ReportSearchProgress(node, state);

    // 5. The move loop; at the root one pass per remaining target.
    const bool atRoot = Top && p == node.m_wPliesAtRoot && keyMoves != nullptr;
    const int threads = Top && state.m_byThreadCount > 1 ? state.m_byThreadCount : 1;
    const int thread = threads > 1 ? state.m_shThreadId : 0;
    const bool singleSolution = node.m_pProblem != nullptr && (node.m_pProblem->m_nSolveMode & SM_FIRST_KEY) != 0;
    // The moves proven at the root, kept as moves: each pass sorts its list anew.
    TMove proven[MOVE_BUFFER_SIZE];
    int provenCount = 0;
    bool doubtful = false;
    uint8_t k = state.m_bySingleQueenTarget;
    TMove moves[MOVE_BUFFER_SIZE];
    for (;;) {
        const uint8_t count = GenerateNodeMoves(node, moves);
        // The king on its target and a mate in one: below the root the node is mate at once; the root goes on to
        // find the mating moves, which are its answer (the list stays in generation order).
        if (ScoreSingleQueenMateWhiteMoves(node, count, moves, SingleQueenTargetAt(state.m_dwSingleQueenTargets, k)) &&
            !atRoot)
            return NR_MATE;
        EnterPlyList(node, moves, count);
        for (int i = 0; i < count; ++i) {
            if (i % threads != thread)
                continue;
            bool known = false;
            for (int j = 0; j < provenCount && !known; ++j)
                known = IsSameMove(proven[j], moves[i]);
            if (known)
                continue;
            if (PollCommandSlot(node, TPollKind::MateInN, moves, count, i) != TPollOutcome::Go)
                return NR_NO_MATE;
            TChessboard& child = CopyToChildSlot(node);
            TMove move = moves[i];
            if (child.MakeWhiteMove(&move) == 0)
                continue;
            EnterPlyIndex(node, i);
            const uint8_t r = SearchSingleQueenMateReplies(child, edge);
            if (r == NR_DOUBTFUL)
                doubtful = true;
            if (r != NR_MATE)
                continue;
            if (MayStore(node)) {
                const uint16_t plies = state.m_bQuickerMateBoundUsed
                                           ? static_cast<uint16_t>(p + 2 * state.m_wQuickerMateDepth)
                                           : p;
                StoreVerdict(node, plies, true);
            }
            if (!atRoot)
                return NR_MATE;
            keyMoves->Add(moves[i]);
            proven[provenCount++] = moves[i];
            if (singleSolution)
                return NR_MATE;
        }
        if (!atRoot)
            break;
        if (k < 3 && SingleQueenTargetAt(state.m_dwSingleQueenTargets, k) != NONE &&
            SingleQueenTargetAt(state.m_dwSingleQueenTargets, k + 1) != NONE) {
            ++k;
            continue;
        }
        if (keyMoves->Size() != 0)
            return NR_MATE;
        return doubtful ? NR_DOUBTFUL : NR_NO_MATE;
    }

    // 6. The verdict below the root; the top node stores none. A "no mate" of this search rests on its own cuts
    // (a reply by another Black piece refuses the node), so it is kept under the heuristic key like a doubtful
    // answer: the board-keyed main table would hand it to the general search that may follow.
    if constexpr (!Top) {
        if (MayStore(node))
            StoreDoubtful(node, p);
    }
    return doubtful ? NR_DOUBTFUL : NR_NO_MATE;
}

} // namespace

void InstallSingleQueenHooks()
{
    SearchHooks.m_pfnApplySingleQueenMateHeuristic = &ApplySingleQueenMateHeuristic;
    SearchHooks.m_pfnCollectSingleQueenMateFixedSquares = &CollectSingleQueenMateFixedSquares;
    SearchHooks.m_pfnAreBlackPiecesFrozenWithoutWhiteQueen = &AreBlackPiecesFrozenWithoutWhiteQueen;
}

namespace {
// The make-move routines reach the pattern's predicates through the hook table; this translation unit is linked
// wherever the pattern's search is, and its static initialiser installs them.
[[maybe_unused]] const bool SingleQueenHooksInstalled = (InstallSingleQueenHooks(), true);
} // namespace

uint8_t SearchSingleQueenMateTop(TChessboard& position, uint8_t edge, TMoveList& keyMoves)
{
    return SearchNode<true>(position, edge, &keyMoves);
}

uint8_t SearchSingleQueenMate(TChessboard& position, uint8_t edge) { return SearchNode<false>(position, edge, nullptr); }

uint8_t SearchSingleQueenMateReplies(TChessboard& position, uint8_t edge)
{
    TSearchState& state = StateOf(position);
    const uint8_t t = CurrentTarget(state);
    TMove replies[MOVE_BUFFER_SIZE];
    uint8_t count = GenerateBlackReplyList(position, replies);
    if (position.m_wPliesLeft >= 4) {
        const int16_t n = FilterSingleQueenMateReplies(position, count, replies, t);
        if (n < 0)
            return NR_NO_MATE;
        count = static_cast<uint8_t>(n);
    }
    EnterPlyList(position, replies, count);
    bool played = false;
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(position);
        TMove reply = replies[i];
        const uint8_t made = child.MakeBlackMove(&reply, false);
        if (made == 255)
            return NR_NO_MATE;
        if (made == 0)
            continue;
        played = true;
        EnterPlyIndex(position, i);
        if (t != NONE || state.m_bySingleQueenSide == 0) {
            const int distance = t == NONE ? 8
                                           : board_lines::KingDistance(child.m_byBlackKingFile, child.m_byBlackKingRank,
                                                          FileOf(t), RankOf(t));
            if (child.m_wPliesLeft / 2 < distance)
                return NR_DOUBTFUL;
        }
        const uint8_t r = SearchSingleQueenMate(child, edge);
        if (static_cast<int8_t>(r) <= 0)
            return r;
    }
    if (played)
        return NR_MATE;
    return IsBlackInCheck(position) ? NR_MATE : NR_NO_MATE;
}

bool SearchSingleQueenTargets(TChessboard& position, TMoveList& keys)
{
    if (!(position.m_dwSpecialHeuristics & SH_SINGLEQUEENMATE) || (position.m_shSetupFlags & SETUP_PRECALCULATED_DATA))
        return false;
    TSearchState& state = StateOf(position);
    TAggregatedTemporaryChessboardRegister* reg = ProblemRegister(position);
    const uint32_t mask = position.m_dwSpecialHeuristics;
    position.m_dwSpecialHeuristics = SH_SINGLEQUEENMATE;
    position.m_dwHeurParams = position.ComputeHeurParams();
    for (uint8_t k = 0; k < 4; ++k) {
        const bool chooses = state.m_bySingleQueenSide != 0;
        if (!chooses && SingleQueenTargetAt(state.m_dwSingleQueenTargets, k) == 0xFF)
            break;
        state.m_bySingleQueenTarget = k;
        position.m_dwHeurParams = position.ComputeHeurParams();
        keys.Clear();
        const uint8_t result = SearchSingleQueenMateTop(position, k, keys);
        if (reg != nullptr)
            reg->RemoveDoubtful(position.m_dwSpecialHeuristics, position.m_dwHeurParams);
        // A mate counts with the key moves that prove it.
        if (result == NR_MATE && keys.Size() != 0)
            return true;
        if (chooses)
            break;
    }
    position.m_dwSpecialHeuristics = mask & ~static_cast<uint32_t>(SH_SINGLEQUEENMATE);
    position.m_dwHeurParams = position.ComputeHeurParams();
    return false;
}
