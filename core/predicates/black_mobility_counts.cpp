// Recursive counts of Black's freedom: the Black pieces with a legal move, a Black piece other than the king with
// an unpunished move, and the Black officers with a safe move. With White to move White passes first (also in
// check, when the Black checker then counts as mobile).
#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/search_hooks.h"

using namespace predicates;

namespace {

// White's pass into the next slot, then the question on the copy.
template <typename Ask>
auto AfterWhitePass(TChessboard& position, Ask&& ask)
{
    TTrialSlot slot(position);
    TChessboard& pass = slot.Copy();
    pass.MakeNullMoveAtWhiteKing();
    return ask(pass);
}

// After White's pass in check: the square of the Black piece that gives the check; 255 otherwise.
uint8_t PassedInCheckSquare(const TChessboard& p)
{
    if (p.m_lastMove.from != p.m_lastMove.to || p.m_pParent == nullptr)
        return 255;
    const int8_t checker = p.m_pParent->m_chWhiteKingChecker;
    return checker >= 0 && checker < 64 ? static_cast<uint8_t>(checker) : 255;
}

uint8_t LegalMovesOf(const TChessboard& p, uint8_t square, TMove* moves)
{
    const uint8_t n = p.GenerateBlackPieceMoves(square, moves);
    return FilterLegalBlackMoves(p, moves, n);
}

// The unpunished-move test of a Black piece: a move the move maker makes after which the piece can neither be taken
// at once nor won (IsLastMovedBlackPieceEnPrise) and White has no mate in one, or after which White cannot mate.
// Not yet complete: the test that White takes the Black queen on a diagonal the move opened is not built yet; such
// a move counts as unpunished.
bool HasBlackPieceUnpunishedMoveSimple(TChessboard& p, uint8_t square)
{
    return AnyBlackPieceTrialMove(p, square, [](TChessboard& child, const TMove&) {
        return !CanLastMovedPieceBeCaptured(child) && !IsLastMovedBlackPieceEnPrise(child) && !MatesInOne(child);
    });
}

template <int Limit>
uint8_t CountBlackOfficersWithSafeMoveLimited(TChessboard& position)
{
    if (position.IsWhiteToMove())
        return AfterWhitePass(position, [](TChessboard& pass) { return CountBlackOfficersWithSafeMoveLimited<Limit>(pass); });
    const uint8_t checker = PassedInCheckSquare(position);
    uint8_t count = 0;
    TTrialSlot slot(position);
    for (int sq = 0; sq < 64; ++sq) {
        const uint8_t code = position.m_board[sq];
        if ((code & BLACK) == 0 || code == BK || code == BP)
            continue;
        bool counts = sq == checker;
        if (!counts) {
            TMove moves[32];
            const uint8_t n = LegalMovesOf(position, static_cast<uint8_t>(sq), moves);
            counts = n != 0 && checker != 255;
            for (int i = 0; i < n && !counts; ++i) {
                const uint8_t made = slot.MakeBlack(moves[i], true);
                if (made == 0)
                    continue;
                counts = (made & 0x80) != 0 || !MatesInOne(slot.Child());
            }
        }
        if (counts && ++count >= Limit)
            return count;
    }
    return count;
}

} // namespace

uint8_t CountMobileBlackPieces(TChessboard& position, TSquareList* list)
{
    if (position.IsWhiteToMove())
        return AfterWhitePass(position, [list](TChessboard& pass) { return CountMobileBlackPieces(pass, list); });
    const uint8_t checker = PassedInCheckSquare(position);
    uint8_t count = 0;
    for (int sq = 0; sq < 64; ++sq) {
        if ((position.m_board[sq] & BLACK) == 0)
            continue;
        TMove moves[32];
        if (sq == checker || LegalMovesOf(position, static_cast<uint8_t>(sq), moves) != 0) {
            ++count;
            if (list != nullptr)
                list->AddUnique(static_cast<uint8_t>(sq));
        }
    }
    return count;
}

bool CanBlackNonKingPieceMove(TChessboard& position)
{
    if (position.IsWhiteToMove())
        return AfterWhitePass(position, [](TChessboard& pass) { return CanBlackNonKingPieceMove(pass); });
    const uint8_t checker = PassedInCheckSquare(position);
    for (int sq = 0; sq < 64; ++sq) {
        const uint8_t code = position.m_board[sq];
        if ((code & BLACK) == 0 || code == BK)
            continue;
        if (sq == checker)
            return true;
        TMove moves[32];
        if (checker != 255 ? LegalMovesOf(position, static_cast<uint8_t>(sq), moves) != 0
                           : HasBlackPieceUnpunishedMoveSimple(position, static_cast<uint8_t>(sq)))
            return true;
    }
    return false;
}

uint8_t CountBlackOfficersWithSafeMoveUpTo127(TChessboard& position)
{
    return CountBlackOfficersWithSafeMoveLimited<127>(position);
}

bool HasBlackOfficerWithSafeMove(TChessboard& position)
{
    return CountBlackOfficersWithSafeMoveLimited<1>(position) != 0;
}
