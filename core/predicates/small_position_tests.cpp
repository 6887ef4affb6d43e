// Small tests and counts shared by the predicates, the filters and the evaluator: a passed-pawn test with one
// piece lifted, the mobile White officers, the squares ahead on a White pawn's way, and whether every Black reply
// runs into a short mate.
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/search_hooks.h"

using namespace predicates;

bool IsWhitePawnPassedWithoutPiece(TChessboard& position, uint8_t pawn, uint8_t lifted)
{
    TemporaryPieceRemoval removal(position, lifted);
    const int f = FileOf(pawn);
    for (int r = RankOf(pawn) + 1; r <= 6; ++r) {
        const uint8_t code = position.m_board[Square(f, r)];
        if (code == WP || code == BP)
            return false;
        for (int df = -1; df <= 1; df += 2)
            if (IsOnBoard(f + df, r) && position.m_board[Square(f + df, r)] == BP)
                return false;
    }
    return true;
}

bool HasWhitePieceMoveToUnattackedSquare(TChessboard& position, uint8_t square)
{
    TMove moves[MOVE_BUFFER];
    const int count = position.GenerateWhitePieceMoves(square, moves);
    TTrialSlot slot(position);
    for (int i = 0; i < count; ++i)
        if (slot.MakeWhite(moves[i]) != 0 &&
            !slot.Child().IsSquareAttackedByBlack(FileOf(moves[i].to), RankOf(moves[i].to)))
            return true;
    return false;
}

uint8_t ListMobileWhiteOfficers(TChessboard& position, TSquareList& list)
{
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = position.m_board[s];
        if (!(code & WHITE) || code == WK || code == WP || list.Contains(s))
            continue;
        if (HasWhitePieceMoveToUnattackedSquare(position, s))
            list.AddUnique(s);
    }
    return list.m_byCount;
}

namespace {

// The rule of the squares on a White pawn's way from (a, b): the square itself; or a square above rank b that is
// one rank above it on a neighbouring file, or above the pawn or a square of the way that is empty or holds a
// Black pawn, or diagonally above a White piece standing on the way.
bool IsOnWhitePawnPath(const TChessboard& p, int a, int b, int x, int y, bool self)
{
    if (self && x == a && y == b)
        return true;
    if (y <= b)
        return false;
    if (y == b + 1 && std::abs(x - a) == 1)
        return true;
    // The pawn's own square is passed like an empty one: the square in front of the pawn is on its way.
    const uint8_t below = p.m_board[Square(x, y - 1)];
    const bool start = x == a && y - 1 == b;
    if ((start || below == EMPTY || below == BP) && IsOnWhitePawnPath(p, a, b, x, y - 1, true))
        return true;
    if (x > 0 && (p.m_board[Square(x - 1, y - 1)] & WHITE) && IsOnWhitePawnPath(p, a, b, x - 1, y - 1, true))
        return true;
    return x < 7 && (p.m_board[Square(x + 1, y - 1)] & WHITE) && IsOnWhitePawnPath(p, a, b, x + 1, y - 1, true);
}

} // namespace

bool IsSquareAheadOnWhitePawnPath(const TChessboard& position, int file, int rank, uint8_t square)
{
    return IsOnWhitePawnPath(position, file, rank, FileOf(square), RankOf(square), false);
}

bool EveryBlackReplyAllowsMateInTwo(TChessboard& position)
{
    // Without the leaf mate tests of the searches nothing is proven.
    if (SearchHooks.m_pfnHasWhiteMateInOne == nullptr || SearchHooks.m_pfnHasWhiteMateInTwo == nullptr)
        return false;
    TMove replies[MOVE_BUFFER];
    const int count = GenerateBlackTrialMoves(position, replies);
    TTrialSlot slot(position);
    bool played = false;
    for (int i = 0; i < count; ++i) {
        const uint8_t made = slot.MakeBlack(replies[i]);
        if (made & 0x80)
            return false;
        if (made == 0)
            continue;
        played = true;
        TChessboard& child = slot.Child();
        bool mate;
        if (child.m_wPliesLeft == 1) {
            mate = SearchHooks.m_pfnHasWhiteMateInOne(child);
        } else if (child.m_wPliesLeft == 3) {
            mate = SearchHooks.m_pfnHasWhiteMateInTwo(child);
        } else {
            // A further copy cut to three plies, linked to the reply's parent.
            TChessboard& cut = *ChildSlot(child);
            cut = child;
            cut.m_wPliesLeft = 3;
            cut.m_pParent = child.m_pParent;
            mate = SearchHooks.m_pfnHasWhiteMateInTwo(cut);
        }
        if (!mate)
            return false;
    }
    return played || position.m_chBlackKingChecker >= 0;
}
