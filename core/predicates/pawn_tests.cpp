// Pawn tests: whether Black can stop an advanced White pawn, promotion races, pawn counts and Black pawn mobility,
// and the one-colour tests for a Black bishop.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/predicate_support.h"
#include "core/rules/special_heuristics.h"

using namespace predicates;

// ---- Stopping a White pawn -----------------------------------------------------------------------------------

bool TChessboard::IsSquareCapturableAfterEveryWhiteMove(uint8_t square)
{
    if (m_wPliesLeft <= 1 || square > 63)
        return false;
    return !AnyWhiteTrialMove(*this, [&](const TChessboard& c) { return !c.CanBlackTakeWhitePieceOn(square); });
}

bool TChessboard::CanBlackCheckThenReachSquare(uint8_t square)
{
    if (m_wPliesLeft <= 2 || square > 63)
        return false;
    const int sf = FileOf(square), sr = RankOf(square);
    TMove checks[MOVE_BUFFER];
    const uint8_t count = GenerateBlackCheckingMoves(checks);
    TTrialSlot slot(*this);
    for (int i = 0; i < count; ++i) {
        const uint8_t result = slot.MakeBlack(checks[i], false);
        if (result == 0)
            continue;
        if (result & 0x80)
            return true;
        TChessboard& child = slot.Child();
        if (child.m_wPliesLeft <= 1)
            continue;
        const bool someReplyEscapes = AnyWhiteTrialMove(child, [&](TChessboard& after) {
            uint8_t entry;
            return !after.FindLegalBlackAttackerKingFirst(sf, sr, &entry) && !after.CanAnyBlackPieceReachSquare(sf, sr);
        });
        if (!someReplyEscapes)
            return true;
    }
    return false;
}

uint8_t TChessboard::CanBlackStopAdvancedPawn(uint8_t square)
{
    if (square > 55)
        return 1;
    const int f = FileOf(square);
    const uint8_t t = static_cast<uint8_t>(square + 8);
    const int tf = FileOf(t), tr = RankOf(t);
    if (m_board[t] != EMPTY)
        return 1;
    if (CanBlackTakeWhitePieceOn(square))
        return 1;
    if (f >= 1 && f <= 6 && m_board[square - 1] == WP && m_board[square + 1] == WP)
        return 0;
    uint8_t entries[40];
    const uint8_t e = CollectLegalBlackAttackersWithKingXRay(tf, tr, entries);
    if (e > 0) {
        if (!CanWhitePawnCaptureOn(tf, tr) || e > 1)
            return 1;
        if (f > 0 && m_board[square - 1] == WP && CanBlackTakeWhitePieceOn(static_cast<uint8_t>(square - 1)))
            return 1;
        if (f < 7 && m_board[square + 1] == WP && CanBlackTakeWhitePieceOn(static_cast<uint8_t>(square + 1)))
            return 1;
    }
    if (m_chBlackKingChecker >= 0)
        return 0;
    if (!CanWhitePawnCaptureOn(tf, tr)) {
        TemporaryPieceRemoval pawn(*this, square);
        return (CanAnyBlackPieceReachSquare(tf, tr) || CanBlackCheckThenReachSquare(t)) ? 1 : 0;
    }
    const uint8_t o = f > 0 && m_board[square - 1] == WP ? static_cast<uint8_t>(square - 1) : static_cast<uint8_t>(square + 1);
    bool g;
    {
        TemporaryPieceRemoval support(*this, o);
        uint8_t entry;
        g = FindWhiteAttackerKingFirstPinMarked(tf, tr, &entry);
    }
    const int of = FileOf(o), orank = RankOf(o);
    if (!g && IsBlackKingNextTo(*this, of, orank) && !IsAttackedByWhiteWithSquareEmptied(of, orank, BlackKingSquare()))
        return 1;
    const uint8_t n = CollectLegalBlackAttackers(of, orank, entries);
    for (int i = 0; i < n; ++i)
        if ((m_board[entries[i] & 0x3F] & 0x84) == 0x84)
            return 1;
    if (m_wPliesLeft <= 2)
        return 0;
    TMove checks[MOVE_BUFFER];
    const uint8_t count = GenerateBlackCheckingMoves(checks);
    TTrialSlot slot(*this);
    for (int i = 0; i < count; ++i) {
        const uint8_t result = slot.MakeBlack(checks[i], false);
        if (result != 0 && ((result & 0x80) || slot.Child().IsSquareCapturableAfterEveryWhiteMove(o)))
            return 1;
    }
    return 0;
}

bool TChessboard::CanBlackStopEveryPawnAdvance(uint8_t square)
{
    if (square > 55 || m_board[square] != WP)
        return true;
    const int f = FileOf(square), r = RankOf(square);
    const bool inCheck = m_chWhiteKingChecker >= 0;
    TTrialSlot slot(*this);
    auto advanceNotStopped = [&](uint8_t to) {
        return slot.MakeWhite(MakeMove(square, to, 0)) != 0 && slot.Child().CanBlackStopAdvancedPawn(to) == 0;
    };
    if (!inCheck && m_board[square + 8] == EMPTY && PassesWhitePinRule(f, r, f, r + 1) && advanceNotStopped(square + 8))
        return false;
    if (f > 0 && (m_board[square + 7] & BLACK) != 0 && (!inCheck || m_chWhiteKingChecker == square + 7)
        && PassesWhitePinRule(f, r, f - 1, r + 1) && advanceNotStopped(square + 7))
        return false;
    if (f == 7)
        return true;
    const uint8_t right = static_cast<uint8_t>(square + 9);
    if ((m_board[right] & BLACK) == 0 || (inCheck && m_chWhiteKingChecker != right)
        || !PassesWhitePinRule(f, r, f + 1, r + 1))
        return true;
    if (slot.MakeWhite(MakeMove(square, right, 0)) == 0)
        return true;
    return slot.Child().CanBlackStopAdvancedPawn(right) == 1;
}

bool TChessboard::CanAnyBlackPieceReachSquare(int, int)
{
    // Not yet complete: the two-move reach rules of the Black pieces. Every square counts as reachable, so a
    // White pawn counts as stoppable and no promotion race is won on this ground.
    return true;
}

bool TChessboard::CanOtherBlackPieceReachSquare(int, int)
{
    // Not yet complete: as CanAnyBlackPieceReachSquare, every square counts as reachable.
    return true;
}

// ---- Promotion races ----------------------------------------------------------------------------------------

uint8_t TChessboard::GetFreePawnPromotionMoves(bool captures)
{
    if (m_byPieceCount[PC_WHITE_PAWNS] == 0)
        return 255;
    if (!IsWhiteToMove()) {
        if (m_wPliesLeft == 0)
            return 255;
        TTrialSlot slot(*this);
        if (m_chBlackKingChecker < 0) {
            TChessboard& pass = slot.Copy();
            TurnIntoBlackPass(pass, -1);
            return pass.GetFreePawnPromotionMoves(captures);
        }
        TMove evasions[MOVE_BUFFER];
        const uint8_t n = GenerateBlackEvasions(evasions);
        for (int i = 0; i < n; ++i) {
            const uint8_t result = slot.MakeBlack(evasions[i], false);
            if (result == 0)
                continue;
            if (result & 0x80)
                return 255;
            return slot.Child().GetFreePawnPromotionMoves(captures);
        }
        return 1;
    }
    const bool inCheck = m_chWhiteKingChecker >= 0;
    int best = 255;
    for (int sq = 32; sq < 56; ++sq) {
        if (m_board[sq] != WP)
            continue;
        const uint8_t p = static_cast<uint8_t>(sq);
        const int f = FileOf(p), r = RankOf(p);
        if (r == 6) {
            const int order[3] = {f, f - 1, f + 1};
            for (int tf : order) {
                if (tf < 0 || tf > 7)
                    continue;
                const uint8_t t = Square(tf, 7);
                const bool possible = tf == f ? !inCheck && m_board[t] == EMPTY
                                              : (m_board[t] & BLACK) != 0 && (!inCheck || m_chWhiteKingChecker == t);
                if (!possible)
                    continue;
                TemporaryPieceRemoval pawn(*this, p);
                if (!IsSquareAttackedByBlack(tf, 7))
                    return 1;
                if (IsBlackKingNextTo(*this, tf, 7) && IsSquareAttackedByWhiteScan(tf, 7))
                    return 1;
            }
        }
        // Black's long-range defenders.
        bool rookFree, bishopsFree;
        const uint8_t* c = m_byPieceCount;
        if ((m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) == 0) {
            rookFree = c[PC_BLACK_QUEENS] + c[PC_BLACK_ROOKS] != 0;
            bishopsFree = !rookFree && c[PC_BLACK_BISHOPS] != 0;
        } else {
            rookFree = !(CountBlockedTrackedBlackQueens() == c[PC_BLACK_QUEENS]
                         && CountBlockedTrackedBlackRooks() == c[PC_BLACK_ROOKS]);
            bishopsFree = !rookFree && CountBlockedTrackedBlackBishops() != c[PC_BLACK_BISHOPS];
        }
        bool walk = !rookFree;
        if (walk && bishopsFree)
            walk = r == 5 && !CanBlackStopEveryPawnAdvance(p);
        if (walk) {
            bool free = true;
            for (int wr = r + 1; wr <= 7 && free; ++wr) {
                if ((m_board[Square(f, wr)] & BLACK) != 0)
                    free = false;
                else if (IsSquareAttackedByWhite(f, wr))
                    free = !IsSquareAttackedByBlackIgnoringKing(f, wr);
                else
                    free = !IsSquareAttackedByBlack(f, wr);
            }
            if (free) {
                best = std::min(best, 7 - r);
                continue;
            }
        }
        if (!captures)
            continue;
        for (int tf = f - 1; tf <= f + 1; tf += 2) {
            if (tf < 0 || tf > 7 || (m_board[Square(tf, r + 1)] & BLACK) == 0 || DoesBlackDefendSquare(*this, tf, r + 1))
                continue;
            if (r == 6) {
                best = 1;
                continue;
            }
            TTrialSlot slot(*this);
            if (slot.MakeWhite(MakeMove(p, Square(tf, r + 1), 0)) != 0
                && slot.Child().GetFreePawnPromotionMoves(false) != 255)
                best = std::min(best, 7 - r);
        }
    }
    return static_cast<uint8_t>(best);
}

uint8_t TChessboard::GetPromotionMovesAfterKingCapture(uint8_t square)
{
    if (square > 63)
        return 255;
    const uint8_t* c = m_byPieceCount;
    const int officers = c[PC_BLACK_QUEENS] + c[PC_BLACK_ROOKS] + c[PC_BLACK_BISHOPS] + c[PC_BLACK_KNIGHTS];
    const uint8_t code = m_board[square];
    if (officers > 1 || (officers == 1 && !((code & BLACK) != 0 && (code & KIND_MASK) >= KIND_BISHOP)))
        return 255;
    const int f = FileOf(square), r = RankOf(square);
    if (!IsWhiteKingNextTo(*this, f, r) || IsSquareAttackedByBlackWithout(f, r, WhiteKingSquare()))
        return 255;
    TTrialSlot slot(*this);
    if (slot.MakeWhite(MakeMove(WhiteKingSquare(), square, 0)) == 0)
        return 255;
    return slot.Child().GetFreePawnPromotionMoves(true);
}

bool TChessboard::IsWhitePromotionUnstoppable()
{
    if (m_byPieceCount[PC_WHITE_PAWNS] == 0)
        return false;
    int b = -1;
    for (int sq = 0; sq < 64 && b < 0; ++sq)
        if (m_board[sq] == WP)
            b = sq;
    if (b < 0)
        return false;
    if (IsWhiteToMove()) {
        const bool inCheck = m_chWhiteKingChecker >= 0;
        for (int sq = 48; sq < 56; ++sq) {
            if (m_board[sq] != WP)
                continue;
            const uint8_t p = static_cast<uint8_t>(sq);
            const int f = FileOf(p);
            if (!inCheck) {
                bool promote = false;
                {
                    TemporaryPieceRemoval pawn(*this, p);
                    if (m_board[Square(f, 7)] == EMPTY && !DoesBlackDefendSquare(*this, f, 7))
                        promote = true;
                }
                if (promote && PassesWhitePinRule(f, 6, f, 7))
                    return true;
                for (int tf = f - 1; tf <= f + 1; tf += 2) {
                    if (tf < 0 || tf > 7 || (m_board[Square(tf, 7)] & BLACK) == 0)
                        continue;
                    bool covered, second = false;
                    {
                        TemporaryPieceRemoval pawn(*this, p);
                        covered = DoesBlackDefendSquare(*this, tf, 7);
                        if (covered && CanWhitePawnCaptureOn(tf, 7)) {
                            const int of = tf + (tf - f);
                            TemporaryPieceRemoval other(*this, Square(of, 6));
                            uint8_t entries[40];
                            second = CollectLegalBlackAttackersWithKingXRay(tf, 7, entries) < 2;
                        }
                    }
                    if (second)
                        return true;
                    if (!covered && PassesWhitePinRule(f, 6, tf, 7))
                        return true;
                }
            } else if (m_chWhiteKingChecker != DOUBLE_CHECK && m_chWhiteKingChecker >= 56
                       && std::abs(FileOf(static_cast<uint8_t>(m_chWhiteKingChecker)) - f) == 1) {
                const int tf = FileOf(static_cast<uint8_t>(m_chWhiteKingChecker));
                bool covered;
                {
                    TemporaryPieceRemoval pawn(*this, p);
                    covered = DoesBlackDefendSquare(*this, tf, 7);
                }
                if (!covered && PassesWhitePinRule(f, 6, tf, 7))
                    return true;
            }
        }
        if (!inCheck) {
            for (int sq = 40; sq < 48 && m_wPliesLeft > 1; ++sq) {
                if (m_board[sq] != WP)
                    continue;
                const uint8_t p = static_cast<uint8_t>(sq);
                const int f = FileOf(p);
                if (m_byBlackKingRank == 7 && std::abs(m_byBlackKingFile - f) == 1) {
                    bool held;
                    {
                        TemporaryPieceRemoval pawn(*this, p);
                        uint8_t entry;
                        held = IsSquareAttackedByWhite(f, 6) && IsSquareAttackedByWhite(f, 7)
                               && !FindBlackAttackerPinMarked(f, 6, &entry) && !FindBlackAttackerPinMarked(f, 7, &entry);
                    }
                    if (held && PassesWhitePinRule(f, 5, f, 6))
                        return true;
                }
                const int order[3] = {f - 1, f + 1, f};
                for (int tf : order) {
                    if (tf < 0 || tf > 7)
                        continue;
                    const uint8_t t = Square(tf, 6), above = Square(tf, 7);
                    const bool possible = tf == f ? m_board[t] == EMPTY && m_board[above] == EMPTY
                                                  : (m_board[t] & BLACK) != 0 && m_board[above] == EMPTY;
                    if (!possible || IsSquareAttackedByBlack(tf, 6))
                        continue;
                    TTrialSlot slot(*this);
                    if (slot.MakeWhite(MakeMove(p, t, 0)) == 0)
                        continue;
                    TChessboard& child = slot.Child();
                    if (!child.IsSquareAttackedByBlack(tf, 7) && !child.CanOtherBlackPieceReachSquare(tf, 7)
                        && !child.BlackHasLegalMove())
                        return true;
                }
            }
        }
        if (inCheck && HasPromotableWhitePawn())
            return true;
    } else if (CanWhiteForcePromotion()) { // every Black reply still allows a forced promotion
        return true;
    }
    // The square rule.
    const uint8_t* c = m_byPieceCount;
    if (c[PC_BLACK_QUEENS] + c[PC_BLACK_ROOKS] + c[PC_BLACK_BISHOPS] + c[PC_BLACK_KNIGHTS] != 0)
        return false;
    for (int sq = b; sq < 64; ++sq) {
        if (m_board[sq] != WP)
            continue;
        const int f = FileOf(static_cast<uint8_t>(sq)), r = RankOf(static_cast<uint8_t>(sq));
        if (!(m_byBlackKingRank < r || 7 - r < std::abs(m_byBlackKingFile - f)))
            continue;
        bool blocked = false;
        for (int bf = std::max(0, f - 1); bf <= std::min(7, f + 1) && !blocked; ++bf)
            for (int br = r + 1; br <= 7 && !blocked; ++br)
                blocked = (m_board[Square(bf, br)] & BLACK) != 0;
        if (!blocked)
            return true;
    }
    return false;
}

// ---- Pawn counts and Black pawn mobility -----------------------------------------------------------------------

uint8_t TChessboard::CountBlackPawnsNearPromotion(bool withThirdRank) const
{
    const int limit = withThirdRank ? 24 : 16;
    uint8_t count = 0;
    for (int sq = 0; sq < limit; ++sq)
        if (m_board[sq] == BP)
            ++count;
    return count;
}

uint8_t TChessboard::CountWhitePawnsInBlackKingBox(int reach) const
{
    if (m_byPieceCount[PC_WHITE_PAWNS] == 0)
        return 0;
    const int kf = m_byBlackKingFile, kr = m_byBlackKingRank;
    int low = std::max(0, kr - reach - 1);
    if (low == 2)
        low = 1;
    uint8_t count = 0;
    for (int r = low; r <= std::min(7, kr + reach + 1); ++r)
        for (int f = std::max(0, kf - reach - 1); f <= std::min(7, kf + reach + 1); ++f)
            if (m_board[Square(f, r)] == WP)
                ++count;
    return count;
}

bool TChessboard::HasMovableBlackPawn() const
{
    if (m_byPieceCount[PC_BLACK_PAWNS] == 0)
        return false;
    for (int f = 0; f < 8; ++f)
        for (int r = 7; r >= 2; --r) {
            if (m_board[Square(f, r)] != BP)
                continue;
            if (m_board[Square(f, r - 1)] == EMPTY)
                return true;
            if ((f > 0 && (m_board[Square(f - 1, r - 1)] & WHITE) != 0)
                || (f < 7 && (m_board[Square(f + 1, r - 1)] & WHITE) != 0))
                return true;
        }
    return false;
}

bool TChessboard::CanBlackPawnMove(uint8_t square) const
{
    if (square < 8 || square > 63)
        return false;
    const int f = FileOf(square), r = RankOf(square);
    if (m_board[square - 8] == EMPTY && PassesBlackPinRule(f, r, f, r - 1))
        return true;
    if (f > 0 && (m_board[square - 9] & WHITE) != 0 && PassesBlackPinRule(f, r, f - 1, r - 1))
        return true;
    if (f < 7 && (m_board[square - 7] & WHITE) != 0 && PassesBlackPinRule(f, r, f + 1, r - 1))
        return true;
    if (r != 3)
        return false;
    if (f > 0 && m_board[square - 1] == WP && m_lastMove.from == square - 17 && m_lastMove.to == square - 1
        && PassesBlackPinRule(f, r, f - 1, r - 1) && !DoesBlackMoveExposeKing(MakeMove(square, static_cast<uint8_t>(square - 9))))
        return true;
    if (f == 7)
        return false;
    return m_board[square + 1] == WP && m_lastMove.from == square - 15 && m_lastMove.to == square + 1
           && PassesBlackPinRule(f, r, f + 1, r - 1) && !DoesBlackMoveExposeKing(MakeMove(square, static_cast<uint8_t>(square - 7)));
}

bool TChessboard::CanBlackPawnCaptureFrom(uint8_t square) const
{
    if (square < 8 || square > 63)
        return false;
    const int f = FileOf(square), r = RankOf(square);
    auto takes = [&](int tf) {
        const uint8_t code = m_board[Square(tf, r - 1)];
        return (code & WHITE) != 0 && code != WK && PassesBlackPinRule(f, r, tf, r - 1);
    };
    if (f > 0 && takes(f - 1))
        return true;
    return f < 7 && takes(f + 1);
}

bool TChessboard::CanSomeBlackPawnCapture() const
{
    if (m_byPieceCount[PC_BLACK_PAWNS] == 0)
        return false;
    for (int sq = 8; sq < 64; ++sq) {
        if (m_board[sq] != BP)
            continue;
        const int f = FileOf(static_cast<uint8_t>(sq)), r = RankOf(static_cast<uint8_t>(sq));
        for (int tf = f - 1; tf <= f + 1; tf += 2)
            if (tf >= 0 && tf <= 7 && (m_board[Square(tf, r - 1)] & WHITE) != 0 && PassesBlackPinRule(f, r, tf, r - 1))
                return true;
    }
    return false;
}

bool TChessboard::IsMobileBlackPawnGuardedByListedPiece() const
{
    if (m_pSearchContext == nullptr || m_byPieceCount[PC_BLACK_PAWNS] == 0)
        return false;
    const TSearchState& state = m_pSearchContext->m_state;
    if (state.m_byTrackedPieceCount == 0)
        return false;
    for (int i = 0; i < state.m_byMarkedBlackOfficerCount && i < 16; ++i) {
        const uint8_t s = state.m_byMarkedBlackOfficerSquares[i];
        if (s > 63)
            continue;
        const uint8_t code = m_board[s];
        if (code != BB && code != BR && code != BQ && code != BN)
            continue;
        const int sf = FileOf(s), sr = RankOf(s);
        for (int p = 8; p < 64; ++p) {
            if (m_board[p] != BP)
                continue;
            const int pf = FileOf(static_cast<uint8_t>(p)), pr = RankOf(static_cast<uint8_t>(p));
            const int df = std::abs(pf - sf), dr = std::abs(pr - sr);
            if (code == BN) {
                if (df * dr == 2 && CanBlackPawnMove(static_cast<uint8_t>(p)))
                    return true;
                continue;
            }
            if (std::max(df, dr) > 1 || !CanBlackPawnMove(static_cast<uint8_t>(p)))
                continue;
            if (code == BQ || (code == BB && df == 1 && dr == 1) || (code == BR && (df == 0 || dr == 0)))
                return true;
        }
    }
    return false;
}

// ---- One-colour tests for a Black bishop -----------------------------------------------------------------------

uint8_t GetKnightApproachSquares(uint8_t knightSquare, uint8_t kingSquare, uint8_t* pairs)
{
    if (knightSquare > 63 || kingSquare > 63)
        return 0;
    const int nf = FileOf(knightSquare), nr = RankOf(knightSquare), kf = FileOf(kingSquare), kr = RankOf(kingSquare);
    uint8_t count = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = kf + df, r = kr + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r) || std::abs(f - nf) * std::abs(r - nr) != 2 || count == 2)
                continue;
            pairs[2 * count] = static_cast<uint8_t>(f);
            pairs[2 * count + 1] = static_cast<uint8_t>(r);
            ++count;
        }
    return count;
}

bool TChessboard::AreKnightApproachSquaresCovered() const
{
    if (!m_bPieceSquaresValid)
        return false;
    for (int i = 0; i < m_byPieceCount[PC_WHITE_KNIGHTS] && i < 2; ++i) {
        uint8_t pairs[4];
        const uint8_t n = GetKnightApproachSquares(m_byWhiteKnightSquares[i], BlackKingSquare(), pairs);
        if (n == 0)
            return false;
        for (int j = 0; j < n; ++j) {
            const uint8_t code = m_board[Square(pairs[2 * j], pairs[2 * j + 1])];
            if ((code & BLACK) != 0 && code != BB)
                continue;
            uint8_t entries[40];
            if (CollectWhiteAttackersWithKingPinMarkedXRay(pairs[2 * j], pairs[2 * j + 1], entries) <= 1)
                return false;
        }
    }
    return true;
}

bool TChessboard::AreBlackPawnsOffSquareColour(int colour) const
{
    if (m_byPieceCount[PC_WHITE_PAWNS] + m_byPieceCount[PC_BLACK_PAWNS] == 0)
        return true;
    for (int sq = 8; sq < 64; ++sq) {
        if (m_board[sq] != BP)
            continue;
        const int f = FileOf(static_cast<uint8_t>(sq)), r = RankOf(static_cast<uint8_t>(sq));
        if (((f + r) & 1) == colour)
            return false;
        const uint8_t t = m_board[sq - 8];
        if ((t & BLACK) != 0)
            continue;
        if (t == EMPTY) {
            for (int tf = f - 1; tf <= f + 1; tf += 2)
                if (tf >= 0 && tf <= 7 && (m_board[Square(tf, r - 1)] & WHITE) != 0 && PassesBlackPinRule(f, r, tf, r - 1))
                    return false;
            if (!PassesBlackPinRule(f, r, f, r - 1))
                continue;
            if (!IsSquareAttackedByWhite(f, r - 1))
                return false;
        }
        if (IsSquareAttackedByBlack(f, r - 1))
            return false;
    }
    for (int sq = 8; sq < 56; ++sq) {
        if (m_board[sq] != WP)
            continue;
        const int f = FileOf(static_cast<uint8_t>(sq)), r = RankOf(static_cast<uint8_t>(sq));
        if (((f + r) & 1) != colour)
            return false;
        if (m_board[sq + 8] != BP && (r == 1 || sq > 39))
            return false;
    }
    return true;
}

uint8_t TChessboard::CanBlackBishopBeIgnored(uint8_t square) const
{
    if (square > 63)
        return 0;
    const int sf = FileOf(square), sr = RankOf(square);
    if (KingDistance(sf, sr, m_byBlackKingFile, m_byBlackKingRank) > 1)
        return 1;
    if (m_wPliesAtRoot >= m_wPliesLeft + 3) {
        const int slot2 = m_wPliesLeft + 2, slot3 = m_wPliesLeft + 3;
        if (m_pSearchContext != nullptr && slot3 < POSITION_STACK_SIZE) {
            const TChessboard* stack = m_pSearchContext->m_pPositionStack;
            if (stack[slot2].m_lastMove.to == square && stack[slot3].m_board[square] == EMPTY)
                return 1;
        }
        const TChessboard* grand = m_pParent != nullptr ? m_pParent->m_pParent : nullptr;
        if (grand != nullptr && grand->m_lastMove.to < 64 && grand->m_board[grand->m_lastMove.to] == BK
            && grand->m_pParent != nullptr && grand->m_pParent->m_chBlackKingChecker == -1)
            return 1;
    }
    if (IsSquareAttackedByWhite(sf, sr))
        return ((sf + sr) & 1) != ((m_byBlackKingFile + m_byBlackKingRank) & 1) ? 1 : 0;
    return 0;
}
