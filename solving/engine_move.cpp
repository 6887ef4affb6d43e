#include "solving/engine_move.h"

#include <algorithm>
#include <atomic>

#include "core/problem/chess_problem.h"
#include "core/rules/search_context.h"
#include "core/texts/text_utils.h"
#include "search/search_support.h"
#include "solving/full_solution.h"
#include "solving/mate_from_position.h"
#include "solving/progress_reports.h"
#include "solving/solving_state.h"
#include "core/problem/ui_services.h"

namespace {

std::atomic<uint8_t> g_bEngineBusy{0};

// The exchange recursion and the move scoring copy into the next slot; a position this close to the bottom of
// its stack has no slot left.
bool HasChildSlot(const TChessboard& position) { return position.m_pSearchContext != nullptr && position.m_wPliesLeft >= 2; }

// The side to move's moves: each piece's moves in square order, or the evasions in check; for Black under a
// move-restriction mode also the pass.
uint8_t EngineMoves(const TChessboard& position, TMove* moves)
{
    const bool white = position.IsWhiteToMove();
    const bool inCheck = white ? position.m_chWhiteKingChecker >= 0 : position.m_chBlackKingChecker >= 0;
    if (inCheck)
        return white ? position.GenerateWhiteEvasions(moves) : position.GenerateBlackEvasions(moves);
    int count = 0;
    TMove piece[TChessboard::MAX_GENERATED_MOVES];
    for (uint8_t square = 0; square < 64; ++square) {
        const uint8_t code = position.m_board[square];
        if (code == EMPTY || ((code & WHITE) != 0) != white)
            continue;
        const uint8_t n = white ? position.GenerateWhitePieceMoves(square, piece) : position.GenerateBlackPieceMoves(square, piece);
        for (int i = 0; i < n && count < TChessboard::MAX_GENERATED_MOVES - 1; ++i)
            moves[count++] = piece[i];
    }
    if (!white && (position.m_byRestrictionMode & 3) != 0 && count < TChessboard::MAX_GENERATED_MOVES)
        moves[count++] = BlackPassMove(position);
    return static_cast<uint8_t>(count);
}

// Makes the move on the next slot: true when accepted (White: any answer but 0; Black: only 1).
bool MakeEngineMove(TChessboard& position, const TMove& move, TChessboard*& after)
{
    after = &CopyToChildSlot(position);
    TMove made = move;
    if (position.IsWhiteToMove())
        return after->MakeWhiteMove(&made) != 0;
    return after->MakeBlackMove(&made, false) == 1;
}

int MaterialOf(const TChessboard& position, uint8_t colour)
{
    int sum = 0;
    for (uint8_t code : position.m_board)
        if (code & colour)
            sum += EnginePieceValue(code);
    return sum;
}

int32_t BestCaptureGain(TChessboard& position, bool white)
{
    if (AreAllPiecesSafe(position, white ? BLACK : WHITE) || !HasChildSlot(position))
        return 0;
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    const uint8_t count = EngineMoves(position, moves);
    int32_t best = 0;
    for (int i = 0; i < count; ++i) {
        const TMove& move = moves[i];
        const int value = EnginePieceValue(position.m_board[move.to]);
        if (value <= 0 || move.from == move.to)
            continue;
        if (EnginePieceValue(position.m_board[move.from]) > value &&
            EffectiveAttackerCount(position, move.to, white ? BLACK : WHITE) >= 1 &&
            EffectiveAttackerCount(position, move.to, white ? WHITE : BLACK) < 2)
            continue;
        TChessboard* after = nullptr;
        if (!MakeEngineMove(position, move, after))
            continue;
        best = std::max(best, value - BestCaptureGain(*after, !white));
    }
    return best;
}

std::wstring EngineMoveText(const TChessboard& position, const TMove& move)
{
    return ToWide(MoveTextFrom(position, move));
}

} // namespace

int EnginePieceValue(uint8_t code)
{
    switch (code & KIND_MASK) {
    case KIND_KING: return 10;
    case KIND_PAWN: return 1;
    case KIND_BISHOP: return 3;
    case KIND_ROOK: return 5;
    case KIND_QUEEN: return 9;
    case KIND_KNIGHT: return 3;
    default: return 0;
    }
}

int EffectiveAttackerCount(const TChessboard& position, uint8_t square, uint8_t colour)
{
    uint8_t list[40];
    const int file = FileOf(square);
    const int rank = RankOf(square);
    const int n = colour == WHITE ? position.CollectWhiteAttackersWithKingPinMarkedXRay(file, rank, list)
                                  : position.CollectBlackAttackersWithKingPinMarkedXRay(file, rank, list);
    int count = n;
    for (int i = 0; i < n; ++i) {
        if (!(list[i] & 0x40))
            continue;
        --count;
        if (list[i] & 0x80)
            for (int j = i + 1; j < n && (list[j - 1] & 0x80); ++j)
                --count;
    }
    return count;
}

bool AreAllPiecesSafe(const TChessboard& position, uint8_t colour)
{
    const uint8_t other = colour == WHITE ? BLACK : WHITE;
    for (uint8_t square = 0; square < 64; ++square) {
        const uint8_t code = position.m_board[square];
        if (!(code & colour))
            continue;
        uint8_t list[40];
        const int file = FileOf(square);
        const int rank = RankOf(square);
        const int listed = other == WHITE ? position.CollectWhiteAttackersWithKingPinMarkedXRay(file, rank, list)
                                          : position.CollectBlackAttackersWithKingPinMarkedXRay(file, rank, list);
        const int attackers = EffectiveAttackerCount(position, square, other);
        if (attackers <= 0 || listed == 0)
            continue;
        if (EnginePieceValue(position.m_board[list[0] & 0x3F]) < EnginePieceValue(code))
            return false;
        if (attackers > EffectiveAttackerCount(position, square, colour))
            return false;
    }
    return true;
}

int32_t BestWhiteCaptureGain(TChessboard& position) { return BestCaptureGain(position, true); }
int32_t BestBlackCaptureGain(TChessboard& position) { return BestCaptureGain(position, false); }

int32_t EvaluateEngineMove(TChessboard& after, const TMove& move)
{
    // The side that moved: the opponent of the side to move now.
    const bool white = !after.IsWhiteToMove();
    const uint8_t own = white ? WHITE : BLACK;
    int32_t opening = 0;
    if (after.m_wPliesLeft >= 236) {
        static constexpr uint8_t centre[] = {26, 27, 28, 29, 34, 35, 36, 37}; // c4-f4, c5-f5
        int d = 0;
        for (uint8_t square : centre) {
            const int weight = (FileOf(square) == 3 || FileOf(square) == 4) ? 2 : 1;
            d += weight * EffectiveAttackerCount(after, square, own);
        }
        int term = 0;
        if (EnginePieceValue(after.m_board[move.to]) >= 5) {
            const int r = RankOf(move.to);
            term = white ? -10 * (r + 1) : -10 * (8 - r);
        }
        opening = term + 5 * d;
    }
    const int mine = MaterialOf(after, own);
    const int theirs = MaterialOf(after, white ? BLACK : WHITE);
    const int32_t gain = white ? BestBlackCaptureGain(after) : BestWhiteCaptureGain(after);
    return (mine - theirs - gain) * 100 + opening;
}

void FindEngineMove(TChessboard& position, TMoveList& moves)
{
    position.m_bySolveKind = 2;
    if (position.m_pSearchContext == nullptr || position.m_wPliesLeft == 0)
        return;
    TMove candidates[TChessboard::MAX_GENERATED_MOVES];
    const uint8_t count = EngineMoves(position, candidates);
    int32_t bestScore = -100000;
    bool found = false;
    TMove best{};
    for (int i = 0; i < count; ++i) {
        TChessboard* after = nullptr;
        if (!MakeEngineMove(position, candidates[i], after))
            continue;
        const int32_t score = EvaluateEngineMove(*after, candidates[i]);
        if (!found || score > bestScore) {
            found = true;
            bestScore = score;
            best = candidates[i];
        }
    }
    if (found)
        moves.Add(best);
}

void FindEngineMove(TMoveList& moves)
{
    TChessProblem* problem = GetCurrentProblem();
    if (problem != nullptr && problem->m_pDisplayed != nullptr && problem->m_pDisplayed->m_pSearchContext != nullptr)
        FindEngineMove(*problem->m_pDisplayed, moves);
}

void EngineMoveThreadProc()
{
    TSolvingFlags& flags = SolvingFlags();
    TSolvingUi& ui = SolvingUi();
    // 1.
    if (g_bEngineBusy.exchange(1) != 0)
        return;
    TChessProblem* problemPointer = GetCurrentProblem();
    if (problemPointer == nullptr || problemPointer->m_pDisplayed == nullptr) {
        g_bEngineBusy.store(0);
        return;
    }
    TChessProblem& problem = *problemPointer;
    MarkCurrentProblemSolving(true);
    SetStatusText(L"...wait...");
    ui.PaintStatusPanel();
    const uint32_t id = problem.m_nProblemId;
    const bool regression = flags.m_bRegressionRunning.load() != 0;
    // Not yet complete: the key-move list that the window draws for the displayed problem belongs to the user
    // interface; the engine's move is shown in the status text.
    TPositionAnalysisResult outcome;
    outcome.m_nProblemId = id;
    outcome.m_chKind = 'e';
    TMoveList moves;
    std::wstring moveText;
    try {
        // 2.
        TChessboard& position = *problem.m_pDisplayed;
        position.ValidatePosition(true);
        FindEngineMove(moves);
        if (moves.Size() > 0)
            moveText = EngineMoveText(position, *moves.Item(0));
        // 3.
        MarkProblemSolving(false, id);
        // 4. - 5.
        if (GetCurrentProblem() == &problem) {
            if (moves.Size() > 0)
                MakeMoveOnBoardAnimated(*moves.Item(0), ui.AnimationPauseMs(regression), nullptr);
        } else if (moves.Size() == 0) {
            ui.ShowMessage(L"No move found on chessboard of problemm no " + std::to_wstring(id),
                           L"A thread has completed.", TMessageIcon::Warning);
        } else {
            ui.ShowMessage(moveText, L"Move made on chessboard of problem no " + std::to_wstring(id),
                           TMessageIcon::Information);
        }
    } catch (...) {
        std::wstring text;
        bool known = true;
        bool chess = false;
        try {
            throw;
        } catch (const ChessException& error) {
            text = ToWide(error.what());
            chess = true;
        } catch (const std::string& error) {
            text = ToWide(error);
        } catch (const std::wstring& error) {
            text = error;
        } catch (...) {
            known = false;
        }
        MarkProblemSolving(false, id);
        if (known) {
            if (GetCurrentProblem() == &problem)
                ui.ShowMessage(text, L"An error has occurred", TMessageIcon::Warning);
            else if (chess)
                ui.ShowMessage(L"No move found on chessboard of problem no " + std::to_wstring(id) +
                                   L" because of the following error: " + text,
                               L"A thread has completed with error.", TMessageIcon::Warning);
            else
                ui.ShowMessage(L"No move found on chessboard of problemm no " + std::to_wstring(id) +
                                   L" because of the following error: " + text,
                               L"The thread completed with error", TMessageIcon::Warning);
        }
        moves.Clear();
        moveText.clear();
        outcome.m_wsText = text;
    }
    // 6.
    g_bEngineBusy.store(0);
    SetStatusText(moveText);
    if (outcome.m_wsText.empty())
        outcome.m_wsText = moveText;
    TMoveList::Assign(outcome.m_moves, moves);
    SetLastPositionAnalysisResult(outcome);
    ui.RepaintMainWindow();
}
