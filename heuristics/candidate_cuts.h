// The special-heuristic cuts of a White candidate: once a node with White to move has made a candidate, a fixed
// series of tests decides whether the move breaks one of the special heuristics of the line. A cut candidate is
// not searched; the node's answer can at best be doubtful. Two tests change the new position instead (the
// sweeping rook's bit dropped after a safe win of a Black officer; the lost-officer flag under
// SH_DONTLOSEANYFIGURES), and the series keeps the context's current key-figure square up to date.
#pragma once

#include <cstdint>

struct TChessboard;

struct TCandidateCut {
    bool m_bCut = false;
    uint32_t m_dwBit = 0; // the heuristic that cut (0 when nothing was cut)
};

// node: White to move; child: the position after the candidate (Black to move, made from node); keySquare: the
// square FindKeyWhiteFigure gave for the node when its mask has SH_KEYWHITEFIGURE, else 255. With an empty mask
// of both positions nothing is tested or changed.
TCandidateCut CutWhiteCandidate(const TChessboard& node, TChessboard& child, uint8_t keySquare);

// Test 2 alone, SH_ASSERTBLACKKINGSURROUNDED: the Black king has more flights after the candidate than the limit
// allows. Exposed for the tests.
bool IsCutBySurroundRule(const TChessboard& node, TChessboard& child);
// Test 4 alone: after a Black reply carrying the cut test's mark, the strict promoted-piece and figure-list
// rules (true cuts) and the lost-officer flag of SH_DONTLOSEANYFIGURES (set in the child).
bool IsCutAfterMarkedReply(const TChessboard& node, TChessboard& child);

// Hands tests 2 and 4 to the candidate screening of the node searches, which sit below this layer.
void InstallCandidateCutHooks();
