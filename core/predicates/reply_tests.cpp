// Legality, mobility and reply tests: whether a stored move fits its piece, whether a Black piece or the Black
// king can move, Black's legal moves, White's moves piece by piece, and short look-ahead tests that play moves on
// the stack and ask the searches' mate tests (through the core's hook table) about Black's replies.
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/chessboard.h"
#include "core/rules/search_context.h"
#include "core/rules/search_hooks.h"

using namespace board_lines;

namespace {

bool IsBlack(uint8_t code) { return (code & BLACK) != 0; }

// Every Black move of the position: the evasions in check, else each piece's moves a1..h8 and, under a
// square-colour restriction, a pass. The array holds MAX_GENERATED_MOVES + 1 moves; a count the result byte
// cannot hold raises ChessException.
uint8_t GenerateEveryBlackMove(const TChessboard& p, TMove* moves)
{
    if (p.m_chBlackKingChecker >= 0)
        return p.GenerateBlackEvasions(moves);
    int count = p.GenerateAllMovesOf(false, moves);
    if (p.m_byRestrictionMode & 3) {
        const uint8_t king = p.BlackKingSquare();
        moves[count++] = MakeMove(king, king);
    }
    if (count > 255)
        throw ChessException(TOO_MANY_MOVES_MESSAGE);
    return static_cast<uint8_t>(count);
}

// White's moves: the evasions in check, else each piece's moves a1..h8.
int GenerateEveryWhiteMove(const TChessboard& p, TMove* moves)
{
    if (p.m_chWhiteKingChecker >= 0)
        return p.GenerateWhiteEvasions(moves);
    return p.GenerateAllMovesOf(true, moves);
}

bool AskMateInOne(TChessboard& p)
{
    return SearchHooks.m_pfnHasWhiteMateInOne != nullptr && SearchHooks.m_pfnHasWhiteMateInOne(p);
}

bool IsBlackOfficer(uint8_t code)
{
    return code == BB || code == BR || code == BQ || code == BN;
}

bool IsBlackKingOffEdge(const TChessboard& p) { return (p.m_wStateFlags & SF_BLACK_KING_EDGE) != 0; }

int KingsDistance(const TChessboard& p)
{
    return KingDistance(p.m_byWhiteKingFile, p.m_byWhiteKingRank, p.m_byBlackKingFile, p.m_byBlackKingRank);
}

// White to move, after a Black reply that allows no mate in one: the reply is still answered when a White pawn on
// the 7th rank promotes where Black cannot take the new piece, or when White has a queen and every Black officer
// that can move (one at least) can be taken safely.
bool IsReplyAnsweredByPromotionOrCapture(TChessboard& p)
{
    if (HasWhiteSafePromotion(p))
        return true;
    if (p.m_byPieceCount[PC_WHITE_QUEENS] == 0)
        return false;
    int mobile = 0;
    for (int sq = 0; sq < 64; ++sq) {
        if (!IsBlackOfficer(p.m_board[sq]))
            continue;
        const int f = FileOf(static_cast<uint8_t>(sq)), r = RankOf(static_cast<uint8_t>(sq));
        if (!CanBlackPieceMoveLegally(p, f, r))
            continue;
        ++mobile;
        uint8_t capturer = 255;
        if (!HasSafeWhiteCaptureOfSquare(p, f, r, &capturer))
            return false;
    }
    return mobile != 0;
}

} // namespace

bool IsMoveValidForPiece(const TChessboard& position, const TMove& move)
{
    const uint8_t a = move.from, b = move.to;
    if (a >= 64 || b >= 64)
        return false;
    if (a == b)
        return (position.m_byRestrictionMode & 3) != 0;
    const uint8_t piece = position.m_board[a];
    const int af = FileOf(a), ar = RankOf(a), bf = FileOf(b), br = RankOf(b);
    const int df = bf - af, dr = br - ar;
    switch (piece) {
    case WK:
    case BK: {
        if (std::abs(df) <= 1 && std::abs(dr) <= 1)
            return true;
        const int home = piece == WK ? 0 : 7;
        const uint8_t rook = piece == WK ? WR : BR;
        if (ar != home || br != home || af != 4)
            return false;
        if (bf == 6)
            return position.m_board[Square(7, home)] == rook && position.m_board[Square(5, home)] == EMPTY &&
                   position.m_board[Square(6, home)] == EMPTY;
        if (bf == 2)
            return position.m_board[Square(0, home)] == rook && position.m_board[Square(1, home)] == EMPTY &&
                   position.m_board[Square(2, home)] == EMPTY && position.m_board[Square(3, home)] == EMPTY;
        return false;
    }
    case WP:
    case BP: {
        const bool white = piece == WP;
        const int forward = white ? 1 : -1;
        const int startRank = white ? 1 : 6;
        if (ar == 0 || ar == 7 || std::abs(df) > 1)
            return false;
        if (df == 0) {
            if (position.m_board[b] != EMPTY)
                return false;
            if (dr == forward)
                return true;
            // The double step: the square passed over must be empty too.
            return dr == 2 * forward && ar == startRank && position.m_board[Square(af, ar + forward)] == EMPTY;
        }
        if (dr != forward)
            return false;
        if (position.m_board[b] != EMPTY)
            return true;
        // En passant: the enemy pawn has just double-stepped to the square beside this one, on the capture's file.
        if (position.m_pParent == nullptr)
            return false;
        const uint8_t last = position.m_lastMove.to;
        const int passRank = white ? 4 : 3;
        return last < 64 && RankOf(last) == ar && ar == passRank && FileOf(last) == bf &&
               position.m_board[last] == (white ? BP : WP) && position.m_lastMove.from == Square(bf, white ? 6 : 1);
    }
    case WB:
    case BB:
        return AreDiagonal(af, ar, bf, br) && IsPathEmpty(position.m_board, af, ar, bf, br);
    case WR:
    case BR:
        return AreStraight(af, ar, bf, br) && IsPathEmpty(position.m_board, af, ar, bf, br);
    case WQ:
    case BQ:
        return AreAligned(af, ar, bf, br) && IsPathEmpty(position.m_board, af, ar, bf, br);
    case WN:
    case BN:
        return std::abs(df) * std::abs(dr) == 2;
    default:
        return false;
    }
}

bool HasBlackKingMoreFlightsThan(TChessboard& position, int count)
{
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    const uint8_t king = position.BlackKingSquare();
    position.m_board[king] = EMPTY;
    int flights = 0;
    bool more = false;
    for (int df = -1; df <= 1 && !more; ++df)
        for (int dr = -1; dr <= 1 && !more; ++dr) {
            const int f = kf + df, r = kr + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r) || IsBlack(position.m_board[Square(f, r)]))
                continue;
            if (!position.IsSquareAttackedByWhite(f, r) && ++flights > count)
                more = true;
        }
    position.m_board[king] = BK;
    return more;
}

bool CanBlackPieceMove(const TChessboard& position, int file, int rank)
{
    const uint8_t square = Square(file, rank);
    const uint8_t piece = position.m_board[square];
    auto freeFor = [&](int f, int r) { return IsOnBoard(f, r) && !IsBlack(position.m_board[Square(f, r)]); };
    switch (piece) {
    case BK:
        return position.HasBlackKingFlightSquare(file, rank);
    case BP: {
        if (rank == 0)
            return false;
        if (position.m_board[Square(file, rank - 1)] == EMPTY)
            return true;
        for (int df : {-1, 1})
            if (IsOnBoard(file + df, rank - 1) && (position.m_board[Square(file + df, rank - 1)] & WHITE))
                return true;
        if (rank == 3) {
            for (int df : {-1, 1}) {
                if (!IsOnBoard(file + df, 3) || position.m_board[Square(file + df, 3)] != WP)
                    continue;
                const uint8_t beside = Square(file + df, 3);
                if (position.m_lastMove.to == beside && position.m_lastMove.from == beside - 16)
                    return true;
            }
        }
        return false;
    }
    case BB:
        return freeFor(file - 1, rank - 1) || freeFor(file - 1, rank + 1) || freeFor(file + 1, rank - 1) ||
               freeFor(file + 1, rank + 1);
    case BR:
        return freeFor(file - 1, rank) || freeFor(file + 1, rank) || freeFor(file, rank - 1) ||
               freeFor(file, rank + 1);
    case BQ:
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr)
                if ((df != 0 || dr != 0) && freeFor(file + df, rank + dr))
                    return true;
        return false;
    case BN: {
        const uint8_t row = KnightJumps.m_byRow[square];
        for (int i = 0; i < KnightJumps.m_byCount[row]; ++i)
            if (!IsBlack(position.m_board[square + KnightJumps.m_chOffsets[row][i]]))
                return true;
        return false;
    }
    default:
        return false;
    }
}

uint8_t GenerateLegalBlackMoves(const TChessboard& position, TMove* moves)
{
    const uint8_t count = GenerateEveryBlackMove(position, moves);
    return FilterLegalBlackMoves(position, moves, count);
}

bool GenerateNextWhitePieceMoves(const TChessboard& position, TMove* moves, uint8_t* count, uint8_t* cursor)
{
    if (position.m_chWhiteKingChecker >= 0) {
        *count = static_cast<uint8_t>(*count + position.GenerateWhiteEvasions(moves + *count));
        return false;
    }
    for (int sq = *cursor; sq < 64; ++sq) {
        if (!(position.m_board[sq] & WHITE))
            continue;
        const uint8_t n = position.GenerateWhitePieceMoves(static_cast<uint8_t>(sq), moves);
        if (n != 0) {
            *count = n;
            *cursor = static_cast<uint8_t>(sq + 1);
            return true;
        }
    }
    *cursor = 64;
    return false;
}

bool HasMateInTwoByMoveToSquare(TChessboard& position, uint8_t square)
{
    if (SearchHooks.m_pfnAllBlackRepliesAllowMateInOne == nullptr || position.m_pSearchContext == nullptr
        || square >= 64)
        return false;
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    const uint8_t count = position.m_bPieceSquaresValid == 1
                              ? GenerateWhiteMovesToSquareByPieceList(position, moves, square)
                              : GenerateWhiteMovesToSquare(position, moves, square);
    TChessboard* child = ChildSlot(position);
    for (uint8_t i = 0; i < count; ++i) {
        *child = position;
        child->m_pParent = &position;
        if (child->MakeWhiteMove(&moves[i]) == 0)
            continue;
        if (SearchHooks.m_pfnAllBlackRepliesAllowMateInOne(*child))
            return true;
    }
    return false;
}

uint8_t FindFirstBlackPieceOnLongDiagonal(const uint8_t* board, uint8_t square)
{
    const bool mainDiagonal = FileOf(square) == RankOf(square);
    for (int i = 0; i < 8; ++i) {
        const uint8_t sq = mainDiagonal ? static_cast<uint8_t>(9 * i) : static_cast<uint8_t>(7 + 7 * i);
        if (board[sq] & BLACK)
            return sq;
    }
    return 255;
}

bool CanKeepBlackKingOnEdge(TChessboard& position, int depth, bool kingsTwoApart)
{
    if (!IsBlackKingOffEdge(position) && (!kingsTwoApart || KingsDistance(position) == 2))
        return true;
    if (position.m_pSearchContext == nullptr || position.m_wPliesLeft < 2)
        return false;
    TMove moves[TChessboard::MAX_GENERATED_MOVES];
    const int count = GenerateEveryWhiteMove(position, moves);
    TChessboard* child = ChildSlot(position);
    for (int i = 0; i < count; ++i) {
        *child = position;
        child->m_pParent = &position;
        if (child->MakeWhiteMove(&moves[i]) == 0)
            continue;
        TChessboard& c = *child;
        // A capture of a Black officer that leaves White's queen safe.
        if (IsBlackOfficer(position.m_board[moves[i].to]) && c.m_byPieceCount[PC_WHITE_QUEENS] != 0) {
            uint8_t queen = c.m_byWhiteQueenSquare;
            if (!c.m_bPieceSquaresValid || queen >= 64 || c.m_board[queen] != WQ)
                for (queen = 0; queen < 64 && c.m_board[queen] != WQ; ++queen) {
                }
            if (queen < 64) {
                const int qf = FileOf(queen), qr = RankOf(queen);
                uint8_t entry;
                const bool takeable = c.FindLegalBlackAttacker(qf, qr, &entry);
                const bool kingNear = KingDistance(qf, qr, c.m_byBlackKingFile, c.m_byBlackKingRank) == 1;
                if (!takeable && (!kingNear || c.FindWhiteAttackerKingFirstPinMarked(qf, qr, &entry)))
                    return true;
            }
        }
        if (c.m_chBlackKingChecker >= 0) {
            if (CanBlackKeepOffEdge(c, depth, kingsTwoApart))
                return true;
        } else if (!CanBlackGiveDangerousCheck(c)) {
            // A quiet move: only the Black king's steps inside b2-g7 are examined.
            TMove replies[TChessboard::MAX_GENERATED_MOVES + 1];
            const uint8_t n = c.GenerateBlackPieceMoves(c.BlackKingSquare(), replies);
            bool holds = true;
            TChessboard* grandchild = ChildSlot(c);
            for (uint8_t j = 0; j < n && holds; ++j) {
                const int rf = FileOf(replies[j].to), rr = RankOf(replies[j].to);
                if (rf < 1 || rf > 6 || rr < 1 || rr > 6)
                    continue;
                *grandchild = c;
                grandchild->m_pParent = &c;
                const uint8_t made = grandchild->MakeBlackMove(&replies[j], false);
                if (made == 0)
                    continue;
                holds = made != 255 && depth >= 2 && CanKeepBlackKingOnEdge(*grandchild, depth - 1, kingsTwoApart);
            }
            if (holds)
                return true;
        }
    }
    return false;
}

bool CanBlackKeepOffEdge(TChessboard& position, int depth, bool kingsTwoApart)
{
    if (position.m_pSearchContext == nullptr)
        return false;
    TMove replies[TChessboard::MAX_GENERATED_MOVES + 1];
    const uint8_t count = GenerateEveryBlackMove(position, replies);
    TChessboard* child = ChildSlot(position);
    bool played = false;
    for (uint8_t i = 0; i < count; ++i) {
        *child = position;
        child->m_pParent = &position;
        const uint8_t made = child->MakeBlackMove(&replies[i], false);
        if (made == 0)
            continue;
        if (made == 255)
            return false;
        played = true;
        TChessboard& c = *child;
        if (!IsBlackKingOffEdge(c) && !(kingsTwoApart && KingsDistance(c) > 2))
            continue;
        if (depth >= 2) {
            if (!CanKeepBlackKingOnEdge(c, depth - 1, kingsTwoApart))
                return false;
        } else if (!AskMateInOne(c) && !IsReplyAnsweredByPromotionOrCapture(c)) {
            return false;
        }
    }
    return played || position.m_chBlackKingChecker >= 0;
}
