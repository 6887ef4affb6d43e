// Built-in heuristic settings of known compositions, keyed by the piece-placement field of the FEN: special
// heuristics switched on or off, their strict forms, the quicker-mate depth, safe mode and watched pieces.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct TChessboard;

// The table: placement -> words, applied in ascending byte order.
const std::map<std::string, std::set<std::string>>& PredefinedAdditionalHeuristics();

// What the words change. The board decides which watched squares hold Black pawns (they are listed first).
struct TPredefinedHeuristicsTarget {
    uint32_t m_dwMask = 0;
    uint8_t m_bStrictKeepKingOnTheEdge = 0;
    uint8_t m_bStrictAssertBlackKingSurrounded = 0;
    int16_t m_shLFQMDepth = -1;
    uint8_t m_bSafeMode = 0;
    std::vector<uint8_t> m_vWatchedSquares; // in the order the words add them (each square once)
};

// Applies the words to the target; an invalid square list throws std::string ("Invalid square description at
// index " ..., "Invalid square"); what earlier words changed stays.
void ApplyPredefinedWords(const std::set<std::string>& words, const uint8_t* board, TPredefinedHeuristicsTarget& target);

// Looks the position's placement up and applies its words to the position (mask, heuristic-parameters word
// recomputed by the caller), its search context and its problem. Errors are shown, never thrown: "Error occurred
// in ApplyPredefinedAdditionalHeuristics() : " and the text.
// Not yet complete: the search context has no field for the strict form of SH_ASSERTBLACKKINGSURROUNDED yet;
// it is handed back through strictAssertBKS when given.
void ApplyPredefinedAdditionalHeuristics(TChessboard& position, uint8_t* strictAssertBKS = nullptr);
