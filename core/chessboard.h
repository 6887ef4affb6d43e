// The position record: a plain 144-byte record copied whole when a move is made.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <type_traits>

#include "core/move.h"

class TChessProblem;
struct TSearchContext;

// The position core's exception: carries its message text.
class ChessException : public std::exception {
public:
    explicit ChessException(std::string message) : m_message(std::move(message)) {}
    const char* what() const noexcept override { return m_message.c_str(); }
    const std::string& Message() const { return m_message; }

private:
    std::string m_message;
};

// Indexes into m_byPieceCount.
enum : uint8_t {
    PC_WHITE_QUEENS = 0,
    PC_BLACK_QUEENS = 1,
    PC_WHITE_ROOKS = 2,
    PC_BLACK_ROOKS = 3,
    PC_WHITE_BISHOPS = 4,
    PC_BLACK_BISHOPS = 5,
    PC_WHITE_KNIGHTS = 6,
    PC_BLACK_KNIGHTS = 7,
    PC_WHITE_PAWNS = 8,
    PC_BLACK_PAWNS = 9,
};

// Index of a piece code's counter in m_byPieceCount, or -1 for kings and unknown codes.
constexpr int PieceCountIndex(uint8_t code)
{
    int side = (code & BLACK) ? 1 : 0;
    if ((code & (WHITE | BLACK)) == 0 || (code & (WHITE | BLACK)) == (WHITE | BLACK))
        return -1;
    switch (code & ~(WHITE | BLACK)) {
    case KIND_QUEEN: return PC_WHITE_QUEENS + side;
    case KIND_ROOK: return PC_WHITE_ROOKS + side;
    case KIND_BISHOP: return PC_WHITE_BISHOPS + side;
    case KIND_KNIGHT: return PC_WHITE_KNIGHTS + side;
    case KIND_PAWN: return PC_WHITE_PAWNS + side;
    default: return -1;
    }
}

// Bits of m_wStateFlags.
constexpr uint16_t SF_BLACK_PROMOTIONS = 0x0003;
constexpr uint16_t SF_ROOT = 0x0004;
constexpr uint16_t SF_BLACK_KING_EDGE = 0x0018;
constexpr uint16_t SF_WHITE_QUEEN_LOST = 0x0020;
constexpr uint16_t SF_WHITE_ROOK_LOST = 0x0040;
constexpr uint16_t SF_WHITE_QUEEN_PROMOTED = 0x0080;
constexpr uint16_t SF_KING_LEFT_EDGE = 0x0100;
constexpr uint16_t SF_NODE_FILTER = 0x0200;
constexpr uint16_t SF_MINOR_ENDING = 0x0400;
constexpr uint16_t SF_WRONG_BISHOP = 0x0800;
constexpr uint16_t SF_SINGLE_QUEEN_MINOR_LIFTED = 0x1000;
constexpr uint16_t SF_KING_MARCH = 0x4000;
constexpr uint16_t SF_CANDIDATE_BUILDER = 0x8000;

constexpr uint8_t NO_CHECK = 0xFF;      // checker field: not in check (reads -1 as signed)
constexpr uint8_t DOUBLE_CHECK = 64;    // checker field: two or more checkers

// Distance of a file or rank from the nearest edge.
inline constexpr uint8_t EdgeDistance[8] = {0, 1, 2, 3, 3, 2, 1, 0};

struct TChessboard {
    uint8_t m_board[64];
    TChessProblem* m_pProblem;
    uint8_t m_byMovedBlackPieces[8];
    TChessboard* m_pParent;
    TSearchContext* m_pSearchContext;
    TMove m_lastMove;
    uint16_t m_wPliesLeft;
    uint16_t m_wPliesAtRoot;
    uint32_t m_dwSpecialHeuristics;
    uint32_t m_dwHeurParams;
    int16_t m_shSetupFlags;
    uint16_t m_wStateFlags;
    uint8_t m_byRestrictionMode;
    uint8_t m_bySolveKind;
    int8_t m_byWhiteKingFile;
    int8_t m_byWhiteKingRank;
    int8_t m_byBlackKingFile;
    int8_t m_byBlackKingRank;
    int8_t m_chWhiteKingChecker;
    int8_t m_chBlackKingChecker;
    uint8_t m_byPieceCount[10];
    uint8_t m_byWhiteRookSquares[2];
    uint8_t m_byWhiteBishopSquares[2];
    uint8_t m_byWhiteKnightSquares[2];
    uint8_t m_byWhiteQueenSquare;
    uint8_t m_bPieceSquaresValid;

    // ---- Record and bookkeeping -------------------------------------------------------------------------
    // Copies are plain block copies (copy-make). A copy that leaves the search and needs a context of its own
    // is made with CopyWithClonedContext.
    TChessboard() = default; // uninitialised: stack slots
    explicit TChessboard(bool withContext);
    static TChessboard CopyWithClonedContext(const TChessboard& source);

    bool IsWhiteToMove() const { return (m_wPliesLeft & 1) != 0; }
    uint8_t WhiteKingSquare() const { return Square(m_byWhiteKingFile, m_byWhiteKingRank); }
    uint8_t BlackKingSquare() const { return Square(m_byBlackKingFile, m_byBlackKingRank); }

    void PutPiece(uint8_t square, uint8_t code);
    bool RecountPosition(bool resetFlags);
    bool ValidatePosition(bool resetFlags);
    void RebuildWhitePieceSquares();
    void RemoveMovedPieceEntry(int index, uint8_t* count);
    uint64_t GetPromotionPositionTypeKey();
    uint8_t CollectWhiteCapturersForEvasion(int file, int rank, uint8_t* pairs, uint64_t& count) const;
    uint8_t CollectBlackCapturersForEvasion(int file, int rank, uint8_t* pairs, uint64_t& count) const;

    // ---- Pin tests ---------------------------------------------------------------------------------------

    // ---- Attack tests ------------------------------------------------------------------------------------

    // ---- Attacker lists and finders ----------------------------------------------------------------------

    // ---- Capture and exposure tests of the make-move routines --------------------------------------------

    // ---- Piece move generators ---------------------------------------------------------------------------

    // ---- Check evasions, interposers, Black's mate test --------------------------------------------------

    // ---- Checking-move generators ------------------------------------------------------------------------

    // ---- Making moves ------------------------------------------------------------------------------------

    // ---- Parent-chain walks and promotion counters --------------------------------------------------------

    // ---- Text forms (move text, FEN) ---------------------------------------------------------------------

    // ---- Small geometric helpers of the predicates --------------------------------------------------------
};

static_assert(sizeof(TChessboard) == 144, "the position record is a 144-byte block");
static_assert(std::is_trivially_copyable_v<TChessboard>);

// Lifts a piece off the board with its bookkeeping; puts it back with PutPiece when the guard ends.
class TemporaryPieceRemoval {
public:
    TemporaryPieceRemoval(TChessboard& position, uint8_t square);
    ~TemporaryPieceRemoval();
    TemporaryPieceRemoval(const TemporaryPieceRemoval&) = delete;
    TemporaryPieceRemoval& operator=(const TemporaryPieceRemoval&) = delete;

private:
    TChessboard& m_position;
    uint8_t m_byPiece;
    uint8_t m_bySquare;
};

// Plays a move in place on the board (no castling, no en passant, no checker fields); undone when the guard ends.
class TemporaryMove {
public:
    TemporaryMove(TChessboard& position, uint8_t from, uint8_t to, uint8_t promotionKind);
    ~TemporaryMove();
    TemporaryMove(const TemporaryMove&) = delete;
    TemporaryMove& operator=(const TemporaryMove&) = delete;

private:
    TChessboard& m_position;
    uint8_t m_byMoving;
    uint8_t m_byPlaced;
    uint8_t m_byCaptured;
    uint8_t m_byFrom;
    uint8_t m_byTo;
};
