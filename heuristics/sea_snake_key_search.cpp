// The key-piece search of the sea-snake analysis: which Black officer is the pendulum piece, swinging between
// exactly two squares while every other Black piece is frozen or shut in.
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "heuristics/sea_snake.h"

namespace {

constexpr uint8_t NONE = 255;

// Not yet complete: the sub-tests of the key-piece search that belong to the king-march analysis (the frozen
// officer, the pawn test and the three rook tests) are not built. They answer so that the pattern is found less
// often, never more: no officer is frozen, the pawn test fails (the strict file test decides), no rook neighbour
// is excluded, every rook step fails and no rook is shut in.
bool IsBlackOfficerFrozen(TChessboard&, uint8_t, int, TSeaSnakeKeyLists&) { return false; }
bool TestSeaSnakePawn(TChessboard&, uint8_t, TSeaSnakeKeyLists&, uint8_t*, uint8_t) { return false; }
bool TestSeaSnakeRookLine(TChessboard&, uint8_t, TSquareList&, TSeaSnakeKeyLists&) { return false; }
bool TestSeaSnakeRookStep(TChessboard&, uint8_t, uint8_t, TSquareList&, TSeaSnakeKeyLists&) { return false; }
bool TestSeaSnakeRookShutIn(TChessboard&, uint8_t, TSquareList&, TSeaSnakeKeyLists&) { return false; }

bool IsBlackOfficer(uint8_t code) { return (code & BLACK) != 0 && (code & KIND_MASK) >= KIND_BISHOP; }

// The pawn's file is clear below it (Black pawns only), its promotion square empty, attacked by White and not
// by Black.
bool PassesFileTest(const TChessboard& p, uint8_t pawn)
{
    const int f = FileOf(pawn);
    for (int r = RankOf(pawn) - 1; r >= 1; --r)
        if (p.m_board[Square(f, r)] != EMPTY && p.m_board[Square(f, r)] != BP)
            return false;
    return p.m_board[Square(f, 0)] == EMPTY && p.IsSquareAttackedByWhite(f, 0) && !p.IsSquareAttackedByBlack(f, 0);
}

// The White king's square joins the attackers unless the king stands next to the piece or is listed already.
void AddWhiteKing(const TChessboard& p, uint8_t square, TSquareList& attackers)
{
    const uint8_t king = p.WhiteKingSquare();
    if (std::abs(FileOf(king) - FileOf(square)) > 1 || std::abs(RankOf(king) - RankOf(square)) > 1)
        AddSquareBounded(attackers, king);
}

enum class TVerdict : uint8_t { Frozen, Free, Fails, Key };

// The reach of a bishop, rook or queen judged: the pattern fails (replay: the piece is free), or the piece is the
// key piece with its two squares.
TVerdict JudgeReach(const TSquareList& reach, bool passedStep, bool replay)
{
    const int limit = passedStep ? 4 : 3;
    if (reach.m_byCount >= limit || (!passedStep && reach.m_byCount >= 3))
        return replay ? TVerdict::Free : TVerdict::Fails;
    return reach.m_byCount >= 2 ? TVerdict::Key : TVerdict::Frozen;
}

} // namespace

TSeaSnakeRecord FindSeaSnakeKeyPiece(TChessboard& position, int depth, TSeaSnakeKeyLists& lists,
                                     const TSeaSnakeRecord* handSet)
{
    TSeaSnakeRecord record{};
    if (position.m_pSearchContext == nullptr)
        return record;
    if (!position.IsWhiteToMove()) {
        if (IsBlackInCheck(position)) {
            record.m_byReturnPiece = 0;
            return record;
        }
        TChessboard& passed = CopyToChildSlot(position);
        if (!passed.MakeNullMoveAtBlackKing())
            return record;
        return FindSeaSnakeKeyPiece(passed, depth, lists, handSet);
    }
    TChessboard& p = position;
    const bool replay = handSet != nullptr;
    if (replay)
        record = *handSet;
    else if (p.HasBlackKingFlightSquare(p.m_byBlackKingFile, p.m_byBlackKingRank) && !AreFlankingWhitePawnsFree(p))
        return record;
    TSeaSnakeSquares& squares = record.m_squares;
    auto fail = [&]() {
        squares.m_byFirst = NONE;
        return record;
    };

    for (uint8_t s = 0; s < 64; ++s)
        if (IsBlackOfficer(p.m_board[s]) && IsBlackOfficerFrozen(p, s, depth, lists))
            AddSquareBounded(lists.m_frozen, s);

    uint8_t key = NONE, second = NONE;
    TSquareList remembered{};
    for (int pass = 0; pass < 2; ++pass) {
        for (uint8_t s = 0; s < 64; ++s) {
            const uint8_t code = p.m_board[s];
            if (!(code & BLACK) || code == BK || (code == BB) != (pass == 1) || lists.m_frozen.Contains(s))
                continue;
            const int f = FileOf(s), r = RankOf(s);
            TSquareList reach{};
            bool passedStep = false;
            TVerdict verdict = TVerdict::Frozen;
            if (code == BP) {
                uint8_t reported = NONE;
                if (TestSeaSnakePawn(p, s, lists, &reported, NONE))
                    continue;
                if (replay) {
                    AddSquareBounded(lists.m_free, s);
                    continue;
                }
                const int kr = p.m_byWhiteKingRank, kf = p.m_byWhiteKingFile;
                bool fileTest = r < kr || std::abs(f - kf) > 1;
                if (!fileTest) {
                    uint8_t entries[40];
                    const uint8_t n = p.CollectLegalBlackAttackers(f, r, entries);
                    for (int i = 0; i < n && !fileTest; ++i)
                        fileTest = lists.m_attackers.m_byCount == 0 || !lists.m_attackers.Contains(entries[i] & 0x3F);
                }
                if (fileTest) {
                    if (!PassesFileTest(p, s))
                        return fail();
                    AddSquareBounded(remembered, s);
                }
                continue;
            }
            if (code == BN) {
                bool free = false;
                constexpr int JUMPS[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
                for (const auto& j : JUMPS) {
                    const int jf = f + j[0], jr = r + j[1];
                    free = free || (IsOnBoard(jf, jr) && !(p.m_board[Square(jf, jr)] & BLACK)
                                    && !p.CanWhitePawnCaptureOn(jf, jr));
                }
                if (free) {
                    if (!replay)
                        return fail();
                    AddSquareBounded(lists.m_free, s);
                } else if (!AreKnightJumpsOnBlackPiecesOrKing(p, f, r, true)) {
                    AddSquareBounded(lists.m_free, s);
                }
                continue;
            }
            if (code == BB) {
                if (!IsBlackBishopShutIn(p, f, r, reach, lists.m_soleGuards, lists.m_attackers, lists.m_frozen,
                                         lists.m_losing)
                    || reach.m_byCount > 2) {
                    const uint8_t promoting = FindPromotingWhitePawnNextTo(p, s);
                    if (promoting == 0 && !replay)
                        return fail();
                    if (replay) {
                        AddSquareBounded(lists.m_free, s);
                    } else {
                        const uint8_t target = Square(FileOf(promoting), 7);
                        TSquareList kept{};
                        for (int i = 0; i < reach.m_byCount; ++i) {
                            const uint8_t q = reach.m_bySquares[i];
                            if (q == target
                                || std::abs(FileOf(q) - FileOf(target)) == std::abs(RankOf(q) - RankOf(target)))
                                kept.AddUnique(q);
                        }
                        reach = kept;
                    }
                }
                if (reach.m_byCount == 1) {
                    AddWhiteKing(p, s, lists.m_attackers);
                    reach.Clear();
                    IsBlackBishopShutIn(p, f, r, reach, lists.m_soleGuards, lists.m_attackers, lists.m_frozen,
                                        lists.m_losing);
                }
            } else if (code == BR) {
                reach.AddUnique(s);
                constexpr int STEPS[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
                for (const auto& d : STEPS) {
                    const int nf = f + d[0], nr = r + d[1];
                    if (!IsOnBoard(nf, nr) || (p.m_board[Square(nf, nr)] & BLACK)
                        || TestSeaSnakeRookLine(p, s, reach, lists))
                        continue;
                    if (!TestSeaSnakeRookStep(p, s, Square(nf, nr), reach, lists)) {
                        if (!replay)
                            return fail();
                        AddSquareBounded(lists.m_free, s);
                        verdict = TVerdict::Free;
                        break;
                    }
                    passedStep = true;
                }
                if (verdict == TVerdict::Free)
                    continue;
                if (reach.m_byCount == 1) {
                    AddWhiteKing(p, s, lists.m_attackers);
                    TestSeaSnakeRookShutIn(p, s, reach, lists);
                }
            } else if (code == BQ) {
                reach.AddUnique(s);
                bool open = false;
                for (int df = -1; df <= 1; ++df)
                    for (int dr = -1; dr <= 1; ++dr)
                        open = open || ((df != 0 || dr != 0) && IsOnBoard(f + df, r + dr)
                                        && !(p.m_board[Square(f + df, r + dr)] & BLACK));
                const bool free = open && !IsBlackQueenBlocked(p, f, r, reach, lists.m_attackers);
                if (free || reach.m_byCount >= 3) {
                    if (!replay)
                        return fail();
                    AddSquareBounded(lists.m_free, s);
                    continue;
                }
            } else {
                continue;
            }
            verdict = JudgeReach(reach, passedStep, replay);
            if (verdict == TVerdict::Fails)
                return fail();
            if (verdict == TVerdict::Free) {
                AddSquareBounded(lists.m_free, s);
                continue;
            }
            if (verdict == TVerdict::Frozen) {
                if (HasBlackPieceFreeNeighbourSquare(p, s))
                    AddSquareBounded(lists.m_free, s);
                continue;
            }
            if (replay) {
                if (s != squares.m_byFirst && s != squares.m_byPendulum)
                    AddSquareBounded(lists.m_free, s);
                continue;
            }
            if (key != NONE)
                return fail();
            key = s;
            second = reach.m_bySquares[1];
        }
    }
    if (!replay && key != NONE) {
        squares.m_byFirst = key;
        squares.m_byPendulum = second;
        // A Black officer that defends the key square must stay frozen once the key piece has swung.
        uint8_t entries[40];
        const uint8_t n = p.CollectLegalBlackAttackers(FileOf(key), RankOf(key), entries);
        for (int i = 0; i < n && p.m_board[second] == EMPTY; ++i) {
            const uint8_t defender = entries[i] & 0x3F;
            if (defender == key || !IsBlackOfficer(p.m_board[defender]))
                continue;
            const TChessboard saved = p;
            const uint8_t code = p.m_board[key];
            p.m_board[key] = EMPTY;
            p.PutPiece(second, code);
            const bool quiet = !p.IsSquareAttackedByWhite(p.m_byBlackKingFile, p.m_byBlackKingRank)
                               && !p.IsSquareAttackedByBlack(p.m_byWhiteKingFile, p.m_byWhiteKingRank);
            const bool unfrozen = quiet && !IsBlackOfficerFrozen(p, defender, depth, lists);
            p = saved;
            if (unfrozen) {
                squares.m_byFirst = NONE;
                squares.m_byPendulum = NONE;
                return record;
            }
        }
        for (int i = 0; i < remembered.m_byCount; ++i) {
            uint8_t reported = NONE;
            if (!TestSeaSnakePawn(p, remembered.m_bySquares[i], lists, &reported, key))
                return fail();
            record.m_byDepthAllowance = 1;
            record.m_byReturnSquare = reported;
            record.m_byReturnPiece = reported < 64 ? p.m_board[reported] : 0;
        }
    }
    return record;
}
