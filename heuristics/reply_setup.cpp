// Black-reply ordering: the values computed once per call and once per pass, before any reply is made.
#include <algorithm>
#include <cstring>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/node_filter_helpers.h"
#include "heuristics/pawn_races.h"
#include "heuristics/pawn_stoppers.h"
#include "heuristics/reply_ordering.h"
#include "heuristics/static_scoring.h"
#include "search/search_support.h"

using board_lines::KingDistance;

namespace {

// White to move after the Black pawn's step from p (3rd rank) to the 2nd-rank square above t: White neither
// covers t nor can bring a piece to cover it nor can check.
bool IsPromotionSquareOutOfReach(TChessboard& b, uint8_t p, uint8_t t)
{
    const uint8_t above = static_cast<uint8_t>(t + 8);
    if (b.IsSquareAttackedByWhite(FileOf(above), RankOf(above)))
        return false;
    TChessboard& child = CopyToChildSlot(b);
    TMove move = MakeMove(p, above);
    const uint8_t made = child.MakeBlackMove(&move, false);
    if (made == 0)
        return false;
    return !child.IsSquareAttackedByWhite(FileOf(t), RankOf(t)) &&
           !CanWhiteMoveToAttackSquare(child, FileOf(t), RankOf(t)) && !HasWhiteCheckingMove(child);
}

// A Black pawn on the 3rd rank threatens to promote (Black not in check).
bool IsThirdRankPromotionThreat(TChessboard& b, uint8_t p)
{
    const int f = FileOf(p);
    const uint8_t front = static_cast<uint8_t>(p - 8), promotion = static_cast<uint8_t>(p - 16);
    const uint8_t wk = b.WhiteKingSquare();
    if (RankOf(wk) == 0 && (FileOf(wk) == f - 1 || FileOf(wk) == f + 1)) {
        b.m_board[p] = EMPTY;
        uint8_t attacker;
        const bool holds = b.IsSquareAttackedByBlack(f, 1) && b.IsSquareAttackedByBlack(f, 0) &&
                           BlackPawnMoveKeepsKingSafe(b, p, front) && !b.FindWhiteAttackerPinMarked(f, 1, &attacker) &&
                           !b.FindWhiteAttackerPinMarked(f, 0, &attacker);
        b.m_board[p] = BP;
        if (holds)
            return true;
    }
    if (f > 0 && (b.m_board[Square(f - 1, 1)] & WHITE) != 0 && b.m_board[Square(f - 1, 0)] == EMPTY &&
        IsPromotionSquareOutOfReach(b, p, Square(f - 1, 0)))
        return true;
    if (f < 7 && (b.m_board[Square(f + 1, 1)] & WHITE) != 0 && b.m_board[Square(f + 1, 0)] == EMPTY &&
        IsPromotionSquareOutOfReach(b, p, Square(f + 1, 0)))
        return true;
    return b.m_board[front] == EMPTY && b.m_board[promotion] == EMPTY && IsPromotionSquareOutOfReach(b, p, promotion);
}

uint8_t FindPromotingBlackPawn(TChessboard& b)
{
    for (uint8_t p = Square(0, 1); p <= Square(7, 1); ++p) {
        if (b.m_board[p] == BP && CanBlackPawnPromoteSafely(b, p))
            return p;
    }
    if (b.m_chBlackKingChecker >= 0)
        return FindPromotableBlackPawn(b);
    if (b.m_wPliesLeft == 1)
        return 255;
    for (uint8_t p = Square(0, 2); p <= Square(7, 2); ++p) {
        if (b.m_board[p] == BP && IsThirdRankPromotionThreat(b, p))
            return p;
    }
    return 255;
}

// Black's only officer: the first rook from a1 upward, else bishop, knight, queen.
uint8_t FindLoneBlackOfficer(const TChessboard& b)
{
    for (const uint8_t code : {BR, BB, BN, BQ}) {
        for (uint8_t s = 0; s < 64; ++s) {
            if (b.m_board[s] == code)
                return s;
        }
    }
    return 255;
}

uint8_t LoneOfficerDanger(const TChessboard& b, uint8_t s)
{
    const int f = FileOf(s), r = RankOf(s);
    uint8_t found[2];
    const bool attacked = b.FindLegalWhiteAttacker(f, r, found);
    const bool defended = b.FindLegalBlackAttacker(f, r, found);
    if (attacked) {
        if (defended)
            return 1;
        uint8_t attackers[64];
        if (KingDistance(b.BlackKingSquare(), s) <= 1 && b.CollectLegalWhiteAttackersWithKingXRay(f, r, attackers) < 2)
            return 1;
        return 2;
    }
    return KingDistance(b.WhiteKingSquare(), s) == 1 && !defended && KingDistance(b.BlackKingSquare(), s) >= 2 ? 2
                                                                                                               : 0;
}

void SetUpRunningPawns(TChessboard& b, TReplyCallValues& call)
{
    call.m_runningPawns.Clear();
    call.m_secondPawns.Clear();
    call.m_bOneList = false;
    const uint8_t* n = b.m_byPieceCount;
    const int white = call.m_byWhiteOfficers;
    call.m_bLowMaterial = white == 1 || (n[PC_WHITE_QUEENS] == 0 && n[PC_WHITE_ROOKS] == 0 && white == 2) ||
                          ((b.m_dwSpecialHeuristics & SH_KEEPKINGONTHEEDGE) != 0 && call.m_byBlackOfficers != 0 &&
                           CountBlackPawnsNearPromotion(b, true) > 2);
    if (call.m_bLightScoring || (b.m_dwSpecialHeuristics & SH_FINDFORCEDMATE) != 0)
        return;
    if (!call.m_bShortHorizon && white < 3) {
        call.m_bOneList = true;
        ListRunningBlackPawnsWithCapture(b, call.m_runningPawns, call.m_byRunningPawnCaptureFlags,
                                         call.m_secondPawns);
        if (call.m_bLowMaterial) {
            for (int i = 0; i < call.m_runningPawns.m_byCount; ++i) {
                if (call.m_byRunningPawnCaptureFlags[i] == 1)
                    call.m_byRunningPawnCaptureFlags[i] = 0;
            }
        }
    } else {
        ClassifyRunningBlackPawns(b, call.m_runningPawns, call.m_secondPawns);
    }
    call.m_bRunningPawnSignal =
        call.m_runningPawns.m_byCount + call.m_secondPawns.m_byCount > 0 && call.m_bLowMaterial;
}

int SideMaterial(const uint8_t* n, int side)
{
    return 3 * (n[PC_WHITE_BISHOPS + side] + n[PC_WHITE_KNIGHTS + side]) + 9 * n[PC_WHITE_QUEENS + side] +
           5 * n[PC_WHITE_ROOKS + side] + n[PC_WHITE_PAWNS + side];
}

} // namespace

void SetUpReplyCallValues(TReplyScoring& s)
{
    TChessboard& b = *s.m_pPosition;
    TReplyCallValues& call = s.m_call;
    TSearchState& state = b.m_pSearchContext->m_state;

    // Key figure: its square is noted in the context when the context has a key square.
    if (b.m_dwSpecialHeuristics & SH_KEYWHITEFIGURE) {
        call.m_byKeyFigureSquare = FindKeyWhiteFigure(b).m_bySquare;
        if (static_cast<int8_t>(state.m_byKeySquare) >= 0)
            state.m_byKeyFigureSquare = call.m_byKeyFigureSquare;
    }
    call.m_byAttackedOfficerCount =
        b.m_wPliesLeft > 33 ? ListAttackedBlackOfficers(b, call.m_byAttackedOfficerSquares,
                                                        call.m_byAttackedOfficerFlags)
                            : 0;

    call.m_byQuickerRefutationNesting = state.m_byQuickerRefutationNesting;
    // Not yet complete: no search sets the context's second nesting flag yet; it reads as clear.
    const bool nested = call.m_byQuickerRefutationNesting != 0;
    call.m_bLightScoring = b.m_wPliesLeft <= 7 || nested;
    call.m_bShortHorizon = b.m_wPliesLeft <= 13 || nested;
    call.m_byWhiteOfficers = static_cast<uint8_t>(WhiteOfficers(b));
    call.m_byBlackOfficers = static_cast<uint8_t>(BlackOfficers(b));
    if (!call.m_bShortHorizon && (b.m_dwSpecialHeuristics & SH_KEEPKINGWITHINEXTEDGE) != 0)
        call.m_chCentreDistance = static_cast<int8_t>(BlackKingStepsToCentre(b));

    if (!call.m_bLightScoring) {
        call.m_byPromotingBlackPawn = FindPromotingBlackPawn(b);
        call.m_bPromotingBlackPawn = call.m_byPromotingBlackPawn != 255;
    }
    if (call.m_byBlackOfficers == 1 && !call.m_bShortHorizon && !call.m_bPromotingBlackPawn) {
        call.m_byLoneBlackOfficer = FindLoneBlackOfficer(b);
        if (call.m_byLoneBlackOfficer != 255)
            call.m_byLoneOfficerDanger = LoneOfficerDanger(b, call.m_byLoneBlackOfficer);
    }
    SetUpRunningPawns(b, call);
}

void SetUpReplyPassValues(TReplyScoring& s)
{
    TChessboard& b = *s.m_pPosition;
    const TReplyCallValues& call = s.m_call;
    TReplyPassValues& pass = s.m_pass;
    const TSearchState& state = b.m_pSearchContext->m_state;
    const uint8_t* n = b.m_byPieceCount;
    const bool second = pass.m_bSecondPass;
    pass = TReplyPassValues{};
    pass.m_bSecondPass = second;

    if ((b.m_shSetupFlags & 0x8) != 0 || call.m_byWhiteOfficers == 0) {
        const int8_t leading = FindLeadingWhitePawn(b);
        if (leading >= 0) {
            const uint8_t l = static_cast<uint8_t>(leading);
            pass.m_byLeadingWhitePawn = l;
            pass.m_byLeadingPawnFile = static_cast<uint8_t>(FileOf(l));
            pass.m_byLeadingPawnRank = static_cast<uint8_t>(RankOf(l));
            pass.m_bLeadingPawnAttacked = b.IsSquareAttackedByBlack(FileOf(l), RankOf(l));
            pass.m_bLeadingPawnStopAttacked = l + 8 < 64 && b.IsSquareAttackedByBlack(FileOf(l), RankOf(l) + 1);
        }
    }

    const int d = (b.m_wStateFlags & SF_BLACK_KING_EDGE) >> 3;
    const bool corner = (b.m_byBlackKingFile == 0 || b.m_byBlackKingFile == 7) &&
                        (b.m_byBlackKingRank == 0 || b.m_byBlackKingRank == 7);
    int edgeCorner = 8, edgeSide = 4;
    if (b.m_shSetupFlags & 0x8)
        edgeCorner = 3, edgeSide = 1;
    else if (b.m_shSetupFlags & 0x2)
        edgeCorner = 20, edgeSide = 12;
    pass.m_chKingEdgeBase = static_cast<int8_t>(d > 0 ? 1 - d : corner ? edgeCorner : edgeSide);

    pass.m_byWhiteHeavyAndBishops =
        static_cast<uint8_t>(n[PC_WHITE_QUEENS] + n[PC_WHITE_ROOKS] + n[PC_WHITE_BISHOPS]);
    std::memset(pass.m_byLineCountCache, 255, sizeof pass.m_byLineCountCache);
    pass.m_bWhitePromotion = WhitePromotionScan(b);
    pass.m_bMaterialBalance =
        (b.m_shSetupFlags & 0x100) != 0 || 2 * SideMaterial(n, 0) - 2 <= SideMaterial(n, 1);

    if ((b.m_dwSpecialHeuristics & SH_DONTLEAVEMAINDIAGONAL) != 0 && state.MainDiagonalBlackPiece != 255) {
        const uint8_t tracked = b.TrackRootPieceSquare(state.MainDiagonalBlackPiece);
        const int df = FileOf(tracked) - b.m_byBlackKingFile, dr = RankOf(tracked) - b.m_byBlackKingRank;
        pass.m_byTrackedDiagonalPiece = tracked < 64 && (df == dr || df == -dr) ? tracked : 255;
    }

    if (!call.m_bLightScoring)
        pass.m_byBlackKingFlights = CountBlackKingFlightSquaresKingLifted(b);

    if (!call.m_bShortHorizon && call.m_byWhiteOfficers == 1) {
        const uint8_t officer = FindFirstWhiteOfficer(b);
        const bool blackHeavy = n[PC_BLACK_ROOKS] != 0 || n[PC_BLACK_QUEENS] != 0;
        if (officer < 64 && !IsCapturableByBlack(b, officer) && (blackHeavy || FindLeadingWhitePawn(b) < 0)) {
            const int16_t threshold = static_cast<int16_t>(MaterialValue(b.m_board[officer]) - 1);
            pass.m_byMaterialGainVerdict = CanBlackForceMaterialGain(b, 3, threshold, 0, pass.m_materialGainReplies);
            pass.m_byMaterialGainReplyCount = pass.m_byMaterialGainVerdict;
        }
    }

    if (b.m_wStateFlags & SF_WRONG_BISHOP) {
        for (int sq = 63; sq >= 0; --sq) {
            if (b.m_board[sq] != WP)
                continue;
            pass.m_byWrongBishopPawn = static_cast<uint8_t>(sq);
            pass.m_byWrongBishopPawnFile = static_cast<uint8_t>(FileOf(sq));
            pass.m_byWrongBishopPawnRank = static_cast<uint8_t>(RankOf(sq));
            pass.m_chWrongBishopPawnScore = static_cast<int8_t>(ScoreSquareForBlackKing(b, FileOf(sq), RankOf(sq)));
            break;
        }
    }
    pass.m_bLoneHeavyCapture = b.m_bySolveKind == 2 && CanBlackCaptureLoneHeavyPiece(b);
}
