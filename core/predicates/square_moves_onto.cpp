// Moves onto one square: White's pseudo-legal moves there (scanning the lines from the square, or from the
// tracked White piece squares), Black's, the legal captures of either side without the king, the four Black
// capture tests by piece kind and the safety tests of a White pawn move.
#include "core/predicates/piece_lift.h"
#include "core/predicates/position_predicates.h"

using namespace predicates;

namespace {

constexpr uint8_t PROMOTION_ORDER_WHITE[4] = {KIND_QUEEN, KIND_KNIGHT, KIND_ROOK, KIND_BISHOP};
constexpr uint8_t PROMOTION_ORDER_BLACK[4] = {KIND_QUEEN, KIND_ROOK, KIND_BISHOP, KIND_KNIGHT};

// White pawn captures onto the square (four promotions on the 8th rank), then the en-passant captures of a Black
// pawn that has just made its double step onto it.
uint8_t AddWhitePawnMovesToSquare(const TChessboard& p, TMove* moves, uint8_t s, uint8_t count)
{
    const int tf = FileOf(s), tr = RankOf(s);
    if (s >= 16 && p.m_byPieceCount[PC_WHITE_PAWNS] != 0) {
        for (int pf = tf - 1; pf <= tf + 1; pf += 2) {
            if (pf < 0 || pf > 7 || p.m_board[Square(pf, tr - 1)] != WP)
                continue;
            const uint8_t from = Square(pf, tr - 1);
            if (tr == 7)
                for (uint8_t kind : PROMOTION_ORDER_WHITE)
                    moves[count++] = MakeMove(from, s, kind);
            else
                moves[count++] = MakeMove(from, s, 0);
        }
    }
    if (p.m_board[s] == BP && tr == 4 && p.m_pParent != nullptr && p.m_lastMove.to == s
        && p.m_lastMove.from == s + 16) {
        for (int pf = tf - 1; pf <= tf + 1; pf += 2)
            if (IsOnBoard(pf, 4) && p.m_board[Square(pf, 4)] == WP)
                moves[count++] = MakeMove(Square(pf, 4), static_cast<uint8_t>(s + 8), 0);
    }
    return count;
}

uint8_t AddKingMoveToSquare(const TChessboard& p, TMove* moves, uint8_t s, uint8_t count, bool white)
{
    const int kf = white ? p.m_byWhiteKingFile : p.m_byBlackKingFile, kr = white ? p.m_byWhiteKingRank : p.m_byBlackKingRank;
    if (KingDistance(kf, kr, FileOf(s), RankOf(s)) == 1)
        moves[count++] = MakeMove(Square(kf, kr), s, 0);
    return count;
}

// The first piece on each ray from s whose code carries all of `bits` gives a move from its square.
template <int N>
uint8_t AddLineMoves(const TChessboard& p, TMove* moves, uint8_t s, uint8_t count, const int (&steps)[N][2], uint8_t bits)
{
    for (const auto& step : steps) {
        const int sq = FirstPieceOnRay(p.m_board, FileOf(s), RankOf(s), step[0], step[1]);
        if (sq >= 0 && (p.m_board[sq] & bits) == bits)
            moves[count++] = MakeMove(static_cast<uint8_t>(sq), s, 0);
    }
    return count;
}

uint8_t AddKnightMoves(const TChessboard& p, TMove* moves, uint8_t s, uint8_t count, uint8_t knight)
{
    const int row = KnightJumps.m_byRow[s];
    for (int i = 0; i < KnightJumps.m_byCount[row]; ++i) {
        const uint8_t from = static_cast<uint8_t>(s + KnightJumps.m_chOffsets[row][i]);
        if (p.m_board[from] == knight)
            moves[count++] = MakeMove(from, s, 0);
    }
    return count;
}

enum TCaptureKind { CAPTURE_KNIGHT, CAPTURE_BISHOP, CAPTURE_ROOK, CAPTURE_QUEEN };

template <TCaptureKind Kind>
bool CanBlackPieceOfKindCaptureOn(const TChessboard& p, int file, int rank)
{
    constexpr uint8_t code = Kind == CAPTURE_KNIGHT ? BN : Kind == CAPTURE_BISHOP ? BB : Kind == CAPTURE_ROOK ? BR : BQ;
    constexpr int counter = Kind == CAPTURE_KNIGHT ? PC_BLACK_KNIGHTS : Kind == CAPTURE_BISHOP ? PC_BLACK_BISHOPS
                          : Kind == CAPTURE_ROOK   ? PC_BLACK_ROOKS   : PC_BLACK_QUEENS;
    if (!IsOnBoard(file, rank) || p.m_byPieceCount[counter] == 0)
        return false;
    const uint8_t s = Square(file, rank);
    if constexpr (Kind == CAPTURE_KNIGHT) {
        const int row = KnightJumps.m_byRow[s];
        for (int i = 0; i < KnightJumps.m_byCount[row]; ++i) {
            const uint8_t from = static_cast<uint8_t>(s + KnightJumps.m_chOffsets[row][i]);
            if (p.m_board[from] == BN && IsBlackMovePinFree(p, from, s))
                return true;
        }
        return false;
    } else {
        static constexpr int Diagonals[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
        static constexpr int Straights[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        static constexpr int Queen[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
        const auto test = [&](const auto& steps) {
            for (const auto& step : steps) {
                const int sq = FirstPieceOnRay(p.m_board, file, rank, step[0], step[1]);
                if (sq >= 0 && p.m_board[sq] == code && IsBlackMovePinFree(p, static_cast<uint8_t>(sq), s))
                    return true;
            }
            return false;
        };
        if constexpr (Kind == CAPTURE_BISHOP)
            return test(Diagonals);
        else if constexpr (Kind == CAPTURE_ROOK)
            return test(Straights);
        else
            return test(Queen);
    }
}

// The legal non-king captures of one side onto the square: one template over the side.
template <bool White>
uint8_t GenerateLegalNonKingCaptures(const TChessboard& p, uint8_t s, TMove* moves)
{
    if (s > 63)
        return 0;
    const int8_t checker = White ? p.m_chWhiteKingChecker : p.m_chBlackKingChecker;
    if (checker >= 0 && checker != s)
        return 0;
    uint8_t entries[40];
    const int count = White ? p.CollectLegalWhiteAttackers(FileOf(s), RankOf(s), entries)
                            : p.CollectLegalBlackAttackers(FileOf(s), RankOf(s), entries);
    uint8_t written = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t from = entries[i] & 63;
        if (!(White ? IsWhiteMovePinFree(p, from, s) : IsBlackMovePinFree(p, from, s)))
            continue;
        const bool promotes = p.m_board[from] == (White ? WP : BP) && RankOf(s) == (White ? 7 : 0);
        moves[written++] = MakeMove(from, s, promotes ? KIND_KNIGHT : 0);
    }
    return written;
}

template <bool OntoKingLine>
bool CanWhitePawnMoveSafelyTo(TChessboard& p, int pawnFile, int pawnRank, int toFile, int toRank)
{
    if (!IsOnBoard(pawnFile, pawnRank) || !IsOnBoard(toFile, toRank))
        return false;
    const uint8_t from = Square(pawnFile, pawnRank), to = Square(toFile, toRank);
    if ((p.m_chWhiteKingChecker >= 0 && p.m_chWhiteKingChecker != to) || !IsWhiteMovePinFree(p, from, to))
        return false;
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    if (OntoKingLine && (!AreAligned(toFile, toRank, kf, kr) || (toFile == kf && toRank == kr)))
        return false;
    TLiftedPiece lift(p, from);
    if (OntoKingLine && !IsPathEmpty(p.m_board, toFile, toRank, kf, kr))
        return false;
    uint8_t entry;
    return !p.FindLegalBlackAttacker(toFile, toRank, &entry)
           && (KingDistance(toFile, toRank, kf, kr) > 1 || p.IsSquareAttackedByWhite(toFile, toRank));
}

} // namespace

// ---- White moves onto a square ------------------------------------------------------------------------------

uint8_t GenerateWhiteMovesToSquare(const TChessboard& position, TMove* moves, uint8_t square)
{
    if (square > 63)
        return 0;
    static constexpr int Diagonals[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
    static constexpr int Straights[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    const TChessboard& p = position;
    uint8_t count = AddWhitePawnMovesToSquare(p, moves, square, 0);
    if (p.m_byPieceCount[PC_WHITE_KNIGHTS] != 0)
        count = AddKnightMoves(p, moves, square, count, WN);
    if (p.m_byPieceCount[PC_WHITE_BISHOPS] + p.m_byPieceCount[PC_WHITE_QUEENS] != 0)
        count = AddLineMoves(p, moves, square, count, Diagonals, WHITE | KIND_BISHOP);
    if (p.m_byPieceCount[PC_WHITE_ROOKS] + p.m_byPieceCount[PC_WHITE_QUEENS] != 0)
        count = AddLineMoves(p, moves, square, count, Straights, WHITE | KIND_ROOK);
    return AddKingMoveToSquare(p, moves, square, count, true);
}

uint8_t GenerateWhiteMovesToSquareByPieceList(const TChessboard& position, TMove* moves, uint8_t square)
{
    if (square > 63)
        return 0;
    const TChessboard& p = position;
    if (p.m_bPieceSquaresValid != 1)
        return GenerateWhiteMovesToSquare(p, moves, square);
    const int tf = FileOf(square), tr = RankOf(square);
    uint8_t count = AddWhitePawnMovesToSquare(p, moves, square, 0);
    const auto listed = [&](const uint8_t* squares, int pieces, uint8_t code, auto&& reaches) {
        for (int i = 0; i < pieces && i < 2; ++i) {
            const uint8_t from = squares[i];
            if (from < 64 && from != square && p.m_board[from] == code && reaches(FileOf(from), RankOf(from)))
                moves[count++] = MakeMove(from, square, 0);
        }
    };
    const auto knight = [&](int f, int r) { return std::abs(f - tf) * std::abs(r - tr) == 2; };
    const auto straight = [&](int f, int r) { return AreStraight(f, r, tf, tr) && IsPathEmpty(p.m_board, f, r, tf, tr); };
    const auto diagonal = [&](int f, int r) { return AreDiagonal(f, r, tf, tr) && IsPathEmpty(p.m_board, f, r, tf, tr); };
    const auto aligned = [&](int f, int r) { return straight(f, r) || diagonal(f, r); };
    listed(p.m_byWhiteKnightSquares, p.m_byPieceCount[PC_WHITE_KNIGHTS], WN, knight);
    listed(&p.m_byWhiteQueenSquare, p.m_byPieceCount[PC_WHITE_QUEENS] != 0 ? 1 : 0, WQ, aligned);
    listed(p.m_byWhiteRookSquares, p.m_byPieceCount[PC_WHITE_ROOKS], WR, straight);
    listed(p.m_byWhiteBishopSquares, p.m_byPieceCount[PC_WHITE_BISHOPS], WB, diagonal);
    return AddKingMoveToSquare(p, moves, square, count, true);
}

// ---- Black moves and the captures of both sides onto a square -----------------------------------------------

uint8_t GenerateBlackMovesToSquare(const TChessboard& position, uint8_t square, TMove* moves)
{
    if (square > 63)
        return 0;
    const TChessboard& p = position;
    const int8_t checker = p.m_chBlackKingChecker;
    if (checker >= 0 && checker != square
        && (checker == DOUBLE_CHECK || !IsSquareBetween(square, static_cast<uint8_t>(checker), p.BlackKingSquare())))
        return AddKingMoveToSquare(p, moves, square, 0, false);
    static constexpr int Diagonals[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    static constexpr int Straights[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    const int sf = FileOf(square), sr = RankOf(square);
    uint8_t count = 0;
    if (p.m_byPieceCount[PC_BLACK_KNIGHTS] != 0)
        count = AddKnightMoves(p, moves, square, count, BN);
    if (p.m_byPieceCount[PC_BLACK_BISHOPS] + p.m_byPieceCount[PC_BLACK_QUEENS] != 0)
        count = AddLineMoves(p, moves, square, count, Diagonals, BLACK | KIND_BISHOP);
    if (p.m_byPieceCount[PC_BLACK_ROOKS] + p.m_byPieceCount[PC_BLACK_QUEENS] != 0)
        count = AddLineMoves(p, moves, square, count, Straights, BLACK | KIND_ROOK);
    if (sr < 6 && p.m_byPieceCount[PC_BLACK_PAWNS] != 0) {
        const uint8_t code = p.m_board[square];
        if (code == EMPTY) {
            const uint8_t above = static_cast<uint8_t>(square + 8);
            if (p.m_board[above] == BP)
                moves[count++] = MakeMove(above, square, 0);
            else if (sr == 4 && p.m_board[above] == EMPTY && p.m_board[square + 16] == BP)
                moves[count++] = MakeMove(static_cast<uint8_t>(square + 16), square, 0);
            if (sr == 2 && p.m_lastMove.from == square - 8 && p.m_lastMove.to == above && p.m_board[above] == WP) {
                for (int pf = sf - 1; pf <= sf + 1; pf += 2)
                    if (IsOnBoard(pf, 3) && p.m_board[Square(pf, 3)] == BP)
                        moves[count++] = MakeMove(Square(pf, 3), square, 0);
            }
        } else if ((code & WHITE) != 0) {
            for (int pf = sf - 1; pf <= sf + 1; pf += 2) {
                if (!IsOnBoard(pf, sr + 1) || p.m_board[Square(pf, sr + 1)] != BP)
                    continue;
                const uint8_t from = Square(pf, sr + 1);
                if (sr == 0)
                    for (uint8_t kind : PROMOTION_ORDER_BLACK)
                        moves[count++] = MakeMove(from, square, kind);
                else
                    moves[count++] = MakeMove(from, square, 0);
            }
        }
    }
    return AddKingMoveToSquare(p, moves, square, count, false);
}

uint8_t GenerateLegalBlackNonKingCapturesOnSquare(const TChessboard& position, uint8_t square, TMove* moves)
{
    return GenerateLegalNonKingCaptures<false>(position, square, moves);
}

uint8_t GenerateLegalWhiteNonKingCapturesOnSquare(const TChessboard& position, uint8_t square, TMove* moves)
{
    return GenerateLegalNonKingCaptures<true>(position, square, moves);
}

bool CanBlackKnightCaptureOn(const TChessboard& position, int file, int rank)
{
    return CanBlackPieceOfKindCaptureOn<CAPTURE_KNIGHT>(position, file, rank);
}
bool CanBlackBishopCaptureOn(const TChessboard& position, int file, int rank)
{
    return CanBlackPieceOfKindCaptureOn<CAPTURE_BISHOP>(position, file, rank);
}
bool CanBlackRookCaptureOn(const TChessboard& position, int file, int rank)
{
    return CanBlackPieceOfKindCaptureOn<CAPTURE_ROOK>(position, file, rank);
}
bool CanBlackQueenCaptureOn(const TChessboard& position, int file, int rank)
{
    return CanBlackPieceOfKindCaptureOn<CAPTURE_QUEEN>(position, file, rank);
}

bool CanWhitePawnMoveSafely(TChessboard& position, int pawnFile, int pawnRank, int toFile, int toRank)
{
    return CanWhitePawnMoveSafelyTo<false>(position, pawnFile, pawnRank, toFile, toRank);
}

bool CanWhitePawnMoveSafelyOntoKingLine(TChessboard& position, int pawnFile, int pawnRank, int toFile, int toRank)
{
    return CanWhitePawnMoveSafelyTo<true>(position, pawnFile, pawnRank, toFile, toRank);
}
