// The gates that choose the root preparation's path (its own ordering, or the node candidate filter), the
// safe-promotion test they share with the preparation, and the square tests of the heuristics set-up.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/root_preparation.h"
#include "search/search_support.h"

namespace {

using board_lines::KingDistance;

constexpr int ORDERED_PATH_MIN_PLIES = 13;

int Men(const TChessboard& p)
{
    return static_cast<int>(std::count_if(p.m_board, p.m_board + 64, [](uint8_t code) { return code != EMPTY; }));
}

int KingsApart(const TChessboard& p)
{
    return KingDistance(p.m_byWhiteKingFile, p.m_byWhiteKingRank, p.m_byBlackKingFile, p.m_byBlackKingRank);
}

bool IsBlackKingOnEdge(const TChessboard& p) { return (p.m_wStateFlags & SF_BLACK_KING_EDGE) == 0; }

int BlackPiecesAroundBlackKing(const TChessboard& p)
{
    return CountBlackPiecesAround(p.m_board, p.m_byBlackKingFile, p.m_byBlackKingRank);
}

// The Black king's flight squares counted with the king lifted off its square.
int BlackKingFlights(TChessboard& p)
{
    const uint8_t king = p.BlackKingSquare();
    const uint8_t code = p.m_board[king];
    p.m_board[king] = EMPTY;
    const int flights = CountBlackKingFlightSquares(p);
    p.m_board[king] = code;
    return flights;
}

// White to move in a king-and-pawns ending: a 6th-rank pawn beside the Black king on the 8th rank whose two
// squares ahead White holds, or a step onto the 7th rank after which Black neither attacks the square beyond nor
// reaches it with another piece, and has no legal move.
bool HasWinningPawnStep(TChessboard& node)
{
    if (node.m_wPliesLeft == 1)
        return false;
    for (uint8_t s = 40; s < 48; ++s) {
        if (node.m_board[s] != WP)
            continue;
        const int f = FileOf(s);
        if (node.m_byBlackKingRank == 7 && std::abs(node.m_byBlackKingFile - f) == 1) {
            node.m_board[s] = EMPTY;
            uint8_t attacker = 0;
            const bool held = node.IsSquareAttackedByWhite(f, 6) && node.IsSquareAttackedByWhite(f, 7) &&
                              !node.FindBlackAttackerPinMarked(f, 6, &attacker) &&
                              !node.FindBlackAttackerPinMarked(f, 7, &attacker);
            node.m_board[s] = WP;
            if (held && !node.IsPinnedToWhiteKing(f, 5))
                return true;
        }
        TMove targets[3];
        int count = 0;
        for (int df : {-1, 1}) {
            const int tf = f + df;
            if (tf >= 0 && tf <= 7 && (node.m_board[Square(tf, 6)] & BLACK) != 0 && node.m_board[Square(tf, 7)] == EMPTY)
                targets[count++] = MakeMove(s, static_cast<uint8_t>(Square(tf, 6)), 0);
        }
        if (node.m_board[Square(f, 6)] == EMPTY && node.m_board[Square(f, 7)] == EMPTY)
            targets[count++] = MakeMove(s, static_cast<uint8_t>(Square(f, 6)), 0);
        for (int i = 0; i < count; ++i) {
            const int tf = FileOf(targets[i].to);
            if (node.IsSquareAttackedByBlack(tf, 6))
                continue;
            TChessboard& after = CopyToChildSlot(node);
            TMove move = targets[i];
            if (after.MakeWhiteMove(&move) == 0)
                continue;
            if (!after.IsSquareAttackedByBlack(tf, 7) && !CanOtherBlackPieceReachSquare(after, tf, 7) &&
                !BlackHasLegalMove(after))
                return true;
        }
    }
    return false;
}

// Black to move with White pawns: every legal Black move leaves White a forced promotion.
bool DoAllBlackMovesLeavePromotion(TChessboard& node)
{
    TMove moves[MOVE_BUFFER_SIZE];
    const int count = GenerateBlackReplyList(node, moves);
    bool anyLegal = false;
    for (int i = 0; i < count; ++i) {
        TChessboard& after = CopyToChildSlot(node);
        TMove move = moves[i];
        const uint8_t made = after.MakeBlackMove(&move, false);
        if (made == 0)
            continue;
        if (made == 255)
            return false;
        anyLegal = true;
        if (!CanWhiteForcePromotion(after))
            return false;
    }
    return anyLegal;
}

// The White queen's square (the tracked one when valid), 255 when none.
uint8_t WhiteQueenSquare(const TChessboard& p)
{
    if (p.m_bPieceSquaresValid == 1 && p.m_byPieceCount[PC_WHITE_QUEENS] != 0)
        return p.m_byWhiteQueenSquare;
    for (uint8_t s = 0; s < 64; ++s)
        if (p.m_board[s] == WQ)
            return s;
    return 255;
}

TRootPath QueenGateQ2(TChessboard& node, bool newSeaSnake)
{
    const TChessboard& p = node;
    if (p.m_byPieceCount[PC_WHITE_BISHOPS] != 1)
        return RunFinalGate(node, newSeaSnake);
    if (IsBlackKingOnEdge(p) && KingsApart(p) < 4)
        return RunFinalGate(node, newSeaSnake);
    if (p.m_byPieceCount[PC_BLACK_ROOKS] + p.m_byPieceCount[PC_BLACK_QUEENS] > 0)
        return RunFinalGate(node, newSeaSnake);
    // Not yet complete: the White bishop's reach toward the Black king's box (an unentombed bishop with a central
    // diagonal step) is not built; the queen's distance decides.
    const uint8_t queen = WhiteQueenSquare(p);
    const int d = queen < 64 ? KingDistance(FileOf(queen), RankOf(queen), p.m_byBlackKingFile, p.m_byBlackKingRank) : 0;
    const int need = d == 2 && BlackPiecesAroundBlackKing(p) == 0 ? 1 : 2;
    return BlackKingFlights(node) >= need ? TRootPath::Filter : RunFinalGate(node, newSeaSnake);
}

} // namespace

int WhiteMaterial(const TChessboard& p)
{
    return 9 * p.m_byPieceCount[PC_WHITE_QUEENS] + 5 * p.m_byPieceCount[PC_WHITE_ROOKS] +
           3 * (p.m_byPieceCount[PC_WHITE_BISHOPS] + p.m_byPieceCount[PC_WHITE_KNIGHTS]) +
           p.m_byPieceCount[PC_WHITE_PAWNS];
}

int BlackMaterial(const TChessboard& p)
{
    return 9 * p.m_byPieceCount[PC_BLACK_QUEENS] + 5 * p.m_byPieceCount[PC_BLACK_ROOKS] +
           3 * (p.m_byPieceCount[PC_BLACK_BISHOPS] + p.m_byPieceCount[PC_BLACK_KNIGHTS]) +
           p.m_byPieceCount[PC_BLACK_PAWNS];
}

bool HasRootSafePromotion(TChessboard& position)
{
    TChessboard& p = position;
    const int8_t checker = p.m_chWhiteKingChecker;
    if (checker >= 0 && (checker == DOUBLE_CHECK || checker >= 64 || RankOf(static_cast<uint8_t>(checker)) != 7))
        return false;
    for (uint8_t s = 48; s < 56; ++s) {
        if (p.m_board[s] != WP)
            continue;
        const int f = FileOf(s);
        if (p.IsPinnedToWhiteKing(f, 6))
            continue;
        uint8_t targets[3];
        int count = 0;
        if (p.m_board[s + 8] == EMPTY)
            targets[count++] = static_cast<uint8_t>(s + 8);
        for (int df : {-1, 1})
            if (f + df >= 0 && f + df <= 7 && (p.m_board[Square(f + df, 7)] & BLACK) != 0 &&
                p.m_board[Square(f + df, 7)] != BK)
                targets[count++] = static_cast<uint8_t>(Square(f + df, 7));
        for (int i = 0; i < count; ++i) {
            if (checker >= 0 && targets[i] != checker)
                continue;
            p.m_board[s] = EMPTY;
            const bool takeable = CanBlackCaptureOnSquare(p, FileOf(targets[i]), 7);
            p.m_board[s] = WP;
            if (!takeable)
                return true;
        }
    }
    return false;
}

TRootPath ChooseRootPath(TChessboard& node, bool newSeaSnake)
{
    if (node.m_wPliesLeft < ORDERED_PATH_MIN_PLIES)
        return TRootPath::Ordered;
    if (Men(node) <= 5 || (node.m_dwSpecialHeuristics & (SH_CAPTUREKNIGHT | SH_SWEEPINGWHITEROOK)) != 0)
        return TRootPath::Filter;
    return WhiteOfficers(node) > 0 ? RunMaterialGate(node, newSeaSnake) : RunPawnEndingGate(node, newSeaSnake);
}

TRootPath RunPawnEndingGate(TChessboard& node, bool newSeaSnake)
{
    if (node.IsWhiteToMove()) {
        if (HasRootSafePromotion(node))
            return RunMaterialGate(node, newSeaSnake);
        if (node.m_chWhiteKingChecker >= 0)
            return HasPromotableWhitePawn(node) ? RunMaterialGate(node, newSeaSnake) : TRootPath::Filter;
        return HasWinningPawnStep(node) ? RunMaterialGate(node, newSeaSnake) : TRootPath::Filter;
    }
    if (node.m_byPieceCount[PC_WHITE_PAWNS] == 0)
        return TRootPath::Filter;
    return DoAllBlackMovesLeavePromotion(node) ? RunMaterialGate(node, newSeaSnake) : TRootPath::Filter;
}

TRootPath RunMaterialGate(TChessboard& node, bool newSeaSnake)
{
    TChessboard& p = node;
    const int w = WhiteMaterial(p), b = BlackMaterial(p);
    if ((p.m_dwSpecialHeuristics & SH_KEYWHITEFIGURE) != 0)
        return TRootPath::Filter;
    if (b >= 15 && b >= 3 * w / 2 && (p.m_dwSpecialHeuristics & SH_ZUGZWANG) == 0)
        return TRootPath::Filter;
    // Not yet complete: the blocked-pawn position test of the node filter is not built; no position counts as one.
    const int queens = p.m_byPieceCount[PC_WHITE_QUEENS], rooks = p.m_byPieceCount[PC_WHITE_ROOKS];
    const int minors = p.m_byPieceCount[PC_WHITE_KNIGHTS] + p.m_byPieceCount[PC_WHITE_BISHOPS];
    const int heavy = queens + rooks;
    if (heavy >= 2)
        return RunFinalGate(node, newSeaSnake);
    if (heavy == 0) {
        if (minors > 1)
            return RunFinalGate(node, newSeaSnake);
        return BlackKingFlights(node) >= 3 ? TRootPath::Filter : RunFinalGate(node, newSeaSnake);
    }
    if (minors > 1)
        return RunFinalGate(node, newSeaSnake);
    const int around = BlackPiecesAroundBlackKing(p);
    const bool pawnNear = CountWhitePawnsNearBlackKing(p) > 0;
    if (rooks == 1) {
        if (CountWhitePawnsNearBlackKing(p) > 1)
            return RunFinalGate(node, newSeaSnake);
        if (IsBlackKingOnEdge(p))
            return KingsApart(p) <= 4 || pawnNear || around > 1 ? RunFinalGate(node, newSeaSnake) : TRootPath::Filter;
        const int flights = BlackKingFlights(node);
        if (flights >= 5)
            return TRootPath::Filter;
        if (flights < 2 || around > std::max(2, flights) || KingsApart(p) <= 3)
            return RunFinalGate(node, newSeaSnake);
        return TRootPath::Filter;
    }
    // One queen.
    const int blackMinors = p.m_byPieceCount[PC_BLACK_KNIGHTS] + p.m_byPieceCount[PC_BLACK_BISHOPS];
    const int blackHeavy = p.m_byPieceCount[PC_BLACK_ROOKS] + p.m_byPieceCount[PC_BLACK_QUEENS];
    if (IsBlackKingOnEdge(p)) {
        if (p.m_byPieceCount[PC_WHITE_BISHOPS] == 0 && p.m_byPieceCount[PC_WHITE_KNIGHTS] <= 1 && blackMinors == 1 &&
            blackHeavy == 0 && KingsApart(p) >= 5 && !pawnNear && around == 0)
            return TRootPath::Filter;
        return QueenGateQ2(node, newSeaSnake);
    }
    if (KingsApart(p) >= 4 && blackMinors <= 1 && blackHeavy == 0 && !pawnNear && around == 0)
        return TRootPath::Filter;
    const uint32_t boxing = SH_ASSERTBLACKKINGSURROUNDED | SH_KEEPKINGWITHINEXTEDGE | SH_KEEPKINGONTHEEDGE;
    if (p.m_byPieceCount[PC_WHITE_PAWNS] + p.m_byPieceCount[PC_WHITE_BISHOPS] == 0 &&
        (p.m_dwSpecialHeuristics & boxing) == 0)
        return TRootPath::Filter;
    return QueenGateQ2(node, newSeaSnake);
}

TRootPath RunFinalGate(TChessboard& node, bool newSeaSnake)
{
    TChessboard& p = node;
    // Not yet complete: the search state keeps no heavy-piece rescue flag and no edge flags of the set-up analysis
    // yet; all are taken as clear.
    const bool analysing = p.m_pProblem != nullptr && IsAnalysingPosition(p);
    if ((p.m_wStateFlags & SF_KING_MARCH) != 0 || analysing || IsBishopsAgainstRookPawnsEnding(p) != 0)
        return TRootPath::Filter;
    const uint16_t setup = static_cast<uint16_t>(p.m_shSetupFlags);
    if ((setup & ~0x100u) == 0 || newSeaSnake)
        return TRootPath::Ordered;
    if ((setup & 0x21) != 0) {
        // Not yet complete: the count of safe threat moves is not built; it is taken as none.
        if ((p.m_dwSpecialHeuristics & SH_ASSERTBLACKKINGSURROUNDED) == 0 ||
            !p.HasBlackKingFlightSquare(p.m_byBlackKingFile, p.m_byBlackKingRank))
            return TRootPath::Ordered;
    }
    return TRootPath::Filter;
}

// ---- Set-up square filters and the pawn-race test ----

bool CanBlackPawnPromoteInTime(const TChessboard& position)
{
    for (uint8_t s = 0; s < 64; ++s) {
        if (position.m_board[s] != BP)
            continue;
        const int rank = RankOf(s);
        const int needed = rank == 6 ? 5 : rank;
        const uint8_t blackMoves = static_cast<uint8_t>(position.m_wPliesLeft / 2);
        return blackMoves >= needed + 1;
    }
    return false;
}

bool HasOpenLineToBlackKingZone(const TChessboard& position, uint8_t square)
{
    const TChessboard& p = position;
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank, f = FileOf(square), r = RankOf(square);
    const int df = std::abs(kf - f), dr = std::abs(kr - r);
    if (df <= 1 && dr <= 1)
        return true;
    if (df > 1 && dr > 1)
        return false;
    const bool rookSeesThrough = p.m_board[square] == WR;
    uint8_t target;
    if (df > dr) {
        const int tf = f < kf ? kf - 1 : kf + 1;
        target = static_cast<uint8_t>(Square(tf, r));
        const int step = f < tf ? 1 : -1;
        for (int x = f + step; x != tf && !rookSeesThrough; x += step)
            if (p.m_board[Square(x, r)] != EMPTY)
                return false;
    } else {
        const int tr = r < kr ? kr - 1 : kr + 1;
        target = static_cast<uint8_t>(Square(f, tr));
        const int step = r < tr ? 1 : -1;
        for (int y = r + step; y != tr && !rookSeesThrough; y += step)
            if (p.m_board[Square(f, y)] != EMPTY)
                return false;
    }
    return p.m_board[target] != WP;
}

namespace {

// The squares of `in`, in order, for which keep(square) holds.
template <class Keep>
TSquareList& KeepSquaresIf(TSquareList& out, const TSquareList& in, Keep&& keep)
{
    out.Clear();
    for (int i = 0; i < in.m_byCount; ++i)
        if (keep(in.m_bySquares[i]))
            out.AddUnique(in.m_bySquares[i]);
    return out;
}

} // namespace

TSquareList& FilterSquaresWithOpenLine(const TChessboard& position, TSquareList& out, const TSquareList& in)
{
    return KeepSquaresIf(out, in, [&](uint8_t s) { return HasOpenLineToBlackKingZone(position, s); });
}

TSquareList& KeepRookOrQueenSquares(const uint8_t* board, TSquareList& out, const TSquareList& in)
{
    // The rook's bit: rooks and queens.
    return KeepSquaresIf(out, in, [&](uint8_t s) { return (board[s] & KIND_ROOK) != 0; });
}
