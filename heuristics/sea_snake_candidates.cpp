// The sea-snake candidate builder: which White moves a node under SH_SEASNAKE searches.
#include <cstdlib>
#include <cstring>

#include "core/problem/chess_problem.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/node_filter.h"
#include "heuristics/sea_snake.h"
#include "search/fixed_depth.h"
#include "search/quicker_mate.h"
#include "search/reply_tests.h"
#include "search/search_support.h"

namespace {

constexpr uint8_t NONE = 255;

// Every White move (the evasions in check), generated with the sea snake off.
uint8_t AllMoves(TChessboard& node, TMove* out)
{
    const uint32_t mask = node.m_dwSpecialHeuristics, params = node.m_dwHeurParams;
    node.m_dwSpecialHeuristics &= ~SH_SEASNAKE;
    node.m_dwHeurParams = node.ComputeHeurParams();
    const uint8_t count = GenerateWhiteMoveList(node, out);
    node.m_dwSpecialHeuristics = mask;
    node.m_dwHeurParams = params;
    return count;
}

// The node's children are searched without the heuristic.
void SwitchSeaSnakeOff(TChessboard& node)
{
    node.m_dwSpecialHeuristics &= ~SH_SEASNAKE;
    node.m_dwHeurParams = node.ComputeHeurParams();
}

// White's moves (the evasions in check) onto the square, appended from `count`.
uint8_t MovesOnto(const TChessboard& node, uint8_t square, TMove* out, uint8_t count = 0)
{
    TMove all[TChessboard::MAX_GENERATED_MOVES];
    const uint8_t n = GenerateWhiteMoveList(node, all);
    for (int i = 0; i < n; ++i)
        if (all[i].to == square)
            out[count++] = all[i];
    return count;
}

// The stages not built yet: the node is searched in full without the heuristic.
TSeaSnakeCandidates Unfinished(TChessboard& node, TMove* out)
{
    SwitchSeaSnakeOff(node);
    return {GenerateWhiteMoveList(node, out), 0};
}

// The White king's square map is built again (by the analysis kind's builder, into the problem's cache, the
// record's turn-back square set) after a Black pawn move off the pendulum squares, a White pawn move or capture of
// a Black pawn, or when the grandparent ran without the heuristic. Not yet complete: the line flags that also ask
// for it (a freeing move listed two plies earlier, a capture on an unblocked line) and the guard map are not kept.
void RebuildAnalysisWhenNeeded(TChessboard& node, TSeaSnakeData& data)
{
    const TChessboard* parent = node.m_pParent;
    const TChessboard* grandparent = parent->m_pParent;
    TSeaSnakeSquares& squares = data.m_record.m_squares;
    const TMove last = node.m_lastMove;
    bool rebuild = parent->m_board[last.from] == BP && last.to != squares.m_byFirst && last.to != squares.m_byPendulum;
    if (!rebuild && grandparent != nullptr) {
        const TMove white = parent->m_lastMove;
        rebuild = !(grandparent->m_dwSpecialHeuristics & SH_SEASNAKE) || grandparent->m_board[white.from] == WP
                  || grandparent->m_board[white.to] == BP;
    }
    if (!rebuild)
        return;
    int8_t ratings[64];
    TSquareMoveMap squareMap;
    const uint8_t kind = data.m_lists.m_byAnalysisKind;
    if (kind == 0)
        BuildWhiteKingSquareMap3(node, squares, ratings, squareMap);
    else if (kind == 1)
        BuildWhiteKingSquareMap2(node, squares, ratings, squareMap);
    else
        BuildWhiteKingSquareMap1(node, squares, ratings, squareMap);
    if (squares.m_byTurnBack < 64)
        GetPositionAnalysisCache(*node.m_pProblem)
            .Insert(node, squares, ratings, squares.m_byFirst, squares.m_byPendulum, squares.m_byApproach, squareMap);
}

// Without an analysis the heuristic is switched off: with 14 plies or more a quicker-mate search as deep as
// Black's pawns can run decides the node, else every move is searched.
TSeaSnakeCandidates DecideByQuickerMate(TChessboard& node, TMove* out)
{
    SwitchSeaSnakeOff(node);
    if (node.m_wPliesLeft < 14)
        return {GenerateWhiteMoveList(node, out), 0};
    uint8_t board[64];
    std::memcpy(board, node.m_board, 64);
    int steps = 0;
    for (int s = 8; s < 56; ++s) {
        if (board[s] != BP)
            continue;
        int at = s;
        while (at >= 8 && board[at - 8] == EMPTY) {
            board[at - 8] = BP;
            board[at] = EMPTY;
            at -= 8;
            ++steps;
        }
    }
    bool mate;
    if (steps < 6 || HasBlackOfficerMoveAvoidingMateInOne(node))
        mate = LookForQuickerMateUpTo13(node);
    else if (steps == 6)
        mate = LookForQuickerMateUpTo15(node);
    else if (steps == 7)
        mate = LookForQuickerMateUpTo17(node);
    else
        mate = LookForQuickerMateUpTo19(node);
    return {0, static_cast<uint8_t>(mate ? 1 : 0)};
}

bool IsNextTo(uint8_t a, uint8_t b)
{
    return a < 64 && b < 64 && a != b && std::abs(FileOf(a) - FileOf(b)) <= 1 && std::abs(RankOf(a) - RankOf(b)) <= 1;
}

} // namespace

TSeaSnakeCandidates GetWhiteCandidateMoves(TChessboard& node, TSeaSnakeData& data, TMove* out)
{
    const TSeaSnakeRecord& record = data.m_record;
    const TSeaSnakeSquares& squares = record.m_squares;
    const int bound = 2 * (record.m_byDepthAllowance + static_cast<int8_t>(data.m_lists.m_byAnalysisKind)) + 5;
    if (node.m_wPliesLeft <= bound)
        return {AllMoves(node, out), 0};
    if (CommandForThread(node) >= CMD_POSTPONE)
        return {0, 0};
    // Not yet complete: the line's unblocked-squares bookkeeping needs a flag bit of the node that the house's
    // state flags do not have free; it is not kept.

    const TChessboard* parent = node.m_pParent;
    const TMove last = node.m_lastMove;
    const bool inCheck = IsWhiteInCheck(node);

    // The pendulum piece's square.
    uint8_t kp = NONE;
    if (static_cast<int8_t>(squares.m_byFirst) >= 0) {
        if (squares.m_byFirst < 64 && node.m_board[squares.m_byFirst] == squares.m_byPiece)
            kp = squares.m_byFirst;
        else if (squares.m_byPendulum < 64 && node.m_board[squares.m_byPendulum] == squares.m_byPiece)
            kp = squares.m_byPendulum;
        else
            kp = FindKeyPieceSquare(node, squares);
    }
    if (kp >= 64 && parent != nullptr && parent->m_board[last.from] == squares.m_byPiece) {
        const uint8_t p1 = squares.m_byPendulum, p2 = squares.m_byFirst;
        const uint8_t middle = static_cast<uint8_t>((last.from + last.to) / 2);
        if (last.from == p2 || last.from == p1
            || (IsNextTo(last.from, p1) && IsNextTo(last.to, p1) && (middle == p1 || middle == p2)))
            return Unfinished(node, out); // the escaped pendulum piece
    }

    // A promotion on a pendulum square.
    const auto onTopRank = [](uint8_t s) { return s < 64 && RankOf(s) == 7; };
    if (!inCheck && (onTopRank(squares.m_byFirst) || onTopRank(squares.m_byPendulum))
        && !(squares.m_byFirst < 64 && node.m_board[squares.m_byFirst] == squares.m_byPiece)
        && !(squares.m_byPendulum < 64 && node.m_board[squares.m_byPendulum] == squares.m_byPiece)) {
        uint8_t count = 0;
        for (uint8_t s : {squares.m_byFirst, squares.m_byPendulum}) {
            if (!onTopRank(s) || node.m_board[s] != EMPTY || node.m_board[s - 8] != WP
                || node.IsSquareAttackedByBlack(FileOf(s), RankOf(s)))
                continue;
            out[count++] = MakeMove(static_cast<uint8_t>(s - 8), s, KIND_QUEEN);
            SwitchSeaSnakeOff(node);
        }
        if (count > 0 && (parent == nullptr || last.PromotionKind() == 0)) {
            if (kp < 64)
                count = MovesOnto(node, kp, out, count);
            SwitchSeaSnakeOff(node);
            if (LookForQuickerMateUpTo13(node))
                return {0, 1};
            return {count, 0};
        }
    }

    // The flanking pawns after a Black king move: the node filter decides.
    if (parent != nullptr && node.m_board[last.to] == BK && record.m_bFlankingPawnsTest
        && AreFlankingWhitePawnsFree(*parent)) {
        SwitchSeaSnakeOff(node);
        const int n = GenerateWhiteMoveList(node, out);
        int settled = 0;
        uint8_t marked = 0, retry = 0;
        const int kept = FilterWhiteCandidates(&node, n, out, &settled, &marked, 0, &retry);
        return {static_cast<uint8_t>(kept), static_cast<uint8_t>(settled > 0 ? 1 : 0)};
    }

    // Black has just promoted: the stored mate, the king's capture of the new piece, or its captures.
    if (parent != nullptr && last.PromotionKind() != 0 && (node.m_board[last.to] & BLACK) != 0) {
        if (node.m_pSearchContext != nullptr && HasWhiteMateInFourWithoutProbe(node)) {
            out[0] = node.m_pSearchContext->m_state.m_mateMove;
            return {1, 1};
        }
        const int tf = FileOf(last.to), tr = RankOf(last.to);
        if (IsNextTo(node.WhiteKingSquare(), last.to) && !node.IsSquareAttackedByBlack(tf, tr)) {
            out[0] = MakeMove(node.WhiteKingSquare(), last.to, 0);
            return {1, 0};
        }
        if (record.m_byDepthAllowance == 0)
            return {0, 0};
        return {MovesOnto(node, last.to, out), 0};
    }

    if (parent != nullptr) {
        // An answer to a move from a capture-origin square: the captures of the piece that made it.
        if (data.m_lists.m_captureOrigins.Contains(last.from)) {
            const uint8_t n = MovesOnto(node, last.to, out);
            if (n == 0)
                return Unfinished(node, out);
            // Not yet complete: whether the capture square joins the unblocked squares is not examined.
            return {n, 0};
        }
        // Not yet complete: the tracked White pawns' captures and advances are not built.
        if (data.m_lists.m_trackedWhitePawns.m_byCount > 0)
            return Unfinished(node, out);
    }

    // Captures of the pendulum piece by sound attackers (the king only where it would win on that square).
    if (kp < 64 && (!inCheck || node.m_chWhiteKingChecker == kp)) {
        uint8_t entries[40];
        const uint8_t n = node.CollectWhiteAttackersWithKingPinMarkedXRay(FileOf(kp), RankOf(kp), entries);
        TSquareList sound{};
        for (int i = 0; i < n; ++i)
            if ((entries[i] & 0xC0) == 0 && IsPendulumCaptureSound(node, data, kp, entries[i]))
                AddSquareBounded(sound, entries[i]);
        if (sound.m_byCount > 0) {
            TMove captures[TChessboard::MAX_GENERATED_MOVES];
            const uint8_t total = MovesOnto(node, kp, captures);
            uint8_t count = 0;
            for (int i = 0; i < total; ++i) {
                if (!sound.Contains(captures[i].from))
                    continue;
                TSquareList scratch{};
                if (captures[i].from == node.WhiteKingSquare()
                    && TestWhiteKingOnSquare<0>(node, FileOf(kp), RankOf(kp), data, &scratch, nullptr) == 0)
                    continue;
                out[count++] = captures[i];
            }
            if (count > 0)
                return {count, 0};
        }
    }

    // The return of a checking capturer after a Black king move that did not take it.
    const TChessboard* grandparent = parent != nullptr ? parent->m_pParent : nullptr;
    if (grandparent != nullptr) {
        const TMove white = parent->m_lastMove;
        const uint8_t piece = node.m_board[white.to];
        if (white.from != white.to && grandparent->m_board[white.to] != EMPTY && IsBlackInCheck(*parent)
            && (piece & WHITE) && piece != WK && piece != WP && (grandparent->m_dwSpecialHeuristics & SH_SEASNAKE)
            && node.m_board[last.to] == BK && last.to != white.to) {
            out[0] = MakeMove(white.to, white.from, 0);
            out[0].extra = 1;
            return {1, 0};
        }
    }

    // Not yet complete: the officer captures kept for the manoeuvre, the rook route and the return stage are not
    // built; where they would answer, the main generation below decides.
    if (parent != nullptr && node.m_pProblem != nullptr)
        RebuildAnalysisWhenNeeded(node, data);
    TSeaSnakeCandidates result;
    if (GenerateSeaSnakeManoeuvre(node, data, out, result))
        return result;
    return DecideByQuickerMate(node, out);
}
