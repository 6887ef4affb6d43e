// The mate search by register lookup of the generation and the verification: a node plays the moves of its own
// side and looks each successor up, in the register being generated when it has the same type, otherwise in the
// completed register of the successor's type (the process-wide collection). Settled material is answered without
// a lookup. Every position must sit on a search context's stack (its thread's own), whose slots take the
// successors.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/rules/chessboard.h"

class TGlobalRegister;

// The register being generated, read in its generation form: one byte per index, the low 7 bits the White-to-move
// value (0x7F not yet decided, 0 no mate, n mate in n moves), bit 7 the Black-to-move position lost so far. Or, in
// bit-data mode (large types), 2-bit marks: four per byte, index d at bits 2 * (d % 4) and 2 * (d % 4) + 1 of byte
// d / 4; mark bit 0 the White-to-move position mates (its length is in the ".details" file), mark bit 1 the
// Black-to-move position is lost. A level reads only marks of earlier levels, so a set White mark is a mate shorter
// than any limit the level asks about.
struct TLevelView {
    const TGlobalRegister* m_pRegister = nullptr;
    const uint8_t* m_pBytes = nullptr;
    const uint8_t* m_pMarks = nullptr;

    bool HoldsValues() const { return m_pBytes != nullptr || m_pMarks != nullptr; }
    // The 2-bit mark of an index (the index below the register's count). Threads of a level set other marks of
    // the same byte meanwhile: a relaxed atomic read.
    uint8_t Mark(uint64_t index) const
    {
        uint8_t& shared = const_cast<uint8_t&>(m_pMarks[index >> 2]);
        const uint8_t byte = std::atomic_ref<uint8_t>(shared).load(std::memory_order_relaxed);
        return static_cast<uint8_t>((byte >> (2 * (index & 3))) & 3);
    }
};

constexpr uint8_t MARK_WHITE_MATES = 1;
constexpr uint8_t MARK_BLACK_LOST = 2;

constexpr uint8_t GENERATION_UNDECIDED = 0x7F;
constexpr uint8_t GENERATION_BLACK_LOST = 0x80;

// Answers of the material rules.
constexpr uint8_t MATERIAL_NO_MATE = 0;
constexpr uint8_t MATERIAL_MATE = 1;
constexpr uint8_t MATERIAL_LOOK_UP = 255;

inline constexpr const char* NO_REGISTER_MESSAGE = "No global register found for position type ";

// Moves of the register searches: chess rules only, castling never (the data holds positions without castling
// rights). 0 refused, 1 made; Black: 255 made but White has nothing left that can mate.
uint8_t MakeWhiteMoveForRegister(TChessboard& child, TMove* move);
uint8_t MakeBlackMoveForRegister(TChessboard& child, TMove* move);
// Copies the position into the next slot of its search context's stack, linked to it as its parent.
TChessboard& CopyToNextSlot(TChessboard& parent);
// The moves of the side to move: the evasions in check, else every piece's moves, and Black's pass move when the
// position's move-restriction mode lets Black pass. The array holds MAX_GENERATED_MOVES + 1 moves.
int GenerateRegisterMoves(const TChessboard& position, TMove* moves);
// White to move: decided by the material alone (only where no mate can exist at all), else MATERIAL_LOOK_UP.
uint8_t DecideMateByMaterial(const TChessboard& position);
// White to move: White mates in one.
bool HasWhiteMateInOneForRegister(TChessboard& position);
// White to move with at least 3 plies: White mates within two moves (every legal reply met by a mate in one).
bool HasWhiteMateInTwoForRegister(TChessboard& position);
// Black to move, in check, without a legal reply.
bool IsBlackMated(TChessboard& position);

// White to move with d (odd) plies: White mates within d plies. Successors of the view's type read bit 7.
bool FindMateByGlobalRegister(TChessboard& position, const TLevelView& own, int d);
// Black to move with d (even) plies: every legal Black reply is met by a White mate within d - 1 plies (true also
// when Black is mated, false when stalemated). own may be null (every successor from the collection).
bool AreBlackRepliesMatedByGlobalRegister(TChessboard& position, const TLevelView* own, int d);
// The plies of White's mate in a White-to-move position from the data (own view first, then the collection, after
// the material rules): 0 no mate, PRECALC_UNKNOWN not available. Throws NO_REGISTER_MESSAGE + type text when the
// type has no register.
uint16_t LookUpWhiteToMove(TChessboard& position, const TLevelView* own);
// The plies of White's mate in a White-to-move position from the fixed-piece register of the key and type text
// (loaded through the process-wide collection): PRECALC_UNKNOWN when the register cannot be had, holds another type
// of the same key, or cannot be read there; missing tells that the type has no file at all.
uint16_t ReadFixedPieceRegister(const TChessboard& position, uint64_t key, const std::string& typeText, bool& missing);
// The text of the position's type for messages.
std::string GetRegisterTypeText(const TChessboard& position);
