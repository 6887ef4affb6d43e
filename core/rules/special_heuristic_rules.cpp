// Special-heuristic rules of a White move: the restrictions that refuse a move before the board changes, the
// single-queen king rule, the refusal for material that cannot mate, and the bookkeeping after the move.
#include <cstdlib>

#include "core/rules/board_lines.h"
#include "core/rules/chessboard.h"
#include "core/rules/precalculated_probe.h"
#include "core/rules/search_context.h"
#include "core/rules/search_hooks.h"
#include "core/rules/special_heuristics.h"

namespace {

bool IsCorner(int file, int rank) { return (file == 0 || file == 7) && (rank == 0 || rank == 7); }

} // namespace

bool TChessboard::PassesWhiteMoveRestrictions(const TMove& move, bool removeTrappedBishop)
{
    const uint8_t mode = m_byRestrictionMode & 3;
    if (mode == 0)
        return true;
    const uint8_t from = move.from, to = move.to;
    const uint8_t movingKind = m_board[from] & KIND_MASK;
    if (mode != 3) {
        // One-colour play: mode 1 keeps White on squares with odd file + rank, mode 2 on even ones.
        if (SquareColour(to) != (mode & 1))
            return false;
        return !(movingKind == KIND_PAWN && std::abs(to - from) == 16);
    }

    // The single Black bishop is walled in by its own pawns: it leaves the board at the root's move and White
    // stays out of its region.
    if (removeTrappedBishop && m_wPliesLeft == m_wPliesAtRoot) {
        for (int sq = 0; sq < 64; ++sq)
            if (m_board[sq] == BB) {
                m_board[sq] = EMPTY;
                --m_byPieceCount[PC_BLACK_BISHOPS];
                break;
            }
    }
    if (m_pSearchContext == nullptr)
        return true;
    const TSearchState& state = m_pSearchContext->m_state;
    if (state.m_restrictedSquares.Contains(to) || state.m_restrictedRegion.Contains(to))
        return false;
    if (m_pParent != nullptr && m_pParent->m_pParent != nullptr && state.m_restrictedSquares.Contains(m_lastMove.from))
        return false;
    if (movingKind != KIND_KING && movingKind != KIND_KNIGHT) {
        int step = board_lines::Sign(FileOf(to) - FileOf(from)) + 8 * board_lines::Sign(RankOf(to) - RankOf(from));
        for (int sq = from + step; sq != to && sq >= 0 && sq < 64; sq += step)
            if (state.m_restrictedRegion.Contains(static_cast<uint8_t>(sq)))
                return false;
    }
    return true;
}

bool TChessboard::IsFrozenWhiteKingMove(uint8_t from) const
{
    return (m_dwSpecialHeuristics & SH_SINGLEQUEENMATE) && m_pSearchContext != nullptr &&
           m_pSearchContext->m_state.m_frozenSquares.Contains(from);
}

bool TChessboard::IsHopelessWhiteMaterial() const
{
    if (m_byPieceCount[PC_WHITE_QUEENS] + m_byPieceCount[PC_WHITE_ROOKS] + m_byPieceCount[PC_WHITE_PAWNS] +
            m_byPieceCount[PC_WHITE_KNIGHTS] !=
        0)
        return false;
    // A lone bishop, or bishops that all stand on one colour, cannot mate.
    return !WhiteHasBishopsOnBothColours();
}

namespace {

// Knights-only pruning after a White capture: White has at most two knights (and only its king otherwise)
// against a Black king with at most one officer or only queens and rooks, and no pawn on the board. Only a
// capture that leaves the Black king checked without an escape is kept. True refuses the move.
bool IsKnightsOnlyCaptureHopeless(const TChessboard& p)
{
    const uint8_t* count = p.m_byPieceCount;
    if (p.m_wPliesLeft <= 1 || count[PC_WHITE_PAWNS] != 0 || count[PC_BLACK_PAWNS] != 0 ||
        count[PC_WHITE_QUEENS] + count[PC_WHITE_ROOKS] + count[PC_WHITE_BISHOPS] != 0 || count[PC_WHITE_KNIGHTS] > 2)
        return false;
    const int queens = count[PC_BLACK_QUEENS], rooks = count[PC_BLACK_ROOKS];
    const int minors = count[PC_BLACK_BISHOPS] + count[PC_BLACK_KNIGHTS];
    const int officers = queens + rooks + minors;
    if (officers > 1 && minors != 0)
        return false;
    if (officers == 1 && minors == 1)
        return false; // a single Black bishop or knight: no pruning

    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    const bool inCheck = p.m_chBlackKingChecker != -1;
    if (officers == 0) {
        if (count[PC_WHITE_KNIGHTS] <= 1)
            return true;
        bool onEdge = (p.m_wStateFlags & SF_BLACK_KING_EDGE) == 0;
        return !(onEdge && inCheck && !p.HasBlackKingFlightSquare(kf, kr));
    }
    const bool corner = IsCorner(kf, kr);
    if (rooks == 0) {
        if (corner && inCheck)
            return false;
    } else if (corner && !p.HasBlackKingFlightSquare(kf, kr)) {
        return false;
    }
    if (!inCheck || p.HasBlackKingFlightSquare(kf, kr))
        return true;
    const int checker = p.m_chBlackKingChecker;
    if (checker == DOUBLE_CHECK)
        return false; // only a king move answers a double check, and there is none
    const int cf = FileOf(static_cast<uint8_t>(checker)), cr = RankOf(static_cast<uint8_t>(checker));
    if (board_lines::KingDistance(cf, cr, kf, kr) == 1 && !p.IsSquareAttackedByWhite(cf, cr))
        return true;
    uint8_t attacker;
    return p.FindLegalBlackAttacker(cf, cr, &attacker);
}

// White has exactly one rook or queen in all.
int WhiteHeavyPieces(const uint8_t* count) { return count[PC_WHITE_QUEENS] + count[PC_WHITE_ROOKS]; }

int WhiteOfficers(const uint8_t* count)
{
    return count[PC_WHITE_QUEENS] + count[PC_WHITE_ROOKS] + count[PC_WHITE_BISHOPS] + count[PC_WHITE_KNIGHTS];
}

bool HasBlackPawnOnSecondRank(const TChessboard& p)
{
    for (int sq = 8; sq < 16; ++sq)
        if (p.m_board[sq] == BP)
            return true;
    return false;
}

// Automatic relaxation of the edge heuristics after White took a Black piece other than a pawn: once Black has
// (almost) nothing left that could break out, keeping the king on the edge only slows the search down.
void RelaxHeuristicsAfterCapture(TChessboard& p, uint8_t captured)
{
    const TSearchState& state = p.m_pSearchContext->m_state;
    uint32_t& mask = p.m_dwSpecialHeuristics;
    const uint8_t* count = p.m_byPieceCount;
    if (mask & (SH_KEEPKINGONTHEEDGE | SH_ASSERTBLACKKINGSURROUNDED)) {
        if (p.m_wPliesLeft <= 9 || ((mask & SH_KEEPKINGONTHEEDGE) && state.m_bKeepKingOnEdgeStrict) ||
            WhiteHeavyPieces(count) == 0 || state.m_byRootUnmarkedBlackOfficers == 0)
            return;
        const int blackRest =
            count[PC_BLACK_PAWNS] + count[PC_BLACK_BISHOPS] + count[PC_BLACK_ROOKS] + count[PC_BLACK_QUEENS];
        const bool lightRest = blackRest == 1 && count[PC_BLACK_ROOKS] + count[PC_BLACK_QUEENS] == 0 &&
                               count[PC_WHITE_QUEENS] != 0;
        if (blackRest != 0 && !lightRest)
            return;
        const bool surroundedTest = mask & SH_ASSERTBLACKKINGSURROUNDED;
        const bool exempt = !surroundedTest && (count[PC_WHITE_QUEENS] != 0 ||
                                                (count[PC_BLACK_PAWNS] < 5 && p.CountBlackPawnsNearBlackKing() < 3));
        if (!exempt) {
            const bool kingsNear = board_lines::KingDistance(p.m_byWhiteKingFile, p.m_byWhiteKingRank,
                                                             p.m_byBlackKingFile, p.m_byBlackKingRank) <= 3;
            if (state.m_byRootBlackHeavyPieces == 0 ||
                !(WhiteOfficers(count) > 1 || (count[PC_WHITE_QUEENS] != 0 && kingsNear)))
                return;
        }
        if (p.CanBlackCaptureWhiteQueenOrRook(255) || HasBlackPawnOnSecondRank(p))
            return;
        if (surroundedTest) {
            mask &= ~SH_ASSERTBLACKKINGSURROUNDED;
        } else {
            mask &= ~SH_KEEPKINGONTHEEDGE;
            mask |= SH_KEEPKINGWITHINEXTEDGE;
        }
        if (WhiteHeavyPieces(count) == 1)
            mask |= SH_SAVEQUEENROOK;
        p.m_dwHeurParams = p.ComputeHeurParams();
    } else if ((mask & SH_CAPTUREKNIGHT) && captured == BN) {
        mask &= ~(SH_KEEPKINGWITHINEXTEDGE | SH_CAPTUREKNIGHT);
        p.m_dwHeurParams = p.ComputeHeurParams();
    }
}

// After a queen promotion that checks along the Black king's file or rank from a safe square, the edge
// heuristics have done their work.
void RelaxHeuristicsAfterQueenPromotion(TChessboard& p, uint8_t to)
{
    constexpr uint32_t EDGE_BITS = SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE | SH_ASSERTBLACKKINGSURROUNDED;
    uint32_t& mask = p.m_dwSpecialHeuristics;
    if (!(mask & EDGE_BITS) || p.m_pSearchContext == nullptr)
        return;
    const TSearchState& state = p.m_pSearchContext->m_state;
    if (state.m_bKeepKingOnEdgeStrict && !(mask & (SH_KEEPKINGWITHINEXTEDGE | SH_ASSERTBLACKKINGSURROUNDED)))
        return;
    if (WhiteOfficers(p.m_byPieceCount) <= 1 || state.m_bNoQueenPromotionRelax ||
        p.m_chBlackKingChecker != static_cast<int8_t>(to))
        return;
    const int tf = FileOf(to), tr = RankOf(to), kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    if (tf != kf && tr != kr)
        return;
    if (board_lines::KingDistance(tf, tr, kf, kr) == 1 && !p.IsSquareAttackedByWhite(tf, tr))
        return;
    uint8_t attacker;
    if (p.FindLegalBlackAttacker(tf, tr, &attacker))
        return;
    mask &= ~EDGE_BITS;
    p.m_dwHeurParams = p.ComputeHeurParams();
}

} // namespace

bool TChessboard::ApplyWhiteMoveSearchRules(const TMove& move, uint8_t captured, bool enPassant, bool searchOnly)
{
    const uint8_t to = move.to;
    if (captured != EMPTY) {
        // Blocked Black pieces: a captured one leaves the list.
        if (m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) {
            const uint8_t capturedSquare = enPassant ? to - 8 : to;
            for (uint8_t& tracked : m_byMovedBlackPieces) {
                if (tracked != capturedSquare)
                    continue;
                tracked = 0xFF;
                if ((m_dwSpecialHeuristics & SH_KEYSQUARE) && m_pParent != nullptr && m_pSearchContext != nullptr) {
                    uint8_t key = m_pSearchContext->m_state.m_byKeySquare;
                    if ((m_pParent->m_board[to] & KIND_ROOK) && key < 64 &&
                        board_lines::KingDistance(FileOf(to), RankOf(to), FileOf(key), RankOf(key)) == 1) {
                        m_dwSpecialHeuristics &= ~SH_KEYSQUARE;
                        m_wStateFlags &= ~SF_KING_MARCH;
                        m_dwHeurParams = ComputeHeurParams();
                    }
                }
                break;
            }
        }
        const TMaterialChange change{true, true, enPassant ? uint8_t(to - 8) : to};
        UpdatePrecalculatedDataFlag(*this, change);
        if (searchOnly && IsKnightsOnlyCaptureHopeless(*this))
            return false;
        if ((captured & KIND_MASK) != KIND_PAWN && m_pSearchContext != nullptr &&
            m_pSearchContext->m_state.m_bAutoDynRelaxHeuristics)
            RelaxHeuristicsAfterCapture(*this, captured);
    }

    if (!(move.kind & MOVE_MARK_NODE_FILTER))
        m_wStateFlags &= ~SF_ROOT;

    if (move.PromotionKind() != 0) {
        const TMaterialChange change{true, true, captured != EMPTY ? to : uint8_t{255}};
        UpdatePrecalculatedDataFlag(*this, change);
        if (move.PromotionKind() == KIND_QUEEN)
            RelaxHeuristicsAfterQueenPromotion(*this, to);
        if (!(m_byPieceCount[PC_WHITE_BISHOPS] == 1 && m_byPieceCount[PC_WHITE_PAWNS] != 0))
            m_wStateFlags &= ~SF_WRONG_BISHOP;
    }
    return true;
}

namespace {

// Whether White can drive the king that has just moved back by a check (the searches' test, reached through the
// hook table); without it the answer "cannot" drops SH_KEYWHITEFIGURE, which only widens the search.
uint8_t CanForceMovedPieceBack(TChessboard& position, TMove* moves)
{
    return SearchHooks.m_pfnFindCheckForcingKingBack != nullptr ? SearchHooks.m_pfnFindCheckForcingKingBack(position, moves)
                                                                : 0;
}

} // namespace

void TChessboard::ApplyKeyFigureTest(const TMove& move)
{
    if (!(m_dwSpecialHeuristics & SH_KEYWHITEFIGURE) || m_pSearchContext == nullptr)
        return;
    TSearchState& state = m_pSearchContext->m_state;
    if (state.m_bKeyFigureTestRunning || state.m_byKeyFigureSquare >= 64)
        return;
    state.m_bKeyFigureTestRunning = 1;
    const int kf = FileOf(move.to), kr = RankOf(move.to);
    const int sf = FileOf(state.m_byKeyFigureSquare), sr = RankOf(state.m_byKeyFigureSquare);
    const bool onKeyLine =
        state.m_bKeyFigureStraightLine ? (kf == sf || kr == sr) : std::abs(kf - sf) == std::abs(kr - sr);
    if (!onKeyLine) {
        // The king has left the key line: complete the position provisionally (the make-move routine completes
        // it for good afterwards) and ask whether White can force the piece back.
        m_lastMove = move;
        m_chBlackKingChecker = -1;
        --m_wPliesLeft;
        TMove scratch[MAX_GENERATED_MOVES];
        if (!(m_wPliesLeft > 2 && CanForceMovedPieceBack(*this, scratch) != 0)) {
            m_dwSpecialHeuristics &= ~SH_KEYWHITEFIGURE;
            m_dwHeurParams = ComputeHeurParams();
        }
        ++m_wPliesLeft;
    }
    state.m_bKeyFigureTestRunning = 0;
}
