// The hold test of a Black pawn and the boxed-in tests of White officers.
#include "heuristics/black_pawn_hold.h"

#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "search/fixed_depth.h"
#include "search/leaf_mate_tests.h"
#include "search/mate_in_two.h"
#include "search/reply_tests.h"
#include "search/search_support.h"

namespace {

using board_lines::IsPathEmpty;
using board_lines::KingDistance;
using board_lines::Sign;

constexpr int KNIGHT_STEPS[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};

template <bool WithKing>
bool IsBlocking(uint8_t code)
{
    return (code & WHITE) != 0 && (WithKing || code != WK);
}

template <bool WithKing>
bool IsBoxedIn(const TChessboard& p, uint8_t square)
{
    const uint8_t code = p.m_board[square];
    const int f = FileOf(square), r = RankOf(square);
    if (code == WN) {
        for (const auto& s : KNIGHT_STEPS)
            if (IsOnBoard(f + s[0], r + s[1]) && !IsBlocking<WithKing>(p.m_board[Square(f + s[0], r + s[1])]))
                return false;
        return true;
    }
    if (code != WR && code != WB && code != WQ)
        return false;
    if (code != WB) {
        constexpr int STRAIGHT[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (const auto& s : STRAIGHT)
            if (IsOnBoard(f + s[0], r + s[1]) && !IsBlocking<WithKing>(p.m_board[Square(f + s[0], r + s[1])]))
                return false;
        if (code == WR)
            return true;
    }
    // Lower-left, upper-left, lower-right, upper-right; an edge square next to the Black king passes when White
    // still covers it without the piece.
    constexpr int DIAGONAL[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto& d : DIAGONAL) {
        const int nf = f + d[0], nr = r + d[1];
        if (!IsOnBoard(nf, nr) || IsBlocking<WithKing>(p.m_board[Square(nf, nr)]))
            continue;
        const bool edge = nf == (d[0] < 0 ? 0 : 7) || nr == (d[1] < 0 ? 0 : 7);
        if (!edge || KingDistance(nf, nr, p.m_byBlackKingFile, p.m_byBlackKingRank) > 1
            || !p.IsAttackedByWhiteWithSquareEmptied(nf, nr, square))
            return false;
    }
    return true;
}

// A defender of the square is a White officer, not pinned and not behind another attacker, that is boxed in.
bool IsSquareDefendedByBoxedInOfficer(const TChessboard& p, int file, int rank)
{
    uint8_t entries[40];
    const uint8_t count = p.CollectWhiteAttackersWithKingPinMarkedXRay(file, rank, entries);
    for (int i = 0; i < count; ++i) {
        if ((entries[i] & 0xC0) != 0)
            continue;
        const uint8_t square = entries[i] & 0x3F;
        const uint8_t code = p.m_board[square];
        if (code != WK && code != WP && IsBoxedIn<false>(p, square))
            return true;
    }
    return false;
}

// The piece on `from` may take in the direction (df, dr): not pinned to its king, or pinned along that very line.
bool MayTakeAlong(const TChessboard& p, int file, int rank, int df, int dr, bool white)
{
    const int kf = white ? p.m_byWhiteKingFile : p.m_byBlackKingFile;
    const int kr = white ? p.m_byWhiteKingRank : p.m_byBlackKingRank;
    if (!board_lines::AreAligned(kf, kr, file, rank))
        return true;
    if (!(white ? p.IsPinnedToWhiteKing(file, rank) : p.IsPinnedToBlackKing(file, rank)))
        return true;
    const int pf = Sign(file - kf), pr = Sign(rank - kr);
    return (pf == df && pr == dr) || (pf == -df && pr == -dr);
}

// A White pawn protecting (file, rank) that the guard list does not hold yet: the lower-left first.
int FindUnlistedWhitePawnProtector(const TChessboard& p, int file, int rank, const TSquareList& guards)
{
    if (rank == 0)
        return -1;
    for (int df : {-1, 1}) {
        const int pf = file + df;
        if (!IsOnBoard(pf, rank - 1))
            continue;
        const uint8_t square = Square(pf, rank - 1);
        if (p.m_board[square] == WP && !guards.Contains(square))
            return square;
    }
    return -1;
}

// Holds: the pawn is held; Lost: it is not (the pawn takes an officer); Fails: this side fails; Next: go on.
enum class TSide { Holds, Lost, Fails, Next };

// One diagonal side of the pawn thought to stand on (a, f + 1): D the diagonal square on file a + side.
TSide ExamineSide(TChessboard& p, int a, int b, int f, int side, const TSquareList& tied, TSquareList& guards,
                  uint8_t& rookOut, int8_t excluded, bool firstStep)
{
    const int df = a + side;
    const uint8_t d = Square(df, f);
    const uint8_t code = p.m_board[d];
    const bool first = f == b - 1;
    if (code == WB || code == WR || code == WQ || code == WN) {
        const bool pinnedOwnSquare = board_lines::AreAligned(p.m_byBlackKingFile, p.m_byBlackKingRank, a, b)
                                     && p.IsPinnedToBlackKing(a, b);
        bool mayCapture = !pinnedOwnSquare;
        if (pinnedOwnSquare && first)
            mayCapture = MayTakeAlong(p, a, b, side, -1, false);
        return mayCapture ? TSide::Lost : TSide::Next;
    }
    if (code != WP || (firstStep && first))
        return TSide::Next;
    const int protector = FindUnlistedWhitePawnProtector(p, df, f, guards);
    if (protector >= 0) {
        guards.AddUnique(static_cast<uint8_t>(protector));
        return TSide::Next;
    }
    bool blackPawnBehind = false;
    for (int r = f + 1; r <= 6 && !blackPawnBehind; ++r)
        blackPawnBehind = p.m_board[Square(df, r)] == BP;
    if (!blackPawnBehind && !tied.Contains(d) && !p.IsSquareAttackedByBlack(a, f + 1)) {
        guards.AddUnique(d);
        return TSide::Holds;
    }
    if (IsSquareDefendedByBoxedInOfficer(p, df, f))
        return TSide::Next;
    TSquareList local{};
    if (CanBlackPawnBeHeld(p, df, f, tied, local, rookOut, excluded, firstStep))
        return TSide::Next;
    if (!MayTakeAlong(p, df, f, -side, 1, true) || tied.Contains(d))
        return TSide::Fails;
    for (int r = 0; r < 8; ++r) {
        if (r == f)
            continue;
        const uint8_t there = p.m_board[Square(df, r)];
        if (there == EMPTY || there == WK || (there == BP && r < f))
            continue;
        if (there == BP)
            return TSide::Fails;
        break;
    }
    guards.AddUnique(d);
    return TSide::Holds;
}

// Step 6: a White rook on the promotion square's file or the 1st rank takes post there.
bool TryRookPost(TChessboard& p, int a, uint8_t& rookOut, int8_t excluded)
{
    const uint8_t s = Square(a, 0);
    if (excluded < 0 || p.m_board[s] != EMPTY || p.IsSquareAttackedByBlack(a, 0))
        return false;
    uint8_t rooks[10];
    int count = 0;
    const int counter = p.m_byPieceCount[PC_WHITE_ROOKS];
    if (p.m_bPieceSquaresValid == 1) {
        for (int i = 0; i < counter && i < 2; ++i)
            rooks[count++] = p.m_byWhiteRookSquares[i];
    } else {
        for (uint8_t sq = 0; sq < 64 && count < counter && count < 10; ++sq)
            if (p.m_board[sq] == WR)
                rooks[count++] = sq;
    }
    for (int i = 0; i < count; ++i) {
        const uint8_t rook = rooks[i];
        if (rook >= 64 || p.m_board[rook] != WR)
            continue;
        const int rf = FileOf(rook), rr = RankOf(rook);
        if ((rf != a && rr != 0) || !IsPathEmpty(p.m_board, rf, rr, a, 0))
            continue;
        if (DoesWhiteMoveLeaveOnlyLosingReplies(p, rook, s, excluded)) {
            rookOut = rook;
            return true;
        }
    }
    return false;
}

// White to move: mate in one with one ply left, else mate in two (on a 3-ply copy when more are left), failing
// that mate within 7 plies.
bool AllowsMate(TChessboard& p)
{
    if (p.m_wPliesLeft <= 1)
        return HasWhiteMateInOne(p);
    bool mate;
    if (p.m_wPliesLeft <= 3) {
        mate = HasWhiteMateInTwo(p);
    } else {
        TChessboard& three = CopyToChildSlot(p);
        three.m_pParent = p.m_pParent;
        three.m_wPliesLeft = 3;
        mate = HasWhiteMateInTwo(three);
    }
    return mate || HasWhiteMateInFour(p);
}

} // namespace

bool IsWhitePieceBoxedIn(const TChessboard& position, uint8_t square)
{
    return square < 64 && IsBoxedIn<false>(position, square);
}

bool IsWhitePieceBoxedInWithKing(const TChessboard& position, uint8_t square)
{
    return square < 64 && IsBoxedIn<true>(position, square);
}

bool CanBlackPawnBeHeld(TChessboard& position, int file, int rank, const TSquareList& tied, TSquareList& guards,
                        uint8_t& rookOut, int8_t excluded, bool firstStep)
{
    TChessboard& p = position;
    const int a = file, b = rank;
    rookOut = 255;
    if (b == 0)
        return false;
    for (int f = b - 1; f >= 0; --f) {
        const bool leftPawn = a > 0 && p.m_board[Square(a - 1, f)] == WP;
        const bool rightPawn = a < 7 && p.m_board[Square(a + 1, f)] == WP;
        if (a > 0) {
            const TSide left = ExamineSide(p, a, b, f, -1, tied, guards, rookOut, excluded, firstStep);
            if (left == TSide::Holds)
                return true;
            if (left == TSide::Lost)
                return false;
            if (left == TSide::Fails && !rightPawn)
                return false;
        }
        if (a < 7) {
            const TSide right = ExamineSide(p, a, b, f, 1, tied, guards, rookOut, excluded, firstStep);
            if (right == TSide::Holds)
                return true;
            if (right == TSide::Lost)
                return false;
            if (right == TSide::Fails && !leftPawn)
                return false;
        }
        const uint8_t s = Square(a, f);
        if (p.m_board[s] == WP) {
            guards.AddUnique(s);
            return true;
        }
        if (p.m_board[s] != EMPTY && p.m_board[s] != WK)
            return true;
        if (p.CanWhitePawnCaptureOn(a, f) && f >= 1) {
            auto candidate = [&](int h) {
                if (h < 0 || h > 7 || p.m_board[Square(h, f - 1)] != WP)
                    return false;
                return p.m_board[Square(h, f)] != BP || (f >= 2 && p.m_board[Square(h, f - 2)] == WP);
            };
            const bool leftCandidate = candidate(a - 1), rightCandidate = candidate(a + 1);
            if (leftCandidate && rightCandidate) {
                guards.AddUnique(Square(a - 1, f - 1));
                return true;
            }
            const int h = leftCandidate ? a - 1 : rightCandidate ? a + 1 : -1;
            if (h >= 0 && MayTakeAlong(p, h, f - 1, a - h, 1, true)) {
                int blackPawn = -1;
                for (int r = f; r <= 6 && blackPawn < 0; ++r)
                    if (p.m_board[Square(h, r)] == BP)
                        blackPawn = r;
                if (blackPawn >= 0) {
                    const uint8_t white = Square(h, f - 1);
                    const TChessboard saved = p;
                    p.m_board[white] = EMPTY;
                    --p.m_byPieceCount[PC_WHITE_PAWNS];
                    const bool held = CanBlackPawnBeHeld(p, h, blackPawn, tied, guards, rookOut, excluded, firstStep);
                    const TSquareList kept = guards;
                    p = saved;
                    guards = kept;
                    if (held) {
                        guards.AddUnique(white);
                        return true;
                    }
                }
            }
        }
        if (f == 0 && TryRookPost(p, a, rookOut, excluded))
            return true;
    }
    return false;
}

bool DoesWhiteMoveLeaveOnlyLosingReplies(TChessboard& position, uint8_t from, uint8_t to, int8_t excluded)
{
    if (position.m_pSearchContext == nullptr)
        return false;
    TChessboard& after = CopyToChildSlot(position);
    TMove move = MakeMove(from, to, 0);
    if (after.MakeWhiteMove(&move) == 0)
        return false;
    TMove replies[MOVE_BUFFER_SIZE];
    const int count = GenerateBlackReplyList(after, replies);
    for (int i = 0; i < count; ++i) {
        const TMove reply = replies[i];
        if (after.m_board[reply.from] == BP || static_cast<int>(reply.from) == excluded)
            continue;
        TChessboard& child = CopyToChildSlot(after);
        TMove made = reply;
        const uint8_t verdict = child.MakeBlackMove(&made, false);
        if (verdict == 255)
            return false;
        if (verdict == 0)
            continue;
        if (reply.from != reply.to && after.m_board[reply.to] != EMPTY)
            return false;
        TMove forcing[1];
        if (FindWhiteMoveForcingQuickMate(child, forcing) == 0)
            return false;
    }
    return true;
}

int FindWhiteMoveForcingQuickMate(TChessboard& position, TMove* out)
{
    TChessboard& p = position;
    if (p.m_pSearchContext == nullptr)
        return 0;
    TMove moves[MOVE_BUFFER_SIZE];
    const int count = p.m_chWhiteKingChecker >= 0 ? p.GenerateWhiteEvasions(moves) : p.GenerateAllMovesOf(true, moves);
    const uint8_t lastFrom = p.m_lastMove.from, lastTo = p.m_lastMove.to;
    for (int i = 0; i < count; ++i) {
        TChessboard& after = CopyToChildSlot(p);
        TMove move = moves[i];
        if (after.MakeWhiteMove(&move) == 0)
            continue;
        TMove answers[MOVE_BUFFER_SIZE];
        const int n = GenerateBlackReplyList(after, answers);
        bool holds = true;
        for (int j = 0; j < n && holds; ++j) {
            TChessboard& child = CopyToChildSlot(after);
            TMove answer = answers[j];
            const uint8_t verdict = child.MakeBlackMove(&answer, false);
            if (verdict == 0)
                continue;
            if (verdict == 255) {
                holds = false;
                continue;
            }
            if (answers[j].from == lastTo && answers[j].to == lastFrom)
                continue;
            if (answers[j].to == lastFrom && child.m_wPliesLeft > 1) {
                const bool saving = (p.m_dwSpecialHeuristics & SH_SEASNAKE) != 0
                                        ? HasBlackOfficerMoveAvoidingShortMate(child)
                                        : HasBlackOfficerMoveAvoidingMateInOne(child);
                if (!saving)
                    continue;
            }
            holds = AllowsMate(child);
        }
        if (holds) {
            out[0] = moves[i];
            return 1;
        }
    }
    return 0;
}
