// Special-heuristic rules of a White move: the restrictions that refuse a move before the board changes, the
// single-queen king rule, the refusal for material that cannot mate, and the bookkeeping after the move.
#include <cstdlib>

#include "core/board_lines.h"
#include "core/chessboard.h"
#include "core/search_context.h"
#include "core/special_heuristics.h"

namespace {

constexpr int SquareColour(int square) { return (square + square / 8) & 1; }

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
    if (m_byPieceCount[PC_WHITE_BISHOPS] < 2)
        return true;
    if (m_bPieceSquaresValid)
        return SquareColour(m_byWhiteBishopSquares[0]) == SquareColour(m_byWhiteBishopSquares[1]);
    int colour = -1;
    for (int sq = 0; sq < 64; ++sq) {
        if (m_board[sq] != WB)
            continue;
        if (colour < 0)
            colour = SquareColour(sq);
        else if (SquareColour(sq) != colour)
            return false;
    }
    return true;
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

// The precalculated-data flag after a change of material.
// Not yet complete: no precalculated endgame data are available yet, so every register lookup finds nothing
// and the flag is cleared, which is what the lookups answer without data.
void UpdatePrecalculatedDataFlag(TChessboard& p) { p.m_shSetupFlags &= ~SETUP_PRECALCULATED_DATA; }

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
        UpdatePrecalculatedDataFlag(*this);
        if (searchOnly && IsKnightsOnlyCaptureHopeless(*this))
            return false;
        // Not yet complete: the automatic relaxation of the edge heuristics after a capture (setting
        // m_bAutoDynRelaxHeuristics) comes with the heuristics; until then they are never relaxed here.
    }

    if (!(move.kind & MOVE_MARK_NODE_FILTER))
        m_wStateFlags &= ~SF_ROOT;

    if (move.PromotionKind() != 0) {
        UpdatePrecalculatedDataFlag(*this);
        // Not yet complete: the relaxation of the edge heuristics after a checking queen promotion comes with
        // the heuristics; with none of them in the mask it never applies.
        if (!(m_byPieceCount[PC_WHITE_BISHOPS] == 1 && m_byPieceCount[PC_WHITE_PAWNS] != 0))
            m_wStateFlags &= ~SF_WRONG_BISHOP;
    }
    return true;
}

void TChessboard::ApplyKeyFigureTest(const TMove& move)
{
    if (!(m_dwSpecialHeuristics & SH_KEYWHITEFIGURE) || m_pSearchContext == nullptr)
        return;
    TSearchState& state = m_pSearchContext->m_state;
    if (state.m_bKeyFigureTestRunning || state.m_byKeyFigureSquare >= 64)
        return;
    const int kf = FileOf(move.to), kr = RankOf(move.to);
    const int sf = FileOf(state.m_byKeyFigureSquare), sr = RankOf(state.m_byKeyFigureSquare);
    if (state.m_bKeyFigureStraightLine ? (kf == sf || kr == sr) : std::abs(kf - sf) == std::abs(kr - sr))
        return; // the king stays on the key line
    // Not yet complete: whether White can drive the piece back by check is asked of a predicate that comes
    // with the heuristics; until it exists the answer is "cannot", so the heuristic is dropped, which never
    // hides a mate.
    m_dwSpecialHeuristics &= ~SH_KEYWHITEFIGURE;
    m_dwHeurParams = ComputeHeurParams();
}
