// White mobility and Black restriction counts: which White pieces can still move without losing themselves or
// freeing the boxed Black king, and how far a quiet White move can paralyse Black.
#include "core/predicates/position_predicates.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/sea_snake.h"

namespace {

constexpr uint8_t NONE = 255;

bool IsSafeWhiteMove(TChessboard& p, TMove move, bool flightBefore, bool pawnTest)
{
    TChessboard& after = CopyToChildSlot(p);
    if (after.MakeWhiteMove(&move) == 0)
        return false;
    if (!flightBefore && after.HasBlackKingFlightSquare(after.m_byBlackKingFile, after.m_byBlackKingRank))
        return false;
    if (IsLastMovedWhitePieceEnPrise(after))
        return false;
    return !(pawnTest && after.m_board[move.to] == WP && CanBlackWinLastMovedPiece(after));
}

// A White pawn's move under a Black pawn that blocks the new square's file: the blocker is held (a Black pawn
// behind can retake, a Black bishop beside it, or White does not attack it) unless a Black piece stands
// diagonally in front of the new square.
bool PassesBlockedPawnTest(const TChessboard& p, const TMove& move)
{
    const int f = FileOf(move.to), r = RankOf(move.to);
    if (r >= 7 || p.m_board[Square(f, r + 1)] != BP)
        return true;
    bool held = false;
    if (r <= 4)
        for (int side : {f - 1, f + 1})
            held = held || (IsOnBoard(side, r + 2) && p.m_board[Square(side, r + 2)] == BP
                            && IsBlackMovePinFree(p, Square(side, r + 2), move.to));
    if (!held)
        for (int df : {-1, 1})
            for (int dr : {-1, 1})
                held = held || (IsOnBoard(f + df, r + 1 + dr) && p.m_board[Square(f + df, r + 1 + dr)] == BB);
    if (!held)
        held = !p.IsSquareAttackedByWhite(f, r + 1);
    if (!held)
        return true;
    for (int side : {f - 1, f + 1})
        if (IsOnBoard(side, r + 1) && (p.m_board[Square(side, r + 1)] & BLACK))
            return true;
    return false;
}

template <bool Pawns>
uint8_t CountWhiteSafe(TChessboard& position, TSquareList64* list)
{
    TChessboard* base = PositionWithSideToMove<true>(position);
    if (base == nullptr)
        return 0;
    TChessboard& p = *base;
    const bool flightBefore = p.HasBlackKingFlightSquare(p.m_byBlackKingFile, p.m_byBlackKingRank);
    const uint8_t checker = CheckerBeforePass<false>(p);
    // Not yet complete: the skip of a White piece under a Black pawn that a listed unblock figure guards waits
    // for the figure lists of the search context; no piece is skipped.
    uint8_t count = 0;
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = p.m_board[s];
        if (!(code & WHITE) || (!Pawns && code == WP))
            continue;
        bool counts = s == checker;
        if (!counts) {
            TMove moves[32];
            const uint8_t n = p.GenerateWhitePieceMoves(s, moves);
            if (Pawns && IsOnlyMoveOntoHeldFigure(p, moves, n))
                continue;
            for (int i = 0; i < n && !counts; ++i) {
                if (Pawns && code == WP && !PassesBlockedPawnTest(p, moves[i]))
                    continue;
                counts = IsSafeWhiteMove(p, moves[i], flightBefore, Pawns);
            }
        }
        if (!counts)
            continue;
        ++count;
        if (list != nullptr)
            list->AddUnique(s);
    }
    return count;
}

} // namespace

uint8_t ListWhitePiecesWithSafeMove(TChessboard& position, uint8_t, TSquareList64* list)
{
    return CountWhiteSafe<true>(position, list);
}

uint8_t ListWhitePiecesExceptPawnsWithSafeMove(TChessboard& position, uint8_t, TSquareList64* list)
{
    if (position.IsWhiteToMove() && IsWhiteInCheck(position) && position.m_pSearchContext != nullptr) {
        TMove moves[16];
        uint8_t n = position.GenerateWhitePieceMoves(position.WhiteKingSquare(), moves);
        n = FilterLegalWhiteMoves(position, moves, n);
        if (n == 0)
            return 0;
        for (int i = 0; i < n; ++i) {
            TMove move = moves[i];
            TChessboard& after = CopyToChildSlot(position);
            if (after.MakeWhiteMove(&move) == 0)
                continue;
            const uint8_t count = CountWhiteSafe<false>(after, list);
            if (list != nullptr && list->m_byCount > 0 && list->Contains(move.to)) {
                TSquareList64 replaced{};
                for (int j = 0; j < list->m_byCount; ++j)
                    if (list->m_bySquares[j] != move.to)
                        replaced.AddUnique(list->m_bySquares[j]);
                replaced.AddUnique(move.from);
                *list = replaced;
            }
            return count;
        }
    }
    return CountWhiteSafe<false>(position, list);
}

uint8_t MinMobileBlackPiecesAfterQuietWhiteMove(TChessboard& p)
{
    uint8_t result = static_cast<uint8_t>(p.m_byPieceCount[PC_BLACK_KNIGHTS] + p.m_byPieceCount[PC_BLACK_BISHOPS]
                                          + p.m_byPieceCount[PC_BLACK_ROOKS] + p.m_byPieceCount[PC_BLACK_QUEENS] + 1);
    if (p.m_pSearchContext == nullptr || !p.IsWhiteToMove())
        return result;
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    const uint8_t n = GenerateWhiteMoveList(p, moves);
    for (int i = 0; i < n; ++i) {
        TMove move = moves[i];
        TChessboard& after = CopyToChildSlot(p);
        if (after.MakeWhiteMove(&move) == 0 || IsBlackInCheck(after))
            continue;
        const uint8_t a = ListBlackPiecesWithSafeMoveWithoutPawnPushes(after, 0, nullptr);
        if (a != 0) {
            result = a < result ? a : result;
            continue;
        }
        TMove replies[TChessboard::MAX_GENERATED_MOVES + 1];
        const uint8_t count = GenerateBlackReplyList(after, replies);
        if (FilterLegalBlackMoves(after, replies, count) > 0)
            result = 0;
    }
    return result;
}
