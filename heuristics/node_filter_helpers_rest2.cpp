// Pawn escorts, promotions kept after Black's replies, and loose tracked pieces.
#include "heuristics/node_filter_helpers.h"

#include <algorithm>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/board_lines.h"
#include "search/leaf_mate_tests.h"
#include "search/search_support.h"

namespace {

bool IsWhiteOfficer(uint8_t code)
{
    const uint8_t kind = code & KIND_MASK;
    return (code & WHITE) != 0
           && (kind == KIND_BISHOP || kind == KIND_ROOK || kind == KIND_QUEEN || kind == KIND_KNIGHT);
}

// The White pawn on (file, 6) escorted by the king on (kingFile, 6 or 7) is a candidate: nothing White on its
// promotion square, nothing Black above the king, and the king at the edge on that side or nothing Black two
// files away on the last rank.
bool IsEscortCandidate(const TChessboard& p, int file, int kingFile)
{
    if (p.m_board[Square(file, 6)] != WP || (p.m_board[Square(file, 7)] & WHITE) != 0
        || (p.m_board[Square(kingFile, 7)] & BLACK) != 0)
        return false;
    const int beyond = 2 * file - kingFile;
    return beyond < 0 || beyond > 7 || (p.m_board[Square(beyond, 7)] & BLACK) == 0;
}

// Black holds the promotion square of the candidate on `file`: it defends or reaches a Black piece standing there,
// or, on an empty square with a single attacker, brings another piece to attack it. A candidate that does not
// count (a White piece there, or several attackers already) is kept too.
bool DoesBlackKeepPromotionSquare(TChessboard& p, int file)
{
    const uint8_t code = p.m_board[Square(file, 7)];
    if ((code & BLACK) != 0)
        return p.IsSquareAttackedByBlack(file, 7) || CanOtherBlackPieceReachSquare(p, file, 7);
    if (code != EMPTY)
        return true;
    uint8_t attackers[16];
    if (p.CollectLegalBlackAttackersWithKingXRay(file, 7, attackers) != 1)
        return true;
    TMove moves[64];
    return CollectBlackMovesAttackingSquare(p, file, 7, moves, attackers[0]) != 0;
}

// The moves that escort a White pawn on the file: while the Black king stands more than one file away, every move
// of the White queens and rooks; none otherwise. The count.
int CollectPawnEscortMoves(const TChessboard& p, int file, TMove* moves)
{
    if (std::abs(p.m_byBlackKingFile - file) <= 1
        || p.m_byPieceCount[PC_WHITE_QUEENS] + p.m_byPieceCount[PC_WHITE_ROOKS] == 0)
        return 0;
    int count = 0;
    for (uint8_t s = 0; s < 64; ++s)
        if (p.m_board[s] == WQ || p.m_board[s] == WR)
            count += p.GenerateWhitePieceMoves(s, moves + count);
    return count;
}

// White to move after Black's reply: the reply left a White pawn below it whose run an escort move frees. The
// reply counts as answered unless a rule of the test rejects it: 1 answered, 0 rejected, 2 White wins outright.
int RateReplyByEscort(TChessboard& after, const TChessboard& before, const TMove& reply)
{
    const TMove white = before.m_lastMove;
    const TChessboard* parent = before.m_pParent;
    if (before.m_wPliesLeft < 3 || parent == nullptr || white.to >= 64 || parent->m_board[white.to] != BP)
        return 0;
    const int file = FileOf(reply.to);
    int pawnRank = -1;
    for (int r = RankOf(reply.to) - 1; r >= 1 && pawnRank < 0; --r) {
        const uint8_t code = after.m_board[Square(file, r)];
        if (code == WP)
            pawnRank = r;
        else if (code != EMPTY)
            return 0;
    }
    if (pawnRank < 0 || std::abs(FileOf(white.to) - after.m_byBlackKingFile) < 2)
        return 0;
    TMove escorts[TChessboard::MAX_GENERATED_MOVES];
    const int count = CollectPawnEscortMoves(after, FileOf(white.to), escorts);
    for (int i = 0; i < count; ++i) {
        const predicates::TInPlaceMove played(after, escorts[i].from, escorts[i].to, after.m_board[escorts[i].from]);
        if (CanWhitePawnRunUnopposed(after, file, pawnRank))
            return 2;
    }
    return 1;
}

// A White piece on (file, rank) is defended: some White piece can take back there, unless the only one is the White
// king and Black attacks the square twice.
bool IsWhitePieceDefended(const TChessboard& p, int file, int rank)
{
    uint8_t defenders[40];
    const uint8_t n = p.CollectLegalWhiteAttackersWithKing(file, rank, defenders);
    if (n != 1 || (defenders[0] & 63) != p.WhiteKingSquare())
        return n != 0;
    uint8_t attackers[40];
    return p.CollectLegalBlackAttackersWithKing(file, rank, attackers) < 2;
}

// Whether one Black attacker wins the White piece on (file, rank) by the rules of its kind; `spared` holds when
// Black is busy saving its queen from the last move.
bool DoesAttackerWin(const TChessboard& p, uint8_t piece, uint8_t attacker, int file, int rank, bool spared)
{
    const uint8_t by = attacker & KIND_MASK, kind = piece & KIND_MASK;
    if (by == KIND_KING)
        return !p.IsSquareAttackedByWhite(file, rank) && !(spared && kind != KIND_QUEEN && kind != KIND_ROOK);
    if (kind == KIND_QUEEN)
        return by != KIND_QUEEN || !IsWhitePieceDefended(p, file, rank);
    if (kind == KIND_ROOK)
        return (by != KIND_ROOK && by != KIND_QUEEN) || !IsWhitePieceDefended(p, file, rank);
    if (by == KIND_PAWN)
        return !spared;
    return !IsWhitePieceDefended(p, file, rank) && !(spared && by != KIND_QUEEN);
}

// The Black queen on the square stands on a line through the emptied square `from`, nothing between, and the first
// piece behind `from` on that line is a White piece moving along it.
bool IsQueenUncoveredFrom(const TChessboard& p, uint8_t queen, uint8_t from)
{
    const int df = FileOf(from) - FileOf(queen), dr = RankOf(from) - RankOf(queen);
    if (from == queen || (df != 0 && dr != 0 && std::abs(df) != std::abs(dr)))
        return false;
    const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
    int f = FileOf(queen) + sf, r = RankOf(queen) + sr;
    for (; f != FileOf(from) || r != RankOf(from); f += sf, r += sr)
        if (p.m_board[Square(f, r)] != EMPTY)
            return false;
    for (f += sf, r += sr; IsOnBoard(f, r); f += sf, r += sr) {
        const uint8_t code = p.m_board[Square(f, r)];
        if (code == EMPTY)
            continue;
        const bool diagonal = sf != 0 && sr != 0;
        return code == WQ || code == (diagonal ? WB : WR);
    }
    return false;
}

// The square one rank above the White pawn toward file step df (0: the push onto an empty square; -1, +1: a
// capture of a Black piece other than the king), 255 when there is no such move.
uint8_t PawnStepTarget(const TChessboard& p, uint8_t pawn, int df)
{
    const int tf = FileOf(pawn) + df, tr = RankOf(pawn) + 1;
    if (tf < 0 || tf > 7 || tr > 7)
        return 255;
    const uint8_t target = Square(tf, tr), there = p.m_board[target];
    return (df == 0 ? there == EMPTY : (there & BLACK) != 0 && there != BK) ? target : 255;
}

// White to move: the pawn on the 7th rank on the square promotes to a queen that Black cannot win at once, by a
// push or by taking a Black piece diagonally ahead (in check only by taking the checking piece on the last rank).
// The move is made on the next slot, so pins and checks decide as in play.
bool CanPawnPromoteSafely(TChessboard& p, uint8_t pawn)
{
    predicates::TTrialSlot slot(p);
    for (const int df : {0, -1, 1}) {
        const uint8_t target = PawnStepTarget(p, pawn, df);
        if (target == 255)
            continue;
        if (p.m_chWhiteKingChecker >= 0 && (df == 0 || p.m_chWhiteKingChecker != target))
            continue;
        if (slot.MakeWhite(MakeMove(pawn, target, KIND_QUEEN)) != 0 && !IsLastMovedWhitePieceEnPrise(slot.Child()))
            return true;
    }
    return false;
}

// White to move, not in check: the pawn on the 6th rank breaks through beside a Black king on the last rank, or
// reaches the 7th rank safely with its promotion square out of Black's reach and Black left without a move.
bool CanSixthRankPawnWin(TChessboard& p, uint8_t pawn)
{
    const int f = FileOf(pawn);
    if (p.m_byBlackKingRank == 7 && std::abs(p.m_byBlackKingFile - f) == 1) {
        for (int r = 6; r <= 7; ++r)
            if (!p.IsAttackedByWhiteWithSquareEmptied(f, r, pawn) || p.IsSquareAttackedByBlackIgnoringKing(f, r))
                return false;
        return true;
    }
    predicates::TTrialSlot slot(p);
    for (const int df : {0, -1, 1}) {
        const uint8_t target = PawnStepTarget(p, pawn, df);
        const int tf = FileOf(target);
        if (target == 255 || p.m_board[Square(tf, 7)] != EMPTY || p.IsSquareAttackedByBlack(tf, 6))
            continue;
        if (slot.MakeWhite(MakeMove(pawn, target, 0)) == 0)
            continue;
        TChessboard& after = slot.Child();
        if (!after.IsSquareAttackedByBlack(tf, 7) && !CanOtherBlackPieceReachSquare(after, tf, 7)
            && !BlackHasLegalMove(after))
            return true;
    }
    return false;
}

// White to move after Black took on the square: White still wins the pawn race.
bool DoesWhiteWinRaceAfterRecapture(TChessboard& after)
{
    for (uint8_t s = 48; s < 56; ++s)
        if (after.m_board[s] == WP && CanPawnPromoteSafely(after, s))
            return true;
    if (after.m_chWhiteKingChecker < 0 && after.m_wPliesLeft > 1)
        for (uint8_t s = 40; s < 48; ++s)
            if (after.m_board[s] == WP && CanSixthRankPawnWin(after, s))
                return true;
    return HasPromotableWhitePawn(after);
}

// A Black pawn break on the file is backed: the first Black pawn (the next one when the first stands on the file)
// stands below the 4th rank, and a Black pawn on the 3rd rank beside some file has a Black piece other than the
// king bearing on that file's first-rank square.
bool HasSupportedBlackPawnBreak(const TChessboard& p, int file)
{
    int first = -1;
    for (uint8_t s = 0; s < 64 && first < 0; ++s)
        if (p.m_board[s] == BP && FileOf(s) != file)
            first = s;
    if (first < 0 || RankOf(static_cast<uint8_t>(first)) >= 3)
        return false;
    for (int f = 0; f < 8; ++f)
        for (const int nf : {f - 1, f + 1})
            if (nf >= 0 && nf < 8 && p.m_board[Square(nf, 2)] == BP && p.IsSquareAttackedByBlackIgnoringKing(f, 0))
                return true;
    return false;
}

// Black (after a White pass when White is to move) brings a guard to the square by a move that refutes the play or
// leaves White without a mate in one.
bool CanBlackGuardSquareSafely(TChessboard& p, uint8_t square)
{
    predicates::TTrialSlot passSlot(p);
    TChessboard* black = &p;
    if (p.IsWhiteToMove()) {
        black = &passSlot.Copy();
        if (!black->MakeNullMoveAtWhiteKing())
            return false;
    }
    TMove moves[64];
    const uint8_t n = CollectBlackMovesAttackingSquare(*black, FileOf(square), RankOf(square), moves, 255);
    predicates::TTrialSlot slot(*black);
    for (int i = 0; i < n; ++i) {
        const uint8_t made = slot.MakeBlack(moves[i]);
        if (made == 255 || (made != 0 && !HasWhiteMateInOne(slot.Child())))
            return true;
    }
    return false;
}

// The rook on the square checks the Black king along a line with nothing between.
bool DoesRookCheckFrom(const TChessboard& p, uint8_t square)
{
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank, f = FileOf(square), r = RankOf(square);
    if (kf != f && kr != r)
        return false;
    const int sf = (kf > f) - (kf < f), sr = (kr > r) - (kr < r);
    for (int x = f + sf, y = r + sr; x != kf || y != kr; x += sf, y += sr)
        if (p.m_board[Square(x, y)] != EMPTY)
            return false;
    return true;
}

// The step-2 and step-3 rules: the pawn on the square is won outright (no Black counterplay on the rank or beside
// the file); false sends the test on to the hypothesis.
bool IsPawnWonOutright(const TChessboard& p, uint8_t pawn)
{
    int other = 255;
    for (uint8_t s = 0; s < 64 && other == 255; ++s)
        if (p.m_board[s] == BP && s != pawn)
            other = s;
    if (other != 255 && RankOf(static_cast<uint8_t>(other)) == 1)
        return false;
    const int f = FileOf(pawn), r = RankOf(pawn);
    for (const int nf : {f - 1, f + 1}) {
        if (nf < 0 || nf > 7 || p.m_board[Square(nf, 2)] != BP || (p.m_board[Square(nf, 1)] & WHITE) != 0)
            continue;
        if (p.IsSquareAttackedByBlack(nf, 2))
            return false;
        for (int s = other + 1; s < 64 && other != 255; ++s)
            if (p.m_board[s] == BP && s != pawn && RankOf(static_cast<uint8_t>(s)) < 3)
                return false;
    }
    const int kf = p.m_byBlackKingFile, step = (kf > f) - (kf < f);
    int pieces = 0, last = -1;
    for (int x = f + step; step != 0 && x != kf; x += step)
        if (p.m_board[Square(x, r)] != EMPTY) {
            ++pieces;
            last = Square(x, r);
        }
    if (pieces == 0)
        return true;
    if (pieces == 1 && (p.m_board[last] & BLACK) != 0 && !p.IsSquareAttackedByBlack(FileOf(last), r))
        return true;
    return !HasSupportedBlackPawnBreak(p, f);
}

// The hypothesis of a White rook on the square (Black or White to move): the check it gives mates, or a White
// threat move after a Black pass forces a mate Black cannot stop.
bool DoesRookOnSquareWin(TChessboard& p, uint8_t square)
{
    predicates::TTrialSlot slot(p);
    if (DoesRookCheckFrom(p, square)) {
        TChessboard* checked = &p;
        if (p.IsWhiteToMove()) {
            checked = &slot.Copy();
            if (!checked->MakeNullMoveAtWhiteKing())
                return false;
        }
        checked->m_chBlackKingChecker = static_cast<int8_t>(square);
        return !checked->HasBlackLegalEvasion();
    }
    TChessboard* white = &p;
    if (!p.IsWhiteToMove()) {
        white = &slot.Copy();
        if (!white->MakeNullMoveAtBlackKing())
            return false;
    }
    TMove threats[TChessboard::MAX_GENERATED_MOVES];
    const uint8_t n = CountWhiteThreatMoves(*white, threats);
    predicates::TTrialSlot trial(*white);
    for (int i = 0; i < n; ++i) {
        const uint8_t t = threats[i].to;
        if (CanBlackOccupySquareSafely(*white, FileOf(t), RankOf(t)) || trial.MakeWhite(threats[i]) == 0)
            continue;
        TChessboard& after = trial.Child();
        if (!AllBlackRepliesAllowMateInOne(after) || CanBlackGuardSquareSafely(after, t))
            continue;
        if (after.m_chBlackKingChecker < 0 && !FindWhiteMateInOneAfterPass(after))
            continue;
        if (!CanBlackAttackSquareByMove(after, StateOf(after).m_mateMove.to, t))
            return true;
    }
    return false;
}

} // namespace

bool CanEscortedPawnPromote(TChessboard& p)
{
    if (p.m_byWhiteKingRank < 6)
        return false;
    const int f = p.m_byWhiteKingFile;
    for (const int file : {f - 1, f + 1}) {
        if (file < 0 || file > 7 || !IsEscortCandidate(p, file, f))
            continue;
        const uint8_t promotion = Square(file, 7);
        if (p.m_pParent != nullptr && board_lines::KingDistance(p.m_pParent->WhiteKingSquare(), promotion) <= 1)
            continue;
        if (!DoesBlackKeepPromotionSquare(p, file))
            return true;
    }
    return false;
}

bool DoAllRepliesLetWhitePawnWin(TChessboard& p)
{
    TMove replies[predicates::MOVE_BUFFER];
    const int count = predicates::GenerateBlackTrialMoves(p, replies);
    predicates::TTrialSlot slot(p);
    bool any = false;
    for (int i = 0; i < count; ++i) {
        if (IsWhiteOfficer(p.m_board[replies[i].to]))
            return false;
        const uint8_t made = slot.MakeBlack(replies[i]);
        if (made == 0)
            continue;
        if (made == 255)
            return false;
        any = true;
        TChessboard& after = slot.Child();
        if (IsLastMovedBlackPieceEnPrise(after) || CanWhitePawnPromoteInTime(after))
            continue;
        const int rating = RateReplyByEscort(after, p, replies[i]);
        if (rating == 0)
            return false;
        if (rating == 2)
            return true;
    }
    return any || p.m_chBlackKingChecker >= 0;
}

bool HasLooseTrackedPieceNear(const TChessboard& p, uint8_t square)
{
    if (p.m_pSearchContext == nullptr)
        return false;
    const TSearchState& state = StateOf(p);
    const int tracked = std::min<int>(state.m_byTrackedPieceCount, 8);
    const int targets = std::min<int>(state.m_byTrackedPieceCount2, 8);
    const uint8_t* first = state.m_byTrackedPieceSquaresAux;
    for (int i = 0; i < tracked; ++i) {
        const uint8_t t = p.m_byMovedBlackPieces[i];
        if (t >= 64 || board_lines::KingDistance(t, square) > 1
            || std::find(first, first + targets, state.m_byTrackedPieceRootSquares[i]) == first + targets)
            continue;
        if (!p.IsSquareAttackedByBlack(FileOf(t), RankOf(t)))
            return true;
    }
    return false;
}

bool IsBlackQueenHitByLastMove(const TChessboard& p)
{
    const TMove last = p.m_lastMove;
    if (last.to >= 64 || last.from >= 64)
        return false;
    for (uint8_t s = 0; s < 64; ++s)
        if (p.m_board[s] == BQ
            && (((p.m_board[last.to] & WHITE) != 0 && p.DoesPieceAttackSquare(s, last.to))
                || IsQueenUncoveredFrom(p, s, last.from)))
            return true;
    return false;
}

uint8_t FindHangingWhitePieceQueenAware(const TChessboard& p)
{
    int spared = -1; // asked once, when a bishop or knight is looked at
    for (const uint8_t code : {WQ, WR, WB, WN}) {
        if (p.m_byPieceCount[PieceCountIndex(code)] == 0)
            continue;
        for (uint8_t s = 0; s < 64; ++s) {
            if (p.m_board[s] != code)
                continue;
            if (spared < 0 && (code == WB || code == WN))
                spared = p.m_byPieceCount[PC_BLACK_QUEENS] == 1 && !p.IsWhiteToMove() && IsBlackQueenHitByLastMove(p);
            const int f = FileOf(s), r = RankOf(s);
            uint8_t attackers[40];
            const uint8_t n = p.CollectLegalBlackAttackersWithKing(f, r, attackers);
            for (int i = 0; i < n; ++i)
                if (DoesAttackerWin(p, code, p.m_board[attackers[i] & 63], f, r, spared == 1))
                    return s;
        }
    }
    return 255;
}

bool DoesRecapturedPawnStillWin(TChessboard& p, uint8_t square)
{
    TMove replies[predicates::MOVE_BUFFER];
    const int count = predicates::GenerateBlackTrialMoves(p, replies);
    predicates::TTrialSlot slot(p);
    // Only captures on the square are asked; a Black pass never lands there, so White is to move after each one.
    for (int i = 0; i < count; ++i) {
        if (replies[i].to != square || replies[i].from == replies[i].to)
            continue;
        const uint8_t made = slot.MakeBlack(replies[i]);
        if (made == 0)
            continue;
        if (made == 255 || !DoesWhiteWinRaceAfterRecapture(slot.Child()))
            return false;
    }
    return true;
}

uint8_t DoesRookWinPawnOnFile(TChessboard& p, uint8_t destination)
{
    if (destination >= 64 || p.m_byPieceCount[PC_WHITE_ROOKS] == 0 || p.m_pSearchContext == nullptr)
        return 0;
    const int f = FileOf(destination);
    uint8_t pawn = 255;
    for (int r = RankOf(destination) + 1; r <= 6 && pawn == 255; ++r)
        if (p.m_board[Square(f, r)] != EMPTY)
            pawn = Square(f, r);
    if (pawn == 255 || p.m_board[pawn] != BP || p.IsSquareAttackedByBlack(f, RankOf(pawn)))
        return 0;
    if (IsPawnWonOutright(p, pawn))
        return pawn;
    if (!p.IsWhiteToMove() && p.m_chBlackKingChecker >= 0)
        return pawn;
    if (p.m_chWhiteKingChecker >= 0)
        return 0;
    uint8_t rook = p.m_bPieceSquaresValid == 1 ? p.m_byWhiteRookSquares[0] : 255;
    if (rook >= 64 || p.m_board[rook] != WR)
        rook = static_cast<uint8_t>(std::find(p.m_board, p.m_board + 64, WR) - p.m_board);
    const predicates::TInPlaceMove hypothesis(p, rook, pawn, WR);
    return DoesRookOnSquareWin(p, pawn) ? pawn : 0;
}
