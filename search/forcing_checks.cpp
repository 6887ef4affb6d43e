#include "search/forcing_checks.h"

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/special_heuristics.h"
#include "search/leaf_mate_tests.h"
#include "search/node_search.h"
#include "search/search_support.h"

using board_lines::AreAligned;
using board_lines::AreDiagonal;
using board_lines::AreStraight;
using board_lines::FirstPieceOnRay;
using board_lines::IsPathEmpty;
using board_lines::KingDistance;
using board_lines::Sign;
using predicates::MaterialValue;

namespace {

constexpr uint8_t BLACK_OFFICER_MIN = BB; // 0x84: bishop, rook, queen, knight of Black

bool IsBlackOfficer(uint8_t code) { return code >= BLACK_OFFICER_MIN; }

bool IsOnEdge(int file, int rank) { return file == 0 || file == 7 || rank == 0 || rank == 7; }

// The pin rule of the capture test for the White piece on s capturing in direction (df, dr) ((0, 0) for a knight).
bool PinAllowsCapture(const TChessboard& p, uint8_t s, int df, int dr)
{
    const int f = FileOf(s), r = RankOf(s);
    const int kf = p.m_byWhiteKingFile, kr = p.m_byWhiteKingRank;
    if (!AreAligned(f, r, kf, kr))
        return true;
    if (IsOnEdge(f, r)) {
        const bool sharesEdge = ((f == 0 || f == 7) && kf == f) || ((r == 0 || r == 7) && kr == r);
        if (!sharesEdge)
            return true;
    }
    const int lf = Sign(kf - f), lr = Sign(kr - r);
    if ((df == lf && dr == lr) || (df == -lf && dr == -lr))
        return true;
    return !p.IsPinnedToWhiteKing(f, r);
}

bool CaptureGains(const TChessboard& p, uint8_t piece, uint8_t target)
{
    if ((p.m_dwSpecialHeuristics & SH_SWEEPINGWHITEROOK) && piece != WR)
        return false;
    if (MaterialValue(piece) < MaterialValue(p.m_board[target]))
        return true;
    uint8_t attacker;
    const int tf = FileOf(target), tr = RankOf(target);
    return !p.FindLegalBlackAttacker(tf, tr, &attacker) &&
           KingDistance(tf, tr, p.m_byBlackKingFile, p.m_byBlackKingRank) > 1;
}

// The square of the White line piece that a move off s along another line uncovers on the Black king, or -1.
int DiscoveringPiece(const TChessboard& p, const TMove& move)
{
    const int f = FileOf(move.from), r = RankOf(move.from);
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    if (!AreAligned(f, r, kf, kr) || !IsPathEmpty(p.m_board, f, r, kf, kr))
        return -1;
    const int df = Sign(kf - f), dr = Sign(kr - r);
    if (TChessboard::IsMoveAlongDirection(move, df, dr))
        return -1;
    const int beyond = FirstPieceOnRay(p.m_board, f, r, -df, -dr);
    if (beyond < 0)
        return -1;
    const uint8_t code = p.m_board[beyond];
    const bool straight = df == 0 || dr == 0;
    if (straight ? (code == WR || code == WQ) : (code == WB || code == WQ))
        return beyond;
    return -1;
}

bool OutOfBlackKingReach(const TChessboard& c, int square)
{
    const int f = FileOf(static_cast<uint8_t>(square)), r = RankOf(static_cast<uint8_t>(square));
    return KingDistance(f, r, c.m_byBlackKingFile, c.m_byBlackKingRank) >= 2 || c.IsSquareAttackedByWhite(f, r);
}

// The checker on c is a White pawn that has just double-stepped to the fourth rank and a Black pawn beside it
// takes it en passant without exposing its king.
bool CanTakeDoubleStepperEnPassant(const TChessboard& c, const TMove& move, int checker)
{
    if (c.m_board[checker] != WP || move.to != checker || RankOf(move.to) != 3 || move.from + 16 != move.to)
        return false;
    for (int side = -1; side <= 1; side += 2) {
        const int f = FileOf(move.to) + side;
        if (f < 0 || f > 7)
            continue;
        const uint8_t beside = Square(f, 3);
        if (c.m_board[beside] == BP && !c.DoesBlackMoveExposeKing(MakeMove(beside, static_cast<uint8_t>(checker - 8))))
            return true;
    }
    return false;
}

// The White piece arriving on t (code `piece`, the mover leaving s) checks the Black king directly.
bool ChecksDirectly(const TChessboard& p, uint8_t piece, uint8_t s, uint8_t t)
{
    const int tf = FileOf(t), tr = RankOf(t), kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    const bool lineFree = AreAligned(tf, tr, kf, kr) && IsPathEmpty(p.m_board, tf, tr, kf, kr, s);
    switch (piece) {
    case WP: return kr == tr + 1 && (kf == tf + 1 || kf == tf - 1);
    case WB: return lineFree && AreDiagonal(tf, tr, kf, kr);
    case WR: return lineFree && AreStraight(tf, tr, kf, kr);
    case WQ: return lineFree;
    case WN: {
        const int df = std::abs(tf - kf), dr = std::abs(tr - kr);
        return (df == 1 && dr == 2) || (df == 2 && dr == 1);
    }
    default: return false;
    }
}

uint8_t CollectWhenNotInCheck(TChessboard& p, TMove out[2])
{
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    const uint8_t count = p.GenerateWhiteCheckingMoves(moves);
    uint8_t collected = 0;
    for (int i = 0; i < count && collected < 2; ++i) {
        TMove move = moves[i];
        const uint8_t s = move.from, t = move.to;
        const uint8_t piece = p.m_board[s];
        const bool pawnToEmpty = piece == WP && p.m_board[t] == EMPTY;
        int discovering;
        if (pawnToEmpty && FileOf(s) != FileOf(t))
            discovering = GetDiscoveredCheckerOfWhitePawnMove(p, s, t);
        else
            discovering = DiscoveringPiece(p, move);
        const bool castling = piece == WK && std::abs(FileOf(s) - FileOf(t)) == 2;
        if (discovering < 0 && !castling && !pawnToEmpty) {
            const int sf = FileOf(s), sr = RankOf(s);
            const int kf = p.m_byWhiteKingFile, kr = p.m_byWhiteKingRank;
            if (AreAligned(sf, sr, kf, kr) && !TChessboard::IsMoveAlongDirection(move, Sign(kf - sf), Sign(kr - sr)) &&
                p.IsPinnedToWhiteKing(sf, sr)) {
                const bool edgeFree = ((sf == 0 || sf == 7) && kf != sf) || ((sr == 0 || sr == 7) && kr != sr);
                if (!edgeFree)
                    continue;
            }
            if (CanBlackCaptureWithSquareEmptied(p, FileOf(t), RankOf(t), s))
                continue;
            out[collected++] = move;
            continue;
        }
        TChessboard& c = CopyToChildSlot(p);
        if (c.MakeWhiteMove(&move) == 0)
            continue;
        if (!OutOfBlackKingReach(c, t))
            continue;
        if (c.m_chBlackKingChecker == DOUBLE_CHECK) {
            if (discovering < 0 || OutOfBlackKingReach(c, discovering))
                out[collected++] = moves[i];
            continue;
        }
        const int checker = c.m_chBlackKingChecker;
        if (checker < 0)
            continue;
        uint8_t attacker;
        if (!OutOfBlackKingReach(c, checker) || c.FindLegalBlackAttacker(FileOf(checker), RankOf(checker), &attacker))
            continue;
        if (CanTakeDoubleStepperEnPassant(c, move, checker))
            continue;
        out[collected++] = moves[i];
    }
    return collected;
}

uint8_t CollectWhenInCheck(TChessboard& p, TMove out[2])
{
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    const uint8_t count = p.GenerateWhiteEvasions(moves);
    uint8_t collected = 0;
    for (int i = 0; i < count && collected < 2; ++i) {
        TMove move = moves[i];
        const uint8_t s = move.from, t = move.to;
        const uint8_t piece = p.m_board[s];
        bool discovered;
        if (piece == WP && FileOf(s) != FileOf(t) && p.m_board[t] == EMPTY)
            discovered = IsDiscoveredCheckByWhitePawnMove(p, move);
        else
            discovered = DiscoveringPiece(p, move) >= 0;
        if (discovered) {
            TChessboard& c = CopyToChildSlot(p);
            if (c.MakeWhiteMove(&move) == 0)
                continue;
            out[collected] = moves[i];
            if (OutOfBlackKingReach(c, t))
                ++collected;
            continue;
        }
        if (piece == WK || CanBlackCaptureWithSquareEmptied(p, FileOf(t), RankOf(t), s))
            continue;
        uint8_t arriving = piece;
        if (piece == WP && RankOf(t) == 7)
            arriving = static_cast<uint8_t>(WHITE | move.PromotionKind());
        if (ChecksDirectly(p, arriving, s, t))
            out[collected++] = moves[i];
    }
    return collected;
}

} // namespace

bool CanWhitePieceWinBlackOfficer(TChessboard& position, uint8_t square)
{
    if (square > 63)
        return false;
    const uint8_t piece = position.m_board[square];
    const int f = FileOf(square), r = RankOf(square);
    switch (piece) {
    case WK: {
        position.m_board[square] = EMPTY;
        bool wins = false;
        for (int df = -1; df <= 1 && !wins; ++df)
            for (int dr = -1; dr <= 1 && !wins; ++dr) {
                const int nf = f + df, nr = r + dr;
                if ((df == 0 && dr == 0) || !IsOnBoard(nf, nr))
                    continue;
                if (IsBlackOfficer(position.m_board[Square(nf, nr)]) && !position.IsSquareAttackedByBlack(nf, nr))
                    wins = true;
            }
        position.m_board[square] = WK;
        return wins;
    }
    case WP:
        if (r == 7)
            return false;
        for (int df = -1; df <= 1; df += 2) {
            const int nf = f + df;
            if (nf < 0 || nf > 7)
                continue;
            if (IsBlackOfficer(position.m_board[Square(nf, r + 1)]) && PinAllowsCapture(position, square, df, 1))
                return true;
        }
        return false;
    case WB:
    case WR:
    case WQ:
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                if (df == 0 && dr == 0)
                    continue;
                const bool diagonal = df != 0 && dr != 0;
                if ((piece == WB && !diagonal) || (piece == WR && diagonal))
                    continue;
                if (!PinAllowsCapture(position, square, df, dr))
                    continue;
                const int target = FirstPieceOnRay(position.m_board, f, r, df, dr);
                if (target >= 0 && IsBlackOfficer(position.m_board[target]) &&
                    CaptureGains(position, piece, static_cast<uint8_t>(target)))
                    return true;
            }
        return false;
    case WN: {
        if (!PinAllowsCapture(position, square, 0, 0))
            return false;
        static constexpr int jumps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
        for (const auto& jump : jumps) {
            const int nf = f + jump[0], nr = r + jump[1];
            if (!IsOnBoard(nf, nr))
                continue;
            const uint8_t target = Square(nf, nr);
            if (IsBlackOfficer(position.m_board[target]) && CaptureGains(position, piece, target))
                return true;
        }
        return false;
    }
    default:
        return false;
    }
}

bool CanBlackCaptureWithSquareEmptied(const TChessboard& position, int file, int rank, uint8_t square)
{
    if (KingDistance(file, rank, position.m_byBlackKingFile, position.m_byBlackKingRank) == 1 &&
        !position.IsAttackedByWhiteWithSquareEmptied(file, rank, square))
        return true;
    uint8_t attacker;
    return position.FindLegalBlackAttackerWithSquareEmptied(file, rank, &attacker, square);
}

uint8_t FindOnlyBlackReplyAvoidingMateInOne(TChessboard& position, TMove* reply, uint8_t excludedSquare)
{
    const int flightLimit = excludedSquare < 64 ? 2 : 1;
    if (CountBlackKingFlightsFrom(position, position.m_byBlackKingFile, position.m_byBlackKingRank) > flightLimit)
        return 0;
    TMove replies[MOVE_BUFFER_SIZE];
    const uint8_t count = GenerateBlackReplyList(position, replies);
    const uint8_t king = position.BlackKingSquare();
    const int8_t checker = position.m_chBlackKingChecker;
    int legal = 0, escaping = 0;
    for (int i = 0; i < count; ++i) {
        if (replies[i].to == excludedSquare)
            continue;
        TChessboard& child = CopyToChildSlot(position);
        TMove move = replies[i];
        const uint8_t made = child.MakeBlackMove(&move, false);
        if (made == 0)
            continue;
        if (made & 0x80)
            return 0;
        ++legal;
        const bool kingMove = move.from == king && move.to != king;
        const bool takesChecker = checker >= 0 && checker < 64 && move.to == checker;
        if (kingMove || takesChecker || child.m_wPliesLeft == 0 || !HasWhiteMateInOne(child)) {
            if (++escaping > 1)
                return 0;
            *reply = replies[i];
        }
    }
    if (legal == 0)
        return IsBlackInCheck(position) ? 2 : 0;
    return escaping == 0 ? 2 : 1;
}

bool HasWhiteMateByForcingChecks(TChessboard& position, uint8_t excludedSquare)
{
    if (position.m_wPliesLeft <= 1)
        return false;
    TMove checks[TChessboard::MAX_GENERATED_MOVES];
    const uint8_t count = position.GenerateWhiteCheckingMoves(checks);
    for (int i = 0; i < count; ++i) {
        TChessboard& c = CopyToChildSlot(position);
        TMove move = checks[i];
        if (c.MakeWhiteMove(&move) == 0)
            continue;
        const int checker = c.m_chBlackKingChecker;
        if (checker < 0)
            continue;
        if (checker != DOUBLE_CHECK) {
            const int cf = FileOf(static_cast<uint8_t>(checker)), cr = RankOf(static_cast<uint8_t>(checker));
            uint8_t attacker;
            if (KingDistance(cf, cr, c.m_byBlackKingFile, c.m_byBlackKingRank) == 1 && !c.IsSquareAttackedByWhite(cf, cr))
                continue;
            if (c.FindLegalBlackAttacker(cf, cr, &attacker) || CanTakeDoubleStepperEnPassant(c, move, checker))
                continue;
        }
        TMove reply{};
        const uint8_t r = FindOnlyBlackReplyAvoidingMateInOne(c, &reply, excludedSquare);
        if (r == 2)
            return true;
        if (r == 0)
            continue;
        TChessboard& d = CopyToChildSlot(c);
        const uint8_t made = d.MakeBlackMove(&reply, false);
        if (made == 0 || (made & 0x80) || FindRepeatedPosition(d, d.m_wPliesAtRoot) != nullptr)
            continue;
        if (HasWhiteMateByForcingChecks(d, excludedSquare))
            return true;
    }
    return false;
}

uint8_t CollectForcingWhiteChecks(TChessboard& position, TMove moves[2])
{
    return IsWhiteInCheck(position) ? CollectWhenInCheck(position, moves) : CollectWhenNotInCheck(position, moves);
}

bool IsBlackPawnPathBlocked(const TChessboard& position, int file, int rank)
{
    return IsBlackPawnPathBlockedFrom(position, file, rank);
}
