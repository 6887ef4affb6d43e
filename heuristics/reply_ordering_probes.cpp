// Black-reply ordering: after the sort, short quicker-refutation searches after the kept replies may settle the
// node before the search starts (the full and logging forms; only with special heuristics in the mask).
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/search_context.h"
#include "core/rules/search_hooks.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/reply_ordering.h"
#include "search/analysis_log.h"
#include "search/search_support.h"

namespace {

bool IsOfficerCode(uint8_t code)
{
    const uint8_t kind = code & KIND_MASK;
    return kind == KIND_BISHOP || kind == KIND_ROOK || kind == KIND_QUEEN || kind == KIND_KNIGHT;
}

// The move into x was a promotion, or took an officer.
bool ChangedMaterialInto(const TChessboard& x)
{
    const TChessboard* parent = x.m_pParent;
    const TMove& move = x.m_lastMove;
    if (parent == nullptr || move.to > 63)
        return false;
    return move.PromotionKind() != 0 || (move.from != move.to && IsOfficerCode(parent->m_board[move.to]));
}

// Gate of the probes on a short horizon: few plies spent, or a material change among the last nine moves with at
// most one officer left on the board.
bool PassesShortHorizonGate(const TChessboard& n)
{
    if (n.m_wPliesLeft <= 11)
        return false;
    if (n.m_wPliesAtRoot - n.m_wPliesLeft <= 9)
        return true;
    if (WhiteOfficers(n) + BlackOfficers(n) > 1 || n.m_pParent == nullptr)
        return false;
    const TChessboard* x = &n;
    for (int examined = 0; examined < 9 && x->m_pParent != nullptr; ++examined, x = x->m_pParent) {
        if (ChangedMaterialInto(*x))
            return true;
    }
    return false;
}

// Black's move into p (judged with p's parent) was a capture that counts for the second loop.
bool IsCountedBlackCapture(const TChessboard& p, bool surroundCase)
{
    const TChessboard* before = p.m_pParent;
    const TMove& move = p.m_lastMove;
    if (before == nullptr || move.to > 63 || move.from == move.to)
        return false;
    const uint8_t taken = before->m_board[move.to];
    if (taken == EMPTY)
        return false;
    if (!surroundCase)
        return IsOfficerCode(taken);
    if ((taken & KIND_MASK) != KIND_PAWN)
        return true;
    const int df = std::abs(p.m_byBlackKingFile - FileOf(move.to));
    const int dr = p.m_byBlackKingRank - RankOf(move.to);
    return df <= 2 && dr >= 0 && dr <= 2 && p.HasBlackKingFlightSquare(p.m_byBlackKingFile, p.m_byBlackKingRank);
}

bool HasMaterialFlag(const TChessboard& n, bool surroundCase)
{
    const uint8_t* c = n.m_byPieceCount;
    const int blackHeavy = c[PC_BLACK_QUEENS] + c[PC_BLACK_ROOKS];
    const int minors = c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS] + c[PC_BLACK_BISHOPS] + c[PC_BLACK_KNIGHTS];
    if (n.m_wPliesAtRoot - n.m_wPliesLeft <= 8 && c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] == 0 &&
        (blackHeavy == 0 || (blackHeavy == 1 && minors < 7)))
        return true;
    const TChessboard* p = n.m_pParent;
    if (p == nullptr || p->m_pParent == nullptr)
        return false;
    if (IsCountedBlackCapture(*p, surroundCase) || p->m_lastMove.PromotionKind() != 0)
        return true;
    const TChessboard* grand = p->m_pParent;
    const TChessboard* great = grand->m_pParent;
    return great != nullptr && great->m_pParent != nullptr && IsCountedBlackCapture(*great, surroundCase) &&
           grand->m_chBlackKingChecker >= 0;
}

// The reply deserves a probe of the second loop without the material flag.
bool IsReplyWorthProbing(const TChessboard& n, TChessboard& child, const TMove& reply)
{
    const uint8_t moving = n.m_board[reply.from];
    if (reply.PromotionKind() != 0 || (reply.from != reply.to && IsOfficerCode(n.m_board[reply.to])))
        return true;
    if ((n.m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) != 0 && IsLastMoveOnUnblockFigure(child))
        return true;
    if (moving == BP && IsBlackPawnSafe(child, FileOf(reply.to), RankOf(reply.to), 0) != 0)
        return true;
    return (n.m_dwSpecialHeuristics & SH_ASSERTBLACKKINGSURROUNDED) != 0 && moving == BK &&
           CanBlackKingWalkUnattacked(child, 2, FileOf(reply.to), RankOf(reply.to));
}

bool IsCoveredByLoadedData(const TChessboard& child)
{
    TGlobalRegisterInfo info;
    return SearchHooks.m_pfnFindLoadedGlobalRegister != nullptr &&
           SearchHooks.m_pfnFindLoadedGlobalRegister(child, info);
}

void CopyRepetitionWordUp(TChessboard& n)
{
    uint16_t* words = n.m_pSearchContext->m_state.m_wPlyMoveIndex;
    words[n.m_wPliesLeft + 1] = words[n.m_wPliesLeft];
}

// A postponement of this thread's move is pending and applies to the probed child (outside any other probe, the
// gate makes sure, the child is the outermost probed position).
bool IsPostponedHere(TChessboard& n)
{
    return CommandForThread(n) == CMD_POSTPONE && ConfirmCommandForThread(n, CMD_POSTPONE) &&
           CommandForThread(n) == CMD_POSTPONE && n.m_pProblem != nullptr &&
           n.m_wPliesLeft - 1 < n.m_pProblem->m_wPostponePlies;
}

} // namespace

template <bool Recording, bool Log>
int RunQuickerRefutationProbes(TReplyScoring& s, int last)
{
    TChessboard& n = *s.m_pPosition;
    const uint32_t mask = n.m_dwSpecialHeuristics;
    const int kept = last + 1;
    if (n.m_bySolveKind > 1 || mask == 0)
        return kept;
    if (s.m_call.m_bShortHorizon && !PassesShortHorizonGate(n))
        return kept;
    const TSearchState& state = n.m_pSearchContext->m_state;
    if (n.m_wPliesAtRoot < 12 || n.m_wPliesLeft < 10 || state.m_byQuickerMateNesting != 0 ||
        state.m_byQuickerRefutationNesting != 0 ||
        ((mask & SH_ONECOLORPLAYPOSSIBLE) != 0 && (n.m_byRestrictionMode & 3) != 0 && (n.m_byRestrictionMode & 3) != 3))
        return kept;

    const auto probe = [&](int i, auto&& ask) -> int {
        TChessboard& child = CopyToChildSlot(n);
        TMove move = s.m_pReplies[i];
        const uint8_t made = child.MakeBlackMove(&move, false);
        if (made == 0 || (made & 0x80) != 0)
            return 0;
        const uint8_t v = ask(child, s.m_pReplies[i]);
        if (v != 0) {
            if constexpr (Log)
                LogMove(child, &s.m_pReplies[i], true);
        }
        return v;
    };

    // First loop: the probe's own depth after every reply but the first.
    uint16_t probeDepth = 0;
    for (int i = 1; i <= last; ++i) {
        const int v = probe(i, [&](TChessboard& child, const TMove&) -> uint8_t {
            const uint16_t depth = GetQuickerRefutationDepth(child);
            if (depth == 0)
                return 0;
            probeDepth = depth;
            return RunQuickerRefutationLoop(child, 2, depth, false);
        });
        if (v == 3) {
            if (IsPostponedHere(n))
                return -3;
            CopyRepetitionWordUp(n);
            if (!Recording)
                return -3;
        } else if (v != 0 && !Recording) {
            return -v;
        }
    }

    // Second loop: deeper probes after the replies that change the material or the heuristics' picture.
    const uint8_t* c = n.m_byPieceCount;
    const bool surroundCase = c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] == 0 &&
                              c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS] <= 2 &&
                              (mask & SH_ASSERTBLACKKINGSURROUNDED) != 0;
    constexpr uint32_t EXCLUDED = SH_SWEEPINGWHITEROOK | SH_ONECOLORPLAYPOSSIBLE | SH_ZUGZWANGTRIANGLES |
                                  SH_USEBLOCKBLACKPAWNSLEVEL | SH_SEASNAKE;
    const bool ffmAllows = (mask & SH_FINDFORCEDMATE) == 0 || state.bFFMInitialEdgePass != 0 ||
                           static_cast<int8_t>(state.m_byFFMWithOtherHeuristics) > 0 || state.bRunFFMCycleTwice != 0;
    if (n.m_wPliesLeft < 14 || (mask & EXCLUDED) != 0 || !ffmAllows)
        return kept;
    const bool material = HasMaterialFlag(n, surroundCase);
    const uint16_t lastDepth = n.m_wPliesLeft >= 21 && (mask & SH_FINDFORCEDMATE) == 0 ? 8 : 6;
    const uint16_t firstDepth = static_cast<uint16_t>(probeDepth + 2);
    if (firstDepth > lastDepth)
        return kept;
    const int start = firstDepth == lastDepth ? 1 : 0;
    for (int i = start; i <= last; ++i) {
        const int v = probe(i, [&](TChessboard& child, const TMove& reply) -> uint8_t {
            if (!material && !IsReplyWorthProbing(n, child, reply))
                return 0;
            if (IsCoveredByLoadedData(child))
                return 0;
            return RunQuickerRefutationLoop(child, firstDepth, lastDepth, true);
        });
        if (v == 3) {
            CopyRepetitionWordUp(n);
            if (!Recording)
                return -3;
        } else if (v != 0 && !Recording) {
            return -v;
        }
    }
    return kept;
}

template int RunQuickerRefutationProbes<false, false>(TReplyScoring&, int);
template int RunQuickerRefutationProbes<false, true>(TReplyScoring&, int);
template int RunQuickerRefutationProbes<true, false>(TReplyScoring&, int);
template int RunQuickerRefutationProbes<true, true>(TReplyScoring&, int);
