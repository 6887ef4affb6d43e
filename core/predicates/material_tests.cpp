// Material and capture tests: short material searches for Black, whether White can safely take on a square,
// whether Black can save an attacked piece, promotion threats, and the static exchange tests.
#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/search_hooks.h"
#include "core/rules/special_heuristics.h"

using namespace predicates;

namespace {

// The first piece walking from (f, r) exclusive in direction (df, dr) has all bits of mask; `emptied` counts as
// empty.
bool FirstBeyondMatches(const uint8_t* board, int f, int r, int df, int dr, uint8_t mask, int emptied = -1)
{
    const int sq = FirstPieceOnRay(board, f, r, df, dr, emptied);
    return sq >= 0 && (board[sq] & mask) == mask;
}

// Moving the piece on c (to s) uncovers the Black king: c shields it from a White line piece behind, unless the
// move stays on that line.
bool UncoversBlackKing(const TChessboard& p, uint8_t c, uint8_t s)
{
    const int cf = FileOf(c), cr = RankOf(c), kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    const int sf = FileOf(s), sr = RankOf(s);
    if (!AreAligned(cf, cr, kf, kr) || !IsPathEmpty(p.m_board, cf, cr, kf, kr))
        return false;
    const int df = Sign(cf - kf), dr = Sign(cr - kr);
    if (AreStraight(cf, cr, kf, kr)) {
        if ((cf == kf && sf == kf) || (cr == kr && sr == kr))
            return false;
        return FirstBeyondMatches(p.m_board, cf, cr, df, dr, 0x48);
    }
    if (AreDiagonal(sf, sr, kf, kr) && Sign(sf - kf) == df && Sign(sr - kr) == dr)
        return false;
    return FirstBeyondMatches(p.m_board, cf, cr, df, dr, 0x44);
}

// The value of the cheapest White attacker among the entries without marks, 99 when none.
int CheapestUnmarked(const TChessboard& p, const uint8_t* entries, int count, int* index = nullptr)
{
    int best = 99;
    for (int i = 0; i < count; ++i) {
        if (entries[i] >= 64)
            continue;
        const int v = MaterialValue(p.m_board[entries[i]]);
        if (v < best) {
            best = v;
            if (index != nullptr)
                *index = i;
        }
    }
    return best;
}

} // namespace

bool WinsByExchange(const TChessboard& p, uint8_t s)
{
    const int f = FileOf(s), r = RankOf(s);
    const int value = MaterialValue(p.m_board[s]);
    uint8_t entries[40];
    uint8_t count = p.CollectWhiteAttackersWithKingPinMarkedXRay(f, r, entries);
    if (p.m_dwSpecialHeuristics & SH_SWEEPINGWHITEROOK)
        KeepWhiteRookSquares(p, entries, count);
    if (count == 0)
        return false;
    const int cheapest = CheapestUnmarked(p, entries, count);
    if (cheapest == 99)
        return false;
    if (cheapest < value)
        return true;
    uint8_t entry;
    if (p.FindLegalBlackAttacker(f, r, &entry))
        return false;
    return !(count == 1 && KingDistance(p.m_byBlackKingFile, p.m_byBlackKingRank, f, r) <= 1);
}

namespace {

// White's counter-threat of a promotion after a Black move: the best value over the White pawns on the 7th rank.
int WhitePromotionCounterThreat(TChessboard& p)
{
    int best = 0;
    for (int sq = 48; sq < 56; ++sq) {
        if (p.m_board[sq] != WP)
            continue;
        const int f = FileOf(static_cast<uint8_t>(sq));
        int w = 0;
        uint8_t out[2];
        for (int cf = f - 1; cf <= f + 1; cf += 2) {
            if (cf < 0 || cf > 7 || (p.m_board[Square(cf, 7)] & BLACK) == 0)
                continue;
            EvaluateWhitePromotionThreat(p, out, f, 6, cf, 7);
            if (out[0] != 0)
                w = std::max(w, out[1] + MaterialValue(p.m_board[Square(cf, 7)]));
        }
        if (p.m_board[Square(f, 7)] == EMPTY && w < 8) {
            EvaluateWhitePromotionThreat(p, out, f, 6, f, 7);
            if (out[0] != 0)
                w = std::max<int>(w, out[1]);
        }
        best = std::max(best, w);
    }
    return best;
}

// White mates in two with checks (the searches' test, through the hook table). Without the searches the answer
// is "mate possible", which makes no Black capture count as a gain.
bool HasWhiteCheckingMateInTwoHook(TChessboard& p)
{
    if (SearchHooks.m_pfnHasWhiteCheckingMateInTwo == nullptr)
        return true;
    return SearchHooks.m_pfnHasWhiteCheckingMateInTwo(p);
}

bool BlackKingZoneDominated(TChessboard& p) { return IsBlackKingZoneDominated(p); }

} // namespace

void KeepWhiteRookSquares(const TChessboard& position, uint8_t* entries, uint8_t& count)
{
    uint8_t kept = 0;
    for (int i = 0; i < count; ++i)
        if (position.m_board[entries[i] & 0x3F] == WR)
            entries[kept++] = entries[i];
    count = kept;
}

// ---- Material searches ------------------------------------------------------------------------------------

bool IsBlackKingZoneDominated(TChessboard& position)
{
    return CountWhitePiecesControllingBlackKingZone(position) > 2 && !HasMobileBlackMinorOrMajorPiece(position);
}

bool CanWhiteGainMaterialWithTest(TChessboard&, int, int)
{
    // Not yet complete: the White material-gain search (Black's counter-threat rule is not settled), so no gain
    // is ever reported and the heuristics asking stay off.
    return false;
}

bool CanWhiteWinMaterialNearKing(TChessboard& position)
{
    if (position.m_wPliesLeft < 5 || position.m_pSearchContext == nullptr)
        return false;
    TSearchState& state = position.m_pSearchContext->m_state;
    auto saved = state.m_pfnMaterialGainTest;
    state.m_pfnMaterialGainTest = &BlackKingZoneDominated;
    const bool result = CanWhiteGainMaterialWithTest(position, 3, 0);
    state.m_pfnMaterialGainTest = saved;
    return result;
}

uint8_t CanBlackForceMaterialGain(TChessboard& position, uint8_t plies, int16_t threshold, int16_t balance,
                                  TMove* moves)
{
    TMove list[MOVE_BUFFER];
    TTrialSlot slot(position);
    if ((plies & 1) == 0) {
        const int count = GenerateWhiteTrialMoves(position, list);
        for (int i = 0; i < count; ++i) {
            const int d = MaterialValue(position.m_board[list[i].to]);
            const int n = list[i].PromotionKind() != 0 ? MaterialValue(list[i].PromotionKind()) - 1 : 0;
            if (slot.MakeWhite(list[i]) == 0)
                continue;
            if (CanBlackForceMaterialGain(slot.Child(), static_cast<uint8_t>(plies - 1), threshold,
                                                       static_cast<int16_t>(balance - n - d), nullptr) == 0)
                return 0;
        }
        return 1;
    }
    const int count = GenerateBlackTrialMoves(position, list);
    int legal = 0;
    uint8_t appended = 0;
    for (int i = 0; i < count; ++i) {
        const TMove move = list[i];
        const uint8_t result = slot.MakeBlack(move, false);
        if (result == 0)
            continue;
        ++legal;
        if (result & 0x80) {
            if (moves != nullptr)
                moves[0] = move;
            return 1;
        }
        const uint8_t target = position.m_board[move.to];
        const int l = (target & WHITE) != 0 ? MaterialValue(target) : 0;
        const int m = move.PromotionKind() != 0 && position.m_board[move.from] == BP
                          ? MaterialValue(move.PromotionKind()) - 2
                          : 0;
        TChessboard& child = slot.Child();
        bool gains = false;
        if (balance + l + m >= threshold) {
            const int threat = std::max<int>(WhitePromotionCounterThreat(child), GetWhiteImmediateCaptureValue(child));
            gains = balance + l + m - threat >= threshold && !HasWhiteCheckingMateInTwoHook(child);
        }
        if (!gains && plies > 1)
            gains = CanBlackForceMaterialGain(child, static_cast<uint8_t>(plies - 1), threshold,
                                                    static_cast<int16_t>(balance + l + m), nullptr) != 0;
        if (gains) {
            if (moves == nullptr)
                return 1;
            moves[appended++] = move;
        }
    }
    if (legal > 0)
        return appended;
    return position.m_chBlackKingChecker >= 0 ? 0 : 1;
}

int8_t GetDiscoveredCheckerOfWhitePawnMove(const TChessboard& position, uint8_t from, uint8_t to)
{
    if (from > 63 || to > 63)
        return -1;
    const int ff = FileOf(from), fr = RankOf(from), tf = FileOf(to);
    const int kf = position.m_byBlackKingFile, kr = position.m_byBlackKingRank;
    const uint8_t v = Square(tf, fr);
    // The squares as after the capture: from and the captured pawn's square empty, the pawn on to.
    auto emptyAfter = [&](int sq) { return sq != to && (sq == from || sq == v || position.m_board[sq] == EMPTY); };
    auto between = [&](int f1, int r1) {
        const int step = Sign(kf - f1) + 8 * Sign(kr - r1);
        for (int sq = Square(f1, r1) + step; sq != Square(kf, kr); sq += step)
            if (!emptyAfter(sq))
                return false;
        return true;
    };
    auto firstBeyond = [&](int f1, int r1, uint8_t mask) -> int8_t {
        const int df = Sign(f1 - kf), dr = Sign(r1 - kr);
        for (int f = f1 + df, r = r1 + dr; IsOnBoard(f, r); f += df, r += dr) {
            const uint8_t sq = Square(f, r);
            if (emptyAfter(sq))
                continue;
            return sq != to && (position.m_board[sq] & mask) == mask ? static_cast<int8_t>(sq) : -1;
        }
        return -1;
    };
    int8_t found;
    if (AreDiagonal(tf, fr, kf, kr) && between(tf, fr) && (found = firstBeyond(tf, fr, 0x44)) >= 0)
        return found;
    if (fr == kr && tf != kf && between(tf, fr) && (found = firstBeyond(tf, fr, 0x48)) >= 0)
        return found;
    if (AreStraight(ff, fr, kf, kr) && between(ff, fr) && (found = firstBeyond(ff, fr, 0x48)) >= 0)
        return found;
    if (AreDiagonal(ff, fr, kf, kr) && !AreDiagonal(tf, RankOf(to), kf, kr) && between(ff, fr)
        && (found = firstBeyond(ff, fr, 0x44)) >= 0)
        return found;
    return -1;
}

bool CanWhiteCaptureOnSquare(TChessboard& position, int file, int rank)
{
    if (!IsOnBoard(file, rank))
        return false;
    const uint8_t s = Square(file, rank);
    const uint8_t whiteKing = position.WhiteKingSquare(), blackKing = position.BlackKingSquare();
    if (IsWhiteKingNextTo(position, file, rank) && !position.IsSquareAttackedByBlackWithout(file, rank, whiteKing))
        return true;
    if (position.m_chWhiteKingChecker >= 0 && position.m_chWhiteKingChecker != s)
        return false;
    uint8_t entries[40];
    const uint8_t k = position.CollectLegalWhiteAttackers(file, rank, entries);
    // En passant of a Black pawn that has just made its double step onto s.
    if (position.m_board[s] == BP && rank == 4 && position.m_lastMove.to == s
        && position.m_lastMove.from - position.m_lastMove.to == 16 && position.IsWhiteToMove()
        && position.m_pParent != nullptr) {
        const uint8_t landing = static_cast<uint8_t>(s + 8);
        for (int pf = file - 1; pf <= file + 1; pf += 2) {
            if (pf < 0 || pf > 7 || position.m_board[Square(pf, 4)] != WP)
                continue;
            const TMove capture = MakeMove(Square(pf, 4), landing);
            if (position.DoesWhiteMoveExposeKing(capture))
                continue;
            TemporaryPieceRemoval pawn(position, capture.from);
            uint8_t entry;
            const bool good =
                IsDiscoveredCheckByWhitePawnMove(position, capture)
                || !position.FindLegalBlackAttackerWithSquareEmptied(FileOf(landing), RankOf(landing), &entry, s);
            if (!good)
                continue;
            if (!IsBlackKingNextTo(position, FileOf(landing), RankOf(landing)))
                return true;
            const uint8_t savedS = position.m_board[s], savedKing = position.m_board[blackKing];
            position.m_board[s] = EMPTY;
            position.m_board[blackKing] = EMPTY;
            const bool covered = position.IsSquareAttackedByWhiteScan(FileOf(landing), RankOf(landing));
            position.m_board[s] = savedS;
            position.m_board[blackKing] = savedKing;
            if (covered)
                return true;
        }
    }
    if (k == 0)
        return false;
    for (int i = 0; i < k; ++i) {
        const uint8_t c = entries[i] & 0x3F;
        bool good;
        if (position.m_board[c] == WP && FileOf(c) != file && position.m_board[s] == EMPTY)
            good = IsDiscoveredCheckByWhitePawnMove(position, MakeMove(c, s));
        else
            good = UncoversBlackKing(position, c, s);
        if (!good) {
            uint8_t entry;
            good = !position.FindLegalBlackAttackerWithSquareEmptied(file, rank, &entry, c);
        }
        if (good && (k > 1 || !IsBlackKingNextTo(position, file, rank)))
            return true;
    }
    return false;
}

bool CanBlackSavePieceOnSquare(TChessboard& position, int file, int rank)
{
    if (!IsOnBoard(file, rank))
        return false;
    const uint8_t square = Square(file, rank);
    TMove list[MOVE_BUFFER];
    const int count = GenerateBlackTrialMoves(position, list);
    TTrialSlot slot(position);
    for (int i = 0; i < count; ++i) {
        const TMove move = list[i];
        const uint8_t result = slot.MakeBlack(move, false);
        if (result == 0)
            continue;
        if (result & 0x80)
            return true;
        TChessboard& child = slot.Child();
        const uint8_t looked = move.from == square && move.from != move.to ? move.to : square;
        if (move.from == square && move.from != move.to) {
            const uint8_t captured = position.m_board[move.to];
            if ((captured & WHITE) != 0 && (captured & KIND_MASK) > KIND_PAWN)
                return true;
        }
        const int lf = FileOf(looked), lr = RankOf(looked);
        if (!child.CanWhitePawnCaptureOn(lf, lr) && !CanWhiteCaptureOnSquare(child, lf, lr))
            return true;
    }
    return false;
}

void EvaluateWhitePromotionThreat(TChessboard& position, uint8_t* out, int fromFile, int fromRank, int toFile,
                                  int toRank)
{
    out[0] = 0;
    out[1] = 0;
    if (!IsOnBoard(fromFile, fromRank) || !IsOnBoard(toFile, toRank))
        return;
    const uint8_t to = Square(toFile, toRank);
    if (position.m_chWhiteKingChecker >= 0 && position.m_chWhiteKingChecker != to)
        return;
    if (!position.PassesWhitePinRule(fromFile, fromRank, toFile, toRank))
        return;
    TemporaryPieceRemoval pawn(position, Square(fromFile, fromRank));
    uint8_t entry;
    const bool piece = position.FindLegalBlackAttacker(toFile, toRank, &entry);
    const bool kingNext = IsBlackKingNextTo(position, toFile, toRank);
    const bool covered = position.IsSquareAttackedByWhite(toFile, toRank);
    if (!piece && (!kingNext || covered)) {
        out[0] = 1;
        out[1] = 8;
        return;
    }
    if (!covered || !piece)
        return;
    const int w = MaterialValue(position.m_board[entry & 0x3F]);
    if (!kingNext) {
        out[0] = 1;
        out[1] = static_cast<uint8_t>(w - 1);
        return;
    }
    uint8_t defenders[40];
    const uint8_t n = position.CollectLegalWhiteAttackersWithKing(toFile, toRank, defenders);
    const int v = CheapestUnmarked(position, defenders, n);
    if (w > v) {
        out[0] = 1;
        out[1] = static_cast<uint8_t>(w - v - 1);
    }
}

uint8_t GetWhiteImmediateCaptureValue(const TChessboard& position)
{
    const uint8_t king = position.WhiteKingSquare();
    auto kingCanTake = [&](int f, int r) {
        return IsWhiteKingNextTo(position, f, r) && !position.IsSquareAttackedByBlackWithout(f, r, king);
    };
    int best = 0;
    for (int sq = 0; sq < 64; ++sq) {
        const uint8_t code = position.m_board[sq];
        if ((code & BLACK) == 0 || (code & KIND_MASK) < KIND_BISHOP)
            continue;
        const int f = FileOf(static_cast<uint8_t>(sq)), r = RankOf(static_cast<uint8_t>(sq));
        uint8_t entry;
        if (kingCanTake(f, r) || (position.m_chWhiteKingChecker < 0 && position.FindLegalWhiteAttacker(f, r, &entry)))
            best = std::max(best, MaterialValue(code));
    }
    if (position.m_chWhiteKingChecker >= 0 && position.m_chWhiteKingChecker != DOUBLE_CHECK) {
        const uint8_t c = static_cast<uint8_t>(position.m_chWhiteKingChecker);
        uint8_t entry;
        if (kingCanTake(FileOf(c), RankOf(c)) || position.FindLegalWhiteAttacker(FileOf(c), RankOf(c), &entry))
            best = std::max(best, MaterialValue(position.m_board[c]));
    }
    return static_cast<uint8_t>(best);
}

// ---- Static exchange tests -----------------------------------------------------------------------------------

uint8_t FindBestCaptureTargetForWhitePiece(const TChessboard& position, uint8_t square)
{
    if (square > 63 || (position.m_board[square] & WHITE) == 0)
        return 255;
    TMove moves[64];
    const uint8_t n = position.GenerateWhitePieceCaptures(square, moves);
    uint8_t best = 255;
    int bestValue = -1;
    for (int i = 0; i < n; ++i) {
        const uint8_t s = moves[i].to;
        if (position.m_board[s] == BK || s == best || !WinsByExchange(position, s))
            continue;
        const int v = MaterialValue(position.m_board[s]);
        if (v > bestValue) {
            bestValue = v;
            best = s;
        }
    }
    return best;
}

bool CanWhiteWinPieceAfterMove(TChessboard& position, int file, int rank, uint8_t from, uint8_t to)
{
    if (!IsOnBoard(file, rank) || from > 63 || to > 63 || from == to)
        return false;
    TInPlaceMove played(position, from, to, position.m_board[from]);
    return WinsByExchange(position, Square(file, rank));
}

bool CanBlackCaptureWhiteOfficer(const TChessboard& position)
{
    return CanBlackCaptureWhiteOfficerExcept(position, 255);
}

bool CanBlackCaptureWhiteOfficerExcept(const TChessboard& position, uint8_t square)
{
    TSquareList officers;
    officers.Clear();
    if (position.m_bPieceSquaresValid == 1) {
        if (position.m_byPieceCount[PC_WHITE_QUEENS] != 0)
            officers.AddUnique(position.m_byWhiteQueenSquare);
        const uint8_t* lists[3] = {position.m_byWhiteRookSquares, position.m_byWhiteBishopSquares,
                                   position.m_byWhiteKnightSquares};
        const int counts[3] = {PC_WHITE_ROOKS, PC_WHITE_BISHOPS, PC_WHITE_KNIGHTS};
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < position.m_byPieceCount[counts[k]] && i < 2; ++i)
                officers.AddUnique(lists[k][i]);
    } else {
        for (int sq = 0; sq < 64 && officers.m_byCount < 23; ++sq)
            if ((position.m_board[sq] & 0x5C) > 0x43)
                officers.AddUnique(static_cast<uint8_t>(sq));
    }
    for (int i = 0; i < officers.m_byCount; ++i) {
        const uint8_t s = officers.m_bySquares[i];
        if (s == square || s > 63)
            continue;
        if (CanBlackTakeOnSquare(position, FileOf(s), RankOf(s)))
            return true;
    }
    return false;
}

bool CanBlackCaptureWhiteOfficerAfterMove(TChessboard& position, uint8_t from, uint8_t to)
{
    if (from > 63 || to > 63 || from == to)
        return false;
    const bool promotes = position.m_board[from] == WP && to >= 56;
    TInPlaceMove played(position, from, to, promotes ? WQ : position.m_board[from]);
    return promotes ? CanBlackCaptureWhiteOfficerExcept(position, to) : CanBlackCaptureWhiteOfficer(position);
}
