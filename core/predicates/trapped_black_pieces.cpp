// Shut-in Black officers: the walks over a Black queen's, rook's or bishop's lines that decide whether it can get
// out without being lost, the neighbour tests built on them, and the first-step tests of a Black piece.
#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/search_hooks.h"

using namespace predicates;

namespace {

constexpr int StraightSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};   // left, right, down, up
constexpr int FileSteps[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};       // down, up, left, right
constexpr int DiagonalSteps[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
constexpr int AllSteps[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};

// Bishop, rook, queen or knight: the White pieces worth taking.
constexpr bool IsValuableWhite(uint8_t code) { return (code & WHITE) != 0 && code > 67; }

void AddAttacker(TSquareList& list, uint8_t square)
{
    if (list.m_byCount < sizeof list.m_bySquares || list.Contains(square))
        list.AddUnique(square);
}

// The pin rule of the walks: a piece pinned to its king walks only the directions parallel to the pin line.
struct TPinLine {
    bool pinned = false;
    int df = 0, dr = 0;

    TPinLine(const TChessboard& p, int f, int r)
    {
        const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
        if ((f == kf && r == kr) || !AreAligned(f, r, kf, kr) || !p.IsPinnedToBlackKing(f, r))
            return;
        pinned = true;
        df = Sign(kf - f);
        dr = Sign(kr - r);
    }
    bool Allows(int stepFile, int stepRank) const
    {
        return !pinned || (stepFile == df && stepRank == dr) || (stepFile == -df && stepRank == -dr);
    }
};

} // namespace

// ---- The square test and the escape walks -----------------------------------------------------------------

uint8_t LeastValuableListedPieceSquare(const TChessboard& position, int count, const uint8_t* entries, uint8_t square)
{
    uint8_t best = 255;
    int bestValue = 1000;
    for (int i = 0; i < count; ++i) {
        const uint8_t entry = entries[i];
        if ((entry & 0x80) != 0)
            continue;
        const uint8_t s = entry & 63;
        if ((entry & 0x40) != 0 && !position.PassesWhitePinRule(FileOf(s), RankOf(s), FileOf(square), RankOf(square)))
            continue;
        const int value = MaterialValue(position.m_board[s]);
        if (value < bestValue) {
            bestValue = value;
            best = entry;
        }
    }
    return best;
}

bool IsSquareSafeForBlackPiece(const TChessboard& position, int x, int y, int pieceFile, int pieceRank,
                               uint8_t& singleAttacker, TSquareList& attackers)
{
    uint8_t white[40];
    const int count = position.CollectWhiteAttackersWithKingPinMarkedXRay(x, y, white);
    if (count == 0)
        return true;
    const uint8_t least = LeastValuableListedPieceSquare(position, count, white, Square(x, y));
    if (least == 255)
        return true;
    const uint8_t leastSquare = least & 63;
    if (position.m_board[leastSquare] == WP) {
        AddAttacker(attackers, leastSquare);
        singleAttacker = 0;
        return false;
    }
    singleAttacker = count == 1 ? 1 : 0;
    uint8_t black[40];
    const int defenders = position.CollectBlackAttackersWithKingPinMarkedXRay(x, y, black);
    if (defenders == 0 || (defenders == 1 && (black[0] & 63) == Square(pieceFile, pieceRank))) {
        AddAttacker(attackers, leastSquare);
        return false;
    }
    return true;
}

namespace {

// The two escape walks from (x, y) for a piece standing on (pf, pr): one template over the line kind.
template <bool Diagonal>
bool CanEscapeFrom(const TChessboard& p, int x, int y, int pf, int pr, int flag, TSquareList& attackers)
{
    const TSquareList saved = attackers;
    const auto& steps = Diagonal ? DiagonalSteps : StraightSteps;
    int singleAttacked = 0;
    for (const auto& step : steps) {
        for (int f = x + step[0], r = y + step[1]; IsOnBoard(f, r); f += step[0], r += step[1]) {
            const uint8_t code = p.m_board[Square(f, r)];
            if ((code & BLACK) != 0)
                break;
            if (code == EMPTY && KingDistance(f, r, pf, pr) <= 1)
                continue;
            const bool prize = flag == 0 ? (code & (WHITE | KIND_ROOK)) == (WHITE | KIND_ROOK) && code != WN
                                         : IsValuableWhite(code);
            if (prize) {
                attackers = saved;
                return true;
            }
            uint8_t single = 0;
            if (IsSquareSafeForBlackPiece(p, f, r, pf, pr, single, attackers)) {
                attackers = saved;
                return true;
            }
            if (Diagonal && single == 1)
                ++singleAttacked;
            if (code != EMPTY)
                break;
        }
    }
    if (Diagonal && singleAttacked >= 3) {
        attackers = saved;
        return true;
    }
    return false;
}

} // namespace

bool CanBlackPieceEscapeAlongLines(const TChessboard& position, int x, int y, int pieceFile, int pieceRank, int flag,
                                   TSquareList& attackers)
{
    return CanEscapeFrom<false>(position, x, y, pieceFile, pieceRank, flag, attackers);
}

bool CanBlackPieceEscapeAlongDiagonals(const TChessboard& position, int x, int y, int pieceFile, int pieceRank,
                                       int flag, TSquareList& attackers)
{
    return CanEscapeFrom<true>(position, x, y, pieceFile, pieceRank, flag, attackers);
}

// ---- The walks ----------------------------------------------------------------------------------------------

namespace {

// The rook and bishop walks: one template over the line kind.
template <bool Diagonal>
bool IsLinePieceBlocked(const TChessboard& p, int file, int rank, int8_t& escapes, TSquareList& attackers, int flag)
{
    escapes = 1;
    if (Diagonal ? CanBlackPieceEscapeAlongDiagonals(p, file, rank, file, rank, flag, attackers)
                 : CanBlackPieceEscapeAlongLines(p, file, rank, file, rank, 1, attackers))
        return false;
    const TPinLine pin(p, file, rank);
    const auto& steps = Diagonal ? DiagonalSteps : FileSteps;
    for (const auto& step : steps) {
        if (!pin.Allows(step[0], step[1]))
            continue;
        for (int f = file + step[0], r = rank + step[1]; IsOnBoard(f, r); f += step[0], r += step[1]) {
            const uint8_t code = p.m_board[Square(f, r)];
            if (IsValuableWhite(code))
                return false;
            if ((code & BLACK) != 0)
                break;
            uint8_t single = 0;
            if (IsSquareSafeForBlackPiece(p, f, r, file, rank, single, attackers)) {
                ++escapes;
                if (Diagonal ? KingDistance(f, r, file, rank) > 1
                                   || CanBlackPieceEscapeAlongDiagonals(p, f, r, file, rank, flag, attackers)
                             : CanBlackPieceEscapeAlongLines(p, f, r, file, rank, 0, attackers))
                    return false;
            }
            if (code != EMPTY)
                break;
        }
    }
    return true;
}

// The exception of the queen walk: White to move, the queen next to its king, White not in check, and the queen
// stepping onto the empty square lets White mate at once without exposing White's king to another Black piece.
bool IsQueenStepMated(const TChessboard& p, int file, int rank, int f, int r)
{
    if (!p.IsWhiteToMove() || p.m_chWhiteKingChecker >= 0
        || KingDistance(file, rank, p.m_byBlackKingFile, p.m_byBlackKingRank) != 1
        || SearchHooks.m_pfnHasWhiteMateInOne == nullptr)
        return false;
    TChessboard trial = p;
    {
        TInPlaceMove step(trial, Square(file, rank), Square(f, r), BQ);
        if (trial.IsSquareAttackedByBlackIgnoringKing(trial.m_byWhiteKingFile, trial.m_byWhiteKingRank))
            return false;
        TChessboard mover = trial;
        return SearchHooks.m_pfnHasWhiteMateInOne(mover);
    }
}

} // namespace

bool IsBlackRookBlocked(const TChessboard& position, int file, int rank, int8_t& escapes, TSquareList& attackers)
{
    return IsLinePieceBlocked<false>(position, file, rank, escapes, attackers, 1);
}

bool IsBlackBishopBlocked(const TChessboard& position, int file, int rank, int8_t& escapes, TSquareList& attackers,
                          int flag)
{
    return IsLinePieceBlocked<true>(position, file, rank, escapes, attackers, flag);
}

bool IsBlackQueenBlocked(const TChessboard& position, int file, int rank, TSquareList& visited, TSquareList& attackers)
{
    const TChessboard& p = position;
    AddAttacker(visited, Square(file, rank));
    const TSquareList saved = attackers;
    const TPinLine pin(p, file, rank);
    for (const auto& step : AllSteps) {
        if (!pin.Allows(step[0], step[1]))
            continue;
        int passed = 0;
        for (int f = file + step[0], r = rank + step[1]; IsOnBoard(f, r); f += step[0], r += step[1], ++passed) {
            const uint8_t code = p.m_board[Square(f, r)];
            if (code == WR || code == WQ) {
                attackers = saved;
                return false;
            }
            if ((code & WHITE) != 0) {
                uint8_t black[40];
                const int count = p.CollectBlackAttackersWithKingPinMarkedXRay(f, r, black);
                int least = 1000;
                for (int i = 0; i < count; ++i)
                    if ((black[i] & 0xC0) == 0 && MaterialValue(p.m_board[black[i]]) < least)
                        least = MaterialValue(p.m_board[black[i]]);
                if (least < 9) {
                    attackers = saved;
                    return false;
                }
            }
            if ((code & BLACK) != 0)
                break;
            uint8_t single = 0;
            if (IsSquareSafeForBlackPiece(p, f, r, file, rank, single, attackers)
                && !(code == EMPTY && IsQueenStepMated(p, file, rank, f, r))) {
                AddAttacker(visited, Square(f, r));
                if (passed > 0 || CanBlackPieceEscapeAlongLines(p, f, r, file, rank, 0, attackers)
                    || CanBlackPieceEscapeAlongDiagonals(p, f, r, file, rank, 0, attackers)) {
                    attackers = saved;
                    return false;
                }
            }
            if (code != EMPTY)
                break;
        }
    }
    return true;
}

// ---- The neighbour tests ------------------------------------------------------------------------------------

namespace {

// A White pawn diagonally next to a Black bishop that Black can win.
bool CanBlackWinWhitePawn(const TChessboard& p, int f, int r)
{
    uint8_t entries[40];
    if (p.CollectBlackAttackersWithKingPinMarked(f, r, entries) > 2)
        return true;
    if (r < 6) {
        for (int bf = f - 1; bf <= f + 1; bf += 2)
            if (IsOnBoard(bf, r + 1) && p.m_board[Square(bf, r + 1)] == BP)
                return true;
    }
    if (r >= 2) {
        for (int wf = f - 1; wf <= f + 1; wf += 2)
            if (IsOnBoard(wf, r - 1) && p.m_board[Square(wf, r - 1)] == WP)
                return false;
    }
    const int count = p.CollectWhiteAttackersWithKingPinMarkedXRay(f, r, entries);
    if (count == 0)
        return true;
    return count == 1 && p.IsSquareAttackedByBlack(FileOf(entries[0] & 63), RankOf(entries[0] & 63));
}

enum TBoxedKind { BOXED_QUEEN, BOXED_ROOK, BOXED_BISHOP };

template <TBoxedKind Kind>
bool IsBoxedIn(const TChessboard& p, int file, int rank, int8_t& escapes, TSquareList& visited,
               TSquareList& attackers, bool kingBlocks, bool pawnFree, bool deep, int flag)
{
    if (Kind == BOXED_QUEEN)
        AddAttacker(visited, Square(file, rank));
    else
        escapes = 1;
    const TSquareList saved = attackers;
    static constexpr int RookNeighbours[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    const int count = Kind == BOXED_QUEEN ? 8 : 4;
    for (int i = 0; i < count; ++i) {
        const int* step = Kind == BOXED_QUEEN ? AllSteps[i] : Kind == BOXED_ROOK ? RookNeighbours[i] : DiagonalSteps[i];
        const int f = file + step[0], r = rank + step[1];
        if (!IsOnBoard(f, r))
            continue;
        const uint8_t code = p.m_board[Square(f, r)];
        bool free = (code & BLACK) == 0 || (code == BK && !kingBlocks);
        if (Kind == BOXED_BISHOP && code == WP && !pawnFree)
            free = CanBlackWinWhitePawn(p, f, r);
        if (!free)
            continue;
        bool walkHolds = false;
        if (deep) {
            if constexpr (Kind == BOXED_QUEEN)
                walkHolds = IsBlackQueenBlocked(p, file, rank, visited, attackers);
            else if constexpr (Kind == BOXED_ROOK)
                walkHolds = IsBlackRookBlocked(p, file, rank, escapes, attackers);
            else
                walkHolds = IsBlackBishopBlocked(p, file, rank, escapes, attackers, flag);
        }
        if (!walkHolds) {
            attackers = saved;
            return false;
        }
    }
    return true;
}

} // namespace

bool IsBlackQueenBoxedIn(const TChessboard& position, int file, int rank, TSquareList& visited,
                         TSquareList& attackers, bool kingBlocks, bool deep)
{
    int8_t unused = 0;
    return IsBoxedIn<BOXED_QUEEN>(position, file, rank, unused, visited, attackers, kingBlocks, false, deep, 0);
}

bool IsBlackRookBoxedIn(const TChessboard& position, int file, int rank, int8_t& escapes, TSquareList& attackers,
                        bool kingBlocks, bool deep)
{
    TSquareList visited{};
    return IsBoxedIn<BOXED_ROOK>(position, file, rank, escapes, visited, attackers, kingBlocks, false, deep, 0);
}

bool IsBlackBishopBoxedIn(const TChessboard& position, int file, int rank, int8_t& escapes, TSquareList& attackers,
                          bool kingBlocks, bool pawnFree, bool deep, int flag)
{
    TSquareList visited{};
    return IsBoxedIn<BOXED_BISHOP>(position, file, rank, escapes, visited, attackers, kingBlocks, pawnFree, deep,
                                   flag);
}

bool IsBlackPieceBoxedIn(const TChessboard& position, uint8_t square, bool kingBlocks, bool deep)
{
    if (square > 63)
        return false;
    const int f = FileOf(square), r = RankOf(square);
    TSquareList visited{}, attackers{};
    int8_t escapes = 0;
    switch (position.m_board[square]) {
    case BB: return IsBlackBishopBoxedIn(position, f, r, escapes, attackers, kingBlocks, false, deep, 1);
    case BR: return IsBlackRookBoxedIn(position, f, r, escapes, attackers, kingBlocks, deep);
    case BQ: return IsBlackQueenBoxedIn(position, f, r, visited, attackers, kingBlocks, deep);
    case BN: return AreKnightJumpsOnBlackPiecesOrKing(position, f, r, kingBlocks);
    default: return false;
    }
}

// ---- First steps --------------------------------------------------------------------------------------------

bool HasBlackPieceLegalStep(const TChessboard& position, uint8_t square)
{
    if (square > 63)
        return false;
    const TChessboard& p = position;
    const int f = FileOf(square), r = RankOf(square);
    const uint8_t code = p.m_board[square];
    int first = 0, last = 0;
    switch (code) {
    case BK: return p.HasBlackKingFlightSquare(f, r);
    case BP:
        if (r == 0)
            return false;
        if (p.m_board[Square(f, r - 1)] == EMPTY && p.PassesBlackPinRule(f, r, f, r - 1))
            return true;
        for (int tf = f - 1; tf <= f + 1; tf += 2)
            if (IsOnBoard(tf, r - 1) && (p.m_board[Square(tf, r - 1)] & WHITE) != 0
                && p.PassesBlackPinRule(f, r, tf, r - 1))
                return true;
        return false;
    case BN: {
        const int row = KnightJumps.m_byRow[square];
        for (int i = 0; i < KnightJumps.m_byCount[row]; ++i) {
            const uint8_t t = static_cast<uint8_t>(square + KnightJumps.m_chOffsets[row][i]);
            if ((p.m_board[t] & BLACK) == 0 && p.PassesBlackPinRule(f, r, FileOf(t), RankOf(t)))
                return true;
        }
        return false;
    }
    case BB:
    case BR: first = 0, last = 4; break;
    case BQ: first = 0, last = 8; break;
    default: return false;
    }
    for (int i = first; i < last; ++i) {
        const int* step = code == BB ? DiagonalSteps[i] : code == BR ? StraightSteps[i] : AllSteps[i];
        const int tf = f + step[0], tr = r + step[1];
        if (IsOnBoard(tf, tr) && (p.m_board[Square(tf, tr)] & BLACK) == 0 && p.PassesBlackPinRule(f, r, tf, tr))
            return true;
    }
    return false;
}

bool CanBlackPieceBeFreedByNeighbour(const TChessboard& position, uint8_t square)
{
    if (square > 63)
        return false;
    const TChessboard& p = position;
    const int f = FileOf(square), r = RankOf(square);
    const uint8_t code = p.m_board[square];
    const auto stepsAside = [&](uint8_t t) { return (p.m_board[t] & BLACK) != 0 && HasBlackPieceLegalStep(p, t); };
    if (code == BN) {
        const int row = KnightJumps.m_byRow[square];
        for (int i = 0; i < KnightJumps.m_byCount[row]; ++i)
            if (stepsAside(static_cast<uint8_t>(square + KnightJumps.m_chOffsets[row][i])))
                return true;
        return false;
    }
    if (code != BB && code != BR && code != BQ)
        return false;
    for (const auto& step : AllSteps) {
        const bool diagonal = step[0] != 0 && step[1] != 0;
        if ((code == BB && !diagonal) || (code == BR && diagonal))
            continue;
        if (IsOnBoard(f + 2 * step[0], r + 2 * step[1]) && stepsAside(Square(f + step[0], r + step[1])))
            return true;
    }
    return false;
}
