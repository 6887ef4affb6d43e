#include "solving/thread_utilities.h"

#include <cwchar>

#include "core/rules/move_text.h"
#include "core/rules/search_context.h"
#include "search/leaf_mate_tests.h"
#include "search/search_skeleton.h"
#include "search/stored_verdicts.h"

namespace {

// Long notation of a move: with a position castling, piece letter and capture mark; without, "e2-e4" with the
// promotion letter.
std::string LongNotation(const TMove& move, const TChessboard* position)
{
    if (move.from >= 64 || move.to >= 64)
        return std::string();
    char text[MOVE_TEXT_SIZE];
    if (position != nullptr)
        return MoveToText(move, text, position->m_board[move.from], position->m_board[move.to] != EMPTY);
    // A pawn code keeps the piece letter out and a king move over two files is not read as castling.
    return MoveToText(move, text, WP, false);
}

// White's move leads to a position in which every Black reply is proven mated within plies (the temporary
// register, or a mate in one).
bool AreAllRepliesMatedInRegister(TChessboard& afterWhite)
{
    return DoAllBlackRepliesPass(afterWhite, [](TChessboard& child) {
        return HasWhiteMateInOne(child) || IsProvenMateInTemporaryRegister(child);
    });
}

} // namespace

std::string FormatNumbered(const TMoveList& moves, bool lineEnds, const TChessboard* position)
{
    std::string text = lineEnds ? "\n" : "";
    for (size_t i = 0; i < moves.Size(); ++i) {
        text += std::to_string(i + 1) + ". " + LongNotation(*moves.Item(i), position);
        if (lineEnds)
            text += "\n";
    }
    return text;
}

TMove FindWhiteMatingMovesInRegister(TChessboard& position, TMove* moves, uint8_t* count)
{
    TMove first = MakeMove(0, 0);
    if (count != nullptr)
        *count = 0;
    if (position.m_pSearchContext == nullptr)
        return first;
    const TSearchState& state = StateOf(position);
    const bool extension = state.m_byQuickerMateNesting != 0 && static_cast<int16_t>(state.m_wQuickerMateDepth) > 0;
    if (position.m_wPliesAtRoot <= 9 || !(position.m_wPliesLeft > 2 || extension))
        return first;
    if (position.m_pParent != nullptr && !IsStoredVerdictApplicable(position))
        return first;
    if (!IsProvenMateInTemporaryRegister(position))
        return first;
    TMove list[MOVE_BUFFER_SIZE];
    const uint8_t total = GenerateWhiteMoveList(position, list);
    for (int i = 0; i < total; ++i) {
        TChessboard& after = CopyToChildSlot(position);
        TMove move = list[i];
        if (after.MakeWhiteMove(&move) == 0 || !AreAllRepliesMatedInRegister(after))
            continue;
        if (moves == nullptr)
            return list[i];
        if (count != nullptr && *count == 0)
            first = list[i];
        if (count != nullptr)
            moves[(*count)++] = list[i];
    }
    return first;
}

uint64_t CountLongMateLengths(const std::set<uint16_t>& depths)
{
    uint64_t count = depths.size();
    for (uint16_t shortLength : {1, 3, 5, 7})
        count -= depths.count(shortLength);
    return count;
}

void ResetSearchContextForAnalysis(TSearchState& state)
{
    ResetPerPlyTables(state);
    state.m_byFFMMode = 2;
    state.m_bKeepKingOnEdgeStrict = 1;
    state.m_byQuickerMateNesting = 0;
    state.m_wQuickerMateDepth = 0;
    state.m_bQuickerMateBoundUsed = 0;
    state.m_bySingleQueenSide = 255;
    state.m_byKeySquare = 255;
    state.m_byKeyFigureSquare = 255;
    state.m_wSpareSlot = NO_SPARE_SLOT;
    state.m_byTrackedPieceCount = 0;
    state.m_byTrackedPieceCount2 = 0;
    // Not yet complete: the further option fields of the special heuristics (figure list, edge and relaxation
    // settings) come with the problem analysis; with the heuristics off they keep their starting values.
}

int WStringDiffers(const std::wstring& s, const wchar_t* t)
{
    if (t == nullptr)
        return s.empty() ? 0 : 1;
    return s.size() == std::wcslen(t) && s.compare(t) == 0 ? 0 : 1;
}
