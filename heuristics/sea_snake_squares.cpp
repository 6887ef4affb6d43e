// The White king's square tests of the sea-snake analysis and the deep short-mate tests behind them: one
// template family, the instances differing only in which deep test follows a Black reply.
#include <cstring>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/node_filter_helpers.h"
#include "heuristics/register_mate_tests.h"
#include "heuristics/sea_snake.h"
#include "search/fixed_depth.h"
#include "search/leaf_mate_tests.h"
#include "search/mate_in_two.h"
#include "search/reply_tests.h"
#include "search/search_support.h"

namespace {

using predicates::MOVE_BUFFER;

constexpr uint8_t NONE = 255;

bool IsOfficer(uint8_t code) { return (code & KIND_MASK) >= KIND_BISHOP; }

void AddKingSquare(TSquareList* list, uint8_t square)
{
    if (list != nullptr && (list->Contains(square) || list->m_byCount < 23))
        list->AddUnique(square);
}

// Every Black reply allows a short mate, the quiet moves of the sea-snake piece apart (under SH_SEASNAKE: on its
// pendulum square, else on its first square, else where the record's search finds it).
bool DoAllBlackRepliesAllowShortMate(TChessboard& p, const TSeaSnakeData& data)
{
    uint8_t exempt = 255;
    const TSeaSnakeSquares& squares = data.m_record.m_squares;
    if ((p.m_dwSpecialHeuristics & SH_SEASNAKE) != 0) {
        if (squares.m_byPendulum < 64 && p.m_board[squares.m_byPendulum] == squares.m_byPiece)
            exempt = squares.m_byPendulum;
        else if (squares.m_byFirst < 64 && p.m_board[squares.m_byFirst] == squares.m_byPiece)
            exempt = squares.m_byFirst;
        else if (static_cast<int8_t>(squares.m_byFirst) >= 0)
            exempt = FindKeyPieceSquare(p, squares);
    }
    return DoAllBlackRepliesAllowShortMateExcept(p, exempt);
}

// The position the king tests work on, Black to move: after a White pass in the next slot (the White king's
// checker cleared) when White is to move. Null without a square, a context, or a White move left to mate with.
TChessboard* KingTestBase(TChessboard& p, int file, int rank)
{
    if (!IsOnBoard(file, rank) || p.m_pSearchContext == nullptr)
        return nullptr;
    TChessboard* base = &p;
    if (p.IsWhiteToMove()) {
        base = &CopyToChildSlot(p);
        if (!base->MakeNullMoveAtWhiteKing())
            return nullptr;
        base->m_chWhiteKingChecker = static_cast<int8_t>(NO_CHECK);
    }
    return base->m_wPliesLeft < 2 ? nullptr : base;
}

template <int Instance, bool Found>
uint8_t DeepAfterReply(TChessboard& child, TMove reply, TSquareList* kingSquares, const TSeaSnakeData& data)
{
    if constexpr (Instance == 1)
        return TryWhiteShortMateMoves<Found ? TSeaSnakeDeep::Deep2 : TSeaSnakeDeep::Deep>(child, reply, kingSquares,
                                                                                            data);
    else if constexpr (Instance == 2)
        return TryWhiteShortMateMoves<Found ? TSeaSnakeDeep::WithRegister : TSeaSnakeDeep::Deep2>(
            child, reply, kingSquares, data);
    else if constexpr (Instance == 3)
        return TryWhiteShortMateMoves<Found ? TSeaSnakeDeep::Quick : TSeaSnakeDeep::WithRegister>(
            child, reply, kingSquares, data);
    else if constexpr (Instance == 4)
        return TryWhiteShortMateMoves<Found ? TSeaSnakeDeep::Deep : TSeaSnakeDeep::Deep0>(child, reply, kingSquares,
                                                                                            data);
    else
        return TryWhiteShortMateMoves<TSeaSnakeDeep::Deep0>(child, reply, kingSquares, data);
}

// Black to move: the replies (evasions in check; else every piece and the pass under a restriction mode).
uint8_t BlackReplies(const TChessboard& p, TMove* moves) { return GenerateBlackReplyList(p, moves); }

} // namespace

bool HasWhiteMateWithinPlies(TChessboard& p, int n, bool (*test)(TChessboard&))
{
    if (p.m_wPliesLeft == 1)
        return HasWhiteMateInOne(p);
    if (p.m_wPliesLeft <= n)
        return test(p);
    TChessboard& cut = *ChildSlot(p);
    cut = p;
    cut.m_wPliesLeft = static_cast<uint16_t>(n);
    return test(cut);
}

bool BlackOfficerHasLegalMove(const TChessboard& p)
{
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = p.m_board[s];
        if (!(code & BLACK) || !IsOfficer(code))
            continue;
        TMove moves[32];
        const uint8_t n = p.GenerateBlackPieceMoves(static_cast<uint8_t>(s), moves);
        if (FilterLegalBlackMoves(p, moves, n) > 0)
            return true;
    }
    return false;
}

uint8_t CanBlackOfficerMoveAfter(TChessboard& p, TMove move)
{
    TChessboard& after = CopyToChildSlot(p);
    const uint8_t made = p.IsWhiteToMove() ? after.MakeWhiteMove(&move) : after.MakeBlackMove(&move, false);
    if (made == 0)
        return 0;
    if (made == 255)
        return 1;
    TChessboard* result = &after;
    if (after.IsWhiteToMove()) {
        if (!IsWhiteInCheck(after)) {
            TChessboard& passed = CopyToChildSlot(after);
            if (!passed.MakeNullMoveAtWhiteKing())
                return 1;
            result = &passed;
        } else {
            const int checker = after.m_chWhiteKingChecker;
            if (checker == DOUBLE_CHECK || after.m_board[checker] != BP
                || !after.CanWhitePawnCaptureOn(FileOf(checker), RankOf(checker)))
                return 1;
            const int pawnFile = 2 * FileOf(checker) - after.m_byWhiteKingFile;
            const int pawnRank = after.m_byWhiteKingRank;
            if (!IsOnBoard(pawnFile, pawnRank) || after.m_board[Square(pawnFile, pawnRank)] != WP
                || after.IsPinnedToWhiteKing(pawnFile, pawnRank))
                return 1;
            TChessboard& taken = CopyToChildSlot(after);
            TMove capture = MakeMove(Square(pawnFile, pawnRank), static_cast<uint8_t>(checker), 0);
            if (taken.MakeWhiteMove(&capture) == 0)
                return 1;
            result = &taken;
        }
    }
    return BlackOfficerHasLegalMove(*result) ? 1 : 0;
}

template <int Instance>
uint8_t TestWhiteKingOnSquare(TChessboard& position, int file, int rank, const TSeaSnakeData& data,
                              TSquareList* kingSquares, uint8_t* pawnFlag)
{
    if (pawnFlag != nullptr)
        *pawnFlag = 0;
    TChessboard* base = KingTestBase(position, file, rank);
    if (base == nullptr)
        return 0;
    TChessboard& p = *base;
    const uint8_t s = Square(file, rank);
    const TSeaSnakeSquares& squares = data.m_record.m_squares;
    const uint8_t code = p.m_board[s];
    const bool pendulumOnOne = s == squares.m_byPendulum && code == squares.m_byPiece && code != EMPTY;
    if (code != EMPTY && code != WK && code != BP && !pendulumOnOne)
        return 0;
    if (!p.IsSquareAttackedByBlackWithout(file, rank, p.WhiteKingSquare()))
        return AnalyseWhiteKingOnSquare<Instance>(p, file, rank, data, kingSquares);

    if (pawnFlag == nullptr || p.m_byPieceCount[PC_BLACK_PAWNS] == 0 || rank >= 6)
        return 0;
    // The attacking Black pawns: usable when not pinned to their king off the diagonal through the square.
    uint8_t pawns[2];
    int count = 0;
    bool usable = false;
    for (int pf : {file - 1, file + 1}) {
        if (!IsOnBoard(pf, rank + 1) || p.m_board[Square(pf, rank + 1)] != BP)
            continue;
        pawns[count++] = Square(pf, rank + 1);
        usable = usable || p.PassesBlackPinRule(pf, rank + 1, file, rank);
    }
    if (!usable)
        return 0;
    bool stillAttacked;
    {
        uint8_t lifted[2];
        for (int i = 0; i < count; ++i) {
            lifted[i] = p.m_board[pawns[i]];
            p.m_board[pawns[i]] = EMPTY;
        }
        stillAttacked = p.IsSquareAttackedByBlack(file, rank);
        for (int i = 0; i < count; ++i)
            p.m_board[pawns[i]] = lifted[i];
    }
    if (stillAttacked)
        return 0;
    for (int i = 0; i < count; ++i) {
        if (p.IsSquareAttackedByBlack(FileOf(pawns[i]), RankOf(pawns[i])))
            return 0;
        TSquareList scratch{};
        uint8_t scratchFlag = 0;
        if (TestWhiteKingOnSquare<Instance>(p, FileOf(pawns[i]), RankOf(pawns[i]), data, &scratch, &scratchFlag) == 0)
            return 0;
    }
    uint8_t result;
    {
        TemporaryPieceRemoval first(p, pawns[0]);
        if (count == 2) {
            TemporaryPieceRemoval second(p, pawns[1]);
            TSquareList scratch{};
            uint8_t scratchFlag = 0;
            result = TestWhiteKingOnSquare<Instance>(p, file, rank, data, &scratch, &scratchFlag);
        } else {
            TSquareList scratch{};
            uint8_t scratchFlag = 0;
            result = TestWhiteKingOnSquare<Instance>(p, file, rank, data, &scratch, &scratchFlag);
        }
    }
    *pawnFlag = result;
    return 0;
}

template <int Instance>
uint8_t AnalyseWhiteKingOnSquare(TChessboard& position, int file, int rank, const TSeaSnakeData& data,
                                 TSquareList* kingSquares)
{
    TChessboard* base = KingTestBase(position, file, rank);
    if (base == nullptr)
        return 0;
    TChessboard& p = *base;
    const TChessboard saved = p;
    const bool flanking = AreFlankingWhitePawnsFree(p);
    const uint8_t s = Square(file, rank);
    const TSeaSnakeSquares& squares = data.m_record.m_squares;

    // The White king onto the square.
    const uint8_t taken = p.m_board[s];
    if (taken != EMPTY && taken != WK) {
        p.m_board[s] = EMPTY;
        const int index = PieceCountIndex(taken);
        if (index >= 0 && p.m_byPieceCount[index] > 0)
            --p.m_byPieceCount[index];
        if ((taken & WHITE) != 0)
            p.RebuildWhitePieceSquares();
        if ((p.m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) != 0
            && std::memchr(p.m_byMovedBlackPieces, s, sizeof p.m_byMovedBlackPieces) != nullptr) {
            p.m_dwSpecialHeuristics &= ~SH_DONTLETFIGUREUNBLOCK;
            p.m_dwHeurParams = p.ComputeHeurParams();
        }
    }
    p.m_board[p.WhiteKingSquare()] = EMPTY;
    p.m_board[s] = WK;
    p.m_byWhiteKingFile = static_cast<int8_t>(file);
    p.m_byWhiteKingRank = static_cast<int8_t>(rank);
    uint8_t attackers[40];
    const uint8_t attackerCount =
        p.CollectWhiteAttackersWithKingPinMarked(p.m_byBlackKingFile, p.m_byBlackKingRank, attackers);
    if (attackerCount == 1)
        p.m_chBlackKingChecker = static_cast<int8_t>(attackers[0] & 0x3F);
    else if (attackerCount > 1)
        p.m_chBlackKingChecker = static_cast<int8_t>(DOUBLE_CHECK);

    // The pendulum piece's square.
    uint8_t key = NONE;
    if (static_cast<int8_t>(squares.m_byFirst) >= 0) {
        if (squares.m_byFirst < 64 && p.m_board[squares.m_byFirst] == squares.m_byPiece)
            key = squares.m_byFirst;
        else if (squares.m_byPendulum < 64 && p.m_board[squares.m_byPendulum] == squares.m_byPiece)
            key = squares.m_byPendulum;
        else
            key = FindKeyPieceSquare(p, squares);
    }

    TMove replies[MOVE_BUFFER];
    const uint8_t count = BlackReplies(p, replies);
    uint8_t result = 1;
    for (int i = 0; i < count && result == 1; ++i) {
        TMove reply = replies[i];
        const uint8_t moving = p.m_board[reply.from];
        if (reply.from == key || (flanking && moving == BK))
            continue;
        if (moving == BP
            && (!CanBlackPawnCaptureFrom(p, reply.to) || BlackOfficerHasLegalMove(p)
                || CanBlackOfficerMoveAfter(p, reply) == 0))
            continue;
        if (data.m_lists.m_captureOrigins.Contains(reply.from))
            break;
        TChessboard& child = CopyToChildSlot(p);
        const uint8_t made = child.MakeBlackMove(&reply, false);
        if (made == 0)
            continue;
        if (made == 255) {
            result = 0;
            break;
        }
        if (HasWhiteMateInOne(child))
            continue;
        const uint8_t deep = key == NONE ? DeepAfterReply<Instance, false>(child, reply, kingSquares, data)
                                         : DeepAfterReply<Instance, true>(child, reply, kingSquares, data);
        if (deep == 0)
            result = 0;
    }
    p = saved;
    return result;
}

template <TSeaSnakeDeep Kind>
bool HasBlackEscapeReply(TChessboard& p, TMove excluded)
{
    TMove replies[MOVE_BUFFER];
    const uint8_t count = BlackReplies(p, replies);
    for (int i = 0; i < count; ++i) {
        TMove reply = replies[i];
        if (reply.from == excluded.to && reply.to == excluded.from)
            continue;
        TChessboard& child = CopyToChildSlot(p);
        const uint8_t made = child.MakeBlackMove(&reply, false);
        if (made == 0)
            continue;
        if (made == 255)
            return true;
        if (HasWhiteMateInOne(child))
            continue;
        if constexpr (Kind == TSeaSnakeDeep::Quick)
            if (!IsWhiteInCheck(child))
                return true;
        const bool mates = Kind == TSeaSnakeDeep::WithRegister || Kind == TSeaSnakeDeep::Quick
                               ? HasWhiteMateWithinPlies(child, 3, HasWhiteMateInTwo)
                               : HasWhiteMateWithinPlies(child, 5, HasWhiteMateInThreeByCheck);
        if (mates)
            continue;
        if (reply.to != excluded.from)
            return true;
        if (child.m_wPliesLeft == 1)
            return true;
        if (child.m_wPliesLeft == 3 ? HasBlackOfficerMoveAvoidingMateInOne(child)
                                    : HasBlackOfficerMoveAvoidingShortMate(child))
            return true;
    }
    return false;
}

template <TSeaSnakeDeep Kind>
uint8_t TryWhiteShortMateMoves(TChessboard& p, TMove excluded, TSquareList* kingSquares, const TSeaSnakeData& data)
{
    constexpr bool CAPTURES =
        Kind == TSeaSnakeDeep::Deep || Kind == TSeaSnakeDeep::Deep2 || Kind == TSeaSnakeDeep::Deep0;
    constexpr TSeaSnakeDeep ESCAPE = CAPTURES ? TSeaSnakeDeep::Deep : Kind;
    const bool probe = Kind == TSeaSnakeDeep::Quick ? HasWhiteMateWithinPlies(p, 3, HasWhiteMateInTwo)
                                                    : HasWhiteShortMateWithRegister(p);
    if (probe)
        return 1;
    if (p.m_wPliesLeft < 3)
        return 0; // beyond the mate in one nothing can mate in time

    if constexpr (CAPTURES) {
        // A capture wins when every Black reply is answered: a pawn check by the king test on the pawn's square,
        // else by the short probe (or, after White took an officer, the deeper tests).
        const bool won = ForEachExaminedWhiteCapture(p, [&](const TMove&, uint8_t victim, TChessboard& after) {
            const bool tookOfficer = IsOfficer(victim);
            const bool check = IsBlackInCheck(after);
            TMove replies[MOVE_BUFFER];
            const uint8_t replyCount = BlackReplies(after, replies);
            bool probed = false, fails = false, anyLegal = false;
            for (int r = 0; r < replyCount && !fails; ++r) {
                TMove reply = replies[r];
                const uint8_t replyVictim = after.m_board[reply.to];
                TChessboard& answered = CopyToChildSlot(after);
                const uint8_t made = answered.MakeBlackMove(&reply, false);
                if (made == 0)
                    continue;
                anyLegal = true;
                if (made == 255) {
                    fails = true;
                    break;
                }
                bool done = false;
                if (answered.m_chWhiteKingChecker == reply.to && answered.m_board[reply.to] == BP
                    && !answered.IsSquareAttackedByBlack(FileOf(reply.to), RankOf(reply.to))) {
                    TemporaryPieceRemoval pawn(answered, reply.to);
                    constexpr int KING_TEST = Kind == TSeaSnakeDeep::Deep2 ? 1 : 4;
                    done = TestWhiteKingOnSquare<KING_TEST>(answered, FileOf(reply.to), RankOf(reply.to), data,
                                                            kingSquares, nullptr) != 0;
                }
                if (!done) {
                    probed = true;
                    done = HasWhiteShortMateNoRegister(answered);
                }
                if (!done && Kind == TSeaSnakeDeep::Deep0 && tookOfficer)
                    done = HasWhiteMateInFourForFilter(answered);
                if (!done && !IsOfficer(replyVictim) && tookOfficer)
                    done = DoAllBlackRepliesAllowShortMate(after, data);
                fails = !done;
            }
            if (!anyLegal && !fails)
                return check; // mated, or a stalemate passed over
            return !fails && (probed || check);
        });
        if (won)
            return 1;
    }

    if (p.m_pParent != nullptr && p.m_lastMove.from != p.m_lastMove.to
        && p.m_pParent->m_board[p.m_lastMove.to] != EMPTY)
        return 0;

    TMove moves[MOVE_BUFFER];
    const uint8_t count = GenerateWhiteMoveList(p, moves);
    uint8_t result = 0;
    for (int i = 0; i < count; ++i) {
        TMove move = moves[i];
        const uint8_t victim = p.m_board[move.to];
        const bool kingMove = move.from == p.WhiteKingSquare();
        TChessboard& after = CopyToChildSlot(p);
        if (after.MakeWhiteMove(&move) == 0)
            continue;
        if (IsOfficer(victim) && (victim & BLACK) && DoAllBlackRepliesAllowShortMate(after, data))
            return 1;
        if (HasBlackEscapeReply<ESCAPE>(after, excluded))
            continue;
        if (kingSquares == nullptr)
            return 1;
        if (kingMove)
            AddKingSquare(kingSquares, move.to);
        result = 1;
    }
    return result;
}

template uint8_t TestWhiteKingOnSquare<0>(TChessboard&, int, int, const TSeaSnakeData&, TSquareList*, uint8_t*);
template uint8_t TestWhiteKingOnSquare<1>(TChessboard&, int, int, const TSeaSnakeData&, TSquareList*, uint8_t*);
template uint8_t TestWhiteKingOnSquare<2>(TChessboard&, int, int, const TSeaSnakeData&, TSquareList*, uint8_t*);
template uint8_t TestWhiteKingOnSquare<3>(TChessboard&, int, int, const TSeaSnakeData&, TSquareList*, uint8_t*);
template uint8_t TestWhiteKingOnSquare<4>(TChessboard&, int, int, const TSeaSnakeData&, TSquareList*, uint8_t*);
template uint8_t AnalyseWhiteKingOnSquare<1>(TChessboard&, int, int, const TSeaSnakeData&, TSquareList*);
template uint8_t TryWhiteShortMateMoves<TSeaSnakeDeep::Quick>(TChessboard&, TMove, TSquareList*,
                                                              const TSeaSnakeData&);
template uint8_t TryWhiteShortMateMoves<TSeaSnakeDeep::Deep>(TChessboard&, TMove, TSquareList*,
                                                             const TSeaSnakeData&);
template bool HasBlackEscapeReply<TSeaSnakeDeep::Deep>(TChessboard&, TMove);
