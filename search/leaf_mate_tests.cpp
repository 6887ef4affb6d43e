// Leaf mate tests: mate in one (test and search), the per-move mate testers, and the test whether every Black
// reply allows a mate in one.
#include "search/leaf_mate_tests.h"

#include <cstdlib>

#include "core/board_lines.h"
#include "core/search_context.h"
#include "core/start_tables.h"

namespace {

using board_lines::FirstPieceOnRay;
using board_lines::IsPathEmpty;
using board_lines::Sign;

constexpr uint16_t SETUP_MANY_OFFICERS = 0x0020; // twelve or more pieces other than pawns at the start

// Room for every move of one piece (a queen has 27).
constexpr int LOCAL_MOVE_ROOM = 64;

inline bool IsWhitePiece(uint8_t code) { return (code & WHITE) != 0; }
inline bool IsBlackPiece(uint8_t code) { return (code & BLACK) != 0; }
inline bool HasBits(uint8_t code, uint8_t bits) { return (code & bits) == bits; }

inline void StoreMateMove(TChessboard& p, const TMove& move) { p.m_pSearchContext->m_state.m_mateMove = move; }

// A quiet move tested in place stores from, to and kind; the fourth byte keeps its value.
inline void StoreInPlaceMateMove(TChessboard& p, uint8_t from, uint8_t to)
{
    TMove& slot = p.m_pSearchContext->m_state.m_mateMove;
    slot.from = from;
    slot.to = to;
    slot.kind = 0;
}

inline uint8_t* TrackedSquares(TChessboard& p, uint8_t kind)
{
    return kind == KIND_ROOK ? p.m_byWhiteRookSquares : kind == KIND_BISHOP ? p.m_byWhiteBishopSquares
                                                                           : p.m_byWhiteKnightSquares;
}

// The first piece seen from the Black king through `through` is a White piece with all of `bits` (a rook or
// queen with WHITE | KIND_ROOK, a bishop or queen with WHITE | KIND_BISHOP).
inline bool IsWhiteLinePieceBeyond(const TChessboard& p, int kf, int kr, uint8_t through, uint8_t bits)
{
    int first = FirstPieceOnRay(p.m_board, kf, kr, Sign(FileOf(through) - kf), Sign(RankOf(through) - kr));
    return first >= 0 && HasBits(p.m_board[first], bits);
}

// The mate-in-one test and search: one scan, the storing form writing the mating move into the context.
template <bool Store>
class TMateInOne {
public:
    explicit TMateInOne(TChessboard& position)
        : p(position), board(position.m_board), kf(position.m_byBlackKingFile), kr(position.m_byBlackKingRank)
    {
    }

    bool Run()
    {
        if (p.m_chWhiteKingChecker >= 0) {
            TMove evasions[TChessboard::MAX_GENERATED_MOVES];
            const uint8_t count = p.GenerateWhiteEvasions(evasions);
            for (uint8_t i = 0; i < count; ++i)
                if (IsMatingWhiteMoveRecord<Store>(p, evasions[i]))
                    return true;
            return false;
        }
        if (!MaterialPreCheck())
            return false;
        for (int square = 0; square < 64; ++square) {
            const uint8_t code = board[square];
            if (!IsWhitePiece(code))
                continue;
            const int f = FileOf(static_cast<uint8_t>(square)), r = RankOf(static_cast<uint8_t>(square));
            const uint8_t kind = code & KIND_MASK;
            if (kind == KIND_PAWN || m_bOfficerChecks) {
                bool mate = false;
                switch (kind) {
                case KIND_KING: mate = KingChecks(f, r); break;
                case KIND_PAWN: mate = PawnChecks(f, r); break;
                case KIND_KNIGHT: mate = KnightChecks(f, r); break;
                case KIND_BISHOP: mate = BishopChecks(f, r); break;
                case KIND_ROOK: mate = RookChecks(f, r); break;
                case KIND_QUEEN: mate = QueenChecks(f, r); break;
                default: break;
                }
                if (mate)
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
    bool m_bOfficerChecks = true;

    bool TryMove(uint8_t from, uint8_t to, uint8_t kind = 0)
    {
        return IsMatingWhiteMoveRecord<Store>(p, MakeMove(from, to, kind));
    }
    template <uint8_t Kind>
    bool TryInPlace(int f, int r, int tf, int tr)
    {
        return IsMatingWhitePieceMoveInPlace<Store, Kind>(p, f, r, tf, tr);
    }

    // With little White material the Black king's free squares can rule a mate in one out before any move, or
    // show that only pawn and discovered checks can mate.
    bool MaterialPreCheck()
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
        const uint8_t free = p.CountBlackKingZoneFreeSquares(&pairOnDiagonal, &rowOfThree);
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

    // Castling whose rook checks along the f- or d-file.
    bool KingChecks(int f, int r)
    {
        if (f != 4 || r != 0)
            return false;
        if (kf == 5 && IsPathEmpty(board, 5, 0, kf, kr) && p.CanWhiteCastle(true) && TryMove(4, 6))
            return true;
        return kf == 3 && IsPathEmpty(board, 3, 0, kf, kr) && p.CanWhiteCastle(false) && TryMove(4, 2);
    }

    // The square of a Black pawn that has just double-stepped to beside the pawn on (f, 4), or -1.
    int EnPassantVictim(int f, int r) const
    {
        if (r != 4 || p.m_pParent == nullptr)
            return -1;
        const TMove& last = p.m_lastMove;
        if (last.from - last.to != 16 || last.to >= 64 || board[last.to] != BP || RankOf(last.to) != 4 ||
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
            if (std::abs(kf - f) == 1) {
                if (board[Square(f, r + 1)] == EMPTY && TryMove(from, Square(f, r + 1)))
                    return true;
            } else {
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
            }
        }
        if (kr == r + 3 && r == 1 && std::abs(kf - f) == 1 && board[Square(f, 2)] == EMPTY &&
            board[Square(f, 3)] == EMPTY && TryMove(from, Square(f, 3)))
            return true;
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

    // The promotions from (f, 7th rank) to (t, 8th rank) whose new piece checks, the pawn's square counted empty.
    bool PromotionChecks(int f, int t)
    {
        const uint8_t from = Square(f, 6), to = Square(t, 7);
        const bool straight = (kr == 7 || kf == t) && IsPathEmpty(board, t, 7, kf, kr, from);
        const bool diagonal =
            !straight && std::abs(t - kf) == std::abs(7 - kr) && IsPathEmpty(board, t, 7, kf, kr, from);
        const bool knight = std::abs(t - kf) * std::abs(7 - kr) == 2;
        if (!straight && !diagonal && !knight)
            return false;
        // A pinned pawn cannot promote (skipped here so that no move is made for it).
        if (!p.PassesWhitePinRule(f, 6, t, 7))
            return false;
        if ((straight || diagonal) && TryMove(from, to, KIND_QUEEN))
            return true;
        if (straight && TryMove(from, to, KIND_ROOK))
            return true;
        if (diagonal && TryMove(from, to, KIND_BISHOP))
            return true;
        return knight && TryMove(from, to, KIND_KNIGHT);
    }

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
        case 0 * 8 + 2: add(2, dy / 2), add(-2, dy / 2); break;
        case 2 * 8 + 0: add(dx / 2, 2), add(dx / 2, -2); break;
        case 1 * 8 + 1: add(2 * dx, -dy), add(-dx, 2 * dy); break;
        case 1 * 8 + 3: add(2 * dx, sy), add(-dx, 2 * sy); break;
        case 3 * 8 + 1: add(2 * sx, -dy), add(sx, 2 * dy); break;
        case 0 * 8 + 4: add(1, dy / 2), add(-1, dy / 2); break;
        case 4 * 8 + 0: add(dx / 2, 1), add(dx / 2, -1); break;
        case 3 * 8 + 3: add(sx, 2 * sy), add(2 * sx, sy); break;
        case 2 * 8 + 4: add(sx, 2 * sy); break;
        case 4 * 8 + 2: add(2 * sx, sy); break;
        default: break;
        }
        for (int i = 0; i < n; ++i) {
            const int tf = targets[i][0], tr = targets[i][1];
            if (!IsOnBoard(tf, tr) || IsWhitePiece(board[Square(tf, tr)]))
                continue;
            if (TryInPlace<KIND_KNIGHT>(f, r, tf, tr))
                return true;
        }
        return false;
    }

    // A line piece already on a line of the king: the capture of the single Black piece between them.
    template <uint8_t Kind>
    bool CaptureOnKingLine(int f, int r)
    {
        const int sf = Sign(kf - f), sr = Sign(kr - r);
        const int first = FirstPieceOnRay(board, f, r, sf, sr);
        if (first < 0 || first == Square(kf, kr) || !IsBlackPiece(board[first]))
            return false;
        const int ff = FileOf(static_cast<uint8_t>(first)), fr = RankOf(static_cast<uint8_t>(first));
        if (!IsPathEmpty(board, ff, fr, kf, kr))
            return false;
        if constexpr (Kind == KIND_QUEEN)
            return p.PassesWhitePinRule(f, r, ff, fr) && TryMove(Square(f, r), static_cast<uint8_t>(first));
        else
            return TryInPlace<Kind>(f, r, ff, fr);
    }

    bool BishopChecks(int f, int r)
    {
        if (((f + r) & 1) != ((kf + kr) & 1))
            return false;
        const int dF = std::abs(kf - f), dR = std::abs(kr - r);
        if (dF == dR)
            return CaptureOnKingLine<KIND_BISHOP>(f, r);
        int rays[2][2];
        if (dF < dR) {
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
                    if (IsPathEmpty(board, tf, tr, kf, kr) && TryInPlace<KIND_BISHOP>(f, r, tf, tr))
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
            if (!IsWhitePiece(board[Square(t[0], t[1])]) && IsPathEmpty(board, f, r, t[0], t[1]) &&
                IsPathEmpty(board, t[0], t[1], kf, kr) && TryInPlace<KIND_ROOK>(f, r, t[0], t[1]))
                return true;
        }
        return false;
    }

    bool QueenChecks(int f, int r)
    {
        const uint8_t from = Square(f, r), king = Square(kf, kr);
        const uint16_t index = QueenCheckSquareIndex[king][from];
        if (index == QUEEN_CHECK_NONE)
            return false;
        if ((index & QUEEN_CHECK_ALIGNED) && CaptureOnKingLine<KIND_QUEEN>(f, r))
            return true;
        const uint8_t* entry = &QueenCheckSquareLists[index & ~QUEEN_CHECK_ALIGNED];
        const int count = entry[0];
        bool abandoned = false;
        uint8_t previous = from;
        for (int i = 1; i <= count; ++i) {
            const uint8_t listed = entry[i];
            const uint8_t square = listed & 63;
            if (listed & QUEEN_CHECK_FIRST_ON_RAY) {
                abandoned = false;
                previous = from;
            }
            if (abandoned)
                continue;
            const uint8_t code = board[square];
            const int sf = FileOf(square), sr = RankOf(square);
            if (IsWhitePiece(code) || !IsPathEmpty(board, FileOf(previous), RankOf(previous), sf, sr)) {
                abandoned = true;
                continue;
            }
            if (IsPathEmpty(board, sf, sr, kf, kr) && TryMove(from, square))
                return true;
            if (code != EMPTY)
                abandoned = true;
            else
                previous = square;
        }
        return false;
    }

    // The piece shields a White line piece from the Black king: every move that takes it off the line.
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
        TMove moves[LOCAL_MOVE_ROOM];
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
            if (IsMatingWhiteMoveRecord<Store>(p, moves[i]))
                return true;
        return false;
    }
};

} // namespace

template <bool Store>
bool IsMatingWhiteMoveRecord(TChessboard& position, TMove move)
{
    TChessboard* slot = ChildSlot(position);
    *slot = position;
    slot->m_pParent = &position;
    if (!slot->MakeWhiteMoveForMateTest(&move) || slot->m_chBlackKingChecker < 0 || slot->HasBlackLegalEvasion())
        return false;
    if constexpr (Store)
        StoreMateMove(position, move);
    return true;
}

template <bool Store, uint8_t Kind>
bool IsMatingWhitePieceMoveInPlace(TChessboard& p, int fromFile, int fromRank, int toFile, int toRank)
{
    static_assert(Kind == KIND_ROOK || Kind == KIND_BISHOP || Kind == KIND_KNIGHT);
    const uint8_t from = Square(fromFile, fromRank), to = Square(toFile, toRank);
    if (p.m_board[to] != EMPTY)
        return IsMatingWhiteMoveRecord<Store>(p, MakeMove(from, to));
    if (!p.PassesWhitePinRule(fromFile, fromRank, toFile, toRank))
        return false;

    // Play the move on the position itself.
    const uint8_t piece = p.m_board[from];
    p.m_board[to] = piece;
    p.m_board[from] = EMPTY;
    uint8_t* tracked = TrackedSquares(p, Kind);
    const int trackedIndex = tracked[0] == from ? 0 : tracked[1] == from ? 1 : -1;
    if (trackedIndex >= 0)
        tracked[trackedIndex] = to;

    // The checker: the moved piece, or a double check when the vacated square opens a White line piece's line.
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    const int df = fromFile - kf, dr = fromRank - kr;
    const bool fromOnDiagonal = df != 0 && std::abs(df) == std::abs(dr);
    const bool fromOnStraight = (df == 0) != (dr == 0);
    bool uncovered = false;
    if (Kind != KIND_BISHOP && fromOnDiagonal)
        uncovered = IsWhiteLinePieceBeyond(p, kf, kr, from, WHITE | KIND_BISHOP);
    else if (Kind != KIND_ROOK && fromOnStraight)
        uncovered = IsWhiteLinePieceBeyond(p, kf, kr, from, WHITE | KIND_ROOK);
    p.m_chBlackKingChecker = static_cast<int8_t>(uncovered ? DOUBLE_CHECK : to);

    const bool mate = !p.HasBlackLegalEvasion();

    p.m_chBlackKingChecker = static_cast<int8_t>(NO_CHECK);
    p.m_board[from] = piece;
    p.m_board[to] = EMPTY;
    if (trackedIndex >= 0)
        tracked[trackedIndex] = from;
    if constexpr (Store) {
        if (mate)
            StoreInPlaceMateMove(p, from, to);
    }
    return mate;
}

template bool IsMatingWhiteMoveRecord<false>(TChessboard&, TMove);
template bool IsMatingWhiteMoveRecord<true>(TChessboard&, TMove);
template bool IsMatingWhitePieceMoveInPlace<false, KIND_ROOK>(TChessboard&, int, int, int, int);
template bool IsMatingWhitePieceMoveInPlace<false, KIND_BISHOP>(TChessboard&, int, int, int, int);
template bool IsMatingWhitePieceMoveInPlace<false, KIND_KNIGHT>(TChessboard&, int, int, int, int);
template bool IsMatingWhitePieceMoveInPlace<true, KIND_ROOK>(TChessboard&, int, int, int, int);
template bool IsMatingWhitePieceMoveInPlace<true, KIND_BISHOP>(TChessboard&, int, int, int, int);
template bool IsMatingWhitePieceMoveInPlace<true, KIND_KNIGHT>(TChessboard&, int, int, int, int);

bool HasWhiteMateInOne(TChessboard& position) { return TMateInOne<false>(position).Run(); }
bool FindWhiteMateInOne(TChessboard& position) { return TMateInOne<true>(position).Run(); }

bool AllBlackRepliesAllowMateInOne(TChessboard& position)
{
    TMove replies[TChessboard::MAX_GENERATED_MOVES];
    int count = 0;
    if (position.m_chBlackKingChecker >= 0) {
        count = position.GenerateBlackEvasions(replies);
    } else {
        for (int square = 0; square < 64; ++square)
            if (IsBlackPiece(position.m_board[square]))
                count += position.GenerateBlackPieceMoves(static_cast<uint8_t>(square), replies + count);
        if (position.m_byRestrictionMode & 3) {
            const uint8_t king = position.BlackKingSquare();
            replies[count++] = MakeMove(king, king);
        }
    }
    TChessboard* slot = ChildSlot(position);
    bool played = false;
    for (int i = 0; i < count; ++i) {
        *slot = position;
        slot->m_pParent = &position;
        const uint8_t result = slot->MakeBlackMove(&replies[i], false);
        if (result == 0)
            continue;
        if (result & 0x80)
            return false;
        played = true;
        if (!HasWhiteMateInOne(*slot))
            return false;
    }
    return played || position.m_chBlackKingChecker >= 0;
}
