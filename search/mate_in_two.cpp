// Mate-in-two leaf tests (see mate_in_two.h).

#include "search/mate_in_two.h"

#include "core/problem/chess_problem.h"
#include "core/rules/fen.h"
#include "core/rules/search_context.h"
#include "register/shared_lock.h"
#include "register/temporary_register.h"
#include "search/checking_scan.h"
#include "search/leaf_mate_tests.h"

namespace {

// ---- Register keys ----

// The side to move might capture en passant: the last move was a double step of an enemy pawn that now stands
// next to a pawn of the side to move, and the side to move is not in check or in check from that pawn.
bool IsEnPassantOpen(const TChessboard& position)
{
    const TMove& last = position.m_lastMove;
    if (last.to > 63)
        return false;
    const uint8_t to = last.to;
    const bool white = position.IsWhiteToMove();
    const int checker = white ? position.m_chWhiteKingChecker : position.m_chBlackKingChecker;
    if (checker >= 0 && checker != to)
        return false;
    uint8_t ownPawn;
    if (white) {
        if (RankOf(to) != 4 || last.from != to + 16 || position.m_board[to] != BP)
            return false;
        ownPawn = WP;
    } else {
        if (RankOf(to) != 3 || last.from + 16 != to || position.m_board[to] != WP)
            return false;
        ownPawn = BP;
    }
    return (FileOf(to) > 0 && position.m_board[to - 1] == ownPawn) ||
           (FileOf(to) < 7 && position.m_board[to + 1] == ownPawn);
}

// The castlings that the bare board suggests: a king on its home square with a rook in a corner.
uint8_t CastlingSuggestedByBoard(const uint8_t* board)
{
    uint8_t rights = 0;
    if (board[Square(4, 0)] == WK) {
        if (board[Square(7, 0)] == WR)
            rights |= CASTLE_WHITE_KINGSIDE;
        if (board[Square(0, 0)] == WR)
            rights |= CASTLE_WHITE_QUEENSIDE;
    }
    if (board[Square(4, 7)] == BK) {
        if (board[Square(7, 7)] == BR)
            rights |= CASTLE_BLACK_KINGSIDE;
        if (board[Square(0, 7)] == BR)
            rights |= CASTLE_BLACK_QUEENSIDE;
    }
    return rights;
}

TAggregatedTemporaryChessboardRegister* ProblemRegister(const TChessboard& position)
{
    // The kernel keeps the problem's register behind an opaque link; it is always the aggregated register.
    return position.m_pProblem != nullptr ? position.m_pProblem->m_pTemporaryRegister : nullptr;
}

// Register answer for a mate within three plies: 1 mate, 0 no mate, 254 nothing usable. The mate entry is looked
// at first (an item with both mate plies 3 and no-mate plies 3 answers mate).
uint8_t ProbeMateInTwo(TAggregatedTemporaryChessboardRegister& reg, TChessboard& position)
{
    TRegisterKeyMarker marker(position);
    const uint32_t hash = PositionHash(position.m_board);
    uint16_t matePlies = 0, noMatePlies = 0;
    {
        TBucketReadGuard guard(reg.m_tableLocks, hash);
        if (!reg.m_map.HasBuckets())
            return REG_NOT_FOUND;
        const TTempRegisterItem* item = reg.m_map.Lookup(position.m_board, hash);
        if (item == nullptr)
            return REG_NOT_FOUND;
        matePlies = item->m_wFirst;
        noMatePlies = item->m_wSecond;
    }
    if (matePlies >= 1 && matePlies <= 3)
        return REG_MATE;
    if (noMatePlies >= 3)
        return REG_NO_MATE;
    return REG_NOT_FOUND;
}

// Nothing may be stored: a postponement or stop is pending for this thread (or for all), the context is being
// left (stop level 2 or more) or its search was cancelled by the scheduler.
bool IsStoreForbidden(const TChessboard& position)
{
    const TSearchState& state = position.m_pSearchContext->m_state;
    if (position.m_pProblem != nullptr) {
        const TChessProblem& problem = *position.m_pProblem;
        if (problem.m_byCommand.load(std::memory_order_relaxed) >= CMD_POSTPONE) {
            const int16_t target = problem.m_shCommandThread.load(std::memory_order_relaxed);
            if (target == CMD_ALL_THREADS || target == state.m_shThreadId)
                return true;
        }
    }
    return state.m_byStopLevel.load(std::memory_order_relaxed) >= 2 ||
           state.m_byCancelCount.load(std::memory_order_relaxed) != 0;
}

void StoreMateInTwo(TAggregatedTemporaryChessboardRegister& reg, TChessboard& position, bool mate)
{
    TRegisterKeyMarker marker(position);
    const uint32_t capacity = reg.GetCapacity();
    if (reg.GetTableCount() >= capacity) {
        if (capacity == 0)
            return;
        TAggregatedTemporaryChessboardRegister* owner = reg.m_pOwner != nullptr ? reg.m_pOwner : &reg;
        owner->EmptySomeDataWhenRegisterFull(false);
        if (reg.GetTableCount() >= reg.GetCapacity())
            return;
    }
    reg.Insert(3, position, mate);
}

// Every White move (the evasions in check), each made on a copy; the first after which every Black reply allows
// a mate in one (or that mates at once) gives true.
bool SearchWhiteMateInTwo(TChessboard& position)
{
    TChessboard& child = *ChildSlot(position);
    auto tryMove = [&](TMove move) {
        child = position;
        child.m_pParent = &position;
        return child.MakeWhiteMove(&move) != 0 && AllBlackRepliesAllowMateInOne(child);
    };
    if (position.m_chWhiteKingChecker >= 0) {
        TMove evasions[TChessboard::MAX_GENERATED_MOVES];
        const uint8_t count = position.GenerateWhiteEvasions(evasions);
        for (uint8_t i = 0; i < count; ++i)
            if (tryMove(evasions[i]))
                return true;
        return false;
    }
    for (uint8_t square = 0; square < 64; ++square) {
        if ((position.m_board[square] & WHITE) == 0)
            continue;
        TMove moves[32]; // a queen has at most 27 moves, a pawn 12, a king 10
        const uint8_t count = position.GenerateWhitePieceMoves(square, moves);
        for (uint8_t i = 0; i < count; ++i)
            if (tryMove(moves[i]))
                return true;
    }
    return false;
}

// The candidate test of the checking mate in two: every candidate, rook, bishop and knight checks included, is
// a move record made with MakeWhiteMove.
template <bool Store>
struct TCheckingMateInTwoTest {
    static constexpr bool PIECE_MOVES_IN_PLACE = false;
    TCheckingMateInTwoTest(const TChessboard&, const TBoardMasks&) {}
    static bool TestMove(TChessboard& p, TMove move) { return TryCheckForMateInTwoRecord<Store>(p, move); }
};

} // namespace

// ---- Register keys ----

bool IsRegisterKeySafe(const TChessboard& position)
{
    if (position.m_pParent == nullptr)
        return true;
    if (IsEnPassantOpen(position))
        return false;
    const uint8_t suggested = CastlingSuggestedByBoard(position.m_board);
    return suggested == 0 || GetCastlingAvailability(position) == suggested;
}

TRegisterKeyMarker::TRegisterKeyMarker(TChessboard& position) : m_position(position)
{
    const uint8_t mode = position.m_byRestrictionMode & 3;
    if (mode != 1 && mode != 2)
        return;
    for (int square = position.m_byRestrictionMode & 1; square < 64; square += 2) {
        if (position.m_board[square] == EMPTY) {
            position.m_board[square] = BB;
            m_bySquare = static_cast<uint8_t>(square);
            return;
        }
    }
}

// ---- Checking mate in two ----

template <bool Store>
bool TryCheckForMateInTwoRecord(TChessboard& position, TMove move)
{
    TChessboard& child = *ChildSlot(position);
    child = position;
    child.m_pParent = &position;
    if (child.MakeWhiteMove(&move) == 0 || child.m_chBlackKingChecker < 0)
        return false;
    if (child.HasBlackLegalEvasion()) {
        if (position.m_wPliesLeft <= 1)
            return false;
        const int8_t checker = child.m_chBlackKingChecker;
        if (checker != DOUBLE_CHECK && child.CanBlackCaptureOn(FileOf(checker), RankOf(checker)))
            return false; // a check met by taking the checker is not pursued
        if (!AllBlackRepliesAllowMateInOne(child))
            return false;
    }
    if constexpr (Store)
        position.m_pSearchContext->m_state.m_mateMove = move;
    return true;
}

template bool TryCheckForMateInTwoRecord<false>(TChessboard&, TMove);
template bool TryCheckForMateInTwoRecord<true>(TChessboard&, TMove);

template <bool Store>
bool WhiteCheckingMateInTwoTest(TChessboard& position)
{
    return checking_scan::ScanCheckingCandidates<TCheckingMateInTwoTest<Store>>(position);
}

template bool WhiteCheckingMateInTwoTest<false>(TChessboard&);
template bool WhiteCheckingMateInTwoTest<true>(TChessboard&);

// ---- Mate in two with the register ----

bool HasWhiteMateInTwo(TChessboard& position)
{
    const TSearchState& state = position.m_pSearchContext->m_state;
    const bool deep = position.m_wPliesAtRoot > 9;
    TAggregatedTemporaryChessboardRegister* reg = deep ? ProblemRegister(position) : nullptr;
    const bool probe = reg != nullptr &&
                       (position.m_wPliesLeft >= 3 || (state.m_byQuickerMateNesting != 0 && state.m_wQuickerMateDepth > 0));
    const bool keySafe = probe && IsRegisterKeySafe(position);
    if (keySafe) {
        const uint8_t answer = ProbeMateInTwo(*reg, position);
        if (answer == REG_MATE)
            return true;
        if (answer == REG_NO_MATE)
            return false;
    }

    // With fewer than three plies left (a quicker-mate driver may ask so) the ply stack has no slots below for
    // Black's reply and White's answer: only a mate in one is looked for.
    const bool mate = position.m_wPliesLeft >= 3 ? SearchWhiteMateInTwo(position) : HasWhiteMateInOne(position);

    if (reg == nullptr || position.m_wPliesLeft < 3)
        return mate;
    if (!keySafe || IsStoreForbidden(position)) // with 3 plies left the probe has judged the key
        return mate;
    StoreMateInTwo(*reg, position, mate);
    return mate;
}

