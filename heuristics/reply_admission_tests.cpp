// Black-reply ordering: the surrounded-king assertion test and the Black king's step count to the centre.
#include <algorithm>
#include <cstring>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/register_mate_tests.h"
#include "heuristics/reply_ordering.h"
#include "search/leaf_mate_tests.h"
#include "search/search_support.h"

namespace {

bool IsCentreSquare(int file, int rank) { return file >= 2 && file <= 5 && rank >= 2 && rank <= 5; }

// The square may be entered by the step search: empty, or (capturing, at depth 1) holding a White piece.
bool MayEnter(uint8_t code, int depth, bool noCapture)
{
    return code == EMPTY || (!noCapture && depth == 1 && (code & WHITE) != 0);
}

} // namespace

template <bool Log>
bool IsAssertBlackKingSurroundedViolatedT(TChessboard& position)
{
    TSearchState* state = position.m_pSearchContext != nullptr ? &position.m_pSearchContext->m_state : nullptr;
    if (state == nullptr || (position.m_dwSpecialHeuristics & SH_ASSERTBLACKKINGSURROUNDED) == 0)
        return false;
    ++state->m_byCutTestNesting;
    bool violated = false;
    if (CountBlackKingFlightSquaresKingLifted(position) >= 5 && position.m_pParent != nullptr &&
        CountBlackKingFlightSquaresKingLifted(*position.m_pParent) >= 5) {
        bool mate;
        if (position.m_wPliesLeft <= 1) {
            mate = HasWhiteMateInOne(position);
        } else if (position.m_wPliesLeft <= 3) {
            mate = HasWhiteCheckingMateInTwoWithRegister(position);
        } else {
            TChessboard& copy = *ChildSlot(position);
            copy = position;
            copy.m_wPliesLeft = 3;
            copy.m_pParent = position.m_pParent;
            mate = HasWhiteCheckingMateInTwoWithRegister(copy);
        }
        violated = !mate;
        if constexpr (Log) {
            if (violated)
                state->m_nDoubtfulReason = static_cast<int32_t>(SH_ASSERTBLACKKINGSURROUNDED);
        }
    }
    --state->m_byCutTestNesting;
    return violated;
}

template bool IsAssertBlackKingSurroundedViolatedT<false>(TChessboard&);
template bool IsAssertBlackKingSurroundedViolatedT<true>(TChessboard&);

uint8_t CountKingStepsToCentre(const TChessboard& position, uint8_t q, uint8_t* attacked, uint8_t* memo, int depth,
                               bool noCapture)
{
    if (memo[q] != 255 && memo[q] != 254)
        return memo[q];
    const int qf = FileOf(q), qr = RankOf(q);
    if (attacked[q] == 255)
        attacked[q] = position.IsSquareAttackedByWhite(qf, qr) ? 1 : 0;
    if (depth > 0 && attacked[q] != 0)
        return 64;
    const uint8_t code = position.m_board[q];
    if (IsCentreSquare(qf, qr) && (code == EMPTY || (!noCapture && depth == 1 && (code & WHITE) != 0)))
        return 0;
    memo[q] = 254;
    int answer = 64;
    for (int df = -1; df <= 1; ++df) {
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = qf + df, r = qr + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r))
                continue;
            const uint8_t n = Square(f, r);
            if (memo[n] == 254 || !MayEnter(position.m_board[n], depth, noCapture))
                continue;
            answer = std::min(answer, 1 + CountKingStepsToCentre(position, n, attacked, memo, depth + 1, noCapture));
        }
    }
    memo[q] = static_cast<uint8_t>(answer);
    return memo[q];
}

uint8_t BlackKingStepsToCentre(TChessboard& position)
{
    const uint8_t king = position.BlackKingSquare();
    if (IsCentreSquare(FileOf(king), RankOf(king)))
        return 0;
    uint8_t attacked[64], memo[64];
    std::memset(attacked, 255, sizeof attacked);
    std::memset(memo, 255, sizeof memo);
    position.m_board[king] = EMPTY;
    int best = 64;
    for (int df = -1; df <= 1; ++df) {
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = FileOf(king) + df, r = RankOf(king) + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r))
                continue;
            const uint8_t n = Square(f, r);
            if (position.m_board[n] == EMPTY && memo[n] != 254)
                best = std::min(best, 1 + CountKingStepsToCentre(position, n, attacked, memo, 1, false));
        }
    }
    position.m_board[king] = BK;
    return static_cast<uint8_t>(std::min(best, 6));
}

uint8_t BlackKingStepsToCentreNoCapture(TChessboard& position)
{
    const uint8_t king = position.BlackKingSquare();
    uint8_t attacked[64], memo[64];
    std::memset(attacked, 255, sizeof attacked);
    std::memset(memo, 255, sizeof memo);
    position.m_board[king] = EMPTY;
    const int steps = CountKingStepsToCentre(position, king, attacked, memo, 0, true);
    position.m_board[king] = BK;
    return static_cast<uint8_t>(std::min(steps, 6));
}

namespace {

int StepSign(int x) { return (x > 0) - (x < 0); }

// The pin rule: the piece on p (of the king's side) may leave p toward t unless it stands on a line with its
// king, the board goes on beyond p, the three squares are not on one line, and the piece is pinned.
bool MayLeaveSquare(const TChessboard& position, uint8_t king, uint8_t p, uint8_t t, bool white)
{
    const int df = FileOf(p) - FileOf(king), dr = RankOf(p) - RankOf(king);
    if (!(df == 0 || dr == 0 || df == dr || df == -dr) || (df == 0 && dr == 0))
        return true;
    if (!IsOnBoard(FileOf(p) + StepSign(df), RankOf(p) + StepSign(dr)))
        return true;
    if ((FileOf(p) - FileOf(t)) * (RankOf(p) - RankOf(king)) == (RankOf(p) - RankOf(t)) * (FileOf(p) - FileOf(king)))
        return true;
    return white ? !position.IsPinnedToWhiteKing(FileOf(p), RankOf(p))
                 : !position.IsPinnedToBlackKing(FileOf(p), RankOf(p));
}

bool IsMobileFigure(const TChessboard& position, uint8_t c, uint8_t code)
{
    const int cf = FileOf(c), cr = RankOf(c);
    int count = 0;
    if (code == BN) {
        static constexpr int KNIGHT[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
        for (const auto& k : KNIGHT) {
            const int f = cf + k[0], r = cr + k[1];
            if (IsOnBoard(f, r) && (position.m_board[Square(f, r)] & BLACK) == 0)
                ++count;
        }
        return count >= 2;
    }
    for (int df = -1; df <= 1; ++df) {
        for (int dr = -1; dr <= 1; ++dr) {
            const bool diagonal = df != 0 && dr != 0;
            if ((df == 0 && dr == 0) || (code == BB && !diagonal) || (code == BR && diagonal))
                continue;
            const int f1 = cf + df, r1 = cr + dr, f2 = cf + 2 * df, r2 = cr + 2 * dr;
            if (IsOnBoard(f2, r2) && position.m_board[Square(f1, r1)] == EMPTY &&
                position.m_board[Square(f2, r2)] == EMPTY)
                ++count;
        }
    }
    return count >= 2;
}

// The neighbourhood of s when the square beyond it is closed: some square around the centre (s on a rank,
// otherwise s shifted one file against the rank step and one rank along it) is open to the figure.
bool HasOpenNeighbourhood(const TChessboard& position, uint8_t c, uint8_t s, int dr)
{
    const int centreFile = dr == 0 ? FileOf(s) : FileOf(s) - dr, centreRank = RankOf(s) + dr;
    for (int df = -1; df <= 1; ++df) {
        for (int drr = -1; drr <= 1; ++drr) {
            const int f = centreFile + df, r = centreRank + drr;
            if ((df == 0 && drr == 0) || !IsOnBoard(f, r))
                continue;
            const uint8_t n = Square(f, r);
            if (n != c && (position.m_board[n] & BLACK) == 0)
                return true;
        }
    }
    return false;
}

} // namespace

template <bool Follow>
uint8_t IsOnFigureEscapeRouteT(TChessboard& position, uint8_t /*from*/, uint8_t s)
{
    if (position.m_pSearchContext == nullptr)
        return 0;
    const TSearchState& state = position.m_pSearchContext->m_state;
    const int count = std::min<int>(state.m_byTrackedPieceCount, 8);
    for (int i = 0; i < count; ++i) {
        uint8_t c = position.m_byMovedBlackPieces[i];
        if (c > 63)
            continue;
        if constexpr (Follow) {
            if (position.m_lastMove.from == c) {
                c = position.m_lastMove.to;
                position.m_byMovedBlackPieces[i] = c;
            }
        }
        if (c == s)
            continue;
        const uint8_t code = position.m_board[c];
        if ((code == BB || code == BR || code == BQ || code == BN) && IsMobileFigure(position, c, code))
            continue;
        const uint8_t root = state.m_byTrackedPieceRootSquares[i];
        if (root > 63 || board_lines::KingDistance(s, root) > 2)
            continue;
        const int df = FileOf(s) - FileOf(c), dr = RankOf(s) - RankOf(c);
        if (code == BN) {
            if (std::abs(df * dr) == 2)
                return 1;
            continue;
        }
        if ((code & (KIND_PAWN | KIND_KNIGHT)) != 0) {
            if (s + 8 == c)
                return 1;
            continue;
        }
        const bool diagonal = df != 0 && (df == dr || df == -dr), straight = (df == 0) != (dr == 0);
        if (!(code == BB ? diagonal : code == BR ? straight : diagonal || straight))
            continue;
        const int sf = StepSign(df), sr = StepSign(dr);
        bool open = true;
        for (int f = FileOf(c) + sf, r = RankOf(c) + sr; Square(f, r) != s; f += sf, r += sr) {
            if (position.m_board[Square(f, r)] != EMPTY) {
                open = false;
                break;
            }
        }
        if (!open)
            continue;
        const int bf = FileOf(s) + sf, br = RankOf(s) + sr;
        if (IsOnBoard(bf, br) && (position.m_board[Square(bf, br)] & BLACK) == 0)
            return 1;
        if (HasOpenNeighbourhood(position, c, s, sr))
            return 1;
    }
    return 0;
}

template uint8_t IsOnFigureEscapeRouteT<true>(TChessboard&, uint8_t, uint8_t);
template uint8_t IsOnFigureEscapeRouteT<false>(TChessboard&, uint8_t, uint8_t);

uint8_t FindDefendedUncoveredLinePiece(TChessboard& position, int file, int rank)
{
    const uint8_t x = Square(file, rank), f = position.m_lastMove.from, to = position.m_lastMove.to;
    if (f > 63 || to > 63 || x == f)
        return 255;
    const int df = StepSign(FileOf(f) - file), dr = StepSign(RankOf(f) - rank);
    int mf = FileOf(f) + df, mr = RankOf(f) + dr;
    while (IsOnBoard(mf, mr) && position.m_board[Square(mf, mr)] == EMPTY)
        mf += df, mr += dr;
    if (!IsOnBoard(mf, mr))
        return 255;
    const uint8_t m = Square(mf, mr), code = position.m_board[m];
    const bool black = (position.m_board[to] & BLACK) != 0;
    const bool diagonal = df != 0 && dr != 0;
    if ((code & (black ? BLACK : WHITE)) == 0 || (code & (diagonal ? KIND_BISHOP : KIND_ROOK)) == 0 ||
        (code & (KIND_PAWN | KIND_KNIGHT | KIND_KING)) != 0)
        return 255;
    const uint8_t king = black ? position.BlackKingSquare() : position.WhiteKingSquare();
    if (!MayLeaveSquare(position, king, m, f, !black))
        return 255;
    uint8_t found[2];
    bool defended;
    {
        // X empty for the test: the board square, and for White the tracked piece squares read as unknown.
        const uint8_t held = position.m_board[x];
        const uint8_t valid = position.m_bPieceSquaresValid;
        position.m_board[x] = EMPTY;
        if (!black)
            position.m_bPieceSquaresValid = 0;
        defended = black ? position.FindLegalBlackAttacker(mf, mr, found) : position.FindLegalWhiteAttacker(mf, mr, found);
        position.m_board[x] = held;
        position.m_bPieceSquaresValid = valid;
    }
    if (defended)
        return m;
    if (board_lines::KingDistance(king, m) > 1)
        return 255;
    uint8_t attackers[64];
    const uint8_t n = black ? position.CollectWhiteAttackersWithKingPinMarkedXRay(mf, mr, attackers)
                            : position.CollectBlackAttackersWithKingPinMarkedXRay(mf, mr, attackers);
    return n > 1 ? 255 : m;
}
