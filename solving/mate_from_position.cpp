#include "solving/mate_from_position.h"

#include <mutex>
#include <sstream>

#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "core/texts/displayed_board.h"
#include "core/rules/fen.h"
#include "core/problem/move_history.h"
#include "core/rules/search_context.h"
#include "core/rules/search_hooks.h"
#include "core/problem/settings.h"
#include "core/texts/solution_texts.h"
#include "core/rules/special_heuristics.h"
#include "core/texts/text_utils.h"
#include "platform/sync.h"
#include "platform/system.h"
#include "register/temporary_register.h"
#include "search/search_support.h"
#include "solving/black_defence.h"
#include "solving/depth_by_depth.h"
#include "solving/full_solution.h"
#include "solving/pre_analysis.h"
#include "solving/progress_reports.h"
#include "solving/solved_problems.h"
#include "solving/solving_state.h"
#include "solving/start_solving.h"
#include "solving/thread_utilities.h"
#include "solving/threat_search.h"
#include "core/problem/ui_services.h"

namespace {

std::mutex g_csLastResult;
TPositionAnalysisResult g_lastResult;

int MenCount(const TChessboard& position)
{
    int men = 0;
    for (uint8_t count : position.m_byPieceCount)
        men += count;
    return men;
}

// The last move captured (its target held a piece in the parent and it was not a pass) or promoted.
bool LastMoveCapturedOrPromoted(const TChessboard& position)
{
    const TMove& last = position.m_lastMove;
    const TChessboard* parent = position.m_pParent;
    const bool captured = parent != nullptr && last.from != last.to && last.to < 64 && parent->m_board[last.to] != EMPTY;
    return captured || last.PromotionKind() != 0;
}

// The precalculated register that the search would use for the position: set the flag by where its data live
// (not for file-backed data below 13 plies); false when there is none.
bool MarkByRegisterForSearch(TChessboard& position, uint16_t plies)
{
    TGlobalRegisterInfo info;
    if (SearchHooks.m_pfnGetGlobalRegisterForSearch == nullptr ||
        !SearchHooks.m_pfnGetGlobalRegisterForSearch(position, info))
        return false;
    const bool fileBacked = info.m_bDiskFileOpen || info.m_bFileBacked;
    if (fileBacked && plies < 13)
        position.m_shSetupFlags = static_cast<int16_t>(position.m_shSetupFlags & ~SETUP_PRECALCULATED_DATA);
    else
        position.m_shSetupFlags = static_cast<int16_t>(position.m_shSetupFlags | SETUP_PRECALCULATED_DATA);
    if (SearchHooks.m_pfnTouchGlobalRegister != nullptr)
        SearchHooks.m_pfnTouchGlobalRegister(info.m_pRegister, false);
    return true;
}

void ClearCoverage(TChessboard& position)
{
    position.m_shSetupFlags = static_cast<int16_t>(position.m_shSetupFlags & ~SETUP_PRECALCULATED_DATA);
}

// Square of the first rook of the colour on a home corner, for each corner (255 none).
bool KingAndRooksAtHome(const TChessboard& position, bool white, uint8_t& king, uint8_t rooks[2])
{
    king = white ? 4 : 60;
    const uint8_t kingCode = white ? WK : BK;
    const uint8_t rookCode = white ? WR : BR;
    if (position.m_board[king] != kingCode)
        return false;
    const uint8_t corners[2] = {static_cast<uint8_t>(white ? 0 : 56), static_cast<uint8_t>(white ? 7 : 63)};
    bool any = false;
    for (int i = 0; i < 2; ++i) {
        rooks[i] = position.m_board[corners[i]] == rookCode ? corners[i] : 255;
        any = any || rooks[i] != 255;
    }
    return any;
}

std::wstring NoSolutionNote()
{
    return L" NOTE: Pass without heuristics is currently switched off (see heuristics selection dialog box)";
}

struct TCountGuard {
    std::atomic<int64_t>& m_count;
    explicit TCountGuard(std::atomic<int64_t>& count) : m_count(count) { m_count.fetch_add(1); }
    ~TCountGuard()
    {
        m_count.fetch_sub(1);
        SignalStateChange(); // for the analyses waiting for this one to end
    }
};

uint16_t LargestOddNotAbove(uint16_t plies) { return plies == 0 ? 0 : ((plies & 1) ? plies : plies - 1); }

uint32_t AnalysisBucketCount(uint16_t rootPlies, uint32_t budgetMB)
{
    if (rootPlies < 15)
        return 0x4000;
    if (rootPlies < 23 || budgetMB <= 8192)
        return 0x80000;
    return 0x400000;
}

} // namespace

std::atomic<int64_t>& RunningPositionAnalyses()
{
    static std::atomic<int64_t> count{0};
    return count;
}

const TChessboard& FirstPositionOfLine(const TChessboard& position)
{
    const TChessboard* first = &position;
    while (first->m_pParent != nullptr)
        first = first->m_pParent;
    return *first;
}

bool IsRegisterSafe(const TChessboard& position)
{
    if (position.m_pParent == nullptr)
        return true;
    // (a) An en-passant capture open to the side to move.
    const bool whiteToMove = position.IsWhiteToMove();
    const TMove& last = position.m_lastMove;
    if (last.from < 64 && last.to < 64 && last.from != last.to) {
        const uint8_t pawn = whiteToMove ? BP : WP;
        const int startRank = whiteToMove ? 6 : 1;
        const int targetRank = whiteToMove ? 4 : 3;
        if (position.m_board[last.to] == pawn && RankOf(last.from) == startRank && RankOf(last.to) == targetRank &&
            FileOf(last.from) == FileOf(last.to)) {
            const uint8_t ownPawn = whiteToMove ? WP : BP;
            const int file = FileOf(last.to);
            const bool besides = (file > 0 && position.m_board[last.to - 1] == ownPawn) ||
                                 (file < 7 && position.m_board[last.to + 1] == ownPawn);
            const int8_t checker = whiteToMove ? position.m_chWhiteKingChecker : position.m_chBlackKingChecker;
            if (besides && (checker < 0 || checker == static_cast<int8_t>(last.to)))
                return false;
        }
    }
    // (b) Kings and rooks at home must have stood there from the first position on and never been moved onto.
    const TChessboard& first = FirstPositionOfLine(position);
    for (bool white : {true, false}) {
        uint8_t king = 0;
        uint8_t rooks[2];
        if (!KingAndRooksAtHome(position, white, king, rooks))
            continue;
        if (first.m_board[king] != position.m_board[king])
            return false;
        for (uint8_t rook : rooks)
            if (rook != 255 && first.m_board[rook] != position.m_board[rook])
                return false;
        for (const TChessboard* p = &position; p != &first && p != nullptr; p = p->m_pParent) {
            const uint8_t to = p->m_lastMove.to;
            if (to == king || to == rooks[0] || to == rooks[1])
                return false;
        }
    }
    return true;
}

void MarkPrecalculatedCoverage(TChessboard& position, uint16_t plies)
{
    if (plies > 10 && position.m_pProblem->m_settings.m_byMaxMemRatioForPrecalculatedData != 0) {
        const int men = MenCount(position);
        if (men == 0) {
            ClearCoverage(position);
            return;
        }
        if (men <= 5) {
            if (MarkByRegisterForSearch(position, plies))
                return;
        } else {
            const bool atRoot = position.m_wPliesLeft == position.m_wPliesAtRoot;
            // Not yet complete: the test that Black's pieces are frozen without the White queen belongs to the
            // heuristics' predicates, which are not built; without it only the single-queen mask goes on here.
            const bool frozen = false;
            const bool goOn = (position.m_dwSpecialHeuristics & SH_SINGLEQUEENMATE) != 0 ||
                              ((atRoot || LastMoveCapturedOrPromoted(position)) && frozen);
            if (goOn) {
                if (!atRoot && position.m_byPieceCount[PC_WHITE_QUEENS] == 0) {
                    ClearCoverage(position);
                    return;
                }
                // Not yet complete: the capture-square lists of the single-queen mate come with that heuristic.
                if (MarkByRegisterForSearch(position, plies))
                    return;
            }
        }
    }
    // The general test: a loaded register of the position's material held in memory.
    const bool whiteQueen = position.m_byPieceCount[PC_WHITE_QUEENS] > 0;
    if (plies >= 5 || (plies >= 3 && whiteQueen)) {
        TGlobalRegisterInfo info;
        const bool usable = SearchHooks.m_pfnFindLoadedGlobalRegister != nullptr &&
                            SearchHooks.m_pfnFindLoadedGlobalRegister(position, info) && info.m_bLoaded &&
                            !info.m_bDiskFileOpen && !info.m_bFileBacked;
        if (usable) {
            position.m_shSetupFlags = static_cast<int16_t>(position.m_shSetupFlags | SETUP_PRECALCULATED_DATA);
            return;
        }
    }
    ClearCoverage(position);
}

std::set<uint16_t> BuildAnalysisDepthSet(uint16_t plies, int16_t registerMate, bool excludeThirteen)
{
    std::set<uint16_t> depths{plies};
    if (plies > 1)
        depths.insert(1);
    if (registerMate > 0 && registerMate < plies)
        depths.insert(static_cast<uint16_t>(registerMate));
    const uint16_t chain[][2] = {{3, 4}, {5, 6}, {7, 9}, {9, 11}, {11, 13}};
    for (const auto& [depth, above] : chain) {
        if (plies <= above)
            break;
        depths.insert(depth);
    }
    if (plies > 15 && !excludeThirteen)
        depths.insert(13);
    return depths;
}

TPositionAnalysisResult GetLastPositionAnalysisResult()
{
    std::lock_guard<std::mutex> lock(g_csLastResult);
    TPositionAnalysisResult copy = g_lastResult;
    return copy;
}

void SetLastPositionAnalysisResult(const TPositionAnalysisResult& result)
{
    std::lock_guard<std::mutex> lock(g_csLastResult);
    g_lastResult = result;
}

void AnalysePositionThreadProc()
{
    TSolvingFlags& flags = SolvingFlags();
    TSolvingUi& ui = SolvingUi();
    // 1. Wait for Black's defence and the move animations; count this analysis. Not yet complete: the board-busy
    // counter of the user-interface thread belongs to the desktop shell, which is not built.
    flags.m_bAnalysisActive.store(1);
    // Their ends are signalled; the wait looks again every millisecond in any case.
    AwaitState(1, [] { return RunningDefenceAnalyses().load() == 0 && RunningAnimationCount() == 0; });
    TCountGuard running(RunningPositionAnalyses());

    TChessProblem* problemPointer = GetCurrentProblem();
    if (problemPointer == nullptr || problemPointer->m_pDisplayed == nullptr ||
        problemPointer->m_pDisplayed->m_pSearchContext == nullptr) {
        flags.m_bAnalysisActive.store(0);
        if (problemPointer != nullptr)
            MarkProblemSolving(false, problemPointer->m_nProblemId);
        return;
    }
    TChessProblem& problem = *problemPointer;
    const uint32_t id = problem.m_nProblemId;
    TChessboard& position = *problem.m_pDisplayed; // A, also the displayed position D
    const uint16_t plies = position.m_wPliesLeft;  // P0
    const uint16_t stipulation = LargestOddNotAbove(problem.m_nStipulationPlies);
    const bool regression = flags.m_bRegressionRunning.load() != 0;
    bool busy = false;
    TPositionAnalysisResult outcome;
    outcome.m_nProblemId = id;
    outcome.m_chKind = 'm';

    try {
        // 2. - 4. The search context, the register and the problem's settings for the analysis.
        problem.m_settings = *Settings();
        ResetSearchContextForAnalysis(StateOf(position));
        if (problem.m_pTemporaryRegister != nullptr) {
            const uint16_t rootPlies = problem.m_pRoot != nullptr ? problem.m_pRoot->m_wPliesAtRoot : plies;
            problem.m_pTemporaryRegister->SetBucketCount(
                AnalysisBucketCount(rootPlies, problem.m_settings.m_dwTempRegisterBudgetMB), true);
        }
        problem.m_bAnalysingPosition = 1;
        problem.m_shSearchPlies = static_cast<int16_t>(plies);
        flags.m_nDialogTimeMs.store(0);
        flags.m_nSelectedThread.store(-1);
        problem.m_bSafeMode = (problem.m_settings.m_bQuickMode == 0 || (problem.m_dwFileOptions & FO_SAFEMODE)) ? 1 : 0;
        const int16_t requested = problem.m_shFileSchedulerLevels >= 0
                                      ? problem.m_shFileSchedulerLevels
                                      : static_cast<int16_t>(problem.m_settings.m_wSchedulerLevels);
        problem.m_nSchedulerLevels =
            static_cast<uint8_t>(std::max<int16_t>(0, GetEffectiveSchedulerLevels(position, requested)));
        problem.m_fProgressPercent.exchange(0.0f);
        problem.m_nProgressDone.exchange(0);

        // 5. - 6.
        MarkPrecalculatedCoverage(position, plies);
        const int16_t setupFlags = position.m_shSetupFlags;
        problem.m_bKeepHeuristics = problem.ApplySavedSolveSettings(position) ? 1 : 0;
        // Not yet complete: the heuristics-choice dialog and the analysed-position display belong to the user
        // interface, which is not built; the callbacks stay as they are.
        problem.m_pfnSolutionFound = &ReportSolutionsFoundSoFar;
        ReportSolutionsFoundSoFar(0, nullptr, id, nullptr);

        // 7. The register's shortest known mate.
        int16_t registerMate = 0;
        if (problem.m_pTemporaryRegister != nullptr)
            registerMate = problem.m_pTemporaryRegister->FindShortestMate(
                plies, position, position.m_dwSpecialHeuristics, position.m_dwHeurParams);

        // 8.
        const TChessboard& first = FirstPositionOfLine(position);
        position.m_bySolveKind = 1;
        position.ValidatePosition(false);
        StateOf(position).m_pRoot = const_cast<TChessboard*>(&first);

        // 9. The depth set. Not yet complete: the stored queen-and-rook pattern of the analysis comes with the
        // heuristics; without it that exclusion never applies.
        const bool excludeThirteen = (problem.m_bKeepHeuristics && registerMate >= 1) ||
                                     (position.m_wStateFlags & 0x4) != 0 ||
                                     (position.m_dwSpecialHeuristics & SH_ZUGZWANGTRIANGLES) != 0;
        const std::set<uint16_t> depths = BuildAnalysisDepthSet(plies, registerMate, excludeThirteen);
        outcome.m_depths = depths;

        // 10. The pre-analysis with the precalculated data of the position's material.
        TPreAnalysis pre;
        if (plies >= 3 && SearchHooks.m_pfnGetGlobalRegister != nullptr) {
            TGlobalRegisterInfo info;
            if (SearchHooks.m_pfnGetGlobalRegister(position, info)) {
                struct TRelease {
                    void* m_pRegister;
                    ~TRelease()
                    {
                        if (SearchHooks.m_pfnReleaseGlobalRegister != nullptr)
                            SearchHooks.m_pfnReleaseGlobalRegister(m_pRegister);
                    }
                } release{info.m_pRegister};
                pre = PreAnalyseWhiteMoves(position, plies, stipulation);
            }
        }
        TMoveList keys;
        std::wstring resultText;
        bool found = false;
        if (pre.m_bSettled) {
            TMoveList::Assign(keys, pre.m_keys);
            resultText = pre.m_wsResultText;
        }
        // 11. - 13.
        keys.m_bUnique = true;
        const uint64_t start = TickCount64();
        if (!pre.m_bSettled) {
            ui.UpdateBusyIcon(1);
            busy = true;
            ResetElapsedTimeGetStopFlag(id);
            ui.SetElapsedTimer(id, true);
            problem.ResumeCommands();
            const bool dialogRequest = flags.m_bHeuristicsDialogRequest.load() != 0;
            TMove moves[TChessboard::MAX_GENERATED_MOVES];
            const uint8_t count = GenerateWhiteMoveList(position, moves);
            problem.m_nProgressRootMoves = FilterLegalWhiteMoves(position, moves, count);
            problem.m_nProgressPasses = 0x8000;
            if (!problem.m_bKeepHeuristics)
                problem.m_bNoProgress = 1;
            SearchMateAtDepths(problem, position, first, depths, 0, dialogRequest, setupFlags, found, keys,
                               resultText);
            ui.UpdateBusyIcon(0);
            ui.SetElapsedTimer(id, false);
            busy = false;
        }
        const uint64_t end = TickCount64();

        // 14.
        problem.m_bAnalysingPosition = 0;
        position.m_wPliesAtRoot = stipulation;
        position.m_wPliesLeft = plies;
        StateOf(position).m_pRoot = const_cast<TChessboard*>(&FirstPositionOfLine(position));
        const bool stopped = problem.m_byCommand.load() == CMD_STOP;

        outcome.m_bSettled = pre.m_bSettled;
        outcome.m_bStopped = stopped;
        TMoveList::Assign(outcome.m_moves, keys);

        // 15. Report.
        if (GetCurrentProblem() == &problem) {
            std::wstring threat;
            if (keys.Size() > 0 && problem.m_nKind == PK_DIRECT_MATE) {
                if (position.m_bySolveKind > 2)
                    position.m_bySolveKind = 2;
                TThreatMap threats;
                if (FindThreats(position, *keys.Item(0), threats) != 0)
                    GetThreatText(threat, threats, true);
            }
            std::wstring base;
            if (keys.Size() == 0) {
                base = pre.m_wsLongerMates;
            } else if (!resultText.empty()) {
                base = resultText;
            } else {
                std::vector<uint8_t> kinds;
                for (size_t i = 0; i < keys.Size(); ++i)
                    kinds.push_back(MateKindAfterMove(position, *keys.Item(i)));
                base = MovesToText(keys, &kinds, position);
            }
            std::wstring status;
            if (pre.m_bSettled) {
                status = base + SelectLanguageText(L" (z rejestru)", L" (from register)", L" (з реєстру)") + threat;
            } else {
                const uint64_t dialogMs = flags.m_nDialogTimeMs.load();
                const uint64_t elapsed = end - start;
                const uint64_t ms = elapsed > dialogMs ? elapsed - dialogMs : 0;
                status = base + L" (" + ToWide(FormatSolvingTime(ms)) + L" sec.)" + threat;
            }
            SetStatusText(status);
            outcome.m_wsText = status;
            MarkCurrentProblemSolving(false);
            if (!pre.m_bSettled && !stopped && plies >= 13 && IsRegisterSafe(position) && problem.m_pRoot != nullptr) {
                TChessboardRegister<bool>& solved = BindSolvedProblemsRegister(problem, *problem.m_pRoot);
                solved.Insert(plies, position.m_board, keys.Size() > 0, keys.Size() > 0 ? keys.Item(0) : nullptr, true);
            }
            ui.RepaintMainWindow();
            if (keys.Size() > 0) {
                const TMove key = *keys.Item(0);
                MakeMoveOnBoardAnimated(key, ui.AnimationPauseMs(regression), nullptr);
                flags.m_bAnalysisActive.store(0);
                PopMoveHistoryEntry(MoveToWord(key), CURRENT_PROBLEM);
                ui.UpdateMenusAndTools();
                SetLastPositionAnalysisResult(outcome);
                if (flags.m_nMainVariantMode.load() == 1 && GetCurrentProblem() == &problem) {
                    if (problem.m_pDisplayed != nullptr && problem.m_pDisplayed->m_wPliesLeft > 0) {
                        problem.ResetAnalysisDepth();
                        SleepMilliseconds(100);
                        StartSolving(false);
                        return;
                    }
                    flags.m_nMainVariantMode.store(0);
                    ui.RepaintMainWindow();
                }
            } else {
                flags.m_bAnalysisActive.store(0);
                std::wstring longer = pre.m_wsLongerMates;
                if (StateOf(position).m_bAllowPassWithoutHeuristics == 0) {
                    if (!longer.empty())
                        longer += L"; ";
                    longer += NoSolutionNote();
                }
                const std::wstring message =
                    longer.empty() ? std::wstring(L"No solution found") : L"No solution found (" + longer + L")";
                outcome.m_wsText = status + L"\n" + message;
                SetLastPositionAnalysisResult(outcome);
                ui.ShowMessage(message, L"Result of analysis", TMessageIcon::Information);
            }
        } else {
            MarkProblemSolving(false, id);
            TChessboard* after = nullptr;
            if (keys.Size() > 0 && problem.m_pDisplayed != nullptr && problem.m_pDisplayed->m_pSearchContext != nullptr) {
                TChessboard& displayed = *problem.m_pDisplayed;
                TChessboard& child = *ChildSlot(displayed);
                child = displayed;
                child.m_pParent = &displayed;
                TMove key = *keys.Item(0);
                if (child.MakeWhiteMoveChecked(&key) != 0) {
                    PopMoveHistoryEntry(MoveToWord(key), id);
                    problem.m_pDisplayed = &child;
                    after = &child;
                }
            }
            SetLastPositionAnalysisResult(outcome);
            ReportThreadCompleted(problem, keys, after);
        }
        problem.ResetAnalysisDepth();
        return;
    } catch (const ChessException& error) {
        outcome.m_wsText = ToWide(error.what());
    } catch (const std::string& error) {
        outcome.m_wsText = ToWide(error);
    } catch (const std::wstring& error) {
        outcome.m_wsText = error;
    } catch (const std::exception& error) {
        outcome.m_wsText = ToWide(error.what());
    }
    // Failure.
    if (busy) {
        ui.UpdateBusyIcon(0);
        ui.SetElapsedTimer(id, false);
    }
    MarkProblemSolving(false, id);
    flags.m_bAnalysisActive.store(0);
    problem.m_bAnalysingPosition = 0;
    problem.ResetAnalysisDepth();
    SetStatusText(std::wstring());
    SetLastPositionAnalysisResult(outcome);
    if (GetCurrentProblem() == &problem) {
        ui.RepaintMainWindow();
        ui.ShowMessage(outcome.m_wsText, L"An error occurred", TMessageIcon::Warning);
    } else {
        ReportThreadErrorWide(problem, outcome.m_wsText);
    }
}

// ---- Displayed position from a FEN ----

TDisplayedPositionSetup::TDisplayedPositionSetup() : m_displayed(false) {}

TDisplayedPositionSetup::~TDisplayedPositionSetup()
{
    if (m_pProblem != nullptr && GetCurrentProblem() == m_pProblem.get()) {
        SetCurrentProblem(nullptr);
        SetDisplayedPosition(nullptr);
    }
}

void TDisplayedPositionSetup::Build(const std::string& fen, int moves, bool engineGame)
{
    std::istringstream fields(fen);
    std::string placement, side, castling, enPassant;
    int halfMoves = 0;
    int moveNumber = 1;
    fields >> placement >> side >> castling >> enPassant >> halfMoves >> moveNumber;
    if (!side.empty() && side != "w" && side != "b")
        throw ChessException("Side to move must be 'w' or 'b'.");
    const bool whiteToMove = side != "b";
    uint16_t plies = 0;
    if (engineGame) {
        const int number = std::max(1, moveNumber);
        const int left = 255 - 2 * (number - 1) - (whiteToMove ? 0 : 1);
        plies = static_cast<uint16_t>(left >= 1 ? left : (whiteToMove ? 1 : 2));
    } else {
        if (moves < 1 || moves > 299)
            throw ChessException("The number of moves must be from 1 to 299.");
        plies = static_cast<uint16_t>(whiteToMove ? 2 * moves - 1 : 2 * moves);
    }

    m_pProblem = std::make_unique<TChessProblem>();
    TChessProblem& problem = *m_pProblem;
    problem.m_nProblemId = 1;
    if (engineGame)
        problem.SetKind(PK_ENGINE_GAME);
    problem.m_nStipulationPlies = engineGame ? ENGINE_GAME_PLIES : static_cast<uint16_t>(plies | 1);
    problem.ResetAnalysisDepth();
    TChessboard& root = *problem.m_pRoot;
    bool castlingRestricted = false, enPassantGiven = false;
    std::string error;
    if (!ParseFEN(root, fen.c_str(), castlingRestricted, enPassantGiven, &error))
        throw ChessException(error.empty() ? "Bad FEN." : error);
    if (root.m_pSearchContext == nullptr)
        throw ChessException("The start position has no search context.");
    root.m_pProblem = &problem;
    root.m_wPliesLeft = root.m_wPliesAtRoot = problem.m_nStipulationPlies;

    m_displayed = root;
    m_displayed.m_pParent = nullptr;
    m_displayed.m_wPliesLeft = m_displayed.m_wPliesAtRoot = plies;
    m_displayed.ValidatePosition(true);
    if (whiteToMove && m_displayed.m_chBlackKingChecker >= 0)
        throw ChessException("Black is in check with White to move.");
    if (!whiteToMove && m_displayed.m_chWhiteKingChecker >= 0)
        throw ChessException("White is in check with Black to move.");
    problem.m_pDisplayed = &m_displayed;
    SetCurrentProblem(&problem);
    SetDisplayedPosition(&m_displayed);
}
