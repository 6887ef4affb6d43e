#include "heuristics/pawn_stoppers.h"

#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/board_lines.h"
#include "search/search_support.h"

using board_lines::KingDistance;

namespace {

bool IsPathEmptyBetween(const TChessboard& p, uint8_t from, uint8_t to)
{
    const int df = FileOf(to) - FileOf(from), dr = RankOf(to) - RankOf(from);
    const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
    for (int f = FileOf(from) + sf, r = RankOf(from) + sr; f != FileOf(to) || r != RankOf(to); f += sf, r += sr)
        if (p.m_board[Square(f, r)] != EMPTY)
            return false;
    return true;
}

// The stopper takes or blocks the pawn now (the last White ply).
bool StopsAtOnce(const TChessboard& p, uint8_t pawn, uint8_t stopper)
{
    const int pf = FileOf(pawn), pr = RankOf(pawn);
    if (p.IsSquareAttackedByBlackIgnoringKing(pf, pr))
        return false;
    uint8_t attackers[40];
    if (KingDistance(p.BlackKingSquare(), pawn) == 1 && p.CollectWhiteAttackersWithKingPinMarkedXRay(pf, pr, attackers) <= 1)
        return false;
    const int df = std::abs(pf - FileOf(stopper)), dr = std::abs(pr - RankOf(stopper));
    const uint8_t kind = p.m_board[stopper] & KIND_MASK;
    if (kind == KIND_PAWN)
        return pf == FileOf(stopper) && pr == RankOf(stopper) + 1;
    if (kind == KIND_KNIGHT)
        return df * dr == 2 && !p.IsWhitePiecePinned(FileOf(stopper), RankOf(stopper));
    const bool diagonal = df == dr && df != 0, straight = (df == 0) != (dr == 0);
    const bool reaches = (kind == KIND_BISHOP && diagonal) || (kind == KIND_ROOK && straight)
                         || (kind == KIND_QUEEN && (diagonal || straight));
    return reaches && IsPathEmptyBetween(p, stopper, pawn) && p.PassesWhitePinRule(FileOf(stopper), RankOf(stopper), pf, pr);
}

// After the stopper has taken the pawn on its square: Black cannot win it back.
bool KeepsCapture(const TChessboard& child, uint8_t square)
{
    const int f = FileOf(square), r = RankOf(square);
    const bool kingNext = KingDistance(child.BlackKingSquare(), square) == 1;
    const int8_t checker = child.m_chBlackKingChecker;
    if (checker >= 0 && checker != static_cast<int8_t>(square)) {
        if (!kingNext)
            return true;
        TChessboard lifted = child;
        lifted.m_board[child.BlackKingSquare()] = EMPTY;
        return lifted.IsSquareAttackedByWhiteScan(f, r);
    }
    if (kingNext && !child.IsSquareAttackedByWhite(f, r))
        return false;
    uint8_t entry;
    return !child.FindLegalBlackAttacker(f, r, &entry);
}

bool KingStops(TChessboard& p, uint8_t pawn, uint8_t king, int depth)
{
    const int k = KingDistance(king, pawn);
    TChessboard lifted = p;
    lifted.m_board[king] = EMPTY;
    if (k == 1)
        return !lifted.IsSquareAttackedByBlack(FileOf(pawn), RankOf(pawn));
    if (k > 2 || depth == 1)
        return false;
    TSquareList common;
    common.Clear();
    ListCommonNeighbourSquares(king, pawn, common);
    for (int i = 0; i < common.m_byCount; ++i) {
        const uint8_t s = common.m_bySquares[i];
        if ((p.m_board[s] & WHITE) != 0 || lifted.IsSquareAttackedByBlack(FileOf(s), RankOf(s)))
            continue;
        TChessboard& child = CopyToChildSlot(p);
        TMove move = MakeMove(king, s);
        if (child.MakeWhiteMove(&move) != 0 && CanWhitePieceStopBlackPawn(child, pawn, s, depth - 1))
            return true;
    }
    return false;
}

bool EnPassantStops(TChessboard& p, uint8_t pawn, uint8_t stopper)
{
    if (RankOf(pawn) != 4 || RankOf(stopper) != 4 || std::abs(FileOf(stopper) - FileOf(pawn)) != 1)
        return false;
    const TChessboard* parent = p.m_pParent;
    if (parent == nullptr || p.m_lastMove.to != pawn || p.m_lastMove.from != pawn + 16)
        return false;
    if (!p.PassesWhitePinRule(FileOf(stopper), RankOf(stopper), FileOf(pawn), RankOf(pawn) + 1))
        return false;
    TChessboard& child = CopyToChildSlot(p);
    TMove move = MakeMove(stopper, static_cast<uint8_t>(pawn + 8));
    return child.MakeWhiteMove(&move) != 0;
}

bool WhiteStops(TChessboard& p, uint8_t pawn, uint8_t stopper, int depth)
{
    if (stopper == p.WhiteKingSquare())
        return KingStops(p, pawn, stopper, depth);
    if ((p.m_board[stopper] & KIND_MASK) == KIND_PAWN && EnPassantStops(p, pawn, stopper))
        return true;
    if (depth == 1)
        return StopsAtOnce(p, pawn, stopper);
    TMove moves[predicates::MOVE_BUFFER];
    const int count = p.m_chWhiteKingChecker >= 0 ? p.GenerateWhiteEvasions(moves) : p.GenerateWhitePieceMoves(stopper, moves);
    for (int i = 0; i < count; ++i) {
        if (moves[i].from != stopper)
            continue;
        TChessboard& child = CopyToChildSlot(p);
        TMove move = moves[i];
        if (child.MakeWhiteMove(&move) == 0)
            continue;
        if (move.to == pawn ? KeepsCapture(child, pawn) : CanWhitePieceStopBlackPawn(child, pawn, move.to, depth - 1))
            return true;
    }
    return false;
}

bool BlackCannotEscape(TChessboard& p, uint8_t pawn, uint8_t stopper, int depth)
{
    if (p.m_board[pawn] != BP)
        return false;
    TMove moves[predicates::MOVE_BUFFER];
    const int count = predicates::GenerateBlackTrialMoves(p, moves);
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(p);
        TMove move = moves[i];
        const uint8_t made = child.MakeBlackMove(&move, false);
        if (made == 0)
            continue;
        if (made == 255 || move.to == stopper || child.m_board[stopper] == EMPTY)
            return false;
        const uint8_t next = moves[i].from == pawn ? moves[i].to : pawn;
        if (!CanWhitePieceStopBlackPawn(child, next, stopper, depth - 1))
            return false;
    }
    return true;
}

} // namespace

uint8_t FindFirstWhiteOfficer(const TChessboard& position)
{
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = position.m_board[s];
        if ((code & WHITE) != 0 && (code & KIND_MASK) > KIND_PAWN)
            return s;
    }
    return 255;
}

void CollectPassedBlackPawns(const TChessboard& position, const TSquareList& source, TSquareList& destination)
{
    const uint8_t* board = position.m_board;
    for (int i = 0; i < source.m_byCount; ++i)
        if (board[source.m_bySquares[i]] == BP)
            destination.AddUnique(source.m_bySquares[i]);
    for (uint8_t s = 0; s < 64; ++s) {
        if (board[s] != BP || source.Contains(s))
            continue;
        bool opposed = false;
        for (int f = std::max(0, FileOf(s) - 1); f <= std::min(7, FileOf(s) + 1) && !opposed; ++f)
            for (int r = 0; r < RankOf(s) && !opposed; ++r)
                opposed = board[Square(f, r)] == WP;
        if (!opposed && destination.m_byCount < sizeof(destination.m_bySquares))
            destination.AddUnique(s);
    }
}

bool CanWhitePieceStopBlackPawn(TChessboard& position, uint8_t pawn, uint8_t stopper, int depth)
{
    if (stopper >= 64 || pawn >= 64 || (position.m_board[stopper] & WHITE) == 0 || depth < 1)
        return false;
    return position.IsWhiteToMove() ? WhiteStops(position, pawn, stopper, depth)
                                    : BlackCannotEscape(position, pawn, stopper, depth);
}

bool CanWhiteStopTwoBlackPawns(TChessboard& position, const TSquareList& pawns)
{
    const TChessboard& p = position;
    int held = 0;
    for (int i = 0; i < pawns.m_byCount; ++i)
        held += p.m_board[pawns.m_bySquares[i]] == BP ? 1 : 0;
    if (pawns.m_byCount < 2 || held != 2)
        return false;
    uint8_t officer = 255;
    if (!p.m_bPieceSquaresValid)
        officer = FindFirstWhiteOfficer(p);
    else if (p.m_byPieceCount[PC_WHITE_QUEENS] != 0)
        officer = p.m_byWhiteQueenSquare;
    else if (p.m_byPieceCount[PC_WHITE_ROOKS] != 0)
        officer = p.m_byWhiteRookSquares[0];
    else if (p.m_byPieceCount[PC_WHITE_BISHOPS] != 0)
        officer = p.m_byWhiteBishopSquares[0];
    else if (p.m_byPieceCount[PC_WHITE_KNIGHTS] != 0)
        officer = p.m_byWhiteKnightSquares[0];
    const int depth = p.IsWhiteToMove() ? 3 : 2;
    const uint8_t king = p.WhiteKingSquare();
    bool kingTaken = false, officerTaken = false;
    for (int i = 0; i < pawns.m_byCount; ++i) {
        const uint8_t s = pawns.m_bySquares[i];
        if (p.m_board[s] != BP)
            continue;
        if (!kingTaken && KingDistance(king, s) <= 2 && CanWhitePieceStopBlackPawn(position, s, king, depth))
            kingTaken = true;
        else if (!officerTaken && CanWhitePieceStopBlackPawn(position, s, officer, depth))
            officerTaken = true;
        else
            return false;
    }
    return kingTaken && officerTaken;
}
