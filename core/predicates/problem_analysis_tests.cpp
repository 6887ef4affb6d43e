// Position tests of the problem analysis before solving: the men counts, the wrong-bishop flag, the material
// classes, the tests of the Black pieces around their king, the activity scores of both sides and the small
// helper tests over single pieces.
#include "core/predicates/position_predicates.h"

#include <cstdlib>

#include "core/predicates/piece_lift.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"

using namespace predicates;

namespace {

constexpr int ROOK_DIRECTIONS[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr int BISHOP_DIRECTIONS[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
constexpr int KNIGHT_JUMPS[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};

bool OnBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

bool IsNextToBlackKing(const TChessboard& p, int file, int rank)
{
    return KingDistance(file, rank, p.m_byBlackKingFile, p.m_byBlackKingRank) == 1;
}

// The line score of a piece of colour `own` on (file, rank) along the four given directions.
uint16_t LineScore(const TChessboard& p, int file, int rank, const int (*directions)[2], uint8_t own)
{
    uint16_t score = 0;
    for (int d = 0; d < 4; ++d) {
        int f = file + directions[d][0], r = rank + directions[d][1];
        while (OnBoard(f, r)) {
            const uint8_t code = p.m_board[Square(f, r)];
            if ((code & own) == 0)
                ++score;
            if (IsNextToBlackKing(p, f, r))
                ++score;
            if (code != EMPTY)
                break;
            f += directions[d][0];
            r += directions[d][1];
        }
    }
    return score;
}

int KnightScore(const TChessboard& p, int file, int rank, uint8_t own)
{
    int score = 0;
    for (const auto& jump : KNIGHT_JUMPS) {
        const int f = file + jump[0], r = rank + jump[1];
        if (!OnBoard(f, r))
            continue;
        if ((p.m_board[Square(f, r)] & own) == 0)
            ++score;
        if (IsNextToBlackKing(p, f, r))
            ++score;
    }
    return score;
}

// The first piece from (file, rank), the square itself excluded, stepping by (df, dr); EMPTY at the edge.
uint8_t FirstPieceAlong(const TChessboard& p, int file, int rank, int df, int dr)
{
    for (int f = file + df, r = rank + dr; OnBoard(f, r); f += df, r += dr)
        if (p.m_board[Square(f, r)] != EMPTY)
            return p.m_board[Square(f, r)];
    return EMPTY;
}

int BlackKingEdgeDistance(const TChessboard& p)
{
    return std::min(EdgeDistance[p.m_byBlackKingFile], EdgeDistance[p.m_byBlackKingRank]);
}

} // namespace

// ---- Counts and flags ------------------------------------------------------------------------------------

void CountMen(const TChessboard& position, uint8_t& nonPawnMen, uint8_t& pawns, uint8_t& whiteNonPawnMen,
              uint8_t& whitePawns)
{
    nonPawnMen = pawns = whiteNonPawnMen = whitePawns = 0;
    for (uint8_t sq = 0; sq < 64; ++sq) {
        const uint8_t code = position.m_board[sq];
        if (code == EMPTY)
            continue;
        const bool pawn = (code & KIND_MASK) == KIND_PAWN;
        ++(pawn ? pawns : nonPawnMen);
        if (code & WHITE)
            ++(pawn ? whitePawns : whiteNonPawnMen);
    }
}

void UpdateWrongBishopFlag(TChessboard& position)
{
    position.m_wStateFlags &= static_cast<uint16_t>(~SF_WRONG_BISHOP);
    const uint8_t* c = position.m_byPieceCount;
    if (WhiteOfficers(position) != 1 || c[PC_WHITE_BISHOPS] != 1 || c[PC_WHITE_PAWNS] == 0 ||
        !position.AreWhitePawnsOnOneRookFile())
        return;
    uint8_t bishop = position.m_bPieceSquaresValid ? position.m_byWhiteBishopSquares[0] : 255;
    uint8_t pawn = 255;
    for (uint8_t sq = 0; sq < 64; ++sq) {
        if (bishop == 255 && position.m_board[sq] == WB)
            bishop = sq;
        if (pawn == 255 && position.m_board[sq] == WP)
            pawn = sq;
    }
    if (bishop >= 64 || pawn >= 64)
        return;
    const bool darkBishop = ((FileOf(bishop) + RankOf(bishop)) & 1) == 0;
    if ((FileOf(pawn) == 0 && darkBishop) || (FileOf(pawn) == 7 && !darkBishop))
        position.m_wStateFlags |= SF_WRONG_BISHOP;
}

// ---- Tests of the Black pieces and the Black king --------------------------------------------------------

bool IsAnyBlackPieceEnPrise(const TChessboard& position, uint8_t mode)
{
    uint8_t entries[40];
    for (uint8_t sq = 0; sq < 64; ++sq) {
        const uint8_t code = position.m_board[sq];
        if ((code & BLACK) == 0 || (code & KIND_MASK) == KIND_KING || (code & KIND_MASK) == KIND_PAWN)
            continue;
        const int file = FileOf(sq), rank = RankOf(sq);
        if (mode == 1) {
            const uint8_t defenders = position.CollectBlackAttackersWithKingPinMarkedXRay(file, rank, entries);
            bool weak = defenders == 0;
            if (defenders == 1) {
                const uint8_t entry = entries[0];
                weak = (entry & 0xC0) != 0 || position.m_board[entry & 0x3F] == BK;
            }
            if (weak && position.CollectWhiteAttackersWithKingPinMarkedXRay(file, rank, entries) > defenders)
                return true;
        } else if (KingDistance(file, rank, position.m_byWhiteKingFile, position.m_byWhiteKingRank) == 1) {
            if (!position.IsSquareAttackedByBlack(file, rank) || position.FindWhiteAttackerPinMarked(file, rank, entries))
                return true;
        } else if (position.IsSquareAttackedByWhite(file, rank)) {
            return true;
        }
    }
    return false;
}

bool HasBackedBlackPawnAgainstWhiteMinor(const TChessboard& position)
{
    for (int file = 0; file < 8; ++file) {
        if (position.m_board[Square(file, 1)] != BP)
            continue;
        const uint8_t below = position.m_board[Square(file, 0)];
        if (below != WB && below != WN)
            continue;
        if ((file > 0 && position.m_board[Square(file - 1, 1)] == BP) ||
            (file < 7 && position.m_board[Square(file + 1, 1)] == BP))
            continue;
        const uint8_t above = FirstPieceAlong(position, file, 1, 0, 1);
        if (above == BR || above == BQ)
            return true;
    }
    return false;
}

bool IsBlackKingNearOpenCornerSquare(const TChessboard& position)
{
    const int file = position.m_byBlackKingFile, rank = position.m_byBlackKingRank;
    if (BlackKingEdgeDistance(position) != 0)
        return false;
    const bool nearFileEdge = file <= 2 || file >= 5;
    const bool nearRankEdge = rank <= 2 || rank >= 5;
    if (!nearFileEdge || !nearRankEdge)
        return false;
    const int innerFile = file < 4 ? 1 : 6, innerRank = rank < 4 ? 1 : 6;
    return position.m_board[Square(innerFile, innerRank)] == EMPTY &&
           !position.IsSquareAttackedByWhite(innerFile, innerRank);
}

// ---- Material classes ------------------------------------------------------------------------------------

bool IsWhiteForceLight(const TChessboard& position)
{
    const uint8_t* c = position.m_byPieceCount;
    const int officers = WhiteOfficers(position);
    const bool noPawns = c[PC_WHITE_PAWNS] == 0 && c[PC_BLACK_PAWNS] == 0;
    if (officers <= 1)
        return true;
    if (officers == 2 && (c[PC_WHITE_BISHOPS] == 2 || noPawns))
        return true;
    const bool whiteHeavy = c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] != 0;
    if (!whiteHeavy && BlackOfficers(position) >= 3 && CountBlackPiecesNearBlackKing(position) <= 3 &&
        CountWhitePawnsNearBlackKing(position) <= 2)
        return true;
    return noPawns && c[PC_BLACK_BISHOPS] + c[PC_BLACK_KNIGHTS] == 0 && !whiteHeavy &&
           c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS] <= 3;
}

bool IsSmallAttackAgainstCentralKing(TChessboard& position, int whiteMaterial, int blackMaterial, int flights)
{
    if (BlackKingEdgeDistance(position) == 0 || flights > 3 || blackMaterial < whiteMaterial)
        return false;
    const int officers = WhiteOfficers(position);
    if (officers - CountEntombedWhitePieces(position) > 2)
        return false;
    if (flights > 1) {
        int entombed = 0;
        for (uint8_t sq = 0; sq < 64; ++sq) {
            const uint8_t code = position.m_board[sq];
            if (code == WB)
                entombed += IsWhiteBishopEntombed(position, sq) ? 1 : 0;
            else if (code == WR)
                entombed += IsWhiteRookEntombed(position, sq) ? 1 : 0;
            else if (code == WN)
                entombed += IsWhiteKnightEntombed(position, sq) ? 1 : 0;
        }
        const int near = KingDistance(position.WhiteKingSquare(), position.BlackKingSquare()) < 3 ? 1 : 0;
        if (near + officers - entombed < 2)
            return false;
    }
    return officers > 1 || CountWhitePawnsNearBlackKing(position) != 0;
}

bool CanWhiteHeavyPieceFlankBlackKing(const TChessboard& position)
{
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    const auto pathClear = [&position](int f, int r, int df, int dr, int steps) {
        for (int i = 1; i <= steps; ++i)
            if (position.m_board[Square(f + df * i, r + dr * i)] != EMPTY)
                return false;
        return true;
    };
    const auto flanks = [&](uint8_t sq) {
        const int f = FileOf(sq), r = RankOf(sq);
        if (std::abs(f - kf) == 2 && (r == kr || pathClear(f, r, 0, kr > r ? 1 : -1, std::abs(kr - r))))
            return true;
        return std::abs(r - kr) == 2 && (f == kf || pathClear(f, r, kf > f ? 1 : -1, 0, std::abs(kf - f)));
    };
    for (const uint8_t code : {WQ, WR})
        for (uint8_t sq = 0; sq < 64; ++sq)
            if (position.m_board[sq] == code && flanks(sq))
                return true;
    return false;
}

// ---- Activity scores and material sums -------------------------------------------------------------------

uint16_t RookLineScoreForWhite(const TChessboard& position, int file, int rank)
{
    return LineScore(position, file, rank, ROOK_DIRECTIONS, WHITE);
}
uint16_t RookLineScoreForBlack(const TChessboard& position, int file, int rank)
{
    return LineScore(position, file, rank, ROOK_DIRECTIONS, BLACK);
}
uint16_t BishopLineScoreForWhite(const TChessboard& position, int file, int rank)
{
    return LineScore(position, file, rank, BISHOP_DIRECTIONS, WHITE);
}
uint16_t BishopLineScoreForBlack(const TChessboard& position, int file, int rank)
{
    return LineScore(position, file, rank, BISHOP_DIRECTIONS, BLACK);
}

int16_t WhiteActivityScore(const TChessboard& position)
{
    int score = 0;
    for (uint8_t sq = 0; sq < 64; ++sq) {
        const int f = FileOf(sq), r = RankOf(sq);
        switch (position.m_board[sq]) {
        case WK: score += 7 - KingDistance(sq, position.BlackKingSquare()); break;
        case WB: score += BishopLineScoreForWhite(position, f, r); break;
        case WR: score += RookLineScoreForWhite(position, f, r); break;
        case WQ: score += BishopLineScoreForWhite(position, f, r) + RookLineScoreForWhite(position, f, r); break;
        case WN: score += KnightScore(position, f, r, WHITE); break;
        default: break;
        }
    }
    return static_cast<int16_t>(score + CountWhitePawnsNearBlackKing(position));
}

int16_t BlackActivityScore(const TChessboard& position)
{
    int score = 0;
    for (uint8_t sq = 0; sq < 64; ++sq) {
        const int f = FileOf(sq), r = RankOf(sq);
        switch (position.m_board[sq]) {
        case BK:
            if (!(r == 7 && position.m_board[Square(f, 6)] == WP))
                score += CountBlackKingFlightsFrom(position, f, r);
            break;
        case BB: score += BishopLineScoreForBlack(position, f, r); break;
        case BR: score += RookLineScoreForBlack(position, f, r); break;
        case BQ: score += BishopLineScoreForBlack(position, f, r) + RookLineScoreForBlack(position, f, r); break;
        case BN: score += KnightScore(position, f, r, BLACK); break;
        default: break;
        }
    }
    return static_cast<int16_t>(score);
}

bool IsWhiteActivityDominant(const TChessboard& position)
{
    const uint8_t* c = position.m_byPieceCount;
    const int whiteHeavy = c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS];
    const int blackHeavy = c[PC_BLACK_QUEENS] + c[PC_BLACK_ROOKS];
    if (whiteHeavy > 2 && blackHeavy == 0)
        return true;
    const int a = WhiteActivityScore(position), b = BlackActivityScore(position);
    const bool overwhelming = a >= 4 * b && whiteHeavy >= 2 && blackHeavy == 0 && BlackKingEdgeDistance(position) == 0;
    if (!overwhelming && a < 5 * b)
        return false;
    return a > 20 && WhiteOfficers(position) > 2;
}

// ---- Helper tests over single pieces ----------------------------------------------------------------------

bool IsBlackPieceSelfBlocked(const TChessboard& position, int file, int rank)
{
    const uint8_t code = position.m_board[Square(file, rank)];
    const auto blackOn = [&position](int f, int r) { return !OnBoard(f, r) || (position.m_board[Square(f, r)] & BLACK); };
    if (code == BN) {
        for (const auto& jump : KNIGHT_JUMPS)
            if (!blackOn(file + jump[0], rank + jump[1]))
                return false;
        return true;
    }
    if (code == BP) {
        if (rank == 0 || position.m_board[Square(file, rank - 1)] == EMPTY)
            return false;
        for (const int df : {-1, 1})
            if (OnBoard(file + df, rank - 1) && (position.m_board[Square(file + df, rank - 1)] & WHITE))
                return false;
        return true;
    }
    if ((code & BLACK) && (code & KIND_ROOK))
        for (const auto& d : ROOK_DIRECTIONS)
            if (!blackOn(file + d[0], rank + d[1]))
                return false;
    if ((code & BLACK) && (code & KIND_BISHOP))
        for (const auto& d : BISHOP_DIRECTIONS)
            if (!blackOn(file + d[0], rank + d[1]))
                return false;
    return true;
}

bool IsBlackRookDetachedFromKing(const TChessboard& position)
{
    uint8_t rook = 255;
    for (uint8_t sq = 0; sq < 64 && rook == 255; ++sq)
        if (position.m_board[sq] == BR)
            rook = sq;
    if (rook == 255)
        return false;
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    const int rf = FileOf(rook), rr = RankOf(rook);
    const int distance = KingDistance(rf, rr, kf, kr);
    if (distance == 1 || position.IsSquareAttackedByWhite(rf, rr) || std::abs(rf - kf) == std::abs(rr - kr))
        return false;
    const int wf = position.m_byWhiteKingFile, wr = position.m_byWhiteKingRank;
    if (distance == 2 && std::abs(wf - kf) == std::abs(wr - kr)) {
        const int df = wf > kf ? 1 : -1, dr = wr > kr ? 1 : -1;
        bool clear = true;
        for (int f = kf + df, r = kr + dr; f != wf; f += df, r += dr)
            clear = clear && position.m_board[Square(f, r)] == EMPTY;
        const uint8_t behind = clear ? FirstPieceAlong(position, kf, kr, -df, -dr) : EMPTY;
        if (behind == BB || behind == BQ)
            return false;
    }
    if (position.m_byPieceCount[PC_WHITE_KNIGHTS] != 0) {
        if (rf == kf || rr == kr) {
            if (distance == 2 || distance == 4)
                return false;
        } else if (std::abs(rf - kf) == 1) {
            return std::abs(rr - kr) != 3;
        }
    }
    return true;
}

bool IsBlackBishopDiagonallyAdjacent(const TChessboard& position, int file, int rank)
{
    for (const auto& d : BISHOP_DIRECTIONS)
        if (OnBoard(file + d[0], rank + d[1]) && position.m_board[Square(file + d[0], rank + d[1])] == BB)
            return true;
    return false;
}

bool IsSquareCoveredByFigureListPiece(const TChessboard& position, uint8_t square)
{
    if (position.m_pSearchContext == nullptr)
        return false;
    const uint8_t count = std::min<uint8_t>(position.m_pSearchContext->m_state.m_byTrackedPieceCount, 8);
    const int sf = FileOf(square), sr = RankOf(square);
    for (int i = 0; i < count; ++i) {
        const uint8_t f = position.m_byMovedBlackPieces[i];
        if (f >= 64 || f == square)
            continue;
        const uint8_t code = position.m_board[f];
        const int df = std::abs(FileOf(f) - sf), dr = std::abs(RankOf(f) - sr);
        if ((code & KIND_MASK) == KIND_KNIGHT) {
            if (df * dr == 2)
                return true;
            continue;
        }
        if (std::max(df, dr) != 1)
            continue;
        if ((code & KIND_ROOK) && (df == 0 || dr == 0))
            return true;
        if ((code & KIND_BISHOP) && df == 1 && dr == 1)
            return true;
    }
    return false;
}

TSquareList& CollectWhitePiecesNextToBoth(TSquareList& out, uint8_t squareA, uint8_t squareB, const uint8_t* board)
{
    out.Clear();
    const int af = FileOf(squareA), ar = RankOf(squareA);
    for (int f = af - 1; f <= af + 1; ++f)
        for (int r = ar - 1; r <= ar + 1; ++r) {
            if (!OnBoard(f, r) || (f == af && r == ar))
                continue;
            const uint8_t sq = Square(f, r);
            if ((board[sq] & WHITE) && KingDistance(sq, squareB) == 1)
                out.AddUnique(sq);
        }
    return out;
}

// ---- Pattern tests ----------------------------------------------------------------------------------------

uint8_t ClassifyQueenAgainstPawnWall(TChessboard& position)
{
    const uint8_t* c = position.m_byPieceCount;
    if (WhiteOfficers(position) != 1 || c[PC_WHITE_QUEENS] != 1 || c[PC_WHITE_PAWNS] == 0)
        return 0;
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    if (BlackKingEdgeDistance(position) != 1 || kr < 3)
        return 0;
    int wall = 0;
    for (int f = kf - 1; f <= kf + 1; ++f)
        for (int r = kr - 1; r <= kr + 1; ++r)
            wall += OnBoard(f, r) && position.m_board[Square(f, r)] == BP ? 1 : 0;
    if (wall != 3 || position.m_board[Square(kf, kr - 2)] != WP || position.m_board[Square(kf, kr - 1)] != BP)
        return 0;
    for (const int df : {-1, 1})
        if (OnBoard(kf + df, kr - 1) && position.m_board[Square(kf + df, kr - 1)] != EMPTY)
            return 0;
    const int wf = position.m_byWhiteKingFile;
    if (position.m_byWhiteKingRank != 0 || position.m_board[Square(wf, 1)] != BP ||
        !position.IsSquareAttackedByBlackIgnoringKing(wf, 1))
        return 0;
    if (HasMobileBlackMinorOrMajorPiece(position))
        return 0;
    for (uint8_t sq = 0; sq < 64; ++sq)
        if (position.m_board[sq] == WP && IsWhitePawnUnstoppable(position, sq))
            return 0;
    return kr == 3 ? 255 : 1;
}

bool IsCrampedBlackReplyWithOutlet(const TChessboard& position, const TMove& reply)
{
    const uint8_t to = reply.to;
    const uint8_t code = position.m_board[to];
    const uint8_t kind = code & KIND_MASK;
    if (!(code & BLACK) || kind == KIND_KING || kind == KIND_PAWN)
        return false;
    const int tf = FileOf(to), tr = RankOf(to);
    const auto emptyAt = [&position](int f, int r) { return OnBoard(f, r) && position.m_board[Square(f, r)] == EMPTY; };
    // 1. Mobility: a piece with two open ways is not cramped.
    int open = 0;
    if (kind == KIND_KNIGHT) {
        for (const auto& jump : KNIGHT_JUMPS)
            open += OnBoard(tf + jump[0], tr + jump[1]) && !(position.m_board[Square(tf + jump[0], tr + jump[1])] & BLACK)
                        ? 1
                        : 0;
    } else {
        for (const auto* directions : {ROOK_DIRECTIONS, BISHOP_DIRECTIONS}) {
            if (!(kind & (directions == ROOK_DIRECTIONS ? KIND_ROOK : KIND_BISHOP)))
                continue;
            for (int d = 0; d < 4; ++d) {
                const int df = directions[d][0], dr = directions[d][1];
                open += emptyAt(tf + df, tr + dr) && emptyAt(tf + 2 * df, tr + 2 * dr) ? 1 : 0;
            }
        }
    }
    if (open >= 2)
        return false;
    // 2. A reply that won nothing worth a minor piece must not stand where White takes it for free.
    const uint8_t captured = position.m_pParent != nullptr ? position.m_pParent->m_board[to] : EMPTY;
    if (MaterialValue(captured) < 3) {
        if (tr >= 2)
            for (const int df : {-1, 1})
                if (OnBoard(tf + df, tr - 1) && position.m_board[Square(tf + df, tr - 1)] == WP)
                    return false;
        if (position.IsSquareAttackedByWhite(tf, tr) && !position.IsSquareAttackedByBlack(tf, tr))
            return false;
    }
    if (kind == KIND_KNIGHT)
        return false;
    // 3. Outlets along the piece's lines, the line it came along left out.
    uint8_t attackers[40];
    for (const auto* directions : {ROOK_DIRECTIONS, BISHOP_DIRECTIONS}) {
        if (!(kind & (directions == ROOK_DIRECTIONS ? KIND_ROOK : KIND_BISHOP)))
            continue;
        for (int d = 0; d < 4; ++d) {
            const int df = directions[d][0], dr = directions[d][1];
            if (OnBoard(tf + df, tr + dr) && Square(tf + df, tr + dr) == reply.from)
                continue;
            for (int f = tf + df, r = tr + dr; OnBoard(f, r); f += df, r += dr) {
                const uint8_t sq = Square(f, r);
                const uint8_t there = position.m_board[sq];
                if (there & BLACK)
                    break;
                if ((there & WHITE) && MaterialValue(there) >= MaterialValue(code))
                    return true;
                if (!CanWhitePawnCaptureOnInclEnPassant(position, sq) &&
                    (!position.IsSquareAttackedByWhite(f, r) ||
                     position.CollectBlackAttackersWithKingPinMarked(f, r, attackers) >= 2))
                    return true;
                if (there != EMPTY)
                    break;
            }
        }
    }
    return false;
}
