// Reaching a stored position.
#include "heuristics/stored_positions.h"

#include <algorithm>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "heuristics/trial_moves.h"
#include "register/temporary_register.h"
#include "search/leaf_mate_tests.h"
#include "search/mate_in_two.h"
#include "search/quicker_mate.h"
#include "search/search_support.h"

namespace {

// The officers of one colour that the stored board holds in excess of the position.
int OfficerExcess(const TChessboard& p, const uint8_t* stored, uint8_t colour)
{
    int excess = 0;
    for (uint8_t kind : {KIND_KNIGHT, KIND_BISHOP, KIND_ROOK, KIND_QUEEN}) {
        const uint8_t code = colour | kind;
        int here = 0, there = 0;
        for (int sq = 0; sq < 64; ++sq) {
            here += p.m_board[sq] == code ? 1 : 0;
            there += stored[sq] == code ? 1 : 0;
        }
        excess += std::max(0, there - here);
    }
    return excess;
}

// The stored board as a position (only its board is read by the pawn-path test).
TChessboard StoredAsPosition(const TChessboard& p, const uint8_t* stored)
{
    TChessboard s = p;
    std::copy(stored, stored + 64, s.m_board);
    return s;
}

bool Contains(const TSquareList& list, uint8_t square)
{
    for (int i = 0; i < list.m_byCount; ++i)
        if (list.m_bySquares[i] == square)
            return true;
    return false;
}

// Squares file by file, a-file first, rank 1 up within a file.
template <typename Visit>
void VisitFileByFile(Visit&& visit)
{
    for (int f = 0; f < 8; ++f)
        for (int r = 0; r < 8; ++r)
            visit(Square(f, r));
}

} // namespace

uint8_t ListWhiteDifferencesFrom(const TChessboard& position, const uint8_t* stored, const TSquareList& pawns,
                                 TSquareList& out)
{
    const TChessboard& p = position;
    out.m_byCount = 0;
    const int excess = OfficerExcess(p, stored, WHITE);
    if (excess != 0)
        return static_cast<uint8_t>(excess);
    const TChessboard s = StoredAsPosition(p, stored);
    VisitFileByFile([&](uint8_t sq) {
        const uint8_t code = p.m_board[sq];
        if ((code & WHITE) == 0 || code == stored[sq])
            return;
        if (code != WP) {
            out.AddUnique(sq);
            return;
        }
        bool excused = false;
        if (pawns.m_byCount != 0) {
            for (int i = 0; i < pawns.m_byCount && !excused; ++i)
                excused = IsSquareAheadOnWhitePawnPath(s, FileOf(sq), RankOf(sq), pawns.m_bySquares[i]);
        } else {
            for (uint8_t b = 0; b < 64 && !excused; ++b)
                excused = p.m_board[b] == BP && IsSquareAheadOnWhitePawnPath(s, FileOf(sq), RankOf(sq), b);
        }
        if (!excused)
            out.AddUnique(sq);
    });
    return 0;
}

uint8_t ListBlackDifferencesFrom(const TChessboard& position, const uint8_t* stored, const TSquareList& pawns,
                                 TSquareList& out)
{
    const TChessboard& p = position;
    out.m_byCount = 0;
    const int excess = OfficerExcess(p, stored, BLACK);
    if (excess != 0)
        return static_cast<uint8_t>(excess);
    const TChessboard s = StoredAsPosition(p, stored);
    TSquareList unused = pawns;
    VisitFileByFile([&](uint8_t sq) {
        const uint8_t code = p.m_board[sq];
        if ((code & BLACK) == 0 || code == stored[sq])
            return;
        if (code == BP) {
            for (int i = 0; i < unused.m_byCount; ++i) {
                const uint8_t q = unused.m_bySquares[i];
                if (p.m_board[q] != BP && IsSquareAheadOnWhitePawnPath(s, FileOf(sq), RankOf(sq), q)) {
                    for (int j = i; j + 1 < unused.m_byCount; ++j)
                        unused.m_bySquares[j] = unused.m_bySquares[j + 1];
                    --unused.m_byCount;
                    return;
                }
            }
        }
        out.AddUnique(sq);
    });
    return 0;
}

bool MatchesStoredPosition(const TChessboard& position, const uint8_t* stored, const TSquareList& pawns)
{
    const TChessboard& p = position;
    const bool listed = pawns.m_byCount != 0;
    for (uint8_t i = 0; i < 64; ++i) {
        const uint8_t here = p.m_board[i], there = stored[i];
        if (here == there)
            continue;
        if (here != EMPTY && (here & KIND_MASK) != KIND_PAWN)
            return false;
        if (there == BP) {
            // A Black pawn there: only on a listed square when squares are listed.
            if (listed) {
                if (!Contains(pawns, i))
                    return false;
                continue;
            }
        } else if (here == EMPTY) {
            if (there != WP || i == p.m_lastMove.from)
                return false;
        } else if (there != EMPTY && there != WP) {
            return false;
        }
        if (!listed && board_lines::KingDistance(FileOf(i), RankOf(i), p.m_byBlackKingFile, p.m_byBlackKingRank) < 3)
            return false;
    }
    return true;
}

void OrderMovesTowardStoredPosition(TChessboard& position, TMove* moves, uint8_t count, const uint8_t* stored,
                                    const TSquareList& pawns)
{
    TChessboard& p = position;
    for (int i = 0; i < count; ++i) {
        TChessboard& child = CopyToChildSlot(p);
        TMove m = moves[i];
        if (child.MakeWhiteMove(&m) == 0) {
            moves[i].extra = 127;
            continue;
        }
        const int tf = FileOf(moves[i].to), tr = RankOf(moves[i].to);
        int score = child.IsSquareAttackedByBlack(tf, tr) && !child.IsSquareAttackedByWhite(tf, tr) ? 10 : 0;
        if (child.m_chBlackKingChecker >= 0)
            score -= 5;
        if (MatchesStoredPosition(child, stored, pawns))
            score = -128;
        moves[i].extra = static_cast<int8_t>(score);
    }
    std::sort(moves, moves + count, [](const TMove& a, const TMove& b) { return a.extra < b.extra; });
}

bool CanReachStoredPosition(TChessboard& position, int plies, const uint8_t* stored, const TSquareList& pawns,
                            bool checksOnly, bool quickerMate)
{
    TChessboard& p = position;
    if (p.m_pSearchContext == nullptr || plies < 1)
        return false;
    if (!p.IsWhiteToMove()) {
        TMove replies[MOVE_BUFFER_SIZE];
        const int count = GenerateBlackReplyList(p, replies);
        for (int i = 0; i < count; ++i) {
            const bool capture = replies[i].from != replies[i].to && p.m_board[replies[i].to] != EMPTY;
            TChessboard& child = CopyToChildSlot(p);
            TMove m = replies[i];
            const uint8_t made = child.MakeBlackMove(&m, false);
            if (made == 0)
                continue;
            if ((made & 0x80) != 0)
                return false;
            const bool quicker = quickerMate && LookForQuickerMateByLFQMDepth(child);
            if (capture ? !quicker
                        : !quicker && !CanReachStoredPosition(child, plies - 1, stored, pawns, checksOnly, quickerMate))
                return false;
        }
        return true;
    }
    TMove moves[MOVE_BUFFER_SIZE];
    const int count = plies > 1 && checksOnly ? p.GenerateWhiteCheckingMoves(moves) : GenerateWhiteMoveList(p, moves);
    OrderMovesTowardStoredPosition(p, moves, static_cast<uint8_t>(count), stored, pawns);
    return trial_moves::AnyLegalWhiteMove(p, moves, count, [&](TChessboard& child, const TMove&) {
        if (MatchesStoredPosition(child, stored, pawns))
            return true;
        if (plies != 1)
            return CanReachStoredPosition(child, plies - 1, stored, pawns, checksOnly, quickerMate);
        if (child.m_chBlackKingChecker >= 0 && !child.HasBlackLegalEvasion())
            return true;
        return child.m_wPliesLeft > 1 && !child.HasBlackKingFlightSquare(child.m_byBlackKingFile, child.m_byBlackKingRank)
               && EveryBlackReplyAllowsMateInTwo(child);
    });
}

bool AddMoveTowardStoredPosition(TChessboard& position, const uint8_t* stored, const TSquareList& pawns,
                                 TMoveList& set)
{
    TChessboard& p = position;
    if (p.m_pSearchContext == nullptr)
        return false;
    TSquareList white, black;
    if (ListWhiteDifferencesFrom(p, stored, pawns, white) != 0 || ListBlackDifferencesFrom(p, stored, pawns, black) != 0
        || white.m_byCount > 1 || black.m_byCount > 1)
        return false;
    TMove moves[MOVE_BUFFER_SIZE];
    const int count = GenerateWhiteMoveList(p, moves);
    OrderMovesTowardStoredPosition(p, moves, static_cast<uint8_t>(count), stored, pawns);
    TMove found{};
    const auto forcesIn = [&](int plies) {
        return [&, plies](TChessboard& child, const TMove& move) {
            const bool forces = (plies == 2 && MatchesStoredPosition(child, stored, pawns))
                                || CanReachStoredPosition(child, plies, stored, pawns, false, true);
            if (forces)
                found = move;
            return forces;
        };
    };
    const bool same = white.m_byCount == 0 && black.m_byCount == 0;
    const bool any = same ? trial_moves::AnyLegalWhiteMove(p, moves, count, forcesIn(4))
                          : trial_moves::AnyLegalWhiteMove(p, moves, count, forcesIn(2)) || trial_moves::AnyLegalWhiteMove(p, moves, count, forcesIn(4));
    if (!any)
        return false;
    for (size_t i = 0; i < set.Size(); ++i)
        if (IsSameMove(*set.Item(i), found))
            return true;
    set.Add(found);
    return true;
}

uint8_t ProbeRegisterOrShortMate(TChessboard& position, int depth)
{
    TChessboard& p = position;
    if (p.m_pSearchContext == nullptr)
        return 254;
    const uint16_t plies = p.m_wPliesLeft;
    const bool nested = p.m_pSearchContext->m_state.m_byQuickerMateNesting != 0;
    if (p.m_wPliesAtRoot > 9 && (plies > 2 || nested) && (p.m_pParent == nullptr || CanKeyRegisterByBoard(p))) {
        const uint8_t verdict = ProbeMainTable(p, plies, plies);
        if (verdict == REG_MATE)
            return 1;
        if (verdict == REG_NO_MATE)
            return 0;
    }
    if (depth < 6)
        return 254;
    if (plies == 1)
        return HasWhiteMateInOne(p) ? 1 : 254;
    if (plies == 3)
        return HasWhiteMateInTwo(p) ? 1 : 254;
    if (plies > 3) {
        TChessboard& cut = CopyToChildSlot(p);
        cut.m_pParent = p.m_pParent;
        cut.m_wPliesLeft = 3;
        return HasWhiteMateInTwo(cut) ? 1 : 254;
    }
    return 254;
}
