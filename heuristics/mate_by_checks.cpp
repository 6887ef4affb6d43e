#include "heuristics/mate_by_checks.h"

#include <algorithm>

#include "core/predicates/position_predicates.h"
#include "core/predicates/predicate_support.h"
#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "search/leaf_mate_tests.h"
#include "search/search_support.h"

using board_lines::KingDistance;

namespace {

enum class TChecks : uint8_t { Standard, Exact, Sacrifice, Plain };

int Sign(int v) { return (v > 0) - (v < 0); }

// The White line piece whose line to the Black king the move opens: its square, or -1.
int FindDiscoveringChecker(const TChessboard& p, const TMove& move)
{
    const int ff = FileOf(move.from), fr = RankOf(move.from);
    if (p.m_board[move.from] == WP && FileOf(move.to) != ff && p.m_board[move.to] == EMPTY)
        return GetDiscoveredCheckerOfWhitePawnMove(p, move.from, move.to);
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    if (!board_lines::AreAligned(ff, fr, kf, kr) || !board_lines::IsPathEmpty(p.m_board, ff, fr, kf, kr))
        return -1;
    const int df = Sign(ff - kf), dr = Sign(fr - kr);
    if (TChessboard::IsMoveAlongDirection(move, df, dr))
        return -1;
    const int beyond = board_lines::FirstPieceOnRay(p.m_board, ff, fr, df, dr);
    if (beyond < 0)
        return -1;
    const uint8_t code = p.m_board[beyond];
    const bool diagonal = df != 0 && dr != 0;
    const bool fits = diagonal ? (code == WB || code == WQ) : (code == WR || code == WQ);
    return fits ? beyond : -1;
}

// Black can simply answer the check by taking the checker (the tests of the standard form, before the move).
bool CanBlackTakeChecker(const TChessboard& p, const TMove& move)
{
    const int checker = FindDiscoveringChecker(p, move);
    if (checker >= 0)
        return IsSquareAttackedByBlackPieceAfterMove(p, FileOf(static_cast<uint8_t>(checker)),
                                                     RankOf(static_cast<uint8_t>(checker)), move);
    const int tf = FileOf(move.to), tr = RankOf(move.to);
    uint8_t attacker;
    if (p.FindLegalBlackAttackerWithSquareEmptied(tf, tr, &attacker, move.from))
        return true;
    if (KingDistance(tf, tr, p.m_byBlackKingFile, p.m_byBlackKingRank) > 1)
        return false;
    TChessboard scratch = p;
    scratch.m_board[move.from] = EMPTY;
    scratch.m_board[p.BlackKingSquare()] = EMPTY;
    scratch.m_bPieceSquaresValid = 0;
    uint8_t cover;
    return !scratch.FindWhiteAttackerKingFirstPinMarked(tf, tr, &cover);
}

bool MayBeSacrificed(const TChessboard& p, const TMove& move)
{
    return p.m_byPieceCount[PC_WHITE_QUEENS] != 0 && p.m_board[move.to] != EMPTY
           && !(p.m_board[move.from] == WQ && p.m_byPieceCount[PC_WHITE_QUEENS] == 1)
           && CountBlackKingFlightsFrom(p, p.m_byBlackKingFile, p.m_byBlackKingRank) <= 1;
}

template <TChecks Kind>
bool MateByChecks(TChessboard& p, uint16_t limit, bool mateInOneFirst)
{
    if (p.m_pSearchContext == nullptr)
        return false;
    if (mateInOneFirst && HasWhiteMateInOne(p))
        return true;
    const uint16_t plies = std::min<uint16_t>(p.m_wPliesLeft, limit);
    if (plies <= 1)
        return false;
    TMove checks[TChessboard::MAX_GENERATED_MOVES];
    const int count = p.GenerateWhiteCheckingMoves(checks);
    for (int i = 0; i < count; ++i) {
        TMove move = checks[i];
        bool marked = false;
        if constexpr (Kind != TChecks::Plain) {
            if (CanBlackTakeChecker(p, move)) {
                if (Kind != TChecks::Sacrifice || !MayBeSacrificed(p, move))
                    continue;
                marked = true;
            }
        }
        TChessboard& child = CopyToChildSlot(p);
        if (child.MakeWhiteMove(&move) == 0)
            continue;
        TMove reply{};
        const uint8_t escape = Kind == TChecks::Exact ? FindOnlyEscapingBlackReply(child, &reply)
                                                      : FindOnlyBlackTrialReplyAvoidingMateInOne(child, &reply);
        if (escape == 2)
            return true;
        if (escape != 1)
            continue;
        if (Kind != TChecks::Plain && !marked && reply.to == move.to)
            continue;
        TChessboard& after = CopyToChildSlot(child);
        const uint8_t made = after.MakeBlackMove(&reply, false);
        if (made != 0 && static_cast<int8_t>(made) > 0 && MateByChecks<Kind>(after, plies - 2, true))
            return true;
    }
    return false;
}

uint16_t EntryLimit(const TChessboard& p, uint16_t cap) { return std::min<uint16_t>(p.m_wPliesLeft, cap); }

} // namespace

bool HasWhiteMateByChecks(TChessboard& p, int) { return MateByChecks<TChecks::Standard>(p, EntryLimit(p, 7), false); }
bool HasWhiteMateByChecksStep(TChessboard& p, uint16_t limit) { return MateByChecks<TChecks::Standard>(p, limit, true); }
bool HasWhiteMateByChecksExact(TChessboard& p, int) { return MateByChecks<TChecks::Exact>(p, EntryLimit(p, 7), false); }
bool HasWhiteMateByChecksExactStep(TChessboard& p, uint16_t limit) { return MateByChecks<TChecks::Exact>(p, limit, true); }
bool HasWhiteMateByChecksWithSacrifice(TChessboard& p, int)
{
    return MateByChecks<TChecks::Sacrifice>(p, EntryLimit(p, 7), false);
}
bool HasWhiteMateByChecksWithSacrificeStep(TChessboard& p, uint16_t limit)
{
    return MateByChecks<TChecks::Sacrifice>(p, limit, true);
}
bool HasWhiteMateByPlainChecks(TChessboard& p, int) { return MateByChecks<TChecks::Plain>(p, EntryLimit(p, 5), false); }
bool HasWhiteMateByPlainChecksStep(TChessboard& p, uint16_t limit) { return MateByChecks<TChecks::Plain>(p, limit, true); }


uint8_t FindOnlyBlackTrialReplyAvoidingMateInOne(TChessboard& p, TMove* out, uint8_t excluded)
{
    if (p.m_pSearchContext == nullptr)
        return 0;
    const int flights = CountBlackKingFlightsFrom(p, p.m_byBlackKingFile, p.m_byBlackKingRank);
    if (flights > (excluded == 255 ? 1 : 2))
        return 0;
    TMove moves[predicates::MOVE_BUFFER];
    const int count = predicates::GenerateBlackTrialMoves(p, moves, false);
    int escaping = 0;
    for (int i = 0; i < count; ++i) {
        if (moves[i].to == excluded)
            continue;
        TMove reply = moves[i];
        TChessboard& child = CopyToChildSlot(p);
        const uint8_t made = child.MakeBlackMove(&reply, false);
        if (made == 0)
            continue;
        if (made == 1 && HasWhiteMateInOne(child))
            continue;
        *out = moves[i];
        if (++escaping == 2)
            return 0;
    }
    return escaping == 1 ? 1 : 2;
}

uint8_t FindOnlyEscapingBlackReply(TChessboard& p, TMove* out)
{
    if (p.m_pSearchContext == nullptr)
        return 0;
    TMove moves[predicates::MOVE_BUFFER];
    const int count = predicates::GenerateBlackTrialMoves(p, moves, true);
    int escaping = 0;
    bool legal = false;
    for (int i = 0; i < count; ++i) {
        TMove reply = moves[i];
        TChessboard& child = CopyToChildSlot(p);
        const uint8_t made = child.MakeBlackMove(&reply, false);
        if (made == 0)
            continue;
        if (made != 1)
            return 0;
        legal = true;
        if (HasWhiteMateInOne(child))
            continue;
        *out = moves[i];
        if (++escaping == 2)
            return 0;
    }
    if (escaping == 1)
        return 1;
    return (legal || p.m_chBlackKingChecker >= 0) ? 2 : 0;
}

bool IsSquareAttackedByBlackPieceAfterMove(const TChessboard& position, int file, int rank, const TMove& move)
{
    TChessboard p = position;
    uint8_t* b = p.m_board;
    const uint8_t code = b[move.from];
    const uint8_t promotion = move.PromotionKind();
    b[move.from] = EMPTY;
    if ((code & KIND_MASK) == KIND_PAWN && FileOf(move.to) != FileOf(move.from) && b[move.to] == EMPTY)
        b[Square(FileOf(move.to), RankOf(move.from))] = EMPTY;
    b[move.to] = promotion != 0 ? static_cast<uint8_t>((code & (WHITE | BLACK)) | promotion) : code;
    if ((code & KIND_MASK) == KIND_KING && (move.to == move.from + 2 || move.to + 2 == move.from)) {
        const bool shortSide = move.to > move.from;
        const uint8_t rookFrom = shortSide ? static_cast<uint8_t>(move.to + 1) : static_cast<uint8_t>(move.to - 2);
        const uint8_t rookTo = shortSide ? static_cast<uint8_t>(move.to - 1) : static_cast<uint8_t>(move.to + 1);
        b[rookTo] = b[rookFrom];
        b[rookFrom] = EMPTY;
    }
    p.m_bPieceSquaresValid = 0;
    return p.IsSquareAttackedByBlackIgnoringKing(file, rank);
}
