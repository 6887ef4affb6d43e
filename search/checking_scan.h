// The checking-candidate scan shared by the mate-in-one test (search/leaf_mate_tests.cpp) and the checking
// mate-in-two test (search/mate_in_two.cpp); internal to search/.
//
// White to move. When White is in check the candidates are the evasions. Otherwise, after the material pre-test of
// the light endings, the squares a1..h8 are visited and for each White piece its direct checks (found from the
// geometry between the piece and the Black king, no move made) are tried, then its discovered checks. The first
// candidate that the candidate test accepts ends the scan with true.
//
// The candidate test is a type parameter, constructed from the position once per scan:
//     TCandidateTest(const TChessboard& position, const TBoardMasks& masks); // the masks of the position
//     bool TestMove(TChessboard& position, TMove move);
//         every candidate that is a move record (the test makes it and judges it);
//     static constexpr bool PIECE_MOVES_IN_PLACE;
//         true: a rook, bishop or knight move to a square from which it checks goes to
//             template <uint8_t Kind> bool TestPieceMoveInPlace(TChessboard&, int f, int r, int tf, int tr);
//         and so does such a piece's capture of the single Black piece on its line to the king (no pin pre-test);
//         false: those go to TestMove too, the line captures after the pin rule, like the queen's.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/board_masks.h"
#include "core/rules/chessboard.h"
#include "core/rules/move.h"
#include "core/rules/start_tables.h"

namespace checking_scan {

constexpr uint16_t SETUP_MANY_OFFICERS = 0x0020; // twelve or more pieces other than pawns at the start
constexpr int PIECE_MOVE_ROOM = 64;              // every move of one piece (a queen has 27)

inline bool IsWhitePiece(uint8_t code) { return (code & WHITE) != 0; }
inline bool IsBlackPiece(uint8_t code) { return (code & BLACK) != 0; }
inline bool HasBits(uint8_t code, uint8_t bits) { return (code & bits) == bits; }

// The squares of the queen-check list of the queen on `from` that the scan may try, by their geometry: on a line
// of the queen and on a line of the king (the line through both is left out, as the lists leave it to the capture
// of its blocker), and without a White piece.
inline uint64_t QueenCheckCandidates(const TBoardMasks& masks, int from, int king)
{
    const TSquareMasks& t = SquareMasks;
    const uint64_t queenLines = t.m_qwDiagonals[from] | t.m_qwStraights[from];
    const uint64_t kingLines = t.m_qwDiagonals[king] | t.m_qwStraights[king];
    uint64_t candidates = queenLines & kingLines & ~masks.m_qwWhite;
    const uint8_t toKing = t.m_byDirection[from][king];
    if (toKing != NO_DIRECTION)
        candidates &= ~(t.m_qwRay[from][toKing] | t.m_qwRay[from][t.m_byDirection[king][from]]);
    return candidates;
}

// Nothing stands between the candidate `square` and either the queen on `from` or the king.
inline bool IsQueenCheckLineFree(const TBoardMasks& masks, int from, int square, int king)
{
    const TSquareMasks& t = SquareMasks;
    return ((t.m_qwBetween[from][square] | t.m_qwBetween[square][king]) & masks.m_qwOccupied) == 0;
}

// The squares of the queen-check list that the scan tries: the candidates with free lines to both pieces.
inline uint64_t QueenCheckTargets(const TBoardMasks& masks, int from, int king)
{
    uint64_t targets = 0;
    for (uint64_t candidates = QueenCheckCandidates(masks, from, king); candidates != 0;
         candidates &= candidates - 1) {
        const int square = LowestSquare(candidates);
        if (IsQueenCheckLineFree(masks, from, square, king))
            targets |= SquareBit(square);
    }
    return targets;
}

template <class TCandidateTest>
class TCheckingCandidateScan {
public:
    explicit TCheckingCandidateScan(TChessboard& position)
        : p(position), board(position.m_board), kf(position.m_byBlackKingFile), kr(position.m_byBlackKingRank),
          king(Square(kf, kr)), m_masks(position.m_board), m_test(position, m_masks)
    {
    }

    bool Run()
    {
        if (p.m_chWhiteKingChecker >= 0) {
            TMove evasions[TChessboard::MAX_GENERATED_MOVES];
            const uint8_t count = p.GenerateWhiteEvasions(evasions);
            for (uint8_t i = 0; i < count; ++i)
                if (m_test.TestMove(p, evasions[i]))
                    return true;
            return false;
        }
        if (!MaterialPreTest())
            return false;
        // The board is the same after every candidate (in-place tests restore it), so the White pieces are read
        // from the masks taken at the start.
        for (uint64_t white = m_masks.m_qwWhite; white != 0; white &= white - 1) {
            const int square = LowestSquare(white);
            const uint8_t code = board[square];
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
    const int king; // the Black king's square
    const TBoardMasks m_masks;
    TCandidateTest m_test;
    bool m_bOfficerChecks = true; // the direct checks of king, knights, bishops, rooks and queens

    // No piece stands strictly between the two squares, which lie on one line (or are the same square).
    bool IsClear(int a, int b) const { return (SquareMasks.m_qwBetween[a][b] & m_masks.m_qwOccupied) == 0; }
    bool IsClearToKing(int file, int rank) const { return IsClear(Square(file, rank), king); }

    bool TryMove(uint8_t from, uint8_t to, uint8_t kind = 0) { return m_test.TestMove(p, MakeMove(from, to, kind)); }

    // A rook, bishop or knight move to a square from which it checks.
    template <uint8_t Kind>
    bool TryPieceMove(int f, int r, int tf, int tr)
    {
        if constexpr (TCandidateTest::PIECE_MOVES_IN_PLACE)
            return m_test.template TestPieceMoveInPlace<Kind>(p, f, r, tf, tr);
        else
            return TryMove(Square(f, r), Square(tf, tr));
    }

    // With little White material the Black king's free squares rule a mate out before any move is made, or leave
    // only pawn and discovered checks worth trying. False: no mate.
    bool MaterialPreTest()
    {
        const uint8_t* count = p.m_byPieceCount;
        const int officers = count[PC_WHITE_ROOKS] + count[PC_WHITE_BISHOPS] + count[PC_WHITE_KNIGHTS];
        if (count[PC_WHITE_QUEENS] != 0 || (p.m_shSetupFlags & SETUP_MANY_OFFICERS) || !p.m_bPieceSquaresValid ||
            officers > 1 || kf < 1 || kf > 6 || kr < 1 || kr > 6)
            return true;
        for (int f = 0; f < 8; ++f)
            if (board[Square(f, 6)] == WP)
                return true;
        uint8_t pairOnDiagonal = 0, rowOfThree = 0;
        const uint8_t free = CountBlackKingZoneFreeSquares(p, &pairOnDiagonal, &rowOfThree);
        if (officers == 0)
            return free < 1;
        if (count[PC_WHITE_ROOKS] != 0)
            return free < 3;
        if (count[PC_WHITE_BISHOPS] != 0) {
            if (free >= 3)
                return false;
            if (free == 2)
                m_bOfficerChecks = pairOnDiagonal != 0;
            return true;
        }
        // One knight.
        if (free >= 4)
            return false;
        if (free == 3) {
            if (!rowOfThree)
                return false;
            m_bOfficerChecks = false;
        }
        return true;
    }

    // Castling whose rook gives check along the f- or d-file (the castling test covers the rights, the empty
    // squares, the check and the attacked squares).
    bool KingChecks(int f, int r)
    {
        if (f != 4 || r != 0)
            return false;
        if (kf == 5 && IsClearToKing(5, 0) && p.CanWhiteCastle(true) && TryMove(4, 6))
            return true;
        return kf == 3 && IsClearToKing(3, 0) && p.CanWhiteCastle(false) && TryMove(4, 2);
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
        const uint8_t from = Square(f, r);
        const int victim = EnPassantVictim(f, r);
        // En passant that opens the Black king's rank or a diagonal through the captured pawn's square.
        if (victim >= 0) {
            const int vf = FileOf(static_cast<uint8_t>(victim));
            if ((kr == 4 || std::abs(kf - vf) == std::abs(kr - 4)) && TryMove(from, Square(vf, 5)))
                return true;
        }
        if (kr == r + 2) {
            if (std::abs(kf - f) == 1)
                return board[Square(f, r + 1)] == EMPTY && TryMove(from, Square(f, r + 1));
            if (kf == f) {
                if (f > 0 && IsBlackPiece(board[Square(f - 1, r + 1)]) && TryMove(from, Square(f - 1, r + 1)))
                    return true;
                if (f < 7 && IsBlackPiece(board[Square(f + 1, r + 1)]) && TryMove(from, Square(f + 1, r + 1)))
                    return true;
            }
            if (std::abs(kf - f) == 2) {
                const uint8_t to = Square((f + kf) / 2, r + 1);
                if (IsBlackPiece(board[to]) && TryMove(from, to))
                    return true;
            }
            if (victim >= 0) {
                const int vf = FileOf(static_cast<uint8_t>(victim));
                if (vf == f + 1 && (kf == f || kf == f + 2) && TryMove(from, Square(f + 1, r + 1)))
                    return true;
                if (vf == f - 1 && (kf == f || kf == f - 2) && TryMove(from, Square(f - 1, r + 1)))
                    return true;
            }
            return false;
        }
        if (kr == r + 3 && r == 1 && std::abs(kf - f) == 1 && board[Square(f, 2)] == EMPTY &&
            board[Square(f, 3)] == EMPTY)
            return TryMove(from, Square(f, 3));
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
        const uint8_t from = Square(f, 6), to = Square(t, 7);
        const uint64_t between = SquareMasks.m_qwBetween[to][king] & m_masks.m_qwOccupied & ~SquareBit(from);
        const bool straight = (kr == 7 || kf == t) && between == 0;
        const bool diagonal = !straight && std::abs(t - kf) == std::abs(7 - kr) && between == 0;
        const bool knight = std::abs(t - kf) * std::abs(7 - kr) == 2;
        if ((!straight && !diagonal && !knight) || !p.PassesWhitePinRule(f, 6, t, 7))
            return false; // a pinned pawn is skipped before any move is made
        if ((straight || diagonal) && TryMove(from, to, KIND_QUEEN))
            return true;
        if (straight && TryMove(from, to, KIND_ROOK))
            return true;
        if (diagonal && TryMove(from, to, KIND_BISHOP))
            return true;
        return knight && TryMove(from, to, KIND_KNIGHT);
    }

    // The squares a knight's move from both the knight and the Black king, in the fixed order of the table.
    bool KnightChecks(int f, int r)
    {
        const int dx = kf - f, dy = kr - r;
        const int sx = board_lines::Sign(dx), sy = board_lines::Sign(dy);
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
            if (IsOnBoard(tf, tr) && !IsWhitePiece(board[Square(tf, tr)]) && TryPieceMove<KIND_KNIGHT>(f, r, tf, tr))
                return true;
        }
        return false;
    }

    // A line piece already on a line of the king: the capture of the single Black piece between them.
    template <uint8_t Kind>
    bool CaptureOnKingLine(int f, int r)
    {
        const int first = m_masks.FirstOccupied(Square(f, r), SquareMasks.m_byDirection[Square(f, r)][king]);
        if (first < 0 || first == king || !IsBlackPiece(board[first]))
            return false;
        const int ff = FileOf(static_cast<uint8_t>(first)), fr = RankOf(static_cast<uint8_t>(first));
        if (!IsClear(first, king))
            return false;
        if constexpr (Kind == KIND_QUEEN || !TCandidateTest::PIECE_MOVES_IN_PLACE)
            return p.PassesWhitePinRule(f, r, ff, fr) && TryMove(Square(f, r), static_cast<uint8_t>(first));
        else
            return TryPieceMove<Kind>(f, r, ff, fr);
    }

    bool BishopChecks(int f, int r)
    {
        if (((f + r) & 1) != ((kf + kr) & 1))
            return false;
        const int dF = std::abs(kf - f), dR = std::abs(kr - r);
        if (dF == dR)
            return CaptureOnKingLine<KIND_BISHOP>(f, r);
        // Two rays towards the king's rank (file decreasing first) or towards its file (rank decreasing first);
        // the first square of a ray on a diagonal of the king is its only candidate.
        int rays[2][2];
        if (dF < dR) {
            const int sr = board_lines::Sign(kr - r);
            rays[0][0] = -1, rays[0][1] = sr, rays[1][0] = 1, rays[1][1] = sr;
        } else {
            const int sf = board_lines::Sign(kf - f);
            rays[0][0] = sf, rays[0][1] = -1, rays[1][0] = sf, rays[1][1] = 1;
        }
        for (const auto& ray : rays) {
            for (int tf = f + ray[0], tr = r + ray[1]; IsOnBoard(tf, tr); tf += ray[0], tr += ray[1]) {
                const uint8_t code = board[Square(tf, tr)];
                if (IsWhitePiece(code))
                    break;
                if (std::abs(kf - tf) == std::abs(kr - tr)) {
                    if (IsClearToKing(tf, tr) && TryPieceMove<KIND_BISHOP>(f, r, tf, tr))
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
            return CaptureOnKingLine<KIND_ROOK>(f, r);
        const int targets[2][2] = {{f, kr}, {kf, r}};
        for (const auto& t : targets) {
            const int target = Square(t[0], t[1]);
            if (!IsWhitePiece(board[target]) && IsClear(Square(f, r), target) && IsClear(target, king) &&
                TryPieceMove<KIND_ROOK>(f, r, t[0], t[1]))
                return true;
        }
        return false;
    }

    // The capture of a single Black blocker on the queen's line to the king, then the listed squares of the
    // queen-check table, ray by ray: a ray is given up at a White piece, a blocked stretch, or after a Black piece.
    bool QueenChecks(int f, int r)
    {
        const uint8_t from = Square(f, r);
        const uint16_t index = QueenCheckSquareIndex[king][from];
        if (index == QUEEN_CHECK_NONE)
            return false;
        if ((index & QUEEN_CHECK_ALIGNED) && CaptureOnKingLine<KIND_QUEEN>(f, r))
            return true;
        // The listed squares in their order, those of the target set only (QueenCheckTargets); the lines of a
        // candidate are looked at only when the list reaches it, and the walk ends with the last candidate.
        uint64_t candidates = QueenCheckCandidates(m_masks, from, king);
        const uint8_t* entry = &QueenCheckSquareLists[index & ~QUEEN_CHECK_ALIGNED];
        const int count = entry[0];
        for (int i = 1; i <= count && candidates != 0; ++i) {
            const uint8_t square = entry[i] & 63;
            if ((candidates & SquareBit(square)) == 0)
                continue;
            candidates &= ~SquareBit(square);
            if (IsQueenCheckLineFree(m_masks, from, square, king) && TryMove(from, square))
                return true;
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
        const int square = Square(f, r);
        if (!IsClear(square, king))
            return false;
        const int behind = m_masks.FirstOccupied(square, SquareMasks.m_byDirection[king][square]);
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
            if (m_test.TestMove(p, moves[i]))
                return true;
        return false;
    }
};

// White to move: the first candidate the test accepts gives true.
template <class TCandidateTest>
bool ScanCheckingCandidates(TChessboard& position)
{
    return TCheckingCandidateScan<TCandidateTest>(position).Run();
}

} // namespace checking_scan
