#include "search/quicker_mate.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/predicates/position_predicates.h"
#include "core/rules/special_heuristics.h"
#include "search/node_search.h"
#include "search/search_skeleton.h"
#include "search/zugzwang_triangles.h"

namespace {

uint8_t Officers(const TChessboard& p, int side)
{
    return static_cast<uint8_t>(p.m_byPieceCount[PC_WHITE_QUEENS + side] + p.m_byPieceCount[PC_WHITE_ROOKS + side] +
                                p.m_byPieceCount[PC_WHITE_BISHOPS + side] + p.m_byPieceCount[PC_WHITE_KNIGHTS + side]);
}

// The number of men on the board (a word-wise count of the occupied squares).
int MenOnBoard(const TChessboard& position)
{
    int men = 0;
    for (int i = 0; i < 8; ++i) {
        uint64_t word;
        std::memcpy(&word, position.m_board + 8 * i, 8);
        // A byte's high bit after this step is set exactly when the byte is not zero.
        const uint64_t occupied = ((word & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | word;
        men += std::popcount(occupied & 0x8080808080808080ull);
    }
    return men;
}

// The drivers' zugzwang-triangle try (no mating move wanted).
bool ZugzwangTry(TChessboard& position) { return TryZugzwangTriangles(position, nullptr); }

using TDriverFrame = TQuickerMateFrame;

TDriverFrame EnterDriver(TChessboard& position)
{
    TSearchState& state = StateOf(position);
    ++state.m_byQuickerMateNesting;
    TDriverFrame frame;
    frame.m_qwNodes = NodeCountMark(position);
    frame.m_shBound = state.m_shQuickerMateBound;
    frame.m_wExtension = state.m_wQuickerMateDepth;
    return frame;
}

void LeaveDriver(TChessboard& position, const TDriverFrame& frame)
{
    TSearchState& state = StateOf(position);
    RestoreNodeCount(position, frame.m_qwNodes);
    if (state.m_byQuickerMateNesting <= 1) {
        state.m_shQuickerMateBound = 0;
        state.m_wQuickerMateDepth = 0;
    } else {
        state.m_shQuickerMateBound = frame.m_shBound;
        state.m_wQuickerMateDepth = frame.m_wExtension;
    }
    --state.m_byQuickerMateNesting;
}

// Steps 2 to 4 of the shared body with cap n (the nesting count already raised): true on a mate. The node
// search and the zugzwang-triangle try are those of the caller's level.
bool Deepen(TChessboard& position, uint16_t n, TQuickerMateNodeSearch search = SearchMateNode,
            TQuickerMateZugzwangTry zugzwangTry = ZugzwangTry)
{
    TSearchState& state = StateOf(position);
    const uint16_t s = position.m_wPliesLeft;
    n = std::min(n, s);
    const uint32_t mask = position.m_dwSpecialHeuristics;
    bool barred = position.m_bySolveKind >= PASS_FINAL || IsWhiteInCheck(position) || state.m_bNoZugzwangTry != 0 ||
                  s <= ((position.m_shSetupFlags & 0x2) ? 13 : 11) || (mask & SH_SWEEPINGWHITEROOK);
    const bool outermost = state.m_byQuickerMateNesting == 1;
    if (outermost) {
        state.m_shQuickerMateBound = 0;
        state.m_wQuickerMateDepth = 0;
        state.m_wQuickerMateOuterPlies = s;
        state.m_pQuickerMateOuterPosition = &position;
    }
    for (uint16_t i = 1; i <= n; i += 2) {
        if (!barred && position.m_bPieceSquaresValid && (i >= s / 3 || i + 1 >= n) && state.m_byCutTestNesting == 0) {
            --state.m_byQuickerMateNesting;
            const bool found = zugzwangTry(position);
            ++state.m_byQuickerMateNesting;
            if (found)
                return true;
            barred = true;
        }
        const TChessboard saved = position;
        const int16_t share = static_cast<int16_t>((s - i) / 2);
        int16_t extension = static_cast<int16_t>(state.m_wQuickerMateDepth);
        if (outermost) {
            state.m_shQuickerMateBound = share;
            if (i + 6 == n) {
                const bool material = state.m_bQuickerMateMaterialGate == 0 ||
                                      (Officers(position, 0) == 1 && Officers(position, 1) == 0);
                if (material && s - i > 14 && !(position.m_shSetupFlags & SETUP_PRECALCULATED_DATA)) {
                    state.m_bQuickerMateBoundUsed = 0;
                    extension = share;
                }
            } else if (i + 6 > n && extension > 0) {
                extension = share;
            }
        } else {
            state.m_shQuickerMateBound = static_cast<int16_t>(state.m_shQuickerMateBound + share);
            if (extension != 0)
                extension = static_cast<int16_t>(extension + share);
        }
        state.m_wQuickerMateDepth = static_cast<uint16_t>(extension);
        state.m_wPlyMoveIndex[i] = state.m_wPlyMoveIndex[s];
        position.m_wPliesLeft = i;
        const uint8_t result = search(position, 1);
        position = saved;
        if (!outermost && state.m_wQuickerMateDepth != 0)
            state.m_wQuickerMateDepth = static_cast<uint16_t>(static_cast<int16_t>(state.m_wQuickerMateDepth) - share);
        if (result == NR_MATE)
            return true;
    }
    return false;
}

bool CapturedBlackQueenWasPromoted(const TChessboard& position)
{
    // The captured queen's square, traced back through Black's moves of the chain.
    uint8_t traced = position.m_lastMove.to;
    for (const TChessboard* p = position.m_pParent; p != nullptr && p->m_pParent != nullptr; p = p->m_pParent) {
        if ((p->m_wPliesLeft & 1) == 0)
            continue; // Black's moves produce positions with White to move (odd plies)
        const TMove& move = p->m_lastMove;
        if (move.from == move.to || move.to != traced)
            continue;
        if (p->m_pParent->m_board[move.from] == BP)
            return true;
        traced = move.from;
    }
    return false;
}

} // namespace

TQuickerMateFrame EnterQuickerMateDriver(TChessboard& position) { return EnterDriver(position); }
void LeaveQuickerMateDriver(TChessboard& position, const TQuickerMateFrame& frame) { LeaveDriver(position, frame); }
bool DeepenQuickerMate(TChessboard& position, uint16_t cap, TQuickerMateNodeSearch search,
                       TQuickerMateZugzwangTry zugzwangTry)
{
    return Deepen(position, cap, search, zugzwangTry);
}

template <int Cap>
bool LookForQuickerMateUpTo(TChessboard& position)
{
    const TDriverFrame frame = EnterDriver(position);
    const uint16_t plies = position.m_wPliesLeft;
    const bool mate = Deepen(position, static_cast<uint16_t>(Cap));
    position.m_wPliesLeft = plies;
    LeaveDriver(position, frame);
    return mate;
}

template bool LookForQuickerMateUpTo<1>(TChessboard&);
template bool LookForQuickerMateUpTo<3>(TChessboard&);
template bool LookForQuickerMateUpTo<5>(TChessboard&);
template bool LookForQuickerMateUpTo<7>(TChessboard&);
template bool LookForQuickerMateUpTo<9>(TChessboard&);
template bool LookForQuickerMateUpTo<11>(TChessboard&);
template bool LookForQuickerMateUpTo<13>(TChessboard&);
template bool LookForQuickerMateUpTo<15>(TChessboard&);
template bool LookForQuickerMateUpTo<17>(TChessboard&);
template bool LookForQuickerMateUpTo<19>(TChessboard&);

bool LookForQuickerMateByKind(TChessboard& position, int16_t limit)
{
    switch (limit) {
    case 1: case 2: return LookForQuickerMateUpTo<1>(position);
    case 3: case 4: return LookForQuickerMateUpTo<3>(position);
    case 5: case 6: return LookForQuickerMateUpTo<5>(position);
    case 7: case 8: return LookForQuickerMateUpTo<7>(position);
    case 9: case 10: return LookForQuickerMateUpTo<9>(position);
    case 11: case 12: return LookForQuickerMateUpTo<11>(position);
    case 13: case 14: return LookForQuickerMateUpTo<13>(position);
    case 15: case 16: return LookForQuickerMateUpTo<15>(position);
    case 17: case 18: return LookForQuickerMateUpTo<17>(position);
    default: return false;
    }
}

namespace {

// Steps 1 to 9 of QuickerMateCap (below), out of line so that the frequent early answers stay cheap.
[[gnu::noinline]] uint16_t QuickerMateCapSteps(const TChessboard& position)
{
    const TSearchState& state = StateOf(position);
    const int s = position.m_wPliesLeft;
    const uint32_t mask = position.m_dwSpecialHeuristics;
    const uint8_t* counts = position.m_byPieceCount;
    const uint8_t whiteOfficers = Officers(position, 0);
    constexpr uint32_t EDGE =
        SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE | SH_DONTLETFIGUREUNBLOCK | SH_ASSERTBLACKKINGSURROUNDED;

    // 1. Start.
    int n;
    if ((mask & SH_SWEEPINGWHITEROOK) && position.m_byBlackKingRank != 0 && state.m_byQuickerMateNesting <= 1)
        n = std::min(s, 13);
    else
        n = s >= 1 && s <= 13 ? s - 1 : 13;
    // 2. Lowered to 11 unless every condition for a longer look holds.
    const bool queenOnly = whiteOfficers == 1 && counts[PC_WHITE_QUEENS] == 1;
    const int kings = std::max(std::abs(position.m_byWhiteKingFile - position.m_byBlackKingFile),
                               std::abs(position.m_byWhiteKingRank - position.m_byBlackKingRank));
    const bool longer = !(position.m_shSetupFlags & 0x20) && mask != 0 &&
                        (counts[PC_WHITE_QUEENS] <= 1 || whiteOfficers < 3) &&
                        ((mask & EDGE) || s >= position.m_wPliesAtRoot - 4 ||
                         (counts[PC_WHITE_QUEENS] != 0 && whiteOfficers != 1) || (queenOnly && (kings <= 3 || IsWhitePawnNextToBlackKing(position))));
    if (!longer)
        n = std::min(n, 11);
    // 3. Sweeping rook, one colour, zugzwang.
    if (mask & (SH_SWEEPINGWHITEROOK | SH_ONECOLORPLAYPOSSIBLE | SH_ZUGZWANG)) {
        if ((mask & SH_ONECOLORPLAYPOSSIBLE) || (position.m_shSetupFlags & 0x80)) {
            const int e = n / 2 + 3;
            n = e < s && e <= 7 ? e : n / 2 + 1;
        }
        const uint32_t group = mask & (SH_ZUGZWANG | SH_ASSERTBLACKKINGSURROUNDED | SH_KEEPKINGWITHINEXTEDGE |
                                       SH_KEEPKINGONTHEEDGE);
        if (group == SH_ZUGZWANG)
            n = std::min(n, 11);
    }
    // 4. and 5. Flags of the candidate filter's lines.
    if (position.m_wStateFlags & SF_NODE_FILTER)
        n = std::min(n, 11);
    if (position.m_wStateFlags & SF_ROOT) {
        if (!(mask & SH_ZUGZWANG)) {
            n = std::min<int>(n, state.m_wQuickerMateLimit);
        }
        // Not yet complete: with SH_ZUGZWANG the give-up test needs the problem's reply map lookup of the
        // parent move, which comes with that heuristic; the driver goes on.
    }
    // 6. Many queens.
    if (counts[PC_WHITE_QUEENS] >= 3 && MenOnBoard(position) < 16)
        n = std::min(n, 9);
    // 7. White has just taken Black's last queen (not a promoted one).
    const TChessboard* parent = position.m_pParent;
    if (parent != nullptr && position.m_lastMove.from != position.m_lastMove.to &&
        parent->m_board[position.m_lastMove.to] == BQ && counts[PC_BLACK_QUEENS] == 0 && s + 1 >= 2 * n) {
        bool promoted = false;
        const TChessboard* back2 = parent->m_pParent;
        if (s < position.m_wPliesAtRoot - 2 && back2 != nullptr &&
            (back2->m_pParent != nullptr || IsAnalysingPosition(position)))
            promoted = CapturedBlackQueenWasPromoted(position);
        if (!promoted && (mask & EDGE) && counts[PC_WHITE_QUEENS] >= 1 && (whiteOfficers == 2 || whiteOfficers == 3)) {
            n += 6;
            while (n > s)
                n -= 2;
        }
    }
    // 8. After White's queen promotion, with another White pawn on the 7th rank and at most one White officer
    // that is not entombed: two plies more.
    if (n <= 13) {
        const TMove& whiteMove = position.IsWhiteToMove() ? (parent != nullptr ? parent->m_lastMove : TMove{})
                                                          : position.m_lastMove;
        bool pawnOnSeventh = false;
        for (int sq = 48; sq < 56 && !pawnOnSeventh; ++sq)
            pawnOnSeventh = position.m_board[sq] == WP;
        if (whiteMove.PromotionKind() == KIND_QUEEN && whiteMove.from != whiteMove.to && pawnOnSeventh) {
            TChessboard board = position;
            int entombed = 0;
            for (uint8_t sq = 0; sq < 64; ++sq) {
                const uint8_t code = board.m_board[sq];
                entombed += (code == WB && IsWhiteBishopEntombed(board, sq)) || (code == WR && IsWhiteRookEntombed(board, sq))
                                    || (code == WQ && IsWhiteQueenEntombed(board, sq))
                                    || (code == WN && IsWhiteKnightEntombed(board, sq))
                                ? 1
                                : 0;
            }
            if (whiteOfficers - entombed <= 1)
                n += 2;
        }
    }
    // 9. Long plain searches with a queen.
    constexpr uint32_t NONE_OF = EDGE | SH_FINDFORCEDMATE | SH_SEASNAKE;
    if (!(mask & NONE_OF) && n >= 13 && s - n <= 4 && counts[PC_WHITE_QUEENS] != 0)
        n -= 2;
    return static_cast<uint16_t>(std::max(n, 0));
}

} // namespace

uint16_t QuickerMateCap(const TChessboard& position, bool* giveUp)
{
    *giveUp = false;
    if (position.m_pProblem != nullptr && position.m_pProblem->m_shLFQMDepth >= 0)
        return static_cast<uint16_t>(position.m_pProblem->m_shLFQMDepth);
    // One ply left (the most frequent case, below the last reply loops): the start of step 1 is 0, only the
    // sweeping rook's start or the raise of step 3 could lift it, and every other step keeps a 0 (they lower it,
    // and the raise of step 7 goes back down in steps of two to at most the plies left).
    if (position.m_wPliesLeft == 1 &&
        !(position.m_dwSpecialHeuristics & (SH_SWEEPINGWHITEROOK | SH_ONECOLORPLAYPOSSIBLE | SH_ZUGZWANG)))
        return 0;
    return QuickerMateCapSteps(position);
}

bool DoesWhiteMoveForceQuickMate(TChessboard& position, TMove move)
{
    TChessboard& child = CopyToChildSlot(position);
    if (child.MakeWhiteMove(&move) == 0)
        return false;
    return DoAllBlackRepliesPass(child, [](TChessboard& after) { return LookForQuickerMateUpTo<13>(after); });
}

namespace {

// Step 5.1 of LookForQuickerMateByLFQMDepth: with at most two White officers and eight men or more, a pawn's
// promotion to a queen after which every Black reply is mated quickly. Out of line: it is rarely reached.
[[gnu::noinline]] bool HasQuickPromotionMate(TChessboard& position)
{
    const uint8_t* counts = position.m_byPieceCount;
    const int whiteOfficers = counts[PC_WHITE_QUEENS] + counts[PC_WHITE_ROOKS] + counts[PC_WHITE_BISHOPS] +
                              counts[PC_WHITE_KNIGHTS];
    if (whiteOfficers > 2 || MenOnBoard(position) < 8)
        return false;
    for (uint8_t sq = 48; sq < 56; ++sq) {
        if (position.m_board[sq] != WP)
            continue;
        TMove moves[16];
        const uint8_t count = position.GenerateWhitePieceMoves(sq, moves);
        for (int i = 0; i < count; ++i)
            if (moves[i].PromotionKind() == KIND_QUEEN && DoesWhiteMoveForceQuickMate(position, moves[i]))
                return true;
    }
    return false;
}

} // namespace

bool LookForQuickerMateByLFQMDepth(TChessboard& position)
{
    TSearchState& state = StateOf(position);
    if (state.m_byQuickerRefutationNesting != 0)
        return false;
    const uint16_t plies = position.m_wPliesLeft;
    // The cap is computed inside the driver, with the nesting count raised.
    ++state.m_byQuickerMateNesting;
    bool giveUp = false;
    const uint16_t cap = QuickerMateCap(position, &giveUp);
    bool mate = false;
    if (!giveUp && std::min(cap, plies) != 0) {
        --state.m_byQuickerMateNesting;
        const TDriverFrame frame = EnterDriver(position);
        mate = Deepen(position, cap);
        position.m_wPliesLeft = plies;
        LeaveDriver(position, frame);
    } else {
        // Nothing to deepen (most often a position with one ply left, whose cap is 0): no node is searched, so
        // the driver's frame is not needed; the state is left as the driver and the empty deepening leave it.
        if (state.m_byQuickerMateNesting == 1) {
            if (!giveUp) {
                state.m_wQuickerMateOuterPlies = plies;
                state.m_pQuickerMateOuterPosition = &position;
            }
            state.m_shQuickerMateBound = 0;
            state.m_wQuickerMateDepth = 0;
        }
        --state.m_byQuickerMateNesting;
    }
    if (mate || giveUp || std::min(cap, plies) > 13)
        return mate;

    // 5.1 Promotions in long endings.
    if (plies >= 23 && HasQuickPromotionMate(position))
        return true;
    // Not yet complete: the opposition and threat procedures (cap exactly 13) rest on position predicates that
    // come later; they find nothing until then.
    return false;
}
