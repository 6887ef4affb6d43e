#include "heuristics/quick_checking_mate.h"

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "heuristics/register_mate_tests.h"
#include "search/leaf_mate_tests.h"
#include "search/search_support.h"

namespace {

// Makes the move on the next slot: the child when allowed and checking, else null.
TChessboard* MakeCheck(TChessboard& p, TMove move)
{
    TChessboard& child = CopyToChildSlot(p);
    if (child.MakeWhiteMove(&move) == 0 || child.m_chBlackKingChecker < 0)
        return nullptr;
    return &child;
}

bool IsCapture(const TChessboard& p, const TMove& move) { return move.from != move.to && p.m_board[move.to] != EMPTY; }

// After a capture: the capturing piece shields a line to the Black king or is a line piece aimed at it through one
// piece (or, as an evasion, stands next to the Black king).
bool OpensLine(TChessboard& child, uint8_t to, bool nextToKingCounts)
{
    return (nextToKingCounts
            && board_lines::KingDistance(FileOf(to), RankOf(to), child.m_byBlackKingFile, child.m_byBlackKingRank) <= 1)
           || IsPinnedToBlackKingAt(child, to) || IsWhiteLinePieceAimedThroughOnePiece(child, to);
}

bool EvasionMates(TChessboard& p)
{
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    const int count = p.GenerateWhiteEvasions(moves);
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(p);
        TMove move = moves[i];
        if (child.MakeWhiteMove(&move) == 0)
            continue;
        if (child.m_chBlackKingChecker >= 0) {
            if (!child.HasBlackLegalEvasion())
                return true;
        } else if (p.m_wPliesLeft > 1 && IsCapture(p, moves[i]) && OpensLine(child, moves[i].to, true) && AllBlackRepliesAllowMateInOne(child)) {
            return true;
        }
    }
    return false;
}

// The moved piece itself attacks the Black king from its destination (a direct check).
bool IsDirectCheck(const TChessboard& child, const TMove& move)
{
    return child.DoesPieceAttackSquare(child.BlackKingSquare(), move.to);
}

} // namespace

bool TryMoveAndTestMate(TChessboard& p, TMove move)
{
    TChessboard* child = MakeCheck(p, move);
    return child != nullptr && !child->HasBlackLegalEvasion();
}

bool TryMoveAndTestShortMate(TChessboard& p, TMove move)
{
    TChessboard* child = MakeCheck(p, move);
    return child != nullptr
           && (!child->HasBlackLegalEvasion() || (p.m_wPliesLeft > 1 && AllBlackRepliesAllowMateInOne(*child)));
}

bool HasWhiteQuickCheckingMate(TChessboard& p)
{
    if (p.m_pSearchContext == nullptr)
        return false;
    if (p.m_chWhiteKingChecker >= 0)
        return EvasionMates(p);

    // Castling that checks with the rook.
    for (bool kingSide : {true, false}) {
        if (p.WhiteKingSquare() == 4 && p.CanWhiteCastle(kingSide)) {
            const TMove castle = MakeMove(4, kingSide ? 6 : 2);
            if (TryMoveAndTestShortMate(p, castle))
                return true;
        }
    }
    // Each piece's direct checks; promotions and en passant may also mate in two.
    for (uint8_t square = 0; square < 64; ++square) {
        const uint8_t code = p.m_board[square];
        if (!(code & WHITE) || code == WK)
            continue;
        TMove checks[64];
        const uint8_t n = p.GenerateWhitePieceCheckingMoves(square, checks);
        for (int i = 0; i < n; ++i) {
            const TMove& move = checks[i];
            const bool enPassant = code == WP && FileOf(move.to) != FileOf(move.from) && p.m_board[move.to] == EMPTY;
            const bool promotion = move.PromotionKind() != 0;
            TChessboard& child = CopyToChildSlot(p);
            TMove made = move;
            if (child.MakeWhiteMove(&made) == 0 || child.m_chBlackKingChecker < 0)
                continue;
            if (!enPassant && !IsDirectCheck(child, move))
                continue;
            if ((enPassant || promotion) ? TryMoveAndTestShortMate(p, move) : TryMoveAndTestMate(p, move))
                return true;
        }
    }
    // Captures that open a line to the Black king, when the plies allow a reply and a mate.
    if (p.m_wPliesLeft < 2)
        return false;
    for (uint8_t square = 0; square < 64; ++square) {
        if (!(p.m_board[square] & WHITE))
            continue;
        TMove captures[32];
        const uint8_t n = p.GenerateWhitePieceCaptures(square, captures);
        for (int i = 0; i < n; ++i) {
            TChessboard& child = CopyToChildSlot(p);
            TMove move = captures[i];
            if (child.MakeWhiteMove(&move) == 0 || !OpensLine(child, captures[i].to, false))
                continue;
            if (AllBlackRepliesAllowMateInOne(child))
                return true;
        }
    }
    return false;
}
