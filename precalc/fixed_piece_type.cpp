#include "precalc/fixed_piece_type.h"

#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "core/rules/special_heuristics.h"
#include "core/rules/search_context.h"
#include "precalc/position_type.h"

namespace {

// Free pieces in the order of the key and the text (the Black king enters only the text).
constexpr uint8_t KEY_ORDER[] = {WQ, WR, WB, WN, WP, BQ, BR, BB, BN};
constexpr uint8_t TEXT_ORDER[] = {WK, WQ, WR, WB, WN, WP, BK, BQ, BR, BB, BN};
constexpr uint8_t FIXED_ORDER[] = {WK, WQ, WR, WB, WN, WP, BK, BQ, BR, BB, BN, BP};

char LetterOf(uint8_t code)
{
    char letter = 'K';
    switch (code & KIND_MASK) {
    case KIND_QUEEN: letter = 'Q'; break;
    case KIND_ROOK: letter = 'R'; break;
    case KIND_BISHOP: letter = 'B'; break;
    case KIND_KNIGHT: letter = 'N'; break;
    case KIND_PAWN: letter = 'P'; break;
    default: break;
    }
    return (code & BLACK) ? static_cast<char>(letter - 'A' + 'a') : letter;
}

uint64_t KindDigit(uint8_t code)
{
    uint64_t digit = 2;
    switch (code & KIND_MASK) {
    case KIND_QUEEN: digit = 3; break;
    case KIND_ROOK: digit = 4; break;
    case KIND_BISHOP: digit = 5; break;
    case KIND_KNIGHT: digit = 6; break;
    case KIND_PAWN: digit = 7; break;
    default: break;
    }
    return (code & BLACK) ? digit + 6 : digit;
}

// The squares of the Black pawns: files a to h, each from rank 8 down.
template <class TVisit>
void ForEachBlackPawn(const TChessboard& position, TVisit visit)
{
    for (int file = 0; file < 8; ++file)
        for (int rank = 7; rank >= 0; --rank)
            if (position.m_board[Square(file, rank)] == BP)
                visit(Square(file, rank));
}

void AppendSquare(std::string& text, uint8_t square)
{
    text += static_cast<char>('a' + FileOf(square));
    text += static_cast<char>('1' + RankOf(square));
}

} // namespace

uint8_t GetPawnOriginRank(uint8_t s, const TChessboard& position, const TSquareList64& fixed, TSquareList64& scratch)
{
    int r = RankOf(s);
    const int f = FileOf(s);
    while (r < 6) {
        const uint8_t up = static_cast<uint8_t>(s + 8);
        if (fixed.Contains(up))
            break;
        if (f > 0 && fixed.Contains(static_cast<uint8_t>(s - 1)) && !(position.m_board[s - 1] & BLACK))
            break;
        if (f < 7 && fixed.Contains(static_cast<uint8_t>(s + 1)) && !(position.m_board[s + 1] & BLACK))
            break;
        if (scratch.Contains(up))
            break;
        s = up;
        ++r;
    }
    scratch.AddUnique(Square(f, r));
    return static_cast<uint8_t>(r);
}

uint64_t GetFixedPieceKey(const TChessboard& position, const TSquareList64& fixed, const TSquareList64& capturable)
{
    int men = 2;
    for (uint8_t c : position.m_byPieceCount)
        men += c;
    if (men - fixed.m_byCount > 7)
        return 0;
    uint64_t k = fixed.m_byCount;
    TSquareList64 scratch{};
    auto fold = [&](uint8_t s, uint8_t code) {
        const uint64_t f = FileOf(s), r = RankOf(s);
        if (fixed.Contains(s)) {
            if (capturable.Contains(s))
                k = (k * 128 + 8 + f) * 9 + r;
            return;
        }
        k = k * 16 + KindDigit(code);
        if (code == BP)
            k = (k * 8 + f) * 9 + GetPawnOriginRank(s, position, fixed, scratch);
    };
    for (uint8_t s = 0; s < 64; ++s)
        if (position.m_board[s] == WK) {
            k = fixed.Contains(s) ? k * 64 + s : k * 16 + 2;
            break;
        }
    for (uint8_t code : KEY_ORDER)
        for (uint8_t s = 0; s < 64; ++s)
            if (position.m_board[s] == code)
                fold(s, code);
    ForEachBlackPawn(position, [&](uint8_t s) { fold(s, BP); });
    return 2 * k + 1;
}

std::string GetFixedPieceTypeText(const TChessboard& position, const TSquareList64& fixed, bool withoutOrigins)
{
    std::string text;
    for (uint8_t code : TEXT_ORDER)
        for (uint8_t s = 0; s < 64; ++s)
            if (position.m_board[s] == code && !fixed.Contains(s))
                text += LetterOf(code);
    TSquareList64 scratch{};
    ForEachBlackPawn(position, [&](uint8_t s) {
        if (fixed.Contains(s))
            return;
        text += 'p';
        if (withoutOrigins)
            return;
        const uint8_t origin = GetPawnOriginRank(s, position, fixed, scratch);
        text += '(';
        text += static_cast<char>('a' + FileOf(s));
        text += static_cast<char>('1' + origin);
        text += ')';
    });
    for (uint8_t code : FIXED_ORDER) {
        bool any = false;
        for (uint8_t s = 0; s < 64; ++s)
            if (position.m_board[s] == code && fixed.Contains(s)) {
                if (!any)
                    text += std::string("+") + LetterOf(code);
                any = true;
                AppendSquare(text, s);
            }
    }
    return text;
}

uint64_t GetRegisterKey(TChessboard& position, TSquareList64& fixed, TSquareList64& capturable)
{
    fixed.Clear();
    capturable.Clear();
    int pieces = 0;
    for (uint8_t counter : position.m_byPieceCount)
        pieces += counter;
    if (pieces <= MAX_POS_TYPE_PIECES)
        return GetPosType(position);
    auto fixedKey = [&] {
        CollectSingleQueenMateFixedSquares(position, fixed, capturable);
        return GetFixedPieceKey(position, fixed, capturable);
    };
    if (position.m_pSearchContext != nullptr && position.m_pSearchContext->m_state.m_bySingleQueenSide != 255)
        return fixedKey();
    if (position.m_pProblem != nullptr && position.m_pProblem->m_bAllowSingleQueenKeys != 0 &&
        (position.m_dwSpecialHeuristics & SH_SINGLEQUEENMATE) != 0)
        return fixedKey();
    // A root whose Black pieces are frozen once the single White queen is lifted (its 8 plies, two Black officers
    // and one White queen are the predicate's own conditions).
    if (position.m_wPliesLeft != position.m_wPliesAtRoot)
        return 0;
    const bool frozen = AreBlackPiecesFrozenWithoutWhiteQueen(position, false) ||
                        AreBlackPiecesFrozenWithoutWhiteQueen(position, true);
    return frozen ? fixedKey() : 0;
}
