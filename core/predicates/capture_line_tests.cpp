// Yes/no tests of the node filter about single squares and lines: stalemate of Black, White moves onto a square
// that all stalemate, lines held by rooks and queens, a promotion square held by one Black piece, and the editor
// that drops a piece's moves next to a square.
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

bool IsBlackStalemated(const TChessboard& position)
{
    if (position.m_chBlackKingChecker >= 0 ||
        position.HasBlackKingFlightSquare(position.m_byBlackKingFile, position.m_byBlackKingRank))
        return false;
    TMove moves[MOVE_BUFFER];
    const uint8_t count = static_cast<uint8_t>(position.GenerateAllMovesOf(false, moves));
    return FilterLegalBlackMoves(position, moves, count) == 0;
}

bool DoAllWhiteMovesToSquareStalemate(TChessboard& position, uint8_t square)
{
    TMove moves[MOVE_BUFFER];
    const uint8_t count = ListLegalWhiteMoversToSquare(position, square, moves);
    TTrialSlot slot(position);
    for (int i = 0; i < count; ++i)
        if (slot.MakeWhite(moves[i]) != 0 && !IsBlackStalemated(slot.Child()))
            return false;
    return true;
}

bool IsLineHeldByRooksAndQueens(const TChessboard& position, int file1, int rank1, int file2, int rank2)
{
    if (!AreStraight(file1, rank1, file2, rank2))
        return false;
    const uint8_t colour = position.m_board[Square(file1, rank1)] & (WHITE | BLACK);
    const int step = Sign(file2 - file1) + 8 * Sign(rank2 - rank1);
    const int to = Square(file2, rank2);
    int opposite = 0;
    for (int sq = Square(file1, rank1) + step; sq != to; sq += step) {
        const uint8_t code = position.m_board[sq];
        if (code == 0)
            continue;
        const uint8_t kind = code & KIND_MASK;
        if (kind != KIND_ROOK && kind != KIND_QUEEN)
            return false;
        if ((code & (WHITE | BLACK)) != colour && ++opposite > 1)
            return false;
    }
    return true;
}

bool IsPromotionSquareHeldByOneBlackPiece(const TChessboard& position, uint8_t square)
{
    if (square < 56 || square > 63 || position.m_board[square] != 0 || position.m_board[square - 8] != WP)
        return false;
    const int file = FileOf(square), rank = RankOf(square);
    TChessboard lifted = position;
    lifted.m_board[square - 8] = 0;
    if (lifted.m_byPieceCount[PC_WHITE_PAWNS] != 0)
        --lifted.m_byPieceCount[PC_WHITE_PAWNS];
    lifted.m_bPieceSquaresValid = 0;
    uint8_t entry;
    if (lifted.FindLegalWhiteAttacker(file, rank, &entry))
        return false;
    uint8_t attackers[40];
    return lifted.CollectBlackAttackersWithKingPinMarkedXRay(file, rank, attackers) == 1;
}

int RemoveMovesNextToSquare(TMove* moves, int count, uint8_t from, uint8_t square)
{
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const TMove& m = moves[i];
        if (m.from == from && KingDistance(FileOf(m.to), RankOf(m.to), FileOf(square), RankOf(square)) <= 1)
            continue;
        moves[kept++] = m;
    }
    return kept;
}

namespace {

// The squares strictly between two squares of one line are empty (true when the squares coincide).
bool IsSegmentEmpty(const TChessboard& p, int file1, int rank1, int file2, int rank2)
{
    return (file1 == file2 && rank1 == rank2) || IsPathEmpty(p.m_board, file1, rank1, file2, rank2);
}

} // namespace

bool CanWhiteRookReachSquareInTwo(const TChessboard& position, uint8_t from, int file, int rank, bool oneMove)
{
    const int sf = FileOf(from), sr = RankOf(from);
    if (sf == file && sr == rank)
        return true;
    if ((sf == file || sr == rank) && CanLineBeOpened(position, sf, sr, file, rank))
        return true;
    if (oneMove)
        return false;
    // Through a corner: up or down s's file to t's rank, then along it; or along s's rank, then along t's file.
    if (sr != rank && IsSegmentEmpty(position, sf, sr, sf, rank) && IsSegmentEmpty(position, sf, rank, file, rank) &&
        !position.IsSquareAttackedByBlack(sf, rank))
        return true;
    return sf != file && IsSegmentEmpty(position, sf, sr, file, sr) && IsSegmentEmpty(position, file, sr, file, rank) &&
           !position.IsSquareAttackedByBlack(file, sr);
}

bool CanWhiteBishopReachSquareInTwo(const TChessboard& position, uint8_t from, int file, int rank, bool oneMove)
{
    const int sf = FileOf(from), sr = RankOf(from);
    if (sf == file && sr == rank)
        return true;
    if (AreDiagonal(sf, sr, file, rank) && CanLineBeOpened(position, sf, sr, file, rank))
        return true;
    if (oneMove)
        return false;
    for (int df : {-1, 1})
        for (int dr : {-1, 1})
            for (int f = sf + df, r = sr + dr; IsOnBoard(f, r); f += df, r += dr) {
                const uint8_t code = position.m_board[Square(f, r)];
                if ((code & WHITE) != 0)
                    break;
                if (AreDiagonal(f, r, file, rank) && IsPathEmpty(position.m_board, f, r, file, rank) &&
                    !position.IsSquareAttackedByBlack(f, r))
                    return true;
                if ((code & BLACK) != 0)
                    break;
            }
    return false;
}

bool IsWhiteMoveQuickLegal(const TChessboard& position, TMove move)
{
    const int ff = FileOf(move.from), fr = RankOf(move.from), tf = FileOf(move.to), tr = RankOf(move.to);
    if ((position.m_board[move.to] & WHITE) != 0 || (position.m_board[move.from] & WHITE) == 0)
        return false;
    if (AreAligned(ff, fr, tf, tr) && !IsPathEmpty(position.m_board, ff, fr, tf, tr))
        return false;
    if ((position.m_board[move.from] & KIND_MASK) == KIND_KING)
        return !position.IsSquareAttackedByBlack(tf, tr);
    const int kf = position.m_byWhiteKingFile, kr = position.m_byWhiteKingRank;
    if (!AreAligned(kf, kr, ff, fr))
        return true;
    const bool leavesLine = (ff - kf) * (tr - kr) != (fr - kr) * (tf - kf);
    return !(leavesLine && position.IsPinnedToWhiteKing(ff, fr));
}

bool IsWhiteOfficerCapturable(const TChessboard& position)
{
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    const int checker = position.m_chBlackKingChecker;
    for (uint8_t sq = 0; sq < 64; ++sq) {
        const uint8_t code = position.m_board[sq];
        const uint8_t kind = code & KIND_MASK;
        if ((code & WHITE) == 0 || kind == KIND_KING || kind == KIND_PAWN)
            continue;
        const int f = FileOf(sq), r = RankOf(sq);
        const bool nextToKing = KingDistance(f, r, kf, kr) == 1;
        if (checker >= 0 && checker != sq) {
            // In check from elsewhere only the king can take, and only what White does not cover behind it.
            if (nextToKing && !position.IsAttackedByWhiteWithSquareEmptied(f, r, position.BlackKingSquare()))
                return true;
            continue;
        }
        uint8_t entry;
        if ((nextToKing && !position.IsSquareAttackedByWhite(f, r)) || position.FindLegalBlackAttacker(f, r, &entry))
            return true;
    }
    return false;
}

bool CanBlackCatchWhitePiece(TChessboard& position, uint8_t square, int plies)
{
    const int qf = FileOf(square), qr = RankOf(square);
    if (plies <= 1) {
        uint8_t entry;
        return (IsBlackKingNextTo(position, qf, qr) && !position.IsSquareAttackedByWhite(qf, qr)) ||
               (position.m_chBlackKingChecker < 0 && position.FindLegalBlackAttacker(qf, qr, &entry));
    }
    TMove moves[MOVE_BUFFER];
    const int count = GenerateBlackTrialMoves(position, moves);
    if (count == 0)
        return false;
    TMove onto[MOVE_BUFFER];
    uint8_t ontoCount = 0;
    for (int i = 0; i < count; ++i)
        if (moves[i].to == square && moves[i].from != moves[i].to)
            onto[ontoCount++] = moves[i];
    if (FilterLegalBlackMoves(position, onto, ontoCount) != 0)
        return true;
    TTrialSlot slot(position);
    for (int i = 0; i < count; ++i) {
        const uint8_t made = slot.MakeBlack(moves[i]);
        if (made == 255)
            return true;
        if (made == 0)
            continue;
        TChessboard& child = slot.Child();
        TMove replies[MOVE_BUFFER];
        const int replyCount = GenerateWhiteTrialMoves(child, replies);
        TTrialSlot replySlot(child);
        bool caught = true;
        for (int j = 0; j < replyCount && caught; ++j) {
            if (replySlot.MakeWhite(replies[j]) == 0)
                continue;
            const uint8_t target = replies[j].from == square ? replies[j].to : square;
            caught = CanBlackCatchWhitePiece(replySlot.Child(), target, plies - 2);
        }
        if (caught)
            return true;
    }
    return false;
}

bool IsFileEmptyBelow(const uint8_t* board, uint8_t square)
{
    for (int sq = square - 8; sq >= 0; sq -= 8)
        if (board[sq] != 0)
            return false;
    return true;
}

bool IsFileBelowAttackedByWhite(const TChessboard& position, uint8_t square)
{
    for (int sq = square - 8; sq >= 0; sq -= 8)
        if (position.IsAttackedByWhiteWithSquareEmptied(FileOf(static_cast<uint8_t>(sq)), RankOf(static_cast<uint8_t>(sq)),
                                                        square))
            return true;
    return false;
}

int FindPawnBelowOnFile(const uint8_t* board, int file, int rank, bool& passedPiece)
{
    passedPiece = false;
    for (int r = rank - 1; r >= 0; --r) {
        const uint8_t code = board[Square(file, r)];
        if ((code & KIND_MASK) == KIND_PAWN)
            return r;
        if (code != 0)
            passedPiece = true;
    }
    return 0;
}

bool IsBlackPawnBlockedOnFile(const uint8_t* board, int file)
{
    for (int r = 2; r <= 6; ++r) {
        if (board[Square(file, r)] != BP || board[Square(file, r - 1)] == 0)
            continue;
        const bool whiteBeside = (file > 0 && (board[Square(file - 1, r - 1)] & WHITE) != 0) ||
                                 (file < 7 && (board[Square(file + 1, r - 1)] & WHITE) != 0);
        if (!whiteBeside)
            return true;
    }
    return false;
}

bool HasOtherWhitePawnSafeMove(const TChessboard& position, uint8_t square)
{
    for (int sq = RankOf(square) * 8; sq < 56; ++sq) {
        if (sq == square || position.m_board[sq] != WP)
            continue;
        const int f = FileOf(static_cast<uint8_t>(sq)), r = RankOf(static_cast<uint8_t>(sq));
        if (position.m_board[sq + 8] == 0 && !position.IsSquareAttackedByBlack(f, r + 1))
            return true;
        for (int df : {-1, 1})
            if (IsOnBoard(f + df, r + 1) && (position.m_board[Square(f + df, r + 1)] & BLACK) != 0 &&
                !DoesBlackDefendSquare(position, f + df, r + 1))
                return true;
    }
    return false;
}

bool IsBlackPawnColumnDefended(const uint8_t* board, uint8_t square)
{
    const int f = FileOf(square);
    for (int r = RankOf(square) + 1; r <= 6 && board[Square(f, r)] == BP; ++r)
        for (int df = -2; df <= 2; ++df)
            for (int dr = -2; dr <= 2; ++dr) {
                if (!IsOnBoard(f + df, r + dr) || (df == 0 && dr == 0))
                    continue;
                const uint8_t code = board[Square(f + df, r + dr)];
                const bool near = std::abs(df) <= 1 && std::abs(dr) <= 1, diagonal = near && df != 0 && dr != 0;
                const bool knight = std::abs(df * dr) == 2;
                if ((near && diagonal && (code == BB || code == BQ)) || (near && !diagonal && (code == BR || code == BQ)) ||
                    (knight && code == BN))
                    return true;
            }
    return false;
}

void ClassifyUndefendedBlackPawns(const TChessboard& position, TSquareList& blocked, TSquareList& free)
{
    blocked.Clear();
    free.Clear();
    for (uint8_t sq = 0; sq < 64; ++sq) {
        if (position.m_board[sq] != BP || position.IsSquareAttackedByBlack(FileOf(sq), RankOf(sq)))
            continue;
        const int f = FileOf(sq);
        bool stopped = false;
        for (int r = RankOf(sq) - 1; r >= 0 && !stopped; --r) {
            const uint8_t code = position.m_board[Square(f, r)];
            uint8_t entry;
            stopped = (code != 0 && code != WK && code != BP) ||
                      (f > 0 && position.m_board[Square(f - 1, r)] == WP) ||
                      (f < 7 && position.m_board[Square(f + 1, r)] == WP) || position.FindLegalWhiteAttacker(f, r, &entry);
        }
        if (stopped)
            blocked.AddUnique(sq);
        else
            free.AddUnique(sq);
    }
}

bool IsBlackKingBoxedAfterPawnBlock(const TChessboard& position, int file, int rank, const uint8_t* whiteSquares,
                                    int count)
{
    if (rank < 1 || count < 1 || position.m_board[Square(file, rank - 1)] != 0)
        return false;
    const uint8_t pawn = Square(file, rank), block = Square(file, rank - 1);
    int blackPawns = 0;
    for (uint8_t sq = 0; sq < 64; ++sq) {
        const uint8_t code = position.m_board[sq];
        if ((code & BLACK) == 0 || code == BK)
            continue;
        if (code != BP)
            return false; // a Black officer
        ++blackPawns;
    }
    if (blackPawns > 1)
        for (uint8_t sq = 8; sq < 64; ++sq) {
            if (sq == pawn || position.m_board[sq] != BP)
                continue;
            if (position.m_board[sq - 8] == 0 || sq == whiteSquares[0] + 8)
                return false;
            const int f = FileOf(sq);
            for (int df : {-1, 1}) {
                if (!IsOnBoard(f + df, RankOf(sq) - 1))
                    continue;
                const uint8_t target = Square(f + df, RankOf(sq) - 1);
                if ((position.m_board[target] & WHITE) != 0 && (count > 1 || target != whiteSquares[0]))
                    return false;
            }
        }
    // Each listed piece in turn on the blocking square, on a copy with the pawn lifted.
    TChessboard work = position;
    work.m_bPieceSquaresValid = 0;
    work.m_board[pawn] = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t from = whiteSquares[i], code = work.m_board[from];
        work.m_board[from] = 0;
        work.m_board[block] = code;
        const bool flight = work.HasBlackKingFlightSquare(work.m_byBlackKingFile, work.m_byBlackKingRank);
        work.m_board[block] = 0;
        work.m_board[from] = code;
        if (flight)
            return false;
    }
    return true;
}
