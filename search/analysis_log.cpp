#include "search/analysis_log.h"

#include <cstdio>
#include <mutex>

#include "core/problem/chess_problem.h"
#include "core/problem/heuristic_names.h"
#include "core/rules/chessboard_id.h"
#include "core/rules/move_text.h"
#include "search/search_support.h"

namespace {

// Every open of a log file and every line, of every thread and problem, is written under this lock.
std::mutex& LogLock()
{
    static std::mutex lock;
    return lock;
}

constexpr uint16_t MAX_LOG_PLY = 600;

// The index of the move that led to the position: 0 for White's first move, 65535 for the root itself.
uint16_t PlyIndex(const TChessboard& position)
{
    return static_cast<uint16_t>(position.m_wPliesAtRoot - position.m_wPliesLeft - 1);
}

// The writers stay silent inside a quicker-mate search and a special-heuristic cut test.
bool IsGateClosed(const TSearchState& state)
{
    return state.m_byLogEnable == 0 || state.m_byQuickerMateNesting != 0 || state.m_byCutTestNesting != 0;
}

void WriteTabs(FILE* file, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        std::fputc('\t', file);
}

// "%d." for a White move (even index), "%d ... " for a Black move.
std::string MoveNumberPrefix(uint16_t index)
{
    char text[32];
    std::snprintf(text, sizeof text, index % 2 == 0 ? "%d." : "%d ... ", index / 2 + 1);
    return text;
}

std::string PassText(const TChessboard& position)
{
    const TSearchState& state = position.m_pSearchContext->m_state;
    char text[96];
    if (position.m_bySolveKind == PASS_HEURISTIC) {
        std::snprintf(text, sizeof text, "1%c Heur=%d HeurParams=%d ", 'a' + state.m_byRelaxationCount,
                      static_cast<int32_t>(position.m_dwSpecialHeuristics), static_cast<int32_t>(position.m_dwHeurParams));
        return text + HeuristicsToText(position);
    }
    std::snprintf(text, sizeof text, "%d", position.m_bySolveKind);
    return text;
}

// The position's own last move in long notation, its moving piece and capture mark taken from the parent.
std::string OwnMoveText(const TChessboard& position)
{
    const TMove& move = position.m_lastMove;
    if (move.from >= 64 || move.to >= 64)
        return std::string();
    uint8_t piece;
    bool capture = false;
    if (const TChessboard* parent = position.m_pParent; parent != nullptr) {
        piece = parent->m_board[move.from];
        capture = (parent->m_board[move.to] != EMPTY && move.from != move.to) ||
                  ((position.m_board[move.to] & KIND_MASK) == KIND_PAWN && FileOf(move.from) != FileOf(move.to) &&
                   parent->m_board[move.to] == EMPTY);
    } else {
        piece = position.m_board[move.to];
    }
    char text[MOVE_TEXT_SIZE + 8];
    return MoveToText(move, text, piece, capture);
}

std::string PositionText(const TChessboard& position)
{
    TChessboardId id;
    id.FromBoard(position.m_board);
    return ToAlphanum6(id);
}

} // namespace

std::string MovesLogFileName(uint32_t problemId, int32_t threadId)
{
    return "./MovesLogger_problem" + std::to_string(problemId) + "_thread" + std::to_string(threadId) + ".log";
}

void OpenMovesLogger(TSearchState& state)
{
    if (state.m_pMovesLog != nullptr && state.m_nLogFileThreadId == state.m_shThreadId)
        return;
    const bool isSwitch = state.m_pMovesLog != nullptr;
    const TChessProblem* problem = state.m_pOwner != nullptr ? state.m_pOwner->m_pProblem : nullptr;
    const std::string name = MovesLogFileName(problem != nullptr ? problem->m_nProblemId : 0, state.m_shThreadId);
    state.m_nLogFileThreadId = state.m_shThreadId;
    // A file held before belongs to the context it was inherited from: it is not closed here.
    state.m_pMovesLog = std::fopen(name.c_str(), "a");
    state.m_bMovesLogShared = false;
    if (state.m_pMovesLog == nullptr)
        return;
    std::fputs("----------------------------------------------------\n", state.m_pMovesLog);
    if (isSwitch)
        std::fputs("NextMultithreadingLevel analysis...\n", state.m_pMovesLog);
}

void LogMove(const TChessboard& position, const TMove* move, bool ownMove)
{
    TSearchState& state = position.m_pSearchContext->m_state;
    if (IsGateClosed(state))
        return;
    // Built before the lock: an exception of the position text leaves nothing half written.
    const uint16_t index = static_cast<uint16_t>(PlyIndex(position) + (ownMove ? 0 : 1));
    if (index > MAX_LOG_PLY)
        return;
    std::string line = MoveNumberPrefix(index);
    if (ownMove) {
        line += OwnMoveText(position);
        line += ' ';
        line += PositionText(position);
        if (index == 0)
            line += " Pass " + PassText(position);
    } else if (move != nullptr && move->from < 64 && move->to < 64) {
        char squares[8];
        std::snprintf(squares, sizeof squares, "%c%d-%c%d", 'a' + FileOf(move->from), 1 + RankOf(move->from),
                      'a' + FileOf(move->to), 1 + RankOf(move->to));
        line += squares;
    }
    line += '\n';
    std::lock_guard<std::mutex> lock(LogLock());
    if (state.m_pMovesLog == nullptr || state.m_nLogFileThreadId != state.m_shThreadId)
        OpenMovesLogger(state);
    if (state.m_pMovesLog == nullptr)
        return;
    WriteTabs(state.m_pMovesLog, index + 1u);
    std::fputs(line.c_str(), state.m_pMovesLog);
}

void LogMessage(const TChessboard& position, const char* text)
{
    TSearchState& state = position.m_pSearchContext->m_state;
    if (IsGateClosed(state))
        return;
    const uint16_t index = PlyIndex(position);
    if (index > MAX_LOG_PLY)
        return;
    std::lock_guard<std::mutex> lock(LogLock());
    if (state.m_pMovesLog == nullptr)
        return;
    WriteTabs(state.m_pMovesLog, index + 1u);
    std::fprintf(state.m_pMovesLog, "%s\n", text);
}

void LogResult(const TChessboard& position, uint8_t code)
{
    TSearchState& state = position.m_pSearchContext->m_state;
    if (IsGateClosed(state))
        return;
    const uint16_t index = PlyIndex(position);
    if (index > MAX_LOG_PLY)
        return;
    const char* separator = index % 2 == 0 ? "." : " ...";
    const char* text;
    switch (code) {
    case 0: text = "no mate"; break;
    case 1: text = "mate"; break;
    case 252: text = "end of FindForcedMate depth"; break;
    case 253: text = "position repetition"; break;
    case 255: text = "doubtful"; break;
    default: text = "result error"; break;
    }
    char line[160];
    int length = std::snprintf(line, sizeof line, "%d%s%s", index / 2 + 1, separator, text);
    if (code == 255) {
        const int32_t reason = state.m_nDoubtfulReason;
        const size_t used = static_cast<size_t>(length);
        if (reason == 0 || reason == -1)
            length += std::snprintf(line + used, sizeof line - used, " (%d (temp.reg.))", reason);
        else if (reason >= -32 && reason <= -2)
            length += std::snprintf(line + used, sizeof line - used, "/impossible (%d)", reason);
        else
            length += std::snprintf(line + used, sizeof line - used, " (%s)",
                                    HeuristicName(static_cast<uint32_t>(reason)));
    }
    std::lock_guard<std::mutex> lock(LogLock());
    if (state.m_pMovesLog == nullptr)
        return;
    WriteTabs(state.m_pMovesLog, index + 1u);
    std::fprintf(state.m_pMovesLog, "%s\n", line);
}

void TMovesLogGuard::CloseMovesLog(TSearchState& state)
{
    std::lock_guard<std::mutex> lock(LogLock());
    if (state.m_pMovesLog != nullptr && !state.m_bMovesLogShared)
        std::fclose(state.m_pMovesLog);
    state.m_pMovesLog = nullptr;
    state.m_bMovesLogShared = false;
}
