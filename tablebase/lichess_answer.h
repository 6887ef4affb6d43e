// The online tablebase's answer for one position and the reading of the service's JSON reply. A reply is outside
// input: every field is checked, and anything malformed, missing or out of range gives an answer that is no
// verdict (count -1), never a guess.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Result codes of an answer and of its moves (the moves' codes are seen from the side to move after the move).
constexpr uint8_t LICHESS_WIN = 1;
constexpr uint8_t LICHESS_DRAW = 0;
constexpr uint8_t LICHESS_LOSS = 255;
constexpr uint8_t LICHESS_NO_RESULT = 254;
constexpr int16_t LICHESS_NO_DTM = -32768;
constexpr uint8_t LICHESS_NO_DTZ = 255;
// Promotion kinds of a move (the piece kinds of the position record).
constexpr uint8_t LICHESS_PROMOTE_QUEEN = 12;
constexpr uint8_t LICHESS_PROMOTE_ROOK = 8;
constexpr uint8_t LICHESS_PROMOTE_BISHOP = 4;
constexpr uint8_t LICHESS_PROMOTE_KNIGHT = 16;
constexpr int LICHESS_MAX_MOVES = 255;

// One move of an answer; 8 bytes in the cache files (from, to, promotion, 0, wdl, dtm low, dtm high, dtz).
struct TLiChessMove {
    uint8_t m_byFrom = 0; // a1 = 0, file + 8 * rank
    uint8_t m_byTo = 0;
    uint8_t m_byPromotion = 0; // 0 or a LICHESS_PROMOTE_ kind
    uint8_t m_byWdl = LICHESS_NO_RESULT;
    int16_t m_shDtm = LICHESS_NO_DTM;
    uint8_t m_byDtz = LICHESS_NO_DTZ;

    bool operator==(const TLiChessMove&) const = default;
};

// The answer for one position. The default value is the no-result answer, which also marks a query under way.
struct TLiChessAnswer {
    uint8_t m_byWdl = LICHESS_NO_RESULT;
    int16_t m_shDtm = LICHESS_NO_DTM;
    uint8_t m_byDtz = LICHESS_NO_DTZ;
    int16_t m_shCount = -1; // number of moves; -1: no usable answer
    std::vector<TLiChessMove> m_moves;

    bool operator==(const TLiChessAnswer&) const = default;
};

// The result code of a category text: "win" and "cursed-win" 1, "loss" and "blessed-loss" 255, "draw" 0, any
// other text 254.
uint8_t ParseLiChessCategory(const std::string& category);
// The dtz code of a dtz value: 0..254 unchanged, 255 and above 254, -1..-255 their absolute value, below -255 255.
uint8_t ParseLiChessDtz(int64_t dtz);

// Reads the JSON reply of the service. The result is the answer (count -1 when the reply holds no usable
// answer); *reason (when given) says what was wrong with a reply that gave no usable answer.
TLiChessAnswer ParseLiChessReply(const std::string& reply, std::string* reason = nullptr);

// The checks of an answer before it is kept: known result codes, a count of 0 to 255 that matches the moves, and
// moves between two different squares of the board. requireVerdict: an answer without a result and without a
// distance to mate is refused too (the lookups ask for it; the cache reader does not).
bool IsValidLiChessAnswer(const TLiChessAnswer& answer, bool requireVerdict, std::string* reason = nullptr);

// The value of a move of an answer for the position it leaves: plies to mate, positive when White mates (an odd
// number: White's mates take odd plies), negative when White is mated; 32767 a win of White and -32767 a loss of
// White without a distance, 0 a draw, -32768 no verdict. whiteToMove: the side to move before the move.
int LiChessMoveValue(const TLiChessMove& move, bool whiteToMove);
// The text of such a value: "#n" and "L#n" in moves, "Win", "Lose", "Draw" or "n.a.".
std::string LiChessValueText(int value);

// "win", "draw", "loss" or "unknown" for a result code.
const char* LiChessResultText(uint8_t wdl);
