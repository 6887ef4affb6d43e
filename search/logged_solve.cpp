#include "search/logged_solve.h"

#include <cstdio>

#include "search/node_search.h"

void LogMove(const TChessboard&, const TMove&, bool) {}

void LogResult(const TChessboard&, uint8_t) {}

int8_t SearchRepliesLogged(TChessboard& position) { return static_cast<int8_t>(SearchReplies(position)); }

void CloseMovesLog(TSearchState& state)
{
    if (state.m_pMovesLog != nullptr && !state.m_bMovesLogShared)
        std::fclose(state.m_pMovesLog);
    state.m_pMovesLog = nullptr;
}
