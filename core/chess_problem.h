// The part of the problem object that the chess kernel reads and writes: identity, multithreading levels, the
// root position of a multi-threaded solve, the command slot, progress and bookkeeping containers, the links to
// the temporary register and the solutions callback.
//
// Not yet complete: this is only the kernel's view of the problem. The full object (file options, variants,
// registers it owns, solve settings, construction of its root position) is added by the problem-file layer;
// until then the members here are plain defaults and nothing owns the root position or the register.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/chessboard.h"
#include "core/move.h"
#include "platform/sync.h"

class TAggregatedTemporaryChessboardRegister; // the problem's temporary register (register layer)

// Kinds of problem (m_nKind).
constexpr uint8_t PK_DIRECT_MATE = 1;
constexpr uint8_t PK_SELFMATE = 2;
constexpr uint8_t PK_ENGINE_GAME = 4;

// Commands of the command slot (m_byCommand).
constexpr uint8_t CMD_RUN = 0;
constexpr uint8_t CMD_PAUSE = 1;
constexpr uint8_t CMD_POSTPONE = 2; // postpone the move in progress
constexpr uint8_t CMD_STOP = 3;
constexpr int16_t CMD_ALL_THREADS = -1; // m_shCommandThread: the command is for every thread

// The root position of a problem built for two or more threads. The root drivers share its first-move list,
// the parallel byte vectors, the counters and the critical section.
//
// Not yet complete: the constructor gives a zeroed record without a search context; the full set-up (empty
// board, context, processor and thread counts) comes with the problem object.
struct TRootChessboard : TChessboard {
    uint16_t m_wProcessorCount = 0;
    uint16_t m_wThreadCount = 0;
    TMoveList m_firstMoves;
    // Parallel to m_firstMoves: the state byte (negative as a signed byte for moves that still count) and two
    // counters per move.
    std::vector<uint8_t> m_vFirstMoveStates;
    std::vector<uint8_t> m_vFirstMoveCounters;
    std::vector<uint8_t> m_vFirstMoveSubCounters;
    uint64_t m_qwCounters[15] = {};
    uint64_t m_qwValue = 0;
    TCriticalSection m_cs;
    uint32_t m_dwThreadCap = 0; // thread cap kept by the thread-count change; 0 none

    TRootChessboard() : TChessboard() {}
    TRootChessboard(const TRootChessboard&) = delete;
    TRootChessboard& operator=(const TRootChessboard&) = delete;
};

// Reply list of a parent move in the problem's reply map: the key move and up to 19 square bytes.
struct TReplyList {
    TMove m_keyMove;
    uint8_t m_byCount;
    uint8_t m_bySquares[19];
};
static_assert(sizeof(TReplyList) == 24);

// A stored variant of a problem and its moves (kernel's view: the types the line writer reads; the problem's
// list of variants comes with the problem-file layer).
struct TVariantMove {
    TMove m_move;            // from, to, promotion kind
    std::string m_text;      // the move as entered or read (long notation)
    std::wstring m_comment;  // attached after the move; may be empty
};
struct TVariant {
    std::wstring m_name;
    std::vector<TVariantMove> m_moves;
};

// Solutions callback: (32-bit move, move text, problem id, problem name or null).
using TSolutionCallback = void (*)(uint32_t move, const wchar_t* text, uint32_t problemId, const wchar_t* name);

class TChessProblem {
public:
    TChessProblem() = default;
    TChessProblem(const TChessProblem&) = delete;
    TChessProblem& operator=(const TChessProblem&) = delete;

    // The root's thread cap when the root was built for more than one thread, else 0.
    uint32_t GetRootThreadCap() const
    {
        if (m_nRootThreads > 1 && m_pRoot != nullptr)
            return static_cast<const TRootChessboard*>(m_pRoot)->m_dwThreadCap;
        return 0;
    }

    // ---- Identity and threads ----
    uint8_t m_nKind = PK_DIRECT_MATE;
    uint32_t m_nProblemId = 0;
    int8_t m_nLevels = 1;       // multithreading levels of the search
    uint8_t m_nRootThreads = 1; // thread count the root was built for; above 1 the root is a TRootChessboard
    TChessboard* m_pRoot = nullptr; // the root position (not owned in this form)
    std::wstring m_wsDescription;   // the problem's name

    // ---- Key moves and statistics ----
    std::vector<TMove> m_vMarkedMoves;       // key-move vector
    std::vector<bool> m_vMarkedMoveFlags;    // one flag bit per key move
    std::map<uint32_t, uint64_t> m_mapDefenceMoveNodes; // 32-bit move key -> node count
    uint8_t m_nSolveMode = 1;                // solve-mode bits: 1 stop at the first key, 2 all key moves, 4 thread count decided
    std::atomic<uint8_t> m_bFirstSolutionFound{0};
    TSolutionCallback m_pfnSolutionFound = nullptr;
    std::atomic<uint8_t> m_bKingMarchDetected{0};

    // ---- Progress ----
    std::atomic<uint64_t> m_nProgressDone{0};
    uint64_t m_nProgressPasses = 0;          // distinct heuristic combinations counted
    uint8_t m_nProgressRootMoves = 0;
    std::atomic<float> m_fProgressPercent{0.0f};
    uint8_t m_bAnalysingPosition = 0;        // with m_bNoProgress: progress is not counted
    uint8_t m_bNoProgress = 0;
    std::set<std::pair<uint32_t, uint32_t>> m_setHeuristicCombinations; // (mask, parameters)
    TCriticalSection m_csHeuristicCombinations;

    // ---- Command slot: the spin byte guards the command, its thread and the saved command ----
    std::atomic<uint8_t> m_byCommandLock{0};
    std::atomic<uint8_t> m_byCommand{CMD_RUN};
    std::atomic<int16_t> m_shCommandThread{CMD_ALL_THREADS};
    uint8_t m_bySavedCommand = CMD_RUN;      // put back into the slot after a postponement
    int16_t m_shSavedCommandThread = CMD_ALL_THREADS;
    uint16_t m_wPostponePlies = 0;           // a postponement applies at nodes with at least this many plies left
    uint8_t m_byPostponeMode = 0;            // 0 keep the order, 1 swap with the next move, other: move to the end
    std::atomic<uint8_t> m_bDefenceSearch{0}; // set while the search for Black's best defence runs

    // ---- Positions and replies ----
    std::map<uint32_t, TReplyList> m_mapReplies; // keyed by the parent move's 32-bit word
    std::set<std::pair<std::array<uint8_t, 64>, uint16_t>> m_mapStoredPositions; // (board, plies left)
    TAggregatedTemporaryChessboardRegister* m_pTemporaryRegister = nullptr;
};
