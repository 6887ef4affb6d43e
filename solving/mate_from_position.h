// The analysis of a displayed White-to-move position: the solving thread that looks for White's shortest mates
// within the plies left (the pre-analysis with precalculated data, then the search depth by depth), shows them,
// plays the first key move and stores the verdict. Plus the small tests it shares with the depth walk (is the
// position safe to keep in the registers, the precalculated-data flag for a depth), the set of depths, the
// count of running analyses that Black's defence thread waits for, and the last result of every analysis of a
// displayed position (read by the command line and the tests).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

class TChessProblem;

// Thread routine: analyses the displayed position of the current problem (White to move, plies left odd).
void AnalysePositionThreadProc();

// Analyses of White-to-move positions running now (Black's defence thread waits until it is 0).
std::atomic<int64_t>& RunningPositionAnalyses();

// The position may be stored in (or answered from) the registers: it has no parent, or no en-passant capture is
// open to the side to move and every king and rook on its home squares stood there in the first position of the
// line and was never moved onto again along it (the registers store positions as if castling were possible).
bool IsRegisterSafe(const TChessboard& position);

// Sets or clears the precalculated-data flag (SETUP_PRECALCULATED_DATA of m_shSetupFlags) of the position for
// the plies left.
void MarkPrecalculatedCoverage(TChessboard& position, uint16_t plies);

// The depths searched for a position with plies left (odd): the plies, 1, the register's shortest known mate B
// (when 0 < B < plies), the short chain 3, 5, 7, 9, 11 and 13 unless excluded (see the thread routine).
std::set<uint16_t> BuildAnalysisDepthSet(uint16_t plies, int16_t registerMate, bool excludeThirteen);

// The first position of the position's line: followed through the parent links to the one without a parent.
const TChessboard& FirstPositionOfLine(const TChessboard& position);

// The outcome of the last analysis of a displayed position (any of the three kinds).
struct TPositionAnalysisResult {
    uint32_t m_nProblemId = 0;
    char m_chKind = 0;            // 'm' mate search, 'd' Black's defence, 'e' engine move
    TMoveList m_moves;            // key moves (shortest first), Black's answer and its equivalents, the engine's move
    bool m_bMated = false;        // defence: every reply loses
    bool m_bOnlyReply = false;    // defence: the single reply (or the only one that avoids a fast mate) was shown
    bool m_bSettled = false;      // mate search: answered without a search
    bool m_bStopped = false;
    std::wstring m_wsText;        // the status text or message of the result
    std::set<uint16_t> m_depths;  // mate search: the depth set
};
TPositionAnalysisResult GetLastPositionAnalysisResult();
void SetLastPositionAnalysisResult(const TPositionAnalysisResult& result);

// A problem whose displayed position is given by a FEN, for the command line and the tests: the problem's start
// position holds the same board, and the displayed position is a record of its own (no parent, the start
// position's search context) with the plies left of the kind: 2 * moves - 1 for White to move, 2 * moves for
// Black to move (White mates in `moves` after Black's reply). An engine game (kind 4) counts its plies from the
// FEN's move number: 255 at White's first move. Raises ChessException for a bad FEN or count.
struct TDisplayedPositionSetup {
    std::unique_ptr<TChessProblem> m_pProblem;
    TChessboard m_displayed;

    TDisplayedPositionSetup();
    ~TDisplayedPositionSetup();
    TDisplayedPositionSetup(const TDisplayedPositionSetup&) = delete;
    TDisplayedPositionSetup& operator=(const TDisplayedPositionSetup&) = delete;

    // Builds the problem (id 1) and makes it the current problem with the displayed position shown.
    void Build(const std::string& fen, int moves, bool engineGame);
};
