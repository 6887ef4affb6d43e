#include "search/stored_verdicts.h"

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/problem/chess_problem.h"
#include "core/texts/displayed_board.h"
#include "core/rules/search_context.h"
#include "core/rules/search_hooks.h"
#include "core/rules/special_heuristics.h"
#include "register/temporary_register.h"
#include "search/leaf_mate_tests.h"

using board_lines::KingDistance;

namespace {

// The side to move could take the pawn that has just double-stepped.
bool IsEnPassantPossible(const TChessboard& p)
{
    const bool white = p.IsWhiteToMove();
    const uint8_t to = p.m_lastMove.to;
    const uint8_t steppingPawn = white ? BP : WP, capturingPawn = white ? WP : BP;
    const int landingRank = white ? 4 : 3;
    const int fromOffset = white ? 16 : -16;
    if (to > 63 || RankOf(to) != landingRank || p.m_lastMove.from != to + fromOffset || p.m_board[to] != steppingPawn)
        return false;
    const int8_t checker = white ? p.m_chWhiteKingChecker : p.m_chBlackKingChecker;
    if (checker >= 0 && checker != to)
        return false;
    const int f = FileOf(to);
    return (f > 0 && p.m_board[to - 1] == capturingPawn) || (f < 7 && p.m_board[to + 1] == capturingPawn);
}

// Some position of the chain (this one and every ancestor that has a parent) was reached by a move onto square.
bool HasChainMoveOnto(const TChessboard& p, uint8_t square)
{
    for (const TChessboard* q = &p; q != nullptr && q->m_pParent != nullptr; q = q->m_pParent)
        if (q->m_lastMove.to == square)
            return true;
    return false;
}

// The castling rights that king and rook squares suggest equal those the chain kept, for one side.
bool AreCastlingRightsAsOnBoard(const TChessboard& p, const TChessboard& root, uint8_t king, uint8_t kingCode,
                                uint8_t longCorner, uint8_t shortCorner, uint8_t rookCode)
{
    if (p.m_board[king] != kingCode)
        return true;
    const bool longRook = p.m_board[longCorner] == rookCode, shortRook = p.m_board[shortCorner] == rookCode;
    if (!longRook && !shortRook)
        return true;
    const int suggested = (longRook ? 2 : 0) + (shortRook ? 1 : 0);
    int kept = 0;
    if (root.m_board[king] == kingCode && !HasChainMoveOnto(p, king)) {
        if (longRook && root.m_board[longCorner] == rookCode && !HasChainMoveOnto(p, longCorner))
            kept += 2;
        if (shortRook && root.m_board[shortCorner] == rookCode && !HasChainMoveOnto(p, shortCorner))
            kept += 1;
    }
    return kept == suggested;
}

const TChessboard& RootOf(const TChessboard& p) { return SearchRootOf(p); }

// White's moves: the evasions in check, else every piece's moves from a1 to h8.
int GenerateWhiteMovesForBoard(const TChessboard& p, TMove* moves)
{
    if (p.m_chWhiteKingChecker >= 0)
        return p.GenerateWhiteEvasions(moves);
    return p.GenerateAllMovesOf(true, moves);
}

// Black to move: 1 when every legal reply is proven mate within `bound` plies (0: plies left - 1) by the
// temporary register, a mate in one or the precalculated data (of a reply whose flag lets them answer), 0 when a
// reply refutes (the make-move routine's 255 or a stored no-mate), 255 when some reply stays unproven. Without a
// legal reply: 1 in check, 0 otherwise.
uint8_t AreAllBlackRepliesProvenMateByRegister(TChessboard& p, uint16_t bound)
{
    if (bound == 0)
        bound = static_cast<uint16_t>(p.m_wPliesLeft - 1);
    TAggregatedTemporaryChessboardRegister* reg =
        p.m_pProblem != nullptr ? p.m_pProblem->m_pTemporaryRegister : nullptr;
    TMove replies[TChessboard::MAX_GENERATED_MOVES];
    const int count = p.m_chBlackKingChecker >= 0 ? p.GenerateBlackEvasions(replies) : p.GenerateAllMoves(replies);
    TChessboard scratch;
    TChessboard* child = TrialChildSlot(p, scratch);
    bool anyLegal = false, unproven = false;
    for (int i = 0; i < count; ++i) {
        *child = p;
        child->m_pParent = &p;
        const uint8_t made = child->MakeBlackMove(&replies[i], false);
        if (made == 0)
            continue;
        anyLegal = true;
        if (made == 255)
            return 0;
        if (HasWhiteMateInOne(*child))
            continue;
        if (reg != nullptr && IsStoredVerdictApplicable(*child)) {
            const uint8_t answer = reg->Find(bound, *child, child->m_dwSpecialHeuristics, child->m_dwHeurParams);
            if (answer == REG_MATE)
                continue;
            if (answer == REG_NO_MATE)
                return 0;
        }
        if (child->m_shSetupFlags & SETUP_PRECALCULATED_DATA) {
            const uint16_t stored = ReadPrecalculatedPlies(*child, SearchHooks.m_pfnGetGlobalRegisterForSearch);
            if (stored != PRECALCULATED_PLIES_UNKNOWN) {
                if (stored != 0 && stored <= bound)
                    continue;
                return 0;
            }
        }
        unproven = true;
    }
    if (!anyLegal)
        return p.m_chBlackKingChecker >= 0 ? 1 : 0;
    return unproven ? 255 : 1;
}

} // namespace

bool IsStoredVerdictApplicable(const TChessboard& position)
{
    if (position.m_pParent == nullptr)
        return true;
    if (IsEnPassantPossible(position))
        return false;
    const TChessboard& root = RootOf(position);
    return AreCastlingRightsAsOnBoard(position, root, 4, WK, 0, 7, WR) &&
           AreCastlingRightsAsOnBoard(position, root, 60, BK, 56, 63, BR);
}

bool IsProvenMateInTemporaryRegister(TChessboard& position)
{
    if (position.m_pParent != nullptr && !IsStoredVerdictApplicable(position))
        return false;
    TAggregatedTemporaryChessboardRegister* reg =
        position.m_pProblem != nullptr ? position.m_pProblem->m_pTemporaryRegister : nullptr;
    if (reg == nullptr)
        return false;

    // Positions searched under a square-colour restriction have their own entries, marked by a Black bishop on
    // the first free square of the restriction's parity.
    int marker = -1;
    const uint8_t mode = position.m_byRestrictionMode & 3;
    if (mode == 1 || mode == 2) {
        for (int square = mode & 1; square < 64; square += 2)
            if (position.m_board[square] == EMPTY) {
                marker = square;
                position.m_board[square] = BB;
                break;
            }
    }
    const uint8_t answer =
        reg->Find(position.m_wPliesLeft, position, position.m_dwSpecialHeuristics, position.m_dwHeurParams);
    if (marker >= 0)
        position.m_board[marker] = EMPTY;
    return answer == REG_MATE;
}

TMove& FindProvenMatingMove(TChessboard& position, TMove& move, uint16_t depth)
{
    move.from = move.to = move.kind = 0;
    const uint16_t d = depth != 0 ? depth : position.m_wPliesLeft;
    const TSearchContext* context = position.m_pSearchContext;
    const bool quickerMate = context != nullptr && context->m_state.m_byQuickerMateNesting != 0 &&
                             context->m_state.m_wQuickerMateDepth > 0;
    if (position.m_wPliesAtRoot <= 9 || (position.m_wPliesLeft < 3 && !quickerMate) || d < 3)
        return move;
    if (position.m_pParent != nullptr && !IsStoredVerdictApplicable(position))
        return move;

    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    const int count = GenerateWhiteMovesForBoard(position, moves);
    TChessboard scratch;
    TChessboard* child = TrialChildSlot(position, scratch);
    for (int i = 0; i < count; ++i) {
        *child = position;
        child->m_pParent = &position;
        TMove trial = moves[i];
        if (child->MakeWhiteMove(&trial) == 0)
            continue;
        if (AreAllBlackRepliesProvenMateByRegister(*child, static_cast<uint16_t>(d - 2)) == 1) {
            move.from = trial.from;
            move.to = trial.to;
            move.kind = trial.kind;
            return move;
        }
    }
    return move;
}

bool ApplySingleQueenMateHeuristicForBoard(TChessboard& position) { return ApplySingleQueenMateHeuristic(position); }

bool IsSingleQueenPatternStrict(TChessboard& position) { return IsSingleQueenMatePositionAnyPlies(position, true); }

bool HasWhiteMateInOneOrSafeQueenPromotion(TChessboard& position)
{
    if (HasWhiteMateInOne(position))
        return true;
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    const int count = GenerateWhiteMovesForBoard(position, moves);
    TChessboard scratch;
    TChessboard* child = TrialChildSlot(position, scratch);
    for (int i = 0; i < count; ++i) {
        if (moves[i].PromotionKind() != KIND_QUEEN)
            continue;
        *child = position;
        child->m_pParent = &position;
        TMove trial = moves[i];
        if (child->MakeWhiteMove(&trial) == 0)
            continue;
        TChessboard& c = *child;
        const uint8_t queen = trial.to;
        const int qf = FileOf(queen), qr = RankOf(queen);
        const bool nextToKing = KingDistance(qf, qr, c.m_byBlackKingFile, c.m_byBlackKingRank) == 1;
        if (c.m_chBlackKingChecker < 0 || c.m_chBlackKingChecker == queen) {
            uint8_t attacker;
            if (nextToKing && !c.IsSquareAttackedByWhite(qf, qr))
                continue;
            if (c.FindLegalBlackAttacker(qf, qr, &attacker))
                continue;
            return true;
        }
        if (!nextToKing)
            return true;
        const uint8_t king = c.BlackKingSquare();
        c.m_board[king] = EMPTY;
        const bool covered = c.IsSquareAttackedByWhiteScan(qf, qr);
        c.m_board[king] = BK;
        if (covered)
            return true;
    }
    return false;
}
