#include "precalc/sort_indication_move.h"

#include <cctype>

#include "core/rules/chessboard.h"
#include "core/rules/move_text.h"
#include "platform/string_utils.h"

namespace {

bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

uint8_t SquareOf(char letter, char digit)
{
    return static_cast<uint8_t>((std::tolower(static_cast<unsigned char>(letter)) - 'a') + 8 * (digit - '1'));
}

uint8_t KindOfLetter(char letter)
{
    try {
        return PieceLetterToKind(letter);
    } catch (const std::string& message) {
        throw ChessException(message);
    }
}

char LetterOfKind(uint8_t kind)
{
    switch (kind & KIND_MASK) {
    case KIND_KING: return 'K';
    case KIND_BISHOP: return 'B';
    case KIND_ROOK: return 'R';
    case KIND_QUEEN: return 'Q';
    case KIND_KNIGHT: return 'N';
    case KIND_PAWN: return ' ';
    default: return 'E';
    }
}

void AppendSquare(std::string& text, uint8_t square)
{
    if (square > 63)
        return;
    text += static_cast<char>('a' + FileOf(square));
    text += static_cast<char>('1' + RankOf(square));
}

} // namespace

TSortIndicationMove ParseSortIndicationMove(const std::string& original)
{
    if (original.empty())
        throw ChessException(INVALID_SORT_INDICATION);
    const std::string invalid = std::string(INVALID_SORT_INDICATION) + ": " + original;
    TSortIndicationMove move;
    std::string text = TrimSpaces(original);
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "++") == 0) {
        move.m_byCheck = 2;
        text.resize(text.size() - 2);
    } else if (!text.empty() && text.back() == '+') {
        move.m_byCheck = 1;
        text.pop_back();
    }
    if (!text.empty() && text.back() == '*') {
        move.m_bStar = 1;
        text.pop_back();
    }
    size_t at = 0;
    if (at < text.size() && text[at] == '~') {
        move.m_bTilde = 1;
        ++at;
    }
    const size_t dot = text.find('.', at);
    if (dot != std::string::npos) {
        int number = 0;
        for (size_t i = at; i < dot; ++i)
            if (IsDigit(text[i]))
                number = number * 10 + (text[i] - '0');
        move.m_shMoveNumber = static_cast<int16_t>(number);
        at = dot + 1;
    }
    while (at < text.size() && text[at] == ' ')
        ++at;
    if (at < text.size() && IsLetter(text[at]) && !(at + 1 < text.size() && IsDigit(text[at + 1]))) {
        move.m_byPiece = static_cast<uint8_t>(WHITE | KindOfLetter(text[at]));
        ++at;
    }
    if (at < text.size() && text[at] == '0') {
        move.m_byCapture = 0;
        move.m_byFrom = 4;
        const std::string rest = text.substr(at);
        if (rest == "0-0-0")
            move.m_byTo = 2;
        else if (rest == "0-0")
            move.m_byTo = 6;
        else
            throw ChessException(invalid);
        return move;
    }
    if (text.size() - at >= 2 && IsLetter(text[at]) && text.find_first_of(":>-", at) != std::string::npos) {
        move.m_byFrom = SquareOf(text[at], text[at + 1]);
        at += 2;
    }
    if (at < text.size() && text[at] == ':') {
        move.m_byCapture = 1;
        ++at;
    } else if (at < text.size() && text[at] == '>') {
        move.m_byCapture = 0;
        ++at;
    } else if (at < text.size() && text[at] == '-') {
        ++at;
    }
    if (text.size() - at < 2 || !IsLetter(text[at]))
        throw ChessException(invalid);
    move.m_byTo = SquareOf(text[at], text[at + 1]);
    at += 2;
    if (at < text.size() && IsLetter(text[at])) {
        move.m_byPromotion = KindOfLetter(text[at]);
        ++at;
    }
    if (at < text.size())
        throw ChessException(SORT_INDICATION_TOO_LONG);
    return move;
}

std::string TSortIndicationMove::ToText() const
{
    std::string text;
    if (m_bTilde)
        text += '~';
    if (m_shMoveNumber != 0)
        text += std::to_string(m_shMoveNumber) + ".";
    if (m_byPiece != 0)
        text += m_byPiece == WP ? 'p' : LetterOfKind(m_byPiece);
    if (m_byFrom != 255)
        AppendSquare(text, m_byFrom);
    if (m_byCapture == 0)
        text += '>';
    else if (m_byCapture == 255) {
        if (m_byFrom != 255)
            text += '-';
    } else {
        text += ':';
    }
    AppendSquare(text, m_byTo);
    if (m_byPromotion != 0)
        text += LetterOfKind(m_byPromotion);
    if (m_byCheck >= 1)
        text += '+';
    if (m_byCheck >= 2)
        text += '+';
    return text;
}
