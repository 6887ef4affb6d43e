// The position record's bookkeeping: construction, piece placement, rebuilding the derived fields, the tracked
// Black pieces, the promotion position key, the checker search and the two in-place guards.
#include "core/rules/chessboard.h"

#include <cstdlib>
#include <cstring>

#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"

using namespace board_lines;

namespace {

constexpr uint8_t NO_KING = 0xFF;

inline uint16_t WithBlackKingEdge(uint16_t flags, int file, int rank)
{
    int edge = EdgeDistance[file] < EdgeDistance[rank] ? EdgeDistance[file] : EdgeDistance[rank];
    return static_cast<uint16_t>((flags & ~SF_BLACK_KING_EDGE) | (edge << 3));
}

// Lowers the counter of the piece lifted from `square`; a White rook, bishop or knight listed in entry 0 while two
// are listed is replaced there by entry 1 (the queen's square is not touched).
void LiftPieceBookkeeping(TChessboard& p, uint8_t code, uint8_t square)
{
    int index = PieceCountIndex(code);
    if (index < 0)
        return;
    uint8_t* list = nullptr;
    switch (code) {
    case WR: list = p.m_byWhiteRookSquares; break;
    case WB: list = p.m_byWhiteBishopSquares; break;
    case WN: list = p.m_byWhiteKnightSquares; break;
    default: break;
    }
    if (list != nullptr && p.m_bPieceSquaresValid == 1 && p.m_byPieceCount[index] > 1 && list[0] == square)
        list[0] = list[1];
    if (p.m_byPieceCount[index] > 0)
        --p.m_byPieceCount[index];
}

// The attackers of (f, r) of the side `White`, appended as (file, rank) pairs at pairs[2 * count]; the result is
// the single attacker's square (an adjacent king counts but is not listed), 64 for several, 255 for none.
template <bool White>
uint8_t CollectCapturers(const TChessboard& p, int f, int r, uint8_t* pairs, uint64_t& count)
{
    uint8_t result = NO_CHECK;
    auto found = [&](int sq) { result = result == NO_CHECK ? static_cast<uint8_t>(sq) : DOUBLE_CHECK; };
    auto add = [&](int pf, int pr) {
        pairs[2 * count] = static_cast<uint8_t>(pf);
        pairs[2 * count + 1] = static_cast<uint8_t>(pr);
        ++count;
        found(pf + 8 * pr);
    };
    const uint8_t* board = p.m_board;
    constexpr int side = White ? 0 : 1;
    const int kf = White ? p.m_byWhiteKingFile : p.m_byBlackKingFile;
    const int kr = White ? p.m_byWhiteKingRank : p.m_byBlackKingRank;
    if (kf >= 0 && kr >= 0 && std::abs(kf - f) <= 1 && std::abs(kr - r) <= 1)
        found(kf + 8 * kr);

    const int pawnRank = White ? r - 1 : r + 1;
    const uint8_t pawn = White ? WP : BP;
    for (int pf = f - 1; pf <= f + 1; pf += 2)
        if (IsOnBoard(pf, pawnRank) && board[pf + 8 * pawnRank] == pawn)
            add(pf, pawnRank);

    if (p.m_byPieceCount[PC_WHITE_KNIGHTS + side] != 0) {
        static constexpr int jumps[8][2] = {{-2, -1}, {2, -1}, {-1, -2}, {1, -2}, {-2, 1}, {2, 1}, {-1, 2}, {1, 2}};
        const uint8_t knight = White ? WN : BN;
        for (const auto& j : jumps) {
            int nf = f + j[0], nr = r + j[1];
            if (IsOnBoard(nf, nr) && board[nf + 8 * nr] == knight)
                add(nf, nr);
        }
    }
    auto walk = [&](const int (*dirs)[2], uint8_t mask) {
        for (int d = 0; d < 4; ++d) {
            int sq = FirstPieceOnRay(board, f, r, dirs[d][0], dirs[d][1]);
            if (sq >= 0 && (board[sq] & mask) == mask)
                add(FileOf(static_cast<uint8_t>(sq)), RankOf(static_cast<uint8_t>(sq)));
        }
    };
    // Up-right, down-right, up-left, down-left; then down, up, left, right.
    static constexpr int diagonals[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    static constexpr int straights[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    if (p.m_byPieceCount[PC_WHITE_BISHOPS + side] + p.m_byPieceCount[PC_WHITE_QUEENS + side] != 0)
        walk(diagonals, White ? 0x44 : 0x84);
    if (p.m_byPieceCount[PC_WHITE_ROOKS + side] + p.m_byPieceCount[PC_WHITE_QUEENS + side] != 0)
        walk(straights, White ? 0x48 : 0x88);
    return result;
}

constexpr const char* PAWN_ON_EDGE_RANK = "Pawns cannot occupy 1st nor 8th line of the chessboard.";
constexpr const char* ILLEGAL_KING_COUNT = "Illegal number of kings.";
constexpr const char* BOTH_KINGS_ATTACKED = "Both kings attacked.";

// Material that no game reaches, for one side (counters current): more than eight pawns, or more pieces beyond
// the original set (one queen, two rooks, two bishops, two knights) than the side's missing pawns can have become.
// Every move list of a position within these bounds fits MAX_GENERATED_MOVES.
const char* UnreachableMaterial(const TChessboard& p, bool white)
{
    const int side = white ? 0 : 1;
    const uint8_t* counts = p.m_byPieceCount;
    const int pawns = counts[PC_WHITE_PAWNS + side];
    if (pawns > 8)
        return white ? "White has more than 8 pawns." : "Black has more than 8 pawns.";
    auto beyond = [](int count, int original) { return count > original ? count - original : 0; };
    const int promoted = beyond(counts[PC_WHITE_QUEENS + side], 1) + beyond(counts[PC_WHITE_ROOKS + side], 2) +
                         beyond(counts[PC_WHITE_BISHOPS + side], 2) + beyond(counts[PC_WHITE_KNIGHTS + side], 2);
    if (promoted > 8 - pawns)
        return white ? "White has more pieces than promotions of its missing pawns can give."
                     : "Black has more pieces than promotions of its missing pawns can give.";
    return nullptr;
}

// Rebuilds every derived field from the board; the message of the first fault, or null.
const char* RebuildDerivedFields(TChessboard& p, bool resetFlags)
{
    std::memset(p.m_byPieceCount, 0, sizeof p.m_byPieceCount);
    p.m_bPieceSquaresValid = 1;
    p.m_byWhiteKingFile = p.m_byWhiteKingRank = static_cast<int8_t>(NO_KING);
    p.m_byBlackKingFile = p.m_byBlackKingRank = static_cast<int8_t>(NO_KING);
    int whiteKings = 0, blackKings = 0;
    for (int sq = 0; sq < 64; ++sq) {
        const uint8_t code = p.m_board[sq];
        const int f = sq & 7, r = sq >> 3;
        if (code == WK || code == BK) {
            if (code == WK) {
                p.m_byWhiteKingFile = static_cast<int8_t>(f);
                p.m_byWhiteKingRank = static_cast<int8_t>(r);
                ++whiteKings;
            } else {
                p.m_byBlackKingFile = static_cast<int8_t>(f);
                p.m_byBlackKingRank = static_cast<int8_t>(r);
                ++blackKings;
            }
            continue;
        }
        const int index = PieceCountIndex(code);
        if (index < 0)
            continue; // empty or of no known kind
        if ((code == WP || code == BP) && (r == 0 || r == 7))
            return PAWN_ON_EDGE_RANK;
        if (p.m_bPieceSquaresValid == 1) {
            const uint8_t n = p.m_byPieceCount[index];
            switch (code) {
            case WQ:
                if (n == 0)
                    p.m_byWhiteQueenSquare = static_cast<uint8_t>(sq);
                else
                    p.m_bPieceSquaresValid = 0;
                break;
            case WR:
            case WN: {
                uint8_t* list = code == WR ? p.m_byWhiteRookSquares : p.m_byWhiteKnightSquares;
                if (n < 2)
                    list[n] = static_cast<uint8_t>(sq);
                else
                    p.m_bPieceSquaresValid = 0;
                break;
            }
            case WB:
                if (n == 0)
                    p.m_byWhiteBishopSquares[0] = static_cast<uint8_t>(sq);
                else if (n == 1 && ((f + r + FileOf(p.m_byWhiteBishopSquares[0]) + RankOf(p.m_byWhiteBishopSquares[0])) & 1) != 0)
                    p.m_byWhiteBishopSquares[1] = static_cast<uint8_t>(sq);
                else
                    p.m_bPieceSquaresValid = 0;
                break;
            default:
                break;
            }
        }
        ++p.m_byPieceCount[index];
    }
    if (whiteKings != 1 || blackKings != 1)
        return ILLEGAL_KING_COUNT;
    uint8_t pairs[64];
    uint64_t pairCount = 0;
    p.m_chWhiteKingChecker = static_cast<int8_t>(
        p.CollectBlackCapturersForEvasion(p.m_byWhiteKingFile, p.m_byWhiteKingRank, pairs, pairCount));
    pairCount = 0;
    p.m_chBlackKingChecker = static_cast<int8_t>(
        p.CollectWhiteCapturersForEvasion(p.m_byBlackKingFile, p.m_byBlackKingRank, pairs, pairCount));
    p.m_wStateFlags = WithBlackKingEdge(p.m_wStateFlags, p.m_byBlackKingFile, p.m_byBlackKingRank);
    p.m_byRestrictionMode &= 0x03;
    if (p.m_chWhiteKingChecker >= 0 && p.m_chBlackKingChecker >= 0)
        return BOTH_KINGS_ATTACKED;
    if (resetFlags) {
        p.m_shSetupFlags = 0;
        p.m_dwSpecialHeuristics = 0;
    }
    return nullptr;
}

} // namespace

TChessboard::TChessboard(bool withContext)
{
    // The fields left to the caller (last move, plies, checkers, counters, lists) start as zeros.
    std::memset(static_cast<void*>(this), 0, sizeof(TChessboard));
    m_byWhiteKingFile = m_byWhiteKingRank = static_cast<int8_t>(NO_KING);
    m_byBlackKingFile = m_byBlackKingRank = static_cast<int8_t>(NO_KING);
    std::memset(m_byMovedBlackPieces, 0xFF, sizeof m_byMovedBlackPieces);
    m_wStateFlags = SF_ROOT;
    m_bySolveKind = 1;
    // A root keeps its context for its whole life; its stack costs memory only while searches write it.
    if (withContext)
        m_pSearchContext = TSearchContext::Create(this, TStackMemory::ReservedPages);
}

void TChessboard::PutPiece(uint8_t square, uint8_t code)
{
    m_board[square] = code;
    const int f = square & 7, r = square >> 3;
    if (code == WK) {
        m_byWhiteKingFile = static_cast<int8_t>(f);
        m_byWhiteKingRank = static_cast<int8_t>(r);
        return;
    }
    if (code == BK) {
        m_byBlackKingFile = static_cast<int8_t>(f);
        m_byBlackKingRank = static_cast<int8_t>(r);
        m_wStateFlags = WithBlackKingEdge(m_wStateFlags, f, r);
        return;
    }
    const int index = PieceCountIndex(code);
    if (index < 0)
        return;
    const uint8_t n = m_byPieceCount[index];
    uint8_t* list = nullptr;
    switch (code) {
    case WQ:
        if (n == 0 && m_bPieceSquaresValid == 1)
            m_byWhiteQueenSquare = square;
        else
            m_bPieceSquaresValid = 0; // a second queen does not fit the field
        break;
    case WR: list = m_byWhiteRookSquares; break;
    case WB: list = m_byWhiteBishopSquares; break;
    case WN: list = m_byWhiteKnightSquares; break;
    default: break;
    }
    if (list != nullptr) {
        if (n < 2 && m_bPieceSquaresValid == 1)
            list[n] = square;
        else
            m_bPieceSquaresValid = 0; // a third piece does not fit the field
    }
    ++m_byPieceCount[index];
}

bool TChessboard::RecountPosition(bool resetFlags) { return RebuildDerivedFields(*this, resetFlags) == nullptr; }

bool TChessboard::ValidatePosition(bool resetFlags)
{
    if (const char* message = RebuildDerivedFields(*this, resetFlags))
        throw ChessException(message);
    // Positions from outside must also have material that a game can reach: the move lists are sized for it.
    for (const bool white : {true, false})
        if (const char* message = UnreachableMaterial(*this, white))
            throw ChessException(message);
    return true;
}

void TChessboard::RebuildWhitePieceSquares()
{
    auto firstTwo = [&](uint8_t code, uint8_t count, uint8_t* entries, int capacity) {
        if (count == 0)
            return;
        int wanted = count > 1 && capacity > 1 ? 2 : 1;
        for (int i = 0; i < wanted; ++i)
            entries[i] = 0xFF;
        int found = 0;
        for (int sq = 0; sq < 64 && found < wanted; ++sq)
            if (m_board[sq] == code)
                entries[found++] = static_cast<uint8_t>(sq);
    };
    firstTwo(WQ, m_byPieceCount[PC_WHITE_QUEENS], &m_byWhiteQueenSquare, 1);
    firstTwo(WR, m_byPieceCount[PC_WHITE_ROOKS], m_byWhiteRookSquares, 2);
    firstTwo(WB, m_byPieceCount[PC_WHITE_BISHOPS], m_byWhiteBishopSquares, 2);
    firstTwo(WN, m_byPieceCount[PC_WHITE_KNIGHTS], m_byWhiteKnightSquares, 2);
    m_bPieceSquaresValid = 1;
}

void TChessboard::RemoveMovedPieceEntry(int index, uint8_t* count)
{
    TSearchState* state = m_pSearchContext != nullptr ? &m_pSearchContext->m_state : nullptr;
    if (count == nullptr) {
        if (state == nullptr)
            return;
        count = &state->m_byTrackedPieceCount;
    }
    const int n = *count < 8 ? *count : 8;
    if (index < 0 || index >= n)
        return;
    for (int i = index; i + 1 < n; ++i) {
        m_byMovedBlackPieces[i] = m_byMovedBlackPieces[i + 1];
        if (state != nullptr) {
            state->m_byTrackedPieceRootSquares[i] = state->m_byTrackedPieceRootSquares[i + 1];
            state->m_byTrackedPieceSquaresAux[i] = state->m_byTrackedPieceSquaresAux[i + 1];
        }
    }
    --*count;
}

uint8_t TChessboard::AddMovedPieceSquare(uint8_t square)
{
    if (square > 63 || m_pSearchContext == nullptr)
        return 255;
    TSearchState& state = m_pSearchContext->m_state;
    const uint8_t code = m_board[square];
    const bool pawnLike = (code & BLACK) && ((code & KIND_MASK) == KIND_PAWN || IsPromotedBlackPiece(square));
    const bool atRoot = m_wPliesLeft == m_wPliesAtRoot;
    if (m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) {
        for (uint8_t listed : m_byMovedBlackPieces)
            if (listed == square)
                return 255;
    } else {
        m_dwSpecialHeuristics |= SH_DONTLETFIGUREUNBLOCK;
        if (!atRoot) {
            // The search starts the list itself, here.
            state.m_wFigureListChangePly = m_wPliesLeft;
            state.bUnblockFigureFromRoot = 0;
            if (pawnLike)
                state.bUnblockFigureHasPawn = 1;
        }
    }
    if (atRoot && pawnLike)
        state.bUnblockFigureHasPawn = 1;
    if (pawnLike && state.bUnblockFigureHasPawn == 0)
        return 255;
    const uint8_t n = state.m_byTrackedPieceCount;
    if (n >= 8)
        return 255;
    // Where the piece stood at the top of the chain: follow its moves backwards.
    uint8_t origin = square;
    for (const TChessboard* p = this; p->m_pParent != nullptr; p = p->m_pParent)
        if (p->m_lastMove.to == origin)
            origin = p->m_lastMove.from;
    state.m_byTrackedPieceCount = static_cast<uint8_t>(n + 1);
    state.m_byTrackedPieceSquaresAux[n] = square;
    state.m_byTrackedPieceRootSquares[n] = origin;
    m_byMovedBlackPieces[n] = square;
    return n;
}

uint64_t TChessboard::GetPromotionPositionTypeKey()
{
    std::memset(m_byPieceCount, 0, sizeof m_byPieceCount);
    int whiteKings = 0, blackKings = 0, promoting = 0;
    bool whitePromotes = false;
    for (int sq = 0; sq < 64; ++sq) {
        const uint8_t code = m_board[sq];
        const int r = sq >> 3;
        if (code == WK) {
            ++whiteKings;
            continue;
        }
        if (code == BK) {
            ++blackKings;
            continue;
        }
        if (code == WP && r == 0)
            throw ChessException("White pawn cannot be located on first line");
        if (code == BP && r == 7)
            throw ChessException("Black pawn cannot be located on 8th line");
        if ((code == WP && r == 7) || (code == BP && r == 0)) {
            ++promoting;
            whitePromotes = code == WP;
            continue;
        }
        const int index = PieceCountIndex(code);
        if (index >= 0)
            ++m_byPieceCount[index];
    }
    if (promoting != 1)
        throw ChessException("Improper number of pawns on promotion square");
    if (whiteKings != 1 || blackKings != 1)
        throw ChessException("Improper number of kings");
    uint64_t key = 0;
    auto digits = [&](int n, uint64_t digit) {
        for (int i = 0; i < n; ++i)
            key = (key << 4) | digit;
    };
    digits(m_byPieceCount[PC_WHITE_QUEENS], 1);
    digits(m_byPieceCount[PC_WHITE_ROOKS], 2);
    digits(m_byPieceCount[PC_WHITE_BISHOPS], 3);
    digits(m_byPieceCount[PC_WHITE_KNIGHTS], 4);
    digits(m_byPieceCount[PC_WHITE_PAWNS], 5);
    digits(whitePromotes ? 1 : 0, 11);
    digits(m_byPieceCount[PC_BLACK_QUEENS], 6);
    digits(m_byPieceCount[PC_BLACK_ROOKS], 7);
    digits(m_byPieceCount[PC_BLACK_BISHOPS], 8);
    digits(m_byPieceCount[PC_BLACK_KNIGHTS], 9);
    digits(m_byPieceCount[PC_BLACK_PAWNS], 10);
    digits(whitePromotes ? 0 : 1, 12);
    return key << 1;
}

uint8_t TChessboard::CollectWhiteCapturersForEvasion(int file, int rank, uint8_t* pairs, uint64_t& count) const
{
    return CollectCapturers<true>(*this, file, rank, pairs, count);
}

uint8_t TChessboard::CollectBlackCapturersForEvasion(int file, int rank, uint8_t* pairs, uint64_t& count) const
{
    return CollectCapturers<false>(*this, file, rank, pairs, count);
}

TemporaryPieceRemoval::TemporaryPieceRemoval(TChessboard& position, uint8_t square)
    : m_position(position), m_byPiece(position.m_board[square]), m_bySquare(square)
{
    position.m_board[square] = EMPTY;
    LiftPieceBookkeeping(position, m_byPiece, square);
}

TemporaryPieceRemoval::~TemporaryPieceRemoval() { m_position.PutPiece(m_bySquare, m_byPiece); }

TemporaryMove::TemporaryMove(TChessboard& position, uint8_t from, uint8_t to, uint8_t promotionKind)
    : m_position(position), m_byMoving(position.m_board[from]), m_byPlaced(position.m_board[from]),
      m_byCaptured(position.m_board[to]), m_byFrom(from), m_byTo(to), m_bListsWereValid(position.m_bPieceSquaresValid)
{
    TChessboard& p = position;
    const bool king = (m_byMoving & KIND_MASK) == KIND_KING;
    if (!king)
        LiftPieceBookkeeping(p, m_byMoving, from);
    if (m_byCaptured != EMPTY)
        LiftPieceBookkeeping(p, m_byCaptured, to);
    p.m_board[from] = EMPTY;
    p.m_board[to] = EMPTY;
    if (m_byMoving == WP && RankOf(to) == 7)
        m_byPlaced = static_cast<uint8_t>(WHITE | (promotionKind != 0 ? (promotionKind & KIND_MASK) : KIND_QUEEN));
    else if (m_byMoving == BP && RankOf(to) == 0)
        m_byPlaced = static_cast<uint8_t>(BLACK | (promotionKind != 0 ? (promotionKind & KIND_MASK) : KIND_QUEEN));
    p.PutPiece(to, m_byPlaced); // a king's file and rank follow its square
}

TemporaryMove::~TemporaryMove()
{
    TChessboard& p = m_position;
    p.m_board[m_byTo] = EMPTY;
    if ((m_byPlaced & KIND_MASK) != KIND_KING)
        LiftPieceBookkeeping(p, m_byPlaced, m_byTo);
    if (m_byCaptured != EMPTY)
        p.PutPiece(m_byTo, m_byCaptured);
    p.PutPiece(m_byFrom, m_byMoving);
    // A promotion beyond a field's capacity cleared the flag; the lists are whole again now.
    p.m_bPieceSquaresValid = m_bListsWereValid;
}
