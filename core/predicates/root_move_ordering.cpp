// The root ordering of White's moves by a one-ply look-ahead, the capture test on a White piece it uses, and the
// quicker refutation probe of a Black reply with its loop over growing depths.
#include <algorithm>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/search_hooks.h"
#include "core/rules/special_heuristics.h"

using namespace predicates;

namespace {

constexpr int8_t REFUSED_SCORE = 127;

constexpr bool IsOfficer(uint8_t code)
{
    const uint8_t kind = code & KIND_MASK;
    return code != EMPTY && kind != KIND_KING && kind != KIND_PAWN;
}

// The quick refutation search at one depth, installed from above; without it nothing is found ("White still
// mates within the depth"), so no reply is shown to refute.
uint8_t RunQuickerAnalysis(TChessboard& position, uint16_t depth)
{
    const auto search = SearchHooks.m_pfnQuickRefutationWhiteNode;
    return search != nullptr ? search(position, depth) : 0;
}

// Within the last nine moves of the line (the root's own move never read), a promotion or the capture of an
// officer.
bool HasRecentMaterialChange(const TChessboard& p)
{
    int officers = 0;
    for (uint8_t code : p.m_board)
        officers += IsOfficer(code) ? 1 : 0;
    if (officers > 1)
        return false;
    int read = 0;
    for (const TChessboard* q = &p; q->m_pParent != nullptr && read < 9; q = q->m_pParent, ++read) {
        const TMove& m = q->m_lastMove;
        if (m.to > 63)
            continue;
        if (m.PromotionKind() != 0 || IsOfficer(q->m_pParent->m_board[m.to]))
            return true;
    }
    return false;
}

} // namespace

bool CanBlackCaptureOnSquare(const TChessboard& position, int file, int rank)
{
    if (!IsOnBoard(file, rank))
        return false;
    const TChessboard& p = position;
    const uint8_t s = Square(file, rank);
    const int8_t checker = p.m_chBlackKingChecker;
    const int distance = KingDistance(file, rank, p.m_byBlackKingFile, p.m_byBlackKingRank);
    if (checker >= 0 && checker != s) {
        if (distance != 1)
            return false;
        TChessboard lifted = p;
        lifted.m_board[p.BlackKingSquare()] = EMPTY;
        return !lifted.IsSquareAttackedByWhiteScan(file, rank);
    }
    if (distance < 2 && !p.IsSquareAttackedByWhite(file, rank))
        return true;
    uint8_t entry;
    if (p.FindLegalBlackAttacker(file, rank, &entry))
        return true;
    if (p.m_board[s] != WP || rank != 3 || p.m_lastMove.to != s || p.m_lastMove.from + 16 != s || p.IsWhiteToMove())
        return false;
    for (int bf = file - 1; bf <= file + 1; bf += 2)
        if (IsOnBoard(bf, rank) && p.m_board[Square(bf, rank)] == BP
            && !p.DoesBlackMoveExposeKing(MakeMove(Square(bf, rank), static_cast<uint8_t>(s - 8))))
            return true;
    return false;
}

uint8_t OrderRootWhiteMoves(TChessboard& position, uint8_t count, TMove* moves)
{
    if (count == 0)
        return 0;
    TTrialSlot slot(position);
    uint8_t legal = 0;
    for (int i = 0; i < count; ++i) {
        TMove& m = moves[i];
        const bool pawnToLastRank = position.m_board[m.from] == WP && RankOf(m.to) == 7;
        if (slot.MakeWhite(m) == 0) {
            m.extra = REFUSED_SCORE;
            continue;
        }
        ++legal;
        TChessboard& child = slot.Child();
        int score = 0;
        if (child.m_chBlackKingChecker >= 0)
            score = -8;
        else if (HasWhiteMateInOneAfterPass(child))
            score = -4;
        const uint8_t landed = child.m_board[m.to];
        const int tf = FileOf(m.to), tr = RankOf(m.to);
        if (pawnToLastRank && landed == WQ) {
            if (!CanBlackCaptureOnSquare(child, tf, tr))
                score -= 4;
        } else if (IsOfficer(landed) && (landed & WHITE) != 0 && CanBlackCaptureOnSquare(child, tf, tr)) {
            score += 2;
        }
        if (GetBlackPromotionGain(child) != 0)
            score += 4;
        m.extra = static_cast<int8_t>(score);
    }
    std::stable_sort(moves, moves + count, [](const TMove& a, const TMove& b) { return a.extra < b.extra; });
    return legal;
}

uint16_t GetQuickerRefutationDepth(TChessboard& position)
{
    TChessboard& p = position;
    if (p.m_pSearchContext == nullptr)
        return 0;
    const TSearchState& state = p.m_pSearchContext->m_state;
    const int rootPlies = p.m_wPliesAtRoot, h = p.m_wPliesLeft;
    const bool oneColour = (p.m_dwSpecialHeuristics & SH_ONECOLORPLAYPOSSIBLE) != 0 && (p.m_byRestrictionMode & 3) != 0;
    TGlobalRegisterInfo info;
    if (rootPlies <= 11 || h <= 9 || state.m_byQuickerMateNesting != 0 || state.m_byQuickerRefutationNesting != 0
        || oneColour || MatesInOne(p)
        || (SearchHooks.m_pfnFindLoadedGlobalRegister != nullptr && SearchHooks.m_pfnFindLoadedGlobalRegister(p, info)
            && info.m_bLoaded))
        return 0;
    int half = rootPlies >= 15 ? 2 : 1;
    const int floor = rootPlies >= 21 ? std::min((rootPlies - 15) / 2, 51) : 0;
    const bool recentChange = p.m_pParent != nullptr && HasRecentMaterialChange(p);
    if (h < rootPlies - 2 * std::max(half, floor) && (!recentChange || h < 7))
        half = 1;
    int depth = std::min(h - 1, 2 * half);
    if (rootPlies > 30) {
        if (h == rootPlies - 2)
            depth += 4;
        else if (h >= rootPlies - 6 || recentChange)
            depth += 2;
    }
    if (depth > 6) {
        int men = 0, nearPromotion = 0;
        for (int s = 0; s < 64; ++s) {
            men += p.m_board[s] != EMPTY ? 1 : 0;
            nearPromotion += (p.m_board[s] == WP && RankOf(s) == 6) || (p.m_board[s] == BP && RankOf(s) == 1) ? 1 : 0;
        }
        if (men <= 7 && nearPromotion >= 2)
            depth = 6;
    }
    // Not yet complete: the problem's set-up flag that caps the probe at depth 4 lives in the problem object,
    // above this layer; it is taken as clear.
    return static_cast<uint16_t>(depth);
}

uint8_t ProbeQuickerRefutation(TChessboard& position)
{
    const uint16_t depth = GetQuickerRefutationDepth(position);
    return depth == 0 ? 0 : RunQuickerRefutationLoop(position, 2, depth, false);
}

uint8_t RunQuickerRefutationLoop(TChessboard& position, uint16_t first, uint16_t last, bool mateInOneTest)
{
    TChessboard& p = position;
    if (p.m_pSearchContext == nullptr)
        return 0;
    TSearchState& state = p.m_pSearchContext->m_state;
    if (state.m_byQuickerMateNesting != 0 || (mateInOneTest && MatesInOne(p)))
        return 0;
    ++state.m_byQuickerRefutationNesting;
    uint8_t verdict = 0;
    for (uint16_t k = first; k <= last; k = static_cast<uint16_t>(k + 2)) {
        if (k == 6) {
            bool quickMate;
            if (p.m_wPliesLeft <= 1) {
                quickMate = MatesInOne(p);
            } else if (p.m_wPliesLeft <= 3) {
                quickMate = MatesInTwo(p);
            } else {
                TTrialSlot slot(p);
                TChessboard& copy = slot.Copy();
                copy.m_wPliesLeft = 3;
                copy.m_pParent = p.m_pParent;
                quickMate = MatesInTwo(copy);
            }
            if (quickMate)
                break;
        }
        verdict = RunQuickerAnalysis(p, k);
        if (verdict != 0)
            break;
    }
    --state.m_byQuickerRefutationNesting;
    return verdict;
}
