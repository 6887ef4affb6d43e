// Endgame verdicts after a Black move: can White still mate? Then the precalculated-data flag and the
// single-queen switch.
#include "core/chessboard.h"
#include "core/search_context.h"
#include "core/special_heuristics.h"

uint8_t TChessboard::LonePawnVerdictAfterBlackKingMove() const
{
    if (!(m_shSetupFlags & SETUP_BLACK_BARE_KING) || m_byPieceCount[PC_WHITE_PAWNS] != 1 ||
        m_byPieceCount[PC_WHITE_KNIGHTS] + m_byPieceCount[PC_WHITE_ROOKS] + m_byPieceCount[PC_WHITE_QUEENS] != 0)
        return 0;
    // Not yet complete: the drawn king-and-pawn and wrong-bishop ending tests come later; until then no
    // verdict is given and the search plays the ending out.
    return 0;
}

uint8_t TChessboard::ApplyEndgameVerdictsAfterBlackMove(uint8_t captured, bool minorPieceVerdict, bool verdicts)
{
    (void)minorPieceVerdict;
    const bool blackPromoted = m_lastMove.PromotionKind() != 0;
    bool whitePromotedMinor = false;
    if (m_pParent != nullptr) {
        uint8_t kind = m_pParent->m_lastMove.PromotionKind();
        whitePromotedMinor = kind == KIND_BISHOP || kind == KIND_KNIGHT;
    }
    const bool gate = (m_wStateFlags & (SF_MINOR_ENDING | SF_WRONG_BISHOP)) || captured != EMPTY || whitePromotedMinor;
    if (verdicts && (gate || blackPromoted)) {
        // Not yet complete: the minor-piece and wrong-bishop verdicts come later; until then no verdict is
        // given. No precalculated endgame data are available yet, so the probe finds no register and clears
        // the flag, as it does without data.
        m_shSetupFlags &= ~SETUP_PRECALCULATED_DATA;
    }
    // Not yet complete: the single-queen switch (which may turn SH_SINGLEQUEENMATE on) comes with the
    // heuristics; until then it never applies.
    return 1;
}
