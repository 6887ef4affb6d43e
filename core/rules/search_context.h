// One search context per searching thread: the per-ply position stack and the thread's search state.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <new>
#include <vector>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"
#include "platform/sync.h"

constexpr int POSITION_STACK_SIZE = 600;
constexpr int SPARE_POSITION_COUNT = 13;
constexpr uint16_t NO_SPARE_SLOT = 0xFFFF;

// Raised when a context's position memory cannot be allocated.
class TOutOfMemory : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "Cannot allocate memory"; }
};

// The plain fields of the search state: copied byte for byte by TSearchState's assignment.
struct TSearchStateFields {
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
    uint16_t m_wFigureListChangePly = 0;    // plies left at which the search began the moved-piece list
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
    // The root candidates' result bytes (state, two counters), read by the progress output; the links are set
    // by the root preparation and freed by their owner (the state frees only the copies its copy constructor made).
    std::vector<uint8_t>* m_pVectors[3] = {nullptr, nullptr, nullptr};
    int16_t m_wSaveQueenPlies = 0;
    uint8_t m_bSaveQueenRookDelayed = 0;   // SH_SAVEQUEEN/ROOK tolerates a loss for a while (else cuts at once)
    uint8_t m_bKeepWhiteBishop = 0;        // SH_SAVEQUEEN/ROOK: losing a White bishop counts too
    uint8_t m_bSaveQueenRookLostRook = 0;  // the tolerated loss was a rook
    uint8_t m_byOfficerLossAllowance = 0;  // SH_DONTLOSEANYFIGURES: White officers that may be lost (0 or 1)
    int16_t m_wEdgeReturnMoves = 0;
    int16_t m_wEdgeReturnPlies = 0;
    uint8_t m_bCaptureKnightSuspended = 0;
    uint8_t m_byCaptureKnightVariant = 0;   // which form of SH_CAPTUREKNIGHT the cut test applies (0 lone knight)
    int8_t m_chSeaSnakeCount = 0;           // non-zero: SH_SEASNAKE also accepts a mate in two
    uint64_t m_qwFillerWords[8];
    TSquareList m_byKeySquareLists[7];
    uint16_t m_wPlyMoveIndex[POSITION_STACK_SIZE];
    TMove m_mateMove{};
    bool m_bMovesLogShared = false;
    uint32_t m_dwSingleQueenTargets = 0xFFFFFFFF;
    uint8_t m_bySingleQueenTarget = 0;
    uint8_t m_bySingleQueenSide = 255;
    TSquareList64 m_frozenSquares;
    TSquareList64 m_capturableFrozenSquares;
    // FindForcedMate settings.
    uint8_t m_byFFMStartMode = 255;
    uint8_t m_byFFMMode = 2;
    uint8_t m_byFFMRelaxationCount = 0;
    uint8_t m_byFFMWithOtherHeuristicsPrefix = 1; // the byte before "FFM with other heuristics"
    uint8_t m_byFFMWithOtherHeuristics = 255;      // 1 Yes, 0 No, 255 Partially
    uint8_t m_bEnableHeurFallback = 1;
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
    // Analysis log: the writers write only while the enable byte is set (every reset sets it); the file and the
    // thread id for which it was opened; why the last doubtful result was given (a heuristic's bit, 0 or -1 for a
    // temporary-register answer, -2 to -32 an impossibility); the relaxations accepted in this solve.
    uint8_t m_byLogEnable = 1;
    int32_t m_nDoubtfulReason = 0;
    int32_t m_nLogFileThreadId = 0;
    uint8_t m_byRelaxationCount = 0;
    FILE* m_pMovesLog = nullptr;
    uint64_t m_qwLastProgressTick = 0;

    // ---- Heuristic and FindForcedMate settings ----
    // Setting bytes of the heuristics dialog, copied by the solve-settings snapshot (THeuristicSettings) together
    // with m_bKeepKingOnEdgeStrict, m_bAutoDynRelaxHeuristics, the tracked-piece count and lists,
    // m_byKeyFigureSquare, m_bKeyFigureStraightLine, m_wEdgeReturnMoves and m_wEdgeReturnPlies (the "defer check"
    // moves and the plies at which the deferred check falls due), the FindForcedMate bytes above and
    // m_bAllowPassWithoutHeuristics.
    uint8_t bKingMoveExceptions = 0;      // "allow exc": the strict edge rule has a few exceptions
    uint8_t bExtEdgeBackToEdgeOnly = 0;   // "move unless on the edge" form of the ext.edge rule (not in the snapshot)
    uint8_t bSurroundedStrict = 0;        // "strict (max 2 free sqrs)" form of SH_ASSERTBLACKKINGSURROUNDED
    int8_t KingNearCornerLimit = 0;       // SH_KEEPKINGNEARCORNER: +n at most n squares, -n at most n moves away
    uint8_t bUnblockFigureHasPawn = 0;    // one of the unblock figures is a Black pawn
    uint8_t bUnblockFigureFromRoot = 0;   // 1: the dialog stored the unblock figures; 0: the search set them itself
    uint8_t EdgeRelaxCaptures = 0;        // relax the edge heuristics after this many captured figures; 0 off
    uint8_t bEdgeRelaxCountPawns = 0;     // captured pawns count too
    uint8_t bEdgeRelaxOnAdvancedPawn = 0; // relax the edge heuristics on an advanced pawn
    uint8_t bEdgeRelaxExtEdgeOnly = 1;    // the relaxation applies to the ext.edge form only
    uint8_t bEdgeRelaxSkipDeferCheck = 1; // skip the deferred check when the material balance cannot change
    uint8_t bEdgeIncludeInnerCorners = 0; // b2, b7, g2 and g7 count as edge squares
    uint8_t DontLoseFiguresScope = 0;     // SH_DONTLOSEANYFIGURES: 0 figures, 1 with pawns, 2 with promotable pawns
    uint8_t bLetRelaxHeuristics = 1;      // the heuristics may be relaxed when a pass fails
    uint8_t bApplyDLFUDynamically = 1;    // the search may switch SH_DONTLETFIGUREUNBLOCK on by itself
    uint8_t bPromotedPieceStrict = 0;     // "strict (less exceptions)" of the don't-let-promoted heuristics
    uint8_t bFFMAddCapturesNearBlackKing = 1;
    uint8_t bRunFFMCycleTwice = 0;        // run the whole FFM cycle twice, first with all other heuristics on
    uint8_t bFFMInitialEdgePass = 0;      // "Partially + initial pass with edge heur."
    uint32_t InitialEdgePassSavedMask = 0; // the full mask, kept for the passes after the initial edge pass
    uint8_t MainDiagonalBlackPiece = 255; // the Black piece not let leave the main diagonal; 255 none
    uint8_t KeyPinnedPieceSquare = 255;   // the Black piece pinned on the key white figure's line; 255 none
    uint8_t m_bySaveQueenRookOption = 0;  // the option of SH_SAVEQUEEN/ROOK that enters the heuristic parameters
    // Further heuristic setting fields that the snapshot carries one to one; no search reads them yet.
    int16_t m_shHeuristicSettingB = 0;
    uint8_t m_byHeuristicSettingC = 0;
    uint8_t m_byHeuristicSettingD = 0;
    uint8_t m_byHeuristicSettingE = 0;
    // ---- end of heuristic and FindForcedMate settings ----

    // ---- Mate search fields (search/: the solve entry, node search, reply loop, quicker-mate drivers) ----
    // m_wPlyMoveIndex above is the repetition-ply table R of the node searches: R[p] is read by a node with p
    // plies left (written by its reply searches), a node leaves its repetition depth in R[p + 1], and the
    // make-move routines clear the entry of the new ply.
    TMove m_currentRootMove{};                 // White's first move of the line being searched
    TChessboard* m_pQuickerMateOuterPosition = nullptr;
    uint16_t m_wQuickerMateOuterPlies = 0;
    int16_t m_shQuickerMateBound = 0;          // in moves; read by the king-route search
    uint8_t m_bQuickerMateMaterialGate = 0;
    uint8_t m_bNoZugzwangTry = 0;
    uint8_t m_byCutTestNesting = 0;            // the evaluator's special-heuristic cut test is running
    uint16_t m_wQuickerMateLimit = 0xFFFF;     // cap of the automatic quicker-mate depth along filter-marked lines
    uint16_t m_wZugzwangProbePlies = 0xFFFF;   // all ones: no zugzwang-triangle probe runs
    uint32_t m_dwMaskInForce = 0;              // special-heuristics mask noted by the solve entry
    uint8_t m_bAllowPassWithoutHeuristics = 1;
    uint8_t m_bEdgePass = 0;                   // a node runs the edge pass of the reply loop
    uint8_t m_byEdgePassNesting = 0;
    int8_t m_chQueenWaitingSquare = -1;        // negative: none
    uint8_t m_bOwnStopPosted = 0;
    uint8_t m_bBlockedFigureSetting = 0;
    uint8_t m_byRelaxationScratch = 0;         // kept by the relaxation between its calls
    uint16_t m_wCollectingPly = 0;             // the level-1 reply search examines every reply at these plies left
    uint16_t m_nTrialProbeDepth = 0;           // the probe depth the last candidate trial chose (9 the deep probe)

    // ---- Reply ordering (heuristics/reply_ordering*) ----
    // Set while a Black-reply ordering runs on this thread (saved and restored by every call), and the position
    // of the outermost ordering call of that stretch (not cleared when it ends).
    uint8_t m_byReplyOrderingActive = 0;
    TChessboard* m_pOutermostOrderedPosition = nullptr;
    // ---- Relaxation state (heuristics/relaxation.cpp) ----
    // Options and analysis results that the step-by-step relaxation of the special heuristics reads, and the
    // state it keeps between its calls. The problem analysis sets the options; every field is 0 until it does.
    // Other fields it reads: bLetRelaxHeuristics, the FindForcedMate bytes, InitialEdgePassSavedMask (the mask
    // of the initial edge pass), m_bEnableHeurFallback, m_bKeepKingOnEdgeStrict, bSurroundedStrict,
    // bApplyDLFUDynamically, m_byTrackedPieceCount with the tracked squares (the figure list) and
    // m_byRelaxationCount (the relaxation counter, which indexes the problem's tick table).
    uint8_t FFMRelaxCountFirstCycle = 0;        // FindForcedMate widenings while bRunFFMCycleTwice is set
    uint8_t bAlmostStrictKeepKingOnTheEdge = 0; // "ALMOST_STRICT" form of the strict edge rule
    uint8_t bStrictExtendedEdge = 0;            // "strict" form of SH_KEEPKINGWITHINEXTEDGE
    uint8_t bEdgeIncludeCorner = 0;             // "incl.corner" of the edge heuristics
    uint8_t bEdgeSetWithFlights = 0;            // the edge heuristic was chosen while the Black king had flights
    uint8_t FigureListPreviousCount = 0;        // the figure-list count before its last reduction
    uint8_t FigureListMinorCount = 0;
    uint8_t bFigureListEff = 0;                 // "EFF" of SH_DONTLETFIGUREUNBLOCK
    TSquareList ReleasableBlackRooks{};         // Black rooks released from the figure list first
    uint8_t bFigureListReturnLimit = 0;
    uint8_t bFilteredSearchActive = 0;
    uint8_t bRelaxFilterFlag = 0;               // the figure list was dropped while the fallback is on
    uint8_t FreeBlackOfficerCount = 0;
    uint8_t BlockedBlackPieceCount = 0;
    uint8_t bPromotedQueenRuleRelaxed = 0;      // SH_DONTLETPROMOTEDQUEENMOVE may be dropped early
    uint8_t bBlackQueenCheckSpecial = 0;        // SH_DONTLETBLACKQUEENCHECKTWICE may be dropped early
    uint8_t MobileBlackPieceCount = 0;          // mobile Black pieces at the root
    uint8_t CandidateSelectionFlag = 0;
    uint8_t RelaxStateA = 0;                    // pending swap of SH_DONTLETFIGUREUNBLOCK and SH_KEYWHITEFIGURE
    uint8_t RelaxStateB = 0;                    // the figure list is suspended for one pass
    uint8_t CurrentKeyFigureSquare = 255;       // the key figure's square along the line the candidate cuts follow
    uint16_t ProbeDepth = 0;                    // depth of the quick refutation search's node being searched
    // ---- end of relaxation state ----

    // ---- Postponement mark (search/: the command-slot poll and the searches that take answers) ----
    // Set when a search of this context answers because of a postponement rather than a proof (a White node one
    // ply below the level answers 1, deeper searches 0); the search that takes the answer clears it and treats
    // the move as not settled, whether or not another thread has carried the postponement out meanwhile.
    uint8_t m_bPostponeInterrupted = 0;
    // ---- end of postponement mark ----
};
static_assert(std::is_trivially_copyable_v<TSearchStateFields>);

// The per-thread search state: the plain fields plus the members that own memory or a lock.
struct TSearchState : TSearchStateFields {
    TMoveList m_moveList;
    std::map<uint64_t, uint64_t> m_map;
    TCriticalSection m_cs;
    std::vector<TMoveList> m_moveLists;
    // Written by the thread scheduler, read by this thread's searches without a lock.
    std::atomic<uint8_t> m_byStopLevel{0};   // 0 run, 1 pause, 2 or more leave the search
    std::atomic<uint8_t> m_byCancelCount{0}; // non-zero: the search was cancelled, results are not recorded

    TSearchState();
    // A copy that owns deep copies of the other's three vectors; its per-ply move pointers are cleared.
    TSearchState(const TSearchState& other);
    // Copies the move list, map and move lists, then every plain field. The vector links are shared with the
    // source afterwards (not owned), and a moves log taken over from the source is treated as shared, so that
    // only the state that opened a log closes it.
    TSearchState& operator=(const TSearchState& other);
    ~TSearchState();

    // Per-problem reset; with keepRoot false the root and owner links are cleared too.
    void Reset(bool keepRoot);
    // Sets the three vector links to null, freeing only copies this state owns.
    void ResetVectorLinks();

private:
    void FreeOwnedVectors();
    bool m_bOwnsVectors = false;
};

// Sets both 0xFF per-ply byte tables to 0xFF, the move counts and move pointers to 0 and the three vector links
// to null (vectors the state does not own are not freed).
void ResetPerPlyTables(TSearchState& state);

// Where a context's stack and spare block live. A problem's root position keeps its context for the problem's
// whole life but writes its stack only while a search or an analysis runs on it: its blocks are reserved pages,
// which cost memory only once written and can be handed back between uses (ReleasePositionStack). The contexts
// of the searching threads are short-lived copies and stay on the heap.
enum class TStackMemory : uint8_t { Heap, ReservedPages };

struct TSearchContext {
    TChessboard* m_pPositionStack = nullptr; // POSITION_STACK_SIZE slots, slot p holds children of positions with p plies left
    TSearchState m_state;
    TChessboard* m_pSparePositions = nullptr; // SPARE_POSITION_COUNT slots
    TStackMemory m_stackMemory = TStackMemory::Heap;

    // A new context owned by owner (may be null): state constructed, stack allocated and zeroed, spare
    // block allocated (zeroed too in reserved pages); m_pOwner and m_pRoot set to owner. Raises TOutOfMemory
    // ("Cannot allocate memory").
    static TSearchContext* Create(TChessboard* owner, TStackMemory memory = TStackMemory::Heap);

    TSearchContext() = default;
    ~TSearchContext(); // frees the stack and the spare block
    TSearchContext(const TSearchContext&) = delete;
    TSearchContext& operator=(const TSearchContext&) = delete;
};

// A new context for newOwner holding a copy of the source's stack (each slot linked to the new context, parent
// links into the source's stack re-pointed to the same slot of the new stack) and of its state; owner and root
// are newOwner. The spare block is not copied. Raises TOutOfMemory.
TSearchContext* CloneSearchContext(const TSearchContext* source, TChessboard* newOwner);

// Frees the position's context and clears its link; nothing when the link is null.
void FreeSearchContext(TChessboard* position);

// Puts the context's stack and spare block back as Create made them: reserved pages go back to the system (and
// are backed again as a search writes them), a heap stack is zeroed. The state is kept. No search or
// analysis may run on the context, and no position that is read again may lie in its stack.
void ReleasePositionStack(TSearchContext* context);

// Number of the pages of a context's stack and spare block that the system maps (see CountBackedPages); 0 for
// a heap context.
size_t CountMappedStackPages(const TSearchContext* context);

// Copy-make slot rule: the record into which a child of position is made.
inline TChessboard* ChildSlot(const TChessboard& position)
{
    TSearchContext* context = position.m_pSearchContext;
    const uint16_t plies = position.m_wPliesLeft;
    const uint16_t spare = context->m_state.m_wSpareSlot;
    if (spare == NO_SPARE_SLOT || spare < plies)
        return &context->m_pPositionStack[plies];
    return &context->m_pSparePositions[spare];
}

// Process-wide progress callback of the node searches: called with (position, nullptr) to show the line being
// analysed and with (nullptr, line key) to withdraw the line registered under the key (a context's position
// stack). Every installed callback accepts a call without a position.
using TProgressCallback = void (*)(TChessboard* position, const void* lineKey);
void SetProgressCallback(TProgressCallback callback);
TProgressCallback GetProgressCallback();

// The root of the position's search: the context's root position, or without one the top of the parent chain.
inline const TChessboard& SearchRootOf(const TChessboard& position)
{
    if (position.m_pSearchContext != nullptr && position.m_pSearchContext->m_state.m_pRoot != nullptr)
        return *position.m_pSearchContext->m_state.m_pRoot;
    const TChessboard* top = &position;
    while (top->m_pParent != nullptr)
        top = top->m_pParent;
    return *top;
}
