// The pre-analysis of a displayed White-to-move position with the precalculated endgame data: every White move
// and every Black reply is settled by the data (exact mate length) or by material tests that prove White can no
// longer mate; when every move is settled, the key moves and the longer mates are known without any search.
#pragma once

#include <cstdint>
#include <string>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

struct TPreAnalysis {
    bool m_bSettled = false;
    TMoveList m_keys;           // moves that mate within the plies left, shortest first
    std::wstring m_wsResultText;
    std::wstring m_wsLongerMates; // filled only while no key move was found
};

// position: White to move with plies left; stipulation: the largest odd number not above the problem's
// stipulation in plies (for the move numbers of the texts). The position and its mask come back unchanged.
TPreAnalysis PreAnalyseWhiteMoves(TChessboard& position, uint16_t plies, uint16_t stipulation);

// Material tests of the position after a White move w and a Black reply r (White to move): 0 w fails (White
// cannot mate any more), 1 give up (the tests cannot tell). whiteCaptured / blackCaptured: w / r captured.
uint8_t PreAnalysisMaterialTest(TChessboard& position, bool whiteCaptured, bool blackCaptured);
