// Safe-check tests of one White piece (see safe_moves.h).

#include "search/safe_moves.h"

#include <cstdlib>
#include <cstring>

#include "core/rules/board_lines.h"
#include "core/rules/fen.h"
#include "core/rules/search_context.h"
#include "search/leaf_mate_tests.h"

namespace {

using board_lines::AreAligned;
using board_lines::FirstPieceOnRay;
using board_lines::IsPathEmpty;
using board_lines::KingDistance;
using board_lines::Sign;

constexpr uint8_t STRAIGHT_BIT = 0x08; // rook or queen
constexpr uint8_t DIAGONAL_BIT = 0x04; // bishop or queen
constexpr uint8_t BLACK_CASTLING = CASTLE_BLACK_KINGSIDE | CASTLE_BLACK_QUEENSIDE;
// Room for the checking moves of one piece (a rook's discovered checks, the most, are 14 moves).
constexpr int PIECE_CHECK_LIST_SIZE = 64;

// A step of the White king from `from` is worth trying only when it uncovers a check: the king stands on a clear
// line to the Black king, leaves that line, and a White piece moving along such lines stands behind it.
bool DoesKingStepUncoverCheck(const TChessboard& position, const TMove& move)
{
    const int kf = FileOf(move.from), kr = RankOf(move.from);
    const int bf = position.m_byBlackKingFile, br = position.m_byBlackKingRank;
    if (!AreAligned(kf, kr, bf, br) || !IsPathEmpty(position.m_board, kf, kr, bf, br))
        return false;
    const int df = Sign(kf - bf), dr = Sign(kr - br);
    if (TChessboard::IsMoveAlongDirection(move, df, dr))
        return false;
    const int behind = FirstPieceOnRay(position.m_board, kf, kr, df, dr);
    if (behind < 0)
        return false;
    const uint8_t code = position.m_board[behind];
    const uint8_t lineBit = (df == 0 || dr == 0) ? STRAIGHT_BIT : DIAGONAL_BIT;
    return (code & WHITE) != 0 && (code & lineBit) != 0;
}

// The plies left at the root of the running solve, above which an earlier position lies outside it.
// Not yet complete: the problem object has no root-plies field yet; the position's plies at the root stand in
// for it (the two agree in a full solve).
uint16_t RootPliesOfSolve(const TChessboard& position) { return position.m_wPliesAtRoot; }

// The move into the position neither moved a pawn nor captured (a pass counts as reversible).
bool IsReversibleMoveInto(const TChessboard& position)
{
    const TChessboard* parent = position.m_pParent;
    const TMove& move = position.m_lastMove;
    if (parent == nullptr || move.to > 63)
        return false;
    if ((position.m_board[move.to] & 0x3F) == KIND_PAWN)
        return false;
    return parent->m_board[move.to] == EMPTY || move.from == move.to;
}

} // namespace

bool IsMovedPieceUncapturable(TChessboard& position, const TMove& move)
{
    const uint8_t target = move.to;
    const int tf = FileOf(target), tr = RankOf(target);
    const bool kingNextToTarget =
        KingDistance(tf, tr, position.m_byBlackKingFile, position.m_byBlackKingRank) < 2;
    const int8_t checker = position.m_chBlackKingChecker;

    if (checker < 0 || checker == static_cast<int8_t>(target)) {
        if (position.CanBlackCaptureOn(tf, tr))
            return false;
        const TMove& last = position.m_lastMove;
        if (position.m_board[target] == WP && tr == 3 && last.to - last.from == 16) {
            const int sides[2] = {tf - 1, tf + 1};
            for (int bf : sides) {
                if (bf < 0 || bf > 7 || position.m_board[Square(bf, tr)] != BP)
                    continue;
                const TMove capture = MakeMove(Square(bf, tr), static_cast<uint8_t>(target - 8));
                if (!position.DoesBlackMoveExposeKing(capture))
                    return false;
            }
        }
        return true;
    }

    // A discovered or double check: only the Black king can take the piece that moved.
    if (!kingNextToTarget)
        return true;
    const uint8_t king = position.BlackKingSquare();
    position.m_board[king] = EMPTY;
    const bool covered = position.IsSquareAttackedByWhiteScan(tf, tr);
    position.m_board[king] = BK;
    return covered;
}

const TChessboard* FindRepeatedAncestor(const TChessboard& position)
{
    // Walk back two plies at a time; every move on the way must be reversible. The first comparison is four plies
    // back.
    const TChessboard* earlier = &position;
    for (int pliesBack = 2;; pliesBack += 2) {
        for (int step = 0; step < 2; ++step) {
            if (!IsReversibleMoveInto(*earlier))
                return nullptr;
            earlier = earlier->m_pParent;
        }
        if (pliesBack >= 4 && std::memcmp(earlier->m_board, position.m_board, 64) == 0 &&
            (GetCastlingAvailability(*earlier) & BLACK_CASTLING) == (GetCastlingAvailability(position) & BLACK_CASTLING))
            return earlier;
    }
}

bool IsCountedRepetition(const TChessboard& position, const TChessboard& earlier)
{
    return ((earlier.m_wPliesLeft ^ position.m_wPliesLeft) & 1) == 0 && earlier.m_wPliesLeft != 0 &&
           earlier.m_wPliesLeft <= RootPliesOfSolve(position);
}

bool RepeatsEarlierPosition(const TChessboard& position)
{
    const TChessboard* earlier = FindRepeatedAncestor(position);
    return earlier != nullptr && IsCountedRepetition(position, *earlier);
}

template <TSafeMoveMode Mode>
uint8_t WhitePieceSafeMoveTest(TChessboard& position, uint8_t square)
{
    if (!position.IsWhiteToMove()) {
        TChessboard& pass = *ChildSlot(position);
        pass = position;
        pass.m_pParent = &position;
        if (!pass.MakeNullMoveAtBlackKing())
            return 0;
        // The repetition test is not applied after a pass.
        constexpr TSafeMoveMode AfterPass = Mode == TSafeMoveMode::SafeNoRepetition ? TSafeMoveMode::Safe : Mode;
        return WhitePieceSafeMoveTest<AfterPass>(pass, square);
    }

    TMove candidates[PIECE_CHECK_LIST_SIZE];
    const uint8_t count = GenerateWhitePieceCheckingMoves(position, square, candidates);
    const bool isKing = position.m_board[square] == WK;
    uint8_t safe = 0;
    for (uint8_t i = 0; i < count; ++i) {
        TMove move = candidates[i];
        if constexpr (Mode != TSafeMoveMode::GiveCheck) {
            const bool step = KingDistance(FileOf(move.from), RankOf(move.from), FileOf(move.to), RankOf(move.to)) == 1;
            if (isKing && step && !DoesKingStepUncoverCheck(position, move))
                continue;
        }
        TChessboard& child = *ChildSlot(position);
        child = position;
        child.m_pParent = &position;
        if (child.MakeWhiteMove(&move) == 0)
            continue;
        if constexpr (Mode == TSafeMoveMode::GiveCheck) {
            if (child.m_chBlackKingChecker >= 0)
                return 1;
            continue;
        }
        if constexpr (Mode == TSafeMoveMode::SafeNoRepetition) {
            if (RepeatsEarlierPosition(child))
                continue;
        }
        if (IsMovedPieceUncapturable(child, move)) {
            if constexpr (Mode != TSafeMoveMode::Count)
                return 1;
            ++safe;
        }
    }
    return safe;
}

template uint8_t WhitePieceSafeMoveTest<TSafeMoveMode::Safe>(TChessboard&, uint8_t);
template uint8_t WhitePieceSafeMoveTest<TSafeMoveMode::SafeNoRepetition>(TChessboard&, uint8_t);
template uint8_t WhitePieceSafeMoveTest<TSafeMoveMode::GiveCheck>(TChessboard&, uint8_t);
template uint8_t WhitePieceSafeMoveTest<TSafeMoveMode::Count>(TChessboard&, uint8_t);
