#include "search/reply_tests.h"

#include "core/predicates/position_predicates.h"
#include "search/fixed_depth.h"
#include "search/leaf_mate_tests.h"
#include "search/mate_in_two.h"
#include "search/search_skeleton.h"

#include "core/rules/special_heuristics.h"
#include "register/position_analysis_cache.h"
#include "search/chain_tests.h"

namespace {

// White mates within 3 plies after a Black move (a copy limited to 3 plies when more are left).
bool HasShortMate(TChessboard& after)
{
    if (after.m_wPliesLeft == 0)
        return false;
    if (after.m_wPliesLeft <= 3)
        return after.m_wPliesLeft == 1 ? HasWhiteMateInOne(after) : HasWhiteMateInTwo(after);
    TChessboard& limited = *ChildSlot(after);
    limited = after;
    limited.m_pParent = after.m_pParent;
    limited.m_wPliesLeft = 3;
    return HasWhiteMateInTwo(limited);
}

template <bool Short>
bool OfficerMoveAvoidsMate(TChessboard& position)
{
    if (position.m_wPliesLeft < 2)
        return false;
    TChessboard& passed = CopyToChildSlot(position);
    if (!passed.MakeNullMoveAtWhiteKingIfNotInCheck())
        return false;
    TMove moves[MOVE_BUFFER_SIZE];
    for (uint8_t square = 0; square < 64; ++square) {
        if (passed.m_board[square] < BB)
            continue; // not a Black officer
        const uint8_t count = passed.GenerateBlackPieceMoves(square, moves);
        // A move that escapes, or that the mate test refutes, ends the walk.
        const TReplyWalk walk = WalkBlackReplyList(passed, moves, count, [](TChessboard& after, const TMove&) {
            return Short ? HasShortMate(after) : after.m_wPliesLeft >= 1 && HasWhiteMateInOne(after);
        });
        if (walk.m_end != TReplyWalk::Complete)
            return true;
    }
    return false;
}

} // namespace

bool HasBlackOfficerMoveAvoidingMateInOne(TChessboard& position) { return OfficerMoveAvoidsMate<false>(position); }
bool HasBlackOfficerMoveAvoidingShortMate(TChessboard& position) { return OfficerMoveAvoidsMate<true>(position); }

bool HasBlackReplyAvoidingShortMate(TChessboard& position, uint16_t excludedMove)
{
    const uint8_t xFrom = static_cast<uint8_t>(excludedMove >> 8), xTo = static_cast<uint8_t>(excludedMove & 0xFF);
    TMove replies[MOVE_BUFFER_SIZE];
    const uint8_t count = GenerateBlackReplyList(position, replies);
    // The walk stops on a reply that avoids the short mate.
    const TReplyWalk walk = WalkBlackReplyListExcept(
        position, replies, count, [xFrom, xTo](const TMove& reply) { return reply.from == xFrom && reply.to == xTo; },
        [xTo](TChessboard& after, const TMove& reply) {
            if (after.m_wPliesLeft >= 1 && HasWhiteMateInOne(after))
                return true;
            if (after.m_wPliesLeft > 1 && HasShortMate(after))
                return true;
            if (reply.to != xTo || after.m_wPliesLeft <= 1)
                return false;
            const bool avoids = after.m_wPliesLeft == 3 ? HasBlackOfficerMoveAvoidingMateInOne(after)
                                                        : HasBlackOfficerMoveAvoidingShortMate(after);
            return !avoids;
        });
    return walk.m_end != TReplyWalk::Complete;
}

bool CanWhiteMateOrPromoteSafely(TChessboard& position)
{
    return position.m_wPliesLeft != 0 &&
           HasWhiteMateOrSafePromotionThen(position, 2, &AllBlackRepliesAllowMateOrSafePromotion);
}

bool AllBlackRepliesAllowMateOrSafePromotion(TChessboard& position)
{
    return DoAllBlackRepliesPass(position, [](TChessboard& after) { return CanWhiteMateOrPromoteSafely(after); });
}

// ---- The per-square test of the White king ----------------------------------------------------------------------

namespace {

constexpr uint8_t NONE = 255; // no square

// Not yet complete: the flanking-pawns predicate of the position predicates is not built. Answering false asks
// every Black king reply too, which can only make the per-square test fail more often.
bool AreFlankingWhitePawnsFree(const TChessboard&) { return false; }

// Plays the side to move's move on a copy in the next-ply slot: 0 when refused, 1 when White can no longer mate.
// Not yet complete: the per-square analyses' follow-up tests on the copy are not built; every other playable move
// answers 1, so that the caller asks the reply rather than passing it over.
uint8_t PlayMoveAndTestPerSquare(TChessboard& position, TMove move)
{
    TChessboard& copy = CopyToChildSlot(position);
    const uint8_t made = position.IsWhiteToMove() ? copy.MakeWhiteMove(&move) : copy.MakeBlackMove(&move, false);
    return made == 0 ? 0 : 1;
}

// Not yet complete: the sea-snake short-mate follow-ups (captures first, or the deep move search when the
// sea-snake piece is on the board) are not built; they prove nothing, so a reply without a mate in one refutes.
bool TryWhiteShortMateCaptures(TChessboard&, const TMove&, TSquareList*, const TSeaSnakeSquares&) { return false; }
bool TryWhiteShortMateMovesDeep(TChessboard&, const TMove&, TSquareList*, const TSeaSnakeSquares&) { return false; }

// Not yet complete: the search state has no per-square analyses' square list yet (nothing fills it), so no reply
// ends the test early.
bool IsPerSquareListedOrigin(const TChessboard&, uint8_t) { return false; }

// Puts the White king on s (file, rank): a piece other than a king standing there is taken off with its
// bookkeeping; the Black king's checker follows the new board.
void PutWhiteKingOn(TChessboard& p, uint8_t s)
{
    const uint8_t code = p.m_board[s];
    if (code != EMPTY && (code & KIND_MASK) != KIND_KING) {
        const int index = PieceCountIndex(code);
        const uint8_t before = index >= 0 ? p.m_byPieceCount[index] : 0;
        if (before != 0)
            --p.m_byPieceCount[index];
        uint8_t* tracked = code == WR ? p.m_byWhiteRookSquares
                         : code == WB ? p.m_byWhiteBishopSquares
                         : code == WN ? p.m_byWhiteKnightSquares
                                      : nullptr;
        if (tracked != nullptr && p.m_bPieceSquaresValid == 1 && before >= 2 && tracked[0] == s)
            tracked[0] = tracked[1];
        if (p.m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) {
            for (uint8_t moved : p.m_byMovedBlackPieces) {
                if (moved == s) {
                    p.m_dwSpecialHeuristics &= ~static_cast<uint32_t>(SH_DONTLETFIGUREUNBLOCK);
                    p.m_dwHeurParams = p.ComputeHeurParams();
                    break;
                }
            }
        }
        p.m_board[s] = EMPTY;
    }
    p.m_board[p.WhiteKingSquare()] = EMPTY;
    p.m_board[s] = WK;
    p.m_byWhiteKingFile = static_cast<int8_t>(FileOf(s));
    p.m_byWhiteKingRank = static_cast<int8_t>(RankOf(s));
    // The checker field is recomputed whole: the king may now block a check or uncover one, and two checkers
    // are recorded as a double check.
    uint8_t attackers[40];
    const uint8_t n = p.CollectWhiteAttackersWithKingPinMarked(p.m_byBlackKingFile, p.m_byBlackKingRank, attackers);
    const uint8_t checker = n == 0 ? NO_CHECK : n == 1 ? static_cast<uint8_t>(attackers[0] & 0x3F) : DOUBLE_CHECK;
    p.m_chBlackKingChecker = static_cast<int8_t>(checker);
}

// The square of the sea-snake piece: none when the record's first square is unset; else the first or the
// pendulum square when it holds the piece; else FindKeyPieceSquare.
uint8_t SeaSnakeKeySquare(const TChessboard& p, const TSeaSnakeSquares& seaSnake)
{
    if (static_cast<int8_t>(seaSnake.m_byFirst) < 0)
        return NONE;
    for (uint8_t s : {seaSnake.m_byFirst, seaSnake.m_byPendulum})
        if (s < 64 && p.m_board[s] == seaSnake.m_byPiece)
            return s;
    const uint8_t found = FindKeyPieceSquare(p, seaSnake);
    return found < 64 ? found : NONE;
}

// Black to move, the White king already on its square: every reply that matters allows a short mate.
bool DoRepliesAllowMateWithKingPlaced(TChessboard& p, bool flanking, const TSeaSnakeSquares& seaSnake,
                                      TSquareList* squareList)
{
    const uint8_t key = SeaSnakeKeySquare(p, seaSnake);
    const uint8_t blackKing = p.BlackKingSquare();
    int officerCanMove = -1; // asked once, when a pawn reply first needs it
    bool made = false;
    TMove replies[MOVE_BUFFER_SIZE];
    const uint8_t count = GenerateBlackReplyList(p, replies);
    for (int i = 0; i < count; ++i) {
        TMove reply = replies[i];
        if (reply.from == key || (flanking && reply.from == blackKing))
            continue;
        if (p.m_board[reply.from] == BP) {
            if (!CanBlackPawnCaptureFrom(p, reply.to))
                continue;
            if (officerCanMove < 0)
                officerCanMove = CanBlackOfficerMove(p) ? 1 : 0;
            if (officerCanMove == 1 || PlayMoveAndTestPerSquare(p, reply) == 0)
                continue;
        }
        if (IsPerSquareListedOrigin(p, reply.from))
            return true;
        TChessboard& after = CopyToChildSlot(p);
        const uint8_t result = after.MakeBlackMove(&reply, false);
        if (result == 0)
            continue;
        if (result & 0x80)
            return false;
        made = true;
        if (HasWhiteMateInOne(after))
            continue;
        const bool rescued = key == NONE ? TryWhiteShortMateCaptures(after, reply, squareList, seaSnake)
                                         : TryWhiteShortMateMovesDeep(after, reply, squareList, seaSnake);
        if (!rescued)
            return false;
    }
    // A stalemate is no win: with nothing made and Black not in check, Black must have had a legal move that
    // was passed over.
    return made || IsBlackInCheck(p) || BlackHasLegalMove(p);
}

bool DoesKingSquareHold(TChessboard& p, int file, int rank, const TSeaSnakeSquares& seaSnake,
                        TSquareList* squareList)
{
    if (!IsOnBoard(file, rank) || p.m_wPliesLeft < 2)
        return false;
    const uint8_t s = Square(file, rank);
    if (p.m_board[s] == BK)
        return false;
    const TChessboard saved = p;
    const bool flanking = AreFlankingWhitePawnsFree(p);
    PutWhiteKingOn(p, s);
    // Black to move must not be able to take the king.
    const bool holds = !p.IsSquareAttackedByBlack(file, rank)
                       && DoRepliesAllowMateWithKingPlaced(p, flanking, seaSnake, squareList);
    p = saved;
    return holds;
}

} // namespace

bool AllBlackRepliesAllowMateWithWhiteKingOn(TChessboard& position, int file, int rank,
                                             const TSeaSnakeSquares& seaSnake, TSquareList* squareList, bool report,
                                             uint8_t* out)
{
    if (position.IsWhiteToMove()) {
        TChessboard& passed = CopyToChildSlot(position);
        passed.MakeNullMoveAtWhiteKing();
        passed.m_chWhiteKingChecker = static_cast<int8_t>(NO_CHECK);
        return AllBlackRepliesAllowMateWithWhiteKingOn(passed, file, rank, seaSnake, squareList, report, out);
    }
    const bool holds = DoesKingSquareHold(position, file, rank, seaSnake, squareList);
    if (!report)
        return holds;
    if (holds && out != nullptr)
        *out = 1;
    return false;
}
