#include "core/texts/play_move_texts.h"

#include <cstring>
#include <vector>

#include "core/rules/board_lines.h"
#include "core/texts/displayed_board.h"
#include "core/problem/move_history.h"
#include "core/rules/search_context.h"
#include "core/texts/text_utils.h"

using board_lines::AreAligned;
using board_lines::IsPathEmpty;

namespace {

const char* const FindPosFromError = "Error in FindPosFrom()";
const char* const ImproperMove = "Improper move description";
const char* const IllegalMove = "Illegal move";

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsFileLetter(char c) { return c >= 'a' && c <= 'h'; }
bool IsRankDigit(char c) { return c >= '1' && c <= '8'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The square at text[at], text[at + 1] (lower-case file letter, rank digit), or -1.
int SquareAt(const std::string& text, size_t at)
{
    if (at + 1 >= text.size() || !IsFileLetter(text[at]) || !IsRankDigit(text[at + 1]))
        return -1;
    return Square(text[at] - 'a', text[at + 1] - '1');
}

uint8_t PieceAt(const TChessboard& p, int file, int rank)
{
    return IsOnBoard(file, rank) ? p.m_board[Square(file, rank)] : EMPTY;
}

// The last move was a pawn's double step of the given colour landing on `landing`.
bool WasDoubleStepOnto(const TChessboard& p, uint8_t pawnCode, uint8_t landing)
{
    const TMove& last = p.m_lastMove;
    return p.m_pParent != nullptr && last.to == landing && last.from < 64 && p.m_board[landing] == pawnCode &&
           FileOf(last.from) == FileOf(last.to) && (RankOf(last.from) - RankOf(last.to) == 2 ||
                                                    RankOf(last.to) - RankOf(last.from) == 2);
}

constexpr int KnightFile[8] = {1, 2, 2, 1, -1, -2, -2, -1};
constexpr int KnightRank[8] = {2, 1, -1, -2, -2, -1, 1, 2};
constexpr int RayFile[8] = {1, -1, 0, 0, 1, 1, -1, -1}; // four lines, then four diagonals
constexpr int RayRank[8] = {0, 0, 1, -1, 1, -1, 1, -1};

// Pawn candidates of FindPosFrom for the side whose pawns move `forward`.
template <bool White>
void AddPawnCandidates(const TChessboard& p, uint8_t target, TSquareList& candidates)
{
    constexpr int BACK = White ? -1 : 1;                  // towards the pawn's own side
    constexpr uint8_t OWN = White ? WP : BP, ENEMY = White ? BP : WP;
    constexpr int DOUBLE_TARGET_RANK = White ? 3 : 4;     // rank 4 / rank 5
    constexpr int EN_PASSANT_RANK = White ? 5 : 2;        // rank 6 / rank 3
    const int tf = FileOf(target), tr = RankOf(target);
    bool captures = p.m_board[target] != EMPTY;
    if (!captures) {
        const uint8_t behind = PieceAt(p, tf, tr + BACK);
        if (behind == OWN) {
            candidates.AddUnique(Square(tf, tr + BACK));
        } else if (tr == DOUBLE_TARGET_RANK) {
            if (behind != EMPTY)
                throw std::string(FindPosFromError);
            if (PieceAt(p, tf, tr + 2 * BACK) == OWN) {
                candidates.AddUnique(Square(tf, tr + 2 * BACK));
                return;
            }
        } else if (tr == EN_PASSANT_RANK && behind == ENEMY &&
                   WasDoubleStepOnto(p, ENEMY, Square(tf, tr + BACK))) {
            captures = true;
        }
    }
    if (captures) {
        for (int side : {-1, 1})
            if (PieceAt(p, tf + side, tr + BACK) == OWN)
                candidates.AddUnique(Square(tf + side, tr + BACK));
    }
}

} // namespace

uint8_t FindPosFrom(const TChessboard& position, uint8_t code, uint8_t target, char disambiguation)
{
    if (target > 63)
        throw std::string(FindPosFromError);
    if ((code & (WHITE | BLACK)) == 0)
        code |= position.IsWhiteToMove() ? WHITE : BLACK;
    const bool white = (code & WHITE) != 0;
    const uint8_t kind = code & KIND_MASK;
    const int tf = FileOf(target), tr = RankOf(target);
    TSquareList candidates;
    candidates.Clear();

    switch (kind) {
    case KIND_KING: {
        const int kf = white ? position.m_byWhiteKingFile : position.m_byBlackKingFile;
        const int kr = white ? position.m_byWhiteKingRank : position.m_byBlackKingRank;
        if (!IsOnBoard(kf, kr))
            throw std::string(FindPosFromError);
        return Square(kf, kr);
    }
    case KIND_PAWN:
        if (white)
            AddPawnCandidates<true>(position, target, candidates);
        else
            AddPawnCandidates<false>(position, target, candidates);
        break;
    case KIND_BISHOP:
    case KIND_ROOK:
    case KIND_QUEEN: {
        const int firstRay = kind == KIND_BISHOP ? 4 : 0, lastRay = kind == KIND_ROOK ? 4 : 8;
        for (int ray = firstRay; ray < lastRay; ++ray) {
            int f = tf + RayFile[ray], r = tr + RayRank[ray];
            while (IsOnBoard(f, r) && position.m_board[Square(f, r)] == EMPTY)
                f += RayFile[ray], r += RayRank[ray];
            if (IsOnBoard(f, r) && position.m_board[Square(f, r)] == code)
                candidates.AddUnique(Square(f, r));
        }
        break;
    }
    case KIND_KNIGHT:
        for (int i = 0; i < 8; ++i)
            if (PieceAt(position, tf + KnightFile[i], tr + KnightRank[i]) == code)
                candidates.AddUnique(Square(tf + KnightFile[i], tr + KnightRank[i]));
        break;
    default:
        throw std::string(FindPosFromError);
    }

    if (candidates.m_byCount == 1)
        return candidates.m_bySquares[0];
    if (candidates.m_byCount > 1 && disambiguation != ' ') {
        int found = -1, matches = 0;
        for (int i = 0; i < candidates.m_byCount; ++i) {
            const uint8_t square = candidates.m_bySquares[i];
            const bool match = IsFileLetter(disambiguation) ? FileOf(square) == disambiguation - 'a'
                               : IsRankDigit(disambiguation) ? RankOf(square) == disambiguation - '1'
                                                             : false;
            if (match)
                found = square, ++matches;
        }
        if (matches == 1)
            return static_cast<uint8_t>(found);
    }
    throw std::string(FindPosFromError);
}

std::optional<std::string> ShortToLongNotation(const TChessboard& position, const std::string& text)
{
    // Long notation already: a '-', a ':' other than a pawn capture's "e:d5", or an 'x' after a from square
    // ("Ng1xf3", whose 'x' would otherwise hide the from square from the disambiguation).
    if (text.find('-') != std::string::npos)
        return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ':' && i != 1)
            return std::nullopt;
        if (text[i] == 'x' && i >= 2 && IsFileLetter(text[i - 2]) && IsRankDigit(text[i - 1]))
            return std::nullopt;
    }

    size_t start = 0;
    while (start < text.size() && text[start] == ' ')
        ++start;
    const std::string s = text.substr(start);
    if (s.empty())
        return std::nullopt;
    const bool pawn = s.size() == 2 || IsFileLetter(s[0]);
    const bool twoFiles = s.size() == 2 && IsFileLetter(s[0]) && IsFileLetter(s[1]);
    const uint8_t kind = pawn ? KIND_PAWN : PieceLetterToKind(s[0]);

    size_t end = s.size();
    while (end > 0 && s[end - 1] == ' ')
        --end;
    while (end > 0 && (s[end - 1] == '+' || s[end - 1] == '#' || s[end - 1] == 'x'))
        --end;
    char promotion = 0;
    while (end > 0 && (s[end - 1] == 'B' || s[end - 1] == 'N' || s[end - 1] == 'Q' || s[end - 1] == 'R'))
        promotion = s[--end];

    int targetFile = -1, targetRank = -1;
    char disambiguation = ' ';
    if (twoFiles) {
        // "ed": White's pawn of the first file takes on the second, the rank read from the board.
        const int f1 = s[0] - 'a', f2 = s[1] - 'a';
        if (f1 - f2 == 1 || f2 - f1 == 1) {
            for (int r = 1; r <= 5 && targetRank < 0; ++r) {
                if (position.m_board[Square(f1, r)] != WP)
                    continue;
                if (PieceAt(position, f2, r + 1) == BP ||
                    (r == 4 && position.m_board[Square(f2, r)] == BP &&
                     WasDoubleStepOnto(position, BP, Square(f2, r))))
                    targetFile = f2, targetRank = r + 1;
            }
        }
        disambiguation = s[0];
    } else if (end >= 2) {
        targetFile = s[end - 2] - 'a';
        targetRank = s[end - 1] - '1';
        if (end > 2 && (IsFileLetter(s[end - 3]) || IsRankDigit(s[end - 3])))
            disambiguation = s[end - 3];
        else if (pawn)
            disambiguation = s[0]; // "exd5": the pawn's own file
    }
    if (!IsOnBoard(targetFile, targetRank))
        return std::nullopt;

    const uint8_t target = Square(targetFile, targetRank);
    const uint8_t from = FindPosFrom(position, kind, target, disambiguation);
    std::string result;
    if (!pawn)
        result += s[0];
    result += static_cast<char>('a' + FileOf(from));
    result += static_cast<char>('1' + RankOf(from));
    result += '-';
    result += static_cast<char>('a' + targetFile);
    result += static_cast<char>('1' + targetRank);
    if (promotion != 0)
        result += promotion;
    return result;
}

namespace {

// The move of a long-notation text for the side to move, checked against the board (pieces, path, promotion
// letter); false when it is none. May throw the std::string of PieceLetterToKind.
bool ReadBoardMove(const TChessboard& position, const std::string& t, TMove& move)
{
    const bool white = position.IsWhiteToMove();
    const uint8_t colour = white ? WHITE : BLACK;
    if (!t.empty() && t[0] == '0') {
        if (t != "0-0" && t != "0-0-0")
            return false;
        const int rank = white ? 0 : 7;
        move = MakeMove(Square(4, rank), Square(t.size() == 3 ? 6 : 2, rank));
        return true;
    }
    if (t.size() < 5)
        return false;
    const bool piece = IsAsciiLetter(t[1]);
    const uint8_t kind = piece ? PieceLetterToKind(t[0]) : KIND_PAWN;
    const size_t fromAt = piece ? 1 : 0, toAt = fromAt + 3;
    const int from = SquareAt(t, fromAt), to = SquareAt(t, toAt);
    if (from < 0 || to < 0)
        return false;
    const uint8_t* board = position.m_board;
    if (board[from] != (kind | colour) || (board[to] & colour) != 0)
        return false;
    if (AreAligned(FileOf(from), RankOf(from), FileOf(to), RankOf(to)) &&
        !IsPathEmpty(board, FileOf(from), RankOf(from), FileOf(to), RankOf(to)))
        return false;

    uint8_t promotion = 0;
    const size_t after = toAt + 2;
    if (after < t.size() && IsAsciiLetter(t[after]) && t[after] != 'x')
        promotion = PieceLetterToKind(t[after]);
    const bool promotes = kind == KIND_PAWN && RankOf(static_cast<uint8_t>(to)) == (white ? 7 : 0);
    if (promotes != (promotion != 0))
        return false;
    move = MakeMove(static_cast<uint8_t>(from), static_cast<uint8_t>(to), promotion);
    return true;
}

} // namespace

TChessboard* MakeMove(TChessboard& position, const std::string& text, TMoveCallback callback)
{
    try {
        if (position.m_pSearchContext == nullptr)
            return nullptr;
        const std::optional<std::string> rewritten = ShortToLongNotation(position, text);
        const std::string& input = rewritten ? *rewritten : text;
        if (position.m_wPliesLeft == 0)
            return nullptr;
        size_t start = 0;
        while (start < input.size() && input[start] == ' ')
            ++start;
        TMove move;
        if (!ReadBoardMove(position, input.substr(start), move) || !IsLegalMove(position, move))
            return nullptr;

        const bool white = position.IsWhiteToMove();
        TChessboard* child = ChildSlot(position);
        *child = position;
        child->m_pParent = &position;
        const uint8_t result = white ? child->MakeWhiteMove(&move) : child->MakeBlackMove(&move, false);
        if (static_cast<int8_t>(result) <= 0)
            return nullptr;
        if (callback != nullptr)
            callback(MoveToWord(move), CURRENT_PROBLEM);
        return child;
    } catch (...) {
        return nullptr;
    }
}

TChessboard* PlayMoveList(TChessboard& position, const std::string& text)
{
    const TMoveHistoryMap savedHistory = CopyMoveHistoryMap();
    struct TOverwrittenSlot {
        TChessboard* m_pSlot;
        unsigned char m_bytes[sizeof(TChessboard)]; // the whole record, padding included
    };
    std::vector<TOverwrittenSlot> overwritten;
    auto fail = [&]() -> TChessboard* {
        RestoreMoveHistoryMap(savedHistory);
        // Latest first, so that a slot written twice gets its first contents back.
        for (auto it = overwritten.rbegin(); it != overwritten.rend(); ++it)
            std::memcpy(static_cast<void*>(it->m_pSlot), it->m_bytes, sizeof(TChessboard));
        return nullptr;
    };

    TChessboard* current = &position;
    int number = 1;
    size_t i = 0;
    while (true) {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        const std::string label = std::to_string(number) + ".";
        if (text.compare(i, label.size(), label) == 0) {
            i += label.size();
            while (i < text.size() && IsBlank(text[i]))
                ++i;
        }
        if (i >= text.size())
            break;
        size_t end = i;
        while (end < text.size() && !IsBlank(text[end]))
            ++end;
        if (end - i > 15 || current->m_pSearchContext == nullptr)
            return fail();
        TChessboard* slot = ChildSlot(*current);
        overwritten.emplace_back();
        overwritten.back().m_pSlot = slot;
        std::memcpy(overwritten.back().m_bytes, static_cast<const void*>(slot), sizeof(TChessboard));
        TChessboard* next = MakeMove(*current, text.substr(i, end - i), &PopMoveHistoryEntry);
        if (next == nullptr)
            return fail();
        current = next;
        if (current->IsWhiteToMove())
            ++number;
        i = end;
    }
    return current;
}

TMove& ParseCheckedMove(TChessboard& position, TMove& move, const std::string& text)
{
    if (text.empty())
        throw ChessException("Empty string");
    const std::string t = TrimSpaces(text);
    if (t.empty())
        throw ChessException("Empty string");
    if (t[0] == ':' || t[0] == 'x')
        throw ChessException(ImproperMove);
    const bool castling = t[0] == '0';
    if (!castling) {
        size_t mark = t.find(':');
        if (mark == std::string::npos)
            mark = t.find('x');
        if ((mark != std::string::npos && mark > 0 && IsAsciiLetter(t[mark - 1])) || t.size() < 5)
            throw ChessException("Short notation not supported.");
    }

    const bool white = position.IsWhiteToMove();
    String2Move(move, t, white);
    const uint8_t colour = white ? WHITE : BLACK, enemy = white ? BLACK : WHITE;
    const uint8_t ownPawn = KIND_PAWN | colour;
    uint8_t expected;
    if (IsAsciiLetter(t[0]) && t.size() > 3 && IsAsciiLetter(t[1]))
        expected = PieceLetterToKind(t[0]) | colour;
    else
        expected = castling ? (KIND_KING | colour) : ownPawn;
    const uint8_t* board = position.m_board;
    const uint8_t from = move.from, to = move.to;
    if (board[from] != expected || (board[to] & colour) != 0)
        throw ChessException(ImproperMove);

    const int ff = FileOf(from), fr = RankOf(from), tf = FileOf(to), tr = RankOf(to);
    const int forward = white ? 1 : -1;
    const bool pawn = board[from] == ownPawn;
    if (!castling) {
        uint8_t attackers[40];
        const uint8_t count = white ? position.CollectWhiteAttackersWithKingPinMarkedXRay(tf, tr, attackers)
                                    : position.CollectBlackAttackersWithKingPinMarkedXRay(tf, tr, attackers);
        bool listed = false;
        for (int i = 0; i < count && !listed; ++i)
            listed = attackers[i] == from;
        if (!listed) {
            const int initialRank = white ? 1 : 6;
            const bool push = pawn && board[to] == EMPTY && ff == tf &&
                              (tr == fr + forward ||
                               (fr == initialRank && tr == fr + 2 * forward &&
                                board[Square(ff, fr + forward)] == EMPTY));
            if (!push)
                throw ChessException(IllegalMove);
        }
        if (pawn && ff != tf && (board[to] & enemy) == 0 &&
            !WasDoubleStepOnto(position, static_cast<uint8_t>(KIND_PAWN | enemy), Square(tf, fr)))
            throw ChessException(IllegalMove);
    }

    // A promotion letter belongs to a pawn reaching the last rank, and such a pawn needs one.
    const bool reachesLastRank = pawn && tr == (white ? 7 : 0);
    if ((move.PromotionKind() != 0) != reachesLastRank)
        throw ChessException(IllegalMove);

    if (castling) {
        const bool kingSide = tf == 6;
        if (!(white ? position.CanWhiteCastle(kingSide) : position.CanBlackCastle(kingSide)))
            throw ChessException(IllegalMove);
    }

    if (position.m_wPliesLeft > 0) {
        TChessboard scratch;
        TChessboard* child = TrialChildSlot(position, scratch);
        *child = position;
        child->m_pParent = &position;
        TMove trial = move;
        if ((white ? child->MakeWhiteMove(&trial) : child->MakeBlackMove(&trial, false)) == 0)
            throw ChessException(IllegalMove);
    }
    return move;
}

bool IsStoredMovePlausible(const TChessboard& position, const TMoveWithText& entry)
{
    const TMove& move = entry.m_move;
    if (move.from > 63 || move.to > 63)
        return false;
    const std::string& text = entry.m_text;
    uint8_t kind = KIND_PAWN;
    if (text.size() >= 2 && (IsAsciiLetter(text[1]) || text[1] == '-'))
        kind = text[0] == '0' ? KIND_KING : PieceLetterToKind(text[0]);

    const bool white = position.IsWhiteToMove();
    const uint8_t colour = white ? WHITE : BLACK;
    const uint8_t piece = position.m_board[move.from];
    if ((piece & colour) == 0 || (position.m_board[move.to] & colour) != 0)
        return false;
    const int ff = FileOf(move.from), fr = RankOf(move.from), tf = FileOf(move.to), tr = RankOf(move.to);
    if ((piece & KIND_MASK) != KIND_KING &&
        !(white ? position.PassesWhitePinRule(ff, fr, tf, tr) : position.PassesBlackPinRule(ff, fr, tf, tr)))
        return false;
    if ((piece & kind) != kind)
        return false;
    if ((piece & KIND_MASK) == KIND_KNIGHT)
        return true;
    return !AreAligned(ff, fr, tf, tr) || IsPathEmpty(position.m_board, ff, fr, tf, tr);
}

void SetStartPosition(TChessboard& position)
{
    static constexpr uint8_t WhiteRank[8] = {WR, WN, WB, WQ, WK, WB, WN, WR}; // "HPDLADPH"
    static constexpr uint8_t BlackRank[8] = {BR, BN, BB, BQ, BK, BB, BN, BR};
    for (int f = 0; f < 8; ++f) {
        position.m_board[Square(f, 0)] = WhiteRank[f];
        position.m_board[Square(f, 1)] = WP;
        position.m_board[Square(f, 6)] = BP;
        position.m_board[Square(f, 7)] = BlackRank[f];
    }
    position.m_byWhiteKingFile = 4;
    position.m_byWhiteKingRank = 0;
    position.m_byBlackKingFile = 4;
    position.m_byBlackKingRank = 7;
    position.m_chWhiteKingChecker = static_cast<int8_t>(NO_CHECK);
    position.m_chBlackKingChecker = static_cast<int8_t>(NO_CHECK);
}

uint16_t CountDisplayedPositions()
{
    uint16_t count = 0;
    for (const TChessboard* p = GetDisplayedPosition(); p != nullptr; p = p->m_pParent)
        ++count;
    return count;
}

uint32_t GetDisplayedHeuristicsMask(const TChessboard& position)
{
    auto insideQuickerMate = [](const TChessboard& p) {
        return p.m_pSearchContext != nullptr && p.m_pSearchContext->m_state.m_byQuickerMateNesting != 0;
    };
    if (!insideQuickerMate(position))
        return position.m_dwSpecialHeuristics;
    const TChessboard* reached = &position;
    for (int step = 0; step < 3; ++step) {
        const TChessboard* up = reached->m_pParent != nullptr ? reached->m_pParent->m_pParent : nullptr;
        if (up == nullptr)
            break;
        reached = up;
        if (!insideQuickerMate(*reached))
            break;
    }
    return reached->m_dwSpecialHeuristics;
}
