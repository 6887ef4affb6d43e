// The material-gain estimate of a White candidate move: what Black can win at once on the position after it (the
// lone White heavy piece left hanging, the piece that has just moved), the Black king's capture on the edge that
// abandons a Black piece, whether White holds the last destination, and the capture-then-mate probe.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/search_hooks.h"

using namespace predicates;

namespace {

// The kind order of the estimate: the piece ordinal.
constexpr int KindOrder(uint8_t code) { return PieceOrdinal(code); }

bool IsEdgeSquare(int file, int rank) { return file == 0 || file == 7 || rank == 0 || rank == 7; }

// A Black pawn diagonally above the square (left first) takes there pin-free; only below the 7th rank.
bool CanBlackPawnTakeOn(const TChessboard& p, uint8_t t)
{
    const int f = FileOf(t), r = RankOf(t);
    if (r >= 6 || p.m_byPieceCount[PC_BLACK_PAWNS] == 0)
        return false;
    for (int df : {-1, 1})
        if (IsOnBoard(f + df, r + 1) && p.m_board[Square(f + df, r + 1)] == BP
            && IsBlackMovePinFree(p, Square(f + df, r + 1), t))
            return true;
    return false;
}

uint8_t LoneHeavyPieceSquare(const TChessboard& p)
{
    const uint8_t* c = p.m_byPieceCount;
    uint8_t code;
    if (c[PC_WHITE_QUEENS] == 1)
        code = WQ;
    else if (c[PC_WHITE_ROOKS] == 1 && c[PC_WHITE_QUEENS] == 0)
        code = WR;
    else
        return 255;
    if (p.m_bPieceSquaresValid == 1)
        return code == WQ ? p.m_byWhiteQueenSquare : p.m_byWhiteRookSquares[0];
    for (int sq = 0; sq < 64; ++sq)
        if (p.m_board[sq] == code)
            return static_cast<uint8_t>(sq);
    return 255;
}

} // namespace

uint8_t GetWinnableLoneHeavyPieceValue(const TChessboard& position)
{
    const uint8_t q = LoneHeavyPieceSquare(position);
    if (q > 63 || position.m_lastMove.to == q)
        return 0;
    if (position.m_chBlackKingChecker >= 0 && position.m_chBlackKingChecker != q)
        return 0;
    const uint8_t value = position.m_board[q] == WQ ? 9 : 5;
    if (CanBlackPawnTakeOn(position, q))
        return value;
    uint8_t entry;
    const int f = FileOf(q), r = RankOf(q);
    if (position.FindLegalBlackAttackerKingFirst(f, r, &entry) && !position.IsSquareAttackedByWhite(f, r))
        return value;
    return 0;
}

uint8_t ValueAbandonedByBlackKing(const TChessboard& position)
{
    const uint8_t from = position.m_lastMove.from, to = position.m_lastMove.to;
    if (from > 63 || to > 63 || IsEdgeSquare(FileOf(from), RankOf(from)) || !IsEdgeSquare(FileOf(to), RankOf(to)))
        return 0;
    int best = 0;
    for (int f = FileOf(from) - 1; f <= FileOf(from) + 1; ++f)
        for (int r = RankOf(from) - 1; r <= RankOf(from) + 1; ++r) {
            if (!IsOnBoard(f, r))
                continue;
            const uint8_t code = position.m_board[Square(f, r)];
            if ((code & BLACK) == 0 || code == BK || code == BP || KingDistance(f, r, FileOf(to), RankOf(to)) <= 1)
                continue;
            if (position.IsSquareAttackedByWhite(f, r) && !position.IsSquareAttackedByBlackIgnoringKing(f, r))
                best = std::max(best, MaterialValue(code));
        }
    return static_cast<uint8_t>(best);
}

uint8_t ValueLeftByBlackKingCapture(TChessboard& position, int file, int rank)
{
    if (!IsEdgeSquare(file, rank) || !IsBlackKingNextTo(position, file, rank)
        || position.IsSquareAttackedByBlackIgnoringKing(file, rank))
        return 0;
    TTrialSlot slot(position);
    if (slot.MakeBlack(MakeMove(position.BlackKingSquare(), Square(file, rank))) != 1)
        return 0;
    return ValueAbandonedByBlackKing(slot.Child());
}

uint8_t EstimateBlackMaterialGain(TChessboard& position, bool countEqualTrades)
{
    const uint8_t lone = GetWinnableLoneHeavyPieceValue(position);
    const uint8_t t = position.m_lastMove.to;
    if (t > 63)
        return lone;
    const uint8_t p = position.m_board[t];
    const int tf = FileOf(t), tr = RankOf(t);
    const uint8_t* c = position.m_byPieceCount;
    const auto answer = [&](int v) { return static_cast<uint8_t>(std::max(v, static_cast<int>(lone))); };
    const int8_t checker = position.m_chBlackKingChecker;
    if (checker == 64)
        return 0;
    if (checker >= 0 && checker != t) {
        if (!IsBlackKingNextTo(position, tf, tr) || position.IsSquareAttackedByWhite(tf, tr))
            return 0;
        const bool noHeavy = c[PC_WHITE_QUEENS] + c[PC_BLACK_QUEENS] + c[PC_WHITE_ROOKS] + c[PC_BLACK_ROOKS] == 0;
        return static_cast<uint8_t>(p == WB && noHeavy ? 3 : KindOrder(p));
    }
    uint8_t attackers[40], defenders[40];
    if (p == WP) {
        const uint8_t na = position.CollectLegalBlackAttackersWithKingXRay(tf, tr, attackers);
        if (na != 0) {
            const uint8_t nd = position.CollectLegalWhiteAttackersWithKingXRay(tf, tr, defenders);
            if (nd == 0)
                return answer(1);
            if (nd == 1 && na > nd) {
                int cheapest = 100, cheapestCode = 0;
                for (int i = 0; i < na; ++i) {
                    if ((attackers[i] & 0x80) != 0)
                        continue;
                    const int v = MaterialValue(position.m_board[attackers[i] & 63]);
                    if (v < cheapest) {
                        cheapest = v;
                        cheapestCode = position.m_board[attackers[i] & 63];
                    }
                }
                if (cheapestCode == BP)
                    return answer(1);
            }
        }
        if (position.m_lastMove.from != t - 16)
            return lone;
        for (int df : {-1, 1}) {
            const int ef = tf + df;
            if (ef < 0 || ef > 7 || position.m_board[Square(ef, tr)] != BP)
                continue;
            if (IsBlackMovePinFree(position, Square(ef, tr), static_cast<uint8_t>(t - 8))
                && !position.IsSquareAttackedByWhite(tf, tr - 1))
                return answer(1);
        }
        return lone;
    }
    const bool promotion = position.m_lastMove.PromotionKind() != 0 && tr == 7;
    if (p == WQ || promotion) {
        const int whiteOfficers = c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] + c[PC_WHITE_BISHOPS] + c[PC_WHITE_KNIGHTS];
        const int blackOfficers = c[PC_BLACK_QUEENS] + c[PC_BLACK_ROOKS] + c[PC_BLACK_BISHOPS] + c[PC_BLACK_KNIGHTS];
        if (promotion && ((position.m_shSetupFlags & 0x08) != 0 || whiteOfficers != 0)
            && (whiteOfficers > 1 || c[PC_WHITE_PAWNS] != 0) && blackOfficers == 1) {
            const uint8_t na = position.CollectBlackAttackersWithKingPinMarkedXRay(tf, tr, attackers);
            if (na == 0)
                return lone;
            const uint8_t nd = na == 1 ? position.CollectWhiteAttackersWithKingPinMarked(tf, tr, defenders)
                                       : position.CollectWhiteAttackersPinMarked(tf, tr, defenders);
            return nd != 0 ? lone : answer(9);
        }
        if (CanBlackPawnTakeOn(position, t) || CanBlackKnightCaptureOn(position, tf, tr)
            || CanBlackBishopCaptureOn(position, tf, tr))
            return answer(9);
        if (!CanBlackRookCaptureOn(position, tf, tr)) {
            uint8_t entry;
            if (CanBlackQueenCaptureOn(position, tf, tr)) {
                if (!position.FindWhiteAttackerKingFirstPinMarked(tf, tr, &entry))
                    return answer(9);
                const uint8_t nd = position.CollectWhiteAttackersWithKingPinMarkedXRay(tf, tr, defenders);
                const uint8_t na = position.CollectBlackAttackersWithKingPinMarkedXRay(tf, tr, attackers);
                if (nd == 1 && position.m_board[defenders[0] & 63] == WQ && na > nd)
                    return answer(9);
            }
            if (!IsBlackKingNextTo(position, tf, tr) || position.IsSquareAttackedByWhite(tf, tr))
                return answer(0);
            return answer(9);
        }
        return position.IsSquareAttackedByWhite(tf, tr) ? answer(4) : answer(9);
    }
    if (p == WR) {
        if (CanBlackPawnTakeOn(position, t))
            return answer(5);
        if (CanBlackKnightCaptureOn(position, tf, tr) || CanBlackBishopCaptureOn(position, tf, tr))
            return answer(2);
        const uint8_t na = position.CollectLegalBlackAttackersWithKing(tf, tr, attackers);
        if (na == 0)
            return lone;
        if (na == 1 && position.IsSquareAttackedByWhite(tf, tr)) {
            TChessboard lifted = position;
            lifted.m_board[attackers[0] & 63] = EMPTY;
            if (lifted.IsSquareAttackedByWhiteScan(tf, tr))
                return lone;
        }
        return answer(5 - ValueLeftByBlackKingCapture(position, tf, tr));
    }
    if (CanBlackPawnTakeOn(position, t))
        return answer(3);
    TCaptureExchange exchange;
    exchange.m_pPosition = &position;
    exchange.m_byCapturerCount = position.CollectBlackAttackersWithKingPinMarkedXRay(tf, tr, exchange.m_byCapturers);
    if (exchange.m_byCapturerCount == 0)
        return lone;
    exchange.m_byDefenderCount = position.CollectWhiteAttackersWithKingPinMarkedXRay(tf, tr, exchange.m_byDefenders);
    if (exchange.m_byDefenderCount == 0)
        return answer(3);
    const int valueP = MaterialValue(p);
    const uint8_t taker = exchange.TakeLowestAttacker();
    const int gain = exchange.Evaluate(taker);
    const int v = std::max(0, valueP - gain);
    if (v == 0 && taker == valueP && countEqualTrades)
        return answer(valueP - 1);
    return answer(v);
}

bool IsLastDestinationHeldByWhite(const TChessboard& position)
{
    const uint8_t t = position.m_lastMove.to;
    if (t > 63)
        return false;
    const int tf = FileOf(t), tr = RankOf(t);
    if (position.CanWhitePawnCaptureOn(tf, tr))
        return true;
    uint8_t white[40], black[40];
    const uint8_t nw = position.CollectWhiteAttackersWithKingPinMarkedXRay(tf, tr, white);
    int v = 100;
    for (int i = 0; i < nw; ++i)
        if ((white[i] & 0xC0) == 0)
            v = std::min(v, MaterialValue(position.m_board[white[i] & 63]));
    if (nw == 0 || v == 100)
        return false;
    if (v < 9)
        return true;
    const uint8_t nb = position.CollectBlackAttackersWithKingPinMarkedXRay(tf, tr, black);
    if (nb == 0)
        return true;
    int cheapestBlack = 100;
    for (int i = 0; i < nb; ++i)
        if ((black[i] & 0xC0) == 0)
            cheapestBlack = std::min(cheapestBlack, MaterialValue(position.m_board[black[i] & 63]));
    if (cheapestBlack >= 10 && cheapestBlack != 100)
        return nb < nw;
    return v < 10;
}

uint8_t ProbeCaptureThenMate(TChessboard& position, uint8_t destination, uint8_t from)
{
    if (destination > 63 || from > 63)
        return 0;
    const bool promotes = position.m_board[from] == BP && RankOf(destination) == 0;
    TTrialSlot slot(position);
    const uint8_t made = slot.MakeBlack(MakeMove(from, destination, promotes ? KIND_QUEEN : 0));
    if (made == 0)
        return 2;
    if ((made & 0x80) != 0)
        return 0;
    TChessboard& child = slot.Child();
    if (MatesInOne(child))
        return 2;
    if (child.m_chWhiteKingChecker < 0)
        return 0;
    TChessboard unchecked = child;
    unchecked.m_chWhiteKingChecker = -1;
    if (!MatesInOne(unchecked))
        return 0;
    const int wf = child.m_byWhiteKingFile, wr = child.m_byWhiteKingRank;
    for (int fs = -1; fs <= 1; ++fs)
        for (int rs = -1; rs <= 1; ++rs) {
            if (fs == 0 && rs == 0)
                continue;
            bool pastWhite = false;
            for (int f = wf + fs, r = wr + rs; IsOnBoard(f, r); f += fs, r += rs) {
                const uint8_t code = child.m_board[Square(f, r)];
                if (code == EMPTY)
                    continue;
                if ((code & WHITE) != 0) {
                    if (pastWhite)
                        break;
                    pastWhite = true;
                    continue;
                }
                if (pastWhite && (code & ((fs != 0 && rs != 0) ? KIND_BISHOP : KIND_ROOK)) != 0 && code != BK)
                    return 1;
                if (pastWhite)
                    break;
            }
        }
    return 0;
}

namespace {

int CountBlackOfficersThatCanMove(const TChessboard& p)
{
    int count = 0;
    for (int sq = 0; sq < 64; ++sq) {
        const uint8_t code = p.m_board[sq];
        if ((code & BLACK) != 0 && code > BP && code != BK
            && CanBlackPieceMoveLegally(p, FileOf(static_cast<uint8_t>(sq)), RankOf(static_cast<uint8_t>(sq))))
            ++count;
    }
    return count;
}

// After White's answer: its check, if any, cannot be answered by taking the checker (a discovered check needs the
// moved piece defended when it stands next to the Black king).
bool IsCheckUncapturable(const TChessboard& after, const TMove& move)
{
    const int8_t checker = after.m_chBlackKingChecker;
    if (checker < 0)
        return true;
    if (checker == 64)
        return !IsBlackKingNextTo(after, FileOf(move.to), RankOf(move.to))
               || after.IsAttackedByWhiteWithSquareEmptied(FileOf(move.to), RankOf(move.to), after.BlackKingSquare());
    if (checker != move.to && IsBlackKingNextTo(after, FileOf(move.to), RankOf(move.to))
        && !after.IsAttackedByWhiteWithSquareEmptied(FileOf(move.to), RankOf(move.to), after.BlackKingSquare()))
        return false;
    return !CanBlackTakeMovedWhitePiece(after, static_cast<uint8_t>(checker), true);
}

} // namespace

bool DoesWhiteCheckAnswerEveryReply(TChessboard& position, uint8_t square)
{
    TMove replies[MOVE_BUFFER];
    const int n = GenerateBlackMovesToSquare(position, square, replies);
    TTrialSlot slot(position);
    for (int i = 0; i < n; ++i) {
        const uint8_t made = slot.MakeBlack(replies[i]);
        if (made == 0)
            continue;
        if ((made & 0x80) != 0 || !HasWhiteUncapturableCheck(slot.Child()))
            return false;
    }
    return true;
}

bool DoesWhiteAttackSurviveEveryReply(TChessboard& position, uint8_t square)
{
    const uint8_t* c = position.m_byPieceCount;
    const uint8_t there = position.m_board[square];
    const int lastRank = RankOf(square) == 7 ? 1 : 0;
    const int officers = c[PC_WHITE_KNIGHTS] + c[PC_WHITE_BISHOPS] + c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS]
                         - (there >= WB ? 1 : 0) + lastRank;
    const int heavy = c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] - (there >= WR ? 1 : 0) + lastRank;
    if (officers < 4 || heavy <= 0 || CountBlackOfficersThatCanMove(position) > 1)
        return false;
    TMove replies[MOVE_BUFFER];
    const int n = GenerateBlackMovesToSquare(position, square, replies);
    TTrialSlot slot(position);
    for (int i = 0; i < n; ++i) {
        const uint8_t made = slot.MakeBlack(replies[i]);
        if (made == 0)
            continue;
        if ((made & 0x80) != 0)
            return false;
        TChessboard& reply = slot.Child();
        TMove answers[MOVE_BUFFER];
        const uint8_t na = GenerateWhiteMovesToSquare(reply, answers, square);
        TTrialSlot answerSlot(reply);
        bool answered = false;
        for (int j = 0; j < na && !answered; ++j) {
            if (answerSlot.MakeWhite(answers[j]) == 0)
                continue;
            const TChessboard& after = answerSlot.Child();
            const uint8_t* ac = after.m_byPieceCount;
            const int pieces = ac[PC_WHITE_KNIGHTS] + ac[PC_WHITE_BISHOPS] + ac[PC_WHITE_QUEENS] + ac[PC_WHITE_ROOKS];
            answered = ac[PC_WHITE_QUEENS] + ac[PC_WHITE_ROOKS] >= 1 && pieces > 3
                       && IsCheckUncapturable(after, answers[j]) && CountWhitePiecesControllingBlackKingZone(after) >= 3
                       && CountBlackOfficersThatCanMove(after) == 0;
        }
        if (!answered)
            return false;
    }
    return true;
}
