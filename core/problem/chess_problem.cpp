#include "core/problem/chess_problem.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>

#include "core/rules/locks.h"
#include "core/rules/search_context.h"
#include "core/problem/settings.h"
#include "platform/sync.h"
#include "platform/system.h"

namespace {

TProblemServices g_services;

// Scheduler levels above this would index past the scheduler's quantum tables.
constexpr uint8_t MAX_SCHEDULER_LEVELS = 9;

// One process-wide section each, as the searches of all problems share them.
TCriticalSection& KeyMovesSection()
{
    static TCriticalSection section;
    return section;
}

TCriticalSection& AnalysedPositionSection()
{
    static TCriticalSection section;
    return section;
}

uint32_t CountProcessors()
{
    const uint32_t count = g_services.pfnCountProcessors != nullptr ? g_services.pfnCountProcessors()
                                                                    : GetLogicalProcessorCount();
    return count == 0 ? 1 : count;
}

uint16_t ClampPlies(int plies)
{
    return static_cast<uint16_t>(std::clamp(plies, 1, static_cast<int>(MAX_STIPULATION_PLIES)));
}

uint8_t ClampSchedulerLevels(int levels)
{
    return static_cast<uint8_t>(std::clamp(levels, 0, static_cast<int>(MAX_SCHEDULER_LEVELS)));
}

TMove MirrorLeftRight(TMove move)
{
    move.from = static_cast<uint8_t>((move.from & ~7) | (7 - (move.from & 7)));
    move.to = static_cast<uint8_t>((move.to & ~7) | (7 - (move.to & 7)));
    return move;
}

bool EqualsIgnoringCase(const std::string& text, const char* word)
{
    const size_t n = std::strlen(word);
    if (text.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != word[i])
            return false;
    }
    return true;
}

} // namespace

std::atomic<uint64_t> AllocationFailureCount{0};

const TProblemServices& ProblemServices() { return g_services; }
void SetProblemServices(const TProblemServices& services) { g_services = services; }

// ---- Root positions ----

TRootChessboard::TRootChessboard(uint16_t threads, uint16_t processors) : TChessboard(true)
{
    m_wProcessorCount = processors;
    m_wThreadCount = threads;
}

void TChessProblem::BuildRoot(uint8_t threads, uint32_t processors)
{
    TChessboard* root = nullptr;
    if (threads < 2) {
        root = new TChessboard(true);
        m_bOwnedRootIsMultiThread = false;
    } else {
        root = new TRootChessboard(threads, static_cast<uint16_t>(std::min<uint32_t>(processors, 0xFFFF)));
        m_bOwnedRootIsMultiThread = true;
    }
    root->m_pProblem = this;
    m_pOwnedRoot = root;
    m_pRoot = root;
    m_pDisplayed = root;
}

void TChessProblem::DeleteRoot()
{
    if (m_pOwnedRoot == nullptr)
        return;
    FreeSearchContext(m_pOwnedRoot);
    if (m_pDisplayed == m_pOwnedRoot)
        m_pDisplayed = nullptr;
    if (m_pRoot == m_pOwnedRoot)
        m_pRoot = nullptr;
    if (m_bOwnedRootIsMultiThread)
        delete static_cast<TRootChessboard*>(m_pOwnedRoot);
    else
        delete m_pOwnedRoot;
    m_pOwnedRoot = nullptr;
    m_bOwnedRootIsMultiThread = false;
}

void TChessProblem::CreateTemporaryRegister()
{
    if (g_services.pfnCreateTemporaryRegister == nullptr)
        return;
    m_pTemporaryRegister = g_services.pfnCreateTemporaryRegister(this);
    m_pfnDestroyTemporaryRegister = g_services.pfnDestroyTemporaryRegister;
}

// ---- Construction, copy, destruction ----

TChessProblem::TChessProblem()
{
    m_pReplyMap = new TReplyMap();
    try {
        CreateTemporaryRegister();
        const uint32_t processors = CountProcessors();
        if (processors > 1) {
            m_nThreads = m_nRootThreads = static_cast<uint8_t>(std::min<uint32_t>(processors, 255));
            BuildRoot(m_nRootThreads, processors);
            m_nSolveMode = SM_FIRST_KEY | SM_THREADS_DECIDED;
        } else {
            m_nThreads = m_nRootThreads = 1;
            BuildRoot(1, processors);
            m_nSolveMode = SM_FIRST_KEY;
        }
    } catch (...) {
        DeleteRoot();
        if (m_pTemporaryRegister != nullptr && m_pfnDestroyTemporaryRegister != nullptr)
            m_pfnDestroyTemporaryRegister(m_pTemporaryRegister);
        delete m_pReplyMap;
        throw;
    }
    m_nLevels = static_cast<int8_t>(m_settings.m_byMultithreadingLevels);
    m_pRoot->m_wPliesAtRoot = 5;
    m_pRoot->m_wPliesLeft = 5;
    m_nStipulationPlies = 3;
    m_shSearchPlies = 3;
    // The file values are still -1 here, so the settings decide.
    m_bSafeMode = m_settings.m_bQuickMode == 0 ? 1 : 0;
    m_nSchedulerLevels = ClampSchedulerLevels(m_settings.m_wSchedulerLevels);
    m_bCustomScheduler = m_settings.m_bCustomScheduler;
    m_nMainVariantAsSortIndications = m_settings.m_byUseMainVariantAsSortIndications;
}

TChessProblem::TChessProblem(const TChessProblem& source) : TChessProblem()
{
    m_settings = source.m_settings;
    m_nKind = source.m_nKind;
    m_nProblemId = source.m_nProblemId;
    m_nStipulationPlies = source.m_nStipulationPlies;
    m_shSearchPlies = source.m_shSearchPlies;
    m_nThreads = source.m_nThreads;
    m_nLevels = source.m_nLevels;
    m_nRootThreads = source.m_nRootThreads;
    m_nRootMovesFinished = source.m_nRootMovesFinished;
    TMoveList::Assign(m_ExpectedKeyMoves, source.m_ExpectedKeyMoves);
    TMoveList::Assign(m_ExpectedSortWhiteMoves, source.m_ExpectedSortWhiteMoves);
    m_bMirrored = source.m_bMirrored;
    m_bMirrorPass = source.m_bMirrorPass;
    m_dwFileOptions = source.m_dwFileOptions;
    m_bUsePredefinedSettings = source.m_bUsePredefinedSettings;
    m_nFileThreads = source.m_nFileThreads;
    m_nFileLevels = source.m_nFileLevels;
    m_shLichessLevels = source.m_shLichessLevels;
    m_nGlobalRegisterMB = source.m_nGlobalRegisterMB;
    m_bStopRelaxOnFirstSolution = source.m_bStopRelaxOnFirstSolution;
    m_nThreadsOverride = source.m_nThreadsOverride;
    m_bFirstSolutionFound.store(source.m_bFirstSolutionFound.load());
    m_mapDefenceMoveNodes = source.m_mapDefenceMoveNodes;
    m_shGuiCheckCount = source.m_shGuiCheckCount;
    {
        CriticalSectionGuard guard(KeyMovesSection());
        TMoveList::Assign(m_KeyMovesFound, source.m_KeyMovesFound);
    }
    {
        CriticalSectionGuard guard(AnalysedPositionSection());
        m_AnalysedPosition = source.m_AnalysedPosition;
    }
    m_mapStoredPositions = source.m_mapStoredPositions;
    m_mapHeuristicOptions = source.m_mapHeuristicOptions;
    m_setRequires = source.m_setRequires;
    m_setAllSolutionsRequires = source.m_setAllSolutionsRequires;
    m_bSchedulerOff = source.m_bSchedulerOff;
    m_pSharedKeyMoves = source.m_pSharedKeyMoves; // the same slot, shared
    m_nProgressDone.store(source.m_nProgressDone.load());
    m_nProgressPasses = source.m_nProgressPasses;
    m_nProgressRootMoves = source.m_nProgressRootMoves;
    m_fProgressPercent.store(source.m_fProgressPercent.load());
    {
        TChessProblem& from = const_cast<TChessProblem&>(source);
        CriticalSectionGuard guard(from.m_csHeuristicCombinations);
        m_setHeuristicCombinations = source.m_setHeuristicCombinations;
    }
    m_bStoppedByUser = source.m_bStoppedByUser;
    m_bThreadCountRequested = source.m_bThreadCountRequested;
    {
        TChessProblem& from = const_cast<TChessProblem&>(source);
        SpinByteGuard lock(from.m_byCommandLock);
        m_byCommand.store(source.m_byCommand.load());
        m_shCommandThread.store(source.m_shCommandThread.load());
        m_wPostponePlies = source.m_wPostponePlies;
    }
    m_nKeyLine = source.m_nKeyLine;
    m_shKeyDiagonal = source.m_shKeyDiagonal;
    m_nThreadPriority = source.m_nThreadPriority;
    m_dwRequiredHeuristics = source.m_dwRequiredHeuristics;
    std::memcpy(m_abStartChecks, source.m_abStartChecks, sizeof m_abStartChecks);
    m_bSafeMode = source.m_bSafeMode;
    m_nSchedulerLevels = source.m_nSchedulerLevels;
    m_shFileSchedulerLevels = source.m_nSchedulerLevels; // the levels in effect
    m_bCustomScheduler = source.m_bCustomScheduler;
    m_bDefenceSearch.store(source.m_bDefenceSearch.load());
    m_bAnalysingPosition = source.m_bAnalysingPosition;
    m_bNoProgress = source.m_bNoProgress;
    m_nMainVariantAsSortIndications = source.m_nMainVariantAsSortIndications;
    m_setTags = source.m_setTags;
    m_FileSortIndications = source.m_FileSortIndications;
    m_SortIndications = source.m_SortIndications;
    m_nSolveStartTick = source.m_nSolveStartTick;
    m_nSolveStartTick64 = source.m_nSolveStartTick64;
    m_nLastProgressTick = source.m_nLastProgressTick;
    m_pfnSolutionFound = source.m_pfnSolutionFound;
    m_pfnChooseHeuristics = source.m_pfnChooseHeuristics;
    m_pfnBeforePass = source.m_pfnBeforePass;

    if (source.m_pReplyMap != nullptr)
        *m_pReplyMap = *source.m_pReplyMap;
    else {
        delete m_pReplyMap;
        m_pReplyMap = nullptr;
    }

    // The root is a plain copy of the source's root with a clone of its context, whatever m_nRootThreads says.
    if (source.m_pRoot != nullptr) {
        DeleteRoot();
        TChessboard* root = new TChessboard(TChessboard::CopyWithClonedContext(*source.m_pRoot));
        root->m_pProblem = this;
        root->m_pParent = nullptr;
        m_pOwnedRoot = m_pRoot = m_pDisplayed = root;
        m_bOwnedRootIsMultiThread = false;
    }

    if (m_pTemporaryRegister != nullptr && g_services.pfnSetTemporaryRegisterBucketCount != nullptr) {
        const uint16_t plies = m_pRoot->m_wPliesAtRoot;
        uint32_t buckets = 0x400000;
        if (plies < 15)
            buckets = 0x4000;
        else if (plies <= 22 || m_settings.m_dwTempRegisterBudgetMB <= 8192)
            buckets = 0x80000;
        g_services.pfnSetTemporaryRegisterBucketCount(m_pTemporaryRegister, buckets);
    }
}

TChessProblem::~TChessProblem()
{
    RemoveProblemFromLookupQueue(this);
    DeleteRoot();
    if (m_pMovesLog != nullptr) {
        std::fclose(m_pMovesLog);
        m_pMovesLog = nullptr;
    }
    delete m_pReplyMap;
    m_pReplyMap = nullptr;
    if (m_pTemporaryRegister != nullptr && m_pfnDestroyTemporaryRegister != nullptr)
        m_pfnDestroyTemporaryRegister(m_pTemporaryRegister);
    m_pTemporaryRegister = nullptr;
}

// ---- Root and solve preparation ----

void TChessProblem::RebuildRoot(uint8_t threads)
{
    const uint32_t processors = CountProcessors();
    int t = m_nFileThreads >= 0 ? m_nFileThreads : threads;
    if (t == 0)
        t = static_cast<int>(std::min<uint32_t>(processors, 255));
    if (t == m_nThreads && t == m_nRootThreads && m_pRoot != nullptr &&
        (m_nRootThreads == 1 ||
         (GetMultiThreadRoot() != nullptr && GetMultiThreadRoot()->m_wThreadCount == m_nRootThreads)))
        return;

    m_nThreads = static_cast<uint8_t>(t);
    std::array<uint8_t, 64> board{};
    if (m_pRoot != nullptr)
        std::memcpy(board.data(), m_pRoot->m_board, 64);
    const uint8_t solveMode = m_nSolveMode;
    DeleteRoot();
    m_nRootThreads = static_cast<uint8_t>(t);
    BuildRoot(m_nRootThreads, processors);
    std::memcpy(m_pRoot->m_board, board.data(), 64);
    // The derived fields (king squares, counters, piece lists) follow the board; the solving driver sets the
    // plies and the heuristics and validates the position.
    m_pRoot->RecountPosition(false);
    m_nSolveMode = solveMode;
}

bool TChessProblem::ReleaseRootStack()
{
    if (m_pRoot == nullptr || m_pRoot != m_pOwnedRoot || m_pRoot->m_pSearchContext == nullptr)
        return false;
    TSearchContext* context = m_pRoot->m_pSearchContext;
    const TChessboard* begin = context->m_pPositionStack;
    const TChessboard* end = begin + POSITION_STACK_SIZE;
    const TChessboard* spareBegin = context->m_pSparePositions;
    const TChessboard* spareEnd = spareBegin + SPARE_POSITION_COUNT;
    const auto inside = [](const TChessboard* p, const TChessboard* from, const TChessboard* to) {
        return std::less_equal<const TChessboard*>()(from, p) && std::less<const TChessboard*>()(p, to);
    };
    if (m_pDisplayed != nullptr && (inside(m_pDisplayed, begin, end) || inside(m_pDisplayed, spareBegin, spareEnd)))
        return false;
    ReleasePositionStack(context);
    return true;
}

TChessboard* TChessProblem::ResetForSolving(uint8_t forcedThreads)
{
    // The position analyses of the last solve go; the searches make a new cache on first use. No search runs
    // here, and records handed out earlier stay alive with their holders.
    m_pPositionAnalysisCache.reset();
    if (m_pReplyMap != nullptr)
        m_pReplyMap->clear();

    const int levels = m_shFileSchedulerLevels >= 0 ? m_shFileSchedulerLevels : m_settings.m_wSchedulerLevels;
    m_nSchedulerLevels = ClampSchedulerLevels(levels);
    if (m_nSchedulerLevels == 0)
        m_bCustomScheduler = 0;

    uint8_t mode;
    if (m_nSolveMode & SM_KEEP_ONCE)
        mode = static_cast<uint8_t>(m_nSolveMode & ~SM_KEEP_ONCE);
    else if (m_nForcedSolveMode != 0)
        mode = m_nForcedSolveMode;
    else
        mode = (m_nThreadsOverride > 1 || CountProcessors() > 1) ? (SM_FIRST_KEY | SM_THREADS_DECIDED) : SM_FIRST_KEY;
    if (m_dwFileOptions & FO_ALLSOLUTIONS) {
        if (mode == (SM_FIRST_KEY | SM_THREADS_DECIDED))
            mode = SM_ALL_KEYS | SM_THREADS_DECIDED;
        else if (mode == SM_FIRST_KEY)
            mode = SM_ALL_KEYS;
    }
    m_nSolveMode = mode;

    uint8_t threads = m_nThreadsOverride;
    if (forcedThreads != 0) {
        m_nSolveMode |= SM_THREADS_DECIDED;
        threads = forcedThreads;
    }
    RebuildRoot(threads);
    if (m_nSolveMode & SM_THREADS_DECIDED)
        m_nLevels = m_nFileLevels >= 0 ? m_nFileLevels : static_cast<int8_t>(m_settings.m_byMultithreadingLevels);
    // Not yet complete: the blocked-pieces flag of the root context and the per-solve analysis maps come with
    // their subsystems.
    return m_pRoot;
}

std::wstring TChessProblem::GetStipulationText() const
{
    switch (m_nKind) {
    case PK_DIRECT_MATE: return L"#" + std::to_wstring((m_nStipulationPlies + 1) / 2);
    case PK_SELFMATE: return L"s#" + std::to_wstring(m_nStipulationPlies / 2);
    case PK_ENGINE_GAME: return std::wstring();
    default: throw std::string("Only mate problems (type=1) supported currently.");
    }
}

uint32_t TChessProblem::MarkSolveStart()
{
    m_nSolveStartTick = static_cast<uint32_t>(TickCount64());
    return m_nSolveStartTick;
}

bool TChessProblem::WaitForLookups(uint32_t milliseconds, int16_t count)
{
    // The time is counted in whole 100 ms steps; a lookup's end is signalled.
    const uint64_t steps = milliseconds == 0 ? 0 : (uint64_t{milliseconds} - 1) / 100 * 100 + 100;
    const uint32_t budget = static_cast<uint32_t>(std::min<uint64_t>(steps, 0xFFFFFFFEu));
    WaitForState(budget, [&] { return m_shPendingLookups.load() <= count; });
    return m_shPendingLookups.load() <= 0;
}

void TChessProblem::SetKind(uint8_t kind)
{
    m_nKind = kind;
    if (kind == PK_ENGINE_GAME) {
        m_nStipulationPlies = ENGINE_GAME_PLIES;
        m_shSearchPlies = ENGINE_GAME_PLIES;
    }
}

void TChessProblem::SetMateInMoves(int n)
{
    m_nStipulationPlies = ClampPlies(2 * std::clamp(n, 0, 1000) - 1);
    m_shSearchPlies = static_cast<int16_t>(m_nStipulationPlies);
}

void TChessProblem::SetSelfmateInMoves(int n)
{
    m_nStipulationPlies = ClampPlies(2 * std::clamp(n, 0, 1000) + 1);
    m_shSearchPlies = static_cast<int16_t>(m_nStipulationPlies);
}

void TChessProblem::AddMovesToStipulation(int n)
{
    const uint16_t plies = ClampPlies(m_nStipulationPlies + 2 * std::clamp(n, -1000, 1000));
    m_nStipulationPlies = plies;
    m_shSearchPlies = static_cast<int16_t>(plies);
    if (m_pRoot != nullptr) {
        m_pRoot->m_wPliesAtRoot = plies;
        m_pRoot->m_wPliesLeft = plies;
    }
}

// ---- Command slot ----

// Every change of the slot is signalled (after the spin byte is free again), so that threads waiting for a
// command addressed to them, or for one to go, look again at once.

bool TChessProblem::PostCommand(uint8_t command, int16_t threadId)
{
    {
        SpinByteGuard lock(m_byCommandLock);
        const uint8_t pending = m_byCommand.load(std::memory_order_relaxed);
        if (command < pending)
            return false;
        if (command == pending && threadId != CMD_ALL_THREADS &&
            threadId != m_shCommandThread.load(std::memory_order_relaxed))
            return false;
        m_shCommandThread.store(threadId);
        m_byCommand.store(command);
    }
    SignalStateChange();
    return true;
}

bool TChessProblem::SetCommandUnlessStopping(uint8_t command, int16_t threadId)
{
    {
        SpinByteGuard lock(m_byCommandLock);
        if (m_byCommand.load(std::memory_order_relaxed) > CMD_POSTPONE)
            return false;
        m_shCommandThread.store(threadId);
        m_byCommand.store(command);
    }
    SignalStateChange();
    return true;
}

void TChessProblem::PostStopToAll()
{
    {
        SpinByteGuard lock(m_byCommandLock);
        m_shCommandThread.store(CMD_ALL_THREADS);
        m_byCommand.store(CMD_STOP);
    }
    SignalStateChange();
}

void TChessProblem::ClearPostponeCommand()
{
    {
        SpinByteGuard lock(m_byCommandLock);
        if (m_byCommand.load(std::memory_order_relaxed) == CMD_POSTPONE)
            m_byCommand.store(CMD_RUN);
    }
    SignalStateChange();
}

void TChessProblem::PostPostponement(int16_t threadId, uint16_t level, uint8_t reorder, uint8_t cont, TMove target)
{
    // The level is the plies left of the position whose move loop is postponed. The command that abandons the
    // move in progress at the root passes MAX_STIPULATION_PLIES: it addresses the root's own loop.
    if (level >= MAX_STIPULATION_PLIES)
        level = m_nStipulationPlies;
    {
        SpinByteGuard lock(m_byCommandLock);
        m_shSavedCommandThread = m_shCommandThread.load(std::memory_order_relaxed);
        m_bySavedCommand = m_byCommand.load(std::memory_order_relaxed);
        m_shCommandThread.store(threadId);
        m_wPostponePlies = level;
        m_byCommand.store(CMD_POSTPONE);
        m_byPostponeMode = reorder;
        m_nPostponeContinue = cont;
        if (cont == 0)
            m_PostponeTargetMove = target;
    }
    SignalStateChange();
    // Not yet complete: with all key moves asked for, the solved-problems register's flag byte is raised here.
}

void TChessProblem::ResumeCommands()
{
    {
        SpinByteGuard lock(m_byCommandLock);
        m_shCommandThread.store(CMD_ALL_THREADS);
        m_byCommand.store(CMD_RUN);
    }
    SignalStateChange();
}

uint8_t TChessProblem::CommandFor(int16_t threadId)
{
    if (m_byCommand.load(std::memory_order_relaxed) == CMD_RUN)
        return CMD_RUN;
    SpinByteGuard lock(m_byCommandLock);
    const uint8_t command = m_byCommand.load(std::memory_order_relaxed);
    const int16_t target = m_shCommandThread.load(std::memory_order_relaxed);
    return (target == CMD_ALL_THREADS || target == threadId) ? command : CMD_RUN;
}

// ---- Key moves and progress ----

void TChessProblem::AddKeyMove(const TMove& move)
{
    size_t found = 0;
    {
        CriticalSectionGuard guard(KeyMovesSection());
        for (size_t i = 0; i < m_KeyMovesFound.Size(); ++i)
            if (IsSameMove(*m_KeyMovesFound.Item(i), move))
                return;
        if (m_pSharedKeyMoves != nullptr) {
            // Writers of every problem share this section, so reserving by load and store cannot race; a full
            // slot (255 moves) takes no more, instead of wrapping its byte count over earlier entries.
            TKeyMoveExchangeSlot& slot = *m_pSharedKeyMoves;
            const uint8_t index = slot.m_byReserved.load();
            if (index < TKeyMoveExchangeSlot::CAPACITY) {
                slot.m_byReserved.store(static_cast<uint8_t>(index + 1));
                slot.m_dwMoves[index].store(MoveToWord(move), std::memory_order_relaxed);
                slot.m_byPublished.fetch_add(1, std::memory_order_release);
            }
        }
        m_KeyMovesFound.Add(move);
        found = m_KeyMovesFound.Size();
    }
    const bool stop = ((m_dwFileOptions & FO_STOPONDUAL) && found >= 2) ||
                      ((m_dwFileOptions & FO_STOPON3SOL) && found >= 3) ||
                      ((m_dwFileOptions & FO_STOPON4SOL) && found >= 4);
    if (stop) {
        TChessProblem* target = (m_pRoot != nullptr && m_pRoot->m_pProblem != nullptr) ? m_pRoot->m_pProblem : this;
        target->PostStopToAll();
    }
}

bool TChessProblem::IsKeyMoveFound(const TMove& move) const
{
    CriticalSectionGuard guard(KeyMovesSection());
    for (size_t i = 0; i < m_KeyMovesFound.Size(); ++i)
        if (IsSameMove(*m_KeyMovesFound.Item(i), move))
            return true;
    return false;
}

size_t TChessProblem::GetKeyMovesFound(std::vector<TMove>& moves) const
{
    CriticalSectionGuard guard(KeyMovesSection());
    moves.clear();
    for (size_t i = 0; i < m_KeyMovesFound.Size(); ++i)
        moves.push_back(*m_KeyMovesFound.Item(i));
    return moves.size();
}

void TChessProblem::ClearKeyMovesFound()
{
    CriticalSectionGuard guard(KeyMovesSection());
    m_KeyMovesFound.Clear();
}

void TChessProblem::AdvanceProgress()
{
    if ((m_bAnalysingPosition && m_bNoProgress) || m_bDefenceSearch.load(std::memory_order_relaxed))
        return;
    const uint64_t done = m_nProgressDone.fetch_add(1) + 1;
    const uint64_t units = static_cast<uint64_t>(m_nProgressRootMoves) * m_nProgressPasses;
    if (units != 0)
        m_fProgressPercent.exchange(static_cast<float>(static_cast<double>(done) * 100.0 / static_cast<double>(units)));
}

void TChessProblem::RegisterHeuristicsCombination(uint32_t mask, uint32_t params)
{
    CriticalSectionGuard guard(m_csHeuristicCombinations);
    if (m_setHeuristicCombinations.insert({mask, params}).second)
        ++m_nProgressPasses;
}

// ---- Marked (defence) moves ----

void TChessProblem::SetMoveFlag(const TMove& move, bool flag)
{
    for (size_t i = 0; i < m_vMarkedMoves.size(); ++i) {
        if (IsSameMove(m_vMarkedMoves[i], move)) {
            // A listed refutation (flag clear) stays one; only a flagged move takes the new flag.
            if (i < m_vMarkedMoveFlags.size() && m_vMarkedMoveFlags[i])
                m_vMarkedMoveFlags[i] = flag;
            return;
        }
    }
    m_vMarkedMoveFlags.resize(m_vMarkedMoves.size());
    m_vMarkedMoves.push_back(move);
    m_vMarkedMoveFlags.push_back(flag);
}

bool TChessProblem::RemoveFlaggedMove(const TMove& move)
{
    for (size_t i = 0; i < m_vMarkedMoves.size(); ++i) {
        if (!IsSameMove(m_vMarkedMoves[i], move))
            continue;
        if (i >= m_vMarkedMoveFlags.size() || !m_vMarkedMoveFlags[i])
            return false;
        m_vMarkedMoves.erase(m_vMarkedMoves.begin() + static_cast<std::ptrdiff_t>(i));
        m_vMarkedMoveFlags.erase(m_vMarkedMoveFlags.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    return false;
}

void TChessProblem::PushFrontMove(const TMove& move)
{
    for (const TMove& m : m_vMarkedMoves)
        if (IsSameMove(m, move))
            return; // the vector keeps its one copy in its old place
    m_vMarkedMoves.insert(m_vMarkedMoves.begin(), move);
    if (!m_vMarkedMoveFlags.empty())
        m_vMarkedMoveFlags.insert(m_vMarkedMoveFlags.begin(), false);
}

// ---- Analysed position ----

void TChessProblem::UpdateAnalysedPosition(const TChessboard& position)
{
    CriticalSectionGuard guard(AnalysedPositionSection());
    const bool flag = m_bAnalysingPosition != 0;
    const int8_t sign = flag ? -1 : 1;
    const THeuristicSettings& held = m_AnalysedPosition;
    const bool replace = held.IsEmpty() || sign > held.m_chSign ||
                         (sign == held.m_chSign && std::memcmp(held.m_rootBoard, position.m_board, 64) != 0);
    if (replace)
        m_AnalysedPosition.Capture(position, flag);
}

bool TChessProblem::ApplySavedSolveSettings(TChessboard& position)
{
    THeuristicSettings snapshot;
    {
        CriticalSectionGuard guard(AnalysedPositionSection());
        snapshot = m_AnalysedPosition;
    }
    if (snapshot.IsEmpty())
        return false;
    RestoreSolveSettings(snapshot, position);
    return true;
}

// ---- Stored positions ----

void TChessProblem::AddStoredPosition(const uint8_t* board, uint16_t pliesLeft)
{
    std::array<uint8_t, 64> key;
    std::memcpy(key.data(), board, 64);
    m_mapStoredPositions.insert({key, pliesLeft});
}

void TChessProblem::InsertStoredPositionsIntoRegister(const TChessboard& position)
{
    if (m_pTemporaryRegister == nullptr || g_services.pfnInsertStoredPosition == nullptr)
        return;
    for (const auto& [board, plies] : m_mapStoredPositions) {
        TChessboard copy = position;
        std::memcpy(copy.m_board, board.data(), 64);
        g_services.pfnInsertStoredPosition(m_pTemporaryRegister, copy, plies);
    }
}

// ---- Reply map ----

void TChessProblem::RecordReply(TChessboard& position, const TMove& move, const TReplyList& record)
{
    if (m_pReplyMap == nullptr)
        m_pReplyMap = new TReplyMap();
    TReplyMapEntry entry;
    entry.m_record = record;
    if (move.from == move.to) {
        entry.m_position = position;
    } else {
        TChessboard* slot = position.m_pSearchContext != nullptr ? ChildSlot(position) : &entry.m_position;
        *slot = position;
        slot->m_pParent = &position;
        TMove made = move;
        slot->MakeWhiteMove(&made);
        entry.m_position = *slot;
    }
    (*m_pReplyMap)[move] = entry;
}

bool TChessProblem::HasPassMoveInReplyMap() const
{
    if (m_pReplyMap == nullptr)
        return false;
    for (const auto& item : *m_pReplyMap)
        if (item.first.from == item.first.to)
            return true;
    return false;
}

bool TChessProblem::HasMoveInReplyMap(const TMove& move) const
{
    return m_pReplyMap != nullptr && m_pReplyMap->count(move) != 0;
}

const TReplyMapEntry* TChessProblem::FindReply(const TMove& move) const
{
    if (m_pReplyMap == nullptr)
        return nullptr;
    const auto it = m_pReplyMap->find(move);
    return it == m_pReplyMap->end() ? nullptr : &it->second;
}

// ---- Sub-positions ----

void TChessProblem::AddSubPosition(uint16_t, const uint8_t* board, uint32_t a, uint32_t b, uint64_t count)
{
    const uint64_t d = m_nDeepNodeCount.load() - count;
    if (d == 0)
        return;
    try {
        std::array<uint8_t, 64> key;
        std::memcpy(key.data(), board, 64);
        m_mapSubPositions[(static_cast<uint64_t>(b) << 32) | a][key] = d;
    } catch (const std::bad_alloc&) {
        AllocationFailureCount.fetch_add(1);
    } catch (...) {
    }
}

// ---- Heuristic options and expected order ----

void TChessProblem::ApplyProblemHeuristicSettings(TChessboard& position) const
{
    constexpr uint32_t EDGE = 0x4, EXT_EDGE = 0x40, SURROUNDED = 0x80000, FIGURE_UNBLOCK = 0x80;
    for (const auto& [bit, text] : m_mapHeuristicOptions) {
        if (EqualsIgnoringCase(text, "OFF")) {
            position.m_dwSpecialHeuristics &= ~bit;
        } else {
            position.m_dwSpecialHeuristics |= bit;
            if (bit == EDGE)
                position.m_dwSpecialHeuristics &= ~(EXT_EDGE | SURROUNDED);
            else if (bit == EXT_EDGE)
                position.m_dwSpecialHeuristics &= ~(EDGE | SURROUNDED);
            else if (bit == SURROUNDED)
                position.m_dwSpecialHeuristics &= ~(EDGE | EXT_EDGE);
            else if (bit == FIGURE_UNBLOCK) {
                // The bit is kept only with a readable square list on a heuristic pass.
                position.m_dwSpecialHeuristics &= ~bit;
                std::vector<uint8_t> squares;
                if (g_services.pfnParseSetOfSquares != nullptr && g_services.pfnParseSetOfSquares(text, squares) &&
                    position.m_bySolveKind < 2) {
                    if (m_bMirrored || m_bMirrorPass)
                        for (uint8_t& square : squares)
                            if (square < 64)
                                square = static_cast<uint8_t>((square & ~7) | (7 - (square & 7)));
                    position.m_dwSpecialHeuristics |= bit;
                    if (g_services.pfnActivateDontLetFigureUnblock != nullptr)
                        g_services.pfnActivateDontLetFigureUnblock(position, squares);
                }
            }
        }
        position.m_dwHeurParams = position.ComputeHeurParams();
    }
    position.m_dwHeurParams = position.ComputeHeurParams();
}

void TChessProblem::CheckExpectedSortWhiteMoves(TMove* moves, uint32_t count, TChessboard* position)
{
    if (m_ExpectedSortWhiteMoves.Size() != 0 && position != nullptr) {
        if (g_services.pfnFilterWhiteCandidates != nullptr)
            count = g_services.pfnFilterWhiteCandidates(*position, moves, count);
    }
    const bool mirrored = m_bMirrored || m_bMirrorPass;
    for (size_t i = 0; i < m_ExpectedSortWhiteMoves.Size(); ++i) {
        TMove& expected = *m_ExpectedSortWhiteMoves.Item(i);
        const TMove wanted = mirrored ? MirrorLeftRight(expected) : expected;
        if (i >= count || !IsSameMove(wanted, moves[i])) {
            expected.from = static_cast<uint8_t>(expected.from + 64);
            expected.to = static_cast<uint8_t>(expected.to + 64);
            PostStopToAll();
            break;
        }
    }
    if (m_dwFileOptions & FO_EXPECTEDSORTWHITEMOVESONLY)
        PostStopToAll();
}

std::string TChessProblem::GetExpectedSortFailure()
{
    for (size_t i = 0; i < m_ExpectedSortWhiteMoves.Size(); ++i) {
        TMove& expected = *m_ExpectedSortWhiteMoves.Item(i);
        if (expected.from >= 64 || expected.to >= 64) {
            expected.from = static_cast<uint8_t>(expected.from - 64);
            expected.to = static_cast<uint8_t>(expected.to - 64);
            return "ExpectedSortWhiteMoves failed: move " + std::to_string(i + 1);
        }
    }
    return std::string();
}

bool TChessProblem::IsKnownComposition() const
{
    if (m_pRoot == nullptr || g_services.pfnHasPredefinedSettings == nullptr)
        return false;
    return g_services.pfnHasPredefinedSettings(m_pRoot->GetFEN(true));
}

// ---- Online lookups ----

namespace {

std::mutex& LookupMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<TChessProblem*>& LookupQueue()
{
    static std::vector<TChessProblem*> queue;
    return queue;
}

} // namespace

void QueueProblemForLookup(TChessProblem* problem)
{
    std::lock_guard<std::mutex> lock(LookupMutex());
    problem->m_shPendingLookups.fetch_add(1);
    LookupQueue().push_back(problem);
}

void RemoveProblemFromLookupQueue(TChessProblem* problem)
{
    std::lock_guard<std::mutex> lock(LookupMutex());
    auto& queue = LookupQueue();
    queue.erase(std::remove(queue.begin(), queue.end(), problem), queue.end());
}

void OnLiChessLookupDone(const std::string& fen)
{
    const std::string key = fen.substr(0, fen.find('_'));
    std::lock_guard<std::mutex> lock(LookupMutex());
    auto& queue = LookupQueue();
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        TChessProblem* problem = *it;
        if (problem->m_pRoot != nullptr && problem->m_pRoot->GetFEN(false).rfind(key, 0) == 0) {
            problem->m_shPendingLookups.fetch_sub(1);
            queue.erase(it);
            SignalStateChange();
            return;
        }
    }
}
