#include "search/candidate_screening.h"

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "search/leaf_mate_tests.h"
#include "search/search_support.h"

using board_lines::KingDistance;

namespace {

TScreeningCutTest ScreeningCutTest = nullptr;
TScreeningRuleTest ScreeningSurroundTest = nullptr;
TScreeningRuleTest ScreeningMarkedReplyTest = nullptr;

bool IsOfficerCode(uint8_t code)
{
    const uint8_t kind = code & KIND_MASK;
    return kind == KIND_QUEEN || kind == KIND_ROOK || kind == KIND_BISHOP || kind == KIND_KNIGHT;
}

bool OnDiagonalWith(uint8_t square, int file, int rank)
{
    const int df = FileOf(square) - file, dr = RankOf(square) - rank;
    return df != 0 && (df == dr || df == -dr);
}

bool IsNextToBlackKing(const TChessboard& p, uint8_t square)
{
    return KingDistance(FileOf(square), RankOf(square), p.m_byBlackKingFile, p.m_byBlackKingRank) == 1;
}

uint8_t BlackKingEdgeDistance(const TChessboard& p) { return static_cast<uint8_t>((p.m_wStateFlags & SF_BLACK_KING_EDGE) >> 3); }

// Test 1: SH_SWEEPINGWHITEROOK. True skips the candidate.
// The Black king's edge line: its file on the a- or h-file, its rank on the 1st or 8th rank.
bool IsOnBlackKingEdgeLine(const TChessboard& p, uint8_t square)
{
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    return ((kf == 0 || kf == 7) && FileOf(square) == kf) || ((kr == 0 || kr == 7) && RankOf(square) == kr);
}

// The rank of the first Black pawn found from a1 upward; 8 without Black pawns.
int FirstBlackPawnRank(const TChessboard& p)
{
    for (int s = 0; s < 64; ++s)
        if (p.m_board[s] == BP)
            return RankOf(static_cast<uint8_t>(s));
    return 8;
}

// The rook move of the sweeping rook: a rook that leaves the first rank must not go where Black's pawns are not
// all below it, nor where Black wins it; taking a pawn on the low ranks must keep a mate in one against a pass.
bool IsSweepingRookMoveSkipped(TChessboard& child, uint8_t captured)
{
    const TMove& move = child.m_lastMove;
    const uint8_t f = move.from, t = move.to;
    const int tf = FileOf(t), tr = RankOf(t);
    const bool quickerMateRuns = StateOf(child).m_byQuickerMateNesting != 0;
    if (child.m_board[t] != WR || tr == 0 || (quickerMateRuns && !IsOnBlackKingEdgeLine(child, f)))
        return false;
    if (RankOf(f) != 0 && !IsOnBlackKingEdgeLine(child, f) && IsOnBlackKingEdgeLine(child, t))
        return false;
    if (child.m_chBlackKingChecker >= 0 || FindPinnedBlackPieceOnRank(child, t) != 0)
        return false;
    if (captured == EMPTY
        && (tr != child.m_byBlackKingRank || IsLastMovedWhitePieceEnPrise(child) || !quickerMateRuns
            || !HasWhiteMateInOneAfterPass(child))
        && FirstBlackPawnRank(child) <= tr)
        return true;
    uint8_t attacker[2];
    const bool safe = (!IsNextToBlackKing(child, t) || child.IsSquareAttackedByWhite(tf, tr))
                      && !child.FindLegalBlackAttacker(tf, tr, attacker);
    if (!safe)
        return true;
    if (captured == BP && FirstBlackPawnRank(child) <= 1) {
        TChessboard& pass = CopyToChildSlot(child);
        if (pass.MakeNullMoveAtBlackKing() && !HasWhiteMateInOne(pass))
            return true;
    }
    return false;
}

} // namespace

bool ScreenSweepingRook(const TChessboard& node, TChessboard& child, uint8_t captured)
{
    const TMove& move = child.m_lastMove;
    if (IsSweepingRookMoveSkipped(child, captured))
        return true;

    // A capture of a Black officer by a piece that stays safe lets the heuristic go below the candidate.
    if (!IsOfficerCode(captured) || !(captured & BLACK))
        return false;
    const TMove& blackLast = node.m_lastMove;
    const bool offFirstRank = RankOf(move.to) != 0;
    const bool blackMoveElsewhere =
        node.m_pParent != nullptr &&
        (blackLast.to != move.to ||
         (StateOf(node).m_byCutTestNesting == 0 && blackLast.PromotionKind() == 0));
    if (!offFirstRank && !blackMoveElsewhere)
        return false;
    if (!child.HasBlackKingFlightSquare(child.m_byBlackKingFile, child.m_byBlackKingRank))
        return false;
    const int file = FileOf(move.to), rank = RankOf(move.to);
    const bool nextToKing = IsNextToBlackKing(child, move.to);
    bool safe;
    if (child.m_chBlackKingChecker >= 0 && child.m_chBlackKingChecker != static_cast<int8_t>(move.to)) {
        safe = !nextToKing || child.IsAttackedByWhiteWithSquareEmptied(file, rank, child.BlackKingSquare());
    } else {
        uint8_t attacker[2];
        safe = (!nextToKing || child.IsSquareAttackedByWhite(file, rank)) &&
               !child.FindLegalBlackAttacker(file, rank, attacker);
    }
    if (safe)
        child.m_dwSpecialHeuristics &= ~static_cast<uint32_t>(SH_SWEEPINGWHITEROOK);
    return false;
}

namespace {

// Test 2: SH_ASSERTBLACKKINGSURROUNDED. True skips the candidate.
bool ScreenSurroundedKing(const TChessboard& node, TChessboard& child)
{
    // Not yet complete: the strict variant ("AssertBKS(strict)") is a setting of the heuristics dialog that the
    // search context does not carry yet; it reads as off.
    if (child.m_chBlackKingChecker == static_cast<int8_t>(DOUBLE_CHECK))
        return false;
    const int limit = AssertSurroundedFlightLimit(node, child);
    if (child.m_shSetupFlags & 0x2) {
        const bool heavy = child.m_byPieceCount[PC_WHITE_ROOKS] + child.m_byPieceCount[PC_WHITE_QUEENS] != 0;
        const int strength = WhiteOfficers(child) +
                             (KingDistance(child.m_byWhiteKingFile, child.m_byWhiteKingRank, child.m_byBlackKingFile,
                                           child.m_byBlackKingRank) <= 3
                                  ? 1
                                  : 0);
        if (!heavy || strength < 3)
            return HasBlackKingMoreFlightsThan(child, limit);
        // Not yet complete: the flight count that takes edge squares once comes with the king-flight predicates;
        // until then this case lets the candidate through.
        return false;
    }
    // Not yet complete: the effective flight count of the Black king (with its exceptions for queens, rook
    // corners and reduced flights) comes with the king-flight predicates; until then the candidate passes.
    return false;
}

} // namespace

int AssertSurroundedFlightLimit(const TChessboard& node, const TChessboard& child)
{
    const uint8_t* counts = child.m_byPieceCount;
    const int officers = WhiteOfficers(child);
    int base;
    if (child.m_chBlackKingChecker >= 0)
        base = 3;
    else
        base = (child.m_dwSpecialHeuristics & SH_SAVEQUEENROOK) && officers == 1 ? 3 : 2;
    bool pawnOnSeventh = false;
    for (uint8_t s = 48; s < 64 && !pawnOnSeventh; ++s)
        pawnOnSeventh = child.m_board[s] == WP;
    if (counts[PC_WHITE_QUEENS] >= 2 || (child.m_shSetupFlags & 0x400) ||
        (counts[PC_WHITE_ROOKS] != 0 && BlackKingEdgeDistance(child) == 0 &&
         (counts[PC_WHITE_QUEENS] == 1 || pawnOnSeventh))) {
        ++base;
        if (counts[PC_WHITE_QUEENS] >= 3 && officers < 5)
            ++base;
    }
    const TMove& move = child.m_lastMove;
    const uint8_t captured = node.m_board[move.to];
    int limit = base;
    if (move.PromotionKind() == KIND_QUEEN)
        ++limit;
    if ((captured & BLACK) && IsOfficerCode(captured))
        ++limit;
    return limit;
}

namespace {

// The screening's own tests, run when one of their heuristics is in the child's mask.
TScreening ScreenByOwnTests(const TChessboard& node, TChessboard& child)
{
    TScreening result;
    const uint32_t mask = child.m_dwSpecialHeuristics;
    if (!(mask & SCREENING_HEURISTICS))
        return result;
    const TMove& move = child.m_lastMove;
    const uint8_t captured = move.from == move.to ? EMPTY : node.m_board[move.to];
    auto skip = [&](uint32_t bit) {
        result.m_bPass = false;
        result.m_dwCuttingBit = bit;
        return result;
    };

    // 1. The sweeping rook.
    if ((mask & SH_SWEEPINGWHITEROOK) && (BlackOfficers(child) != 0 || WhiteOfficers(child) == 0) &&
        ScreenSweepingRook(node, child, captured))
        return skip(SH_SWEEPINGWHITEROOK);

    // 2. The Black king kept surrounded. Not yet complete: the "run FindForcedMate cycle twice" setting is not
    // carried by the search context; it reads as off, so the test runs whatever SH_FINDFORCEDMATE says.
    if ((mask & SH_ASSERTBLACKKINGSURROUNDED) &&
        (ScreeningSurroundTest != nullptr ? ScreeningSurroundTest(node, child) : ScreenSurroundedKing(node, child)))
        return skip(SH_ASSERTBLACKKINGSURROUNDED);

    // 3. A White bishop that leaves a diagonal of the Black king, in the edge pass.
    if ((mask & SH_KEEPKINGONTHEEDGE) && (mask & SH_DONTLEAVEMAINDIAGONAL) && StateOf(child).m_bEdgePass != 0 &&
        node.m_board[move.from] == WB) {
        const int kf = child.m_byBlackKingFile, kr = child.m_byBlackKingRank;
        if (OnDiagonalWith(move.from, kf, kr) && !OnDiagonalWith(move.to, kf, kr))
            return skip(SH_DONTLEAVEMAINDIAGONAL);
    }

    // 4. and 5. After a Black reply that carries the heuristic mark.
    if (ScreeningMarkedReplyTest != nullptr) {
        if (ScreeningMarkedReplyTest(node, child))
            return skip(SH_DONTLETPROMOTEDFIGUREMOVE);
        return result;
    }
    const TMove& blackLast = node.m_lastMove;
    if (node.m_pParent != nullptr && (blackLast.kind & 0x80)) {
        // Not yet complete: the figure-square and promoted-piece tests run only with the "strict (less
        // exceptions)" setting, which the search context does not carry yet (read as off).
        if (mask & SH_DONTLOSEANYFIGURES) {
            const uint8_t taken = node.m_pParent->m_board[blackLast.to];
            if (blackLast.from != blackLast.to && (taken & WHITE) && IsOfficerCode(taken))
                child.m_wStateFlags |= SF_WHITE_OFFICER_LOST;
        }
    }
    return result;
}

} // namespace

TScreening ScreenWhiteCandidate(const TChessboard& node, TChessboard& child)
{
    if (node.m_bySolveKind != PASS_HEURISTIC || child.m_dwSpecialHeuristics == 0)
        return TScreening{};
    TScreening result = ScreenByOwnTests(node, child);
    // The evaluator's cut test on the position after the candidate (after the own tests, which may change the
    // child's mask and flags).
    if (result.m_bPass && ScreeningCutTest != nullptr && child.m_dwSpecialHeuristics != 0) {
        const uint8_t verdict = ScreeningCutTest(child, nullptr);
        if (verdict == 1 || verdict == 2)
            result.m_bPass = false;
    }
    return result;
}

void SetScreeningCutTest(TScreeningCutTest test) { ScreeningCutTest = test; }
void SetScreeningSurroundTest(TScreeningRuleTest test) { ScreeningSurroundTest = test; }
void SetScreeningMarkedReplyTest(TScreeningRuleTest test) { ScreeningMarkedReplyTest = test; }
