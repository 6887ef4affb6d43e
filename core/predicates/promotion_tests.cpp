// Promotion tests: White candidate moves around a pawn's promotion, battery rear-piece moves, the sole guard of a
// Black promotion square, the single-reply test, and the safe and forced promotion tests.
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

namespace {

// A Black queen with at most two moves: along its eight lines the empty squares up to the first piece, plus one
// when that piece is White.
bool IsBlackQueenWithAtMostTwoMoves(const TChessboard& p, uint8_t square)
{
    const int qf = FileOf(square), qr = RankOf(square);
    int moves = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (df == 0 && dr == 0)
                continue;
            for (int f = qf + df, r = qr + dr; IsOnBoard(f, r); f += df, r += dr) {
                const uint8_t code = p.m_board[Square(f, r)];
                if (code == EMPTY) {
                    ++moves;
                    continue;
                }
                if ((code & WHITE) != 0)
                    ++moves;
                break;
            }
        }
    return moves <= 2;
}

bool ContainsMove(const TMove* moves, int count, uint8_t from, uint8_t to, uint8_t kind)
{
    for (int i = 0; i < count; ++i)
        if (moves[i].from == from && moves[i].to == to && moves[i].PromotionKind() == kind)
            return true;
    return false;
}

// Empties board bytes for the time of a test (no bookkeeping); restored when the guard ends.
class TEmptiedSquares {
public:
    TEmptiedSquares(TChessboard& p, int a, int b = -1) : m_p(p), m_a(a), m_b(b)
    {
        m_codeA = m_a >= 0 ? p.m_board[m_a] : 0;
        m_codeB = m_b >= 0 ? p.m_board[m_b] : 0;
        if (m_a >= 0)
            p.m_board[m_a] = EMPTY;
        if (m_b >= 0)
            p.m_board[m_b] = EMPTY;
    }
    ~TEmptiedSquares()
    {
        if (m_b >= 0)
            m_p.m_board[m_b] = m_codeB;
        if (m_a >= 0)
            m_p.m_board[m_a] = m_codeA;
    }
    TEmptiedSquares(const TEmptiedSquares&) = delete;
    TEmptiedSquares& operator=(const TEmptiedSquares&) = delete;

private:
    TChessboard& m_p;
    int m_a, m_b;
    uint8_t m_codeA = 0, m_codeB = 0;
};

// The promotion square P threatens a safe check from the pawn's new square T (sixth-rank adder, step 3).
bool IsSafePromotionThreat(TChessboard& p, uint8_t pawn, uint8_t t, bool captureTarget, int pf)
{
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    if (!(kr == 7 || kf == pf || AreDiagonal(pf, 7, kf, kr)))
        return false;
    {
        TEmptiedSquares emptied(p, pawn, captureTarget ? t : -1);
        if (AreAligned(pf, 7, kf, kr) && !IsPathEmpty(p.m_board, pf, 7, kf, kr))
            return false;
        uint8_t entry;
        if (p.FindLegalBlackAttacker(pf, 7, &entry))
            return false;
    }
    if (!IsBlackKingNextTo(p, pf, 7))
        return true;
    TemporaryPieceRemoval liftedPawn(p, pawn);
    bool found;
    if (captureTarget) {
        TemporaryPieceRemoval liftedCaptured(p, t);
        uint8_t entry;
        found = p.FindWhiteAttackerKingFirstPinMarked(pf, 7, &entry);
    } else {
        uint8_t entry;
        found = p.FindWhiteAttackerKingFirstPinMarked(pf, 7, &entry);
    }
    return found;
}

// Calls visit(tf) for the files a pawn on file f moves to, in the fixed order straight, toward the a-file, toward
// the h-file, skipping files off the board; a true answer stops the walk and is returned.
template <typename Visit>
bool AnyForwardFile(int f, Visit&& visit)
{
    const int order[3] = {f, f - 1, f + 1};
    for (int tf : order)
        if (tf >= 0 && tf <= 7 && visit(tf))
            return true;
    return false;
}

// Calls visit(pawn, f, tf, t, capture) for each White pawn on the rank, by increasing square, and each square t =
// (tf, rank + 1) in front of it in the order of AnyForwardFile (the content of t is not looked at); a true answer
// stops the walk and is returned.
template <typename Visit>
bool AnyWhitePawnStep(const TChessboard& p, int rank, Visit&& visit)
{
    for (int sq = 8 * rank; sq < 8 * rank + 8; ++sq) {
        if (p.m_board[sq] != WP)
            continue;
        const uint8_t pawn = static_cast<uint8_t>(sq);
        const int f = FileOf(pawn);
        if (AnyForwardFile(f, [&](int tf) { return visit(pawn, f, tf, Square(tf, rank + 1), tf != f); }))
            return true;
    }
    return false;
}

} // namespace

// ---- Promotion-threat move adders ---------------------------------------------------------------------------

uint8_t AddWhiteSixthRankPawnMoves(TChessboard& position, uint8_t count, TMove* moves)
{
    const uint8_t initial = count;
    const bool inCheck = position.m_chWhiteKingChecker >= 0;
    AnyWhitePawnStep(position, 5, [&](uint8_t pawn, int f, int tf, uint8_t t, bool capture) {
        if (capture ? (position.m_board[t] & BLACK) == 0 || (inCheck && position.m_chWhiteKingChecker != t)
                    : position.m_board[t] != EMPTY || inCheck)
            return false;
        if (!position.PassesWhitePinRule(f, 5, tf, 6))
            return false;
        uint8_t entry;
        if (position.FindLegalBlackAttackerWithSquareEmptied(tf, 6, &entry, pawn))
            return false;
        if (IsBlackKingNextTo(position, tf, 6)) {
            TemporaryPieceRemoval lifted(position, pawn);
            if (!position.FindWhiteAttackerKingFirstPinMarked(tf, 6, &entry))
                return false;
        }
        const bool threat = AnyForwardFile(tf, [&](int pf) {
            const uint8_t code = position.m_board[Square(pf, 7)];
            const bool possible = pf == tf ? code == EMPTY : (code & BLACK) != 0 && code != BK;
            return possible && IsSafePromotionThreat(position, pawn, t, capture, pf);
        });
        if (threat && !ContainsMove(moves, initial, pawn, t, 0))
            moves[count++] = MakeMove(pawn, t, 0);
        return false;
    });
    return count;
}

uint8_t AddWhitePromotionMoves(TChessboard& position, uint8_t count, TMove* moves)
{
    if (position.m_chWhiteKingChecker == DOUBLE_CHECK)
        return count;
    const bool inCheck = position.m_chWhiteKingChecker >= 0;
    TMove recorded[24];
    int n = 0;
    AnyWhitePawnStep(position, 6, [&](uint8_t pawn, int f, int tf, uint8_t t, bool capture) {
        if (capture ? (position.m_board[t] & BLACK) == 0 : position.m_board[t] != EMPTY)
            return false;
        if (!position.PassesWhitePinRule(f, 6, tf, 7))
            return false;
        if (inCheck) {
            const uint8_t c = static_cast<uint8_t>(position.m_chWhiteKingChecker);
            const int cf = FileOf(c), wf = position.m_byWhiteKingFile;
            const bool blocks = RankOf(c) == 7 && position.m_byWhiteKingRank == 7
                                && ((wf < tf && tf < cf) || (cf < tf && tf < wf));
            if (!(capture && c == t) && !blocks)
                return false;
        }
        uint8_t entries[40];
        const uint8_t k = position.CollectLegalBlackAttackers(tf, 7, entries);
        bool trappedQueen = false;
        for (int i = 0; i < k && !trappedQueen; ++i) {
            const uint8_t s = entries[i] & 0x3F;
            trappedQueen = position.m_board[s] == BQ && IsBlackQueenWithAtMostTwoMoves(position, s);
        }
        if (!trappedQueen)
            recorded[n++] = MakeMove(pawn, t, KIND_QUEEN);
        return false;
    });
    for (int i = 0; i < n; ++i)
        if (!ContainsMove(moves, count, recorded[i].from, recorded[i].to, KIND_QUEEN))
            moves[count++] = recorded[i];
    return count;
}

uint8_t AddForcingWhiteEvasions(TChessboard& position, uint8_t count, TMove* moves)
{
    TMove evasions[MOVE_BUFFER];
    const uint8_t n = position.GenerateWhiteEvasions(evasions);
    if (n == 0)
        return count;
    const uint8_t initial = count;
    TTrialSlot slot(position);
    for (int i = 0; i < n; ++i) {
        const TMove evasion = evasions[i];
        if (ContainsMove(moves, initial, evasion.from, evasion.to, evasion.PromotionKind()))
            continue;
        if (slot.MakeWhite(evasion) == 0)
            continue;
        TChessboard& child = slot.Child();
        if (child.m_chBlackKingChecker >= 0) {
            moves[count++] = evasion;
            continue;
        }
        TTrialSlot passSlot(child);
        TChessboard& pass = passSlot.Copy();
        TurnIntoBlackPass(pass, child.m_chWhiteKingChecker);
        bool safe = false;
        for (int sq = 48; sq < 56 && !safe; ++sq) {
            if (pass.m_board[sq] != WP)
                continue;
            const int f = FileOf(static_cast<uint8_t>(sq));
            if (pass.m_board[sq + 8] == EMPTY)
                safe = IsSafeCheckingPromotion(pass, f, 6, f, 7);
            if (!safe && f > 0 && (pass.m_board[sq + 7] & BLACK) != 0)
                safe = IsSafeCheckingPromotion(pass, f, 6, f - 1, 7);
            if (!safe && f < 7 && (pass.m_board[sq + 9] & BLACK) != 0)
                safe = IsSafeCheckingPromotion(pass, f, 6, f + 1, 7);
        }
        if (safe)
            moves[count++] = evasion;
    }
    return count;
}

bool IsSafeCheckingPromotion(TChessboard& position, int fromFile, int fromRank, int toFile, int toRank)
{
    if (!IsOnBoard(fromFile, fromRank) || !IsOnBoard(toFile, toRank))
        return false;
    const uint8_t from = Square(fromFile, fromRank), to = Square(toFile, toRank);
    if (position.m_chWhiteKingChecker >= 0 && position.m_chWhiteKingChecker != to)
        return false;
    if (!position.PassesWhitePinRule(fromFile, fromRank, toFile, toRank))
        return false;
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    if (!AreAligned(toFile, toRank, kf, kr))
        return false;
    TEmptiedSquares emptied(position, from);
    if (!IsPathEmpty(position.m_board, toFile, toRank, kf, kr))
        return false;
    uint8_t entry;
    if (position.FindLegalBlackAttacker(toFile, toRank, &entry))
        return false;
    return KingDistance(toFile, toRank, kf, kr) >= 2
           || position.IsAttackedByWhiteWithSquareEmptied(toFile, toRank, from);
}

// ---- Battery moves, promotion guards, the single-reply test ---------------------------------------------------

uint8_t AddBatteryRearPieceMoves(const TChessboard& position, uint8_t count, TMove* moves)
{
    if (position.m_chWhiteKingChecker >= 0)
        return count;
    const uint8_t initial = count;
    uint8_t pieces[24];
    int n = 0;
    if (position.m_bPieceSquaresValid == 1) {
        for (int i = 0; i < position.m_byPieceCount[PC_WHITE_ROOKS] && i < 2; ++i)
            pieces[n++] = position.m_byWhiteRookSquares[i];
        for (int i = 0; i < position.m_byPieceCount[PC_WHITE_BISHOPS] && i < 2; ++i)
            pieces[n++] = position.m_byWhiteBishopSquares[i];
        if (position.m_byPieceCount[PC_WHITE_QUEENS] != 0)
            pieces[n++] = position.m_byWhiteQueenSquare;
    } else {
        const uint8_t kinds[3] = {WR, WB, WQ};
        for (uint8_t kind : kinds)
            for (int sq = 0; sq < 64 && n < 24; ++sq)
                if (position.m_board[sq] == kind)
                    pieces[n++] = static_cast<uint8_t>(sq);
    }
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    for (int i = 0; i < n; ++i) {
        const uint8_t h = pieces[i];
        if (h > 63)
            continue;
        const int hf = FileOf(h), hr = RankOf(h);
        const uint8_t code = position.m_board[h];
        const bool aimed = ((code & KIND_ROOK) != 0 && AreStraight(hf, hr, kf, kr))
                           || ((code & KIND_BISHOP) != 0 && AreDiagonal(hf, hr, kf, kr));
        if ((code & WHITE) == 0 || !aimed)
            continue;
        const int df = Sign(hf - kf), dr = Sign(hr - kr);
        int g = -1, occupied = 0;
        for (int f = kf + df, r = kr + dr; f != hf || r != hr; f += df, r += dr)
            if (position.m_board[Square(f, r)] != EMPTY)
                ++occupied, g = Square(f, r);
        if (occupied != 1 || (position.m_board[g] & WHITE) == 0 || !CanBlackTakeOnSquare(position, hf, hr))
            continue;
        for (int f = FileOf(static_cast<uint8_t>(g)) + df, r = RankOf(static_cast<uint8_t>(g)) + dr; IsOnBoard(f, r);
             f += df, r += dr) {
            const uint8_t o = Square(f, r);
            if (o == h)
                continue;
            if (position.m_board[o] != EMPTY)
                break;
            if (!CanBlackTakeOnSquare(position, f, r) && !ContainsMove(moves, initial, h, o, 0))
                moves[count++] = MakeMove(h, o, 0);
        }
    }
    return count;
}

bool IsSoleGuardOfBlackPromotion(TChessboard& position, uint8_t square)
{
    if (square > 63 || position.m_board[square] == EMPTY)
        return false;
    for (int p = 0; p < 64; ++p) {
        if (position.m_board[p] != BP)
            continue;
        if (p > 15)
            return false;
        if (p < 8)
            continue;
        const uint8_t pawn = static_cast<uint8_t>(p);
        const int f = FileOf(pawn);
        TSquareList promos;
        promos.Clear();
        if (position.m_board[p - 8] == EMPTY)
            promos.AddUnique(static_cast<uint8_t>(p - 8));
        if (f > 0 && (position.m_board[p - 9] & WHITE) != 0)
            promos.AddUnique(static_cast<uint8_t>(p - 9));
        if (f < 7 && (position.m_board[p - 7] & WHITE) != 0)
            promos.AddUnique(static_cast<uint8_t>(p - 7));
        for (int i = 0; i < promos.m_byCount; ++i) {
            const uint8_t d = promos.m_bySquares[i];
            const int df = FileOf(d), dr = RankOf(d);
            bool passes;
            {
                TemporaryPieceRemoval liftedPawn(position, pawn);
                passes = position.DoesPieceAttackSquare(d, square);
                if (passes) {
                    TEmptiedSquares emptied(position, square);
                    uint8_t entry;
                    passes = !position.FindLegalBlackAttackerKingFirst(df, dr, &entry);
                }
                if (passes) {
                    TemporaryPieceRemoval liftedGuard(position, square);
                    uint8_t entry;
                    passes = !position.FindLegalWhiteAttackerKingFirst(df, dr, &entry);
                }
            }
            if (!passes)
                continue;
            if (promos.m_byCount == 1)
                return true;
            bool others = true;
            for (int j = 0; j < promos.m_byCount && others; ++j) {
                const uint8_t e = promos.m_bySquares[j];
                if (e == d)
                    continue;
                uint8_t entry;
                others = position.IsSquareAttackedByWhite(FileOf(e), RankOf(e))
                         && !position.FindLegalBlackAttackerWithSquareEmptied(FileOf(e), RankOf(e), &entry, pawn);
            }
            if (others)
                return true;
            break; // this pawn is given up
        }
    }
    return false;
}

bool HasBlackExactlyOneLegalMove(TChessboard& position)
{
    int legal = 0;
    if (position.m_chBlackKingChecker >= 0) {
        // In check only the evasions are moves at all (the piece-by-piece rule below would count moves that leave
        // the king in check).
        TMove moves[MOVE_BUFFER];
        uint8_t n = position.GenerateBlackEvasions(moves);
        n = FilterLegalBlackMoves(position, moves, n);
        return n == 1;
    }
    TTrialSlot slot(position);
    TMove moves[32];
    for (int sq = 0; sq < 64; ++sq) {
        if ((position.m_board[sq] & BLACK) == 0)
            continue;
        const uint8_t code = position.m_board[sq];
        const int ff = FileOf(static_cast<uint8_t>(sq)), fr = RankOf(static_cast<uint8_t>(sq));
        const uint8_t n = position.GenerateBlackPieceMoves(static_cast<uint8_t>(sq), moves);
        for (int i = 0; i < n; ++i) {
            const TMove& m = moves[i];
            const int tf = FileOf(m.to), tr = RankOf(m.to);
            bool ok;
            if (code == BK && std::abs(tf - ff) <= 1)
                ok = !position.IsSquareAttackedByWhite(tf, tr);
            else if ((code == BK && std::abs(tf - ff) == 2)
                     || (code == BP && tf != ff && position.m_board[m.to] == EMPTY))
                ok = slot.MakeBlack(m, false) != 0;
            else
                ok = position.PassesBlackPinRule(ff, fr, tf, tr);
            if (ok && ++legal > 1)
                return false;
        }
    }
    return legal == 1;
}

// ---- Safe promotion tests ---------------------------------------------------------------------------------------

bool HasSafeImmediatePromotion(TChessboard& position)
{
    const bool inCheck = position.m_chWhiteKingChecker >= 0;
    for (int sq = 48; sq < 56; ++sq) {
        if (position.m_board[sq] != WP)
            continue;
        const uint8_t s = static_cast<uint8_t>(sq);
        const int f = FileOf(s);
        if (inCheck) {
            const int c = position.m_chWhiteKingChecker;
            if (c < 56 || c == DOUBLE_CHECK || !((f > 0 && c == sq + 7) || (f < 7 && c == sq + 9)))
                continue;
            const int cf = FileOf(static_cast<uint8_t>(c));
            bool target;
            {
                TemporaryPieceRemoval pawn(position, s);
                target = !CanBlackTakeOnSquare(position, cf, 7);
            }
            if (target && position.PassesWhitePinRule(f, 6, cf, 7))
                return true;
            continue;
        }
        const int order[3] = {f, f - 1, f + 1};
        for (int tf : order) {
            if (tf < 0 || tf > 7)
                continue;
            const uint8_t t = Square(tf, 7);
            const bool capture = tf != f;
            if (capture ? (position.m_board[t] & BLACK) == 0 || position.m_board[t] == BK
                        : position.m_board[t] != EMPTY)
                continue;
            bool target, rescued = false;
            {
                TemporaryPieceRemoval pawn(position, s);
                target = !CanBlackTakeOnSquare(position, tf, 7);
                if (!target && capture && position.CanWhitePawnCaptureOn(tf, 7)) {
                    TemporaryPieceRemoval other(position, Square(tf + (tf - f), 6));
                    uint8_t entries[40];
                    rescued = position.CollectLegalBlackAttackersWithKingXRay(tf, 7, entries) < 2;
                }
            }
            if (rescued || (target && position.PassesWhitePinRule(f, 6, tf, 7)))
                return true;
        }
    }
    return false;
}

bool HasSafeWhitePromotionOrPromotedQueen(TChessboard& position)
{
    if (position.m_byPieceCount[PC_WHITE_QUEENS] != 0 && (position.m_wStateFlags & SF_WHITE_QUEEN_PROMOTED) != 0)
        return true;
    return HasSafeImmediatePromotion(position);
}

bool HasSafeWhitePromotionOrNewQueen(TChessboard& position)
{
    if (position.m_byPieceCount[PC_WHITE_QUEENS] != 0 && position.m_pParent != nullptr
        && position.m_pParent->m_lastMove.PromotionKind() == KIND_QUEEN)
        return true;
    return HasSafeImmediatePromotion(position);
}

bool HasSafeWhitePromotion(TChessboard& position)
{
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    return AnyWhitePawnStep(position, 6, [&](uint8_t pawn, int f, int tf, uint8_t t, bool) {
        if (tf == f ? position.m_board[t] != EMPTY : (position.m_board[t] & BLACK) == 0)
            return false;
        return KingDistance(tf, 7, kf, kr) >= 2
               && !position.IsSquareAttackedByBlackIgnoringKingWithSquareEmptied(tf, 7, pawn);
    });
}

bool CanWhiteForcePromotionWithoutPieceAt(TChessboard& position, uint8_t square)
{
    if (square > 63 || position.m_board[square] == EMPTY || (position.m_board[square] & KIND_MASK) == KIND_KING)
        return false;
    const int8_t savedChecker = position.m_chWhiteKingChecker;
    const uint8_t code = position.m_board[square];
    const int af = FileOf(square), ar = RankOf(square);
    bool result;
    {
        TemporaryPieceRemoval lifted(position, square);
        const int wf = position.m_byWhiteKingFile, wr = position.m_byWhiteKingRank;
        if ((AreAligned(af, ar, wf, wr) && IsPathEmpty(position.m_board, af, ar, wf, wr))
            || (code == BN && std::abs(af - wf) * std::abs(ar - wr) == 2)) {
            uint8_t entry;
            position.m_chWhiteKingChecker =
                position.FindBlackAttackerPinMarked(wf, wr, &entry) ? static_cast<int8_t>(entry & 0x3F) : -1;
        }
        const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
        if (AreAligned(af, ar, kf, kr) && IsPathEmpty(position.m_board, af, ar, kf, kr)
            && position.IsSquareAttackedByWhite(kf, kr))
            result = false;
        else
            result = CanWhiteForcePromotion(position);
    }
    position.m_chWhiteKingChecker = savedChecker;
    return result;
}

bool CanWhiteCaptureAndForcePromotion(TChessboard& position, uint8_t square)
{
    if (square > 63)
        return false;
    bool pawn = false;
    for (int sq = 48; sq < 64 && !pawn; ++sq)
        pawn = position.m_board[sq] == WP;
    if (!pawn)
        return false;
    TMove captures[40];
    const uint8_t n = GenerateLegalWhiteCapturesOnSquare(position, square, captures);
    TTrialSlot slot(position);
    for (int i = 0; i < n; ++i) {
        if (slot.MakeWhite(captures[i]) == 0)
            continue;
        // Black to move after the capture: every Black reply must still allow the forced promotion.
        if (CanWhiteForcePromotion(slot.Child()))
            return true;
    }
    return false;
}

bool DoAllBlackMovesAllowSafePromotion(TChessboard& position)
{
    TMove moves[MOVE_BUFFER];
    const int count = GenerateBlackTrialMoves(position, moves);
    TTrialSlot slot(position);
    bool legal = false;
    for (int i = 0; i < count; ++i) {
        const uint8_t result = slot.MakeBlack(moves[i], false);
        if (result == 0)
            continue;
        if (result & 0x80)
            return false;
        legal = true;
        if (!HasSafeImmediatePromotion(slot.Child()))
            return false;
    }
    return legal || position.m_chBlackKingChecker >= 0;
}
