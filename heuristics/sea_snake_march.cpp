// The White king's march of the sea-snake heuristic and the helpers of the king-march data: the next step, the
// followed pieces, safe squares of Black line pieces, approach squares and the sole guards after a White move.
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "core/rules/board_lines.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/sea_snake.h"
#include "search/search_support.h"

namespace {

using board_lines::KingDistance;
using board_lines::Sign;

constexpr uint8_t NONE = 255;

int Distance(uint8_t a, uint8_t b) { return KingDistance(FileOf(a), RankOf(a), FileOf(b), RankOf(b)); }

// A route to the target over the analysis: its length (-1 none) and a White pawn on one of its squares.
int8_t RouteOver(TChessboard& p, const TPositionAnalysisRecord& a, uint8_t target, uint8_t* route, bool* pawn)
{
    const int8_t n = FindShortestKingRoute(p, p.m_byWhiteKingFile, p.m_byWhiteKingRank, FileOf(target),
                                           RankOf(target), a.m_chRatings, route);
    if (pawn != nullptr) {
        *pawn = false;
        for (int i = 0; i < n; ++i)
            *pawn = *pawn || p.m_board[route[i]] == WP;
    }
    return n;
}

// The White king stands next to q and Black does not cover q once the king has left its square.
bool KingMayTake(const TChessboard& p, uint8_t q)
{
    return Distance(p.WhiteKingSquare(), q) == 1
           && !p.IsSquareAttackedByBlackWithout(FileOf(q), RankOf(q), p.WhiteKingSquare());
}

// White can take the piece on q: the king next to it with q uncovered, a legal capture by another piece, or en
// passant of a pawn that has just double-stepped to rank index 4 (in check from elsewhere: the king only).
bool CanWhiteTake(const TChessboard& p, uint8_t q)
{
    const int f = FileOf(q), r = RankOf(q);
    const bool king = KingMayTake(p, q);
    if (IsWhiteInCheck(p) && p.m_chWhiteKingChecker != q)
        return king;
    uint8_t attacker;
    if (king || p.FindLegalWhiteAttacker(f, r, &attacker))
        return true;
    const TMove& last = p.m_lastMove;
    if (p.m_board[q] == BP && r == 4 && last.to == q && RankOf(last.from) == 6)
        for (int side : {f - 1, f + 1})
            if (IsOnBoard(side, 4) && p.m_board[Square(side, 4)] == WP
                && !p.DoesWhiteMoveExposeKing(MakeMove(Square(side, 4), Square(f, 5), 0)))
                return true;
    return false;
}

// White's capturers of the square: the legal capturers other than the king, the king, the en-passant pawns.
int ListCapturers(const TChessboard& p, uint8_t q, TMove* out)
{
    const int f = FileOf(q), r = RankOf(q);
    const bool king = KingMayTake(p, q);
    int count = 0;
    if (IsWhiteInCheck(p) && p.m_chWhiteKingChecker != q) {
        if (king)
            out[count++] = MakeMove(p.WhiteKingSquare(), q, 0);
        return count;
    }
    uint8_t entries[40];
    const uint8_t n = p.CollectLegalWhiteAttackers(f, r, entries);
    for (int i = 0; i < n; ++i)
        out[count++] = MakeMove(entries[i] & 0x3F, q, 0);
    if (king)
        out[count++] = MakeMove(p.WhiteKingSquare(), q, 0);
    const TMove& last = p.m_lastMove;
    if (p.m_board[q] == BP && r == 4 && last.to == q && RankOf(last.from) == 6)
        for (int side : {f - 1, f + 1})
            if (IsOnBoard(side, 4) && p.m_board[Square(side, 4)] == WP
                && !p.DoesWhiteMoveExposeKing(MakeMove(Square(side, 4), Square(f, 5), 0)))
                out[count++] = MakeMove(Square(side, 4), Square(f, 5), 0);
    return count;
}

// The king squares for the first capture (in order) that gives any.
bool ListForCaptures(TChessboard& p, uint8_t q, TSquareList64& list)
{
    TMove captures[48];
    const int n = ListCapturers(p, q, captures);
    for (int i = 0; i < n; ++i) {
        ListWhiteKingSquaresForMove(p, list, captures[i]);
        if (list.m_byCount > 0)
            return true;
    }
    return false;
}

} // namespace

bool GetSeaSnakeKingStep(TChessboard& p, const TSeaSnakeData& data, const TPositionAnalysisRecord* a, int square,
                         uint8_t* outFlag, uint8_t* outSquare)
{
    const TSeaSnakeRecord& record = data.m_record;
    const uint8_t k1 = record.m_squares.m_byPendulum, k2 = record.m_squares.m_byApproach;
    const uint8_t king = p.WhiteKingSquare();
    if (k2 >= 64)
        return false;
    int parity = k1 < 64 && (p.m_board[k1] & BLACK) ? 1 : 0;
    if (record.m_squares.m_bHasList && square >= 0 && square < 64 && k1 < 64)
        parity = Distance(static_cast<uint8_t>(square), k1) % 2 == 0 ? 1 : 0;
    if (parity == 1 && king == k2) {
        if (outSquare != nullptr)
            *outSquare = k1;
        return false;
    }
    const int plies = p.m_wPliesLeft;
    if (a != nullptr) {
        const TSquareList64& listed = data.m_lists.m_pawnSquares;
        TSquareList open{};
        const bool marked =
            ListMarkedBlackPawnsOpenBelow(p, listed.m_byCount, listed.m_bySquares, a->m_chRatings, open);
        if (outFlag != nullptr)
            for (int i = 0; i < listed.m_byCount; ++i)
                if (listed.m_bySquares[i] < 64 && p.m_board[listed.m_bySquares[i]] == WP)
                    *outFlag = 1;
        int d = a->m_chRouteResults[king];
        int e = a->m_byRouteSteps[king] < 64 ? a->m_byRouteSteps[king] : -1;
        bool routed = true;
        if (d < 0 || e < 0) {
            uint8_t route[64];
            bool pawn = false;
            const int8_t n = RouteOver(p, *a, k2, route, &pawn);
            if (n < 0) {
                routed = false;
            } else {
                d = n;
                if (outFlag != nullptr)
                    *outFlag = pawn ? 1 : 0;
                e = n > 1 ? route[1] : route[0];
            }
        }
        if (routed) {
            if (e != -1 && (parity + (d - 1) + plies) % 2 == 0 && (!marked || data.m_lists.m_bRouteAccepted)) {
                if (outSquare != nullptr)
                    *outSquare = static_cast<uint8_t>(e);
                return false;
            }
            uint8_t route[64];
            const int8_t length = RouteOver(p, *a, k2, route, nullptr);
            if (CommandForThread(p) >= CMD_PAUSE)
                return false;
            bool ok = length > 0;
            for (int i = 1; ok && i < d && i < length; ++i)
                ok = a->m_chRatings[route[i]] != TRIANGLE_RATING;
            const uint8_t first = length > 1 ? route[1] : (length > 0 ? route[0] : NONE);
            if (marked) {
                bool nearOpen = false;
                for (int i = 0; i < open.m_byCount && first < 64; ++i)
                    nearOpen = nearOpen || Distance(first, open.m_bySquares[i]) == 1;
                if (!nearOpen) {
                    if (outSquare != nullptr && open.m_byCount > 0) {
                        uint8_t path[64];
                        const int8_t n = FindKingPath(p, p.m_byWhiteKingFile, p.m_byWhiteKingRank,
                                                      FileOf(open.m_bySquares[0]), RankOf(open.m_bySquares[0]),
                                                      a->m_chRatings, path, 0, NONE);
                        if (n > 1)
                            *outSquare = path[1];
                    }
                    return true;
                }
            }
            if (ok) {
                const int limit = plies / 2 + 1 < 32 ? plies / 2 + 1 : 32;
                uint8_t step = NONE;
                for (int j = 1; j < limit; ++j) {
                    uint8_t w = NONE;
                    const uint8_t t = FindKingWalkStep(p, j, king, *a, TSquareList64{}, k2, &w);
                    if (t == NONE)
                        continue;
                    step = w;
                    if (length > 1 && w != route[1]) {
                        TSquareList64 visited{};
                        visited.AddUnique(king);
                        const uint8_t other = FindKingWalkStep(p, j, route[1], *a, visited, k2, nullptr);
                        if (other != NONE && Distance(other, t) > 1)
                            step = route[1];
                    }
                    break;
                }
                if (outSquare != nullptr)
                    *outSquare = step;
                return true;
            }
            if (outSquare != nullptr)
                *outSquare = first;
            return false;
        }
    }
    return (parity + Distance(king, k2) + plies) % 2 != 0;
}

void CollectTrackedSeaSnakePieces(const TChessboard& p, const TSeaSnakeDetection& detection, TSquareList& out)
{
    for (const auto& entry : detection.m_pieceMap) {
        const uint8_t now = detection.m_onlyAfter.empty() ? p.TrackRootPieceSquare(entry.first)
                                                          : TrackPieceSquareAfterFirstPly(p, entry.first);
        if (now != NONE && out.m_byCount < 23)
            out.AddUnique(now);
    }
}

uint8_t FindSafeSquareForBlackLinePiece(TChessboard& p, uint8_t square, const TSquareList* ignore,
                                        const TSquareList& excluded)
{
    const uint8_t code = p.m_board[square];
    const int sf = FileOf(square), sr = RankOf(square);
    constexpr int LINES[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto& d : LINES) {
        const bool diagonal = d[0] != 0 && d[1] != 0;
        if (diagonal ? !(code & KIND_BISHOP) : !(code & KIND_ROOK))
            continue;
        for (int f = sf + d[0], r = sr + d[1]; IsOnBoard(f, r); f += d[0], r += d[1]) {
            const uint8_t s = Square(f, r);
            if (p.m_board[s] & BLACK)
                break;
            if (excluded.Contains(s))
                continue;
            if (p.CanWhitePawnCaptureOn(f, r))
                break;
            uint8_t entries[40];
            if (ignore != nullptr) {
                const uint8_t n = p.CollectWhiteAttackersPinMarked(f, r, entries);
                int counted = 0;
                for (int i = 0; i < n; ++i)
                    counted += ignore->Contains(entries[i] & 0x3F) ? 0 : 1;
                if (counted == 0)
                    return s;
            } else if (!p.FindWhiteAttackerPinMarked(f, r, entries)) {
                return s;
            }
            const uint8_t defenders = p.CollectLegalBlackAttackersWithKing(f, r, entries);
            if (defenders >= 2 || (defenders == 1 && (entries[0] & 0x3F) != square))
                return s;
            if (p.m_board[s] & WHITE)
                break;
        }
    }
    return NONE;
}

uint32_t ListWhiteKingSquaresForMove(TChessboard& position, TSquareList64& out, TMove move)
{
    out.Clear();
    if (position.m_pSearchContext == nullptr)
        return position.m_dwHeurParams;
    TChessboard* base = &position;
    if (!position.IsWhiteToMove()) {
        if (IsBlackInCheck(position))
            return position.m_dwHeurParams;
        base = &CopyToChildSlot(position);
        if (!base->MakeNullMoveAtBlackKing())
            return position.m_dwHeurParams;
    }
    TChessboard& p = *base;
    const TChessboard saved = p;
    p.m_dwSpecialHeuristics &= ~SH_DONTLETFIGUREUNBLOCK;
    p.m_dwHeurParams = p.ComputeHeurParams();
    const uint32_t params = p.m_dwHeurParams;
    const uint8_t king = p.WhiteKingSquare();
    p.m_board[king] = EMPTY;
    for (uint8_t q = 0; q < 64; ++q) {
        if (p.m_board[q] != EMPTY || q == move.to || IsSquareBetween(q, move.from, move.to)
            || p.IsSquareAttackedByBlack(FileOf(q), RankOf(q)))
            continue;
        p.m_board[q] = WK;
        p.m_byWhiteKingFile = static_cast<int8_t>(FileOf(q));
        p.m_byWhiteKingRank = static_cast<int8_t>(RankOf(q));
        TChessboard& after = CopyToChildSlot(p);
        TMove made = move;
        if (after.MakeWhiteMove(&made) != 0 && EveryBlackReplyAllowsMateInTwo(after))
            out.AddUnique(q);
        p.m_board[q] = EMPTY;
    }
    p = saved;
    return params;
}

uint8_t FindApproachSquareForKeyPieceCapture(TChessboard& p, const TSeaSnakeRecord& record)
{
    const TSeaSnakeSquares& s = record.m_squares;
    const uint8_t key = s.m_byFirst, first = s.m_byPendulum;
    if (key >= 64 || first >= 64 || s.m_byPiece == EMPTY)
        return NONE;
    const bool onKey = p.m_board[key] == s.m_byPiece, onFirst = p.m_board[first] == s.m_byPiece;
    if (!(onKey && CanWhiteTake(p, key)) && !(onFirst && CanWhiteTake(p, first)))
        return NONE;
    if (!onKey && p.m_board[key] != EMPTY)
        return NONE;
    const TChessboard saved = p;
    auto shift = [&](uint8_t from, uint8_t to) {
        const uint8_t code = p.m_board[from];
        p.m_board[from] = EMPTY;
        p.PutPiece(to, code);
    };
    if (!onKey)
        shift(first, key);
    TSquareList64 list{};
    bool found = ListForCaptures(p, key, list);
    if (!found && p.m_board[first] == EMPTY) {
        shift(key, first);
        found = ListForCaptures(p, first, list);
    }
    p = saved;
    return found ? FindNearestSquareInList(list, p.WhiteKingSquare()) : NONE;
}

uint8_t FindApproachSquareNextToWeakBlackPiece(TChessboard& p)
{
    const uint8_t wk = p.WhiteKingSquare(), bk = p.BlackKingSquare();
    bool flight;
    {
        p.m_board[wk] = EMPTY;
        p.m_board[bk] = EMPTY;
        int count = 0;
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = FileOf(bk) + df, r = RankOf(bk) + dr;
                if ((df != 0 || dr != 0) && IsOnBoard(f, r) && !(p.m_board[Square(f, r)] & BLACK)
                    && !p.IsSquareAttackedByWhiteScan(f, r))
                    ++count;
            }
        p.m_board[wk] = WK;
        p.m_board[bk] = BK;
        flight = count > 0;
    }
    if (flight)
        return NONE;
    for (int df = -1; df <= 1; ++df) {
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = FileOf(bk) + df, r = RankOf(bk) + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r))
                continue;
            const uint8_t q = Square(f, r);
            if (!(p.m_board[q] & BLACK))
                continue;
            uint8_t defender;
            bool weak = !p.FindLegalBlackAttacker(f, r, &defender);
            if (!weak && p.m_board[defender & 0x3F] == BP) {
                const uint8_t pawn = defender & 0x3F;
                const int pf = FileOf(pawn), pr = RankOf(pawn);
                uint8_t guard;
                bool whiteBelow = false;
                for (int side : {pf - 1, pf + 1})
                    whiteBelow = whiteBelow
                                 || (pr > 0 && IsOnBoard(side, pr - 1) && (p.m_board[Square(side, pr - 1)] & WHITE));
                weak = !p.FindBlackAttackerPinMarked(pf, pr, &guard) && pr > 0 && p.m_board[Square(pf, pr - 1)] != EMPTY
                       && !whiteBelow;
            }
            if (!weak)
                continue;
            uint8_t entries[40];
            if (p.CollectWhiteAttackersPinMarkedXRay(f, r, entries) != 1)
                continue;
            for (int ef = -1; ef <= 1; ++ef)
                for (int er = -1; er <= 1; ++er) {
                    const int sf = f + ef, sr = r + er;
                    if ((ef != 0 || er != 0) && IsOnBoard(sf, sr) && !(p.m_board[Square(sf, sr)] & WHITE)
                        && !p.IsSquareAttackedByBlack(sf, sr))
                        return Square(sf, sr);
                }
        }
    }
    return NONE;
}

bool CollectSoleGuardsAfterWhiteMove(TChessboard& position, TSquareList& out, TMove move)
{
    if (position.m_pSearchContext == nullptr)
        return false;
    TChessboard& p = CopyToChildSlot(position);
    if (p.MakeWhiteMove(&move) == 0)
        return false;
    const int bf = position.m_byBlackKingFile, br = position.m_byBlackKingRank;
    bool result = true;
    for (int pass = 0; pass < 2; ++pass) {
        for (int df = -1; df <= 1; ++df) {
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = bf + df, r = br + dr;
                if ((df == 0 && dr == 0) || !IsOnBoard(f, r) || (position.m_board[Square(f, r)] & BLACK))
                    continue;
                uint8_t entries[40];
                const uint8_t n = p.CollectWhiteAttackersWithKingPinMarkedXRay(f, r, entries);
                if (n == 1) {
                    if (out.m_byCount < 23)
                        out.AddUnique(entries[0] & 0x3F);
                    continue;
                }
                int fresh = 0;
                uint8_t newcomer = NONE;
                for (int i = 0; i < n; ++i)
                    if (!out.Contains(entries[i] & 0x3F)) {
                        ++fresh;
                        newcomer = entries[i] & 0x3F;
                    }
                if (fresh == 1 && out.m_byCount < 23)
                    out.AddUnique(newcomer);
                else if (pass == 1)
                    result = false;
            }
        }
    }
    if (p.m_chBlackKingChecker != static_cast<int8_t>(DOUBLE_CHECK)) {
        uint8_t entries[40];
        const uint8_t n = p.CollectBlackAttackersWithKingPinMarkedXRay(FileOf(move.to), RankOf(move.to), entries);
        for (int i = 0; i < n; ++i) {
            if (!(entries[i] & 0x40))
                continue;
            const uint8_t pinned = entries[i] & 0x3F;
            const int df = Sign(FileOf(pinned) - p.m_byBlackKingFile), dr = Sign(RankOf(pinned) - p.m_byBlackKingRank);
            for (int f = FileOf(pinned) + df, r = RankOf(pinned) + dr; IsOnBoard(f, r); f += df, r += dr)
                if (p.m_board[Square(f, r)] != EMPTY) {
                    if (out.m_byCount < 23)
                        out.AddUnique(Square(f, r));
                    break;
                }
        }
    }
    return result;
}
