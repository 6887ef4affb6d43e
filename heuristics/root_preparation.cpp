// The root preparation: every candidate is tried once, scored and either returned in score order or handed to
// the node candidate filter. The filter path keeps every candidate: those the filter does not keep follow the ones
// it keeps, so that a pass searches the whole list.
#include "heuristics/root_preparation.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "core/problem/chess_problem.h"
#include "core/rules/special_heuristics.h"
#include "heuristics/candidate_trial.h"
#include "heuristics/node_filter.h"
#include "search/search_skeleton.h"
#include "search/search_support.h"

namespace {

constexpr uint8_t MARK_LOW_SCORE = 0x80;    // byte 2: the trial scored the move 1 or less
constexpr uint8_t MARK_INTERFERENCE = 0x40; // byte 2: the move stands where two Black lines cross

// Key -> the moves scored so, in the order they were scored.
using TScoreMap = std::map<int, std::vector<TMove>>;

thread_local uint8_t t_rootPreparationDepth = 0;

// The preparation's depth on this thread, lowered on every way out.
class TRootPreparationScope {
public:
    TRootPreparationScope() { ++t_rootPreparationDepth; }
    ~TRootPreparationScope() { --t_rootPreparationDepth; }
    TRootPreparationScope(const TRootPreparationScope&) = delete;
    TRootPreparationScope& operator=(const TRootPreparationScope&) = delete;
};

// A king and bishops against a lone king, with fewer than two bishops or all on squares of one colour.
bool IsBishopsAloneUnwinnable(const TChessboard& p)
{
    for (int kind = PC_WHITE_QUEENS; kind <= PC_BLACK_PAWNS; ++kind)
        if (kind != PC_WHITE_BISHOPS && p.m_byPieceCount[kind] != 0)
            return false;
    if (p.m_byPieceCount[PC_WHITE_BISHOPS] < 2)
        return true;
    int colour = -1;
    for (uint8_t s = 0; s < 64; ++s) {
        if (p.m_board[s] != WB)
            continue;
        const int c = (FileOf(s) + RankOf(s)) & 1;
        if (colour >= 0 && c != colour)
            return false;
        colour = c;
    }
    return true;
}

int PieceValue(uint8_t code)
{
    switch (code & KIND_MASK) {
    case KIND_KING: return 10;
    case KIND_PAWN: return 1;
    case KIND_ROOK: return 5;
    case KIND_QUEEN: return 9;
    default: return 3; // bishop, knight
    }
}

bool IsSameCandidate(const TMove& a, const TMove& b)
{
    return a.from == b.from && a.to == b.to && a.PromotionKind() == b.PromotionKind();
}

// The corrections of a candidate's trial score by the kind of move (the trial gave s > 1 or a low score).
int CorrectScore(const TChessboard& node, const TMove& move, const TCandidateTrial& trial, int s, uint8_t& marks)
{
    if (s <= 1 && trial.m_bRegisterMate == 0)
        marks |= MARK_LOW_SCORE;
    // Not yet complete: the crossing test of two Black lines is not built; no candidate gets the interference
    // mark.
    const int heavy = node.m_byPieceCount[PC_WHITE_QUEENS] + node.m_byPieceCount[PC_WHITE_ROOKS];
    if (heavy > 0) {
        const int p = trial.m_cPawnReplies, q = trial.m_cKingToEdgeReplies;
        s = 4 * ((s - p) & 0xFF) - q + p;
    }
    if (s > 1) {
        const uint8_t moving = node.m_board[move.from];
        if (node.m_byBlackKingRank == 7 && moving == WR && RankOf(move.to) == 6)
            --s;
        // Not yet complete: the king-zone counts of attack and defence are not built; no correction by them.
        const int tf = FileOf(move.to);
        if (moving == WN && (tf == 0 || tf == 7 || move.to < 9 || move.to > 54) && trial.m_bCheck &&
            !trial.m_bDoubleOrDiscoveredCheck)
            ++s;
    }
    // Not yet complete: the problem keeps no piece counts of its start position and the line-mobility correction
    // is not built; neither applies.
    return s;
}

// The bonus for the material the candidate puts at risk, and the capture of a pawn near a Black king at home.
int CaptureBonus(const TChessboard& node, const TMove& move, const TCandidateTrial& trial, int& s)
{
    const int risk = trial.m_bMaterialAtRisk ? 5 * PieceValue(node.m_board[move.from]) : 0;
    if (node.m_board[move.to] == BP && node.m_byBlackKingRank >= 6 && !trial.m_bMaterialAtRisk && s != -1 &&
        std::abs(FileOf(move.to) - node.m_byBlackKingFile) <= 1 && RankOf(move.to) >= 5)
        s -= s / 4;
    return risk;
}

int LongestScoreRun(const TMove* moves, int n)
{
    int longest = n > 0 ? 1 : 0, run = 1;
    for (int i = 1; i < n; ++i) {
        run = moves[i].extra == moves[i - 1].extra ? run + 1 : 1;
        longest = std::max(longest, run);
    }
    return std::max(longest, 1);
}

bool IsLegalCheckingCandidate(TChessboard& node, const TMove& move)
{
    TChessboard& after = CopyToChildSlot(node);
    TMove m = move;
    return after.MakeWhiteMove(&m) != 0 && after.m_chBlackKingChecker >= 0;
}

// The ordered path: the list rebuilt from the score map (the key -1 of moves that cannot be made left out), each
// move with its key in the score byte; interference moves go to the front.
int RebuildOrderedList(const TScoreMap& scores, TMove* moves)
{
    int n = 0;
    for (const auto& [key, group] : scores) {
        if (key == -1)
            continue;
        for (const TMove& scored : group) {
            TMove m = scored;
            m.extra = static_cast<int8_t>(key & 0xFF);
            if (key <= 1)
                m.kind |= MARK_LOW_SCORE;
            if (scored.kind & MARK_INTERFERENCE) {
                std::move_backward(moves, moves + n, moves + n + 1);
                moves[0] = scored;
            } else {
                moves[n] = m;
            }
            ++n;
        }
    }
    return n;
}

// The filter path. Every candidate stays: the filter's kept moves first, the rest after them in the filter's
// order. The mask is reduced for the filter and restored afterwards, as are the set-up flags.
int RunFilterPath(TChessboard& node, int count, TMove* moves, const TScoreMap& scores, int* solved)
{
    int front = 0;
    const auto zero = scores.find(0);
    for (int i = 0; i < count && zero != scores.end(); ++i) {
        if (!(moves[i].kind & MARK_LOW_SCORE))
            continue;
        const bool listed = std::any_of(zero->second.begin(), zero->second.end(),
                                        [&](const TMove& m) { return IsSameCandidate(m, moves[i]); });
        if (listed)
            std::swap(moves[i], moves[front++]);
    }
    TSpecialHeuristicsGuard guard(node);
    const int16_t setup = node.m_shSetupFlags;
    int men = 0;
    bool heavyPiece = false;
    for (uint8_t code : node.m_board) {
        men += code != EMPTY ? 1 : 0;
        heavyPiece = heavyPiece || (code & KIND_ROOK) != 0;
    }
    guard.Set(men > 7 || heavyPiece ? guard.SavedMask() & SH_SINGLEQUEENMATE : guard.SavedMask());

    std::vector<TMove> before(moves + front, moves + count);
    int settled = 0;
    uint8_t marked = 0, scratch = 0;
    int kept = FilterWhiteCandidates(&node, count - front, moves + front, &settled, &marked, 0, &scratch);
    kept = std::clamp(kept, 0, count - front);
    // The candidates the filter let go follow its kept ones (a heuristic filter never removes a key move).
    int n = front + kept;
    for (const TMove& m : before) {
        const bool present = std::any_of(moves + front, moves + n, [&](const TMove& k) { return IsSameCandidate(k, m); });
        if (!present)
            moves[n++] = m;
    }
    *solved = front > 0 ? 0 : std::clamp(settled, 0, kept);

    guard.Restore();
    node.m_shSetupFlags = setup;
    return n;
}

} // namespace

uint8_t GetRootPreparationDepth() { return t_rootPreparationDepth; }

int PrepareRootCandidates(TChessboard& node, int count, TMove* moves, int* solved)
{
    TRootPreparationScope scope;
    *solved = 0;
    // Not yet complete: the set-up analysis that chooses the special heuristics (and the unblock figure list) is
    // not built; the mask and parameters the caller set stay, and nothing is reset.
    if (IsBishopsAloneUnwinnable(node))
        return 0;
    // Not yet complete: the online tablebase's cached answers are not consulted at the root.

    const bool safePromotion = HasRootSafePromotion(node);
    const bool quick = node.m_wPliesLeft < 19 && !safePromotion;
    const bool pinnedOfficers = node.m_wPliesLeft >= 17;
    TScoreMap scores;
    for (int i = 0; i < count; ++i) {
        TMove m = moves[i];
        TCandidateTrial trial(m);
        const uint16_t verdict =
            TryCandidateMoveAtSolveStep(node, trial, quick, pinnedOfficers, 0, IsWhiteInCheck(node));
        int s = verdict == 0xFFFF ? -1 : verdict;
        // Not yet complete: the problem's sort indications are not kept yet; no candidate matches one.
        uint8_t marks = 0;
        const bool stalemate = trial.m_cReplies == 0 && !trial.m_bCheck;
        if (s != -1 && !stalemate)
            s = CorrectScore(node, m, trial, s, marks);
        m.kind |= marks;
        const int bonus = CaptureBonus(node, m, trial, s);
        const int divisor = trial.m_bSecondaryRisk ? 5 : 1;
        scores[(s + bonus) / divisor].push_back(m);
    }

    // Heuristics choice.
    TChessProblem* problem = node.m_pProblem;
    if (problem != nullptr && problem->m_settings.m_bPromptHeuristics && problem->m_pfnChooseHeuristics != nullptr) {
        TMoveList candidates;
        for (int i = 0; i < count; ++i)
            candidates.Add(moves[i]);
        if (problem->m_pfnChooseHeuristics(&node, 0, &candidates) != 1) {
            problem->m_bStoppedByUser = 1;
            problem->PostStopToAll();
            return 0;
        }
    }
    // Not yet complete: the sea-snake detection at the root waits for the search state's sea-snake request; the
    // sea-snake path (its square map and pruned candidates) comes with it.

    if (ChooseRootPath(node, false) == TRootPath::Filter)
        return RunFilterPath(node, count, moves, scores, solved);
    const int n = RebuildOrderedList(scores, moves);
    if (node.m_wPliesLeft >= 13 && n >= 16 && WhiteOfficers(node) + BlackOfficers(node) <= 3 && LongestScoreRun(moves, n) > 7 * n / 10 &&
        !IsLegalCheckingCandidate(node, moves[0]))
        return RunFilterPath(node, n, moves, scores, solved);
    return n;
}

void InstallRootPreparationHook() { InstallRootPreparation(&PrepareRootCandidates); }
