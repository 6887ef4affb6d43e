// Sort indications: the text forms of items and sets (the "//@SortIndications: " line of a problem entry), the
// building of a set from items and variants, and the test by which the search decides whether the line that led
// to a position fits the indications of the earlier moves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/problem/chess_problem.h"
#include "core/rules/chessboard.h"
#include "core/problem/sort_indication_set.h"

// Reads one item ("1.Qd1:d5+", "~Qd8*", "e1>g1", "0-0", "2.e8Q") into the item's move fields; the position text
// and the variant link are left alone. Throws std::string "Invalid description of SortIndication" (empty text),
// "Invalid description of SortIndication: " + text (a bad square or castling text), "Move description too long
// (note that moves should be separated with a comma or semicolon)" (characters after the move); the Polish user
// interface has its own twins of the first two. A bad piece letter lets PieceLetterToKind's exception through.
void ParseSortIndicationItem(TSortIndicationItem& item, const std::string& text);
// The item as text, in the grammar the reader takes (the star flag is not written).
std::string SortIndicationItemToText(const TSortIndicationItem& item);

// Replaces the set's items by those of the text (split at commas when it holds one, else at semicolons). On a
// failure of an item the set is put back as it was and the failure is thrown again.
void ParseSortIndications(TSortIndicationSet& set, const std::string& text);
// Every item, by ascending move number and in list order, joined by "; ".
std::string SortIndicationsToText(const TSortIndicationSet& set);

// Appends the item to the list of its move number and keeps the set's two summary bytes.
void AddSortIndication(TSortIndicationSet& set, const TSortIndicationItem& item);
// Stores the variant in the set (an entry of the same name already there is used) and adds one item per White
// move of it, numbered, not chained and linked to the stored variant. Item failures are thrown; the items added
// before stay.
void AddVariantToSortIndications(TSortIndicationSet& set, const TVariant& variant);
// Puts "k. " before the texts of White's moves (entries 0, 2, 4, ...) that do not begin with a move number.
void NumberVariantMoves(std::vector<TVariantMove>& entries);
// The items of that move number, or null.
const std::vector<TSortIndicationItem>* FindSortIndications(const TSortIndicationSet& set, uint16_t moveNumber);

// The first count entries of the variant are the last count moves of the line that leads to the position.
bool IsLineOfVariant(const TVariant& variant, const TChessboard& position, uint16_t count);
// The position P after White's move number n: the line that led to it fits the indications of the set's move
// numbers below n (each such move fits an item of its number or of number 0).
bool MatchSortIndications(const TSortIndicationSet& set, uint16_t moveNumber, const TChessboard& position);
// The first item of the move number, then of number 0, that White's move from `node` to `child` fits (a chained
// item only when the line to the child fits the earlier move numbers); null when none fits.
const TSortIndicationItem* FindFittingSortIndication(const TSortIndicationSet& set, uint16_t moveNumber,
                                                     const TChessboard& child, const TChessboard& node);
// Every square of the FEN placement matches the board (rank 8 first); the empty squares of a digit may also
// hold a Black pawn. A placement that is no well-formed placement gives false.
bool MatchesBoardPattern(const uint8_t* board, const std::string& pattern);
