#include "solving/defence_helpers.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "core/rules/locks.h"
#include "core/rules/search_context.h"
#include "core/rules/search_hooks.h"
#include "register/temporary_register.h"
#include "search/fixed_depth.h"
#include "search/leaf_mate_tests.h"
#include "search/mate_in_two.h"
#include "search/node_search.h"
#include "search/quicker_mate.h"
#include "search/search_skeleton.h"
#include "search/solve_entry.h"
#include "search/stored_verdicts.h"
#include "core/problem/ui_services.h"

namespace {

constexpr uint8_t MADE = 1;
constexpr uint8_t REFUSED = 0;
constexpr uint8_t SURE_DEFENCE = 255;
constexpr int16_t NO_MATE_LENGTH = 32767;

// Makes the reply on the next slot: REFUSED, MADE, or SURE_DEFENCE (made, and White can no longer mate).
uint8_t MakeReply(TChessboard& position, const TMove& reply, TChessboard*& after)
{
    after = &CopyToChildSlot(position);
    TMove move = reply;
    const uint8_t result = after->MakeBlackMove(&move, false);
    if (result == 0)
        return REFUSED;
    return (result & 0x80) ? SURE_DEFENCE : MADE;
}

TReplyRecord RecordOf(const TChessboard& position, const TMove& move)
{
    return TReplyRecord{move, MoveTextFrom(position, move)};
}

bool SameReply(const TMove& a, const TMove& b)
{
    return a.from == b.from && a.to == b.to && a.PromotionKind() == b.PromotionKind();
}

int CountMen(const TChessboard& position)
{
    int men = 0;
    for (uint8_t code : position.m_board)
        men += code != EMPTY;
    return men;
}

uint8_t LegalReplies(const TChessboard& position, TMove* replies)
{
    const uint8_t count = GenerateBlackReplyList(position, replies);
    return FilterLegalBlackMoves(position, replies, count);
}

// White has a move after which every Black reply is proven mated within depth - 2 plies.
bool HasProvenMatingMove(TChessboard& position, uint16_t depth)
{
    TMove move{};
    FindProvenMatingMove(position, move, depth);
    return move.from != move.to;
}

// The quicker-mate extension of the thread's search: on while a quicker-mate driver runs, with its depth.
int16_t QuickerMateExtension(const TChessboard& position, bool& on)
{
    const TSearchState& state = StateOf(position);
    on = state.m_byQuickerMateNesting != 0;
    return static_cast<int16_t>(state.m_wQuickerMateDepth);
}

// The main table's item for the position (the move-restriction marker placed): true with its mate plies and
// no-mate plies.
bool LookUpMainTable(TChessboard& position, uint16_t& matePlies, uint16_t& noMatePlies)
{
    TAggregatedTemporaryChessboardRegister* reg = ProblemRegister(position);
    if (reg == nullptr)
        return false;
    TRegisterKeyMarker marker(position);
    const uint32_t hash = PositionHash(position.m_board);
    TBucketReadGuard guard(reg->m_tableLocks, hash);
    if (!reg->m_map.HasBuckets())
        return false;
    const TTempRegisterItem* item = reg->m_map.Lookup(position.m_board, hash);
    if (item == nullptr)
        return false;
    matePlies = item->m_wFirst;
    noMatePlies = item->m_wSecond;
    return true;
}

// The plain fields and the containers of the thread's search state, put back when the guard ends. The plain
// fields come back byte for byte, so the vector links and the per-ply move lists of the positions above stay
// those of the running search.
class TSearchStateSaver {
public:
    explicit TSearchStateSaver(const TChessboard& position)
        : m_state(StateOf(position)),
          m_fields(static_cast<const TSearchStateFields&>(m_state)),
          m_map(m_state.m_map),
          m_moveLists(m_state.m_moveLists)
    {
        TMoveList::Assign(m_moveList, m_state.m_moveList);
    }
    ~TSearchStateSaver()
    {
        static_cast<TSearchStateFields&>(m_state) = m_fields;
        m_state.m_map.swap(m_map);
        m_state.m_moveLists.swap(m_moveLists);
        TMoveList::Assign(m_state.m_moveList, m_moveList);
    }
    TSearchStateSaver(const TSearchStateSaver&) = delete;
    TSearchStateSaver& operator=(const TSearchStateSaver&) = delete;

private:
    TSearchState& m_state;
    TSearchStateFields m_fields;
    std::map<uint64_t, uint64_t> m_map;
    std::vector<TMoveList> m_moveLists;
    TMoveList m_moveList;
};

// A stop of the user (command 3 or above) in the problem's command slot.
bool IsStopPending(const TChessboard& position)
{
    return position.m_pProblem != nullptr && PendingCommand(*position.m_pProblem) >= CMD_STOP;
}

// The full mate search of the helpers on the position (White to move) within plies: the key moves found, in an
// empty list when there is no mate. The thread's search state is saved and restored around it.
TMoveList SearchKeyMoves(TChessboard& position, uint16_t plies)
{
    TMoveList keys;
    if (position.m_pProblem == nullptr || plies == 0)
        return keys;
    TSearchStateSaver saver(position);
    const uint8_t result = FindMateInPlies(position, plies, &keys, false, false, false, false, true, 1);
    // Only 1 reports a key; 0 (no mate or stopped) and 127 (a required heuristic is missing) do not.
    if (result != NR_MATE)
        keys.Clear();
    return keys;
}

class TDefenceSearchFlag {
public:
    explicit TDefenceSearchFlag(TChessProblem* problem) : m_pProblem(problem)
    {
        if (m_pProblem != nullptr)
            m_bySaved = m_pProblem->m_bDefenceSearch.exchange(1);
    }
    ~TDefenceSearchFlag()
    {
        if (m_pProblem != nullptr)
            m_pProblem->m_bDefenceSearch.store(m_bySaved);
    }
    TDefenceSearchFlag(const TDefenceSearchFlag&) = delete;
    TDefenceSearchFlag& operator=(const TDefenceSearchFlag&) = delete;

private:
    TChessProblem* m_pProblem;
    uint8_t m_bySaved = 0;
};

// All key moves and no solution callback while the nested searches of a forcing test run.
class TAllKeysWithoutCallback {
public:
    explicit TAllKeysWithoutCallback(TChessProblem* problem) : m_pProblem(problem)
    {
        if (m_pProblem == nullptr)
            return;
        m_nSavedMode = m_pProblem->m_nSolveMode;
        m_pfnSaved = m_pProblem->m_pfnSolutionFound;
        m_pProblem->m_nSolveMode = 2;
        m_pProblem->m_pfnSolutionFound = nullptr;
    }
    ~TAllKeysWithoutCallback()
    {
        if (m_pProblem == nullptr)
            return;
        m_pProblem->m_nSolveMode = m_nSavedMode;
        m_pProblem->m_pfnSolutionFound = m_pfnSaved;
    }
    TAllKeysWithoutCallback(const TAllKeysWithoutCallback&) = delete;
    TAllKeysWithoutCallback& operator=(const TAllKeysWithoutCallback&) = delete;

private:
    TChessProblem* m_pProblem;
    uint8_t m_nSavedMode = 0;
    decltype(TChessProblem::m_pfnSolutionFound) m_pfnSaved = nullptr;
};

} // namespace

// ---- Reply lists and candidates ----

bool TReplyRecordList::Add(const TReplyRecord& record)
{
    if (m_bUnique)
        for (const TReplyRecord& item : m_vItems)
            if (SameReply(item.m_move, record.m_move))
                return false;
    m_vItems.push_back(record);
    return true;
}

void TDefenceCandidate::Swap(TDefenceCandidate& other)
{
    std::swap(m_reply.m_move, other.m_reply.m_move);
    m_reply.m_text.swap(other.m_reply.m_text);
    std::swap(m_bThreat, other.m_bThreat);
}

TDefenceCandidate MakeDefenceCandidate(const TReplyRecord& reply, uint8_t threat)
{
    return TDefenceCandidate{reply, threat};
}

int FindDefenceCandidate(const TDefenceCandidateList& candidates, const TDefenceCandidate& wanted)
{
    for (size_t i = 0; i < candidates.size(); ++i)
        if (SameReply(candidates[i].m_reply.m_move, wanted.m_reply.m_move) &&
            candidates[i].m_bThreat == wanted.m_bThreat)
            return static_cast<int>(i);
    return -1;
}

size_t CountThreatParryingCandidates(const TDefenceCandidateList& candidates)
{
    return static_cast<size_t>(std::count_if(candidates.begin(), candidates.end(),
                                             [](const TDefenceCandidate& c) { return c.m_bThreat == 0; }));
}

TReplyRecord PreferQueenPromotion(TDefenceCandidateList& candidates)
{
    if (candidates.empty())
        return TReplyRecord{};
    TDefenceCandidate& first = candidates.front();
    const uint8_t kind = first.m_reply.m_move.PromotionKind();
    if (kind != 0 && kind != KIND_QUEEN && candidates.size() >= 2) {
        for (size_t i = 1; i < candidates.size(); ++i) {
            TDefenceCandidate& other = candidates[i];
            if (other.m_reply.m_move.from != first.m_reply.m_move.from ||
                other.m_reply.m_move.to != first.m_reply.m_move.to ||
                other.m_reply.m_move.PromotionKind() != KIND_QUEEN)
                continue;
            if (first.m_bThreat != 0 || (first.m_bThreat == 0 && other.m_bThreat == 0))
                first.Swap(other);
            break;
        }
    }
    return candidates.front().m_reply;
}

// ---- Quick mate tests ----

bool HasWhiteMateInTwoLimited(TChessboard& position)
{
    if (position.m_wPliesLeft <= 1)
        return HasWhiteMateInOne(position);
    if (position.m_wPliesLeft > 3) {
        TChessboard& copy = *ChildSlot(position);
        copy = position;
        copy.m_wPliesLeft = 3;
        return HasWhiteMateInTwo(copy);
    }
    return HasWhiteMateInTwo(position);
}

// ---- Verdicts without a full search ----

uint8_t RegisterVerdictOnBlackReplies(TChessboard& position, TReplyRecordList& replies, bool allDefences)
{
    replies.Clear();
    if (position.m_wPliesLeft <= 2)
        return VERDICT_UNKNOWN;
    TMove moves[MOVE_BUFFER_SIZE];
    const uint8_t count = GenerateBlackReplyList(position, moves);
    bool defence = false;
    std::map<uint16_t, std::vector<int>> groups; // mate length -> replies of that length, in order

    for (int pass = 1; pass <= 2 && !(pass == 2 && defence); ++pass) {
        for (int i = 0; i < count; ++i) {
            TChessboard* after = nullptr;
            const uint8_t made = MakeReply(position, moves[i], after);
            if (made == REFUSED)
                continue;
            if (made == SURE_DEFENCE || !IsStoredVerdictApplicable(*after))
                return VERDICT_UNKNOWN;
            TChessboard& y = *after;
            const uint16_t left = y.m_wPliesLeft;

            // The stored lengths: -1 unknown, 0 no mate, else the mate length.
            int n = -1;
            uint16_t matePlies = 0, noMatePlies = 0;
            if (LookUpMainTable(y, matePlies, noMatePlies)) {
                if (matePlies != 0 && left >= matePlies)
                    n = matePlies;
                else if (noMatePlies != 0 && noMatePlies >= left)
                    n = 0;
            }
            if (n < 0 || n == 3 || n == 5 || n == 7) {
                if (HasWhiteMateInOne(y)) {
                    n = 1;
                } else if (n == 3) {
                    // stays 3
                } else if (HasWhiteMateInTwoLimited(y)) {
                    n = 3;
                } else if (n == 5 || HasWhiteMateInThree(y)) {
                    n = 5;
                } else if (n < 0) {
                    if (!HasProvenMatingMove(y, left))
                        return VERDICT_UNKNOWN;
                    n = left;
                }
            }
            if (pass == 2)
                while (n > 3 && HasProvenMatingMove(y, static_cast<uint16_t>(n - 2)))
                    n -= 2;
            if (n == 0) {
                replies.Add(RecordOf(position, moves[i]));
                defence = true;
            } else if (pass == 2) {
                groups[static_cast<uint16_t>(n)].push_back(i);
            }
        }
    }
    if (defence)
        return DEFENCE_EXISTS;

    if (replies.Size() == 0 && !groups.empty()) {
        auto longest = std::prev(groups.end());
        std::vector<int>& group = longest->second;
        if (groups.size() >= 2) {
            const uint16_t e = longest->first;
            const uint16_t f = std::prev(longest)->first;
            const int men = CountMen(position);
            int16_t limit = static_cast<int16_t>(f);
            if (f > 13 || (f == 13 && men > 12)) {
                if (allDefences || e == f + 2)
                    return VERDICT_UNKNOWN;
                limit = men > 12 ? 11 : 13;
            }
            // A reply of the longest group that still allows a mate within the second length does not hold out
            // longer than the second group.
            std::vector<int> kept;
            for (int i : group) {
                TChessboard* after = nullptr;
                if (MakeReply(position, moves[i], after) == REFUSED) {
                    kept.push_back(i);
                    continue;
                }
                after->m_dwSpecialHeuristics = 0;
                after->m_dwHeurParams = 0;
                after->m_bySolveKind = 2;
                if (!LookForQuickerMateByKind(*after, limit))
                    kept.push_back(i);
            }
            group.swap(kept);
            if (group.empty())
                return VERDICT_UNKNOWN;
        }
        for (int i : group)
            replies.Add(RecordOf(position, moves[i]));
    }
    return replies.Size() > 0 ? EVERY_REPLY_MATED : VERDICT_UNKNOWN;
}

int16_t PrecalcVerdictOnBlackReplies(TChessboard& position, TReplyRecordList& replies, bool allDefences)
{
    const bool quick = !allDefences;
    const int plies = position.m_wPliesLeft;
    if (CountMen(position) > 7 && StateOf(position).m_bySingleQueenSide == 255)
        return -1;
    TMove moves[MOVE_BUFFER_SIZE];
    const uint8_t count = LegalReplies(position, moves);
    if (count == 0)
        return -1;

    int16_t best = -1;
    std::map<int, bool> listed; // reply index -> defence flag
    int chosen = -1;
    bool complete = true;
    for (int i = 0; i < count; ++i) {
        TChessboard* after = nullptr;
        const uint8_t made = MakeReply(position, moves[i], after);
        if (made == REFUSED)
            continue;
        // The stored mate length after the reply (plies, 0 no mate); a reply the data cannot tell about (no
        // register, a position with castling or en passant, a failed read) leaves the verdict incomplete.
        const uint16_t stored = made == SURE_DEFENCE
                                    ? 0
                                    : ReadPrecalculatedPlies(*after, SearchHooks.m_pfnGetGlobalRegisterForSearch);
        if (stored == PRECALCULATED_PLIES_UNKNOWN) {
            complete = false;
            continue;
        }
        if (stored == 0) {
            if (quick && best != NO_MATE_LENGTH)
                listed.clear();
            best = NO_MATE_LENGTH;
            listed[i] = true;
            chosen = i;
            continue;
        }
        const int16_t length = static_cast<int16_t>(stored);
        const bool defends = length > plies;
        if (length > best) {
            if (quick)
                listed.clear();
            best = length;
            listed[i] = defends;
            chosen = i;
        } else if (length == best || (allDefences && defends)) {
            listed[i] = defends;
        }
    }
    if (best != NO_MATE_LENGTH && !complete)
        return -1;
    if (chosen < 0)
        return -1;
    replies.Add(RecordOf(position, moves[chosen]));
    if (allDefences)
        for (const auto& [index, isDefence] : listed)
            if (isDefence && index != chosen)
                replies.Add(RecordOf(position, moves[index]));
    return best == NO_MATE_LENGTH ? 0 : best;
}

bool IsReplyMateInRegister(TChessboard& position, const TMove& reply)
{
    TChessboard* after = nullptr;
    if (MakeReply(position, reply, after) != MADE)
        return false;
    return IsProvenMateInTemporaryRegister(*after);
}

bool FindOnlyReplyAvoidingFastMate(TChessboard& position, TMove& reply)
{
    TMove moves[MOVE_BUFFER_SIZE];
    const uint8_t count = GenerateBlackReplyList(position, moves);
    int found = -1;
    for (int i = 0; i < count; ++i) {
        TChessboard* after = nullptr;
        const uint8_t made = MakeReply(position, moves[i], after);
        if (made == REFUSED)
            continue;
        if (made == MADE) {
            TChessboard& y = *after;
            const uint16_t left = y.m_wPliesLeft;
            if (HasWhiteMateInOne(y) || (left > 3 && HasWhiteMateInTwoLimited(y)) ||
                (left > 5 && HasWhiteMateInThree(y)) || (left > 7 && HasWhiteMateInFour(y)))
                continue;
        }
        if (found >= 0)
            return false;
        found = i;
    }
    if (found < 0)
        return false;
    reply = moves[found];
    return true;
}

// ---- The reply to show when Black loses ----

TMove FindBestLookingDefence(TChessboard& position, uint16_t count, const TMove* threat,
                             TDefenceCandidateList& candidates)
{
    TDefenceSearchFlag defenceSearch(position.m_pProblem);
    candidates.clear();
    TMove moves[MOVE_BUFFER_SIZE];
    const uint8_t replyCount = GenerateBlackReplyList(position, moves);
    // The search of a reply's position must stay below it on the stack: at most its plies left.
    const uint16_t plies = static_cast<uint16_t>(std::min<int>(count, position.m_wPliesLeft - 1));
    uint8_t lowest = 255;
    size_t threatCount = 0;
    int chosen = -1;
    if (plies == 0)
        return TMove{};

    auto stopCheck = [&position] {
        if (IsStopPending(position))
            throw std::runtime_error("Thread stopped");
    };

    for (uint16_t level = 1; level == 1 || level < count; level = static_cast<uint16_t>(level + 2)) {
        chosen = -1;
        for (int i = 0; i < replyCount; ++i) {
            stopCheck();
            TChessboard* after = nullptr;
            const uint8_t made = MakeReply(position, moves[i], after);
            if (made == REFUSED)
                continue;
            if (made == SURE_DEFENCE) {
                chosen = -1;
                break;
            }
            TChessboard& y = *after;
            const uint16_t left = y.m_wPliesLeft;
            if (left > 1 && HasWhiteMateInOne(y))
                continue;
            if (count > 1) {
                if (level == 1 && HasWhiteMateInOne(y))
                    continue;
                if (level <= 3 && count > 3 && HasWhiteMateInTwoLimited(y))
                    continue;
                if (level <= 5 && count > 5 && HasWhiteMateInThree(y))
                    continue;
            }
            const TMoveList keys = SearchKeyMoves(y, plies);
            stopCheck();
            if (keys.Size() == 0) {
                chosen = -1;
                break;
            }
            const TMove key = *keys.Item(0);
            const uint8_t threatFlag = threat != nullptr && keys.Size() == 1 && SameReply(key, *threat) ? 1 : 0;
            threatCount += threatFlag;
            uint8_t score = static_cast<uint8_t>(std::min<size_t>(keys.Size(), 254));
            if (left >= 5 && keys.Size() == 1)
                score = IsUniqueKeyMoveForcing(y, key) ? 0 : 1;
            if (score > lowest)
                continue;
            if (score < lowest) {
                candidates.clear();
                lowest = score;
                chosen = -1;
            }
            candidates.push_back(MakeDefenceCandidate(RecordOf(position, moves[i]), threatFlag));
            if (chosen < 0)
                chosen = i;
        }
        if (chosen >= 0)
            break;
    }
    if (chosen < 0)
        return TMove{};
    if (threatCount != 0) {
        std::stable_partition(candidates.begin(), candidates.end(),
                              [](const TDefenceCandidate& c) { return c.m_bThreat == 0; });
        return candidates.front().m_reply.m_move;
    }
    return moves[chosen];
}

bool HasForcedUniqueLine(TChessboard& position)
{
    TSearchStateSaver saver(position);
    // The walk stops on the first reply after which White's unique key forces the line.
    const TReplyWalk walk = WalkBlackReplies(position, [](TChessboard& y, const TMove&) {
        const TMoveList keys = SearchKeyMoves(y, y.m_wPliesLeft);
        return keys.Size() != 1 || (y.m_wPliesLeft != 1 && !IsUniqueKeyMoveForcing(y, *keys.Item(0)));
    });
    return walk.m_end == TReplyWalk::Stopped;
}

bool IsUniqueKeyMoveForcing(TChessboard& position, const TMove& key)
{
    TAllKeysWithoutCallback allKeys(position.m_pProblem);
    TChessboard& after = CopyToChildSlot(position);
    TMove move = key;
    if (after.MakeWhiteMove(&move) == 0)
        return false;
    return HasForcedUniqueLine(after);
}

TMove PickDefenceByElimination(TChessboard& position, bool showWarning)
{
    TMove moves[MOVE_BUFFER_SIZE];
    const uint8_t count = LegalReplies(position, moves);
    if (count == 0)
        return TMove{};
    if (count == 1)
        return moves[0];

    std::set<int> candidates;
    for (int i = 0; i < count; ++i)
        candidates.insert(i);
    const uint16_t n = position.m_wPliesLeft;
    const int cap = std::min<int>(n - 1, 13);
    bool registerData = false;
    TAggregatedTemporaryChessboardRegister* reg = ProblemRegister(position);

    // Depths 1, 3, ..., cap, then the register stage (depth 0).
    std::vector<int> stages;
    for (int depth = 1; depth <= cap; depth += 2)
        stages.push_back(depth);
    stages.push_back(0);
    for (int depth : stages) {
        for (auto it = candidates.begin(); it != candidates.end();) {
            const int i = *it;
            TChessboard* after = nullptr;
            const uint8_t made = MakeReply(position, moves[i], after);
            bool drop = made == REFUSED;
            if (made == SURE_DEFENCE)
                return moves[i];
            if (made == MADE) {
                TChessboard& y = *after;
                if (depth == 1) {
                    drop = HasWhiteMateInOne(y);
                } else if (depth == 3) {
                    drop = HasWhiteMateInTwoLimited(y);
                } else if (depth >= 5) {
                    y.m_wPliesLeft = static_cast<uint16_t>(depth);
                    drop = SearchMateNode(y, 1) == NR_MATE;
                } else {
                    bool extensionOn = false;
                    const int16_t extension = QuickerMateExtension(y, extensionOn);
                    const bool probe = reg != nullptr && y.m_wPliesAtRoot > 9 &&
                                       !(y.m_wPliesLeft < 3 && !(extensionOn && extension > 0)) &&
                                       IsStoredVerdictApplicable(y);
                    if (probe) {
                        uint8_t answer;
                        {
                            TRegisterKeyMarker marker(y);
                            answer = extensionOn && extension != 0
                                         ? reg->FindWithMinPlies(y.m_wPliesLeft,
                                                                 static_cast<uint16_t>(y.m_wPliesLeft + 2 * extension),
                                                                 y, y.m_dwSpecialHeuristics, y.m_dwHeurParams)
                                         : reg->Find(y.m_wPliesLeft, y, y.m_dwSpecialHeuristics, y.m_dwHeurParams);
                        }
                        if (static_cast<int8_t>(answer) >= -1) {
                            registerData = true;
                            drop = static_cast<int8_t>(answer) > 0;
                        }
                    }
                }
            }
            it = drop ? candidates.erase(it) : std::next(it);
            if (drop && candidates.size() == 1)
                return moves[*candidates.begin()];
        }
        if (candidates.empty())
            return TMove{};
    }
    if (!registerData && n > 14 && showWarning)
        SolvingUi().ShowMessage(L"No data in temporary register.\n\nDefence by black that will be presented may be "
                                L"incorrect.",
                                L"Warning", TMessageIcon::Information);
    return moves[*candidates.begin()];
}
