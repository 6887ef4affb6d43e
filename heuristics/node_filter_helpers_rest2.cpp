// Pawn escorts, promotions kept after Black's replies, and loose tracked pieces.
#include "heuristics/node_filter_helpers.h"

#include <algorithm>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/board_lines.h"
#include "search/search_support.h"

namespace {

bool IsWhiteOfficer(uint8_t code)
{
    const uint8_t kind = code & KIND_MASK;
    return (code & WHITE) != 0
           && (kind == KIND_BISHOP || kind == KIND_ROOK || kind == KIND_QUEEN || kind == KIND_KNIGHT);
}

// The White pawn on (file, 6) escorted by the king on (kingFile, 6 or 7) is a candidate: nothing White on its
// promotion square, nothing Black above the king, and the king at the edge on that side or nothing Black two
// files away on the last rank.
bool IsEscortCandidate(const TChessboard& p, int file, int kingFile)
{
    if (p.m_board[Square(file, 6)] != WP || (p.m_board[Square(file, 7)] & WHITE) != 0
        || (p.m_board[Square(kingFile, 7)] & BLACK) != 0)
        return false;
    const int beyond = 2 * file - kingFile;
    return beyond < 0 || beyond > 7 || (p.m_board[Square(beyond, 7)] & BLACK) == 0;
}

// Black holds the promotion square of the candidate on `file`: it defends or reaches a Black piece standing there,
// or, on an empty square with a single attacker, brings another piece to attack it. A candidate that does not
// count (a White piece there, or several attackers already) is kept too.
bool DoesBlackKeepPromotionSquare(TChessboard& p, int file)
{
    const uint8_t code = p.m_board[Square(file, 7)];
    if ((code & BLACK) != 0)
        return p.IsSquareAttackedByBlack(file, 7) || CanOtherBlackPieceReachSquare(p, file, 7);
    if (code != EMPTY)
        return true;
    uint8_t attackers[16];
    if (p.CollectLegalBlackAttackersWithKingXRay(file, 7, attackers) != 1)
        return true;
    TMove moves[64];
    return CollectBlackMovesAttackingSquare(p, file, 7, moves, attackers[0]) != 0;
}

// The moves that escort a White pawn on the file: while the Black king stands more than one file away, every move
// of the White queens and rooks; none otherwise. The count.
int CollectPawnEscortMoves(const TChessboard& p, int file, TMove* moves)
{
    if (std::abs(p.m_byBlackKingFile - file) <= 1
        || p.m_byPieceCount[PC_WHITE_QUEENS] + p.m_byPieceCount[PC_WHITE_ROOKS] == 0)
        return 0;
    int count = 0;
    for (uint8_t s = 0; s < 64; ++s)
        if (p.m_board[s] == WQ || p.m_board[s] == WR)
            count += p.GenerateWhitePieceMoves(s, moves + count);
    return count;
}

// White to move after Black's reply: the reply left a White pawn below it whose run an escort move frees. The
// reply counts as answered unless a rule of the test rejects it: 1 answered, 0 rejected, 2 White wins outright.
int RateReplyByEscort(TChessboard& after, const TChessboard& before, const TMove& reply)
{
    const TMove white = before.m_lastMove;
    const TChessboard* parent = before.m_pParent;
    if (before.m_wPliesLeft < 3 || parent == nullptr || white.to >= 64 || parent->m_board[white.to] != BP)
        return 0;
    const int file = FileOf(reply.to);
    int pawnRank = -1;
    for (int r = RankOf(reply.to) - 1; r >= 1 && pawnRank < 0; --r) {
        const uint8_t code = after.m_board[Square(file, r)];
        if (code == WP)
            pawnRank = r;
        else if (code != EMPTY)
            return 0;
    }
    if (pawnRank < 0 || std::abs(FileOf(white.to) - after.m_byBlackKingFile) < 2)
        return 0;
    TMove escorts[TChessboard::MAX_GENERATED_MOVES];
    const int count = CollectPawnEscortMoves(after, FileOf(white.to), escorts);
    for (int i = 0; i < count; ++i) {
        const predicates::TInPlaceMove played(after, escorts[i].from, escorts[i].to, after.m_board[escorts[i].from]);
        if (CanWhitePawnRunUnopposed(after, file, pawnRank))
            return 2;
    }
    return 1;
}

} // namespace

// ---- part 2 -------------------------------------------------------------------------------------------------------

bool CanEscortedPawnPromote(TChessboard& p)
{
    if (p.m_byWhiteKingRank < 6)
        return false;
    const int f = p.m_byWhiteKingFile;
    for (const int file : {f - 1, f + 1}) {
        if (file < 0 || file > 7 || !IsEscortCandidate(p, file, f))
            continue;
        const uint8_t promotion = Square(file, 7);
        if (p.m_pParent != nullptr && board_lines::KingDistance(p.m_pParent->WhiteKingSquare(), promotion) <= 1)
            continue;
        if (!DoesBlackKeepPromotionSquare(p, file))
            return true;
    }
    return false;
}

bool DoAllRepliesLetWhitePawnWin(TChessboard& p)
{
    TMove replies[predicates::MOVE_BUFFER];
    const int count = predicates::GenerateBlackTrialMoves(p, replies);
    predicates::TTrialSlot slot(p);
    bool any = false;
    for (int i = 0; i < count; ++i) {
        if (IsWhiteOfficer(p.m_board[replies[i].to]))
            return false;
        const uint8_t made = slot.MakeBlack(replies[i]);
        if (made == 0)
            continue;
        if (made == 255)
            return false;
        any = true;
        TChessboard& after = slot.Child();
        if (IsLastMovedBlackPieceEnPrise(after) || CanWhitePawnPromoteInTime(after))
            continue;
        const int rating = RateReplyByEscort(after, p, replies[i]);
        if (rating == 0)
            return false;
        if (rating == 2)
            return true;
    }
    return any || p.m_chBlackKingChecker >= 0;
}

bool HasLooseTrackedPieceNear(const TChessboard& p, uint8_t square)
{
    if (p.m_pSearchContext == nullptr)
        return false;
    const TSearchState& state = StateOf(p);
    const int tracked = std::min<int>(state.m_byTrackedPieceCount, 8);
    const int targets = std::min<int>(state.m_byTrackedPieceCount2, 8);
    const uint8_t* first = state.m_byTrackedPieceSquaresAux;
    for (int i = 0; i < tracked; ++i) {
        const uint8_t t = p.m_byMovedBlackPieces[i];
        if (t >= 64 || board_lines::KingDistance(t, square) > 1
            || std::find(first, first + targets, state.m_byTrackedPieceRootSquares[i]) == first + targets)
            continue;
        if (!p.IsSquareAttackedByBlack(FileOf(t), RankOf(t)))
            return true;
    }
    return false;
}
