#include "core/rules/move_text.h"

#include <cstring>

#include "platform/string_utils.h"

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// File 0..7 of a file letter in either case, or -1.
int FileOfLetter(char c)
{
    if (c >= 'a' && c <= 'h')
        return c - 'a';
    if (c >= 'A' && c <= 'H')
        return c - 'A';
    return -1;
}

// Rank 0..7 of a rank digit, or -1.
int RankOfDigit(char c) { return (c >= '1' && c <= '8') ? c - '1' : -1; }

} // namespace

char KindLetter(uint8_t kind)
{
    switch (kind & KIND_MASK) {
    case KIND_KING: return 'K';
    case KIND_PAWN: return ' ';
    case KIND_BISHOP: return 'B';
    case KIND_ROOK: return 'R';
    case KIND_QUEEN: return 'Q';
    case KIND_KNIGHT: return 'N';
    default: return 'E';
    }
}

std::string MoveTextFrom(const TChessboard& position, const TMove& move)
{
    if (move.from >= 64 || move.to >= 64)
        return std::string();
    const uint8_t moving = position.m_board[move.from];
    const bool enPassant = (moving & KIND_MASK) == KIND_PAWN && FileOf(move.from) != FileOf(move.to) &&
                           position.m_board[move.to] == EMPTY;
    char text[MOVE_TEXT_SIZE];
    MoveToText(move, text, moving, position.m_board[move.to] != EMPTY || enPassant);
    return text;
}

char* MoveToText(const TMove& move, char* text, uint8_t movingPiece, bool capture)
{
    text[0] = 0;
    if (move.from == move.to) {
        std::strcpy(text, "-");
        return text;
    }
    if (move.from > 63 || move.to > 63)
        return text;

    char* p = text;
    const uint8_t movingKind = movingPiece & KIND_MASK;
    const uint8_t promotion = move.PromotionKind();
    if (promotion == 0 && movingKind != KIND_PAWN) {
        if (movingKind == KIND_KING) {
            const int fileDistance = FileOf(move.from) - FileOf(move.to);
            if (fileDistance >= 2 || fileDistance <= -2) {
                std::strcpy(text, FileOf(move.to) == 6 ? "0-0" : "0-0-0");
                return text;
            }
        }
        *p++ = KindLetter(movingKind);
    }
    *p++ = static_cast<char>('a' + FileOf(move.from));
    *p++ = static_cast<char>('1' + RankOf(move.from));
    *p++ = capture ? ':' : '-';
    *p++ = static_cast<char>('a' + FileOf(move.to));
    *p++ = static_cast<char>('1' + RankOf(move.to));
    if (promotion != 0)
        *p++ = KindLetter(promotion);
    *p = 0;
    return text;
}

uint8_t PieceLetterToKind(char letter)
{
    switch (letter) {
    case 'K': case 'k': return KIND_KING;
    case 'P': case 'p': return KIND_PAWN;
    case 'B': case 'b': case 'G': case 'g': return KIND_BISHOP;
    case 'R': case 'r': case 'W': case 'w': return KIND_ROOK;
    case 'Q': case 'q': case 'H': case 'h': return KIND_QUEEN;
    case 'N': case 'n': case 'S': case 's': return KIND_KNIGHT;
    default: throw std::string("Unknown figure letter: ") + letter;
    }
}

uint8_t String2Square(const std::string& text)
{
    const int file = text.size() >= 2 ? FileOfLetter(text[0]) : -1;
    const int rank = text.size() >= 2 ? RankOfDigit(text[1]) : -1;
    if (file < 0 || rank < 0)
        throw std::string("Error in String2Square() ") + text;
    return Square(file, rank);
}

void String2Move(TMove& move, const std::string& input, bool whiteToMove)
{
    if (input.empty())
        throw ChessException("Empty string");
    const std::string text = (input.front() == ' ' || input.back() == ' ') ? TrimSpaces(input) : input;

    if (text == "0-0" || text == "0-0-0") {
        const int rank = whiteToMove ? 0 : 7;
        move.from = Square(4, rank);
        move.to = Square(text.size() == 3 ? 6 : 2, rank);
        move.kind = 0;
        move.extra = 0;
        return;
    }

    size_t length = text.size();
    move.kind = 0;
    if (length > 0 && IsAsciiLetter(text[length - 1])) {
        const uint8_t promotion = PieceLetterToKind(text[length - 1]);
        // A pawn never becomes a king or stays a pawn.
        if (promotion == KIND_KING || promotion == KIND_PAWN)
            throw ChessException("Improper full description of move");
        move.kind = promotion;
        --length;
    }
    if (length != 5 && length != 6)
        throw ChessException("Improper string length");
    const size_t start = length - 5; // a leading piece letter is skipped unread
    const int fromFile = FileOfLetter(text[start]);
    const int fromRank = RankOfDigit(text[start + 1]);
    const int toFile = FileOfLetter(text[start + 3]);
    const int toRank = RankOfDigit(text[start + 4]);
    // The separator is not examined ('-', ':' and 'x' all pass); squares outside a1..h8 are refused here so that
    // no caller can index the board with them.
    if (fromFile < 0 || fromRank < 0 || toFile < 0 || toRank < 0)
        throw ChessException("Improper full description of move");
    move.from = Square(fromFile, fromRank);
    move.to = Square(toFile, toRank);
    move.extra = 0;
}

// ---- Last move of a position ----------------------------------------------------------------------------------

TMoveWithText TChessboard::LastMoveToText() const
{
    TMoveWithText result{m_lastMove, std::string()};
    char text[MOVE_TEXT_SIZE];
    WriteLastMoveText(text);
    result.m_text = text;
    return result;
}

void TChessboard::WriteLastMoveText(char* text) const
{
    const TMove& move = m_lastMove;
    if (move.from > 63 || move.to > 63 || move.from == move.to) {
        MoveToText(move, text, 0, false); // "-" or empty; the board is not read
        return;
    }
    if (m_pParent == nullptr) {
        MoveToText(move, text, m_board[move.to], false);
        return;
    }
    const uint8_t* before = m_pParent->m_board;
    const uint8_t movingPiece = before[move.from];
    const bool enPassant = (m_board[move.to] & KIND_MASK) == KIND_PAWN && FileOf(move.from) != FileOf(move.to) &&
                           before[move.to] == EMPTY;
    const bool capture = before[move.to] != EMPTY || enPassant;
    MoveToText(move, text, movingPiece, capture);
}

// ---- Mate tree ---------------------------------------------------------------------------------------------

TMateTreeNode* TMateTreeNode::AddChild(const TMove& move)
{
    m_children.push_back(std::make_unique<TMateTreeNode>(move));
    return m_children.back().get();
}

void TMateTreeNode::AddRegisterMarker() { AddChild(MakeMove(9, 9)); }

void TMateTreeNode::DeleteChildren() { m_children.clear(); }

void TMateTreeNode::AppendToFile(const char* path) const
{
    if (m_children.empty())
        return;
    FILE* file = std::fopen(path, "a");
    if (file == nullptr)
        return;
    std::fputs("----------------------------------------------------------\n", file);
    Print(file, 0);
    std::fclose(file);
}

void TMateTreeNode::Print(FILE* file, uint16_t depth) const
{
    if (IsRoot()) {
        for (const auto& child : m_children)
            child->Print(file, depth);
        return;
    }
    for (int i = 0; i < depth; ++i)
        std::fputc('\t', file);
    if (IsRegisterMarker()) {
        std::fputs("From temporary register\n", file);
        return;
    }
    std::fprintf(file, "%c%d-%c%d\n", 'a' + FileOf(m_move.from), RankOf(m_move.from) + 1, 'a' + FileOf(m_move.to),
                 RankOf(m_move.to) + 1);
    for (const auto& child : m_children)
        child->Print(file, static_cast<uint16_t>(depth + 1));
}
