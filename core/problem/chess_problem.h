// The problem object: one chess problem with everything a solve of it needs (identity and stipulation, the
// options of its file entry, its root position, its registers, the state of the running solve) and the services
// through which the searches and the user interface steer each other (the command slot, key moves, progress,
// stored positions, the reply map, sub-positions).
//
// Every position links to its problem (m_pProblem), so this record lives in the core. What it needs from the
// layers above (register construction, the candidate filter, the problem-file parser) is handed in through
// TProblemServices as function pointers; a service that is not installed is simply skipped.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/rules/chessboard.h"
#include "core/problem/heuristic_settings.h"
#include "core/problem/settings.h"
#include "core/rules/move.h"
#include "core/problem/sort_indication_set.h"
#include "platform/sync.h"

class TAggregatedTemporaryChessboardRegister; // the problem's temporary register (register layer)
class TPositionAnalysisCache;                 // the problem's position analysis cache (register layer)
template <typename TInfo>
class TChessboardRegister;                    // the problem's solved-problems register (register layer)
class TChessProblem;

// Kinds of problem (m_nKind).
constexpr uint8_t PK_DIRECT_MATE = 1;
constexpr uint8_t PK_SELFMATE = 2;
constexpr uint8_t PK_ENGINE_GAME = 4;

// Longest stipulation in plies: the position stack of a search context has 600 slots.
constexpr uint16_t MAX_STIPULATION_PLIES = 599;
constexpr uint16_t ENGINE_GAME_PLIES = 255;

// Commands of the command slot (m_byCommand).
constexpr uint8_t CMD_RUN = 0;
constexpr uint8_t CMD_PAUSE = 1;
constexpr uint8_t CMD_POSTPONE = 2; // postpone the move in progress
constexpr uint8_t CMD_STOP = 3;
constexpr int16_t CMD_ALL_THREADS = -1; // m_shCommandThread: the command is for every thread

// Solve-mode bits (m_nSolveMode).
constexpr uint8_t SM_FIRST_KEY = 1;       // stop at the first key move
constexpr uint8_t SM_ALL_KEYS = 2;        // find all key moves
constexpr uint8_t SM_THREADS_DECIDED = 4; // the thread count of the root is decided
constexpr uint8_t SM_KEEP_ONCE = 8;       // keep the mode for one solve

// Option bits of the file entry (m_dwFileOptions); the words are those of the problem file.
constexpr uint32_t FO_NOMIRROR = 0x1;
constexpr uint32_t FO_ALLSOLUTIONS = 0x2;
constexpr uint32_t FO_SOLUTION = 0x4;           // SOLUTION, ANSWER, A
constexpr uint32_t FO_STOPONDUAL = 0x8;
constexpr uint32_t FO_STOPON3SOL = 0x10;
constexpr uint32_t FO_USEMAINVARIANTASSORTINDICATIONS = 0x20;
constexpr uint32_t FO_NOGLOBREG = 0x40;
constexpr uint32_t FO_SAFEMODE = 0x80;
constexpr uint32_t FO_MIRRORONLY = 0x100;
constexpr uint32_t FO_EXPECTEDSORTWHITEMOVES = 0x200; // EXPECTEDSORTWHITEMOVES, SWM, EXPECTEDSORTWHITEMOVESONLY
constexpr uint32_t FO_EXPECTEDSORTWHITEMOVESONLY = 0x400;
constexpr uint32_t FO_GUICHECKBESTDEFENCE = 0x800;
constexpr uint32_t FO_GUICHECK = 0x1000;        // GUICHECK, GUICHECKBESTDEFENCEANDAUX
constexpr uint32_t FO_REQUIRESSYZYGY = 0x2000;
constexpr uint32_t FO_ALLSOLUTIONSREQUIRESSYZYGY = 0x4000;
constexpr uint32_t FO_STOPON4SOL = 0x8000;

// Thread priorities (m_nThreadPriority), in the platform's levels.
constexpr int32_t THREAD_PRIORITY_BELOW_NORMAL_LEVEL = -1;

// Orders moves by from square, to square and promotion kind (marks and the extra byte are ignored).
struct TMoveKeyLess {
    bool operator()(const TMove& a, const TMove& b) const
    {
        if (a.from != b.from)
            return a.from < b.from;
        if (a.to != b.to)
            return a.to < b.to;
        return a.PromotionKind() < b.PromotionKind();
    }
};

// The root position of a problem built for two or more threads. The root drivers share its first-move list,
// the parallel byte vectors, the counters and the critical section.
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

    // A zeroed record without a search context (for tests and for callers that set it up themselves).
    TRootChessboard() : TChessboard() {}
    // An empty root position with a search context of its own (owner and root: this record), built for the
    // given thread and processor counts. The owner frees the context (FreeSearchContext) before deleting it.
    TRootChessboard(uint16_t threads, uint16_t processors);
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

// An entry of the reply map: the position after the White move (a search-stack slot copy, not owning its
// context) and its reply list.
struct TReplyMapEntry {
    TChessboard m_position;
    TReplyList m_record;
};
using TReplyMap = std::map<TMove, TReplyMapEntry, TMoveKeyLess>;

// A stored variant of a problem and its moves.
struct TVariantMove {
    TMove m_move;            // from, to, promotion kind
    std::string m_text;      // the move as entered or read (long notation)
    std::wstring m_comment;  // attached after the move; may be empty
};
struct TVariant {
    std::wstring m_name;
    std::vector<TVariantMove> m_moves;
};

// Key-move exchange slot of an all-solutions solve: 1024 bytes, moves from byte 4 on. Writers reserve an entry
// (m_byReserved), store the move, then publish it (m_byPublished); the threads skip moves already listed.
struct TKeyMoveExchangeSlot {
    static constexpr uint32_t CAPACITY = 255; // (1024 - 4) / 4 entries; the byte counts cannot go further
    std::atomic<uint8_t> m_byReserved{0};
    std::atomic<uint8_t> m_byPublished{0};
    std::atomic<uint8_t> m_bBusy{0};
    uint8_t m_byUnused = 0;
    std::atomic<uint32_t> m_dwMoves[CAPACITY] = {};
};
static_assert(sizeof(TKeyMoveExchangeSlot) == 1024);

// Callbacks of the problem.
// A key move (or, for m_pfnRefutationFound, a refutation) was found: (32-bit move, move text, problem id, name).
using TSolutionCallback = void (*)(uint32_t move, const wchar_t* text, uint32_t problemId, const wchar_t* name);
// Asks the user to choose heuristics before the root search: (position, flag, candidate list) -> 1 to go on.
using TChooseHeuristicsCallback = uint8_t (*)(TChessboard* position, uint8_t flag, TMoveList* candidates);
// Called by the solving driver right after each ResetForSolving when a window is attached.
using TBeforePassCallback = void (*)(TChessProblem* problem, uint8_t forcedThreads);

// Services of the layers above the core that the problem object uses. The register, the candidate filter and
// the problem-file parser sit above this record, so they are handed in here; any pointer may be null.
struct TProblemServices {
    // Processor count for the root's thread count; null: the platform's logical processor count.
    uint32_t (*pfnCountProcessors)() = nullptr;
    // Builds the problem's temporary register (its back link to the problem set) and frees it.
    TAggregatedTemporaryChessboardRegister* (*pfnCreateTemporaryRegister)(TChessProblem* problem) = nullptr;
    void (*pfnDestroyTemporaryRegister)(TAggregatedTemporaryChessboardRegister* reg) = nullptr;
    void (*pfnSetTemporaryRegisterBucketCount)(TAggregatedTemporaryChessboardRegister* reg, uint32_t buckets) = nullptr;
    // Stores "mate within plies" for the position, making room first when the register is full; nothing when
    // the register stays full.
    void (*pfnInsertStoredPosition)(TAggregatedTemporaryChessboardRegister* reg, const TChessboard& position,
                                    uint16_t plies) = nullptr;
    // Reads a set of squares ("c7,f7"): false for a malformed text.
    bool (*pfnParseSetOfSquares)(const std::string& text, std::vector<uint8_t>& squares) = nullptr;
    // Stores the squares as the figure list of the position's search context and activates it.
    void (*pfnActivateDontLetFigureUnblock)(TChessboard& position, const std::vector<uint8_t>& squares) = nullptr;
    // The node candidate filter: filters and orders count moves in place, returns the new count.
    uint32_t (*pfnFilterWhiteCandidates)(TChessboard& position, TMove* moves, uint32_t count) = nullptr;
    // Whether built-in settings exist for the piece-placement field of a FEN.
    bool (*pfnHasPredefinedSettings)(const std::string& placement) = nullptr;
};

const TProblemServices& ProblemServices();
// Install before any problem is built; the register of a problem is made with the services in force then.
void SetProblemServices(const TProblemServices& services);

class TChessProblem {
public:
    TChessProblem();
    // The working copy for a throw-away analysis (single-threaded root, fresh registers, no variants).
    TChessProblem(const TChessProblem& source);
    TChessProblem& operator=(const TChessProblem&) = delete;
    ~TChessProblem();

    // ---- Root and solve preparation ----
    // Rebuilds the root for a thread count (0: the processor count; a file's THREADS wins) unless it fits.
    void RebuildRoot(uint8_t threads);
    // Empties the position analysis cache and the per-solve maps, chooses the solve mode and the scheduler
    // levels, rebuilds the root.
    TChessboard* ResetForSolving(uint8_t forcedThreads);
    // Hands the memory of the root's position stack back to the system between uses: a later search or analysis
    // writes it afresh, and the stack holds nothing that a new one reads. Call only while nothing searches or
    // analyses the problem. False, with nothing done, while the displayed position lies in the stack (a game's
    // moves, a played key: go to the start first) or when the root is not the problem's own.
    bool ReleaseRootStack();
    std::wstring GetStipulationText() const; // throws std::string for an unsupported kind
    uint32_t MarkSolveStart();
    // Waits while more than count online lookups are pending, at most the time given rounded up to whole 100 ms
    // steps; true when none is left.
    bool WaitForLookups(uint32_t milliseconds, int16_t count);

    // ---- Small accessors ----
    TChessboard* GetRoot() const { return m_pRoot; }
    TChessboard* GetDisplayed() const { return m_pDisplayed; }
    const std::wstring& GetName() const { return m_wsDescription; }
    uint8_t GetKind() const { return m_nKind; }
    void SetKind(uint8_t kind);
    uint32_t GetFileOptions() const { return m_dwFileOptions; }
    uint8_t GetRootThreads() const { return m_nRootThreads; }
    bool UsesPredefinedSettings() const { return m_bUsePredefinedSettings != 0; }
    // The root as a TRootChessboard, or null when it is a plain position. A working copy keeps the source's
    // m_nRootThreads over a plain root, so the count alone does not tell; a root set from outside (tests) is
    // taken by the count.
    TRootChessboard* GetMultiThreadRoot() const
    {
        if (m_pRoot == nullptr)
            return nullptr;
        const bool multi = m_pRoot == m_pOwnedRoot ? m_bOwnedRootIsMultiThread : m_nRootThreads > 1;
        return multi ? static_cast<TRootChessboard*>(m_pRoot) : nullptr;
    }
    // The root's thread cap when the root was built for more than one thread, else 0.
    uint32_t GetRootThreadCap() const
    {
        const TRootChessboard* root = m_nRootThreads > 1 ? GetMultiThreadRoot() : nullptr;
        return root != nullptr ? root->m_dwThreadCap : 0;
    }
    // Stipulation setters: n moves, clamped to the plies the search stack holds (1 ... 599).
    void SetMateInMoves(int n);
    void SetSelfmateInMoves(int n);
    void AddMovesToStipulation(int n);
    void ResetAnalysisDepth() { m_shSearchPlies = static_cast<int16_t>(m_nStipulationPlies); }
    void ClearKeyMoves() { m_vMarkedMoves.clear(); m_vMarkedMoveFlags.clear(); }
    void ClearSubPositions() { m_mapSubPositions.clear(); }

    // ---- Command slot ----
    // Precedence stop > postpone > pause > run: refused when the command is below the pending one, or equal to
    // it and addressed to another single thread.
    bool PostCommand(uint8_t command, int16_t threadId);
    // Refused while a stop is pending; otherwise stores the command (the re-arming after a postponement).
    bool SetCommandUnlessStopping(uint8_t command, int16_t threadId);
    void PostStopToAll();
    void ClearPostponeCommand(); // a pending postponement becomes run
    // The user interface's postponement: keeps the pending command as the deferred one, then posts 2 with the
    // level (plies left), the reorder mode and the continue mode (with its target move when continue is 0).
    void PostPostponement(int16_t threadId, uint16_t level, uint8_t reorder, uint8_t cont, TMove target);
    // Resets the slot to run for all threads (the user interface's resume and the start of an analysis).
    void ResumeCommands();
    // The pending command when it concerns the thread (addressed to it or to all), else CMD_RUN; under the
    // spin byte.
    uint8_t CommandFor(int16_t threadId);

    // ---- Key moves and progress ----
    // Appends a key move not found yet (also to the exchange slot), then applies the stop-on-n-solutions options.
    void AddKeyMove(const TMove& move);
    // The node searches read the found key moves only through these (under the key-move section).
    bool IsKeyMoveFound(const TMove& move) const;
    size_t GetKeyMovesFound(std::vector<TMove>& moves) const;
    void ClearKeyMovesFound();
    void AdvanceProgress();
    void RegisterHeuristicsCombination(uint32_t mask, uint32_t params);
    void SetKingMarchDetected() { m_bKingMarchDetected.store(1); }

    // ---- Marked (defence) moves ----
    std::map<uint32_t, uint64_t>* GetMoveNodeMap() { return &m_mapDefenceMoveNodes; }
    std::vector<TMove>* GetKeyMoves() { return &m_vMarkedMoves; }
    void SetMoveFlag(const TMove& move, bool flag);
    bool RemoveFlaggedMove(const TMove& move);
    void PushFrontMove(const TMove& move);

    // ---- Analysed position ----
    // Captures the position's settings (sign -1 while a displayed position is analysed, else 1) unless the
    // snapshot held is of a higher sign, or of the same sign and the same board.
    void UpdateAnalysedPosition(const TChessboard& position);
    // A snapshot is held: RestoreSolveSettings puts it back into the position (and its problem), true.
    bool ApplySavedSolveSettings(TChessboard& position);

    // ---- Stored positions ----
    void AddStoredPosition(const uint8_t* board, uint16_t pliesLeft);
    void InsertStoredPositionsIntoRegister(const TChessboard& position);

    // ---- Reply map ----
    void RecordReply(TChessboard& position, const TMove& move, const TReplyList& record);
    bool HasPassMoveInReplyMap() const;
    bool HasMoveInReplyMap(const TMove& move) const;
    const TReplyMapEntry* FindReply(const TMove& move) const;

    // ---- Sub-positions ----
    void AddSubPosition(uint16_t plies, const uint8_t* board, uint32_t a, uint32_t b, uint64_t count);

    // ---- Heuristic options and expected order ----
    void ApplyProblemHeuristicSettings(TChessboard& position) const;
    void CheckExpectedSortWhiteMoves(TMove* moves, uint32_t count, TChessboard* position);
    std::string GetExpectedSortFailure();
    bool IsKnownComposition() const;

    // ---- Identity and threads ----
    uint8_t m_nKind = PK_DIRECT_MATE;
    uint32_t m_nProblemId = 0;
    uint16_t m_nStipulationPlies = 3; // 2n-1 mate in n, 2n+1 selfmate in n, 255 engine game
    TChessboard* m_pRoot = nullptr;      // the root position; a TRootChessboard when built for several threads
    TChessboard* m_pDisplayed = nullptr; // the position shown on the board (not owned)
    uint8_t m_nThreads = 1;              // threads wanted at the root
    int8_t m_nLevels = 1;                // multithreading levels of the search
    uint8_t m_nRootThreads = 1;          // thread count the root was built for; above 1 the root is a TRootChessboard
    uint8_t m_nRootMovesFinished = 0;

    // ---- File entry ----
    TMoveList m_ExpectedKeyMoves;
    TMoveList m_ExpectedSortWhiteMoves;  // an entry that failed the check has 64 added to its from and to squares
    uint8_t m_bMirrored = 0;
    uint8_t m_bMirrorPass = 0;
    uint32_t m_dwFileOptions = 0;        // FO_* bits
    uint8_t m_bUsePredefinedSettings = 0; // USEPREDEFINEDSETTINGS
    int8_t m_nFileThreads = -1;
    int8_t m_nFileLevels = -1;
    int16_t m_shFileSchedulerLevels = -1;
    int16_t m_shLichessLevels = -1;
    int32_t m_nGlobalRegisterMB = -1;
    uint8_t m_bStopRelaxOnFirstSolution = 0;
    std::wstring m_wsDescription;        // the problem's name
    uint8_t m_nForcedSolveMode = 0;
    uint8_t m_nThreadsOverride = 0;
    std::atomic<uint8_t> m_bFirstSolutionFound{0};

    // ---- Key moves and statistics ----
    // Black's replies listed by the Black's-defence search (the search calls it "defence list"), one flag bit each.
    std::vector<TMove> m_vMarkedMoves;
    std::vector<bool> m_vMarkedMoveFlags;
    std::map<uint32_t, uint64_t> m_mapDefenceMoveNodes; // 32-bit move -> node count ("defence node-count map")
    int16_t m_shGuiCheckCount = 1;
    uint32_t m_nSolveStartTick = 0;
    TMoveList m_KeyMovesFound;               // key moves found by the current solve (the search calls it "found-key list")
    TChessboard* m_pKeyMovePosition = nullptr;
    FILE* m_pMovesLog = nullptr;             // closed with the problem
    // The last analysed position with its settings (sign 1: captured in a normal solve, -1: while a displayed
    // position was analysed, 0: empty); kept between solves, guarded by a process-wide section.
    THeuristicSettings m_AnalysedPosition;
    std::set<std::pair<std::array<uint8_t, 64>, uint16_t>> m_mapStoredPositions; // (board, plies left)
    std::map<uint32_t, std::string> m_mapHeuristicOptions; // special-heuristic bit -> "OFF" or parameter text
    std::set<std::string> m_setRequires;
    std::set<std::string> m_setAllSolutionsRequires;
    uint8_t m_bSchedulerOff = 0;
    TKeyMoveExchangeSlot* m_pSharedKeyMoves = nullptr; // held during an all-solutions solve (not owned)
    std::atomic<int16_t> m_shPendingLookups{0};
    uint8_t m_bHeuristicsDialogOpen = 0;
    int16_t m_shLFQMDepth = -1;
    std::atomic<uint8_t> m_bKingMarchDetected{0};
    // Set by the node filter when a lone rook's lines may repeat: from then on its passes test repetitions.
    std::atomic<uint8_t> m_byRepetitionSetting{0};

    // ---- Progress ----
    std::atomic<uint64_t> m_nProgressDone{0};
    uint64_t m_nProgressPasses = 0;          // distinct heuristic combinations counted
    uint8_t m_nProgressRootMoves = 0;
    std::atomic<float> m_fProgressPercent{0.0f};
    std::set<std::pair<uint32_t, uint32_t>> m_setHeuristicCombinations; // (mask, parameters)
    TCriticalSection m_csHeuristicCombinations;

    std::map<std::wstring, TVariant> m_mapVariants;
    uint8_t m_bStoppedByUser = 0;
    uint8_t m_bThreadCountRequested = 0;

    // ---- Command slot: the spin byte guards the command, its thread and the deferred command ----
    std::atomic<uint8_t> m_byCommandLock{0};
    std::atomic<uint8_t> m_byCommand{CMD_RUN};                 // m_nCommand
    std::atomic<int16_t> m_shCommandThread{CMD_ALL_THREADS};   // m_shCommandThreadId
    std::atomic<uint8_t> m_bStopResponsive{1}; // 0 while the driver loads precalculated data
    uint8_t m_bySavedCommand = CMD_RUN;      // m_nDeferredCommand: put back into the slot after a postponement
    int16_t m_shSavedCommandThread = CMD_ALL_THREADS; // m_shDeferredThreadId
    uint16_t m_wPostponePlies = 0;           // m_shPostponeLevel: applies at nodes with at least this many plies left
    uint8_t m_byPostponeMode = 0;            // m_nPostponeReorder: 0 keep, 1 swap with the next move, other: to the end
    uint8_t m_nPostponeContinue = 1;         // 1 the next move, n >= 2 skip n - 1 more, 0 go on with the target move
    TMove m_PostponeTargetMove{};

    // ---- Node counts and solve settings ----
    // The settings of this problem's solve: the published settings when the problem is made, taken again where a
    // solve or an analysis starts. The searches read these, never the published ones.
    TSettings m_settings{*Settings()};
    std::atomic<uint64_t> m_nNodeCount{0};
    std::atomic<uint64_t> m_nDeepNodeCount{0}; // the search calls it "proof-node counter"
    // A reply ordering of this solve left out a legal Black reply because a special heuristic forbids it: a mate
    // found holds only under those heuristics. Cleared where a solve starts.
    std::atomic<uint8_t> m_bRepliesDroppedByHeuristics{0};
    uint8_t m_nSolveMode = SM_FIRST_KEY;     // SM_* bits; the root drivers also test for the exact value 2
    int8_t m_nKeyLine = -1;
    int16_t m_shKeyDiagonal = -1;
    TAggregatedTemporaryChessboardRegister* m_pTemporaryRegister = nullptr; // owned when built by the services
    int32_t m_nThreadPriority = THREAD_PRIORITY_BELOW_NORMAL_LEVEL;
    uint32_t m_dwRequiredHeuristics = 0;
    uint8_t m_abStartChecks[10] = {};
    uint8_t m_bSafeMode = 0;                 // the search calls it "QuickMode-off flag"
    uint8_t m_nSchedulerLevels = 6;
    uint8_t m_bCustomScheduler = 1;
    std::atomic<uint8_t> m_bDefenceSearch{0}; // the search calls it "position-analysis flag" (Black's-defence search runs)
    uint8_t m_bAnalysingPosition = 0;        // the search calls it "displayed-position flag"
    uint8_t m_bKeepHeuristics = 0;
    uint8_t m_bNoProgress = 0;               // with m_bAnalysingPosition: progress is not counted
    uint8_t m_bAllowSingleQueenKeys = 0;     // a position carrying SH_SINGLEQUEENMATE takes a fixed-piece register key
    int16_t m_shSearchPlies = 3;
    uint8_t m_bLookForQuickerMate = 1;       // the search calls it "bounded quicker-mate flag"
    uint8_t m_nMainVariantAsSortIndications = 0;
    std::set<std::wstring> m_setTags;
    TReplyMap* m_pReplyMap = nullptr;        // owned
    uint64_t m_nSolveStartTick64 = 0;
    uint64_t m_nLastProgressTick = 0;
    // Tick stamps of the time-dependent relaxation, indexed by the 8-bit relaxation counter (all 256 values).
    uint64_t m_anPlyTicks[256] = {};
    TSolutionCallback m_pfnSolutionFound = nullptr;
    TSolutionCallback m_pfnRefutationFound = nullptr;
    TChooseHeuristicsCallback m_pfnChooseHeuristics = nullptr;
    TBeforePassCallback m_pfnBeforePass = nullptr;
    // Sub-positions: key b << 32 | a -> (64-byte board -> node count).
    std::map<uint64_t, std::map<std::array<uint8_t, 64>, uint64_t>> m_mapSubPositions;
    // The analyses of the White king's squares (register layer; GetPositionAnalysisCache makes it on first use).
    // Shared, so that this record can hold it without seeing its type.
    std::shared_ptr<TPositionAnalysisCache> m_pPositionAnalysisCache;
    // Not yet complete: the candidate-info, problem-move, sub-position-hint and transposition maps come with
    // their subsystems.

    // ---- Register files and solved-problems database ----
    // The solved-problems register (register layer; GetSolvedProblemsRegister makes it on first use). Shared,
    // so that this record can hold it without seeing its type.
    std::shared_ptr<TChessboardRegister<bool>> m_pSolvedProblemsRegister;
    uint8_t m_bDatabaseLoadPending = 0;      // set by TChessboardRegister::SetPosition until the files are read
    uint32_t m_dwLastAutoSaveTick = 0;       // 32-bit tick of the last automatic save of the temporary register
    // ---- end of register files and solved-problems database ----

    // ---- Collection entry fields (file reader and writer) ----
    TSortIndicationSet m_FileSortIndications; // the sort indications of the file entry
    TSortIndicationSet m_SortIndications;     // the set the search uses (filled before each solve)
    // ---- end of collection entry fields ----

    // ---- Sea snake (set in the heuristics selection) ----
    // The four squares of SH_SEASNAKE (255 none), whether the search may look for a sea snake at the root, and the
    // mark that SH_SEASNAKE was left on with an empty move map.
    uint8_t SeaSnakeApproach = 255;
    uint8_t SeaSnakeTurnBack = 255;
    uint8_t SeaSnakePendulum1 = 255;
    uint8_t SeaSnakePendulum2 = 255;
    uint8_t bSeaSnakeAllowed = 1;
    uint8_t bSeaSnakeWithoutMoves = 0;
    // The move map: the White moves after which the sea snake applies, in the order they were given, each once;
    // empty = no restriction.
    std::vector<TMove> m_SeaSnakeMoves;
    // ---- end of sea snake ----

private:
    void BuildRoot(uint8_t threads, uint32_t processors);
    void DeleteRoot();
    void CreateTemporaryRegister();

    TChessboard* m_pOwnedRoot = nullptr; // the root this problem built (m_pRoot unless a caller re-pointed it)
    bool m_bOwnedRootIsMultiThread = false;
    void (*m_pfnDestroyTemporaryRegister)(TAggregatedTemporaryChessboardRegister*) = nullptr;
};

// Allocation failures counted and swallowed by the services that may drop an entry (AddSubPosition).
extern std::atomic<uint64_t> AllocationFailureCount;

// The problem's id (for callers that hold only a pointer).
inline uint32_t GetProblemId(const TChessProblem* problem) { return problem->m_nProblemId; }

// Online lookups: a problem waiting for online answers is queued with its pending count raised; the completion
// routine lowers the count of the first queued problem whose root FEN begins with the text before "_".
void QueueProblemForLookup(TChessProblem* problem);
void RemoveProblemFromLookupQueue(TChessProblem* problem);
void OnLiChessLookupDone(const std::string& fen);
