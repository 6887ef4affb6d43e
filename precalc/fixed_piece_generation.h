// The generation of a fixed-piece type (global_register.h explains the index): White to move only, one level per
// mate length in moves. Fixed pieces never move; a move onto a fixed square is tried only for a capturable one.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "core/rules/chessboard.h"

class TGlobalRegister;

// A Black attacker of the square (not pinned, not screened, as the attacker list marks them) stands on the set.
bool IsAttackedFromSquareSet(const TChessboard& position, uint8_t square, const TSquareList64& set);

// White to move after a Black reply of the fixed-piece search, with `limit` plies for the mate: the material
// alone settles it (MATERIAL_NO_MATE: a lone White minor piece or nothing; MATERIAL_MATE: light material whose mate
// in one, or in two with a Black pawn or major piece, is there), else MATERIAL_LOOK_UP. A short test that fails
// leaves the answer to the data: a longer mate may exist.
uint8_t DecideFixedPieceReplyByMaterial(TChessboard& position, int limit);

// White to move, 2n - 1 plies left, the position on a search context's stack: White mates in at most n moves.
// Successors of the register's own material read its data (values of earlier levels); others the plain data of
// the collection. Throws the "no register" text for a successor of other material without data.
bool FindFixedPieceMate(TChessboard& position, const TGlobalRegister& own, int n, const TSquareList64& capturable);

// Progress: level in moves, percent done.
using TFixedPieceProgress = std::function<void(int level, double percent)>;

struct TFixedPieceGenerationOptions {
    int m_nThreads = 1; // 1 to 64: interleaved shares of the indexes of every level
    // The pending command of the run: 0 run, 1 pause, 3 stop (the threads end at their next index; the file keeps
    // the last completed level).
    std::atomic<uint8_t>* m_pCommand = nullptr;
    // The resume question when the file already holds data (answers 1 yes, 0 no, -1 cancel); none answers yes.
    std::function<int(const std::string& caption, const std::string& text)> m_fnAsk;
    // Called after every saved level with the level in moves (255 the final pass).
    std::function<void(int level)> m_fnLevelSaved;
    TFixedPieceProgress m_fnProgress;
};

// Generates the data of the register's fixed-piece type into its ".precalc" file (written through a temporary
// name after every level, then its ".lz4" copy): 1 complete, 0 failed (the message shown), 255 cancelled. A file
// already there is read first and the user asked: yes goes on after its longest mate m, no fills level m in
// again (its mates in m forgotten), cancel stops; a file that cannot be read whole fails. A failed level (a type
// that a capture reaches without data) leaves the file of the last completed level. Levels up to the longest
// mate of the material reached by captures run even when one finds nothing. Any number of threads give the same
// data: a level reads only the values of earlier levels.
uint8_t GenerateFixedPiecePrecalcData(TGlobalRegister& reg, const TSquareList64& capturable,
                                      const TFixedPieceGenerationOptions& options = {});
