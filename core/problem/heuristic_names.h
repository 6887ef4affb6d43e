// Names of the special heuristics and the texts of their options, as shown in descriptions, logs, the status
// panel and the heuristics dialog, and as read back by the problem-file reader. The names and option texts are
// the same in every language.
#pragma once

#include <cstdint>
#include <string>

struct TChessboard;

// "SH_..." for a single named bit; "..." for an unnamed bit, 0 and any combination of bits.
const char* HeuristicName(uint32_t value);

// The values the option texts are made of. Read from a position (its search context, its problem and its
// move-restriction byte) by GatherHeuristicOptionValues; filled directly by tests and by the dialog.
struct THeuristicOptionValues {
    // Edge heuristics.
    uint8_t bStrictKeepKingOnTheEdge = 0;
    uint8_t bAlmostStrictKeepKingOnTheEdge = 0;
    uint8_t bEdgeIncludeCorner = 0;
    uint8_t ExtEdgeRelaxOnCaptures = 0;
    uint8_t bExtEdgeRelaxCountPawns = 0;
    uint8_t bExtEdgeRelaxOnAdvancedPawn = 0;
    uint16_t ExtEdgeRelaxDeferMoves = 0;
    uint16_t ExtEdgeRelaxDeferMoveCount = 0; // the 16-bit move count stored right after the defer value
    uint8_t bExtEdgeRelaxExtEdgeOnly = 0;
    uint8_t bStrictExtendedEdge = 0;
    // Others.
    uint8_t SquareColourMode = 0;            // low two bits of the move-restriction byte
    uint8_t MainDiagonalSquare = 255;
    uint8_t bFigureListEff = 0;
    uint8_t FigureListCount = 0;
    uint8_t FigureListSquares[8] = {255, 255, 255, 255, 255, 255, 255, 255};
    uint8_t FFMMode = 0;
    uint8_t bFFMInitialEdgePass = 0;
    uint8_t bRunFFMCycleTwice = 0;
    uint8_t bStrictPromotedPieceRule = 0;
    int8_t KeyLine = -1;                     // the problem's key line
    int16_t KeyDiagonal = -1;                // the problem's key diagonal word
    uint8_t DontLoseFiguresPawnMode = 0;
    uint8_t KeySquare = 255;
    uint8_t bStrictAssertBlackKingSurrounded = 0;
    uint8_t KeyWhiteFigureSquare = 255;
    int8_t KeepKingNearCornerLimit = 0;
    uint8_t SeaSnakeSquares[2] = {255, 255};
    uint8_t SeaSnakeAnalysisKind = 0;
};

THeuristicOptionValues GatherHeuristicOptionValues(const TChessboard& position);

// The option text of one bit; empty for a null argument, for bits without options and for options all off.
std::string HeuristicOptionText(uint32_t bit, const THeuristicOptionValues* values);
std::string HeuristicOptionText(uint32_t bit, const TChessboard* position);

// "A1" .. "H8" for a square below 64 (file letter upper case); otherwise the fallback, or empty without one.
std::string SquareToText(uint8_t square, const char* fallback);

// The special heuristics of a position as one text: names with their options in parentheses, separated by ", ",
// then " QuickMode" on a heuristic pass outside safe mode and " (CannotApplyDLFUDynamically)" when the context
// cannot apply the figure list dynamically.
std::string HeuristicsToText(const TChessboard& position);
// The same for a mask and option values (safeMode: the problem's m_bSafeMode; solveKind: the position's).
std::string HeuristicsToText(uint32_t mask, const THeuristicOptionValues& values, uint8_t solveKind, bool safeMode,
                             bool canApplyFigureListDynamically);
