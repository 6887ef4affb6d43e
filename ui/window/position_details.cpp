#include "ui/window/position_details.h"

#include "core/rules/move_text.h"
#include "precalc/move_evaluation.h"
#include "precalc/register_collection.h"
#include "tablebase/lichess_lookup.h"

namespace {

bool BlackHasOnlyItsKing(const TChessboard& position)
{
    for (uint8_t code : position.m_board)
        if ((code & BLACK) != 0 && (code & KIND_MASK) != KIND_KING)
            return false;
    return true;
}

// The precalculated value (moves) as text and colour.
TDetailsLine PrecalculatedLine(int16_t value, const TChessboard& position, bool allKnown)
{
    TDetailsLine line;
    if (value == 0 || value == MOVE_OUTCOME_NO_MATE) {
        line.m_sText = allKnown || BlackHasOnlyItsKing(position) ? "Draw" : "No #";
        line.m_dwColour = DETAILS_DRAW;
    } else if (value == MOVE_OUTCOME_NOT_AVAILABLE) {
        line.m_sText = "n.a.";
    } else if (value < 0) {
        line.m_sText = "L#" + std::to_string(-value);
        line.m_dwColour = DETAILS_LOSS;
    } else {
        line.m_sText = "#" + std::to_string(value);
        line.m_dwColour = 2 * value - 1 > position.m_wPliesLeft ? DETAILS_MATE_SLOWER : DETAILS_MATE_WITHIN;
    }
    return line;
}

// The map walked in value order: ascending with White to move, descending with Black to move.
template <typename TLineOf>
std::vector<TDetailsLine> WalkDetails(const TDetailsMap& map, const TChessboard& position, TLineOf lineOf)
{
    std::vector<TDetailsLine> lines;
    uint32_t colour = DETAILS_BLACK;
    auto add = [&](const TDetailsMap::value_type& entry) {
        for (const TDetailsMove& move : entry.second) {
            TDetailsLine line = lineOf(static_cast<int16_t>(entry.first), colour);
            colour = line.m_dwColour;
            line.m_move = move.m_move;
            line.m_sText = move.m_sText + " " + line.m_sText;
            lines.push_back(std::move(line));
        }
    };
    if (position.IsWhiteToMove())
        for (auto it = map.begin(); it != map.end(); ++it)
            add(*it);
    else
        for (auto it = map.rbegin(); it != map.rend(); ++it)
            add(*it);
    return lines;
}

} // namespace

bool BuildTablebaseDetails(const TLiChessAnswer& answer, TDetailsMap& out, const TChessboard& position)
{
    out.clear();
    if (answer.m_shCount < 0)
        return false;
    const bool whiteToMove = position.IsWhiteToMove();
    for (const TLiChessMove& entry : answer.m_moves) {
        if (entry.m_byFrom > 63 || entry.m_byTo > 63)
            continue; // the answers are checked when kept; a square off the board is never drawn
        const TMove move{entry.m_byFrom, entry.m_byTo, entry.m_byPromotion, 0};
        const uint8_t piece = position.m_board[move.from];
        const bool capture = (piece & KIND_MASK) == KIND_PAWN ? FileOf(move.from) != FileOf(move.to)
                                                              : position.m_board[move.to] != EMPTY;
        char text[MOVE_TEXT_SIZE];
        MoveToText(move, text, piece, capture);
        const int value = LiChessMoveValue(entry, whiteToMove);
        out[static_cast<uint16_t>(static_cast<int16_t>(value))].push_back({move, text});
    }
    return true;
}

std::vector<TDetailsLine> PrecalculatedDetailsLines(const TDetailsMap& map, const TChessboard& position, bool allKnown)
{
    return WalkDetails(map, position,
                       [&](int16_t value, uint32_t) { return PrecalculatedLine(value, position, allKnown); });
}

std::vector<TDetailsLine> TablebaseDetailsLines(const TDetailsMap& map, const TChessboard& position)
{
    return WalkDetails(map, position, [&](int16_t value, uint32_t previous) {
        TDetailsLine line;
        line.m_sText = LiChessValueText(value);
        if (value == -32768)
            line.m_dwColour = previous; // "n.a." keeps the colour of the line before it
        else if (value < 0)
            line.m_dwColour = DETAILS_LOSS;
        else if (value == 32767)
            line.m_dwColour = DETAILS_WIN;
        else if (value == 0)
            line.m_dwColour = DETAILS_DRAW;
        else
            line.m_dwColour = value > position.m_wPliesLeft ? DETAILS_MATE_SLOWER : DETAILS_MATE_WITHIN;
        return line;
    });
}

TPositionDetails CollectPositionDetails(TChessboard& position, bool withLines)
{
    TPositionDetails details;
    bool hasRegister;
    {
        TGlobalRegisterHandle reg(GlobalRegisters().GetGlobalRegister(position));
        hasRegister = static_cast<bool>(reg);
    }
    TDetailsMap map;
    if (hasRegister) {
        details.m_bExist = true;
        if (!withLines)
            return details;
        TMoveOutcomes outcomes;
        const bool allKnown = EvaluateMovesByGlobalRegister(position, outcomes);
        for (const auto& [value, moves] : outcomes)
            for (const TMoveOutcomeEntry& move : moves)
                map[static_cast<uint16_t>(value)].push_back({move.m_move, move.m_sText});
        details.m_lines = PrecalculatedDetailsLines(map, position, allKnown);
        return details;
    }
    TLiChessAnswer answer;
    if (FindLiChessAnswer(position, answer) && BuildTablebaseDetails(answer, map, position)) {
        details.m_bExist = true;
        details.m_lines = TablebaseDetailsLines(map, position);
    }
    return details;
}
