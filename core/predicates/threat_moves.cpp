// White's forcing moves (checks and quiet moves that threaten mate) and Black's only reply to a threat or a check:
// the candidate lists of the FindForcedMate threat class and the forcing lines of the king-march test, with the
// small services they rest on (the mate threats after Black's pass, a White queen or rook left hanging, a Black
// promotion that would cover a square).
#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/search_hooks.h"

using namespace predicates;

namespace {

// 3 per knight and bishop, 9 per queen, 5 per rook, 1 per pawn; side 0 White, 1 Black.
int SideMaterial(const TChessboard& p, int side)
{
    const uint8_t* c = p.m_byPieceCount;
    return 3 * (c[PC_WHITE_BISHOPS + side] + c[PC_WHITE_KNIGHTS + side]) + 9 * c[PC_WHITE_QUEENS + side]
           + 5 * c[PC_WHITE_ROOKS + side] + c[PC_WHITE_PAWNS + side];
}

// White, to move in `before`, could take the Black queen on the square: the king next to it with the square
// unattacked once the king is lifted, or (unless in check from another piece) an unpinned other piece.
bool CouldWhiteTakeQueen(const TChessboard& before, uint8_t queen)
{
    const int f = FileOf(queen), r = RankOf(queen);
    const bool kingTakes = IsWhiteKingNextTo(before, f, r)
                           && !before.IsSquareAttackedByBlackWithout(f, r, before.WhiteKingSquare());
    if (kingTakes)
        return true;
    if (before.m_chWhiteKingChecker >= 0 && before.m_chWhiteKingChecker != queen)
        return false;
    uint8_t entry;
    return before.FindLegalWhiteAttacker(f, r, &entry);
}

enum class TThreatForm { ListVerify, AddVerify, Count };

// One candidate played: `before` is the position before the move, `after` the made copy (Black to move).
template <TThreatForm Form>
bool IsThreatMove(TChessboard& before, TChessboard& after, const TMove& move)
{
    if (after.m_chBlackKingChecker >= 0)
        return true;
    if (Form != TThreatForm::Count && HasBlackExactlyOneLegalMove(after))
        return true;
    const uint8_t captured = before.m_board[move.to];
    if (Form == TThreatForm::AddVerify && captured != EMPTY && after.m_board[move.to] != WP
        && IsPinnedToBlackKingAt(after, move.to))
        return true;

    // The threat tests.
    const bool whiteHeavy = before.m_byPieceCount[PC_WHITE_QUEENS] + before.m_byPieceCount[PC_WHITE_ROOKS] != 0;
    const bool queenRule = captured != EMPTY && whiteHeavy && BlackOfficers(before) <= 4;
    bool threat;
    if (Form == TThreatForm::ListVerify && !queenRule) {
        threat = ThreatensMateInOne(after);
    } else {
        bool decided = false;
        threat = false;
        if (queenRule && MaterialValue(captured) <= 3 && before.m_byPieceCount[PC_BLACK_QUEENS] != 0) {
            for (int sq = 0; sq < 64 && !decided; ++sq)
                if (before.m_board[sq] == BQ && CouldWhiteTakeQueen(before, static_cast<uint8_t>(sq))) {
                    decided = true;
                    threat = ThreatensMateInOne(after);
                }
        }
        if (!decided)
            threat = CanBlackTakeMovedWhitePiece(after, move.to, Form != TThreatForm::ListVerify)
                         ? ThreatensMateInOne(after)
                         : ThreatensMateInTwo(after);
    }
    if (threat)
        return true;

    // The boxed Black king.
    if (after.m_wPliesLeft <= 2 || SideMaterial(after, 0) <= SideMaterial(after, 1))
        return false;
    const int flights = CountBlackKingFlightsFrom(after, after.m_byBlackKingFile, after.m_byBlackKingRank);
    int flag = 0;
    if (captured != EMPTY)
        flag = (captured & KIND_MASK) != KIND_PAWN || CanBlackPromoteAttackingSquare(after, move.to) ? 1 : 0;
    return flights <= flag && FindHangingWhiteHeavyPiece(after) == 255 && CanBlackMove(after) == (flights != 0);
}

template <TThreatForm Form>
uint8_t CollectWhiteThreatMoves(TChessboard& position, uint8_t count, TMove* out)
{
    TMove moves[MOVE_BUFFER];
    const int n = GenerateWhiteTrialMoves(position, moves);
    const uint8_t given = count;
    TTrialSlot slot(position);
    for (int i = 0; i < n; ++i) {
        if (Form == TThreatForm::AddVerify) {
            bool listed = false;
            for (int j = 0; j < given && !listed; ++j)
                listed = IsSameMove(out[j], moves[i]);
            if (listed)
                continue;
        }
        if (slot.MakeWhite(moves[i]) == 0)
            continue;
        if (IsThreatMove<Form>(position, slot.Child(), moves[i]) && count < 255)
            out[count++] = moves[i];
    }
    return count;
}

// Black's replies for the only-reply tests, each made in the next slot: test(child, move) answers whether the
// reply qualifies. 1 exactly one qualified (written out), 0 otherwise; a reply after which White cannot mate makes
// the answer 0 at once; the second qualifying reply is written out before the answer 0.
template <typename Qualifies>
bool FindOnlyBlackReply(TChessboard& position, TMove* out, Qualifies&& qualifies)
{
    TMove moves[MOVE_BUFFER];
    const int n = GenerateBlackTrialMoves(position, moves);
    TTrialSlot slot(position);
    int found = 0;
    for (int i = 0; i < n; ++i) {
        const uint8_t made = slot.MakeBlack(moves[i]);
        if (made == 0)
            continue;
        if ((made & 0x80) != 0)
            return false;
        if (!qualifies(slot.Child(), moves[i]))
            continue;
        *out = moves[i];
        if (++found == 2)
            return false;
    }
    return found == 1;
}

} // namespace

bool CanBlackTakeMovedWhitePiece(const TChessboard& after, uint8_t t, bool withEnPassant)
{
    const int f = FileOf(t), r = RankOf(t);
    if (DoesBlackDefendSquare(after, f, r))
        return true;
    if (!withEnPassant || after.m_board[t] != WP || r != 3 || after.m_lastMove.to != t
        || after.m_lastMove.from != t - 16)
        return false;
    for (int df : {-1, 1}) {
        const int ef = f + df;
        if (ef < 0 || ef > 7 || after.m_board[Square(ef, 3)] != BP)
            continue;
        const TMove capture = MakeMove(Square(ef, 3), Square(f, 2));
        if (IsBlackMovePinFree(after, capture.from, capture.to) && !after.DoesBlackMoveExposeKing(capture))
            return true;
    }
    return false;
}

bool ThreatensMateInOne(TChessboard& position)
{
    if (position.m_chBlackKingChecker >= 0)
        return false;
    TTrialSlot slot(position);
    TChessboard& pass = slot.Copy();
    TurnIntoBlackPass(pass, position.m_chWhiteKingChecker);
    return MatesInOne(pass);
}

bool ThreatensMateInTwo(TChessboard& position)
{
    if (position.m_chBlackKingChecker >= 0)
        return false;
    TTrialSlot slot(position);
    TChessboard& pass = slot.Copy();
    TurnIntoBlackPass(pass, position.m_chWhiteKingChecker);
    if (MatesInOne(pass))
        return true;
    if (pass.m_wPliesLeft < 3)
        return false;
    pass.m_wPliesLeft = 3;
    return MatesInTwo(pass);
}

bool CanBlackMove(TChessboard& position)
{
    if (!position.IsWhiteToMove())
        return BlackHasLegalMove(position);
    TTrialSlot slot(position);
    TChessboard& pass = slot.Copy();
    if (!pass.MakeNullMoveAtWhiteKing())
        return false;
    return BlackHasLegalMove(pass);
}

uint8_t FindHangingWhiteHeavyPiece(const TChessboard& position)
{
    for (uint8_t code : {WQ, WR}) {
        for (int sq = 0; sq < 64; ++sq) {
            if (position.m_board[sq] != code)
                continue;
            const int f = FileOf(static_cast<uint8_t>(sq)), r = RankOf(static_cast<uint8_t>(sq));
            if (!CanBlackTakeOnSquare(position, f, r))
                continue;
            if (!position.IsSquareAttackedByWhite(f, r))
                return static_cast<uint8_t>(sq);
            // Defended: won only by a cheaper capturer (the king never takes a defended piece).
            if (position.m_chBlackKingChecker >= 0 && position.m_chBlackKingChecker != sq)
                continue;
            uint8_t attackers[40];
            const uint8_t n = position.CollectLegalBlackAttackers(f, r, attackers);
            for (int i = 0; i < n; ++i)
                if (MaterialValue(position.m_board[attackers[i] & 63]) < MaterialValue(code))
                    return static_cast<uint8_t>(sq);
        }
    }
    return 255;
}

bool CanBlackPromoteAttackingSquare(TChessboard& position, uint8_t square)
{
    if (square > 63 || position.IsSquareAttackedByBlack(FileOf(square), RankOf(square)))
        return false;
    for (int file = 0; file < 8; ++file) {
        const uint8_t pawn = Square(file, 1);
        if (position.m_board[pawn] != BP)
            continue;
        for (int df = -1; df <= 1; ++df) {
            const int tf = file + df;
            if (tf < 0 || tf > 7)
                continue;
            const uint8_t target = Square(tf, 0);
            const uint8_t there = position.m_board[target];
            if (df == 0 ? there != EMPTY : (there & WHITE) == 0 || there == WK)
                continue;
            if (!IsBlackMovePinFree(position, pawn, target)
                || position.IsAttackedByWhiteWithSquareEmptied(tf, 0, pawn))
                continue;
            for (uint8_t kind : {BQ, BN}) {
                TemporaryMove promoted(position, pawn, target, kind & KIND_MASK);
                if (position.DoesPieceAttackSquare(square, target))
                    return true;
            }
        }
    }
    return false;
}

uint8_t ListWhiteThreatMovesVerify(TChessboard& position, TMove* moves)
{
    return CollectWhiteThreatMoves<TThreatForm::ListVerify>(position, 0, moves);
}

uint8_t AddWhiteThreatMoves3Verify(TChessboard& position, uint8_t count, TMove* moves)
{
    return CollectWhiteThreatMoves<TThreatForm::AddVerify>(position, count, moves);
}

uint8_t CountWhiteThreatMoves(TChessboard& position, TMove* moves)
{
    return CollectWhiteThreatMoves<TThreatForm::Count>(position, 0, moves);
}

bool FindOnlyBlackReplyToThreat(TChessboard& position, TMove* out)
{
    return FindOnlyBlackReply(position, out, [&](TChessboard& child, const TMove&) {
        if (MatesInOne(child))
            return false;
        if (child.m_wPliesLeft <= 1)
            return true;
        if (child.m_wPliesLeft <= 5)
            return !HasWhiteMateInThreeByCheck(child);
        TTrialSlot deeper(child);
        TChessboard& five = deeper.Copy();
        five.m_wPliesLeft = 5;
        five.m_pParent = child.m_pParent;
        return !HasWhiteMateInThreeByCheck(five);
    });
}

bool FindOnlyBlackReplyToCheck(TChessboard& position, TMove* out)
{
    if (CountBlackKingFlightsFrom(position, position.m_byBlackKingFile, position.m_byBlackKingRank) > 1)
        return false;
    const int8_t checker = position.m_chBlackKingChecker;
    return FindOnlyBlackReply(position, out, [&](TChessboard& child, const TMove& reply) {
        return checker < 0 || reply.to == checker || position.m_board[reply.from] == BK || !MatesInOne(child);
    });
}
