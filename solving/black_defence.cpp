#include "solving/black_defence.h"

#include <memory>

#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "core/rules/search_context.h"
#include "core/problem/settings.h"
#include "core/texts/solution_texts.h"
#include "core/texts/text_utils.h"
#include "platform/sync.h"
#include "register/temporary_register.h"
#include "search/fixed_depth.h"
#include "search/leaf_mate_tests.h"
#include "search/level_searches.h"
#include "search/search_skeleton.h"
#include "solving/defence_helpers.h"
#include "solving/full_solution.h"
#include "solving/mate_from_position.h"
#include "solving/progress_reports.h"
#include "solving/solved_problems.h"
#include "solving/solving_state.h"
#include "heuristics/start_position_check.h"
#include "solving/start_solving.h"
#include "solving/threat_search.h"
#include "core/problem/ui_services.h"

namespace {

constexpr int16_t NO_PRECALCULATED_VERDICT = -1;

// An answer that settles nothing: the end of FindForcedMate depth, a repetition, passed on or doubtful.
bool IsUndecided(uint8_t result) { return result >= NR_FFM_END; }

// The move into the position is irreversible: a pawn stands on its target square, or it captured.
bool IsIrreversible(const TChessboard& position)
{
    const TMove& move = position.m_lastMove;
    if (move.to >= 64)
        return true;
    if ((position.m_board[move.to] & KIND_MASK) == KIND_PAWN)
        return true;
    return position.m_pParent != nullptr && move.from != move.to && position.m_pParent->m_board[move.to] != EMPTY;
}

// Black's castling rights as the line shows them: bit 0 the a8 rook, bit 1 the h8 rook.
uint8_t BlackCastlingRights(const TChessboard& position)
{
    const TChessboard& first = FirstPositionOfLine(position);
    if (position.m_board[60] != BK || first.m_board[60] != BK)
        return 0;
    uint8_t rights = 0;
    const uint8_t rooks[2] = {56, 63};
    for (int i = 0; i < 2; ++i) {
        const uint8_t rook = rooks[i];
        if (position.m_board[rook] != BR || first.m_board[rook] != BR)
            continue;
        bool moved = false;
        for (const TChessboard* p = &position; p != &first && p != nullptr; p = p->m_pParent) {
            const TMove& m = p->m_lastMove;
            if (m.from == 60 || m.to == 60 || m.from == rook || m.to == rook)
                moved = true;
        }
        if (!moved)
            rights |= static_cast<uint8_t>(1 << i);
    }
    return rights;
}

uint32_t DefenceBucketCount(uint16_t rootPlies, uint32_t budgetMB)
{
    if (rootPlies < 15)
        return 16384;
    if (rootPlies < 23 || budgetMB <= 8192)
        return 524288;
    return 4194304;
}

bool IsEmptyMove(const TMove& move) { return move.from == 0 && move.to == 0; }

std::wstring JoinedMoveTexts(const TChessboard& position, const std::vector<TMove>& moves)
{
    std::wstring text;
    for (size_t i = 0; i < moves.size(); ++i) {
        if (i > 0)
            text += L", ";
        text += ToWide(MoveTextFrom(position, moves[i]));
    }
    return text;
}

// White's only threat after a Black pass (one mate length with one move), else none.
bool FindSingleThreat(TChessboard& position, uint16_t plies, TMove& threat)
{
    TThreatMap threats;
    uint8_t found = FindThreatsAfterBlackPass(position, 1, threats);
    for (uint16_t depth : {3, 5, 7}) {
        if (found != 0 || plies <= depth)
            break;
        threats.clear();
        found = FindThreatsAfterBlackPass(position, depth, threats);
    }
    if (threats.size() != 1 || threats.begin()->second.size() != 1)
        return false;
    threat = threats.begin()->second.front().m_move;
    return true;
}

// The mate length to hand to the best-looking-defence search after Black's answer.
uint16_t MateCountAfter(TChessboard& after)
{
    const uint16_t plies = after.m_wPliesLeft;
    if (plies == 1 || HasWhiteMateInOne(after))
        return 1;
    if (plies == 3 || HasWhiteMateInTwoLimited(after))
        return 3;
    if (plies == 5 || HasWhiteMateInThree(after))
        return 5;
    if (plies == 7 || HasWhiteMateInFour(after))
        return 7;
    return plies;
}

bool MoveLess(const TMove& a, const TMove& b)
{
    if (a.from != b.from)
        return a.from < b.from;
    if (a.to != b.to)
        return a.to < b.to;
    return a.PromotionKind() < b.PromotionKind();
}

// The refinement of the answer when every reply loses (short stipulations): the defence after which White's mate
// is hardest, the candidates in the register list. Failures (a stop included) end it with what was found.
void RefineBestDefence(TChessProblem& problem, TChessboard& position, uint16_t plies, TMove& answer,
                       TReplyRecordList& registerList, size_t& separator)
{
    MarkProblemSolving(true, problem.m_nProblemId);
    const uint8_t savedMode = problem.m_nSolveMode;
    const TSolutionCallback savedCallback = problem.m_pfnSolutionFound;
    try {
        TMove threat{};
        const bool haveThreat = FindSingleThreat(position, plies, threat);
        TChessboard& after = *ChildSlot(position);
        after = position;
        after.m_pParent = &position;
        TMove made = answer;
        if (after.MakeBlackMoveChecked(&made, false) != 0) {
            problem.m_nSolveMode = SM_ALL_KEYS;
            problem.m_pfnSolutionFound = nullptr;
            const uint16_t count = MateCountAfter(after);
            TDefenceCandidateList candidates;
            const TMove best = FindBestLookingDefence(position, count, haveThreat ? &threat : nullptr, candidates);
            if (candidates.size() > 1) {
                const std::map<uint32_t, uint64_t>& values = problem.m_mapDefenceMoveNodes;
                bool any = false;
                TMove chosen{};
                uint64_t largest = 0;
                for (const TDefenceCandidate& candidate : candidates) {
                    if (candidate.m_bThreat)
                        continue;
                    for (const auto& [word, value] : values) {
                        if (!IsSameMove(WordToMove(word), candidate.m_reply.m_move))
                            continue;
                        if (!any || value > largest || (value == largest && MoveLess(candidate.m_reply.m_move, chosen))) {
                            any = true;
                            largest = value;
                            chosen = candidate.m_reply.m_move;
                        }
                    }
                }
                if (any) {
                    if (!IsSameMove(chosen, candidates.front().m_reply.m_move)) {
                        const int index = FindDefenceCandidate(candidates, MakeDefenceCandidate({chosen, {}}, 0));
                        if (index > 0)
                            candidates[0].Swap(candidates[static_cast<size_t>(index)]);
                    }
                    answer = chosen;
                } else {
                    answer = candidates.front().m_reply.m_move;
                }
                if (answer.PromotionKind() != 0 && answer.PromotionKind() != KIND_QUEEN)
                    answer = PreferQueenPromotion(candidates).m_move;
            } else if (candidates.size() == 1) {
                answer = best;
            }
            if (!candidates.empty()) {
                registerList.Clear();
                for (const TDefenceCandidate& candidate : candidates)
                    registerList.m_vItems.push_back(candidate.m_reply);
                separator = CountThreatParryingCandidates(candidates);
            }
        }
    } catch (...) {
        // A stop of the user ("Thread stopped") or any failure: the answer found so far stands.
    }
    problem.m_nSolveMode = savedMode;
    problem.m_pfnSolutionFound = savedCallback;
    MarkProblemSolving(false, problem.m_nProblemId);
}

} // namespace

std::atomic<int64_t>& RunningDefenceAnalyses()
{
    static std::atomic<int64_t> count{0};
    return count;
}

bool IsPositionRepetition(const TChessboard& position, int16_t searchPlies)
{
    const TChessboard* parent = position.m_pParent;
    if (parent == nullptr || parent->m_pParent == nullptr || parent->m_pParent->m_pParent == nullptr)
        return false;
    if (IsIrreversible(position) || IsIrreversible(*parent))
        return false;
    const TChessboard* x = parent->m_pParent;
    const uint8_t rights = BlackCastlingRights(position);
    for (;;) {
        if (x->m_pParent == nullptr || x->m_pParent->m_pParent == nullptr)
            return false;
        if (IsIrreversible(*x) || IsIrreversible(*x->m_pParent))
            return false;
        const TChessboard* g = x->m_pParent->m_pParent;
        if (std::equal(g->m_board, g->m_board + 64, position.m_board) && BlackCastlingRights(*g) == rights)
            return g->IsWhiteToMove() == position.IsWhiteToMove() && g->m_wPliesLeft != 0 &&
                   static_cast<int>(g->m_wPliesLeft) <= searchPlies;
        x = g;
    }
}

std::wstring DefenceVerdictText(bool single, bool fast, bool onlyReply, bool mated, bool replyMateInRegister,
                                const std::wstring& moves, const std::wstring& suffix)
{
    if (single) {
        if (fast)
            return L"The only reply that prevents fast mate: " + moves;
        if (replyMateInRegister)
            return L"The only reply (not a defence against mate) : " + moves + suffix;
        return L"The only reply: " + moves;
    }
    if (!mated)
        return L"Mate in the requested stipulation was refuted with: " + moves + suffix;
    if (fast && onlyReply)
        return L"The only reply that prevents fast mate (not a defence against mate) : " + moves + suffix;
    if (onlyReply)
        return L"The only reply (not a defence against mate) : " + moves + suffix;
    return L"Not found any defence against mate. The best looks: " + moves + suffix;
}

void BlackDefenceThreadProc()
{
    TSolvingFlags& flags = SolvingFlags();
    TSolvingUi& ui = SolvingUi();
    // 1. Wait for the analysis of White-to-move positions and the move animations; count this analysis. Not yet
    // complete: the board-busy counter of the user-interface thread belongs to the desktop shell.
    flags.m_bAnalysisActive.store(1);
    // Their ends are signalled; the wait looks again every millisecond in any case.
    AwaitState(1, [] { return RunningPositionAnalyses().load() == 0 && RunningAnimationCount() == 0; });
    RunningDefenceAnalyses().fetch_add(1);
    struct TCountGuard {
        ~TCountGuard()
        {
            RunningDefenceAnalyses().fetch_sub(1);
            SignalStateChange();
        }
    } countGuard;

    // 2. The problem, its counters and callbacks.
    TChessProblem* problemPointer = GetCurrentProblem();
    if (problemPointer == nullptr || problemPointer->m_pDisplayed == nullptr ||
        problemPointer->m_pDisplayed->m_pSearchContext == nullptr) {
        if (problemPointer != nullptr)
            MarkProblemSolving(false, problemPointer->m_nProblemId);
        flags.m_bAnalysisActive.store(0);
        return;
    }
    TChessProblem& problem = *problemPointer;
    const uint32_t id = problem.m_nProblemId;
    const bool regression = flags.m_bRegressionRunning.load() != 0;
    const bool quick = flags.m_bQuickDefence.load() != 0;
    const bool allDefences = !quick;
    problem.m_nNodeCount.exchange(0);
    problem.m_nDeepNodeCount.exchange(0);
    problem.m_nProgressDone.exchange(0);
    problem.m_fProgressPercent.exchange(0.0f);
    ReportSolutionsFoundSoFar(0, nullptr, id, nullptr);
    const TSolutionCallback savedRefutationCallback = problem.m_pfnRefutationFound;
    const TSolutionCallback savedSolutionCallback = problem.m_pfnSolutionFound;
    problem.m_pfnRefutationFound = &ReportSolutionsFoundSoFar;
    problem.m_pfnSolutionFound = nullptr;

    // 3. A register of this run, of the problem's size.
    problem.m_settings = *Settings();
    auto local = std::make_unique<TAggregatedTemporaryChessboardRegister>();
    local->m_pOwnerProblem = &problem;
    const uint16_t rootPlies = problem.m_pRoot != nullptr ? problem.m_pRoot->m_wPliesAtRoot : 0;
    local->SetBucketCount(DefenceBucketCount(rootPlies, problem.m_settings.m_dwTempRegisterBudgetMB), true);
    if (problem.m_pTemporaryRegister != nullptr)
        problem.m_pTemporaryRegister->SetBucketCount(
            DefenceBucketCount(rootPlies, problem.m_settings.m_dwTempRegisterBudgetMB), true);

    TChessboard& position = *problem.m_pDisplayed; // P0
    const uint16_t plies = position.m_wPliesLeft;  // N
    TPositionAnalysisResult outcome;
    outcome.m_nProblemId = id;
    outcome.m_chKind = 'd';
    bool swapped = false;
    bool keepActiveFlag = false;
    auto swapBack = [&]() {
        if (swapped && problem.m_pTemporaryRegister != nullptr)
            problem.m_pTemporaryRegister->Swap(*local);
        swapped = false;
    };

    try {
        // 4. - 7. The cheap verdicts that need the problem's register.
        StateOf(position);
        if (position.m_bySolveKind == 0)
            position.m_bySolveKind = 1;
        TReplyRecordList registerList;
        uint8_t registerVerdict = VERDICT_UNKNOWN;
        if (plies > 11)
            registerVerdict = RegisterVerdictOnBlackReplies(position, registerList, allDefences);
        TMove singleReply{};
        bool onlyReply = false;
        bool fast = false;
        {
            TMove legal[TChessboard::MAX_GENERATED_MOVES + 1]; // every Black move and the pass
            if (GenerateLegalBlackMoves(position, legal) == 1) {
                singleReply = legal[0];
                onlyReply = true;
            } else {
                position.m_dwHeurParams = position.ComputeHeurParams();
                if (FindOnlyReplyAvoidingFastMate(position, singleReply)) {
                    onlyReply = true;
                    fast = true;
                }
            }
        }
        bool single = onlyReply;
        if (single && allDefences)
            single = IsReplyMateInRegister(position, singleReply);
        TReplyRecordList precalculatedList;
        const int16_t precalculated = PrecalcVerdictOnBlackReplies(position, precalculatedList, allDefences);

        // 8. - 9. The analysis runs on an empty register; the problem's settings of the analysis.
        if (problem.m_pTemporaryRegister != nullptr) {
            problem.m_pTemporaryRegister->Swap(*local);
            swapped = true;
        }
        problem.m_bDefenceSearch.store(1);
        problem.m_shSearchPlies = static_cast<int16_t>(plies);
        problem.ClearSubPositions();
        problem.m_bLookForQuickerMate = quick ? 1 : 0;
        flags.m_nDialogTimeMs.store(0);
        flags.m_nSelectedThread.store(-1);
        problem.m_bSafeMode = (problem.m_settings.m_bQuickMode == 0 || (problem.m_dwFileOptions & FO_SAFEMODE)) ? 1 : 0;
        const int16_t requested = problem.m_shFileSchedulerLevels >= 0
                                      ? problem.m_shFileSchedulerLevels
                                      : static_cast<int16_t>(problem.m_settings.m_wSchedulerLevels);
        problem.m_nSchedulerLevels =
            static_cast<uint8_t>(std::max<int16_t>(0, GetEffectiveSchedulerLevels(position, requested)));

        // 10. Nothing to defend.
        if (plies == 0) {
            MarkProblemSolving(false, id);
            ui.RepaintMainWindow();
            swapBack();
            problem.m_bDefenceSearch.store(0);
            problem.ResetAnalysisDepth();
            flags.m_bAnalysisActive.store(0);
            problem.m_pfnRefutationFound = savedRefutationCallback;
            problem.m_pfnSolutionFound = savedSolutionCallback;
            return;
        }

        // 11. - 13.
        problem.ResumeCommands();
        position.m_bySolveKind = 1;
        position.ValidatePosition(true);
        if (precalculated == NO_PRECALCULATED_VERDICT && IsPositionRepetition(position, problem.m_shSearchPlies)) {
            MarkProblemSolving(false, id);
            ui.RepaintMainWindow();
            ui.ShowMessage(L"Program detected position repetition\nFor optimization reasons every postion repetition "
                           L"is treated as preventing mate and, thus, program terminates analysis in such case.",
                           L"Information", TMessageIcon::Information);
            swapBack();
            problem.m_bDefenceSearch.store(0);
            problem.ResetAnalysisDepth();
            flags.m_bAnalysisActive.store(0);
            problem.m_pfnRefutationFound = savedRefutationCallback;
            problem.m_pfnSolutionFound = savedSolutionCallback;
            outcome.m_wsText = L"Position repetition";
            SetLastPositionAnalysisResult(outcome);
            return;
        }
        // Not yet complete: the analysed-position display (the progress callback) belongs to the user interface.
        problem.ClearKeyMoves();

        // 14. Verdicts of the registers.
        uint8_t result = 0;
        bool haveResult = false;
        bool fromRegister = false;
        if (!single) {
            if (registerVerdict != VERDICT_UNKNOWN) {
                result = registerVerdict;
                haveResult = true;
            } else if (precalculated == NO_PRECALCULATED_VERDICT && flags.m_bKeepRegisterRequest.load() != 0 &&
                       IsRegisterSafe(position) && problem.m_pRoot != nullptr) {
                TChessboardRegister<bool>& solved = BindSolvedProblemsRegister(problem, *problem.m_pRoot);
                TMove stored{};
                const uint8_t answer = solved.FindDefence(plies, position.m_board, &stored);
                if (answer == 0 || answer == 1) {
                    fromRegister = true;
                    haveResult = true;
                    result = answer == 0 ? NR_MATE : NR_NO_MATE;
                    problem.SetMoveFlag(stored, false);
                }
            }
            if (haveResult && registerList.Size() > 0)
                problem.SetMoveFlag(registerList.m_vItems.front().m_move, false);
        }

        // 15. - 17. The search.
        ResetElapsedTimeGetStopFlag(id);
        ui.SetElapsedTimer(id, true);
        ui.UpdateBusyIcon(1);
        try {
            if (!haveResult && !single && precalculated == NO_PRECALCULATED_VERDICT) {
                // Not yet complete: the automatic choice of special heuristics for the problem comes with the
                // problem analysis; without saved settings the mask stays as it is (0: the exact search).
                problem.ApplySavedSolveSettings(position);
                for (;;) {
                    ResetPerPlyTables(StateOf(position));
                    SetCollectingPly(position, plies);
                    if (position.m_dwSpecialHeuristics == 0)
                        position.m_dwHeurParams = position.ComputeHeurParams();
                    result = SearchRepliesAtLevel1(position);
                    if (result == NR_MATE || TryRelaxSpecialHeuristics(position) == 0)
                        break;
                }
                if (IsUndecided(result)) {
                    const uint32_t mask = position.m_dwSpecialHeuristics;
                    position.m_bySolveKind = PASS_FINAL;
                    position.m_dwSpecialHeuristics = 0;
                    position.m_dwHeurParams = position.ComputeHeurParams();
                    ResetPerPlyTables(StateOf(position));
                    MarkPrecalculatedCoverage(position, plies);
                    SetCollectingPly(position, plies);
                    result = SearchRepliesAtLevel1(position);
                    if (result == NR_REPETITION)
                        result = NR_NO_MATE;
                    position.m_bySolveKind = 1;
                    position.m_dwSpecialHeuristics = mask;
                    position.m_dwHeurParams = position.ComputeHeurParams();
                }
            }
        } catch (...) {
            ui.UpdateBusyIcon(0);
            ui.SetElapsedTimer(id, false);
            throw;
        }

        // 18.
        ui.UpdateBusyIcon(0);
        ui.SetElapsedTimer(id, false);
        if (IsUndecided(result) && !single && precalculated == NO_PRECALCULATED_VERDICT)
            result = NR_NO_MATE;
        MarkProblemSolving(false, id);
        swapBack();
        problem.m_bDefenceSearch.store(0);

        // 19. A stop of the user.
        bool stopped = false;
        bool presented = true;
        if (problem.m_byCommand.load() != CMD_RUN) {
            if (GetSolutionsFoundSoFarText(id).empty()) {
                problem.ResumeCommands();
                SetStatusText(L"Analysis stopped by user");
                outcome.m_bStopped = true;
                outcome.m_wsText = L"Analysis stopped by user";
                presented = false;
            } else {
                stopped = true;
            }
        }

        if (presented) {
            // 20. The moves to present, the answer first.
            std::vector<TMove> shown;
            size_t separator = 255;
            if (precalculated != NO_PRECALCULATED_VERDICT) {
                if (precalculatedList.Size() > 0)
                    shown.push_back(precalculatedList.m_vItems.front().m_move);
            } else if (single) {
                shown.push_back(singleReply);
            } else {
                TMove answer{};
                bool haveAnswer = !problem.m_vMarkedMoves.empty();
                if (haveAnswer)
                    answer = problem.m_vMarkedMoves.front();
                if (result != NR_NO_MATE && plies <= 8 && haveAnswer)
                    RefineBestDefence(problem, position, plies, answer, registerList, separator);
                if (!haveAnswer || IsEmptyMove(answer)) {
                    MarkProblemSolving(true, id);
                    answer = PickDefenceByElimination(position, true);
                    MarkProblemSolving(false, id);
                    if (!IsEmptyMove(answer))
                        problem.SetMoveFlag(answer, false);
                }
                const bool bareBoard = position.m_pParent == nullptr || IsRegisterSafe(position);
                if (!fromRegister && problem.m_byCommand.load() != CMD_STOP && plies > 12 && bareBoard &&
                    !IsEmptyMove(answer) && problem.m_pRoot != nullptr) {
                    TChessboardRegister<bool>& solved = BindSolvedProblemsRegister(problem, *problem.m_pRoot);
                    solved.InsertDefence(plies, position.m_board, result == NR_NO_MATE, &answer, true);
                }
                if (!problem.m_vMarkedMoves.empty() && !IsSameMove(problem.m_vMarkedMoves.front(), answer))
                    problem.m_vMarkedMoves.front() = answer;
                shown = problem.m_vMarkedMoves;
            }

            const bool mated = precalculated == NO_PRECALCULATED_VERDICT
                                   ? result != NR_NO_MATE
                                   : (precalculated != 0 && plies >= precalculated);
            outcome.m_bMated = mated;
            outcome.m_bOnlyReply = single;
            outcome.m_bStopped = stopped;
            for (const TMove& move : shown)
                outcome.m_moves.Add(move);

            // 22. - 24. Presentation.
            const bool displayed = GetCurrentProblem() == &problem;
            if (shown.empty() || (shown.size() == 1 && IsEmptyMove(shown.front()))) {
                outcome.m_wsText = L"No valid move found";
                if (displayed) {
                    flags.m_nMainVariantMode.store(0);
                    ui.ShowMessage(L"No valid move found", L"Information", TMessageIcon::Information);
                }
            } else if (displayed) {
                std::wstring moves = JoinedMoveTexts(position, shown);
                if (stopped)
                    moves += L" (stopped by user)";
                const std::wstring suffix = fromRegister ? L" (from register)" : L"";
                const bool replyMateInRegister = single && !fast && IsReplyMateInRegister(position, singleReply);
                std::wstring text =
                    DefenceVerdictText(single, fast, onlyReply, mated, replyMateInRegister, moves, suffix);
                if (precalculated == NO_PRECALCULATED_VERDICT && registerList.Size() > 1) {
                    text += L"\nEquivalent moves: ";
                    for (size_t i = 1; i < registerList.Size(); ++i) {
                        if (i > 1)
                            text += i == separator ? L" | " : L", ";
                        text += ToWide(registerList.m_vItems[i].m_text);
                    }
                } else if (precalculated != NO_PRECALCULATED_VERDICT && precalculatedList.Size() > 1) {
                    text += L"\nEquivalent moves: ";
                    for (size_t i = 1; i < precalculatedList.Size(); ++i) {
                        if (i > 1)
                            text += L", ";
                        text += ToWide(precalculatedList.m_vItems[i].m_text);
                    }
                }
                SetStatusText(text);
                outcome.m_wsText = text;
                ui.PaintStatusPanel();
                MakeMoveOnBoardAnimated(shown.front(), ui.AnimationPauseMs(regression), nullptr);
                flags.m_bAnalysisActive.store(0);
                TChessboard* now = problem.m_pDisplayed;
                if (now != nullptr && IsPositionRepetition(*now, problem.m_shSearchPlies)) {
                    SetStatusText(L"Position repetition");
                    ui.ShowMessage(L"Program detected position repetition.\nFor performance reasons every position "
                                   L"repetition is assumed to prevent possibility of mate within the required "
                                   L"stipulation and program stops analysis in such case.",
                                   L"Information", TMessageIcon::Information);
                } else if (flags.m_nMainVariantMode.load() == 1 && GetCurrentProblem() == &problem) {
                    if (now != nullptr && now->m_wPliesLeft > 0) {
                        ui.RepaintMainWindow();
                        SetLastPositionAnalysisResult(outcome);
                        StartSolving(false);
                        keepActiveFlag = true;
                    } else {
                        flags.m_nMainVariantMode.store(0);
                    }
                }
            } else {
                TChessboard& after = *ChildSlot(position);
                after = position;
                after.m_pParent = &position;
                TMove first = shown.front();
                if (after.MakeBlackMoveChecked(&first, false) != 0)
                    problem.m_pDisplayed = &after;
                const std::wstring moves = JoinedMoveTexts(position, shown);
                outcome.m_wsText = moves;
                ui.ShowMessage(L"The following moves have been found:" + moves,
                               L"Thread looking for black's defence in problem " + std::to_wstring(id) +
                                   L" has completed successfully.",
                               TMessageIcon::Information);
            }
        }
    } catch (...) {
        std::wstring text;
        try {
            throw;
        } catch (const ChessException& error) {
            text = ToWide(error.what());
        } catch (const std::string& error) {
            text = ToWide(error);
        } catch (const std::wstring& error) {
            text = error;
        } catch (const std::exception& error) {
            text = ToWide(error.what());
        } catch (...) {
            text = L"Unknown error";
        }
        MarkProblemSolving(false, id);
        flags.m_bAnalysisActive.store(0);
        problem.m_bDefenceSearch.store(0);
        problem.ResetAnalysisDepth();
        swapBack();
        SetStatusText(std::wstring());
        outcome.m_wsText = text;
        if (GetCurrentProblem() == &problem) {
            ui.RepaintMainWindow();
            ui.ShowMessage(text, L"An error occurred", TMessageIcon::Warning);
        } else {
            ReportThreadErrorWide(problem, text);
        }
    }

    // 25. End.
    if (!keepActiveFlag) {
        problem.ResetAnalysisDepth();
        flags.m_bAnalysisActive.store(0);
        SetLastPositionAnalysisResult(outcome);
    }
    ui.RepaintMainWindow();
    problem.m_pfnRefutationFound = savedRefutationCallback;
    problem.m_pfnSolutionFound = savedSolutionCallback;
}
