// Captures onto one square: whether the White piece that has just moved hangs, which Black pieces a vacated
// square lets White win, which White pieces can take a Black piece without losing the capturer, the discovered
// check of a White en-passant capture, and the White queen's safe contact check.
#include <optional>

#include "core/predicates/piece_lift.h"
#include "core/predicates/position_predicates.h"
#include "core/rules/special_heuristics.h"

using namespace predicates;

namespace {

constexpr uint8_t BISHOP_LINE = WHITE | KIND_BISHOP; // White bishop or queen
constexpr uint8_t ROOK_LINE = WHITE | KIND_ROOK;     // White rook or queen

// The first piece from (f, r) exclusive in the direction away from the Black king carries the line bits.
bool IsWhiteLinePieceBeyond(const TChessboard& p, int f, int r, uint8_t lineBits, int emptied = -1)
{
    const int df = Sign(f - p.m_byBlackKingFile), dr = Sign(r - p.m_byBlackKingRank);
    const int sq = FirstPieceOnRay(p.m_board, f, r, df, dr, emptied);
    return sq >= 0 && (p.m_board[sq] & lineBits) == lineBits;
}

bool IsPathToBlackKingEmpty(const TChessboard& p, int f, int r, int emptied = -1)
{
    return IsPathEmpty(p.m_board, f, r, p.m_byBlackKingFile, p.m_byBlackKingRank, emptied);
}

// The piece on c moving to m uncovers a check by a White line piece behind it (ordinary moves).
bool UncoversCheck(const TChessboard& p, uint8_t c, uint8_t m)
{
    const int cf = FileOf(c), cr = RankOf(c), kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    const int mf = FileOf(m), mr = RankOf(m);
    if (AreStraight(cf, cr, kf, kr))
        return IsPathToBlackKingEmpty(p, cf, cr) && IsWhiteLinePieceBeyond(p, cf, cr, ROOK_LINE)
               && !(cf == kf && mf == kf) && !(cr == kr && mr == kr);
    if (AreDiagonal(cf, cr, kf, kr))
        return IsPathToBlackKingEmpty(p, cf, cr) && IsWhiteLinePieceBeyond(p, cf, cr, BISHOP_LINE)
               && !(AreDiagonal(mf, mr, kf, kr) && AreDiagonal(mf, mr, cf, cr));
    return false;
}

bool IsEnPassantTarget(const TChessboard& p, uint8_t s)
{
    return p.m_board[s] == BP && RankOf(s) == 4 && p.m_lastMove.to == s && p.m_lastMove.from == s + 16
           && p.IsWhiteToMove() && p.m_pParent != nullptr;
}

// The capturers of the safe-capture tests (see ListSafeWhiteCapturesOfSquare), judged in order; visit(c) answers
// whether to stop. Returns the number of candidates, or -1 when White's check left only the king's answer.
template <typename Accept>
void VisitSafeWhiteCaptures(TChessboard& p, int file, int rank, Accept&& accept)
{
    const uint8_t s = Square(file, rank);
    const uint8_t whiteKing = p.WhiteKingSquare();
    const int bkf = p.m_byBlackKingFile, bkr = p.m_byBlackKingRank;
    const bool kingMay = IsWhiteKingNextTo(p, file, rank) && !p.IsSquareAttackedByBlackWithout(file, rank, whiteKing);
    if (p.m_chWhiteKingChecker >= 0 && p.m_chWhiteKingChecker != s) {
        if (kingMay)
            accept(whiteKing);
        return;
    }
    uint8_t candidates[48];
    int count = p.CollectLegalWhiteAttackers(file, rank, candidates);
    if (kingMay)
        candidates[count++] = whiteKing;
    if (IsEnPassantTarget(p, s)) {
        for (int pf = file - 1; pf <= file + 1; pf += 2) {
            if (IsOnBoard(pf, rank) && p.m_board[Square(pf, rank)] == WP
                && !p.DoesWhiteMoveExposeKing(MakeMove(Square(pf, rank), static_cast<uint8_t>(s + 8))))
                candidates[count++] = Square(pf, rank);
        }
    }
    for (int i = 0; i < count; ++i) {
        const uint8_t c = candidates[i] & 63;
        const bool enPassant = p.m_board[c] == WP && RankOf(c) == rank;
        const uint8_t m = enPassant ? static_cast<uint8_t>(s + 8) : s;
        const int mf = FileOf(m), mr = RankOf(m);
        const bool nextToKing = KingDistance(mf, mr, bkf, bkr) <= 1;
        const bool discovered = enPassant ? IsDiscoveredCheckByWhitePawnMove(p, MakeMove(c, m)) : UncoversCheck(p, c, m);
        if (discovered) {
            if (nextToKing) {
                TLiftedPiece lift(p, c);
                if (!p.IsSquareAttackedByWhiteScan(mf, mr) && accept(c))
                    return;
            }
            continue;
        }
        bool retaken;
        {
            TLiftedPiece lift(p, c);
            std::optional<TLiftedPiece> pawn;
            if (enPassant)
                pawn.emplace(p, s);
            uint8_t entry;
            retaken = p.FindLegalBlackAttacker(mf, mr, &entry);
        }
        if (!retaken && !nextToKing && accept(c))
            return;
    }
}

} // namespace

// ---- The last moved White piece and the vacated square ------------------------------------------------------

bool IsLastMovedWhitePieceEnPrise(const TChessboard& position)
{
    const uint8_t s = position.m_lastMove.to;
    if (s > 63)
        return false;
    const uint8_t piece = position.m_board[s];
    if ((piece & WHITE) == 0 || piece == WK)
        return false;
    const int value = MaterialValue(piece);
    if (position.m_pParent != nullptr && MaterialValue(position.m_pParent->m_board[s]) > value
        && (position.m_pParent->m_board[s] & BLACK) != 0)
        return false;
    const int f = FileOf(s), r = RankOf(s);
    uint8_t attackers[40];
    const int count = position.CollectLegalBlackAttackersWithKing(f, r, attackers);
    if (count == 0)
        return false;
    for (int i = 0; i < count; ++i)
        if (MaterialValue(position.m_board[attackers[i] & 63]) < value)
            return true;
    uint8_t entry;
    if (count == 1) {
        if (IsWhiteKingNextTo(position, f, r))
            return false;
        if (position.m_board[attackers[0] & 63] == BK)
            return !position.FindWhiteAttackerPinMarked(f, r, &entry);
    }
    return !position.FindLegalWhiteAttacker(f, r, &entry);
}

uint8_t ListBlackPiecesWonThroughVacatedSquare(const TChessboard& position, uint8_t square, uint8_t* targets,
                                               uint8_t* attackers)
{
    const TChessboard& p = position;
    if (square > 63 || p.m_board[square] != EMPTY
        || p.m_byPieceCount[PC_WHITE_QUEENS] + p.m_byPieceCount[PC_WHITE_ROOKS] + p.m_byPieceCount[PC_WHITE_BISHOPS] == 0)
        return 0;
    static constexpr int Steps[8][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    const bool rooksOnly = (p.m_dwSpecialHeuristics & SH_SWEEPINGWHITEROOK) != 0;
    const int sf = FileOf(square), sr = RankOf(square);
    uint8_t written = 0;
    for (const auto& step : Steps) {
        const bool diagonal = step[0] != 0 && step[1] != 0;
        const int l = FirstPieceOnRay(p.m_board, sf, sr, step[0], step[1]);
        if (l < 0)
            continue;
        const uint8_t lineCode = p.m_board[l];
        const uint8_t lineBits = diagonal ? BISHOP_LINE : ROOK_LINE;
        if ((lineCode & lineBits) != lineBits || (rooksOnly && lineCode != WR))
            continue;
        if (!p.PassesWhitePinRule(FileOf(l), RankOf(l), sf, sr))
            continue;
        const int t = FirstPieceOnRay(p.m_board, sf, sr, -step[0], -step[1]);
        if (t < 0)
            continue;
        const uint8_t target = p.m_board[t];
        if ((target & BLACK) == 0 || target == BP || target == BK)
            continue;
        const int tf = FileOf(t), tr = RankOf(t);
        uint8_t entry;
        const bool won = MaterialValue(lineCode) < MaterialValue(target)
                         || (!p.FindLegalBlackAttacker(tf, tr, &entry)
                             && KingDistance(tf, tr, p.m_byBlackKingFile, p.m_byBlackKingRank) > 1);
        if (won) {
            targets[written] = static_cast<uint8_t>(t);
            attackers[written] = static_cast<uint8_t>(l);
            ++written;
        }
    }
    return written;
}

// ---- Safe White captures of a square ------------------------------------------------------------------------

bool IsDiscoveredCheckByWhitePawnMove(const TChessboard& position, const TMove& move)
{
    if (move.from > 63 || move.to > 63)
        return false;
    const TChessboard& p = position;
    const int af = FileOf(move.from), ar = RankOf(move.from), df = FileOf(move.to), dr = RankOf(move.to);
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    const int x = Square(df, ar);
    if (AreDiagonal(df, ar, kf, kr) && IsPathToBlackKingEmpty(p, df, ar) && IsWhiteLinePieceBeyond(p, df, ar, BISHOP_LINE))
        return true;
    if (kr == ar && df != kf && IsPathToBlackKingEmpty(p, df, ar, move.from)
        && IsWhiteLinePieceBeyond(p, df, ar, ROOK_LINE, move.from))
        return true;
    if (AreStraight(af, ar, kf, kr) && IsPathToBlackKingEmpty(p, af, ar, x)
        && IsWhiteLinePieceBeyond(p, af, ar, ROOK_LINE, x))
        return true;
    return AreDiagonal(af, ar, kf, kr) && !AreDiagonal(df, dr, kf, kr) && IsPathToBlackKingEmpty(p, af, ar)
           && IsWhiteLinePieceBeyond(p, af, ar, BISHOP_LINE);
}

uint8_t ListSafeWhiteCapturesOfSquare(TChessboard& position, int file, int rank, uint8_t* out)
{
    if (!IsOnBoard(file, rank))
        return 0;
    uint8_t written = 0;
    VisitSafeWhiteCaptures(position, file, rank, [&](uint8_t c) {
        out[written++] = c;
        return false;
    });
    return written;
}

bool HasSafeWhiteCaptureOfSquare(TChessboard& position, int file, int rank, uint8_t* out)
{
    if (!IsOnBoard(file, rank))
        return false;
    bool found = false;
    VisitSafeWhiteCaptures(position, file, rank, [&](uint8_t c) {
        out[0] = c;
        found = true;
        return true;
    });
    return found;
}

// ---- The White queen's safe contact check -------------------------------------------------------------------

bool HasWhiteSafeContactCheck(TChessboard& position, uint8_t queenSquare)
{
    if (queenSquare > 63)
        return false;
    static constexpr int Steps[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
    const int qf = FileOf(queenSquare), qr = RankOf(queenSquare);
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    TMove moves[32];
    uint8_t count = 0;
    for (const auto& step : Steps) {
        for (int f = qf + step[0], r = qr + step[1]; IsOnBoard(f, r); f += step[0], r += step[1]) {
            const uint8_t code = position.m_board[Square(f, r)];
            if ((code & WHITE) != 0)
                break;
            if (!(f == kf && r == kr) && AreAligned(f, r, kf, kr) && IsPathEmpty(position.m_board, f, r, kf, kr))
                moves[count++] = MakeMove(queenSquare, Square(f, r));
            if (code != EMPTY)
                break;
        }
    }
    count = FilterLegalWhiteMoves(position, moves, count);
    for (int i = 0; i < count; ++i) {
        const int tf = FileOf(moves[i].to), tr = RankOf(moves[i].to);
        if (KingDistance(tf, tr, kf, kr) != 1)
            continue;
        TLiftedPiece lift(position, queenSquare);
        uint8_t entry;
        if (position.IsSquareAttackedByWhiteScan(tf, tr) && !position.FindLegalBlackAttacker(tf, tr, &entry))
            return true;
    }
    return false;
}
