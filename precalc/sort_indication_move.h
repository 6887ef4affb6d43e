// One move of a problem's sort indications in its short text form ("Qd1-h5+", "12.e4", "~Nf3:e5*", "0-0", "e8Q")
// and back. Splitting a list into moves and joining them are the callers'.
#pragma once

#include <cstdint>
#include <string>

struct TSortIndicationMove {
    uint8_t m_byPiece = 0;      // 0 any piece, else the White piece code
    uint8_t m_byFrom = 255;     // 255 not given
    uint8_t m_byTo = 0;
    uint8_t m_byCapture = 255;  // 1 capture, 0 no capture, 255 not specified
    uint8_t m_byCheck = 0;      // 1 "+", 2 "++"
    uint8_t m_byPromotion = 0;  // piece kind, 0 none
    int16_t m_shMoveNumber = 0; // 0 not given
    uint8_t m_bTilde = 0;
    uint8_t m_bStar = 0;

    // The text form (the star is not written).
    std::string ToText() const;
};

inline constexpr const char* INVALID_SORT_INDICATION = "Invalid description of SortIndication";
inline constexpr const char* SORT_INDICATION_TOO_LONG =
    "Move description too long (note that moves should be separated with a comma or semicolon)";

// Parses one move; throws ChessException with the message of what is wrong.
TSortIndicationMove ParseSortIndicationMove(const std::string& text);
