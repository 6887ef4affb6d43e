// Black mobility: a Black bishop, rook, queen or knight with a legal move, and the Black pieces with a safe move
// (a move after which White has no mate in one and cannot win the moved piece at once, or after which White can
// no longer mate). The piece count stops at two; the officer count runs through. With White to move White
// passes first.
#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/search_hooks.h"
#include "core/rules/special_heuristics.h"

using namespace predicates;

namespace {

// Under SH_DONTLETFIGUREUNBLOCK a listed figure counts only when its root square is among the context's further
// figure squares; a piece that is not a listed figure is considered as usual.
bool IsFigureConsidered(const TChessboard& p, uint8_t square)
{
    if ((p.m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) == 0 || p.m_pSearchContext == nullptr)
        return true;
    const TSearchState& state = p.m_pSearchContext->m_state;
    bool listed = false;
    for (int i = 0; i < 8; ++i)
        listed = listed || p.m_byMovedBlackPieces[i] == square;
    if (!listed)
        return true;
    const int count = state.m_byTrackedPieceCount > 8 ? 8 : state.m_byTrackedPieceCount;
    const int extra = state.m_byTrackedPieceCount2 > 8 ? 8 : state.m_byTrackedPieceCount2;
    for (int j = 0; j < count; ++j) {
        if (p.m_byMovedBlackPieces[j] != square)
            continue;
        for (int k = 0; k < extra; ++k)
            if (state.m_byTrackedPieceSquaresAux[k] == state.m_byTrackedPieceRootSquares[j])
                return true;
    }
    return false;
}

// After a White pass made in check, the Black piece giving that check (it could take the king); else -1.
int CheckerAfterWhitePassInCheck(const TChessboard& p)
{
    const bool passInCheck = p.m_lastMove.from == p.m_lastMove.to && p.m_pParent != nullptr
                             && p.m_pParent->m_chWhiteKingChecker >= 0;
    return passInCheck ? p.m_pParent->m_chWhiteKingChecker : -1;
}

template <bool OfficersOnly>
uint8_t CountBlackPiecesWithSafeMoveImpl(TChessboard& position)
{
    constexpr int LIMIT = OfficersOnly ? 64 : 2;
    if (SearchHooks.m_pfnHasWhiteMateInOne == nullptr)
        return 2; // no mate test available: every piece counts as able to move safely
    if (position.IsWhiteToMove()) {
        TTrialSlot slot(position);
        TChessboard& pass = slot.Copy();
        if (!pass.MakeNullMoveAtWhiteKing())
            return 2;
        return CountBlackPiecesWithSafeMoveImpl<OfficersOnly>(pass);
    }
    // After a White pass made in check, the Black piece giving that check could take the king: it is mobile.
    const int checker = CheckerAfterWhitePassInCheck(position);
    uint8_t count = 0;
    TTrialSlot slot(position);
    TMove moves[32];
    for (int sq = 0; sq < 64 && count < LIMIT; ++sq) {
        const uint8_t code = position.m_board[sq];
        if ((code & BLACK) == 0 || code == BP || (OfficersOnly && code == BK))
            continue;
        if (sq == checker) {
            ++count;
            continue;
        }
        if (OfficersOnly && !IsFigureConsidered(position, static_cast<uint8_t>(sq)))
            continue;
        const uint8_t n = position.GenerateBlackPieceMoves(static_cast<uint8_t>(sq), moves);
        for (int i = 0; i < n; ++i) {
            const uint8_t result = slot.MakeBlack(moves[i], false);
            if (result == 0)
                continue;
            TChessboard& child = slot.Child();
            if ((result & 0x80) != 0
                || (!SearchHooks.m_pfnHasWhiteMateInOne(child) && !CanLastMovedPieceBeCaptured(child))) {
                ++count;
                break;
            }
        }
    }
    return count;
}

bool HasMobileOfficer(const TChessboard& p)
{
    const int checker = CheckerAfterWhitePassInCheck(p);
    TMove moves[32];
    for (int sq = 0; sq < 64; ++sq) {
        const uint8_t code = p.m_board[sq];
        if (code != BB && code != BR && code != BQ && code != BN)
            continue;
        if (sq == checker)
            return true;
        const uint8_t n = p.GenerateBlackPieceMoves(static_cast<uint8_t>(sq), moves);
        if (FilterLegalBlackMoves(p, moves, n) != 0)
            return true;
    }
    return false;
}

} // namespace

bool HasMobileBlackMinorOrMajorPiece(TChessboard& position)
{
    if (!position.IsWhiteToMove())
        return HasMobileOfficer(position);
    TTrialSlot slot(position);
    TChessboard& pass = slot.Copy();
    if (!pass.MakeNullMoveAtWhiteKing())
        return HasMobileOfficer(position);
    return HasMobileOfficer(pass);
}

uint8_t CountBlackPiecesWithSafeMove(TChessboard& position) { return CountBlackPiecesWithSafeMoveImpl<false>(position); }
uint8_t CountBlackOfficersWithSafeMove(TChessboard& position) { return CountBlackPiecesWithSafeMoveImpl<true>(position); }
