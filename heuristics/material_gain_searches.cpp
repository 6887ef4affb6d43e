// The forcing material-gain searches and their static measures.
#include "heuristics/material_gain_searches.h"

#include <algorithm>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "search/search_support.h"

namespace {

using board_lines::KingDistance;

constexpr int CENTRALITY[8] = {0, 1, 2, 3, 3, 2, 1, 0};

// The value of the piece on the destination (nothing for a pass).
int CapturedValue(const TChessboard& parent, const TMove& move)
{
    return move.from == move.to ? 0 : MaterialValue(parent.m_board[move.to]);
}

int PromotionBonus(const TMove& move, int constant)
{
    return move.PromotionKind() != 0 ? MaterialValue(move.PromotionKind()) - constant : 0;
}

bool HasBlackOfficer(const TChessboard& p)
{
    return p.m_byPieceCount[PC_BLACK_QUEENS] + p.m_byPieceCount[PC_BLACK_ROOKS] + p.m_byPieceCount[PC_BLACK_BISHOPS]
               + p.m_byPieceCount[PC_BLACK_KNIGHTS]
           != 0;
}

int CounterChances(TChessboard& p) { return std::max(BlackPromotionThreatValue(p), BlackCounterThreatValue(p)); }

int SmallerCentrality(uint8_t square) { return std::min(CENTRALITY[FileOf(square)], CENTRALITY[RankOf(square)]); }

bool IsOfficer(uint8_t code) { return code == BQ || code == BR || code == BB || code == BN; }
bool IsWhiteOfficer(uint8_t code) { return code == WQ || code == WR || code == WB || code == WN; }

// The Black side of the searches: every legal reply must leave White's search true (a 255 reply: false); with no
// legal reply only a mate counts. The edge filter leaves out Black king moves that stay near the edge. A White pawn
// taken on the 7th rank costs seventhPawnValue when that is not 0.
template <typename Continue>
bool EveryBlackReply(TChessboard& p, int edge, int seventhPawnValue, Continue next)
{
    TMove moves[MOVE_BUFFER_SIZE];
    const int count = GenerateBlackReplyList(p, moves);
    bool made = false;
    for (int i = 0; i < count; ++i) {
        const TMove move = moves[i];
        if (edge >= 2 && move.from != move.to && p.m_board[move.from] == BK && SmallerCentrality(move.to) < edge - 1)
            continue;
        int value = CapturedValue(p, move);
        if (seventhPawnValue != 0 && move.from != move.to && p.m_board[move.to] == WP && RankOf(move.to) == 6)
            value = seventhPawnValue;
        const int loss = value + PromotionBonus(move, 1);
        TChessboard& child = CopyToChildSlot(p);
        TMove m = move;
        const uint8_t verdict = child.MakeBlackMove(&m, false);
        if (verdict == 0)
            continue;
        if (verdict == 255 || !next(child, loss))
            return false;
        made = true;
    }
    return made || p.m_chBlackKingChecker >= 0;
}

template <bool DemandRealGain>
bool ForceGain(TChessboard& p, int n, int16_t t, int16_t s, int e)
{
    if (p.m_pSearchContext == nullptr || n < 1)
        return false;
    if ((n & 1) == 0)
        return EveryBlackReply(p, e, 3, [&](TChessboard& child, int loss) {
            return ForceGain<DemandRealGain>(child, n - 1, t, static_cast<int16_t>(s - loss), e);
        });
    TMove moves[MOVE_BUFFER_SIZE];
    const int count = GenerateWhiteMoveList(p, moves);
    for (int i = 0; i < count; ++i) {
        const int gained = CapturedValue(p, moves[i]) + PromotionBonus(moves[i], 3);
        const int total = s + gained;
        const bool real = gained > 1;
        TChessboard& child = CopyToChildSlot(p);
        TMove m = moves[i];
        if (child.MakeWhiteMove(&m) == 0)
            continue;
        if (total >= t && (real || !DemandRealGain) && total - CounterChances(child) >= t)
            return true;
        if (n > 1) {
            const bool next = DemandRealGain && !real
                                  ? ForceGain<true>(child, n - 1, t, static_cast<int16_t>(total), e)
                                  : ForceGain<false>(child, n - 1, t, static_cast<int16_t>(total), e);
            if (next)
                return true;
        } else if (e > 1) {
            const int central = std::max(CENTRALITY[child.m_byBlackKingFile], CENTRALITY[child.m_byBlackKingRank]);
            if (central < e && total >= 0 && DoAllBlackRepliesLeaveOfficerToWin(child))
                return true;
        }
    }
    return false;
}

// Black can take the White piece on the square now: with no check or the piece itself checking, the king next to
// it undefended or another Black piece; with another piece checking, only the king on an undefended square.
bool CanBlackTakeNow(const TChessboard& p, uint8_t square)
{
    const int f = FileOf(square), r = RankOf(square);
    const bool nextToKing = KingDistance(f, r, p.m_byBlackKingFile, p.m_byBlackKingRank) == 1;
    const int checker = p.m_chBlackKingChecker;
    if (checker < 0 || checker == square) {
        uint8_t attacker = 0;
        return (nextToKing && !p.IsSquareAttackedByWhite(f, r)) || p.FindLegalBlackAttacker(f, r, &attacker);
    }
    return nextToKing && !p.IsAttackedByWhiteWithSquareEmptied(f, r, p.BlackKingSquare());
}

} // namespace

bool CanWhiteWinRemainingBlackOfficers(TChessboard& position, int plies, int16_t threshold, int16_t gain)
{
    TChessboard& p = position;
    if (p.m_pSearchContext == nullptr || plies < 1)
        return false;
    if ((plies & 1) == 0)
        return EveryBlackReply(p, -1, 0, [&](TChessboard& child, int loss) {
            return CanWhiteWinRemainingBlackOfficers(child, plies - 1, threshold, static_cast<int16_t>(gain - loss));
        });
    TMove moves[MOVE_BUFFER_SIZE];
    const int count = GenerateWhiteMoveList(p, moves);
    for (int i = 0; i < count; ++i) {
        const int total = gain + CapturedValue(p, moves[i]) + PromotionBonus(moves[i], 1);
        TChessboard& child = CopyToChildSlot(p);
        TMove m = moves[i];
        if (child.MakeWhiteMove(&m) == 0)
            continue;
        if (total >= threshold && total - CounterChances(child) >= threshold && !HasBlackOfficer(child))
            return true;
        if (plies > 1 && CanWhiteWinRemainingBlackOfficers(child, plies - 1, threshold, static_cast<int16_t>(total)))
            return true;
    }
    return false;
}

bool CanWhiteForceMaterialGainAtEdge(TChessboard& position, int plies, int16_t threshold, int16_t gain, int edge)
{
    return ForceGain<true>(position, plies, threshold, gain, edge);
}

bool CanWhiteForceMaterialGain(TChessboard& position, int plies, int16_t threshold, int16_t gain, int edge)
{
    return ForceGain<false>(position, plies, threshold, gain, edge);
}

namespace {

// The most valuable piece of the other side that the capturing side (White with ByWhite) takes at once. With the
// capturing side to move and in check: its king's best undefended neighbour, or the checking piece when it can be
// taken (by the king, another piece, or en passant of a pawn that has just double-stepped) and is worth more.
// Otherwise the other side's officers that can be taken: with no check or the piece itself checking, by the king
// next to it undefended or by another piece; with another piece checking, only by the king.
template <bool ByWhite>
int ImmediateCaptureValue(const TChessboard& p)
{
    const int checker = ByWhite ? p.m_chWhiteKingChecker : p.m_chBlackKingChecker;
    const int kf = ByWhite ? p.m_byWhiteKingFile : p.m_byBlackKingFile;
    const int kr = ByWhite ? p.m_byWhiteKingRank : p.m_byBlackKingRank;
    const uint8_t king = Square(kf, kr);
    const uint8_t victims = ByWhite ? BLACK : WHITE;
    // The other side does not cover the square (the capturing king lifted).
    const auto uncoveredWithKingLifted = [&](int f, int r) {
        if constexpr (ByWhite)
            return !p.IsSquareAttackedByBlackWithout(f, r, king);
        else
            return !p.IsAttackedByWhiteWithSquareEmptied(f, r, king);
    };
    const auto pieceTakes = [&](int f, int r) {
        uint8_t attacker = 0;
        if constexpr (ByWhite)
            return p.FindLegalWhiteAttacker(f, r, &attacker);
        else
            return p.FindLegalBlackAttacker(f, r, &attacker);
    };
    if (p.IsWhiteToMove() == ByWhite && checker >= 0) {
        int best = 0;
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = kf + df, r = kr + dr;
                if ((df == 0 && dr == 0) || !IsOnBoard(f, r))
                    continue;
                const uint8_t code = p.m_board[Square(f, r)];
                if ((code & victims) != 0 && uncoveredWithKingLifted(f, r))
                    best = std::max(best, MaterialValue(code));
            }
        if (checker == DOUBLE_CHECK || best >= MaterialValue(p.m_board[checker]))
            return best;
        const int cf = FileOf(static_cast<uint8_t>(checker)), cr = RankOf(static_cast<uint8_t>(checker));
        bool takeable = (KingDistance(cf, cr, kf, kr) == 1 && uncoveredWithKingLifted(cf, cr)) || pieceTakes(cf, cr);
        // En passant of the checking pawn that has just made its double step.
        const uint8_t victimPawn = ByWhite ? BP : WP, ownPawn = ByWhite ? WP : BP;
        const int pawnRank = ByWhite ? 4 : 3, fromRank = ByWhite ? 6 : 1, behindRank = ByWhite ? 5 : 2;
        if (!takeable && p.m_board[checker] == victimPawn && cr == pawnRank && RankOf(p.m_lastMove.from) == fromRank
            && p.m_lastMove.to == checker) {
            for (int df : {-1, 1}) {
                if (!IsOnBoard(cf + df, pawnRank) || p.m_board[Square(cf + df, pawnRank)] != ownPawn)
                    continue;
                const TMove capture = MakeMove(Square(cf + df, pawnRank), Square(cf, behindRank));
                if (ByWhite ? !p.DoesWhiteMoveExposeKing(capture) : !p.DoesBlackMoveExposeKing(capture))
                    takeable = true;
            }
        }
        return takeable ? MaterialValue(p.m_board[checker]) : best;
    }
    int best = 0;
    for (uint8_t sq = 0; sq < 64; ++sq) {
        const uint8_t code = p.m_board[sq];
        if (!IsOfficer(static_cast<uint8_t>((code & KIND_MASK) | BLACK)) || (code & victims) == 0
            || MaterialValue(code) <= best)
            continue;
        bool takeable;
        if constexpr (ByWhite) {
            const int f = FileOf(sq), r = RankOf(sq);
            const bool byKing = KingDistance(f, r, kf, kr) == 1 && uncoveredWithKingLifted(f, r);
            takeable = checker < 0 || checker == sq ? byKing || pieceTakes(f, r) : byKing;
        } else {
            takeable = CanBlackTakeNow(p, sq);
        }
        if (takeable)
            best = MaterialValue(code);
    }
    return best;
}

} // namespace

bool CanWhiteForceMaterialGainByTest(TChessboard& position, int plies, int16_t balance, TPositionTest test)
{
    TChessboard& p = position;
    if (p.m_pSearchContext == nullptr || plies < 1)
        return false;
    if ((plies & 1) == 0)
        return EveryBlackReply(p, -1, 2, [&](TChessboard& child, int loss) {
            return CanWhiteForceMaterialGainByTest(child, plies - 1, static_cast<int16_t>(balance - loss), test);
        });
    TMove moves[MOVE_BUFFER_SIZE];
    const int count = GenerateWhiteMoveList(p, moves);
    for (int i = 0; i < count; ++i) {
        const int total = balance + CapturedValue(p, moves[i]) + PromotionBonus(moves[i], 2);
        TChessboard& child = CopyToChildSlot(p);
        TMove m = moves[i];
        if (child.MakeWhiteMove(&m) == 0)
            continue;
        if (total >= 2 && total - CounterChances(child) >= 2 && test(child))
            return true;
        if (plies > 1 && CanWhiteForceMaterialGainByTest(child, plies - 1, static_cast<int16_t>(total), test))
            return true;
    }
    return false;
}

int BlackCounterThreatValue(const TChessboard& position) { return ImmediateCaptureValue<false>(position); }

int GetWhiteImmediateCaptureGain(const TChessboard& position) { return ImmediateCaptureValue<true>(position); }

TPromotionValue BlackPromotionMoveValue(TChessboard& position, int fromFile, int fromRank, int toFile, int toRank)
{
    TChessboard& p = position;
    const uint8_t from = Square(fromFile, fromRank), to = Square(toFile, toRank);
    if (p.m_chBlackKingChecker >= 0 && p.m_chBlackKingChecker != to)
        return {0, 0};
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    if (board_lines::AreAligned(kf, kr, fromFile, fromRank) && p.IsPinnedToBlackKing(fromFile, fromRank)) {
        const int pf = board_lines::Sign(fromFile - kf), pr = board_lines::Sign(fromRank - kr);
        const int mf = toFile - fromFile, mr = toRank - fromRank;
        if (!((pf == mf && pr == mr) || (pf == -mf && pr == -mr)))
            return {0, 0};
    }
    const uint8_t pawn = p.m_board[from];
    p.m_board[from] = EMPTY;
    uint8_t capturer = 0;
    const bool f = p.FindLegalWhiteAttacker(toFile, toRank, &capturer);
    const bool k = KingDistance(toFile, toRank, p.m_byWhiteKingFile, p.m_byWhiteKingRank) == 1;
    TPromotionValue result{1, 8};
    if (f || (k && !p.IsSquareAttackedByBlack(toFile, toRank))) {
        uint8_t defenders[40];
        const uint8_t d = p.CollectLegalBlackAttackers(toFile, toRank, defenders);
        const int capturerValue = f ? MaterialValue(p.m_board[capturer & 0x3F]) : 0;
        if (f != k) {
            if (d == 0 && KingDistance(toFile, toRank, kf, kr) != 1)
                result = {0, 0};
            else if (!f)
                result = {1, 8};
            else
                result = {1, capturerValue - 1};
        } else if (d == 0) {
            result = {0, 0};
        } else {
            int least = 100;
            for (int i = 0; i < d; ++i)
                least = std::min(least, MaterialValue(p.m_board[defenders[i] & 0x3F]));
            result = least < capturerValue ? TPromotionValue{1, capturerValue - least - 1} : TPromotionValue{0, 0};
        }
    }
    p.m_board[from] = pawn;
    return result;
}

int BlackPromotionThreatValue(TChessboard& position)
{
    TChessboard& p = position;
    int best = 0;
    for (int file = 0; file < 8; ++file) {
        if (p.m_board[Square(file, 1)] != BP)
            continue;
        for (int df : {-1, 1}) {
            if (!IsOnBoard(file + df, 0))
                continue;
            const uint8_t code = p.m_board[Square(file + df, 0)];
            if ((code & WHITE) == 0 || code == WK)
                continue;
            const TPromotionValue v = BlackPromotionMoveValue(p, file, 1, file + df, 0);
            if (v.m_byFlag != 0)
                best = std::max(best, v.m_nValue + MaterialValue(code));
        }
        if (p.m_board[Square(file, 0)] == EMPTY && best < 8) {
            const TPromotionValue v = BlackPromotionMoveValue(p, file, 1, file, 0);
            if (v.m_byFlag != 0)
                best = std::max(best, v.m_nValue);
        }
    }
    return best;
}

bool DoAllBlackRepliesLeaveOfficerToWin(TChessboard& position)
{
    TChessboard& p = position;
    if (p.m_pSearchContext == nullptr)
        return false;
    TMove moves[MOVE_BUFFER_SIZE];
    const int count = GenerateBlackReplyList(p, moves);
    for (int i = 0; i < count; ++i) {
        const TMove move = moves[i];
        if (move.from != move.to && p.m_board[move.from] == BK
            && SmallerCentrality(move.to) < SmallerCentrality(move.from))
            continue;
        TChessboard& child = CopyToChildSlot(p);
        TMove m = move;
        const uint8_t verdict = child.MakeBlackMove(&m, false);
        if (verdict == 0)
            continue;
        if (verdict == 255 || (move.from != move.to && p.m_board[move.to] != EMPTY) || !HasBlackOfficer(child)
            || !CanWhiteWinBlackOfficerCleanly(child))
            return false;
    }
    return true;
}

bool IsWhitePieceEnPriseAfterMove(TChessboard& position, uint8_t square, const TMove& move)
{
    TemporaryMove played(position, move.from, move.to, move.PromotionKind());
    const TChessboard& p = position;
    const int f = FileOf(square), r = RankOf(square);
    if (KingDistance(f, r, p.m_byBlackKingFile, p.m_byBlackKingRank) == 1 && !p.IsSquareAttackedByWhiteScan(f, r))
        return true;
    uint8_t pairs[64];
    uint64_t n = 0;
    const uint8_t checker = p.CollectWhiteCapturersForEvasion(p.m_byBlackKingFile, p.m_byBlackKingRank, pairs, n);
    if (checker != 255 && checker != square)
        return false;
    uint8_t attacker = 0;
    return p.FindLegalBlackAttacker(f, r, &attacker);
}

bool CanWhiteWinBlackOfficerCleanly(TChessboard& position)
{
    TChessboard& p = position;
    const int mode = p.m_byRestrictionMode & 3;
    for (uint8_t sq = 0; sq < 64; ++sq) {
        if (!IsOfficer(p.m_board[sq]))
            continue;
        const int parity = (FileOf(sq) + RankOf(sq)) & 1;
        if ((mode == 1 && parity == 0) || (mode == 2 && parity == 1))
            continue;
        uint8_t capturers[20];
        const uint8_t n = ListSafeWhiteCapturesOfSquare(p, FileOf(sq), RankOf(sq), capturers);
        for (int i = 0; i < n; ++i) {
            const uint8_t from = capturers[i] & 0x3F;
            const TMove capture = MakeMove(from, sq, p.m_board[from] == WP && RankOf(sq) == 7 ? KIND_QUEEN : 0);
            bool exposed = false;
            for (uint8_t w = 0; w < 64 && !exposed; ++w)
                if (w != from && IsWhiteOfficer(p.m_board[w]))
                    exposed = IsWhitePieceEnPriseAfterMove(p, w, capture);
            if (!exposed)
                return true;
        }
    }
    return false;
}
