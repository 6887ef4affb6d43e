// The sea-snake candidate builder's main generation: the White king's manoeuvre toward the approach square with
// the pawn and piece moves that belong to it, ordered for the manoeuvre; in check, the parent's analysis.
#include "core/problem/chess_problem.h"
#include "heuristics/sea_snake.h"
#include "search/search_support.h"

namespace {

constexpr uint8_t NONE = 255;

bool IsReverse(const TMove& a, const TMove& b) { return a.from == b.to && a.to == b.from; }

// The analysis entry of the node for the main generation; `goOn` tells whether the generation goes on without one.
TPositionAnalysisRecordPtr FetchEntry(TChessboard& node, TSeaSnakeData& data, bool& goOn)
{
    TSeaSnakeSquares& s = data.m_record.m_squares;
    const TChessboard* parent = node.m_pParent;
    goOn = parent == nullptr;
    if (node.m_pProblem == nullptr)
        return nullptr;
    TPositionAnalysisCache& cache = GetPositionAnalysisCache(*node.m_pProblem);
    const TMove last = node.m_lastMove;
    TChessboard* grandparent = parent != nullptr ? parent->m_pParent : nullptr;
    bool build = false;
    if (parent != nullptr) {
        const uint8_t taken = parent->m_board[last.to];
        build = (taken & WHITE) && (taken & KIND_MASK) >= KIND_BISHOP;
        const TChessboard* earlier = grandparent != nullptr ? grandparent->m_pParent : nullptr;
        if (!build && data.m_record.m_byDepthAllowance != 0 && earlier != nullptr)
            build = IsReverse(last, grandparent->m_lastMove) && IsReverse(parent->m_lastMove, earlier->m_lastMove);
    }
    TPositionAnalysisRecordPtr entry = build ? cache.FindOrBuild(node, s, s.m_byFirst, s.m_byPendulum,
                                                                 data.m_lists.m_byAnalysisKind)
                                             : cache.Find(node, s, s.m_byFirst, s.m_byPendulum);
    if (entry != nullptr || parent == nullptr)
        return entry;
    const bool pawnMove = parent->m_board[last.from] == BP;
    const bool ontoPendulum = last.to == s.m_byFirst || last.to == s.m_byPendulum;
    const bool kingBack = node.WhiteKingSquare() == s.m_byPendulum && parent->m_lastMove.to == s.m_byPendulum;
    if (pawnMove && (ontoPendulum || kingBack)) {
        if (grandparent == nullptr)
            goOn = true;
        else
            entry = cache.Find(*grandparent, s, s.m_byFirst, s.m_byPendulum);
    }
    return entry;
}

uint8_t Order(TChessboard& node, TSeaSnakeData& data, uint8_t count, TMove* out, uint8_t target, uint8_t goal,
              const int8_t* map)
{
    const TSeaSnakeSquares& s = data.m_record.m_squares;
    if (IsPendulumSquare1Unattacked(node, data))
        return OrderSeaSnakeMoves(node, data, count, out, target, s.m_byApproach, goal, map, s.m_byPendulum, 0);
    return OrderSeaSnakeMovesGuarded(node, data, count, out, target, s.m_byApproach, goal, map, s.m_byPendulum, 0);
}

// The return square's rook move: the first White rook of the board, on a line to the empty return square with
// nothing between, and legal.
uint8_t AppendReturnRookMove(TChessboard& node, const TSeaSnakeRecord& record, uint8_t count, TMove* out)
{
    const uint8_t to = record.m_byReturnSquare;
    if (to >= 64 || record.m_byReturnPiece != WR || (node.m_board[to] & WHITE) || node.m_pSearchContext == nullptr)
        return count;
    uint8_t rook = NONE;
    for (uint8_t sq = 0; sq < 64 && rook == NONE; ++sq)
        if (node.m_board[sq] == WR)
            rook = sq;
    if (rook == NONE || rook == to || (FileOf(rook) != FileOf(to) && RankOf(rook) != RankOf(to)))
        return count;
    const int df = (FileOf(to) > FileOf(rook)) - (FileOf(to) < FileOf(rook));
    const int dr = (RankOf(to) > RankOf(rook)) - (RankOf(to) < RankOf(rook));
    for (int f = FileOf(rook) + df, r = RankOf(rook) + dr; Square(f, r) != to; f += df, r += dr)
        if (node.m_board[Square(f, r)] != EMPTY)
            return count;
    const TMove move = MakeMove(rook, to, 0);
    for (int i = 0; i < count; ++i)
        if (IsSameMove(out[i], move))
            return count;
    TChessboard& trial = CopyToChildSlot(node);
    TMove made = move;
    if (trial.MakeWhiteMove(&made) == 0)
        return count;
    out[count] = move;
    return static_cast<uint8_t>(count + 1);
}

} // namespace

bool GenerateSeaSnakeManoeuvre(TChessboard& node, TSeaSnakeData& data, TMove* out, TSeaSnakeCandidates& result)
{
    const TSeaSnakeRecord& record = data.m_record;
    const TSeaSnakeSquares& s = record.m_squares;
    const TChessboard* parent = node.m_pParent;
    const bool inCheck = IsWhiteInCheck(node);
    bool goOn = false;
    const TPositionAnalysisRecordPtr entry = FetchEntry(node, data, goOn);
    if (entry == nullptr && !goOn) {
        if (!inCheck)
            return false;
        // Not yet complete: the check case after a promotion capture (with a mate or a good evasion) needs the
        // promotion-capture stages; the parent's analysis decides instead.
        if (parent == nullptr || node.m_pProblem == nullptr)
            return false;
        const TPositionAnalysisRecordPtr before =
            GetPositionAnalysisCache(*node.m_pProblem).Find(*parent, s, s.m_byFirst, s.m_byPendulum);
        if (before == nullptr || before->m_chRatings[node.WhiteKingSquare()] == 0)
            return false;
        // Not yet complete: the repetition filter of the evasions and the line's target squares are not built;
        // every evasion is listed and ordered toward the approach square.
        const uint8_t n = GenerateWhiteMoveList(node, out);
        if (node.m_wPliesLeft >= 14)
            OrderSeaSnakeMoves(node, data, n, out, s.m_byApproach, s.m_byApproach, NONE, before->m_chRatings,
                               s.m_byPendulum, 0);
        result = {n, 0};
        return true;
    }

    // The king's moves, then those of the listed pawns (a pawn gone: the first White pawn above it on its file).
    uint8_t count = node.GenerateWhitePieceMoves(node.WhiteKingSquare(), out);
    const TSquareList64& pawns = data.m_lists.m_pawnSquares;
    for (int i = 0; i < pawns.m_byCount; ++i) {
        uint8_t sq = pawns.m_bySquares[i];
        while (sq < 64 && node.m_board[sq] != WP)
            sq = static_cast<uint8_t>(sq + 8);
        if (sq < 64)
            count = static_cast<uint8_t>(count + node.GenerateWhitePieceMoves(sq, out + count));
    }
    // Not yet complete: the king's goal square of the analysis (with its flag and the pawn-advance allowance),
    // the line's unblocked squares and the saved pawn captures and advances are not built: the target is the
    // approach square and no goal flag is set.
    const uint8_t goalSquare = NONE;
    const uint8_t target = s.m_byApproach;
    const uint8_t king = node.WhiteKingSquare();
    uint8_t goal = goalSquare;
    if (king == s.m_byPendulum)
        goal = s.m_byApproach;
    else if (king == s.m_byApproach && s.m_byFirst < 64 && node.m_board[s.m_byFirst] == EMPTY)
        goal = s.m_byPendulum;
    if (parent != nullptr && parent->m_board[node.m_lastMove.from] == BP)
        count = AppendCheckingPawnCaptures(node, count, out);
    // Not yet complete: the guard pieces' moves and the rook moves that keep the Black king boxed are not built.
    if (record.m_byDepthAllowance != 0 && !inCheck)
        count = AppendReturnRookMove(node, record, count, out);

    int8_t replacement[64];
    const int8_t* map = entry != nullptr ? entry->m_chRatings : replacement;
    if (entry == nullptr) {
        for (int sq = 0; sq < 64; ++sq) {
            TSquareList scratch{};
            replacement[sq] = !node.IsSquareAttackedByBlack(FileOf(sq), RankOf(sq))
                                      && TestWhiteKingOnSquare<3>(node, FileOf(sq), RankOf(sq), data, &scratch,
                                                                  nullptr) != 0
                                  ? 1
                                  : 0;
        }
    }
    result = {Order(node, data, count, out, target, goal, map), 0};
    return true;
}
