// The node candidate filter's two passes: the trial pass (every candidate tried against Black's replies, scored by
// the verdict, sorted and cut) with its promotion pre-check, and the static pass.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/node_filter.h"
#include "heuristics/candidate_trial_lists.h"
#include "heuristics/safe_checks.h"
#include "heuristics/static_scoring.h"
#include "heuristics/sweeping_rook.h"
#include "problems/sort_indications.h"
#include "search/search_support.h"

namespace {

using board_lines::AreAligned;
using board_lines::KingDistance;
using board_lines::Sign;

constexpr uint8_t SCORE_DISCARDED = 255;
constexpr uint8_t SCORE_REPETITION_OR_STALEMATE = 254;
constexpr uint8_t SCORE_FORBIDDEN = 253;
constexpr uint8_t SCORE_KEY_FIGURE_OFF_LINE_AT_ROOT = 127;
constexpr uint8_t MOVE_MARK_RECAPTURE = 0x40; // the mark a White recapture carries in its third byte

uint8_t ScoreOf(const TMove& m) { return static_cast<uint8_t>(m.extra); }
void SetScore(TMove& m, int score) { m.extra = static_cast<int8_t>(static_cast<uint8_t>(score)); }

// Can Black take on the square (White to move)? Not in check: the king next to it while White leaves it alone, or
// another Black piece legally; in check: only the king, the square unattacked once the king has left its own.
bool CanBlackTakeOn(const TChessboard& p, uint8_t square)
{
    const int f = FileOf(square), r = RankOf(square);
    const bool kingNext = KingDistance(p.m_byBlackKingFile, p.m_byBlackKingRank, f, r) == 1;
    if (p.m_chBlackKingChecker >= 0)
        return kingNext && !p.IsAttackedByWhiteWithSquareEmptied(f, r, p.BlackKingSquare());
    if (kingNext && !p.IsSquareAttackedByWhite(f, r))
        return true;
    uint8_t entry;
    return p.FindLegalBlackAttacker(f, r, &entry);
}

void LiftWhitePawn(TChessboard& q, uint8_t square)
{
    q.m_board[square] = EMPTY;
    --q.m_byPieceCount[PC_WHITE_PAWNS];
}

// A capture by the pawn onto the square diagonally in front (Black piece there): Black cannot take on it, or a
// second White pawn retakes and Black has fewer than two attackers with both pawns lifted.
bool CanPawnCaptureAndKeep(const TChessboard& p, const TChessboard& lifted, uint8_t pawn, int file)
{
    const uint8_t target = Square(file, 7);
    if ((p.m_board[target] & BLACK) == 0 || (p.m_board[target] & KIND_MASK) == KIND_KING)
        return false;
    if (!CanBlackTakeOn(lifted, target))
        return IsWhiteMovePinFree(p, pawn, target);
    if (!lifted.CanWhitePawnCaptureOn(file, 7))
        return false;
    const int second = file + (file - FileOf(pawn));
    if (second < 0 || second > 7 || lifted.m_board[Square(second, 6)] != WP)
        return false;
    TChessboard both = lifted;
    LiftWhitePawn(both, Square(second, 6));
    uint8_t attackers[40];
    // The capture must not uncover the White king, whatever retakes.
    return both.CollectLegalBlackAttackersWithKingXRay(file, 7, attackers) < 2 && IsWhiteMovePinFree(p, pawn, target);
}

// The longest run of equal scores among the first `count` candidates.
int LongestEqualScoreRun(const TMove* moves, int count)
{
    int best = 0;
    for (int i = 0; i < count;) {
        int j = i + 1;
        while (j < count && ScoreOf(moves[j]) == ScoreOf(moves[i]))
            ++j;
        best = std::max(best, j - i);
        i = j;
    }
    return best;
}

bool DoesMoveGiveCheck(TChessboard& p, TMove move)
{
    TChessboard& child = CopyToChildSlot(p);
    return child.MakeWhiteMove(&move) != 0 && child.m_chBlackKingChecker >= 0;
}

int CountPatternLetters(const std::string& pattern)
{
    int letters = 0;
    for (const char c : pattern)
        letters += ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) ? 1 : 0;
    return letters;
}

// The sort indication that the candidate, played into `child`, fits at the node's move number; null when the
// indications are not usable here or none fits.
const TSortIndicationItem* FindIndication(const TChessboard& p, const TNodeFilterState& state, const TChessboard& child)
{
    if (!state.m_bIndicationsUsable || p.m_pProblem == nullptr)
        return nullptr;
    return FindFittingSortIndication(p.m_pProblem->m_SortIndications, static_cast<uint16_t>(state.m_shMoveNumber),
                                     child, p);
}

// Rescue mode: the candidate is legal and a fitting indication that is not forbidden (and whose pattern, when it
// has one, names a piece) lets it go on to its trial.
bool IsRescuedByIndication(TChessboard& p, const TNodeFilterState& state, const TMove& move)
{
    if (!state.m_bIndicationsUsable)
        return false;
    TChessboard& child = CopyToChildSlot(p);
    TMove played = move;
    if (child.MakeWhiteMove(&played) == 0)
        return false;
    const TSortIndicationItem* item = FindIndication(p, state, child);
    return item != nullptr && !item->m_bTilde && (item->m_sPosition.empty() || CountPatternLetters(item->m_sPosition) != 0);
}

// The key-figure line test: true when the candidate may go on to its trial.
bool PassesKeyFigureLineTest(TChessboard& p, const TNodeFilterState& state, const TMove& move)
{
    if (state.m_chKeyFigureSquare < 0 || move.from != static_cast<uint8_t>(state.m_chKeyFigureSquare))
        return true;
    const int kf = FileOf(move.from), kr = RankOf(move.from);
    const int df = p.m_byBlackKingFile - kf, dr = p.m_byBlackKingRank - kr;
    const bool straight = p.m_pSearchContext != nullptr && p.m_pSearchContext->m_state.m_bKeyFigureStraightLine != 0;
    if (straight ? (df != 0 && dr != 0) : std::abs(df) != std::abs(dr))
        return true;
    const int sf = Sign(df), sr = Sign(dr);
    const int mf = Sign(FileOf(move.to) - kf), mr = Sign(RankOf(move.to) - kr);
    if ((sf != 0 || mf == 0) && (sr != 0 || mr == 0) && mr * sf == sr * mf)
        return true;
    if (HasTwoWhiteLinePiecesOnRay(p, -sf, -sr))
        return true;
    return IsRescuedByIndication(p, state, move);
}

// The first two candidates are two moves of the White queen from one square to squares off the edge, with one
// score, the Black king near but not in a corner.
bool IsQueenPair(const TChessboard& p, const TMove* moves)
{
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    const auto onEdge = [](uint8_t s) { return FileOf(s) % 7 == 0 || RankOf(s) % 7 == 0; };
    return !(kf % 7 == 0 && kr % 7 == 0) && EdgeDistance[kf] + EdgeDistance[kr] <= 2 && !onEdge(moves[0].to)
           && !onEdge(moves[1].to) && moves[0].from == moves[1].from && p.m_board[moves[0].from] == WQ
           && ScoreOf(moves[0]) == ScoreOf(moves[1]);
}

// Squares along the ray from (file, rank), exclusive, that no Black piece attacks or only undefended Black pawns do.
int CountRaySquaresFreeOfBlackControl(const TChessboard& p, int file, int rank, int df, int dr)
{
    if (df == 0 && dr == 0)
        return 0;
    int count = 0;
    for (int f = file + df, r = rank + dr; IsOnBoard(f, r); f += df, r += dr) {
        uint8_t attackers[40];
        const int n = p.CollectBlackAttackersWithKingPinMarked(f, r, attackers);
        bool free = true;
        for (int i = 0; i < n && free; ++i) {
            const uint8_t s = attackers[i] & 0x3F;
            free = p.m_board[s] == BP && !p.IsSquareAttackedByBlack(FileOf(s), RankOf(s));
        }
        count += free ? 1 : 0;
    }
    return count;
}

// Under SH_FINDFORCEDMATE with a lone queen and bishop: of two queen moves at the same Manhattan distance from the
// Black king, the one whose onward ray Black controls more goes first.
void OrderQueenPair(const TChessboard& p, TMove* moves)
{
    const int officers = p.m_byPieceCount[PC_WHITE_ROOKS] + p.m_byPieceCount[PC_WHITE_KNIGHTS];
    if ((p.m_dwSpecialHeuristics & SH_FINDFORCEDMATE) == 0 || p.m_byPieceCount[PC_WHITE_PAWNS] != 0
        || p.m_byPieceCount[PC_WHITE_QUEENS] != 1 || p.m_byPieceCount[PC_WHITE_BISHOPS] != 1 || officers != 0)
        return;
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    const int t = (p.m_wStateFlags & SF_BLACK_KING_EDGE) == 0 ? 2 : 1;
    int counts[2];
    for (int i = 0; i < 2; ++i) {
        const int f = FileOf(moves[i].to), r = RankOf(moves[i].to);
        if (std::abs(f - kf) + std::abs(r - kr) != t)
            return;
        counts[i] = CountRaySquaresFreeOfBlackControl(p, f, r, f - ClampToInnerLine(kf), r - ClampToInnerLine(kr));
    }
    if (counts[0] > counts[1])
        std::swap(moves[0], moves[1]);
}

// Pin-marked White attackers of the squares next to the Black king, plus the Black pieces there, plus 4 on the edge
// and 1 more in a corner.
uint8_t CountKingBox(const TChessboard& p)
{
    int box = 0;
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = kf + df, r = kr + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r))
                continue;
            uint8_t attackers[40];
            box += p.CollectWhiteAttackersPinMarked(f, r, attackers);
            box += (p.m_board[Square(f, r)] & BLACK) != 0 ? 1 : 0;
        }
    if ((p.m_wStateFlags & SF_BLACK_KING_EDGE) == 0)
        box += 4;
    if (kf % 7 == 0 && kr % 7 == 0)
        box += 1;
    return static_cast<uint8_t>(std::min(box, 255));
}

// White's previous move carried the decisive mark and Black's last move left a piece other than the king or a pawn
// where Black does not defend it.
bool IsLastBlackPieceHanging(const TChessboard& p)
{
    if (p.m_pParent == nullptr || p.m_wPliesLeft == p.m_wPliesAtRoot
        || (p.m_pParent->m_lastMove.kind & MOVE_MARK_NODE_FILTER) == 0 || p.m_lastMove.to > 63)
        return false;
    const uint8_t code = p.m_board[p.m_lastMove.to];
    if (code == BK || code == BP || (code & BLACK) == 0)
        return false;
    return !p.IsSquareAttackedByBlack(FileOf(p.m_lastMove.to), RankOf(p.m_lastMove.to));
}

// A Black officer is attacked and undefended, or defended but a White pawn can take it, or a defended Black queen is
// attacked by a White piece worth less than a rook and a pawn.
bool CanWhiteWinBlackOfficer(const TChessboard& p)
{
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = p.m_board[s];
        if ((code & BLACK) == 0 || code == BP || code == BK)
            continue;
        const int f = FileOf(s), r = RankOf(s);
        uint8_t attackers[40];
        const int n = p.CollectLegalWhiteAttackers(f, r, attackers);
        if (n == 0)
            continue;
        if (!p.IsSquareAttackedByBlack(f, r) || p.CanWhitePawnCaptureOn(f, r))
            return true;
        if (code == BQ)
            for (int i = 0; i < n; ++i)
                if (attackers[i] < 64 && MaterialValue(p.m_board[attackers[i]]) < 6)
                    return true;
    }
    return false;
}

// A White pawn on the 7th rank on the Black king's file or next to it, with the square in front empty.
bool HasWhitePawnBesideBlackKingFile(const TChessboard& p)
{
    for (int f = std::max(0, p.m_byBlackKingFile - 1); f <= std::min(7, p.m_byBlackKingFile + 1); ++f)
        if (p.m_board[Square(f, 6)] == WP && p.m_board[Square(f, 7)] == EMPTY)
            return true;
    return false;
}

} // namespace

bool IsShallowTrialNode(const TChessboard& position, uint8_t promotionPawn)
{
    const TChessboard& p = position;
    const auto count = [&](int index) { return static_cast<int>(p.m_byPieceCount[index]); };
    const int heavy = count(PC_WHITE_QUEENS) + count(PC_WHITE_ROOKS) + count(PC_BLACK_QUEENS) + count(PC_BLACK_ROOKS);
    const int officers = heavy + count(PC_WHITE_BISHOPS) + count(PC_WHITE_KNIGHTS) + count(PC_BLACK_BISHOPS)
                         + count(PC_BLACK_KNIGHTS);
    const bool ffmRich = (p.m_dwSpecialHeuristics & SH_FINDFORCEDMATE) != 0 && p.m_pSearchContext != nullptr
                         && p.m_pSearchContext->m_state.m_byFFMMode >= 5 && officers >= 9 && heavy >= 4;
    const int limit = (p.m_dwSpecialHeuristics & SH_SWEEPINGWHITEROOK) != 0 ? 15 : ffmRich ? 21 : 41;
    if (p.m_wPliesLeft > limit || promotionPawn < 64)
        return false;
    if (count(PC_WHITE_QUEENS) != 0 && p.m_byBlackKingRank >= 6
        && board_lines::KingDistance(p.m_byWhiteKingFile, p.m_byWhiteKingRank, p.m_byBlackKingFile, p.m_byBlackKingRank) < 3
        && HasWhitePawnBesideBlackKingFile(p))
        return false;
    TSquareList covering{};
    if (ListBlackPiecesCoveringBlackKingZone(p, covering) != 0)
        return true;
    TSquareList controlling{};
    return ListWhitePiecesControllingBlackKingZone(p, controlling) < 3;
}

// ---- Promotion pre-check ---------------------------------------------------------------------------------------
uint8_t FindPromotionPawnSquare(TChessboard& p)
{
    for (int f = 0; f < 8; ++f) {
        const uint8_t pawn = Square(f, 6);
        if (p.m_board[pawn] != WP)
            continue;
        TChessboard lifted = p;
        LiftWhitePawn(lifted, pawn);
        if (p.m_chWhiteKingChecker >= 0) {
            const int checker = p.m_chWhiteKingChecker;
            if (checker >= 64 || RankOf(static_cast<uint8_t>(checker)) != 7
                || std::abs(FileOf(static_cast<uint8_t>(checker)) - f) != 1)
                continue;
            if (!CanBlackTakeOn(lifted, static_cast<uint8_t>(checker))
                && IsWhiteMovePinFree(p, pawn, static_cast<uint8_t>(checker)))
                return pawn;
            continue;
        }
        const uint8_t front = Square(f, 7);
        if (p.m_board[front] == EMPTY && !CanBlackTakeOn(lifted, front) && IsWhiteMovePinFree(p, pawn, front))
            return pawn;
        if (f > 0 && CanPawnCaptureAndKeep(p, lifted, pawn, f - 1))
            return pawn;
        if (f < 7 && CanPawnCaptureAndKeep(p, lifted, pawn, f + 1))
            return pawn;
    }
    return 255;
}

// ---- Trial pass ------------------------------------------------------------------------------------------------
int RunTrialPass(TChessboard& p, TNodeFilterState& state, int count, TMove* moves, uint8_t* markedCount,
                 bool& handOver)
{
    handOver = false;
    SetFilterTrialByte(1);
    const bool atRoot = p.m_wPliesLeft == p.m_wPliesAtRoot;
    const bool whiteInCheck = p.m_chWhiteKingChecker >= 0;
    TSquareList pinned{};
    ListPinnedWhiteOfficers(p, pinned);
    const uint8_t promotionPawn = FindPromotionPawnSquare(p);
    TSearchState* context = p.m_pSearchContext != nullptr ? &p.m_pSearchContext->m_state : nullptr;
    // The candidate list is handed to the safe-check test directly rather than through the search state, whose
    // hand-over fields belong to the multithreading levels.
    // White in check: some candidate answers the check.
    bool checkAnswered = false;
    if (whiteInCheck)
        for (int i = 0; i < count && !checkAnswered; ++i) {
            TMove move = moves[i];
            if (move.from != move.to && p.m_board[move.from] != EMPTY) {
                TChessboard& child = CopyToChildSlot(p);
                checkAnswered = child.MakeWhiteMove(&move) != 0;
            }
        }
    // Per-node values. Not yet complete: the queen-square probe waits for the probes of the node-filter helpers
    // and the search-state fields they read; the tracked piece of SH_DONTLEAVEMAINDIAGONAL stays -1 while the search state
    // keeps no tracked root square.
    const uint8_t safeCheck = HasSafeCheckingCandidate(p, moves, count) ? 1 : 0;
    TTrialNodeValues values;
    values.m_shZoneScore = static_cast<int16_t>(ScoreBlackKingZone(p));
    if ((p.m_dwSpecialHeuristics & SH_SWEEPINGWHITEROOK) != 0) {
        values.m_chSweepingRook = FindSweepingRookMove(p);
        values.m_bOfficerWin = CanWhiteWinBlackOfficer(p) ? 1 : 0;
    }
    values.m_bRecapture = p.m_pParent != nullptr && (p.m_pParent->m_lastMove.kind & MOVE_MARK_RECAPTURE) != 0
                          && p.m_pParent->m_lastMove.to == p.m_lastMove.to;
    values.m_byPromotionPawn = promotionPawn;
    values.m_byPinnedOfficers = pinned.m_byCount;
    values.m_byKingBox = CountKingBox(p);
    values.m_byBlackKingFlights = CountBlackKingFlightsFrom(p, p.m_byBlackKingFile, p.m_byBlackKingRank);
    values.m_bHangingLastPiece = IsLastBlackPieceHanging(p) ? 1 : 0;
    values.m_byKingNeighbourAttacks = static_cast<uint8_t>(std::min(CountWhiteAttacksAroundBlackKing(p), 255));
    if ((p.m_dwSpecialHeuristics & SH_AREKINGSNEAR) != 0 && (p.m_dwSpecialHeuristics & SH_ONECOLORPLAYPOSSIBLE) != 0) {
        int8_t path[2];
        FindWhiteKingPathToBlackKing(p, path);
        values.m_chKingPathLength = path[1];
    }
    SetRookCornerPattern(p, values);
    if (p.m_pParent != nullptr && p.m_pParent->m_pParent != nullptr && p.m_pParent->m_pParent->m_pParent != nullptr) {
        const TMove previous = p.m_pParent->m_pParent->m_lastMove;
        if (p.m_lastMove.from == previous.to && p.m_lastMove.to == previous.from)
            values.m_wRookPair = DetectRookPairTransposition(p);
    }
    const bool shallow = IsShallowTrialNode(p, promotionPawn);
    const TNodeFilterServices& services = NodeFilterServices();
    int discarded = 0;
    bool mateMarked = false;
    TMove mateMove{};
    bool restarted = false;
    for (int i = 0; i < count; ++i) {
        TMove& move = moves[i];
        move.kind = static_cast<uint8_t>(move.kind & ~MOVE_MARK_NODE_FILTER);
        if (!PassesKeyFigureLineTest(p, state, move)) {
            if (atRoot) {
                SetScore(move, SCORE_KEY_FIGURE_OFF_LINE_AT_ROOT);
            } else {
                SetScore(move, SCORE_DISCARDED);
                ++discarded;
            }
            continue;
        }
        const uint8_t moving = p.m_board[move.from];
        TCandidateTrial trial{};
        trial.m_move = move;
        trial.m_cCallerTag = safeCheck;
        trial.m_cWatchedPawnSquare = promotionPawn < 64 ? static_cast<int8_t>(promotionPawn) : -1;
        trial.m_shCallerValue = values.m_shZoneScore;
        trial.m_shMinKingZoneScore = trial.m_shMinKingZoneScoreAfterCapture = 0x7FFF;
        uint16_t v = services.pfnTryCandidateMove(p, trial, shallow, pinned.m_byCount != 0,
                                                 whiteInCheck && !checkAnswered);
        if (v == TRIAL_ILLEGAL) {
            SetScore(move, SCORE_DISCARDED);
            ++discarded;
            continue;
        }
        // Sort indications (score mode). Not yet complete: the problem keeps no preferred-move table yet.
        if (state.m_byIndicationShift != 0 && state.m_bIndicationsUsable) {
            TChessboard* child = trial.m_pPosition;
            if (child == nullptr) {
                child = &CopyToChildSlot(p);
                TMove played = move;
                if (child->MakeWhiteMove(&played) == 0)
                    child = nullptr;
            }
            const TSortIndicationItem* item = child != nullptr ? FindIndication(p, state, *child) : nullptr;
            const int letters = item != nullptr ? CountPatternLetters(item->m_sPosition) : 0;
            if (item != nullptr && item->m_bTilde) {
                SetScore(move, SCORE_FORBIDDEN);
                state.m_bIndicationApplied = 1;
                continue;
            }
            if (item != nullptr && (item->m_sPosition.empty() || letters != 0)) {
                state.m_bIndicationApplied = 1;
                const int most = p.m_pProblem->m_SortIndications.m_byPositionLetterCount;
                SetScore(move, letters <= 1 ? 0 : std::max(0, most - letters + 1));
                if (v <= 1) {
                    if (trial.m_pFollowUps == nullptr)
                        move.kind = static_cast<uint8_t>(move.kind | MOVE_MARK_NODE_FILTER);
                    ++*markedCount;
                }
                continue;
            }
        }
        if (state.m_bRepetitionTest && trial.m_bRepetition) {
            SetScore(move, SCORE_REPETITION_OR_STALEMATE);
            continue;
        }
        if (v >= 1 && whiteInCheck && (moving & KIND_MASK) != KIND_KING
            && move.to != static_cast<uint8_t>(p.m_chWhiteKingChecker))
            ++v;
        const bool restricted = (p.m_dwSpecialHeuristics & SH_ONECOLORPLAYPOSSIBLE) != 0
                                && ((p.m_byRestrictionMode & 3) == 1 || (p.m_byRestrictionMode & 3) == 2);
        // A verdict of 0 without a legal reply and without check is a stalemate; with replies played it means every
        // reply was mated, which is no stalemate.
        if (v == 0 && !trial.m_bCheck && trial.m_cReplies == 0 && !restricted) {
            SetScore(move, SCORE_REPETITION_OR_STALEMATE);
            continue;
        }
        // Decisive mark.
        TTrialNotes notes;
        if (v == 1) {
            notes.m_bOneReply = true;
            // Not yet complete: the short-mate probe after the one reply is not built; no short mate is taken
            // as proven.
            const int rooks = p.m_byPieceCount[PC_WHITE_ROOKS];
            if ((p.m_dwSpecialHeuristics & SH_FINDFORCEDMATE) != 0 && context != nullptr && context->m_byFFMMode <= 3
                && !atRoot && rooks >= 2)
                notes.m_bShortMate = false;
        }
        notes.m_bDecisive = trial.m_bKingShuttle || v <= 1;
        if (trial.m_bKingShuttle) {
            move.kind = static_cast<uint8_t>(move.kind | MOVE_MARK_NODE_FILTER);
            if (v >= 2)
                ++*markedCount;
        }
        if (v <= 1) {
            if (trial.m_pFollowUps == nullptr)
                move.kind = static_cast<uint8_t>(move.kind | MOVE_MARK_NODE_FILTER);
            ++*markedCount;
            if (v == 0 && trial.m_bMate) {
                mateMarked = true;
                mateMove = move;
            }
        }
        int a = v;
        bool restart = false;
        if (v >= 1) {
            int direct = -1;
            a = AdjustTrialScore(p, state, values, trial, move, v, notes.m_bQueenThreat, direct);
            if (direct >= 0) {
                SetScore(move, direct);
                continue;
            }
        }
        a = AdjustLateTrialScore(p, state, values, trial, move, a, notes, v <= 0, restart);
        if (restart && !restarted) {
            // The rook-corner pattern is on from here: the loop starts over. The marks and the counter of the first
            // run are cleared, so that no candidate is counted twice.
            restarted = true;
            discarded = 0;
            *markedCount = 0;
            mateMarked = false;
            i = -1;
            continue;
        }
        int s = a + state.m_byIndicationShift;
        if (state.m_bTablebaseScored && state.m_byTablebaseScores[i] != 255)
            s = s * ((state.m_byTablebaseScores[i] + 1) / 4);
        // A computed score stays within 0..253, clear of the fixed codes above it.
        SetScore(move, std::clamp(s, 0, 253));
    }
    // Wrap-up.
    if (state.m_byIndicationShift != 0 && !state.m_bIndicationApplied && !state.m_bTablebaseScored)
        for (int i = 0; i < count; ++i)
            if (ScoreOf(moves[i]) != 0)
                SetScore(moves[i], ScoreOf(moves[i]) - 1);
    const int kept = count - discarded;
    std::stable_sort(moves, moves + count,
                     [](const TMove& a, const TMove& b) { return CompareMoveScoresUnsigned(a, b) < 0; });
    if (kept >= 2 && ScoreOf(moves[1]) == 0 && mateMarked) {
        for (int i = 1; i < kept && ScoreOf(moves[i]) == 0; ++i)
            if (IsSameMove(moves[i], mateMove)) {
                std::swap(moves[0], moves[i]);
                break;
            }
    } else if (kept >= 2 && IsQueenPair(p, moves)) {
        // With only two candidates there is no third to tie with: the pair rule goes on.
        if (kept == 2 && count > 2 && ScoreOf(moves[2]) <= ScoreOf(moves[0]))
            return CutWorstWhiteMoves(p, kept);
        OrderQueenPair(p, moves);
    }
    // Rescoring of a long tie run at the head: the rescoring trials count every Black officer reply that gains
    // material or lands safely, and only the tie run is sorted again by that count.
    const int tieRun = kept >= 6 && ScoreOf(moves[0]) >= 5 ? GetLeadingScoreRun(moves, kept) : 0;
    if (tieRun >= 6) {
        const bool sweep = (p.m_dwSpecialHeuristics & SH_SWEEPINGWHITEROOK) != 0;
        const bool quick = p.m_wPliesLeft <= 41 && promotionPawn >= 64;
        bool differ = false;
        for (int i = 0; i < tieRun; ++i) {
            TCandidateTrial trial(moves[i]);
            trial.m_cCallerTag = safeCheck;
            trial.m_cWatchedPawnSquare = promotionPawn < 64 ? static_cast<int8_t>(promotionPawn) : -1;
            trial.m_shCallerValue = values.m_shZoneScore;
            const bool pinnedOfficers = pinned.m_byCount != 0, inCheck = whiteInCheck && !checkAnswered;
            if (sweep)
                RescoreCandidateMoveShortSearch(p, trial, quick, pinnedOfficers, 0, inCheck);
            else
                RescoreCandidateMove(p, trial, quick, pinnedOfficers, 0, inCheck);
            SetScore(moves[i], trial.m_cScore);
            differ = differ || trial.m_cScore != ScoreOf(moves[0]);
        }
        if (differ)
            std::stable_sort(moves, moves + tieRun,
                             [](const TMove& a, const TMove& b) { return CompareMoveScoresUnsigned(a, b) < 0; });
    }
    if (atRoot && kept >= 16) {
        const int officers = p.m_byPieceCount[PC_WHITE_QUEENS] + p.m_byPieceCount[PC_WHITE_ROOKS]
                             + p.m_byPieceCount[PC_WHITE_BISHOPS] + p.m_byPieceCount[PC_WHITE_KNIGHTS]
                             + p.m_byPieceCount[PC_BLACK_QUEENS] + p.m_byPieceCount[PC_BLACK_ROOKS]
                             + p.m_byPieceCount[PC_BLACK_BISHOPS] + p.m_byPieceCount[PC_BLACK_KNIGHTS];
        if (officers <= 3 && LongestEqualScoreRun(moves, kept) > (7 * kept) / 10 && !DoesMoveGiveCheck(p, moves[0])) {
            handOver = true;
            *markedCount = 0;
            for (int i = 0; i < count; ++i)
                moves[i].kind = static_cast<uint8_t>(moves[i].kind & ~MOVE_MARK_NODE_FILTER);
            return 0;
        }
    }
    return CutWorstWhiteMoves(p, kept);
}

// ---- Static pass -----------------------------------------------------------------------------------------------
int RunStaticPass(TChessboard& p, TNodeFilterState& state, int count, TMove* moves)
{
    SetFilterTrialByte(0);
    return RunStaticScoringPass(p, state, count, moves);
}
