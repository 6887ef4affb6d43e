// SH_DONTLETFIGUREUNBLOCK's figure list: storing and activating it (each figure traced back to its square in the
// search's root position) and two small tests on it.
#include <cstring>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/special_heuristics.h"

using namespace predicates;

namespace {

// Where the piece now on `square` stood at the top of the chain: the newest moves are read first.
uint8_t TraceFigureOrigin(const TChessboard& position, uint8_t square)
{
    uint8_t origin = square;
    for (const TChessboard* p = &position; p->m_pParent != nullptr; p = p->m_pParent)
        if (p->m_lastMove.to == origin)
            origin = p->m_lastMove.from;
    return origin;
}

void CountFigure(uint8_t code, int& pawns, uint8_t& minors)
{
    if (code == BP)
        ++pawns;
    else if (code == BB || code == BN)
        ++minors;
}

} // namespace

uint8_t ActivateDontLetFigureUnblock(TChessboard& position, const TSquareList* additional)
{
    TChessboard& p = position;
    if (p.m_pSearchContext == nullptr)
        return 0;
    TSearchState& state = p.m_pSearchContext->m_state;
    p.m_dwSpecialHeuristics |= SH_DONTLETFIGUREUNBLOCK;
    std::memset(p.m_byMovedBlackPieces, 0xFF, sizeof p.m_byMovedBlackPieces);
    uint8_t& count = state.m_byTrackedPieceCount;
    if (count > 8)
        count = 8;
    for (int i = 0; i < count; ++i)
        p.m_byMovedBlackPieces[i] = state.m_byTrackedPieceSquaresAux[i];
    int pawns = 0;
    uint8_t minors = 0;
    for (int i = 0; i < count; ++i)
        if (state.m_byTrackedPieceSquaresAux[i] < 64)
            CountFigure(p.m_board[state.m_byTrackedPieceSquaresAux[i]], pawns, minors);
    const bool atRoot = p.m_wPliesLeft == p.m_wPliesAtRoot;
    for (int i = 0; additional != nullptr && i < additional->m_byCount && count < 8; ++i) {
        const uint8_t s = additional->m_bySquares[i];
        bool listed = false;
        for (uint8_t entry : p.m_byMovedBlackPieces)
            listed |= entry == s;
        if (listed)
            continue;
        state.m_byTrackedPieceSquaresAux[count] = s;
        p.m_byMovedBlackPieces[count] = s;
        state.m_byTrackedPieceRootSquares[count] = atRoot ? s : TraceFigureOrigin(p, s);
        ++count;
        if (s < 64)
            CountFigure(p.m_board[s], pawns, minors);
    }
    state.bUnblockFigureFromRoot = atRoot ? 1 : 0;
    state.m_wFigureListChangePly = p.m_wPliesLeft;
    if (atRoot) {
        state.bUnblockFigureHasPawn = pawns != 0 ? 1 : 0;
    } else {
        for (int i = 0; i < count; ++i)
            if (p.m_byMovedBlackPieces[i] < 64)
                state.m_byTrackedPieceRootSquares[i] = TraceFigureOrigin(p, p.m_byMovedBlackPieces[i]);
    }
    p.m_dwHeurParams = p.ComputeHeurParams();
    return minors;
}

uint8_t SetDontLetFigureUnblockSquares(TChessboard& position, uint8_t count, const uint8_t* squares)
{
    if (position.m_bySolveKind >= 2 || position.m_pSearchContext == nullptr)
        return 0;
    TSearchState& state = position.m_pSearchContext->m_state;
    position.m_dwSpecialHeuristics |= SH_DONTLETFIGUREUNBLOCK;
    state.m_byTrackedPieceCount = count < 8 ? count : 8;
    for (int i = 0; i < state.m_byTrackedPieceCount; ++i)
        state.m_byTrackedPieceSquaresAux[i] = squares[i];
    return ActivateDontLetFigureUnblock(position, nullptr);
}

uint8_t FindUnblockFigureIndex(const TChessboard& position, uint8_t square)
{
    for (uint8_t i = 0; i < 8; ++i)
        if (position.m_byMovedBlackPieces[i] == square)
            return i;
    return 255;
}

bool IsOnlyFreeBlackOfficerRookNextToKing(const TChessboard& position)
{
    const TChessboard& p = position;
    const uint8_t* n = p.m_byPieceCount;
    const int figures = p.m_pSearchContext != nullptr ? p.m_pSearchContext->m_state.m_byTrackedPieceCount : 0;
    if (n[PC_BLACK_QUEENS] + n[PC_BLACK_ROOKS] + n[PC_BLACK_BISHOPS] + n[PC_BLACK_KNIGHTS] != figures + 1)
        return false;
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = p.m_board[s];
        if (!(code & BLACK) || code == BK || code == BP || FindUnblockFigureIndex(p, s) != 255)
            continue;
        if (code != BR || KingDistance(FileOf(s), RankOf(s), p.m_byBlackKingFile, p.m_byBlackKingRank) > 1)
            return false;
    }
    return true;
}
