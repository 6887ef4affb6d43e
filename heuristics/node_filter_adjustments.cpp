// The score adjustments of the node filter's trial pass: the trial's verdict v becomes the adjusted score a by rules
// on the reply counts, the captured and moving pieces, checks, promotions and the special heuristics.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/node_filter.h"
#include "heuristics/sweeping_rook.h"
#include "search/fixed_depth.h"
#include "search/leaf_mate_tests.h"
#include "search/mate_in_two.h"
#include "search/safe_moves.h"

namespace {

using board_lines::KingDistance;

constexpr uint16_t FLAG_NO_EXTRA_OFFICER_RULE = 0x20;
constexpr uint16_t FLAG_BIT_14 = 0x4000;

int Count(const TChessboard& p, int index) { return p.m_byPieceCount[index]; }
int Material(const TChessboard& p, int side)
{
    return 9 * Count(p, PC_WHITE_QUEENS + side) + 5 * Count(p, PC_WHITE_ROOKS + side)
           + 3 * (Count(p, PC_WHITE_BISHOPS + side) + Count(p, PC_WHITE_KNIGHTS + side)) + Count(p, PC_WHITE_PAWNS + side);
}
int WhiteOfficerCount(const TChessboard& p)
{
    return Count(p, PC_WHITE_QUEENS) + Count(p, PC_WHITE_ROOKS) + Count(p, PC_WHITE_BISHOPS) + Count(p, PC_WHITE_KNIGHTS);
}
int BlackOfficerCount(const TChessboard& p)
{
    return Count(p, PC_BLACK_QUEENS) + Count(p, PC_BLACK_ROOKS) + Count(p, PC_BLACK_BISHOPS) + Count(p, PC_BLACK_KNIGHTS);
}
bool IsBlackKingOnEdge(const TChessboard& p) { return (p.m_wStateFlags & SF_BLACK_KING_EDGE) == 0; }

// Can Black take on the square (in the position the rule names)?
bool CanBlackTakeOn(const TChessboard& p, uint8_t square)
{
    const int f = FileOf(square), r = RankOf(square);
    const bool kingNext = KingDistance(p.m_byBlackKingFile, p.m_byBlackKingRank, f, r) == 1;
    if (p.m_chBlackKingChecker >= 0 && p.m_chBlackKingChecker != square)
        return kingNext && !p.IsAttackedByWhiteWithSquareEmptied(f, r, p.BlackKingSquare());
    if (kingNext && !p.IsSquareAttackedByWhite(f, r))
        return true;
    uint8_t entry;
    return p.FindLegalBlackAttacker(f, r, &entry);
}

// The material rank of a captured piece: pawn 1, bishop and knight 2 (3 when neither side has a rook or queen),
// rook 3, queen 4, king 5.
int CapturedRank(const TChessboard& p, uint8_t code)
{
    switch (code & KIND_MASK) {
    case KIND_PAWN: return 1;
    case KIND_BISHOP:
    case KIND_KNIGHT: {
        const bool heavy = Count(p, PC_WHITE_ROOKS) + Count(p, PC_WHITE_QUEENS) + Count(p, PC_BLACK_ROOKS)
                           + Count(p, PC_BLACK_QUEENS) != 0;
        return heavy ? 2 : 3;
    }
    case KIND_ROOK: return 3;
    case KIND_QUEEN: return 4;
    case KIND_KING: return 5;
    default: return 0;
    }
}

int Sign(int x) { return (x > 0) - (x < 0); }

// The square is next to the Black king on its file or rank.
bool IsNextToBlackKingInLine(const TChessboard& p, uint8_t square)
{
    const int f = FileOf(square), r = RankOf(square);
    return KingDistance(f, r, p.m_byBlackKingFile, p.m_byBlackKingRank) == 1
           && (f == p.m_byBlackKingFile || r == p.m_byBlackKingRank);
}

// From a square on the file next to the Black king's (alongFile) or on the rank next to its rank, a walk toward the
// king's rank (file) that stops after the first occupied square: true when it visits a square next to the king.
bool WalkReachesBlackKing(const TChessboard& p, uint8_t square, bool alongFile)
{
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    int f = FileOf(square), r = RankOf(square);
    if (std::abs(alongFile ? f - kf : r - kr) != 1)
        return false;
    const int df = alongFile ? 0 : Sign(kf - f), dr = alongFile ? Sign(kr - r) : 0;
    if (df == 0 && dr == 0)
        return false;
    for (f += df, r += dr; IsOnBoard(f, r); f += df, r += dr) {
        if (KingDistance(f, r, kf, kr) == 1)
            return true;
        if (p.m_board[Square(f, r)] != EMPTY)
            return false;
    }
    return false;
}
bool WalksReachBlackKing(const TChessboard& p, uint8_t square)
{
    return WalkReachesBlackKing(p, square, true) || WalkReachesBlackKing(p, square, false);
}

// The square is not the move's destination, shares a line with it across empty squares, and the first piece
// beyond it on that line is a Black line piece moving along such lines.
bool IsClearLineFromMoveDestination(const uint8_t* board, const TMove& move, uint8_t square)
{
    if (square == move.to)
        return false;
    const int df = FileOf(square) - FileOf(move.to), dr = RankOf(square) - RankOf(move.to);
    if (df != 0 && dr != 0 && std::abs(df) != std::abs(dr))
        return false;
    const int sf = Sign(df), sr = Sign(dr);
    int f = FileOf(move.to) + sf, r = RankOf(move.to) + sr;
    for (; f != FileOf(square) || r != RankOf(square); f += sf, r += sr)
        if (board[Square(f, r)] != EMPTY)
            return false;
    const bool diagonal = sf != 0 && sr != 0;
    for (f += sf, r += sr; IsOnBoard(f, r); f += sf, r += sr) {
        const uint8_t code = board[Square(f, r)];
        if (code == EMPTY)
            continue;
        return code == BQ || code == (diagonal ? BB : BR);
    }
    return false;
}

// A White pawn right below the square with no White piece beside it and no Black piece diagonally in front of it.
bool IsLoneWhitePawnBelow(const uint8_t* board, int file, int rank)
{
    if (rank < 1 || board[Square(file, rank - 1)] != WP)
        return false;
    for (int df = -1; df <= 1; df += 2) {
        if (file + df < 0 || file + df > 7)
            continue;
        if ((board[Square(file + df, rank - 1)] & WHITE) != 0 || (board[Square(file + df, rank)] & BLACK) != 0)
            return false;
    }
    return true;
}

// How far the square stands from the Black king's edge line (its file on the a- or h-file, else its rank on the 1st
// or 8th): 1 when more than `beyond` files (ranks) away, 0 when not, -1 when the king stands on no edge line.
// Not yet complete: the node-filter helpers' own form of this test; this one reads the line from the king alone.
int IsAwayFromBlackKingEdgeLine(const TChessboard& p, uint8_t square, int beyond)
{
    if (p.m_byBlackKingFile % 7 == 0)
        return std::abs(FileOf(square) - p.m_byBlackKingFile) > beyond ? 1 : 0;
    if (p.m_byBlackKingRank % 7 == 0)
        return std::abs(RankOf(square) - p.m_byBlackKingRank) > beyond ? 1 : 0;
    return -1;
}

// The two White rooks share a file or a rank.
bool AreWhiteRooksInLine(const TChessboard& p)
{
    int first = -1;
    for (int s = 0; s < 64; ++s) {
        if (p.m_board[s] != WR)
            continue;
        if (first < 0)
            first = s;
        else
            return FileOf(static_cast<uint8_t>(s)) == FileOf(static_cast<uint8_t>(first))
                   || RankOf(static_cast<uint8_t>(s)) == RankOf(static_cast<uint8_t>(first));
    }
    return false;
}

int FirstSquareOf(const TChessboard& p, uint8_t code)
{
    for (int s = 0; s < 64; ++s)
        if (p.m_board[s] == code)
            return s;
    return -1;
}

// The square is one of the position's moved-Black-piece squares.
bool IsMovedBlackPieceSquare(const TChessboard& p, uint8_t square)
{
    for (uint8_t s : p.m_byMovedBlackPieces)
        if (s == square)
            return true;
    return false;
}

// The Black knight on the square can jump to a square next to its own king.
bool CanBlackKnightReturnToKing(const TChessboard& p, uint8_t square)
{
    if (square > 63 || p.m_board[square] != BN)
        return false;
    static constexpr int jumps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    for (const auto& j : jumps) {
        const int f = FileOf(square) + j[0], r = RankOf(square) + j[1];
        if (IsOnBoard(f, r) && (p.m_board[Square(f, r)] & BLACK) == 0
            && KingDistance(f, r, p.m_byBlackKingFile, p.m_byBlackKingRank) == 1)
            return true;
    }
    return false;
}

// Not yet complete: the tests of the node-filter helpers that blocks L and N ask (the rook-square rating against
// Black pawns, the White piece in range of the Black king, the heavy piece beyond on the file, the White king caught
// high, every reply allowing a mate in two). Until they exist each gives the answer that leaves the score as it is.
uint8_t RateRookSquare(const TChessboard&, int, int) { return 0; }
bool IsWhitePieceInRangeOfBlackKing(const TChessboard&, int, int) { return false; }
bool HasWhiteHeavyPieceOnFileBeyond(const TChessboard&, int, int) { return false; }
bool IsWhiteKingCaughtHigh(const TChessboard&) { return false; }
bool DoesEveryReplyAllowMateInTwo(const TChessboard&, uint8_t) { return false; }
// Not yet complete: the tests of the node-filter helpers that the officer-capture rule asks (Black's free officers
// being rooks beside the king, White's safe checking capture). Until they exist each gives the answer that leaves
// the score as it is.
bool AreFreeBlackOfficersKingRooks(const TChessboard&) { return true; }
bool HasSafeCheckingCapture(const TChessboard&, uint8_t) { return true; }

// Not yet complete: the queen's swing back to the first-queen square; until the test exists every swing is taken as
// possible, which leaves the score as it is.
bool CanQueenSwingBack(const TChessboard&, uint8_t, uint8_t) { return true; }

// After a Black pass in the child (made on the next slot) White mates: in one; in two with plies left not 1 (at
// most 3 plies); or by the filter's mates in three and four. False when the pass cannot be made.
bool DoesWhiteMateAfterBlackPass(TChessboard& child)
{
    TChessboard& pass = *ChildSlot(child);
    pass = child;
    pass.m_pParent = &child;
    if (!pass.MakeNullMoveAtBlackKing())
        return false;
    if (HasWhiteMateInOne(pass))
        return true;
    if (pass.m_wPliesLeft != 1) {
        TChessboard shortened = pass;
        if (shortened.m_wPliesLeft >= 4)
            shortened.m_wPliesLeft = 3;
        if (HasWhiteMateInTwo(shortened))
            return true;
    }
    return HasWhiteMateInThreeForFilter(pass) || HasWhiteMateInFourForFilter(pass);
}

// Under SH_DONTLETFIGUREUNBLOCK: the square is within one square of a moved-Black-piece square in use.
bool IsNearMovedBlackPieceSquare(const TChessboard& p, uint8_t square)
{
    if ((p.m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) == 0)
        return false;
    for (uint8_t s : p.m_byMovedBlackPieces)
        if (s < 64 && KingDistance(FileOf(s), RankOf(s), FileOf(square), RankOf(square)) <= 1)
            return true;
    return false;
}

// The problem's root position: the search's root, else the top of the chain.
const TChessboard& RootOf(const TChessboard& p) { return SearchRootOf(p); }
bool DoesRootHaveWhiteRook(const TChessboard& p) { return RootOf(p).m_byPieceCount[PC_WHITE_ROOKS] != 0; }

// A captured piece's or a moving piece's material rank as a value (0, 1, 2-3, 4-7, 8-9 become 0 to 4).
int RankOfValue(int value) { return value <= 1 ? value : value <= 3 ? 2 : value <= 7 ? 3 : 4; }

} // namespace

int AdjustTrialScore(TChessboard& node, const TNodeFilterState& state, const TTrialNodeValues& values,
                     const TCandidateTrial& trial, const TMove& move, int v, bool queenThreat, int& directScore)
{
    TChessboard& p = node;
    directScore = -1;
    const uint8_t from = move.from, to = move.to;
    const uint8_t moving = p.m_board[from], captured = p.m_board[to];
    const int movingKind = moving & KIND_MASK;
    const int r = captured == EMPTY ? 0 : CapturedRank(p, captured);
    const uint8_t promotion = move.kind & KIND_MASK;
    const bool check = trial.m_bCheck != 0;
    const TChessboard* child = trial.m_pPosition;
    const int heavyAndMinors = WhiteOfficerCount(p);
    // ---- Block A: reply counts.
    int a = v + trial.m_cRookSweepMates;
    if (a == 1 && trial.m_cOfficerCaptures != 0 && (p.m_shSetupFlags & FLAG_NO_EXTRA_OFFICER_RULE) == 0
        && Count(p, PC_WHITE_ROOKS) + Count(p, PC_WHITE_QUEENS) <= 1 && state.m_byWhiteOfficers < state.m_byBlackOfficers + 2)
        a = promotion != 0 ? 2 : 3;
    if (values.m_byPromotionPawn < 64) {
        if (trial.m_bWatchedPawnTaken)
            a *= heavyAndMinors <= 1 ? 16 : 4;
        else if (trial.m_bWatchedPawnStopped)
            a *= heavyAndMinors <= 1 ? 6 : 2;
    }
    if (trial.m_cRookSweepReplies != 0)
        a = std::max(a - trial.m_cRookSweepReplies, 0);
    int b = a - trial.m_cPawnReplies;
    int pawns = trial.m_cPawnReplies;
    if (trial.m_cPromotionReplies != 0) {
        b += trial.m_cSafePromotionReplies - trial.m_cPromotionReplies;
        pawns += (trial.m_cPromotionReplies - trial.m_cSafePromotionReplies + 3) / 4;
    }
    if ((p.m_dwSpecialHeuristics & SH_SWEEPINGWHITEROOK) == 0 && b > trial.m_cKingReplies && trial.m_cScore == 0
        && !(Count(p, PC_WHITE_PAWNS) == 0 && Count(p, PC_WHITE_ROOKS) == 1 && heavyAndMinors == 1)) {
        const int d = b - trial.m_cKingReplies;
        b = trial.m_cKingReplies;
        pawns = std::min(pawns + d, 3);
    }
    bool edgeSingle = false;
    if ((p.m_shSetupFlags & FLAG_BIT_14) != 0) {
        a *= 4;
    } else if (pawns == 0 && trial.m_cKingToEdgeReplies == 1 && b == 1 && !IsBlackKingOnEdge(p) && child != nullptr
               && GetMaxBlackKingFlightsAfterReply(*const_cast<TChessboard*>(child)) == 0) {
        edgeSingle = true;
    } else {
        const bool strong = Material(p, 0) + 1 >= 2 * Material(p, 1) && heavyAndMinors >= 5;
        if ((check && captured != EMPTY) || values.m_byKingBox >= 8 || values.m_byBlackKingFlights == 0 || strong) {
            a = 4 * (b + trial.m_cUnblockingPawnReplies) - trial.m_cKingToEdgeReplies + pawns;
        } else {
            const int t = b + trial.m_cUnblockingPawnReplies - trial.m_cKingToEdgeReplies;
            const int m = std::min(t, 4);
            a = 3 * trial.m_cKingToEdgeReplies + 4 * m + (t - m) + pawns;
            // ---- Block B: a quiet queen move that pins a Black piece near the king.
            if (movingKind == KIND_QUEEN && captured == EMPTY && !check && child != nullptr
                && (IsNextToBlackKingInLine(p, from) || (!CanBlackTakeOn(p, from) && WalksReachBlackKing(p, from)))) {
                const uint8_t pinned = FindBlackPiecePinnedBy(*child, to);
                if (pinned != 0
                    && !(!CanBlackTakeOn(*child, to) && (IsNextToBlackKingInLine(*child, to) || WalksReachBlackKing(*child, to)))
                    && !(CanWhiteCaptureOnSquare(*const_cast<TChessboard*>(child), FileOf(pinned), RankOf(pinned))
                         && !CanWhiteCaptureOnSquare(p, FileOf(pinned), RankOf(pinned))))
                    a = a * 4 / 3;
            }
        }
    }
    // ---- Block C: king-march mode. Not yet complete: the White king's march step in the child belongs to the
    // node-filter helpers, so a capture is not halved for it.
    if (state.m_bKingMarchMode) {
        if ((p.m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) != 0 && child != nullptr && RankOf(to) < 6
            && child->DoesPieceAttackSquare(child->BlackKingSquare(), to) && p.m_board[to + 8] == BP
            && !CanBlackTakeOn(*child, to) && IsNearMovedBlackPieceSquare(p, static_cast<uint8_t>(to + 8)))
            a = a * 3 / 4;
        if (state.m_chMarchStep < 0 && from == state.m_byMarchMoveFrom && to == state.m_byMarchMoveTo)
            a /= 2;
    }
    // ---- Block D: the check evasion.
    if (trial.m_bUncapturableCheckReply && p.m_chWhiteKingChecker >= 0)
        a = a + a / 2 + 1;
    // ---- Block E: captures.
    if (r >= 1 && b >= 1) {
        const bool mobile = r >= 2 ? CanBlackPieceMove(p, FileOf(to), RankOf(to)) : true;
        const int entombed = IsBlackPieceEntombed(p, to);
        if (entombed == 0) {
            a = mobile ? a - std::min(r, 3) : (r >= 2 ? a - 1 : a);
            a = std::max(a, 0);
            if (r >= 2) {
                if (KingDistance(FileOf(to), RankOf(to), p.m_byBlackKingFile, p.m_byBlackKingRank) == 1
                    && CanBlackPieceMoveLegally(p, FileOf(to), RankOf(to)) && CountBlackOfficersNearBlackKing(p) < 2) {
                    a /= r;
                    if (movingKind == KIND_PAWN && RankOf(to) >= 5 && child != nullptr
                        && !IsWhitePawnPathAttackedByBlack(*child, FileOf(to), RankOf(to)))
                        a /= 2;
                }
                bool lowBlackPawn = false;
                for (int s = 0; s < 16; ++s)
                    lowBlackPawn = lowBlackPawn || p.m_board[s] == BP;
                if (BlackOfficerCount(p) == 1 && !lowBlackPawn)
                    a /= 4;
            }
        } else if (entombed >= 2) {
            a += 1;
        }
    }
    // Under SH_DONTLETFIGUREUNBLOCK an officer capture that leaves Black no officer reply is made forcing: at once
    // with check, else a score of 2 unless a safe checking capture is there; a queen retaking a piece that has just
    // come back to its root square, when Black's free officers are only rooks beside the king, is left alone.
    if (r >= 2 && trial.m_cOfficerCaptures == 0 && (p.m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) != 0
        && !values.m_bRelaxationCapture && CanBlackPieceMove(p, FileOf(to), RankOf(to)) && IsBlackPieceEntombed(p, to) == 0
        && child != nullptr) {
        const TChessboard& root = RootOf(p);
        bool endedOnTarget = false;
        for (const TChessboard* q = &p; q->m_pParent != nullptr && !endedOnTarget; q = q->m_pParent)
            endedOnTarget = q->m_lastMove.to == to;
        const bool queenRetakes = movingKind == KIND_QUEEN && child->m_chBlackKingChecker < 0
                                  && IsMovedBlackPieceSquare(p, to) && root.m_board[to] == captured && !endedOnTarget
                                  && AreFreeBlackOfficersKingRooks(p);
        if (!queenRetakes) {
            const bool whiteInCheck = p.m_chWhiteKingChecker >= 0;
            if (check)
                a = 1;
            else if (a >= 3 && !(!whiteInCheck && (trial.m_cPromotionReplies != 0 || trial.m_bCheckReply)))
                a = whiteInCheck || !HasSafeCheckingCapture(p, to) ? 2 : a;
        }
    }
    // ---- Block F: piece rules. Not yet complete: the listed pieces wait for their search-state fields and tests.
    TSearchState* context = p.m_pSearchContext != nullptr ? &p.m_pSearchContext->m_state : nullptr;
    if (state.m_bFigureUnblockActivated && movingKind == KIND_KING) {
        a -= 1;
    } else if ((p.m_dwSpecialHeuristics & SH_KEYSQUARE) != 0 && movingKind == KIND_PAWN && context != nullptr
               && p.BlackKingSquare() == context->m_byKeySquare && FileOf(from) != FileOf(to)) {
        a = std::max(a - 6, 0);
    }
    if (trial.m_bMaterialAtRisk && child != nullptr) {
        const int w = GetWinnableLoneHeavyPieceValue(*child);
        const int rm = promotion != 0 ? 4 : CapturedRank(p, moving);
        const bool decisive = trial.m_bKingShuttle || v <= 1;
        if ((a != 1 || (heavyAndMinors < 4 && a >= r))
            && !(r >= std::max(RankOfValue(w), rm) || (decisive && IsEdgeSquareHeldOnlyByBlackKnight(*child, to))))
            a += 4 * std::max(w, promotion != 0 ? 9 : MaterialValue(moving));
        if (captured == EMPTY && trial.m_shMinKingZoneScoreAfterCapture < values.m_shZoneScore - 6)
            a *= 2;
    }
    if (values.m_bRecapture && !IsClearLineFromMoveDestination(p.m_board, move, p.m_lastMove.to))
        a += 16;
    if (promotion != 0 && child != nullptr) {
        const bool queen = promotion == KIND_QUEEN;
        if (CanBlackTakeOn(*child, to)) {
            a += queen ? 0 : 1;
        } else if (check || CanWhitePieceGiveCheck(*const_cast<TChessboard*>(child), to)) {
            a = promotion == KIND_ROOK ? a * 3 / 4 : queen ? a / 3 : a * 7 / 8;
            if (a < 8 && !queen)
                a += 1;
        } else if (!queen) {
            a += 1;
        }
    }
    if (state.m_chKeyFigureSquare >= 0 && from == static_cast<uint8_t>(state.m_chKeyFigureSquare)) {
        if (!state.m_bKeyFigureAttacked)
            a += 4 + (trial.m_cCapturesOfMovedPiece != 0 ? 18 : 0);
        else if (trial.m_cCapturesOfMovedPiece == 0)
            a = std::max(a - 4, 0);
    }
    if (movingKind == KIND_KING) {
        const TChessboard* parent = p.m_pParent;
        if (a >= 2 && parent != nullptr && parent->m_pParent != nullptr && from == parent->m_lastMove.to
            && KingDistance(FileOf(to), RankOf(to), FileOf(parent->m_lastMove.from), RankOf(parent->m_lastMove.from)) == 1)
            a -= 1;
    } else if ((p.m_byRestrictionMode & 3) != 0 && captured == EMPTY) {
        a += 10;
    }
    if ((move.kind & MOVE_MARK_NODE_FILTER) != 0 && trial.m_bDoubleOrDiscoveredCheck) {
        const int distance = KingDistance(FileOf(to), RankOf(to), p.m_byBlackKingFile, p.m_byBlackKingRank);
        if (movingKind == KIND_KNIGHT && distance >= 4) {
            a += (distance - 2) / 2;
        } else if (movingKind == KIND_BISHOP && p.m_pParent != nullptr && p.m_pParent->m_chBlackKingChecker == from
                   && p.m_pParent->m_pParent != nullptr
                   && p.m_pParent->m_pParent->m_board[p.m_pParent->m_lastMove.to] == EMPTY) {
            const TChessboard& parent = *p.m_pParent;
            const bool onDiagonal = std::abs(FileOf(to) - parent.m_byBlackKingFile)
                                    == std::abs(RankOf(to) - parent.m_byBlackKingRank);
            if (onDiagonal || captured != EMPTY) {
                a -= 1;
                if (distance >= 3 || captured != EMPTY)
                    a -= 1;
                a = std::max(a, 0);
            }
        }
    }
    const bool probe = values.m_chFirstQueen >= 0 && Count(p, PC_BLACK_ROOKS) != 0;
    if (probe && movingKind == KIND_QUEEN && child != nullptr) {
        TChessboard& c = *const_cast<TChessboard*>(child);
        const uint8_t q = static_cast<uint8_t>(values.m_chFirstQueen);
        const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
        const int tf = FileOf(to), tr = RankOf(to);
        if (!check) {
            const int kind = c.m_board[to] & KIND_MASK;
            if (to == q && (kind == KIND_BISHOP || kind == KIND_ROOK || kind == KIND_QUEEN)
                && FindBlackPiecePinnedBy(c, to) != 0) {
                a -= 5;
                if (CanBlackGiveDangerousCheck(c))
                    a += std::max(a, 3);
            }
        } else if (IsBlackKingOnEdge(p) && trial.m_cKingReplies != 0
                   && ((tf == kf && kf >= 1 && kf <= 6) || (tr == kr && kr >= 1 && kr <= 6))) {
            a *= 4;
        }
        if (to == q || board_lines::AreAligned(tf, tr, FileOf(q), RankOf(q))) {
            if (!check)
                a -= 1;
            else if (to == q)
                a += 2;
            else
                a -= KingDistance(tf, tr, kf, kr) >= 4 ? 1 : 2;
        }
        if (from == q && (captured == EMPTY || captured == BP)
            && KingDistance(tf, tr, kf, kr) > KingDistance(FileOf(from), RankOf(from), kf, kr)
            && !CanQueenSwingBack(p, to, q))
            a += 1;
        a = std::max(a, 1);
    }
    if (b == 0) {
        // A lone rook whose moves leave Black only pawn replies: while Black keeps free officers the line may
        // repeat, so the repetition test is switched on for the node and, through the problem's setting, for the
        // rest of the solve.
        if (Count(p, PC_WHITE_PAWNS) == 0 && Count(p, PC_WHITE_ROOKS) == 1 && heavyAndMinors == 1 && !check
            && !state.m_bRepetitionTest && pawns != 0 && BlackOfficerCount(p) != 0 && DoesRootHaveWhiteRook(p)) {
            const int n = BlackOfficerCount(p) - CountBlockedTrackedBlackQueens(p) - CountBlockedTrackedBlackRooks(p)
                          - CountBlockedTrackedBlackBishops(p) - CountBlockedTrackedBlackKnights(p);
            const bool officerTaken = (captured & BLACK) != 0 && captured != BP;
            if (n >= 2 || (n == 1 && !officerTaken)) {
                p.m_shSetupFlags = static_cast<int16_t>(p.m_shSetupFlags | 0x200);
                if (p.m_pProblem != nullptr)
                    p.m_pProblem->m_byRepetitionSetting.store(1);
            }
        }
    } else if (!edgeSingle) {
        a += 8;
    }
    if (a >= 2 && movingKind == KIND_KNIGHT && (FileOf(to) % 7 == 0 || RankOf(to) % 7 == 0) && check
        && !trial.m_bDoubleOrDiscoveredCheck)
        a += 1;
    if (probe) {
        const int which = values.m_shProbeDepths[0] != 0 ? 0 : values.m_shProbeDepths[1] != 0 ? 1 : -1;
        if (which >= 0 && IsSameMove(move, values.m_probeMoves[which]))
            a /= 8;
    }
    if (Count(p, PC_WHITE_PAWNS) == 0 && Count(p, PC_BLACK_PAWNS) != 0 && pawns != 0 && Count(p, PC_WHITE_ROOKS) == 1
        && heavyAndMinors == 1) {
        int first = -1;
        for (int s = 0; s < 64 && first < 0; ++s)
            if (p.m_board[s] == BP)
                first = s;
        if (first >= 0 && RankOf(to) >= RankOf(static_cast<uint8_t>(first)) && to != first)
            a += 4;
    }
    if (values.m_bHangingLastPiece)
        a = (p.m_pParent != nullptr && to == p.m_lastMove.to && from == p.m_pParent->m_lastMove.to) ? 1 : a + 1;
    if (values.m_byPinnedOfficers != 0 && trial.m_cPinnedOfficers < values.m_byPinnedOfficers)
        a = std::max(a - (values.m_byPinnedOfficers - trial.m_cPinnedOfficers), 0);
    if (queenThreat && a >= 1)
        a -= 1;
    if (captured != EMPTY && captured != BP && (p.m_shSetupFlags & 0x2) != 0 && !IsBlackKingOnEdge(p)) {
        // A lone White officer takes an undefended Black officer while the Black king roams free and no White pawn
        // is sure to promote: no longer forcing.
        if (heavyAndMinors == 1 && !p.IsSquareAttackedByBlack(FileOf(to), RankOf(to))
            && !(Count(p, PC_WHITE_PAWNS) >= 2 && CountWhitePawnsNearBlackKingWide(p) >= 2)
            && values.m_byBlackKingFlights >= 3
            && (FindLastWhitePawnSquare(p) < 32 || !HasUnstoppableWhitePawn(p, nullptr)))
            a = 0;
    } else if (captured == BP) {
        const bool loneBishop = Count(p, PC_WHITE_BISHOPS) == 1 && Count(p, PC_WHITE_PAWNS) == 0
                                && Count(p, PC_WHITE_KNIGHTS) + Count(p, PC_WHITE_ROOKS) + Count(p, PC_WHITE_QUEENS) == 0;
        if (loneBishop && IsFileBelowEmptyAndUnguarded(p, to))
            a /= 4;
        if (p.m_byBlackKingRank >= 6 && !trial.m_bMaterialAtRisk && std::abs(FileOf(to) - p.m_byBlackKingFile) <= 1
            && RankOf(to) >= 5)
            a -= a / 4;
    }
    if (r >= 2 && (p.m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) != 0 && p.m_pParent != nullptr && child != nullptr
        && to == p.m_lastMove.to && IsMovedBlackPieceSquare(p, to)
        && CanBlackKnightReturnToKing(p, to) && !CanBlackKnightReturnToKing(*p.m_pParent, p.m_lastMove.from)
        && !CanBlackTakeOn(*child, to))
        a /= 2;
    if (trial.m_bSingleReplyFlag)
        a *= 4;
    if (values.m_bSecondAnalysisMap && captured == BP && p.m_pParent != nullptr && to == p.m_pParent->m_lastMove.to
        && (movingKind == KIND_PAWN || !p.IsSquareAttackedByBlackIgnoringKing(FileOf(to), RankOf(to))))
        a /= 4;
    // ---- Block G: rook manoeuvres.
    if ((p.m_dwSpecialHeuristics & SH_KEEPKINGWITHINEXTEDGE) != 0 && movingKind == KIND_ROOK && child != nullptr
        && Count(p, PC_WHITE_ROOKS) == 2 && Count(p, PC_WHITE_QUEENS) == 0
        && Count(p, PC_WHITE_BISHOPS) + Count(p, PC_WHITE_KNIGHTS) < 2) {
        const int g1 = IsAwayFromBlackKingEdgeLine(p, from, 1), g2 = IsAwayFromBlackKingEdgeLine(*child, to, 2);
        if (g1 >= 0 && g2 >= 0) {
            const int childSide = (AreWhiteRooksInLine(*child) ? 1 : 0) + (g1 == 0 ? 1 : 0);
            const int nodeSide = (AreWhiteRooksInLine(p) ? 1 : 0) + (g2 == 0 ? 1 : 0);
            if (childSide < nodeSide)
                a *= 2;
            else if (childSide > nodeSide)
                a /= 2;
        }
    }
    if ((p.m_dwSpecialHeuristics & SH_SWEEPINGWHITEROOK) != 0 && movingKind == KIND_ROOK && child != nullptr) {
        TChessboard& c = *const_cast<TChessboard*>(child);
        const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
        const int tf = FileOf(to), tr = RankOf(to), ff = FileOf(from), fr = RankOf(from);
        const int sweep = values.m_chSweepingRook;
        if (check && captured == EMPTY) {
            if (trial.m_cKingReplies != 0)
                a *= 2;
            else
                a = sweep >= 1 ? a / 6 : a * 4;
        } else if (captured == EMPTY || captured == BP) {
            if (captured == BP) {
                if (IsLoneWhitePawnBelow(p.m_board, tf, tr) && Count(p, PC_BLACK_PAWNS) >= 2) {
                    a *= 2;
                } else {
                    const int low = FirstSquareOf(c, BP);
                    const bool lowPawnHolds = low >= 0 && low < 16 && c.m_chBlackKingChecker < 0
                                              && !HasWhiteMateInOneAfterPass(c);
                    if (!lowPawnHolds && !IsLastMovedWhitePieceEnPrise(c))
                        a = tr >= 4 && HasBlackPawnAboveOnFile(c.m_board, tf, tr) ? a / 6 : a / 10;
                }
            }
            if (tf == kf && !check && sweep >= 1) {
                int between = 0, piece = -1;
                for (int r = std::min(tr, kr) + 1; r < std::max(tr, kr); ++r)
                    if (c.m_board[Square(tf, r)] != EMPTY)
                        ++between, piece = Square(tf, r);
                if (between == 1 && (c.m_board[piece] & BLACK) != 0 && c.m_board[piece] != BP
                    && c.IsSquareAttackedByBlack(tf, RankOf(static_cast<uint8_t>(piece))))
                    a *= 4;
            }
            const uint8_t last = FindLastMovedBlackOfficer(p);
            if (last < 64 && last != to && c.DoesPieceAttackSquare(last, to)
                && !IsPinnedImmobileToBlackKing(c, FileOf(last), RankOf(last)))
                a += SumBlackPawnMobility(c) - pawns + 1;
            if (kr > 0) {
                const bool onKingLines = tf == kf || tr == kr;
                if (!trial.m_bMaterialAtRisk && tr == 0 && CanRookCutKingFromBelow(c, to))
                    a /= 2;
                if (!onKingLines && tf != ff && sweep >= 0 && TestBlackPawnAheadOnFile(c, to) != 0)
                    a /= 3;
                if ((ff == kf || fr == kr) && !onKingLines && KingDistance(ff, fr, tf, tr) == 2)
                    a += 1 + (b < 2 ? 4 : 0);
            }
            if (!values.m_bOfficerWin && kr > 0 && kr - fr > 1) {
                bool blocked = false;
                if (ff != kf)
                    for (int f = std::min(ff, kf) + 1; f < std::max(ff, kf); ++f)
                        blocked = blocked || p.m_board[Square(f, fr)] != EMPTY;
                if (!blocked) {
                    if (a >= 1 && TestBlackPawnAheadOnFile(c, to) != 0)
                        a -= 1;
                    if (tr < fr)
                        a += 1;
                }
            }
        } else if (tr == 0 && trial.m_cCapturesOfMovedPiece == 0) {
            a /= 12;
        } else if ((captured == BB || captured == BN) && CanBlackTakeOn(c, to)) {
            a *= 12;
        }
    }
    // ---- Block H: flag bit 0x4000.
    if ((p.m_shSetupFlags & FLAG_BIT_14) != 0) {
        if (promotion != 0 && promotion != KIND_QUEEN)
            a /= 2;
        if (movingKind == KIND_ROOK) {
            if ((FileOf(to) > 0 && IsBlackPawnBlockedOnFile(p.m_board, FileOf(to) - 1))
                || (FileOf(to) < 7 && IsBlackPawnBlockedOnFile(p.m_board, FileOf(to) + 1)))
                a /= 2;
            bool passed = false;
            const int k = FindPawnBelowOnFile(p.m_board, FileOf(to), RankOf(to), passed);
            if (k != 0) {
                a = a / 2 + (passed ? 1 : 0);
                if (k < 3)
                    a /= 2;
                if (k == 1)
                    a /= 2;
            }
            if (RankOf(to) < 6 && Count(p, PC_BLACK_PAWNS) != 0) {
                for (int df = -1; df <= 1; df += 2) {
                    const int f = FileOf(to) + df, rank = RankOf(to) + 1;
                    if (!IsOnBoard(f, rank) || p.m_board[Square(f, rank)] != BP)
                        continue;
                    const bool inLine = board_lines::AreAligned(f, rank, p.m_byBlackKingFile, p.m_byBlackKingRank);
                    if (inLine && p.IsPinnedToBlackKing(f, rank)) {
                        if (df == 1)
                            break;
                        continue;
                    }
                    a += 1;
                    if (IsOnBoard(FileOf(to) - df, RankOf(to) - 1)
                        && (p.m_board[Square(FileOf(to) - df, RankOf(to) - 1)] & WHITE) != 0)
                        a += 1;
                    break;
                }
            }
        }
    }
    // ---- Block I: the tracked piece of SH_DONTLEAVEMAINDIAGONAL.
    if (values.m_chTrackedSquare >= 0 && child != nullptr) {
        const uint8_t tracked = static_cast<uint8_t>(values.m_chTrackedSquare);
        if (to == tracked) {
            a /= 2;
        } else {
            const int e = CountEmptySquaresTowardBlackKing(*child, tracked);
            const int d = e - values.m_byTrackedLineRoom;
            if (d >= 1) {
                a = d + 244;
            } else if (d < 0) {
                a = e;
            } else if (movingKind == KIND_ROOK && std::abs(FileOf(to) - FileOf(tracked)) == 1) {
                if (FileOf(to) == FileOf(tracked) + Sign(p.m_byBlackKingFile - FileOf(tracked)))
                    a = 8;
            } else {
                a = a >= 236 ? 244 : a + 9;
            }
        }
    }
    // ---- Block J: queen endings.
    if (state.m_chQueenEndingClass != 0 && captured != EMPTY && (p.m_dwSpecialHeuristics & SH_SAVEQUEENROOK) != 0) {
        directScore = std::clamp(std::min(a, captured == BP ? 2 : 1), 0, 255);
        return a;
    }
    // The late adjustments (blocks K to Z) follow in AdjustLateTrialScore.
    return a;
}

int CountWhiteAttacksAroundBlackKing(const TChessboard& position)
{
    int count = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = position.m_byBlackKingFile + df, r = position.m_byBlackKingRank + dr;
            uint8_t attackers[40];
            if ((df != 0 || dr != 0) && IsOnBoard(f, r))
                count += position.CollectLegalWhiteAttackersWithKingXRay(f, r, attackers);
        }
    return count;
}

void SetRookCornerPattern(TChessboard& position, TTrialNodeValues& values)
{
    TChessboard& p = position;
    values.m_bRookCorner = 0;
    if (TestTwoRooksAgainstMinorInCorner(p)) {
        uint8_t excluded = 255;
        values.m_byBackRank = FindRookBackRankCheck(p, excluded);
        values.m_byEdgeFile = FindRookEdgeFileCheck(p, excluded);
        const auto isEdge = [](uint8_t x) { return x == 0 || x == 7; };
        if (isEdge(values.m_byBackRank) && isEdge(values.m_byEdgeFile)) {
            values.m_bRookCorner = 1;
            values.m_byReach = RateWhiteMinorPieceReach(p, values.m_byEdgeFile, values.m_byBackRank);
        }
    }
    if (values.m_bRookCorner)
        p.m_wStateFlags = static_cast<uint16_t>(p.m_wStateFlags | SF_NODE_FILTER);
    else
        p.m_wStateFlags = static_cast<uint16_t>(p.m_wStateFlags & ~SF_NODE_FILTER);
}

int AdjustLateTrialScore(TChessboard& node, const TNodeFilterState& state, TTrialNodeValues& values,
                         const TCandidateTrial& trial, const TMove& move, int a, const TTrialNotes& notes,
                         bool startLate, bool& restart)
{
    TChessboard& p = node;
    restart = false;
    const uint8_t from = move.from, to = move.to;
    const uint8_t moving = p.m_board[from], captured = p.m_board[to];
    const int movingKind = moving & KIND_MASK;
    const bool check = trial.m_bCheck != 0;
    TChessboard* child = trial.m_pPosition;
    // ---- Block K: two rooks against a minor piece in the corner.
    if (!(startLate && values.m_bRookCorner)) {
        if (values.m_bRookCorner && child != nullptr) {
            const int e = RateWhiteMinorPieceReach(*child, values.m_byEdgeFile, values.m_byBackRank);
            const int d = e - values.m_byReach;
            const auto onLines = [&](uint8_t s) {
                return FileOf(s) == values.m_byEdgeFile || RankOf(s) == values.m_byBackRank;
            };
            if (d == -2)
                a *= 3;
            else if (d == -1)
                a = a * 3 / 2;
            else if (d == 1 || (d == 0 && e == 2 && trial.m_bDoubleOrDiscoveredCheck && movingKind == KIND_BISHOP && onLines(from)
                                && onLines(to)))
                a = std::max(2 * a / 3, std::min(a, 1));
            else if (d == 2)
                a = std::max(a / 3, std::min(a, 1));
            if (trial.m_bMaterialAtRisk)
                a *= 16;
        } else if (!values.m_bRookCorner && child != nullptr && IsBlackKingOnEdge(p)
                   && EdgeDistance[p.m_byBlackKingFile] < 2 && EdgeDistance[p.m_byBlackKingRank] < 2
                   && Count(p, PC_WHITE_ROOKS) == 2 && Count(p, PC_WHITE_QUEENS) == 0
                   && Count(p, PC_WHITE_BISHOPS) + Count(p, PC_WHITE_KNIGHTS) == 1
                   && Count(p, PC_BLACK_BISHOPS) + Count(p, PC_BLACK_KNIGHTS) == 1
                   && Count(p, PC_BLACK_ROOKS) + Count(p, PC_BLACK_QUEENS) == 0) {
            TTrialNodeValues fromChild = values;
            const uint16_t childFlags = child->m_wStateFlags;
            SetRookCornerPattern(*child, fromChild);
            child->m_wStateFlags = childFlags;
            if (fromChild.m_bRookCorner) {
                values.m_bRookCorner = 1;
                values.m_byBackRank = fromChild.m_byBackRank;
                values.m_byEdgeFile = fromChild.m_byEdgeFile;
                values.m_byReach = fromChild.m_byReach;
                p.m_wStateFlags = static_cast<uint16_t>(p.m_wStateFlags | SF_NODE_FILTER);
                restart = true;
                return a;
            }
        }
    }
    const int tf = FileOf(to), tr = RankOf(to), ff = FileOf(from), fr = RankOf(from);
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    // ---- Block L: a rook against many Black pawns.
    if (!startLate && a >= 2 && movingKind == KIND_ROOK && (p.m_shSetupFlags & 0x20) != 0
        && Count(p, PC_BLACK_PAWNS) >= 5 && !trial.m_bMaterialAtRisk && child != nullptr) {
        const uint8_t r1 = RateRookSquare(*child, tf, tr);
        const int k1 = r1 & 3;
        if (k1 != 0) {
            bool compare = true; // step 2; false: step 3
            const int df = std::abs(ff - kf), dr = std::abs(fr - kr);
            if (KingDistance(ff, fr, kf, kr) == 1) {
                compare = false;
            } else if (df < 2 || dr < 2) {
                // Walk along the rank toward the king's file (or along the file toward its rank).
                const int sf = df >= 2 ? Sign(kf - ff) : 0, sr = df >= 2 ? 0 : Sign(kr - fr);
                for (int f = ff + sf, rk = fr + sr; IsOnBoard(f, rk); f += sf, rk += sr) {
                    if (p.m_board[Square(f, rk)] != EMPTY)
                        break;
                    if (df >= 2 ? std::abs(f - kf) <= 1 : std::abs(rk - kr) <= 1) {
                        compare = false;
                        break;
                    }
                }
            }
            if (!compare && k1 == 3 && (captured == EMPTY || IsBlackPieceEntombed(p, to) < 1))
                compare = true;
            if (compare) {
                const uint8_t r0 = RateRookSquare(p, ff, fr);
                const int k0 = r0 & 3;
                if (!(k0 >= k1 || (k1 == 2 && k0 == 1))) {
                    const int d = r1 & ~r0;
                    if ((d & 0x0C) != 0)
                        a = (d & 0x30) != 0 && (d & 0xC0) != 0 ? std::max(a / 6, 1) : std::max(a / 3, 1);
                    else
                        a = std::max(a / 2, 1);
                }
            }
        }
    }
    // ---- Block M: after a rook-pair transposition, a move White could not have played two plies earlier that
    // threatens mate.
    if (!startLate && a >= 2 && values.m_wRookPair != 0 && child != nullptr && p.m_pParent != nullptr
        && p.m_pParent->m_pParent != nullptr) {
        const uint8_t r0 = static_cast<uint8_t>(values.m_wRookPair & 0xFF), r1 = static_cast<uint8_t>(values.m_wRookPair >> 8);
        if (!(r0 < 64 && r0 == from) && from != r1 && !IsWhiteMoveQuickLegal(*p.m_pParent->m_pParent, move)) {
            if (DoesWhiteMateAfterBlackPass(*child)
                && (!CanBlackTakeOn(*child, to) || DoesEveryReplyAllowMateInTwo(*child, to)))
                a = std::max(a / 6, 1);
        }
    }
    // ---- Block N: bishop and king moves.
    if (!(startLate && values.m_bRookCorner) && child != nullptr) {
        if (movingKind == KIND_BISHOP && IsOnMainDiagonal(to) && SquareColour(to) == SquareColour(p.BlackKingSquare())
            && IsWhitePieceInRangeOfBlackKing(*child, tf, tr) && !HasWhiteHeavyPieceOnFileBeyond(*child, tf, tr)) {
            const bool g = IsOnMainDiagonal(from) || IsWhitePieceInRangeOfBlackKing(p, ff, fr);
            const int ck = captured & KIND_MASK;
            if (!(g && ck < 4) && !HasBlackKingMoreFlightsThan(p, 0)) {
                const bool mate = DoesWhiteMateAfterBlackPass(*child);
                if ((mate || ck >= 4) && (!CanBlackTakeOn(*child, to) || DoesEveryReplyAllowMateInTwo(*child, to)))
                    a = mate ? std::max(a / 3, 1) : std::max(a / 2, 1);
            }
        }
        if (movingKind == KIND_KING && !trial.m_bCheckReply && IsWhiteKingCaughtHigh(*child))
            a /= 2;
    }
    // ---- Block O: the queen-target square.
    if ((p.m_shSetupFlags & 0x200) != 0 && values.m_byQueenTarget < 64 && !check && IsBlackKingOnEdge(p)
        && child != nullptr) {
        const uint8_t s = values.m_byQueenTarget;
        const int sf = FileOf(s), sr = RankOf(s);
        uint8_t entry;
        // The edge-opposition test answers at once here: its flag is whether the kings stand two apart, and it
        // holds when the flag is clear or the kings stand two apart.
        if ((to == s || board_lines::AreAligned(tf, tr, sf, sr)) && !child->FindLegalBlackAttacker(tf, tr, &entry)
            && HasWhiteMateInOneAfterPass(*child))
            a /= 2;
    }
    // ---- Block P: the queen on the 8th rank.
    if (state.m_bQueenFileBishop && p.m_bPieceSquaresValid == 1 && p.m_byWhiteQueenSquare < 64) {
        const uint8_t q = p.m_byWhiteQueenSquare;
        if (RankOf(q) == 7) {
            const uint8_t first = FindFirstBlackPieceOnLongDiagonal(p.m_board, q);
            if (first < 64) {
                if (first == to)
                    a /= 16;
            } else if (from == q && std::abs(FileOf(from) - FileOf(to)) == std::abs(RankOf(from) - RankOf(to))
                       && KingDistance(FileOf(from), RankOf(from), FileOf(to), RankOf(to)) < 3) {
                a /= 16;
            }
        } else if (to == Square(FileOf(from), 7)) {
            a /= 16;
        }
    }
    // ---- Block Q: the king path.
    if ((p.m_dwSpecialHeuristics & SH_AREKINGSNEAR) != 0 && (p.m_dwSpecialHeuristics & SH_ONECOLORPLAYPOSSIBLE) != 0) {
        a *= 4;
        if (captured != EMPTY) {
            a /= 2;
        } else if (child != nullptr) {
            int8_t path[2];
            FindWhiteKingPathToBlackKing(*child, path);
            const int k = values.m_chKingPathLength, length = path[1];
            if (path[0] < 0) {
                if (k >= 1)
                    a *= 4;
            } else if (k < 0) {
                a /= 4;
            } else if (length < k) {
                a /= k - length + 1;
            } else {
                a *= length - k + 1;
            }
        }
    }
    // ---- Block R: bishops against pawns.
    const auto bishopsOnlyAgainstPawns = [&]() {
        if (BlackOfficerCount(p) != 0 || Count(p, PC_BLACK_PAWNS) == 0 || Count(p, PC_WHITE_BISHOPS) == 0
            || Count(p, PC_WHITE_QUEENS) + Count(p, PC_WHITE_ROOKS) + Count(p, PC_WHITE_KNIGHTS) + Count(p, PC_WHITE_PAWNS) != 0)
            return false;
        int colours = 0, bishops = 0;
        for (int s = 0; s < 64; ++s)
            if (p.m_board[s] == WB) {
                ++bishops;
                colours |= 1 << SquareColour(s);
            }
        return bishops == 1 || (bishops == 2 && colours == 3);
    };
    const bool atRoot = p.m_wPliesLeft == p.m_wPliesAtRoot;
    if (((p.m_dwSpecialHeuristics & SH_KEEPKINGNEARCORNER) != 0 || atRoot) && bishopsOnlyAgainstPawns()) {
        int first = -1;
        for (int s = 0; s < 64 && first < 0; ++s)
            if (p.m_board[s] == BP)
                first = s;
        const int f = FileOf(static_cast<uint8_t>(first));
        uint8_t attackers[40];
        if (to == Square(f, 0) && movingKind == KIND_BISHOP && p.CollectLegalWhiteAttackersXRay(f, 0, attackers) >= 3)
            a /= 2;
    }
    // ---- Block S: the change of White's attacks around the Black king.
    if (!((p.m_dwSpecialHeuristics & SH_FINDFORCEDMATE) != 0 && p.m_chWhiteKingChecker < 0) && child != nullptr
        && !check && WhiteOfficerCount(p) >= 4 && Count(p, PC_WHITE_ROOKS) + Count(p, PC_WHITE_QUEENS) >= 1) {
        const int d = CountWhiteAttacksAroundBlackKing(*child) - values.m_byKingNeighbourAttacks;
        if (d != 0 && !child->IsSquareAttackedByBlackIgnoringKing(FileOf(to), RankOf(to))) {
            if (KingDistance(FileOf(to), RankOf(to), child->m_byBlackKingFile, child->m_byBlackKingRank) == 1
                && !child->IsSquareAttackedByWhite(FileOf(to), RankOf(to))) {
                a = std::max(std::max(a / 2, 1), a - d);
            } else {
                a = d < 1 ? a * 5 / 4 : std::max(a * 3 / 4, 1);
                if (a < 2)
                    a = 1;
            }
            if (std::abs(a) >= 2) {
                const int sum = a + d + (d < 0 ? 1 : 0) + (d < 1 ? 1 : 0) - 1;
                a = sum < 1 ? 1 : sum;
            }
        }
    }
    // ---- Block T: one reply.
    if (notes.m_bOneReply && !notes.m_bShortMate)
        a = 2 * a + a / 2;
    // ---- Block U: the pawn double step and the lone officer.
    if (notes.m_bDecisive && movingKind == KIND_PAWN && to == from + 16 && !check) {
        const uint8_t s = trial.m_lastSurvivingReply.from;
        const int side = FileOf(s) - FileOf(to);
        if (s < 64 && RankOf(s) == RankOf(to) && std::abs(side) == 1) {
            const int beside = from + side;
            if (p.m_board[beside] == WP && p.m_board[beside + 8] == EMPTY && p.m_board[beside + 16] == EMPTY)
                a /= 2;
        }
    } else if (check && child != nullptr && BlackOfficerCount(*child) == 1) {
        int officer = -1;
        for (int s = 0; s < 64 && officer < 0; ++s)
            if ((child->m_board[s] & BLACK) != 0 && child->m_board[s] != BP && child->m_board[s] != BK)
                officer = s;
        const int of = FileOf(static_cast<uint8_t>(officer)), orr = RankOf(static_cast<uint8_t>(officer));
        const int df = std::abs(of - FileOf(to)), dr = std::abs(orr - RankOf(to));
        const bool straight = df == 0 || dr == 0, diagonal = df == dr;
        bool hits = false;
        switch (movingKind) {
        case KIND_QUEEN: hits = straight || diagonal; break;
        case KIND_ROOK: hits = straight; break;
        case KIND_BISHOP: hits = diagonal; break;
        case KIND_KNIGHT: hits = df * dr == 2; break;
        case KIND_PAWN: hits = child->CanWhitePawnCaptureOn(of, orr); break;
        default: break;
        }
        uint8_t entry;
        const bool nextToKing = KingDistance(FileOf(to), RankOf(to), child->m_byBlackKingFile, child->m_byBlackKingRank) == 1;
        if (hits && !child->FindLegalBlackAttacker(FileOf(to), RankOf(to), &entry)
            && (!nextToKing || child->FindWhiteAttackerKingFirstPinMarked(FileOf(to), RankOf(to), &entry))
            && !child->FindLegalBlackAttackerKingFirst(of, orr, &entry)) {
            const int near = KingDistance(of, orr, child->m_byBlackKingFile, child->m_byBlackKingRank);
            // Not yet complete: the common-neighbour test of an officer two squares from the king counts as failed.
            if (!(near <= 2))
                a /= 2;
        }
    }
    // ---- Block V: threats.
    if (trial.m_bQueenCheckParried)
        a *= 2;
    if (trial.m_cStrayFigureReplies != 0 && (p.m_dwSpecialHeuristics & SH_SWEEPINGWHITEROOK) == 0)
        a *= trial.m_cStrayFigureReplies + 1;
    // ---- Block W: king-march mode. Not yet complete: the last-move target test and the pawn test of SH_KEYSQUARE
    // are not built; the march-step rules apply.
    if (state.m_bKingMarchMode) {
        if (state.m_chMarchStep < 0) {
            if (!check)
                a *= 2;
        } else if (trial.m_bCheckReply) {
            a *= 4;
        } else {
            a = movingKind == KIND_KING && to == static_cast<uint8_t>(state.m_chMarchStep) ? 0 : a + 1;
        }
    }
    // ---- Block X: the problem analysis's flag.
    if (values.m_bAnalysisFlag) {
        const bool kingsTwoApartInLine = (kf == FileOf(p.WhiteKingSquare()) && std::abs(kr - RankOf(p.WhiteKingSquare())) == 2)
                                         || (kr == RankOf(p.WhiteKingSquare()) && std::abs(kf - FileOf(p.WhiteKingSquare())) == 2);
        if (movingKind == KIND_BISHOP && captured == BP && to == p.m_lastMove.to) {
            a /= 4;
        } else if (movingKind == KIND_KING && kingsTwoApartInLine && Count(p, PC_WHITE_QUEENS) == 0
                   && Count(p, PC_WHITE_ROOKS) != 0 && child != nullptr
                   && KingDistance(child->m_byWhiteKingFile, child->m_byWhiteKingRank, child->m_byBlackKingFile,
                                   child->m_byBlackKingRank) == 2) {
            a /= 2;
        }
    }
    // ---- Block Y: checking replies.
    if (trial.m_bCheckReply)
        a += 1;
    // ---- Block Z: the promotion hold.
    if (trial.m_bPromotionThreatHolds)
        a /= 2;
    else if ((move.kind & KIND_MASK) != 0 && child != nullptr && !CanBlackTakeOn(*child, to))
        a /= 2;
    return a;
}
