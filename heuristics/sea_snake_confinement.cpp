// Confinement of Black line pieces: which squares of a rook's, bishop's or queen's lines White denies and with
// which guards, and whether a Black rook is shut in or its range narrow.
#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "heuristics/sea_snake.h"

namespace {

using board_lines::KingDistance;

constexpr uint8_t NONE = 255;

// Not yet complete: the test that a Black piece's move lets White mate at once is not built; no move is refused
// for it.
bool DoesBlackPieceMoveAllowQuickMate(TChessboard&, uint8_t, uint8_t) { return false; }
// Not yet complete: the exchange test of the king-march analysis is not built; Black wins the White piece when
// it can take it legally and White does not cover the square.
bool CanBlackWinWhitePiece(const TChessboard& p, uint8_t square, const TSquareList&, TSquareList&, TSquareList64&)
{
    uint8_t attacker;
    return p.FindLegalBlackAttacker(FileOf(square), RankOf(square), &attacker)
           && !p.IsSquareAttackedByWhite(FileOf(square), RankOf(square));
}

} // namespace

bool IsLineSquareOpenToBlackRook(TChessboard& p, int file, int rank, uint8_t origin, uint8_t* single,
                                 TSquareList& guards)
{
    uint8_t entries[40];
    const uint8_t count = p.CollectWhiteAttackersPinMarkedXRay(file, rank, entries);
    const bool quickMate = DoesBlackPieceMoveAllowQuickMate(p, origin, Square(file, rank));
    if (count == 0)
        return !quickMate;
    const uint8_t least = LeastValuableListedPieceSquare(p, count, entries, origin);
    if (least == NONE)
        return !quickMate;
    const uint8_t guard = least & 0x3F;
    if (p.m_board[guard] == WP) {
        AddSquareBounded(guards, guard);
        if (single != nullptr)
            *single = 0;
        return false;
    }
    if (single != nullptr)
        *single = count == 1 ? 1 : 0;
    uint8_t defenders[40];
    const uint8_t n = p.CollectBlackAttackersWithKingPinMarkedXRay(file, rank, defenders);
    if (n == 0) {
        AddSquareBounded(guards, guard);
        return false;
    }
    if (n == 1 && defenders[0] == origin)
        return false;
    return !quickMate;
}

bool FindBlackRookLineEscape(TChessboard& p, int file, int rank, uint8_t origin, TSquareList& guards)
{
    const TSquareList saved = guards;
    constexpr int LINES[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& d : LINES) {
        for (int f = file + d[0], r = rank + d[1]; IsOnBoard(f, r); f += d[0], r += d[1]) {
            const uint8_t code = p.m_board[Square(f, r)];
            if (code & BLACK)
                break;
            if (code == EMPTY && KingDistance(f, r, FileOf(origin), RankOf(origin)) <= 1)
                continue;
            uint8_t single = 0;
            if (code == WR || code == WQ || IsLineSquareOpenToBlackRook(p, f, r, origin, &single, guards)) {
                guards = saved;
                return true;
            }
            if (code & WHITE)
                break;
        }
    }
    return false;
}

bool IsSquareSafeForBlackRook(TChessboard& p, int file, int rank, uint8_t origin, const TSquareList& tied)
{
    uint8_t entries[40];
    const uint8_t count = p.CollectWhiteAttackersPinMarkedXRay(file, rank, entries);
    uint8_t free[40];
    int freeCount = 0;
    for (int i = 0; i < count; ++i)
        if ((entries[i] & 0xC0) == 0 && !tied.Contains(entries[i]))
            free[freeCount++] = entries[i];
    const uint8_t least = LeastValuableListedPieceSquare(p, freeCount, free, origin);
    if (least != NONE) {
        if (p.m_board[least] == WP
            && (count > 1 || KingDistance(file, rank, p.m_byBlackKingFile, p.m_byBlackKingRank) > 1))
            return false;
        uint8_t defenders[40];
        const uint8_t n = p.CollectBlackAttackersWithKingPinMarkedXRay(file, rank, defenders);
        if (n == 0 || (n == 1 && defenders[0] == origin))
            return false;
    }
    return !DoesBlackPieceMoveAllowQuickMate(p, origin, Square(file, rank));
}

bool IsBlackRookShutIn(TChessboard& p, int file, int rank, TSquareList& visited, const TSquareList& tied,
                       TSquareList& guards, TSquareList64& second)
{
    const uint8_t rook = Square(file, rank);
    AddSquareBounded(visited, rook);
    if (FindBlackRookLineEscape(p, file, rank, rook, guards))
        return false;
    constexpr int STEPS[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    for (const auto& d : STEPS) {
        const int f = file + d[0], r = rank + d[1];
        if (!IsOnBoard(f, r))
            continue;
        const uint8_t s = Square(f, r);
        const uint8_t code = p.m_board[s];
        if (code & WHITE) {
            if (CanBlackWinWhitePiece(p, s, tied, guards, second))
                return false;
        } else if (code == EMPTY && IsSquareSafeForBlackRook(p, f, r, rook, tied)) {
            AddSquareBounded(visited, s);
            if (FindBlackRookLineEscape(p, f, r, rook, guards))
                return false;
        }
    }
    return true;
}

bool IsBlackRookRangeNarrow(TChessboard& p, int file, int rank, TSquareList& visited, const TSquareList& tied)
{
    const uint8_t rook = Square(file, rank);
    const int own = IsSquareSafeForBlackRook(p, file, rank, rook, tied) ? 1 : 0;
    TSquareList64 work{};
    work.AddUnique(rook);
    bool fileWalked[8] = {}, rankWalked[8] = {};
    TSquareList64 foundFiles{}, foundRanks{};
    for (int w = 0; w < work.m_byCount; ++w) {
        const uint8_t square = work.m_bySquares[w];
        const int wf = FileOf(square), wr = RankOf(square);
        for (int pass = 0; pass < 2; ++pass) {
            const bool vertical = pass == 0;
            bool& walked = vertical ? fileWalked[wf] : rankWalked[wr];
            if (walked)
                continue;
            walked = true;
            int found = 0;
            for (int dir : {-1, 1}) {
                const int df = vertical ? 0 : dir, dr = vertical ? dir : 0;
                for (int f = wf + df, r = wr + dr; IsOnBoard(f, r); f += df, r += dr) {
                    const uint8_t s = Square(f, r);
                    const uint8_t code = p.m_board[s];
                    if (code & BLACK)
                        break;
                    if (IsSquareSafeForBlackRook(p, f, r, rook, tied)) {
                        AddSquareBounded(visited, s);
                        if (work.m_byCount < 64)
                            work.AddUnique(s);
                        if (vertical)
                            foundFiles.AddUnique(static_cast<uint8_t>(f));
                        else
                            foundRanks.AddUnique(static_cast<uint8_t>(r));
                        ++found;
                        if ((vertical ? foundFiles : foundRanks).m_byCount >= 2 || own + found > 2)
                            return false;
                    }
                    if (code & WHITE)
                        break;
                }
            }
        }
    }
    return true;
}

uint8_t ClassifyBlackRookMobility(TChessboard& p, int file, int rank, TSquareList& visited, const TSquareList& tied,
                                  TSquareList& guards, TSquareList64& second)
{
    AddSquareBounded(visited, Square(file, rank));
    bool free = false;
    constexpr int STEPS[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    for (const auto& d : STEPS)
        free = free || (IsOnBoard(file + d[0], rank + d[1]) && !(p.m_board[Square(file + d[0], rank + d[1])] & BLACK));
    if (!free)
        return 1;
    if (IsBlackRookShutIn(p, file, rank, visited, tied, guards, second))
        return 1;
    return IsBlackRookRangeNarrow(p, file, rank, visited, tied) ? 2 : 0;
}
