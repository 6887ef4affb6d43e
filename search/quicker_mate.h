// Quicker-mate drivers: before a White-to-move position is searched in full, look for a mate shorter than its
// plies left by iterative deepening of the node search (plies 1, 3, 5, ... up to a cap), stopping at the first
// depth that mates. True: White mates within the cap; false says nothing about longer mates.
//
// The drivers keep their state in the caller's search context (nesting count, outermost position and plies,
// bound and extension) and restore it, the position (whole-record copies) and the problem's node counter
// before they return.
#pragma once

#include <cstdint>

#include "core/rules/chessboard.h"

// The one body of the fixed-cap family (cap in plies).
template <int Cap>
bool LookForQuickerMateUpTo(TChessboard& position);

extern template bool LookForQuickerMateUpTo<1>(TChessboard&);
extern template bool LookForQuickerMateUpTo<3>(TChessboard&);
extern template bool LookForQuickerMateUpTo<5>(TChessboard&);
extern template bool LookForQuickerMateUpTo<7>(TChessboard&);
extern template bool LookForQuickerMateUpTo<9>(TChessboard&);
extern template bool LookForQuickerMateUpTo<11>(TChessboard&);
extern template bool LookForQuickerMateUpTo<13>(TChessboard&);
extern template bool LookForQuickerMateUpTo<15>(TChessboard&);
extern template bool LookForQuickerMateUpTo<17>(TChessboard&);
extern template bool LookForQuickerMateUpTo<19>(TChessboard&);

inline bool LookForQuickerMateUpTo1(TChessboard& p) { return LookForQuickerMateUpTo<1>(p); }
inline bool LookForQuickerMateUpTo3(TChessboard& p) { return LookForQuickerMateUpTo<3>(p); }
inline bool LookForQuickerMateUpTo5(TChessboard& p) { return LookForQuickerMateUpTo<5>(p); }
inline bool LookForQuickerMateUpTo7(TChessboard& p) { return LookForQuickerMateUpTo<7>(p); }
inline bool LookForQuickerMateUpTo9(TChessboard& p) { return LookForQuickerMateUpTo<9>(p); }
inline bool LookForQuickerMateUpTo11(TChessboard& p) { return LookForQuickerMateUpTo<11>(p); }
inline bool LookForQuickerMateUpTo13(TChessboard& p) { return LookForQuickerMateUpTo<13>(p); }
inline bool LookForQuickerMateUpTo15(TChessboard& p) { return LookForQuickerMateUpTo<15>(p); }
inline bool LookForQuickerMateUpTo17(TChessboard& p) { return LookForQuickerMateUpTo<17>(p); }
inline bool LookForQuickerMateUpTo19(TChessboard& p) { return LookForQuickerMateUpTo<19>(p); }

// Ply limit 1..18 to the member with cap limit (odd) or limit - 1 (even); any other limit answers false.
bool LookForQuickerMateByKind(TChessboard& position, int16_t limit);
// The cap from the problem's quicker-mate depth, or (while that is negative) from the position; then, for caps
// of 13 or less, the endgame procedures.
bool LookForQuickerMateByLFQMDepth(TChessboard& position);
// The deepening itself, for the drivers of other node searches (the levels of Black's defence analysis): enter
// (nesting count raised, node counter, bound and extension saved), deepen with the given node search and
// zugzwang-triangle try up to min(cap, plies left), leave (all of it put back; the caller restores the plies).
struct TQuickerMateFrame {
    uint64_t m_qwNodes = 0;
    int16_t m_shBound = 0;
    uint16_t m_wExtension = 0;
};
using TQuickerMateNodeSearch = uint8_t (*)(TChessboard& position, uint8_t bProbeRegister);
using TQuickerMateZugzwangTry = bool (*)(TChessboard& position);
TQuickerMateFrame EnterQuickerMateDriver(TChessboard& position);
void LeaveQuickerMateDriver(TChessboard& position, const TQuickerMateFrame& frame);
bool DeepenQuickerMate(TChessboard& position, uint16_t cap, TQuickerMateNodeSearch search,
                       TQuickerMateZugzwangTry zugzwangTry);
// The cap that LookForQuickerMateByLFQMDepth uses (0 when it would give up at once), for tests and callers.
uint16_t QuickerMateCap(const TChessboard& position, bool* giveUp);
// White's move, made on a copy, after which every legal Black reply allows LookForQuickerMateUpTo13.
bool DoesWhiteMoveForceQuickMate(TChessboard& position, TMove move);
