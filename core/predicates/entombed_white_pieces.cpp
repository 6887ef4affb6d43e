// White pieces walled in behind blocked pawns and squares Black's pawns hold: the closed-square test, the entombed
// tests of the knight, bishop, rook and queen, the forms that count only blocked White pawns as walls, and the count
// of such pieces.
#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

namespace {

constexpr int KNIGHT_STEPS[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr int ROOK_STEPS[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
constexpr int BISHOP_STEPS[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
constexpr int QUEEN_STEPS[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};

// A White pawn that can neither push nor take: a Black piece right in front of it, none diagonally in front.
bool IsBlockedWhitePawn(const TChessboard& p, int f, int r)
{
    if (!IsOnBoard(f, r) || r == 7 || p.m_board[Square(f, r)] != WP || (p.m_board[Square(f, r + 1)] & BLACK) == 0)
        return false;
    for (int df : {-1, 1})
        if (IsOnBoard(f + df, r + 1) && (p.m_board[Square(f + df, r + 1)] & BLACK) != 0)
            return false;
    return true;
}

// The Black pawn on (pf, pr), if any, may take onto (f, r) under the pin rule.
bool DoesBlackPawnGuard(const TChessboard& p, int pf, int pr, int f, int r)
{
    return IsOnBoard(pf, pr) && p.m_board[Square(pf, pr)] == BP && p.PassesBlackPinRule(pf, pr, f, r);
}

// A Black pawn diagonally above (f, r) guards it (the left one first).
bool IsGuardedByBlackPawn(const TChessboard& p, int f, int r)
{
    return DoesBlackPawnGuard(p, f - 1, r + 1, f, r) || DoesBlackPawnGuard(p, f + 1, r + 1, f, r);
}

// The closed test of a form: every closed square, or (PawnWallsOnly) only a blocked White pawn.
template <bool PawnWallsOnly>
bool IsClosed(const TChessboard& p, int f, int r)
{
    if constexpr (PawnWallsOnly)
        return IsBlockedWhitePawn(p, f, r);
    else
        return IsSquareClosedToWhite(p, f, r);
}

// Walking on from an empty closed square: the direction closes at an occupied closed square or a White piece that
// cannot move and at the board's edge; an open empty square, a Black piece or a mobile White piece leads out.
template <bool PawnWallsOnly>
bool DoesWalkStayClosed(TChessboard& p, int f, int r, int df, int dr)
{
    for (; IsOnBoard(f, r); f += df, r += dr) {
        const uint8_t code = p.m_board[Square(f, r)];
        const bool wall = IsClosed<PawnWallsOnly>(p, f, r) || ((code & WHITE) != 0 && !CanWhitePieceMove(p, f, r));
        if (!wall)
            return false;
        if (code != EMPTY)
            return true;
    }
    return true;
}

// A Black pawn diagonally above (f, r) that no White pawn, bishop or knight can take and that is protected.
bool IsEitherGuardFirm(const TChessboard& p, int f, int r)
{
    for (int df : {-1, 1})
        if (IsOnBoard(f + df, r + 1) && p.m_board[Square(f + df, r + 1)] == BP && IsBlackPawnFirmlyGuarded(p, f + df, r + 1))
            return true;
    return false;
}

// The rook's direction from `square` along (df, dr) is closed.
template <bool PawnWallsOnly>
bool IsRookDirectionClosed(TChessboard& p, uint8_t square, int df, int dr)
{
    const bool blackPawns = p.m_byPieceCount[PC_BLACK_PAWNS] != 0;
    for (int f = FileOf(square) + df, r = RankOf(square) + dr;; f += df, r += dr) {
        if (!IsOnBoard(f, r))
            return true;
        const uint8_t code = p.m_board[Square(f, r)];
        if (IsClosed<PawnWallsOnly>(p, f, r))
            return code != EMPTY || DoesWalkStayClosed<PawnWallsOnly>(p, f + df, r + dr, df, dr);
        bool open;
        if (code == BP) {
            uint8_t attackers[40];
            open = !IsGuardedByBlackPawn(p, f, r)
                   && !(CanBlackTakeOnSquare(p, f, r) && p.CollectLegalWhiteAttackers(f, r, attackers) <= 1);
        } else if (code == BB || code == BN) {
            open = !(r < 6 && blackPawns && IsGuardedByBlackPawn(p, f, r));
        } else {
            if (r >= 6 || !blackPawns || !IsGuardedByBlackPawn(p, f, r))
                open = true;
            else if ((f > 0 && f < 7 && p.m_board[Square(f - 1, r + 1)] == BP && p.m_board[Square(f + 1, r + 1)] == BP)
                     || IsEitherGuardFirm(p, f, r))
                continue;
            else
                open = true;
        }
        if (!open)
            return true;
        // The White king on the 1st rank under a protected Black pawn that nothing else can take stays shut.
        uint8_t attacker;
        return code == WK && r == 0 && p.m_board[Square(f, 1)] == BP && p.IsSquareAttackedByBlackIgnoringKing(f, 1)
               && !p.FindLegalWhiteAttacker(f, 1, &attacker);
    }
}

// The bishop on `square` is walled by blocked White pawns. An open neighbour on the edge is closed when the square
// reflected at that edge holds a blocked pawn (on an edge rank it takes the bishop's rank, on an edge file the
// bishop's file); otherwise the bishop is tried on the edge square itself, where the square it came from is not
// looked at again (the walk along the edge would return there for ever). A corner is a dead end.
bool IsBishopWalled(TChessboard& p, uint8_t square, uint8_t cameFrom, int depth)
{
    const int bf = FileOf(square), br = RankOf(square);
    for (const int* d : BISHOP_STEPS) {
        const int nf = bf + d[0], nr = br + d[1];
        if (!IsOnBoard(nf, nr) || Square(nf, nr) == cameFrom || IsBlockedWhitePawn(p, nf, nr))
            continue;
        const bool fileEdge = nf == 0 || nf == 7, rankEdge = nr == 0 || nr == 7;
        if (!fileEdge && !rankEdge)
            return false;
        if (fileEdge && rankEdge)
            continue;
        const int mf = fileEdge ? bf : nf + d[0], mr = rankEdge ? br : nr + d[1];
        if (IsOnBoard(mf, mr)) {
            if (IsBlockedWhitePawn(p, mf, mr))
                continue;
            if (mf > 0 && mf < 7 && mr > 0 && mr < 7)
                return false;
        }
        if (depth >= 8)
            return false;
        const uint8_t n = Square(nf, nr);
        TInPlaceMove moved(p, square, n, p.m_board[square]);
        if (!IsBishopWalled(p, n, square, depth + 1))
            return false;
    }
    return true;
}

template <bool PawnWallsOnly>
bool IsRookShut(TChessboard& p, uint8_t square)
{
    for (const int* d : ROOK_STEPS)
        if (!IsRookDirectionClosed<PawnWallsOnly>(p, square, d[0], d[1]))
            return false;
    return true;
}

} // namespace

bool IsSquareClosedToWhite(const TChessboard& position, int file, int rank)
{
    const TChessboard& p = position;
    const uint8_t code = p.m_board[Square(file, rank)];
    if ((code & BLACK) != 0 && code > BP)
        return false;
    if (IsBlockedWhitePawn(p, file, rank))
        return true;
    if (rank >= 6 || p.m_byPieceCount[PC_BLACK_PAWNS] == 0)
        return false;
    return IsGuardedByBlackPawn(p, file, rank);
}

bool IsBlackPawnFirmlyGuarded(const TChessboard& position, int file, int rank)
{
    const TChessboard& p = position;
    bool protectedPawn = rank < 6 && IsGuardedByBlackPawn(p, file, rank);
    for (int df : {-1, 1})
        protectedPawn = protectedPawn
                        || (IsOnBoard(file + df, rank - 1) && p.m_board[Square(file + df, rank - 1)] == BB);
    if (!protectedPawn || p.CanWhitePawnCaptureOn(file, rank))
        return false;
    for (const int* d : BISHOP_STEPS) {
        const int at = FirstPieceOnRay(p.m_board, file, rank, d[0], d[1]);
        if (at >= 0 && p.m_board[at] == WB && p.PassesWhitePinRule(FileOf(static_cast<uint8_t>(at)), RankOf(static_cast<uint8_t>(at)), file, rank))
            return false;
    }
    for (const int* j : KNIGHT_STEPS) {
        const int f = file + j[0], r = rank + j[1];
        if (IsOnBoard(f, r) && p.m_board[Square(f, r)] == WN && p.PassesWhitePinRule(f, r, file, rank))
            return false;
    }
    return true;
}

bool IsWhiteKnightEntombed(const TChessboard& position, uint8_t square)
{
    for (const int* j : KNIGHT_STEPS) {
        const int f = FileOf(square) + j[0], r = RankOf(square) + j[1];
        if (IsOnBoard(f, r) && !IsSquareClosedToWhite(position, f, r))
            return false;
    }
    return true;
}

bool IsWhiteBishopEntombed(TChessboard& position, uint8_t square)
{
    for (const int* d : BISHOP_STEPS)
        if (!DoesWalkStayClosed<false>(position, FileOf(square) + d[0], RankOf(square) + d[1], d[0], d[1]))
            return false;
    return true;
}

bool IsWhiteQueenEntombed(TChessboard& position, uint8_t square)
{
    TChessboard& p = position;
    for (const int* d : QUEEN_STEPS) {
        const int nf = FileOf(square) + d[0], nr = RankOf(square) + d[1];
        if (!IsOnBoard(nf, nr))
            continue;
        if (IsSquareClosedToWhite(p, nf, nr)) {
            if (p.m_board[Square(nf, nr)] == EMPTY && !DoesWalkStayClosed<false>(p, nf + d[0], nr + d[1], d[0], d[1]))
                return false;
            continue;
        }
        const bool fileEdge = nf == 0 || nf == 7, rankEdge = nr == 0 || nr == 7;
        if (fileEdge && rankEdge)
            continue;
        if (!fileEdge && !rankEdge)
            return false;
        // The square reflected at that edge: the edge coordinate steps back, the other steps on.
        const int af = fileEdge ? nf - d[0] : nf + d[0], ar = rankEdge ? nr - d[1] : nr + d[1];
        if (!IsOnBoard(af, ar) || !IsSquareClosedToWhite(p, af, ar))
            return false;
    }
    return true;
}

bool IsWhiteRookEntombed(TChessboard& position, uint8_t square) { return IsRookShut<false>(position, square); }

bool IsWhiteRookWalledByBlockedPawns(TChessboard& position, uint8_t square) { return IsRookShut<true>(position, square); }

bool IsWhiteBishopWalledByBlockedPawns(TChessboard& position, uint8_t square)
{
    return IsBishopWalled(position, square, 255, 0);
}

uint8_t CountEntombedWhitePieces(TChessboard& position)
{
    TChessboard& p = position;
    uint8_t count = 0;
    for (uint8_t sq = 0; sq < 64; ++sq) {
        const uint8_t code = p.m_board[sq];
        bool entombed = false;
        if (code == WB) {
            entombed = IsWhiteBishopWalledByBlockedPawns(p, sq);
        } else if (code == WR) {
            entombed = IsWhiteRookWalledByBlockedPawns(p, sq);
        } else if (code == WN) {
            entombed = true;
            for (const int* j : KNIGHT_STEPS) {
                const int f = FileOf(sq) + j[0], r = RankOf(sq) + j[1];
                if (IsOnBoard(f, r) && !IsBlockedWhitePawn(p, f, r))
                    entombed = false;
            }
        }
        count += entombed ? 1 : 0;
    }
    return count;
}
