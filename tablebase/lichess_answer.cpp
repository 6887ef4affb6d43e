#include "tablebase/lichess_answer.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace {

using TJson = nlohmann::json;

enum class TField : uint8_t { Missing, Null, Integer, Other };

// Looks a field up; *value receives an integer value (a number too large for 64 bits reads as the largest).
TField ReadIntegerField(const TJson& object, const char* key, int64_t& value)
{
    const auto field = object.find(key);
    if (field == object.end())
        return TField::Missing;
    if (field->is_null())
        return TField::Null;
    if (field->is_number_unsigned()) {
        const uint64_t number = field->get<uint64_t>();
        const uint64_t largest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
        value = static_cast<int64_t>(number > largest ? largest : number);
        return TField::Integer;
    }
    if (field->is_number_integer()) {
        value = field->get<int64_t>();
        return TField::Integer;
    }
    return TField::Other;
}

// The readers of single fields: false (with the reason) for a value of a kind that the field cannot take;
// *present tells whether the field stands in the object (a missing field leaves the value unchanged).
bool ReadWdl(const TJson& object, uint8_t& wdl, bool& present, std::string& reason)
{
    int64_t value = 0;
    const TField field = ReadIntegerField(object, "wdl", value);
    present = field != TField::Missing;
    if (field == TField::Other)
        reason = "wdl is not a number";
    else if (field == TField::Null)
        wdl = LICHESS_NO_RESULT;
    else if (field == TField::Integer)
        wdl = value > 0 ? LICHESS_WIN : (value == 0 ? LICHESS_DRAW : LICHESS_LOSS);
    return field != TField::Other;
}

bool ReadCategory(const TJson& object, uint8_t& wdl, bool& present, std::string& reason)
{
    const auto field = object.find("category");
    present = field != object.end();
    if (!present)
        return true;
    if (!field->is_string()) {
        reason = "category is not a text";
        return false;
    }
    wdl = ParseLiChessCategory(field->get<std::string>());
    return true;
}

bool ReadDtm(const TJson& object, int16_t& dtm, bool& present, std::string& reason)
{
    int64_t value = 0;
    const TField field = ReadIntegerField(object, "dtm", value);
    present = field != TField::Missing;
    // -32768 stands for "none", so the range of a distance stops one short of it.
    if (field == TField::Other || (field == TField::Integer && (value < -32767 || value > 32767))) {
        reason = "dtm is not a distance";
        return false;
    }
    if (field != TField::Missing)
        dtm = field == TField::Null ? LICHESS_NO_DTM : static_cast<int16_t>(value);
    return true;
}

bool ReadDtz(const TJson& object, uint8_t& dtz, std::string& reason)
{
    int64_t value = 0;
    const TField field = ReadIntegerField(object, "dtz", value);
    if (field == TField::Other) {
        reason = "dtz is not a number";
        return false;
    }
    dtz = field == TField::Integer ? ParseLiChessDtz(value) : LICHESS_NO_DTZ;
    return true;
}

// A square "a1".."h8" in lower case, as the service writes it; -1 otherwise.
int ReadSquare(const std::string& text, size_t at)
{
    const char file = text[at], rank = text[at + 1];
    if (file < 'a' || file > 'h' || rank < '1' || rank > '8')
        return -1;
    return (file - 'a') + 8 * (rank - '1');
}

bool ReadMove(const TJson& object, TLiChessMove& move, std::string& reason)
{
    if (!object.is_object()) {
        reason = "a move is not an object";
        return false;
    }
    const auto uci = object.find("uci");
    if (uci == object.end() || !uci->is_string()) {
        reason = "a move has no uci text";
        return false;
    }
    const std::string text = uci->get<std::string>();
    const int from = text.size() == 4 || text.size() == 5 ? ReadSquare(text, 0) : -1;
    const int to = from >= 0 ? ReadSquare(text, 2) : -1;
    if (to < 0) {
        reason = "a move's uci text names no move: " + text.substr(0, 16);
        return false;
    }
    move.m_byFrom = static_cast<uint8_t>(from);
    move.m_byTo = static_cast<uint8_t>(to);
    move.m_byPromotion = 0;
    if (text.size() == 5) {
        switch (text[4]) {
        case 'q': move.m_byPromotion = LICHESS_PROMOTE_QUEEN; break;
        case 'r': move.m_byPromotion = LICHESS_PROMOTE_ROOK; break;
        case 'b': move.m_byPromotion = LICHESS_PROMOTE_BISHOP; break;
        case 'n': move.m_byPromotion = LICHESS_PROMOTE_KNIGHT; break;
        default: reason = "a move's promotion is not q, r, b or n: " + text; return false;
        }
    }
    bool present = false;
    if (!ReadWdl(object, move.m_byWdl, present, reason))
        return false;
    if (!present) {
        if (!ReadCategory(object, move.m_byWdl, present, reason))
            return false;
        if (!present) {
            reason = "a move has neither wdl nor category";
            return false;
        }
    }
    if (!ReadDtm(object, move.m_shDtm, present, reason))
        return false;
    if (!present) {
        reason = "a move has no dtm";
        return false;
    }
    return ReadDtz(object, move.m_byDtz, reason);
}

void SetReason(std::string* out, const std::string& reason)
{
    if (out != nullptr)
        *out = reason;
}

} // namespace

uint8_t ParseLiChessCategory(const std::string& category)
{
    if (category == "win" || category == "cursed-win")
        return LICHESS_WIN;
    if (category == "loss" || category == "blessed-loss")
        return LICHESS_LOSS;
    if (category == "draw")
        return LICHESS_DRAW;
    return LICHESS_NO_RESULT;
}

uint8_t ParseLiChessDtz(int64_t dtz)
{
    if (dtz >= 0)
        return static_cast<uint8_t>(dtz > 254 ? 254 : dtz);
    return dtz >= -255 ? static_cast<uint8_t>(-dtz) : LICHESS_NO_DTZ;
}

TLiChessAnswer ParseLiChessReply(const std::string& reply, std::string* reasonOut)
{
    TLiChessAnswer answer;
    std::string reason;
    const TJson json = TJson::parse(reply, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        SetReason(reasonOut, reply.empty() ? "the reply is empty" : "the reply is not a JSON object");
        return answer;
    }
    bool present = false;
    if (!ReadWdl(json, answer.m_byWdl, present, reason) ||
        (!present && !ReadCategory(json, answer.m_byWdl, present, reason))) {
        SetReason(reasonOut, reason);
        return answer;
    }
    if (!present) {
        SetReason(reasonOut, "the reply has neither wdl nor category");
        return TLiChessAnswer();
    }
    if (!ReadDtm(json, answer.m_shDtm, present, reason) || !present) {
        SetReason(reasonOut, present ? reason : "the reply has no dtm");
        return TLiChessAnswer();
    }
    if (!ReadDtz(json, answer.m_byDtz, reason)) {
        SetReason(reasonOut, reason);
        return answer;
    }
    const auto moves = json.find("moves");
    if (moves == json.end() || !moves->is_array()) {
        SetReason(reasonOut, moves == json.end() ? "the reply has no moves" : "the moves are not a list");
        return answer;
    }
    if (moves->size() > static_cast<size_t>(LICHESS_MAX_MOVES)) {
        SetReason(reasonOut, "the reply lists more than 255 moves");
        return answer;
    }
    std::vector<TLiChessMove> read;
    read.reserve(moves->size());
    for (const TJson& entry : *moves) {
        TLiChessMove move;
        if (!ReadMove(entry, move, reason)) {
            SetReason(reasonOut, reason);
            return answer;
        }
        read.push_back(move);
    }
    answer.m_moves = std::move(read);
    answer.m_shCount = static_cast<int16_t>(answer.m_moves.size());
    return answer;
}

bool IsValidLiChessAnswer(const TLiChessAnswer& answer, bool requireVerdict, std::string* reasonOut)
{
    const auto known = [](uint8_t wdl) {
        return wdl == LICHESS_WIN || wdl == LICHESS_DRAW || wdl == LICHESS_LOSS || wdl == LICHESS_NO_RESULT;
    };
    const char* reason = nullptr;
    if (!known(answer.m_byWdl))
        reason = "unknown result code";
    else if (requireVerdict && answer.m_byWdl == LICHESS_NO_RESULT && answer.m_shDtm == LICHESS_NO_DTM)
        reason = "no result and no distance to mate";
    else if (answer.m_shCount < 0 || answer.m_shCount > LICHESS_MAX_MOVES)
        reason = "no usable list of moves";
    else if (answer.m_moves.size() != static_cast<size_t>(answer.m_shCount))
        reason = "the move count does not match the moves";
    for (size_t i = 0; reason == nullptr && i < answer.m_moves.size(); ++i) {
        const TLiChessMove& move = answer.m_moves[i];
        if (!known(move.m_byWdl))
            reason = "a move has an unknown result code";
        else if (move.m_byFrom >= 64 || move.m_byTo >= 64 || move.m_byFrom == move.m_byTo)
            reason = "a move does not go from one square of the board to another";
    }
    if (reason != nullptr)
        SetReason(reasonOut, reason);
    return reason == nullptr;
}

const char* LiChessResultText(uint8_t wdl)
{
    switch (wdl) {
    case LICHESS_WIN: return "win";
    case LICHESS_DRAW: return "draw";
    case LICHESS_LOSS: return "loss";
    default: return "unknown";
    }
}

int LiChessMoveValue(const TLiChessMove& move, bool whiteToMove)
{
    // The move's result is seen from the side to move after it.
    const int wdl = static_cast<int8_t>(move.m_byWdl);
    const bool whiteWins = whiteToMove ? wdl == -1 : wdl > 0;
    const bool whiteLoses = whiteToMove ? wdl > 0 : wdl == -1;
    if (move.m_shDtm == LICHESS_NO_DTM) {
        if (wdl < -1)
            return -32768;
        return whiteWins ? 32767 : (whiteLoses ? -32767 : 0);
    }
    if (move.m_shDtm == 0)
        return whiteWins ? 32767 : (whiteLoses ? -32767 : 0);
    if (!whiteToMove)
        return move.m_shDtm;
    const int value = -move.m_shDtm;
    return value > 0 && value % 2 == 0 ? value + 1 : value;
}

std::string LiChessValueText(int value)
{
    switch (value) {
    case -32768: return "n.a.";
    case -32767: return "Lose";
    case 32767: return "Win";
    case 0: return "Draw";
    default: return value > 0 ? "#" + std::to_string(value / 2 + 1) : "L#" + std::to_string(-value / 2 + 1);
    }
}
