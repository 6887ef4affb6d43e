#include "heuristics/cut_step_tests.h"

#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"

uint8_t ClassifyBlackReplyShortage(TChessboard& p)
{
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    int legal = 0;
    uint8_t from[3];
    if (p.m_chBlackKingChecker >= 0) {
        legal = FilterLegalBlackMoves(p, moves, p.GenerateBlackEvasions(moves));
        for (int i = 0; i < legal && i < 3; ++i)
            from[i] = moves[i].from;
    } else {
        for (int s = 0; s < 64 && legal < 3; ++s) {
            if (!(p.m_board[s] & BLACK))
                continue;
            const uint8_t n = FilterLegalBlackMoves(p, moves, p.GenerateBlackPieceMoves(static_cast<uint8_t>(s), moves));
            for (int i = 0; i < n && legal < 3; ++i)
                from[legal++] = moves[i].from;
        }
    }
    if (legal == 0)
        return p.m_chBlackKingChecker >= 0 ? 1 : 0;
    if (legal == 1)
        return 1;
    if (legal == 2 && (p.m_wStateFlags & SF_BLACK_KING_EDGE) == 0 && p.m_board[from[0]] == BP && p.m_board[from[1]] == BP
        && !p.HasBlackKingFlightSquare(p.m_byBlackKingFile, p.m_byBlackKingRank))
        return 2;
    return 0;
}

bool IsPieceFromBlackPawn(const TChessboard& p, uint8_t square)
{
    // Not yet complete: the problem keeps no root-history flag (set when a displayed position reached by moves is
    // analysed), so the line is never followed past the root.
    if (p.m_wPliesLeft == p.m_wPliesAtRoot || p.m_pParent == nullptr)
        return false;
    uint8_t q = square;
    auto step = [&](const TChessboard& at, bool& answer) {
        if (at.m_lastMove.to != q)
            return false;
        answer = at.m_pParent->m_board[at.m_lastMove.from] == BP;
        q = at.m_lastMove.from;
        return answer;
    };
    bool answer = false;
    if (step(p, answer))
        return true;
    const TChessboard* at = p.m_pParent->m_pParent;
    for (int steps = 0; steps < 33 && at != nullptr && at->m_pParent != nullptr; ++steps) {
        if (step(*at, answer))
            return true;
        at = at->m_pParent->m_pParent;
    }
    return false;
}

bool IsEighthRankSquareSafeForWhite(const TChessboard& p, int file)
{
    if (file < 0 || file > 7)
        return false;
    uint8_t attackers[40];
    const uint8_t n = p.CollectLegalBlackAttackersXRay(file, 7, attackers);
    if (n == 0)
        return true;
    if (n >= 2)
        return false;
    const uint8_t a = attackers[0] & 63;
    const int af = FileOf(a), ar = RankOf(a);
    const bool kingTakes =
        board_lines::KingDistance(af, ar, p.m_byWhiteKingFile, p.m_byWhiteKingRank) == 1
        && !p.IsSquareAttackedByBlackWithout(af, ar, p.WhiteKingSquare());
    if (p.m_chWhiteKingChecker >= 0 && p.m_chWhiteKingChecker != static_cast<int8_t>(a))
        return kingTakes;
    if (kingTakes)
        return true;
    uint8_t taker;
    if (p.FindLegalWhiteAttacker(af, ar, &taker))
        return true;
    // En passant of a Black pawn that has just made its double step.
    if (p.m_board[a] != BP || ar != 4 || !p.IsWhiteToMove() || p.m_lastMove.to != a || p.m_lastMove.from != a + 16)
        return false;
    for (int df : {-1, 1}) {
        const int f = af + df;
        if (f < 0 || f > 7 || p.m_board[Square(f, 4)] != WP)
            continue;
        const TMove capture = MakeMove(Square(f, 4), Square(af, 5));
        if (!p.DoesWhiteMoveExposeKing(capture))
            return true;
    }
    return false;
}

int GenerateBlackInterpositions(const TChessboard& p, uint8_t from, uint8_t to, TMove* moves)
{
    const int ff = FileOf(from), fr = RankOf(from), tf = FileOf(to), tr = RankOf(to);
    if (!board_lines::AreAligned(ff, fr, tf, tr) || from == to)
        return 0;
    const int df = (tf > ff) - (tf < ff), dr = (tr > fr) - (tr < fr);
    int count = 0;
    for (int f = ff + df, r = fr + dr; f != tf || r != tr; f += df, r += dr) {
        uint8_t pairs[40];
        const uint8_t n = p.CollectBlackInterposers(static_cast<int8_t>(f), static_cast<int8_t>(r), pairs);
        for (int i = 0; i < n; ++i) {
            const uint8_t piece = Square(pairs[2 * i], pairs[2 * i + 1]);
            if (r == 0 && p.m_board[piece] == BP) {
                for (uint8_t kind : {KIND_QUEEN, KIND_ROOK, KIND_BISHOP, KIND_KNIGHT})
                    moves[count++] = MakeMove(piece, Square(f, r), kind);
            } else {
                moves[count++] = MakeMove(piece, Square(f, r));
            }
        }
    }
    return count;
}
