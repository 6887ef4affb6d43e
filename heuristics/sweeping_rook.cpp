// The sweeping White rook and the Black pawns.
#include "heuristics/sweeping_rook.h"

#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "search/mate_in_two.h"
#include "search/search_support.h"

namespace {

using board_lines::AreAligned;
using board_lines::IsPathEmpty;
using board_lines::KingDistance;
using board_lines::Sign;

// The alternative of the target test: the pawn is won with tempo. The rook is put on the pawn for the test.
bool IsPawnWonWithTempo(const TChessboard& p, uint8_t pawn, uint8_t rook)
{
    if (p.m_chWhiteKingChecker >= 0)
        return false;
    if (!p.IsWhiteToMove() && p.m_chBlackKingChecker >= 0)
        return true;
    TChessboard q = p;
    if (rook < 64 && q.m_board[rook] == WR)
        q.m_board[rook] = EMPTY;
    q.m_board[pawn] = WR;
    --q.m_byPieceCount[PC_BLACK_PAWNS];
    if (q.m_bPieceSquaresValid == 1)
        q.m_byWhiteRookSquares[0] = pawn;
    const int kf = q.m_byBlackKingFile, kr = q.m_byBlackKingRank;
    if ((FileOf(pawn) == kf || RankOf(pawn) == kr)
        && IsPathEmpty(q.m_board, FileOf(pawn), RankOf(pawn), kf, kr)) {
        TChessboard* checked = &q;
        if (q.IsWhiteToMove()) {
            checked = &CopyToChildSlot(q);
            if (!checked->MakeNullMoveAtWhiteKing())
                return false;
        }
        checked->m_chBlackKingChecker = static_cast<int8_t>(pawn);
        return !checked->HasBlackLegalEvasion();
    }
    // Not yet complete: the threat moves that would win the pawn with tempo. White's threat list
    // (CountWhiteThreatMoves) and CanBlackOccupySquareSafely exist; the threat check waits for
    // HasBlackMoveOntoSquareAvoidingMateInOne and CanBlackRefuteThreat, which are not built yet. No such threat is
    // found.
    return false;
}

// The rook-pawn target test for the Black pawn on the square, the rook standing on `rook`.
bool PassesRookPawnTargetTest(TChessboard& p, uint8_t pawn, uint8_t rook)
{
    const int pf = FileOf(pawn), pr = RankOf(pawn);
    if (p.IsSquareAttackedByBlack(pf, pr))
        return false;
    int q = -1;
    for (int s = 8; s < 56 && q < 0; ++s)
        if (p.m_board[s] == BP && s != pawn)
            q = s;
    if (q >= 0 && RankOf(static_cast<uint8_t>(q)) <= 1)
        return IsPawnWonWithTempo(p, pawn, rook);
    for (int g = pf - 1; g <= pf + 1; g += 2) {
        if (g < 0 || g > 7 || p.m_board[Square(g, 2)] != BP || (p.m_board[Square(g, 1)] & WHITE) != 0)
            continue;
        bool lowAfterQ = false;
        for (int s = q + 1; q >= 0 && s < 24 && !lowAfterQ; ++s)
            lowAfterQ = p.m_board[s] == BP;
        if (p.IsSquareAttackedByBlack(g, 2) || lowAfterQ)
            return IsPawnWonWithTempo(p, pawn, rook);
    }
    const int kf = p.m_byBlackKingFile;
    if (pf == kf)
        return true;
    int occupied = 0;
    bool undefendedBlack = false;
    for (int f = std::min(pf, kf) + 1; f < std::max(pf, kf); ++f) {
        const uint8_t code = p.m_board[Square(f, pr)];
        if (code == EMPTY)
            continue;
        ++occupied;
        undefendedBlack = (code & BLACK) != 0 && !p.IsSquareAttackedByBlack(f, pr);
    }
    if (occupied == 0 || (occupied == 1 && undefendedBlack))
        return true;
    return CanBlackCaptureOnFirstRank(p, pf) ? IsPawnWonWithTempo(p, pawn, rook) : true;
}

uint8_t FirstWhiteRook(TChessboard& p)
{
    if (p.m_bPieceSquaresValid == 1)
        return p.m_byWhiteRookSquares[0];
    uint8_t rook = 255;
    for (int s = 0; s < 64 && rook == 255; ++s)
        if (p.m_board[s] == WR)
            rook = static_cast<uint8_t>(s);
    p.m_byWhiteRookSquares[0] = rook;
    return rook;
}

// A move of the Black piece from `from` to `to` would guard the square a (directly or by a discovered line).
bool WouldGuard(const TChessboard& p, uint8_t code, uint8_t from, uint8_t to, uint8_t a)
{
    const int af = FileOf(a), ar = RankOf(a), tf = FileOf(to), tr = RankOf(to);
    const int kind = code & KIND_MASK;
    const bool straight = (tf == af) != (tr == ar), diagonal = board_lines::AreDiagonal(tf, tr, af, ar);
    switch (kind) {
    case KIND_PAWN:
        if (tr == ar + 1 && std::abs(tf - af) == 1)
            return true;
        break;
    case KIND_KING:
        return KingDistance(tf, tr, af, ar) == 1;
    case KIND_KNIGHT:
        if (std::abs(tf - af) * std::abs(tr - ar) == 2)
            return true;
        break;
    default:
        if (((kind == KIND_BISHOP || kind == KIND_QUEEN) && diagonal) || ((kind == KIND_ROOK || kind == KIND_QUEEN) && straight))
            if (IsPathEmpty(p.m_board, tf, tr, af, ar, from))
                return true;
        break;
    }
    if (kind == KIND_QUEEN)
        return false;
    // A discovered guard: the piece leaves a line through a, behind it a Black line piece of that line's kind.
    const int ff = FileOf(from), fr = RankOf(from);
    if (!AreAligned(ff, fr, af, ar) || !IsPathEmpty(p.m_board, ff, fr, af, ar))
        return false;
    const int df = Sign(ff - af), dr = Sign(fr - ar);
    if (Sign(tf - af) == df && Sign(tr - ar) == dr && (tf - af) * dr == (tr - ar) * df)
        return false; // stays on the line
    const int behind = board_lines::FirstPieceOnRay(p.m_board, ff, fr, df, dr);
    if (behind < 0)
        return false;
    const uint8_t piece = p.m_board[behind];
    return df != 0 && dr != 0 ? (piece == BB || piece == BQ) : (piece == BR || piece == BQ);
}

} // namespace

bool CanBlackCaptureOnFirstRank(const TChessboard& position, int file)
{
    const TChessboard& p = position;
    int q = -1;
    bool skipped = false;
    for (int s = 8; s < 56 && q < 0; ++s)
        if (p.m_board[s] == BP) {
            if (!skipped && FileOf(static_cast<uint8_t>(s)) == file) {
                skipped = true;
                continue;
            }
            q = s;
        }
    if (q < 0 || RankOf(static_cast<uint8_t>(q)) > 2)
        return false;
    for (int i = 0; i < 8; ++i) {
        const bool pawnBeside = (i > 0 && p.m_board[Square(i - 1, 2)] == BP) || (i < 7 && p.m_board[Square(i + 1, 2)] == BP);
        uint8_t entry;
        if (pawnBeside && p.FindLegalBlackAttacker(i, 0, &entry))
            return true;
    }
    return false;
}

uint8_t TestBlackPawnAheadOnFile(TChessboard& position, uint8_t square)
{
    if (square > 63)
        return 0;
    const int f = FileOf(square);
    for (int r = RankOf(square) + 1; r < 8; ++r) {
        const uint8_t s = Square(f, r);
        if (position.m_board[s] == EMPTY)
            continue;
        if (position.m_board[s] != BP)
            return 0;
        const uint8_t rook = position.m_board[square] == WR ? square : FirstWhiteRook(position);
        return PassesRookPawnTargetTest(position, s, rook) ? s : 0;
    }
    return 0;
}

int8_t FindSweepingRookMove(TChessboard& position)
{
    TChessboard& p = position;
    if (p.m_byPieceCount[PC_WHITE_ROOKS] == 0)
        return 0;
    const uint8_t rook = FirstWhiteRook(p);
    if (rook > 63)
        return 0;
    uint8_t pawns[8];
    int n = 0;
    for (int f = 0; f < 8; ++f)
        for (int r = 1; r < 7; ++r)
            if (p.m_board[Square(f, r)] == BP) {
                pawns[n++] = Square(f, r);
                break;
            }
    for (int i = 1; i < n; ++i) // square order
        for (int j = i; j > 0 && pawns[j - 1] > pawns[j]; --j)
            std::swap(pawns[j - 1], pawns[j]);
    if (n == 0 || (n >= 2 && RankOf(pawns[1]) == 1))
        return 0;
    const bool firstAbove = RankOf(pawns[0]) > 1;
    // Capture phase: the pawn on the rook's file, in the rook's reach.
    for (int i = 0; i < n; ++i) {
        const uint8_t target = pawns[i];
        if (FileOf(target) != FileOf(rook))
            continue;
        if (i != 0 && firstAbove && IsPathEmpty(p.m_board, FileOf(rook), RankOf(rook), FileOf(target), RankOf(target))
            && PassesRookPawnTargetTest(p, target, rook)) {
            if ((p.m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) == 0)
                return static_cast<int8_t>(-target);
            TChessboard& child = CopyToChildSlot(p);
            TMove capture = MakeMove(rook, target, 0);
            if (child.MakeWhiteMove(&capture) != 0) {
                TMove replies[TChessboard::MAX_GENERATED_MOVES + 1];
                const uint8_t count = GenerateBlackReplyList(child, replies);
                if (OrderBlackReplies(child, count, replies) >= 0)
                    return static_cast<int8_t>(-target);
            }
        }
        break;
    }
    // Approach phase.
    for (int i = 0; i < n && (i == 0 || firstAbove); ++i) {
        const uint8_t a = pawns[i];
        if (!PassesRookPawnTargetTest(p, a, rook))
            continue;
        const int af = FileOf(a), ar = RankOf(a), rf = FileOf(rook), rr = RankOf(rook);
        if (rf != af && rr != ar) {
            const uint8_t corner = Square(af, rr);
            if (!IsPathEmpty(p.m_board, af, rr, af, ar) || !IsPathEmpty(p.m_board, rf, rr, af, rr)
                || p.IsSquareAttackedByBlack(af, rr) || (p.m_board[corner] & WHITE) != 0)
                continue;
            const uint8_t t = TestBlackPawnAheadOnFile(p, corner);
            if (t == 0)
                continue;
            TChessboard& child = CopyToChildSlot(p);
            TMove move = MakeMove(rook, corner, 0);
            if (child.MakeWhiteMove(&move) != 0 && !CanBlackAttackSquareSafely(child, a))
                return static_cast<int8_t>(t);
        } else {
            const uint8_t t = TestBlackPawnAheadOnFile(p, rook);
            if (t != 0)
                return static_cast<int8_t>(-t);
        }
    }
    return 0;
}

bool CanBlackAttackSquareSafely(TChessboard& position, uint8_t square)
{
    TChessboard& p = position;
    TMove moves[32];
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = p.m_board[s];
        if ((code & BLACK) == 0 || s == square)
            continue;
        const uint8_t n = p.GenerateBlackPieceMoves(static_cast<uint8_t>(s), moves);
        for (int i = 0; i < n; ++i) {
            if (!WouldGuard(p, code, static_cast<uint8_t>(s), moves[i].to, square))
                continue;
            TChessboard& child = CopyToChildSlot(p);
            TMove move = moves[i];
            const uint8_t made = child.MakeBlackMove(&move, false);
            if (made == 0)
                continue;
            if (made == 255)
                return true;
            if (child.IsSquareAttackedByBlack(FileOf(square), RankOf(square)) && !CanLastMovedPieceBeCaptured(child)
                && !HasWhiteCheckingMateInTwo(child))
                return true;
        }
    }
    return false;
}

bool DoesWhiteMoveCoverBlackPromotions(TChessboard& position, uint8_t from, uint8_t to)
{
    const TChessboard& p = position;
    if (p.m_byPieceCount[PC_BLACK_PAWNS] == 0)
        return true;
    for (int s = 8; s < 64; ++s) {
        if (p.m_board[s] != BP)
            continue;
        if (RankOf(static_cast<uint8_t>(s)) > 1)
            return true;
        if (s == to)
            continue;
        const int f = FileOf(static_cast<uint8_t>(s));
        for (int df = -1; df <= 1; ++df) {
            if (f + df < 0 || f + df > 7)
                continue;
            const uint8_t step = Square(f + df, 0);
            const bool chosen = df == 0 ? p.m_board[step] == EMPTY : (p.m_board[step] & WHITE) != 0;
            if (!chosen)
                continue;
            TChessboard q = p;
            const uint8_t mover = q.m_board[from];
            q.m_board[from] = EMPTY;
            q.m_board[to] = EMPTY;
            q.PutPiece(to, mover);
            q.m_board[s] = EMPTY;
            const bool promotionCovered = q.IsSquareAttackedByWhiteScan(FileOf(step), 0);
            q.m_board[s] = BP;
            const bool kingAttacked = q.IsSquareAttackedByWhiteScan(q.m_byBlackKingFile, q.m_byBlackKingRank);
            if (!promotionCovered && !kingAttacked)
                return false;
        }
    }
    return true;
}

int AnalyseBlackPawns(TChessboard& position, TBlackPawnCounters& c, const TSquareList* list)
{
    TChessboard& p = position;
    c = TBlackPawnCounters{};
    uint8_t pawns[64];
    int n = 0;
    if (list != nullptr) {
        for (int i = 0; i < list->m_byCount; ++i)
            if (list->m_bySquares[i] < 64 && p.m_board[list->m_bySquares[i]] == BP)
                pawns[n++] = list->m_bySquares[i];
    } else {
        for (int s = 0; s < 64; ++s)
            if (p.m_board[s] == BP)
                pawns[n++] = static_cast<uint8_t>(s);
    }
    int total = 0;
    const int bkf = p.m_byBlackKingFile, bkr = p.m_byBlackKingRank;
    for (int i = 0; i < n; ++i) {
        const uint8_t pawn = pawns[i];
        const int f = FileOf(pawn), r = RankOf(pawn);
        uint8_t attackers[40];
        int count = p.CollectLegalWhiteAttackers(f, r, attackers);
        if (KingDistance(p.m_byWhiteKingFile, p.m_byWhiteKingRank, f, r) == 1)
            attackers[count++] = p.WhiteKingSquare();
        total += count;
        bool defended = false;
        for (int df = -1; df <= 1 && !defended; df += 2)
            if (IsOnBoard(f + df, r + 1) && p.m_board[Square(f + df, r + 1)] == BP)
                defended = IsBlackMovePinFree(p, Square(f + df, r + 1), pawn);
        const bool low = r == 1 || r == 2;
        const bool nextToKing = KingDistance(bkf, bkr, f, r) == 1;
        if (count > 0) {
            ++c.m_byAttacked;
            c.m_byAttackedLow = static_cast<uint8_t>(c.m_byAttackedLow + (low ? 1 : 0));
            bool winnable = false;
            for (int df = -1; df <= 1 && r > 1; df += 2)
                winnable = winnable || (IsOnBoard(f + df, r - 1) && p.m_board[Square(f + df, r - 1)] == WP);
            if (!winnable && !defended)
                winnable = count >= 2
                           || (!nextToKing && DoesWhiteMoveCoverBlackPromotions(p, attackers[0] & 0x3F, pawn));
            if (winnable) {
                ++c.m_byWinnable;
                if (low) {
                    ++c.m_byWinnableLow;
                    bool escapes = false;
                    for (int df = -1; df <= 1 && !escapes; df += 2)
                        escapes = IsOnBoard(f + df, r - 1) && (p.m_board[Square(f + df, r - 1)] & WHITE) != 0
                                  && (p.m_board[Square(f + df, r - 1)] & KIND_MASK) != KIND_KING
                                  && IsBlackMovePinFree(p, pawn, Square(f + df, r - 1));
                    const uint8_t below = Square(f, r - 1);
                    bool pushBlocked = p.m_board[below] != EMPTY || !IsBlackMovePinFree(p, pawn, below);
                    if (!pushBlocked) {
                        TChessboard lifted = p;
                        lifted.m_board[pawn] = EMPTY;
                        pushBlocked = lifted.IsSquareAttackedByWhiteScan(f, r - 1)
                                      && !lifted.IsSquareAttackedByBlack(f, r - 1);
                    }
                    escapes = escapes || !pushBlocked || CanOtherBlackPieceReachSquare(p, f, r);
                    c.m_byStranded = static_cast<uint8_t>(c.m_byStranded + (escapes ? 0 : 1));
                }
            }
        }
        const uint8_t d = static_cast<uint8_t>(KingDistance(p.m_byWhiteKingFile, p.m_byWhiteKingRank, f, r));
        if (!defended) {
            c.m_byKingDistanceB = std::min(c.m_byKingDistanceB, d);
            if (!nextToKing)
                c.m_byKingDistanceA = std::min(c.m_byKingDistanceA, d);
        }
    }
    return total;
}

uint8_t SumBlackPawnMobility(const TChessboard& position)
{
    return position.m_chBlackKingChecker < 0 ? CountBlackPawnMoves(position) : 0;
}

bool CanRookCutKingFromBelow(const TChessboard& position, uint8_t square)
{
    const int file = FileOf(square), kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    if (std::abs(file - kf) > 1)
        return false;
    for (int rank = kr - 1; rank <= kr + 1; ++rank) {
        if (!IsOnBoard(file, rank) || (file == kf && rank == kr))
            continue;
        const uint8_t code = position.m_board[Square(file, rank)];
        if ((code & WHITE) != 0 || position.IsSquareAttackedByBlackIgnoringKing(file, rank))
            continue;
        if (code == EMPTY && !position.IsSquareAttackedByWhite(file, rank))
            continue;
        if (IsBlackOfficerAdjacent(position.m_board, file, rank) == 1)
            return true;
    }
    return false;
}
