// The static scoring pass: the walk over the candidates with its early verdicts (illegal, repetition, the
// registers' verdict on Black's replies, sort indications, the first-move table), the score byte, the once-only
// restart, and the wrap-up (the indication decrement, the sort and the cut).
#include <algorithm>
#include <string>

#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "heuristics/static_scoring.h"
#include "problems/sort_indications.h"
#include "search/search_support.h"
#include "search/stored_results.h"

namespace {

uint8_t RegistersVerdict(TChessboard& child) { return AreBlackRepliesMatedByRegisters(child, 0); }

// Not yet complete: the problem keeps no first-move table yet, so it names no move.
bool NoFirstMoveTable(const TChessboard&, const TMove&) { return false; }

TStaticScoringServices g_services{&RegistersVerdict, &NoFirstMoveTable};

int CountLettersOfPattern(const std::string& pattern)
{
    return static_cast<int>(std::count_if(pattern.begin(), pattern.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }));
}

void SetStaticScore(TMove& move, int8_t score) { move.extra = score; }

enum class TEarlyVerdict : uint8_t { None, Scored, Dropped };

// Steps 2 to 6 of a candidate: the move made into `child`, then the verdicts that settle its score unscored.
TEarlyVerdict ApplyEarlyVerdicts(TChessboard& p, TNodeFilterState& state, TMove& move, TChessboard*& childOut)
{
    TChessboard& child = CopyToChildSlot(p);
    TMove played = move;
    if (child.MakeWhiteMove(&played) == 0) {
        SetStaticScore(move, STATIC_SCORE_DROPPED);
        return TEarlyVerdict::Dropped;
    }
    childOut = &child;
    if (state.m_bRepetitionTest && IsLineRepetition(child)) {
        SetStaticScore(move, STATIC_SCORE_REPETITION);
        return TEarlyVerdict::Scored;
    }
    if ((p.m_byRestrictionMode & 3) == 0) {
        const int8_t r = static_cast<int8_t>(g_services.pfnAreBlackRepliesMatedByRegisters(child));
        if (r >= 0) {
            SetStaticScore(move, r > 0 ? STATIC_SCORE_ALL_MATED : STATIC_SCORE_NO_MATE);
            return TEarlyVerdict::Scored;
        }
    }
    if (state.m_byIndicationShift == 0)
        return TEarlyVerdict::None;
    int8_t score = 0;
    if (state.m_bIndicationsUsable && FindStaticIndicationScore(p, state, child, score)) {
        state.m_bIndicationApplied = 1;
        SetStaticScore(move, score);
        return TEarlyVerdict::Scored;
    }
    if ((p.m_shSetupFlags & static_cast<int16_t>(0x8000)) != 0 && g_services.pfnIsFirstMoveTableMove(p, move)) {
        state.m_bIndicationApplied = 1;
        SetStaticScore(move, STATIC_SCORE_INDICATED);
        return TEarlyVerdict::Scored;
    }
    return TEarlyVerdict::None;
}

} // namespace

const TStaticScoringServices& StaticScoringServices() { return g_services; }
void SetStaticScoringServices(const TStaticScoringServices& services) { g_services = services; }

bool FindStaticIndicationScore(const TChessboard& node, const TNodeFilterState& state, const TChessboard& child,
                               int8_t& score)
{
    if (node.m_pProblem == nullptr)
        return false;
    const TSortIndicationSet& set = node.m_pProblem->m_SortIndications;
    const TSortIndicationItem* item =
        FindFittingSortIndication(set, static_cast<uint16_t>(state.m_shMoveNumber), child, node);
    if (item == nullptr)
        return false;
    if (item->m_bTilde) {
        score = STATIC_SCORE_NO_MATE;
        return true;
    }
    if (item->m_sPosition.empty()) {
        score = STATIC_SCORE_INDICATED;
        return true;
    }
    const int letters = CountLettersOfPattern(item->m_sPosition);
    if (letters == 0)
        return false;
    // More letters in the pattern: a closer fit, tried earlier.
    const int value = letters == 1 ? -128 : -128 + set.m_byPositionLetterCount - letters + 1;
    score = static_cast<int8_t>(static_cast<uint8_t>(value));
    return true;
}

int8_t ComposeStaticScore(const TStaticCandidate& candidate, uint8_t indicationShift, uint8_t tablebaseScore)
{
    int s = static_cast<int8_t>(static_cast<uint8_t>(candidate.m_chBonus + indicationShift)) + 4 * candidate.m_chPoints;
    if (tablebaseScore != 255)
        s += tablebaseScore - 5;
    return static_cast<int8_t>(std::clamp(s, -127, 125));
}

int RunStaticScoringPass(TChessboard& p, TNodeFilterState& state, int count, TMove* moves)
{
    if (state.m_chMutualBlockade < 0)
        state.m_chMutualBlockade = IsMutualBlockadePosition(p) ? 1 : 0;
    TStaticNodeFeatures features;
    ComputeStaticNodeFeatures(p, state, features);
    int kept = count;
    for (int i = 0; i < count; ++i) {
        TMove& move = moves[i];
        TChessboard* child = nullptr;
        const TEarlyVerdict verdict = ApplyEarlyVerdicts(p, state, move, child);
        if (verdict == TEarlyVerdict::Dropped)
            --kept;
        if (verdict != TEarlyVerdict::None)
            continue;
        TStaticCandidate candidate;
        candidate.m_move = move;
        candidate.m_byMoving = p.m_board[move.from];
        if (ApplyStaticScoreTerms(p, *child, state, features, candidate) && !features.m_bPassRestarted) {
            // Once per node: every candidate is scored anew with the restart flag set.
            features.m_bPassRestarted = 1;
            kept = count;
            i = -1;
            continue;
        }
        const uint8_t tablebase = state.m_bTablebaseScored ? state.m_byTablebaseScores[i] : 255;
        SetStaticScore(move, ComposeStaticScore(candidate, state.m_byIndicationShift, tablebase));
    }
    if (state.m_byIndicationShift != 0 && !state.m_bIndicationApplied && !state.m_bTablebaseScored)
        for (int i = 0; i < count; ++i)
            SetStaticScore(moves[i], static_cast<int8_t>(static_cast<uint8_t>(moves[i].extra - 1)));
    // Equal scores keep their order (the trial pass may have ordered the list before handing it over).
    std::stable_sort(moves, moves + count, [](const TMove& a, const TMove& b) { return CompareMoveScores(a, b) < 0; });
    return CutWorstWhiteMoves(p, kept);
}
