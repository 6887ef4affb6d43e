// The cheapest White attacker of a square, the ways out of a square along lines, and how many safe ways out a
// Black rook or queen has.
#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

namespace {

constexpr int DIRECTIONS[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};

bool IsStraight(const int* d) { return d[0] == 0 || d[1] == 0; }

// Empties a square for the time of a few attack tests (the counters are left: the tests read the board).
class TSquareLift {
public:
    TSquareLift(TChessboard& p, uint8_t square) : m_p(p), m_square(square), m_code(p.m_board[square])
    {
        p.m_board[square] = EMPTY;
    }
    ~TSquareLift() { m_p.m_board[m_square] = m_code; }
    TSquareLift(const TSquareLift&) = delete;
    TSquareLift& operator=(const TSquareLift&) = delete;

private:
    TChessboard& m_p;
    uint8_t m_square;
    uint8_t m_code;
};

// A White piece on (f, r) that stays: a White pawn could take there, or White holds the square and no Black
// piece (the king included) attacks it; the piece on `lifted` is off the board for the test.
bool IsWhitePieceHeldOn(TChessboard& p, int f, int r, uint8_t lifted)
{
    if (p.CanWhitePawnCaptureOn(f, r))
        return true;
    TSquareLift lift(p, lifted);
    uint8_t attackers[40];
    return p.IsSquareAttackedByWhiteScan(f, r) && p.CollectLegalBlackAttackersWithKing(f, r, attackers) == 0;
}

// Black may go to (f, r) without a loss: White does not attack it, or Black (not counting its king) defends it and
// the cheapest White attacker is a prize (a rook or queen for the rook, the queen for the queen).
template <bool Queen>
bool IsEvenSquare(const TChessboard& p, int f, int r)
{
    if (!p.IsSquareAttackedByWhiteScan(f, r))
        return true;
    if (!p.IsSquareAttackedByBlackIgnoringKing(f, r))
        return false;
    const uint8_t cheapest = GetLeastValuableWhiteAttackerPiece(p, f, r);
    return Queen ? cheapest == WQ : (cheapest & (WHITE | KIND_ROOK)) == (WHITE | KIND_ROOK);
}

template <bool Queen>
bool IsPrize(uint8_t code)
{
    return Queen ? code == WQ : (code & (WHITE | KIND_ROOK)) == (WHITE | KIND_ROOK);
}

// The safe ways out of a Black rook (straight) or queen (all eight directions) standing on q.
template <bool Queen>
uint8_t CountBlackHeavyPieceEscapes(TChessboard& p, uint8_t q)
{
    TSquareLift lift(p, q);
    const int qf = FileOf(q), qr = RankOf(q);
    uint8_t count = 0;
    for (const int* d : DIRECTIONS) {
        if (!Queen && !IsStraight(d))
            continue;
        const int nf = qf + d[0], nr = qr + d[1];
        if (!IsOnBoard(nf, nr) || (p.m_board[Square(nf, nr)] & BLACK) != 0)
            continue;
        const uint8_t n = Square(nf, nr), code = p.m_board[n];
        if (IsEvenSquare<Queen>(p, nf, nr)) {
            const uint8_t onward = Queen ? CountQueenOutlets(p, n, -d[0], -d[1]) : CountRookOutlets(p, n, -d[0], -d[1]);
            if (onward != 0) {
                ++count;
                continue;
            }
        }
        // A White piece worth taking at once: a rook, queen or knight for the rook, the queen for the queen.
        if (Queen ? code == WQ : code == WR || code == WQ || code == WN) {
            ++count;
            continue;
        }
        if (code != EMPTY) {
            uint8_t defenders[40];
            if (p.CanWhitePawnCaptureOn(nf, nr)
                || (p.IsSquareAttackedByWhiteScan(nf, nr) && p.CollectLegalBlackAttackersWithKing(nf, nr, defenders) == 0))
                continue;
        }
        // Onwards along the line until a square the piece may stand on.
        for (int f = nf + d[0], r = nr + d[1]; IsOnBoard(f, r); f += d[0], r += d[1]) {
            const uint8_t m = p.m_board[Square(f, r)];
            if ((m & BLACK) != 0)
                break;
            if (IsPrize<Queen>(m) || IsEvenSquare<Queen>(p, f, r)) {
                ++count;
                break;
            }
            if (m != EMPTY) {
                if (!Queen && m == WN)
                    ++count;
                break;
            }
        }
    }
    return count;
}

} // namespace

uint8_t GetLeastValuableWhiteAttackerPiece(const TChessboard& position, int file, int rank)
{
    uint8_t attackers[40];
    const uint8_t n = position.CollectLegalWhiteAttackers(file, rank, attackers);
    uint8_t best = 0;
    int bestValue = 1000;
    for (int i = 0; i < n; ++i) {
        if (attackers[i] >= 64)
            continue;
        const uint8_t code = position.m_board[attackers[i]];
        if (MaterialValue(code) < bestValue) {
            best = code;
            bestValue = MaterialValue(code);
        }
    }
    return best;
}

uint8_t CountRookOutlets(TChessboard& position, uint8_t square, int excludedFileStep, int excludedRankStep)
{
    TChessboard& p = position;
    uint8_t count = 0;
    for (const int* d : DIRECTIONS) {
        if (!IsStraight(d) || (d[0] == excludedFileStep && d[1] == excludedRankStep))
            continue;
        const int nf = FileOf(square) + d[0], nr = RankOf(square) + d[1];
        if (!IsOnBoard(nf, nr))
            continue;
        const uint8_t code = p.m_board[Square(nf, nr)];
        if ((code & BLACK) != 0)
            continue;
        if (code == WR || code == WQ || code == WN) {
            ++count;
            continue;
        }
        if (code != EMPTY && IsWhitePieceHeldOn(p, nf, nr, square))
            continue;
        const int mf = nf + d[0], mr = nr + d[1];
        if (IsOnBoard(mf, mr) && (p.m_board[Square(mf, mr)] & BLACK) == 0)
            ++count;
    }
    return count;
}

uint8_t CountQueenOutlets(TChessboard& position, uint8_t square, int excludedFileStep, int excludedRankStep)
{
    TChessboard& p = position;
    uint8_t count = 0;
    for (const int* d : DIRECTIONS) {
        if ((d[0] == excludedFileStep && d[1] == excludedRankStep)
            || (d[0] == -excludedFileStep && d[1] == -excludedRankStep))
            continue;
        const int nf = FileOf(square) + d[0], nr = RankOf(square) + d[1];
        if (!IsOnBoard(nf, nr))
            continue;
        const uint8_t code = p.m_board[Square(nf, nr)];
        if ((code & BLACK) != 0)
            continue;
        if (code == WQ) {
            ++count;
            continue;
        }
        if (code != EMPTY && IsWhitePieceHeldOn(p, nf, nr, square))
            continue;
        TSquareLift lift(p, square);
        for (int f = nf + d[0], r = nr + d[1]; IsOnBoard(f, r); f += d[0], r += d[1]) {
            const uint8_t m = p.m_board[Square(f, r)];
            if ((m & BLACK) != 0)
                break;
            if (m == WQ || IsEvenSquare<true>(p, f, r)) {
                ++count;
                break;
            }
            if (m != EMPTY)
                break;
        }
    }
    return count;
}

uint8_t CountBlackRookEscapeDirections(TChessboard& position, uint8_t square)
{
    return CountBlackHeavyPieceEscapes<false>(position, square);
}

uint8_t CountBlackQueenEscapeDirections(TChessboard& position, uint8_t square)
{
    return CountBlackHeavyPieceEscapes<true>(position, square);
}
