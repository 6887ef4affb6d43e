#include "ui/window/text_helpers.h"

#include <cstdlib>

#include "core/rules/move_text.h"

std::string MoveToLongText(const TMove& move, const uint8_t* board)
{
    if (move.from > 63 || move.to > 63)
        return std::string();
    if (board != nullptr && (board[move.from] & KIND_MASK) == KIND_KING &&
        std::abs(FileOf(move.from) - FileOf(move.to)) > 1)
        return move.to < move.from ? "0-0-0" : "0-0";
    std::string text;
    bool capture = false;
    if (board != nullptr) {
        const uint8_t piece = board[move.from];
        const bool pawn = (piece & KIND_MASK) == KIND_PAWN;
        capture = board[move.to] != EMPTY || (pawn && FileOf(move.from) != FileOf(move.to));
        if (!pawn && (piece & KIND_MASK) != 0)
            text += KindLetter(piece & KIND_MASK);
    }
    text += static_cast<char>('a' + FileOf(move.from));
    text += static_cast<char>('1' + RankOf(move.from));
    text += capture ? ':' : '-';
    text += static_cast<char>('a' + FileOf(move.to));
    text += static_cast<char>('1' + RankOf(move.to));
    if (move.PromotionKind() != 0)
        text += KindLetter(move.PromotionKind());
    return text;
}

int ParseIntOrDefault(const std::string& text, int defaultValue)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return defaultValue;
    return static_cast<int>(std::strtol(text.c_str() + first, nullptr, 10));
}

std::string NextWord(const std::string& text, size_t& cursor)
{
    while (cursor < text.size() && text[cursor] == ' ')
        ++cursor;
    const size_t start = cursor;
    while (cursor < text.size() && text[cursor] != ' ')
        ++cursor;
    return text.substr(start, cursor - start);
}

bool MovesDiffer(const TMove& a, const TMove& b)
{
    return a.from != b.from || a.to != b.to || a.PromotionKind() != b.PromotionKind();
}
