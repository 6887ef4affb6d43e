// Mate-in-two leaf tests (see mate_in_two.h).

#include "search/mate_in_two.h"

#include <cstdlib>

#include "core/board_lines.h"
#include "core/chess_problem.h"
#include "core/fen.h"
#include "core/search_context.h"
#include "core/start_tables.h"
#include "register/shared_lock.h"
#include "register/temporary_register.h"
#include "search/leaf_mate_tests.h"

namespace {

using board_lines::FirstPieceOnRay;
using board_lines::IsPathEmpty;
using board_lines::Sign;

// ---- Register keys ----

// The side to move might capture en passant: the last move was a double step of an enemy pawn that now stands
// next to a pawn of the side to move, and the side to move is not in check or in check from that pawn.
bool IsEnPassantOpen(const TChessboard& position)
{
    const TMove& last = position.m_lastMove;
    if (last.to > 63)
        return false;
    const uint8_t to = last.to;
    const bool white = position.IsWhiteToMove();
    const int checker = white ? position.m_chWhiteKingChecker : position.m_chBlackKingChecker;
    if (checker >= 0 && checker != to)
        return false;
    uint8_t ownPawn;
    if (white) {
        if (RankOf(to) != 4 || last.from != to + 16 || position.m_board[to] != BP)
            return false;
        ownPawn = WP;
    } else {
        if (RankOf(to) != 3 || last.from + 16 != to || position.m_board[to] != WP)
            return false;
        ownPawn = BP;
    }
    return (FileOf(to) > 0 && position.m_board[to - 1] == ownPawn) ||
           (FileOf(to) < 7 && position.m_board[to + 1] == ownPawn);
}

// The castlings that the bare board suggests: a king on its home square with a rook in a corner.
uint8_t CastlingSuggestedByBoard(const uint8_t* board)
{
    uint8_t rights = 0;
    if (board[Square(4, 0)] == WK) {
        if (board[Square(7, 0)] == WR)
            rights |= CASTLE_WHITE_KINGSIDE;
        if (board[Square(0, 0)] == WR)
            rights |= CASTLE_WHITE_QUEENSIDE;
    }
    if (board[Square(4, 7)] == BK) {
        if (board[Square(7, 7)] == BR)
            rights |= CASTLE_BLACK_KINGSIDE;
        if (board[Square(0, 7)] == BR)
            rights |= CASTLE_BLACK_QUEENSIDE;
    }
    return rights;
}

TAggregatedTemporaryChessboardRegister* ProblemRegister(const TChessboard& position)
{
    // The kernel keeps the problem's register behind an opaque link; it is always the aggregated register.
    return position.m_pProblem != nullptr ? position.m_pProblem->m_pTemporaryRegister : nullptr;
}

// Register answer for a mate within three plies: 1 mate, 0 no mate, 254 nothing usable. The mate entry is looked
// at first (an item with both mate plies 3 and no-mate plies 3 answers mate).
uint8_t ProbeMateInTwo(TAggregatedTemporaryChessboardRegister& reg, TChessboard& position)
{
    TRegisterKeyMarker marker(position);
    const uint32_t hash = PositionHash(position.m_board);
    uint16_t matePlies = 0, noMatePlies = 0;
    {
        SharedLockGuard guard(reg.m_tableLock);
        if (!reg.m_map.HasBuckets())
            return REG_NOT_FOUND;
        const TTempRegisterItem* item = reg.m_map.Lookup(position.m_board, hash);
        if (item == nullptr)
            return REG_NOT_FOUND;
        matePlies = item->m_wFirst;
        noMatePlies = item->m_wSecond;
    }
    if (matePlies >= 1 && matePlies <= 3)
        return REG_MATE;
    if (noMatePlies >= 3)
        return REG_NO_MATE;
    return REG_NOT_FOUND;
}

// Nothing may be stored: a postponement or stop is pending for this thread (or for all), the context is being
// left (stop level 2 or more) or its search was cancelled by the scheduler.
bool IsStoreForbidden(const TChessboard& position)
{
    const TSearchState& state = position.m_pSearchContext->m_state;
    if (position.m_pProblem != nullptr) {
        const TChessProblem& problem = *position.m_pProblem;
        if (problem.m_byCommand.load(std::memory_order_relaxed) >= CMD_POSTPONE) {
            const int16_t target = problem.m_shCommandThread.load(std::memory_order_relaxed);
            if (target == CMD_ALL_THREADS || target == state.m_shThreadId)
                return true;
        }
    }
    return state.m_byStopLevel.load(std::memory_order_relaxed) >= 2 ||
           state.m_byCancelCount.load(std::memory_order_relaxed) != 0;
}

void StoreMateInTwo(TAggregatedTemporaryChessboardRegister& reg, TChessboard& position, bool mate)
{
    TRegisterKeyMarker marker(position);
    const uint32_t capacity = reg.GetCapacity();
    if (reg.GetTableCount() >= capacity) {
        if (capacity == 0)
            return;
        TAggregatedTemporaryChessboardRegister* owner = reg.m_pOwner != nullptr ? reg.m_pOwner : &reg;
        owner->EmptySomeDataWhenRegisterFull(false);
        if (reg.GetTableCount() >= reg.GetCapacity())
            return;
    }
    reg.Insert(3, position, mate);
}

// Every White move (the evasions in check), each made on a copy; the first after which every Black reply allows
// a mate in one (or that mates at once) gives true.
bool SearchWhiteMateInTwo(TChessboard& position)
{
    TChessboard& child = *ChildSlot(position);
    auto tryMove = [&](TMove move) {
        child = position;
        child.m_pParent = &position;
        return child.MakeWhiteMove(&move) != 0 && AllBlackRepliesAllowMateInOne(child);
    };
    if (position.m_chWhiteKingChecker >= 0) {
        TMove evasions[TChessboard::MAX_GENERATED_MOVES];
        const uint8_t count = position.GenerateWhiteEvasions(evasions);
        for (uint8_t i = 0; i < count; ++i)
            if (tryMove(evasions[i]))
                return true;
        return false;
    }
    for (uint8_t square = 0; square < 64; ++square) {
        if ((position.m_board[square] & WHITE) == 0)
            continue;
        TMove moves[32]; // a queen has at most 27 moves, a pawn 12, a king 10
        const uint8_t count = position.GenerateWhitePieceMoves(square, moves);
        for (uint8_t i = 0; i < count; ++i)
            if (tryMove(moves[i]))
                return true;
    }
    return false;
}

// Black can take the piece on the square: the king when it stands next to the square and White does not cover
// it, otherwise an unpinned Black piece (en passant is not looked at).
bool CanBlackCaptureOn(const TChessboard& position, int file, int rank)
{
    const int kingFileDistance = std::abs(position.m_byBlackKingFile - file);
    const int kingRankDistance = std::abs(position.m_byBlackKingRank - rank);
    if (kingFileDistance <= 1 && kingRankDistance <= 1 && !position.IsSquareAttackedByWhite(file, rank))
        return true;
    uint8_t attacker;
    return position.FindLegalBlackAttacker(file, rank, &attacker);
}


// ---- Candidate scan of the checking mate in two ----

constexpr uint16_t SETUP_MANY_OFFICERS = 0x0020; // twelve or more pieces other than pawns at the start
constexpr int PIECE_MOVE_ROOM = 32;              // every move of one piece (a queen has at most 27)

inline bool IsWhitePiece(uint8_t code) { return (code & WHITE) != 0; }
inline bool IsBlackPiece(uint8_t code) { return (code & BLACK) != 0; }
inline bool HasBits(uint8_t code, uint8_t bits) { return (code & bits) == bits; }

// White's checking candidates in the order of the mate-in-one scan: the evasions when in check; otherwise the
// material pre-test, then the squares a1..h8, for each White piece its direct checks (found from the geometry
// between the piece and the Black king) and then its discovered checks. Every candidate goes through the candidate
// test, which makes it with MakeWhiteMove and verifies legality and check; the first success ends the scan.
//
// This is the enumeration of the mate-in-one scan (search/leaf_mate_tests.cpp) with another candidate test; the
// two are meant to become one template over the test.
template <bool Store>
class TCheckingMateInTwoScan {
public:
    explicit TCheckingMateInTwoScan(TChessboard& position)
        : p(position), board(position.m_board), kf(position.m_byBlackKingFile), kr(position.m_byBlackKingRank)
    {
    }

    bool Run()
    {
        if (p.m_chWhiteKingChecker >= 0) {
            TMove evasions[TChessboard::MAX_GENERATED_MOVES];
            const uint8_t count = p.GenerateWhiteEvasions(evasions);
            for (uint8_t i = 0; i < count; ++i)
                if (Try(evasions[i]))
                    return true;
            return false;
        }
        if (!MaterialPreTest())
            return false;
        for (int square = 0; square < 64; ++square) {
            const uint8_t code = board[square];
            if (!IsWhitePiece(code))
                continue;
            const int f = FileOf(static_cast<uint8_t>(square)), r = RankOf(static_cast<uint8_t>(square));
            const uint8_t kind = code & KIND_MASK;
            if (kind == KIND_PAWN || m_bOfficerChecks) {
                bool found = false;
                switch (kind) {
                case KIND_KING: found = KingChecks(f, r); break;
                case KIND_PAWN: found = PawnChecks(f, r); break;
                case KIND_KNIGHT: found = KnightChecks(f, r); break;
                case KIND_BISHOP: found = BishopChecks(f, r); break;
                case KIND_ROOK: found = RookChecks(f, r); break;
                case KIND_QUEEN: found = QueenChecks(f, r); break;
                default: break;
                }
                if (found)
                    return true;
            }
            if (kind != KIND_QUEEN && DiscoveredChecks(kind, f, r))
                return true;
        }
        return false;
    }

private:
    TChessboard& p;
    const uint8_t* board;
    const int kf, kr;
    bool m_bOfficerChecks = true; // the direct checks of king, knights, bishops, rooks and queens

    bool Try(TMove move) { return TryCheckForMateInTwoRecord<Store>(p, move); }
    bool Try(int from, int to, uint8_t kind = 0)
    {
        return Try(MakeMove(static_cast<uint8_t>(from), static_cast<uint8_t>(to), kind));
    }

    // With little White material the Black king's free squares rule a checking mate in two out before any move is
    // made, or leave only pawn and discovered checks worth trying. False: no mate.
    bool MaterialPreTest()
    {
        const uint8_t* count = p.m_byPieceCount;
        const int officers = count[PC_WHITE_ROOKS] + count[PC_WHITE_BISHOPS] + count[PC_WHITE_KNIGHTS];
        if (count[PC_WHITE_QUEENS] != 0 || officers > 1 || !p.m_bPieceSquaresValid ||
            (p.m_shSetupFlags & SETUP_MANY_OFFICERS) != 0 || kf < 1 || kf > 6 || kr < 1 || kr > 6)
            return true;
        for (int f = 0; f < 8; ++f)
            if (board[Square(f, 6)] == WP)
                return true;
        uint8_t pairOnDiagonal = 0, rowOfThree = 0;
        const uint8_t free = p.CountBlackKingZoneFreeSquares(&pairOnDiagonal, &rowOfThree);
        if (officers == 0)
            return free < 1;
        if (count[PC_WHITE_ROOKS] != 0)
            return free < 3;
        if (count[PC_WHITE_BISHOPS] != 0) {
            if (free >= 3)
                return false;
            if (free == 2 && pairOnDiagonal == 0)
                m_bOfficerChecks = false;
            return true;
        }
        // One knight.
        if (free >= 4 || (free == 3 && rowOfThree == 0))
            return false;
        if (free == 3)
            m_bOfficerChecks = false;
        return true;
    }

    // Castling whose rook gives check along the f- or d-file (the castling test covers the rights, the empty
    // squares, the check and the attacked squares).
    bool KingChecks(int f, int r)
    {
        if (f != 4 || r != 0)
            return false;
        if (kf == 5 && IsPathEmpty(board, 5, 0, kf, kr) && p.CanWhiteCastle(true) && Try(4, 6))
            return true;
        return kf == 3 && IsPathEmpty(board, 3, 0, kf, kr) && p.CanWhiteCastle(false) && Try(4, 2);
    }

    // The square of a Black pawn that has just double-stepped to beside the White pawn on (f, 5th rank), or -1.
    int EnPassantVictim(int f, int r) const
    {
        if (r != 4 || p.m_pParent == nullptr)
            return -1;
        const TMove& last = p.m_lastMove;
        if (last.to > 63 || last.from - last.to != 16 || board[last.to] != BP || RankOf(last.to) != 4 ||
            std::abs(FileOf(last.to) - f) != 1)
            return -1;
        return last.to;
    }

    bool PawnChecks(int f, int r)
    {
        const int from = Square(f, r);
        const int victim = EnPassantVictim(f, r);
        // En passant that opens the Black king's rank or a diagonal through the captured pawn's square.
        if (victim >= 0) {
            const int vf = FileOf(static_cast<uint8_t>(victim));
            if ((kr == 4 || std::abs(kf - vf) == std::abs(kr - 4)) && Try(from, Square(vf, 5)))
                return true;
        }
        if (kr == r + 2) {
            if (std::abs(kf - f) == 1)
                return board[Square(f, r + 1)] == EMPTY && Try(from, Square(f, r + 1));
            if (kf == f) {
                if (f > 0 && IsBlackPiece(board[Square(f - 1, r + 1)]) && Try(from, Square(f - 1, r + 1)))
                    return true;
                if (f < 7 && IsBlackPiece(board[Square(f + 1, r + 1)]) && Try(from, Square(f + 1, r + 1)))
                    return true;
            }
            if (std::abs(kf - f) == 2) {
                const int to = Square((f + kf) / 2, r + 1);
                if (IsBlackPiece(board[to]) && Try(from, to))
                    return true;
            }
            if (victim >= 0) {
                const int vf = FileOf(static_cast<uint8_t>(victim));
                if (vf == f + 1 && (kf == f || kf == f + 2) && Try(from, Square(f + 1, r + 1)))
                    return true;
                if (vf == f - 1 && (kf == f || kf == f - 2) && Try(from, Square(f - 1, r + 1)))
                    return true;
            }
            return false;
        }
        if (kr == r + 3 && r == 1 && std::abs(kf - f) == 1 && board[Square(f, 2)] == EMPTY &&
            board[Square(f, 3)] == EMPTY)
            return Try(from, Square(f, 3));
        if (r == 6) {
            if (board[Square(f, 7)] == EMPTY && PromotionChecks(f, f))
                return true;
            if (f > 0 && IsBlackPiece(board[Square(f - 1, 7)]) && PromotionChecks(f, f - 1))
                return true;
            if (f < 7 && IsBlackPiece(board[Square(f + 1, 7)]) && PromotionChecks(f, f + 1))
                return true;
        }
        return false;
    }

    // The promotions from (f, 7th rank) to (t, 8th rank) whose new piece checks, the pawn's square counted empty:
    // queen, then rook (rank or file) or bishop (diagonal), then knight.
    bool PromotionChecks(int f, int t)
    {
        const int from = Square(f, 6), to = Square(t, 7);
        const bool straight = (kr == 7 || kf == t) && IsPathEmpty(board, t, 7, kf, kr, from);
        const bool diagonal = !straight && std::abs(t - kf) == std::abs(7 - kr) && IsPathEmpty(board, t, 7, kf, kr, from);
        const bool knight = std::abs(t - kf) * std::abs(7 - kr) == 2;
        if ((!straight && !diagonal && !knight) || !p.PassesWhitePinRule(f, 6, t, 7))
            return false; // a pinned pawn is skipped before any move is made
        if ((straight || diagonal) && Try(from, to, KIND_QUEEN))
            return true;
        if (straight && Try(from, to, KIND_ROOK))
            return true;
        if (diagonal && Try(from, to, KIND_BISHOP))
            return true;
        return knight && Try(from, to, KIND_KNIGHT);
    }

    // The squares a knight's move from both the knight and the Black king, in the fixed order of the table.
    bool KnightChecks(int f, int r)
    {
        const int dx = kf - f, dy = kr - r;
        const int sx = Sign(dx), sy = Sign(dy);
        int targets[2][2];
        int n = 0;
        auto add = [&](int tf, int tr) {
            targets[n][0] = f + tf;
            targets[n][1] = r + tr;
            ++n;
        };
        switch (std::abs(dx) * 8 + std::abs(dy)) {
        case 0 * 8 + 2: add(2, sy), add(-2, sy); break;
        case 2 * 8 + 0: add(sx, 2), add(sx, -2); break;
        case 1 * 8 + 1: add(2 * dx, -dy), add(-dx, 2 * dy); break;
        case 0 * 8 + 4: add(1, 2 * sy), add(-1, 2 * sy); break;
        case 4 * 8 + 0: add(2 * sx, 1), add(2 * sx, -1); break;
        case 1 * 8 + 3: add(2 * dx, sy), add(-dx, 2 * sy); break;
        case 3 * 8 + 1: add(2 * sx, -dy), add(sx, 2 * dy); break;
        case 3 * 8 + 3: add(sx, 2 * sy), add(2 * sx, sy); break;
        case 2 * 8 + 4: add(sx, 2 * sy); break;
        case 4 * 8 + 2: add(2 * sx, sy); break;
        default: break;
        }
        for (int i = 0; i < n; ++i) {
            const int tf = targets[i][0], tr = targets[i][1];
            if (IsOnBoard(tf, tr) && !IsWhitePiece(board[Square(tf, tr)]) && Try(Square(f, r), Square(tf, tr)))
                return true;
        }
        return false;
    }

    // A line piece already on a line of the king: the capture of the single Black piece between them.
    bool CaptureOnKingLine(int f, int r)
    {
        const int first = FirstPieceOnRay(board, f, r, Sign(kf - f), Sign(kr - r));
        if (first < 0 || first == Square(kf, kr) || !IsBlackPiece(board[first]))
            return false;
        const int ff = FileOf(static_cast<uint8_t>(first)), fr = RankOf(static_cast<uint8_t>(first));
        return IsPathEmpty(board, ff, fr, kf, kr) && p.PassesWhitePinRule(f, r, ff, fr) && Try(Square(f, r), first);
    }

    bool BishopChecks(int f, int r)
    {
        if (((f + r) & 1) != ((kf + kr) & 1))
            return false;
        const int dF = std::abs(kf - f), dR = std::abs(kr - r);
        if (dF == dR)
            return CaptureOnKingLine(f, r);
        // Two rays towards the king's rank (file decreasing first) or towards its file (rank decreasing first);
        // the first square of a ray on a diagonal of the king is its only candidate.
        int rays[2][2];
        if (dF <= dR) {
            const int sr = Sign(kr - r);
            rays[0][0] = -1, rays[0][1] = sr, rays[1][0] = 1, rays[1][1] = sr;
        } else {
            const int sf = Sign(kf - f);
            rays[0][0] = sf, rays[0][1] = -1, rays[1][0] = sf, rays[1][1] = 1;
        }
        for (const auto& ray : rays) {
            for (int tf = f + ray[0], tr = r + ray[1]; IsOnBoard(tf, tr); tf += ray[0], tr += ray[1]) {
                const uint8_t code = board[Square(tf, tr)];
                if (IsWhitePiece(code))
                    break;
                if (std::abs(kf - tf) == std::abs(kr - tr)) {
                    if (IsPathEmpty(board, tf, tr, kf, kr) && Try(Square(f, r), Square(tf, tr)))
                        return true;
                    break;
                }
                if (code != EMPTY)
                    break;
            }
        }
        return false;
    }

    bool RookChecks(int f, int r)
    {
        if (f == kf || r == kr)
            return CaptureOnKingLine(f, r);
        const int targets[2][2] = {{f, kr}, {kf, r}};
        for (const auto& t : targets) {
            if (!IsWhitePiece(board[Square(t[0], t[1])]) && IsPathEmpty(board, f, r, t[0], t[1]) &&
                IsPathEmpty(board, t[0], t[1], kf, kr) && Try(Square(f, r), Square(t[0], t[1])))
                return true;
        }
        return false;
    }

    // The capture of a single Black blocker on the queen's line to the king, then the listed squares of the
    // queen-check table, ray by ray: a ray is given up at a White piece, a blocked stretch, or after a Black piece.
    bool QueenChecks(int f, int r)
    {
        const int from = Square(f, r);
        const uint16_t index = QueenCheckSquareIndex[Square(kf, kr)][from];
        if (index == QUEEN_CHECK_NONE)
            return false;
        if ((index & QUEEN_CHECK_ALIGNED) && CaptureOnKingLine(f, r))
            return true;
        const uint8_t* entry = &QueenCheckSquareLists[index & ~QUEEN_CHECK_ALIGNED];
        const int count = entry[0];
        bool abandoned = false;
        int previous = from;
        for (int i = 1; i <= count; ++i) {
            const uint8_t listed = entry[i];
            const int square = listed & 63;
            if (listed & QUEEN_CHECK_FIRST_ON_RAY) {
                abandoned = false;
                previous = from;
            }
            if (abandoned)
                continue;
            const uint8_t code = board[square];
            const int sf = FileOf(static_cast<uint8_t>(square)), sr = RankOf(static_cast<uint8_t>(square));
            if (IsWhitePiece(code) ||
                !IsPathEmpty(board, FileOf(static_cast<uint8_t>(previous)), RankOf(static_cast<uint8_t>(previous)), sf, sr)) {
                abandoned = true;
                continue;
            }
            if (IsPathEmpty(board, sf, sr, kf, kr) && Try(from, square))
                return true;
            if (code != EMPTY)
                abandoned = true;
            else
                previous = square;
        }
        return false;
    }

    // The piece shields a White line piece from the Black king: every move of the piece from its generator.
    bool DiscoveredChecks(uint8_t kind, int f, int r)
    {
        const bool straight = f == kf || r == kr;
        const bool diagonal = !straight && std::abs(f - kf) == std::abs(r - kr);
        const uint8_t* count = p.m_byPieceCount;
        if (straight) {
            if (kind == KIND_ROOK || count[PC_WHITE_ROOKS] + count[PC_WHITE_QUEENS] == 0)
                return false;
        } else if (diagonal) {
            if (kind == KIND_BISHOP || count[PC_WHITE_BISHOPS] + count[PC_WHITE_QUEENS] == 0)
                return false;
        } else {
            return false;
        }
        if (!IsPathEmpty(board, f, r, kf, kr))
            return false;
        const int behind = FirstPieceOnRay(board, f, r, Sign(f - kf), Sign(r - kr));
        if (behind < 0 || !HasBits(board[behind], WHITE | (straight ? KIND_ROOK : KIND_BISHOP)))
            return false;
        TMove moves[PIECE_MOVE_ROOM];
        uint8_t n = 0;
        switch (kind) {
        case KIND_KING: n = p.GenerateWhiteKingMoves(f, r, moves); break;
        case KIND_PAWN: n = p.GenerateWhitePawnMovesOffKingLine(f, r, moves); break;
        case KIND_KNIGHT: n = p.GenerateWhiteKnightMoves(f, r, moves); break;
        case KIND_BISHOP: n = p.GenerateWhiteBishopMoves(Square(f, r), moves); break;
        case KIND_ROOK: n = p.GenerateWhiteRookMoves(Square(f, r), moves); break;
        default: break;
        }
        for (uint8_t i = 0; i < n; ++i)
            if (Try(moves[i]))
                return true;
        return false;
    }
};

} // namespace

// ---- Register keys ----

bool IsRegisterKeySafe(const TChessboard& position)
{
    if (position.m_pParent == nullptr)
        return true;
    if (IsEnPassantOpen(position))
        return false;
    const uint8_t suggested = CastlingSuggestedByBoard(position.m_board);
    return suggested == 0 || GetCastlingAvailability(position) == suggested;
}

TRegisterKeyMarker::TRegisterKeyMarker(TChessboard& position) : m_position(position)
{
    const uint8_t mode = position.m_byRestrictionMode & 3;
    if (mode != 1 && mode != 2)
        return;
    for (int square = position.m_byRestrictionMode & 1; square < 64; square += 2) {
        if (position.m_board[square] == EMPTY) {
            position.m_board[square] = BB;
            m_bySquare = static_cast<uint8_t>(square);
            return;
        }
    }
}

// ---- Checking mate in two ----

template <bool Store>
bool TryCheckForMateInTwoRecord(TChessboard& position, TMove move)
{
    TChessboard& child = *ChildSlot(position);
    child = position;
    child.m_pParent = &position;
    if (child.MakeWhiteMove(&move) == 0 || child.m_chBlackKingChecker < 0)
        return false;
    if (child.HasBlackLegalEvasion()) {
        if (position.m_wPliesLeft <= 1)
            return false;
        const int8_t checker = child.m_chBlackKingChecker;
        if (checker != DOUBLE_CHECK && CanBlackCaptureOn(child, FileOf(checker), RankOf(checker)))
            return false; // a check met by taking the checker is not pursued
        if (!AllBlackRepliesAllowMateInOne(child))
            return false;
    }
    if constexpr (Store)
        position.m_pSearchContext->m_state.m_mateMove = move;
    return true;
}

template bool TryCheckForMateInTwoRecord<false>(TChessboard&, TMove);
template bool TryCheckForMateInTwoRecord<true>(TChessboard&, TMove);

template <bool Store>
bool WhiteCheckingMateInTwoTest(TChessboard& position)
{
    return TCheckingMateInTwoScan<Store>(position).Run();
}

template bool WhiteCheckingMateInTwoTest<false>(TChessboard&);
template bool WhiteCheckingMateInTwoTest<true>(TChessboard&);

// ---- Mate in two with the register ----

bool HasWhiteMateInTwo(TChessboard& position)
{
    const TSearchState& state = position.m_pSearchContext->m_state;
    const bool deep = position.m_wPliesAtRoot > 9;
    TAggregatedTemporaryChessboardRegister* reg = deep ? ProblemRegister(position) : nullptr;
    const bool probe = reg != nullptr &&
                       (position.m_wPliesLeft >= 3 || (state.m_byQuickerMateNesting != 0 && state.m_wQuickerMateDepth > 0));
    const bool keySafe = probe && IsRegisterKeySafe(position);
    if (keySafe) {
        const uint8_t answer = ProbeMateInTwo(*reg, position);
        if (answer == REG_MATE)
            return true;
        if (answer == REG_NO_MATE)
            return false;
    }

    // With fewer than three plies left (a quicker-mate driver may ask so) the ply stack has no slots below for
    // Black's reply and White's answer: only a mate in one is looked for.
    const bool mate = position.m_wPliesLeft >= 3 ? SearchWhiteMateInTwo(position) : HasWhiteMateInOne(position);

    if (reg == nullptr || position.m_wPliesLeft < 3)
        return mate;
    if (!keySafe || IsStoreForbidden(position)) // with 3 plies left the probe has judged the key
        return mate;
    StoreMateInTwo(*reg, position, mate);
    return mate;
}

