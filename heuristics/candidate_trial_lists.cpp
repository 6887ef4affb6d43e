// Candidate list helpers and the candidate filters by the online tablebase's answer.
#include "heuristics/candidate_trial_lists.h"

#include <algorithm>
#include <cstdlib>

#include "core/predicates/position_predicates.h"
#include "search/search_support.h"
#include "tablebase/lichess_answer.h"

namespace {

// The moves of the map whose key the filters keep: a win within the plies left, a win without distance, or no
// verdict. A move under several keys keeps the distance byte stored last.
TLiChessMoveSet CollectKeptMoves(const TChessboard& position, const TLiChessMoveMap& map)
{
    TLiChessMoveSet kept;
    for (const auto& [key, moves] : map) {
        const bool fits = (key > 0 && (key == LICHESS_KEY_WIN || position.m_wPliesLeft >= key))
                          || key == LICHESS_KEY_NONE;
        if (!fits)
            continue;
        for (const auto& entry : moves) {
            kept.erase(entry);
            kept.insert(entry);
        }
    }
    return kept;
}

template <bool WriteScores>
int KeepListed(const TChessboard& position, TMove* moves, int count, const TLiChessMoveMap& map)
{
    const TLiChessMoveSet kept = CollectKeptMoves(position, map);
    if (kept.empty())
        return count;
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const auto found = kept.find({moves[i], 0});
        if (found == kept.end())
            continue;
        moves[n] = moves[i];
        if constexpr (WriteScores)
            moves[n].extra = static_cast<int8_t>(found->second);
        ++n;
    }
    return n;
}

int16_t KeyOf(const TLiChessMove& move, bool whiteToMove)
{
    const int d = move.m_shDtm;
    const int w = move.m_byWdl == LICHESS_LOSS ? -1 : move.m_byWdl == LICHESS_NO_RESULT ? -2 : move.m_byWdl;
    // The answer's verdicts are seen from the side to move after the move: for White's moves a loss of Black is
    // White's win.
    const int win = whiteToMove ? LICHESS_KEY_WIN : LICHESS_KEY_LOSS;
    const int loss = whiteToMove ? LICHESS_KEY_LOSS : LICHESS_KEY_WIN;
    if (d == LICHESS_NO_DTM || d == 0) {
        if (w < -1)
            return d == 0 ? 0 : LICHESS_KEY_NONE;
        if (w == 0)
            return 0;
        return static_cast<int16_t>(w == -1 ? win : loss);
    }
    if (!whiteToMove)
        return static_cast<int16_t>(d);
    int k = -d;
    if (k >= 1 && k <= 32766 && k % 2 == 0)
        ++k;
    return static_cast<int16_t>(k);
}

} // namespace

bool TLiChessMoveLess::operator()(const std::pair<TMove, uint8_t>& a, const std::pair<TMove, uint8_t>& b) const
{
    if (a.first.from != b.first.from)
        return a.first.from < b.first.from;
    if (a.first.to != b.first.to)
        return a.first.to < b.first.to;
    return a.first.PromotionKind() < b.first.PromotionKind();
}

int GetLongestScoreRun(const TMove* moves, int count)
{
    if (count < 2)
        return 1;
    int longest = 1, run = 1;
    for (int i = 1; i < count; ++i) {
        run = moves[i].extra == moves[i - 1].extra ? run + 1 : 1;
        longest = std::max(longest, run);
    }
    return longest;
}

int GetLeadingScoreRun(const TMove* moves, int count)
{
    int run = 1;
    while (run < count && moves[run].extra == moves[0].extra)
        ++run;
    return run;
}

int32_t GetAnswerCountFromMap(const TMove& move, const TScoreMap& map)
{
    for (const auto& [key, moves] : map)
        for (const TMove& listed : moves)
            if (IsSameMove(listed, move))
                return key;
    throw ChessException("Error in GetAnswerCountFromMap!");
}

int RemoveListedMoves(int count, TMove* moves, const std::vector<TMove>& listed)
{
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (std::none_of(listed.begin(), listed.end(), [&](const TMove& m) { return IsSameMove(m, moves[i]); }))
            moves[n++] = moves[i];
    return n;
}

bool IsLegalCheckingMove(TChessboard& position, const TMove& move)
{
    TChessboard& child = CopyToChildSlot(position);
    TMove played = move;
    return child.MakeWhiteMove(&played) != 0 && child.m_chBlackKingChecker >= 0;
}

void AdjustScoreByLineMobility(TChessboard& position, const TMove& move, int& score)
{
    const uint8_t piece = position.m_board[move.from];
    if (score < 2 || (piece != WR && piece != WQ))
        return;
    TChessboard& child = CopyToChildSlot(position);
    TMove played = move;
    if (child.MakeWhiteMove(&played) == 0)
        return;
    int before = CountWhiteRookMoves(position, move.from);
    int after = CountWhiteRookMoves(child, move.to);
    if (piece == WQ) {
        before += CountWhiteBishopMoves(position, move.from);
        after += CountWhiteBishopMoves(child, move.to);
    }
    const int d = static_cast<int8_t>(after - before);
    if (std::abs(d) <= 2)
        return;
    score = std::max(score + d / -3, 2);
}

bool BuildLiChessMoveMap(const TLiChessAnswer* answer, TLiChessMoveMap& map, const TChessboard& position)
{
    map.clear();
    if (answer == nullptr || answer->m_shCount < 0)
        return false;
    const bool whiteToMove = position.IsWhiteToMove();
    const size_t count = std::min<size_t>(static_cast<size_t>(answer->m_shCount), answer->m_moves.size());
    for (size_t i = 0; i < count; ++i) {
        const TLiChessMove& entry = answer->m_moves[i];
        const TMove move = MakeMove(entry.m_byFrom, entry.m_byTo, entry.m_byPromotion);
        map[KeyOf(entry, whiteToMove)].insert({move, entry.m_byDtz});
    }
    return true;
}

int FilterCandidatesByLiChessMap(const TChessboard& position, TMove* moves, int count, const TLiChessMoveMap& map)
{
    return KeepListed<true>(position, moves, count, map);
}

int KeepCandidatesInLiChessMap(const TChessboard& position, TMove* moves, int count, const TLiChessMoveMap& map)
{
    return KeepListed<false>(position, moves, count, map);
}

bool HasLiChessDistanceKey(const TLiChessMoveMap& map)
{
    return std::any_of(map.begin(), map.end(), [](const auto& entry) {
        const int16_t k = entry.first;
        return k != 0 && k != LICHESS_KEY_WIN && k != LICHESS_KEY_LOSS && k != LICHESS_KEY_NONE;
    });
}

int MergeCandidateMoves(const TChessboard&, TMove* destination, int destCount, const TMove* source, int sourceCount,
                        const TScoreMap* answerCounts)
{
    int n = destCount;
    for (int i = 0; i < sourceCount; ++i) {
        int at = -1;
        for (int j = 0; j < destCount && at < 0; ++j)
            if (IsSameMove(destination[j], source[i]))
                at = j;
        if (at < 0)
            at = n++;
        destination[at] = source[i];
        if (answerCounts != nullptr)
            destination[at].extra = static_cast<int8_t>(GetAnswerCountFromMap(source[i], *answerCounts));
    }
    return n;
}

std::pair<int, int> FilterMovesByTablebaseMap(const TChessboard& position, TMove* moves, int count,
                                              const TLiChessMoveMap& map)
{
    TLiChessMoveSet mates, wins, others;
    for (const auto& [key, listed] : map) {
        TLiChessMoveSet* set = key > 0 && key <= position.m_wPliesLeft ? &mates
                               : key == LICHESS_KEY_WIN                ? &wins
                               : key >= 0                              ? &others
                                                                       : nullptr;
        if (set != nullptr)
            set->insert(listed.begin(), listed.end());
    }
    const auto in = [](const TLiChessMoveSet& set, const TMove& move) { return set.count({move, 0}) != 0; };
    int n = 0;
    if (!mates.empty() || !wins.empty()) {
        for (int i = 0; i < count; ++i)
            if (in(mates, moves[i]) || in(wins, moves[i]))
                moves[n++] = moves[i];
    } else if (!others.empty()) {
        for (int i = 0; i < count; ++i)
            if (!in(others, moves[i]))
                moves[n++] = moves[i];
    } else {
        n = count;
    }
    if (!mates.empty() && !wins.empty())
        std::stable_partition(moves, moves + n, [&](const TMove& m) { return in(mates, m); });
    return {n, static_cast<int>(mates.size())};
}
