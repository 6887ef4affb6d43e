#include "core/texts/solution_texts.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/rules/board_lines.h"
#include "core/texts/displayed_board.h"
#include "core/rules/move_text.h"
#include "core/texts/play_move_texts.h"
#include "core/rules/search_context.h"
#include "core/texts/text_utils.h"

using board_lines::AreDiagonal;
using board_lines::AreStraight;
using board_lines::IsPathEmpty;

namespace {

// Black's moves that the replay form of Black's make-move routine accepts (it refuses every move that leaves the
// Black king attacked), kept in their order; returns the new count. The heuristics layer's own legal-move filter
// and stalemate test are not built yet; this answers the same chess question.
uint8_t KeepLegalBlackMoves(TChessboard& position, TMove* moves, int count)
{
    TChessboard scratch;
    TChessboard* child = TrialChildSlot(position, scratch);
    uint8_t kept = 0;
    for (int i = 0; i < count; ++i) {
        *child = position;
        child->m_pParent = &position;
        TMove trial = moves[i];
        if (child->MakeBlackMoveForReplay(&trial, false) != 0)
            moves[kept++] = moves[i];
    }
    return kept;
}

// Black to move, not in check, and without a legal move.
bool IsBlackStalematedNow(TChessboard& position)
{
    if (position.IsWhiteToMove() || position.m_chBlackKingChecker >= 0)
        return false;
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    const int count = position.GenerateAllMoves(moves);
    return KeepLegalBlackMoves(position, moves, count) == 0;
}

void ReplaceAll(std::wstring& text, const std::wstring& what, const std::wstring& with)
{
    for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// The start position with a search context of its own, so that playing the line leaves the caller's stack alone.
class TLineBoard {
public:
    explicit TLineBoard(const TChessboard* start)
    {
        if (start == nullptr)
            return;
        m_board = *start;
        m_board.m_pSearchContext = nullptr;
        try {
            m_board.m_pSearchContext = start->m_pSearchContext != nullptr
                                           ? CloneSearchContext(start->m_pSearchContext, &m_board)
                                           : TSearchContext::Create(&m_board);
        } catch (const std::bad_alloc&) {
            return;
        }
        m_bUsable = true;
    }
    ~TLineBoard() { FreeSearchContext(&m_board); }
    TLineBoard(const TLineBoard&) = delete;
    TLineBoard& operator=(const TLineBoard&) = delete;

    TChessboard* Position() { return m_bUsable ? &m_board : nullptr; }

private:
    TChessboard m_board{false};
    bool m_bUsable = false;
};

} // namespace

std::wstring& FormatVariantLine(const TVariant& variant, std::wstring& out, bool comments, int8_t headerMode,
                                bool numbers, const TVariant* compare1, const TVariant* compare2,
                                const TChessboard* start, bool shortNotation)
{
    out.clear();
    if (headerMode >= 0) {
        std::wstring name = variant.m_name;
        if (headerMode > 0) {
            ReplaceAll(name, L"Wariant główny", L"Main variant");
            ReplaceAll(name, L"Основний варіант", L"Main variant");
        }
        out += L"{" + name + L"}";
    }

    TLineBoard line(start);
    TChessboard* position = line.Position();
    bool comparing = compare1 != nullptr || compare2 != nullptr;
    auto sameAt = [](const TVariant* other, size_t i, const TMove& move) {
        return other != nullptr && i < other->m_moves.size() && IsSameMove(other->m_moves[i].m_move, move);
    };

    for (size_t i = 0; i < variant.m_moves.size(); ++i) {
        const TVariantMove& move = variant.m_moves[i];
        const bool whiteMove = i % 2 == 0;

        std::wstring sign;
        std::wstring text;
        if (position != nullptr)
            position = MakeMove(*position, move.m_text, nullptr);
        if (position != nullptr) {
            if (shortNotation) {
                char buffer[SHORT_MOVE_TEXT_SIZE];
                text = Utf8ToWide(LastMoveToShortText(*position, buffer));
            }
            const uint8_t mate = IsMate(*position, true);
            const int8_t checker =
                position->IsWhiteToMove() ? position->m_chWhiteKingChecker : position->m_chBlackKingChecker;
            if (mate != 0)
                sign = L"x" + GetMateQualityText(mate);
            else if (checker == DOUBLE_CHECK)
                sign = L"++";
            else if (checker >= 0)
                sign = L"+";
            else if (whiteMove && IsBlackStalematedNow(*position))
                sign = L"=";
        }
        if (position == nullptr || !shortNotation)
            text = Utf8ToWide(move.m_text);

        bool openedLine = false;
        if (comparing) {
            if (sameAt(compare1, i, move.m_move) || sameAt(compare2, i, move.m_move))
                continue;
            comparing = false;
            openedLine = true;
        }

        if (!out.empty())
            out += L' ';
        if (numbers) {
            const std::wstring number = std::to_wstring(i / 2 + 1);
            if (whiteMove)
                out += number + L".";
            else if (openedLine || (comments && i > 0 && !variant.m_moves[i - 1].m_comment.empty()))
                out += number + L". ...";
        }
        out += text + sign;
        if (comments && !move.m_comment.empty())
            out += numbers ? L"(" + move.m_comment + L")" : L"[" + move.m_comment + L"]";
    }
    return out;
}

uint8_t FindAmbiguousMovers(const TChessboard& position, TSquareList& others)
{
    others.Clear();
    const TChessboard* parent = position.m_pParent;
    const TMove& move = position.m_lastMove;
    if (parent == nullptr || move.from > 63 || move.to > 63 || move.from == move.to)
        return 0;
    // The mover's own code (for a promotion the pawn, not the piece it became).
    const uint8_t code = parent->m_board[move.from];
    const uint8_t kind = code & KIND_MASK;
    if (kind == KIND_KING || kind == 0)
        return 0;
    const bool white = (code & WHITE) != 0;
    const int tf = FileOf(move.to), tr = RankOf(move.to);
    const bool capture = parent->m_board[move.to] != EMPTY;

    for (uint8_t square = 0; square < 64; ++square) {
        if (square == move.to || square == move.from || parent->m_board[square] != code)
            continue;
        const int f = FileOf(square), r = RankOf(square);
        bool reaches;
        switch (kind) {
        case KIND_PAWN:
            reaches = capture && std::abs(f - tf) == 1 && r == tr + (white ? -1 : 1);
            break;
        case KIND_KNIGHT: {
            const int df = std::abs(f - tf), dr = std::abs(r - tr);
            reaches = (df == 1 && dr == 2) || (df == 2 && dr == 1);
            break;
        }
        default: {
            const bool line = ((kind & KIND_BISHOP) && AreDiagonal(f, r, tf, tr)) ||
                              ((kind & KIND_ROOK) && AreStraight(f, r, tf, tr));
            reaches = line && IsPathEmpty(parent->m_board, f, r, tf, tr);
            break;
        }
        }
        if (!reaches)
            continue;
        if (!(white ? parent->PassesWhitePinRule(f, r, tf, tr) : parent->PassesBlackPinRule(f, r, tf, tr)))
            continue;
        others.AddUnique(square);
    }
    return others.m_byCount;
}

char* LastMoveToShortText(const TChessboard& position, char* buffer)
{
    buffer[0] = 0;
    const TChessboard* parent = position.m_pParent;
    const TMove& move = position.m_lastMove;
    if (parent == nullptr || move.from > 63 || move.to > 63 || move.from == move.to)
        return buffer;

    TSquareList others;
    const uint8_t count = FindAmbiguousMovers(position, others);
    const uint8_t promotion = move.PromotionKind();
    const uint8_t onTarget = position.m_board[move.to];
    const uint8_t kind = promotion != 0 ? KIND_PAWN : (onTarget & KIND_MASK);
    const int ff = FileOf(move.from), fr = RankOf(move.from), tf = FileOf(move.to), tr = RankOf(move.to);
    if (kind == KIND_KING && std::abs(tf - ff) == 2) {
        std::strcpy(buffer, tf > ff ? "0-0" : "0-0-0");
        return buffer;
    }

    char* p = buffer;
    if (kind != KIND_PAWN)
        *p++ = KindLetter(kind);
    const bool fileAndRank = count >= 2;
    if (count == 1)
        *p++ = FileOf(others.m_bySquares[0]) == ff ? static_cast<char>('1' + fr) : static_cast<char>('a' + ff);
    else if (fileAndRank) {
        *p++ = static_cast<char>('a' + ff);
        *p++ = static_cast<char>('1' + fr);
    }
    const bool capture = parent->m_board[move.to] != EMPTY ||
                         ((onTarget & KIND_MASK) == KIND_PAWN && ff != tf && parent->m_board[move.to] == EMPTY);
    if (capture)
        *p++ = kind == KIND_PAWN && count == 0 ? static_cast<char>('a' + ff) : ':';
    else if (fileAndRank)
        *p++ = '-';
    *p++ = static_cast<char>('a' + tf);
    *p++ = static_cast<char>('1' + tr);
    if (promotion != 0)
        *p++ = KindLetter(promotion);
    *p = 0;
    return buffer;
}

std::wstring LastMoveNoMateText(TChessboard& position)
{
    if (position.m_wPliesLeft != 0)
        return std::wstring();
    std::wstring text = SelectLanguageText(L"Ostatni ruch, brak mata. ", L"Last move, no mate. ",
                                           L"Останній хід, без мату. ");
    if (position.m_chBlackKingChecker < 0)
        return text;
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    const uint8_t count = KeepLegalBlackMoves(position, moves, position.GenerateBlackEvasions(moves));
    // Ukrainian: "Оборону" (accusative singular) for one defence, "Оборони" (plural) for several.
    text += count == 1 ? SelectLanguageText(L"Obrona: ", L"Defence: ", L"Оборону: ")
                       : SelectLanguageText(L"Obrony: ", L"Defences: ", L"Оборони: ");
    std::string replies;
    for (int i = 0; i < count; ++i) {
        const TMove& m = moves[i];
        const uint8_t piece = position.m_board[m.from];
        const bool capture = position.m_board[m.to] != EMPTY || (piece == BP && FileOf(m.from) != FileOf(m.to));
        char buffer[MOVE_TEXT_SIZE];
        if (i > 0)
            replies += ", ";
        replies += MoveToText(m, buffer, piece, capture);
    }
    return text + Utf8ToWide(replies);
}

bool IsRecordSane(const TChessboard& position)
{
    for (int i = PC_WHITE_QUEENS; i <= PC_BLACK_KNIGHTS; ++i)
        if (position.m_byPieceCount[i] > 64)
            return false;
    for (int8_t coordinate : {position.m_byWhiteKingFile, position.m_byWhiteKingRank, position.m_byBlackKingFile,
                              position.m_byBlackKingRank})
        if (static_cast<uint8_t>(coordinate) >= 8)
            return false;
    for (int8_t checker : {position.m_chWhiteKingChecker, position.m_chBlackKingChecker})
        if (checker < -1 || checker > 64)
            return false;
    return position.m_bPieceSquaresValid <= 1;
}

uint8_t FindPawnOnPromotionRank(const uint8_t* board)
{
    uint8_t found = 255;
    for (int f = 0; f < 8; ++f)
        for (uint8_t square : {Square(f, 0), Square(f, 7)}) {
            const bool promoting =
                (RankOf(square) == 0 && board[square] == BP) || (RankOf(square) == 7 && board[square] == WP);
            if (!promoting)
                continue;
            if (found != 255)
                return 64;
            found = square;
        }
    return found;
}

uint8_t CountLetters(const std::wstring& text)
{
    int count = 0;
    for (wchar_t c : text) {
        const bool ascii = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
        const bool latin = c >= 0xC0 && c <= 0x17F && c != 0xD7 && c != 0xF7;
        const bool cyrillic = c >= 0x400 && c <= 0x4FF;
        if ((ascii || latin || cyrillic) && count < 255)
            ++count;
    }
    return static_cast<uint8_t>(count);
}

int16_t GetEffectiveSchedulerLevels(const TChessboard& root, int16_t requested)
{
    if (requested < 0)
        return requested;
    const int threshold = (root.m_shSetupFlags & 0x2) ? 17 : 15;
    const int plies = root.m_wPliesAtRoot;
    if (plies <= threshold)
        return 0;
    const int cap = (plies - threshold) / 2;
    return static_cast<int16_t>(requested < cap ? requested : cap);
}
