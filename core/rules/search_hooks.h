// Calls from the position core up into the searches and the precalculated endgame data.
//
// The make-move routines ask mate tests (search/) and the register collection of precalculated data; the core
// must not include those layers, so they are reached through this table of function pointers, filled in by the
// searches at start-up (InstallSearchHooks in search/leaf_mate_tests.h, also run by a static initialiser there).
// A null entry means "not available": the caller skips the verdict or finds no data; it never guesses a result.
// The table is written only at start-up (or by a test, while no search runs) and read without a lock.
#pragma once

#include <cstdint>

struct TChessboard;
struct TMove;
template <int Capacity>
struct TSquareListN;

// What the make-move routines need to know of a register of precalculated data found for a position. The
// register itself stays opaque; it is handed back to the release calls.
struct TGlobalRegisterInfo {
    void* m_pRegister = nullptr;
    bool m_bLoaded = false;
    bool m_bDiskFileOpen = false;   // its data are read from an open disk file
    bool m_bFileBacked = false;     // its packed buffer reads from disk
    uint8_t m_byStorageKind = 0;    // 0 plain
};

// A lookup fills the info and returns true when a register answers for the position.
using TGlobalRegisterLookup = bool (*)(const TChessboard& position, TGlobalRegisterInfo& info);

struct TSearchHooks {
    // White to move: White mates in one / within three plies (the latter may ask the temporary register).
    bool (*m_pfnHasWhiteMateInOne)(TChessboard& position) = nullptr;
    bool (*m_pfnHasWhiteMateInTwo)(TChessboard& position) = nullptr;
    // White to move: White mates in one, or gives a check after which every Black reply allows a mate in one.
    bool (*m_pfnHasWhiteCheckingMateInTwo)(TChessboard& position) = nullptr;
    // Black to move: Black has a reply and after every reply White mates in one (false on a 255 reply).
    bool (*m_pfnAllBlackRepliesAllowMateInOne)(TChessboard& position) = nullptr;
    // White to move, the position on a search context's stack: White mates within 5 plies; White mates within 5
    // plies by a move after which every reply allows a mate in one, or by a check leaving at most two replies that
    // each allow one (a doubtful answer is no mate); the White piece on the square has a legal check after which
    // Black cannot take it.
    bool (*m_pfnHasWhiteMateInThree)(TChessboard& position) = nullptr;
    bool (*m_pfnHasWhiteMateInThreeByCheck)(TChessboard& position) = nullptr;
    bool (*m_pfnHasWhitePieceSafeMove)(TChessboard& position, uint8_t square) = nullptr;
    // Seen with White to move right after the Black king's step: a White check that drives the king straight
    // back (written to moves[0]); 1 or 0. The caller's two stack slots below the position are left as they were.
    uint8_t (*m_pfnFindCheckForcingKingBack)(TChessboard& position, TMove* moves) = nullptr;

    // The single-queen mating pattern (the position predicates): the switch of SH_SINGLEQUEENMATE (true when the
    // bit is set on return), the fixed-square lists of the pattern, and the frozen test with the White queen
    // lifted (the position is unchanged in the end).
    bool (*m_pfnApplySingleQueenMateHeuristic)(TChessboard& position) = nullptr;
    void (*m_pfnCollectSingleQueenMateFixedSquares)(const TChessboard& position, TSquareListN<64>& fixed,
                                                    TSquareListN<64>& capturable) = nullptr;
    bool (*m_pfnAreBlackPiecesFrozenWithoutWhiteQueen)(TChessboard& position, bool strict) = nullptr;

    // Precalculated endgame data: GetGlobalRegister may load a missing register; GetGlobalRegisterForSearch is
    // the process-wide collection's lookup for the searches; both acquire the register they find, which the caller
    // gives back once (Release after a White move, Touch with the force flag off after a Black move).
    // FindLoadedGlobalRegister never loads and acquires nothing.
    TGlobalRegisterLookup m_pfnGetGlobalRegister = nullptr;
    TGlobalRegisterLookup m_pfnGetGlobalRegisterForSearch = nullptr;
    TGlobalRegisterLookup m_pfnFindLoadedGlobalRegister = nullptr;
    void (*m_pfnReleaseGlobalRegister)(void* reg) = nullptr;
    void (*m_pfnTouchGlobalRegister)(void* reg, bool force) = nullptr;
    // The stored mate of a White-to-move position in a register found by the lookups above, in plies (2n - 1 for
    // a mate in n moves), 0 for no mate, 0xFFFF when the data cannot tell (no value, a failed read, or a position
    // with castling rights, en passant or pass moves, which the data do not hold).
    uint16_t (*m_pfnReadGlobalRegisterPlies)(void* reg, const TChessboard& position) = nullptr;

    // The quick refutation search of a position after a Black reply (heuristics/quick_refutation.cpp): the
    // probe loop of the predicates asks it at each depth.
    uint8_t (*m_pfnQuickRefutationWhiteNode)(TChessboard& position, uint16_t depth) = nullptr;

    // The precalculated data may be used at all (off when "MaxMemRatioForPrecalculatedData" is 0); kept by the
    // settings when they are read or changed.
    bool m_bPrecalculatedDataOn = true;
};

// The process-wide table (all entries null until the searches install theirs).
extern TSearchHooks SearchHooks;

// The stored mate of the position in the register of precalculated data that `lookup` (one of the lookups above)
// finds, given back right after the read: plies (0 no mate), or PRECALCULATED_PLIES_UNKNOWN when no register
// answers or the data cannot tell.
inline constexpr uint16_t PRECALCULATED_PLIES_UNKNOWN = 0xFFFF;
uint16_t ReadPrecalculatedPlies(const TChessboard& position, TGlobalRegisterLookup lookup);
