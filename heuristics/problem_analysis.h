// The analysis of a problem's start position before its first search: which special heuristics the search will
// use, with which options, and how the FindForcedMate pass is set up. It writes the position's mask, parameters
// word and flag words and the search state's heuristic options; the options the search state has no field for
// yet are handed back in a TProblemAnalysis record. The short probe searches that try a heuristic before the
// analysis commits to it live here too.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// White's first moves by their score (the root candidate preparation's scores).
using TCandidateScoreMap = std::map<int32_t, std::vector<TMove>>;

// Probe verdicts of one analysis, keyed by (mask, parameters word): the deepest depth probed and whether the
// heuristics were refuted there.
struct TProbeVerdict {
    uint8_t m_byDepth = 0;
    bool m_bRefuted = false;
};
using TProbeMap = std::map<std::pair<uint32_t, uint32_t>, TProbeVerdict>;

// Cache bytes of the probes of one analysis: 255 not probed yet, else 0 failed or 1 passed.
struct TProbeCache {
    uint8_t m_byEdge[2] = {255, 255};       // strict edge probe, by the almost-strict setting
    uint8_t m_byLooseEdge[2] = {255, 255};  // non-strict edge probe, by the almost-strict setting
    uint8_t m_byExtEdge = 255;
    uint8_t m_byExtEdgeAfterSurround = 255;
};

// What the analysis chose that the search state cannot hold yet, and the counts it derived.
struct TProblemAnalysis {
    uint16_t m_wSetupWord = 0;
    uint8_t m_bWhiteCanForcePromotion = 0;
    uint8_t m_bWhiteQueenTrapped = 0;
    uint8_t m_bWhiteQueenTrappedAtRoot = 0;
    uint8_t m_byBlackHeavyPieces = 0;
    uint8_t m_byWhiteHeavyPieces = 0;
    uint8_t m_byWhiteMinorPieces = 0;
    uint8_t m_byImmobileWhiteOfficers = 0;
    uint8_t m_byMobileBlackPieces = 0;
    uint16_t m_wWhiteMaterial = 0;
    uint16_t m_wBlackMaterial = 0;
    uint16_t m_wWhitePawnsOnSeventh = 0;
    // Options of the king-confinement heuristics.
    uint8_t m_bStrictExtendedEdge = 0;
    uint8_t m_bEdgeProbeFailed = 0;
    uint8_t m_bEdgeSetWithFlights = 0;
    uint8_t m_bDontLetKingMoveSet = 0;
    uint8_t m_bEdgeOpen = 1;              // the edge was not chosen on the strength of a probe
    // Other options.
    uint8_t m_byPassedPawnPairFile = 255;
    uint8_t m_bPromotedQueenRuleRelaxed = 0;
    uint8_t m_bFigureListReturnLimit = 0;
    uint8_t m_bBlackQueenCheckSpecial = 0;
    uint8_t m_bFigureListDynamic = 0;
    uint8_t m_bFigureListAtRoot = 0;
    uint8_t m_bBlackPawnsHeldByBishop = 0;
};

// ---- Probes ----------------------------------------------------------------------------------------------
// The heuristics installed on the position pass a short quicker-refutation search (depth 0: chosen from the
// material); verdicts are cached in the map (none: nothing cached). *usedDepth gets the depth probed.
bool ProbeQuickerRefutationForDepth(TChessboard& position, TProbeMap* map, uint8_t depth, uint8_t* usedDepth = nullptr);
// The same with the mask installed for the probe (and safe mode on); everything is restored afterwards.
bool ProbeWithHeuristicMask(TChessboard& position, uint32_t mask, TProbeMap* map, uint8_t depth,
                            uint8_t* usedDepth = nullptr);
// SH_KEEPKINGONTHEEDGE (with SH_DONTLETPROMOTEDQUEENMOVE when withQueenBit) under the given strictness.
bool ProbeWithEdgeSetting(TChessboard& position, uint8_t strict, uint8_t almostStrict, uint8_t withQueenBit,
                          TProbeMap* map);
// SH_KEEPKINGONTHEEDGE alone, strict and almost strict, at depth 6.
bool ProbeEdgeHeuristicAtDepth6(TChessboard& position, TProbeMap* map);
// 1 the pair a | b passes; 0 it fails while b alone passes (or b is 0); 255 both fail.
uint8_t ProbeMaskPair(TChessboard& position, uint32_t a, uint32_t b, TProbeMap* map);
// Cached forms: a cache byte other than 255 answers without probing.
bool ProbeExtEdgeCached(TChessboard& position, uint8_t& cache, TProbeMap* map);
bool ProbeWithEdgeSettingCached(TChessboard& position, uint8_t strict, uint8_t almostStrict, uint8_t& cache,
                                TProbeMap* map);
// Thins out the figure list of SH_DONTLETFIGUREUNBLOCK: each entry (or only `entry`; -1 all) whose probe, with the
// list reduced to it, fails is removed; the heuristic goes off when the list empties. Returns the removals.
uint8_t PruneFigureList(TChessboard& position, int entry, TProbeMap* map);

// ---- Surround decisions ------------------------------------------------------------------------------------
// When the edge heuristic is given up: keep the Black king surrounded (true) or within the extended edge.
bool PrefersSurroundToExtendedEdge(TChessboard& position);
// May switch the strict form of SH_ASSERTBLACKKINGSURROUNDED on; never off.
void DecideSurroundStrictness(TChessboard& position);

// ---- The analysis ------------------------------------------------------------------------------------------
// The material-specific rules; small = at most 7 men. Returns the set-up bits of that material.
uint16_t ApplyMaterialSpecificHeuristics(TChessboard& position, bool small, bool kept, TProbeMap* map,
                                         TProblemAnalysis& out);
// The whole analysis of the root position; returns the set-up word (also left in out.m_wSetupWord).
uint16_t AnalyseProblemBeforeSolving(TChessboard& position, const TCandidateScoreMap& scores, TProblemAnalysis& out);

// ---- Position tests that play moves --------------------------------------------------------------------------
// More than 16 plies left, a White bishop and more than two Black pawns, no Black piece with a useful move: more
// than two Black pawns are held by the bishop (their square in front covered by it, no Black capture there), and
// no Black pawn can take a White piece.
bool AreBlackPawnsHeldByWhiteBishop(TChessboard& position);
// More than 13 plies left: the lowest Black pawn, alone on the 2nd rank and more than 2 from its king, is all
// that stops a White mate in three (the mate found with the pawn lifted).
bool IsLoneBlackPawnBlockingMate(TChessboard& position);
