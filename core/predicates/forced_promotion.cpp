// Whether White can force a safe promotion within two plies: a 7th-rank pawn promoting where Black cannot take
// the new piece, or a 6th-rank pawn stepping to the 7th rank so that the promotion can no longer be stopped. The
// single-queen pattern asks the same with its own last condition on the 6th-rank step.
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

namespace {

// What must hold after a 6th-rank pawn's step besides the safe promotion square.
enum class TStepRule : uint8_t {
    NoBlackCheck, // Black has no checking move
    Anything,     // nothing more
    NoBlackMove,  // Black has no legal move at all (the single-queen pattern)
};

template <TStepRule Rule>
bool HasUnstoppableSixthRankStep(TChessboard& p)
{
    const int bkf = p.m_byBlackKingFile, bkr = p.m_byBlackKingRank;
    for (uint8_t from = 40; from < 48; ++from) {
        if (p.m_board[from] != WP)
            continue;
        const int f = FileOf(from);
        if (bkr == 7 && std::abs(bkf - f) == 1) {
            bool holds;
            {
                TemporaryPieceRemoval pawn(p, from);
                uint8_t entry;
                holds = p.IsSquareAttackedByWhite(f, 6) && p.IsSquareAttackedByWhite(f, 7) &&
                        !p.FindBlackAttackerPinMarked(f, 6, &entry) && !p.FindBlackAttackerPinMarked(f, 7, &entry);
            }
            if (holds && p.PassesWhitePinRule(f, 5, f, 6))
                return true;
            continue;
        }
        uint8_t steps[3];
        int n = 0;
        if (f > 0 && (p.m_board[from + 7] & BLACK) && p.m_board[from + 15] == EMPTY)
            steps[n++] = static_cast<uint8_t>(from + 7);
        if (f < 7 && (p.m_board[from + 9] & BLACK) && p.m_board[from + 17] == EMPTY)
            steps[n++] = static_cast<uint8_t>(from + 9);
        if (p.m_board[from + 8] == EMPTY && p.m_board[from + 16] == EMPTY)
            steps[n++] = static_cast<uint8_t>(from + 8);
        TTrialSlot slot(p);
        for (int i = 0; i < n; ++i) {
            const uint8_t to = steps[i];
            if (p.IsSquareAttackedByBlack(FileOf(to), 6) || slot.MakeWhite(MakeMove(from, to)) == 0)
                continue;
            TChessboard& c = slot.Child();
            if (c.IsSquareAttackedByBlack(FileOf(to), 7) || CanOtherBlackPieceReachSquare(c, FileOf(to), 7))
                continue;
            if constexpr (Rule == TStepRule::NoBlackCheck) {
                if (HasBlackCheckingMove(c))
                    continue;
            } else if constexpr (Rule == TStepRule::NoBlackMove) {
                if (BlackHasLegalMove(c))
                    continue;
            }
            return true;
        }
    }
    return false;
}

template <TStepRule Rule>
bool CanWhitePromoteToMove(TChessboard& p)
{
    if (HasSafeImmediatePromotion(p))
        return true;
    if (p.m_chWhiteKingChecker >= 0)
        return HasPromotableWhitePawn(p);
    return p.m_wPliesLeft > 1 && HasUnstoppableSixthRankStep<Rule>(p);
}

// Either side to move: with Black to move, the answer after every legal Black reply (false without one).
template <TStepRule Rule>
bool CanWhiteForcePromotionImpl(TChessboard& position)
{
    if (position.IsWhiteToMove())
        return CanWhitePromoteToMove<Rule>(position);
    if (position.m_byPieceCount[PC_WHITE_PAWNS] == 0)
        return false;
    TMove replies[MOVE_BUFFER];
    const int count = GenerateBlackTrialMoves(position, replies);
    TTrialSlot slot(position);
    bool played = false;
    for (int i = 0; i < count; ++i) {
        const uint8_t made = slot.MakeBlack(replies[i]);
        if (made == 0)
            continue;
        if ((made & 0x80) || !CanWhitePromoteToMove<Rule>(slot.Child()))
            return false;
        played = true;
    }
    return played;
}

} // namespace

bool CanWhiteForcePromotion(TChessboard& position)
{
    return CanWhiteForcePromotionImpl<TStepRule::NoBlackCheck>(position);
}

bool CanWhiteForcePromotionIgnoringChecks(TChessboard& position)
{
    return CanWhiteForcePromotionImpl<TStepRule::Anything>(position);
}

bool CanWhitePromoteAndLeaveBlackNoMove(TChessboard& position)
{
    return CanWhitePromoteToMove<TStepRule::NoBlackMove>(position);
}
