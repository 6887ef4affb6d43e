// Quantities of the cut test: White pieces bearing on the Black king's area, a safe contact check of the White
// queen, the moves White needs to promote, a material-and-flight test, and a recapture into a position the
// registers know as mated.
#include <cstdlib>
#include <initializer_list>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

namespace {

// Walks from (file, rank) by (fs, rs): true at the first square within one step of the Black king, false at an
// occupied square before that or at the edge.
bool WalkNearBlackKing(const TChessboard& p, int file, int rank, int fs, int rs)
{
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    for (int f = file + fs, r = rank + rs; IsOnBoard(f, r); f += fs, r += rs) {
        if (KingDistance(f, r, kf, kr) <= 1)
            return true;
        if (p.m_board[Square(f, r)] != EMPTY)
            return false;
    }
    return false;
}

bool DiagonalWalk(const TChessboard& p, int file, int rank)
{
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    if (std::abs(std::abs(file - kf) - std::abs(rank - kr)) > 2)
        return false;
    return WalkNearBlackKing(p, file, rank, Sign(kf - file), Sign(kr - rank));
}

// The queen's rule: within two steps; or the squares between it and the square of its file (rank) on the rank
// (file) next to the king on its side are empty; or the diagonal walk.
bool QueenBears(const TChessboard& p, uint8_t square)
{
    const int f = FileOf(square), r = RankOf(square), kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    const int df = std::abs(f - kf), dr = std::abs(r - kr);
    if (KingDistance(f, r, kf, kr) <= 2)
        return true;
    if (df <= 1 && IsPathEmpty(p.m_board, f, r, f, kr + Sign(r - kr)))
        return true;
    if (dr <= 1 && IsPathEmpty(p.m_board, f, r, kf + Sign(f - kf), r))
        return true;
    return DiagonalWalk(p, f, r);
}

// Not yet complete: the probe of the temporary register and the precalculated data for Black's replies is not
// reachable from the predicates; nothing is known to be mated.
uint8_t AreBlackRepliesMatedByRegistersStandIn(TChessboard& /*position*/) { return 0; }

template <typename Test>
uint8_t CountWhitePieces(const TChessboard& p, std::initializer_list<uint8_t> codes, Test&& test)
{
    uint8_t count = 0;
    for (uint8_t code : codes)
        for (int sq = 0; sq < 64; ++sq)
            if (p.m_board[sq] == code && test(static_cast<uint8_t>(sq)))
                ++count;
    return count;
}

} // namespace

bool DoesPieceBearOnBlackKingArea(const TChessboard& position, uint8_t square)
{
    const uint8_t kind = position.m_board[square] & KIND_MASK;
    const int f = FileOf(square), r = RankOf(square), kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    const int df = std::abs(f - kf), dr = std::abs(r - kr), d = KingDistance(f, r, kf, kr);
    switch (kind) {
    case KIND_BISHOP: return d <= 2 || DiagonalWalk(position, f, r);
    case KIND_ROOK:
        if (d <= 1)
            return true;
        if (df <= 1)
            return WalkNearBlackKing(position, f, r, 0, Sign(kr - r));
        if (dr <= 1)
            return WalkNearBlackKing(position, f, r, Sign(kf - f), 0);
        return false;
    case KIND_QUEEN: return QueenBears(position, square);
    case KIND_KNIGHT: return d <= 3 && df + dr <= 5;
    default: return false;
    }
}

uint8_t CountWhiteQueensNearBlackKing(const TChessboard& position)
{
    if (position.m_bPieceSquaresValid == 1)
        return position.m_byPieceCount[PC_WHITE_QUEENS] != 0 && QueenBears(position, position.m_byWhiteQueenSquare) ? 1 : 0;
    return CountWhitePieces(position, {WQ}, [&](uint8_t s) { return QueenBears(position, s); });
}

uint8_t CountWhiteHeavyPiecesNearBlackKing(const TChessboard& position)
{
    return CountWhitePieces(position, {WQ, WR}, [&](uint8_t s) { return DoesPieceBearOnBlackKingArea(position, s); });
}

uint8_t CountWhiteMinorPiecesNearBlackKing(const TChessboard& position)
{
    return CountWhitePieces(position, {WB, WN}, [&](uint8_t s) { return DoesPieceBearOnBlackKingArea(position, s); });
}

bool HasWhiteQueenSafeContactCheck(const TChessboard& position)
{
    if (position.m_byPieceCount[PC_WHITE_QUEENS] == 0)
        return false;
    TChessboard work = position; // the contact-check test lifts the queen for a moment
    if (position.m_bPieceSquaresValid == 1)
        return HasWhiteSafeContactCheck(work, position.m_byWhiteQueenSquare);
    for (int sq = 0; sq < 64; ++sq)
        if (position.m_board[sq] == WQ && HasWhiteSafeContactCheck(work, static_cast<uint8_t>(sq)))
            return true;
    return false;
}

uint16_t EstimateWhitePromotionMoves(const TChessboard& position)
{
    if (position.m_byPieceCount[PC_WHITE_PAWNS] == 0)
        return 65535;
    const uint8_t* board = position.m_board;
    uint16_t best = 65535;
    for (int sq = 8; sq < 56; ++sq) {
        if (board[sq] != WP)
            continue;
        const int f = sq & 7, r = sq >> 3;
        const int from = r + 1 < 6 ? r + 1 : 6;
        bool ahead = false, beside = false;
        for (int rank = from; rank <= 6; ++rank) {
            ahead = ahead || board[Square(f, rank)] == BP;
            beside = beside || (f > 0 && board[Square(f - 1, rank)] == BP) || (f < 7 && board[Square(f + 1, rank)] == BP);
        }
        const int estimate = 7 - r + (ahead && !beside ? 2 : 0);
        if (estimate < best)
            best = static_cast<uint16_t>(estimate);
    }
    return best;
}

bool PassesMaterialAndFlightTest(const TChessboard& position)
{
    const uint8_t* c = position.m_byPieceCount;
    const int whiteMinorsAndRooks = c[PC_WHITE_ROOKS] + c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS];
    const bool queenCase = c[PC_WHITE_QUEENS] == 1 && c[PC_WHITE_PAWNS] == 0
                           && c[PC_BLACK_ROOKS] + c[PC_BLACK_QUEENS] - 1 >= whiteMinorsAndRooks;
    const bool pawnCase = c[PC_WHITE_PAWNS] == 1 && c[PC_WHITE_QUEENS] == 0 && whiteMinorsAndRooks == 0;
    if (c[PC_BLACK_QUEENS] == 0 || c[PC_BLACK_PAWNS] == 0 || (!queenCase && !pawnCase))
        return true;
    const int flights = CountBlackKingFlightsFrom(position, position.m_byBlackKingFile, position.m_byBlackKingRank);
    const bool inCheck = position.m_chWhiteKingChecker >= 0;
    if (flights > 2)
        return false;
    if (flights == 2)
        return !inCheck && KingDistance(position.m_byWhiteKingFile, position.m_byWhiteKingRank,
                                        position.m_byBlackKingFile, position.m_byBlackKingRank) <= 3;
    if (flights == 1)
        return !inCheck;
    return true;
}

bool CanWhiteRecaptureIntoRegisterMate(TChessboard& position, int /*unused*/)
{
    if (position.m_wPliesLeft <= 1 || position.m_lastMove.to > 63)
        return false;
    int pieces = 0;
    for (uint8_t code : position.m_board)
        pieces += code != EMPTY ? 1 : 0;
    if (pieces > 7)
        return false;
    TMove captures[MOVE_BUFFER];
    const uint8_t n = GenerateLegalWhiteCapturesOnSquare(position, position.m_lastMove.to, captures);
    TTrialSlot slot(position);
    for (int i = 0; i < n; ++i)
        if (slot.MakeWhite(captures[i]) != 0 && AreBlackRepliesMatedByRegistersStandIn(slot.Child()) == 1)
            return true;
    return false;
}
