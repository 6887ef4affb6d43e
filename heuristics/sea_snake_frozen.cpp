// Frozen Black pieces: every move of the piece loses at once, and the White pieces that punish it must stay where
// they are; the squares pieces control and those two pieces guard together.
#include <cstdlib>
#include <set>

#include "core/predicates/position_predicates.h"
#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "heuristics/register_mate_tests.h"
#include "heuristics/sea_snake.h"
#include "search/fixed_depth.h"
#include "search/leaf_mate_tests.h"
#include "search/search_support.h"

namespace {

using board_lines::Sign;

constexpr uint8_t NONE = 255;

// Not yet complete: the guards of a mating net are not worked out; only the mating piece is tied.
void TieMatingNetGuards(const TChessboard&, TSquareList& tied, const TMove& mate)
{
    AddSquareBounded(tied, mate.from);
}

// White wins by a capture after Black's move: a capture (not of a king or pawn unless it checks, the capturer
// neither loose next to the Black king nor takeable) after which every Black reply allows a short mate. The
// capture goes to the context's mating move.
bool HasWinningWhiteCapture(TChessboard& p)
{
    return ForEachExaminedWhiteCapture(p, [&p](const TMove& capture, uint8_t, TChessboard& after) {
        TMove replies[TChessboard::MAX_GENERATED_MOVES + 1];
        const uint8_t count = GenerateBlackReplyList(after, replies);
        bool wins = true, anyLegal = false;
        for (int r = 0; r < count && wins; ++r) {
            TChessboard& answered = CopyToChildSlot(after);
            const uint8_t made = answered.MakeBlackMove(&replies[r], false);
            if (made == 0)
                continue;
            anyLegal = true;
            wins = made != 255 && HasWhiteShortMateNoRegister(answered);
        }
        if (!anyLegal)
            wins = IsBlackInCheck(after);
        if (wins)
            p.m_pSearchContext->m_state.m_mateMove = capture;
        return wins;
    });
}

// The pieces beyond the square on the line from the Black king: the first, when it is a White line piece that
// moves along that line.
uint8_t PinnerOf(const TChessboard& p, uint8_t square)
{
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank, f = FileOf(square), r = RankOf(square);
    const int df = Sign(f - kf), dr = Sign(r - kr);
    if (!(f == kf || r == kr || std::abs(f - kf) == std::abs(r - kr)))
        return NONE;
    for (int x = kf + df, y = kr + dr; x != f || y != r; x += df, y += dr)
        if (p.m_board[Square(x, y)] != EMPTY)
            return NONE;
    for (int x = f + df, y = r + dr; IsOnBoard(x, y); x += df, y += dr) {
        const uint8_t code = p.m_board[Square(x, y)];
        if (code == EMPTY)
            continue;
        const bool diagonal = df != 0 && dr != 0;
        if ((code & WHITE) && (diagonal ? (code & KIND_BISHOP) : (code & KIND_ROOK)) && code != WK && code != WP
            && code != WN)
            return Square(x, y);
        return NONE;
    }
    return NONE;
}

} // namespace

bool DoAllMovesOfBlackPieceLose(TChessboard& position, uint8_t square, TSquareList& tied, TSquareList& captureMates,
                                TSquareList& pawnFronts, uint8_t* severity)
{
    if (position.m_pSearchContext == nullptr)
        return false;
    TChessboard* base = &position;
    if (position.IsWhiteToMove()) {
        if (IsWhiteInCheck(position))
            return false;
        base = &CopyToChildSlot(position);
        if (!base->MakeNullMoveAtWhiteKing())
            return false;
    }
    TChessboard& p = *base;
    TMove& mate = p.m_pSearchContext->m_state.m_mateMove;
    const TSquareList saved = tied;
    TMove moves[32];
    const uint8_t n = p.GenerateBlackPieceMoves(square, moves);
    bool safe = false, taken = false;
    int worst = -1;
    std::set<uint8_t> punishers;
    for (int i = 0; i < n; ++i) {
        TMove move = moves[i];
        TChessboard& after = CopyToChildSlot(p);
        if (after.MakeBlackMove(&move, false) != 1)
            continue;
        taken = true;
        int level;
        if (FindWhiteMateInOne(after)) {
            TieMatingNetGuards(after, tied, mate);
            if (mate.to == move.to)
                AddSquareBounded(captureMates, move.to);
            const int mr = RankOf(mate.to), mf = FileOf(mate.to);
            if (mr >= 2 && (after.m_board[Square(mf, mr - 1)] == WP || after.m_board[Square(mf, mr - 2)] == WP))
                AddSquareBounded(pawnFronts, mate.to);
            level = 0;
        } else {
            // Not yet complete: the 5-ply short mate that stores its first move is not built; the 5-ply test stands
            // in and the stored move is left unknown.
            mate = TMove{};
            if (HasWhiteMateWithinPlies(after, 5, HasWhiteMateInThree))
                level = 1;
            else if (HasWinningWhiteCapture(after))
                level = 2;
            else
                level = -1;
        }
        if (level < 0) {
            safe = true;
            continue;
        }
        worst = level > worst ? level : worst;
        if (mate.from != mate.to && after.m_board[mate.from] == WK && mate.to == move.to)
            safe = true;
        else if (mate.from != mate.to)
            punishers.insert(mate.from);
    }
    if (safe) {
        tied = saved;
        return false;
    }
    if (!punishers.empty()) {
        for (uint8_t s : punishers)
            AddSquareBounded(tied, s);
    } else if (!taken) {
        const uint8_t pinner = PinnerOf(p, square);
        if (pinner != NONE)
            AddSquareBounded(tied, pinner);
    }
    if (severity != nullptr && worst > *severity)
        *severity = static_cast<uint8_t>(worst);
    return true;
}

void CollectSquaresControlledByPiece(const TChessboard& p, uint8_t square, TSquareList64& out)
{
    const uint8_t code = p.m_board[square];
    const bool white = (code & WHITE) != 0;
    const int f = FileOf(square), r = RankOf(square);
    auto passes = [&](int tf, int tr) {
        return white ? p.PassesWhitePinRule(f, r, tf, tr) : p.PassesBlackPinRule(f, r, tf, tr);
    };
    switch (code & KIND_MASK) {
    case KIND_PAWN: {
        const int tr = white ? r + 1 : r - 1;
        for (int tf : {f - 1, f + 1})
            if (IsOnBoard(tf, tr) && passes(tf, tr))
                out.AddUnique(Square(tf, tr));
        return;
    }
    case KIND_KING:
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr)
                if ((df != 0 || dr != 0) && IsOnBoard(f + df, r + dr))
                    out.AddUnique(Square(f + df, r + dr));
        return;
    case KIND_KNIGHT: {
        if (white ? p.IsWhitePiecePinned(f, r) : IsPinnedImmobileToBlackKing(p, f, r))
            return;
        constexpr int JUMPS[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
        for (const auto& j : JUMPS)
            if (IsOnBoard(f + j[0], r + j[1]))
                out.AddUnique(Square(f + j[0], r + j[1]));
        return;
    }
    default:
        for (int df = -1; df <= 1; ++df) {
            for (int dr = -1; dr <= 1; ++dr) {
                const bool diagonal = df != 0 && dr != 0;
                if ((df == 0 && dr == 0) || (diagonal ? !(code & KIND_BISHOP) : !(code & KIND_ROOK)))
                    continue;
                if (!IsOnBoard(f + df, r + dr) || !passes(f + df, r + dr))
                    continue;
                for (int x = f + df, y = r + dr; IsOnBoard(x, y); x += df, y += dr) {
                    out.AddUnique(Square(x, y));
                    if (p.m_board[Square(x, y)] != EMPTY)
                        break;
                }
            }
        }
        return;
    }
}

bool MapJointlyGuardedSquares(const TChessboard& p, uint8_t square, const TSquareList& listed,
                              std::map<uint8_t, TSquareList>& guards)
{
    if (listed.m_byCount == 0)
        return false;
    TSquareList64 own{};
    CollectSquaresControlledByPiece(p, square, own);
    const bool white = (p.m_board[square] & WHITE) != 0;
    bool added = false;
    for (int i = 0; i < listed.m_byCount; ++i) {
        const uint8_t h = listed.m_bySquares[i];
        TSquareList64 theirs{};
        CollectSquaresControlledByPiece(p, h, theirs);
        if (theirs.Contains(square)) {
            guards.clear();
            return true;
        }
        for (int j = 0; j < theirs.m_byCount; ++j) {
            const uint8_t o = theirs.m_bySquares[j];
            if (!own.Contains(o))
                continue;
            uint8_t entries[40];
            const uint8_t count = white ? p.CollectWhiteAttackersWithKingPinMarkedXRay(FileOf(o), RankOf(o), entries)
                                        : p.CollectBlackAttackersWithKingPinMarkedXRay(FileOf(o), RankOf(o), entries);
            if (count == 1) {
                AddSquareBounded(guards[h], o);
                added = true;
            }
        }
    }
    return added;
}
