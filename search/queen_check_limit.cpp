// The queen-check limit test of the analysis before solving and its private short mate search.
#include "search/queen_check_limit.h"

#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "register/temporary_register.h"
#include "search/leaf_mate_tests.h"
#include "search/mate_in_two.h"
#include "search/search_support.h"

using board_lines::KingDistance;

namespace {

int Material(const TChessboard& p, int side)
{
    const uint8_t* n = p.m_byPieceCount;
    return 9 * n[PC_WHITE_QUEENS + side] + 5 * n[PC_WHITE_ROOKS + side] + 3 * n[PC_WHITE_BISHOPS + side] +
           3 * n[PC_WHITE_KNIGHTS + side] + n[PC_WHITE_PAWNS + side];
}

bool MarkerRoom(const TChessboard& p)
{
    const uint8_t mode = MoveRestrictionMode(p);
    if (mode != 1 && mode != 2)
        return true;
    for (int s = mode & 1; s < 64; s += 2)
        if (p.m_board[s] == EMPTY)
            return true;
    return false;
}

// The board alone keys the position in the register.
bool KeyRule(const TChessboard& p)
{
    const TSearchState& state = StateOf(p);
    const bool quicker = state.m_byQuickerMateNesting != 0 && static_cast<int16_t>(state.m_wQuickerMateDepth) > 0;
    return ProblemRegister(p) != nullptr && p.m_wPliesAtRoot > 9 && (p.m_wPliesLeft > 2 || quicker) &&
           p.m_pParent != nullptr && CanKeyRegisterByBoard(p) && MarkerRoom(p);
}

uint8_t Probe(TChessboard& p)
{
    TRegisterKeyMarker marker(p);
    return ProblemRegister(p)->Find(p.m_wPliesLeft, p, p.m_dwSpecialHeuristics, p.m_dwHeurParams);
}

// With 16 plies or fewer, or the Black king free enough, the limit stays without a search.
bool IsSettledWithoutSearch(TChessboard& p)
{
    if (p.m_wPliesLeft <= 16)
        return true;
    uint8_t flights;
    {
        TemporaryPieceRemoval king(p, p.BlackKingSquare());
        flights = CountBlackKingFlightSquares(p);
    }
    if (flights >= 2)
        return true;
    if (flights == 1) {
        uint8_t queen = 0;
        while (queen < 64 && p.m_board[queen] != BQ)
            ++queen;
        if (queen < 64 && !board_lines::AreAligned(FileOf(queen), RankOf(queen), p.m_byWhiteKingFile,
                                                   p.m_byWhiteKingRank))
            return true;
    }
    if (CountWhitePiecesNearBlackKing(p) == 0)
        return true;
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    int queens = 0, officers = 0;
    for (int f = std::max(kf - 2, 0); f <= std::min(kf + 2, 7); ++f)
        for (int r = std::max(kr - 2, 0); r <= std::min(kr + 2, 7); ++r) {
            const uint8_t code = p.m_board[Square(f, r)];
            queens += code == BQ;
            officers += code == BB || code == BR || code == BQ || code == BN;
        }
    if (officers > (queens != 0 ? 1 : 0)) {
        if (p.m_bPieceSquaresValid != 1) {
            bool queenNear = false;
            for (uint8_t s = 0; s < 64 && !queenNear; ++s)
                queenNear = p.m_board[s] == WQ && KingDistance(FileOf(s), RankOf(s), kf, kr) == 1;
            if (!queenNear)
                return true;
        } else {
            const uint8_t q = p.m_byWhiteQueenSquare;
            if (p.m_byPieceCount[PC_WHITE_QUEENS] == 0 || q >= 64 || KingDistance(FileOf(q), RankOf(q), kf, kr) > 2)
                return true;
        }
    }
    return false;
}

} // namespace

bool SearchShortMateWithEdgeHeuristic(TChessboard& position)
{
    TChessboard& p = position;
    const uint16_t plies = p.m_wPliesLeft;
    if (plies <= 1)
        return plies == 1 && HasWhiteMateInOne(p);
    const TSearchState& state = StateOf(p);
    const bool key = KeyRule(p);
    if (plies & 1) {
        if (key) {
            const uint8_t stored = Probe(p);
            // Only this search's own answers are stored: a doubtful one is a no-mate under its heuristic.
            if (stored == REG_NO_MATE || (stored == REG_DOUBTFUL && p.m_bySolveKind < 2))
                return false;
            if (stored == REG_MATE)
                return true;
        }
        TMove moves[MOVE_BUFFER_SIZE];
        const uint8_t count = GenerateWhiteMoveList(p, moves);
        for (int i = 0; i < count; ++i) {
            TChessboard& c = CopyToChildSlot(p);
            TMove move = moves[i];
            if (c.MakeWhiteMove(&move) == 0 || !SearchShortMateWithEdgeHeuristic(c))
                continue;
            if (key && plies > 2 && !IsStoreForbidden(p))
                StoreVerdict(p, static_cast<uint16_t>(plies + (state.m_bQuickerMateBoundUsed ? 2 * state.m_wQuickerMateDepth : 0)),
                             true);
            return true;
        }
        if (key && plies >= 3 && !IsStoreForbidden(p))
            StoreDoubtful(p, plies);
        return false;
    }
    TMove replies[MOVE_BUFFER_SIZE];
    int count = GenerateBlackReplyList(p, replies);
    if (count >= 3 && plies >= 4) {
        count = OrderBlackReplies(p, static_cast<uint8_t>(count), replies);
        if (count < 0)
            return false;
    }
    // Not yet complete: the pruning of repeated queen checks waits until its count of checks in a row is settled
    // (the rule as written dismisses either the third or the fourth check, never just the one meant); no queen
    // check is dismissed, every reply is searched.
    for (int i = 0; i < count; ++i) {
        TChessboard& c = CopyToChildSlot(p);
        TMove reply = replies[i];
        const uint8_t made = c.MakeBlackMove(&reply, false);
        if (made == 0)
            continue;
        if (made & 0x80)
            return false;
        if (KeyRule(c)) {
            const uint8_t stored = Probe(c);
            if (stored == REG_MATE)
                continue;
            if (stored == REG_NO_MATE || (stored == REG_DOUBTFUL && c.m_bySolveKind < 2))
                return false;
        }
        // Quicker mates first: the reply is answered at the first depth that mates.
        const uint16_t full = c.m_wPliesLeft;
        bool mated = false;
        for (uint16_t k = 1; k <= full && !mated; k += 2) {
            c.m_wPliesLeft = k;
            mated = SearchShortMateWithEdgeHeuristic(c);
        }
        c.m_wPliesLeft = full;
        if (!mated)
            return false;
    }
    return true;
}

bool ShouldKeepBlackQueenCheckLimit(TChessboard& position)
{
    TChessboard& p = position;
    const uint8_t* n = p.m_byPieceCount;
    if (n[PC_BLACK_QUEENS] == 0)
        return false;
    if (n[PC_BLACK_QUEENS] + n[PC_BLACK_ROOKS] + n[PC_BLACK_BISHOPS] + n[PC_BLACK_KNIGHTS] >= 2 &&
        2 * (Material(p, 1) - 9) < Material(p, 0))
        return false;
    if (IsSettledWithoutSearch(p) || p.m_pSearchContext == nullptr || p.m_pProblem == nullptr)
        return true;
    // The private search writes only into a fresh register of its own, exchanged for the problem's.
    TAggregatedTemporaryChessboardRegister fresh;
    fresh.SetBucketCount(16384, true);
    TChessProblem& problem = *p.m_pProblem;
    TAggregatedTemporaryChessboardRegister* own = problem.m_pTemporaryRegister;
    problem.m_pTemporaryRegister = &fresh;
    TSearchState& state = StateOf(p);
    int men = 0;
    for (uint8_t code : p.m_board)
        men += code != EMPTY;
    const uint16_t plies = men < 7 ? 15 : 13;
    // The copy lives where a position with that many plies left lives (its children go below it), or in the
    // spare slot by the usual rule.
    TSearchContext* context = p.m_pSearchContext;
    const uint16_t spare = state.m_wSpareSlot;
    TChessboard& copy = spare != NO_SPARE_SLOT && spare >= p.m_wPliesLeft ? context->m_pSparePositions[spare]
                                                                         : context->m_pPositionStack[plies + 1];
    copy = p;
    TChessboard* root = state.m_pRoot;
    state.m_pRoot = &copy;
    copy.m_wPliesLeft = copy.m_wPliesAtRoot = plies;
    copy.m_dwSpecialHeuristics = SH_KEEPKINGONTHEEDGE | 0x20000000u;
    copy.m_dwHeurParams = copy.ComputeHeurParams();
    copy.m_pParent = nullptr;
    bool mate = false;
    try {
        mate = SearchShortMateWithEdgeHeuristic(copy);
    } catch (...) {
        state.m_pRoot = root;
        problem.m_pTemporaryRegister = own;
        throw;
    }
    state.m_pRoot = root;
    problem.m_pTemporaryRegister = own;
    return !mate;
}
