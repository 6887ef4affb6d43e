// White's moves that threaten something, the threatening captures on a square, White's pieces with a safe move,
// and the inner squares holding a piece.
#include <algorithm>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

namespace {

int Material(const TChessboard& p, bool white)
{
    const int side = white ? 0 : 1;
    const uint8_t* c = p.m_byPieceCount;
    return 3 * (c[PC_WHITE_KNIGHTS + side] + c[PC_WHITE_BISHOPS + side]) + 9 * c[PC_WHITE_QUEENS + side]
           + 5 * c[PC_WHITE_ROOKS + side] + c[PC_WHITE_PAWNS + side];
}

bool IsOfficerCode(uint8_t code)
{
    const uint8_t kind = code & KIND_MASK;
    return code != EMPTY && (kind == KIND_BISHOP || kind == KIND_ROOK || kind == KIND_QUEEN || kind == KIND_KNIGHT);
}

// White can take a Black queen now: the king next to it with Black not defending it, or another White piece.
bool CanWhiteTakeBlackQueen(const TChessboard& p)
{
    for (uint8_t sq = 0; sq < 64; ++sq) {
        if (p.m_board[sq] != BQ)
            continue;
        const int f = FileOf(sq), r = RankOf(sq);
        uint8_t attacker;
        if ((IsWhiteKingNextTo(p, f, r) && !p.IsSquareAttackedByBlackWithout(f, r, p.WhiteKingSquare()))
            || p.FindLegalWhiteAttacker(f, r, &attacker))
            return true;
    }
    return false;
}

// The White move that led to `child` (from `parent`) is a threat move.
bool IsThreatMove(TChessboard& parent, TChessboard& child, const TMove& move)
{
    if (child.m_chBlackKingChecker >= 0)
        return true;
    const uint8_t taken = parent.m_board[move.to];
    const uint8_t* c = parent.m_byPieceCount;
    const int blackOfficers = c[PC_BLACK_QUEENS] + c[PC_BLACK_ROOKS] + c[PC_BLACK_BISHOPS] + c[PC_BLACK_KNIGHTS];
    bool passes;
    if ((taken & BLACK) != 0 && c[PC_WHITE_ROOKS] + c[PC_WHITE_QUEENS] != 0 && blackOfficers <= 4) {
        if (MaterialValue(taken) <= 3 && c[PC_BLACK_QUEENS] != 0 && CanWhiteTakeBlackQueen(parent))
            passes = ThreatensMateInOne(child);
        else if (!child.CanBlackTakeWhitePieceOn(move.to))
            passes = ThreatensMateInTwo(child);
        else
            passes = ThreatensMateInOne(child);
    } else {
        passes = ThreatensMateInOne(child);
    }
    if (passes)
        return true;
    // A quiet move in a won ending that leaves the Black king as boxed as before and loses nothing.
    if (child.m_wPliesLeft <= 2 || Material(child, false) >= Material(child, true))
        return false;
    const int flights = CountBlackKingFlightsFrom(child, child.m_byBlackKingFile, child.m_byBlackKingRank);
    const int captured = IsOfficerCode(taken) || (taken == BP && CanBlackPromoteAttackingSquare(child, move.to)) ? 1 : 0;
    return captured >= flights && FindHangingWhiteHeavyPiece(child) == 255 && CanBlackMove(child) == (flights != 0);
}

} // namespace

uint8_t ListWhiteThreatMoves(TChessboard& position, TMove* moves)
{
    TMove all[MOVE_BUFFER];
    const int count = GenerateWhiteTrialMoves(position, all);
    TTrialSlot slot(position);
    uint8_t n = 0;
    for (int i = 0; i < count; ++i)
        if (slot.MakeWhite(all[i]) != 0 && IsThreatMove(position, slot.Child(), all[i]))
            moves[n++] = all[i];
    return n;
}

uint8_t AddWhiteThreateningCapturesOn(TChessboard& position, uint8_t square, uint8_t count, TMove* moves)
{
    TChessboard& p = position;
    if (p.m_chWhiteKingChecker >= 0 && p.m_chWhiteKingChecker != square)
        return count;
    const int f = FileOf(square), r = RankOf(square);
    uint8_t attackers[40];
    const uint8_t n = p.CollectLegalWhiteAttackersWithKing(f, r, attackers);
    TTrialSlot slot(p);
    for (int i = 0; i < n; ++i) {
        const uint8_t from = attackers[i] & 63;
        const TMove capture = MakeMove(from, square, p.m_board[from] == WP && r == 7 ? KIND_QUEEN : 0);
        bool listed = false;
        for (int j = 0; j < count && !listed; ++j)
            listed = IsSameMove(moves[j], capture);
        if (listed || slot.MakeWhite(capture) == 0)
            continue;
        TChessboard& child = slot.Child();
        if (IsOfficerCode(child.m_board[square]) && child.CanBlackTakeWhitePieceOn(square))
            continue;
        if (ThreatensMateInTwo(child))
            moves[count++] = capture;
    }
    return count;
}

uint8_t CountCheckOrThreatMoves(TChessboard& position, uint8_t count, TMove* moves)
{
    TTrialSlot slot(position);
    uint8_t n = 0;
    for (int i = 0; i < count; ++i) {
        if (slot.MakeWhite(moves[i]) == 0)
            continue;
        TChessboard& child = slot.Child();
        if (child.m_chBlackKingChecker >= 0 || ThreatensMateInOne(child) || ThreatensMateInTwo(child))
            ++n;
    }
    return n;
}

uint8_t CountWhitePiecesWithSafeMove(TChessboard& position, TSquareList64* list)
{
    TChessboard& p = position;
    if (!p.IsWhiteToMove()) {
        if (p.m_chBlackKingChecker >= 0)
            return 0;
        TTrialSlot slot(p);
        TChessboard& pass = slot.Copy();
        return pass.MakeNullMoveAtBlackKing() ? CountWhitePiecesWithSafeMove(pass, list) : 0;
    }
    const TChessboard* parent = p.m_pParent;
    const bool passInCheck = parent != nullptr && p.m_lastMove.from == p.m_lastMove.to && parent->m_chBlackKingChecker >= 0;
    const bool flight = p.HasBlackKingFlightSquare(p.m_byBlackKingFile, p.m_byBlackKingRank);
    TTrialSlot slot(p);
    uint8_t count = 0;
    for (uint8_t sq = 0; sq < 64; ++sq) {
        const uint8_t code = p.m_board[sq];
        if ((code & WHITE) == 0 || code == WP)
            continue;
        bool counts = passInCheck && sq == parent->m_chBlackKingChecker;
        if (!counts) {
            TMove moves[32];
            const uint8_t n = p.GenerateWhitePieceMoves(sq, moves);
            for (int i = 0; i < n && !counts; ++i) {
                if (slot.MakeWhite(moves[i]) == 0)
                    continue;
                TChessboard& child = slot.Child();
                counts = (flight || !child.HasBlackKingFlightSquare(child.m_byBlackKingFile, child.m_byBlackKingRank))
                         && !IsLastMovedWhitePieceEnPrise(child);
            }
        }
        if (!counts)
            continue;
        ++count;
        if (list != nullptr)
            list->AddUnique(sq);
    }
    return count;
}

void CollectInnerSquaresHoldingPiece(const uint8_t* board, TSquareList64& list, uint8_t code)
{
    for (int r = 1; r <= 6; ++r)
        for (int f = 1; f <= 6; ++f)
            if (board[Square(f, r)] == code)
                list.AddUnique(Square(f, r));
}
