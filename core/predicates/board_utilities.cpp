// Small board utilities of the predicates: pawn placement tests, the queen-and-knight ending test, flipping the
// colours, the top of the parent chain, following a piece from the first ply, knight mobility and the attack test
// of White's pieces without the king.
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/search_hooks.h"

using namespace predicates;

namespace {

constexpr int KnightFile[8] = {-2, -2, -1, -1, 1, 1, 2, 2};
constexpr int KnightRank[8] = {-1, 1, -2, 2, -2, 2, -1, 1};

// A knight of W on (file, rank) has a jump to a square without a piece of W and is not pinned to its king.
template <bool W>
bool CanKnightMove(const TChessboard& p, int file, int rank)
{
    const uint8_t own = W ? WHITE : BLACK;
    if (p.m_board[Square(file, rank)] != (W ? WN : BN))
        return false;
    for (int i = 0; i < 8; ++i) {
        const int tf = file + KnightFile[i], tr = rank + KnightRank[i];
        if (!IsOnBoard(tf, tr) || (p.m_board[Square(tf, tr)] & own) != 0)
            continue;
        // A jump never stays on the king's line, so the pin rule for it is the pin test itself.
        return W ? p.PassesWhitePinRule(file, rank, tf, tr) : p.PassesBlackPinRule(file, rank, tf, tr);
    }
    return false;
}

// White to move: White mates within the plies left, at most three (mate in one or in two); without the searches'
// tests no mate is known.
bool HasWhiteShortMate(TChessboard& p)
{
    if (p.m_wPliesLeft <= 1)
        return SearchHooks.m_pfnHasWhiteMateInOne != nullptr && SearchHooks.m_pfnHasWhiteMateInOne(p);
    if (SearchHooks.m_pfnHasWhiteMateInTwo == nullptr)
        return false;
    if (p.m_wPliesLeft == 3)
        return SearchHooks.m_pfnHasWhiteMateInTwo(p);
    TTrialSlot slot(p);
    TChessboard& three = slot.Copy();
    three.m_pParent = p.m_pParent;
    three.m_wPliesLeft = 3;
    return SearchHooks.m_pfnHasWhiteMateInTwo(three);
}

// Restores the whole record when the test ends, whichever way it ends.
class TRecordGuard {
public:
    explicit TRecordGuard(TChessboard& p) : m_p(p), m_saved(p) {}
    ~TRecordGuard() { m_p = m_saved; }
    TRecordGuard(const TRecordGuard&) = delete;
    TRecordGuard& operator=(const TRecordGuard&) = delete;

private:
    TChessboard& m_p;
    TChessboard m_saved;
};

} // namespace

bool HasShortMateAfterRelocatingPiece(TChessboard& position, int fromFile, int fromRank, int toFile, int toRank)
{
    if (!IsOnBoard(fromFile, fromRank) || !IsOnBoard(toFile, toRank))
        return false;
    TRecordGuard restore(position);
    const uint8_t from = Square(fromFile, fromRank), to = Square(toFile, toRank);
    if (from != to) {
        position.m_board[to] = position.m_board[from];
        position.m_board[from] = EMPTY;
        if (!position.RecountPosition(false) || position.m_chBlackKingChecker >= 0)
            return false;
        position.m_dwHeurParams = position.ComputeHeurParams();
    }
    if (position.m_chWhiteKingChecker == static_cast<int8_t>(to) && CanWhiteCaptureOnSquare(position, toFile, toRank)) {
        // The mate in three of the searches, reached through the hook table (not installed: no mate known).
        if (SearchHooks.m_pfnHasWhiteMateInThree == nullptr)
            return false;
        if (position.IsWhiteToMove())
            return SearchHooks.m_pfnHasWhiteMateInThree(position);
        if (position.m_chBlackKingChecker >= 0)
            return false;
        TTrialSlot slot(position);
        TChessboard& pass = slot.Copy();
        TurnIntoBlackPass(pass, position.m_chWhiteKingChecker);
        return SearchHooks.m_pfnHasWhiteMateInThree(pass);
    }
    if (!position.IsWhiteToMove()) {
        if (position.m_chBlackKingChecker >= 0)
            return false;
        TTrialSlot slot(position);
        TChessboard& pass = slot.Copy();
        TurnIntoBlackPass(pass, position.m_chWhiteKingChecker);
        return HasWhiteShortMate(pass);
    }
    return HasWhiteShortMate(position);
}

bool IsMoveInProblemMoveMap(const TChessboard& /*position*/, TMove /*move*/)
{
    // Not yet complete: the problem object keeps no only-after move set yet; an empty set lets every move through.
    return true;
}

bool HasWhitePawnInRectangle(const TChessboard& position, int firstFile, int firstRank, int lastFile, int lastRank)
{
    if (position.m_byPieceCount[PC_WHITE_PAWNS] == 0)
        return false;
    for (int sq = 0; sq < 64; ++sq) {
        if (position.m_board[sq] != WP)
            continue;
        const int f = FileOf(static_cast<uint8_t>(sq)), r = RankOf(static_cast<uint8_t>(sq));
        const bool inside = f >= firstFile && f <= lastFile && r >= firstRank && r <= lastRank;
        if (inside || position.m_byPieceCount[PC_WHITE_PAWNS] == 1)
            return inside; // with one pawn the first one found decides
    }
    return false;
}

bool HasBlackPawnInFileRange(const TChessboard& position, int firstFile, int firstRank, int lastFile)
{
    for (int r = firstRank < 0 ? 0 : firstRank; r <= 6; ++r)
        for (int f = firstFile < 0 ? 0 : firstFile; f <= lastFile && f <= 7; ++f)
            if (position.m_board[Square(f, r)] == BP)
                return true;
    return false;
}

bool IsWhitePawnBelowWithoutCaptures(const TChessboard& position, int file, int rank)
{
    if (!IsOnBoard(file, rank) || rank == 0 || position.m_board[Square(file, rank - 1)] != WP)
        return false;
    for (int f = file - 1; f <= file + 1; f += 2) {
        if (f < 0 || f > 7)
            continue;
        if ((position.m_board[Square(f, rank - 1)] & WHITE) != 0 || (position.m_board[Square(f, rank)] & BLACK) != 0)
            return false;
    }
    return true;
}

bool IsQueenKnightEndingWithFreeBlackKing(const TChessboard& position)
{
    const uint8_t* c = position.m_byPieceCount;
    if (c[PC_WHITE_QUEENS] != 1 || c[PC_WHITE_KNIGHTS] != 1 || c[PC_WHITE_PAWNS] != 0 || c[PC_WHITE_BISHOPS] != 0
        || c[PC_WHITE_ROOKS] != 0)
        return false;
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    int blackNeighbours = 0;
    for (int f = kf - 1; f <= kf + 1; ++f)
        for (int r = kr - 1; r <= kr + 1; ++r)
            if ((f != kf || r != kr) && IsOnBoard(f, r) && (position.m_board[Square(f, r)] & BLACK) != 0)
                ++blackNeighbours;
    return blackNeighbours < 3;
}

void FlipBoardColours(TChessboard& position)
{
    uint8_t flipped[64];
    for (int sq = 0; sq < 64; ++sq) {
        const uint8_t code = position.m_board[sq];
        flipped[(sq & 7) + 8 * (7 - (sq >> 3))] =
            code == EMPTY ? EMPTY : static_cast<uint8_t>((code & KIND_MASK) | ((code & WHITE) != 0 ? BLACK : WHITE));
    }
    for (int sq = 0; sq < 64; ++sq)
        position.m_board[sq] = flipped[sq];
}

const TChessboard& GetTopAncestor(const TChessboard& position)
{
    const TChessboard* p = &position;
    while (p->m_pParent != nullptr)
        p = p->m_pParent;
    return *p;
}

uint8_t TrackPieceSquareAfterFirstPly(const TChessboard& position, uint8_t square)
{
    // The chain from this position up to the child of the topmost one: at most the stack's slots and one more.
    constexpr int MAX_CHAIN = 601;
    const TChessboard* chain[MAX_CHAIN];
    int n = 0;
    for (const TChessboard* p = &position; p->m_pParent != nullptr && n < MAX_CHAIN; p = p->m_pParent)
        chain[n++] = p;
    uint8_t now = square;
    // chain[n - 1] is the position after the first ply; follow the later moves, oldest first.
    for (int i = n - 2; i >= 0 && now < 64; --i) {
        const TMove& m = chain[i]->m_lastMove;
        if (m.from == now && m.to != now)
            now = m.to;
        else if (m.to == now && m.from != now)
            return 255;
    }
    return now;
}

bool CanBlackKnightMove(const TChessboard& position, int file, int rank)
{
    return IsOnBoard(file, rank) && CanKnightMove<false>(position, file, rank);
}
bool CanWhiteKnightMove(const TChessboard& position, int file, int rank)
{
    return IsOnBoard(file, rank) && CanKnightMove<true>(position, file, rank);
}

bool IsSquareAttackedByWhiteIgnoringKing(const TChessboard& position, int file, int rank)
{
    if (!IsOnBoard(file, rank))
        return false;
    const uint8_t* board = position.m_board;
    if (rank >= 2)
        for (int f = file - 1; f <= file + 1; f += 2)
            if (f >= 0 && f <= 7 && board[Square(f, rank - 1)] == WP)
                return true;
    for (int i = 0; i < 8; ++i) {
        const int f = file + KnightFile[i], r = rank + KnightRank[i];
        if (IsOnBoard(f, r) && board[Square(f, r)] == WN)
            return true;
    }
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (df == 0 && dr == 0)
                continue;
            const int first = FirstPieceOnRay(board, file, rank, df, dr);
            if (first < 0)
                continue;
            const uint8_t need = WHITE | (df == 0 || dr == 0 ? KIND_ROOK : KIND_BISHOP);
            if ((board[first] & need) == need)
                return true;
        }
    return false;
}

bool AlwaysTrue(const TChessboard& /*position*/, uint8_t /*steppedPawn*/, uint8_t /*enemyPawn*/) { return true; }
