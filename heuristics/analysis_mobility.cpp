// The problem analysis' mobility and threat tests.
#include "heuristics/analysis_mobility.h"

#include "core/predicates/position_predicates.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/forced_replies.h"
#include "heuristics/trial_moves.h"
#include "search/fixed_depth.h"
#include "search/leaf_mate_tests.h"
#include "search/search_support.h"

namespace {

bool IsBlackOfficer(uint8_t code) { return code == BB || code == BR || code == BQ || code == BN; }
bool IsBlackNonPawn(uint8_t code) { return (code & BLACK) != 0 && code != BP; }
bool IsAnyBlackPiece(uint8_t code) { return (code & BLACK) != 0; }

bool HasLegalBlackMove(const TChessboard& p, uint8_t square)
{
    TMove moves[32];
    const uint8_t n = p.GenerateBlackPieceMoves(square, moves);
    return FilterLegalBlackMoves(p, moves, n) != 0;
}

// The Black piece on the square has a legal move that ends White's chances or after which test(child) holds.
template <typename Test>
bool AnyBlackMove(TChessboard& p, uint8_t square, Test&& test)
{
    TMove moves[32];
    const uint8_t n = p.GenerateBlackPieceMoves(square, moves);
    for (int i = 0; i < n; ++i) {
        TChessboard& child = CopyToChildSlot(p);
        TMove m = moves[i];
        const uint8_t made = child.MakeBlackMove(&m, false);
        if (made != 0 && ((made & 0x80) != 0 || test(child)))
            return true;
    }
    return false;
}

enum class TSpared { NO, DOUBTFUL, QUALIFIES };

// The spared-piece rule for one piece.
TSpared JudgeUnwinnable(TChessboard& p, uint8_t square, bool mateTest)
{
    TMove moves[32];
    const uint8_t n = p.GenerateBlackPieceMoves(square, moves);
    bool doubtful = false;
    for (int i = 0; i < n; ++i) {
        TChessboard& child = CopyToChildSlot(p);
        TMove m = moves[i];
        const uint8_t made = child.MakeBlackMove(&m, false);
        if (made == 0)
            continue;
        if ((made & 0x80) != 0)
            return TSpared::DOUBTFUL;
        if (mateTest && HasWhiteMateInOne(child))
            continue;
        if (!CanLastMovedPieceBeCaptured(child))
            return TSpared::QUALIFIES;
        doubtful = true;
    }
    return doubtful ? TSpared::DOUBTFUL : TSpared::NO;
}

// The frame of the Black-piece tests: White to move answers after White's pass; after a White pass in check the
// piece that gave the check qualifies at once and other examined pieces by a legal move; otherwise each examined
// piece (examined(code)) by qualifies(square, sparedSeen). visit(square) returns false to stop the scan.
template <typename Examined, typename Qualifies, typename Visit>
void ScanBlackPieces(TChessboard& position, Examined&& examined, Qualifies&& qualifies, Visit&& visit)
{
    TChessboard* p = &position;
    if (p->m_pSearchContext == nullptr)
        return;
    if (p->IsWhiteToMove()) {
        TChessboard& pass = CopyToChildSlot(*p);
        if (!pass.MakeNullMoveAtWhiteKing())
            return;
        p = &pass;
    }
    const TChessboard* parent = p->m_pParent;
    const bool passInCheck = parent != nullptr && p->m_lastMove.from == p->m_lastMove.to && parent->m_chWhiteKingChecker >= 0;
    for (uint8_t sq = 0; sq < 64; ++sq) {
        if (!examined(p->m_board[sq]))
            continue;
        bool counts;
        if (passInCheck)
            counts = sq == parent->m_chWhiteKingChecker || HasLegalBlackMove(*p, sq);
        else
            counts = qualifies(*p, sq);
        if (counts && !visit(sq))
            return;
    }
}

// The spared-piece members: the first doubtful piece does not qualify, later ones do.
template <typename Examined>
uint8_t CountUnwinnable(TChessboard& position, Examined&& examined, bool mateTest, uint8_t stopAt)
{
    uint8_t count = 0;
    bool spared = false;
    ScanBlackPieces(
        position, examined,
        [&](TChessboard& p, uint8_t sq) {
            const TSpared verdict = JudgeUnwinnable(p, sq, mateTest);
            if (verdict != TSpared::DOUBTFUL)
                return verdict == TSpared::QUALIFIES;
            if (!spared) {
                spared = true;
                return false;
            }
            return true;
        },
        [&](uint8_t) { return ++count < stopAt; });
    return count;
}

// Black to move, not in check: White mates in one after Black's pass.
bool MatesAfterBlackPass(TChessboard& p)
{
    TChessboard& pass = CopyToChildSlot(p);
    return pass.MakeNullMoveAtBlackKing() && HasWhiteMateInOne(pass);
}

} // namespace

uint8_t ListBlackPiecesWithSafeReply(TChessboard& position, TSquareList* out)
{
    if (out != nullptr)
        out->m_byCount = 0;
    uint8_t count = 0;
    ScanBlackPieces(
        position, IsAnyBlackPiece,
        [](TChessboard& p, uint8_t sq) {
            return AnyBlackMove(p, sq, [](TChessboard& child) { return !HasWhiteMateInOne(child); });
        },
        [&](uint8_t sq) {
            ++count;
            if (out != nullptr)
                out->AddUnique(sq);
            return true;
        });
    return count;
}

uint8_t HasBlackOfficerMoveAvoidingMateInFour(TChessboard& position)
{
    uint8_t found = 0;
    ScanBlackPieces(
        position, IsBlackOfficer,
        [](TChessboard& p, uint8_t sq) {
            return AnyBlackMove(p, sq, [](TChessboard& child) { return !HasWhiteMateInFour(child); });
        },
        [&](uint8_t) {
            found = 1;
            return false;
        });
    return found;
}

uint8_t CountBlackNonPawnPiecesWithSafeMove(TChessboard& position)
{
    uint8_t count = 0;
    ScanBlackPieces(
        position, IsBlackNonPawn,
        [](TChessboard& p, uint8_t sq) {
            return AnyBlackMove(p, sq, [](TChessboard& child) { return !HasWhiteMateInOne(child); });
        },
        [&](uint8_t) { return ++count < 127; });
    return count;
}

uint8_t HasBlackOfficerUnwinnableMove(TChessboard& position)
{
    return CountUnwinnable(position, IsBlackOfficer, false, 1);
}

uint8_t CountBlackPiecesWithUnwinnableMove(TChessboard& position)
{
    return CountUnwinnable(position, IsBlackNonPawn, true, 3);
}

bool HasSafeBoxingWhiteMoveThreateningMateInOne(TChessboard& position)
{
    if (position.m_pSearchContext == nullptr)
        return false;
    return trial_moves::AnyLegalWhiteMove(position, [](TChessboard& child, const TMove& move) {
        if (child.m_chBlackKingChecker >= 0
            || child.HasBlackKingFlightSquare(child.m_byBlackKingFile, child.m_byBlackKingRank)
            || child.IsSquareAttackedByBlack(FileOf(move.to), RankOf(move.to)))
            return false;
        return MatesAfterBlackPass(child);
    });
}

bool HasWhiteForcingMoveTowardsMateInTwo(TChessboard& position)
{
    if (position.m_pSearchContext == nullptr || position.m_wPliesLeft <= 1)
        return false;
    return trial_moves::AnyLegalWhiteMove(position, [](TChessboard& child, const TMove&) {
        if (child.m_chBlackKingChecker < 0)
            return MatesAfterBlackPass(child) && !CanBlackCaptureLastMovedWhitePiece(child);
        TMove evasions[MOVE_BUFFER_SIZE];
        const int n = child.GenerateBlackEvasions(evasions);
        for (int i = 0; i < n; ++i) {
            TChessboard& reply = CopyToChildSlot(child);
            TMove m = evasions[i];
            const uint8_t made = reply.MakeBlackMove(&m, false);
            if (made != 0 && ((made & 0x80) != 0 || !HasWhiteMateInOne(reply)))
                return false;
        }
        return true;
    });
}

uint8_t HasWhiteOfficerMoveWithoutBlackRefutation(TChessboard& position)
{
    TChessboard& p = position;
    if (p.m_pSearchContext == nullptr)
        return 0;
    const uint8_t key = (p.m_dwSpecialHeuristics & SH_KEYWHITEFIGURE) != 0 ? FindKeyWhiteFigure(p).m_bySquare : 255;
    for (uint8_t sq = 0; sq < 64; ++sq) {
        const uint8_t code = p.m_board[sq];
        if ((code != WB && code != WR && code != WQ && code != WN) || sq == key)
            continue;
        TMove moves[32];
        const uint8_t n = p.GenerateWhitePieceMoves(sq, moves);
        for (int i = 0; i < n; ++i) {
            TChessboard& child = CopyToChildSlot(p);
            TMove m = moves[i];
            if (child.MakeWhiteMove(&m) != 0 && !HasBlackReplyCutOrRefuted(child))
                return 1;
        }
    }
    return 0;
}
