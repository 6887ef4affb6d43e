#include "precalc/position_type.h"

#include <cstring>
#include <stdexcept>

#include "core/rules/chessboard.h"

namespace {

// The counters in digit order: White Q R B N P, Black q r b n p.
constexpr uint8_t COUNTER_OF_DIGIT[10] = {PC_WHITE_QUEENS,  PC_WHITE_ROOKS,  PC_WHITE_BISHOPS, PC_WHITE_KNIGHTS,
                                          PC_WHITE_PAWNS,   PC_BLACK_QUEENS, PC_BLACK_ROOKS,   PC_BLACK_BISHOPS,
                                          PC_BLACK_KNIGHTS, PC_BLACK_PAWNS};

int DigitOfLetter(char letter)
{
    const char* at = letter == '\0' ? nullptr : std::strchr(POS_TYPE_LETTERS, letter);
    return at == nullptr ? 0 : static_cast<int>(at - POS_TYPE_LETTERS) + 1;
}

} // namespace

uint64_t GetPosType(const TChessboard& position)
{
    int pieces = 0;
    for (uint8_t counter : COUNTER_OF_DIGIT)
        pieces += position.m_byPieceCount[counter];
    if (pieces > MAX_POS_TYPE_PIECES)
        return 0;
    uint64_t value = 0;
    for (int digit = 1; digit <= 10; ++digit)
        for (int n = position.m_byPieceCount[COUNTER_OF_DIGIT[digit - 1]]; n > 0; --n)
            value = value * 16 + static_cast<uint64_t>(digit);
    return value * 2;
}

std::string PosTypeKeyToText(uint64_t key)
{
    std::string text;
    for (uint64_t value = key / 2; value != 0; value /= 16) {
        const uint64_t digit = value % 16;
        if (digit == 0 || digit > 12)
            return std::string();
        text.insert(text.begin(), POS_TYPE_LETTERS[digit - 1]);
    }
    return text;
}

uint64_t PosTypeTextToKey(const std::string& text)
{
    if (text.empty() || text.size() > MAX_POS_TYPE_PIECES)
        return 0;
    uint64_t value = 0;
    int previous = 0;
    for (char letter : text) {
        const int digit = DigitOfLetter(letter);
        if (digit == 0 || digit > 10 || digit < previous)
            return 0;
        previous = digit;
        value = value * 16 + static_cast<uint64_t>(digit);
    }
    return value * 2;
}

std::string GetPosTypeText(const TChessboard& position)
{
    std::string text;
    for (int digit = 1; digit <= 10; ++digit)
        text.append(position.m_byPieceCount[COUNTER_OF_DIGIT[digit - 1]], POS_TYPE_LETTERS[digit - 1]);
    return text;
}

std::string PosTypeToFileName(const std::string& text)
{
    std::string name;
    int depth = 0;
    bool afterPlus = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        else if (c == '+')
            afterPlus = true;
        name += c;
        if (c >= 'a' && c <= 'z') {
            const bool mark = afterPlus ? (i > 0 && text[i - 1] == '+') : depth == 0;
            if (mark)
                name += '_';
        }
    }
    return name;
}

std::string RemoveFromPosType(const std::string& text, char letter)
{
    const size_t at = text.find(letter);
    if (at == std::string::npos)
        throw std::runtime_error("Error in RemoveFromPosType: pos.type " + text + " does not contain " +
                                 std::string(1, letter));
    std::string result = text;
    result.erase(at, 1);
    return result;
}

int64_t GetIndexToRemoveToObtainOtherPosType(const std::string& a, const std::string& b)
{
    if (a.size() != b.size() + 1)
        throw std::runtime_error("Error in GetIndexToRemoveToObtainOtherPosType: " + a + " and " + b +
                                 " passed to function");
    for (size_t i = 0; i < a.size(); ++i) {
        std::string copy = a;
        copy.erase(i, 1);
        if (copy == b)
            return static_cast<int64_t>(i);
    }
    return -1;
}

bool TypeTextHasPawns(const std::string& text) { return text.find_first_of("Pp") != std::string::npos; }

uint8_t PieceCodeOfTypeLetter(char letter)
{
    switch (letter) {
    case 'Q': return WQ;
    case 'R': return WR;
    case 'B': return WB;
    case 'N': return WN;
    case 'P': return WP;
    case 'q': return BQ;
    case 'r': return BR;
    case 'b': return BB;
    case 'n': return BN;
    case 'p': return BP;
    default: return 0;
    }
}

bool NextPositionTypeText(size_t length, std::string& text, bool withPawns)
{
    const std::string order = withPawns ? "QRBNPqrbnp" : "QRBNqrbn";
    if (text.size() != length)
        return false;
    for (size_t i = length; i-- > 0;) {
        const size_t at = order.find(text[i]);
        if (at == std::string::npos || at + 1 >= order.size())
            continue;
        const char next = order[at + 1];
        if (i == 0 && next >= 'a' && next <= 'z')
            return false;
        for (size_t j = i; j < length; ++j)
            text[j] = next;
        return true;
    }
    return false;
}

bool IsPositionTypeWithoutData(const std::string& text)
{
    static const char* const listed[] = {"B",  "N",  "NN", "Nq", "Nr", "Nb",  "Nn",  "Bq",  "Br",
                                         "Bb", "Bn", "Bp", "NNq", "NNr", "Bqp", "Brp"};
    for (const char* type : listed)
        if (text == type)
            return true;
    return text.size() == 3 && (text[0] == 'N' || text[0] == 'B') && text[1] >= 'a' && text[1] <= 'z' &&
           text[1] != 'p';
}
