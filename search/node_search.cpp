#include "search/node_search.h"

#include "core/predicates/position_predicates.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/rules/board_lines.h"
#include "core/rules/fen.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "platform/sync.h"
#include "platform/system.h"
#include "search/analysis_log.h"
#include "search/chain_tests.h"
#include "search/knight_capture.h"
#include "search/leaf_mate_tests.h"
#include "search/level_reply_search.h"
#include "search/level_searches.h"
#include "search/mate_in_two.h"
#include "search/node_helpers.h"
#include "search/prune_tests.h"
#include "search/levels.h"
#include "search/quicker_mate.h"
#include "search/scheduler.h"
#include "search/search_skeleton.h"

using board_lines::KingDistance;

namespace {

constexpr uint32_t EDGE_HEURISTICS =
    SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE | SH_DONTLETFIGUREUNBLOCK | SH_ASSERTBLACKKINGSURROUNDED;
constexpr uint32_t LIST_HEURISTICS =
    SH_ZUGZWANGTRIANGLES | SH_SEASNAKE | SH_ZUGZWANG | SH_KEYWHITEFIGURE | SH_ONECOLORPLAYPOSSIBLE;

inline uint16_t& RepetitionPly(TSearchState& state, uint16_t plies) { return state.m_wPlyMoveIndex[plies]; }

inline void RaiseRepetitionPly(TSearchState& state, uint16_t plies, uint16_t value)
{
    if (RepetitionPly(state, plies) < value)
        RepetitionPly(state, plies) = value;
}

int KingsDistance(const TChessboard& p)
{
    return KingDistance(p.m_byWhiteKingFile, p.m_byWhiteKingRank, p.m_byBlackKingFile, p.m_byBlackKingRank);
}

// The move that produced the position was a pawn move or a capture (a pass is neither).
bool IsIrreversibleMove(const TChessboard& position)
{
    const TMove& move = position.m_lastMove;
    if (move.from == move.to)
        return false;
    const TChessboard& parent = *position.m_pParent;
    return (parent.m_board[move.from] & KIND_MASK) == KIND_PAWN || parent.m_board[move.to] != EMPTY;
}

uint8_t BlackCastling(const TChessboard& position)
{
    return GetCastlingAvailability(position) & (CASTLE_BLACK_KINGSIDE | CASTLE_BLACK_QUEENSIDE);
}


// Black's last move into the node was a promotion, and the mating move took the promoted piece on its square:
// the node with each other promoted piece there is mate as well.
constexpr uint8_t PROMOTION_KINDS[4] = {KIND_QUEEN, KIND_ROOK, KIND_BISHOP, KIND_KNIGHT};

bool MayStoreNode(TChessboard& node)
{
    return node.m_wPliesAtRoot >= 10 && node.m_wPliesLeft >= 3 && ProblemRegister(node) != nullptr &&
           !IsStoreForbidden(node) && CanKeyRegisterByBoard(node);
}

// The first square at or after from (below 64) holding a piece of the colour bit (WHITE or BLACK), or 64. The
// board is read eight squares at a time: in a little-endian word the lowest square is the lowest byte.
template <uint8_t Colour>
inline uint8_t NextSquareOfColour(const TChessboard& position, uint8_t from)
{
    static_assert(std::endian::native == std::endian::little);
    constexpr uint64_t COLOUR_BITS = 0x0101010101010101ull * Colour;
    unsigned row = from & ~7u;
    uint64_t word;
    std::memcpy(&word, position.m_board + row, 8);
    word &= COLOUR_BITS << (8 * (from & 7u));
    while (word == 0) {
        row += 8;
        if (row >= 64)
            return 64;
        std::memcpy(&word, position.m_board + row, 8);
        word &= COLOUR_BITS;
    }
    return static_cast<uint8_t>(row + static_cast<unsigned>(std::countr_zero(word)) / 8);
}

// The next batch of the incremental generation: the moves of the next White piece (from the square cursor on)
// that has any, or all evasions at once in check. 0 when no piece is left.
uint8_t GenerateNextWhitePieceMoves(const TChessboard& node, uint8_t& cursor, TMove* moves)
{
    if (IsWhiteInCheck(node)) {
        if (cursor >= 64)
            return 0;
        cursor = 64;
        return node.GenerateWhiteEvasions(moves);
    }
    while (cursor < 64) {
        const uint8_t square = NextSquareOfColour<WHITE>(node, cursor);
        if (square >= 64)
            break;
        cursor = static_cast<uint8_t>(square + 1);
        const uint8_t count = node.GenerateWhitePieceMoves(square, moves);
        if (count != 0)
            return count;
    }
    cursor = 64;
    return 0;
}

// The next batch of Black's replies below 4 plies, out of check: the moves of the next Black piece that has any.
uint8_t GenerateNextBlackPieceMoves(const TChessboard& position, uint8_t& cursor, TMove* moves)
{
    while (cursor < 64) {
        const uint8_t square = NextSquareOfColour<BLACK>(position, cursor);
        if (square >= 64)
            break;
        cursor = static_cast<uint8_t>(square + 1);
        const uint8_t count = position.GenerateBlackPieceMoves(square, moves);
        if (count != 0)
            return count;
    }
    cursor = 64;
    return 0;
}


// The found key moves: the exchange slot of an all-solutions solve when there is one, else the problem's list.
bool IsRootMoveAlreadyKey(const TChessboard& node)
{
    const TChessProblem* problem = node.m_pProblem;
    if (problem == nullptr)
        return false;
    const TMove& move = StateOf(node).m_currentRootMove;
    if (move.from == move.to)
        return false;
    if (problem->m_pSharedKeyMoves != nullptr)
        return ContainsFoundKeyMove(*problem->m_pSharedKeyMoves, move);
    return problem->IsKeyMoveFound(move);
}

// The node may hand its moves to other threads at all: below the root, outside the nested searches.
bool MaySplitMoves(const TChessboard& node)
{
    const TChessProblem* problem = node.m_pProblem;
    if (problem == nullptr || node.m_pSearchContext == nullptr)
        return false;
    const TSearchState& state = StateOf(node);
    // Not yet complete: the two setting bytes of the heuristics that also keep the fan-out off (the promotion
    // setting of the prune tests among them) are not kept yet and read as clear.
    return node.m_wPliesLeft != node.m_wPliesAtRoot && state.m_byQuickerMateNesting == 0 &&
           state.m_byQuickerRefutationNesting == 0 && state.m_wZugzwangProbePlies == 0xFFFF &&
           !(node.m_dwSpecialHeuristics & SH_ZUGZWANGTRIANGLES) &&
           problem->m_bDefenceSearch.load(std::memory_order_relaxed) == 0 && problem->m_bAnalysingPosition == 0;
}

// The node deals its moves to the workers of a multithreading level (the list is complete and has more than one
// move, and the candidate source was clear; the caller tests those).
bool FanOutApplies(const TChessboard& node)
{
    const int p = node.m_wPliesLeft;
    const int r = node.m_wPliesAtRoot;
    return MaySplitMoves(node) && (r - p) / 2 <= node.m_pProblem->m_nLevels - 1 &&
           (p >= 13 || (p >= 11 && (node.m_shSetupFlags & 0x20)));
}

// The logging copy of the level-0 edge pass (SearchWithEdgePass).
uint8_t SearchWithEdgePassLogged(TChessboard& node)
{
    uint8_t answer;
    {
        const TEdgePassGuard edge(node, node.m_dwSpecialHeuristics | SH_KEEPKINGONTHEEDGE);
        answer = SearchMateNodeLogged(node, 1);
    }
    return answer == NR_MATE ? NR_MATE : NR_NO_MATE;
}

// The fewest plies left at which a node shares its moves with spare threads: below it a move's search is too
// short to pay for a worker's copy of the context.
constexpr uint16_t SPARE_SPLIT_MIN_PLIES = 7;

// Spare threads are lent and the node may use them: up to one helper per move but one are claimed and the node's
// moves (the whole list; with the batch generation every batch, in the loop's order) are shared out. 128 when
// the node searches its moves itself.
uint8_t SplitWithSpareThreads(TChessboard& node, const TMove* moves, uint8_t count, bool incremental, uint8_t cursor)
{
    if (node.m_wPliesLeft < SPARE_SPLIT_MIN_PLIES || !AreSpareSearchThreadsLent() || !MaySplitMoves(node))
        return NR_NOT_SPLIT;
    TMove all[MOVE_BUFFER_SIZE];
    if (incremental) {
        std::copy(moves, moves + count, all);
        for (uint8_t batch; (batch = GenerateNextWhitePieceMoves(node, cursor, all + count)) != 0;)
            count = static_cast<uint8_t>(count + batch);
        moves = all;
    }
    if (count < 2)
        return NR_NOT_SPLIT;
    const int helpers = ClaimSpareSearchThreads(count - 1);
    if (helpers == 0)
        return NR_NOT_SPLIT;
    return SplitMovesAmongSpareThreads(node, count, moves, helpers);
}

} // namespace

const TChessboard* FindRepeatedPosition(const TChessboard& position, uint16_t bound)
{
    const TChessboard* walk = &position;
    int distance = 0;
    uint8_t castling = 255;
    for (;;) {
        for (int step = 0; step < 2; ++step) {
            if (walk->m_pParent == nullptr || IsIrreversibleMove(*walk))
                return nullptr;
            walk = walk->m_pParent;
        }
        distance += 2;
        if (distance < 4 || std::memcmp(walk->m_board, position.m_board, 64) != 0)
            continue;
        if (walk->m_wPliesLeft == 0 || walk->m_wPliesLeft > bound)
            continue;
        if (castling == 255)
            castling = BlackCastling(position);
        if (BlackCastling(*walk) == castling)
            return walk;
    }
}

namespace {

// The positions that a position after one of a node's White moves may repeat (FindRepeatedPosition), collected
// once per node on the first move that leaves the board reversibly: the node's ancestors three, five, ... plies
// above it, up to the first pawn move or capture. The walk to them is the same for every move of the node; each
// move then only compares boards. The ancestors do not change while the node's moves are searched (the searches
// below use the slots under the node).
class TRepetitionCandidates {
public:
    explicit TRepetitionCandidates(const TChessboard& node) : m_node(node) {}

    // The same answer as FindRepeatedPosition(after, bound) for after, a position whose parent is the node.
    const TChessboard* Find(const TChessboard& after, uint16_t bound)
    {
        if (after.m_pParent != &m_node)
            return FindRepeatedPosition(after, bound);
        if (IsIrreversibleMove(after))
            return nullptr;
        if (m_count < 0)
            Collect();
        if (m_count > CAPACITY)
            return FindRepeatedPosition(after, bound);
        // Two squares of the move just made tell most boards apart before the whole board is compared.
        const uint8_t from = after.m_lastMove.from & 63, to = after.m_lastMove.to & 63;
        uint8_t castling = 255;
        for (int i = 0; i < m_count; ++i) {
            const TChessboard* walk = m_list[i];
            if (walk->m_board[to] != after.m_board[to] || walk->m_board[from] != after.m_board[from] ||
                std::memcmp(walk->m_board, after.m_board, 64) != 0)
                continue;
            if (walk->m_wPliesLeft == 0 || walk->m_wPliesLeft > bound)
                continue;
            if (castling == 255)
                castling = BlackCastling(after);
            if (BlackCastling(*walk) == castling)
                return walk;
        }
        return nullptr;
    }

private:
    // Enough for the longest reversible run that a search line reaches in practice; a longer one (m_count set
    // above CAPACITY) leaves every move to the full walk.
    static constexpr int CAPACITY = 24;

    void Collect()
    {
        m_count = 0;
        const TChessboard* walk = &m_node;
        for (int distance = 1; walk->m_pParent != nullptr && !IsIrreversibleMove(*walk); ++distance) {
            walk = walk->m_pParent;
            if (distance < 3 || (distance & 1) == 0)
                continue;
            if (m_count == CAPACITY) {
                m_count = CAPACITY + 1;
                return;
            }
            m_list[m_count++] = walk;
        }
    }

    const TChessboard& m_node;
    int m_count = -1; // -1 until collected
    const TChessboard* m_list[CAPACITY];
};

// Whether match, the position that after (made by a White move of the node with nodePlies left) repeats, counts
// in the node's mode; *plies then takes its plies left.
bool CountsAsRepetition(const TChessboard& after, uint16_t nodePlies, const TChessboard* match, uint16_t* plies)
{
    if (match == nullptr)
        return false;
    const TSearchState& state = StateOf(after);
    const uint16_t bound = after.m_wPliesAtRoot;
    const bool quickMode = after.m_bySolveKind < PASS_FINAL && !IsSafeMode(after);
    if (!quickMode) {
        if (nodePlies <= 13)
            return false;
        const bool counts = nodePlies > 15 ||
                            (state.m_byQuickerMateNesting == 0 && match->m_wPliesLeft - after.m_wPliesLeft <= 4) ||
                            FindRepeatedPosition(*match, bound) != nullptr;
        if (!counts)
            return false;
    }
    *plies = match->m_wPliesLeft;
    return true;
}

} // namespace

bool IsRepetitionAfterWhiteMove(const TChessboard& after, uint16_t nodePlies, uint16_t* plies)
{
    return CountsAsRepetition(after, nodePlies, FindRepeatedPosition(after, after.m_wPliesAtRoot), plies);
}

bool ShouldTryEdgePass(const TChessboard& position)
{
    const TSearchState& state = StateOf(position);
    const TChessboard* node = position.m_pParent;
    if (state.m_bEnableHeurFallback == 0 || node == nullptr || node->m_pParent == nullptr)
        return false;
    const TMove& blackMove = node->m_lastMove;
    const uint8_t kingSquare = position.BlackKingSquare();
    if (blackMove.to != kingSquare || blackMove.from == blackMove.to)
        return false;
    const int fromFile = FileOf(blackMove.from), fromRank = RankOf(blackMove.from);
    if (fromFile == 0 || fromFile == 7 || fromRank == 0 || fromRank == 7)
        return false;
    if (position.HasBlackKingFlightSquare(position.m_byBlackKingFile, position.m_byBlackKingRank))
        return false;

    // White's king stepped onto the first rank right below a Black pawn and closed in on the Black king.
    const TMove& whiteMove = position.m_lastMove;
    const uint8_t whiteKing = position.WhiteKingSquare();
    if (whiteMove.to == whiteKing && RankOf(whiteKing) == 0 && position.m_board[whiteKing + 8] == BP &&
        KingsDistance(position) == 2 && KingsDistance(*node) > 2)
        return true;

    // Minor-piece endings in which the Black king has just reached the edge.
    const uint8_t* counts = position.m_byPieceCount;
    if (counts[PC_WHITE_QUEENS] + counts[PC_BLACK_QUEENS] + counts[PC_WHITE_ROOKS] + counts[PC_BLACK_ROOKS] != 0)
        return false;
    const int toFile = FileOf(kingSquare), toRank = RankOf(kingSquare);
    if (toFile != 0 && toFile != 7 && toRank != 0 && toRank != 7)
        return false;
    const bool oneBishop = counts[PC_BLACK_BISHOPS] == 1 && counts[PC_BLACK_KNIGHTS] == 0;
    const bool noneWithOneColour = counts[PC_BLACK_BISHOPS] == 0 && counts[PC_BLACK_KNIGHTS] == 0 &&
                                   (position.m_dwSpecialHeuristics & SH_ONECOLORPLAYPOSSIBLE) &&
                                   MoveRestrictionMode(position) != 0;
    if (!oneBishop && !noneWithOneColour)
        return false;
    if (counts[PC_WHITE_BISHOPS] > 1 || !position.m_bPieceSquaresValid)
        return false;
    if (counts[PC_WHITE_BISHOPS] == 1 && counts[PC_BLACK_BISHOPS] == 1) {
        int whiteColour = -1, blackColour = -1;
        for (uint8_t s = 0; s < 64; ++s) {
            if (position.m_board[s] == WB)
                whiteColour = (FileOf(s) + RankOf(s)) & 1;
            else if (position.m_board[s] == BB)
                blackColour = (FileOf(s) + RankOf(s)) & 1;
        }
        if (whiteColour == blackColour)
            return false;
    }
    return true;
}

template <int Level, bool Recording, bool Logged>
uint8_t SearchMateNodeImpl(TChessboard& node, uint8_t bProbeRegister)
{
    static_assert(Level >= 0 && Level <= 2);
    TSearchState& state = StateOf(node);
    const uint16_t p = node.m_wPliesLeft;
    const uint16_t r = node.m_wPliesAtRoot;
    const bool quickerMate = state.m_byQuickerMateNesting != 0;
    const int16_t extension = static_cast<int16_t>(state.m_wQuickerMateDepth);
    const uint8_t pass = node.m_bySolveKind;
    // Levels 1 and 2: the proof nodes at entry, for the sub-position records.
    [[maybe_unused]] const uint64_t startCount = Level != 0 ? ProofNodes(node) : 0;
    // The recording member: the mating-move slot holds a move only when this search proves mate with it.
    if constexpr (Recording)
        state.m_mateMove = TMove{};

    // 1. Precalculated data of the node's material (the flag that the solve entry and the make-move routines keep).
    if (!Recording && (node.m_shSetupFlags & SETUP_PRECALCULATED_DATA) && p >= 3 && !IsDefenceSearch(node)) {
        const uint8_t answer = ProbePrecalculatedData(node);
        if (answer != NR_NO_ENTRY) {
            if constexpr (Logged)
                LogResult(node, answer);
            return answer;
        }
    }

    // 2. Temporary register.
    TAggregatedTemporaryChessboardRegister* reg = ProblemRegister(node);
    if (!Recording && bProbeRegister == 1 && reg != nullptr && r > 9 && (p >= 3 || (quickerMate && extension > 0)) &&
        CanKeyRegisterByBoard(node)) {
        uint8_t answer;
        {
            TRegisterKeyMarker marker(node);
            answer = quickerMate && extension != 0
                         ? reg->FindWithMinPlies(p, static_cast<uint16_t>(p + 2 * extension), node,
                                                 node.m_dwSpecialHeuristics, node.m_dwHeurParams)
                         : reg->Find(p, node, node.m_dwSpecialHeuristics, node.m_dwHeurParams);
        }
        bool use = answer != NR_NO_ENTRY && answer != NR_REPETITION && !(answer == NR_DOUBTFUL && pass == PASS_FINAL);
        // While Black's defence is analysed, an answer counts only for a position searched during the analysis.
        if (use && IsDefenceSearch(node) && !quickerMate)
            use = FindSubPositionAtLevel<Level>(*node.m_pProblem, node, node.m_dwSpecialHeuristics,
                                                node.m_dwHeurParams);
        if (use) {
            if constexpr (Logged) {
                SetDoubtfulReason(node, answer == NR_NO_MATE ? 0 : -1);
                LogResult(node, answer);
            }
            if (answer == REG_LONGER_MATE) {
                state.m_bQuickerMateBoundUsed = 1;
                return NR_MATE;
            }
            return answer;
        }
    }

    // Levels 1 and 2: the proof nodes when the node's own search begins, and when its current move began.
    [[maybe_unused]] const uint64_t entryMark = Level != 0 ? ProofNodes(node) : 0;
    [[maybe_unused]] uint64_t moveMark = entryMark;

    // 3. Shallow nodes.
    if (p <= 3) {
        CountNode(node);
        if constexpr (Level != 0)
            CountProofNode(node);
    }
    if (p == 1) {
        if constexpr (Recording)
            return FindWhiteMateInOne(node) ? NR_MATE : NR_NO_MATE;
        else
            return HasWhiteMateInOne(node) ? NR_MATE : NR_NO_MATE;
    }

    // 4. Edge pass.
    const uint32_t mask = node.m_dwSpecialHeuristics;
    const bool edgeDistanceZero = (node.m_wStateFlags & SF_BLACK_KING_EDGE) == 0;
    if (p >= 17 && r - p <= 9 && (!(mask & SH_KEEPKINGONTHEEDGE) || state.m_bEdgePass == 0) && edgeDistanceZero &&
        IsBlackKingDrivenToEdge(node)) {
        uint8_t answer;
        if constexpr (Level == 0 && Logged)
            answer = SearchWithEdgePassLogged(node);
        else if constexpr (Level == 0)
            answer = SearchWithEdgePassImpl<Recording>(node);
        else
            answer = SearchMateNodeEdgePass<Level, Logged>(node);
        if (IsMateResult(answer))
            return answer;
    }

    // 5. Progress, and a root move that another search has proven already.
    if ((p & 15) == 9 && (p == 9 || r - p >= 9)) {
        ReportSearchProgress(node);
        if (IsRootMoveAlreadyKey(node) && !PostOwnStop(node))
            return NR_NO_MATE;
    }

    // 6. One-colour re-check.
    const uint8_t mode = MoveRestrictionMode(node);
    if (!Recording && (mode == 1 || mode == 2) && node.m_byPieceCount[PC_WHITE_KNIGHTS] != 0) {
        bool mated;
        if constexpr (Level == 0)
            mated = MatesWithBishopOnEverySquare(node, Logged ? &SearchMateNodeLogged : &SearchMateNode);
        else
            mated = IsMateForEveryBishopSquare<Level, Logged>(node);
        if (mated)
            return NR_MATE;
    }

    // 7. Candidates.
    uint8_t unsettled = 0, repetitions = 0;
    TMove moves[MOVE_BUFFER_SIZE];
    uint8_t count = 0;
    bool incremental = false;
    uint8_t cursor = 0;
    uint8_t marked = 0;
    const int taken = TakeHandedOverMoves(state, moves);
    const bool handedOver = taken >= 0;
    if (handedOver) {
        count = static_cast<uint8_t>(taken);
    } else {
        if (mask & LIST_HEURISTICS) {
            // Not yet complete: the candidate lists of these heuristics come with the heuristics. Every White
            // move is searched instead, and the node counts as restricted so that a no-mate stays doubtful.
            unsettled = 1;
        }
        const uint16_t queens = node.m_byPieceCount[PC_WHITE_QUEENS];
        const bool shallow =
            (p == 7 && queens >= 3) || p == 9 || p == 10 ||
            ((p == 11 || p == 12) && !(node.m_shSetupFlags & 0x20) &&
             node.m_byPieceCount[PC_WHITE_ROOKS] + queens + node.m_byPieceCount[PC_BLACK_BISHOPS] < 4) ||
            (p == 13 && (node.m_shSetupFlags & 0x2));
        if (p < 9 && !shallow) {
            incremental = true;
        } else if (shallow && (mask & EDGE_HEURISTICS)) {
            const int strength = WhiteOfficers(node) + (KingsDistance(node) <= 3 ? 1 : 0);
            if (p >= 9 && strength >= 4)
                count = OrderRootWhiteMoves(node, GenerateWhiteMoveList(node, moves), moves);
            else
                incremental = true;
        } else {
            count = GenerateWhiteMoveList(node, moves);
            if (!(mask & SH_USEBLOCKBLACKPAWNSLEVEL)) {
                const TFilterResult filtered = FilterWhiteCandidates(node, count, moves, shallow);
                // The recording member cannot answer a settled node without its move: it searches the whole
                // list instead.
                if (filtered.m_bSolved && !Recording)
                    return NR_MATE;
                if (!filtered.m_bSolved) {
                    count = filtered.m_byCount;
                    marked = filtered.m_byMarked;
                }
            }
        }
        if (incremental)
            count = GenerateNextWhitePieceMoves(node, cursor, moves);
    }

    // 8. Fan-out to the multithreading level.
    if (!Recording && !handedOver && !incremental && count > 1 && FanOutApplies(node)) {
        const uint8_t answer = AnalyseMovesInThreads(node, count, moves, Level, Logged);
        if (answer == NR_REPETITION) {
            RepetitionPly(state, p + 1) = RepetitionPly(state, p);
            return NR_REPETITION;
        }
        if (answer != NR_NOT_SPLIT)
            return answer;
    }
    // 8b. Threads of the root's workers that found no first move left help with the node's moves (not in a
    // logged search: the helpers search silently, and the log must hold the whole tree).
    if (Level == 0 && !Recording && !Logged && !handedOver && count != 0) {
        const uint8_t answer = SplitWithSpareThreads(node, moves, count, incremental, cursor);
        if (answer == NR_REPETITION) {
            RepetitionPly(state, p + 1) = RepetitionPly(state, p);
            return NR_REPETITION;
        }
        if (answer != NR_NOT_SPLIT)
            return answer;
    }
    // 9. Scheduler (destroyed on every way out of the node); the levels of the analysis have none.
    TNodeScheduler scheduler;
    if (Level == 0 && !incremental && TNodeScheduler::ShouldCreate(node, marked) && !scheduler.Create(node, marked))
        return NR_NO_MATE; // marked by Create when a postponement refused it
    TSlotTally tally;

    // 11. Mate with the move.
    auto MateWith = [&](const TMove& move) -> uint8_t {
        if constexpr (Level != 0)
            RewindProofNodes(node, entryMark, moveMark);
        if (mask & SH_ZUGZWANGTRIANGLES) {
            state.m_byZugzwangSquares[0] = move.from;
            state.m_byZugzwangSquares[1] = move.to;
        }
        const TMove& blackMove = node.m_lastMove;
        if (node.m_pParent != nullptr && blackMove.from != blackMove.to && blackMove.PromotionKind() != 0) {
            state.m_bPromotedPieceTaken = move.to == blackMove.to ? 1 : 0;
            if (state.m_bPromotedPieceTaken && MayStoreNode(node)) {
                const uint8_t promoted = node.m_board[blackMove.to];
                for (uint8_t kind : PROMOTION_KINDS) {
                    if (kind == (promoted & KIND_MASK))
                        continue;
                    node.m_board[blackMove.to] = static_cast<uint8_t>(BLACK | kind);
                    StoreVerdict(node, p, true);
                }
                node.m_board[blackMove.to] = promoted;
            }
        }
        if (MayStoreNode(node)) {
            const uint16_t plies =
                state.m_bQuickerMateBoundUsed ? static_cast<uint16_t>(p + 2 * extension) : p;
            StoreVerdict(node, plies, true);
            if constexpr (Level != 0)
                RecordSubPosition(node, false, startCount);
        }
        if constexpr (Recording)
            state.m_mateMove = move;
        return NR_MATE;
    };

    // 10. Move loop (13. batch after batch with the incremental generation).
    TRepetitionCandidates repeatable(node);
    for (;;) {
        EnterPlyList(node, moves, count);
        for (int k = 0; k < count; ++k) {
            if constexpr (Level != 0)
                moveMark = ProofNodes(node);
            if (CommandForThread(node) != CMD_RUN || state.m_byStopLevel.load(std::memory_order_relaxed) != 0) {
                bool incomplete = false;
                const TPollOutcome outcome = PollCommandSlot(node, TPollKind::Node, moves, count, k, &incomplete);
                if (outcome == TPollOutcome::Return0)
                    return NR_NO_MATE;
                // A postponement one ply below its level: the reply loop above, which carries it out, searches
                // the interrupted reply again. The recording member answers to callers that would take a 1 as a
                // proven mate.
                if (outcome == TPollOutcome::Return1)
                    return Recording ? NR_NO_MATE : NR_MATE;
                // Carried out here: a move whose answer may rest on the abandoned subtree, or moves the resume
                // byte skipped, are not searched; a no-mate of the node is then doubtful.
                if (incomplete)
                    ++unsettled;
            }
            TMove move = moves[k];
            if ((mask & SH_DONTRECEDEBLACKKING) && pass == PASS_HEURISTIC && move.from == node.WhiteKingSquare() &&
                node.m_board[move.to] == EMPTY &&
                KingDistance(FileOf(move.to), RankOf(move.to), node.m_byBlackKingFile, node.m_byBlackKingRank) >
                    KingsDistance(node)) {
                ++unsettled;
                continue;
            }
            TChessboard& child = CopyToChildSlot(node);
            if (child.MakeWhiteMove(&move) == 0)
                continue;
            if constexpr (Logged)
                LogMove(child, nullptr, true);
            uint16_t repeated = 0;
            if (CountsAsRepetition(child, p, repeatable.Find(child, child.m_wPliesAtRoot), &repeated)) {
                RaiseRepetitionPly(state, p + 1, repeated);
                ++repetitions;
                if constexpr (Logged)
                    LogResult(child, NR_REPETITION);
                continue;
            }
            if constexpr (Logged) {
                uint32_t cuttingBit = 0;
                if (IsWhiteMovePruned(child, pass, &cuttingBit)) {
                    SetDoubtfulReason(node, static_cast<int32_t>(cuttingBit));
                    LogResult(child, NR_DOUBTFUL);
                    ++unsettled;
                    continue;
                }
            } else if (IsWhiteMovePruned(child, pass)) {
                ++unsettled;
                continue;
            }
            EnterPlyIndex(node, k);
            uint8_t answer = NR_NO_MATE;
            bool searched = false;
            if (scheduler.IsActive()) {
                const int16_t running = scheduler.Scheduler()->FindRunningSlot();
                if (running >= 0)
                    state.m_byPlyTableA[p] = static_cast<uint8_t>(running);
                switch (scheduler.SearchMove(child, k, count, answer, tally)) {
                case TNodeScheduler::TOutcome::Return0:
                    return NR_NO_MATE;
                case TNodeScheduler::TOutcome::Collected:
                    continue;
                case TNodeScheduler::TOutcome::Mate:
                    move = moves[tally.m_nMateIndex];
                    answer = NR_MATE;
                    searched = true;
                    break;
                case TNodeScheduler::TOutcome::Answer:
                    searched = true;
                    break;
                case TNodeScheduler::TOutcome::SearchHere:
                    break;
                }
            }
            if (searched) {
            } else if (p >= 17 && r - p <= 9 && (!(mask & SH_KEEPKINGONTHEEDGE) || state.m_bEdgePass == 0) &&
                edgeDistanceZero && ShouldTryEdgePass(child))
                answer = SearchRepliesTwoPassImpl<Level, Logged>(child);
            else
                answer = SearchRepliesImpl<Level, Logged>(child);
            // The replies answered because of a postponement: the move is not settled. A postponement still
            // pending is carried out (or this node leaves, marked, below its level); then the move is searched
            // again, also when another thread has carried the postponement out meanwhile.
            if (!searched) {
                bool skipped = false;
                switch (RetryIfInterrupted(node, TPollKind::Node, moves, count, k, &skipped)) {
                case TRetry::Settled:
                    break;
                case TRetry::Again:
                    if (skipped)
                        ++unsettled;
                    continue;
                case TRetry::Return0:
                    return NR_NO_MATE;
                case TRetry::Return1:
                    return Recording ? NR_NO_MATE : NR_MATE;
                }
            }

            if (answer == NR_NO_MATE || answer == NR_NO_ENTRY)
                continue;
            if (answer == NR_DOUBTFUL) {
                ++unsettled;
                continue;
            }
            if (answer == NR_REPETITION && ConfirmCommandForThread(node, CMD_STOP)) {
                RepetitionPly(state, p + 1) = r;
                return NR_REPETITION;
            }
            if (answer >= 128) {
                RaiseRepetitionPly(state, p + 1, RepetitionPly(state, p));
                ++repetitions;
                continue;
            }

            if constexpr (Logged) {
                if (answer == NR_MATE)
                    LogResult(child, NR_MATE);
            }
            return MateWith(move);
        }
        if (!incremental)
            break;
        count = GenerateNextWhitePieceMoves(node, cursor, moves);
        if (count == 0)
            break;
    }

    // 12. The slots still to be collected.
    if (scheduler.IsActive() && scheduler.Finish(tally) == TNodeScheduler::TOutcome::Mate)
        return MateWith(moves[tally.m_nMateIndex]);
    unsettled = static_cast<uint8_t>(unsettled + tally.m_byUnsettled);
    repetitions = static_cast<uint8_t>(repetitions + tally.m_byRepetitions);

    // 14. and 15. End handling. 16. (the retry without SH_DONTLETFIGUREUNBLOCK) never applies while the
    // candidate filter asks for no retry.
    if (CommandForThread(node) >= CMD_POSTPONE || state.m_byStopLevel.load(std::memory_order_relaxed) >= 2) {
        if (!MustLeave(node))
            MarkPostponeInterrupted(node); // left for a postponement: the 0 proves nothing
        return NR_NO_MATE;
    }
    const bool storable = !handedOver && MayStoreNode(node);
    if (pass < PASS_FINAL && !IsSafeMode(node)) {
        uint8_t answer = NR_NO_MATE;
        if (repetitions > 0) {
            ++unsettled;
            RaiseRepetitionPly(state, p + 1, RepetitionPly(state, p));
            answer = NR_REPETITION;
        } else if (unsettled > 0) {
            answer = NR_DOUBTFUL;
        }
        if (storable) {
            if (unsettled > 0)
                StoreDoubtful(node, p);
            else
                StoreVerdict(node, p, false);
            if constexpr (Level != 0)
                RecordSubPosition(node, unsettled > 0, startCount);
        }
        if constexpr (Logged)
            LogResult(node, answer);
        return answer;
    }
    if (RepetitionPly(state, p + 1) > p) {
        RaiseRepetitionPly(state, p + 1, RepetitionPly(state, p));
        if constexpr (Logged)
            LogResult(node, NR_REPETITION);
        return NR_REPETITION;
    }
    if (unsettled == 0 && RepetitionPly(state, p + 1) == 0) {
        if (storable) {
            StoreVerdict(node, p, false);
            if constexpr (Level != 0)
                RecordSubPosition(node, false, startCount);
        }
        if constexpr (Logged)
            LogResult(node, NR_NO_MATE);
        return NR_NO_MATE;
    }
    if (storable) {
        if (mask != 0) {
            StoreDoubtful(node, p);
            if constexpr (Level != 0)
                RecordSubPosition(node, true, startCount);
        } else if (unsettled == 0)
            StoreVerdict(node, p, false);
    }
    if constexpr (Logged)
        LogResult(node, NR_DOUBTFUL);
    return mask != 0 || unsettled > 0 ? NR_DOUBTFUL : NR_NO_MATE;
}

namespace {

// SearchMateNodeImpl<0, false, false>(node, 1) for a node with one ply left probes the register only inside a
// quicker-mate search with an extension (step 2); otherwise it counts the node and tests the mate in one, which
// the reply loop does itself for its most frequent children without the node search's frame.
inline bool ProbesRegisterAtOnePly(const TChessboard& node)
{
    const TSearchState& state = StateOf(node);
    return state.m_byQuickerMateNesting != 0 && static_cast<int16_t>(state.m_wQuickerMateDepth) > 0;
}

inline uint8_t SearchMateNodeAtOnePly(TChessboard& node)
{
    CountNode(node);
    return HasWhiteMateInOne(node) ? NR_MATE : NR_NO_MATE;
}

// The level-1 reply search's flags of the collecting ply.
struct TCollectFlags {
    bool m_bRefuted = false;
    bool m_bDoubtful = false;
    bool m_bRepetition = false;
};

// The body of the reply loop; list is the level-1 call's effort list (null for the other levels and with no
// plies left).
template <int Level, bool Logged>
uint8_t SearchRepliesBody(TChessboard& position, [[maybe_unused]] TDefenceEffortList* list)
{
    TSearchState& state = StateOf(position);
    const uint16_t p = position.m_wPliesLeft;
    const uint16_t r = position.m_wPliesAtRoot;
    const uint8_t pass = position.m_bySolveKind;
    [[maybe_unused]] const bool collecting = Level == 1 && p == state.m_wCollectingPly;
    [[maybe_unused]] TCollectFlags flags;

    // 1. Pause.
    while (state.m_byStopLevel.load(std::memory_order_relaxed) != 0) {
        const uint32_t seen = StateChangeCount();
        if (state.m_byStopLevel.load(std::memory_order_relaxed) >= 2 || ConfirmCommandForThread(position, CMD_STOP))
            return NR_NO_MATE;
        WaitForStateChange(seen, 10); // woken by the end of the pause or a command; re-checks every 10 ms
    }
    // 2. No plies left.
    if (p == 0)
        return IsBlackInCheck(position) && !position.HasBlackLegalEvasion() ? NR_MATE : NR_NO_MATE;

    // 3. Replies: below 4 plies out of check one Black piece at a time, otherwise all at once and ordered.
    const bool inCheck = IsBlackInCheck(position);
    const bool byPiece = p < 4 && !inCheck;
    TMove replies[MOVE_BUFFER_SIZE];
    uint8_t cursor = 0;
    int count;
    if (byPiece) {
        count = GenerateNextBlackPieceMoves(position, cursor, replies);
    } else if (p < 4) {
        count = position.GenerateBlackEvasions(replies);
    } else {
        const uint8_t generated = GenerateBlackReplyList(position, replies);
        if constexpr (Level == 2)
            count = OrderBlackRepliesReduced(position, generated, replies, false);
        else if constexpr (Level == 1)
            count = OrderBlackRepliesRecording(position, generated, replies, Logged);
        else if constexpr (Logged)
            count = OrderBlackRepliesLogged(position, generated, replies);
        else
            count = OrderBlackReplies(position, generated, replies);
        // Not yet complete: the queen waiting test (step of the reply loop right after White's first move)
        // only steers the scheduler and the candidate filter, which come later; it never decides a node.
    }
    if (count < 0) {
        // A negative answer of the ordering: a heuristic cut.
        if constexpr (Logged) {
            if (count == -1 || count == -2)
                LogResult(position, count == -1 ? NR_DOUBTFUL : NR_NO_MATE);
        }
        uint16_t& own = RepetitionPly(state, p);
        if (count == -2)
            return NR_NO_MATE;
        if (count <= -3) {
            if (own > p) {
                RepetitionPly(state, p + 1) = own;
                return static_cast<uint8_t>(count);
            }
            return NR_DOUBTFUL;
        }
        return NR_DOUBTFUL;
    }
    if (p < 4 && !inCheck && MoveRestrictionMode(position) != 0 && count < 255)
        replies[count++] = BlackPassMove(position);

    bool legalSeen = false;
    for (;;) {
        EnterPlyList(position, replies, count);
        for (int j = 0;; ++j) {
            // The poll before each reply and after the batch (j = count). A postponement carried out here has the
            // reply before j searched again: a White node one ply below the level answers 1 for it unproven.
            if (j >= count || CommandForThread(position) != CMD_RUN) {
                if (PollCommandSlot(position, TPollKind::Replies, replies, count, j) != TPollOutcome::Go)
                    return NR_NO_MATE;
            }
            if (j >= count)
                break;
            TMove reply = replies[j];
            if constexpr (Level == 1) {
                // A reply listed as a refutation is not searched again at the collecting ply.
                if (collecting && position.m_pProblem != nullptr && IsListedRefutation(*position.m_pProblem, reply)) {
                    flags.m_bRefuted = true;
                    continue;
                }
            }
            TChessboard& child = CopyToChildSlot(position);
            const uint8_t made = child.MakeBlackMove(&reply, false);
            if (made == 0)
                continue;
            legalSeen = true;
            if constexpr (Logged) {
                if (made & 0x80)
                    LogMove(position, &reply, false);
                else
                    LogMove(child, nullptr, true);
            }
            EnterPlyIndex(position, j);
            [[maybe_unused]] TDefenceEffortProbe probe;
            if constexpr (Level == 1) {
                probe.m_move = reply;
                probe.m_pProblem = position.m_pProblem;
                probe.m_pList = list;
                probe.m_qwStartNodes = ProofNodes(position);
                probe.m_dwStartTick = DefenceTickCount();
            }
            if (made & 0x80) {
                // The make-move routine's own tests let the reply escape.
                if constexpr (Level != 1) {
                    return NR_NO_MATE;
                } else {
                    if (position.m_pProblem != nullptr)
                        position.m_pProblem->SetMoveFlag(reply, false);
                    flags.m_bRefuted = true;
                    list->Clear();
                    probe.m_bDone = 1;
                    if (!collecting)
                        return NR_NO_MATE;
                }
            }
            // Not yet complete: with SH_ZUGZWANGTRIANGLES the child keeps the bit only when the stored
            // queen-and-rook board matches; that board comes with the heuristic, so the bit is switched off.
            if (child.m_dwSpecialHeuristics & SH_ZUGZWANGTRIANGLES) {
                child.m_dwSpecialHeuristics &= ~static_cast<uint32_t>(SH_ZUGZWANGTRIANGLES);
                child.m_dwHeurParams = child.ComputeHeurParams();
            }
            // Not yet complete: the one-colour reduction of the child in pass 1 comes with SH_ONECOLORPLAYPOSSIBLE.

            bool mated = false;
            bool registerMate = false;
            // 5. Temporary register.
            TAggregatedTemporaryChessboardRegister* reg = ProblemRegister(position);
            const bool quickerMate = state.m_byQuickerMateNesting != 0;
            if (reg != nullptr && p > 2 && r > 9 &&
                (child.m_wPliesLeft > 2 || (quickerMate && static_cast<int16_t>(state.m_wQuickerMateDepth) > 0)) &&
                CanKeyRegisterByBoard(child)) {
                uint8_t answer;
                {
                    TRegisterKeyMarker marker(child);
                    answer = reg->Find(child.m_wPliesLeft, child, child.m_dwSpecialHeuristics, child.m_dwHeurParams);
                }
                if (answer == NR_NO_MATE || (answer == NR_DOUBTFUL && pass != PASS_FINAL)) {
                    if constexpr (Logged) {
                        SetDoubtfulReason(position, answer == NR_NO_MATE ? 0 : -1);
                        LogResult(child, answer);
                    }
                    if constexpr (Level == 1) {
                        // The reply escapes by the register's answer: a no-mate is reported as a refutation, and
                        // no best defence is chosen from this call.
                        if (answer == NR_NO_MATE && probe.m_bDone == 0 && !IsCommandForAllPending(position))
                            ReportRefutation(position, reply);
                        list->Clear();
                    }
                    return answer;
                }
                if (answer == NR_MATE) {
                    bool counted = true;
                    if constexpr (Level == 1) {
                        if (IsDefenceSearch(position)) {
                            // The probe above answered mate: the descent starts from it.
                            TRegisterKeyMarker marker(child);
                            const int n = reg->FindShorterMate(child.m_wPliesLeft, child);
                            const int quickLimit = (position.m_shSetupFlags & 0x20) ? 13 : 11;
                            if (n <= quickLimit)
                                probe.m_bQuick = 1;
                            else if (!(child.m_dwSpecialHeuristics & SH_ZUGZWANGTRIANGLES) &&
                                     MoveRestrictionMode(child) == 0 && LookForQuickerMateLevel2(child))
                                counted = false;
                        }
                    }
                    // While Black's defence is analysed, a stored mate counts only for a position searched during
                    // the analysis.
                    if (counted && IsDefenceSearch(position) && !quickerMate)
                        counted = FindSubPositionAtLevel<Level>(*position.m_pProblem, child,
                                                                child.m_dwSpecialHeuristics, child.m_dwHeurParams);
                    if (counted) {
                        mated = true;
                        registerMate = true;
                        if constexpr (Logged)
                            LogMessage(child, LOG_REGISTER_MATE_TEXT);
                    }
                }
            }
            // 6. Quicker mate (the precalculated data are not loaded: the node search would look itself); the
            // levels of the defence analysis look from 3 plies left on only.
            if (!mated && (Level == 0 || p > 2) && !(child.m_dwSpecialHeuristics & SH_ZUGZWANGTRIANGLES)) {
                bool quick;
                if constexpr (Level == 0)
                    quick = LookForQuickerMateByLFQMDepth(child);
                else
                    quick = LookForQuickerMateLevel2(child);
                if (quick) {
                    mated = true;
                    if constexpr (Level == 1)
                        probe.m_bQuick = 1;
                    if constexpr (Logged) {
                        if (state.m_bQuickerMateBoundUsed)
                            LogMessage(child, LOG_QUICKER_MATE_TEXT);
                    }
                }
            }
            // 7. Child search. Not yet complete: the run with SH_DONTLETFIGUREUNBLOCK forced on comes with the
            // blocked-figure heuristic (its setting byte is never set).
            uint8_t answer = NR_NO_MATE;
            if (!mated) {
                if constexpr (Level == 0 && !Logged) {
                    if (child.m_wPliesLeft == 1 && !ProbesRegisterAtOnePly(child))
                        answer = SearchMateNodeAtOnePly(child);
                    else
                        answer = SearchMateNodeImpl<0, false, false>(child, 1);
                } else if constexpr (Level == 0)
                    answer = SearchMateNodeImpl<0, false, Logged>(child, 1);
                else
                    answer = SearchMateNodeImpl<2, false, Logged>(child, 0);
            }
            // An answer given because of a postponement (a White node one ply below the level answers 1, deeper
            // ones 0) settles nothing: a postponement still pending is carried out here (or the loop leaves,
            // marked, below its level), and the reply is searched again, also when another thread has carried
            // the postponement out meanwhile.
            if (const TRetry retry = RetryIfInterrupted(position, TPollKind::Replies, replies, count, j);
                retry != TRetry::Settled) {
                if (retry != TRetry::Again)
                    return NR_NO_MATE;
                continue;
            }
            if constexpr (Logged) {
                if (!mated && (answer == NR_NO_MATE || answer == NR_NO_ENTRY || answer == NR_DOUBTFUL))
                    LogResult(child, answer);
            }
            if (!mated) {
                if (answer == NR_NO_MATE) {
                    if constexpr (Level != 1) {
                        return NR_NO_MATE;
                    } else {
                        // A refutation, unless a command for every thread may have cut the search short.
                        if (!IsCommandForAllPending(position)) {
                            if (probe.m_bDone == 0)
                                ReportRefutation(position, reply);
                            flags.m_bRefuted = true;
                        }
                        list->Clear();
                        probe.m_bDone = 1;
                        if (!collecting)
                            return NR_NO_MATE;
                    }
                } else if (!IsMateResult(answer)) {
                    if constexpr (Level != 1) {
                        if (answer == NR_DOUBTFUL || answer == NR_NO_ENTRY)
                            return answer;
                        if (RepetitionPly(state, p) <= p)
                            return pass == PASS_HEURISTIC ? NR_DOUBTFUL : NR_NO_MATE;
                        RepetitionPly(state, p + 1) = RepetitionPly(state, p);
                        return answer;
                    } else {
                        if ((pass == PASS_FINAL || position.m_dwSpecialHeuristics == 0) && probe.m_bDone == 0 &&
                            !IsCommandForAllPending(position))
                            ReportRefutation(position, reply);
                        list->Clear();
                        probe.m_bDone = 1;
                        if (answer == NR_REPETITION)
                            flags.m_bRepetition = true;
                        else
                            flags.m_bDoubtful = true;
                        if (!collecting)
                            return answer;
                    }
                }
            }
            if (registerMate) {
                // Settled by the register: the next reply.
                if constexpr (Level == 1)
                    FinishDefenceEffortProbe(probe);
                continue;
            }
            // 8. After the reply: other promotions of the same pawn move need no search when White took the
            // promoted piece.
            if (reply.PromotionKind() != 0 && state.m_bPromotedPieceTaken) {
                state.m_bPromotedPieceTaken = 0;
                while (j + 1 < count && replies[j + 1].from == reply.from && replies[j + 1].to == reply.to)
                    ++j;
                int kept = j + 1;
                for (int i = j + 1; i < count; ++i)
                    if (!(replies[i].from == reply.from && replies[i].to == reply.to))
                        replies[kept++] = replies[i];
                count = kept;
            }
            if constexpr (Level == 1)
                FinishDefenceEffortProbe(probe);
        }
        if (!byPiece)
            break;
        count = GenerateNextBlackPieceMoves(position, cursor, replies);
        if (count == 0)
            break;
    }
    if constexpr (Level == 1) {
        if (collecting) {
            if (flags.m_bRefuted)
                return NR_NO_MATE;
            if (flags.m_bDoubtful)
                return NR_DOUBTFUL;
            if (flags.m_bRepetition)
                return NR_REPETITION;
        }
    }
    return legalSeen || inCheck ? NR_MATE : NR_NO_MATE;
}

} // namespace

template <int Level, bool Logged>
uint8_t SearchRepliesImpl(TChessboard& position)
{
    if constexpr (Level == 1) {
        if (position.m_wPliesLeft == 0)
            return SearchRepliesBody<1, Logged>(position, nullptr);
        // The best defence is chosen (by the list's destructor) only when every reply was mated; a stop, a
        // postponement or an escape leaves nothing to choose from.
        TDefenceEffortList list(position.m_pProblem);
        const uint8_t answer = SearchRepliesBody<1, Logged>(position, &list);
        if (answer != NR_MATE)
            list.Clear();
        return answer;
    } else {
        return SearchRepliesBody<Level, Logged>(position, nullptr);
    }
}

template <int Level, bool Logged>
uint8_t SearchRepliesTwoPassImpl(TChessboard& position)
{
    TSearchState& state = StateOf(position);
    const TSpecialHeuristicsGuard heuristics(position);
    const uint8_t edgePass = state.m_bEdgePass;
    uint8_t answer;
    {
        const TEdgePassGuard edge(position, heuristics.SavedMask() | SH_KEEPKINGONTHEEDGE);
        answer = SearchRepliesImpl<Level, Logged>(position);
    }
    // A first pass that answered because of a postponement goes up marked, without the second pass.
    if (!IsMateResult(answer) && !IsPostponeInterrupted(position))
        answer = SearchRepliesImpl<Level, Logged>(position);
    state.m_bEdgePass = edgePass;
    return answer;
}

template uint8_t SearchMateNodeImpl<0>(TChessboard&, uint8_t);
template uint8_t SearchMateNodeImpl<1>(TChessboard&, uint8_t);
template uint8_t SearchMateNodeImpl<2>(TChessboard&, uint8_t);
template uint8_t SearchMateNodeImpl<0, true>(TChessboard&, uint8_t);
template uint8_t SearchRepliesImpl<0>(TChessboard&);
template uint8_t SearchRepliesImpl<1>(TChessboard&);
template uint8_t SearchRepliesImpl<2>(TChessboard&);
template uint8_t SearchRepliesTwoPassImpl<0>(TChessboard&);
template uint8_t SearchRepliesTwoPassImpl<1>(TChessboard&);
template uint8_t SearchRepliesTwoPassImpl<2>(TChessboard&);
template uint8_t SearchMateNodeImpl<0, false, true>(TChessboard&, uint8_t);
template uint8_t SearchMateNodeImpl<1, false, true>(TChessboard&, uint8_t);
template uint8_t SearchMateNodeImpl<2, false, true>(TChessboard&, uint8_t);
template uint8_t SearchRepliesImpl<0, true>(TChessboard&);
template uint8_t SearchRepliesImpl<1, true>(TChessboard&);
template uint8_t SearchRepliesImpl<2, true>(TChessboard&);
template uint8_t SearchRepliesTwoPassImpl<0, true>(TChessboard&);
template uint8_t SearchRepliesTwoPassImpl<1, true>(TChessboard&);
template uint8_t SearchRepliesTwoPassImpl<2, true>(TChessboard&);
