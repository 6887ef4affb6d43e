// Edits of SH_DONTLETFIGUREUNBLOCK's figure list, and the officers of each side that are not shut in.
#include <algorithm>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

uint8_t AddUnblockFigureSquare(TChessboard& position, uint8_t square)
{
    const uint8_t index = position.AddMovedPieceSquare(square);
    if (index != 255)
        position.m_dwHeurParams = position.ComputeHeurParams();
    return index;
}

void RemoveFarthestBlackKnightFigure(TChessboard& position, uint8_t* list, uint8_t& count)
{
    TChessboard& p = position;
    int farthest = -1, distance = -1;
    for (int i = 0; i < count; ++i) {
        const uint8_t s = list[i];
        if (s > 63 || p.m_board[s] != BN)
            continue;
        const int d = KingDistance(FileOf(s), RankOf(s), p.m_byBlackKingFile, p.m_byBlackKingRank);
        if (d > distance) {
            farthest = i;
            distance = d;
        }
    }
    if (farthest < 0)
        return;
    if (p.m_pSearchContext != nullptr && list == p.m_pSearchContext->m_state.m_byTrackedPieceSquaresAux) {
        // The context's list: its origin squares and the position's figure squares lose the entry too.
        p.RemoveMovedPieceEntry(farthest, &count);
        return;
    }
    for (int i = farthest; i + 1 < count; ++i)
        list[i] = list[i + 1];
    --count;
}

void ListUnblockedBlackOfficers(const TChessboard& position, TSquareList64& out)
{
    const TChessboard& p = position;
    out.m_byCount = 0;
    const auto scan = [&](uint8_t code, auto&& blocked) {
        for (uint8_t sq = 0; sq < 64; ++sq)
            if (p.m_board[sq] == code && !blocked(FileOf(sq), RankOf(sq)))
                out.AddUnique(sq);
    };
    TSquareList visited, attackers;
    int8_t escapes = 0;
    scan(BQ, [&](int f, int r) {
        visited.m_byCount = 0;
        attackers.m_byCount = 0;
        return IsBlackQueenBlocked(p, f, r, visited, attackers);
    });
    if (out.m_byCount != 0)
        return;
    scan(BR, [&](int f, int r) {
        attackers.m_byCount = 0;
        escapes = 0;
        return IsBlackRookBlocked(p, f, r, escapes, attackers);
    });
    if (out.m_byCount != 0)
        return;
    scan(BB, [&](int f, int r) {
        attackers.m_byCount = 0;
        escapes = 0;
        return IsBlackBishopBlocked(p, f, r, escapes, attackers, 1);
    });
    scan(BN, [&](int f, int r) { return AreKnightJumpsOnBlackPiecesOrKing(p, f, r, false); });
}

void ListUnentombedWhiteOfficers(TChessboard& position, TSquareList64& out)
{
    TChessboard& p = position;
    out.m_byCount = 0;
    const bool tracked = p.m_bPieceSquaresValid != 0;
    // The pieces of a kind: the tracked squares (at most `most`) when valid, else every one from a1.
    const auto scan = [&](uint8_t code, const uint8_t* squares, int most, auto&& entombed) {
        const int index = PieceCountIndex(code);
        if (tracked) {
            const int n = std::min<int>(p.m_byPieceCount[index], most);
            for (int i = 0; i < n; ++i)
                if (squares[i] < 64 && p.m_board[squares[i]] == code && !entombed(squares[i]))
                    out.AddUnique(squares[i]);
            return;
        }
        for (uint8_t sq = 0; sq < 64; ++sq)
            if (p.m_board[sq] == code && !entombed(sq))
                out.AddUnique(sq);
    };
    scan(WQ, &p.m_byWhiteQueenSquare, 1, [&](uint8_t sq) { return IsWhiteQueenEntombed(p, sq); });
    if (out.m_byCount != 0)
        return;
    scan(WR, p.m_byWhiteRookSquares, 2, [&](uint8_t sq) { return IsWhiteRookEntombed(p, sq); });
    if (out.m_byCount != 0)
        return;
    scan(WB, p.m_byWhiteBishopSquares, 2, [&](uint8_t sq) { return IsWhiteBishopEntombed(p, sq); });
    scan(WN, p.m_byWhiteKnightSquares, 2, [&](uint8_t sq) { return IsWhiteKnightEntombed(p, sq); });
}
