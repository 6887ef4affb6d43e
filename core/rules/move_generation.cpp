// Piece move generators: pseudo-legal moves per piece, captures-only forms, White pawn check evasions, castling,
// en passant, and the line-leaving generators behind the discovered checks.
#include <bit>
#include <cstdlib>
#include <cstring>

#include "core/rules/chessboard.h"
#include "core/rules/move_output.h"
#include "core/rules/ray_tables.h"
#include "core/rules/search_context.h"

namespace {

using move_output::Put;
using move_output::PutPromotions;

inline uint8_t Count(const TMove* begin, const TMove* end) { return static_cast<uint8_t>(end - begin); }

inline uint8_t CheckerOf(const TChessboard& p, bool white)
{
    return static_cast<uint8_t>(white ? p.m_chWhiteKingChecker : p.m_chBlackKingChecker);
}

// Side-dependent constants; one template body serves both colours.
template <bool W>
struct TSide {
    static constexpr uint8_t Own = W ? WHITE : BLACK;
    static constexpr uint8_t Enemy = W ? BLACK : WHITE;
    static constexpr uint8_t Pawn = W ? WP : BP;
    static constexpr uint8_t EnemyPawn = W ? BP : WP;
    static constexpr uint8_t King = W ? WK : BK;
    static constexpr uint8_t Rook = W ? WR : BR;
    static constexpr int Forward = W ? 8 : -8;
    static constexpr int RankStep = W ? 1 : -1;
    static constexpr int StartRank = W ? 1 : 6;     // double step from here
    static constexpr int PromotionFrom = W ? 6 : 1; // a push from here promotes
    static constexpr int EnPassantRank = W ? 4 : 3; // a pawn here may capture en passant
    static constexpr int HomeRank = W ? 0 : 7;
};

using ray_tables::DirectionStep;
using ray_tables::RayTables;

// Walk one line from the square in a direction of ray_tables; every empty square, then the first occupied square
// when it holds an enemy piece.
template <bool W, bool CapturesOnly, int Direction>
TMove* Slide(const uint8_t* board, int square, TMove* out)
{
    constexpr int step = DirectionStep[Direction];
    int target = square;
    for (int n = RayTables.m_byLength[square][Direction]; n > 0; --n) {
        target += step;
        const uint8_t code = board[target];
        if (code == EMPTY) {
            if constexpr (!CapturesOnly)
                out = Put(out, square, target);
            continue;
        }
        if (code & TSide<W>::Enemy)
            out = Put(out, square, target);
        break;
    }
    return out;
}

// Rook lines up, down, right, left (directions 4, 5, 6, 7 of ray_tables).
template <bool W, bool CapturesOnly>
uint8_t RookMoves(const TChessboard& p, int square, TMove* moves)
{
    TMove* out = moves;
    out = Slide<W, CapturesOnly, 4>(p.m_board, square, out);
    out = Slide<W, CapturesOnly, 5>(p.m_board, square, out);
    out = Slide<W, CapturesOnly, 6>(p.m_board, square, out);
    out = Slide<W, CapturesOnly, 7>(p.m_board, square, out);
    return Count(moves, out);
}

// Bishop lines up-right, up-left, down-right, down-left (directions 0, 2, 3, 1 of ray_tables).
template <bool W, bool CapturesOnly>
uint8_t BishopMoves(const TChessboard& p, int square, TMove* moves)
{
    TMove* out = moves;
    out = Slide<W, CapturesOnly, 0>(p.m_board, square, out);
    out = Slide<W, CapturesOnly, 2>(p.m_board, square, out);
    out = Slide<W, CapturesOnly, 3>(p.m_board, square, out);
    out = Slide<W, CapturesOnly, 1>(p.m_board, square, out);
    return Count(moves, out);
}

// The on-board targets of a step pattern from every square, in the pattern's order: m_byTarget[s][0..count).
struct TStepTargets {
    uint8_t m_byTarget[64][8];
    uint8_t m_byCount[64];
};

constexpr TStepTargets BuildStepTargets(const int (&fileSteps)[8], const int (&rankSteps)[8])
{
    TStepTargets table{};
    for (int s = 0; s < 64; ++s) {
        int n = 0;
        for (int i = 0; i < 8; ++i) {
            const int f = s % 8 + fileSteps[i], r = s / 8 + rankSteps[i];
            if (IsOnBoard(f, r))
                table.m_byTarget[s][n++] = Square(f, r);
        }
        table.m_byCount[s] = static_cast<uint8_t>(n);
    }
    return table;
}

// Jumps in the order -17, +15, -10, +6, -15, +17, -6, +10.
constexpr int KnightStepFile[8] = {-1, -1, -2, -2, 1, 1, 2, 2};
constexpr int KnightStepRank[8] = {-2, 2, -1, 1, -2, 2, -1, 1};
constexpr TStepTargets KnightTargets = BuildStepTargets(KnightStepFile, KnightStepRank);

template <bool W, bool CapturesOnly>
uint8_t KnightMoves(const TChessboard& p, int file, int rank, TMove* moves)
{
    TMove* out = moves;
    const int from = Square(file, rank);
    const uint8_t* targets = KnightTargets.m_byTarget[from];
    for (int i = 0, n = KnightTargets.m_byCount[from]; i < n; ++i) {
        const uint8_t code = p.m_board[targets[i]];
        if (CapturesOnly ? (code & TSide<W>::Enemy) != 0 : (code & TSide<W>::Own) == 0)
            out = Put(out, from, targets[i]);
    }
    return Count(moves, out);
}

// King steps in the order down, down-left, down-right, up, up-left, up-right, left, right.
constexpr int KingStepFile[8] = {0, -1, 1, 0, -1, 1, -1, 1};
constexpr int KingStepRank[8] = {-1, -1, -1, 1, 1, 1, 0, 0};
constexpr TStepTargets KingTargets = BuildStepTargets(KingStepFile, KingStepRank);

// The enemy pawn beside the pawn on `file` has just made its double step (the position has a parent).
template <bool W>
bool CanTakeEnPassant(const TChessboard& p, int file, int rank)
{
    if (rank != TSide<W>::EnPassantRank || p.m_pParent == nullptr)
        return false;
    if (p.m_board[Square(file, rank)] != TSide<W>::EnemyPawn)
        return false;
    const int enemyStart = rank + 2 * TSide<W>::RankStep;
    return p.m_lastMove.from == Square(file, enemyStart) && p.m_lastMove.to == Square(file, rank);
}

template <bool W>
TMove* PawnPushes(const TChessboard& p, int file, int rank, TMove* out)
{
    using S = TSide<W>;
    const int from = Square(file, rank);
    const int ahead = from + S::Forward;
    if (p.m_board[ahead] != EMPTY)
        return out;
    if (rank == S::PromotionFrom)
        return PutPromotions(out, from, ahead);
    out = Put(out, from, ahead);
    if (rank == S::StartRank && p.m_board[ahead + S::Forward] == EMPTY)
        out = Put(out, from, ahead + S::Forward);
    return out;
}

// Captures toward file-1, then file+1, each followed by the en-passant capture onto the same square. With
// SkipKingDiagonal, targets on a diagonal of the enemy king are left out.
template <bool W, bool SkipKingDiagonal>
TMove* PawnCaptures(const TChessboard& p, int file, int rank, TMove* out)
{
    using S = TSide<W>;
    const int from = Square(file, rank);
    const int toRank = rank + S::RankStep;
    // En passant needs the pawn on its fifth rank and a previous move (CanTakeEnPassant tests the rest).
    const bool enPassantRank = rank == S::EnPassantRank && p.m_pParent != nullptr;
    for (int side = -1; side <= 1; side += 2) {
        const int f = file + side;
        if (f < 0 || f > 7)
            continue;
        if constexpr (SkipKingDiagonal) {
            const int ekf = W ? p.m_byBlackKingFile : p.m_byWhiteKingFile;
            const int ekr = W ? p.m_byBlackKingRank : p.m_byWhiteKingRank;
            if (std::abs(f - ekf) == std::abs(toRank - ekr))
                continue;
        }
        const int to = Square(f, toRank);
        if (p.m_board[to] & S::Enemy) {
            if (rank == S::PromotionFrom)
                out = PutPromotions(out, from, to);
            else
                out = Put(out, from, to);
        }
        if (enPassantRank && CanTakeEnPassant<W>(p, f, rank))
            out = Put(out, from, to);
    }
    return out;
}

template <bool W>
bool CanCastle(const TChessboard& p, bool kingSide)
{
    using S = TSide<W>;
    const int base = 8 * S::HomeRank;
    const int kingSquare = base + 4;
    const int rookSquare = base + (kingSide ? 7 : 0);
    const uint8_t* board = p.m_board;
    if (board[kingSquare] != S::King || board[rookSquare] != S::Rook)
        return false;
    if (kingSide ? (board[base + 5] | board[base + 6]) != EMPTY
                 : (board[base + 1] | board[base + 2] | board[base + 3]) != EMPTY)
        return false;
    // The root position of the search; a position without a search context compares with the top of its chain.
    const TChessboard* root = p.m_pSearchContext != nullptr ? p.m_pSearchContext->m_state.m_pRoot : nullptr;
    if (root == nullptr)
        for (root = &p; root->m_pParent != nullptr; root = root->m_pParent) {
        }
    if (root->m_board[rookSquare] != S::Rook || root->m_board[kingSquare] != board[kingSquare])
        return false;
    for (const TChessboard* q = &p; q->m_pParent != nullptr; q = q->m_pParent)
        if (q->m_lastMove.to == kingSquare || q->m_lastMove.to == rookSquare)
            return false;
    if (static_cast<int8_t>(CheckerOf(p, W)) >= 0)
        return false;
    const int near = kingSide ? 5 : 3, far = kingSide ? 6 : 2;
    if constexpr (W)
        return !p.IsSquareAttackedByBlack(near, S::HomeRank) && !p.IsSquareAttackedByBlack(far, S::HomeRank);
    else
        return !p.IsSquareAttackedByWhite(near, S::HomeRank) && !p.IsSquareAttackedByWhite(far, S::HomeRank);
}

template <bool W>
TMove* Castlings(const TChessboard& p, TMove* out)
{
    const int base = 8 * TSide<W>::HomeRank;
    if (CanCastle<W>(p, true))
        out = Put(out, base + 4, base + 6);
    if (CanCastle<W>(p, false))
        out = Put(out, base + 4, base + 2);
    return out;
}

template <bool W, bool CapturesOnly>
uint8_t KingMoves(const TChessboard& p, int file, int rank, TMove* moves)
{
    using S = TSide<W>;
    TMove* out = moves;
    const int from = Square(file, rank);
    const uint8_t* targets = KingTargets.m_byTarget[from];
    for (int i = 0, n = KingTargets.m_byCount[from]; i < n; ++i) {
        const uint8_t code = p.m_board[targets[i]];
        if (CapturesOnly ? (code & S::Enemy) != 0 : (code & S::Own) == 0)
            out = Put(out, from, targets[i]);
    }
    if constexpr (!CapturesOnly)
        if (from == 8 * S::HomeRank + 4)
            out = Castlings<W>(p, out);
    return Count(moves, out);
}

// The king's steps that leave its line to the enemy king: off the enemy king's file and rank when it stands on
// one of them, off the enemy king's diagonals otherwise; then castling when the kings face each other along the
// home rank with nothing between them (the castling rook then checks along that rank).
template <bool W>
uint8_t KingMovesOffKingLine(const TChessboard& p, int file, int rank, TMove* moves)
{
    using S = TSide<W>;
    TMove* out = moves;
    const int from = Square(file, rank);
    const int ekf = W ? p.m_byBlackKingFile : p.m_byWhiteKingFile;
    const int ekr = W ? p.m_byBlackKingRank : p.m_byWhiteKingRank;
    const bool straight = file == ekf || rank == ekr;
    for (int i = 0; i < 8; ++i) {
        const int f = file + KingStepFile[i], r = rank + KingStepRank[i];
        if (!IsOnBoard(f, r) || (p.m_board[Square(f, r)] & S::Own))
            continue;
        const bool stays = straight ? (f == ekf || r == ekr) : std::abs(f - ekf) == std::abs(r - ekr);
        if (!stays)
            out = Put(out, from, Square(f, r));
    }
    if (from == 8 * S::HomeRank + 4 && ekr == S::HomeRank) {
        const int step = ekf > file ? 1 : -1;
        int f = file + step;
        while (f != ekf && p.m_board[Square(f, rank)] == EMPTY)
            f += step;
        if (f == ekf)
            out = Castlings<W>(p, out);
    }
    return Count(moves, out);
}

// The pawn's moves that leave its line to the enemy king: no pushes on the enemy king's file; captures onto a
// diagonal of the enemy king (which keep the pawn on its diagonal) left out unless the pawn shares the king's
// file or rank.
template <bool W>
uint8_t PawnMovesOffKingLine(const TChessboard& p, int file, int rank, TMove* moves)
{
    TMove* out = moves;
    const int ekf = W ? p.m_byBlackKingFile : p.m_byWhiteKingFile;
    const int ekr = W ? p.m_byBlackKingRank : p.m_byWhiteKingRank;
    if (file != ekf)
        out = PawnPushes<W>(p, file, rank, out);
    if (file != ekf && rank != ekr)
        out = PawnCaptures<W, true>(p, file, rank, out);
    else
        out = PawnCaptures<W, false>(p, file, rank, out);
    return Count(moves, out);
}

template <bool W, bool CapturesOnly>
uint8_t PieceMoves(const TChessboard& p, int square, TMove* moves)
{
    const int file = FileOf(static_cast<uint8_t>(square)), rank = RankOf(static_cast<uint8_t>(square));
    constexpr uint8_t own = TSide<W>::Own;
    switch (p.m_board[square]) {
    case own | KIND_KING:
        return KingMoves<W, CapturesOnly>(p, file, rank, moves);
    case own | KIND_PAWN:
        if constexpr (W)
            return CapturesOnly ? p.GenerateWhitePawnCaptures(file, rank, moves)
                                : p.GenerateWhitePawnMoves(file, rank, moves);
        else
            return p.GenerateBlackPawnMoves(file, rank, moves);
    case own | KIND_BISHOP:
        return BishopMoves<W, CapturesOnly>(p, square, moves);
    case own | KIND_ROOK:
        return RookMoves<W, CapturesOnly>(p, square, moves);
    case own | KIND_QUEEN: {
        const uint8_t n = RookMoves<W, CapturesOnly>(p, square, moves);
        return static_cast<uint8_t>(n + BishopMoves<W, CapturesOnly>(p, square, moves + n));
    }
    case own | KIND_KNIGHT:
        return KnightMoves<W, CapturesOnly>(p, file, rank, moves);
    default:
        return 0;
    }
}

// The White pawn's answers to a check (a single checker on square c).
template <bool CapturesOnly>
uint8_t WhitePawnEvasions(const TChessboard& p, int file, int rank, TMove* moves)
{
    TMove* out = moves;
    const uint8_t c = CheckerOf(p, true);
    if (c >= 64)
        return 0;
    const int from = Square(file, rank);
    const int cf = FileOf(c), cr = RankOf(c);
    // Capture of the checker.
    if (cr == rank + 1 && std::abs(cf - file) == 1 && p.PassesWhitePinRule(file, rank, cf, cr)) {
        if (cr == 7)
            out = PutPromotions(out, from, c);
        else
            out = Put(out, from, c);
    }
    // Interposition by a push between a line checker and the king.
    const int kf = p.m_byWhiteKingFile, kr = p.m_byWhiteKingRank;
    if (!CapturesOnly && (p.m_board[c] & 0x0C) && cf != kf && p.m_board[from + 8] == EMPTY) {
        const int df = kf > cf ? 1 : -1;
        const int dr = kr > cr ? 1 : (kr < cr ? -1 : 0);
        for (int f = cf + df, r = cr + dr; (f != kf || r != kr) && IsOnBoard(f, r); f += df, r += dr) {
            if (f != file)
                continue;
            if (Square(f, r) == from + 8) {
                if (p.PassesWhitePinRule(file, rank, f, r))
                    out = rank == 6 ? PutPromotions(out, from, from + 8) : Put(out, from, from + 8);
            } else if (rank == 1 && r == 3 && p.m_board[Square(f, r)] == EMPTY) {
                if (p.PassesWhitePinRule(file, rank, f, r))
                    out = Put(out, from, from + 16);
            }
            break;
        }
    }
    // En passant of a checking pawn that has just made its double step; the pin test runs with the checker
    // lifted (on a copy, so that the position itself is only read).
    if (rank == 4 && cr == 4 && std::abs(cf - file) == 1 && p.m_board[c] == BP && p.m_pParent != nullptr &&
        p.m_lastMove.from == c + 16 && p.m_lastMove.to == c) {
        TChessboard lifted = p;
        lifted.m_board[c] = EMPTY;
        if (lifted.PassesWhitePinRule(file, rank, cf, 5))
            out = Put(out, from, c + 8);
    }
    return Count(moves, out);
}

// Every pseudo-legal move of one side, pieces visited a1..h8, into an array of MAX_GENERATED_MOVES moves. The
// largest single piece list is a queen's 27 moves; near the end of the array a piece is generated into a local
// buffer and copied only when all of it fits.
template <bool W>
int AllMovesOf(const TChessboard& p, TMove* moves)
{
    static_assert(std::endian::native == std::endian::little, "a rank's first square is the word's low byte");
    constexpr int PieceMax = 32;
    constexpr uint64_t OWN_BITS = 0x0101010101010101ull * TSide<W>::Own; // the side's colour bit in every byte
    int count = 0;
    for (int rankStart = 0; rankStart < 64; rankStart += 8) {
        uint64_t word;
        std::memcpy(&word, p.m_board + rankStart, sizeof word);
        // The side's pieces on this rank, visited from the a-file to the h-file.
        for (uint64_t own = word & OWN_BITS; own != 0; own &= own - 1) {
            const int square = rankStart + std::countr_zero(own) / 8;
            if (count + PieceMax <= TChessboard::MAX_GENERATED_MOVES) {
                count += PieceMoves<W, false>(p, square, moves + count);
                continue;
            }
            TMove local[PieceMax];
            const int n = PieceMoves<W, false>(p, square, local);
            if (count + n > TChessboard::MAX_GENERATED_MOVES)
                throw ChessException(TOO_MANY_MOVES_MESSAGE);
            for (int i = 0; i < n; ++i) {
                moves[count].from = local[i].from;
                moves[count].to = local[i].to;
                moves[count].kind = local[i].kind;
                ++count;
            }
        }
    }
    return count;
}

} // namespace

uint8_t TChessboard::GenerateWhitePieceMoves(uint8_t square, TMove* moves) const
{
    return PieceMoves<true, false>(*this, square, moves);
}
uint8_t TChessboard::GenerateBlackPieceMoves(uint8_t square, TMove* moves) const
{
    return PieceMoves<false, false>(*this, square, moves);
}
uint8_t TChessboard::GenerateWhitePieceCaptures(uint8_t square, TMove* moves) const
{
    return PieceMoves<true, true>(*this, square, moves);
}

int TChessboard::GenerateAllMoves(TMove* moves) const { return GenerateAllMovesOf(IsWhiteToMove(), moves); }

int TChessboard::GenerateAllMovesOf(bool white, TMove* moves) const
{
    return white ? AllMovesOf<true>(*this, moves) : AllMovesOf<false>(*this, moves);
}

uint8_t TChessboard::GenerateWhiteRookMoves(uint8_t square, TMove* moves) const
{
    return RookMoves<true, false>(*this, square, moves);
}
uint8_t TChessboard::GenerateBlackRookMoves(uint8_t square, TMove* moves) const
{
    return RookMoves<false, false>(*this, square, moves);
}
uint8_t TChessboard::GenerateWhiteBishopMoves(uint8_t square, TMove* moves) const
{
    return BishopMoves<true, false>(*this, square, moves);
}
uint8_t TChessboard::GenerateBlackBishopMoves(uint8_t square, TMove* moves) const
{
    return BishopMoves<false, false>(*this, square, moves);
}
uint8_t TChessboard::GenerateWhiteKnightMoves(int file, int rank, TMove* moves) const
{
    return KnightMoves<true, false>(*this, file, rank, moves);
}
uint8_t TChessboard::GenerateBlackKnightMoves(int file, int rank, TMove* moves) const
{
    return KnightMoves<false, false>(*this, file, rank, moves);
}

uint8_t TChessboard::GenerateWhitePawnMoves(int file, int rank, TMove* moves) const
{
    if (CheckerOf(*this, true) != NO_CHECK)
        return GenerateWhitePawnEvasions(file, rank, moves);
    TMove* out = PawnPushes<true>(*this, file, rank, moves);
    out = PawnCaptures<true, false>(*this, file, rank, out);
    return Count(moves, out);
}

uint8_t TChessboard::GenerateBlackPawnMoves(int file, int rank, TMove* moves) const
{
    TMove* out = PawnPushes<false>(*this, file, rank, moves);
    out = PawnCaptures<false, false>(*this, file, rank, out);
    return Count(moves, out);
}

uint8_t TChessboard::GenerateWhiteKingMoves(int file, int rank, TMove* moves) const
{
    return KingMoves<true, false>(*this, file, rank, moves);
}
uint8_t TChessboard::GenerateBlackKingMoves(int file, int rank, TMove* moves) const
{
    return KingMoves<false, false>(*this, file, rank, moves);
}

uint8_t TChessboard::GenerateWhiteRookCaptures(uint8_t square, TMove* moves) const
{
    return RookMoves<true, true>(*this, square, moves);
}
uint8_t TChessboard::GenerateWhiteBishopCaptures(uint8_t square, TMove* moves) const
{
    return BishopMoves<true, true>(*this, square, moves);
}
uint8_t TChessboard::GenerateWhiteKnightCaptures(int file, int rank, TMove* moves) const
{
    return KnightMoves<true, true>(*this, file, rank, moves);
}
uint8_t TChessboard::GenerateWhiteKingCaptures(int file, int rank, TMove* moves) const
{
    return KingMoves<true, true>(*this, file, rank, moves);
}

uint8_t TChessboard::GenerateWhitePawnCaptures(int file, int rank, TMove* moves) const
{
    if (CheckerOf(*this, true) != NO_CHECK)
        return GenerateWhitePawnCaptureEvasions(file, rank, moves);
    return Count(moves, PawnCaptures<true, false>(*this, file, rank, moves));
}

uint8_t TChessboard::GenerateWhitePawnEvasions(int file, int rank, TMove* moves) const
{
    return WhitePawnEvasions<false>(*this, file, rank, moves);
}
uint8_t TChessboard::GenerateWhitePawnCaptureEvasions(int file, int rank, TMove* moves) const
{
    return WhitePawnEvasions<true>(*this, file, rank, moves);
}

uint8_t TChessboard::GenerateWhitePawnMovesOffKingLine(int file, int rank, TMove* moves) const
{
    if (CheckerOf(*this, true) != NO_CHECK)
        return GenerateWhitePawnEvasions(file, rank, moves);
    return PawnMovesOffKingLine<true>(*this, file, rank, moves);
}
uint8_t TChessboard::GenerateBlackPawnMovesOffKingLine(int file, int rank, TMove* moves) const
{
    return PawnMovesOffKingLine<false>(*this, file, rank, moves);
}
uint8_t TChessboard::GenerateWhiteKingMovesOffKingLine(int file, int rank, TMove* moves) const
{
    return KingMovesOffKingLine<true>(*this, file, rank, moves);
}
uint8_t TChessboard::GenerateBlackKingMovesOffKingLine(int file, int rank, TMove* moves) const
{
    return KingMovesOffKingLine<false>(*this, file, rank, moves);
}

bool TChessboard::CanWhiteCastle(bool kingSide) const { return CanCastle<true>(*this, kingSide); }
bool TChessboard::CanBlackCastle(bool kingSide) const { return CanCastle<false>(*this, kingSide); }
