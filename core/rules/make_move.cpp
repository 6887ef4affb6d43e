// Making a White or a Black move onto the copy of a position (copy-make: positions are never unmade).
//
// One template per colour; the policy parameter selects what the named variants add to the common core:
//   MakeWhiteMove / MakeBlackMove           the search form: every rule, the ply's move index reset;
//   MakeWhiteMoveChecked / ...Checked       the board and solving-thread form: no search-only rules;
//   MakeWhiteMoveForReplay / ...ForReplay   replaying stored lines: chess rules (and restrictions) only;
//   MakeWhiteMoveForMateTest                the leaf mate tests: the search form's restrictions, legality and
//                                           capture bookkeeping without the rules applied after the move;
// and the passes at the White king and at the Black king (one template over the side).
#include <bit>
#include <cstdlib>

#include "core/rules/board_lines.h"
#include "core/rules/chessboard.h"
#include "core/rules/pass_move.h"
#include "core/rules/ray_tables.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"

namespace {

using board_lines::Sign;

enum TMakePolicy : uint8_t {
    MAKE_SEARCH,   // MakeWhiteMove, MakeBlackMove
    MAKE_CHECKED,  // MakeWhiteMoveChecked, MakeBlackMoveChecked
    MAKE_REPLAY,   // MakeWhiteMoveForReplay, MakeBlackMoveForReplay
    MAKE_MATE_TEST, // MakeWhiteMoveForMateTest
};

constexpr int8_t NOT_IN_CHECK = -1;

constexpr uint8_t STRAIGHT_BITS = 0x08; // with the colour bit: rook or queen
constexpr uint8_t DIAGONAL_BITS = 0x04; // with the colour bit: bishop or queen

inline bool HasBits(uint8_t code, uint8_t bits) { return (code & bits) == bits; }

// What differs between the sides for the legality walks and the checker search. `Mover` is the side that
// has just moved; the target king is the other side's.
template <bool MoverIsWhite>
struct TSide {
    static constexpr uint8_t COLOUR = MoverIsWhite ? WHITE : BLACK;
    static constexpr uint8_t ENEMY = MoverIsWhite ? BLACK : WHITE;
    static constexpr int FORWARD = MoverIsWhite ? 1 : -1;
    static constexpr int OWN = MoverIsWhite ? 0 : 1;   // offset of the mover's counters
    static constexpr int OTHER = MoverIsWhite ? 1 : 0; // offset of the opponent's counters

    static int OwnKingFile(const TChessboard& p) { return MoverIsWhite ? p.m_byWhiteKingFile : p.m_byBlackKingFile; }
    static int OwnKingRank(const TChessboard& p) { return MoverIsWhite ? p.m_byWhiteKingRank : p.m_byBlackKingRank; }
    static int TargetKingFile(const TChessboard& p) { return MoverIsWhite ? p.m_byBlackKingFile : p.m_byWhiteKingFile; }
    static int TargetKingRank(const TChessboard& p) { return MoverIsWhite ? p.m_byBlackKingRank : p.m_byWhiteKingRank; }
    static bool OwnHasStraight(const TChessboard& p)
    {
        return p.m_byPieceCount[PC_WHITE_ROOKS + OWN] + p.m_byPieceCount[PC_WHITE_QUEENS + OWN] != 0;
    }
    static bool OwnHasDiagonal(const TChessboard& p)
    {
        return p.m_byPieceCount[PC_WHITE_BISHOPS + OWN] + p.m_byPieceCount[PC_WHITE_QUEENS + OWN] != 0;
    }
    static bool EnemyHasStraight(const TChessboard& p)
    {
        return p.m_byPieceCount[PC_WHITE_ROOKS + OTHER] + p.m_byPieceCount[PC_WHITE_QUEENS + OTHER] != 0;
    }
    static bool EnemyHasDiagonal(const TChessboard& p)
    {
        return p.m_byPieceCount[PC_WHITE_BISHOPS + OTHER] + p.m_byPieceCount[PC_WHITE_QUEENS + OTHER] != 0;
    }
};

// DoesVacatedSquareExposeKing (below) for king fields off the board (no king: NO_KING): the line is followed
// square by square from where the fields point, as the ray tables cannot index such a square.
template <bool MoverIsWhite>
[[gnu::noinline]] bool DoesVacatedSquareExposeMissingKing(const TChessboard& p, uint8_t vacated)
{
    using S = TSide<MoverIsWhite>;
    const int kf = S::OwnKingFile(p), kr = S::OwnKingRank(p);
    const int df = FileOf(vacated) - kf, dr = RankOf(vacated) - kr;
    uint8_t bits;
    if ((df == 0) != (dr == 0)) {
        if (!S::EnemyHasStraight(p))
            return false;
        bits = S::ENEMY | STRAIGHT_BITS;
    } else if (df != 0 && std::abs(df) == std::abs(dr)) {
        if (!S::EnemyHasDiagonal(p))
            return false;
        bits = S::ENEMY | DIAGONAL_BITS;
    } else {
        return false;
    }
    const int first = board_lines::FirstPieceOnRay(p.m_board, kf, kr, Sign(df), Sign(dr));
    return first >= 0 && HasBits(p.m_board[first], bits);
}

// The mover left `vacated` empty while its king was not in check: does an enemy line piece now see the king
// through it? The walk runs from the king's neighbour towards the square and beyond to the first piece.
template <bool MoverIsWhite>
[[gnu::always_inline]] inline bool DoesVacatedSquareExposeKing(const TChessboard& p, uint8_t vacated)
{
    using S = TSide<MoverIsWhite>;
    // The king fields are both on the board or both NO_KING (-1, giving a negative square).
    const int king = S::OwnKingFile(p) + 8 * S::OwnKingRank(p);
    if (static_cast<unsigned>(king) > 63)
        return DoesVacatedSquareExposeMissingKing<MoverIsWhite>(p, vacated);
    const int direction = ray_tables::DirectionBetween(king, vacated);
    if (direction < 0)
        return false;
    uint8_t bits;
    if (ray_tables::IsStraightDirection(direction)) {
        if (!S::EnemyHasStraight(p))
            return false;
        bits = S::ENEMY | STRAIGHT_BITS;
    } else {
        if (!S::EnemyHasDiagonal(p))
            return false;
        bits = S::ENEMY | DIAGONAL_BITS;
    }
    const int first = ray_tables::FirstOccupied(p.m_board, king, direction);
    return first >= 0 && HasBits(p.m_board[first], bits);
}

// The first piece on the line from the target king through `through` (exclusive of the king) when it is a
// line piece of the mover of the given kind and does not stand on `excluded`; -1 otherwise. `direction` is the
// direction from the king to `through`.
inline int LineCheckerThrough(const TChessboard& p, int king, int direction, uint8_t bits, uint8_t excluded)
{
    const int first = ray_tables::FirstOccupied(p.m_board, king, direction);
    if (first < 0 || first == excluded || !HasBits(p.m_board[first], bits))
        return -1;
    return first;
}

// The piece on `square` sees the target king along a straight line (or diagonal) with nothing between.
inline bool SeesKingAlong(const TChessboard& p, uint8_t square, int king, bool straight, bool diagonal)
{
    const int direction = ray_tables::DirectionBetween(square, king);
    if (direction < 0)
        return false;
    if (!(ray_tables::IsStraightDirection(direction) ? straight : diagonal))
        return false;
    return ray_tables::IsBetweenEmpty(p.m_board, square, king, direction);
}

inline void AddChecker(int8_t& checker, int square)
{
    if (checker == NOT_IN_CHECK)
        checker = static_cast<int8_t>(square);
    else if (checker != square)
        checker = DOUBLE_CHECK;
}

// The ray_tables relations along which a piece of the mover's colour may give check, by kind (0 to 31).
struct TDirectCheckRelations {
    uint8_t m_byByKind[32];
};

template <bool MoverIsWhite>
constexpr TDirectCheckRelations BuildDirectCheckRelations()
{
    TDirectCheckRelations table{};
    table.m_byByKind[KIND_ROOK] = ray_tables::REL_STRAIGHT;
    table.m_byByKind[KIND_BISHOP] = ray_tables::REL_DIAGONAL;
    table.m_byByKind[KIND_QUEEN] = ray_tables::REL_STRAIGHT | ray_tables::REL_DIAGONAL;
    table.m_byByKind[KIND_KNIGHT] = ray_tables::REL_KNIGHT;
    table.m_byByKind[KIND_PAWN] = MoverIsWhite ? ray_tables::REL_WHITE_PAWN : ray_tables::REL_BLACK_PAWN;
    return table;
}

template <bool MoverIsWhite>
inline constexpr TDirectCheckRelations DirectCheckRelations = BuildDirectCheckRelations<MoverIsWhite>();

// The checker field of the target king after the mover's move has been placed on the board: -1, the checking
// piece's square, or 64 for a double check. `movingKind` is the kind of the piece that left `from`;
// `castlingRook` the rook's new square of a castling move, else 255.
template <bool MoverIsWhite>
[[gnu::always_inline]] inline int8_t FindCheckerAfterMove(const TChessboard& p, const TMove& move, uint8_t movingKind,
                                                          bool enPassant, uint8_t castlingRook)
{
    using S = TSide<MoverIsWhite>;
    const int kf = S::TargetKingFile(p), kr = S::TargetKingRank(p);
    const int king = kf + 8 * kr; // negative for NO_KING (both fields -1)
    if (king < 0)
        return NOT_IN_CHECK;
    int8_t checker = NOT_IN_CHECK;
    const uint8_t to = move.to, from = move.from;
    const int tf = FileOf(to), tr = RankOf(to);
    constexpr uint8_t STRAIGHT = S::COLOUR | STRAIGHT_BITS;
    constexpr uint8_t DIAGONAL = S::COLOUR | DIAGONAL_BITS;

    // Direct check by the piece now on the destination (castling: by the rook). Most destinations cannot see the
    // king even on an empty board; the switch below finds no checker for them.
    const uint8_t kind = p.m_board[to] & KIND_MASK;
    const uint8_t relation = ray_tables::RayTables.m_byRelation[to][king];
    const bool mayCheck = enPassant || castlingRook != 255 ||
                          (relation & DirectCheckRelations<MoverIsWhite>.m_byByKind[kind]) != 0;
    switch (mayCheck ? kind : 0) {
    case KIND_ROOK:
        if (SeesKingAlong(p, to, king, true, false))
            checker = static_cast<int8_t>(to);
        break;
    case KIND_QUEEN:
        if (SeesKingAlong(p, to, king, true, true))
            checker = static_cast<int8_t>(to);
        break;
    case KIND_BISHOP:
        if (SeesKingAlong(p, to, king, false, true))
            checker = static_cast<int8_t>(to);
        break;
    case KIND_KNIGHT:
        if (std::abs(tf - kf) * std::abs(tr - kr) == 2)
            checker = static_cast<int8_t>(to);
        break;
    case KIND_PAWN:
        if (std::abs(tf - kf) == 1 && kr == tr + S::FORWARD) {
            checker = static_cast<int8_t>(to);
        } else if (enPassant) {
            // The captured pawn's square was vacated too.
            const uint8_t captured = Square(tf, RankOf(from));
            const int direction = ray_tables::DirectionBetween(king, captured);
            if (direction >= 0) {
                if (ray_tables::IsStraightDirection(direction)) {
                    const int found = LineCheckerThrough(p, king, direction, STRAIGHT, to);
                    if (found >= 0)
                        return static_cast<int8_t>(found); // the from square lies on the same line
                } else {
                    const int found = LineCheckerThrough(p, king, direction, DIAGONAL, to);
                    if (found >= 0)
                        checker = static_cast<int8_t>(found);
                }
            }
        }
        break;
    case KIND_KING:
        if (castlingRook != 255 && SeesKingAlong(p, castlingRook, king, true, false))
            checker = static_cast<int8_t>(castlingRook);
        break;
    default:
        break;
    }

    // Discovered check through the from square.
    const int direction = ray_tables::DirectionBetween(king, from); // king -> from
    if (direction < 0)
        return checker;
    const int ff = FileOf(from), fr = RankOf(from);
    const int df = ff - kf, dr = fr - kr;
    const bool sameSigns = Sign(ff - tf) == Sign(df) && Sign(fr - tr) == Sign(dr); // destination -> from
    const bool fromOnEdge = ff == 0 || ff == 7 || fr == 0 || fr == 7;
    if (ray_tables::IsStraightDirection(direction)) {
        if (!S::OwnHasStraight(p))
            return checker;
        if (fromOnEdge) {
            const bool kingOnEdge = kf == 0 || kf == 7 || kr == 0 || kr == 7;
            if (!kingOnEdge)
                return checker;
            const bool alongEdge = (df == 0 && (ff == 0 || ff == 7)) || (dr == 0 && (fr == 0 || fr == 7));
            if (!alongEdge)
                return checker;
            const bool movedAlongEdge = (ff == tf && (ff == 0 || ff == 7)) || (fr == tr && (fr == 0 || fr == 7));
            if (movedAlongEdge)
                return checker;
        }
        if (sameSigns)
            return checker;
        const int found = LineCheckerThrough(p, king, direction, STRAIGHT, to);
        if (found >= 0)
            AddChecker(checker, found);
    } else {
        if (!S::OwnHasDiagonal(p) || fromOnEdge)
            return checker;
        if (sameSigns && movingKind != KIND_KNIGHT)
            return checker;
        const int found = LineCheckerThrough(p, king, direction, DIAGONAL, to);
        if (found >= 0)
            AddChecker(checker, found);
    }
    return checker;
}

// The move as the position records it: the fourth byte holds the en-passant flag. Built as one word, read before
// the caller's move gets its byte: a whole-move load of a move just written bytewise would have to wait for the
// store to complete.
inline TMove WithEnPassantFlag(const TMove& move, bool enPassant)
{
    static_assert(std::endian::native == std::endian::little, "the fourth byte of a move is the word's high byte");
    return WordToMove((MoveToWord(move) & 0x00FFFFFFu) | (enPassant ? 1u << 24 : 0u));
}

// Castling rights from the rook's history: the root of the search holds the same piece in the corner as the
// parent, and no move on the chain from the parent upwards went to the corner.
bool IsCastlingRookUntouched(const TChessboard& child, uint8_t corner)
{
    const TChessboard* parent = child.m_pParent;
    if (parent == nullptr || child.m_pSearchContext == nullptr)
        return false;
    const TChessboard* root = child.m_pSearchContext->m_state.m_pRoot;
    if (root == nullptr || root->m_board[corner] != parent->m_board[corner])
        return false;
    for (const TChessboard* p = parent; p->m_pParent != nullptr; p = p->m_pParent)
        if (p->m_lastMove.to == corner)
            return false;
    return true;
}

// The wrong-coloured-bishop flag after a White capture.
void UpdateWrongBishopFlag(TChessboard& p, uint8_t movingKind, uint8_t to)
{
    const uint8_t* count = p.m_byPieceCount;
    bool loneBishop = count[PC_WHITE_BISHOPS] == 1 && count[PC_WHITE_ROOKS] == 0 && count[PC_WHITE_KNIGHTS] == 0 &&
                      count[PC_WHITE_QUEENS] == 0;
    int bishopColour = SquareColour(p.m_byWhiteBishopSquares[0]);
    if (movingKind == KIND_PAWN) {
        int file = FileOf(to);
        if (p.m_wStateFlags & SF_WRONG_BISHOP) {
            if (file != 0 && file != 7)
                p.m_wStateFlags &= ~SF_WRONG_BISHOP;
        } else if (loneBishop && (file == 0 || file == 7) && bishopColour != SquareColour(Square(file, 7)) &&
                   p.AreWhitePawnsOnOneRookFile()) {
            p.m_wStateFlags |= SF_WRONG_BISHOP;
        }
        return;
    }
    if (!loneBishop || count[PC_WHITE_PAWNS] == 0)
        return;
    int pawnFile = -1;
    for (int sq = 0; sq < 64; ++sq)
        if (p.m_board[sq] == WP) {
            pawnFile = FileOf(sq);
            break;
        }
    if (pawnFile >= 0 && SquareColour(Square(pawnFile, 7)) != bishopColour && p.AreWhitePawnsOnOneRookFile())
        p.m_wStateFlags |= SF_WRONG_BISHOP;
}

// A capture by the mover: the captured piece's counter goes down and, while fewer than three captures of that
// side's pieces are logged (the count in m_byRestrictionMode: bits 4-5 for Black pieces taken, bits 2-3 for White
// pieces taken), the piece and its square go into the context's capture log. Returns the counter's index, or -1.
template <bool MoverIsWhite>
int CountCapturedPiece(TChessboard& p, uint8_t captured, uint8_t to, bool enPassant)
{
    const int index = PieceCountIndex((MoverIsWhite ? BLACK : WHITE) | (captured & KIND_MASK));
    if (index >= 0)
        --p.m_byPieceCount[index];
    constexpr int SHIFT = MoverIsWhite ? 4 : 2;
    const int logged = (p.m_byRestrictionMode >> SHIFT) & 3;
    if (logged < 3) {
        if (p.m_pSearchContext != nullptr) {
            TSearchState& state = p.m_pSearchContext->m_state;
            uint8_t* pieces = MoverIsWhite ? state.m_byCapturedBlackPieces : state.m_byCapturedWhitePieces;
            uint8_t* squares = MoverIsWhite ? state.m_byCapturedBlackSquares : state.m_byCapturedWhiteSquares;
            pieces[logged] = captured;
            squares[logged] = static_cast<uint8_t>(enPassant ? to - 8 * TSide<MoverIsWhite>::FORWARD : to);
        }
        p.m_byRestrictionMode += 1 << SHIFT;
    }
    return index;
}

// A pass of the side `White` on the copy in the next slot: last move from = to = its king's square with kind 0,
// plies left one lower, the new ply's move index cleared, the other king's checker field taken over from the
// parent. With IfNotInCheck the pass is refused, changing nothing, while the passing side is in check.
template <bool White, bool IfNotInCheck>
bool MakeNullMoveImpl(TChessboard& p)
{
    const TChessboard* parent = p.m_pParent != nullptr ? p.m_pParent : &p;
    if constexpr (IfNotInCheck) {
        if ((White ? parent->m_chWhiteKingChecker : parent->m_chBlackKingChecker) >= 0)
            return false;
    }
    TurnIntoPass<White>(p, White ? parent->m_chBlackKingChecker : parent->m_chWhiteKingChecker);
    return true;
}

template <TMakePolicy Policy>
uint8_t MakeWhiteMoveImpl(TChessboard& p, TMove* move)
{
    // The mate tests' maker refuses what the search form refuses while the move is made.
    constexpr bool SEARCH = Policy == MAKE_SEARCH || Policy == MAKE_MATE_TEST;
    constexpr bool BOOKKEEPING = Policy != MAKE_REPLAY && Policy != MAKE_MATE_TEST;
    const uint8_t from = move->from, to = move->to;
    const uint8_t moving = p.m_board[from];
    const uint8_t movingKind = moving & KIND_MASK;

    // The en-passant flag goes into the caller's move before anything can refuse the move.
    const bool enPassant = movingKind == KIND_PAWN && p.m_board[to] == EMPTY && FileOf(from) != FileOf(to);
    const TMove made = WithEnPassantFlag(*move, enPassant);
    move->extra = made.extra;

    if (p.m_byRestrictionMode & 3) {
        if (!p.PassesWhiteMoveRestrictions(*move, SEARCH))
            return 0;
    }

    uint8_t captured = p.m_board[to];
    const uint8_t promotion = move->PromotionKind();
    if (promotion != 0) {
        p.m_board[to] = promotion | WHITE;
        p.CountWhitePromotion(*move);
        if (promotion == KIND_QUEEN)
            p.m_wStateFlags |= SF_WHITE_QUEEN_PROMOTED;
        if (promotion & KIND_ROOK)
            p.m_shSetupFlags &= ~SETUP_LIGHT_MATERIAL;
        else if ((p.m_shSetupFlags & SETUP_LIGHT_MATERIAL) && !p.IsBlackKingUnhemmedAgainstLightMaterial())
            p.m_shSetupFlags &= ~SETUP_LIGHT_MATERIAL;
    } else {
        p.m_board[to] = moving;
    }
    p.m_board[from] = EMPTY;

    uint8_t castlingRook = 255;
    switch (movingKind) {
    case KIND_KING: {
        if (FileOf(from) == 4 && std::abs(FileOf(to) - 4) == 2) {
            const bool kingside = FileOf(to) == 6;
            const uint8_t corner = kingside ? 7 : 0;       // h1 / a1
            const uint8_t rookTo = kingside ? 5 : 3;       // f1 / d1
            if (!IsCastlingRookUntouched(p, corner))
                return 0;
            p.m_board[rookTo] = p.m_board[corner];
            p.m_board[corner] = EMPTY;
            if (p.m_byWhiteRookSquares[0] == corner)
                p.m_byWhiteRookSquares[0] = rookTo;
            else
                p.m_byWhiteRookSquares[1] = rookTo;
            castlingRook = rookTo;
        }
        if constexpr (SEARCH) {
            if (p.IsFrozenWhiteKingMove(from))
                return 0;
        }
        if (p.IsSquareAttackedByBlack(FileOf(to), RankOf(to)))
            return 0;
        p.m_byWhiteKingFile = static_cast<int8_t>(FileOf(to));
        p.m_byWhiteKingRank = static_cast<int8_t>(RankOf(to));
        break;
    }
    case KIND_PAWN:
        if (enPassant) {
            p.m_board[Square(FileOf(to), RankOf(from))] = EMPTY;
            captured = BP;
        }
        break;
    case KIND_BISHOP:
    case KIND_ROOK:
    case KIND_KNIGHT: {
        uint8_t* squares = movingKind == KIND_BISHOP ? p.m_byWhiteBishopSquares
                           : movingKind == KIND_ROOK ? p.m_byWhiteRookSquares
                                                     : p.m_byWhiteKnightSquares;
        if (squares[0] == from)
            squares[0] = to;
        else
            squares[1] = to;
        break;
    }
    case KIND_QUEEN:
        p.m_byWhiteQueenSquare = to;
        break;
    default:
        break;
    }

    // Legality of every move but the king's.
    if (movingKind != KIND_KING) {
        if (p.m_chWhiteKingChecker >= 0) {
            if (p.IsSquareAttackedByBlack(p.m_byWhiteKingFile, p.m_byWhiteKingRank))
                return 0;
        } else {
            if (enPassant && DoesVacatedSquareExposeKing<true>(p, Square(FileOf(to), RankOf(from))))
                return 0;
            if (DoesVacatedSquareExposeKing<true>(p, from))
                return 0;
        }
    }

    if (captured != EMPTY) {
        const uint8_t capturedKind = captured & KIND_MASK;
        CountCapturedPiece<true>(p, captured, to, enPassant);
        int promotions = p.m_wStateFlags & SF_BLACK_PROMOTIONS;
        if (capturedKind != KIND_PAWN && (promotions == 1 || promotions == 2) && p.m_pParent != nullptr &&
            p.m_pParent->IsPromotedBlackPiece(to))
            --p.m_wStateFlags;
        const uint8_t* count = p.m_byPieceCount;
        if (count[PC_BLACK_PAWNS] + count[PC_BLACK_QUEENS] + count[PC_BLACK_ROOKS] + count[PC_BLACK_BISHOPS] +
                count[PC_BLACK_KNIGHTS] ==
            0) {
            if constexpr (SEARCH) {
                if (p.IsHopelessWhiteMaterial())
                    return 0;
            }
            p.m_shSetupFlags |= SETUP_BLACK_BARE_KING;
        }
        UpdateWrongBishopFlag(p, movingKind, to);
    }

    p.m_lastMove = made;

    if (p.m_wPliesLeft != 0)
        p.m_chBlackKingChecker = FindCheckerAfterMove<true>(p, made, movingKind, enPassant, castlingRook);

    --p.m_wPliesLeft;

    if constexpr (BOOKKEEPING) {
        if (!p.ApplyWhiteMoveSearchRules(made, captured, enPassant, SEARCH))
            return 0;
        ResetPlyMoveIndex(p);
    }
    p.m_chWhiteKingChecker = NOT_IN_CHECK;
    return 1;
}

template <TMakePolicy Policy>
uint8_t MakeBlackMoveImpl(TChessboard& p, TMove* move, bool legalityKnown)
{
    static_assert(Policy == MAKE_SEARCH || Policy == MAKE_CHECKED || Policy == MAKE_REPLAY);
    constexpr bool SEARCH = Policy == MAKE_SEARCH;
    if constexpr (!SEARCH)
        legalityKnown = false;
    const uint8_t from = move->from, to = move->to;

    // Black's pass.
    if (from == to) {
        --p.m_wPliesLeft;
        ResetPlyMoveIndex(p);
        p.m_lastMove = *move;
        p.m_chWhiteKingChecker = NOT_IN_CHECK;
        return 1;
    }

    const uint8_t moving = p.m_board[from];
    const uint8_t movingKind = moving & KIND_MASK;
    uint8_t captured = p.m_board[to];
    bool enPassant = false;
    if (movingKind == KIND_PAWN) {
        if ((moving & 0x20) && FileOf(to) == FileOf(from))
            return 0; // a marked pawn may capture but not advance
        if ((p.m_dwSpecialHeuristics & SH_USEBLOCKBLACKPAWNSLEVEL) && p.m_pSearchContext != nullptr &&
            static_cast<int>(p.m_wPliesLeft) == p.m_pSearchContext->m_state.m_shBlockBlackPawnsPly)
            return 0;
        if (captured == EMPTY && FileOf(to) != FileOf(from)) {
            enPassant = true;
            captured = WP;
            p.m_board[Square(FileOf(to), RankOf(from))] = EMPTY;
        }
    }
    const TMove made = WithEnPassantFlag(*move, enPassant);
    move->extra = made.extra;

    const uint8_t promotion = move->PromotionKind();
    if (promotion != 0) {
        p.m_board[to] = promotion | BLACK;
        p.CountBlackPromotion(*move);
        if (p.m_pSearchContext != nullptr)
            p.m_pSearchContext->m_state.m_bPromotedPieceTaken = 0;
        if ((p.m_wStateFlags & SF_BLACK_PROMOTIONS) != SF_BLACK_PROMOTIONS)
            ++p.m_wStateFlags;
    } else {
        p.m_board[to] = moving;
    }
    p.m_board[from] = EMPTY;

    uint8_t castlingRook = 255;
    if (movingKind == KIND_KING && FileOf(from) == 4 && std::abs(FileOf(to) - 4) > 1) {
        const bool kingside = FileOf(to) == 6;
        const uint8_t corner = kingside ? 63 : 56; // h8 / a8
        const uint8_t rookTo = kingside ? 61 : 59; // f8 / d8
        if (!IsCastlingRookUntouched(p, corner))
            return 0;
        p.m_board[rookTo] = BR;
        p.m_board[corner] = EMPTY;
        if (p.m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) {
            for (uint8_t& tracked : p.m_byMovedBlackPieces)
                if (tracked == corner) {
                    tracked = rookTo;
                    break;
                }
        }
        castlingRook = rookTo;
    }

    if (captured != EMPTY) {
        const uint8_t capturedKind = captured & KIND_MASK;
        const int index = CountCapturedPiece<false>(p, captured, to, enPassant);
        if (captured >= WB) { // an officer: bishop, rook, queen or knight
            const uint8_t* count = p.m_byPieceCount;
            if (p.m_bPieceSquaresValid) {
                uint8_t* squares = capturedKind == KIND_BISHOP ? p.m_byWhiteBishopSquares
                                   : capturedKind == KIND_ROOK ? p.m_byWhiteRookSquares
                                   : capturedKind == KIND_KNIGHT ? p.m_byWhiteKnightSquares
                                                                 : nullptr;
                if (squares != nullptr && squares[0] == to && index >= 0 && count[index] != 0)
                    squares[0] = squares[1];
            } else if (count[PC_WHITE_QUEENS] <= 1 && count[PC_WHITE_ROOKS] <= 2 && count[PC_WHITE_BISHOPS] <= 2 &&
                       count[PC_WHITE_KNIGHTS] <= 2 && !p.WhiteBishopsOnSameColour()) {
                p.RebuildWhitePieceSquares();
            }
            if ((captured & KIND_ROOK) && (move->kind & MOVE_MARK_CUT_TEST) &&
                (p.m_dwSpecialHeuristics & SH_SAVEQUEENROOK) && p.m_pSearchContext != nullptr) {
                p.m_wStateFlags |=
                    p.m_pSearchContext->m_state.m_wSaveQueenPlies == 0 ? SF_WHITE_ROOK_LOST : SF_WHITE_QUEEN_LOST;
                p.m_dwHeurParams = p.ComputeHeurParams();
            }
            if (!(p.m_shSetupFlags & SETUP_LIGHT_MATERIAL) && p.IsBlackKingUnhemmedAgainstLightMaterial())
                p.m_shSetupFlags |= SETUP_LIGHT_MATERIAL;
        }
    }

    if (movingKind == KIND_KING) {
        const int kf = FileOf(to), kr = RankOf(to);
        p.m_byBlackKingFile = static_cast<int8_t>(kf);
        p.m_byBlackKingRank = static_cast<int8_t>(kr);
        const int edge = EdgeDistance[kf] < EdgeDistance[kr] ? EdgeDistance[kf] : EdgeDistance[kr];
        p.m_wStateFlags = static_cast<uint16_t>((p.m_wStateFlags & ~SF_BLACK_KING_EDGE) | (edge << 3));
        if (!legalityKnown && p.IsSquareAttackedByWhite(kf, kr))
            return 0;
        if (p.m_dwSpecialHeuristics & SH_KEYWHITEFIGURE)
            p.ApplyKeyFigureTest(made);
        if (move->kind & MOVE_MARK_CUT_TEST) {
            // The Black king escaped from the edge by a reply the cut test flagged.
            if (p.m_dwSpecialHeuristics & SH_KEEPKINGONTHEEDGE) {
                bool strict = p.m_pSearchContext != nullptr && p.m_pSearchContext->m_state.m_bKeepKingOnEdgeStrict;
                bool corner = (kf == 0 || kf == 7) && (kr == 0 || kr == 7);
                if (strict ? !corner : edge != 0)
                    p.m_wStateFlags |= SF_KING_LEFT_EDGE;
            }
            if ((p.m_dwSpecialHeuristics & SH_KEEPKINGWITHINEXTEDGE) && edge >= 2)
                p.m_wStateFlags |= SF_KING_LEFT_EDGE;
            if (p.m_wStateFlags & SF_KING_LEFT_EDGE) {
                p.m_dwHeurParams = p.ComputeHeurParams();
                if (p.m_pSearchContext != nullptr) {
                    TSearchState& state = p.m_pSearchContext->m_state;
                    int bound = static_cast<int>(p.m_wPliesLeft) - 2 * state.m_wEdgeReturnMoves;
                    state.m_wEdgeReturnPlies = static_cast<int16_t>(bound < 1 ? 1 : bound);
                }
            }
        }
        if constexpr (SEARCH) {
            if (p.LonePawnVerdictAfterBlackKingMove() == 255)
                return 255;
        }
    } else if (!legalityKnown) {
        if (p.m_chBlackKingChecker >= 0) {
            if (p.IsSquareAttackedByWhite(p.m_byBlackKingFile, p.m_byBlackKingRank))
                return 0;
        } else {
            if (enPassant && DoesVacatedSquareExposeKing<false>(p, Square(FileOf(to), RankOf(from))))
                return 0;
            if (DoesVacatedSquareExposeKing<false>(p, from))
                return 0;
        }
    }

    p.m_lastMove = made;
    p.m_chWhiteKingChecker = FindCheckerAfterMove<false>(p, made, movingKind, enPassant, castlingRook);
    --p.m_wPliesLeft;

    if (p.m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) {
        for (uint8_t& tracked : p.m_byMovedBlackPieces) {
            if (tracked != from)
                continue;
            tracked = to;
            if ((p.m_dwSpecialHeuristics & SH_KEYSQUARE) && p.m_pSearchContext != nullptr) {
                uint8_t key = p.m_pSearchContext->m_state.m_byKeySquare;
                if (key < 64 && board_lines::KingDistance(FileOf(from), RankOf(from), FileOf(key), RankOf(key)) == 1 &&
                    (p.m_board[to] & KIND_ROOK)) {
                    p.m_dwSpecialHeuristics &= ~SH_KEYSQUARE;
                    p.m_wStateFlags &= ~SF_KING_MARCH;
                    p.m_dwHeurParams = p.ComputeHeurParams();
                }
            }
            break;
        }
    }

    p.m_chBlackKingChecker = NOT_IN_CHECK;

    if (p.ApplyEndgameVerdictsAfterBlackMove(captured, SEARCH, Policy != MAKE_REPLAY) == 255)
        return 255;

    if constexpr (SEARCH)
        ResetPlyMoveIndex(p);
    return 1;
}

} // namespace

uint8_t TChessboard::MakeWhiteMove(TMove* move) { return MakeWhiteMoveImpl<MAKE_SEARCH>(*this, move); }
uint8_t TChessboard::MakeWhiteMoveChecked(TMove* move) { return MakeWhiteMoveImpl<MAKE_CHECKED>(*this, move); }
uint8_t TChessboard::MakeWhiteMoveForReplay(TMove* move) { return MakeWhiteMoveImpl<MAKE_REPLAY>(*this, move); }
bool TChessboard::MakeWhiteMoveForMateTest(TMove* move) { return MakeWhiteMoveImpl<MAKE_MATE_TEST>(*this, move) != 0; }
bool TChessboard::MakeNullMoveAtWhiteKing() { return MakeNullMoveImpl<true, false>(*this); }
bool TChessboard::MakeNullMoveAtWhiteKingIfNotInCheck() { return MakeNullMoveImpl<true, true>(*this); }
bool TChessboard::MakeNullMoveAtBlackKing() { return MakeNullMoveImpl<false, true>(*this); }

uint8_t TChessboard::MakeBlackMove(TMove* move, bool legalityKnown)
{
    return MakeBlackMoveImpl<MAKE_SEARCH>(*this, move, legalityKnown);
}
uint8_t TChessboard::MakeBlackMoveChecked(TMove* move, bool legalityKnown)
{
    return MakeBlackMoveImpl<MAKE_CHECKED>(*this, move, legalityKnown);
}
uint8_t TChessboard::MakeBlackMoveForReplay(TMove* move, bool legalityKnown)
{
    return MakeBlackMoveImpl<MAKE_REPLAY>(*this, move, legalityKnown);
}
