#include "search/short_mate_tests.h"

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/special_heuristics.h"
#include "search/leaf_mate_tests.h"
#include "search/mate_in_two.h"
#include "search/predicate_hooks.h"
#include "search/search_skeleton.h"

using board_lines::KingDistance;
using predicates::MaterialValue;

namespace {

bool IsDeep(const TChessboard& p) { return p.m_wPliesAtRoot > 9; }

bool ShouldProbe(const TChessboard& p)
{
    const TSearchState& state = StateOf(p);
    return IsDeep(p) && (p.m_wPliesLeft >= 3 || (state.m_byQuickerMateNesting != 0 && state.m_wQuickerMateDepth > 0)) &&
           CanKeyRegisterByBoard(p);
}

bool MayStore(const TChessboard& p)
{
    return IsDeep(p) && p.m_wPliesLeft >= 3 && !IsStoreForbidden(p) && CanKeyRegisterByBoard(p);
}

// The probe: REG_MATE, REG_NO_MATE or REG_NOT_FOUND (no-mate answers only when noMatePlies is not 0xFFFF).
uint8_t Probe(TChessboard& p, uint16_t matePlies, uint16_t noMatePlies)
{
    return ShouldProbe(p) ? ProbeMainTable(p, matePlies, noMatePlies) : REG_NOT_FOUND;
}

void Store(TChessboard& p, bool mate)
{
    if (MayStore(p))
        StoreVerdict(p, 3, mate);
}

uint8_t ListedSquare(const TChessboard& p, int figure) { return StateOf(p).m_byTrackedPieceRootSquares[figure]; }

int FigureCount(const TChessboard& p) { return StateOf(p).m_byTrackedPieceCount > 8 ? 8 : StateOf(p).m_byTrackedPieceCount; }

int SquareDistance(uint8_t a, uint8_t b) { return KingDistance(FileOf(a), RankOf(a), FileOf(b), RankOf(b)); }

// Not yet complete: the figure-bearing test of the position predicates comes with SH_DONTLETFIGUREUNBLOCK's
// predicates; until then every figure is taken to bear on the square, so no escape is ruled out by it.
bool FigureBearsOnVacatedSquare(const TChessboard&, int, int) { return true; }

template <bool OrEqual>
bool FigureNear(const TChessboard& p, int f)
{
    const int count = FigureCount(p);
    if (count <= 1 || f < 0 || f >= count)
        return false;
    const uint8_t current = p.m_byMovedBlackPieces[f];
    const uint8_t listed = ListedSquare(p, f);
    uint8_t code;
    if (current < 64) {
        code = p.m_board[current];
    } else {
        const TChessboard* root = StateOf(p).m_pRoot;
        code = root != nullptr && listed < 64 ? root->m_board[listed] : EMPTY;
    }
    const int v = MaterialValue(code);
    for (int i = 0; i < count; ++i) {
        const uint8_t square = p.m_byMovedBlackPieces[i];
        if (i == f || square > 63)
            continue;
        const int w = MaterialValue(p.m_board[square]);
        if (OrEqual ? w < v : w <= v)
            continue;
        bool near;
        if (current < 64)
            near = SquareDistance(square, current) <= 2 || (listed < 64 && SquareDistance(square, listed) <= 2);
        else
            near = listed < 64 && SquareDistance(square, listed) <= 2;
        if (near && FigureBearsOnVacatedSquare(p, i, f))
            return true;
    }
    return false;
}

// The figure standing on the reply's target square, or -1.
int FigureOfReply(const TChessboard& after)
{
    const uint8_t to = after.m_lastMove.to;
    for (int i = 0; i < FigureCount(after); ++i)
        if (after.m_byMovedBlackPieces[i] == to)
            return i;
    return -1;
}

// The doubtful-escape rule: true when the reply refutes the White move, false when it is a doubtful escape.
bool EscapeRefutes(const TChessboard& before, const TChessboard& after)
{
    const TMove& reply = after.m_lastMove;
    const bool pass = reply.from == reply.to;
    if (!pass && before.m_board[reply.to] != EMPTY)
        return true;
    if (!(after.m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK))
        return true; // no figure assumption to rule the reply out
    const int figure = FigureOfReply(after);
    return figure < 0 || IsUnblockReplyRefutation(after, figure);
}

enum class TFollowUp : uint8_t { MateInOne, CheckWithFewReplies };

// A check C after the reply that leaves Black at most two legal replies, each allowing a mate in one.
bool IsAnsweredByNarrowCheck(TChessboard& after)
{
    if (after.m_wPliesLeft < 2)
        return false;
    TMove checks[TChessboard::MAX_GENERATED_MOVES];
    const uint8_t count = after.GenerateWhiteCheckingMoves(checks);
    for (int i = 0; i < count; ++i) {
        TChessboard& c = CopyToChildSlot(after);
        TMove move = checks[i];
        if (c.MakeWhiteMove(&move) == 0 || c.m_chBlackKingChecker < 0)
            continue;
        TMove replies[MOVE_BUFFER_SIZE];
        uint8_t n = GenerateBlackReplyList(c, replies);
        n = FilterLegalBlackMoves(c, replies, n);
        if (n > 2)
            continue;
        const TReplyWalk walk = WalkBlackReplyList(c, replies, n, [](TChessboard& d, const TMove&) {
            return d.m_wPliesLeft != 0 && HasWhiteMateInOne(d);
        });
        if (walk.m_end == TReplyWalk::Complete)
            return true;
    }
    return false;
}

// Steps 2 and 3 of the mate-within-3 and mate-within-5 tests: 1 mate, 2 doubtful, 0 none.
template <TFollowUp Follow>
uint8_t SearchWithDoubtfulEscapes(TChessboard& p)
{
    TMove moves[MOVE_BUFFER_SIZE];
    const uint8_t count = GenerateWhiteMoveList(p, moves);
    bool doubtful = false;
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(p);
        TMove move = moves[i];
        if (child.MakeWhiteMove(&move) == 0)
            continue;
        bool escape = false;
        const TReplyWalk walk = WalkBlackReplies(child, [&](TChessboard& after, const TMove&) {
            if (after.m_wPliesLeft >= 1 && HasWhiteMateInOne(after))
                return true;
            if constexpr (Follow == TFollowUp::CheckWithFewReplies)
                if (IsAnsweredByNarrowCheck(after))
                    return true;
            if (EscapeRefutes(child, after))
                return false;
            escape = true;
            return true;
        });
        if (walk.m_end != TReplyWalk::Complete)
            continue;
        if (escape) {
            doubtful = true;
            continue;
        }
        if (walk.AllPassed(child))
            return SHORT_MATE_FOUND;
    }
    return doubtful ? SHORT_MATE_DOUBTFUL : SHORT_MATE_NONE;
}

// White king steps (castling left out) ending at king distance 2 from the Black king, not yet listed.
int AddWhiteKingMovesToDistanceTwo(const TChessboard& p, TMove* moves, int count)
{
    const int kf = p.m_byWhiteKingFile, kr = p.m_byWhiteKingRank;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = kf + df, r = kr + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r) || (p.m_board[Square(f, r)] & WHITE))
                continue;
            if (KingDistance(f, r, p.m_byBlackKingFile, p.m_byBlackKingRank) != 2)
                continue;
            const TMove step = MakeMove(Square(kf, kr), Square(f, r));
            bool listed = false;
            for (int i = 0; i < count && !listed; ++i)
                listed = IsSameMove(moves[i], step);
            if (!listed)
                moves[count++] = step;
        }
    return count;
}

// Keeps the captures of a Black bishop, rook, queen or knight that attacks a square of the Black king's area
// (the king's square and its neighbours).
int KeepCapturesOfPiecesNearBlackKing(const TChessboard& p, TMove* moves, int count)
{
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t target = moves[i].to;
        if (p.m_board[target] < BB)
            continue;
        bool bears = false;
        for (int df = -1; df <= 1 && !bears; ++df)
            for (int dr = -1; dr <= 1 && !bears; ++dr) {
                const int f = p.m_byBlackKingFile + df, r = p.m_byBlackKingRank + dr;
                if (IsOnBoard(f, r) && Square(f, r) != target)
                    bears = p.DoesPieceAttackSquare(Square(f, r), target);
            }
        if (bears)
            moves[kept++] = moves[i];
    }
    return kept;
}

} // namespace

bool HasStrongerFigureNear(const TChessboard& position, int figure) { return FigureNear<false>(position, figure); }
bool HasEqualOrStrongerFigureNear(const TChessboard& position, int figure) { return FigureNear<true>(position, figure); }

bool IsUnblockReplyRefutation(const TChessboard& position, int figure)
{
    if (figure < 0 || figure >= FigureCount(position))
        return true;
    const uint8_t current = position.m_byMovedBlackPieces[figure];
    if (current > 63)
        return HasStrongerFigureNear(position, figure);
    const uint8_t listed = ListedSquare(position, figure);
    const TMove& reply = position.m_lastMove;
    const TChessboard* before = position.m_pParent;
    const bool capture = reply.from != reply.to && before != nullptr && before->m_board[reply.to] != EMPTY;
    if (listed < 64 && SquareDistance(current, listed) <= 1 && !capture &&
        (!IsWhiteInCheck(position) || !HasEqualOrStrongerFigureNear(position, figure)))
        return false;
    // CanWhiteCaptureOnSquare works on the board without changing it in the end.
    TChessboard& board = const_cast<TChessboard&>(position);
    if (!CanWhiteCaptureOnSquare(board, FileOf(current), RankOf(current)))
        return true;
    return HasEqualOrStrongerFigureNear(position, figure);
}

namespace {

// A stored mate within the plies answers at once; otherwise the search, and a definite "none" is stored.
template <TFollowUp F>
uint8_t ProbeSearchAndStore(TChessboard& position, uint16_t plies)
{
    if (Probe(position, plies, 0xFFFF) == REG_MATE)
        return SHORT_MATE_FOUND;
    const uint8_t answer = SearchWithDoubtfulEscapes<F>(position);
    if (answer == SHORT_MATE_NONE)
        Store(position, false);
    return answer;
}

} // namespace

uint8_t HasWhiteMateInTwoOrDoubtful(TChessboard& position)
{
    return ProbeSearchAndStore<TFollowUp::MateInOne>(position, 3);
}

uint8_t HasWhiteMateInThreeByCheckOrDoubtful(TChessboard& position)
{
    return ProbeSearchAndStore<TFollowUp::CheckWithFewReplies>(position, 5);
}

uint8_t HasWhiteForcingCheckMateInTwoOrDoubtful(TChessboard& position)
{
    if (Probe(position, 3, 0xFFFF) == REG_MATE)
        return SHORT_MATE_FOUND;
    TMove checks[TChessboard::MAX_GENERATED_MOVES];
    const uint8_t count = position.GenerateWhiteCheckingMoves(checks);
    bool doubtful = false;
    for (int i = 0; i < count; ++i) {
        TChessboard& c = CopyToChildSlot(position);
        TMove move = checks[i];
        if (c.MakeWhiteMove(&move) == 0)
            continue;
        TMove replies[MOVE_BUFFER_SIZE];
        uint8_t n = GenerateBlackReplyList(c, replies);
        n = FilterLegalBlackMoves(c, replies, n);
        if (n == 0) {
            if (IsBlackInCheck(c))
                return SHORT_MATE_FOUND;
            continue; // stalemate
        }
        if (n > 1)
            continue;
        const TMove only = replies[0];
        const uint8_t king = c.BlackKingSquare();
        const bool corner = only.to == 0 || only.to == 7 || only.to == 56 || only.to == 63;
        if ((only.from == king && only.from != only.to && !corner) || c.m_board[only.to] != EMPTY)
            continue;
        TChessboard& after = CopyToChildSlot(c);
        TMove reply = only;
        const uint8_t r = after.MakeBlackMove(&reply, false);
        if (r == 0)
            return SHORT_MATE_FOUND; // Black stays in check without a reply
        if (r != 1)
            continue;
        if (after.m_wPliesLeft >= 1 && HasWhiteMateInOne(after))
            return SHORT_MATE_FOUND;
        if (EscapeRefutes(c, after))
            continue;
        doubtful = true;
    }
    return doubtful ? SHORT_MATE_DOUBTFUL : SHORT_MATE_NONE;
}

int ListWhiteForcingCandidates(const TChessboard& position, TMove* candidates)
{
    int count = position.GenerateWhiteCheckingMoves(candidates);
    if (KingDistance(position.m_byWhiteKingFile, position.m_byWhiteKingRank, position.m_byBlackKingFile,
                     position.m_byBlackKingRank) < 4)
        count = AddWhiteKingMovesToDistanceTwo(position, candidates, count);
    const int listedBefore = count;
    TMove captures[MOVE_BUFFER_SIZE];
    int captureCount = 0;
    for (uint8_t square = 0; square < 64 && captureCount <= 255 - 28; ++square)
        if (position.m_board[square] & WHITE)
            captureCount += position.GenerateWhitePieceCaptures(square, captures + captureCount);
    captureCount = KeepCapturesOfPiecesNearBlackKing(position, captures, captureCount);
    for (int i = 0; i < captureCount; ++i) {
        bool listed = false;
        for (int j = 0; j < listedBefore && !listed; ++j)
            listed = IsSameMove(candidates[j], captures[i]);
        if (!listed)
            candidates[count++] = captures[i];
    }
    return count;
}

bool HasWhiteMateInTwoByCandidates(TChessboard& position)
{
    const uint8_t stored = Probe(position, 3, 3);
    if (stored == REG_MATE)
        return true;
    if (stored == REG_NO_MATE)
        return false;
    TMove candidates[2 * MOVE_BUFFER_SIZE];
    const int count = ListWhiteForcingCandidates(position, candidates);
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(position);
        TMove move = candidates[i];
        if (child.MakeWhiteMove(&move) == 0)
            continue;
        const auto mateInOne = [](TChessboard& after) { return after.m_wPliesLeft != 0 && HasWhiteMateInOne(after); };
        if (!DoAllBlackRepliesPass(child, mateInOne))
            continue;
        Store(position, true);
        return true;
    }
    return false;
}

bool HasWhiteMateWithinThreePlies(TChessboard& after)
{
    if (after.m_wPliesLeft <= 1)
        return after.m_wPliesLeft == 1 && HasWhiteMateInOne(after);
    if (after.m_wPliesLeft <= 3)
        return HasWhiteMateInTwo(after);
    TChessboard& limited = *ChildSlot(after);
    limited = after;
    limited.m_pParent = after.m_pParent;
    limited.m_wPliesLeft = 3;
    return HasWhiteMateInTwo(limited);
}

bool AllBlackRepliesAllowMateWithinThree(TChessboard& position)
{
    return DoAllBlackRepliesPass(position, [](TChessboard& after) { return HasWhiteMateWithinThreePlies(after); });
}

// The predicates reach these tests (and the safe-check test) through the hook table; this translation unit is linked
// wherever the short searches are, and its static initialiser installs them.
[[maybe_unused]] const bool PredicateHooksInstalled = (InstallPredicateHooks(), true);
