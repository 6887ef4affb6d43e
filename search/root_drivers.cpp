#include "search/root_drivers.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "core/predicates/position_predicates.h"
#include "core/rules/locks.h"
#include "core/rules/move_text.h"
#include "core/rules/search_context.h"
#include "core/problem/settings.h"
#include "core/rules/special_heuristics.h"
#include "core/texts/text_utils.h"
#include "platform/sync.h"
#include "platform/system.h"
#include "platform/worker_pool.h"
#include "register/temporary_register.h"
#include "search/analysis_log.h"
#include "search/knight_capture.h"
#include "search/levels.h"
#include "search/node_search.h"
#include "search/prune_tests.h"
#include "search/search_skeleton.h"
#include "search/single_queen_search.h"
#include "search/solve_entry.h"

std::atomic<int32_t> SolvingTimeLimitSeconds{-1};
std::atomic<uint64_t> HeuristicsDialogMs{0};
std::atomic<int32_t> RootProgressCounter{0};

namespace {

std::atomic<TRelaxSpecialHeuristics> g_relax{nullptr};

constexpr int MAX_ROOT_THREADS = 64;
constexpr uint8_t UNSETTLED = 254;

// The process-wide section over the problems' counts of finished root threads.
TCriticalSection& FinishedThreadsSection()
{
    static TCriticalSection section;
    return section;
}

bool AllSolutionsMode(const TChessProblem& problem)
{
    return problem.m_nSolveMode == 2 || problem.m_nSolveMode == 6;
}

bool IsPausedForAll(TChessProblem& problem)
{
    SpinByteGuard lock(problem.m_byCommandLock);
    return problem.m_byCommand.load() == CMD_PAUSE && problem.m_shCommandThread.load() == CMD_ALL_THREADS;
}

void WriteProgressLine(const TChessProblem& problem)
{
    const int seconds = RootProgressCounter.fetch_add(1) + 1;
    std::fprintf(stderr, "%d%s... %d sec(s)...     \r", static_cast<int>(problem.m_nProblemId),
                 problem.m_bMirrorPass ? "(m)" : "", seconds);
}

// ---- The worker's candidates (all under the root's critical section) ----

struct TCandidateTake {
    int m_nIndex = -1;
    uint8_t m_byTakes = 0;   // the take count before this take
    uint8_t m_byWorkers = 0; // workers on it after this take
    TMove m_move{};
};

TCandidateTake TakeCandidate(TRootChessboard& root, uint8_t level, bool sharing)
{
    TCandidateTake take;
    const size_t count = root.m_firstMoves.Size();
    int best = -1;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t takes = root.m_vFirstMoveSubCounters[i];
        if (!(root.m_vFirstMoveStates[i] & 0x80) || takes < level || takes == 255)
            continue;
        if (!sharing && root.m_vFirstMoveCounters[i] != 0)
            continue;
        if (best < 0 || takes < root.m_vFirstMoveSubCounters[static_cast<size_t>(best)])
            best = static_cast<int>(i);
        if (takes == 0)
            break;
    }
    if (best < 0)
        return take;
    const size_t b = static_cast<size_t>(best);
    take.m_nIndex = best;
    take.m_byTakes = root.m_vFirstMoveSubCounters[b]++;
    take.m_byWorkers = ++root.m_vFirstMoveCounters[b];
    take.m_move = *root.m_firstMoves.Item(b);
    return take;
}

void SettleCandidate(TRootChessboard& root, int index, uint8_t value)
{
    CriticalSectionGuard guard(root.m_cs);
    const size_t i = static_cast<size_t>(index);
    if (root.m_vFirstMoveStates[i] & 0x80) {
        root.m_vFirstMoveStates[i] = value;
        if (root.m_vFirstMoveCounters[i] > 0)
            --root.m_vFirstMoveCounters[i];
    }
}

bool AnyCandidateUnsettled(TRootChessboard& root)
{
    CriticalSectionGuard guard(root.m_cs);
    for (uint8_t state : root.m_vFirstMoveStates)
        if (state & 0x80)
            return true;
    return false;
}

// The position with at most 7 pieces, the Black king off the edge, a White pawn on the 7th or 8th rank and a
// Black pawn on the 1st or 2nd: the worker that ran out of relaxations waits a second before its final pass.
bool IsPromotionRaceEnding(const TChessboard& position)
{
    int pieces = 0;
    bool whitePawn = false, blackPawn = false;
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = position.m_board[s];
        if (code == EMPTY)
            continue;
        ++pieces;
        if (code == (WHITE | KIND_PAWN) && RankOf(s) >= 6)
            whitePawn = true;
        if (code == (BLACK | KIND_PAWN) && RankOf(s) <= 1)
            blackPawn = true;
    }
    return pieces <= 7 && (position.m_wStateFlags & SF_BLACK_KING_EDGE) != 0 && whitePawn && blackPawn;
}

// The command slot between two candidates: false when the work must end.
bool PollBetweenCandidates(TChessProblem& problem, const TSearchState& state)
{
    const int16_t own = state.m_shThreadId;
    for (;;) {
        const uint8_t command = problem.m_byCommand.load();
        const int16_t thread = problem.m_shCommandThread.load();
        if (command == CMD_RUN || (thread != CMD_ALL_THREADS && thread != own))
            return true;
        if (command == CMD_POSTPONE) {
            if (thread == CMD_ALL_THREADS)
                SleepMilliseconds(500);
            bool restored = false;
            {
                SpinByteGuard lock(problem.m_byCommandLock);
                if (problem.m_byCommand.load() < CMD_STOP) {
                    if (problem.m_byCommand.load() == CMD_POSTPONE) {
                        problem.m_shCommandThread.store(problem.m_shSavedCommandThread);
                        problem.m_byCommand.store(problem.m_bySavedCommand);
                    }
                    restored = true;
                }
            }
            if (restored) {
                SignalStateChange();
                return true;
            }
            continue;
        }
        {
            SpinByteGuard lock(problem.m_byCommandLock);
            const int16_t target = problem.m_shCommandThread.load();
            if (problem.m_byCommand.load() >= CMD_STOP && (target == CMD_ALL_THREADS || target == own))
                return false;
        }
        // The end of the pause is signalled; the wait looks again every 100 ms in any case.
        AwaitState(100, [&] { return problem.CommandFor(own) != CMD_PAUSE; });
        if (problem.CommandFor(own) >= CMD_STOP)
            return false;
        return true;
    }
}

} // namespace

// The single-queen pre-step of a worker (SearchSingleQueenTargets): true with the proving key moves appended.
static bool RunSingleQueenPreStep(TChessboard& P, TMoveList& keyMoves)
{
    TMoveList keys;
    if (!SearchSingleQueenTargets(P, keys))
        return false;
    for (size_t i = 0; i < keys.Size(); ++i)
        keyMoves.Add(*keys.Item(i));
    return true;
}

template <bool Logged>
uint8_t SolveFirstMoveCandidateImpl(TRootThreadRecord& record)
{
    TChessboard& P = *record.m_pPosition;
    TRootChessboard& root = *record.m_pRoot;
    TChessProblem& problem = *P.m_pProblem;
    TSearchState& state = StateOf(P);
    // The logging worker closes its log file on every way out.
    [[maybe_unused]] std::optional<TMovesLogGuard> logGuard;
    if constexpr (Logged)
        logGuard.emplace(state);

    // Start.
    if (P.m_wPliesLeft == P.m_wPliesAtRoot)
        state.m_pRoot = &P;
    record.m_nResult.store(0);
    MarkPrecalculatedDataAtRoot(P, P.m_wPliesLeft);
    state.m_dwMaskInForce = P.m_dwSpecialHeuristics;
    TAggregatedTemporaryChessboardRegister* reg = problem.m_pTemporaryRegister;
    // The single-queen pre-step: the pattern's own search, each worker taking its share of the root's moves.
    if (RunSingleQueenPreStep(P, record.m_keyMoves)) {
        for (size_t k = 0; k < record.m_keyMoves.Size(); ++k) {
            const TMove M = *record.m_keyMoves.Item(k);
            if (problem.m_pfnSolutionFound != nullptr) {
                const std::wstring text = ToWide(MoveTextFrom(P, M));
                problem.m_pfnSolutionFound(MoveToWord(M), text.c_str(), problem.m_nProblemId,
                                           problem.m_wsDescription.c_str());
            }
            problem.AddKeyMove(M);
        }
        record.m_nResult.store(1);
        return 1;
    }
    state.m_dwMaskInForce = P.m_dwSpecialHeuristics;
    if (P.m_dwSpecialHeuristics != 0 && reg != nullptr)
        reg->AddDoubtfulUse(P.m_dwSpecialHeuristics, P.m_dwHeurParams);
    // The problem's number of root moves (the candidate count) was stored by the driver before the workers
    // started; the workers' progress reads it without a lock.
    uint8_t level = 0;
    bool found = false;
    const bool singleSolution = (problem.m_nSolveMode & SM_FIRST_KEY) != 0;

    auto takeNext = [&](bool sharing) {
        CriticalSectionGuard guard(root.m_cs);
        return TakeCandidate(root, level, sharing);
    };
    TCandidateTake take = takeNext(problem.m_settings.m_bLetAnalyzeTheSameMoveInTwoThreads != 0);
    while (take.m_nIndex >= 0) {
        const int i = take.m_nIndex;
        // Catching up the level.
        bool retaken = false;
        while (take.m_byTakes > level) {
            if (reg != nullptr)
                reg->RemoveDoubtful(P.m_dwSpecialHeuristics, P.m_dwHeurParams);
            ++level;
            if (problem.m_bFirstSolutionFound.load() != 0)
                continue;
            const TRelaxSpecialHeuristics relax = g_relax.load();
            const uint8_t relaxed = relax != nullptr ? relax(P) : 0;
            if (relaxed != 0) {
                if (relaxed & 0x80)
                    problem.RegisterHeuristicsCombination(P.m_dwSpecialHeuristics, P.m_dwHeurParams);
                state.m_dwMaskInForce = P.m_dwSpecialHeuristics;
                P.m_bySolveKind = PASS_HEURISTIC;
                if (reg != nullptr)
                    reg->AddDoubtfulUse(P.m_dwSpecialHeuristics, P.m_dwHeurParams);
                continue;
            }
            if (IsPromotionRaceEnding(P))
                SleepMilliseconds(1000);
            P.m_bySolveKind = PASS_FINAL;
            if (take.m_byWorkers > 1) {
                {
                    CriticalSectionGuard guard(root.m_cs);
                    --root.m_vFirstMoveSubCounters[static_cast<size_t>(i)];
                    --root.m_vFirstMoveCounters[static_cast<size_t>(i)];
                }
                take = takeNext(false);
                retaken = true;
                break;
            }
        }
        if (retaken)
            continue;

        // Before solving.
        if (P.m_bySolveKind == PASS_FINAL && state.m_bAllowPassWithoutHeuristics == 0)
            break;
        if (!PollBetweenCandidates(problem, state))
            break;

        const TMove M = take.m_move;
        const uint8_t passValue = P.m_bySolveKind == PASS_FINAL ? NR_NO_MATE : NR_DOUBTFUL;
        bool key = false;
        bool settled = false;
        // Not yet complete: the FindForcedMate first level comes with its instances; with SH_FINDFORCEDMATE the
        // candidate is searched by the reply loop instead (no FindForcedMate pass).
        if ((P.m_dwSpecialHeuristics & SH_ZUGZWANG) && !problem.HasMoveInReplyMap(M) &&
            !problem.HasPassMoveInReplyMap()) {
            SettleCandidate(root, i, passValue);
            settled = true;
        }
        if (!settled) {
            TChessboard& C = CopyToChildSlot(P);
            TMove move = M;
            if (C.MakeWhiteMove(&move) == 0) {
                SettleCandidate(root, i, NR_NO_MATE);
            } else {
                if constexpr (Logged)
                    LogMove(C, nullptr, true);
                state.m_currentRootMove = M;
                EnterPlyIndex(P, i);
                // Not yet complete: the sea-snake candidate maps come with SH_SEASNAKE.
                if (IsWhiteMovePruned(C, P.m_bySolveKind)) {
                    SettleCandidate(root, i, passValue);
                } else {
                    // An answer given because of a postponement (the context's mark) proves nothing: once the
                    // postponement is consumed the candidate is searched again ("goes on with its candidate").
                    TakePostponeInterrupted(P);
                    uint8_t r = Logged ? SearchRepliesLogged(C) : SearchReplies(C);
                    bool interrupted = TakePostponeInterrupted(P);
                    while (interrupted && PollBetweenCandidates(problem, state)) {
                        r = Logged ? SearchRepliesLogged(C) : SearchReplies(C);
                        interrupted = TakePostponeInterrupted(P);
                    }
                    if (interrupted) {
                        // A stop: the candidate stays unsettled.
                    } else if (r == NR_MATE) {
                        key = true;
                    } else {
                        SettleCandidate(root, i, (r & 0x80) && P.m_bySolveKind == PASS_FINAL ? uint8_t{NR_NO_MATE} : r);
                        ReportSearchProgress(root, state);
                    }
                }
            }
        }
        if (key) {
            found = true;
            record.m_keyMoves.Add(M);
            SettleCandidate(root, i, NR_MATE);
            problem.UpdateAnalysedPosition(P);
            if (singleSolution) {
                record.m_nResult.store(1);
                return 1;
            }
            if (problem.m_pfnSolutionFound != nullptr) {
                const std::wstring text = ToWide(MoveTextFrom(P, M));
                problem.m_pfnSolutionFound(MoveToWord(M), text.c_str(), problem.m_nProblemId,
                                           problem.m_wsDescription.c_str());
            }
            problem.AddKeyMove(M);
            ReportSearchProgress(root, state);
        }
        problem.AdvanceProgress();
        take = takeNext(problem.m_settings.m_bLetAnalyzeTheSameMoveInTwoThreads != 0);
    }
    record.m_nResult.store(found ? 1 : 2);
    return found ? 1 : 0;
}

uint8_t SolveFirstMoveCandidate(TRootThreadRecord& record) { return SolveFirstMoveCandidateImpl<false>(record); }
uint8_t SolveFirstMoveCandidateLogged(TRootThreadRecord& record) { return SolveFirstMoveCandidateImpl<true>(record); }

namespace {

template <bool Interactive, bool Logged>
int8_t SolveFirstMovesInThreadsImpl(TRootChessboard& root, uint16_t plies, TMoveList& keyMoves, uint8_t bAllowEarlyAnswer)
{
    TChessProblem& problem = *root.m_pProblem;
    TSearchState& rootState = StateOf(root);
    TAggregatedTemporaryChessboardRegister* reg = problem.m_pTemporaryRegister;

    // 1. to 5.
    {
        SpinByteGuard lock(problem.m_byCommandLock);
        problem.m_byCommand.store(CMD_RUN);
    }
    SignalStateChange();
    if (root.m_wPliesLeft == root.m_wPliesAtRoot) {
        if (!problem.m_bAnalysingPosition)
            rootState.Reset(true);
        rootState.m_pRoot = &root;
    }
    if (reg != nullptr) {
        if (problem.m_settings.m_bClearRegisterOnStartSolving)
            reg->Clear(0, false);
        const TChessboard* problemRoot = problem.m_pRoot != nullptr ? problem.m_pRoot : &root;
        reg->SetBucketCount(
            RootRegisterBucketCount(problemRoot->m_wPliesAtRoot, problem.m_settings.m_dwMaxMemRatioForTempReg), true);
    }
    problem.ClearKeyMovesFound();
    problem.InsertStoredPositionsIntoRegister(root);
    const uint64_t startTick = TickCount64();
    const bool timeLimited = SolvingTimeLimitSeconds.load() != -1;

    // 6. White's first moves.
    TMove candidates[MOVE_BUFFER_SIZE];
    uint8_t count = GenerateWhiteMoveList(root, candidates);
    root.m_bySolveKind = PASS_HEURISTIC;

    // 8. Preparation (plies above 3).
    if (plies > 3) {
        // Not yet complete: the relaxation counts of the root preparation come with the relaxation.
        if (PrepareRootMoves(root, plies, candidates, count, &keyMoves))
            return 1;
        if (root.m_dwSpecialHeuristics == 0 && !bAllowEarlyAnswer)
            root.m_bySolveKind = PASS_FINAL;
        if ((problem.m_dwRequiredHeuristics & ~root.m_dwSpecialHeuristics) != 0)
            return static_cast<int8_t>(SOLVE_REQUIRED_HEURISTICS_MISSING);
        // Not yet complete: the thread-count request rests on the counts of checking and threatening
        // candidates of the heuristics; no request is made before they exist.
        problem.m_nSolveStartTick = static_cast<uint32_t>(TickCount64());
        // Not yet complete: the single level for a queen against a rook, the relaxation of FindForcedMate to the
        // extended edge, the one-colour reduction and the zugzwang triangles come with their heuristics.
        if (TProgressCallback callback = GetProgressCallback(); callback != nullptr)
            callback(nullptr, root.m_pSearchContext->m_pPositionStack);
    }
    EnterPlyList(root, candidates, count);

    // 9. Threads.
    int8_t result = 0;
    problem.m_fProgressPercent.exchange(0.0f);
    root.m_wStateFlags |= SF_ROOT;
    ReportSearchProgress(root);
    if (count == 0 || problem.m_byCommand.load() >= CMD_STOP)
        return 0;
    if (root.m_wThreadCount > MAX_ROOT_THREADS)
        root.m_wThreadCount = MAX_ROOT_THREADS;
    const int T = std::max<int>(1, root.m_wThreadCount);
    if (root.m_wThreadCount <= 1)
        problem.m_nLevels = 1;
    {
        CriticalSectionGuard guard(root.m_cs);
        root.m_firstMoves.Clear();
        root.m_vFirstMoveStates.assign(count, UNSETTLED);
        root.m_vFirstMoveCounters.assign(count, 0);
        root.m_vFirstMoveSubCounters.assign(count, 0);
        for (int i = 0; i < count; ++i)
            root.m_firstMoves.Add(candidates[i]);
    }
    rootState.m_pVectors[0] = &root.m_vFirstMoveStates;
    rootState.m_pVectors[1] = &root.m_vFirstMoveCounters;
    rootState.m_pVectors[2] = &root.m_vFirstMoveSubCounters;
    problem.m_nProgressRootMoves = count;
    root.m_qwCounters[0] = count;
    root.m_qwCounters[1] = 0;
    problem.m_nRootMovesFinished = 0;

    std::vector<std::unique_ptr<TRootThreadRecord>> records;
    std::vector<TPoolJob*> handles;
    try {
        records.reserve(static_cast<size_t>(T));
        handles.reserve(static_cast<size_t>(T));
        for (int i = 0; i < T; ++i) {
            auto record = std::make_unique<TRootThreadRecord>(root);
            record->m_qwThreadIndex = static_cast<uint64_t>(i);
            TSearchState& state = StateOf(*record->m_pPosition);
            state.m_shThreadId = static_cast<int16_t>(i);
            state.m_byThreadCount = static_cast<uint8_t>(T);
            if constexpr (Logged) {
                // Each worker opens the file of its own index with its first move line.
                record->m_bLogMoves = 1;
                state.m_pMovesLog = nullptr;
                state.m_bMovesLogShared = false;
            }
            state.m_byPlyMoveCount[root.m_wPliesLeft] = count;
            state.m_pPlyMoves[root.m_wPliesLeft] = candidates;
            records.push_back(std::move(record));
        }
    } catch (const std::bad_alloc&) {
        throw ChessException("Out of memory.");
    }
    for (int i = 0; i < T; ++i) {
        TRootThreadRecord* record = records[static_cast<size_t>(i)].get();
        const size_t stackBytes = SearchThreadStackBytes(root.m_wPliesAtRoot);
        TPoolJob* thread = TWorkerPool::Searches().Submit(&SolveFirstMovesThreadProc, record, stackBytes);
        if (thread == nullptr) {
            // The workers already running take the first moves of the missing ones.
            if (handles.empty())
                throw ChessException("Out of memory.");
            records.resize(handles.size());
            break;
        }
        SetPoolJobPriority(thread, problem.m_nThreadPriority);
        handles.push_back(thread);
    }
    const size_t started = handles.size();

    auto timeExceeded = [&] {
        const int32_t limit = SolvingTimeLimitSeconds.load();
        return limit != -1 &&
               TickCount64() - startTick > static_cast<uint64_t>(limit) * 1000 + HeuristicsDialogMs.load() &&
               !IsPausedForAll(problem);
    };
    const bool progressLines = !Interactive || timeLimited;
    auto errorSeen = [&] {
        for (size_t i = 0; i < started; ++i)
            if (IsPoolJobEnded(handles[i]) && records[i]->m_error)
                return true;
        return false;
    };

    if (AllSolutionsMode(problem)) {
        bool stop = false;
        while (!WaitForAllPoolJobs(handles.data(), started, 1000)) {
            if (progressLines)
                WriteProgressLine(problem);
            if ((timeLimited && timeExceeded()) || !AnyCandidateUnsettled(root) || errorSeen()) {
                stop = true;
                break;
            }
        }
        if (stop) {
            problem.PostStopToAll();
            WaitForAllPoolJobs(handles.data(), started, WAIT_FOREVER);
        }
        std::set<TMove, TMoveKeyLess> seen;
        for (size_t i = 0; i < started; ++i)
            for (size_t k = 0; k < records[i]->m_keyMoves.Size(); ++k) {
                const TMove move = *records[i]->m_keyMoves.Item(k);
                result = 1;
                if (seen.insert(move).second)
                    keyMoves.Add(move);
            }
    } else {
        std::vector<TPoolJob*> waiting(handles.begin(), handles.end());
        std::vector<size_t> index(started);
        for (size_t i = 0; i < started; ++i)
            index[i] = i;
        size_t finished = 0;
        while (finished < started) {
            const uint32_t timeout = (!Interactive || timeLimited) ? 1000 : WAIT_FOREVER;
            const int k = WaitForAnyPoolJob(waiting.data(), waiting.size(), timeout);
            if (k < 0 && progressLines)
                WriteProgressLine(problem);
            if (timeLimited && timeExceeded())
                break;
            if (k < 0)
                continue;
            const size_t J = index[static_cast<size_t>(k)];
            waiting.erase(waiting.begin() + k);
            index.erase(index.begin() + k);
            ++finished;
            if (records[J]->m_nResult.load() == 1 || records[J]->m_error)
                break;
        }
        problem.PostStopToAll();
        for (size_t i = 0; i < started; ++i)
            if (records[i]->m_nResult.load() == 1 && records[i]->m_keyMoves.Size() > 0) {
                keyMoves.Add(*records[i]->m_keyMoves.Item(0));
                result = 1;
                break;
            }
        WaitForAllPoolJobs(handles.data(), started, WAIT_FOREVER);
    }

    // Clean-up. Every worker lent its thread when it ended; the driver takes them back.
    LendSpareSearchThreads(-static_cast<int>(started));
    for (TPoolJob* thread : handles)
        ReleasePoolJob(thread);
    std::exception_ptr error;
    for (size_t i = 0; i < started && !error; ++i)
        error = records[i]->m_error;
    records.clear();
    rootState.m_pVectors[0] = rootState.m_pVectors[1] = rootState.m_pVectors[2] = nullptr;
    if (error)
        std::rethrow_exception(error);
    if (problem.m_pfnSolutionFound != nullptr)
        problem.m_pfnSolutionFound(MoveToWord(candidates[0]), nullptr, problem.m_nProblemId, nullptr);
    if (result == 1 || keyMoves.Size() >= SolutionLimit(problem))
        return 1;
    return result;
}

} // namespace

void SetRelaxSpecialHeuristics(TRelaxSpecialHeuristics relax) { g_relax.store(relax); }
TRelaxSpecialHeuristics GetRelaxSpecialHeuristics() { return g_relax.load(); }

TRootThreadRecord::TRootThreadRecord(TRootChessboard& root) : m_pRoot(&root)
{
    m_pPosition = new TChessboard(false);
    *m_pPosition = root;
    m_pPosition->m_pSearchContext = nullptr;
    try {
        m_pPosition->m_pSearchContext = CloneSearchContext(root.m_pSearchContext, m_pPosition);
    } catch (...) {
        delete m_pPosition;
        throw;
    }
    TSearchContext* context = m_pPosition->m_pSearchContext;
    for (int s = 0; s < POSITION_STACK_SIZE; ++s)
        if (context->m_pPositionStack[s].m_pParent == &root)
            context->m_pPositionStack[s].m_pParent = m_pPosition;
    context->m_state.ResetVectorLinks();
    m_pPosition->m_pProblem = root.m_pProblem;
    m_pPosition->m_pParent = nullptr;
}

TRootThreadRecord::~TRootThreadRecord()
{
    if (m_pPosition != nullptr) {
        TSearchState& state = StateOf(*m_pPosition);
        if (state.m_pMovesLog != nullptr && !state.m_bMovesLogShared) {
            std::fclose(state.m_pMovesLog);
        }
        state.m_pMovesLog = nullptr;
        FreeSearchContext(m_pPosition);
        delete m_pPosition;
    }
}

uint32_t SolveFirstMovesThreadProc(void* argument)
{
    TRootThreadRecord& record = *static_cast<TRootThreadRecord*>(argument);
    TChessboard& position = *record.m_pPosition;
    TChessProblem& problem = *position.m_pProblem;
    try {
        if (record.m_bLogMoves)
            SolveFirstMoveCandidateLogged(record);
        else
            SolveFirstMoveCandidate(record);
    } catch (...) {
        record.m_error = CaptureWorkerError();
        record.m_nResult.store(2);
        problem.PostStopToAll();
    }
    FlushNodeCount();
    // No first move left for this worker: its core helps the searches still running (the driver takes it back).
    LendSpareSearchThreads(1);
    TSearchState& state = StateOf(position);
    ResetPerPlyTables(state);
    {
        CriticalSectionGuard guard(FinishedThreadsSection());
        ++problem.m_nRootMovesFinished;
    }
    if (state.m_bOwnStopPosted) {
        {
            SpinByteGuard lock(problem.m_byCommandLock);
            if (!(problem.m_byCommand.load() == CMD_STOP && problem.m_shCommandThread.load() == CMD_ALL_THREADS))
                problem.m_byCommand.store(CMD_RUN);
            state.m_bOwnStopPosted = 0;
        }
        SignalStateChange();
    }
    YieldTimeSlice();
    return 1;
}


int8_t SolveFirstMovesInThreads(TRootChessboard& root, uint16_t plies, TMoveList& keyMoves, uint8_t bAllowEarlyAnswer)
{
    return SolveFirstMovesInThreadsImpl<false, false>(root, plies, keyMoves, bAllowEarlyAnswer);
}
int8_t SolveFirstMovesInThreadsLogged(TRootChessboard& root, uint16_t plies, TMoveList& keyMoves,
                                      uint8_t bAllowEarlyAnswer)
{
    return SolveFirstMovesInThreadsImpl<false, true>(root, plies, keyMoves, bAllowEarlyAnswer);
}
int8_t SolveFirstMovesInThreadsInteractiveLogged(TRootChessboard& root, uint16_t plies, TMoveList& keyMoves,
                                                 uint8_t bAllowEarlyAnswer)
{
    return SolveFirstMovesInThreadsImpl<true, true>(root, plies, keyMoves, bAllowEarlyAnswer);
}
int8_t SolveFirstMovesInThreadsInteractive(TRootChessboard& root, uint16_t plies, TMoveList& keyMoves,
                                           uint8_t bAllowEarlyAnswer)
{
    return SolveFirstMovesInThreadsImpl<true, false>(root, plies, keyMoves, bAllowEarlyAnswer);
}
