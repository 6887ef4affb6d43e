// Pawn tests: whether Black can stop an advanced White pawn, promotion races, pawn counts and Black pawn mobility,
// and the one-colour tests for a Black bishop.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/special_heuristics.h"

using namespace predicates;

// ---- Stopping a White pawn -----------------------------------------------------------------------------------

bool IsSquareCapturableAfterEveryWhiteMove(TChessboard& position, uint8_t square)
{
    if (position.m_wPliesLeft <= 1 || square > 63)
        return false;
    return !AnyWhiteTrialMove(position, [&](const TChessboard& c) { return !c.CanBlackTakeWhitePieceOn(square); });
}

bool CanBlackCheckThenReachSquare(TChessboard& position, uint8_t square)
{
    if (position.m_wPliesLeft <= 2 || square > 63)
        return false;
    const int sf = FileOf(square), sr = RankOf(square);
    TMove checks[MOVE_BUFFER];
    const uint8_t count = position.GenerateBlackCheckingMoves(checks);
    TTrialSlot slot(position);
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
            return !after.FindLegalBlackAttackerKingFirst(sf, sr, &entry)
                   && !CanAnyBlackPieceReachSquare(after, sf, sr);
        });
        if (!someReplyEscapes)
            return true;
    }
    return false;
}

uint8_t CanBlackStopAdvancedPawn(TChessboard& position, uint8_t square)
{
    if (square > 55)
        return 1;
    const int f = FileOf(square);
    const uint8_t t = static_cast<uint8_t>(square + 8);
    const int tf = FileOf(t), tr = RankOf(t);
    if (position.m_board[t] != EMPTY)
        return 1;
    if (position.CanBlackTakeWhitePieceOn(square))
        return 1;
    if (f >= 1 && f <= 6 && position.m_board[square - 1] == WP && position.m_board[square + 1] == WP)
        return 0;
    uint8_t entries[40];
    const uint8_t e = position.CollectLegalBlackAttackersWithKingXRay(tf, tr, entries);
    if (e > 0) {
        if (!position.CanWhitePawnCaptureOn(tf, tr) || e > 1)
            return 1;
        if (f > 0 && position.m_board[square - 1] == WP
            && position.CanBlackTakeWhitePieceOn(static_cast<uint8_t>(square - 1)))
            return 1;
        if (f < 7 && position.m_board[square + 1] == WP
            && position.CanBlackTakeWhitePieceOn(static_cast<uint8_t>(square + 1)))
            return 1;
    }
    if (position.m_chBlackKingChecker >= 0)
        return 0;
    if (!position.CanWhitePawnCaptureOn(tf, tr)) {
        TemporaryPieceRemoval pawn(position, square);
        return (CanAnyBlackPieceReachSquare(position, tf, tr) || CanBlackCheckThenReachSquare(position, t)) ? 1 : 0;
    }
    const uint8_t o = f > 0 && position.m_board[square - 1] == WP ? static_cast<uint8_t>(square - 1)
                                                                  : static_cast<uint8_t>(square + 1);
    bool g;
    {
        TemporaryPieceRemoval support(position, o);
        uint8_t entry;
        g = position.FindWhiteAttackerKingFirstPinMarked(tf, tr, &entry);
    }
    const int of = FileOf(o), orank = RankOf(o);
    if (!g && IsBlackKingNextTo(position, of, orank)
        && !position.IsAttackedByWhiteWithSquareEmptied(of, orank, position.BlackKingSquare()))
        return 1;
    const uint8_t n = position.CollectLegalBlackAttackers(of, orank, entries);
    for (int i = 0; i < n; ++i)
        if ((position.m_board[entries[i] & 0x3F] & 0x84) == 0x84)
            return 1;
    if (position.m_wPliesLeft <= 2)
        return 0;
    TMove checks[MOVE_BUFFER];
    const uint8_t count = position.GenerateBlackCheckingMoves(checks);
    TTrialSlot slot(position);
    for (int i = 0; i < count; ++i) {
        const uint8_t result = slot.MakeBlack(checks[i], false);
        if (result != 0 && ((result & 0x80) || IsSquareCapturableAfterEveryWhiteMove(slot.Child(), o)))
            return 1;
    }
    return 0;
}

bool CanBlackStopEveryPawnAdvance(TChessboard& position, uint8_t square)
{
    if (square > 55 || position.m_board[square] != WP)
        return true;
    const int f = FileOf(square), r = RankOf(square);
    const bool inCheck = position.m_chWhiteKingChecker >= 0;
    TTrialSlot slot(position);
    auto advanceNotStopped = [&](uint8_t to) {
        return slot.MakeWhite(MakeMove(square, to, 0)) != 0 && CanBlackStopAdvancedPawn(slot.Child(), to) == 0;
    };
    if (!inCheck && position.m_board[square + 8] == EMPTY && position.PassesWhitePinRule(f, r, f, r + 1)
        && advanceNotStopped(square + 8))
        return false;
    if (f > 0 && (position.m_board[square + 7] & BLACK) != 0
        && (!inCheck || position.m_chWhiteKingChecker == square + 7) && position.PassesWhitePinRule(f, r, f - 1, r + 1)
        && advanceNotStopped(square + 7))
        return false;
    if (f == 7)
        return true;
    const uint8_t right = static_cast<uint8_t>(square + 9);
    if ((position.m_board[right] & BLACK) == 0 || (inCheck && position.m_chWhiteKingChecker != right)
        || !position.PassesWhitePinRule(f, r, f + 1, r + 1))
        return true;
    if (slot.MakeWhite(MakeMove(square, right, 0)) == 0)
        return true;
    return CanBlackStopAdvancedPawn(slot.Child(), right) == 1;
}

bool CanAnyBlackPieceReachSquare(TChessboard&, int, int)
{
    // Not yet complete: the two-move reach rules of the Black pieces. Every square counts as reachable, so a
    // White pawn counts as stoppable and no promotion race is won on this ground.
    return true;
}

bool CanOtherBlackPieceReachSquare(TChessboard& position, int file, int rank)
{
    const TChessboard& p = position;
    const uint8_t target = Square(file, rank);
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = p.m_board[s];
        if (!(code & BLACK) || s == target)
            continue;
        if (code != BK && IsPinnedImmobileToBlackKing(p, FileOf(s), RankOf(s))) {
            // A pinned pawn may still matter: in front of its king with room to step, or on a diagonal in front
            // of the king that ends at the board's edge or at a White piece beyond it.
            const int f = FileOf(s), r = RankOf(s);
            bool exception = false;
            if (code == BP) {
                if (f == kf && r > 0 && p.m_board[Square(f, r - 1)] == EMPTY)
                    exception = true;
                for (int side = -1; side <= 1 && !exception; side += 2) {
                    if (f != kf + side || r != kr - 1)
                        continue;
                    const int bf = kf + 2 * side, br = kr - 2;
                    exception = kf == (side < 0 ? 1 : 6) || (IsOnBoard(bf, br) && (p.m_board[Square(bf, br)] & WHITE));
                }
            }
            if (!exception)
                continue;
        }
        if (CanBlackPieceReachSquare(p, s, target))
            return true;
    }
    return false;
}

// ---- Promotion races ----------------------------------------------------------------------------------------

uint8_t GetFreePawnPromotionMoves(TChessboard& position, bool captures)
{
    if (position.m_byPieceCount[PC_WHITE_PAWNS] == 0)
        return 255;
    if (!position.IsWhiteToMove()) {
        if (position.m_wPliesLeft == 0)
            return 255;
        TTrialSlot slot(position);
        if (position.m_chBlackKingChecker < 0) {
            TChessboard& pass = slot.Copy();
            TurnIntoBlackPass(pass, -1);
            return GetFreePawnPromotionMoves(pass, captures);
        }
        TMove evasions[MOVE_BUFFER];
        const uint8_t n = position.GenerateBlackEvasions(evasions);
        for (int i = 0; i < n; ++i) {
            const uint8_t result = slot.MakeBlack(evasions[i], false);
            if (result == 0)
                continue;
            if (result & 0x80)
                return 255;
            return GetFreePawnPromotionMoves(slot.Child(), captures);
        }
        return 1;
    }
    const bool inCheck = position.m_chWhiteKingChecker >= 0;
    int best = 255;
    for (int sq = 32; sq < 56; ++sq) {
        if (position.m_board[sq] != WP)
            continue;
        const uint8_t p = static_cast<uint8_t>(sq);
        const int f = FileOf(p), r = RankOf(p);
        if (r == 6) {
            const int order[3] = {f, f - 1, f + 1};
            for (int tf : order) {
                if (tf < 0 || tf > 7)
                    continue;
                const uint8_t t = Square(tf, 7);
                const bool possible =
                    tf == f ? !inCheck && position.m_board[t] == EMPTY
                            : (position.m_board[t] & BLACK) != 0 && (!inCheck || position.m_chWhiteKingChecker == t);
                if (!possible)
                    continue;
                TemporaryPieceRemoval pawn(position, p);
                if (!position.IsSquareAttackedByBlack(tf, 7))
                    return 1;
                if (IsBlackKingNextTo(position, tf, 7) && position.IsSquareAttackedByWhiteScan(tf, 7))
                    return 1;
            }
        }
        // Black's long-range defenders.
        bool rookFree, bishopsFree;
        const uint8_t* c = position.m_byPieceCount;
        if ((position.m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) == 0) {
            rookFree = c[PC_BLACK_QUEENS] + c[PC_BLACK_ROOKS] != 0;
            bishopsFree = !rookFree && c[PC_BLACK_BISHOPS] != 0;
        } else {
            rookFree = !(CountBlockedTrackedBlackQueens(position) == c[PC_BLACK_QUEENS]
                         && CountBlockedTrackedBlackRooks(position) == c[PC_BLACK_ROOKS]);
            bishopsFree = !rookFree && CountBlockedTrackedBlackBishops(position) != c[PC_BLACK_BISHOPS];
        }
        bool walk = !rookFree;
        if (walk && bishopsFree)
            walk = r == 5 && !CanBlackStopEveryPawnAdvance(position, p);
        if (walk) {
            bool free = true;
            for (int wr = r + 1; wr <= 7 && free; ++wr) {
                if ((position.m_board[Square(f, wr)] & BLACK) != 0)
                    free = false;
                else if (position.IsSquareAttackedByWhite(f, wr))
                    free = !position.IsSquareAttackedByBlackIgnoringKing(f, wr);
                else
                    free = !position.IsSquareAttackedByBlack(f, wr);
            }
            if (free) {
                best = std::min(best, 7 - r);
                continue;
            }
        }
        if (!captures)
            continue;
        for (int tf = f - 1; tf <= f + 1; tf += 2) {
            if (tf < 0 || tf > 7 || (position.m_board[Square(tf, r + 1)] & BLACK) == 0
                || DoesBlackDefendSquare(position, tf, r + 1))
                continue;
            if (r == 6) {
                best = 1;
                continue;
            }
            TTrialSlot slot(position);
            if (slot.MakeWhite(MakeMove(p, Square(tf, r + 1), 0)) != 0
                && GetFreePawnPromotionMoves(slot.Child(), false) != 255)
                best = std::min(best, 7 - r);
        }
    }
    return static_cast<uint8_t>(best);
}

uint8_t GetPromotionMovesAfterKingCapture(TChessboard& position, uint8_t square)
{
    if (square > 63)
        return 255;
    const uint8_t* c = position.m_byPieceCount;
    const int officers = c[PC_BLACK_QUEENS] + c[PC_BLACK_ROOKS] + c[PC_BLACK_BISHOPS] + c[PC_BLACK_KNIGHTS];
    const uint8_t code = position.m_board[square];
    if (officers > 1 || (officers == 1 && !((code & BLACK) != 0 && (code & KIND_MASK) >= KIND_BISHOP)))
        return 255;
    const int f = FileOf(square), r = RankOf(square);
    if (!IsWhiteKingNextTo(position, f, r) || position.IsSquareAttackedByBlackWithout(f, r, position.WhiteKingSquare()))
        return 255;
    TTrialSlot slot(position);
    if (slot.MakeWhite(MakeMove(position.WhiteKingSquare(), square, 0)) == 0)
        return 255;
    return GetFreePawnPromotionMoves(slot.Child(), true);
}

bool IsWhitePromotionUnstoppable(TChessboard& position)
{
    if (position.m_byPieceCount[PC_WHITE_PAWNS] == 0)
        return false;
    int b = -1;
    for (int sq = 0; sq < 64 && b < 0; ++sq)
        if (position.m_board[sq] == WP)
            b = sq;
    if (b < 0)
        return false;
    if (position.IsWhiteToMove()) {
        const bool inCheck = position.m_chWhiteKingChecker >= 0;
        for (int sq = 48; sq < 56; ++sq) {
            if (position.m_board[sq] != WP)
                continue;
            const uint8_t p = static_cast<uint8_t>(sq);
            const int f = FileOf(p);
            if (!inCheck) {
                bool promote = false;
                {
                    TemporaryPieceRemoval pawn(position, p);
                    if (position.m_board[Square(f, 7)] == EMPTY && !DoesBlackDefendSquare(position, f, 7))
                        promote = true;
                }
                if (promote && position.PassesWhitePinRule(f, 6, f, 7))
                    return true;
                for (int tf = f - 1; tf <= f + 1; tf += 2) {
                    if (tf < 0 || tf > 7 || (position.m_board[Square(tf, 7)] & BLACK) == 0)
                        continue;
                    bool covered, second = false;
                    {
                        TemporaryPieceRemoval pawn(position, p);
                        covered = DoesBlackDefendSquare(position, tf, 7);
                        if (covered && position.CanWhitePawnCaptureOn(tf, 7)) {
                            const int of = tf + (tf - f);
                            TemporaryPieceRemoval other(position, Square(of, 6));
                            uint8_t entries[40];
                            second = position.CollectLegalBlackAttackersWithKingXRay(tf, 7, entries) < 2;
                        }
                    }
                    if (second)
                        return true;
                    if (!covered && position.PassesWhitePinRule(f, 6, tf, 7))
                        return true;
                }
            } else if (position.m_chWhiteKingChecker != DOUBLE_CHECK && position.m_chWhiteKingChecker >= 56
                       && std::abs(FileOf(static_cast<uint8_t>(position.m_chWhiteKingChecker)) - f) == 1) {
                const int tf = FileOf(static_cast<uint8_t>(position.m_chWhiteKingChecker));
                bool covered;
                {
                    TemporaryPieceRemoval pawn(position, p);
                    covered = DoesBlackDefendSquare(position, tf, 7);
                }
                if (!covered && position.PassesWhitePinRule(f, 6, tf, 7))
                    return true;
            }
        }
        if (!inCheck) {
            for (int sq = 40; sq < 48 && position.m_wPliesLeft > 1; ++sq) {
                if (position.m_board[sq] != WP)
                    continue;
                const uint8_t p = static_cast<uint8_t>(sq);
                const int f = FileOf(p);
                if (position.m_byBlackKingRank == 7 && std::abs(position.m_byBlackKingFile - f) == 1) {
                    bool held;
                    {
                        TemporaryPieceRemoval pawn(position, p);
                        uint8_t entry;
                        held = position.IsSquareAttackedByWhite(f, 6) && position.IsSquareAttackedByWhite(f, 7)
                               && !position.FindBlackAttackerPinMarked(f, 6, &entry)
                               && !position.FindBlackAttackerPinMarked(f, 7, &entry);
                    }
                    if (held && position.PassesWhitePinRule(f, 5, f, 6))
                        return true;
                }
                const int order[3] = {f - 1, f + 1, f};
                for (int tf : order) {
                    if (tf < 0 || tf > 7)
                        continue;
                    const uint8_t t = Square(tf, 6), above = Square(tf, 7);
                    const bool possible = tf == f
                                              ? position.m_board[t] == EMPTY && position.m_board[above] == EMPTY
                                              : (position.m_board[t] & BLACK) != 0 && position.m_board[above] == EMPTY;
                    if (!possible || position.IsSquareAttackedByBlack(tf, 6))
                        continue;
                    TTrialSlot slot(position);
                    if (slot.MakeWhite(MakeMove(p, t, 0)) == 0)
                        continue;
                    TChessboard& child = slot.Child();
                    if (!child.IsSquareAttackedByBlack(tf, 7) && !CanOtherBlackPieceReachSquare(child, tf, 7)
                        && !BlackHasLegalMove(child))
                        return true;
                }
            }
        }
        if (inCheck && HasPromotableWhitePawn(position))
            return true;
    } else if (CanWhiteForcePromotion(position)) { // every Black reply still allows a forced promotion
        return true;
    }
    // The square rule.
    const uint8_t* c = position.m_byPieceCount;
    if (c[PC_BLACK_QUEENS] + c[PC_BLACK_ROOKS] + c[PC_BLACK_BISHOPS] + c[PC_BLACK_KNIGHTS] != 0)
        return false;
    for (int sq = b; sq < 64; ++sq) {
        if (position.m_board[sq] != WP)
            continue;
        const int f = FileOf(static_cast<uint8_t>(sq)), r = RankOf(static_cast<uint8_t>(sq));
        if (!(position.m_byBlackKingRank < r || 7 - r < std::abs(position.m_byBlackKingFile - f)))
            continue;
        bool blocked = false;
        for (int bf = std::max(0, f - 1); bf <= std::min(7, f + 1) && !blocked; ++bf)
            for (int br = r + 1; br <= 7 && !blocked; ++br)
                blocked = (position.m_board[Square(bf, br)] & BLACK) != 0;
        if (!blocked)
            return true;
    }
    return false;
}

// ---- Pawn counts and Black pawn mobility -----------------------------------------------------------------------

uint8_t CountBlackPawnsNearPromotion(const TChessboard& position, bool withThirdRank)
{
    const int limit = withThirdRank ? 24 : 16;
    uint8_t count = 0;
    for (int sq = 0; sq < limit; ++sq)
        if (position.m_board[sq] == BP)
            ++count;
    return count;
}

uint8_t CountWhitePawnsInBlackKingBox(const TChessboard& position, int reach)
{
    if (position.m_byPieceCount[PC_WHITE_PAWNS] == 0)
        return 0;
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    int low = std::max(0, kr - reach - 1);
    if (low == 2)
        low = 1;
    uint8_t count = 0;
    for (int r = low; r <= std::min(7, kr + reach + 1); ++r)
        for (int f = std::max(0, kf - reach - 1); f <= std::min(7, kf + reach + 1); ++f)
            if (position.m_board[Square(f, r)] == WP)
                ++count;
    return count;
}

bool HasMovableBlackPawn(const TChessboard& position)
{
    if (position.m_byPieceCount[PC_BLACK_PAWNS] == 0)
        return false;
    for (int f = 0; f < 8; ++f)
        for (int r = 7; r >= 2; --r) {
            if (position.m_board[Square(f, r)] != BP)
                continue;
            if (position.m_board[Square(f, r - 1)] == EMPTY)
                return true;
            if ((f > 0 && (position.m_board[Square(f - 1, r - 1)] & WHITE) != 0)
                || (f < 7 && (position.m_board[Square(f + 1, r - 1)] & WHITE) != 0))
                return true;
        }
    return false;
}

bool CanBlackPawnMove(const TChessboard& position, uint8_t square)
{
    if (square < 8 || square > 63)
        return false;
    const int f = FileOf(square), r = RankOf(square);
    if (position.m_board[square - 8] == EMPTY && position.PassesBlackPinRule(f, r, f, r - 1))
        return true;
    if (f > 0 && (position.m_board[square - 9] & WHITE) != 0 && position.PassesBlackPinRule(f, r, f - 1, r - 1))
        return true;
    if (f < 7 && (position.m_board[square - 7] & WHITE) != 0 && position.PassesBlackPinRule(f, r, f + 1, r - 1))
        return true;
    if (r != 3)
        return false;
    if (f > 0 && position.m_board[square - 1] == WP && position.m_lastMove.from == square - 17
        && position.m_lastMove.to == square - 1 && position.PassesBlackPinRule(f, r, f - 1, r - 1)
        && !position.DoesBlackMoveExposeKing(MakeMove(square, static_cast<uint8_t>(square - 9))))
        return true;
    if (f == 7)
        return false;
    return position.m_board[square + 1] == WP && position.m_lastMove.from == square - 15
           && position.m_lastMove.to == square + 1 && position.PassesBlackPinRule(f, r, f + 1, r - 1)
           && !position.DoesBlackMoveExposeKing(MakeMove(square, static_cast<uint8_t>(square - 7)));
}

bool CanBlackPawnCaptureFrom(const TChessboard& position, uint8_t square)
{
    if (square < 8 || square > 63)
        return false;
    const int f = FileOf(square), r = RankOf(square);
    auto takes = [&](int tf) {
        const uint8_t code = position.m_board[Square(tf, r - 1)];
        return (code & WHITE) != 0 && code != WK && position.PassesBlackPinRule(f, r, tf, r - 1);
    };
    if (f > 0 && takes(f - 1))
        return true;
    return f < 7 && takes(f + 1);
}

bool CanSomeBlackPawnCapture(const TChessboard& position)
{
    if (position.m_byPieceCount[PC_BLACK_PAWNS] == 0)
        return false;
    for (int sq = 8; sq < 64; ++sq) {
        if (position.m_board[sq] != BP)
            continue;
        const int f = FileOf(static_cast<uint8_t>(sq)), r = RankOf(static_cast<uint8_t>(sq));
        for (int tf = f - 1; tf <= f + 1; tf += 2)
            if (tf >= 0 && tf <= 7 && (position.m_board[Square(tf, r - 1)] & WHITE) != 0
                && position.PassesBlackPinRule(f, r, tf, r - 1))
                return true;
    }
    return false;
}

bool IsMobileBlackPawnGuardedByListedPiece(const TChessboard& position)
{
    if (position.m_pSearchContext == nullptr || position.m_byPieceCount[PC_BLACK_PAWNS] == 0)
        return false;
    const TSearchState& state = position.m_pSearchContext->m_state;
    if (state.m_byTrackedPieceCount == 0)
        return false;
    for (int i = 0; i < state.m_byMarkedBlackOfficerCount && i < 16; ++i) {
        const uint8_t s = state.m_byMarkedBlackOfficerSquares[i];
        if (s > 63)
            continue;
        const uint8_t code = position.m_board[s];
        if (code != BB && code != BR && code != BQ && code != BN)
            continue;
        const int sf = FileOf(s), sr = RankOf(s);
        for (int p = 8; p < 64; ++p) {
            if (position.m_board[p] != BP)
                continue;
            const int pf = FileOf(static_cast<uint8_t>(p)), pr = RankOf(static_cast<uint8_t>(p));
            const int df = std::abs(pf - sf), dr = std::abs(pr - sr);
            if (code == BN) {
                if (df * dr == 2 && CanBlackPawnMove(position, static_cast<uint8_t>(p)))
                    return true;
                continue;
            }
            if (std::max(df, dr) > 1 || !CanBlackPawnMove(position, static_cast<uint8_t>(p)))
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

bool AreKnightApproachSquaresCovered(const TChessboard& position)
{
    if (!position.m_bPieceSquaresValid)
        return false;
    for (int i = 0; i < position.m_byPieceCount[PC_WHITE_KNIGHTS] && i < 2; ++i) {
        uint8_t pairs[4];
        const uint8_t n =
            GetKnightApproachSquares(position.m_byWhiteKnightSquares[i], position.BlackKingSquare(), pairs);
        if (n == 0)
            return false;
        for (int j = 0; j < n; ++j) {
            const uint8_t code = position.m_board[Square(pairs[2 * j], pairs[2 * j + 1])];
            if ((code & BLACK) != 0 && code != BB)
                continue;
            uint8_t entries[40];
            if (position.CollectWhiteAttackersWithKingPinMarkedXRay(pairs[2 * j], pairs[2 * j + 1], entries) <= 1)
                return false;
        }
    }
    return true;
}

bool AreBlackPawnsOffSquareColour(const TChessboard& position, int colour)
{
    if (position.m_byPieceCount[PC_WHITE_PAWNS] + position.m_byPieceCount[PC_BLACK_PAWNS] == 0)
        return true;
    for (int sq = 8; sq < 64; ++sq) {
        if (position.m_board[sq] != BP)
            continue;
        const int f = FileOf(static_cast<uint8_t>(sq)), r = RankOf(static_cast<uint8_t>(sq));
        if (((f + r) & 1) == colour)
            return false;
        const uint8_t t = position.m_board[sq - 8];
        if ((t & BLACK) != 0)
            continue;
        if (t == EMPTY) {
            for (int tf = f - 1; tf <= f + 1; tf += 2)
                if (tf >= 0 && tf <= 7 && (position.m_board[Square(tf, r - 1)] & WHITE) != 0
                    && position.PassesBlackPinRule(f, r, tf, r - 1))
                    return false;
            if (!position.PassesBlackPinRule(f, r, f, r - 1))
                continue;
            if (!position.IsSquareAttackedByWhite(f, r - 1))
                return false;
        }
        if (position.IsSquareAttackedByBlack(f, r - 1))
            return false;
    }
    for (int sq = 8; sq < 56; ++sq) {
        if (position.m_board[sq] != WP)
            continue;
        const int f = FileOf(static_cast<uint8_t>(sq)), r = RankOf(static_cast<uint8_t>(sq));
        if (((f + r) & 1) != colour)
            return false;
        if (position.m_board[sq + 8] != BP && (r == 1 || sq > 39))
            return false;
    }
    return true;
}

uint8_t CanBlackBishopBeIgnored(const TChessboard& position, uint8_t square)
{
    if (square > 63)
        return 0;
    const int sf = FileOf(square), sr = RankOf(square);
    if (KingDistance(sf, sr, position.m_byBlackKingFile, position.m_byBlackKingRank) > 1)
        return 1;
    if (position.m_wPliesAtRoot >= position.m_wPliesLeft + 3) {
        const int slot2 = position.m_wPliesLeft + 2, slot3 = position.m_wPliesLeft + 3;
        if (position.m_pSearchContext != nullptr && slot3 < POSITION_STACK_SIZE) {
            const TChessboard* stack = position.m_pSearchContext->m_pPositionStack;
            if (stack[slot2].m_lastMove.to == square && stack[slot3].m_board[square] == EMPTY)
                return 1;
        }
        const TChessboard* grand = position.m_pParent != nullptr ? position.m_pParent->m_pParent : nullptr;
        if (grand != nullptr && grand->m_lastMove.to < 64 && grand->m_board[grand->m_lastMove.to] == BK
            && grand->m_pParent != nullptr && grand->m_pParent->m_chBlackKingChecker == -1)
            return 1;
    }
    if (position.IsSquareAttackedByWhite(sf, sr))
        return ((sf + sr) & 1) != ((position.m_byBlackKingFile + position.m_byBlackKingRank) & 1) ? 1 : 0;
    return 0;
}
