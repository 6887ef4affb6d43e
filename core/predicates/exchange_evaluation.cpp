// The exchange of captures on one square, lowest-valued attacker first, and three narrow line helpers: a possibly
// pinned piece reaching a square, White king steps that hand a line to the slider behind the king, and a Black
// side reduced to one mobile rook or queen with a boxed-in king.
#include <algorithm>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

namespace {

constexpr uint8_t ENTRY_MARKS = 0xC0;

// The usable entry of lowest value (the earlier on ties): its index, or -1.
int FindLowestEntry(const TChessboard& p, const uint8_t* list, uint8_t count)
{
    int best = -1, bestValue = 100;
    for (int i = 0; i < count; ++i) {
        if ((list[i] & ENTRY_MARKS) != 0)
            continue;
        const int v = MaterialValue(p.m_board[list[i]]);
        if (v < bestValue) {
            best = i;
            bestValue = v;
        }
    }
    return best;
}

void RemoveEntry(uint8_t* list, uint8_t& count, int index)
{
    if (index + 1 < count && (list[index + 1] & 0x80) != 0)
        list[index + 1] &= static_cast<uint8_t>(~0x80);
    for (int i = index; i + 1 < count; ++i)
        list[i] = list[i + 1];
    --count;
}

} // namespace

uint8_t TCaptureExchange::TakeLowestAttacker()
{
    if (m_byCapturerCount == 0)
        return 0;
    const int index = FindLowestEntry(*m_pPosition, m_byCapturers, m_byCapturerCount);
    if (index < 0)
        return 0;
    const uint8_t value = static_cast<uint8_t>(MaterialValue(m_pPosition->m_board[m_byCapturers[index]]));
    if (value == 10 && m_byDefenderCount != 0)
        return 0;
    RemoveEntry(m_byCapturers, m_byCapturerCount, index);
    return value;
}

uint8_t TCaptureExchange::Evaluate(uint8_t value)
{
    if (m_byDefenderCount == 0)
        return 0;
    if (m_byCapturerCount == 0)
        return value;
    const int index = FindLowestEntry(*m_pPosition, m_byDefenders, m_byDefenderCount);
    if (index < 0)
        return 0;
    const int c = MaterialValue(m_pPosition->m_board[m_byDefenders[index]]);
    if (c == 10 || c == 0)
        return 0;
    RemoveEntry(m_byDefenders, m_byDefenderCount, index);
    int risk;
    if (m_byDefenderCount == 0) {
        // The capturers take back only when one of them is left to do it.
        risk = FindLowestEntry(*m_pPosition, m_byCapturers, m_byCapturerCount) >= 0 ? c : 0;
    } else {
        const uint8_t d = TakeLowestAttacker();
        risk = d == 0 ? 0 : std::max(0, c - Evaluate(d));
    }
    return static_cast<uint8_t>(std::max(0, value - risk));
}

bool CanPinnedPieceReachSquare(const TChessboard& position, uint8_t from, uint8_t to)
{
    const int sf = FileOf(from), sr = RankOf(from), df = FileOf(to), dr = RankOf(to);
    if (!AreAligned(sf, sr, df, dr))
        return false;
    const bool white = (position.m_board[from] & WHITE) != 0;
    const int kf = white ? position.m_byWhiteKingFile : position.m_byBlackKingFile;
    const int kr = white ? position.m_byWhiteKingRank : position.m_byBlackKingRank;
    if ((kf == sf && kr == sr) || !AreAligned(sf, sr, kf, kr) || !IsPathEmpty(position.m_board, sf, sr, kf, kr))
        return false;
    return IsPathEmpty(position.m_board, sf, sr, df, dr);
}

uint8_t CollectWhiteKingStepsUncoveringLine(const TChessboard& position, int file, int rank, TMove* out)
{
    const int wf = position.m_byWhiteKingFile, wr = position.m_byWhiteKingRank;
    if ((wf == file && wr == rank) || !AreAligned(file, rank, wf, wr) || !IsPathEmpty(position.m_board, file, rank, wf, wr))
        return 0;
    const int fs = Sign(wf - file), rs = Sign(wr - rank);
    const int behind = FirstPieceOnRay(position.m_board, wf, wr, fs, rs);
    if (behind < 0)
        return 0;
    const uint8_t code = position.m_board[behind];
    const uint8_t needed = fs != 0 && rs != 0 ? KIND_BISHOP : KIND_ROOK;
    if ((code & WHITE) == 0 || (code & needed) == 0)
        return 0;
    const uint8_t king = position.WhiteKingSquare();
    uint8_t count = 0;
    for (int df = -1; df <= 1; ++df) {
        for (int dr = -1; dr <= 1; ++dr) {
            if ((df == 0 && dr == 0) || (df == fs && dr == rs) || (df == -fs && dr == -rs))
                continue;
            const int f = wf + df, r = wr + dr;
            if (IsOnBoard(f, r) && !position.IsSquareAttackedByBlackWithout(f, r, king))
                out[count++] = MakeMove(king, Square(f, r));
        }
    }
    return count;
}

bool IsLoneMobileBlackHeavyPieceWithKingBoxed(TChessboard& position)
{
    TSquareList mobile;
    mobile.Clear();
    if (CountMobileBlackPieces(position, &mobile) != 1)
        return false;
    const uint8_t code = position.m_board[mobile.m_bySquares[0]];
    return (code & 0x88) == 0x88
           && !position.HasBlackKingFlightSquare(position.m_byBlackKingFile, position.m_byBlackKingRank);
}
