// The analysis of the start position before the first search: an ordered list of rules over the material and
// the Black king's surroundings that switch special heuristics on and off. The order is part of the result:
// later rules test and undo what earlier rules set.
#include "heuristics/problem_analysis.h"
#include "heuristics/problem_analysis_internal.h"

#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/analysis_mobility.h"
#include "heuristics/sea_snake.h"
#include "heuristics/predefined_heuristics.h"
#include "search/reply_tests.h"

using board_lines::KingDistance;
using namespace problem_analysis;

namespace {

// White pawns on the 7th rank that can advance or take a Black piece.
int CountAdvanceableWhitePawnsOnSeventhRank(const TChessboard& position)
{
    int count = 0;
    for (int file = 0; file < 8; ++file) {
        if (position.m_board[Square(file, 6)] != WP)
            continue;
        bool advances = position.m_board[Square(file, 7)] == EMPTY;
        for (const int df : {-1, 1})
            advances = advances || (file + df >= 0 && file + df < 8 && (position.m_board[Square(file + df, 7)] & BLACK));
        count += advances ? 1 : 0;
    }
    return count;
}

// PROM of the analysis: White can force a promotion (with Black to move, after every legal reply).
bool WhiteForcesPromotion(TChessboard& position)
{
    if (position.IsWhiteToMove())
        return CanWhiteForcePromotion(position);
    if (position.m_byPieceCount[PC_WHITE_PAWNS] == 0)
        return false;
    // Not yet complete: the Black-to-move form (every legal reply keeps the promotion) is not built; a defence
    // task's start position counts as no forced promotion.
    return false;
}

// The Black officers with a legal move (after White's pass), their squares listed.
uint8_t ListMobileBlackOfficers(TChessboard& position, TSquareList& officers)
{
    TSquareList mobile{};
    CountMobileBlackPieces(position, &mobile);
    officers.Clear();
    for (int i = 0; i < mobile.m_byCount; ++i) {
        const uint8_t kind = position.m_board[mobile.m_bySquares[i]] & KIND_MASK;
        if (kind != KIND_KING && kind != KIND_PAWN)
            officers.AddUnique(mobile.m_bySquares[i]);
    }
    return officers.m_byCount;
}

// Step 8, SH_DONTLEAVEMAINDIAGONAL: Black's only mobile officer is a bishop or queen on a long diagonal between
// its cornered king and a White bishop, and every White capture of it stalemates Black.
void ChooseMainDiagonalPiece(TChessboard& position)
{
    TSquareList officers{};
    if (ListMobileBlackOfficers(position, officers) != 1)
        return;
    const uint8_t s = officers.m_bySquares[0];
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    const int sf = FileOf(s), sr = RankOf(s);
    const bool cornered = (kf == 0 || kf == 7) && (kr == 0 || kr == 7);
    if (!IsOnMainDiagonal(s) || !(position.m_board[s] & KIND_BISHOP) || !cornered ||
        std::abs(sf - kf) != std::abs(sr - kr))
        return;
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    const uint8_t count = position.m_bPieceSquaresValid == 1 ? GenerateWhiteMovesToSquareByPieceList(position, moves, s)
                                                              : GenerateWhiteMovesToSquare(position, moves, s);
    if (count == 0)
        return;
    TChessboard* child = ChildSlot(position);
    TMove replies[TChessboard::MAX_GENERATED_MOVES];
    uint8_t bishop = 255;
    for (uint8_t i = 0; i < count; ++i) {
        *child = position;
        child->m_pParent = &position;
        if (child->MakeWhiteMove(&moves[i]) == 0)
            continue;
        if (child->m_chBlackKingChecker >= 0 || GenerateLegalBlackMoves(*child, replies) != 0)
            return;
        const uint8_t from = moves[i].from;
        const int bf = FileOf(from), br = RankOf(from);
        if (bishop == 255 && position.m_board[from] == WB && std::abs(bf - sf) == std::abs(br - sr) &&
            std::abs(bf - kf) == std::abs(br - kr))
            bishop = from;
    }
    if (bishop == 255 ||
        !IsStrictlyBetweenOnBothAxes(static_cast<int8_t>(sf), static_cast<int8_t>(sr), static_cast<int8_t>(kf),
                                     static_cast<int8_t>(kr), static_cast<int8_t>(FileOf(bishop)),
                                     static_cast<int8_t>(RankOf(bishop))))
        return;
    position.m_dwSpecialHeuristics |= SH_DONTLEAVEMAINDIAGONAL;
    StateOf(position).MainDiagonalBlackPiece = s;
    position.m_pProblem->m_bSafeMode = 1;
}

// ---- The material-specific rules -----------------------------------------------------------------------

void CaptureKnightRules(TChessboard& position, const TCounts& k, int bo, int woffAdj, bool& lonelyRook)
{
    TSearchState& state = StateOf(position);
    uint32_t& mask = position.m_dwSpecialHeuristics;
    if (bo == 1 && k.wr == 1 && k.wp == 0) {
        if (woffAdj == 1) {
            lonelyRook = true;
            if (k.bn == 1) {
                if (position.HasBlackKingFlightSquare(position.m_byBlackKingFile, position.m_byBlackKingRank)) {
                    mask |= SH_CAPTUREKNIGHT;
                    state.m_byCaptureKnightVariant = 0;
                    state.EdgeRelaxCaptures = 1;
                    state.m_wEdgeReturnMoves = 3;
                }
            } else {
                state.EdgeRelaxCaptures = 1;
                state.m_wEdgeReturnMoves = 1;
            }
        } else if (woffAdj == 2 && k.wb + k.wn == 1 && k.bn == 1) {
            mask |= SH_CAPTUREKNIGHT;
            state.m_byCaptureKnightVariant = 0;
            if (k.edge == 0 && (mask & SH_KEEPKINGONTHEEDGE))
                mask = (mask & ~SH_KEEPKINGONTHEEDGE) | SH_KEEPKINGWITHINEXTEDGE;
            state.EdgeRelaxCaptures = 1;
            state.m_wEdgeReturnMoves = 2;
        }
    }
    if (bo == 1 && k.br == 1 && woffAdj == 1 && k.wqAdj == 1) {
        state.EdgeRelaxCaptures = 1;
        state.m_wEdgeReturnMoves = 0;
    }
}

// Rule P: the first pair of neighbouring files with connected Black passed pawns; 255 none.
int FindConnectedPassedPawnFiles(const TChessboard& position)
{
    const auto lowestBlackPawn = [&position](int file) {
        for (int rank = 0; rank < 8; ++rank)
            if (position.m_board[Square(file, rank)] == BP)
                return rank;
        return -1;
    };
    const auto whitePawnOn = [&position](int file) {
        if (file < 0 || file > 7)
            return false;
        for (int rank = 0; rank < 8; ++rank)
            if (position.m_board[Square(file, rank)] == WP)
                return true;
        return false;
    };
    const auto whiteBelow = [&position](int file, int upTo) {
        for (int rank = 0; rank < upTo; ++rank)
            if (position.m_board[Square(file, rank)] & WHITE)
                return true;
        return false;
    };
    for (int f = 0; f < 7; ++f) {
        const int low1 = lowestBlackPawn(f), low2 = lowestBlackPawn(f + 1);
        if (low1 < 0 || low2 < 0)
            continue;
        if (whitePawnOn(f - 1) || whitePawnOn(f) || whitePawnOn(f + 1) || whitePawnOn(f + 2))
            continue;
        if (whiteBelow(f, low1) || whiteBelow(f + 1, low2))
            continue;
        return f;
    }
    return 255;
}

} // namespace

// ---- Surround decisions -----------------------------------------------------------------------------------

bool PrefersSurroundToExtendedEdge(TChessboard& position)
{
    const TSearchState& state = StateOf(position);
    const uint8_t* c = position.m_byPieceCount;
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    const int edge = EdgeDistanceOf(kf, kr);
    if ((position.m_dwSpecialHeuristics & SH_KEYWHITEFIGURE) && edge == 0 && state.m_byKeyFigureSquare < 64 &&
        position.m_board[state.m_byKeyFigureSquare] == WR) {
        const int f = FileOf(state.m_byKeyFigureSquare), r = RankOf(state.m_byKeyFigureSquare);
        if ((f == kf && (kf == 0 || kf == 7)) || (r == kr && (kr == 0 || kr == 7)))
            return false;
    }
    bool q = c[PC_WHITE_QUEENS] != 0 && c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS] != 0;
    if (BlackOfficers(position) == 1 && c[PC_BLACK_ROOKS] == 1)
        for (uint8_t sq = 0; sq < 64; ++sq)
            if (position.m_board[sq] == BR && KingDistance(sq, position.BlackKingSquare()) == 1)
                q = false;
    if ((position.m_shSetupFlags & 0x0002) && !q)
        return false;
    const int officers = WhiteOfficers(position);
    const int kdist = KingDistance(position.WhiteKingSquare(), position.BlackKingSquare());
    if (officers <= 2) {
        if (!q)
            return false;
        if (edge == 0) {
            bool open = false;
            for (int f = kf - 1; f <= kf + 1; ++f)
                for (int r = kr - 1; r <= kr + 1; ++r)
                    if (f >= 1 && f <= 6 && r >= 1 && r <= 6 && (f != kf || r != kr) &&
                        (position.m_board[Square(f, r)] == EMPTY || (position.m_board[Square(f, r)] & WHITE)))
                        open = true;
            if (!open)
                return false;
            if (kdist == 2 && c[PC_BLACK_QUEENS] != 0) {
                if ((kf == 0 || kf == 7) && (kr == 0 || kr == 7))
                    return false;
                const int wf = position.m_byWhiteKingFile, wr = position.m_byWhiteKingRank;
                if (std::abs(wf - kf) + std::abs(wr - kr) <= 3) {
                    const bool opposite = (kf == 0 && wf == 2) || (kf == 7 && wf == 5) || (kr == 0 && wr == 2) ||
                                          (kr == 7 && wr == 5);
                    if (opposite)
                        return false;
                }
            }
        }
    }
    const int wmat = 9 * c[PC_WHITE_QUEENS] + 5 * c[PC_WHITE_ROOKS] + 3 * (c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS]) +
                     c[PC_WHITE_PAWNS];
    const int bmat = 9 * c[PC_BLACK_QUEENS] + 5 * c[PC_BLACK_ROOKS] + 3 * (c[PC_BLACK_BISHOPS] + c[PC_BLACK_KNIGHTS]) +
                     c[PC_BLACK_PAWNS];
    if (c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] > 1 && bmat < wmat)
        return false;
    if (position.m_byBlackKingFile % 7 == 0 && position.m_byBlackKingRank % 7 == 0 && officers >= 4 &&
        HasSafeHeavyPieceBesideBlackKing(position))
        return false;
    return LiftedKingFlights(position) <= 2;
}

void DecideSurroundStrictness(TChessboard& position)
{
    TSearchState& state = StateOf(position);
    const int flights = LiftedKingFlights(position);
    if (flights != 0) {
        // Not yet complete: the one-flight case tries White's surround moves, whose list is not built; the
        // strict form is not chosen for it.
        return;
    }
    const int around = CountBlackPiecesInBox(position, 1);
    const int attacked = CountWhiteAttackedNeighbours(position, position.m_byBlackKingFile, position.m_byBlackKingRank);
    const int officers = WhiteOfficers(position);
    const int secondRing = CountBlackKingSecondRingFlights(position);
    const bool strict = EdgeDistanceOf(position.m_byBlackKingFile, position.m_byBlackKingRank) != 0
                            ? around >= 4 && attacked >= 5 && (officers > 2 || secondRing < 7)
                            : around >= 3 && officers > 2 && CountWhitePiecesControllingBlackKingZone(position) >= 3 &&
                                  secondRing < 3;
    if (strict)
        state.bSurroundedStrict = 1;
}

// ---- Material-specific rules --------------------------------------------------------------------------------

uint16_t ApplyMaterialSpecificHeuristics(TChessboard& position, bool small, bool kept, TProbeMap* map,
                                         TProblemAnalysis& out)
{
    TSearchState& state = StateOf(position);
    TChessProblem& problem = *position.m_pProblem;
    uint32_t& mask = position.m_dwSpecialHeuristics;
    const int plies = position.m_wPliesLeft;

    // 1-2. Quantities and the starting word.
    if (small)
        position.m_shSetupFlags = static_cast<int16_t>(position.m_shSetupFlags | 0x0002);
    uint8_t onlyChecker = 0;
    const bool trapped = IsWhiteQueenTrapped(position, &onlyChecker);
    const TCounts k = TakeCounts(position, trapped);
    int men = 2 + k.woff + k.wp + k.bq + k.br + k.bb + k.bn + k.bp;
    int bo = k.bq + k.br + k.bb + k.bn;
    if (trapped) {
        --men;
        if (onlyChecker)
            --men, --bo;
    }
    const int woffAdj = k.woffAdj, wqAdj = k.wqAdj;
    const bool unhemmed = position.IsBlackKingUnhemmedAgainstLightMaterial();
    uint16_t r = 0x0002;
    if (IsWhiteForceLight(position))
        r |= 0x0100;
    if (k.bq + k.br + k.bb + k.bn + k.bp == 0)
        r |= 0x0400;
    if (unhemmed)
        r |= 0x0008;
    bool lonelyRook = false;

    // 3. Blocked Black pieces.
    // Not yet complete: the blocked-piece passes are not built; no Black piece is listed as blocked.
    if (!state.bUnblockFigureFromRoot)
        state.m_byTrackedPieceCount = 0;

    // 4-8. Rules that need the White piece lists.
    if (position.m_bPieceSquaresValid) {
        const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
        const bool central = kf >= 2 && kf <= 5 && kr >= 2 && kr <= 5;
        if (bo == 0 && !central && (wqAdj > 0 || k.wr > 0) && k.wb == 0)
            r |= 0x0004;
        CaptureKnightRules(position, k, bo, woffAdj, lonelyRook);
        if (k.edge == 0 && bo <= 1 && k.flights > 1)
            r |= 0x0004;
        if (woffAdj == 2 && k.wn + k.wb == 2) {
            // Not yet complete: the loose crowding test of the Black king and the undefended-officer count of two
            // knights are not built; the minor-piece pair gets SH_DONTLOSEANYFIGURES from its bishops only.
            if (k.wb >= 1)
                mask |= SH_DONTLOSEANYFIGURES;
            if (trapped)
                out.m_bWhiteQueenTrappedAtRoot = 1;
        } else if (woffAdj == 3 && k.wr == 1 && k.wb == 2 && k.wp == 0) {
            if (k.wmat + 2 < k.bmat && !unhemmed && k.kdist > 4 && CountBlackPiecesNearBlackKing(position) == 0)
                mask |= SH_DONTLOSEANYFIGURES;
        }
    }

    // 9. Black's single bishop.
    if (k.bq == 0 && k.br == 0 && k.bb == 1) {
        // Not yet complete: the cage walk of a lone Black bishop (one-colour play with a separated bishop) is not
        // built; only the opposite-coloured bishops rule below applies.
        if (!(mask & SH_ONECOLORPLAYPOSSIBLE) && k.wb == 1) {
            uint8_t black = 255, white = 255;
            for (uint8_t sq = 0; sq < 64; ++sq) {
                if (position.m_board[sq] == BB)
                    black = sq;
                else if (position.m_board[sq] == WB)
                    white = sq;
            }
            if (black < 64 && white < 64 && ((FileOf(black) + RankOf(black) + FileOf(white) + RankOf(white)) & 1)) {
                r |= 0x0010;
                if (k.wr + wqAdj == 0 && k.bn == 0)
                    mask |= SH_ONECOLORPLAYPOSSIBLE;
            }
        }
    }

    // 10. Black queen checks.
    if (k.bq != CountBlockedTrackedBlackQueens(position) && wqAdj >= 1 && woffAdj > 1 && k.bp + k.wp > 0)
        mask |= SH_DONTLETBLACKQUEENCHECKTWICE;

    // 11. Queen without rooks.
    if (small && wqAdj == 1 && k.wr == 0) {
        const uint8_t last = FindLastWhitePawnSquare(position);
        if (k.wp == 0 || last >= 64 || RankOf(last) < 5) {
            if (k.edge != 0 || woffAdj == 1) {
                mask |= SH_SAVEQUEENROOK;
            } else if (woffAdj <= 2) {
                const int m = (plies + 1) / 2;
                bool pawnNearPromotion = false;
                for (uint8_t sq = 0; sq < 64; ++sq)
                    if (position.m_board[sq] == WP && RankOf(sq) >= 7 - m)
                        pawnNearPromotion = true;
                bool blackPawnOnKingFile = false;
                for (int rank = 1; rank <= 6; ++rank)
                    blackPawnOnKingFile |= position.m_board[Square(position.m_byBlackKingFile, rank)] == BP;
                if (!pawnNearPromotion &&
                    (k.wn == 0 || position.m_byBlackKingRank > 3 || k.bp == 0 || !blackPawnOnKingFile))
                    mask |= SH_SAVEQUEENROOK;
            }
        }
    }

    if (plies >= 11) {
        // 12. Promoted pieces.
        // Not yet complete: the test whether a Black pawn promotes in time is not built; the promoted-piece rules
        // are not chosen here.
        // 13. SH_DONTLETFIGUREUNBLOCK from the blocked pieces: none are listed yet (step 3).

        // 14. SH_AREKINGSNEAR.
        if (small && (k.wr + wqAdj == 0 || k.woff + k.wp == 1)) {
            bool ends = false;
            uint8_t within = 0;
            if (woffAdj > 0 && HasUnstoppableWhitePawn(position, &within))
                ends = within == 0 || (woffAdj >= 2 && bo == 0 && (woffAdj != 2 || k.edge <= 1));
            if (!ends) {
                const bool crowded = CountBlackPiecesInBox(position, 2) != 0;
                if (!(k.edge == 0 && woffAdj >= 3 && bo == 0 && crowded && ProbeWithEdgeSetting(position, 0, 0, 0, map)))
                    mask |= SH_AREKINGSNEAR;
            }
        }

        // 15. The Black king on the edge.
        if (k.edge == 0) {
            mask |= SH_KEEPKINGONTHEEDGE;
            if (k.corner) {
                state.m_bKeepKingOnEdgeStrict = 1;
                if (position.m_bPieceSquaresValid && k.wb == 2 && k.woff == 2 && k.wp == 0) {
                    for (const uint8_t b : position.m_byWhiteBishopSquares) {
                        const int f = FileOf(b), rr = RankOf(b);
                        const bool longDiagonal = f == rr || f + rr == 7;
                        if (b < 64 && longDiagonal &&
                            std::abs(f - position.m_byBlackKingFile) == std::abs(rr - position.m_byBlackKingRank)) {
                            mask |= SH_DONTLEAVEMAINDIAGONAL;
                            state.MainDiagonalBlackPiece = 255;
                        }
                    }
                }
            } else if (wqAdj == 0 && k.wr == 0) {
                state.m_bKeepKingOnEdgeStrict = 0;
            }
        }

        // 16. The Black king two or more lines from the edge.
        bool unstoppable = false;
        for (uint8_t sq = 0; sq < 64; ++sq)
            unstoppable |= position.m_board[sq] == WP && IsWhitePawnUnstoppable(position, sq);
        if (k.edge >= 2 && !unstoppable &&
            ((k.wr + wqAdj == 0 && k.wn + k.wb <= 3) || (wqAdj == 0 && k.wr == 1 && k.wn + k.wb <= 2))) {
            int whitePawnsNear = 0;
            const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
            const int lowest = kr - 2 == 2 ? 1 : std::max(0, kr - 2); // a 3rd-rank bound goes down to the 2nd
            for (int f = std::max(0, kf - 2); f <= std::min(7, kf + 2); ++f)
                for (int rr = lowest; rr <= std::min(7, kr + 2); ++rr)
                    whitePawnsNear += position.m_board[Square(f, rr)] == WP ? 1 : 0;
            const bool ends = (k.bp > 0 && CountBlackPawnsInBox(position, 1) > 1) || (k.wp > 0 && whitePawnsNear > 2);
            if (!ends) {
                if (k.wr == 1 && k.edge <= plies / 3 && bo == 0 && !HasMovableBlackPawn(position))
                    mask |= SH_SAVEQUEENROOK;
                else if (!unhemmed)
                    mask |= SH_DONTLOSEANYFIGURES;
                if (k.kdist == 2 && !unhemmed) {
                    bool guarded = true;
                    const int wf = position.m_byWhiteKingFile, wr = position.m_byWhiteKingRank;
                    const uint8_t whiteKing = position.WhiteKingSquare();
                    position.m_board[whiteKing] = EMPTY;
                    for (int f = wf - 1; f <= wf + 1; ++f)
                        for (int rr = wr - 1; rr <= wr + 1; ++rr)
                            if (f >= 0 && f < 8 && rr >= 0 && rr < 8 && position.m_board[Square(f, rr)] == BP &&
                                !position.IsSquareAttackedByBlack(f, rr))
                                guarded = false;
                    position.m_board[whiteKing] = WK;
                    if (guarded)
                        mask |= SH_DONTRECEDEBLACKKING;
                }
                if (k.bp > 0)
                    mask |= SH_DONTLETPROMOTEDQUEENMOVE;
            }
        }
    }

    // 17. Rule P: connected passed pawns.
    if (k.wr + wqAdj == 0 && k.bp > 0) {
        int lowest = 8;
        for (uint8_t sq = 0; sq < 64 && lowest == 8; ++sq)
            if (position.m_board[sq] == BP)
                lowest = RankOf(sq);
        if (std::min(lowest, 5) + 1 <= plies / 2) {
            const int file = FindConnectedPassedPawnFiles(position);
            if (file != 255) {
                r |= 0x0040;
                out.m_byPassedPawnPairFile = static_cast<uint8_t>(file);
            }
        }
    }

    // 18. Surround with few flights.
    const int f2 = k.flights;
    if (k.edge >= 1 &&
        (f2 <= 2 || (f2 == 3 && bo == 0 && ListWhitePiecesControllingBlackKingZoneWithKing(position, nullptr) >= 4))) {
        const bool pair = woffAdj == 2 && k.kdist <= 2 && men > 4 &&
                          (k.wn != 2 || CountWhitePawnsNearBlackKing(position) != 0 || CanWhiteForcePromotion(position) ||
                           (f2 == 0 && k.wp > 0));
        if (woffAdj >= 3 || pair)
            mask |= SH_ASSERTBLACKKINGSURROUNDED;
    }

    // 19. Don't let the king move.
    if (k.edge == 0) {
        const uint8_t* start = problem.m_abStartChecks;
        const int startMen = start[6];
        const int startWhiteMen = start[7];
        if ((startMen <= 10 && wqAdj + k.br + k.bq + k.wr < 2 && (k.woff > 0 || bo == 0)) ||
            (startWhiteMen == 2 && k.wb + k.wp > 0))
            out.m_bDontLetKingMoveSet = 1;
    }

    // 20-23.
    if (mask & SH_ASSERTBLACKKINGSURROUNDED)
        mask &= ~SH_DONTRECEDEBLACKKING;
    if ((lonelyRook || (mask & SH_CAPTUREKNIGHT)) && k.bp == 0 && (mask & SH_KEEPKINGONTHEEDGE))
        mask = (mask & ~SH_KEEPKINGONTHEEDGE) | SH_KEEPKINGWITHINEXTEDGE;
    if (k.bp + k.wp == 0 && woffAdj <= 2 && wqAdj == 0)
        mask = (mask & ~SH_ASSERTBLACKKINGSURROUNDED) | SH_AREKINGSNEAR;
    if ((mask & SH_DONTLOSEANYFIGURES) && k.wr > 0 && k.bp + bo <= 1)
        mask = (mask & ~SH_DONTLOSEANYFIGURES) | SH_SAVEQUEENROOK;

    // 24.
    if (small) {
        if (k.edge == 1 &&
            !(mask & (SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE | SH_ASSERTBLACKKINGSURROUNDED)) &&
            (k.wr + k.wq > 0 || k.wn >= 2))
            mask |= SH_KEEPKINGWITHINEXTEDGE;
        if ((mask & SH_DONTLETPROMOTEDQUEENMOVE) && IsWhiteActivityDominant(position))
            out.m_bPromotedQueenRuleRelaxed = 1;
    }

    // 25. Two lone knights.
    if (k.wr + k.wq == 0 && k.wp == 0 && k.wn == 2 && k.wb == 0) {
        mask &= ~(SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE);
        for (const uint8_t code : {BQ, BR, BB, BN})
            for (uint8_t sq = 0; sq < 64; ++sq) {
                if (position.m_board[sq] != code)
                    continue;
                const bool first = (mask & SH_DONTLETFIGUREUNBLOCK) == 0;
                if (position.AddMovedPieceSquare(sq) == 255)
                    continue;
                out.m_bFigureListReturnLimit = 1;
                if (first) {
                    out.m_bFigureListDynamic = 0;
                    out.m_bFigureListAtRoot = position.m_wPliesLeft == position.m_wPliesAtRoot ? 1 : 0;
                    state.m_wFigureListChangePly = position.m_wPliesLeft;
                }
            }
    }

    // 26. Edge check for long problems.
    if (position.m_wPliesAtRoot > 23 && (mask & SH_KEEPKINGONTHEEDGE)) {
        const uint8_t savedSafeMode = problem.m_bSafeMode;
        problem.m_bSafeMode = 1;
        Recompute(position);
        const uint32_t probeMask = SH_KEEPKINGONTHEEDGE | (mask & SH_DONTLETPROMOTEDQUEENMOVE);
        bool passed = ProbeWithHeuristicMask(position, probeMask, map, 0);
        if (!passed && !state.bKingMoveExceptions) {
            state.bKingMoveExceptions = 1;
            Recompute(position);
            passed = ProbeWithHeuristicMask(position, probeMask, map, 0);
            if (!passed)
                state.bKingMoveExceptions = 0;
        }
        if (!passed) {
            out.m_bEdgeProbeFailed = 1;
            bool edgePassed = false;
            if (state.m_bKeepKingOnEdgeStrict) {
                state.m_bKeepKingOnEdgeStrict = 0;
                Recompute(position);
                edgePassed = ProbeWithHeuristicMask(position, SH_KEEPKINGONTHEEDGE, map, 0);
            }
            if (!edgePassed) {
                mask &= ~SH_KEEPKINGONTHEEDGE;
                Recompute(position);
                if (ProbeWithHeuristicMask(position, SH_KEEPKINGWITHINEXTEDGE, map, 0))
                    mask |= SH_KEEPKINGWITHINEXTEDGE;
            }
        }
        problem.m_bSafeMode = savedSafeMode;
    }

    // 27.
    if ((mask & SH_DONTLETPROMOTEDQUEENMOVE) && (mask & (SH_KEEPKINGONTHEEDGE | SH_ASSERTBLACKKINGSURROUNDED)) &&
        k.wq > 0 && k.wmat >= 3 * k.bmat / 2)
        mask &= ~SH_DONTLETPROMOTEDQUEENMOVE;
    if ((mask & SH_DONTLETPROMOTEDQUEENMOVE) && (mask & SH_DONTLETPROMOTEDFIGUREMOVE))
        mask &= ~SH_DONTLETPROMOTEDQUEENMOVE;

    // 28.
    Recompute(position);
    problem.ApplyProblemHeuristicSettings(position);
    return static_cast<uint16_t>(r | (kept ? 0x0800 : 0));
}

// ---- The analysis before solving ------------------------------------------------------------------------------

namespace {

void ResetAnalysisState(TChessboard& position)
{
    TSearchState& state = StateOf(position);
    TChessProblem& problem = *position.m_pProblem;
    state.m_pRoot = &position;
    state.m_wSpareSlot = NO_SPARE_SLOT;
    state.m_byRelaxationCount = 0;
    state.m_byEdgePassNesting = 0;
    state.m_bySingleQueenSide = 255;
    state.MainDiagonalBlackPiece = 255;
    state.m_byFFMWithOtherHeuristics = 255;
    state.m_bKeepKingOnEdgeStrict = 1;
    state.bKingMoveExceptions = 0;
    state.bSurroundedStrict = 0;
    state.KingNearCornerLimit = 0;
    state.bEdgeIncludeInnerCorners = 0;
    state.DontLoseFiguresScope = 0;
    state.m_bySaveQueenRookOption = 1;
    state.EdgeRelaxCaptures = 0;
    state.bEdgeRelaxCountPawns = 0;
    state.bEdgeRelaxOnAdvancedPawn = 0;
    state.bApplyDLFUDynamically = 1;
    state.bRunFFMCycleTwice = 0;
    state.bFFMInitialEdgePass = 0;
    ResetPerPlyTables(state);
    problem.m_shLFQMDepth = -1;
}

} // namespace

uint16_t AnalyseProblemBeforeSolving(TChessboard& position, const TCandidateScoreMap& scores, TProblemAnalysis& out)
{
    TSearchState& state = StateOf(position);
    TChessProblem& problem = *position.m_pProblem;
    uint32_t& mask = position.m_dwSpecialHeuristics;
    const int plies = position.m_wPliesLeft;

    // 1-4.
    ResetAnalysisState(position);
    TProbeMap probes;
    TProbeCache cache;
    const bool kept = (position.m_shSetupFlags & 0x0800) != 0;
    out = TProblemAnalysis{};
    out.m_bWhiteCanForcePromotion = WhiteForcesPromotion(position) ? 1 : 0;
    uint8_t onlyChecker = 0;
    const bool trapped = IsWhiteQueenTrapped(position, &onlyChecker);
    const TCounts k = TakeCounts(position, trapped);
    out.m_byBlackHeavyPieces = static_cast<uint8_t>(k.bq + k.br);
    out.m_byWhiteHeavyPieces = static_cast<uint8_t>(k.wr + k.wq);
    out.m_byWhiteMinorPieces = static_cast<uint8_t>(k.wb + k.wn);
    out.m_byImmobileWhiteOfficers = CountImmobileWhiteOfficers(position);
    out.m_bWhiteQueenTrapped = trapped ? 1 : 0;
    uint8_t np = 0, pw = 0, wnp = 0, wpc = 0;
    CountMen(position, np, pw, wnp, wpc);
    const int bnp = np - wnp;

    // 5-7.
    // Not yet complete: the material test of the reduction to the precalculated data is not built; the mask
    // starts empty.
    mask = 0;
    out.m_byMobileBlackPieces = CountMobileBlackPiecesNoPawnPushes(position, true);
    UpdateWrongBishopFlag(position);

    // 8.
    if (out.m_byMobileBlackPieces <= 3)
        ChooseMainDiagonalPiece(position);
    // 9. Not yet complete: the sea-snake analysis is not run by the analysis yet (the search state has no place for
    // the sea-snake record).
    // 10. The single-queen mate keeps its targets in the search state. Not yet complete: its two square lists and
    // the far-target test of a lone queen against pawns are not built (no SQM).
    ApplySingleQueenMateHeuristic(position);

    // 11-13.
    out.m_wWhiteMaterial = static_cast<uint16_t>(k.wmat);
    out.m_wBlackMaterial = static_cast<uint16_t>(k.bmat);
    out.m_wWhitePawnsOnSeventh = CountWhitePawnsOnSeventhRank(position);
    mask |= SH_3MOVESTOMATE_BIT;
    uint16_t res = (k.wb + k.wr + k.wn + k.wp + k.wq == 1 && k.wb == 1) ? 0x0080 : 0;

    // 14. Small material.
    if (np + pw <= 7) {
        res |= ApplyMaterialSpecificHeuristics(position, true, kept, &probes, out);
        // Not yet complete: the rating of the queen-check heuristic is not built; without it the heuristic is not
        // kept against a Black queen (a rating could only keep or clear it). The edge set-up of the position
        // predicates is not built either.
        if (k.bq > 0)
            mask &= ~SH_DONTLETBLACKQUEENCHECKTWICE;
        problem.ApplyProblemHeuristicSettings(position);
        if (UsesPredefined(position))
            ApplyPredefined(position);
        Recompute(position);
        out.m_wSetupWord = res;
        return res;
    }

    // 15. Larger material.
    const bool light = np + pw <= 12 || wnp + wpc <= 6 || bnp <= 2 || wnp <= 2;
    const bool unhemmed = light && position.IsBlackKingUnhemmedAgainstLightMaterial(); // U
    if (light) {
        ApplyMaterialSpecificHeuristics(position, false, kept, &probes, out);
        if (unhemmed && (k.woffAdj == 0 || k.flights >= 2))
            res |= 0x0008;
    }
    if (np >= 12)
        res |= 0x0020;
    if (IsWhiteForceLight(position))
        res |= 0x0100;
    if (bnp + pw - wpc == 1)
        res |= 0x0400;

    // 16-18.
    if (k.wq == 1 && k.wb + k.wr + k.wn == 0 && k.br == 1 && k.bq == 0 && k.bb + k.bn >= 1) {
        state.EdgeRelaxCaptures = static_cast<uint8_t>(k.bb + k.bn + 1);
        state.m_wEdgeReturnMoves = 0;
    }
    state.bRunFFMCycleTwice = 0;

    // 19. FindForcedMate.
    if (plies >= 11 && out.m_byMobileBlackPieces > 0 && HasBlackOfficerMoveAvoidingMateInFour(position) &&
        IsSmallAttackAgainstCentralKing(position, k.wmat, k.bmat, k.flights)) {
        state.m_byFFMWithOtherHeuristics = 1;
        state.m_byFFMRelaxationCount = 0;
        if (k.wmat > k.bmat / 2) {
            if (k.wmat + k.wmat / 2 <= k.bmat && k.woff <= 2 && k.kdist == 2)
                state.m_byFFMRelaxationCount = 2;
        } else if (k.wr + k.wq == 0 && k.kdist == 2 && 2 * k.wmat + k.wmat / 2 < k.bmat && k.flights == 0) {
            state.m_byFFMRelaxationCount = 3;
        } else if (k.woff == 1 && CountBlackPiecesInBox(position, 1) >= 2 && CountBlackPiecesNearBlackKing(position) >= 4) {
            state.m_byFFMRelaxationCount = 1;
        }
        state.m_byFFMMode = 3;
        state.m_byFFMStartMode = 3;
        mask |= SH_FINDFORCEDMATE;
    }
    // Not yet complete: the material-balance evaluation that widens the FindForcedMate pass is not built; no
    // other position gets the pass from it.
    state.bFFMInitialEdgePass = (mask & SH_FINDFORCEDMATE) && state.m_byFFMWithOtherHeuristics == 255 && plies >= 61 &&
                                k.edge <= 1;

    // 21. SH_SAVEQUEEN/ROOK with a queen and no rook.
    const int freeOfficers = k.bq + k.br + k.bb + k.bn - CountBlockedTrackedBlackQueens(position) -
                             CountBlockedTrackedBlackRooks(position) - CountBlockedTrackedBlackBishops(position) -
                             CountBlockedTrackedBlackKnights(position);
    if (k.wq == 1 && k.wr == 0 && k.wmat < 22 && !CanWhiteForcePromotion(position)) {
        bool allowed = k.woffAdj < 4 || freeOfficers != 0;
        if (allowed && k.corner && k.wb + k.wn > 0) {
            uint8_t bishop = 255;
            for (uint8_t sq = 0; sq < 64; ++sq)
                if (position.m_board[sq] == WB)
                    bishop = sq;
            const bool otherColour = bishop < 64 && ((FileOf(bishop) + RankOf(bishop) + position.m_byBlackKingFile +
                                                      position.m_byBlackKingRank) & 1);
            allowed = position.m_byBlackKingRank == 0 && k.wn == 0 && k.wb == 1 && (otherColour || k.flights > 0);
        }
        if (allowed) {
            uint8_t queen = 255;
            for (uint8_t sq = 0; sq < 64; ++sq)
                if (position.m_board[sq] == WQ)
                    queen = sq;
            int g = 0;
            if (queen < 64) {
                TemporaryPieceRemoval lift(position, queen);
                g = LiftedKingFlights(position);
            }
            const int wo = k.wb + k.wr + k.wn + k.wq;
            if (wo <= 1 || g >= wo ||
                (CountWhitePawnsBelowBlackKing(position) < 3 &&
                 (g + 2 >= wo || CountBlackOfficersWithSafeMove(position) > wo)) ||
                (wo <= 3 && k.wr + k.wq == 1 && k.kdist > 2 && !HasBlackOfficerMoveAvoidingMateInOne(position)))
                mask |= SH_SAVEQUEENROOK;
        }
    }

    // 22. SH_SAVEQUEEN/ROOK with a rook and no queen.
    if (k.wq == 0 && k.wr == 1 && (k.wb + k.wn) - (HasBackedBlackPawnAgainstWhiteMinor(position) ? 1 : 0) <= 1) {
        // Not yet complete: the mobile Black officer test is not built; only the flight and pawn half applies.
        if (position.HasBlackKingFlightSquare(position.m_byBlackKingFile, position.m_byBlackKingRank) &&
            CountAdvanceableWhitePawnsOnSeventhRank(position) <= 1 && k.bmat >= 18 &&
            CountBlackPawnsNearPromotion(position, false) >= 6)
            mask |= SH_SAVEQUEENROOK;
    }

    // 23. Not yet complete: the promoted-piece rules wait for the test whether a Black pawn promotes in time.

    // 24. SH_DONTRECEDEBLACKKING. Not yet complete: its second case, a queen and knight against a loose king, is
    // not tested.
    uint8_t within = 0;
    if (k.wr + k.wqAdj == 0 && k.br + k.bq == 0 && !HasUnstoppableWhitePawn(position, &within) && k.kdist == 2 &&
        k.edge != 0 && CountWhitePawnsNearBlackKing(position) <= 3 && !unhemmed)
        mask |= SH_DONTRECEDEBLACKKING;

    // 25. SH_DONTLETBLACKQUEENCHECKTWICE.
    if (k.bq - state.m_byRootBlockedBlackQueens > 0)
        mask |= SH_DONTLETBLACKQUEENCHECKTWICE;
    // Not yet complete: the rating of the queen-check heuristic is not built; without it the heuristic is not
    // kept for a position with a Black queen (its rating could only keep or clear it).
    if (k.bq > 0)
        mask &= ~SH_DONTLETBLACKQUEENCHECKTWICE;

    // 26-29.
    TConfinementInput confinement;
    confinement.light = light;
    confinement.unhemmed = unhemmed;
    confinement.promotion = out.m_bWhiteCanForcePromotion != 0;
    confinement.nonPawnMen = np;
    confinement.blackMen = bnp + pw - wpc;
    confinement.freeBlackOfficers = freeOfficers;
    ChooseKingConfinement(position, k, confinement, &probes, cache, out);

    // 30.
    if (scores.empty()) {
        problem.ApplyProblemHeuristicSettings(position);
        Recompute(position);
        out.m_wSetupWord = res;
        return res;
    }

    // 31.
    const int32_t greatest = scores.rbegin()->first;
    for (const auto& [score, moves] : scores)
        if (score >= 0 && score <= greatest / 5 && !moves.empty())
            res |= 0x0001;
    if (k.bmat >= 15 && 3 * k.wmat / 2 <= k.bmat)
        res |= 0x0001;

    // 33-36.
    ChooseEdgeOptions(position, k, confinement, &probes, cache, out);

    // 37-38. Not yet complete: the late sea-snake detection and the promoted-piece probe are not run.
    if (mask & SH_DONTLETFIGUREUNBLOCK)
        PruneFigureList(position, -1, &probes);
    if (mask & SH_DONTLOSEANYFIGURES)
        mask &= ~SH_SAVEQUEENROOK;
    if ((mask & SH_DONTLETPROMOTEDQUEENMOVE) && (mask & SH_DONTLETPROMOTEDFIGUREMOVE))
        mask &= ~SH_DONTLETPROMOTEDQUEENMOVE;
    while (mask & (SH_DONTLETPROMOTEDQUEENMOVE | SH_DONTLETPROMOTEDFIGUREMOVE)) {
        const uint32_t promoted =
            (mask & SH_DONTLETPROMOTEDFIGUREMOVE) ? SH_DONTLETPROMOTEDFIGUREMOVE : SH_DONTLETPROMOTEDQUEENMOVE;
        const uint32_t second = BlackOfficers(position) > 0 ? (mask & SH_KEEPKINGONTHEEDGE) : 0u;
        const uint8_t verdict = ProbeMaskPair(position, promoted, second, &probes);
        if (verdict == 0)
            mask &= ~(SH_DONTLETPROMOTEDQUEENMOVE | SH_DONTLETPROMOTEDFIGUREMOVE);
        if (verdict != 255 || !state.m_bKeepKingOnEdgeStrict || k.edge != 0)
            break;
        state.m_bKeepKingOnEdgeStrict = 0;
        state.bKingMoveExceptions = 0;
    }

    // 39.
    if (!IsReplyMapEmpty(position))
        mask |= SH_ZUGZWANG;
    // 40.
    if ((mask & SH_DONTLETFIGUREUNBLOCK) && ClassifyQueenAgainstPawnWall(position) == 0) {
        const bool confined = (mask & SH_ASSERTBLACKKINGSURROUNDED) ||
                              ((mask & SH_KEEPKINGONTHEEDGE) && state.m_bKeepKingOnEdgeStrict && out.m_bEdgeSetWithFlights);
        if ((k.woffAdj > 1 && confined) || k.wmat > k.bmat)
            out.m_bFigureListReturnLimit = 1;
    }
    // 41-43.
    if ((mask & SH_DONTLETPROMOTEDQUEENMOVE) && (IsWhiteActivityDominant(position) || IsLoneBlackPawnBlockingMate(position)))
        out.m_bPromotedQueenRuleRelaxed = 1;
    if ((mask & SH_DONTLETPROMOTEDFIGUREMOVE) && k.woffAdj == 1 && k.wn == 1 && k.wp == 0)
        mask = (mask & ~SH_DONTLETPROMOTEDFIGUREMOVE) | SH_DONTLETPROMOTEDQUEENMOVE;
    if ((mask & SH_DONTLETPROMOTEDQUEENMOVE) && CountBlackPawnsNearPromotion(position, false) >= 5 &&
        (k.wq > 0 || CanWhiteForcePromotion(position)))
        mask = (mask & ~SH_DONTLETPROMOTEDQUEENMOVE) | SH_DONTLETBLACKQUEENCHECKTWICE;
    // 45.
    if (mask & SH_SINGLEQUEENMATE)
        mask &= ~(SH_FINDFORCEDMATE | SH_REDUCTIONTOGLOBREGPOS | SH_KEEPKINGONTHEEDGE);
    // 46.
    if (out.m_byMobileBlackPieces == 0 && k.woff >= 2 && k.wr + k.wq >= 1)
        res |= 0x4000;
    // 48.
    if (DetectWhiteKingMarch(position, true) || DetectWhiteKingMarchAfterForcingMoves(position, 1))
        position.m_wStateFlags |= SF_KING_MARCH;
    // 53-56. Not yet complete: the near-corner level is not computed (SH_KEEPKINGNEARCORNER is not chosen), and
    // the temporary register is left to the solve entry (the analysis may run on a copy sharing it).
    Recompute(position);
    // 57.
    out.m_bBlackPawnsHeldByBishop = AreBlackPawnsHeldByWhiteBishop(position) ? 1 : 0;
    if (out.m_bBlackPawnsHeldByBishop && !(mask & SH_SAVEQUEENROOK)) {
        mask |= SH_SAVEQUEENROOK;
        state.m_bySaveQueenRookOption = 0;
        // Not yet complete: the figure list takes the pieces through the move-making rule's own entry, which
        // refuses nothing at the root; the entry test of the node filter is not built.
        for (const bool pawns : {false, true})
            for (uint8_t sq = 0; sq < 64; ++sq) {
                const uint8_t code = position.m_board[sq];
                if ((code & BLACK) && (code & KIND_MASK) != KIND_KING && ((code & KIND_MASK) == KIND_PAWN) == pawns)
                    position.AddMovedPieceSquare(sq);
            }
    }
    // 58.
    if (mask & SH_DONTLETFIGUREUNBLOCK) {
        out.m_bFigureListAtRoot = 1;
        state.m_wFigureListChangePly = position.m_wPliesLeft;
    }
    // 63-64.
    if ((mask & SH_ASSERTBLACKKINGSURROUNDED) && k.bmat > k.wmat)
        DecideSurroundStrictness(position);
    if (UsesPredefined(position))
        ApplyPredefined(position);
    // 66-67.
    Recompute(position);
    if (kept)
        res |= 0x0800;
    out.m_wSetupWord = res;
    return res;
}
