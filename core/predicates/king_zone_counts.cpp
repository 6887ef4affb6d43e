// Counts and lists around the Black king: the pieces that control or cover the squares next to it, the pieces
// standing within a king distance of it, the White pawns near it, and two pawn scans.
#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"

using namespace predicates;

namespace {

void AddListed(TSquareList& list, uint8_t square)
{
    if (list.Contains(square) || list.m_byCount >= sizeof list.m_bySquares)
        return;
    list.AddUnique(square);
}

// The attackers of the squares next to the Black king (file offsets outside, rank offsets inside), entered once
// each: White's legal attackers other than the king or Black's; pawns left out when asked; the White king first
// when it stands within two squares of the Black king (withKing).
template <bool White, bool WithKing, bool SkipPawns>
uint8_t CollectZoneAttackers(const TChessboard& p, TSquareList& list)
{
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    if (WithKing && KingDistance(kf, kr, p.m_byWhiteKingFile, p.m_byWhiteKingRank) <= 2)
        AddListed(list, p.WhiteKingSquare());
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = kf + df, r = kr + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r))
                continue;
            uint8_t entries[40];
            const int n = White ? p.CollectLegalWhiteAttackers(f, r, entries) : p.CollectLegalBlackAttackers(f, r, entries);
            for (int i = 0; i < n; ++i) {
                const uint8_t s = entries[i] & 63;
                if (!SkipPawns || (p.m_board[s] & KIND_MASK) != KIND_PAWN)
                    AddListed(list, s);
            }
        }
    return list.m_byCount;
}

// Pieces within king distance `distance` of the Black king that pass the test.
template <typename Test>
uint8_t CountNearBlackKing(const TChessboard& p, int distance, Test&& test)
{
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    uint8_t count = 0;
    for (int f = kf - distance; f <= kf + distance; ++f)
        for (int r = kr - distance; r <= kr + distance; ++r)
            if (IsOnBoard(f, r) && test(p.m_board[Square(f, r)]))
                ++count;
    return count;
}

constexpr bool IsWhiteNonPawn(uint8_t code) { return (code & WHITE) != 0 && (code & KIND_MASK) != KIND_PAWN; }

} // namespace

uint8_t ListWhitePiecesControllingBlackKingZoneWithKing(const TChessboard& position, TSquareList* list)
{
    TSquareList own{};
    TSquareList& out = list != nullptr ? *list : own;
    out.Clear();
    return CollectZoneAttackers<true, true, false>(position, out);
}

uint8_t CountWhitePiecesControllingBlackKingZoneWithKing(const TChessboard& position)
{
    TSquareList list{};
    return CollectZoneAttackers<true, true, true>(position, list);
}

uint8_t CountWhitePiecesControllingBlackKingZone(const TChessboard& position)
{
    TSquareList list{};
    return CollectZoneAttackers<true, false, true>(position, list);
}

uint8_t ListWhitePiecesControllingBlackKingZone(const TChessboard& position, TSquareList& list)
{
    return CollectZoneAttackers<true, false, true>(position, list);
}

uint8_t ListBlackPiecesCoveringBlackKingZone(const TChessboard& position, TSquareList& list)
{
    return CollectZoneAttackers<false, false, false>(position, list);
}

uint8_t ListBlackOfficersCoveringBlackKingZone(const TChessboard& position, TSquareList& list)
{
    return CollectZoneAttackers<false, false, true>(position, list);
}

uint8_t CountWhitePiecesAroundBlackKing(const TChessboard& position)
{
    return CountNearBlackKing(position, 1, IsWhiteNonPawn);
}

uint8_t CountWhitePiecesNearBlackKing(const TChessboard& position)
{
    return CountNearBlackKing(position, 2, IsWhiteNonPawn);
}

uint8_t CountWhitePiecesNearBlackKingWide(const TChessboard& position)
{
    return CountNearBlackKing(position, 3, IsWhiteNonPawn);
}

uint8_t CountBlackOfficersNearBlackKing(const TChessboard& position)
{
    return CountNearBlackKing(position, 2, [](uint8_t code) {
        return (code & BLACK) != 0 && code != BP && code != BK;
    });
}

uint8_t CountWhitePawnsNearBlackKing(const TChessboard& position)
{
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    uint8_t count = 0;
    for (int f = std::max(kf - 2, 0); f <= std::min(kf + 2, 7); ++f)
        for (int r = std::max(kr - 2, 1); r <= std::min(kr + 1, 6); ++r)
            if (position.m_board[Square(f, r)] == WP)
                ++count;
    return count;
}

uint8_t CountBlackPawnsOnSecondRank(const TChessboard& position)
{
    uint8_t count = 0;
    for (int s = 0; s < 16; ++s)
        if (position.m_board[s] == BP)
            ++count;
    return count;
}

uint8_t FindLastWhitePawnSquare(const TChessboard& position)
{
    if (position.m_byPieceCount[PC_WHITE_PAWNS] == 0)
        return 255;
    for (int s = 63; s >= 0; --s)
        if (position.m_board[s] == WP)
            return static_cast<uint8_t>(s);
    return 255;
}
