// Leaf mate tests: mate in one (test and search), the per-move mate testers, and the test whether every Black
// reply allows a mate in one.
#include "search/leaf_mate_tests.h"

#include <cstdlib>

#include "core/rules/board_lines.h"
#include "core/rules/board_masks.h"
#include "core/rules/search_context.h"
#include "core/rules/search_hooks.h"
#include "search/checking_scan.h"
#include "search/mate_in_two.h"
#include "search/search_skeleton.h"

namespace {

using board_lines::FirstPieceOnRay;
using board_lines::Sign;
using checking_scan::HasBits;
using checking_scan::IsBlackPiece;

inline void StoreMateMove(TChessboard& p, const TMove& move) { p.m_pSearchContext->m_state.m_mateMove = move; }

// A quiet move tested in place stores from, to and kind; the fourth byte keeps its value.
inline void StoreInPlaceMateMove(TChessboard& p, uint8_t from, uint8_t to)
{
    TMove& slot = p.m_pSearchContext->m_state.m_mateMove;
    slot.from = from;
    slot.to = to;
    slot.kind = 0;
}

inline uint8_t* TrackedSquares(TChessboard& p, uint8_t kind)
{
    return kind == KIND_ROOK ? p.m_byWhiteRookSquares : kind == KIND_BISHOP ? p.m_byWhiteBishopSquares
                                                                           : p.m_byWhiteKnightSquares;
}

// The first piece seen from the Black king through `through` is a White piece with all of `bits` (a rook or
// queen with WHITE | KIND_ROOK, a bishop or queen with WHITE | KIND_BISHOP).
inline bool IsWhiteLinePieceBeyond(const TChessboard& p, int kf, int kr, uint8_t through, uint8_t bits)
{
    int first = FirstPieceOnRay(p.m_board, kf, kr, Sign(FileOf(through) - kf), Sign(RankOf(through) - kr));
    return first >= 0 && HasBits(p.m_board[first], bits);
}

// The per-move mate testers; `masks`, when given, are those of the position before the move, and Black's mate test
// reads them updated for the move instead of building its own.
template <bool Store>
bool IsMatingMoveRecord(TChessboard& position, TMove move, const TBoardMasks* masks)
{
    TChessboard* slot = ChildSlot(position);
    *slot = position;
    slot->m_pParent = &position;
    if (!slot->MakeWhiteMoveForMateTest(&move) || slot->m_chBlackKingChecker < 0)
        return false;
    if (masks == nullptr) {
        if (slot->HasBlackLegalEvasion())
            return false;
    } else {
        TBoardMasks after = *masks;
        after.Update(position.m_board, slot->m_board);
        if (HasBlackLegalEvasionWithMasks(*slot, after))
            return false;
    }
    if constexpr (Store)
        StoreMateMove(position, move);
    return true;
}

template <bool Store, uint8_t Kind>
bool IsMatingPieceMoveInPlace(TChessboard& p, int fromFile, int fromRank, int toFile, int toRank,
                              const TBoardMasks* masks)
{
    static_assert(Kind == KIND_ROOK || Kind == KIND_BISHOP || Kind == KIND_KNIGHT);
    const uint8_t from = Square(fromFile, fromRank), to = Square(toFile, toRank);
    if (p.m_board[to] != EMPTY)
        return IsMatingMoveRecord<Store>(p, MakeMove(from, to), masks);
    if (!p.PassesWhitePinRule(fromFile, fromRank, toFile, toRank))
        return false;

    // Play the move on the position itself.
    const uint8_t piece = p.m_board[from];
    p.m_board[to] = piece;
    p.m_board[from] = EMPTY;
    uint8_t* tracked = TrackedSquares(p, Kind);
    const int trackedIndex = tracked[0] == from ? 0 : tracked[1] == from ? 1 : -1;
    if (trackedIndex >= 0)
        tracked[trackedIndex] = to;

    // The checker: the moved piece, or a double check when the vacated square opens a White line piece's line.
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    const int df = fromFile - kf, dr = fromRank - kr;
    const bool fromOnDiagonal = df != 0 && std::abs(df) == std::abs(dr);
    const bool fromOnStraight = (df == 0) != (dr == 0);
    bool uncovered = false;
    if (Kind != KIND_BISHOP && fromOnDiagonal)
        uncovered = IsWhiteLinePieceBeyond(p, kf, kr, from, WHITE | KIND_BISHOP);
    else if (Kind != KIND_ROOK && fromOnStraight)
        uncovered = IsWhiteLinePieceBeyond(p, kf, kr, from, WHITE | KIND_ROOK);
    p.m_chBlackKingChecker = static_cast<int8_t>(uncovered ? DOUBLE_CHECK : to);

    bool mate;
    if (masks == nullptr) {
        mate = !p.HasBlackLegalEvasion();
    } else {
        TBoardMasks after = *masks;
        after.Refresh(from, EMPTY);
        after.Refresh(to, piece);
        mate = !HasBlackLegalEvasionWithMasks(p, after);
    }

    p.m_chBlackKingChecker = static_cast<int8_t>(NO_CHECK);
    p.m_board[from] = piece;
    p.m_board[to] = EMPTY;
    if (trackedIndex >= 0)
        tracked[trackedIndex] = from;
    if constexpr (Store) {
        if (mate)
            StoreInPlaceMateMove(p, from, to);
    }
    return mate;
}

// The Black king's flight squares that White does not attack now, and the test whether a move can cover them
// all. After a White move (not a king move, castling or en passant) a square can come under attack only from the
// moved piece on its new square or from a line piece whose line to the square ran through the vacated square;
// a move that covers none of those ways some square that is free now leaves the king a flight, so it cannot
// mate. Unused under the move-restriction modes, whose maker may change the position further.
class TFlightCover {
public:
    explicit TFlightCover(const TBoardMasks& masks) : m_masks(masks) {}

    // True when the move (promotion kind or 0) certainly leaves the Black king a flight square.
    bool LeavesFlight(const TChessboard& p, uint8_t from, uint8_t to, uint8_t promotion)
    {
        if (!m_bReady)
            Prepare(p);
        if (m_qwFree == 0)
            return false;
        const uint8_t* board = p.m_board;
        uint8_t kind = board[from] & KIND_MASK;
        if (kind == KIND_KING || (kind == KIND_PAWN && board[to] == EMPTY && FileOf(from) != FileOf(to)))
            return false;
        if (promotion != 0)
            kind = promotion;
        const TSquareMasks& t = SquareMasks;
        const uint64_t occupied = m_qwOccupied & ~SquareBit(from);
        switch (kind) {
        case KIND_PAWN: return StaysFree(m_qwFree & ~t.m_qwWhitePawnAttacks[to], from, occupied);
        case KIND_KNIGHT: return StaysFree(m_qwFree & ~t.m_qwKnight[to], from, occupied);
        default: break;
        }
        uint64_t lines = 0;
        if (kind & KIND_BISHOP)
            lines |= t.m_qwDiagonals[to];
        if (kind & KIND_ROOK)
            lines |= t.m_qwStraights[to];
        // The squares off the moved piece's lines first: they need no look along a line.
        if (StaysFree(m_qwFree & ~lines, from, occupied))
            return true;
        uint64_t blocked = 0;
        for (uint64_t reached = m_qwFree & lines; reached != 0; reached &= reached - 1) {
            const int square = LowestSquare(reached);
            if ((t.m_qwBetween[to][square] & occupied) != 0)
                blocked |= SquareBit(square);
        }
        return StaysFree(blocked, from, occupied);
    }

private:
    bool m_bReady = false;
    uint64_t m_qwFree = 0;
    uint64_t m_qwOccupied = 0; // the Black king lifted
    const TBoardMasks& m_masks;

    // Some of the free squares `open`, which the moved piece does not reach, stays free: no White line piece
    // reaches it through the vacated square `from` (`occupied` leaves `from` empty).
    bool StaysFree(uint64_t open, uint8_t from, uint64_t occupied) const
    {
        const TSquareMasks& t = SquareMasks;
        for (; open != 0; open &= open - 1) {
            const int square = LowestSquare(open);
            const uint8_t direction = t.m_byDirection[square][from];
            if (direction == NO_DIRECTION)
                return true;
            const uint64_t hit = t.m_qwRay[square][direction] & occupied;
            if (hit == 0)
                return true;
            const int first = SquareStep[direction] > 0 ? LowestSquare(hit) : 63 - __builtin_clzll(hit);
            const uint64_t sliders =
                IsDiagonalDirection(direction) ? m_masks.m_qwWhiteDiagonal : m_masks.m_qwWhiteStraight;
            if ((sliders & SquareBit(first)) == 0)
                return true;
        }
        return false;
    }

    void Prepare(const TChessboard& p)
    {
        m_bReady = true;
        if ((p.m_byRestrictionMode & 3) != 0 || p.m_byBlackKingFile < 0)
            return;
        const int king = p.BlackKingSquare();
        m_qwOccupied = m_masks.m_qwOccupied & ~SquareBit(king);
        const int whiteKing = p.m_byWhiteKingFile >= 0 ? p.WhiteKingSquare() : 64;
        uint64_t flights = SquareMasks.m_qwKing[king] & ~m_masks.m_qwBlack & ~m_masks.WhiteStepAttacks(whiteKing);
        for (; flights != 0; flights &= flights - 1)
            if (!m_masks.IsReachedByWhiteSlider(LowestSquare(flights), m_qwOccupied))
                m_qwFree |= SquareBit(LowestSquare(flights));
    }
};

// The candidate test of the mate-in-one scan: a copy-make test of each move record, quiet rook, bishop and
// knight checks tested in place; a move that leaves a flight square free is refused before it is made.
template <bool Store>
class TMateInOneTest {
public:
    static constexpr bool PIECE_MOVES_IN_PLACE = true;
    TMateInOneTest(const TChessboard&, const TBoardMasks& masks) : m_masks(masks), m_cover(masks) {}
    bool TestMove(TChessboard& p, TMove move)
    {
        return !m_cover.LeavesFlight(p, move.from, move.to, move.PromotionKind()) &&
               IsMatingMoveRecord<Store>(p, move, &m_masks);
    }
    template <uint8_t Kind>
    bool TestPieceMoveInPlace(TChessboard& p, int f, int r, int tf, int tr)
    {
        return !m_cover.LeavesFlight(p, Square(f, r), Square(tf, tr), 0) &&
               IsMatingPieceMoveInPlace<Store, Kind>(p, f, r, tf, tr, &m_masks);
    }

private:
    const TBoardMasks& m_masks;
    TFlightCover m_cover;
};

} // namespace

template <bool Store>
bool IsMatingWhiteMoveRecord(TChessboard& position, TMove move)
{
    return IsMatingMoveRecord<Store>(position, move, nullptr);
}

template <bool Store, uint8_t Kind>
bool IsMatingWhitePieceMoveInPlace(TChessboard& p, int fromFile, int fromRank, int toFile, int toRank)
{
    return IsMatingPieceMoveInPlace<Store, Kind>(p, fromFile, fromRank, toFile, toRank, nullptr);
}

template bool IsMatingWhiteMoveRecord<false>(TChessboard&, TMove);
template bool IsMatingWhiteMoveRecord<true>(TChessboard&, TMove);
template bool IsMatingWhitePieceMoveInPlace<false, KIND_ROOK>(TChessboard&, int, int, int, int);
template bool IsMatingWhitePieceMoveInPlace<false, KIND_BISHOP>(TChessboard&, int, int, int, int);
template bool IsMatingWhitePieceMoveInPlace<false, KIND_KNIGHT>(TChessboard&, int, int, int, int);
template bool IsMatingWhitePieceMoveInPlace<true, KIND_ROOK>(TChessboard&, int, int, int, int);
template bool IsMatingWhitePieceMoveInPlace<true, KIND_BISHOP>(TChessboard&, int, int, int, int);
template bool IsMatingWhitePieceMoveInPlace<true, KIND_KNIGHT>(TChessboard&, int, int, int, int);

bool HasWhiteMateInOne(TChessboard& position) { return checking_scan::ScanCheckingCandidates<TMateInOneTest<false>>(position); }
bool FindWhiteMateInOne(TChessboard& position) { return checking_scan::ScanCheckingCandidates<TMateInOneTest<true>>(position); }

bool AllBlackRepliesAllowMateInOne(TChessboard& position)
{
    TMove replies[TChessboard::MAX_GENERATED_MOVES + 1]; // every move and the pass
    int count = 0;
    if (position.m_chBlackKingChecker >= 0) {
        count = position.GenerateBlackEvasions(replies);
    } else {
        // Each piece's moves straight into the list (the hottest list of the mate tests); a piece adds at most 27
        // moves, so the array always has room for the next piece until the count passes what it may hold.
        for (int square = 0; square < 64; ++square) {
            if (!IsBlackPiece(position.m_board[square]))
                continue;
            if (count > TChessboard::MAX_GENERATED_MOVES - 32)
                throw ChessException(TOO_MANY_MOVES_MESSAGE);
            count += position.GenerateBlackPieceMoves(static_cast<uint8_t>(square), replies + count);
        }
        if (position.m_byRestrictionMode & 3) {
            const uint8_t king = position.BlackKingSquare();
            replies[count++] = MakeMove(king, king);
        }
    }
    return WalkBlackReplyList(position, replies, count,
                              [](TChessboard& after, const TMove&) { return HasWhiteMateInOne(after); })
        .AllPassed(position);
}

// ---- Hooks of the position core ----
// The make-move routines of the core ask these mate tests for their endgame verdicts; the core cannot include
// the searches, so it reaches them through its hook table. This translation unit is linked wherever the mate
// tests are, and its static initialiser installs them.
void InstallSearchHooks()
{
    SearchHooks.m_pfnHasWhiteMateInOne = &HasWhiteMateInOne;
    SearchHooks.m_pfnHasWhiteMateInTwo = &HasWhiteMateInTwo;
    SearchHooks.m_pfnHasWhiteCheckingMateInTwo = &HasWhiteCheckingMateInTwo;
    SearchHooks.m_pfnAllBlackRepliesAllowMateInOne = &AllBlackRepliesAllowMateInOne;
}

namespace {
[[maybe_unused]] const bool SearchHooksInstalled = (InstallSearchHooks(), true);
} // namespace
