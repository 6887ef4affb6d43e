#include "search/solve_entry.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <sstream>
#include <type_traits>

#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "core/rules/fen.h"
#include "core/rules/move_text.h"
#include "core/rules/search_context.h"
#include "core/problem/settings.h"
#include "core/rules/special_heuristics.h"
#include "core/texts/text_utils.h"
#include "platform/sync.h"
#include "platform/system.h"
#include "register/temporary_register.h"
#include "search/analysis_log.h"
#include "search/fixed_depth.h"
#include "search/knight_capture.h"
#include "search/leaf_mate_tests.h"
#include "search/mate_in_two.h"
#include "search/node_search.h"
#include "search/prune_tests.h"
#include "search/root_drivers.h"
#include "search/search_skeleton.h"
#include "search/stored_verdicts.h"

namespace {

constexpr uint8_t RESULT_NOT_SEARCHED = 255;
constexpr uint8_t RESULT_REFUSED = 254;

// Runs a poll of the root moves and keeps the result of each move with the move when the poll reorders the list
// (a postponement placing a move later).
template <class TPoll>
TPollOutcome PollKeepingResults(TMove* moves, uint8_t* results, int count, TPoll&& poll)
{
    TMove before[MOVE_BUFFER_SIZE];
    uint8_t kept[MOVE_BUFFER_SIZE];
    std::copy(moves, moves + count, before);
    std::copy(results, results + count, kept);
    const TPollOutcome outcome = poll();
    for (int i = 0; i < count; ++i) {
        if (IsSameMove(moves[i], before[i]))
            continue;
        for (int j = 0; j < count; ++j)
            if (IsSameMove(moves[i], before[j])) {
                results[i] = kept[j];
                break;
            }
    }
    return outcome;
}

void ResetMateSearchFields(TSearchState& state)
{
    state.m_currentRootMove = TMove{};
    state.m_pQuickerMateOuterPosition = nullptr;
    state.m_wQuickerMateOuterPlies = 0;
    state.m_shQuickerMateBound = 0;
    state.m_wQuickerMateDepth = 0;
    state.m_bQuickerMateBoundUsed = 0;
    state.m_byQuickerMateNesting = 0;
    state.m_wZugzwangProbePlies = 0xFFFF;
    state.m_dwMaskInForce = 0;
    state.m_bAllowPassWithoutHeuristics = 1;
    state.m_bEdgePass = 0;
    state.m_byEdgePassNesting = 0;
    state.m_chQueenWaitingSquare = -1;
    state.m_bOwnStopPosted = 0;
    state.m_bPromotedPieceTaken = 0;
    state.m_bPostponeInterrupted = 0;
}

// The quick confirmation of pass 0 on the position after White's root move: every Black reply is answered by a
// stored mate, a move that the register proves, or a mate in one, two or three.
bool ConfirmQuickly(TChessboard& after)
{
    return DoAllBlackRepliesPass(after, [&after](TChessboard& child) {
        const TSearchState& state = StateOf(child);
        const bool registerShortcut =
            (IsAnalysingPosition(child) || after.m_wPliesAtRoot >= 10) &&
            (child.m_wPliesLeft >= 3 ||
             (state.m_byQuickerMateNesting != 0 && static_cast<int16_t>(state.m_wQuickerMateDepth) > 0)) &&
            CanKeyRegisterByBoard(child);
        if (registerShortcut) {
            if (ProbeMainTable(child, child.m_wPliesLeft, 0xFFFF) == REG_MATE)
                return true;
            TMove found = MakeMove(0, 0);
            FindProvenMatingMove(child, found, 0);
            if (found.from != found.to)
                return true;
        }
        if (HasWhiteMateInOne(child))
            return true;
        if (child.m_wPliesLeft < 2)
            return false;
        bool mate;
        if (child.m_wPliesLeft > 3) {
            TChessboard& cut = *ChildSlot(child);
            cut = child;
            cut.m_wPliesLeft = 3;
            cut.m_pParent = child.m_pParent;
            mate = HasWhiteMateInTwo(cut);
        } else {
            mate = HasWhiteMateInTwo(child);
        }
        if (!mate && child.m_wPliesLeft >= 4)
            mate = HasWhiteMateInThree(child);
        return mate;
    });
}

std::atomic<TRootPreparation> g_rootPreparation{nullptr};

// Not yet complete: the relaxation counts of the root preparation, the single-queen solve, the zugzwang triangles,
// the FindForcedMate first level and the one-colour reduction come with the special heuristics; with the mask
// empty none of them changes a move or a verdict.

// The silent solve entry holds no log guard.
struct TNoLogGuard {
    explicit TNoLogGuard(TSearchState&) {}
};

} // namespace

void InstallRootPreparation(TRootPreparation preparation) { g_rootPreparation.store(preparation); }

TRootPreparation RootPreparation() { return g_rootPreparation.load(); }

bool PrepareRootMoves(TChessboard& position, uint16_t plies, TMove* moves, uint8_t& count, TMoveList* keyMoves)
{
    TChessProblem& problem = *position.m_pProblem;
    // Not yet complete: a position under analysis goes to the node candidate filter, which the searches do not
    // reach yet; its list stays as generated.
    if (problem.m_bAnalysingPosition)
        return false;
    int solved = 0;
    if (plies <= 5) {
        count = OrderRootWhiteMoves(position, count, moves);
    } else if (const TRootPreparation prepare = RootPreparation(); prepare != nullptr) {
        const int prepared = prepare(position, count, moves, &solved);
        count = static_cast<uint8_t>(std::clamp(prepared, 0, static_cast<int>(count)));
        solved = std::clamp(solved, 0, static_cast<int>(count));
    } else {
        count = OrderRootWhiteMoves(position, count, moves);
    }
    // Without a key-move list the proven moves stay in the list and are searched like the others.
    if (solved == 0 || keyMoves == nullptr)
        return false;
    TMoveList proven;
    for (int i = 0; i < solved; ++i)
        proven.Add(moves[i]);
    const bool singleSolution = (problem.m_nSolveMode & SM_ALL_KEYS) == 0;
    const size_t limit = SolutionLimit(problem);
    for (int i = 0; i < solved; ++i) {
        if (MoveListContains(*keyMoves, moves[i].from, moves[i].to, moves[i].kind))
            continue;
        keyMoves->Add(moves[i]);
        ReportKeyMove(position, moves[i]);
        if (singleSolution || keyMoves->Size() >= limit)
            return true;
    }
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (!MoveListContains(proven, moves[i].from, moves[i].to, moves[i].kind))
            moves[kept++] = moves[i];
    count = static_cast<uint8_t>(kept);
    return false;
}

bool MoveListContains(const TMoveList& list, uint8_t from, uint8_t to, uint8_t promotionKind)
{
    for (size_t i = 0; i < list.Size(); ++i) {
        const TMove& move = *list.Item(i);
        if (move.from == from && move.to == to && move.PromotionKind() == (promotionKind & KIND_MASK))
            return true;
    }
    return false;
}

template <bool Logged>
uint8_t FindMateInPliesImpl(TChessboard& position, uint16_t plies, TMoveList* keyMoves, bool bStopBeforeFinalPass,
                            bool bAllowEarlyAnswer, bool bClearRegister, bool bPrepareOnly, bool bReportEnd,
                            uint8_t startPass)
{
    TSearchState& state = StateOf(position);
    // The logging entry closes its thread's log file on every way out.
    const std::conditional_t<Logged, TMovesLogGuard, TNoLogGuard> logGuard(state);
    TChessProblem& problem = *position.m_pProblem;
    TAggregatedTemporaryChessboardRegister* reg = problem.m_pTemporaryRegister;

    // 1. Root reset.
    const bool isRoot = position.m_wPliesLeft == position.m_wPliesAtRoot;
    if (isRoot && !problem.m_bAnalysingPosition) {
        state.Reset(true);
        ResetMateSearchFields(state);
    }
    state.m_pRoot = &position;

    // 2. Register and per-solve fields.
    if (reg != nullptr) {
        if (bClearRegister && problem.m_settings.m_bClearRegisterOnStartSolving)
            reg->Clear(0, true);
        const TChessboard* root = problem.m_pRoot != nullptr ? problem.m_pRoot : &position;
        reg->SetBucketCount(RootRegisterBucketCount(std::max(root->m_wPliesAtRoot, position.m_wPliesAtRoot),
                                                    problem.m_settings.m_dwMaxMemRatioForTempReg), true);
    }
    problem.ClearKeyMovesFound();
    problem.m_bRepliesDroppedByHeuristics.store(0, std::memory_order_relaxed);
    position.m_wPliesLeft = plies;
    position.m_bySolveKind = startPass;
    problem.m_byCommand.store(CMD_RUN);
    SignalStateChange();
    state.m_shThreadId = 0;
    state.m_byThreadCount = 1;
    state.m_byRelaxationScratch = 0;
    state.m_byRelaxationCount = 0;

    // 3. Precalculated data: the searches below the root may read them when a register of the root's material
    // answers for the search.
    MarkPrecalculatedDataAtRoot(position, plies);
    if (bAllowEarlyAnswer && plies > 12 && (position.m_shSetupFlags & 0x20) && keyMoves != nullptr &&
        keyMoves->Size() > 3 && !(keyMoves->Item(0)->kind & 0x40))
        return SOLVE_EARLY_ANSWER;

    // 4. White's root moves.
    TMove moves[MOVE_BUFFER_SIZE];
    uint8_t count = plies == 1 ? position.GenerateWhiteCheckingMoves(moves) : GenerateWhiteMoveList(position, moves);

    // 5. Root preparation.
    if (plies > 3 && !isRoot)
        position.m_dwHeurParams = position.ComputeHeurParams();
    if (plies > 3 && isRoot && PrepareRootMoves(position, plies, moves, count, keyMoves))
        return NR_MATE;

    // 6. Refusals.
    if ((problem.m_dwRequiredHeuristics & ~position.m_dwSpecialHeuristics) != 0)
        return SOLVE_REQUIRED_HEURISTICS_MISSING;
    if (bPrepareOnly)
        return SOLVE_PREPARED_ONLY;

    // 7. Root extras: the search start time and the mask in force.
    if (plies > 3 && isRoot) {
        problem.m_nSolveStartTick = static_cast<uint32_t>(TickCount64());
        state.m_dwMaskInForce = position.m_dwSpecialHeuristics;
    }

    // 9. Pass set-up.
    if (bClearRegister && reg != nullptr) {
        reg->Clear(0, true);
        const TChessboard* root = problem.m_pRoot != nullptr ? problem.m_pRoot : &position;
        reg->SetBucketCount(RootRegisterBucketCount(std::max(root->m_wPliesAtRoot, position.m_wPliesAtRoot),
                                                    problem.m_settings.m_dwMaxMemRatioForTempReg), true);
        problem.InsertStoredPositionsIntoRegister(position);
    }
    EnterPlyList(position, moves, count);
    if (!problem.m_bAnalysingPosition)
        problem.m_nProgressRootMoves = count;
    uint8_t pass = bClearRegister && problem.m_settings.m_bClearRegisterOnStartSolving ? startPass : PASS_QUICK;
    if (pass == PASS_HEURISTIC && position.m_dwSpecialHeuristics == 0 && position.m_bySolveKind == PASS_FINAL)
        pass = PASS_FINAL;
    uint8_t results[MOVE_BUFFER_SIZE];
    std::fill(results, results + count, RESULT_NOT_SEARCHED);
    int unsettled = count;
    const bool singleSolution = (problem.m_nSolveMode & SM_ALL_KEYS) == 0;
    const size_t solutionLimit = SolutionLimit(problem);
    uint8_t result = NR_NO_MATE;

    // 10. Pass loop.
    for (; pass <= PASS_FINAL; ++pass) {
        if (startPass == PASS_FINAL && pass == PASS_HEURISTIC)
            pass = PASS_FINAL;
        if (pass == PASS_FINAL) {
            if (bStopBeforeFinalPass &&
                !(position.m_dwSpecialHeuristics & (SH_KEEPKINGONTHEEDGE | SH_ASSERTBLACKKINGSURROUNDED)))
                break;
            if (position.m_dwSpecialHeuristics != 0) {
                if (reg != nullptr)
                    reg->RemoveDoubtful(position.m_dwSpecialHeuristics, position.m_dwHeurParams);
                // Not yet complete: the relaxation of the heuristics comes with them; the final pass runs
                // without heuristics.
                position.m_dwSpecialHeuristics = 0;
                position.m_dwHeurParams = 0;
            }
            if (state.m_bAllowPassWithoutHeuristics == 0)
                break;
        }
        position.m_bySolveKind = pass;
        if (position.m_dwSpecialHeuristics != 0 && reg != nullptr)
            reg->AddDoubtfulUse(position.m_dwSpecialHeuristics, position.m_dwHeurParams);
        if (unsettled == 0)
            break;
        if (pass != PASS_QUICK)
            unsettled = 0;

        for (int k = 0; k < count; ++k) {
            // A stop ends the pass; the passes that follow stop before their first move.
            if (CommandForThread(position) != CMD_RUN &&
                PollKeepingResults(moves, results, count, [&] {
                    return PollCommandSlot(position, TPollKind::Node, moves, count, k);
                }) != TPollOutcome::Go)
                break;
            if (results[k] == NR_NO_MATE || results[k] == NR_MATE)
                continue;
            TChessboard& child = CopyToChildSlot(position);
            TMove move = moves[k];
            if (child.MakeWhiteMove(&move) == 0) {
                results[k] = RESULT_REFUSED;
                ++unsettled;
                continue;
            }
            if constexpr (Logged)
                LogMove(child, nullptr, true);
            state.m_currentRootMove = move;
            EnterPlyIndex(position, k);

            bool key = false;
            if (pass == PASS_QUICK && plies >= 2) {
                key = ConfirmQuickly(child);
            } else if (uint32_t cuttingBit = 0; IsWhiteMovePruned(child, pass, &cuttingBit)) {
                if constexpr (Logged) {
                    SetDoubtfulReason(position, static_cast<int32_t>(cuttingBit));
                    LogResult(child, NR_DOUBTFUL);
                }
                ++unsettled;
                continue;
            } else {
                TakePostponeInterrupted(position);
                results[k] = Logged ? SearchRepliesLogged(child) : SearchReplies(child);
                // Answered because of a postponement: nothing is proven. A postponement still pending is carried
                // out (or the pass ends); then the move is searched again unless the placement put it later.
                if (TakePostponeInterrupted(position)) {
                    results[k] = RESULT_NOT_SEARCHED;
                    int next = k;
                    if (PollKeepingResults(moves, results, count, [&] {
                            return PollAfterInterruptedMove(position, TPollKind::Node, moves, count, next);
                        }) != TPollOutcome::Go) {
                        TakePostponeInterrupted(position);
                        ++unsettled;
                        break;
                    }
                    k = next - 1;
                    continue;
                }
                key = results[k] == NR_MATE;
            }

            if (key) {
                results[k] = NR_MATE;
                result = NR_MATE;
                if (pass != PASS_QUICK && isRoot)
                    problem.UpdateAnalysedPosition(position);
                if (keyMoves != nullptr && !MoveListContains(*keyMoves, move.from, move.to, move.kind)) {
                    keyMoves->Add(moves[k]);
                    ReportKeyMove(position, moves[k]);
                    if (singleSolution || keyMoves->Size() >= solutionLimit)
                        return NR_MATE;
                }
            }
            if (results[k] & 0x80)
                ++unsettled;
            if (keyMoves != nullptr) {
                ReportSearchProgress(position);
            }
            if (pass != PASS_QUICK)
                problem.AdvanceProgress();
        }
        problem.ClearPostponeCommand();
    }

    // 11. End.
    if (position.m_bySolveKind > PASS_FINAL)
        position.m_bySolveKind = PASS_FINAL;
    if (bReportEnd && problem.m_pfnSolutionFound != nullptr)
        problem.m_pfnSolutionFound(count > 0 ? MoveToWord(moves[0]) : 0, nullptr, problem.m_nProblemId, nullptr);
    return result;
}

uint8_t FindMateInPlies(TChessboard& position, uint16_t plies, TMoveList* keyMoves, bool bStopBeforeFinalPass,
                        bool bAllowEarlyAnswer, bool bClearRegister, bool bPrepareOnly, bool bReportEnd,
                        uint8_t startPass)
{
    return FindMateInPliesImpl<false>(position, plies, keyMoves, bStopBeforeFinalPass, bAllowEarlyAnswer,
                                      bClearRegister, bPrepareOnly, bReportEnd, startPass);
}

uint8_t FindMateInPliesLogged(TChessboard& position, uint16_t plies, TMoveList* keyMoves, bool bStopBeforeFinalPass,
                              bool bAllowEarlyAnswer, bool bClearRegister, bool bPrepareOnly, bool bReportEnd,
                              uint8_t startPass)
{
    return FindMateInPliesImpl<true>(position, plies, keyMoves, bStopBeforeFinalPass, bAllowEarlyAnswer,
                                     bClearRegister, bPrepareOnly, bReportEnd, startPass);
}

size_t SolutionLimit(const TChessProblem& problem)
{
    return (problem.m_dwFileOptions & FO_STOPONDUAL)   ? 2
           : (problem.m_dwFileOptions & FO_STOPON3SOL) ? 3
           : (problem.m_dwFileOptions & FO_STOPON4SOL) ? 4
                                                         : SIZE_MAX;
}

std::string MoveToCoordinates(const TMove& move)
{
    std::string text;
    text += static_cast<char>('a' + FileOf(move.from));
    text += static_cast<char>('1' + RankOf(move.from));
    text += static_cast<char>('a' + FileOf(move.to));
    text += static_cast<char>('1' + RankOf(move.to));
    switch (move.PromotionKind()) {
    case KIND_QUEEN: text += 'q'; break;
    case KIND_ROOK: text += 'r'; break;
    case KIND_BISHOP: text += 'b'; break;
    case KIND_KNIGHT: text += 'n'; break;
    default: break;
    }
    return text;
}

TSolveOutcome SolveMateFromFen(const TSolveRequest& request)
{
    if (request.m_nMoves < 1 || request.m_nMoves > MAX_SOLVE_MOVES)
        throw ChessException("The number of moves must be from 1 to " + std::to_string(MAX_SOLVE_MOVES) + ".");
    std::istringstream fields(request.m_fen);
    std::string placement, side;
    fields >> placement >> side;
    if (!side.empty() && side != "w")
        throw ChessException(side == "b" ? "White must be to move." : "Side to move must be 'w' or 'b'.");

    TChessProblem problem;
    problem.m_nSolveMode = request.m_bAllKeys ? SM_ALL_KEYS : SM_FIRST_KEY;
    problem.m_nLevels = static_cast<int8_t>(std::clamp(request.m_nLevels, 1, 2));
    if (!request.m_bScheduler) {
        problem.m_nSchedulerLevels = 0;
        problem.m_bCustomScheduler = 0;
    }
    const int threads = std::clamp(request.m_nThreads, 1, 64);
    const uint16_t plies = static_cast<uint16_t>(2 * request.m_nMoves - 1);
    problem.m_nStipulationPlies = plies;
    problem.m_shSearchPlies = static_cast<int16_t>(plies);

    // The root is built for several threads (the root driver's shared first-move list) when they are asked for.
    TRootChessboard root;
    static_cast<TChessboard&>(root) = TChessboard(false);
    bool castlingRestricted = false, enPassantGiven = false;
    std::string error;
    if (!ParseFEN(root, request.m_fen.c_str(), castlingRestricted, enPassantGiven, &error))
        throw ChessException(error.empty() ? "Bad FEN." : error);
    if (root.m_chBlackKingChecker >= 0)
        throw ChessException("Black is in check with White to move.");
    root.m_wPliesLeft = root.m_wPliesAtRoot = plies;
    root.m_pProblem = &problem;
    root.m_pSearchContext = TSearchContext::Create(&root);
    struct TContextOwner {
        TChessboard& m_root;
        ~TContextOwner() { FreeSearchContext(&m_root); }
    } contextOwner{root};

    // The problem's own register (when its services built one) or a register of this solve; none when off.
    TAggregatedTemporaryChessboardRegister* ownRegister = problem.m_pTemporaryRegister;
    std::unique_ptr<TAggregatedTemporaryChessboardRegister> solveRegister;
    if (!request.m_bUseRegister) {
        problem.m_pTemporaryRegister = nullptr;
    } else if (ownRegister == nullptr) {
        solveRegister = std::make_unique<TAggregatedTemporaryChessboardRegister>();
        solveRegister->m_pOwnerProblem = &problem;
        problem.m_pTemporaryRegister = solveRegister.get();
    }
    struct TRegisterRestore {
        TChessProblem& m_problem;
        TAggregatedTemporaryChessboardRegister* m_pRegister;
        ~TRegisterRestore() { m_problem.m_pTemporaryRegister = m_pRegister; }
    } registerRestore{problem, ownRegister};

    TMoveList keys;
    TSolveOutcome outcome;
    // The setting LogMoves chooses the logging search: the analysis log of every thread of the solve.
    const bool logged = problem.m_settings.m_bLogMoves != 0;
    if (threads >= 2) {
        struct TRootRestore {
            TChessProblem& m_problem;
            TChessboard* m_pRoot;
            uint8_t m_nRootThreads;
            ~TRootRestore()
            {
                m_problem.m_pRoot = m_pRoot;
                m_problem.m_nRootThreads = m_nRootThreads;
            }
        } rootRestore{problem, problem.m_pRoot, problem.m_nRootThreads};
        problem.m_nThreads = static_cast<uint8_t>(threads);
        problem.m_nRootThreads = static_cast<uint8_t>(threads);
        problem.m_pRoot = &root;
        root.m_wThreadCount = static_cast<uint16_t>(threads);
        // The command line has no window: the driver without progress lines, so that its output stays plain.
        outcome.m_byResult = static_cast<uint8_t>(
            logged ? SolveFirstMovesInThreadsInteractiveLogged(root, plies, keys, 0)
                   : SolveFirstMovesInThreadsInteractive(root, plies, keys, 0));
    } else {
        outcome.m_byResult = logged
                                 ? FindMateInPliesLogged(root, plies, &keys, false, false, true, false, false, PASS_HEURISTIC)
                                 : FindMateInPlies(root, plies, &keys, false, false, true, false, false, PASS_HEURISTIC);
    }
    for (size_t i = 0; i < keys.Size(); ++i) {
        const TMove move = *keys.Item(i);
        outcome.m_keys.push_back(move);
        outcome.m_keyTexts.push_back(MoveTextFrom(root, move));
    }
    return outcome;
}
