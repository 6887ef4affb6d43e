// The edge step's check probes.
#include "heuristics/cut_probes_rest.h"

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "search/reply_tests.h"
#include "search/safe_moves.h"
#include "search/search_support.h"

namespace {

// The check just played (Black to move) cannot be answered by taking the checking piece.
bool IsCheckSafe(const TChessboard& c, const TMove& move)
{
    const uint8_t checker = static_cast<uint8_t>(c.m_chBlackKingChecker);
    if (checker == NO_CHECK)
        return false;
    if (checker != DOUBLE_CHECK)
        return !c.CanBlackTakeWhitePieceOn(checker);
    const int tf = FileOf(move.to), tr = RankOf(move.to);
    return board_lines::KingDistance(tf, tr, c.m_byBlackKingFile, c.m_byBlackKingRank) != 1 ||
           c.IsSquareAttackedByWhite(tf, tr);
}

bool IsLinePiece(uint8_t code) { return (code & KIND_MASK) == KIND_BISHOP || (code & KIND_MASK) == KIND_ROOK || (code & KIND_MASK) == KIND_QUEEN; }

// Black's replies to the check (the evasions; a position not in check gives every piece's moves and, under a move
// restriction, the pass).
int ListBlackReplies(const TChessboard& c, TMove* moves)
{
    if (c.m_chBlackKingChecker != static_cast<int8_t>(NO_CHECK))
        return c.GenerateBlackEvasions(moves);
    int n = 0;
    for (uint8_t s = 0; s < 64; ++s)
        if ((c.m_board[s] & BLACK) && n < TChessboard::MAX_GENERATED_MOVES - 32)
            n += c.GenerateBlackPieceMoves(s, moves + n);
    if (c.m_byRestrictionMode != 0) {
        const uint8_t king = Square(c.m_byBlackKingFile, c.m_byBlackKingRank);
        moves[n++] = MakeMove(king, king);
    }
    return n;
}

// Every Black reply to the check just played is the harmless step back or hopeless for Black.
bool DoRepliesForceRepetition(TChessboard& c, uint8_t u, uint8_t v)
{
    TMove replies[TChessboard::MAX_GENERATED_MOVES];
    const int n = ListBlackReplies(c, replies);
    for (int i = 0; i < n; ++i) {
        TChessboard& after = CopyToChildSlot(c);
        TMove reply = replies[i];
        const uint8_t made = after.MakeBlackMove(&reply, false);
        if (made == 0)
            continue;
        if (made == 255)
            return false;
        if (reply.from == v && reply.to == u) {
            if (RepeatsEarlierPosition(after))
                return false;
            continue;
        }
        if (reply.to != u || after.m_wPliesLeft <= 1)
            return false;
        const bool escapes = (after.m_dwSpecialHeuristics & SH_SEASNAKE) != 0
                                 ? HasBlackOfficerMoveAvoidingShortMate(after)
                                 : HasBlackOfficerMoveAvoidingMateInOne(after);
        if (escapes)
            return false;
    }
    return true;
}

} // namespace

int ListSafeWhiteChecks(TChessboard& p, TMove* out)
{
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    const int n = p.GenerateWhiteCheckingMoves(moves);
    int count = 0;
    for (int i = 0; i < n && count < 2; ++i) {
        TChessboard& child = CopyToChildSlot(p);
        TMove move = moves[i];
        if (child.MakeWhiteMove(&move) != 0 && IsCheckSafe(child, move))
            out[count++] = move;
    }
    return count;
}

bool FindWhiteCheckLeavingOneDefence(TChessboard& p, TMove* move)
{
    TMove checks[2];
    if (ListSafeWhiteChecks(p, checks) != 1)
        return false;
    TChessboard& child = CopyToChildSlot(p);
    TMove check = checks[0];
    if (child.MakeWhiteMove(&check) == 0)
        return false;
    // The flights with the king lifted; the king goes back before anything else is asked.
    const uint8_t kingSquare = Square(child.m_byBlackKingFile, child.m_byBlackKingRank);
    child.m_board[kingSquare] = 0;
    const uint8_t flights = ListBlackKingFlightSquares(child);
    child.m_board[kingSquare] = BK;
    if (flights >= 2)
        return false;
    if (flights == 1 && child.m_pSearchContext != nullptr) {
        const uint8_t flight = StateOf(child).m_byFlightSquares[0];
        if (p.m_board[flight] & WHITE)
            return false;
    }
    int defences = flights;
    const uint8_t checker = static_cast<uint8_t>(child.m_chBlackKingChecker);
    if (checker < 64 && IsLinePiece(child.m_board[checker])) {
        const int cf = FileOf(checker), cr = RankOf(checker);
        const int kf = child.m_byBlackKingFile, kr = child.m_byBlackKingRank;
        const int df = (kf > cf) - (kf < cf), dr = (kr > cr) - (kr < cr);
        for (int f = cf + df, r = cr + dr; (f != kf || r != kr) && defences <= 1; f += df, r += dr) {
            uint8_t pairs[40];
            defences += child.CollectBlackInterposers(static_cast<int8_t>(f), static_cast<int8_t>(r), pairs);
        }
    }
    if (defences > 1)
        return false;
    *move = check;
    return true;
}

int FindWhiteCheckForcingRepetition(TChessboard& p, TMove* out)
{
    const uint8_t u = p.m_lastMove.from, v = p.m_lastMove.to;
    TMove checks[TChessboard::MAX_GENERATED_MOVES];
    const int n = p.GenerateWhiteCheckingMoves(checks);
    for (int i = 0; i < n; ++i) {
        TChessboard& child = CopyToChildSlot(p);
        TMove check = checks[i];
        if (child.MakeWhiteMove(&check) == 0 || !DoRepliesForceRepetition(child, u, v))
            continue;
        out[0] = check;
        return 1;
    }
    return 0;
}
