// The score terms of the static pass for one candidate, in the order they apply: the head terms (capture,
// promotion, material balance, threats), the terms of the moving piece (the king's in static_scoring_king.cpp),
// and the common tail (pawn terms, Black pawn counterplay, a Black pawn left mobile, the no-move probe).
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/node_filter_helpers.h"
#include "heuristics/pawn_races.h"
#include "heuristics/static_scoring.h"
#include "heuristics/static_scoring_terms.h"
#include "search/search_support.h"

namespace static_terms {

int Sign(int v) { return (v > 0) - (v < 0); }
int Chebyshev(uint8_t a, uint8_t b) { return std::max(std::abs(FileOf(a) - FileOf(b)), std::abs(RankOf(a) - RankOf(b))); }
int Manhattan(uint8_t a, uint8_t b) { return std::abs(FileOf(a) - FileOf(b)) + std::abs(RankOf(a) - RankOf(b)); }
bool GivesCheck(const TChessboard& child) { return child.m_chBlackKingChecker >= 0; }

int Officers(const TChessboard& p, int side)
{
    return p.m_byPieceCount[PC_WHITE_QUEENS + side] + p.m_byPieceCount[PC_WHITE_ROOKS + side]
           + p.m_byPieceCount[PC_WHITE_BISHOPS + side] + p.m_byPieceCount[PC_WHITE_KNIGHTS + side];
}

bool CanBlackCaptureWhitePiece(const TChessboard& p, uint8_t s)
{
    const int f = FileOf(s), r = RankOf(s);
    const bool kingNext = Chebyshev(p.BlackKingSquare(), s) == 1;
    const int8_t checker = p.m_chBlackKingChecker;
    if (checker >= 0 && checker != static_cast<int8_t>(s))
        return kingNext && !p.IsAttackedByWhiteWithSquareEmptied(f, r, p.BlackKingSquare());
    if (kingNext && !p.IsSquareAttackedByWhite(f, r))
        return true;
    uint8_t entry;
    if (p.FindLegalBlackAttacker(f, r, &entry))
        return true;
    // En passant of a White pawn that has just double-stepped to s.
    if (p.m_board[s] != WP || r != 3 || p.m_lastMove.to != s || p.m_lastMove.from + 16 != s)
        return false;
    for (const int df : {-1, 1})
        if (IsOnBoard(f + df, r) && p.m_board[Square(f + df, r)] == BP
            && !p.DoesBlackMoveExposeKing(MakeMove(Square(f + df, r), static_cast<uint8_t>(s - 8))))
            return true;
    return false;
}

} // namespace static_terms

using namespace static_terms;

namespace {

// The rank of what Black wins by taking the piece that just moved: pawn 1, bishop or knight 2, rook 3, queen 4,
// king 5; 0 when Black cannot take it with gain. Built from its description among the node-filter helpers: a
// gain is a capture of an undefended piece or one by a cheaper Black piece.
uint8_t RateBlackRecapture(const TChessboard& child)
{
    const uint8_t s = child.m_lastMove.to;
    if (s >= 64 || (child.m_board[s] & WHITE) == 0 || child.m_chBlackKingChecker == static_cast<int8_t>(DOUBLE_CHECK))
        return 0;
    const uint8_t piece = child.m_board[s];
    const auto rank = [&]() -> uint8_t {
        switch (piece & KIND_MASK) {
        case KIND_PAWN: return 1;
        case KIND_BISHOP:
        case KIND_KNIGHT: return 2;
        case KIND_ROOK: return 3;
        case KIND_QUEEN: return 4;
        default: return 5;
        }
    };
    const int f = FileOf(s), r = RankOf(s);
    const bool defended = child.IsSquareAttackedByWhite(f, r);
    if (child.m_chBlackKingChecker >= 0 && child.m_chBlackKingChecker != static_cast<int8_t>(s)) {
        if (Chebyshev(child.BlackKingSquare(), s) != 1 || child.IsAttackedByWhiteWithSquareEmptied(f, r, child.BlackKingSquare()))
            return 0;
        const bool heavy = child.m_byPieceCount[PC_WHITE_QUEENS] + child.m_byPieceCount[PC_BLACK_QUEENS]
                               + child.m_byPieceCount[PC_WHITE_ROOKS] + child.m_byPieceCount[PC_BLACK_ROOKS]
                           != 0;
        const uint8_t kind = piece & KIND_MASK;
        return (kind == KIND_BISHOP || kind == KIND_KNIGHT) && !heavy ? 3 : rank();
    }
    uint8_t attackers[40];
    const uint8_t n = child.CollectLegalBlackAttackersWithKing(f, r, attackers);
    for (int i = 0; i < n; ++i) {
        const uint8_t a = child.m_board[attackers[i] & 63];
        if (!defended || (a != BK && MaterialValue(a) < MaterialValue(piece)))
            return rank();
    }
    return 0;
}

// Black to move: Black has a legal reply and after every one White can force a promotion.
bool WhiteForcesPromotionAfterEveryReply(TChessboard& child)
{
    if (child.m_byPieceCount[PC_WHITE_PAWNS] == 0)
        return false;
    bool any = false, all = true;
    predicates::TTrialSlot slot(child);
    TMove moves[predicates::MOVE_BUFFER];
    const int count = predicates::GenerateBlackTrialMoves(child, moves);
    for (int i = 0; i < count && all; ++i) {
        const uint8_t made = slot.MakeBlack(moves[i]);
        if (made == 0)
            continue;
        any = true;
        all = made != 255 && CanWhiteForcePromotion(slot.Child());
    }
    return any && all;
}

void ApplyCaptureTerms(TChessboard& p, TChessboard& child, const TNodeFilterState& state, const TStaticNodeFeatures& x,
                       TStaticCandidate& c)
{
    const TMove& m = c.m_move;
    const uint8_t to = m.to, moving = c.m_byMoving;
    const uint8_t kind = moving & KIND_MASK;
    if ((c.m_byCaptured & KIND_MASK) != KIND_PAWN) {
        if (x.m_chPromotionGuard >= 0 && to == static_cast<uint8_t>(x.m_chPromotionGuard)
            && (Chebyshev(p.BlackKingSquare(), to) >= 2 || IsSquareHeldByOtherWhitePiece(p, to, m.from)))
            c.m_chPoints = -3;
        if (!x.m_bPromotionInReach
            && (WhiteForcesPromotionAfterEveryReply(child) || DoAllRepliesLetWhitePawnWin(child)))
            c.AddPoints(-2);
        if (state.m_chQueenEndingClass != 0) {
            const bool minorTaken = x.m_chBlackMinor >= 0 && to == static_cast<uint8_t>(x.m_chBlackMinor)
                                    && kind != KIND_KING && kind != KIND_PAWN && CanBlackCaptureWhitePiece(child, to);
            const uint8_t* queen = std::find(child.m_board, child.m_board + 64, WQ);
            const bool queenSafe = queen != child.m_board + 64
                                   && !CanBlackCaptureWhitePiece(child, static_cast<uint8_t>(queen - child.m_board));
            if (!minorTaken && (moving == WQ || queenSafe))
                c.AddBonus(-2);
        }
        if (x.m_bWhitePawnPromotesNow && m.PromotionKind() == 0 && CanWhitePromoteAfterEveryReply(child))
            c.AddPoints(-2);
        if (x.m_byBlackOfficers == 1)
            c.AddBonus(-2);
    } else {
        c.m_bRaceCapture = (p.m_byPieceCount[PC_WHITE_QUEENS] != 0 && RankOf(to) <= 3
                            && (x.m_bPromotionInReach || x.m_bPromotionAfterMinor))
                                   || (state.m_chQueenEndingClass != 0
                                       && (x.m_chRunawayPawnStop < 0 || to != x.m_chRunawayPawnStop + 8)
                                       && x.m_byBlackKingRegionSpan == 1 && CountBlackKingRegionSpan(child) >= 2
                                       && x.m_byKingApproachDistance <= 5)
                               ? 1
                               : 0;
        if (x.m_blockedBlackPawns.Contains(to) && !c.m_bRaceCapture) {
            const bool edge = FileOf(to) == 0 || FileOf(to) == 7;
            if (state.m_chQueenEndingClass != 0 && x.m_chBlackMinor >= 0 && x.m_bOfficerCaptureWins)
                c.AddBonus(-2);
            else
                c.m_chPoints = edge && !x.m_bPromotionInReach && !x.m_bOfficerCaptureWins && state.m_chQueenEndingClass != 0
                                       && (c.m_byBishopShieldAfter == 255 || x.m_chBlackMinor == 0)
                                   ? -3
                                   : -2;
        }
        if (c.m_bRaceCapture)
            c.AddBonus(1);
        const int tf = FileOf(to), tr = RankOf(to);
        if (kind != KIND_PAWN && HasNoWhiteSupportBelow(p, tf, tr)) {
            // The officer-win test plays on the child's slot: the child is kept aside meanwhile.
            const TChessboard saved = child;
            const bool wins = CanWhiteWinBlackOfficerAfterMove(p, m);
            child = saved;
            if (!wins) {
                int extra = 1;
                if (tr <= 2) {
                    ++extra;
                    if (x.m_byWhiteOfficers != 0 && c.m_byBlackGain == 0 && !child.IsSquareAttackedByBlack(tf, tr)
                        && CanOtherBlackPieceReachSquare(child, tf, tr))
                        extra += 2;
                }
                c.m_byCaptureValue = static_cast<uint8_t>(c.m_byCaptureValue + extra);
            }
            if ((p.m_byRestrictionMode & 3) != 0)
                c.AddBonus(-10);
        } else if (kind == KIND_PAWN && (HasNoWhiteSupportBelow(p, tf, tr - 1) || HasNoWhiteSupportBelow(p, FileOf(m.from), tr))) {
            c.m_byCaptureValue = static_cast<uint8_t>(tr <= 2 ? c.m_byCaptureValue + 2 : c.m_byCaptureValue + 1);
            if (p.m_board[Square(FileOf(m.from), tr)] != BP && x.m_bPawnEndingWon)
                c.AddPoints(-4);
        }
    }
    // Every capture.
    if (x.m_bPromotionForced) {
        const bool pawnExcluded = (c.m_byCaptured & KIND_MASK) == KIND_PAWN
                                  && (RankOf(to) >= 2 || p.IsSquareAttackedByWhite(FileOf(to), RankOf(to)));
        if (Officers(child, 1) == 0 && !pawnExcluded && WhiteForcesPromotionAfterEveryReply(child))
            c.AddPoints(-6);
    }
    if (x.m_byEntombedWhiteOfficers != 0 && CountEntombedWhiteOfficers(child) < x.m_byEntombedWhiteOfficers
        && (kind == KIND_KING || kind == KIND_PAWN || !CanBlackCaptureWhitePiece(child, to)))
        c.AddPoints(-3);
    if (!x.m_blockedBlackPawns.Contains(to) && DidLastMoveFreeWhitePawn(child))
        c.AddPoints(-3);
}

void ApplyMaterialBalance(const TChessboard& p, const TChessboard& child, const TStaticNodeFeatures& x,
                          TStaticCandidate& c)
{
    if (c.m_byBlackGain >= 2 && c.m_byCaptureValue != 0) {
        if (c.m_byBlackGain >= c.m_byCaptureValue && (!x.m_bPromotionForced || c.m_byCaptureValue < 2))
            c.m_byCaptureValue = 1;
        else if (c.m_byCaptureValue >= 3 && x.m_bPromotionForced)
            c.m_byCaptureValue = static_cast<uint8_t>(c.m_byCaptureValue + 2);
        if (child.m_byPieceCount[PC_BLACK_PAWNS] + Officers(child, 1) == 0) {
            const uint8_t kind = c.m_byMoving & KIND_MASK;
            const int r = (kind == KIND_ROOK || kind == KIND_QUEEN) ? 1 : 0;
            const int heavy = child.m_byPieceCount[PC_WHITE_ROOKS] + child.m_byPieceCount[PC_WHITE_QUEENS];
            const int minors = child.m_byPieceCount[PC_WHITE_KNIGHTS] + child.m_byPieceCount[PC_WHITE_BISHOPS];
            const int bishop = kind == KIND_BISHOP ? 1 : 0;
            if (r != heavy || ((r + minors == 0 || r + minors >= 3) && bishop != p.m_byPieceCount[PC_WHITE_BISHOPS])
                || AnyWhitePawnUnstoppable(p))
                c.m_byCaptureValue = static_cast<uint8_t>(c.m_byBlackGain + 1);
        }
    }
    const int d = static_cast<int8_t>(static_cast<uint8_t>(c.m_byBlackGain - c.m_byCaptureValue));
    if (c.m_bRaceCapture)
        c.AddBonus(d);
    else
        c.AddPoints(d);
}

void ApplyThreatTerms(TChessboard& p, TChessboard& child, const TNodeFilterState& state, const TStaticNodeFeatures& x,
                      TStaticCandidate& c)
{
    const uint8_t to = c.m_move.to;
    if (x.m_chPromotionGuard >= 0 && to != static_cast<uint8_t>(x.m_chPromotionGuard)
        && x.m_blockedBlackPawns.m_byCount != 0 && child.DoesPieceAttackSquare(static_cast<uint8_t>(x.m_chPromotionGuard), to)) {
        for (int i = 0; i < x.m_blockedBlackPawns.m_byCount; ++i) {
            const uint8_t s = x.m_blockedBlackPawns.m_bySquares[i];
            if (s != to && child.DoesPieceAttackSquare(s, to)) {
                c.AddBonus(-7);
                break;
            }
        }
    }
    if (GivesCheck(child)) {
        if (x.m_byHangingHeavyValue != 0) {
            const uint8_t h = static_cast<uint8_t>(x.m_chHangingHeavySquare);
            if (Chebyshev(h, child.BlackKingSquare()) >= 2
                || child.IsAttackedByWhiteWithSquareEmptied(FileOf(h), RankOf(h), child.BlackKingSquare()))
                c.AddPoints(-x.m_byHangingHeavyValue);
        }
        // Not yet complete: the Black officers White attacks with profit after a check (the node-filter helpers'
        // list of them) are not rated.
        if (x.m_bPassRestarted)
            c.AddPoints(-3);
    } else {
        const uint8_t s = FindBlackCounterThreat(child);
        const int threat = s >= 64 || s == to ? 0 : MaterialValue(child.m_board[s]);
        c.AddPoints(threat - x.m_byHangingHeavyValue);
        // A promotion that attacks the hanging piece's only Black attacker through it.
        if (c.m_move.PromotionKind() != 0 && x.m_byHangingHeavyValue >= 2 && Officers(child, 1) == 1) {
            const uint8_t h = static_cast<uint8_t>(x.m_chHangingHeavySquare);
            uint8_t attackers[40];
            if (child.CollectLegalBlackAttackersWithKing(FileOf(h), RankOf(h), attackers) == 1) {
                const uint8_t a = attackers[0] & 63;
                if (p.m_board[a] >= BB && DoesPieceAttackSquareThrough(child, h, to, a)) {
                    const uint8_t r = child.CollectLegalBlackAttackers(FileOf(to), RankOf(to), attackers);
                    const uint8_t only = attackers[0] & 63;
                    if (r == 0
                        || (r == 1 && child.m_board[only] >= BB
                            && child.IsAttackedByWhiteWithSquareEmptied(FileOf(to), RankOf(to), only)))
                        c.AddPoints(-std::min(MaterialValue(child.m_board[to]), threat));
                }
            }
        }
    }
    if (x.m_bQueenHuntOpen && x.m_blockedBlackPawns.m_byCount != 0 && !x.m_bBlockedPawnCaptured) {
        const int t = RateStopSquaresFreed(child, x.m_blockedBlackPawns);
        c.AddPoints(-t);
        c.AddBonus(-t);
    }
    // The loose Black officer: attacked by White and undefended after the move, or shielding its king.
    if (x.m_bLooseOfficer && c.m_byBlackGain == 0 && c.m_byCaptureValue == 0) {
        const uint8_t o = static_cast<uint8_t>(x.m_chLooseOfficerSquare);
        const int f = FileOf(o), r = RankOf(o);
        const int gain = x.m_bLooseOfficerAttacked ? -1 : -7;
        TChessboard lifted = child;
        lifted.m_board[child.BlackKingSquare()] = EMPTY;
        if (lifted.IsSquareAttackedByWhiteScan(f, r) && !child.IsSquareAttackedByBlack(f, r)) {
            c.AddPoints(gain);
        } else if (!GivesCheck(child) && Chebyshev(o, p.BlackKingSquare()) >= 3) {
            TChessboard opened = child;
            opened.m_board[o] = EMPTY;
            if (opened.IsSquareAttackedByWhiteScan(child.m_byBlackKingFile, child.m_byBlackKingRank))
                c.AddPoints(gain);
        }
    }
    if (x.m_bTwoKnightsEnding) {
        const int edge = (child.m_wStateFlags & SF_BLACK_KING_EDGE) >> 3;
        if (edge == 0)
            c.AddPoints(CanBlackKingStepOffRim(child) ? 2 : -2);
        else if (edge == 1)
            c.AddPoints(CanBlackKingStepToCentre(child) ? 2 : -2);
    }
    (void)state;
}

} // namespace

bool ApplyStaticScoreTerms(TChessboard& node, TChessboard& child, const TNodeFilterState& state,
                           const TStaticNodeFeatures& features, TStaticCandidate& candidate)
{
    TStaticCandidate& c = candidate;
    const TMove& m = c.m_move;
    c.m_byKingApproachAfter = node.m_wPliesLeft >= 17 ? GetWhiteKingApproachDistance(child) : 255;
    if (node.m_wPliesLeft >= 17 && state.m_chQueenEndingClass != 0 && features.m_chBlackMinor >= 0
        && node.m_board[features.m_chBlackMinor] == BB && m.to != static_cast<uint8_t>(features.m_chBlackMinor)) {
        const uint8_t* queen = std::find(child.m_board, child.m_board + 64, WQ);
        c.m_byBishopShieldAfter = RateBishopShieldOfBlackKing(child, static_cast<uint8_t>(features.m_chBlackMinor),
                                                              static_cast<uint8_t>(queen - child.m_board));
    }
    c.m_byBlackGain = RateBlackRecapture(child);
    c.m_bPromotesToQueen = m.PromotionKind() == KIND_QUEEN ? 1 : 0;
    c.m_chBonus = c.m_bPromotesToQueen ? -1 : 0;
    c.m_byCaptured = (node.m_board[m.to] & BLACK) != 0 ? node.m_board[m.to] : 0;
    c.m_byCaptureValue = c.m_byCaptured != 0 ? static_cast<uint8_t>(MaterialValue(c.m_byCaptured)) : 0;
    if (c.m_byCaptured != 0 && c.m_byBlackGain == 0
        && node.m_byPieceCount[PC_WHITE_PAWNS] + features.m_byWhiteOfficers <= 1)
        c.m_byCaptureValue = static_cast<uint8_t>(3 * c.m_byCaptureValue);
    if (c.m_byCaptured != 0)
        ApplyCaptureTerms(node, child, state, features, c);
    ApplyMaterialBalance(node, child, features, c);
    ApplyThreatTerms(node, child, state, features, c);
    ApplyPieceTerms(node, child, state, features, c);
    ApplyPawnAndQueenTail(node, child, state, features, c);
    if (ApplyBlackPawnCounterplay(child, state, features, c))
        return true;
    ApplyRouteAndEndingTail(node, child, state, features, c);
    return false;
}
