// Mobility counts of Black's and White's pieces: how many pieces can still move, and whether safely, stopping as
// soon as the caller's question is answered.
#include "core/predicates/position_predicates.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/sea_snake.h"
#include "search/leaf_mate_tests.h"
#include "search/search_support.h"

namespace {

constexpr uint8_t NONE = 255;

bool IsBlackOfficer(uint8_t code) { return (code & BLACK) != 0 && (code & KIND_MASK) >= KIND_BISHOP; }

// The Black move is made in the next slot: 255 (White can no longer mate) or, when made, whether it passes.
template <class Test>
bool MakesSafeBlackMove(TChessboard& p, TMove move, Test test)
{
    TChessboard& after = CopyToChildSlot(p);
    const uint8_t made = after.MakeBlackMove(&move, false);
    return made == 255 || (made != 0 && test(after));
}

// Not yet complete: the test that White wins the Black queen on a diagonal the move opened is not built; such a
// move is not excluded.
bool CanWhiteCaptureBlackQueenOnOpenedDiagonal(const TChessboard&) { return false; }

bool IsSafeBlackMoveResult(TChessboard& after)
{
    return !CanLastMovedPieceBeCaptured(after) && !CanWhiteCaptureBlackQueenOnOpenedDiagonal(after)
           && !HasWhiteMateInOne(after);
}

uint8_t LegalMovesOf(const TChessboard& p, uint8_t square, TMove* moves)
{
    const uint8_t n = p.GenerateBlackPieceMoves(square, moves);
    return FilterLegalBlackMoves(p, moves, n);
}

bool HasLegalBlackMove(const TChessboard& p, uint8_t square)
{
    TMove moves[32];
    return LegalMovesOf(p, square, moves) > 0;
}

// Black's pieces (a1 to h8) of the position, after a White pass when White is to move, for which
// counts(position, square, checker) holds: counted up to `stop`, listed when a list is given.
template <class Counts>
uint8_t CountBlackPiecesWhere(TChessboard& position, uint8_t stop, TSquareList* list, Counts counts)
{
    TChessboard* base = PositionWithSideToMove<false>(position);
    if (base == nullptr)
        return 0;
    TChessboard& p = *base;
    const uint8_t checker = CheckerBeforePass<true>(p);
    uint8_t count = 0;
    for (uint8_t s = 0; s < 64; ++s) {
        if (!(p.m_board[s] & BLACK) || !counts(p, s, checker))
            continue;
        if (list != nullptr && list->m_byCount < 23)
            list->AddUnique(s);
        if (++count >= stop)
            return count;
    }
    return count;
}

// The counter of mobile Black officers: stops at `stop` pieces; each counted square goes to *noted.
uint8_t CountOfficers(TChessboard& position, uint8_t stop, uint8_t* noted)
{
    return CountBlackPiecesWhere(position, stop, nullptr, [noted](TChessboard& p, uint8_t s, uint8_t checker) {
        if (!IsBlackOfficer(p.m_board[s]) || (s != checker && !HasLegalBlackMove(p, s)))
            return false;
        if (noted != nullptr)
            *noted = s;
        return true;
    });
}

// Black to move: the safe moves of the piece on the square.
uint8_t CountSafeMovesToMove(TChessboard& p, uint8_t square)
{
    TMove moves[32];
    const uint8_t n = p.GenerateBlackPieceMoves(square, moves);
    uint8_t count = 0;
    for (int i = 0; i < n; ++i)
        if (MakesSafeBlackMove(p, moves[i], IsSafeBlackMoveResult))
            ++count;
    return count;
}

// The line piece on (f, r) may step by (df, dr): on the board, no Black piece there, and the pin allows it.
bool IsFreeStep(const TChessboard& p, int f, int r, int df, int dr)
{
    return IsOnBoard(f + df, r + dr) && !(p.m_board[Square(f + df, r + dr)] & BLACK)
           && p.PassesBlackPinRule(f, r, f + df, r + dr);
}

bool IsDirectionOf(uint8_t code, int df, int dr)
{
    return (df != 0 && dr != 0) ? (code & KIND_BISHOP) != 0 : (code & KIND_ROOK) != 0;
}

// After the first step P -> Q = P + (df, dr): another first step of P, or a step from Q (not straight back) that
// keeps the piece on its pin line when it is pinned.
bool HasSecondStep(const TChessboard& p, int f, int r, int df, int dr)
{
    const uint8_t code = p.m_board[Square(f, r)];
    for (int ef = -1; ef <= 1; ++ef)
        for (int er = -1; er <= 1; ++er)
            if ((ef != 0 || er != 0) && (ef != df || er != dr) && IsDirectionOf(code, ef, er)
                && IsFreeStep(p, f, r, ef, er))
                return true;
    const int qf = f + df, qr = r + dr;
    const bool pinned = p.IsSquarePinnedToBlackKing(Square(f, r));
    for (int ef = -1; ef <= 1; ++ef) {
        for (int er = -1; er <= 1; ++er) {
            if ((ef == 0 && er == 0) || (ef == -df && er == -dr) || !IsDirectionOf(code, ef, er)
                || !IsOnBoard(qf + ef, qr + er) || (p.m_board[Square(qf + ef, qr + er)] & BLACK))
                continue;
            if (!pinned || p.PassesBlackPinRule(f, r, qf + ef, qr + er))
                return true;
        }
    }
    return false;
}

bool IsBlackLinePieceMobile(const TChessboard& p, int f, int r)
{
    const uint8_t code = p.m_board[Square(f, r)];
    if ((code & KIND_MASK) == KIND_QUEEN) {
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr)
                if ((df != 0 || dr != 0) && IsFreeStep(p, f, r, df, dr))
                    return HasSecondStep(p, f, r, df, dr);
        return false;
    }
    constexpr int ROOK[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    constexpr int BISHOP[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto& d : (code & KIND_MASK) == KIND_ROOK ? ROOK : BISHOP)
        if (IsFreeStep(p, f, r, d[0], d[1]) && HasSecondStep(p, f, r, d[0], d[1]))
            return true;
    return false;
}

} // namespace

uint8_t CountBlackPiecesWithSafeLegalMove(TChessboard& position)
{
    return CountBlackPiecesWhere(position, 2, nullptr, [](TChessboard& p, uint8_t s, uint8_t checker) {
        if (p.m_board[s] == BP)
            return false;
        if (checker != NONE)
            return s == checker || HasLegalBlackMove(p, s);
        TMove moves[32];
        const uint8_t n = LegalMovesOf(p, s, moves);
        for (int i = 0; i < n; ++i)
            if (MakesSafeBlackMove(p, moves[i], [](TChessboard& after) { return !HasWhiteMateInOne(after); }))
                return true;
        return false;
    });
}

uint8_t CountMobileBlackOfficers(TChessboard& position) { return CountOfficers(position, 2, nullptr); }
uint8_t CountMobileBlackOfficersNoted(TChessboard& position, uint8_t* noted)
{
    return CountOfficers(position, 2, noted);
}
uint8_t FindMobileBlackOfficer(TChessboard& position, uint8_t* noted) { return CountOfficers(position, 1, noted); }

uint8_t CountSafeMovesOfBlackPiece(TChessboard& p, uint8_t square)
{
    if (!p.IsWhiteToMove())
        return CountSafeMovesToMove(p, square);
    if (p.m_pSearchContext == nullptr)
        return 0;
    if (!IsWhiteInCheck(p)) {
        TChessboard* passed = PositionWithSideToMove<false>(p);
        return passed != nullptr ? CountSafeMovesToMove(*passed, square) : 0;
    }
    TMove evasions[TChessboard::MAX_GENERATED_MOVES];
    const uint8_t n = p.GenerateWhiteEvasions(evasions);
    for (int i = 0; i < n; ++i) {
        TMove evasion = evasions[i];
        TChessboard& after = CopyToChildSlot(p);
        if (after.MakeWhiteMove(&evasion) == 0)
            continue;
        if (evasion.to == square || CountSafeMovesToMove(after, square) == 0)
            return 0;
    }
    return 1;
}

bool HasBlackPieceMoveAvoidingMateInOne(TChessboard& p, uint8_t square, bool capturesOnly)
{
    TMove moves[32];
    const uint8_t n = p.GenerateBlackPieceMoves(square, moves);
    for (int i = 0; i < n; ++i) {
        const bool capture = p.m_board[moves[i].to] != EMPTY
                             || (p.m_board[square] == BP && FileOf(moves[i].from) != FileOf(moves[i].to));
        if (capturesOnly && !capture)
            continue;
        if (MakesSafeBlackMove(p, moves[i], [](TChessboard& after) { return !HasWhiteMateInOne(after); }))
            return true;
    }
    return false;
}

bool IsBlackPieceMobile(const TChessboard& p, int f, int r)
{
    const uint8_t code = p.m_board[Square(f, r)];
    switch (code) {
    case BK: return p.HasBlackKingFlightSquare(f, r);
    case BN: return CanBlackKnightMove(p, f, r);
    case BR:
    case BB:
    case BQ: return IsBlackLinePieceMobile(p, f, r);
    case BP: {
        if (r == 0)
            return false;
        if (p.m_board[Square(f, r - 1)] == EMPTY && p.PassesBlackPinRule(f, r, f, r - 1))
            return true;
        for (int cf : {f - 1, f + 1})
            if (IsOnBoard(cf, r - 1) && (p.m_board[Square(cf, r - 1)] & WHITE) && p.PassesBlackPinRule(f, r, cf, r - 1))
                return true;
        const TMove& last = p.m_lastMove;
        if (r == 3 && p.m_board[last.to] == WP && RankOf(last.from) == 1 && RankOf(last.to) == 3
            && FileOf(last.from) == FileOf(last.to) && (FileOf(last.to) == f - 1 || FileOf(last.to) == f + 1)) {
            const TMove capture = MakeMove(Square(f, r), Square(FileOf(last.to), 2), 0);
            if (!p.DoesBlackEnPassantExposeKing(capture) && p.PassesBlackPinRule(f, r, FileOf(last.to), 2))
                return true;
        }
        return false;
    }
    default: return false;
    }
}

namespace {

enum class TMoveTest : uint8_t { Legal, SafeNoEnPrise, Safe };

bool IsCaptureMove(const TChessboard& p, const TMove& m)
{
    return p.m_board[m.to] != EMPTY || (p.m_board[m.from] == BP && FileOf(m.from) != FileOf(m.to));
}

// A pawn push that a White pawn takes while two White pieces attack the new square and no other Black piece
// guards it.
bool IsPushLost(TChessboard& after, uint8_t to, uint8_t from)
{
    const int f = FileOf(to), r = RankOf(to);
    if (!after.CanWhitePawnCaptureOn(f, r))
        return false;
    uint8_t entries[40];
    if (after.CollectWhiteAttackersWithKingPinMarkedXRay(f, r, entries) < 2)
        return false;
    const uint8_t guards = after.CollectBlackAttackersWithKingPinMarkedXRay(f, r, entries);
    for (int i = 0; i < guards; ++i)
        if ((entries[i] & 0x3F) != from)
            return false;
    return true;
}

// The Black piece on the square has a safe move (captures only: a safe capture).
bool HasSafeMove(TChessboard& p, uint8_t square, bool capturesOnly, bool enPriseTest)
{
    TMove moves[32];
    const uint8_t n = p.GenerateBlackPieceMoves(square, moves);
    for (int i = 0; i < n; ++i) {
        TMove move = moves[i];
        const bool capture = IsCaptureMove(p, move);
        if (capturesOnly && !capture)
            continue;
        const bool push = p.m_board[square] == BP && !capture;
        TChessboard& after = CopyToChildSlot(p);
        const uint8_t made = after.MakeBlackMove(&move, false);
        if (made == 0)
            continue;
        if (made == 255)
            return true;
        if (push) {
            if (!IsPushLost(after, move.to, square))
                return true;
            continue;
        }
        if (IsSafeBlackMoveResult(after) && !(enPriseTest && IsLastMovedBlackPieceEnPrise(after)))
            return true;
    }
    return false;
}

// Black's pieces by the member's rules; `pawnPushes` lets a pawn count with any move.
template <TMoveTest Test>
uint8_t CountBlackPieces(TChessboard& position, bool pawnPushes, TSquareList* list)
{
    return CountBlackPiecesWhere(position, 255, list, [pawnPushes](TChessboard& p, uint8_t s, uint8_t checker) {
        const bool pawn = p.m_board[s] == BP;
        if (s == checker)
            return true;
        if (Test != TMoveTest::Legal && checker == NONE)
            return HasSafeMove(p, s, pawn && !pawnPushes, Test == TMoveTest::Safe);
        TMove moves[32];
        uint8_t n = p.GenerateBlackPieceMoves(s, moves);
        if (pawn && !pawnPushes) {
            uint8_t kept = 0;
            for (int i = 0; i < n; ++i)
                if (IsCaptureMove(p, moves[i]))
                    moves[kept++] = moves[i];
            n = kept;
        }
        return FilterLegalBlackMoves(p, moves, n) > 0;
    });
}

} // namespace

uint8_t CountMobileBlackPiecesNoPawnPushes(TChessboard& position, bool pawnPushes)
{
    return CountBlackPieces<TMoveTest::Legal>(position, pawnPushes, nullptr);
}
uint8_t CountMobileBlackPiecesWithoutPawnPushes(TChessboard& position)
{
    return CountBlackPieces<TMoveTest::Legal>(position, false, nullptr);
}
uint8_t ListMobileBlackPiecesWithoutPawnPushes(TChessboard& position, TSquareList* list)
{
    return CountBlackPieces<TMoveTest::Legal>(position, false, list);
}
uint8_t ListBlackPiecesWithSafeMove(TChessboard& position, TSquareList* list)
{
    return CountBlackPieces<TMoveTest::SafeNoEnPrise>(position, true, list);
}
uint8_t ListBlackPiecesWithSafeMoveWithoutPawnPushes(TChessboard& position, uint8_t, TSquareList* list)
{
    return CountBlackPieces<TMoveTest::Safe>(position, false, list);
}
