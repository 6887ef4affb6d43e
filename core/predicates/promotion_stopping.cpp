// Whether and how White can stop a Black pawn on its 2nd rank: the White moves that stop one Black move (capture,
// block, guard, pin or a tempo check), graded 0 full stop, 1 doubtful stop, 2 check; and the check and pin tests
// they rest on. The list and the pin-escape test call each other two plies deeper each time, down to 13 plies.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/special_heuristics.h"

using namespace predicates;

namespace {

constexpr int8_t FULL_STOP = 0, DOUBTFUL_STOP = 1, CHECK_STOP = 2;

bool IsBlackKingNear(const TChessboard& p, uint8_t s) { return IsBlackKingNextTo(p, FileOf(s), RankOf(s)); }

// The first piece beyond `from`, away from the Black king, is a White piece moving along that line.
bool IsWhiteLinePieceBehind(const TChessboard& p, int ff, int fr, int emptied = -1)
{
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    const int df = Sign(ff - kf), dr = Sign(fr - kr);
    const int behind = FirstPieceOnRay(p.m_board, ff, fr, df, dr, emptied);
    if (behind < 0)
        return false;
    const uint8_t bits = WHITE | (df == 0 || dr == 0 ? KIND_ROOK : KIND_BISHOP);
    return (p.m_board[behind] & bits) == bits;
}

// A White piece leaving `from` off its line to the Black king uncovers a check.
bool UncoversCheck(const TChessboard& p, const TMove& m)
{
    const int ff = FileOf(m.from), fr = RankOf(m.from);
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    if (!AreAligned(ff, fr, kf, kr) || !IsPathEmpty(p.m_board, ff, fr, kf, kr))
        return false;
    if (TChessboard::IsMoveAlongDirection(m, Sign(kf - ff), Sign(kr - fr)))
        return false;
    return IsWhiteLinePieceBehind(p, ff, fr);
}

// A piece of the kind on `to` checks the Black king (lines over empty squares, `emptied` counted as empty).
bool ChecksFrom(const TChessboard& p, uint8_t kind, uint8_t to, int emptied)
{
    const int tf = FileOf(to), tr = RankOf(to);
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    if (kind == KIND_KNIGHT)
        return std::abs(tf - kf) * std::abs(tr - kr) == 2;
    const bool diagonal = std::abs(tf - kf) == std::abs(tr - kr) && tf != kf;
    const bool straight = (tf == kf) != (tr == kr);
    const bool fits = (diagonal && (kind & KIND_BISHOP)) || (straight && (kind & KIND_ROOK));
    return fits && IsPathEmpty(p.m_board, tf, tr, kf, kr, emptied);
}

// Doubtful stops are told apart only in the thin endings where one stop decides.
bool MaterialCondition(const TChessboard& p)
{
    const uint8_t* n = p.m_byPieceCount;
    const int officers = n[PC_WHITE_QUEENS] + n[PC_WHITE_ROOKS] + n[PC_WHITE_BISHOPS] + n[PC_WHITE_KNIGHTS];
    if (officers == 1 || (officers == 2 && n[PC_WHITE_QUEENS] == 0 && n[PC_WHITE_ROOKS] == 0))
        return true;
    if (!(p.m_dwSpecialHeuristics & SH_KEEPKINGONTHEEDGE) ||
        n[PC_BLACK_QUEENS] + n[PC_BLACK_ROOKS] + n[PC_BLACK_BISHOPS] + n[PC_BLACK_KNIGHTS] == 0)
        return false;
    int low = 0;
    for (int s = 0; s < 24; ++s)
        low += p.m_board[s] == BP;
    return low >= 3;
}

// 1 legal without making the move (pin rule), 0 illegal, -1 to be made (king moves, en passant, castling).
int QuickLegality(const TChessboard& p, const TMove& m)
{
    const uint8_t code = p.m_board[m.from];
    if (code == WK || (code == WP && FileOf(m.from) != FileOf(m.to) && p.m_board[m.to] == EMPTY))
        return -1;
    return IsWhiteMovePinFree(p, m.from, m.to) ? 1 : 0;
}

bool LeavesPieceEnPrise(TChessboard& p, const TMove& m)
{
    TemporaryMove move(p, m.from, m.to, m.PromotionKind());
    return DoesBlackDefendSquare(p, FileOf(m.to), RankOf(m.to));
}

bool GuardsAfterMove(TChessboard& p, const TMove& m, uint8_t t)
{
    TemporaryMove move(p, m.from, m.to, m.PromotionKind());
    return p.IsSquareAttackedByWhiteScan(FileOf(t), RankOf(t));
}

bool BlackGuardsWithout(TChessboard& p, uint8_t lifted, uint8_t square)
{
    TemporaryPieceRemoval removal(p, lifted);
    return p.IsSquareAttackedByBlackIgnoringKing(FileOf(square), RankOf(square));
}

bool WhiteGuardsWithout(TChessboard& p, uint8_t lifted, uint8_t square)
{
    TemporaryPieceRemoval removal(p, lifted);
    return p.IsSquareAttackedByWhiteScan(FileOf(square), RankOf(square));
}

} // namespace

bool DoesWhitePromotionGiveCheck(TChessboard& position, const TMove& move)
{
    const uint8_t kind = move.PromotionKind() != 0 ? move.PromotionKind() : KIND_QUEEN;
    if (ChecksFrom(position, kind, move.to, move.from))
        return true;
    return UncoversCheck(position, move);
}

bool DoesWhiteEnPassantGiveCheck(TChessboard& position, const TMove& move)
{
    TChessboard& p = position;
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    if (RankOf(move.to) == kr - 1 && std::abs(FileOf(move.to) - kf) == 1)
        return true;
    const uint8_t captured = Square(FileOf(move.to), RankOf(move.from));
    TemporaryPieceRemoval pawn(p, move.from);
    TemporaryPieceRemoval taken(p, captured);
    if (UncoversCheck(p, move))
        return true;
    const int cf = FileOf(captured), cr = RankOf(captured);
    const bool rank = cr == kr, diagonal = std::abs(cf - kf) == std::abs(cr - kr);
    if ((!rank && !diagonal) || cf == kf || !IsPathEmpty(p.m_board, cf, cr, kf, kr))
        return false;
    const int behind = FirstPieceOnRay(p.m_board, cf, cr, Sign(cf - kf), Sign(cr - kr));
    if (behind < 0 || !(p.m_board[behind] & WHITE))
        return false;
    const uint8_t code = p.m_board[behind];
    return diagonal ? (code & KIND_BISHOP) != 0 : !(code & KIND_BISHOP) && (code & KIND_ROOK);
}

bool DoesWhiteMoveGiveCheck(TChessboard& position, const TMove& move)
{
    TChessboard& p = position;
    const uint8_t code = p.m_board[move.from];
    const int ff = FileOf(move.from), tf = FileOf(move.to), tr = RankOf(move.to);
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    switch (code) {
    case WK: {
        if (std::abs(tf - ff) <= 1)
            break;
        // Castling: the rook lands beside the king's square.
        const int rookFile = tf == 6 ? 5 : 3, rookFrom = tf == 6 ? 7 : 0;
        auto free = [&](int f, int r) {
            const uint8_t s = Square(f, r);
            return s != move.to && (p.m_board[s] == EMPTY || s == move.from || s == Square(rookFrom, 0));
        };
        const int sf = Sign(kf - rookFile), sr = Sign(kr);
        if (kr != 0 ? kf != rookFile : false)
            return false;
        for (int f = rookFile + (kr == 0 ? sf : 0), r = kr == 0 ? 0 : 1; f != kf || r != kr;
             f += kr == 0 ? sf : 0, r += kr == 0 ? 0 : sr)
            if (!free(f, r))
                return false;
        return true;
    }
    case WP:
        if (tr == 7)
            return DoesWhitePromotionGiveCheck(p, move);
        if (tr == kr - 1 && std::abs(tf - kf) == 1)
            return true;
        if (tf != ff && p.m_board[move.to] == EMPTY)
            return DoesWhiteEnPassantGiveCheck(p, move);
        break;
    case WB:
    case WR:
    case WN:
        if (ChecksFrom(p, code & KIND_MASK, move.to, move.from))
            return true;
        break;
    case WQ:
        return ChecksFrom(p, KIND_QUEEN, move.to, move.from);
    default:
        return false;
    }
    return UncoversCheck(p, move);
}

bool DoesWhiteMovePinBlackPiece(TChessboard& position, const TMove& move, uint8_t from, uint8_t to)
{
    TChessboard& p = position;
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    const int f = FileOf(from), r = RankOf(from);
    if (!AreAligned(kf, kr, f, r))
        return false;
    const int lf = Sign(f - kf), lr = Sign(r - kr);
    // On the line through the king and the piece, beyond the piece.
    auto beyond = [&](uint8_t s) {
        const int sf = FileOf(s), sr = RankOf(s);
        return AreAligned(f, r, sf, sr) && Sign(sf - f) == lf && Sign(sr - r) == lr;
    };
    const uint8_t kind = p.m_board[move.from] & KIND_MASK;
    const bool lineMover = kind == KIND_BISHOP || kind == KIND_ROOK || kind == KIND_QUEEN;
    if (!((lineMover && beyond(move.to) && IsPathEmpty(p.m_board, FileOf(move.to), RankOf(move.to), f, r)) ||
          (beyond(move.from) && IsPathEmpty(p.m_board, FileOf(move.from), RankOf(move.from), f, r))))
        return false;
    TemporaryMove made(p, move.from, move.to, move.PromotionKind());
    if (!IsOnBoard(f + lf, r + lr))
        return false; // the line beyond leaves the board at the piece: no pin
    const int tf = FileOf(to), tr = RankOf(to);
    if (AreAligned(kf, kr, tf, tr) && Sign(tf - kf) == lf && Sign(tr - kr) == lr)
        return false; // the wanted square stays on the line
    return p.IsPinnedToBlackKing(f, r);
}

bool CanBlackShakeOffPin(TChessboard& position, const TMove& move, uint8_t from, uint8_t to)
{
    TChessboard& p = position;
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    if (p.m_wPliesLeft <= 13 || KingDistance(kf, kr, FileOf(from), RankOf(from)) != 1 ||
        KingDistance(kf, kr, FileOf(to), RankOf(to)) > 1 || !MaterialCondition(p))
        return false;
    const bool enPassant = p.m_board[move.from] == WP && FileOf(move.from) != FileOf(move.to) &&
                           p.m_board[move.to] == EMPTY;
    if (enPassant ? IsDiscoveredCheckByWhitePawnMove(p, move) : UncoversCheck(p, move))
        return false;
    TTrialSlot slot(p);
    if (slot.MakeWhite(move) == 0)
        return true;
    TChessboard& c = slot.Child();
    if (IsLineRepetition(c))
        return true;
    if (c.m_chBlackKingChecker >= 0)
        return false;
    {
        TemporaryPieceRemoval king(c, c.BlackKingSquare());
        if (CountBlackKingFlightSquares(c) <= 1)
            return false;
    }
    TTrialSlot step(c);
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int qf = kf + df, qr = kr + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(qf, qr) || (c.m_board[Square(qf, qr)] & BLACK) ||
                KingDistance(qf, qr, FileOf(to), RankOf(to)) != 1)
                continue;
            if (WhiteGuardsWithout(c, from, Square(qf, qr)))
                continue;
            const uint8_t made = step.MakeBlack(MakeMove(c.BlackKingSquare(), Square(qf, qr)));
            if (made == 0)
                continue;
            if (made & 0x80)
                return true;
            TMove stops[MOVE_BUFFER];
            const uint8_t n = ListWhiteMovesStoppingBlackMove(step.Child(), FileOf(from), RankOf(from), FileOf(to),
                                                               RankOf(to), stops);
            bool allDoubtful = true;
            for (int i = 0; i < n && allDoubtful; ++i)
                allDoubtful = stops[i].extra == DOUBTFUL_STOP;
            if (allDoubtful)
                return true;
        }
    return false;
}

uint8_t ListWhiteMovesStoppingBlackMove(TChessboard& position, int fromFile, int fromRank, int toFile, int toRank,
                                        TMove* out)
{
    TChessboard& p = position;
    // In check: White's answers to the check that stop the move (all graded full stops).
    if (p.m_chWhiteKingChecker >= 0)
        return ListPromotionStoppersInCheck(p, fromFile, fromRank, toFile, toRank, out);
    const uint8_t F = Square(fromFile, fromRank), T = Square(toFile, toRank);
    const bool condition = MaterialCondition(p);
    TMove moves[MOVE_BUFFER];
    int count = 0;
    for (uint8_t s = 0; s < 64; ++s)
        if (p.m_board[s] & WHITE)
            count += p.GenerateWhitePieceMoves(s, moves + count);
    int n = 0;
    TTrialSlot slot(p);
    for (int i = 0; i < count; ++i) {
        TMove m = moves[i];
        m.extra = FULL_STOP;
        const int legality = QuickLegality(p, m);
        if (legality == 0)
            continue;
        const uint8_t to = m.to;
        if (legality > 0) {
            if (to == F || (to == T && T + 8 == F)) {
                if (condition && LeavesPieceEnPrise(p, m))
                    m.extra = DOUBTFUL_STOP;
                out[n++] = m;
                continue;
            }
            bool guards;
            {
                TemporaryPieceRemoval piece(p, F);
                guards = GuardsAfterMove(p, m, T);
            }
            if (guards) {
                if (condition && (LeavesPieceEnPrise(p, m) || BlackGuardsWithout(p, F, T) ||
                                  (IsBlackKingNear(p, T) && !WhiteGuardsWithout(p, m.from, T))))
                    m.extra = DOUBTFUL_STOP;
                out[n++] = m;
                continue;
            }
            if (DoesWhiteMovePinBlackPiece(p, m, F, T) && !CanBlackShakeOffPin(p, m, F, T)) {
                if (condition && (LeavesPieceEnPrise(p, m) || BlackGuardsWithout(p, F, to) ||
                                  (IsBlackKingNear(p, to) && !p.IsSquareAttackedByWhite(FileOf(to), RankOf(to)))))
                    m.extra = DOUBTFUL_STOP;
                out[n++] = m;
                continue;
            }
            if (DoesWhiteMoveGiveCheck(p, m)) {
                m.extra = CHECK_STOP;
                if (condition && (BlackGuardsWithout(p, m.from, to) ||
                                  (IsBlackKingNear(p, to) && !WhiteGuardsWithout(p, m.from, to))))
                    m.extra = DOUBTFUL_STOP;
                out[n++] = m;
            }
            continue;
        }
        // The move must be made to be judged.
        if (slot.MakeWhite(m) == 0)
            continue;
        TChessboard& c = slot.Child();
        if (to == F) {
            if (condition && CanBlackTakeOnSquare(c, FileOf(to), RankOf(to)))
                m.extra = DOUBTFUL_STOP;
            out[n++] = m;
            continue;
        }
        bool guarded;
        {
            TemporaryPieceRemoval piece(c, F);
            guarded = c.IsSquareAttackedByWhiteScan(toFile, toRank);
        }
        if (!guarded) {
            if (c.m_chBlackKingChecker >= 0) {
                m.extra = CHECK_STOP;
                out[n++] = m;
            }
            continue;
        }
        if (condition && (CanBlackTakeOnSquare(c, FileOf(to), RankOf(to)) || BlackGuardsWithout(c, to, T) ||
                          (IsBlackKingNear(c, T) && !WhiteGuardsWithout(c, to, T))))
            m.extra = DOUBTFUL_STOP;
        out[n++] = m;
    }
    std::stable_sort(out, out + n, [](const TMove& a, const TMove& b) { return a.extra < b.extra; });
    return static_cast<uint8_t>(n);
}

int8_t CanWhiteStopBlackPromotion(TChessboard& position, int file, int rank)
{
    TChessboard& p = position;
    const uint8_t P0 = Square(file, 0), pawn = Square(file, 1);
    if ((p.m_board[P0] & WHITE) && MaterialCondition(p)) {
        const bool blackDefends = (IsBlackKingNear(p, P0) && !p.IsSquareAttackedByWhite(file, 0)) ||
                                  p.IsSquareAttackedByBlackIgnoringKing(file, 0);
        const bool pawnSafe = IsBlackKingNear(p, pawn) || p.IsSquareAttackedByBlackIgnoringKing(file, 1) ||
                              !p.IsSquareAttackedByWhite(file, 1);
        if (blackDefends && pawnSafe) {
            TMove attackers[MOVE_BUFFER];
            const uint8_t n = CollectWhiteMovesToAttackSquare(p, file, 0, attackers);
            bool other = false;
            for (int i = 0; i < n && !other; ++i)
                other = attackers[i].from != P0;
            if (!other)
                return -1;
        }
    }
    if (rank != 1 || p.m_board[pawn] != BP)
        return 1;
    uint8_t targets[3];
    int promotions = 0;
    if (p.m_board[P0] == EMPTY && p.PassesBlackPinRule(file, 1, file, 0))
        targets[promotions++] = P0;
    for (int side = -1; side <= 1; side += 2) {
        const int tf = file + side;
        if (tf >= 0 && tf <= 7 && (p.m_board[Square(tf, 0)] & WHITE) && p.PassesBlackPinRule(file, 1, tf, 0))
            targets[promotions++] = Square(tf, 0);
    }
    if (promotions == 0)
        return 1;
    TMove common[MOVE_BUFFER];
    int kept = 0;
    for (int k = 0; k < promotions; ++k) {
        TMove list[MOVE_BUFFER];
        const uint8_t n = ListWhiteMovesStoppingBlackMove(p, file, 1, FileOf(targets[k]), 0, list);
        if (n == 0)
            return 0;
        if (k == 0) {
            std::copy(list, list + n, common);
            kept = n;
            continue;
        }
        int still = 0;
        for (int i = 0; i < kept; ++i) {
            bool found = false;
            for (int j = 0; j < n && !found; ++j)
                found = IsSameMove(common[i], list[j]);
            if (found)
                common[still++] = common[i];
        }
        kept = still;
    }
    if (kept == 0)
        return 0;
    std::stable_sort(common, common + kept, [](const TMove& a, const TMove& b) { return a.extra < b.extra; });
    if (common[0].extra == FULL_STOP)
        return 1;
    return common[kept - 1].extra == CHECK_STOP ? 2 : -1;
}
