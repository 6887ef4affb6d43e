// Pawns close to promotion: which Black piece can take or cover a White 7th-rank pawn's way, which single guard
// holds a White promotion square, blocked and defended Black pawns, a White move that keeps the guard of a Black
// promotion square, and a Black pawn the White king cannot catch.
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

bool CanBlackPieceTakeWhitePawnOnSeventh(const TChessboard& position, uint8_t square)
{
    const TChessboard& p = position;
    const uint8_t code = p.m_board[square];
    const int af = FileOf(square), ar = RankOf(square);
    for (uint8_t pawn = 48; pawn < 56; ++pawn) {
        if (p.m_board[pawn] != WP)
            continue;
        const int pf = FileOf(pawn), pr = RankOf(pawn);
        switch (code) {
        case BK:
            if (KingDistance(af, ar, pf, pr) == 1 && !p.IsAttackedByWhiteWithSquareEmptied(pf, pr, square))
                return true;
            break;
        case BB:
        case BR:
        case BQ: {
            const bool diagonal = std::abs(af - pf) == std::abs(ar - pr);
            const bool straight = af == pf || ar == pr;
            const bool line = code == BB ? diagonal : code == BR ? straight : diagonal || straight;
            if (line && IsPathEmpty(p.m_board, af, ar, pf, pr) && IsBlackMovePinFree(p, square, pawn))
                return true;
            break;
        }
        case BN:
            if (std::abs(af - pf) * std::abs(ar - pr) == 2 && !IsPinnedImmobileToBlackKing(p, af, ar))
                return true;
            break;
        default:
            return false;
        }
    }
    return false;
}

bool CanBlackPieceCoverPromotionSquare(TChessboard& position, uint8_t square)
{
    TChessboard& p = position;
    if (!(p.m_board[square] & BLACK) || p.m_board[square] == BP)
        return false;
    for (uint8_t pawn = 48; pawn < 56; ++pawn) {
        const uint8_t q = static_cast<uint8_t>(pawn + 8);
        if (p.m_board[pawn] != WP || p.m_board[q] != EMPTY)
            continue;
        TemporaryPieceRemoval lifted(p, pawn);
        const int qf = FileOf(q);
        if (p.IsSquareAttackedByBlackIgnoringKing(qf, 7))
            continue;
        const bool kingAway = !IsBlackKingNextTo(p, qf, 7) || p.IsAttackedByWhiteWithSquareEmptied(qf, 7, p.BlackKingSquare());
        if (kingAway && CanBlackPieceReachSquare(p, square, q))
            return true;
    }
    return false;
}

uint8_t FindGuardOfWhitePromotionSquare(const TChessboard& position)
{
    const TChessboard& p = position;
    uint8_t found = 255;
    for (uint8_t pawn = 48; pawn < 56; ++pawn) {
        const uint8_t q = static_cast<uint8_t>(pawn + 8);
        if (p.m_board[pawn] != WP || p.m_board[q] != EMPTY || !IsWhiteMovePinFree(p, pawn, q))
            continue;
        const int qf = FileOf(q);
        uint8_t entries[40];
        const uint8_t n = p.CollectLegalBlackAttackersXRay(qf, 7, entries);
        if (n == 0)
            return 0;
        if (n > 1)
            continue;
        const uint8_t g = entries[0] & 0x3F;
        const int gf = FileOf(g), gr = RankOf(g);
        if ((IsBlackKingNextTo(p, qf, 7) && !p.IsSquareAttackedByWhite(qf, 7)) ||
            p.IsSquareAttackedByBlackIgnoringKing(gf, gr))
            continue;
        if (!IsBlackKingNextTo(p, gf, gr) || p.IsSquareAttackedByWhite(gf, gr))
            found = g;
    }
    return found;
}

void ListBlockedBlackPawns(TChessboard& position, TSquareList& list)
{
    TChessboard& p = position;
    list.Clear();
    for (uint8_t s = 16; s < 64; ++s) {
        if (p.m_board[s] != BP)
            continue;
        uint8_t white = 255;
        if (p.m_board[s - 8] == WP)
            white = static_cast<uint8_t>(s - 8);
        else if (p.m_board[s - 8] == EMPTY && p.m_board[s - 16] == WP)
            white = static_cast<uint8_t>(s - 16);
        if (white == 255 || p.IsSquareAttackedByBlack(FileOf(s), RankOf(s)))
            continue;
        if (IsWhitePawnPassedWithoutPiece(p, white, s))
            list.AddUnique(s);
    }
}

bool DoesWhiteMoveKeepPromotionGuard(TChessboard& position, uint8_t from, uint8_t to)
{
    TChessboard& p = position;
    for (uint8_t pawn = 8; pawn < 16; ++pawn) {
        const uint8_t q = static_cast<uint8_t>(pawn - 8);
        if (p.m_board[pawn] != BP || pawn == to || p.m_board[q] != EMPTY)
            continue;
        uint8_t entries[40];
        const int qf = FileOf(q);
        if (p.CollectLegalWhiteAttackersWithKing(qf, 0, entries) != 1 || (entries[0] & 0x3F) != from)
            continue;
        bool kept;
        {
            TemporaryMove move(p, from, to, 0);
            kept = p.CollectLegalWhiteAttackersWithKing(qf, 0, entries) != 0 ||
                   p.IsSquareAttackedByWhite(p.m_byBlackKingFile, p.m_byBlackKingRank);
        }
        if (!kept)
            return false;
    }
    return true;
}

bool HasMobileDefendedBlackPawn(const TChessboard& position)
{
    const TChessboard& p = position;
    for (uint8_t s = 8; s < 64; ++s) {
        if (p.m_board[s] != BP)
            continue;
        const int f = FileOf(s), r = RankOf(s);
        uint8_t entries[40];
        const uint8_t n = p.CollectLegalBlackAttackers(f, r, entries);
        bool officer = false;
        for (int i = 0; i < n && !officer; ++i)
            officer = p.m_board[entries[i] & 0x3F] != BP;
        if (!officer)
            continue;
        const uint8_t below = p.m_board[s - 8];
        if (below == EMPTY || below == BK || (f > 0 && (p.m_board[s - 9] & WHITE)) ||
            (f < 7 && (p.m_board[s - 7] & WHITE)))
            return true;
    }
    return false;
}

uint8_t FindUnstoppableBlackPawn(const TChessboard& position)
{
    const TChessboard& p = position;
    uint8_t found = 255;
    for (uint8_t s = 8; s < 32; ++s) {
        if (p.m_board[s] != BP)
            continue;
        const int f = FileOf(s), r = RankOf(s);
        const uint8_t below = p.m_board[s - 8];
        if (below == WQ)
            return 255;
        if (below & WHITE)
            continue;
        if (found != 255 && r > RankOf(found))
            break;
        if (HasWhitePawnInRectangle(p, std::max(f - 1, 0), 0, std::min(f + 1, 7), r - 1)) {
            if ((f > 0 && p.m_board[s - 9] == WP) || (f < 7 && p.m_board[s - 7] == WP))
                return 255;
            continue;
        }
        if (KingDistance(p.m_byWhiteKingFile, p.m_byWhiteKingRank, f, r) > r + 1) {
            if (p.IsSquareAttackedByBlack(f, r - 1))
                return 255;
            if (found == 255)
                found = s;
        }
    }
    return found;
}
