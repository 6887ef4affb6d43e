// Long algebraic notation of moves: the writer, the readers of moves, squares and piece letters, and the mate
// tree that a mate search can build and append to a log file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"

// Buffer size of a move text: at most 6 characters and the terminating zero.
constexpr int MOVE_TEXT_SIZE = 7;

// A move with its long notation; the entry type of the board's move history.
struct TMoveWithText {
    TMove m_move;
    std::string m_text;
};

// Writes the long notation of the move into text (MOVE_TEXT_SIZE bytes): piece letter (none for a pawn or a
// promotion), from square, '-' or ':' for a capture, to square, promotion letter; "0-0" / "0-0-0" for a king move
// over two or more files; "-" for a null move; an empty text when a square is beyond 63. Only the kind bits of
// movingPiece count. Returns text.
char* MoveToText(const TMove& move, char* text, uint8_t movingPiece, bool capture);

// The long notation of a move from the position before it: the moving piece from the board, the capture mark
// for a piece on the target square or an en-passant capture; an empty text for a square beyond 63.
std::string MoveTextFrom(const TChessboard& position, const TMove& move);

// Letter of a piece kind in move texts; 'E' for a kind without a letter. A pawn kind has none (' ').
char KindLetter(uint8_t kind);

// Reads a move in long notation ("Ng1-f3", "g1xf3", "e7-e8q", "0-0", ...) into move: from, to and promotion kind;
// the score byte is set to 0. whiteToMove decides the castling squares. Squares must be a1..h8 and a promotion
// letter must name a queen, rook, bishop or knight. Throws ChessException "Empty string", "Improper string length"
// or "Improper full description of move"; a trailing character that is a letter but no piece letter throws the
// std::string of PieceLetterToKind. The move may be partly filled when it throws.
void String2Move(TMove& move, const std::string& text, bool whiteToMove);

// Reads the first two characters as a square (file letter a-h in either case, rank digit 1-8); characters after
// them are ignored. Anything else throws std::string "Error in String2Square() " followed by the text.
uint8_t String2Square(const std::string& text);

// Piece kind of a letter in either case, English or Polish: K king, P pawn, B/G bishop, R/W rook, Q/H queen,
// N/S knight. Any other character throws std::string "Unknown figure letter: " followed by the character.
uint8_t PieceLetterToKind(char letter);

// One node of a mate tree. A root carries no move (from and to both 0); a child whose from and to are both 9 marks
// a line that a register settled. Each node owns its children.
class TMateTreeNode {
public:
    TMateTreeNode() : m_move(MakeMove(0, 0)) {}
    explicit TMateTreeNode(const TMove& move) : m_move(move) {}
    TMateTreeNode(const TMateTreeNode&) = delete;
    TMateTreeNode& operator=(const TMateTreeNode&) = delete;

    bool IsRoot() const { return m_move.from == 0 && m_move.to == 0; }
    bool IsRegisterMarker() const { return m_move.from == 9 && m_move.to == 9; }

    // Appends a child for the move and returns it.
    TMateTreeNode* AddChild(const TMove& move);
    // Appends a marker child: the line below was settled by a register.
    void AddRegisterMarker();
    void DeleteChildren();

    // Appends a line of 58 '-' and the tree to the file (opened "at"); nothing when the node has no child or the
    // file cannot be opened.
    void AppendToFile(const char* path) const;
    // Writes the tree: each non-root node on its own line after depth tab characters, children one tab deeper.
    void Print(FILE* file, uint16_t depth) const;

    TMove m_move;
    std::vector<std::unique_ptr<TMateTreeNode>> m_children;
};
