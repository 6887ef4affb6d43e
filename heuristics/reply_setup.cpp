// Black-reply ordering: the values computed once per call and once per pass, before any reply is made.
#include "core/predicates/position_predicates.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/reply_ordering.h"

void SetUpReplyCallValues(TReplyScoring& s)
{
    TChessboard& b = *s.m_pPosition;
    TReplyCallValues& call = s.m_call;
    TSearchState& state = b.m_pSearchContext->m_state;

    // Key figure: its square is noted in the context when the context has a key square.
    if (b.m_dwSpecialHeuristics & SH_KEYWHITEFIGURE) {
        call.m_byKeyFigureSquare = FindKeyWhiteFigure(b).m_bySquare;
        if (static_cast<int8_t>(state.m_byKeySquare) >= 0)
            state.m_byKeyFigureSquare = call.m_byKeyFigureSquare;
    }

    call.m_byQuickerRefutationNesting = state.m_byQuickerRefutationNesting;
    // Not yet complete: no search sets the context's second nesting flag yet; it reads as clear.
    const bool nested = call.m_byQuickerRefutationNesting != 0;
    call.m_bLightScoring = b.m_wPliesLeft <= 7 || nested;
    call.m_bShortHorizon = b.m_wPliesLeft <= 13 || nested;
    call.m_byWhiteOfficers = static_cast<uint8_t>(WhiteOfficers(b));
    call.m_byBlackOfficers = static_cast<uint8_t>(BlackOfficers(b));
}

void SetUpReplyPassValues(TReplyScoring& s)
{
    TChessboard& b = *s.m_pPosition;
    TReplyPassValues& pass = s.m_pass;
    const bool second = pass.m_bSecondPass;
    pass = TReplyPassValues{};
    pass.m_bSecondPass = second;

    if (!s.m_call.m_bLightScoring) {
        const uint8_t king = b.BlackKingSquare();
        b.m_board[king] = EMPTY;
        pass.m_byBlackKingFlights = CountBlackKingFlightSquares(b);
        b.m_board[king] = BK;
    }
}
