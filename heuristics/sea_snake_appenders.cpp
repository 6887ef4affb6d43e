// Move appenders of the sea-snake candidate builder: the moves of White pieces that left the line's unblocked
// squares, and the moves of the guard pieces that keep their Black pieces' squares covered.
#include <vector>

#include "core/predicates/position_predicates.h"
#include "heuristics/sea_snake.h"
#include "search/search_support.h"

namespace {

constexpr uint8_t NONE = 255;

// The current square of the White piece that stood on `square` earlier in the line (followed through White's
// moves of the line), or the square itself when a White piece stands there; 255 when it has gone.
uint8_t FollowWhitePiece(const TChessboard& p, uint8_t square)
{
    if (p.m_board[square] & WHITE)
        return square;
    std::vector<TMove> whiteMoves; // newest first
    for (const TChessboard* q = &p; q->m_pParent != nullptr; q = q->m_pParent)
        if (q->m_pParent->IsWhiteToMove())
            whiteMoves.push_back(q->m_lastMove);
    uint8_t at = NONE;
    for (auto it = whiteMoves.rbegin(); it != whiteMoves.rend(); ++it) {
        if (it->from == square)
            at = it->to;
        else if (at != NONE && it->from == at)
            at = it->to;
    }
    return at != NONE && (p.m_board[at] & WHITE) ? at : NONE;
}

// Legal Black moves from squares not frozen (Black to move).
int CountFreeBlackMoves(const TChessboard& p, const TSeaSnakeLists& lists)
{
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    const uint8_t n = GenerateLegalBlackMoves(p, moves);
    int free = 0;
    for (int i = 0; i < n; ++i)
        free += lists.m_frozenBlackSquares.Contains(moves[i].from) ? 0 : 1;
    return free;
}

} // namespace

uint8_t AppendUnblockedSquareMoves(TChessboard& p, const TSeaSnakeData& data, TMove* out)
{
    const TSeaSnakeLists& lists = data.m_lists;
    uint8_t count = 0;
    if (p.m_pSearchContext == nullptr)
        return 0;
    const bool inCheck = IsWhiteInCheck(p);
    for (int i = 0; i < lists.m_unblockedSquares.m_byCount; ++i) {
        const uint8_t s = FollowWhitePiece(p, lists.m_unblockedSquares.m_bySquares[i]);
        if (s == NONE)
            continue;
        int before = -1;
        if (!inCheck) {
            TChessboard& passed = CopyToChildSlot(p);
            if (passed.MakeNullMoveAtWhiteKing())
                before = CountFreeBlackMoves(passed, lists);
        }
        TMove moves[32];
        const uint8_t n = p.GenerateWhitePieceMoves(s, moves);
        for (int j = 0; j < n; ++j) {
            const uint8_t to = moves[j].to;
            if (lists.m_captureOrigins.Contains(to) && (p.m_board[to] & BLACK)) {
                out[count++] = moves[j];
                continue;
            }
            TChessboard& after = CopyToChildSlot(p);
            TMove made = moves[j];
            if (after.MakeWhiteMoveChecked(&made) != 0 && CountFreeBlackMoves(after, lists) <= before)
                out[count++] = moves[j];
        }
    }
    // The tracked White pawns' moves; a pawn move beside a boxed Black king that gives it a flight is left out.
    const bool boxed = CountBlackKingFlightSquares(p) == 0;
    for (int i = 0; i < lists.m_trackedWhitePawns.m_byCount; ++i) {
        const uint8_t s = p.TrackRootPieceSquare(lists.m_trackedWhitePawns.m_bySquares[i]);
        if (s >= 64 || p.m_board[s] != WP)
            continue;
        TMove moves[16];
        const uint8_t n = p.GenerateWhitePieceMoves(s, moves);
        for (int j = 0; j < n; ++j) {
            if (boxed && IsWhitePieceCloseToBlackKing(p, FileOf(s), RankOf(s))
                && CountBlackKingFlightsAfterMove(p, moves[j]) > 0)
                continue;
            out[count++] = moves[j];
        }
    }
    return count;
}

uint8_t AppendGuardPieceMoves(TChessboard& p, const std::vector<TSeaSnakeGuard>& guards, bool afterFirstPly,
                              uint8_t count, TMove* out)
{
    if (p.m_pSearchContext == nullptr)
        return count;
    const auto track = [&](uint8_t root) {
        return afterFirstPly ? TrackPieceSquareAfterFirstPly(p, root) : p.TrackRootPieceSquare(root);
    };
    for (const TSeaSnakeGuard& guard : guards) {
        const uint8_t s = track(guard.m_byGuard);
        if (s >= 64 || !(p.m_board[s] & WHITE))
            continue;
        TMove moves[32];
        const uint8_t n = p.GenerateWhitePieceMoves(s, moves);
        for (int j = 0; j < n; ++j) {
            TChessboard& after = CopyToChildSlot(p);
            TMove made = moves[j];
            if (after.MakeWhiteMoveChecked(&made) == 0)
                continue;
            bool holds = true;
            for (const TSeaSnakeGuardedPiece& piece : guard.m_pieces) {
                if (!holds || track(piece.m_byPiece) != piece.m_byPiece || !(after.m_board[piece.m_byPiece] & BLACK))
                    continue;
                TMove replies[TChessboard::MAX_GENERATED_MOVES];
                const uint8_t r = GenerateLegalBlackMoves(after, replies);
                for (int k = 0; k < r && holds; ++k)
                    if (replies[k].from == piece.m_byPiece && piece.m_squares.Contains(replies[k].to))
                        holds = after.IsSquareAttackedByWhite(FileOf(replies[k].to), RankOf(replies[k].to));
            }
            if (holds)
                out[count++] = moves[j];
        }
    }
    return count;
}
