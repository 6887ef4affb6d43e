// Shared pieces of the problem analysis' files: the counts every rule reads and small board helpers.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"
#include "core/rules/search_context.h"
#include "heuristics/problem_analysis.h"

namespace problem_analysis {

// SH_3MOVESTOMATE: set by every analysis; no search rule reads it yet, so the mask enumeration has no name for it.
constexpr uint32_t SH_3MOVESTOMATE_BIT = 0x200000;

inline TSearchState& StateOf(TChessboard& position) { return position.m_pSearchContext->m_state; }

// The counts every rule reads, taken once from the start position.
struct TCounts {
    int wq, wr, wb, wn, wp, bq, br, bb, bn, bp;
    int wqAdj, woff, woffAdj, wqrAdj; // WQ', Woff, Woff', (WQ + WR)'
    int wmat, bmat;
    int flights;                      // the Black king's flights, the king lifted
    int edge;                         // the Black king's edge distance
    int kdist;
    bool corner;
};

// What the king-confinement rules read besides the counts, and the state they share with the analysis.
struct TConfinementInput {
    bool light = false;           // X: light material (the rules may clear and set it again)
    bool unhemmed = false;        // U
    bool promotion = false;       // PROM
    int nonPawnMen = 0;           // NP
    int blackMen = 0;             // BMEN
    int freeBlackOfficers = 0;    // the Black officers not found blocked
};

int EdgeDistanceOf(int file, int rank);
int LiftedKingFlights(const TChessboard& position);
TCounts TakeCounts(const TChessboard& position, bool trapped);
// Black men other than the king (only pawns with pawnsOnly) within king distance `distance` of the Black king.
int CountBlackMenInBox(const TChessboard& position, int distance, bool pawnsOnly);
inline int CountBlackPiecesInBox(const TChessboard& position, int distance)
{
    return CountBlackMenInBox(position, distance, false);
}
inline int CountBlackPawnsInBox(const TChessboard& position, int distance)
{
    return CountBlackMenInBox(position, distance, true);
}
bool IsReplyMapEmpty(const TChessboard& position);
bool UsesPredefined(const TChessboard& position);
void ApplyPredefined(TChessboard& position);
void Recompute(TChessboard& position);
// A White rook or queen next to the Black king on its file or rank that Black cannot take.
bool HasSafeHeavyPieceBesideBlackKing(const TChessboard& position);
// White pieces other than pawns (the king included) within king distance 4 of the Black king.
int CountWhiteOfficersNearBlackKing(const TChessboard& position);

// Steps 26 to 36 of the analysis: the choice among the edge, the extended edge and the surround heuristics.
void ChooseKingConfinement(TChessboard& position, const TCounts& k, TConfinementInput& in, TProbeMap* map,
                           TProbeCache& cache, TProblemAnalysis& out);
// Steps 33 to 36, after the score-map test of step 30: the extended edge and the edge heuristic's strictness.
void ChooseEdgeOptions(TChessboard& position, const TCounts& k, TConfinementInput& in, TProbeMap* map,
                       TProbeCache& cache, TProblemAnalysis& out);

} // namespace problem_analysis
