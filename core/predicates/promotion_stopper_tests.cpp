// The per-move tests of the collector of White moves that stop a Black pawn's promotion, White's answers to a check
// that also stop it, and two line tests around the Black king.
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

namespace {

// Not yet complete: the White king steps that open a line from a White piece through the king's square to a
// square belong to the candidate builders, which are not built; none is known.
uint8_t ListWhiteKingStepsOpeningLineToSquare(const TChessboard& /*position*/, uint8_t /*square*/, TMove* /*out*/)
{
    return 0;
}

// Walking from (f, r) away from (af, ar), the first piece is a White line piece moving along that line.
bool IsWhiteLinePieceBeyond(const uint8_t* board, int af, int ar, int f, int r)
{
    const int behind = FirstPieceOnRay(board, f, r, Sign(f - af), Sign(r - ar));
    if (behind < 0)
        return false;
    const uint8_t bits = WHITE | (AreStraight(af, ar, f, r) ? KIND_ROOK : KIND_BISHOP);
    return (board[behind] & bits) == bits;
}

// The White move from f uncovers a line piece's attack on (af, ar): f on an open line to it, the move off that line.
bool UncoversLineTo(const TChessboard& p, const TMove& move, int af, int ar)
{
    const int ff = FileOf(move.from), fr = RankOf(move.from);
    if ((ff == af && fr == ar) || !AreAligned(ff, fr, af, ar) || !IsPathEmpty(p.m_board, ff, fr, af, ar))
        return false;
    if (TChessboard::IsMoveAlongDirection(move, Sign(ff - af), Sign(fr - ar)))
        return false;
    return IsWhiteLinePieceBeyond(p.m_board, af, ar, ff, fr);
}

} // namespace

uint8_t IsWhiteMoveLegalByPin(const TChessboard& position, const TMove& move)
{
    const TChessboard& p = position;
    const uint8_t code = p.m_board[move.from];
    const int ff = FileOf(move.from), fr = RankOf(move.from), tf = FileOf(move.to), tr = RankOf(move.to);
    if (code == WK) {
        if (KingDistance(ff, fr, tf, tr) == 1)
            return p.IsSquareAttackedByBlack(tf, tr) ? 0 : 1;
        return 255;
    }
    if (code == WP && ff != tf && p.m_board[move.to] == EMPTY)
        return 255;
    return p.PassesWhitePinRule(ff, fr, tf, tr) ? 1 : 0;
}

bool DoesWhiteMoveGuardSquare(const TChessboard& position, const TMove& move, uint8_t square)
{
    const TChessboard& p = position;
    const uint8_t code = p.m_board[move.from];
    if (move.from == square && code != WP)
        return true;
    const int sf = FileOf(square), sr = RankOf(square);
    if (code != WQ && UncoversLineTo(p, move, sf, sr))
        return true;
    TChessboard lifted = p;
    lifted.m_board[move.from] = EMPTY;
    LiftPieceCounters(lifted, code, move.from);
    const int tf = FileOf(move.to), tr = RankOf(move.to);
    uint8_t kind = code & KIND_MASK;
    if (kind == KIND_PAWN && tr == 7)
        kind = move.PromotionKind() != 0 ? move.PromotionKind() : KIND_QUEEN;
    switch (kind) {
    case KIND_KING:
        return KingDistance(tf, tr, sf, sr) <= 1 && !lifted.IsSquareAttackedByBlack(sf, sr);
    case KIND_PAWN:
        return sr == tr + 1 && std::abs(sf - tf) == 1;
    case KIND_KNIGHT:
        return (sf - tf) * (sf - tf) + (sr - tr) * (sr - tr) == 5;
    default:
        if (move.to == square)
            return true;
        if (!AreAligned(tf, tr, sf, sr) || !IsPathEmpty(lifted.m_board, tf, tr, sf, sr))
            return false;
        return (kind & (AreStraight(tf, tr, sf, sr) ? KIND_ROOK : KIND_BISHOP)) != 0;
    }
}

uint8_t DoesWhiteMoveHangPiece(const TChessboard& position, const TMove& move)
{
    const TChessboard& p = position;
    const uint8_t code = p.m_board[move.from];
    const int tf = FileOf(move.to), tr = RankOf(move.to);
    TChessboard lifted = p;
    lifted.m_board[move.from] = EMPTY;
    LiftPieceCounters(lifted, code, move.from);
    const bool nextToKing = IsBlackKingNextTo(p, tf, tr);
    if (!lifted.IsSquareAttackedByBlackIgnoringKing(tf, tr)
        && (!nextToKing || (code != WK && lifted.IsSquareAttackedByWhiteScan(tf, tr))))
        return 0;
    if (nextToKing)
        return 1;
    if (code == WP && FileOf(move.from) != tf && p.m_board[move.to] == EMPTY)
        return IsDiscoveredCheckByWhitePawnMove(p, move) ? 0 : 1;
    return UncoversLineTo(p, move, p.m_byBlackKingFile, p.m_byBlackKingRank) ? 0 : 1;
}

uint8_t ListPromotionStoppersInCheck(TChessboard& position, int pawnFile, int pawnRank, int promoFile, int promoRank,
                                     TMove* moves)
{
    TChessboard& p = position;
    const uint8_t king = p.WhiteKingSquare(), pawn = Square(pawnFile, pawnRank), promo = Square(promoFile, promoRank);
    const int kf = p.m_byWhiteKingFile, kr = p.m_byWhiteKingRank;
    uint8_t n = 0;
    if (KingDistance(kf, kr, pawnFile, pawnRank) == 1 && !p.IsSquareAttackedByBlackWithout(pawnFile, pawnRank, king))
        moves[n++] = MakeMove(king, pawn);
    const int toPromo = KingDistance(kf, kr, promoFile, promoRank);
    if (toPromo == 1) {
        if (!p.IsSquareAttackedByBlackWithout(promoFile, promoRank, king)) {
            TTrialSlot slot(p);
            if (slot.MakeWhite(MakeMove(king, promo)) != 0 && !CanBlackGiveDangerousCheck(slot.Child()))
                moves[n++] = MakeMove(king, promo);
        }
    } else if (toPromo == 2) {
        TSquareList common;
        common.m_byCount = 0;
        ListCommonNeighbourSquares(king, promo, common);
        for (int i = 0; i < common.m_byCount; ++i) {
            const uint8_t k = common.m_bySquares[i];
            if (p.IsSquareAttackedByBlackWithout(FileOf(k), RankOf(k), king))
                continue;
            TemporaryPieceRemoval liftedPawn(p, pawn);
            if (!p.IsSquareAttackedByBlackIgnoringKingWithSquareEmptied(promoFile, promoRank, king)
                && !IsBlackKingNextTo(p, promoFile, promoRank))
                moves[n++] = MakeMove(king, k);
        }
    }
    const int checker = p.m_chWhiteKingChecker;
    if (checker >= 0 && checker != DOUBLE_CHECK) {
        const int cf = FileOf(static_cast<uint8_t>(checker)), cr = RankOf(static_cast<uint8_t>(checker));
        uint8_t attackers[40];
        const uint8_t count = p.CollectLegalWhiteAttackers(cf, cr, attackers);
        const bool knightJump = (cf - promoFile) * (cf - promoFile) + (cr - promoRank) * (cr - promoRank) == 5;
        const bool openLine = AreAligned(cf, cr, promoFile, promoRank) && IsPathEmpty(p.m_board, cf, cr, promoFile, promoRank);
        const uint8_t lineBit = AreStraight(cf, cr, promoFile, promoRank) ? KIND_ROOK : KIND_BISHOP;
        for (int i = 0; i < count; ++i) {
            const uint8_t from = attackers[i] & 63, code = p.m_board[from];
            const bool guards = code == WN ? knightJump : openLine && (code & lineBit) != 0 && code != WP && code != WK;
            if (guards)
                moves[n++] = MakeMove(from, static_cast<uint8_t>(checker));
        }
    }
    n += ListWhiteKingStepsOpeningLineToSquare(p, promo, moves + n);
    return n;
}

bool IsWhiteLinePieceXRayingBlackKing(const TChessboard& position, uint8_t square)
{
    const TChessboard& p = position;
    const int f = FileOf(square), r = RankOf(square), kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    if (!AreAligned(f, r, kf, kr) || (f == kf && r == kr))
        return false;
    const uint8_t bits = WHITE | (AreStraight(f, r, kf, kr) ? KIND_ROOK : KIND_BISHOP);
    if ((p.m_board[square] & bits) != bits)
        return false;
    const int df = Sign(kf - f), dr = Sign(kr - r);
    const int first = FirstPieceOnRay(p.m_board, f, r, df, dr);
    if (first < 0 || first == p.BlackKingSquare())
        return false;
    const uint8_t x = p.m_board[first];
    const uint8_t blackBits = BLACK | (bits & ~WHITE);
    if ((x & blackBits) == blackBits)
        return false;
    return FirstPieceOnRay(p.m_board, FileOf(static_cast<uint8_t>(first)), RankOf(static_cast<uint8_t>(first)), df, dr)
           == p.BlackKingSquare();
}

bool IsSquareOnWhitePinLine(const TChessboard& position, uint8_t square)
{
    const TChessboard& p = position;
    const int f = FileOf(square), r = RankOf(square), kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    if ((f == kf && r == kr) || !AreAligned(f, r, kf, kr) || !IsPathEmpty(p.m_board, f, r, kf, kr))
        return false;
    return IsWhiteLinePieceBeyond(p.m_board, kf, kr, f, r);
}
