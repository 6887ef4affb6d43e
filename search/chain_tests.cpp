#include "search/chain_tests.h"

#include <cstring>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "search/search_support.h"

using board_lines::KingDistance;

namespace {

bool IsCapture(const TChessboard& position)
{
    const TMove& move = position.m_lastMove;
    return move.from != move.to && position.m_pParent != nullptr && position.m_pParent->m_board[move.to] != EMPTY;
}

bool IsOfficer(uint8_t code)
{
    const uint8_t kind = code & KIND_MASK;
    return kind == KIND_QUEEN || kind == KIND_ROOK || kind == KIND_BISHOP || kind == KIND_KNIGHT;
}

bool IsBlackOfficer(uint8_t code) { return (code & BLACK) && IsOfficer(code); }

uint8_t BlackOfficerCount(const TChessboard& p)
{
    return static_cast<uint8_t>(p.m_byPieceCount[PC_BLACK_QUEENS] + p.m_byPieceCount[PC_BLACK_ROOKS] +
                                p.m_byPieceCount[PC_BLACK_BISHOPS] + p.m_byPieceCount[PC_BLACK_KNIGHTS]);
}

// The neighbour holds a Black piece other than the king (off-board neighbours do not count).
bool IsBlockedBy(const TChessboard& p, int file, int rank)
{
    if (!IsOnBoard(file, rank))
        return true;
    const uint8_t code = p.m_board[Square(file, rank)];
    return (code & BLACK) && (code & KIND_MASK) != KIND_KING;
}


} // namespace

bool IsCheckingLoopRepetition(const TChessboard& position, int16_t n)
{
    if (position.m_wPliesAtRoot - position.m_wPliesLeft < 2 * n || position.m_pParent == nullptr ||
        position.m_byPieceCount[PC_WHITE_KNIGHTS] == 0)
        return false;
    const TChessboard* q = &position;
    int steps = 0, captures = 0, knightMoves = 0;
    for (;;) {
        if (IsCapture(*q))
            return false;
        const TChessboard* r = q->m_pParent;
        if (r == nullptr || r->m_pParent == nullptr || r->m_chBlackKingChecker < 0)
            return false;
        const TChessboard* next = r->m_pParent;
        const TMove& white = r->m_lastMove;
        if (white.from != white.to && next->m_board[white.to] != EMPTY)
            ++captures;
        if (r->m_board[white.to] == WN)
            ++knightMoves;
        q = next;
        ++steps;
        if (steps >= n && captures > 0 && knightMoves > 0) {
            bool match = true;
            for (int s = 0; s < 64 && match; ++s)
                match = position.m_board[s] == q->m_board[s] ||
                        (position.m_board[s] == EMPTY && (q->m_board[s] & BLACK));
            if (match)
                return true;
        }
    }
}

uint8_t LeastValuablePieceSquare(const uint8_t* board, uint8_t count, const uint8_t* squares)
{
    int best = 99;
    uint8_t square = 255;
    for (int i = 0; i < count; ++i) {
        if (squares[i] >= 64)
            continue;
        const int value = MaterialValue(board[squares[i]]);
        if (value < best) {
            best = value;
            square = squares[i];
        }
    }
    return square;
}

bool RepeatsRootPosition(const TChessboard& position)
{
    const uint8_t captures = position.m_byRestrictionMode;
    if (((captures >> 4) & 3) != 1 || ((captures >> 2) & 3) != 0)
        return false;
    const TSearchState& state = StateOf(position);
    if (state.m_byCapturedBlackPieces[0] != BP)
        return false;
    const uint8_t c = state.m_byCapturedBlackSquares[0];
    if (c >= 64)
        return false;
    if (KingDistance(FileOf(c), RankOf(c), position.m_byBlackKingFile, position.m_byBlackKingRank) > 1 && c >= 16)
        return false;
    auto sameBut = [&](const TChessboard& other) {
        for (int s = 0; s < 64; ++s)
            if (s != c && other.m_board[s] != position.m_board[s])
                return false;
        return true;
    };
    const TChessboard* root = state.m_pRoot;
    if (root != nullptr && sameBut(*root))
        return true;
    const int played = position.m_wPliesAtRoot - position.m_wPliesLeft;
    const TChessboard* stack = position.m_pSearchContext->m_pPositionStack;
    for (int after = 2; after <= 6 && after <= played; after += 2) {
        const int slot = position.m_wPliesAtRoot - (after - 1);
        if (slot < 0 || slot >= POSITION_STACK_SIZE)
            break;
        const TChessboard& earlier = stack[slot];
        if ((earlier.m_byRestrictionMode & 0x3C) != 0)
            continue;
        if (sameBut(earlier))
            return true;
    }
    return false;
}

uint8_t CountUnmovedBlackPieces(const TChessboard& position)
{
    uint8_t inner[36];
    int count = 0;
    for (uint8_t kind : {KIND_QUEEN, KIND_ROOK, KIND_BISHOP, KIND_KNIGHT})
        for (int rank = 1; rank <= 6; ++rank)
            for (int file = 1; file <= 6; ++file)
                if (position.m_board[Square(file, rank)] == (BLACK | kind))
                    inner[count++] = Square(file, rank);
    int result = count;
    const uint8_t figures = StateOf(position).m_byTrackedPieceCount;
    for (int i = 0; i < figures && i < 8; ++i)
        for (int j = 0; j < count; ++j)
            if (position.m_byMovedBlackPieces[i] == inner[j]) {
                --result;
                break;
            }
    return static_cast<uint8_t>(result < 0 ? 0 : result);
}

bool LastCaptureLeavesBlackBlocked(const TChessboard& position)
{
    if (position.m_pParent == nullptr || position.m_lastMove.from == position.m_lastMove.to)
        return false;
    if (position.m_pParent->m_board[position.m_lastMove.to] < 132)
        return false;
    return BlackOfficerCount(position) == 0 || AreBlackOfficersBlocked(position);
}

bool CanBlackOfficerMove(const TChessboard& position)
{
    if (BlackOfficerCount(position) == 0)
        return false;
    TMove moves[32];
    for (uint8_t s = 0; s < 64; ++s) {
        if (position.m_board[s] < 132)
            continue;
        const uint8_t count = position.GenerateBlackPieceMoves(s, moves);
        for (int i = 0; i < count; ++i) {
            TChessboard trial = position;
            trial.m_pParent = const_cast<TChessboard*>(&position);
            TMove move = moves[i];
            if (trial.MakeBlackMoveForReplay(&move, false) != 0)
                return true;
        }
    }
    return false;
}

bool AreBlackOfficersBlocked(const TChessboard& position)
{
    static constexpr int KNIGHT[8][2] = {{-1, -2}, {1, -2}, {-2, -1}, {2, -1}, {-2, 1}, {2, 1}, {-1, 2}, {1, 2}};
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = position.m_board[s];
        if (!IsBlackOfficer(code))
            continue;
        const int f = FileOf(s), r = RankOf(s);
        const uint8_t kind = code & KIND_MASK;
        if (kind == KIND_KNIGHT) {
            for (const auto& jump : KNIGHT)
                if (IsOnBoard(f + jump[0], r + jump[1]) && !IsBlockedBy(position, f + jump[0], r + jump[1]))
                    return false;
            continue;
        }
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                if (df == 0 && dr == 0)
                    continue;
                const bool diagonal = df != 0 && dr != 0;
                if ((kind == KIND_BISHOP && !diagonal) || (kind == KIND_ROOK && diagonal))
                    continue;
                if (!IsBlockedBy(position, f + df, r + dr))
                    return false;
            }
        if (CanBlackPieceBeFreedByNeighbour(position, s))
            return false;
    }
    return true;
}

bool ContainsFoundKeyMove(const TKeyMoveExchangeSlot& slot, const TMove& move)
{
    const uint8_t published = slot.m_byPublished.load(std::memory_order_acquire);
    for (uint32_t i = 0; i < published && i < TKeyMoveExchangeSlot::CAPACITY; ++i)
        if (IsSameMove(WordToMove(slot.m_dwMoves[i].load(std::memory_order_relaxed)), move))
            return true;
    return false;
}
