// Questions about Black's replies in a position with Black to move, for Black's defence thread: verdicts
// without a full search (the temporary register, the precalculated endgame data, the single reply that avoids a
// quick mate, the register for one reply), the choice of the reply to show when Black loses (the one that makes
// White's mate hardest, or the survivor of an elimination by ever deeper mate tests), and the candidate list
// with its preference of a queen promotion.
//
// Every operation runs on the calling solving thread: replies are made on the next slot of the position's
// search context (the position must have one), and the position itself is left as it was.
#pragma once

#include <cstdint>
#include <vector>

#include "core/rules/chessboard.h"
#include "core/rules/move.h"
#include "solving/progress_reports.h"

// A growable list of reply records; with the unique flag a reply equal to a listed one (from, to, promotion
// kind) is not added again.
struct TReplyRecordList {
    std::vector<TReplyRecord> m_vItems;
    bool m_bUnique = false;

    // False when the unique flag kept the reply out.
    bool Add(const TReplyRecord& record);
    size_t Size() const { return m_vItems.size(); }
    void Clear() { m_vItems.clear(); }
};

// One of the best-looking defences: the reply record and the threat flag (after the reply White has exactly one
// mating first move, and it is the threat the caller passed in).
struct TDefenceCandidate {
    TReplyRecord m_reply;
    uint8_t m_bThreat = 0;

    void Swap(TDefenceCandidate& other);
};
using TDefenceCandidateList = std::vector<TDefenceCandidate>;

TDefenceCandidate MakeDefenceCandidate(const TReplyRecord& reply, uint8_t threat);
// Index of the first candidate with the same from, to, promotion kind and threat flag; -1 when there is none.
int FindDefenceCandidate(const TDefenceCandidateList& candidates, const TDefenceCandidate& wanted);
// The candidates whose threat flag is off.
size_t CountThreatParryingCandidates(const TDefenceCandidateList& candidates);
// When the first candidate promotes to anything but a queen, a later candidate with the same squares and a queen
// promotion takes its place, if the first carries the threat flag or neither does. Returns the first candidate's
// move and text (an empty record for an empty list).
TReplyRecord PreferQueenPromotion(TDefenceCandidateList& candidates);

// Verdict codes.
constexpr uint8_t DEFENCE_EXISTS = 0;
constexpr uint8_t EVERY_REPLY_MATED = 1;
constexpr uint8_t VERDICT_UNKNOWN = 254;

// The temporary register's verdict on Black's replies (the list is emptied first): 0 a defence exists (the list
// holds the defences), 1 every reply is mated (the list holds the replies with the longest mate), 254 unknown.
uint8_t RegisterVerdictOnBlackReplies(TChessboard& position, TReplyRecordList& replies, bool allDefences);
// The precalculated endgame data's verdict: -1 none, 0 a defence exists, otherwise the longest mate in plies over
// the replies; the list gets the best reply first and, with allDefences, every other defence.
int16_t PrecalcVerdictOnBlackReplies(TChessboard& position, TReplyRecordList& replies, bool allDefences);
// After the reply the temporary register holds a mate within the plies left.
bool IsReplyMateInRegister(TChessboard& position, const TMove& reply);
// Exactly one reply leaves White without a fast mate (mate in one; in two, three and four when more than 3, 5
// and 7 plies are left after it; a reply that ends White's chances counts): true with that reply.
bool FindOnlyReplyAvoidingFastMate(TChessboard& position, TMove& reply);

// The reply that makes White's mate within count plies hardest (fewest mating first moves, a forced line), found
// level by level (1, 3, 5, ... below count); threat: White's threat or null. The candidate list is emptied
// first and handed back as the search left it. The empty move when no level chose a reply. A stop command of the
// user raises std::runtime_error("Thread stopped").
TMove FindBestLookingDefence(TChessboard& position, uint16_t count, const TMove* threat,
                             TDefenceCandidateList& candidates);
// Black to move: some reply leads to a mate with exactly one key move that stays forcing down the line.
bool HasForcedUniqueLine(TChessboard& position);
// White to move: after the key move, Black has a reply with a forced unique line.
bool IsUniqueKeyMoveForcing(TChessboard& position, const TMove& key);
// Black's reply that survives the longest elimination by ever deeper mate tests and the register; with
// showWarning a missing register verdict on a deep problem is reported. The empty move when Black has no legal
// reply.
TMove PickDefenceByElimination(TChessboard& position, bool showWarning);

// Quick mate tests of the helpers, White to move: within three plies (the mate-in-one test on 1 ply left; with
// more than 3 plies left on a copy limited to 3).
bool HasWhiteMateInTwoLimited(TChessboard& position);
