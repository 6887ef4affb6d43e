// The solve-settings snapshot: the heuristic and FindForcedMate settings of a position (its special-heuristics
// mask and parameters, the setting bytes of its search state and the heuristic fields of its problem), captured
// when a position is analysed and put back by the heuristics dialog and before a solve that keeps them.
#pragma once

#include <cstdint>

struct TChessboard;

struct THeuristicSettings {
    uint8_t m_rootBoard[64] = {};
    int8_t m_chSign = 0;                   // 1, or -1 when captured with the flag; 0 nothing captured
    uint8_t m_bySpare1[3] = {};
    uint32_t m_dwSpecialHeuristics = 0;
    uint32_t m_dwHeurParams = 0;
    uint8_t m_bKeepKingOnEdgeStrict = 0;   // 1 "Don't let bl.king move (unless immed.mate)", 0 "... out of the edge"
    uint8_t m_bKingMoveExceptions = 0;     // "allow exc"
    uint8_t m_bSurroundedStrict = 0;       // "strict (max 2 free sqrs)"
    int8_t m_chKingNearCornerLimit = 0;    // "Keep king near corner, max."
    uint8_t m_byUnblockFigureCount = 0;    // "Don't let unblock figure": at most 8
    uint8_t m_byUnblockFigureSquares[8] = {255, 255, 255, 255, 255, 255, 255, 255};   // root squares
    uint8_t m_byUnblockFigureSquaresAux[8] = {255, 255, 255, 255, 255, 255, 255, 255}; // the second list
    uint8_t m_bUnblockFigureHasPawn = 0;
    uint8_t m_bUnblockFigureFromRoot = 0;
    uint8_t m_byKeyWhiteFigureSquare = 255;
    int8_t m_chKeyLine = -1;               // the problem's key line (file)
    uint8_t m_bySpare2 = 0;
    int16_t m_shKeyDiagonal = -1;          // the problem's key diagonal (two squares)
    int16_t m_shDeferCheckMoves = 0;       // "defer check"
    int16_t m_shDeferredCheckPlies = 0;    // plies left minus twice the deferred moves, at least 1, when armed
    int16_t m_shHeuristicSettingB = 0;
    uint8_t m_byHeuristicSettingC = 0;
    uint8_t m_byEdgeRelaxCaptures = 0;     // "on figure(s) captured"
    uint8_t m_bEdgeRelaxCountPawns = 0;    // "also pawn(s)"
    uint8_t m_bEdgeRelaxOnAdvancedPawn = 0; // "on advanced pawn"
    uint8_t m_bEdgeRelaxExtEdgeOnly = 0;   // "applicable for ext.edge version ONLY"
    uint8_t m_bEdgeRelaxSkipDeferCheck = 0; // "skip defer check if balance change impossible"
    uint8_t m_bAutoDynRelaxHeuristics = 0; // "let program automatically dyn.relax heuristics"
    uint8_t m_bEdgeIncludeInnerCorners = 0; // "incl.b2/b7/g2/g7"
    uint8_t m_byDontLoseFiguresScope = 0;  // "Don't lose any figures": 1 with pawns, 2 with promotable pawns
    uint8_t m_byHeuristicSettingD = 0;
    uint8_t m_bLetRelaxHeuristics = 0;     // "Let relax heuristics"
    uint8_t m_bEnableHeuristicsFallback = 0; // "Enable heur.fallback"
    uint8_t m_bRunPassWithoutHeuristics = 0; // "Let program run pass 2 (without heuristics)"
    uint8_t m_bApplyDLFUDynamically = 0;   // "let program apply this heuristics dynamically"
    uint8_t m_bPromotedPieceStrict = 0;    // "strict (less exceptions)"
    uint8_t m_byFFMMode = 0;
    uint8_t m_byFFMRelaxCount = 0;
    uint8_t m_byFFMStartMode = 0;
    uint8_t m_bFFMAddCapturesNearBlackKing = 0;
    uint8_t m_byFFMWithOtherHeuristics = 0;
    uint8_t m_bRunFFMCycleTwice = 0;
    uint8_t m_bFFMInitialEdgePass = 0;
    uint32_t m_dwInitialEdgePassSavedMask = 0; // the full mask for the passes after the initial edge pass
    uint8_t m_byHeuristicSettingE = 0;
    uint8_t m_byMainDiagonalBlackPiece = 255; // "Black piece not let leave main diagonal: "
    uint8_t m_byKeyPinnedPieceSquare = 255;
    uint8_t m_bySaveQueenRookOption = 0;
    uint8_t m_bSafeMode = 0;               // the problem's safe-mode flag
    uint8_t m_bySpare3 = 0;
    int16_t m_shLFQMDepth = -1;            // the problem's quicker-mate depth (-1 off)

    bool IsEmpty() const { return m_chSign == 0; }

    // Sign 1, or -1 with the flag; then the position's board, mask and parameters, the setting bytes of its
    // search state and the heuristic fields of its problem. Without a search context (or a problem) those
    // fields take the values of a new search state (or a new problem).
    void Capture(const TChessboard& position, bool flag);
};
static_assert(sizeof(THeuristicSettings) == 144);

// Puts a snapshot back into the position. An empty snapshot changes nothing (false). Otherwise the problem's
// safe-mode flag and quicker-mate depth are put back; when the snapshot was taken from another root board that is
// all (false). Else the mask, parameters and search-state settings follow, the position's moved Black figures
// become the unblock figures traced from the root to the position, the problem's key line and diagonal are put
// back, and with SH_KEYWHITEFIGURE the key figure's straight-line flag says whether a White rook stands on its
// square (true).
bool RestoreSolveSettings(const THeuristicSettings& snapshot, TChessboard& position);

// The name under which the heuristics dialog takes a snapshot.
inline void CaptureSolveSettings(THeuristicSettings& snapshot, const TChessboard& position, bool flag)
{
    snapshot.Capture(position, flag);
}
