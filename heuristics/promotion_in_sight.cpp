#include "heuristics/promotion_in_sight.h"

#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/board_lines.h"
#include "search/search_support.h"

namespace {

// With the piece on `square` off the board for the test.
template <typename Test>
bool WithSquareEmptied(TChessboard& p, uint8_t square, Test&& test)
{
    const uint8_t code = p.m_board[square];
    const uint8_t valid = p.m_bPieceSquaresValid;
    p.m_board[square] = EMPTY;
    p.m_bPieceSquaresValid = 0;
    const bool answer = test();
    p.m_board[square] = code;
    p.m_bPieceSquaresValid = valid;
    return answer;
}

// Black cannot take a piece promoted on (tf, 7) by the pawn from `pawn`.
bool IsPromotionSquareSafe(TChessboard& p, uint8_t pawn, int tf)
{
    return WithSquareEmptied(p, pawn, [&] {
        const bool kingTakes =
            board_lines::KingDistance(tf, 7, p.m_byBlackKingFile, p.m_byBlackKingRank) == 1
            && !p.IsSquareAttackedByWhite(tf, 7);
        uint8_t attacker;
        return !kingTakes && !p.FindLegalBlackAttacker(tf, 7, &attacker);
    });
}

// A capture-promotion on (tf, 7) that Black could retake: a second White pawn beside covers the square, and with
// it lifted Black has fewer than two attackers there.
bool IsRetakeAnswered(TChessboard& p, int f, int tf)
{
    const int otherFile = 2 * tf - f;
    if (otherFile < 0 || otherFile > 7 || !p.CanWhitePawnCaptureOn(tf, 7))
        return false;
    const uint8_t other = Square(otherFile, 6);
    if (p.m_board[other] != WP)
        return false;
    return WithSquareEmptied(p, other, [&] {
        uint8_t attackers[40];
        return p.CollectLegalBlackAttackersWithKingXRay(tf, 7, attackers) < 2;
    });
}

bool SeventhRankScan(TChessboard& p)
{
    const int8_t checker = p.m_chWhiteKingChecker;
    for (uint8_t pawn = 48; pawn < 56; ++pawn) {
        if (p.m_board[pawn] != WP)
            continue;
        const int f = FileOf(pawn);
        int targets[3];
        int n = 0;
        if (checker >= 0) {
            if (checker != static_cast<int8_t>(DOUBLE_CHECK) && RankOf(static_cast<uint8_t>(checker)) == 7
                && std::abs(FileOf(static_cast<uint8_t>(checker)) - f) == 1)
                targets[n++] = FileOf(static_cast<uint8_t>(checker));
        } else {
            if (p.m_board[pawn + 8] == EMPTY)
                targets[n++] = f;
            if (f > 0 && (p.m_board[pawn + 7] & BLACK))
                targets[n++] = f - 1;
            if (f < 7 && (p.m_board[pawn + 9] & BLACK))
                targets[n++] = f + 1;
        }
        for (int i = 0; i < n; ++i) {
            const int tf = targets[i];
            if (!p.PassesWhitePinRule(f, 6, tf, 7))
                continue;
            if (IsPromotionSquareSafe(p, pawn, tf) || (tf != f && IsRetakeAnswered(p, f, tf)))
                return true;
        }
    }
    return false;
}

bool SixthRankScan(TChessboard& p)
{
    if (p.m_wPliesLeft <= 1)
        return false;
    for (uint8_t pawn = 40; pawn < 48; ++pawn) {
        if (p.m_board[pawn] != WP)
            continue;
        const int f = FileOf(pawn);
        if (p.m_byBlackKingRank == 7 && std::abs(p.m_byBlackKingFile - f) == 1) {
            if (p.m_board[pawn + 8] == EMPTY && p.m_board[pawn + 16] == EMPTY && p.PassesWhitePinRule(f, 5, f, 6)
                && WithSquareEmptied(p, pawn, [&] {
                       uint8_t attacker;
                       return p.IsSquareAttackedByWhite(f, 6) && p.IsSquareAttackedByWhite(f, 7)
                              && !p.FindBlackAttackerPinMarked(f, 6, &attacker)
                              && !p.FindBlackAttackerPinMarked(f, 7, &attacker);
                   }))
                return true;
            continue;
        }
        int routes[3];
        int n = 0;
        if (f > 0 && (p.m_board[pawn + 7] & BLACK) && p.m_board[pawn + 15] == EMPTY)
            routes[n++] = f - 1;
        if (f < 7 && (p.m_board[pawn + 9] & BLACK) && p.m_board[pawn + 17] == EMPTY)
            routes[n++] = f + 1;
        if (p.m_board[pawn + 8] == EMPTY && p.m_board[pawn + 16] == EMPTY)
            routes[n++] = f;
        for (int i = 0; i < n; ++i) {
            const int sf = routes[i];
            if (p.IsSquareAttackedByBlack(sf, 6))
                continue;
            TChessboard& child = CopyToChildSlot(p);
            TMove move = MakeMove(pawn, Square(sf, 6), 0);
            if (child.MakeWhiteMove(&move) == 0)
                continue;
            if (!child.IsSquareAttackedByBlack(sf, 7) && !CanOtherBlackPieceReachSquare(child, sf, 7)
                && !BlackHasLegalMove(child))
                return true;
        }
    }
    return false;
}

} // namespace

bool IsPromotionInSight(TChessboard& position)
{
    TChessboard& p = position;
    if (p.m_pSearchContext == nullptr)
        return false;
    if (!p.IsWhiteToMove()) {
        if (p.m_byPieceCount[PC_WHITE_PAWNS] == 0)
            return false;
        TMove moves[predicates::MOVE_BUFFER];
        const int count = predicates::GenerateBlackTrialMoves(p, moves);
        bool played = false;
        for (int i = 0; i < count; ++i) {
            TChessboard& child = CopyToChildSlot(p);
            TMove reply = moves[i];
            const uint8_t made = child.MakeBlackMove(&reply, false);
            if (made == 0)
                continue;
            if (made != 1 || !CanWhiteForcePromotion(child))
                return false;
            played = true;
        }
        return played;
    }
    if (SeventhRankScan(p))
        return true;
    if (p.m_chWhiteKingChecker >= 0)
        return HasPromotableWhitePawn(p);
    return SixthRankScan(p);
}
