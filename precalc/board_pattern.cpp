#include "precalc/board_pattern.h"

#include "core/rules/move.h"
#include "precalc/position_type.h"

namespace {

uint8_t CodeOfFenLetter(char c)
{
    if (c == 'K')
        return WK;
    if (c == 'k')
        return BK;
    return PieceCodeOfTypeLetter(c);
}

} // namespace

bool MatchesBoardPattern(const uint8_t* board, const std::string& pattern)
{
    size_t at = 0;
    for (int rank = 7; rank >= 0; --rank) {
        int file = 0;
        while (file < 8) {
            if (at >= pattern.size())
                return false;
            const char c = pattern[at++];
            if (c >= '0' && c <= '9') {
                const int squares = c - '0';
                if (file + squares > 8)
                    return false;
                for (int i = 0; i < squares; ++i, ++file) {
                    const uint8_t code = board[Square(file, rank)];
                    if (code != EMPTY && code != BP)
                        return false;
                }
                continue;
            }
            const uint8_t code = CodeOfFenLetter(c);
            if (code == 0 || board[Square(file, rank)] != code)
                return false;
            ++file;
        }
        if (rank > 0) {
            if (at >= pattern.size() || pattern[at] != '/')
                return false;
            ++at;
        }
    }
    return true;
}
