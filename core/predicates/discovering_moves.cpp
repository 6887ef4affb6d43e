// The moves of a Black king or pawn standing between a Black line piece and the White king that leave that line,
// with Black's castling that checks along the 8th rank; and whether the White pieces guarding a Black pawn's path
// can still move.
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

namespace {

constexpr uint8_t PROMOTION_KINDS[4] = {KIND_QUEEN, KIND_ROOK, KIND_BISHOP, KIND_KNIGHT};

bool IsOnWhiteKingDiagonal(const TChessboard& p, int f, int r)
{
    return std::abs(f - p.m_byWhiteKingFile) == std::abs(r - p.m_byWhiteKingRank);
}

// Black castling to the king's destination with the rook from `rookFrom`, the squares between empty and the
// squares the king crosses (`crossed`, two of them) not attacked by White.
bool CanBlackCastle(const TChessboard& p, uint8_t rookFrom, const uint8_t* between, int betweenCount,
                    const uint8_t* crossed)
{
    constexpr uint8_t E8 = 60;
    if (p.m_board[rookFrom] != BR || p.m_chBlackKingChecker >= 0)
        return false;
    for (int i = 0; i < betweenCount; ++i)
        if (p.m_board[between[i]] != EMPTY)
            return false;
    const TChessboard* root = RootOf(p);
    if (root->m_board[rookFrom] != BR || root->m_board[E8] != BK || DidLineMoveTo(p, rookFrom) || DidLineMoveTo(p, E8))
        return false;
    return !p.IsSquareAttackedByWhite(FileOf(crossed[0]), 7) && !p.IsSquareAttackedByWhite(FileOf(crossed[1]), 7);
}

// Writes the pawn move with the four promotion kinds from the 2nd rank, else with none.
int WritePawnMove(uint8_t from, uint8_t to, TMove* moves, int n)
{
    if (RankOf(from) == 1) {
        for (uint8_t kind : PROMOTION_KINDS)
            moves[n++] = MakeMove(from, to, kind);
        return n;
    }
    moves[n++] = MakeMove(from, to);
    return n;
}

} // namespace

uint8_t ListBlackKingDiscoveringMoves(const TChessboard& position, int file, int rank, TMove* moves)
{
    const TChessboard& p = position;
    static constexpr int STEPS[8][2] = {{0, -1}, {-1, -1}, {1, -1}, {0, 1}, {-1, 1}, {1, 1}, {-1, 0}, {1, 0}};
    const int wf = p.m_byWhiteKingFile, wr = p.m_byWhiteKingRank;
    const bool straight = file == wf || rank == wr;
    const uint8_t from = Square(file, rank);
    int n = 0;
    for (const auto& d : STEPS) {
        const int f = file + d[0], r = rank + d[1];
        if (!IsOnBoard(f, r) || (p.m_board[Square(f, r)] & BLACK) != 0)
            continue;
        const bool leaves = straight ? f != wf && r != wr : !IsOnWhiteKingDiagonal(p, f, r);
        if (leaves)
            moves[n++] = MakeMove(from, Square(f, r));
    }
    if (from == 60 && wr == 7) {
        static constexpr uint8_t KING_SIDE_BETWEEN[2] = {61, 62}, QUEEN_SIDE_BETWEEN[3] = {57, 58, 59};
        static constexpr uint8_t KING_SIDE_CROSSED[2] = {61, 62}, QUEEN_SIDE_CROSSED[2] = {59, 58};
        if (CanBlackCastle(p, 63, KING_SIDE_BETWEEN, 2, KING_SIDE_CROSSED))
            moves[n++] = MakeMove(60, 62);
        if (CanBlackCastle(p, 56, QUEEN_SIDE_BETWEEN, 3, QUEEN_SIDE_CROSSED))
            moves[n++] = MakeMove(60, 58);
    }
    return static_cast<uint8_t>(n);
}

uint8_t ListBlackPawnDiscoveringMoves(const TChessboard& position, int file, int rank, TMove* moves)
{
    const TChessboard& p = position;
    const int wf = p.m_byWhiteKingFile, wr = p.m_byWhiteKingRank;
    const uint8_t from = Square(file, rank);
    int n = 0;
    if (file != wf && rank > 0 && p.m_board[from - 8] == EMPTY) {
        n = WritePawnMove(from, static_cast<uint8_t>(from - 8), moves, n);
        if (rank == 6 && p.m_board[from - 16] == EMPTY)
            moves[n++] = MakeMove(from, static_cast<uint8_t>(from - 16));
    }
    const bool offLines = file != wf && rank != wr;
    for (int df : {-1, 1}) {
        const int f = file + df, r = rank - 1;
        if (!IsOnBoard(f, r) || (offLines && IsOnWhiteKingDiagonal(p, f, r)))
            continue;
        const uint8_t to = Square(f, r);
        if ((p.m_board[to] & WHITE) != 0) {
            n = WritePawnMove(from, to, moves, n);
        } else if (rank == 3 && p.m_board[Square(f, 3)] == WP && p.m_lastMove.to == Square(f, 3)
                   && p.m_lastMove.from == Square(f, 1)) {
            moves[n++] = MakeMove(from, to);
        }
    }
    return static_cast<uint8_t>(n);
}

bool AreBlackPawnPathGuardsMobile(TChessboard& position, int file, int rank)
{
    TChessboard& p = position;
    if (rank == 0)
        return KingDistance(p.m_byWhiteKingFile, p.m_byWhiteKingRank, file, 0) > 1;
    for (int r = rank - 1; r >= 0; --r)
        for (int f = file - 1; f <= file + 1; ++f) {
            if (!IsOnBoard(f, r))
                continue;
            const uint8_t s = Square(f, r), code = p.m_board[s];
            if (f == file && (code & BLACK) != 0 && code != BK && p.IsPinnedToBlackKing(f, r))
                return false;
            if (code == WK || code == WP)
                return false;
            if (code != WB && code != WR && code != WQ && code != WN)
                continue;
            bool tested = f == file;
            for (int below = rank - 1; below >= 0 && !tested; --below)
                tested = p.DoesPieceAttackSquare(Square(file, below), s);
            if (!tested)
                continue;
            const bool entombed = code == WB   ? IsWhiteBishopEntombed(p, s)
                                  : code == WR ? IsWhiteRookEntombed(p, s)
                                  : code == WQ ? IsWhiteQueenEntombed(p, s)
                                               : IsWhiteKnightEntombed(p, s);
            if (entombed)
                return false;
        }
    return true;
}
