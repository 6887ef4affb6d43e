#include "search/progress_texts.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "core/problem/chess_problem.h"
#include "core/rules/move_text.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "platform/system.h"
#include "register/temporary_register.h"

namespace {

std::mutex g_analysedLineMutex;
std::atomic<bool> g_bConsoleProgress{true};
std::atomic<bool> g_bConsoleLineShown{false};
constexpr uint64_t CONSOLE_PROGRESS_INTERVAL_MS = 250;
std::vector<TAnalysedLineEntry> g_analysedLine;

bool IsRoot(const TChessboard& position)
{
    return position.m_wPliesLeft == position.m_wPliesAtRoot && position.m_pParent == nullptr;
}

struct TLineMove {
    const TChessboard* m_pPosition; // the position the move produced
    TMove m_move;
    uint8_t m_byPiece;
    bool m_bCapture;
};

// The moves that led to the position's parent, from the position's side up (the position's own move is not
// part of its line).
std::vector<TLineMove> WalkLine(const TChessboard& position, bool countPassAsPawn)
{
    std::vector<TLineMove> line;
    const TChessboard* walk = position.m_pParent;
    while (walk != nullptr && walk->m_pParent != nullptr && walk->m_wPliesLeft != walk->m_wPliesAtRoot &&
           line.size() <= walk->m_wPliesAtRoot) {
        const TChessboard& parent = *walk->m_pParent;
        const TMove move = walk->m_lastMove;
        if (move.from >= 64 || move.to >= 64)
            break;
        uint8_t piece = walk->m_board[move.to] & 0x3F;
        const bool capture = (parent.m_board[move.to] != EMPTY && move.to != move.from) ||
                             ((piece & KIND_PAWN) && FileOf(move.from) != FileOf(move.to) &&
                              parent.m_board[move.to] == EMPTY);
        if (countPassAsPawn && walk->m_board[move.to] == EMPTY && (walk->m_dwSpecialHeuristics & SH_ONECOLORPLAYPOSSIBLE) &&
            (walk->m_byRestrictionMode & 3) != 0)
            piece = KIND_PAWN;
        line.push_back(TLineMove{walk, move, piece, capture});
        walk = walk->m_pParent;
    }
    return line;
}

} // namespace

size_t AnalysedLineLimit(uint16_t rootPlies)
{
    const size_t m = rootPlies <= 40 ? 1 : rootPlies <= 80 ? 2 : rootPlies <= 140 ? 6 : 12;
    return 24 * m;
}

void FormatSearchProgress(const TChessboard& position, char* out, size_t size)
{
    if (size == 0)
        return;
    out[0] = '\0';
    try {
        const std::vector<TLineMove> line = WalkLine(position, false);
        const size_t limit = AnalysedLineLimit(position.m_wPliesAtRoot);
        std::string lineText;
        size_t used = 0;
        for (auto it = line.rbegin(); it != line.rend() && used < limit; ++it) {
            char text[MOVE_TEXT_SIZE + 8];
            MoveToText(it->m_move, text, it->m_byPiece, it->m_bCapture);
            if (text[0] == '\0')
                continue;
            if (used % 2 == 0)
                lineText += std::to_string(it->m_pPosition->m_wPliesLeft + 1) + ". ";
            lineText += text;
            lineText += ", ";
            ++used;
        }
        std::string heuristics;
        if (position.m_dwSpecialHeuristics != 0) {
            char mask[32];
            std::snprintf(mask, sizeof mask, "SH:%xh", position.m_dwSpecialHeuristics);
            heuristics = mask;
        }
        const TChessProblem* problem = position.m_pProblem;
        if (problem != nullptr && problem->m_pTemporaryRegister != nullptr) {
            const TAggregatedTemporaryChessboardRegister* reg = problem->m_pTemporaryRegister;
            const uint32_t total = reg->GetCount();
            if (total != 0) {
                char counts[48];
                std::snprintf(counts, sizeof counts, ",TR:%d(%d)", static_cast<int>(total),
                              static_cast<int>(total - reg->GetDoubtfulCount()));
                heuristics += counts;
            }
        }
        const float percent = problem != nullptr ? problem->m_fProgressPercent.load() : 0.0f;
        const uint64_t nodes = problem != nullptr ? problem->m_nNodeCount.load() : 0;
        const int written = std::snprintf(out, size, "Pass %d%s, %s%0.1f%% %" PRIu64 "             \r",
                                          position.m_bySolveKind, heuristics.c_str(), lineText.c_str(),
                                          static_cast<double>(percent) / 100.0 * 100.0, nodes);
        if (written < 0 || static_cast<size_t>(written) >= size)
            out[0] = '\0';
    } catch (const std::bad_alloc&) {
        out[0] = '\0';
    }
}

void PrintSearchProgress(TChessboard* position, const void*)
{
    static TProgressThrottle throttle(CONSOLE_PROGRESS_INTERVAL_MS);
    if (position == nullptr || !g_bConsoleProgress.load(std::memory_order_relaxed) || !throttle.Due(TickCount64()))
        return;
    char line[2048];
    FormatSearchProgress(*position, line, sizeof line);
    if (line[0] == '\0')
        return;
    // The line goes out as text; the percent signs stay single.
    std::fputs(line, stderr);
    std::fflush(stderr);
    g_bConsoleLineShown.store(true);
}

void SetConsoleProgress(bool enabled) { g_bConsoleProgress.store(enabled); }

void EndConsoleProgress()
{
    if (g_bConsoleLineShown.exchange(false)) {
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
}

uint32_t CollectAnalysedLine(const TChessboard& position)
{
    std::lock_guard<std::mutex> lock(g_analysedLineMutex);
    g_analysedLine.clear();
    if (IsRoot(position))
        return position.m_dwSpecialHeuristics;
    try {
        const std::vector<TLineMove> line = WalkLine(position, true);
        const size_t limit = AnalysedLineLimit(position.m_wPliesAtRoot);
        for (auto it = line.rbegin(); it != line.rend() && g_analysedLine.size() < limit; ++it) {
            const TChessboard& after = *it->m_pPosition;
            TAnalysedLineEntry entry{};
            entry.m_move = it->m_move;
            char text[MOVE_TEXT_SIZE + 8];
            MoveToText(it->m_move, text, it->m_byPiece, it->m_bCapture);
            entry.m_text = text;
            entry.m_wNumber = static_cast<uint16_t>(after.m_wPliesLeft + 1);
            entry.m_wDepth = static_cast<uint16_t>(after.m_wPliesAtRoot - after.m_wPliesLeft);
            entry.m_shThreadId = after.m_pSearchContext != nullptr ? after.m_pSearchContext->m_state.m_shThreadId : 0;
            std::memcpy(entry.m_board, after.m_board, 64);
            g_analysedLine.push_back(std::move(entry));
        }
    } catch (const std::bad_alloc&) {
        // The list ends where it stands.
    }
    return 0;
}

std::vector<TAnalysedLineEntry> GetAnalysedLine()
{
    std::lock_guard<std::mutex> lock(g_analysedLineMutex);
    return g_analysedLine;
}

std::string FormatSolveModeTag(uint32_t mode, size_t threads)
{
    char text[32];
    std::snprintf(text, sizeof text, "%2zuthrd(s)", threads);
    const char* modeText = (mode == 1 || mode == 5) ? "SnglSolution," : (mode == 2 || mode == 6) ? "AllSolutions," : "";
    return std::string(modeText) + text;
}

bool IsBoardCodeDrawable(uint8_t code)
{
    if (code == 0)
        return true;
    if (!(code & (WHITE | BLACK)))
        return false;
    const bool black = code >= 0x80;
    const uint8_t kind = static_cast<uint8_t>(black ? code - 0x80 : code - 0x40);
    switch (kind) {
    case 1: case 2: case 4: case 8: case 12: case 16: return true;
    default: return black && kind == 0x22;
    }
}
