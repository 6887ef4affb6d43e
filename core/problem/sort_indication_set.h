// The sort-indication set of a problem: hints on the order in which White's moves are tried, grouped by White's
// move number. The problem holds the set read from its file and the set the search uses; the readers, writers
// and the matching test are in problems/sort_indications.h.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct TVariant; // core/problem/chess_problem.h

constexpr uint8_t SI_ANY_SQUARE = 255;     // from square not given
constexpr uint8_t SI_CAPTURE = 1;          // ':' the move captures
constexpr uint8_t SI_NO_CAPTURE = 0;       // '>' the move does not capture
constexpr uint8_t SI_CAPTURE_EITHER = 255; // '-' or no mark

// One indication: a White move, possibly only at a given move number or in a given position.
struct TSortIndicationItem {
    uint8_t m_byPiece = 0;                  // 0 any piece, else kind + 0x40
    uint8_t m_byFrom = SI_ANY_SQUARE;
    uint8_t m_byTo = SI_ANY_SQUARE;
    uint8_t m_byCaptureMark = SI_CAPTURE_EITHER;
    uint8_t m_byChecks = 0;                 // 0, 1 check, 2 double check
    uint8_t m_byPromotionKind = 0;          // 0 any
    uint16_t m_wMoveNumber = 0;             // 0 at any move
    uint8_t m_bTilde = 0;
    uint8_t m_bStar = 0;                    // the moved piece must not be capturable
    uint8_t m_bChained = 1;                 // the earlier move numbers must fit as well (0 for variant items)
    // The variant of the set the item was derived from (shared with the set's map of variants; null for items
    // read from text). Shared, so that copies of a set keep valid links.
    std::shared_ptr<const TVariant> m_pVariant;
    std::string m_sPosition;                // board-only FEN placement the item is bound to; empty for any
};

struct TSortIndicationSet {
    std::map<uint16_t, std::vector<TSortIndicationItem>> m_mapItems; // by move number, 0 = no number
    std::map<std::wstring, std::shared_ptr<const TVariant>> m_mapVariants; // variants added to the set
    uint8_t m_bHasUnnumberedItems = 0;      // some item has move number 0
    uint8_t m_byPositionLetterCount = 0;    // most letters in the position text of any item

    bool HasItems() const
    {
        for (const auto& entry : m_mapItems)
            if (!entry.second.empty())
                return true;
        return false;
    }
    void Clear()
    {
        m_mapItems.clear();
        m_mapVariants.clear();
        m_bHasUnnumberedItems = 0;
        m_byPositionLetterCount = 0;
    }
};
