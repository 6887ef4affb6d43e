// The heuristic-parameters word: a 32-bit condensation of the settings of the active special heuristics. With
// the special-heuristics mask it forms the key of the temporary register's doubtful sub-registers (and of the
// register files), so it is computed exactly as below.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"

// The setting bytes of the heuristics that take parameters (kept by the search context and the position).
struct THeurParamSettings {
    // SH_DONTLETFIGUREUNBLOCK: the figure list.
    const TChessboard* m_pReference = nullptr; // the topmost position of a displayed analysis, else the root
    uint8_t m_byFigureCount = 0;               // at most 8
    uint8_t m_byFigureSquares[8] = {};         // current squares
    uint8_t m_byFigureRootSquares[8] = {};     // the same figures traced back to the root
    uint8_t m_bPawnsIncluded = 0;
    uint8_t m_bRootActivation = 0;
    uint8_t m_bDynamicFigures = 0;
    uint8_t m_bEFF = 0;
    // SH_KEEPKINGONTHEEDGE / SH_KEEPKINGWITHINEXTEDGE.
    uint8_t m_bEdgeStrict = 0;
    uint8_t m_bEdgeAlmostStrict = 0;
    uint8_t m_bCorner = 0;
    uint8_t m_byExtEdgeCount = 0; // "C"
    uint8_t m_bExtEdgeStrict = 0;
    // SH_ZUGZWANGTRIANGLES.
    int8_t m_chTriangleP1 = 0;
    int8_t m_chTriangleP2 = 0;
    // Others.
    uint8_t m_bSaveQueenRook = 0;
    uint8_t m_byDontLoseFiguresPawns = 0;
    uint8_t m_bSurroundStrict = 0;
    int8_t m_chKeyWhiteFigure = 0;
    uint8_t m_bCaptureKnight = 0;
    int8_t m_chKeepNearCorner = 0;
    // SH_FINDFORCEDMATE.
    uint8_t m_byFFMMode = 0;
    uint8_t m_byVerifyHeuristics = 0; // 1 yes, 0 no, 255 partially (read as signed)
    uint8_t m_bFFMCustom = 0;
    uint8_t m_byFFMPreliminary = 0;
    // SH_SINGLEQUEENMATE.
    uint8_t m_bySingleQueenTarget = 0;
};

// The word for the position's mask (0 when the mask is 0), its second flags word (bits 5, 8 and 15), its
// move-restriction mode and the settings. Arithmetic modulo 2^32, shift counts modulo 32.
uint32_t ComputeHeurParamsWord(const TChessboard& position, const THeurParamSettings& settings);
