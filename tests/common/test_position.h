// Test positions, set up the way the engine sets up a root position: a fresh record without search context, the
// squares from a FEN through the engine's FEN reader (or from a piece list), the bookkeeping recomputed, then the
// plies left (odd: White to move) and the plies at the root. TTestRoot adds a search context of its own.
#pragma once

#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/rules/chessboard.h"
#include "core/rules/fen.h"
#include "core/rules/search_context.h"

// "e4" -> 28. Throws on a malformed name.
inline uint8_t Sq(const char* name)
{
    if (name == nullptr || name[0] < 'a' || name[0] > 'h' || name[1] < '1' || name[1] > '8' || name[2] != '\0')
        throw std::invalid_argument(std::string("bad square name: ") + (name ? name : "null"));
    return Square(name[0] - 'a', name[1] - '1');
}

// Plies left and plies at the root of a test position. m_nLeft -1 takes the side from the FEN's second field:
// White (or no field) 41, Black 40 below a White root of 41, deep enough for any walk of the tests.
// m_nAtRoot -1 is the plies left (the position is the root), except for that side-field default.
struct TPlies {
    int m_nLeft = -1;
    int m_nAtRoot = -1;
};

constexpr TPlies WHITE_TO_MOVE{41, 41};
constexpr TPlies BLACK_TO_MOVE{40, 41};
// 'w' or 'b'.
constexpr TPlies SideToMove(char side) { return side == 'b' ? BLACK_TO_MOVE : WHITE_TO_MOVE; }

namespace test_position_detail {

inline TPlies ResolvePlies(const std::string& fen, TPlies plies)
{
    if (plies.m_nLeft >= 0)
        return {plies.m_nLeft, plies.m_nAtRoot >= 0 ? plies.m_nAtRoot : plies.m_nLeft};
    std::istringstream fields(fen);
    std::string placement, side;
    fields >> placement >> side;
    if (!side.empty() && side != "w" && side != "b")
        throw std::invalid_argument("bad side to move in " + fen);
    TPlies resolved = side == "b" ? BLACK_TO_MOVE : WHITE_TO_MOVE;
    if (plies.m_nAtRoot >= 0)
        resolved.m_nAtRoot = plies.m_nAtRoot;
    return resolved;
}

inline void SetPlies(TChessboard& position, TPlies plies)
{
    position.m_wPliesLeft = static_cast<uint16_t>(plies.m_nLeft);
    position.m_wPliesAtRoot = static_cast<uint16_t>(plies.m_nAtRoot);
}

} // namespace test_position_detail

// Reads the FEN's squares into an existing root and recomputes its bookkeeping, as the collection reader does
// with a problem's own root: its search context, links and plies stay the caller's. Castling and en passant
// follow the position, as in the engine. Throws std::invalid_argument with the reader's message when the reader
// refuses the FEN.
inline void LoadFen(TChessboard& root, const std::string& fen)
{
    bool castlingRestricted = false, enPassantGiven = false;
    std::string error;
    if (!ParseFEN(root, fen.c_str(), castlingRestricted, enPassantGiven, &error))
        throw std::invalid_argument(fen + ": " + error);
}

// A root position without search context from a full FEN or a placement alone, into a fresh record. False,
// with the reader's message in *error, when the reader refuses the FEN (the record then holds a part of it).
inline bool TryPositionFromFen(const std::string& fen, TChessboard& position, TPlies plies = {},
                               std::string* error = nullptr)
{
    position = TChessboard(false);
    const TPlies resolved = test_position_detail::ResolvePlies(fen, plies);
    test_position_detail::SetPlies(position, resolved);
    try {
        LoadFen(position, fen);
    } catch (const std::invalid_argument& refused) {
        if (error != nullptr)
            *error = refused.what();
        return false;
    }
    return true;
}

// As TryPositionFromFen; throws std::invalid_argument with the reader's message when it refuses the FEN.
inline TChessboard PositionFromFen(const std::string& fen, TPlies plies = {})
{
    TChessboard position;
    std::string error;
    if (!TryPositionFromFen(fen, position, plies, &error))
        throw std::invalid_argument(error);
    return position;
}

// A piece of a piece list: its square by name ("e4") or index (28), and its code (WK, BP, ... or any byte).
struct TPieceOn {
    TPieceOn(const char* name, uint8_t code) : m_bySquare(Sq(name)), m_byCode(code) {}
    TPieceOn(int square, uint8_t code) : m_bySquare(static_cast<uint8_t>(square)), m_byCode(code)
    {
        if (square < 0 || square > 63)
            throw std::invalid_argument("bad square index: " + std::to_string(square));
    }
    uint8_t m_bySquare;
    uint8_t m_byCode;
};
using TPieceList = std::vector<TPieceOn>;

// A root position without search context from a piece list, with the plies left and at the root equal. The
// bookkeeping is recomputed with RecountPosition, whose result is not checked here, so that unplayable
// positions and bare boards can be built too (call it again to test it).
inline TChessboard MakePosition(const TPieceList& pieces, int pliesLeft = 1)
{
    TChessboard position(false);
    for (const TPieceOn& piece : pieces)
        position.PutPiece(piece.m_bySquare, piece.m_byCode);
    position.RecountPosition(false);
    test_position_detail::SetPlies(position, {pliesLeft, pliesLeft});
    return position;
}

// A board from a FEN placement, built piece by piece: crowded boards that no game reaches, which the FEN reader
// refuses, can be built too. White moves with 41 plies left, Black with 40.
inline TChessboard MakePositionFromPlacement(const std::string& placement, char side)
{
    TPieceList pieces;
    int file = 0, rank = 7;
    for (char ch : placement) {
        if (ch == '/') {
            file = 0, --rank;
        } else if (ch >= '1' && ch <= '8') {
            file += ch - '0';
        } else {
            const char lower = static_cast<char>(ch | 0x20);
            const uint8_t kind = lower == 'k' ? KIND_KING : lower == 'q' ? KIND_QUEEN : lower == 'r' ? KIND_ROOK
                               : lower == 'b' ? KIND_BISHOP : lower == 'n' ? KIND_KNIGHT : KIND_PAWN;
            pieces.emplace_back(Square(file, rank), static_cast<uint8_t>(kind | (ch == lower ? BLACK : WHITE)));
            ++file;
        }
    }
    return MakePosition(pieces, side == 'w' ? 41 : 40);
}

// As MakePosition, for a position that must be playable: throws std::invalid_argument when RecountPosition
// refuses it.
inline TChessboard MakePlayablePosition(const TPieceList& pieces, int pliesLeft = 1)
{
    TChessboard position = MakePosition(pieces, pliesLeft);
    if (!position.RecountPosition(false))
        throw std::invalid_argument("unplayable test position");
    return position;
}

// A root position with a search context of its own, freed with it: the moves of a test are made in the
// context's stack slots.
class TTestRoot {
public:
    explicit TTestRoot(const std::string& fen, TPlies plies = {}) : TTestRoot(PositionFromFen(fen, plies)) {}
    explicit TTestRoot(const TChessboard& position) : m_position(position)
    {
        m_position.m_pSearchContext = TSearchContext::Create(&m_position);
    }
    ~TTestRoot() { FreeSearchContext(&m_position); }
    TTestRoot(const TTestRoot&) = delete;
    TTestRoot& operator=(const TTestRoot&) = delete;

    TChessboard& operator*() { return m_position; }
    TChessboard* operator->() { return &m_position; }

    TChessboard m_position;
};
