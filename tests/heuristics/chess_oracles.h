// Brute-force chess answers for the heuristics' tests, through the test-only move player.
#pragma once

#include <string>
#include <vector>

#include "core/generation_fixtures.h"
#include "core/rules/fen.h"

// The legal positions after each of the side to move's legal moves.
inline std::vector<TChessboard> LegalChildren(const TChessboard& p)
{
    std::vector<TChessboard> children;
    TChessboard child;
    for (const TMove& m : LegalMoves(p))
        if (PlayForTest(p, m, child))
            children.push_back(child);
    return children;
}

inline bool IsInCheck(const TChessboard& p)
{
    return p.IsWhiteToMove() ? p.IsSquareAttackedByBlack(p.m_byWhiteKingFile, p.m_byWhiteKingRank)
                             : p.IsSquareAttackedByWhite(p.m_byBlackKingFile, p.m_byBlackKingRank);
}

inline bool IsMated(const TChessboard& p) { return IsInCheck(p) && LegalMoves(p).empty(); }

// White to move: some legal move mates.
inline bool OracleMateInOne(const TChessboard& p)
{
    for (const TChessboard& c : LegalChildren(p))
        if (IsMated(c))
            return true;
    return false;
}

// The board and the side to move, for failure messages.
inline std::string Placement(const TChessboard& p)
{
    char buffer[96] = {};
    WriteFENPlacement(p.m_board, buffer);
    return std::string(buffer) + (p.IsWhiteToMove() ? " w" : " b");
}
