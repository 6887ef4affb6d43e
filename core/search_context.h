// One search context per searching thread: the per-ply position stack and the thread's search state.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#include "core/chessboard.h"
#include "core/move.h"
#include "platform/sync.h"

constexpr int POSITION_STACK_SIZE = 600;
constexpr int SPARE_POSITION_COUNT = 13;
constexpr uint16_t NO_SPARE_SLOT = 0xFFFF;

struct TSearchState {
    TMoveList m_moveList;
    std::map<uint64_t, uint64_t> m_map;
    TCriticalSection m_cs;
    std::vector<TMoveList> m_moveLists;
    TChessboard* m_pOwner = nullptr;
    TChessboard* m_pRoot = nullptr;
    uint16_t m_wSpareSlot = NO_SPARE_SLOT;
    int16_t m_shThreadId = 0;
    uint8_t m_byThreadCount = 1;
    uint8_t m_byZugzwangSquares[4];
    uint8_t m_bPromotedPieceTaken = 0;
    int16_t m_shBlockBlackPawnsPly = 0;
    uint8_t m_byTrackedPieceCount = 0;
    uint8_t m_byTrackedPieceCount2 = 0;
    uint8_t m_byTrackedPieceRootSquares[8];
    uint8_t m_byTrackedPieceSquaresAux[8];
    uint8_t m_byTrackedHeavySetAside = 0;
    uint8_t m_byRootBlockedBlackQueens = 0;
    uint8_t m_byRootBlockedBlackRooks = 0;
    uint8_t m_byRootBlockedBlackBishops = 0;
    uint8_t m_byRootBlockedBlackKnights = 0;
    uint8_t m_byMarkedBlackOfficerCount = 0;
    uint8_t m_byMarkedBlackOfficerSquares[16];
    uint8_t m_byRootUnmarkedBlackOfficers = 0;
    uint8_t m_byRootBlackHeavyPieces = 0;
    uint8_t m_bKeepKingOnEdgeStrict = 0;
    uint8_t m_bAutoDynRelaxHeuristics = 0;
    uint8_t m_byKeySquare = 255;
    uint8_t m_byKeyFigureSquare = 255;
    uint8_t m_bKeyFigureStraightLine = 0;
    uint8_t m_byFlightSquares[8];
    uint8_t m_bNoQueenPromotionRelax = 0;
    uint16_t m_wCaptureKnightPlyOffset = 0;
    TSquareList64 m_byKingMarchExcludedSquares;
    int8_t m_chEvaluatorDepth = 0;
    uint8_t m_byQuickerMateNesting = 0;
    uint16_t m_wQuickerMateDepth = 0;
    uint8_t m_bQuickerMateBoundUsed = 0;
    uint8_t m_byQuickerRefutationNesting = 0;
    // Per-ply tables indexed by plies left.
    uint8_t m_byPlyTableA[POSITION_STACK_SIZE];
    uint8_t m_byPlyTableB[POSITION_STACK_SIZE];
    uint8_t m_byPlyMoveCount[POSITION_STACK_SIZE];
    TMove* m_pPlyMoves[POSITION_STACK_SIZE];
    std::vector<TMove>* m_pVectors[3] = {nullptr, nullptr, nullptr};
    uint8_t m_byCancelCount = 0;
    int16_t m_wSaveQueenPlies = 0;
    int16_t m_wEdgeReturnMoves = 0;
    int16_t m_wEdgeReturnPlies = 0;
    uint8_t m_bCaptureKnightSuspended = 0;
    uint64_t m_qwFillerWords[8];
    TSquareList m_byKeySquareLists[7];
    uint16_t m_wPlyMoveIndex[POSITION_STACK_SIZE];
    TMove m_mateMove{};
    bool m_bMovesLogShared = false;
    uint8_t m_byStopLevel = 0; // 0 run, 1 pause, 2 or more leave the search
    uint32_t m_dwSingleQueenTargets = 0xFFFFFFFF;
    uint8_t m_bySingleQueenTarget = 0;
    uint8_t m_bySingleQueenSide = 255;
    TSquareList64 m_frozenSquares;
    TSquareList64 m_capturableFrozenSquares;
    // FindForcedMate settings.
    uint8_t m_byFFMMode = 0;
    uint8_t m_byFFMStartMode = 0;
    uint8_t m_byFFMRelaxationCount = 0;
    uint8_t m_byFFMWithOtherHeuristics = 255;
    uint8_t m_bEnableHeurFallback = 0;
    TSquareList m_restrictedSquares;
    TSquareList64 m_restrictedRegion;
    // Moves handed to this thread by a multithreading level.
    uint16_t m_wHandedOverCount = 0;
    TMove* m_pHandedOverMoves = nullptr;
    uint8_t m_byHandedOverState = 0;
    // Capture log of the current path; counts live in the position's m_byRestrictionMode.
    uint8_t m_byCapturedWhiteSquares[3];
    uint8_t m_byCapturedBlackSquares[3];
    uint8_t m_byCapturedWhitePieces[3];
    uint8_t m_byCapturedBlackPieces[3];
    uint8_t m_bKeyFigureTestRunning = 0;
    bool (*m_pfnMaterialGainTest)(TChessboard&) = nullptr;
    uint8_t m_byDoubtfulReason = 0;
    FILE* m_pMovesLog = nullptr;
    uint64_t m_qwLastProgressTick = 0;
};

struct TSearchContext {
    TChessboard* m_pPositionStack = nullptr; // POSITION_STACK_SIZE slots, slot p holds children of positions with p plies left
    TSearchState m_state;
    TChessboard* m_pSparePositions = nullptr; // SPARE_POSITION_COUNT slots
};
