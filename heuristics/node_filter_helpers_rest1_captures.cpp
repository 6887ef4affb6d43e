// White's captures that win material, and checking captures Black cannot answer by retaking.
#include "heuristics/node_filter_helpers.h"

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/board_lines.h"
#include "core/rules/special_heuristics.h"
#include "search/search_support.h"

namespace {

bool IsWhiteOfficer(uint8_t code)
{
    const uint8_t kind = code & KIND_MASK;
    return (code & WHITE) != 0 && (kind == KIND_BISHOP || kind == KIND_ROOK || kind == KIND_QUEEN || kind == KIND_KNIGHT);
}

// Plays the capture from -> to on a copy (a pawn reaching the last rank becomes a queen) and tells whether a White
// officer then stands en prise: next to the Black king and unprotected, or open to a Black piece other than the king.
bool DoesCaptureLeaveWhiteOfficerHanging(const TChessboard& p, uint8_t from, uint8_t to)
{
    TChessboard q = p;
    q.m_bPieceSquaresValid = 0; // the lists are not kept for the copy; the attack tests scan the board
    const int taken = PieceCountIndex(q.m_board[to]);
    if (taken >= 0 && q.m_byPieceCount[taken] > 0)
        --q.m_byPieceCount[taken];
    uint8_t code = q.m_board[from];
    if (code == WP && RankOf(to) == 7) {
        code = WQ;
        --q.m_byPieceCount[PC_WHITE_PAWNS];
        ++q.m_byPieceCount[PC_WHITE_QUEENS];
    }
    q.m_board[to] = code;
    q.m_board[from] = EMPTY;
    if (code == WK) {
        q.m_byWhiteKingFile = static_cast<int8_t>(FileOf(to));
        q.m_byWhiteKingRank = static_cast<int8_t>(RankOf(to));
    }
    for (uint8_t s = 0; s < 64; ++s)
        if (IsWhiteOfficer(q.m_board[s]) && predicates::DoesBlackDefendSquare(q, FileOf(s), RankOf(s)))
            return true;
    return false;
}

// The cheapest White attacker of the square without a pin or x-ray mark (the first on equal values), under
// SH_SWEEPINGWHITEROOK only a rook; *count receives the number of attacker entries kept. False when none.
bool ChooseWhiteAttacker(const TChessboard& p, uint8_t square, uint8_t* chosen, int* count)
{
    uint8_t entries[40];
    const int n = p.CollectWhiteAttackersWithKingPinMarkedXRay(FileOf(square), RankOf(square), entries);
    const bool rooksOnly = (p.m_dwSpecialHeuristics & SH_SWEEPINGWHITEROOK) != 0;
    int kept = 0, best = 100;
    for (int i = 0; i < n; ++i) {
        const uint8_t from = entries[i] & 0x3F;
        if (rooksOnly && p.m_board[from] != WR)
            continue;
        ++kept;
        const int value = MaterialValue(p.m_board[from]);
        if ((entries[i] & 0xC0) == 0 && value < best) {
            best = value;
            *chosen = from;
        }
    }
    *count = kept;
    return best < 100;
}

bool IsDefendedByBlackPiece(const TChessboard& p, uint8_t square)
{
    uint8_t entry;
    return p.FindLegalBlackAttacker(FileOf(square), RankOf(square), &entry);
}

bool IsBlackOfficerCode(uint8_t code) { return code >= (BLACK | KIND_BISHOP) && code != EMPTY; }

// The piece on `from` may capture on `to` as far as a pin to the White king goes: it stands on no line with its
// king, the capture runs along that line, or it is not pinned. A piece on the board's edge counts as pinnable only
// along that edge, when its king stands on the same edge line.
bool IsCaptureAllowedByPin(const TChessboard& p, uint8_t from, uint8_t to)
{
    const int f = FileOf(from), r = RankOf(from), kf = p.m_byWhiteKingFile, kr = p.m_byWhiteKingRank;
    if (!board_lines::AreAligned(f, r, kf, kr) || (f == kf && r == kr))
        return true;
    if ((FileOf(to) - kf) * (r - kr) == (RankOf(to) - kr) * (f - kf))
        return true;
    const bool fileEdge = f == 0 || f == 7, rankEdge = r == 0 || r == 7;
    if ((fileEdge || rankEdge) && !((fileEdge && kf == f) || (rankEdge && kr == r)))
        return true;
    return !p.IsPinnedToWhiteKing(f, r);
}

// After the checking capture onto t, White attacks the target and Black cannot take the capturing piece; after
// every Black evasion both still hold. An evasion after which White can no longer mate answers false.
bool ReachesSquareWithCheck(TChessboard& p, uint8_t target, const TMove& capture)
{
    TChessboard& after = CopyToChildSlot(p);
    TMove made = capture;
    if (after.MakeWhiteMove(&made) == 0)
        return false;
    const int qf = FileOf(target), qr = RankOf(target), tf = FileOf(capture.to), tr = RankOf(capture.to);
    if (!after.IsSquareAttackedByWhite(qf, qr) || predicates::CanBlackTakeOnSquare(after, tf, tr))
        return false;
    TMove evasions[predicates::MOVE_BUFFER];
    const int n = after.GenerateBlackEvasions(evasions);
    for (int i = 0; i < n; ++i) {
        TChessboard& answered = CopyToChildSlot(after);
        TMove reply = evasions[i];
        const uint8_t result = answered.MakeBlackMove(&reply, false);
        if (result == 0)
            continue;
        if (result == 255 || (answered.m_board[capture.to] & WHITE) == 0 || !answered.IsSquareAttackedByWhite(qf, qr)
            || predicates::DoesBlackDefendSquare(answered, tf, tr))
            return false;
    }
    return true;
}

} // namespace

bool HasWinningCapture(TChessboard& p)
{
    const auto counts = [&](uint8_t from, uint8_t to) { return !DoesCaptureLeaveWhiteOfficerHanging(p, from, to); };
    uint8_t a = 0;
    int attackers = 0;
    if (p.m_chWhiteKingChecker >= 0) {
        const int kf = p.m_byWhiteKingFile, kr = p.m_byWhiteKingRank;
        for (int f = kf - 1; f <= kf + 1; ++f)
            for (int r = kr - 1; r <= kr + 1; ++r) {
                if (!IsOnBoard(f, r) || (f == kf && r == kr) || !IsBlackOfficerCode(p.m_board[Square(f, r)]))
                    continue;
                if (!p.IsSquareAttackedByBlackWithout(f, r, p.WhiteKingSquare()) && counts(p.WhiteKingSquare(), Square(f, r)))
                    return true;
            }
        if (p.m_chWhiteKingChecker >= 64)
            return false;
        const uint8_t c = static_cast<uint8_t>(p.m_chWhiteKingChecker);
        if (ChooseWhiteAttacker(p, c, &a, &attackers)) {
            const bool cheaper = MaterialValue(p.m_board[a]) < MaterialValue(p.m_board[c]);
            const bool loose = !IsDefendedByBlackPiece(p, c)
                               && (attackers > 1 || board_lines::KingDistance(p.m_byBlackKingFile, p.m_byBlackKingRank,
                                                                 FileOf(c), RankOf(c)) > 1);
            if ((cheaper || loose) && counts(a, c))
                return true;
        }
        // The officers below are looked at in check too, as the node filter has always weighed them.
    }
    for (uint8_t s = 0; s < 64; ++s) {
        if (!IsBlackOfficerCode(p.m_board[s]) || !ChooseWhiteAttacker(p, s, &a, &attackers))
            continue;
        if (MaterialValue(p.m_board[a]) >= MaterialValue(p.m_board[s])) {
            if (IsDefendedByBlackPiece(p, s))
                continue;
            if (attackers == 1 && predicates::IsBlackKingNextTo(p, FileOf(s), RankOf(s)))
                continue;
        }
        if (counts(a, s))
            return true;
    }
    return false;
}

bool HasSafeCapturingCheck(TChessboard& p, int target)
{
    TMove moves[predicates::MOVE_BUFFER];
    uint8_t n = p.GenerateWhiteCheckingMoves(moves);
    n = FilterLegalWhiteMoves(p, moves, n);
    const uint8_t king = p.WhiteKingSquare();
    for (int i = 0; i < n; ++i) {
        const uint8_t f = moves[i].from, t = moves[i].to;
        const int tf = FileOf(t), tr = RankOf(t);
        if ((p.m_board[t] & BLACK) == 0)
            continue;
        if (f == king) {
            if (p.IsSquareAttackedByBlackWithout(tf, tr, king))
                continue;
        } else {
            if (!IsCaptureAllowedByPin(p, f, t) || p.IsSquareAttackedByBlackIgnoringKingWithSquareEmptied(tf, tr, f))
                continue;
            if (predicates::IsBlackKingNextTo(p, tf, tr)) {
                uint8_t entries[40];
                if (p.CollectWhiteAttackersWithKingPinMarkedXRay(tf, tr, entries) < 2)
                    continue;
            }
        }
        if (target < 0 || t == target || ReachesSquareWithCheck(p, static_cast<uint8_t>(target), moves[i]))
            return true;
    }
    return false;
}
