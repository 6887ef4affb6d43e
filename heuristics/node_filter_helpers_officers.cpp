// The Black officers White can win, and whether Black can keep one.
#include "heuristics/node_filter_helpers.h"

#include <algorithm>

#include "core/predicates/predicate_support.h"
#include "core/rules/special_heuristics.h"
#include "search/search_skeleton.h"
#include "search/search_support.h"

namespace {

constexpr uint8_t ATTACKER_PINNED = 0x40;
constexpr uint8_t ATTACKER_BEHIND = 0x80;
constexpr int MAX_LISTED_OFFICERS = 15;

bool IsBlackOfficer(uint8_t code)
{
    const uint8_t kind = code & KIND_MASK;
    return (code & BLACK) != 0 && (kind == KIND_BISHOP || kind == KIND_ROOK || kind == KIND_QUEEN || kind == KIND_KNIGHT);
}

// A protected Black officer on s that White still wins: a White pawn takes it, or (the queen) an unpinned direct
// attacker worth less than 6 bears on it.
bool IsProtectedOfficerWon(const TChessboard& p, uint8_t s)
{
    const int f = FileOf(s), r = RankOf(s);
    if (p.CanWhitePawnCaptureOn(f, r))
        return true;
    if (p.m_board[s] != BQ)
        return false;
    uint8_t attackers[40];
    const int n = p.CollectWhiteAttackersWithKingPinMarkedXRay(f, r, attackers);
    return std::any_of(attackers, attackers + n, [&](uint8_t a) {
        return (a & (ATTACKER_PINNED | ATTACKER_BEHIND)) == 0 && MaterialValue(p.m_board[a & 0x3F]) < 6;
    });
}

} // namespace

uint8_t ListAttackedBlackOfficers(const TChessboard& p, uint8_t* squares, uint8_t* flags)
{
    uint8_t n = 0;
    for (uint8_t s = 0; s < 64 && n < MAX_LISTED_OFFICERS; ++s) {
        if (!IsBlackOfficer(p.m_board[s]))
            continue;
        const int f = FileOf(s), r = RankOf(s);
        if (p.IsSquareAttackedByBlack(f, r)) {
            if (IsProtectedOfficerWon(p, s)) {
                squares[n] = s;
                flags[n++] = 1;
            }
            continue;
        }
        uint8_t attackers[40];
        const int count = p.CollectLegalWhiteAttackersWithKing(f, r, attackers);
        if (count == 0)
            continue;
        int cheapest = 99;
        for (int i = 0; i < count; ++i)
            cheapest = std::min(cheapest, MaterialValue(p.m_board[attackers[i] & 0x3F]));
        squares[n] = s;
        flags[n++] = cheapest < MaterialValue(p.m_board[s]) ? 1 : 0;
    }
    return n;
}

bool HasAttackableBlackOfficer(const TChessboard& p)
{
    for (uint8_t s = 0; s < 64; ++s) {
        if (!IsBlackOfficer(p.m_board[s]))
            continue;
        const int f = FileOf(s), r = RankOf(s);
        uint8_t attacker;
        if (p.IsSquareAttackedByBlack(f, r) ? IsProtectedOfficerWon(p, s)
                                            : p.FindLegalWhiteAttackerKingFirst(f, r, &attacker))
            return true;
    }
    return false;
}

bool CanBlackKeepOfficer(TChessboard& p, uint8_t s)
{
    TMove replies[MOVE_BUFFER_SIZE];
    const uint8_t count = GenerateBlackReplyList(p, replies);
    for (int i = 0; i < count; ++i) {
        TChessboard& after = CopyToChildSlot(p);
        TMove made = replies[i];
        const uint8_t result = after.MakeBlackMove(&made, false);
        if (result == 0)
            continue;
        if ((result & 0x80) != 0)
            return true;
        uint8_t attacker;
        if (replies[i].from != s) {
            if (after.FindLegalBlackAttackerKingFirst(FileOf(s), RankOf(s), &attacker))
                return true;
            continue;
        }
        const uint8_t t = replies[i].to;
        const int tf = FileOf(t), tr = RankOf(t);
        const int checker = after.m_chWhiteKingChecker;
        if (checker < 0 || checker == t) {
            uint8_t list[40];
            const int a = after.CollectLegalWhiteAttackers(tf, tr, list);
            const int k = predicates::IsWhiteKingNextTo(after, tf, tr) ? 1 : 0;
            if (a > 0 || k == 1) {
                if (after.CollectLegalBlackAttackers(tf, tr, list) > 0
                    || (predicates::IsBlackKingNextTo(after, tf, tr) && a + k <= 1))
                    return true;
            }
        } else if (predicates::IsWhiteKingNextTo(after, tf, tr)) {
            TChessboard lifted = after;
            lifted.m_board[lifted.WhiteKingSquare()] = EMPTY;
            if (!lifted.IsSquareAttackedByBlack(tf, tr))
                return true;
        }
    }
    return false;
}

bool IsTrackedBlockingPiece(const TChessboard& p, uint8_t s)
{
    if ((p.m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) == 0 || p.m_pSearchContext == nullptr)
        return false;
    const TSearchState& state = StateOf(p);
    const int tracked = std::min<int>(state.m_byTrackedPieceCount, 8);
    for (int i = 0; i < tracked; ++i)
        if (p.m_byMovedBlackPieces[i] == s && state.m_byTrackedPieceRootSquares[i] == s)
            return true;
    return false;
}
