// The route check of the sea-snake analysis: the pinned Black rook that bars the White king, the White bishop
// that keeps it pinned while the king walks, and the duties of White's other pieces.
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "heuristics/sea_snake.h"
#include "search/search_support.h"

namespace {

using board_lines::KingDistance;
using board_lines::Sign;

constexpr uint8_t NONE = 255;

// Not yet complete: the map of a White piece's duties in the pattern is not built; no piece is known to have
// duties, so the route check fails unless the piece is the runner.
bool MapWhitePieceDuties(TChessboard&, uint8_t, TSquareList&) { return false; }

// The key piece (record byte 4) on the key square, else on pendulum square 1, else followed: its square and the
// other pendulum square; false when it is lost.
bool LocateKeyPiece(const TChessboard& p, const TSeaSnakeRecord& record, uint8_t& key, uint8_t& other)
{
    const TSeaSnakeSquares& s = record.m_squares;
    if (s.m_byFirst < 64 && p.m_board[s.m_byFirst] == s.m_byPiece) {
        key = s.m_byFirst;
        other = s.m_byPendulum;
        return true;
    }
    if (s.m_byPendulum < 64 && p.m_board[s.m_byPendulum] == s.m_byPiece) {
        key = s.m_byPendulum;
        other = s.m_byFirst;
        return true;
    }
    key = FindKeyPieceSquare(p, s);
    other = s.m_byPendulum;
    return key < 64;
}

// The first piece beyond the square on the line away from the Black king, 255 when none.
uint8_t PieceBeyond(const TChessboard& p, uint8_t square)
{
    const int df = Sign(FileOf(square) - p.m_byBlackKingFile), dr = Sign(RankOf(square) - p.m_byBlackKingRank);
    for (int f = FileOf(square) + df, r = RankOf(square) + dr; IsOnBoard(f, r); f += df, r += dr)
        if (p.m_board[Square(f, r)] != EMPTY)
            return Square(f, r);
    return NONE;
}

// The White king may stand on (f, r) in the pattern: no White piece there, no Black attack with the key piece
// lifted, and the key piece covers it neither from its square nor from the other one (the squares themselves
// allowed). Without another square: no Black attack at all.
bool IsKingSquareFree(TChessboard& p, int f, int r, uint8_t key, uint8_t other)
{
    const uint8_t s = Square(f, r);
    if (p.m_board[s] & WHITE && p.m_board[s] != WK)
        return false;
    if (other >= 64)
        return !p.IsSquareAttackedByBlack(f, r);
    const uint8_t code = p.m_board[key];
    bool covered;
    {
        TemporaryPieceRemoval lifted(p, key);
        uint8_t attacker;
        covered = p.FindBlackAttackerKingFirstPinMarked(f, r, &attacker);
        if (!covered && s != key && s != other && p.m_board[other] == EMPTY) {
            p.m_board[other] = code;
            covered = p.DoesPieceAttackSquare(s, other);
            p.m_board[other] = EMPTY;
        }
    }
    if (!covered && s != key && s != other)
        covered = p.DoesPieceAttackSquare(s, key);
    return !covered;
}

void MarkKingSquares(TChessboard& p, uint8_t key, uint8_t other, int8_t* map)
{
    for (int s = 0; s < 64; ++s)
        if (map[s] <= 0 && IsKingSquareFree(p, FileOf(s), RankOf(s), key, other))
            map[s] = 1;
}

bool KingReaches(const TChessboard& p, uint8_t target, const int8_t* map)
{
    uint8_t route[64];
    return FindKingPath(p, p.m_byWhiteKingFile, p.m_byWhiteKingRank, FileOf(target), RankOf(target), map, route, 0,
                        NONE) > 0;
}

} // namespace

bool IsWhitePawnFreeToAdvance(const TChessboard& p, uint8_t square, uint8_t* out)
{
    *out = 0;
    const int f = FileOf(square), r = RankOf(square);
    if (r >= 7)
        return false;
    for (int side : {f - 1, f + 1})
        if (IsOnBoard(side, r + 1) && (p.m_board[Square(side, r + 1)] & BLACK) && p.m_board[Square(side, r + 1)] != BK)
            return true;
    for (int side : {f - 1, f + 1}) {
        uint8_t attacker;
        if (IsOnBoard(side, r + 1) && KingDistance(side, r + 1, p.m_byBlackKingFile, p.m_byBlackKingRank) == 1
            && !p.FindWhiteAttackerPinMarked(side, r + 1, &attacker)) {
            *out = 1;
            return false;
        }
    }
    for (int q = r + 1; q < 8; ++q)
        if (p.m_board[Square(f, q)] == BP)
            return false;
    return true;
}

bool DoesPinnedRookBarWhiteKing(TChessboard& p, uint8_t rook, uint8_t key, uint8_t other)
{
    int8_t map[64] = {};
    MarkKingSquares(p, key, other, map);
    if (KingReaches(p, key, map))
        return false;
    {
        TemporaryPieceRemoval lifted(p, rook);
        MarkKingSquares(p, key, other, map);
    }
    return KingReaches(p, key, map);
}

uint8_t FindPinnedRookBarringKing(TChessboard& p, const TSeaSnakeRecord& record)
{
    const TSeaSnakeSquares& s = record.m_squares;
    if (s.m_byFirst >= 64 || s.m_byPendulum >= 64 || p.m_byPieceCount[PC_BLACK_ROOKS] == 0
        || HasBlackKingFlightWithKingLifted(p))
        return 0;
    uint8_t key, other;
    if (!LocateKeyPiece(p, record, key, other))
        return 0;
    const int bf = p.m_byBlackKingFile, br = p.m_byBlackKingRank;
    for (uint8_t r = 0; r < 64; ++r) {
        if (p.m_board[r] != BR || !IsPinnedImmobileToBlackKing(p, FileOf(r), RankOf(r)))
            continue;
        const uint8_t m = PieceBeyond(p, r);
        if (m >= 64)
            continue;
        const int mf = FileOf(m), mr = RankOf(m);
        const bool nextToKing = KingDistance(mf, mr, bf, br) == 1;
        bool qualifies;
        if (IsBlackInCheck(p) && p.m_chBlackKingChecker != m) {
            qualifies = !nextToKing || p.IsAttackedByWhiteWithSquareEmptied(mf, mr, p.BlackKingSquare());
        } else {
            uint8_t attacker;
            qualifies =
                (!nextToKing || p.IsSquareAttackedByWhite(mf, mr)) && !p.FindLegalBlackAttacker(mf, mr, &attacker);
            const TMove& last = p.m_lastMove;
            if (qualifies && !p.IsWhiteToMove() && p.m_board[m] == WP && last.to == m && RankOf(m) == 3
                && RankOf(last.from) == 1) {
                for (int side : {mf - 1, mf + 1}) {
                    if (!IsOnBoard(side, 3) || p.m_board[Square(side, 3)] != BP)
                        continue;
                    const TMove capture = MakeMove(Square(side, 3), Square(mf, 2), 0);
                    if (!p.DoesBlackEnPassantExposeKing(capture))
                        qualifies = false;
                }
            }
        }
        if (qualifies && DoesPinnedRookBarWhiteKing(p, r, key, other))
            return r;
    }
    return 0;
}

bool FindRunnerBishopRoute(TChessboard& position, uint8_t runner, uint8_t rook, const TSeaSnakeRecord& record,
                           std::vector<TSeaSnakeRouteStep>& route)
{
    route.clear();
    if (runner >= 64 || position.m_board[runner] != WB || position.m_pSearchContext == nullptr)
        return false;
    TChessboard* base = &position;
    if (!position.IsWhiteToMove()) {
        if (IsBlackInCheck(position))
            return false;
        base = &CopyToChildSlot(position);
        if (!base->MakeNullMoveAtBlackKing())
            return false;
    }
    TChessboard& p = *base;
    TMove moves[32];
    const uint8_t n = p.GenerateWhitePieceMoves(runner, moves);
    uint8_t squares[33];
    int count = 0;
    squares[count++] = runner;
    for (int i = 0; i < n; ++i)
        squares[count++] = moves[i].to;
    uint8_t key, other;
    if (!LocateKeyPiece(p, record, key, other))
        return false;

    int8_t map[64] = {};
    TSquareList runners[64] = {};
    int tried = 0;
    const uint8_t king = p.WhiteKingSquare();
    for (int i = 0; i < count; ++i) {
        const uint8_t t = squares[i];
        if (t != runner && p.m_board[t] != EMPTY)
            continue;
        ++tried;
        const TChessboard saved = p;
        p.m_board[runner] = EMPTY;
        p.PutPiece(t, WB);
        p.RebuildWhitePieceSquares();
        if (!p.IsSquareAttackedByBlack(p.m_byWhiteKingFile, p.m_byWhiteKingRank)) {
            p.m_board[king] = EMPTY;
            for (int q = 0; q < 64; ++q) {
                if ((p.m_board[q] & WHITE) || !IsKingSquareFree(p, FileOf(q), RankOf(q), key, other))
                    continue;
                const uint8_t before = p.m_board[q];
                p.m_board[q] = WK;
                p.m_byWhiteKingFile = static_cast<int8_t>(FileOf(q));
                p.m_byWhiteKingRank = static_cast<int8_t>(RankOf(q));
                if (IsPinnedImmobileToBlackKing(p, FileOf(rook), RankOf(rook))
                    && !p.HasBlackKingFlightSquare(p.m_byBlackKingFile, p.m_byBlackKingRank)) {
                    map[q] = 1;
                    if (runners[q].m_byCount < 23)
                        runners[q].AddUnique(t);
                }
                p.m_board[q] = before;
            }
        }
        p = saved;
    }
    uint8_t path[64];
    const int8_t length = FindKingPath(p, p.m_byWhiteKingFile, p.m_byWhiteKingRank, FileOf(key), RankOf(key), map,
                                       path, 0, NONE);
    if (length < 1)
        return false;
    for (int i = 0; i < length; ++i) {
        TSeaSnakeRouteStep step;
        step.m_byKingSquare = path[i];
        step.m_runners = runners[path[i]];
        if (step.m_runners.m_byCount == tried)
            step.m_runners.m_byCount = 0;
        route.push_back(step);
    }
    return true;
}

bool CheckSeaSnakeRoute(TChessboard& p, TSeaSnakeRecord& record, const TSquareList& frozen,
                        const TSquareList& excluded, TSquareList& freePawns, std::map<uint8_t, TSquareList>& pieceMap,
                        std::vector<TSeaSnakeRouteStep>& route)
{
    const uint8_t rook = FindPinnedRookBarringKing(p, record);
    route.clear();
    pieceMap.clear();
    int runners = 0;
    uint8_t runner = NONE;
    const int bf = p.m_byBlackKingFile, br = p.m_byBlackKingRank;
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = p.m_board[s];
        if (!(code & WHITE) || code == WK || (s < 56 && p.m_board[s + 8] == BP) || frozen.Contains(s)
            || excluded.Contains(s))
            continue;
        const int f = FileOf(s), r = RankOf(s);
        if (code == WN) {
            const int df = std::abs(f - bf), dr = std::abs(r - br);
            if (!(KingDistance(f, r, bf, br) > 3 || (df == 3 && dr == 3)))
                continue;
        }
        if (IsWhitePieceEntombed(p, s))
            continue;
        TSquareList duties{};
        if (code != WP) {
            if (!MapWhitePieceDuties(p, s, duties)) {
                if (rook > 0 && FindRunnerBishopRoute(p, s, rook, record, route)) {
                    ++runners;
                    runner = s;
                    continue;
                }
                return false;
            }
            if (duties.m_byCount > 0)
                pieceMap[s] = duties;
            continue;
        }
        uint8_t out = 0;
        if (IsWhitePawnFreeToAdvance(p, s, &out)) {
            if (!MapWhitePieceDuties(p, s, duties))
                return false;
            if (duties.m_byCount > 0)
                pieceMap[s] = duties;
        } else if (out == 0 && freePawns.m_byCount < 23) {
            freePawns.AddUnique(s);
        }
    }
    if (runners > 1) {
        route.clear();
        return false;
    }
    if (runners == 1) {
        record.m_byBlackRookSquare = rook;
        record.m_byRunnerSquare = runner;
    } else {
        route.clear();
    }
    return true;
}
