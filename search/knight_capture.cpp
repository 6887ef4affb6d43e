// The knight-capture mate search: White node, Black node and the recording of White nodes' results.
#include "search/knight_capture.h"

#include <algorithm>
#include <cstdlib>

#include "core/rules/search_context.h"
#include "core/rules/search_hooks.h"
#include "platform/system.h"
#include "search/mate_in_two.h"
#include "search/leaf_mate_tests.h"
#include "search/node_search.h"
#include "search/search_skeleton.h"

namespace {

// Under a square-colour move restriction the register key needs a marker bishop on a free square of its
// sequence; a board without one would share the unrestricted position's entry, so it is neither probed nor stored.
bool HasRegisterMarkerRoom(const TChessboard& position)
{
    const uint8_t mode = MoveRestrictionMode(position);
    if (mode != 1 && mode != 2)
        return true;
    for (int square = position.m_byRestrictionMode & 1; square < 64; square += 2)
        if (position.m_board[square] == EMPTY)
            return true;
    return false;
}

bool IsQuickerMateRunning(const TSearchState& state)
{
    return state.m_byQuickerMateNesting != 0 && state.m_wQuickerMateDepth > 0;
}

// The probes of a White node below the root: precalculated data, then the temporary register. NR_NO_ENTRY: go on.
uint8_t ProbeWhiteNode(TChessboard& position)
{
    const TSearchState& state = StateOf(position);
    if ((position.m_shSetupFlags & SETUP_PRECALCULATED_DATA) && !IsDefenceSearch(position) &&
        IsRegisterKeySafe(position)) {
        const uint8_t answer = ProbePrecalculatedData(position);
        if (answer != NR_NO_ENTRY)
            return answer;
    }
    TAggregatedTemporaryChessboardRegister* reg = ProblemRegister(position);
    if (reg == nullptr || position.m_wPliesAtRoot < 10 ||
        (position.m_wPliesLeft < 3 && !IsQuickerMateRunning(state)) || !IsRegisterKeySafe(position) ||
        !HasRegisterMarkerRoom(position))
        return NR_NO_ENTRY;
    uint8_t r;
    {
        TRegisterKeyMarker marker(position);
        r = reg->Find(position.m_wPliesLeft, position, position.m_dwSpecialHeuristics, position.m_dwHeurParams);
    }
    if (r == REG_NOT_FOUND || (r == REG_DOUBTFUL && position.m_bySolveKind >= PASS_FINAL))
        return NR_NO_ENTRY;
    return r;
}

// The mate-in-one shortcut applies at depth 1, or with the Black king on the edge and the White king two
// squares from it on the same file or rank.
bool IsMateInOneShortcut(const TChessboard& position, uint16_t depth)
{
    if (depth == 1)
        return true;
    if (position.m_wStateFlags & SF_BLACK_KING_EDGE)
        return false;
    const int df = std::abs(position.m_byWhiteKingFile - position.m_byBlackKingFile);
    const int dr = std::abs(position.m_byWhiteKingRank - position.m_byBlackKingRank);
    return std::max(df, dr) == 2 && df + dr == 2;
}

bool SharesLine(int f1, int r1, int f2, int r2)
{
    return f1 == f2 || r1 == r2 || std::abs(f1 - f2) == std::abs(r1 - r2);
}

// After White took the Black knight on (f, r): a Black pawn can take back (a pawn pinned to its king may, only
// along the pin diagonal through the capture square).
bool CanBlackPawnRetake(const TChessboard& child, int f, int r)
{
    if (child.m_byPieceCount[PC_BLACK_PAWNS] == 0 || r > 5)
        return false;
    const int kf = child.m_byBlackKingFile, kr = child.m_byBlackKingRank;
    for (int pf = f - 1; pf <= f + 1; pf += 2) {
        const int pr = r + 1;
        if (!IsOnBoard(pf, pr) || child.m_board[Square(pf, pr)] != BP)
            continue;
        const bool pinned = SharesLine(pf, pr, kf, kr) && child.IsPinnedToBlackKing(pf, pr);
        // The king on the diagonal through the pawn and the capture square: the capture stays on the pin line.
        const bool alongPin = (kf - pf) * (r - pr) == (kr - pr) * (f - pf);
        if (!pinned || alongPin)
            return true;
    }
    return false;
}

} // namespace

bool IsUnansweredKnightCapture(const TChessboard& after, uint8_t square)
{
    const int f = FileOf(square), r = RankOf(square);
    if (CanBlackPawnRetake(after, f, r))
        return false;
    return !(after.IsSquareAttackedByBlack(f, r) && !after.IsSquareAttackedByWhite(f, r));
}

uint8_t InterpretPrecalculatedMateValue(int16_t value, uint16_t pliesLeft)
{
    if (value < 0)
        return NR_NO_ENTRY; // a failed read
    return value != 0 && value <= pliesLeft ? NR_MATE : NR_NO_MATE;
}

uint8_t SearchMateNodeCaptureKnight(TChessboard& position, uint16_t depth, TMove& out)
{
    TSearchState& state = StateOf(position);
    const bool atRoot = position.m_wPliesLeft == position.m_wPliesAtRoot;

    // 1. Probes.
    if (!atRoot) {
        const uint8_t answer = ProbeWhiteNode(position);
        if (answer != NR_NO_ENTRY)
            return answer;
    }

    // 2. Mate-in-one shortcut (nothing recorded, out not written).
    if (IsMateInOneShortcut(position, depth) && HasWhiteMateInOne(position))
        return NR_MATE;

    // 3. Moves, 4. candidate filter.
    TMove moves[MOVE_BUFFER_SIZE];
    uint8_t count = GenerateWhiteMoveList(position, moves);
    if (atRoot) {
        const uint32_t mask = position.m_dwSpecialHeuristics;
        position.m_dwSpecialHeuristics &= ~static_cast<uint32_t>(SH_CAPTUREKNIGHT);
        count = FilterWhiteCandidates(position, count, moves, false).m_byCount;
        position.m_dwSpecialHeuristics = mask | SH_CAPTUREKNIGHT;
        state.m_bCaptureKnightSuspended = 0;
    } else if (depth >= 11 && position.m_wPliesLeft >= 11) {
        count = FilterWhiteCandidates(position, count, moves, false).m_byCount;
    }

    // 5. Progress.
    const uint16_t plies = position.m_wPliesLeft;
    if (plies >= 5 && (plies - 5) % 6 == 0 && depth > 5) {
        ReportSearchProgress(position);
    }

    // 6. No move.
    if (count == 0) {
        StoreCaptureKnightResult(position, depth, false);
        return NR_NO_MATE;
    }

    // 7. The moves.
    EnterPlyList(position, moves, count);
    for (int k = 0; k < count; ++k) {
        if (PollCommandSlot(position, TPollKind::Replies, moves, count, k) != TPollOutcome::Go)
            return NR_NO_MATE;
        TMove move = moves[k];
        const bool takesKnight = move.to < 64 && position.m_board[move.to] == BN;
        TChessboard& child = CopyToChildSlot(position);
        if (child.MakeWhiteMove(&move) == 0)
            continue;
        // An answer given because of a postponement (the context's mark) settles nothing: the move is searched
        // again after the poll (which carries a postponement still pending out, or leaves, marked).
        if (takesKnight) {
            const bool mate = IsUnansweredKnightCapture(child, move.to) && SearchReplies(child) == NR_MATE;
            if (const TRetry retry = RetryIfInterrupted(position, TPollKind::Replies, moves, count, k);
                retry != TRetry::Settled) {
                if (retry != TRetry::Again)
                    return NR_NO_MATE;
                continue;
            }
            if (mate && !IsStoreForbidden(position)) {
                out = moves[k];
                StoreCaptureKnightResult(position, depth, true);
                return NR_MATE;
            }
        }
        if (depth >= 2) {
            const bool mate = SearchRepliesCaptureKnight(child, static_cast<uint16_t>(depth - 1));
            if (const TRetry retry = RetryIfInterrupted(position, TPollKind::Replies, moves, count, k);
                retry != TRetry::Settled) {
                if (retry != TRetry::Again)
                    return NR_NO_MATE;
                continue;
            }
            if (mate) {
                out = moves[k];
                StoreCaptureKnightResult(position, depth, true);
                return NR_MATE;
            }
        }
    }

    // 8. No mate.
    StoreCaptureKnightResult(position, depth, false);
    return NR_NO_MATE;
}

bool SearchRepliesCaptureKnight(TChessboard& position, uint16_t depth)
{
    TMove replies[MOVE_BUFFER_SIZE];
    const uint8_t generated = GenerateBlackReplyList(position, replies);
    const int ordered = OrderBlackReplies(position, generated, replies);
    if (ordered < 0)
        return false;
    const int count = std::min<int>(ordered, generated);
    if (count == 0)
        return IsBlackInCheck(position);

    EnterPlyList(position, replies, count);
    bool legalSeen = false;
    for (int k = 0; k < count; ++k) {
        if (PollCommandSlot(position, TPollKind::Replies, replies, count, k) != TPollOutcome::Go)
            return false;
        TMove reply = replies[k];
        TChessboard& child = CopyToChildSlot(position);
        const uint8_t made = child.MakeBlackMove(&reply, false);
        if (made == 0)
            continue;
        if (made & 0x80)
            return false; // White can no longer mate
        legalSeen = true;

        TMove scratch{};
        bool refuted = false;
        if (depth > 3) {
            const int last = std::min(depth - 3, 7);
            for (int j = 1; j <= last && !refuted; j += 2) {
                const TChessboard saved = child;
                refuted = SearchMateNodeCaptureKnight(child, static_cast<uint16_t>(j), scratch) == NR_MATE;
                child = saved;
            }
        }
        if (!refuted)
            refuted = SearchMateNodeCaptureKnight(child, static_cast<uint16_t>(depth - 1), scratch) == NR_MATE;
        // Answered because of a postponement: the reply is searched again (see the White side above).
        if (const TRetry retry = RetryIfInterrupted(position, TPollKind::Replies, replies, count, k);
            retry != TRetry::Settled) {
            if (retry != TRetry::Again)
                return false;
            continue;
        }
        if (!refuted)
            return false;
    }
    return legalSeen || IsBlackInCheck(position);
}

void StoreCaptureKnightResult(TChessboard& position, uint16_t depth, bool found)
{
    const uint16_t plies = position.m_wPliesLeft;
    if (position.m_wPliesAtRoot < 10 || plies < 3 || IsStoreForbidden(position) || !IsRegisterKeySafe(position) ||
        !HasRegisterMarkerRoom(position))
        return;
    const TSearchState& state = StateOf(position);
    if (found) {
        const uint16_t p =
            static_cast<uint16_t>(plies + (state.m_bQuickerMateBoundUsed ? 2 * state.m_wQuickerMateDepth : 0));
        StoreVerdict(position, p, true);
    } else {
        const uint16_t p = plies - depth == state.m_wCaptureKnightPlyOffset ? plies : depth;
        StoreDoubtful(position, p);
    }
}

void MarkPrecalculatedDataAtRoot(TChessboard& position, uint16_t plies)
{
    position.m_shSetupFlags = static_cast<int16_t>(position.m_shSetupFlags & ~SETUP_PRECALCULATED_DATA);
    if (plies <= 10 || position.m_pProblem == nullptr ||
        position.m_pProblem->m_settings.m_byMaxMemRatioForPrecalculatedData == 0 ||
        SearchHooks.m_pfnGetGlobalRegisterForSearch == nullptr)
        return;
    TGlobalRegisterInfo info;
    if (!SearchHooks.m_pfnGetGlobalRegisterForSearch(position, info))
        return;
    if (!((info.m_bDiskFileOpen || info.m_bFileBacked) && plies < 13))
        position.m_shSetupFlags = static_cast<int16_t>(position.m_shSetupFlags | SETUP_PRECALCULATED_DATA);
    if (SearchHooks.m_pfnTouchGlobalRegister != nullptr)
        SearchHooks.m_pfnTouchGlobalRegister(info.m_pRegister, false);
}

// The precalculated data of the position's material: mate or no mate within the plies left, NR_NO_ENTRY when the
// data cannot tell.
uint8_t ProbePrecalculatedData(TChessboard& position)
{
    const uint16_t plies = ReadPrecalculatedPlies(position, SearchHooks.m_pfnGetGlobalRegisterForSearch);
    return InterpretPrecalculatedMateValue(static_cast<int16_t>(plies), position.m_wPliesLeft);
}
