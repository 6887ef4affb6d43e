// Pawn and piece helpers of the sea-snake candidate builder: captures of the pendulum piece, White pawn captures
// and advances with their ranking, the pendulum piece's checks and checking pawn captures.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "heuristics/sea_snake.h"

namespace {

using board_lines::KingDistance;
using board_lines::Sign;

constexpr uint8_t NONE = 255;

bool Is(const TChessboard& p, int f, int r, uint8_t code)
{
    return IsOnBoard(f, r) && p.m_board[Square(f, r)] == code;
}

// A Black pawn diagonally in front of (c, d) (the lower file first) may take on it.
bool CanBlackPawnRetake(const TChessboard& p, int c, int d)
{
    for (int side : {c - 1, c + 1})
        if (Is(p, side, d + 1, BP) && p.PassesBlackPinRule(side, d + 1, c, d))
            return true;
    return false;
}

// The White pawns that may take on (f, r): 255 none, 64 two, else the square.
uint8_t FindWhitePawnCapturerOf(const TChessboard& p, int f, int r)
{
    uint8_t found = NONE;
    int count = 0;
    for (int side : {f - 1, f + 1})
        if (r > 0 && Is(p, side, r - 1, WP) && p.PassesWhitePinRule(side, r - 1, f, r)) {
            found = Square(side, r - 1);
            ++count;
        }
    return count >= 2 ? 64 : found;
}

bool HasBlackPawnOnFile(const TChessboard& p, int file, int skipRank)
{
    if (file < 0 || file > 7)
        return false;
    for (int r = 1; r <= 6; ++r)
        if (r != skipRank && p.m_board[Square(file, r)] == BP)
            return true;
    return false;
}

// The squares strictly between two squares on one line are empty.
bool IsBetweenEmpty(const TChessboard& p, uint8_t from, uint8_t to)
{
    const int df = Sign(FileOf(to) - FileOf(from)), dr = Sign(RankOf(to) - RankOf(from));
    for (int f = FileOf(from) + df, r = RankOf(from) + dr; Square(f, r) != to; f += df, r += dr)
        if (p.m_board[Square(f, r)] != EMPTY)
            return false;
    return true;
}

// The number of pieces strictly between two squares on one line, and the last one met.
int PiecesBetween(const TChessboard& p, uint8_t from, uint8_t to, uint8_t* last)
{
    const int df = Sign(FileOf(to) - FileOf(from)), dr = Sign(RankOf(to) - RankOf(from));
    int count = 0;
    for (int f = FileOf(from) + df, r = RankOf(from) + dr; Square(f, r) != to; f += df, r += dr)
        if (p.m_board[Square(f, r)] != EMPTY) {
            ++count;
            *last = Square(f, r);
        }
    return count;
}

// The line piece on q checks the king on k through the corner square c.
bool ChecksThrough(const TChessboard& p, uint8_t q, uint8_t c, uint8_t k)
{
    return c != q && c != k && !(p.m_board[c] & BLACK) && IsBetweenEmpty(p, q, c) && IsBetweenEmpty(p, c, k)
           && p.PassesBlackPinRule(FileOf(q), RankOf(q), FileOf(c), RankOf(c));
}

// On a common line: exactly one White piece between, which the piece may take.
bool ChecksByTaking(const TChessboard& p, uint8_t q, uint8_t k)
{
    uint8_t last = NONE;
    return PiecesBetween(p, q, k, &last) == 1 && (p.m_board[last] & WHITE)
           && p.PassesBlackPinRule(FileOf(q), RankOf(q), FileOf(last), RankOf(last));
}

} // namespace

bool IsPendulumCaptureSound(const TChessboard& p, const TSeaSnakeData& data, uint8_t k, uint8_t a)
{
    const int bf = p.m_byBlackKingFile, br = p.m_byBlackKingRank;
    if (KingDistance(FileOf(k), RankOf(k), bf, br) <= 1)
        return false;
    if (!data.m_lists.m_watchedSquares.Contains(a)) {
        if (p.m_board[a] == WK) {
            if (!p.IsSquareAttackedByBlack(FileOf(k), RankOf(k)))
                return true;
        } else if (p.PassesWhitePinRule(FileOf(a), RankOf(a), FileOf(k), RankOf(k))) {
            return true;
        }
    }
    if (p.m_board[a] != WR || (FileOf(a) != bf && RankOf(a) != br))
        return false;
    uint8_t last = NONE;
    if (PiecesBetween(p, a, p.BlackKingSquare(), &last) != 1)
        return false;
    const uint8_t between = p.m_board[last];
    if (!(between & BLACK) || (between & KIND_ROOK))
        return false;
    if (FileOf(a) == bf && FileOf(k) == bf)
        return true;
    return RankOf(a) == br && RankOf(k) == br;
}

uint8_t CollectPendulumPieceCaptures(TChessboard& p, const TSeaSnakeData& data, TMove* out)
{
    const TSeaSnakeSquares& s = data.m_record.m_squares;
    uint8_t kp = NONE;
    if (static_cast<int8_t>(s.m_byFirst) >= 0) {
        if (s.m_byFirst < 64 && p.m_board[s.m_byFirst] == s.m_byPiece)
            kp = s.m_byFirst;
        else if (s.m_byPendulum < 64 && p.m_board[s.m_byPendulum] == s.m_byPiece)
            kp = s.m_byPendulum;
        else
            kp = FindKeyPieceSquare(p, s);
    }
    if (kp >= 64) {
        if (p.m_pParent == nullptr || p.m_pParent->m_board[p.m_lastMove.from] != s.m_byPiece || s.m_byPiece == EMPTY)
            return 0;
        kp = p.m_lastMove.to;
    }
    if (IsWhiteInCheck(p) && p.m_chWhiteKingChecker != kp)
        return 0;
    uint8_t entries[40];
    const uint8_t n = p.CollectWhiteAttackersWithKingPinMarkedXRay(FileOf(kp), RankOf(kp), entries);
    TSquareList sound{};
    for (int i = 0; i < n; ++i)
        if ((entries[i] & 0xC0) == 0 && IsPendulumCaptureSound(p, data, kp, entries[i]))
            AddSquareBounded(sound, entries[i]);
    if (sound.m_byCount == 0)
        return 0;
    TMove all[TChessboard::MAX_GENERATED_MOVES];
    const uint8_t total = GenerateWhiteMoveList(p, all);
    uint8_t count = 0;
    for (int i = 0; i < total; ++i)
        if (all[i].to == kp && sound.Contains(all[i].from))
            out[count++] = all[i];
    return count;
}

void AddPawnToCaptureList(const TChessboard& p, const TSeaSnakeData& data, TSquareList& pawns, int a, int b)
{
    const uint8_t square = Square(a, b);
    if (data.m_lists.m_watchedSquares.Contains(square))
        return;
    for (int r = b + 1; r <= 6; ++r) {
        const uint8_t code = p.m_board[Square(a, r)];
        if (code == BP)
            return;
        if (code != EMPTY && code != WK)
            break;
    }
    const int j = 2 * a - FileOf(p.m_lastMove.to);
    if (j < 0 || j > 7 || b + 2 > 6) {
        AddSquareBounded(pawns, square);
        return;
    }
    for (int r = b + 2; r <= 6; ++r) {
        const uint8_t code = p.m_board[Square(j, r)];
        if (code == EMPTY || code == WK)
            continue;
        if (code != BP) {
            AddSquareBounded(pawns, square);
            return;
        }
        for (int down = r - 1; down >= 0; --down) {
            const uint8_t below = p.m_board[Square(j, down)];
            if (below != EMPTY && below != WK) {
                AddSquareBounded(pawns, square);
                return;
            }
        }
        for (int side : {j - 1, j + 1})
            for (int down = r - 2; down >= 1; --down)
                if (Is(p, side, down, WP)) {
                    AddSquareBounded(pawns, square);
                    return;
                }
        return;
    }
    AddSquareBounded(pawns, square);
}

int8_t RatePawnCapture(const TChessboard& p, const TSeaSnakeData& data, int a, int b, int c, int d)
{
    const bool blackPawns = p.m_byPieceCount[PC_BLACK_PAWNS] > 0;
    if (Is(p, a, d, BP)) {
        const bool captureFile = blackPawns && d < 6 && CanBlackPawnRetake(p, c, d);
        bool foundAbove = false;
        for (int r = d - 1; r >= 1; --r) {
            if (r != b && Is(p, a, r, WP))
                return -1;
            const uint8_t capturer = FindWhitePawnCapturerOf(p, a, r);
            if (capturer == 64)
                return -1;
            if (capturer == NONE)
                continue;
            if (!captureFile || FileOf(capturer) != c || foundAbove)
                return -1;
            foundAbove = true;
        }
        return 0;
    }
    if (d >= 6 || !blackPawns || !CanBlackPawnRetake(p, c, d))
        return 1;
    for (int side : {c - 1, c + 1})
        if (Is(p, side, d + 1, BP) && data.m_lists.m_captureTargetSquares.Contains(Square(side, d + 1)))
            return 0;
    for (int r = 0; r < b; ++r)
        if (Is(p, a, r, WP))
            return -1;
    for (int side : {c - 1, c + 1}) {
        if (side < 0 || side > 7)
            continue;
        if (Is(p, side, d + 1, BP) && HasBlackPawnOnFile(p, side, d + 1))
            return 0;
    }
    return -1;
}

bool DoesPawnMoveLetPendulumCheck(TChessboard& p, TSeaSnakeData& data, int a, int b, int c, int d, uint8_t e,
                                  uint8_t* flag, const int8_t* ratings, uint8_t first)
{
    if (flag != nullptr)
        *flag = 0;
    if (e >= 64 || e == Square(c, d) || p.m_pSearchContext == nullptr)
        return false;
    TChessboard& after = CopyToChildSlot(p);
    TMove move = MakeMove(Square(a, b), Square(c, d), d == 7 ? KIND_QUEEN : 0);
    if (after.MakeWhiteMove(&move) == 0)
        return false;
    const uint8_t piece = after.m_board[e];
    const uint8_t king = after.WhiteKingSquare();
    if (piece == BB && ((FileOf(e) + RankOf(e)) & 1) != ((FileOf(king) + RankOf(king)) & 1))
        return false;
    TMove moves[32];
    const uint8_t n = after.GenerateBlackPieceMoves(e, moves);
    TSquareList checks{};
    for (int i = 0; i < n; ++i) {
        TChessboard& answered = CopyToChildSlot(after);
        const uint8_t made = answered.MakeBlackMove(&moves[i], false);
        if (made == 255)
            break;
        if (made != 0 && IsWhiteInCheck(answered))
            AddSquareBounded(checks, moves[i].to);
    }
    for (int i = 0; i < checks.m_byCount; ++i) {
        const uint8_t g = checks.m_bySquares[i];
        if (g == first)
            continue;
        if (ratings == nullptr || ratings[g] == 0
            || KingDistance(FileOf(g), RankOf(g), FileOf(king), RankOf(king)) > 1) {
            if (flag != nullptr)
                *flag = 1;
            data.m_lists.m_bPendulumCheckSeen = 1;
            if (RankOf(g) == b + 1 && std::abs(FileOf(g) - a) == 1)
                return true;
        }
    }
    return false;
}

uint8_t AppendPawnAdvances(TChessboard& p, TSeaSnakeData& data, const TSquareList& pawns, uint8_t kp, TMove* out,
                           const int8_t* ratings, uint8_t first)
{
    const TSeaSnakeLists& lists = data.m_lists;
    uint8_t count = 0;
    for (int i = 0; i < pawns.m_byCount; ++i) {
        const uint8_t square = pawns.m_bySquares[i];
        if (p.m_board[square] != WP)
            continue;
        const int f = FileOf(square), r = RankOf(square);
        if (r >= 7)
            continue;
        bool skip = false;
        for (int side : {f - 1, f + 1}) {
            uint8_t entries[40];
            if (IsOnBoard(side, r + 1)
                && KingDistance(side, r + 1, p.m_byBlackKingFile, p.m_byBlackKingRank) <= 1
                && p.CollectWhiteAttackersPinMarked(side, r + 1, entries) < 2)
                skip = true;
        }
        if (skip || p.m_board[Square(f, r + 1)] != EMPTY)
            continue;
        const uint8_t push = Square(f, r + 1);
        bool allowed = p.PassesWhitePinRule(f, r, f, r + 1) && !lists.m_leverSquares.Contains(push);
        if (allowed && r + 1 < 6) {
            for (int side : {f - 1, f + 1}) {
                if (!Is(p, side, r + 2, BP))
                    continue;
                bool supported = false;
                for (int below = r + 1; below >= 0 && !supported; --below)
                    supported = Is(p, side, below, WP);
                uint8_t entries[40];
                const uint8_t takers = p.CollectLegalBlackAttackers(f, r + 1, entries);
                bool frozen = true;
                for (int k = 0; k < takers; ++k)
                    frozen = frozen && lists.m_frozenBlackSquares.Contains(entries[k] & 0x3F);
                if (!(p.CanWhitePawnCaptureOn(f, r + 1) && supported && frozen))
                    allowed = false;
            }
        }
        uint8_t checkFlag = 0;
        if (allowed && DoesPawnMoveLetPendulumCheck(p, data, f, r, f, r + 1, kp, &checkFlag, ratings, first))
            allowed = false;
        if (allowed && lists.m_trackedWhitePawns.Contains(square)) {
            TemporaryPieceRemoval lifted(p, square);
            uint8_t entries[40];
            const uint8_t takers = p.CollectLegalBlackAttackers(f, r + 1, entries);
            for (int k = 0; k < takers; ++k) {
                const uint8_t from = entries[k] & 0x3F;
                if ((p.m_board[from] & KIND_MASK) >= KIND_BISHOP && !lists.m_frozenBlackSquares.Contains(from))
                    allowed = false;
            }
        }
        if (!allowed)
            continue;
        const uint8_t before = count;
        if (r == 6) {
            for (uint8_t kind : {KIND_QUEEN, KIND_ROOK, KIND_BISHOP, KIND_KNIGHT})
                out[count++] = MakeMove(square, push, kind);
        } else {
            out[count++] = MakeMove(square, push, 0);
        }
        if (before > 0 && checkFlag == 0)
            std::swap(out[0], out[before]);
        if (r == 1 && p.m_board[Square(f, 3)] == EMPTY && !lists.m_leverSquares.Contains(Square(f, 3))
            && !Is(p, f - 1, 3, BP) && !Is(p, f + 1, 3, BP) && !Is(p, f - 1, 4, BP) && !Is(p, f + 1, 4, BP)
            && !DoesPawnMoveLetPendulumCheck(p, data, f, 1, f, 3, kp, &checkFlag, ratings, first))
            out[count++] = MakeMove(square, Square(f, 3), 0);
    }
    return count;
}

void ScoreAndSortPawnCaptures(TChessboard& p, TMove* moves, uint8_t count)
{
    for (int i = 0; i < count; ++i) {
        TMove& move = moves[i];
        TChessboard& after = CopyToChildSlot(p);
        TMove trial = move;
        int score;
        const int ff = FileOf(move.from), tf = FileOf(move.to), tr = RankOf(move.to);
        if (after.MakeWhiteMove(&trial) == 0) {
            score = 127;
        } else if (p.m_board[move.from] != WP || ff == tf) {
            score = 0;
        } else {
            const bool retake = p.m_byPieceCount[PC_BLACK_PAWNS] > 0 && tr < 6 && CanBlackPawnRetake(p, tf, tr);
            score = retake ? 0 : -10;
            if (!HasBlackPawnOnFile(p, ff, -1) && !HasBlackPawnOnFile(p, 2 * ff - tf, -1))
                score = retake ? -5 : -15;
        }
        move.extra = static_cast<uint8_t>(static_cast<int8_t>(score));
    }
    std::stable_sort(moves, moves + count, [](const TMove& a, const TMove& b) { return CompareMoveScores(a, b) < 0; });
}

bool CanBlackLinePieceCheckWhiteKing(const TChessboard& p, uint8_t q)
{
    if (q >= 64)
        return false;
    const uint8_t code = p.m_board[q];
    const uint8_t k = p.WhiteKingSquare();
    const int qf = FileOf(q), qr = RankOf(q), kf = FileOf(k), kr = RankOf(k);
    if ((code & BLACK) && (code & KIND_ROOK)) {
        if (qf != kf && qr != kr)
            return ChecksThrough(p, q, Square(qf, kr), k) || ChecksThrough(p, q, Square(kf, qr), k);
        return ChecksByTaking(p, q, k);
    }
    if (code == BB) {
        if (((qf + qr) & 1) != ((kf + kr) & 1))
            return false;
        if (std::abs(qf - kf) == std::abs(qr - kr))
            return ChecksByTaking(p, q, k);
        // The crossings of the bishop's diagonals with the king's.
        const int crossings[2][2] = {{(qf - qr + kf + kr) / 2, (kf + kr - qf + qr) / 2},
                                     {(qf + qr + kf - kr) / 2, (qf + qr - kf + kr) / 2}};
        for (const auto& c : crossings)
            if (IsOnBoard(c[0], c[1]) && ChecksThrough(p, q, Square(c[0], c[1]), k))
                return true;
    }
    return false;
}

uint8_t AppendCheckingPawnCaptures(TChessboard& p, uint8_t count, TMove* out)
{
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    const uint8_t n = GenerateWhiteMoveList(p, moves);
    for (int i = 0; i < n; ++i) {
        TMove capture = moves[i];
        const uint8_t mover = p.m_board[capture.from];
        if (p.m_board[capture.to] != BP || mover == WK || mover == WP)
            continue;
        TChessboard& after = CopyToChildSlot(p);
        if (after.MakeWhiteMove(&capture) == 0 || !IsBlackInCheck(after))
            continue;
        TMove evasions[TChessboard::MAX_GENERATED_MOVES];
        const uint8_t m = after.GenerateBlackEvasions(evasions);
        bool holds = true;
        for (int e = 0; e < m && holds; ++e) {
            TMove evasion = evasions[e];
            const bool captures = after.m_board[evasion.to] != EMPTY;
            TChessboard& answered = CopyToChildSlot(after);
            const uint8_t made = answered.MakeBlackMove(&evasion, false);
            if (made == 255) {
                holds = false;
                break;
            }
            if (made == 0)
                continue;
            if (captures) {
                holds = false;
                break;
            }
            TChessboard& back = CopyToChildSlot(answered);
            TMove retreat = MakeMove(capture.to, capture.from, 0);
            if (back.MakeWhiteMove(&retreat) == 0 || !IsBlackInCheck(back)) {
                holds = false;
                break;
            }
            TMove replies[TChessboard::MAX_GENERATED_MOVES];
            uint8_t r = back.GenerateBlackEvasions(replies);
            r = FilterLegalBlackMoves(back, replies, r);
            holds = r == 1 && replies[0].from == evasion.to && replies[0].to == evasion.from;
        }
        if (holds)
            out[count++] = moves[i];
    }
    return count;
}
