#include "core/rules/fen.h"

#include <cstdio>
#include <string>

#include "core/rules/move_text.h"
#include "core/rules/search_context.h"
#include "platform/string_utils.h"

namespace {

// FEN letter of a square byte: K Q R B N for the kinds, P only for the exact pawn codes (a pawn kind with other
// colour bits is a blank), 'E' for a byte of no known kind; lower case when the Black bit is set.
char FenLetter(uint8_t code)
{
    char letter;
    switch (code & KIND_MASK) {
    case KIND_KING: letter = 'K'; break;
    case KIND_PAWN: letter = (code == WP || code == BP) ? 'P' : ' '; break;
    case KIND_BISHOP: letter = 'B'; break;
    case KIND_ROOK: letter = 'R'; break;
    case KIND_QUEEN: letter = 'Q'; break;
    case KIND_KNIGHT: letter = 'N'; break;
    default: letter = 'E'; break;
    }
    if ((code & BLACK) && letter != ' ')
        letter = static_cast<char>(letter - 'A' + 'a');
    return letter;
}

// The root position that castling is compared with: the search context's, else the top of the parent chain.
const TChessboard& CastlingRoot(const TChessboard& position) { return SearchRootOf(position); }

// Whether a move of the history (the last moves of the position and of each ancestor that has a parent itself)
// landed on the square.
bool HistoryLandedOn(const TChessboard& position, uint8_t square)
{
    for (const TChessboard* p = &position; p->m_pParent != nullptr; p = p->m_pParent)
        if (p->m_lastMove.to == square)
            return true;
    return false;
}

// Castling availability of one side: kingSquare e1/e8, corners a1/h1 or a8/h8.
template <bool White>
uint8_t SideCastlingAvailability(const TChessboard& position, const TChessboard& root)
{
    constexpr uint8_t king = White ? WK : BK;
    constexpr uint8_t rook = White ? WR : BR;
    constexpr int rank = White ? 0 : 7;
    constexpr uint8_t kingSquare = Square(4, rank);
    constexpr uint8_t queenCorner = Square(0, rank);
    constexpr uint8_t kingCorner = Square(7, rank);
    constexpr uint8_t kingsideBit = White ? CASTLE_WHITE_KINGSIDE : CASTLE_BLACK_KINGSIDE;
    constexpr uint8_t queensideBit = White ? CASTLE_WHITE_QUEENSIDE : CASTLE_BLACK_QUEENSIDE;

    const uint8_t* board = position.m_board;
    if (board[kingSquare] != king || (board[queenCorner] != rook && board[kingCorner] != rook))
        return 0;
    if (root.m_board[kingSquare] != king || HistoryLandedOn(position, kingSquare))
        return 0;
    uint8_t result = 0;
    if (board[kingCorner] == rook && root.m_board[kingCorner] == rook && !HistoryLandedOn(position, kingCorner))
        result |= kingsideBit;
    if (board[queenCorner] == rook && root.m_board[queenCorner] == rook && !HistoryLandedOn(position, queenCorner))
        result |= queensideBit;
    return result;
}

// The square passed over by the two-square pawn advance that produced the position, or 255.
uint8_t EnPassantSquare(const TChessboard& position)
{
    if (position.m_pParent == nullptr)
        return 255;
    const TMove& move = position.m_lastMove;
    if (move.from > 63 || move.to > 63)
        return 255;
    if (position.IsWhiteToMove()) {
        if (RankOf(move.from) == 6 && move.from - move.to == 16 && position.m_board[move.to] == BP)
            return static_cast<uint8_t>(move.to + 8);
    } else {
        if (RankOf(move.from) == 1 && move.to - move.from == 16 && position.m_board[move.to] == WP)
            return static_cast<uint8_t>(move.to - 8);
    }
    return 255;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Reads the placement into board (64 bytes, all empty on entry); false for any fault.
bool ReadPlacement(const std::string& placement, uint8_t* board)
{
    int rank = 0;   // 0 is rank 8
    int column = 0;
    for (char c : placement) {
        if (c == '/') {
            if (column != 8)
                return false;
            ++rank;
            column = 0;
            continue;
        }
        if (rank >= 8 || column >= 8)
            return false;
        if (c >= '0' && c <= '9') {
            if (c == '0' || c == '9')
                return false;
            column += c - '0';
        } else if (IsAsciiLetter(c)) {
            uint8_t kind;
            try {
                kind = PieceLetterToKind(c);
            } catch (const std::string&) {
                return false;
            }
            const uint8_t colour = c >= 'a' ? BLACK : WHITE;
            board[column + 8 * (7 - rank)] = colour | kind;
            ++column;
        } else {
            return false;
        }
    }
    return column == 8 && rank == 7;
}

} // namespace

char* WriteFENPlacement(const uint8_t* board, char* buffer)
{
    char* p = buffer;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const uint8_t code = board[Square(file, rank)];
            if (code == EMPTY) {
                ++empty;
                continue;
            }
            if (empty != 0) {
                *p++ = static_cast<char>('0' + empty);
                empty = 0;
            }
            *p++ = FenLetter(code);
        }
        if (empty != 0)
            *p++ = static_cast<char>('0' + empty);
        if (rank != 0)
            *p++ = '/';
    }
    *p = 0;
    return p;
}

uint8_t GetCastlingAvailability(const TChessboard& position)
{
    const TChessboard& root = CastlingRoot(position);
    return SideCastlingAvailability<true>(position, root) | SideCastlingAvailability<false>(position, root);
}

char* TChessboard::ToFEN(char* buffer, bool bBoardOnly, uint16_t wMoveNumber) const
{
    char* p = WriteFENPlacement(m_board, buffer);
    if (bBoardOnly)
        return buffer;

    *p++ = ' ';
    *p++ = IsWhiteToMove() ? 'w' : 'b';
    *p++ = ' ';
    const uint8_t castling = GetCastlingAvailability(*this);
    if (castling == 0)
        *p++ = '-';
    if (castling & CASTLE_WHITE_KINGSIDE)
        *p++ = 'K';
    if (castling & CASTLE_WHITE_QUEENSIDE)
        *p++ = 'Q';
    if (castling & CASTLE_BLACK_KINGSIDE)
        *p++ = 'k';
    if (castling & CASTLE_BLACK_QUEENSIDE)
        *p++ = 'q';
    *p++ = ' ';
    const uint8_t enPassant = EnPassantSquare(*this);
    if (enPassant == 255) {
        *p++ = '-';
    } else {
        *p++ = static_cast<char>('a' + FileOf(enPassant));
        *p++ = static_cast<char>('1' + RankOf(enPassant));
    }
    const int moveNumber = wMoveNumber != 0 ? wMoveNumber : (int(m_wPliesAtRoot) - int(m_wPliesLeft)) / 2 + 1;
    std::snprintf(p, static_cast<size_t>(FEN_BUFFER_SIZE - (p - buffer)), " 0 %d", moveNumber);
    return buffer;
}

std::string TChessboard::GetFEN(bool bBoardOnly) const
{
    char buffer[FEN_BUFFER_SIZE];
    return ToFEN(buffer, bBoardOnly, 0);
}

bool ParseFEN(TChessboard& position, const char* text, bool& bCastlingRestricted, bool& bEnPassantGiven,
              std::string* error)
{
    auto fail = [error](const char* message) {
        if (error != nullptr)
            *error = message;
        return false;
    };
    bCastlingRestricted = false;
    if (text == nullptr)
        return fail("Empty string");
    const std::string original(text);
    const std::string trimmed = TrimSpaces(original);

    uint8_t fenCastling = CASTLE_WHITE_KINGSIDE | CASTLE_WHITE_QUEENSIDE | CASTLE_BLACK_KINGSIDE |
                          CASTLE_BLACK_QUEENSIDE;
    bool enPassantPresent = false;
    std::string placement;
    const size_t firstBlank = original.find(' ');
    if (firstBlank == std::string::npos) {
        placement = trimmed;
    } else if (firstBlank > 0) {
        placement = original.substr(0, firstBlank);
        const std::string rest = original.substr(firstBlank);
        fenCastling = 0;
        if (rest.find('K') != std::string::npos)
            fenCastling |= CASTLE_WHITE_KINGSIDE;
        if (rest.find('Q') != std::string::npos)
            fenCastling |= CASTLE_WHITE_QUEENSIDE;
        if (rest.find('k') != std::string::npos)
            fenCastling |= CASTLE_BLACK_KINGSIDE;
        if (rest.find('q') != std::string::npos)
            fenCastling |= CASTLE_BLACK_QUEENSIDE;
        // Fields: side to move, castling, en passant. Trailing blanks end the text without naming a field.
        const size_t sideStart = trimmed.find_first_not_of(' ', firstBlank);
        const size_t sideEnd = sideStart == std::string::npos ? sideStart : trimmed.find(' ', sideStart);
        const size_t castlingStart = sideEnd == std::string::npos ? sideEnd : trimmed.find_first_not_of(' ', sideEnd);
        const size_t castlingEnd =
            castlingStart == std::string::npos ? castlingStart : trimmed.find(' ', castlingStart);
        if (castlingEnd != std::string::npos) {
            const size_t enPassantStart = trimmed.find_first_not_of(' ', castlingEnd);
            enPassantPresent = enPassantStart != std::string::npos && trimmed[enPassantStart] != '-';
        }
    }
    if (placement.empty() || placement.find('{') != std::string::npos || placement.find('/') == std::string::npos)
        return fail("Improper FEN: no piece placement of ranks separated by '/'.");

    uint8_t board[64] = {};
    if (!ReadPlacement(placement, board))
        return fail("Improper FEN: the piece placement needs eight ranks of eight squares and piece letters.");
    for (int square = 0; square < 64; ++square)
        position.m_board[square] = board[square];
    try {
        if (!position.ValidatePosition(true))
            return fail("Improper position.");
    } catch (const ChessException& exception) {
        return fail(exception.what());
    } catch (const std::string& message) {
        return fail(message.c_str());
    }

    if ((GetCastlingAvailability(position) & ~fenCastling) != 0)
        bCastlingRestricted = true;
    if (enPassantPresent)
        bEnPassantGiven = true;
    return true;
}
