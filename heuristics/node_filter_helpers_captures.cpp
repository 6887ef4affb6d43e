// White's captures as the node filter weighs them.
#include "heuristics/node_filter_helpers.h"

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "search/search_support.h"

namespace {

bool IsBlackOfficer(uint8_t code)
{
    const uint8_t kind = code & KIND_MASK;
    return (code & BLACK) != 0 && (kind == KIND_BISHOP || kind == KIND_ROOK || kind == KIND_QUEEN || kind == KIND_KNIGHT);
}

// After White's move to t: Black cannot take the piece there (its king only when White does not protect t).
bool IsSafeAfterMove(const TChessboard& after, uint8_t t)
{
    const int f = FileOf(t), r = RankOf(t);
    if (predicates::IsBlackKingNextTo(after, f, r) && !after.IsSquareAttackedByWhite(f, r))
        return false;
    uint8_t attacker;
    return !after.FindLegalBlackAttacker(f, r, &attacker);
}

} // namespace

bool HasSafeForcingCapture(TChessboard& p)
{
    TMove moves[predicates::MOVE_BUFFER];
    const int count = predicates::GenerateWhiteTrialMoves(p, moves);
    for (int i = 0; i < count; ++i) {
        const uint8_t t = moves[i].to;
        if (moves[i].from == t || !IsBlackOfficer(p.m_board[t]))
            continue;
        TChessboard& after = CopyToChildSlot(p);
        TMove made = moves[i];
        if (after.MakeWhiteMove(&made) == 0)
            continue;
        const int checker = after.m_chBlackKingChecker;
        if (checker < 0 || checker == t) {
            if (!IsSafeAfterMove(after, t))
                continue;
        } else if (predicates::IsBlackKingNextTo(after, FileOf(t), RankOf(t))) {
            TChessboard lifted = after;
            lifted.m_board[lifted.BlackKingSquare()] = EMPTY;
            if (!lifted.IsSquareAttackedByWhiteScan(FileOf(t), RankOf(t)))
                continue;
        }
        if (checker >= 0 || HasWhiteMateInOneAfterPass(after))
            return true;
    }
    return false;
}

bool CanCaptureBlackPieceOnAllowedSquare(TChessboard& p)
{
    const uint8_t mode = p.m_byRestrictionMode & 3;
    for (uint8_t s = 0; s < 64; ++s) {
        const int parity = (FileOf(s) + RankOf(s)) & 1;
        if ((mode == 1 && parity == 0) || (mode == 2 && parity == 1))
            continue;
        const uint8_t code = p.m_board[s];
        if ((code & BLACK) != 0 && code != BK && CanWhiteCaptureOnSquare(p, FileOf(s), RankOf(s)))
            return true;
    }
    return false;
}

bool HasOtherWhiteAttacker(const TChessboard& p, uint8_t square, uint8_t other)
{
    uint8_t attackers[40];
    const int n = p.CollectWhiteAttackersWithKingPinMarkedXRay(FileOf(square), RankOf(square), attackers);
    if (n == 0)
        return false;
    return n >= 2 || (attackers[0] & 0x3F) != other;
}

uint8_t RateCapturableSquares(TChessboard& p, const TSquareList& squares)
{
    uint8_t rating = 0;
    for (int i = 0; i < squares.m_byCount; ++i) {
        const uint8_t s = squares.m_bySquares[i];
        if (!CanWhiteCaptureOnSquare(p, FileOf(s), RankOf(s)))
            continue;
        if (FileOf(s) % 7 == 0 || RankOf(s) % 7 == 0)
            return 2;
        rating = 1;
    }
    return rating;
}
