// The White king's steps out of a Black bishop's way and White's winning captures.
#include "heuristics/bishop_trial_moves.h"

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "search/fixed_depth.h"
#include "search/search_support.h"

namespace {

using board_lines::KingDistance;

void PlaceWhiteKing(TChessboard& p, uint8_t to)
{
    p.m_board[p.WhiteKingSquare()] = EMPTY;
    p.m_board[to] = WK;
    p.m_byWhiteKingFile = static_cast<int8_t>(FileOf(to));
    p.m_byWhiteKingRank = static_cast<int8_t>(RankOf(to));
}

int8_t BlackKingChecker(const TChessboard& p)
{
    uint8_t pairs[64];
    uint64_t count = 0;
    return static_cast<int8_t>(p.CollectWhiteCapturersForEvasion(p.m_byBlackKingFile, p.m_byBlackKingRank, pairs,
                                                                  count));
}

// Away: the king must end two squares or more from the target; off: it only has to leave it.
template <bool Away>
bool StepWhiteKingFromSquare(TChessboard& p, int file, int rank)
{
    const int kf = p.m_byWhiteKingFile, kr = p.m_byWhiteKingRank;
    if (Away ? KingDistance(kf, kr, file, rank) >= 2 : (kf != file || kr != rank))
        return true;
    const uint8_t home = p.WhiteKingSquare();
    const int8_t checker = p.m_chBlackKingChecker;
    uint8_t remembered[8];
    int count = 0;
    for (int df = -1; df <= 1; ++df) {
        for (int dr = -1; dr <= 1; ++dr) {
            const int nf = kf + df, nr = kr + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(nf, nr) || (nf == file && nr == rank))
                continue;
            const uint8_t n = Square(nf, nr);
            if (p.m_board[n] != EMPTY || (Away && KingDistance(nf, nr, file, rank) < 2)
                || p.IsSquareAttackedByBlackWithout(nf, nr, home))
                continue;
            PlaceWhiteKing(p, n);
            p.m_chBlackKingChecker = BlackKingChecker(p);
            if (!CanBlackGiveDangerousCheck(p))
                return true;
            remembered[count++] = n;
            PlaceWhiteKing(p, home);
            p.m_chBlackKingChecker = checker;
        }
    }
    if (count == 0)
        return false;
    PlaceWhiteKing(p, remembered[0]);
    return true;
}

} // namespace

bool MoveWhiteKingAwayFromSquare(TChessboard& position, int file, int rank)
{
    return StepWhiteKingFromSquare<true>(position, file, rank);
}

bool MoveWhiteKingOffSquare(TChessboard& position, int file, int rank)
{
    return StepWhiteKingFromSquare<false>(position, file, rank);
}

bool DoAllBlackRepliesAllowMateInFour(TChessboard& position)
{
    if (position.m_pSearchContext == nullptr)
        return false;
    TMove moves[MOVE_BUFFER_SIZE];
    const int count = GenerateBlackReplyList(position, moves);
    bool anyLegal = false;
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(position);
        TMove move = moves[i];
        const uint8_t made = child.MakeBlackMove(&move, false);
        if (made == 0)
            continue;
        if (made == 255 || !HasWhiteMateInFour(child))
            return false;
        anyLegal = true;
    }
    return anyLegal || position.m_chBlackKingChecker >= 0;
}

bool FindWhiteCaptureForcingMateInFour(TChessboard& position)
{
    TChessboard& p = position;
    if (p.m_pSearchContext == nullptr)
        return false;
    TMove captures[TChessboard::MAX_GENERATED_MOVES];
    for (uint8_t square = 0; square < 64; ++square) {
        if ((p.m_board[square] & WHITE) == 0)
            continue;
        const int n = p.GenerateWhitePieceCaptures(square, captures);
        for (int i = 0; i < n; ++i) {
            TChessboard& c = CopyToChildSlot(p);
            TMove move = captures[i];
            if (c.MakeWhiteMove(&move) == 0)
                continue;
            const uint8_t to = captures[i].to;
            const int cf = FileOf(to), cr = RankOf(to);
            const bool nextToKing = KingDistance(cf, cr, c.m_byBlackKingFile, c.m_byBlackKingRank) == 1;
            if (c.m_chBlackKingChecker < 0 || c.m_chBlackKingChecker == to) {
                uint8_t attacker = 0;
                if ((nextToKing && !c.IsSquareAttackedByWhite(cf, cr)) || c.FindLegalBlackAttacker(cf, cr, &attacker))
                    continue;
            } else if (nextToKing) {
                const uint8_t king = c.BlackKingSquare();
                c.m_board[king] = EMPTY;
                const bool defended = c.IsSquareAttackedByWhiteScan(cf, cr);
                c.m_board[king] = BK;
                if (!defended)
                    continue;
            }
            if (DoAllBlackRepliesAllowMateInFour(c)) {
                p.m_pSearchContext->m_state.m_mateMove = captures[i];
                return true;
            }
        }
    }
    return false;
}
