// Predicates that the reply ordering asks about the position after a Black reply: whether a Black pawn runs to
// promotion, whether the White queen still has a safe square or can win a piece with check, how many White
// officers stand next to the Black king and how many of them it can win, whether White mates in two or threatens
// mate, and which White piece next to its own king Black can win. Trial moves go into the next stack slot; every
// lifted piece is put back.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/special_heuristics.h"

using namespace predicates;

namespace {

// The pawn on (f, 1) is blocked by a White piece on its promotion square: 255 when Black can still clear the square
// for it (takes the blocker while nothing White can come to guard it), else 0.
uint8_t RateBlockedPromotion(TChessboard& p, int f)
{
    if (!HasFewWhiteOfficers(p))
        return 0;
    int guarded = -1; // -1 not asked yet
    if (IsBlackKingNextTo(p, f, 0)) {
        guarded = p.IsSquareAttackedByWhite(f, 0) ? 1 : 0;
        if (guarded == 1 && !p.IsSquareAttackedByBlackIgnoringKing(f, 0))
            return 0;
    } else if (!p.IsSquareAttackedByBlackIgnoringKing(f, 0)) {
        return 0;
    }
    if (!IsBlackKingNextTo(p, f, 1) && !p.IsSquareAttackedByBlackIgnoringKing(f, 1) && p.IsSquareAttackedByWhite(f, 1))
        return 0;
    if (guarded < 0)
        guarded = p.IsSquareAttackedByWhite(f, 0) ? 1 : 0;
    if (guarded == 1)
        return 0;
    TMove moves[MOVE_BUFFER];
    const uint8_t n = CollectWhiteMovesToAttackSquare(p, f, 0, moves);
    for (int i = 0; i < n; ++i)
        if (moves[i].from != Square(f, 0))
            return 0;
    return 255;
}

// The walk down the pawn's file from (f, r) with the answer found so far.
uint8_t WalkBlackPawnPath(TChessboard& p, int f, int r, uint8_t result)
{
    const bool few = HasFewWhiteOfficers(p);
    for (int k = r - 1; k >= 0; --k) {
        const uint8_t s = Square(f, k);
        const uint8_t code = p.m_board[s];
        if (code & WHITE) {
            if (k == 0 && r == 1)
                return RateBlockedPromotion(p, f);
            return 0;
        }
        if (code == BP)
            return 0;
        uint8_t entries[40];
        const int n = few ? p.CollectLegalWhiteAttackers(f, k, entries) : (p.FindLegalWhiteAttacker(f, k, entries) ? 1 : 0);
        if (n > 0) {
            if (!few)
                return 0;
            if (p.IsSquareAttackedByBlackIgnoringKing(f, k))
                result = 255;
            else if (IsBlackKingNextTo(p, f, k) && n == 1
                     && KingDistance(p.m_byWhiteKingFile, p.m_byWhiteKingRank, f, k) > 1)
                result = 255;
            else
                return 0;
        }
        if (IsWhiteKingNextTo(p, f, k) && !p.IsSquareAttackedByBlack(f, k))
            return 0;
    }
    return result;
}

// The first listed attacker entry's square (marks dropped).
constexpr uint8_t EntrySquare(uint8_t entry) { return entry & 0x3F; }

// The White piece on s next to the White king is one Black can win (see GetWinnableWhitePieceNextToKing).
template <bool OnLine>
bool IsWinnablePieceNextToKing(TChessboard& p, uint8_t s)
{
    const int sf = FileOf(s), sr = RankOf(s);
    const int wkf = p.m_byWhiteKingFile;
    const uint8_t mover = p.m_lastMove.to;
    const int mf = FileOf(mover), mr = RankOf(mover);
    uint8_t entries[40];
    if (!p.IsWhitePiecePinned(sf, sr) || !p.DoesPieceAttackSquare(s, mover) || p.FindLegalWhiteAttacker(sf, sr, entries))
        return false;
    const uint8_t n = p.CollectLegalBlackAttackersWithKingXRay(sf, sr, entries);
    if (n < 2)
        return false;
    uint8_t unused[40];
    if (p.FindLegalWhiteAttacker(mf, mr, unused))
        return false;
    if (IsWhiteKingNextTo(p, mf, mr) && !p.IsSquareAttackedByBlack(mf, mr))
        return false;
    if constexpr (OnLine) {
        const bool sameParity = ((sf ^ wkf) & 1) == 0;
        bool fits = false;
        for (int i = 0; i < n && !fits; ++i) {
            if (entries[i] & 0x80)
                continue;
            const uint8_t code = p.m_board[EntrySquare(entries[i])];
            fits = code == BQ || (code == BB && !sameParity) || (code == BR && sameParity);
        }
        if (!fits)
            return false;
    }
    if (n == 2) {
        int other = -1;
        for (int i = 0; i < n; ++i)
            if (EntrySquare(entries[i]) != mover)
                other = EntrySquare(entries[i]);
        if (other >= 0 && p.IsSquareAttackedByWhite(FileOf(static_cast<uint8_t>(other)), RankOf(static_cast<uint8_t>(other))))
            return false;
        if (CanWhitePieceMoveToAttackSquare(p, sf, sr) || HasWhiteUncapturableCheck(p))
            return false;
    }
    return true;
}

template <bool OnLine>
uint8_t FindWinnablePieceNextToKing(TChessboard& p)
{
    const int wkf = p.m_byWhiteKingFile, wkr = p.m_byWhiteKingRank;
    uint8_t best = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int sf = wkf + df, sr = wkr + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(sf, sr))
                continue;
            const uint8_t s = Square(sf, sr);
            const uint8_t code = p.m_board[s];
            if ((code & WHITE) == 0)
                continue;
            if (code == WP) {
                // A pawn that can step on, or that the king's neighbour shields, is no target.
                if (sf == wkf && sr < 7 && p.m_board[s + 8] == EMPTY)
                    continue;
                if (wkf > 0 && df == -1 && dr == 1
                    && (wkf == 1 || (IsOnBoard(sf - 1, sr + 1) && (p.m_board[Square(sf - 1, sr + 1)] & BLACK))))
                    continue;
                if (wkf < 7 && df == 1 && dr == 1
                    && (wkf == 6 || (IsOnBoard(sf + 1, sr + 1) && (p.m_board[Square(sf + 1, sr + 1)] & BLACK))))
                    continue;
            }
            const uint8_t value = static_cast<uint8_t>(MaterialValue(code));
            if (value > best && IsWinnablePieceNextToKing<OnLine>(p, s))
                best = value;
        }
    return best;
}

// The checks of White to move that Black cannot answer by taking the checking piece, kept in place in the list.
// counting: a listed move after which Black is not in check is judged as a direct check (the generated list may
// hold such moves); otherwise it is dropped.
uint8_t KeepUncapturableChecks(TChessboard& p, TMove* checks, int count, bool counting)
{
    TTrialSlot slot(p);
    uint8_t kept = 0;
    for (int i = 0; i < count; ++i) {
        const TMove m = checks[i];
        const bool kingStep = p.m_board[m.from] == WK && std::abs(FileOf(m.from) - FileOf(m.to)) <= 1;
        if ((kingStep && !DoesKingStepUncoverCheck(p, m)) || slot.MakeWhite(m) == 0)
            continue;
        const TChessboard& c = slot.Child();
        if (c.m_chBlackKingChecker < 0 && !counting)
            continue;
        if (IsWhiteCheckUncapturable(c, m, c.m_chBlackKingChecker < 0 || c.m_chBlackKingChecker == static_cast<int8_t>(m.to)))
            checks[kept++] = m;
    }
    return kept;
}

} // namespace

bool HasFewWhiteOfficers(const TChessboard& p)
{
    const int officers = WhiteOfficers(p);
    if (officers == 1)
        return true;
    if (officers == 2 && p.m_byPieceCount[PC_WHITE_QUEENS] == 0 && p.m_byPieceCount[PC_WHITE_ROOKS] == 0)
        return true;
    return (p.m_dwSpecialHeuristics & SH_KEEPKINGONTHEEDGE) != 0 && BlackOfficers(p) != 0
           && CountBlackPawnsNearPromotion(p, true) >= 3;
}

uint8_t IsBlackPawnSafe(TChessboard& p, int f, int r, uint8_t)
{
    uint8_t result = 1;
    if (p.IsWhiteToMove()) {
        if (IsWhiteKingNextTo(p, f, r) && !p.IsSquareAttackedByBlackWithout(f, r, p.WhiteKingSquare()))
            return 0;
        if (p.CanWhitePawnCaptureOn(f, r))
            return 0;
        uint8_t attacker;
        if (p.FindWhiteAttackerPinMarked(f, r, &attacker) && (attacker & 0x40) == 0) {
            if (p.m_board[Square(f, r)] != BP || WhiteOfficers(p) != 1)
                return 0;
            bool open = false;
            if (r <= 5 && p.m_byPieceCount[PC_BLACK_PAWNS] != 0)
                for (int cf = f - 1; cf <= f + 1 && !open; cf += 2)
                    open = IsOnBoard(cf, r + 1) && p.m_board[Square(cf, r + 1)] == BP
                           && p.PassesBlackPinRule(cf, r + 1, f, r);
            if (!open && !IsBlackKingNextTo(p, f, r)
                && DoesWhiteMoveKeepPromotionGuard(p, EntrySquare(attacker), Square(f, r)))
                return 0;
            result = 255;
        }
        return WalkBlackPawnPath(p, f, r, result);
    }
    for (int cf = f - 1; cf <= f + 1; cf += 2) {
        if (!IsOnBoard(cf, r - 1) || (p.m_board[Square(cf, r - 1)] & WHITE) == 0)
            continue;
        if (r != 1 && IsBlackPawnSafe(p, cf, r - 1, 0) == 0)
            continue;
        bool attacked;
        {
            TemporaryPieceRemoval pawn(p, Square(f, r));
            attacked = p.IsSquareAttackedByWhiteScan(cf, r - 1);
        }
        if (!attacked)
            return 1;
    }
    return WalkBlackPawnPath(p, f, r, result);
}

bool HasSafeWhiteQueenMove(TChessboard& p, uint8_t queen)
{
    const int qf = FileOf(queen), qr = RankOf(queen);
    const int bkf = p.m_byBlackKingFile, bkr = p.m_byBlackKingRank;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if ((df == 0 && dr == 0) || !IsOnBoard(qf + df, qr + dr) || !p.PassesWhitePinRule(qf, qr, qf + df, qr + dr))
                continue;
            for (int tf = qf + df, tr = qr + dr; IsOnBoard(tf, tr); tf += df, tr += dr) {
                const uint8_t code = p.m_board[Square(tf, tr)];
                if (code == BQ)
                    return true;
                if (code & WHITE)
                    break;
                uint8_t entries[40];
                if (!p.FindLegalBlackAttackerWithSquareEmptied(tf, tr, entries, queen)
                    && (KingDistance(bkf, bkr, tf, tr) > 1 || p.CollectWhiteAttackersWithKingPinMarkedXRay(tf, tr, entries) > 1))
                    return true;
                if (code & BLACK)
                    break;
            }
        }
    return false;
}

bool HasPawnOrWhiteKingAhead(const TChessboard& p, int file, int rank)
{
    for (int f = std::max(file - 1, 0); f <= std::min(file + 1, 7); ++f)
        for (int r = rank + 1; r <= 6; ++r) {
            const uint8_t code = p.m_board[Square(f, r)];
            if (code == WK || code == WP || code == BP)
                return true;
        }
    return false;
}

uint16_t CountUndefendedWhiteOfficersNextToBlackKing(const TChessboard& p)
{
    static constexpr int8_t steps[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}};
    uint8_t squares[8], defenders[8], firstDefender[8];
    int j = 0;
    for (const auto& step : steps) {
        const int f = p.m_byBlackKingFile + step[0], r = p.m_byBlackKingRank + step[1];
        if (!IsOnBoard(f, r))
            continue;
        const uint8_t code = p.m_board[Square(f, r)];
        if ((code & WHITE) && code != WP && code != WK)
            squares[j++] = Square(f, r);
    }
    if (j < 2)
        return static_cast<uint16_t>(j);
    bool won[8] = {};
    int wonCount = 0;
    for (int i = 0; i < j; ++i) {
        uint8_t entries[40];
        defenders[i] = p.CollectWhiteAttackersWithKingPinMarked(FileOf(squares[i]), RankOf(squares[i]), entries);
        firstDefender[i] = defenders[i] != 0 ? entries[0] : 255;
        if (defenders[i] == 0) {
            won[i] = true;
            ++wonCount;
        }
    }
    for (bool changed = wonCount != 0 && wonCount != j; changed;) {
        changed = false;
        for (int i = 0; i < j; ++i) {
            if (won[i] || defenders[i] != 1)
                continue;
            for (int k = 0; k < j; ++k)
                if (won[k] && firstDefender[i] == squares[k]) {
                    won[i] = true;
                    defenders[i] = 0;
                    ++wonCount;
                    changed = true;
                    break;
                }
        }
    }
    return static_cast<uint16_t>(wonCount * 256 + j);
}

bool AreCommonNeighboursAttackedByWhite(const TChessboard& p, int file1, int rank1, int file2, int rank2)
{
    TSquareList common;
    common.Clear();
    ListCommonNeighbourSquares(Square(file1, rank1), Square(file2, rank2), common);
    for (int i = 0; i < common.m_byCount; ++i) {
        uint8_t entry;
        if (!p.FindWhiteAttackerKingFirstPinMarked(FileOf(common.m_bySquares[i]), RankOf(common.m_bySquares[i]), &entry))
            return false;
    }
    return true;
}

bool CanWhiteQueenCaptureWithCheck(TChessboard& p, int file, int rank)
{
    if (p.m_byPieceCount[PC_WHITE_QUEENS] != 1)
        return false;
    if (!p.m_bPieceSquaresValid)
        for (uint8_t s = 0; s < 64; ++s)
            if (p.m_board[s] == WQ) {
                p.m_byWhiteQueenSquare = s;
                break;
            }
    const uint8_t queen = p.m_byWhiteQueenSquare;
    const uint8_t target = Square(file, rank);
    const int bkf = p.m_byBlackKingFile, bkr = p.m_byBlackKingRank;
    TMove moves[MOVE_BUFFER];
    uint8_t n = p.GenerateWhiteCheckingMoves(moves);
    n = FilterLegalWhiteMoves(p, moves, n);
    TTrialSlot slot(p);
    uint8_t entry;
    for (int i = 0; i < n; ++i) {
        const TMove m = moves[i];
        if (m.from != queen)
            continue;
        if (m.to == target) {
            if (slot.MakeWhite(m) == 0)
                return false;
            TChessboard& c = slot.Child();
            if (c.FindLegalBlackAttacker(file, rank, &entry))
                return false;
            return KingDistance(bkf, bkr, file, rank) > 1 || c.FindWhiteAttackerKingFirstPinMarked(file, rank, &entry);
        }
        const int mf = FileOf(m.to), mr = RankOf(m.to);
        if (!AreAligned(mf, mr, bkf, bkr) || !AreAligned(file, rank, mf, mr)
            || !IsPathEmpty(p.m_board, mf, mr, file, rank, queen) || !IsPathEmpty(p.m_board, bkf, bkr, mf, mr, queen)
            || !p.PassesWhitePinRule(FileOf(queen), RankOf(queen), mf, mr) || slot.MakeWhite(m) == 0)
            continue;
        TChessboard& c = slot.Child();
        if (c.FindLegalBlackAttacker(mf, mr, &entry))
            continue;
        if (KingDistance(bkf, bkr, mf, mr) <= 1 && !c.FindWhiteAttackerKingFirstPinMarked(mf, mr, &entry))
            continue;
        const int d = KingDistance(bkf, bkr, file, rank);
        if (d > 2 || (d == 2 && AreCommonNeighboursAttackedByWhite(c, file, rank, bkf, bkr)))
            return true;
    }
    return false;
}

bool FindBlackAttackerKingFirstWithSquareEmptied(TChessboard& p, int file, int rank, uint8_t* out, uint8_t square)
{
    const uint8_t saved = p.m_board[square];
    p.m_board[square] = EMPTY;
    const bool found = p.FindBlackAttackerKingFirstPinMarked(file, rank, out);
    p.m_board[square] = saved;
    return found;
}

bool HasWhiteMateInTwoOrMateThreat(TChessboard& p)
{
    if (p.m_wPliesLeft == 1)
        return false;
    TMove moves[MOVE_BUFFER];
    const int count = GenerateWhiteTrialMoves(p, moves);
    TTrialSlot slot(p);
    for (int i = 0; i < count; ++i) {
        if (slot.MakeWhite(moves[i]) == 0)
            continue;
        TChessboard& child = slot.Child();
        TTrialSlot reply(child);
        if (child.m_chBlackKingChecker < 0) {
            TChessboard& pass = reply.Copy();
            if (pass.MakeNullMoveAtBlackKing() && MatesInOne(pass))
                return true;
            continue;
        }
        TMove evasions[MOVE_BUFFER];
        const int n = child.GenerateBlackEvasions(evasions);
        bool mates = true;
        for (int e = 0; e < n && mates; ++e) {
            const uint8_t made = reply.MakeBlack(evasions[e]);
            if (made == 0)
                continue;
            mates = (made & 0x80) == 0 && MatesInOne(reply.Child());
        }
        if (mates)
            return true;
    }
    return false;
}

uint8_t GetWinnableWhitePieceNextToKing(TChessboard& p) { return FindWinnablePieceNextToKing<false>(p); }

uint8_t GetWinnableWhitePieceNextToKingOnLine(TChessboard& p) { return FindWinnablePieceNextToKing<true>(p); }

uint8_t FilterUncapturableWhiteChecks(TChessboard& p, TMove* checks, uint8_t count)
{
    return KeepUncapturableChecks(p, checks, count, false);
}

uint8_t CountUncapturableWhiteChecks(TChessboard& p)
{
    if (!p.IsWhiteToMove()) {
        if (p.m_chBlackKingChecker >= 0)
            return 0;
        TTrialSlot slot(p);
        TChessboard& pass = slot.Copy();
        return pass.MakeNullMoveAtBlackKing() ? CountUncapturableWhiteChecks(pass) : 0;
    }
    TMove moves[MOVE_BUFFER];
    const int n = p.GenerateWhiteCheckingMoves(moves);
    return n == 0 ? 0 : KeepUncapturableChecks(p, moves, n, true);
}

uint8_t BestCaptureByWhiteCheck(const TChessboard& p, const TMove* checks, int count, bool promotingPawn)
{
    const uint8_t* c = p.m_byPieceCount;
    const bool raised = !promotingPawn && c[PC_WHITE_QUEENS] + c[PC_WHITE_ROOKS] + c[PC_BLACK_QUEENS] + c[PC_BLACK_ROOKS] == 0;
    int best = 0;
    for (int i = 0; i < count; ++i) {
        const TMove& m = checks[i];
        const uint8_t taken = p.m_board[m.to];
        if ((taken & BLACK) == 0)
            continue;
        const int tf = FileOf(m.to), tr = RankOf(m.to);
        const bool allowed = p.m_board[m.from] == WK ? !p.IsSquareAttackedByBlackWithout(tf, tr, m.from)
                                                     : p.PassesWhitePinRule(FileOf(m.from), RankOf(m.from), tf, tr);
        if (!allowed)
            continue;
        static constexpr int captureValue[32] = {0, 5, 1, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 2};
        int value = captureValue[taken & KIND_MASK];
        if (value == 2 && raised)
            value = 3;
        best = std::max(best, value);
    }
    return static_cast<uint8_t>(best);
}

bool IsWhiteCheckUncapturable(const TChessboard& after, const TMove& move, bool direct)
{
    const int tf = FileOf(move.to), tr = RankOf(move.to);
    if (!direct)
        return !IsBlackKingNextTo(after, tf, tr)
               || IsSquareAttackedByWhiteWithBlackPieceLifted(after, tf, tr, after.BlackKingSquare());
    uint8_t entry;
    if ((IsBlackKingNextTo(after, tf, tr) && !after.IsSquareAttackedByWhite(tf, tr)) || after.FindLegalBlackAttacker(tf, tr, &entry))
        return false;
    if (after.m_board[move.to] == WP && tr == 3 && move.from + 16 == move.to)
        for (const int bf : {tf - 1, tf + 1})
            if (IsOnBoard(bf, tr) && after.m_board[Square(bf, tr)] == BP
                && !after.DoesBlackMoveExposeKing(MakeMove(Square(bf, tr), static_cast<uint8_t>(move.to - 8))))
                return false;
    return true;
}

bool DoesKingStepUncoverCheck(const TChessboard& p, const TMove& move)
{
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    const int ff = FileOf(move.from), fr = RankOf(move.from);
    if (!AreAligned(kf, kr, ff, fr) || !IsPathEmpty(p.m_board, kf, kr, ff, fr))
        return false;
    const int df = Sign(ff - kf), dr = Sign(fr - kr);
    if (TChessboard::IsMoveAlongDirection(move, df, dr))
        return false;
    return df != 0 && dr != 0 ? p.IsWhiteBishopOrQueenOnRay(ff, fr, df, dr) : p.IsWhiteRookOrQueenOnRay(ff, fr, df, dr);
}
