// The no-move probe of the precalculated data: with Black's pawns and one White rook taken off, is every Black
// reply a mate that the special register proves within the plies left? The special register is loaded once per
// process, on the first probe that needs it; a failed load is never retried.
#include <algorithm>
#include <atomic>
#include <mutex>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/search_hooks.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/static_scoring.h"
#include "search/search_support.h"

namespace {

// Not yet complete: the register files of the precalculated data have no reader yet, so the special register
// cannot be loaded (a missing file fails the same way) and no probe reaches its data.
bool LoadNoRegister(const char*, const TChessboard&, void**) { return false; }
uint16_t NoMateByIndex(void*, const TChessboard&) { return 0; }

TNoMoveRegisterServices g_services{&LoadNoRegister, &NoMateByIndex};
std::atomic<void*> g_register{nullptr};
std::atomic<bool> g_failed{false};
std::mutex g_loadMutex;

// The special register, loaded on first use; null once a load has failed.
void* SpecialRegister(const TChessboard& child)
{
    if (void* loaded = g_register.load(std::memory_order_acquire))
        return loaded;
    if (g_failed.load(std::memory_order_acquire))
        return nullptr;
    std::lock_guard<std::mutex> lock(g_loadMutex);
    if (void* loaded = g_register.load(std::memory_order_acquire))
        return loaded;
    if (g_failed.load(std::memory_order_acquire))
        return nullptr;
    void* handle = nullptr;
    bool loaded = false;
    try {
        loaded = g_services.pfnLoad(NO_MOVE_REGISTER_FILE, child, &handle) && handle != nullptr;
    } catch (...) {
        loaded = false;
    }
    if (!loaded) {
        g_failed.store(true, std::memory_order_release);
        return nullptr;
    }
    g_register.store(handle, std::memory_order_release);
    return handle;
}

int PiecesBesidesKings(const TChessboard& p)
{
    int total = 0;
    for (const uint8_t count : p.m_byPieceCount)
        total += count;
    return total;
}

int CountOfficers(const TChessboard& p, bool white)
{
    const int side = white ? 0 : 1;
    return p.m_byPieceCount[PC_WHITE_QUEENS + side] + p.m_byPieceCount[PC_WHITE_ROOKS + side]
           + p.m_byPieceCount[PC_WHITE_BISHOPS + side] + p.m_byPieceCount[PC_WHITE_KNIGHTS + side];
}

// The checker field from the board: none, the one White piece attacking the Black king, or double check.
void RecomputeBlackKingChecker(TChessboard& p)
{
    uint8_t attackers[40];
    const uint8_t n = p.CollectWhiteAttackersPinMarked(p.m_byBlackKingFile, p.m_byBlackKingRank, attackers);
    p.m_chBlackKingChecker = static_cast<int8_t>(n == 0 ? NO_CHECK : n == 1 ? (attackers[0] & 0x3F) : DOUBLE_CHECK);
}

// With many pieces on the board, the data may answer only for captures and promotions below the root, or for a
// Black side that is frozen.
bool PassesManyPiecesGate(TChessboard& child, const TMove& reply, bool capture)
{
    const bool root = child.m_wPliesLeft == child.m_wPliesAtRoot;
    if ((child.m_dwSpecialHeuristics & SH_SINGLEQUEENMATE) == 0) {
        if (!root && !capture && reply.PromotionKind() == 0)
            return false;
        bool met = false;
        if (child.m_wPliesLeft > 7 && CountOfficers(child, false) >= 2 && child.m_byPieceCount[PC_WHITE_QUEENS] == 1) {
            const auto queen = std::find(child.m_board, child.m_board + 64, WQ);
            if (queen != child.m_board + 64) {
                TChessboard lifted = child;
                lifted.m_board[queen - child.m_board] = EMPTY;
                --lifted.m_byPieceCount[PC_WHITE_QUEENS];
                lifted.RebuildWhitePieceSquares();
                met = AreAllBlackPiecesBlocked(lifted) && AreWhitePiecesBlockadedByGuardedPawns(lifted);
            }
        }
        if (!met && !AreBlackPiecesFrozenWithoutWhiteQueen(child, true))
            return false;
    }
    if (!root) {
        if (child.m_byPieceCount[PC_WHITE_QUEENS] == 0)
            return false;
        if (capture && SearchHooks.m_pfnCollectSingleQueenMateFixedSquares != nullptr) {
            TSquareListN<64> fixed, capturable;
            fixed.Clear();
            capturable.Clear();
            SearchHooks.m_pfnCollectSingleQueenMateFixedSquares(child, fixed, capturable);
            if (fixed.Contains(reply.to) && !capturable.Contains(reply.to))
                return false;
        }
    }
    return true;
}

enum class TReplyVerdict : uint8_t { Proved, Skipped, Ends };

// The register gate and the special register's verdict on the position after one reply.
TReplyVerdict JudgeReply(TChessboard& reduced, TChessboard& child, const TMove& reply, uint16_t pliesLeft,
                         uint16_t& result)
{
    const int pieces = PiecesBesidesKings(child);
    const bool capture = reply.from != reply.to && reduced.m_board[reply.to] != EMPTY;
    const auto clearMark = [&] { child.m_shSetupFlags = static_cast<int16_t>(child.m_shSetupFlags & ~SETUP_PRECALCULATED_DATA); };
    if (pieces == 0 || (pieces >= 6 && !PassesManyPiecesGate(child, reply, capture))) {
        clearMark();
        return TReplyVerdict::Ends;
    }
    TGlobalRegisterInfo info;
    if (SearchHooks.m_pfnGetGlobalRegister == nullptr || !SearchHooks.m_pfnGetGlobalRegister(child, info))
        return TReplyVerdict::Ends;
    child.m_shSetupFlags = static_cast<int16_t>(child.m_shSetupFlags | SETUP_PRECALCULATED_DATA);
    if (SearchHooks.m_pfnReleaseGlobalRegister != nullptr)
        SearchHooks.m_pfnReleaseGlobalRegister(info.m_pRegister);
    if (!IsFreeOfCastlingAndEnPassant(child))
        return TReplyVerdict::Skipped;
    void* special = SpecialRegister(child);
    if (special == nullptr)
        return TReplyVerdict::Ends;
    const uint16_t v = g_services.pfnIsMateByIndex(special, child);
    if (v == 0 || v > pliesLeft + 2)
        return TReplyVerdict::Ends;
    result = std::max(result, v);
    return TReplyVerdict::Proved;
}

// Lifts one White rook (the first listed, else the first from a1) and the Black pawns of the 2nd to 7th ranks.
void ReducePosition(TChessboard& p)
{
    int rook = -1;
    if (p.m_byPieceCount[PC_WHITE_ROOKS] != 0) {
        if (p.m_bPieceSquaresValid && p.m_byWhiteRookSquares[0] < 64 && p.m_board[p.m_byWhiteRookSquares[0]] == WR)
            rook = p.m_byWhiteRookSquares[0];
        else
            for (int s = 0; s < 64 && rook < 0; ++s)
                if (p.m_board[s] == WR)
                    rook = s;
    }
    if (rook >= 0) {
        p.m_board[rook] = EMPTY;
        --p.m_byPieceCount[PC_WHITE_ROOKS];
        p.RebuildWhitePieceSquares();
    }
    for (int s = 8; s < 56; ++s)
        if (p.m_board[s] == BP) {
            p.m_board[s] = EMPTY;
            --p.m_byPieceCount[PC_BLACK_PAWNS];
        }
    RecomputeBlackKingChecker(p);
}

} // namespace

void SetNoMoveRegisterServices(const TNoMoveRegisterServices& services) { g_services = services; }

void ResetNoMoveRegisterForTests()
{
    std::lock_guard<std::mutex> lock(g_loadMutex);
    g_register.store(nullptr);
    g_failed.store(false);
}

uint16_t ProbeNoMovePrecalc(TChessboard& p)
{
    const TChessboard saved = p;
    ReducePosition(p);
    TMove moves[predicates::MOVE_BUFFER];
    const int count = predicates::GenerateBlackTrialMoves(p, moves);
    uint16_t result = 1;
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(p);
        TMove reply = moves[i];
        const uint8_t made = child.MakeBlackMove(&reply, false);
        if (made == 0)
            continue;
        if (made == 255 || JudgeReply(p, child, reply, saved.m_wPliesLeft, result) == TReplyVerdict::Ends) {
            result = 0;
            break;
        }
    }
    p = saved;
    return result;
}
