// Fixtures of the move-generation tests: child positions linked to their parent, a plain test-only move player
// (the oracle for perft and for the brute-force check and evasion filters).
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/rules/chessboard.h"
#include "common/test_position.h"

// Plays the move onto a copy linked to the parent (castling moves the rook, en passant removes the pawn,
// promotion kind 0 makes a queen) and rebuilds the bookkeeping. False when the mover's king is left attacked
// (with checkLegality) or the result is unplayable.
inline bool PlayForTest(const TChessboard& parent, const TMove& move, TChessboard& child, bool checkLegality = true)
{
    child = parent;
    child.m_pParent = const_cast<TChessboard*>(&parent);
    child.m_wPliesLeft = static_cast<uint16_t>(parent.m_wPliesLeft - 1);
    uint8_t* board = child.m_board;
    const uint8_t piece = board[move.from];
    const uint8_t colour = piece & (WHITE | BLACK);
    int8_t enPassant = 0;
    uint8_t placed = piece;
    if ((piece & KIND_MASK) == KIND_PAWN) {
        if (FileOf(move.from) != FileOf(move.to) && board[move.to] == EMPTY) {
            board[Square(FileOf(move.to), RankOf(move.from))] = EMPTY;
            enPassant = 1;
        }
        if (RankOf(move.to) == 0 || RankOf(move.to) == 7)
            placed = static_cast<uint8_t>(colour | (move.PromotionKind() ? move.PromotionKind() : KIND_QUEEN));
    }
    if ((piece & KIND_MASK) == KIND_KING && std::abs(FileOf(move.to) - FileOf(move.from)) == 2) {
        const int base = move.from & 56;
        const bool kingSide = FileOf(move.to) == 6;
        board[base + (kingSide ? 5 : 3)] = board[base + (kingSide ? 7 : 0)];
        board[base + (kingSide ? 7 : 0)] = EMPTY;
    }
    board[move.to] = placed;
    board[move.from] = EMPTY;
    child.m_lastMove = move;
    child.m_lastMove.kind = move.PromotionKind();
    child.m_lastMove.extra = enPassant;
    const bool playable = child.RecountPosition(false);
    if (!checkLegality)
        return true;
    if (!playable)
        return false;
    return colour == WHITE ? !child.IsSquareAttackedByBlack(child.m_byWhiteKingFile, child.m_byWhiteKingRank)
                           : !child.IsSquareAttackedByWhite(child.m_byBlackKingFile, child.m_byBlackKingRank);
}

// Plays a move given as "e2e4" / "e7e8n" (no legality test).
inline TChessboard PlayText(const TChessboard& parent, const char* text)
{
    const std::string t(text);
    const char from[3] = {t[0], t[1], 0}, to[3] = {t[2], t[3], 0};
    uint8_t kind = 0;
    if (t.size() > 4)
        kind = t[4] == 'q' ? KIND_QUEEN : t[4] == 'r' ? KIND_ROOK : t[4] == 'b' ? KIND_BISHOP : KIND_KNIGHT;
    TChessboard child;
    PlayForTest(parent, MakeMove(Sq(from), Sq(to), kind), child, false);
    return child;
}

inline std::vector<TMove> AllMoves(const TChessboard& position)
{
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    const int n = position.GenerateAllMoves(moves);
    return std::vector<TMove>(moves, moves + n);
}

inline std::vector<TMove> LegalMoves(const TChessboard& position)
{
    std::vector<TMove> legal;
    TChessboard child;
    for (const TMove& m : AllMoves(position))
        if (PlayForTest(position, m, child))
            legal.push_back(m);
    return legal;
}

inline std::string MoveName(const TMove& m)
{
    std::string s{static_cast<char>('a' + FileOf(m.from)), static_cast<char>('1' + RankOf(m.from)),
                  static_cast<char>('a' + FileOf(m.to)), static_cast<char>('1' + RankOf(m.to))};
    switch (m.PromotionKind()) {
    case KIND_QUEEN: s += 'q'; break;
    case KIND_ROOK: s += 'r'; break;
    case KIND_BISHOP: s += 'b'; break;
    case KIND_KNIGHT: s += 'n'; break;
    default: break;
    }
    return s;
}

// Move names in generation order, space separated.
inline std::string MoveNames(const TMove* moves, int count)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += (i ? " " : "") + MoveName(moves[i]);
    return s;
}

// Sorted names, for set comparisons with readable failures.
inline std::vector<std::string> SortedNames(const std::vector<TMove>& moves)
{
    std::vector<std::string> names;
    for (const TMove& m : moves)
        names.push_back(MoveName(m));
    std::sort(names.begin(), names.end());
    return names;
}

// Visits every position of the legal game tree below the root down to the given depth (the root included).
template <typename Visit>
void WalkTree(const TChessboard& position, int depth, Visit&& visit)
{
    visit(position);
    if (depth == 0)
        return;
    TChessboard child;
    for (const TMove& m : AllMoves(position))
        if (PlayForTest(position, m, child))
            WalkTree(child, depth - 1, visit);
}

// Seeded random legal positions: both kings and up to ten other pieces, pawns off the 1st and 8th ranks, the
// side not to move out of check.
inline std::vector<TChessboard> RandomPositions(int count, unsigned seed)
{
    static const uint8_t codes[] = {WQ, WR, WR, WB, WB, WN, WN, WP, WP, WP, WP,
                                    BQ, BR, BR, BB, BB, BN, BN, BP, BP, BP, BP};
    std::mt19937 random(seed);
    std::vector<TChessboard> positions;
    while (static_cast<int>(positions.size()) < count) {
        TPieceList pieces;
        bool used[64] = {};
        const auto place = [&](uint8_t code) {
            for (;;) {
                const int sq = static_cast<int>(random() % 64);
                if (used[sq] || ((code & KIND_MASK) == KIND_PAWN && (sq < 8 || sq >= 56)))
                    continue;
                used[sq] = true;
                pieces.emplace_back(sq, code);
                return;
            }
        };
        place(WK);
        place(BK);
        const int extra = 2 + static_cast<int>(random() % 9);
        for (int i = 0; i < extra; ++i)
            place(codes[random() % (sizeof codes)]);
        const int plies = random() % 2 == 0 ? 41 : 40;
        TChessboard p = MakePosition(pieces, plies);
        if (!p.RecountPosition(false))
            continue;
        const bool whiteToMove = p.IsWhiteToMove();
        if (whiteToMove ? p.IsSquareAttackedByWhite(p.m_byBlackKingFile, p.m_byBlackKingRank)
                        : p.IsSquareAttackedByBlack(p.m_byWhiteKingFile, p.m_byWhiteKingRank))
            continue;
        positions.push_back(p);
    }
    return positions;
}
