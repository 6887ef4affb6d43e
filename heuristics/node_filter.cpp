// The node candidate filter's frame and its entry stages: the queen-rescue switch, the endgame data, the
// forced-promotion mark, the per-node set-up and the choice of pass. The passes are in node_filter_passes.cpp.
#include "heuristics/node_filter.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "core/problem/settings.h"
#include "core/rules/board_lines.h"
#include "core/rules/search_context.h"
#include "core/rules/search_hooks.h"
#include "core/rules/special_heuristics.h"

namespace {

using board_lines::KingDistance;

// Bits of the setup flags (m_shSetupFlags) that the filter reads or writes.
constexpr uint16_t FLAG_NO_FORCED_PROMOTION = 0x2;
constexpr uint16_t FLAG_PASS_CHOICE = 0x4;
constexpr uint16_t FLAG_STATIC_LEANING = 0x8;
constexpr uint16_t FLAG_QUIET_MINOR = 0x100;
constexpr uint16_t FLAG_PREFERRED_MOVES = 0x8000;
// Bits of the state flags (m_wStateFlags).
constexpr uint16_t STATE_DYNAMIC_UNBLOCK_ALLOWED = 0x4;
constexpr uint16_t STATE_SEA_SNAKE_SQUARES = 0x1000;

constexpr uint32_t EDGE_HEURISTICS = SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE | SH_ASSERTBLACKKINGSURROUNDED;

struct TFilterThreadState {
    uint8_t m_byNesting = 0;
    uint8_t m_byTrial = 0;
};
thread_local TFilterThreadState t_filter;

// Where the precalculated data of the position's material are held, through the lookups of the hook table.
TPrecalculatedData FindPrecalculatedDataOfPosition(const TChessboard& position)
{
    TGlobalRegisterInfo info;
    if (SearchHooks.m_pfnGetGlobalRegisterForSearch == nullptr ||
        !SearchHooks.m_pfnGetGlobalRegisterForSearch(position, info))
        return TPrecalculatedData::None;
    const bool onDisk = info.m_bDiskFileOpen || info.m_bFileBacked;
    if (SearchHooks.m_pfnTouchGlobalRegister != nullptr)
        SearchHooks.m_pfnTouchGlobalRegister(info.m_pRegister, false);
    return onDisk ? TPrecalculatedData::OnDisk : TPrecalculatedData::InMemory;
}

TNodeFilterServices g_filterServices{&TryFilterCandidate, &FindPrecalculatedDataOfPosition,
                                     // Not yet complete: the online tablebase is not asked yet.
                                     [](const TChessboard&, TTablebaseAnswer&) { return false; }};

// Raises the thread's filter nesting depth for the time of one call; every way out lowers it again.
class TFilterNesting {
public:
    TFilterNesting() { ++t_filter.m_byNesting; }
    ~TFilterNesting() { --t_filter.m_byNesting; }
    TFilterNesting(const TFilterNesting&) = delete;
    TFilterNesting& operator=(const TFilterNesting&) = delete;
};

int Counter(const TChessboard& p, int index) { return p.m_byPieceCount[index]; }
int PieceTotal(const TChessboard& p)
{
    int total = 0;
    for (int i = 0; i < 10; ++i)
        total += p.m_byPieceCount[i];
    return total;
}
bool IsBlackKingOnEdge(const TChessboard& p) { return (p.m_wStateFlags & SF_BLACK_KING_EDGE) == 0; }
bool IsBlackKingInCorner(const TChessboard& p)
{
    return EdgeDistance[p.m_byBlackKingFile] == 0 && EdgeDistance[p.m_byBlackKingRank] == 0;
}
int KingsDistance(const TChessboard& p)
{
    return KingDistance(p.m_byWhiteKingFile, p.m_byWhiteKingRank, p.m_byBlackKingFile, p.m_byBlackKingRank);
}
// Black pieces, pawns included, on the squares next to the Black king.
int CountBlackNeighbours(const TChessboard& p)
{
    int count = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = p.m_byBlackKingFile + df, r = p.m_byBlackKingRank + dr;
            if ((df != 0 || dr != 0) && IsOnBoard(f, r) && (p.m_board[Square(f, r)] & BLACK) != 0)
                ++count;
        }
    return count;
}
void RecomputeHeurParams(TChessboard& p) { p.m_dwHeurParams = p.ComputeHeurParams(); }

// The tablebase levels and the precalculated-data ratio in force: the solve's copy of the settings when the
// position belongs to a problem, else the process-wide ones.
void ReadEndgameSettings(const TChessboard& p, int& levels, int& ratio)
{
    if (p.m_pProblem != nullptr) {
        levels = p.m_pProblem->m_settings.m_shLichessLevels;
        ratio = p.m_pProblem->m_settings.m_byMaxMemRatioForPrecalculatedData;
        return;
    }
    const std::shared_ptr<const TSettings> settings = Settings();
    levels = settings->m_shLichessLevels;
    ratio = settings->m_byMaxMemRatioForPrecalculatedData;
}

// ---- The tablebase answer ---------------------------------------------------------------------------------
bool IsWinningKey(int key, int pliesLeft) { return (key > 0 && (key == 0x7FFF || key <= pliesLeft)) || key == -0x8000; }
bool IsMateWithinPlies(int key, int pliesLeft) { return key > 0 && key != 0x7FFF && key <= pliesLeft; }
bool HasMateDistance(const TTablebaseAnswer& answer)
{
    for (int i = 0; i < answer.m_nCount; ++i) {
        const uint16_t key = static_cast<uint16_t>(answer.m_moves[i].m_shMateKey);
        if (key != 0 && key != 0x7FFF && key != 0x8000 && key != 0x8001)
            return true;
    }
    return false;
}
const TTablebaseMove* FindAnswerMove(const TTablebaseAnswer& answer, const TMove& move)
{
    for (int i = 0; i < answer.m_nCount; ++i)
        if (IsSameMove(answer.m_moves[i].m_move, move))
            return &answer.m_moves[i];
    return nullptr;
}
// The candidate is a legal White move of the position (played on the next slot of the stack).
bool IsLegalCandidate(TChessboard& p, TMove move)
{
    TChessboard* child = ChildSlot(p);
    *child = p;
    child->m_pParent = &p;
    return child->MakeWhiteMove(&move) != 0;
}

// Applies the answer to the list: keeps the winning candidates (all when none wins), orders the mates within the
// plies left first, and returns the number of those mates (0 when the answer has no distances). Only candidates
// of the list that are legal count: an answer naming another move, or a malformed answer, proves nothing.
int ApplyTablebaseAnswer(TChessboard& p, TNodeFilterState& state, int& count, TMove* moves,
                         const TTablebaseAnswer& answer)
{
    const int plies = p.m_wPliesLeft;
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const TTablebaseMove* entry = FindAnswerMove(answer, moves[i]);
        if (entry != nullptr && IsWinningKey(entry->m_shMateKey, plies))
            ++kept;
    }
    if (kept != 0) {
        int next = 0;
        for (int i = 0; i < count; ++i) {
            const TTablebaseMove* entry = FindAnswerMove(answer, moves[i]);
            if (entry != nullptr && IsWinningKey(entry->m_shMateKey, plies)) {
                moves[next] = moves[i];
                moves[next++].extra = static_cast<int8_t>(entry->m_byScore);
            }
        }
        count = next;
    } else {
        for (int i = 0; i < count; ++i) {
            const TTablebaseMove* entry = FindAnswerMove(answer, moves[i]);
            moves[i].extra = static_cast<int8_t>(entry != nullptr ? entry->m_byScore : 255);
        }
    }
    for (int i = 0; i < count; ++i)
        state.m_byTablebaseScores[i] = static_cast<uint8_t>(moves[i].extra);
    state.m_bTablebaseScored = 1;
    if (!HasMateDistance(answer))
        return 0;
    // The mates within the plies left, shortest first and legal, go in front of the others.
    struct TEntry {
        TMove move;
        uint8_t score;
        int key;
        bool mate;
    };
    TEntry entries[256];
    for (int i = 0; i < count; ++i) {
        const TTablebaseMove* entry = FindAnswerMove(answer, moves[i]);
        const int key = entry != nullptr ? entry->m_shMateKey : 0;
        entries[i] = {moves[i], state.m_byTablebaseScores[i], key,
                      IsMateWithinPlies(key, plies) && IsLegalCandidate(p, moves[i])};
    }
    std::stable_sort(entries, entries + count, [](const TEntry& a, const TEntry& b) {
        if (a.mate != b.mate)
            return a.mate;
        return a.mate && a.key < b.key;
    });
    int mates = 0;
    for (int i = 0; i < count; ++i) {
        moves[i] = entries[i].move;
        state.m_byTablebaseScores[i] = entries[i].score;
        mates += entries[i].mate ? 1 : 0;
    }
    return mates;
}

// ---- Choice of pass helpers --------------------------------------------------------------------------------
// The flights of the Black king lifted from its square.
int LiftedBlackKingFlights(const TChessboard& p)
{
    return CountBlackKingFlightsFrom(p, p.m_byBlackKingFile, p.m_byBlackKingRank);
}

// The queen stands on the Black king's edge file, two from the king, with only a Black bishop next to the king
// between them.
bool IsQueenFileBishopGeometry(const TChessboard& p)
{
    if (p.m_chWhiteKingChecker >= 0 || Counter(p, PC_WHITE_QUEENS) != 1 || WhiteOfficers(p) != 1
        || Counter(p, PC_WHITE_PAWNS) != 0 || p.m_bPieceSquaresValid != 1 || Counter(p, PC_BLACK_BISHOPS) == 0)
        return false;
    const int kf = p.m_byBlackKingFile, kr = p.m_byBlackKingRank;
    if (kf != 0 && kf != 7)
        return false;
    const uint8_t queen = p.m_byWhiteQueenSquare;
    if (queen > 63 || FileOf(queen) != kf || RankOf(queen) < kr || KingsDistance(p) != 2)
        return false;
    // Walk from the queen down the file toward the king: only a Black bishop next to the king may stand between.
    bool bishopSeen = false;
    for (int r = RankOf(queen) - 1; r > kr; --r) {
        const uint8_t code = p.m_board[Square(kf, r)];
        if (code == EMPTY)
            continue;
        if (code != BB || bishopSeen || r != kr + 1)
            return false;
        bishopSeen = true;
    }
    return bishopSeen;
}

// The bishop takes part in the queen's mating net: it can leave its corner, stands near the Black king's box or
// has a free diagonal toward it, and has a diagonal step next to the king or into the centre.
bool IsBishopJoiningQueen(TChessboard& p, uint8_t bishopSquare)
{
    return !IsWhiteBishopEntombed(p, bishopSquare)
           && CanReachBlackKingBoxDiagonally(p, bishopSquare, p.BlackKingSquare())
           && HasCentralDiagonalStep(p, bishopSquare);
}

// Step 2 b of the decision loop: the material rules. True: the trial pass.
bool ChooseTrialByMaterial(TChessboard& p, const TNodeFilterState& state, int flights)
{
    const int rooks = Counter(p, PC_WHITE_ROOKS), queens = Counter(p, PC_WHITE_QUEENS);
    const int minors = Counter(p, PC_WHITE_BISHOPS) + Counter(p, PC_WHITE_KNIGHTS);
    const int r = rooks + queens;
    const int neighbours = CountBlackNeighbours(p);
    const int distance = KingsDistance(p);
    const bool onEdge = IsBlackKingOnEdge(p);
    (void)state;
    if (r >= 2)
        return true;
    if (r == 0)
        return minors >= 2 || flights < 3;
    if (minors >= 2)
        return true;
    if (rooks == 1) {
        const int c = CountWhitePawnsNearBlackKing(p);
        if (c >= 2)
            return true;
        if (onEdge)
            return distance <= 4 || c != 0 || neighbours >= 2;
        if (flights >= 5)
            return false;
        return flights < 2 || neighbours > std::max(2, flights) || distance <= 3;
    }
    // One queen.
    const int blackMinors = Counter(p, PC_BLACK_BISHOPS) + Counter(p, PC_BLACK_KNIGHTS);
    const int blackHeavy = Counter(p, PC_BLACK_ROOKS) + Counter(p, PC_BLACK_QUEENS);
    const int nearPawns = CountWhitePawnsNearBlackKing(p);
    if (onEdge && Counter(p, PC_WHITE_BISHOPS) == 0 && blackMinors == 1 && blackHeavy == 0 && distance >= 5
        && nearPawns == 0 && neighbours == 0)
        return false;
    if (!onEdge) {
        const bool quiet = distance >= 4 && blackMinors <= 1 && blackHeavy == 0 && nearPawns == 0 && neighbours == 0;
        if (quiet)
            return false;
        if (Counter(p, PC_WHITE_PAWNS) == 0 && Counter(p, PC_WHITE_BISHOPS) == 0
            && (p.m_dwSpecialHeuristics & EDGE_HEURISTICS) == 0)
            return false;
    }
    if (Counter(p, PC_WHITE_BISHOPS) != 1)
        return true;
    if ((onEdge && distance < 4) || blackHeavy != 0)
        return true;
    uint8_t bishop = 255;
    for (int s = 0; s < 64 && bishop == 255; ++s)
        if (p.m_board[s] == WB)
            bishop = static_cast<uint8_t>(s);
    if (bishop != 255 && IsBishopJoiningQueen(p, bishop))
        return true;
    int need = 2;
    const uint8_t queen = p.m_byWhiteQueenSquare;
    if (p.m_bPieceSquaresValid == 1 && queen < 64
        && KingDistance(FileOf(queen), RankOf(queen), p.m_byBlackKingFile, p.m_byBlackKingRank) == 2)
        need = neighbours != 0 ? 2 : 1;
    return flights < need;
}

// Step 4: king, bishop and rook pawns against Black pawns, the bishop not of the promotion square's colour.
bool IsWrongBishopRookPawnEnding(const TChessboard& p)
{
    if (BlackOfficers(p) != 0 || Counter(p, PC_WHITE_KNIGHTS) != 0 || Counter(p, PC_WHITE_ROOKS) != 0
        || Counter(p, PC_WHITE_QUEENS) != 0 || Counter(p, PC_WHITE_BISHOPS) != 1 || Counter(p, PC_WHITE_PAWNS) == 0
        || Counter(p, PC_BLACK_PAWNS) == 0)
        return false;
    int pawnFile = -1, lowest = 8, bishop = -1;
    for (int s = 0; s < 64; ++s) {
        if (p.m_board[s] == WB)
            bishop = s;
        if (p.m_board[s] != WP)
            continue;
        if (pawnFile < 0)
            pawnFile = FileOf(static_cast<uint8_t>(s));
        if (FileOf(static_cast<uint8_t>(s)) != pawnFile || (pawnFile != 0 && pawnFile != 7))
            return false;
        lowest = std::min(lowest, RankOf(static_cast<uint8_t>(s)));
    }
    if (bishop < 0 || pawnFile < 0)
        return false;
    // The promotion square (pawnFile, 7) has the colour parity of pawnFile + 7; the bishop must be on the other.
    if (((FileOf(static_cast<uint8_t>(bishop)) + RankOf(static_cast<uint8_t>(bishop))) & 1) != (pawnFile & 1))
        return false;
    if (lowest >= 6)
        return false;
    bool blackOnFile = false, blackBeside = false;
    for (int r = lowest + 1; r <= 6; ++r)
        blackOnFile = blackOnFile || p.m_board[Square(pawnFile, r)] == BP;
    const int beside = pawnFile == 0 ? 1 : 6;
    for (int r = lowest + 1; r <= 6; ++r)
        blackBeside = blackBeside || p.m_board[Square(beside, r)] == BP;
    return blackOnFile && blackBeside;
}

} // namespace

const TNodeFilterServices& NodeFilterServices() { return g_filterServices; }
void SetNodeFilterServices(const TNodeFilterServices& services) { g_filterServices = services; }

uint16_t TryFilterCandidate(TChessboard& node, TCandidateTrial& trial, bool shallow, bool pinnedOfficers,
                            bool inCheckWithoutAnswer)
{
    if ((node.m_dwSpecialHeuristics & SH_SWEEPINGWHITEROOK) != 0)
        return TryCandidateMoveShortSearch(node, trial, shallow, pinnedOfficers, 0, inCheckWithoutAnswer);
    return TryCandidateMove(node, trial, shallow, pinnedOfficers, 0, inCheckWithoutAnswer);
}

uint8_t GetFilterNestingDepth() { return t_filter.m_byNesting; }
uint8_t GetFilterTrialByte() { return t_filter.m_byTrial; }
void SetFilterTrialByte(uint8_t value) { t_filter.m_byTrial = value; }

int CutWorstWhiteMoves(const TChessboard& position, int kept)
{
    if ((position.m_dwSpecialHeuristics & SH_SKIPWORSTWHITEMOVES) == 0 || kept < 25)
        return kept;
    return std::max(25, (4 * kept) / 5);
}

// ---- Queen-rescue switch ------------------------------------------------------------------------------------
void ApplyQueenRescueSwitch(TChessboard& p)
{
    if (p.m_bySolveKind >= 2 || (p.m_dwSpecialHeuristics & SH_SAVEQUEENROOK) != 0 || WhiteOfficers(p) != 1
        || p.m_pParent == nullptr || p.m_pParent->m_pParent == nullptr)
        return;
    const TMove promotion = p.m_pParent->m_lastMove;
    if ((promotion.kind & KIND_MASK) != KIND_QUEEN)
        return;
    if (p.m_lastMove.to == promotion.to)
        return; // Black has taken the new queen
    const int flights = LiftedBlackKingFlights(p);
    if (flights == 0 || (flights == 1 && !HasMovableBlackPawn(p)))
        return;
    uint8_t attackers[40];
    if (p.CollectLegalBlackAttackersXRay(FileOf(promotion.to), RankOf(promotion.to), attackers) == 0) {
        p.m_dwSpecialHeuristics |= SH_SAVEQUEENROOK;
        RecomputeHeurParams(p);
    }
}

// ---- Endgame data --------------------------------------------------------------------------------------------
bool RunEndgameDataStage(TChessboard& p, TNodeFilterState& state, int& count, TMove* moves, int* settled)
{
    state.m_bTablebaseScored = 0;
    int levels = 0, ratio = 0;
    ReadEndgameSettings(p, levels, ratio);
    const int m = (p.m_wPliesAtRoot - p.m_wPliesLeft) / 2;
    if (m >= levels) {
        const int own = p.m_pProblem != nullptr ? p.m_pProblem->m_shLichessLevels : 0;
        if (!(own > 0 && m < own))
            return false;
    }
    if (2 + PieceTotal(p) > 7 || p.m_wPliesLeft < 2 * m + 13)
        return false;
    const TNodeFilterServices& services = NodeFilterServices();
    bool askTablebase = false;
    if (p.m_wPliesLeft >= 11 && ratio != 0) {
        if (PieceTotal(p) == 0) {
            askTablebase = true;
        } else {
            switch (services.pfnFindPrecalculatedData(p)) {
            case TPrecalculatedData::InMemory:
                p.m_shSetupFlags = static_cast<int16_t>(p.m_shSetupFlags | SETUP_PRECALCULATED_DATA);
                return false;
            case TPrecalculatedData::OnDisk:
                if (p.m_wPliesLeft >= 13) {
                    p.m_shSetupFlags = static_cast<int16_t>(p.m_shSetupFlags | SETUP_PRECALCULATED_DATA);
                    return false;
                }
                askTablebase = true;
                break;
            case TPrecalculatedData::None: break;
            }
        }
    }
    if (!askTablebase) {
        const bool tooShallow = p.m_wPliesLeft < 3 || (p.m_wPliesLeft < 5 && Counter(p, PC_WHITE_QUEENS) == 0);
        if (!tooShallow && services.pfnFindPrecalculatedData(p) == TPrecalculatedData::InMemory) {
            p.m_shSetupFlags = static_cast<int16_t>(p.m_shSetupFlags | SETUP_PRECALCULATED_DATA);
            return false;
        }
    }
    p.m_shSetupFlags = static_cast<int16_t>(p.m_shSetupFlags & ~SETUP_PRECALCULATED_DATA);
    TTablebaseAnswer answer;
    if (count > 256 || !services.pfnFindTablebaseAnswer(p, answer) || answer.m_nCount < 0 || answer.m_nCount > 256)
        return false;
    const int mates = ApplyTablebaseAnswer(p, state, count, moves, answer);
    if (mates == 0)
        return false;
    *settled = mates;
    return true;
}

// ---- Forced-promotion mark -----------------------------------------------------------------------------------
void MarkForcedPromotion(TChessboard& p)
{
    if ((p.m_shSetupFlags & FLAG_NO_FORCED_PROMOTION) != 0 || p.m_wPliesLeft >= p.m_wPliesAtRoot
        || p.m_pParent == nullptr)
        return;
    const TChessboard& parent = *p.m_pParent;
    uint8_t blackCaptured = EMPTY, whiteCaptured = EMPTY;
    if (p.m_lastMove.from != p.m_lastMove.to)
        blackCaptured = parent.m_board[p.m_lastMove.to];
    if (parent.m_pParent != nullptr && parent.m_lastMove.from != parent.m_lastMove.to)
        whiteCaptured = parent.m_pParent->m_board[parent.m_lastMove.to];
    if (blackCaptured == EMPTY && whiteCaptured == EMPTY)
        return;
    const int t = PieceTotal(p);
    if (t > 5) {
        auto isOfficer = [](uint8_t code) { return code != EMPTY && (code & KIND_MASK) >= KIND_BISHOP; };
        const bool officerTaken = isOfficer(blackCaptured) || isOfficer(whiteCaptured);
        if (!officerTaken || t > 10 || WhiteOfficers(p) > 2 || BlackOfficers(p) > 2
            || Counter(p, PC_WHITE_ROOKS) + Counter(p, PC_WHITE_QUEENS) != 0
            || Counter(p, PC_BLACK_ROOKS) + Counter(p, PC_BLACK_QUEENS) != 0)
            return;
    }
    if (!p.HasBlackKingFlightSquare(p.m_byBlackKingFile, p.m_byBlackKingRank))
        return;
    bool mark = false;
    if (p.IsWhiteToMove()) {
        mark = !CanWhiteForcePromotion(p);
    } else if (Counter(p, PC_WHITE_PAWNS) == 0) {
        mark = true;
    } else {
        TMove list[TChessboard::MAX_GENERATED_MOVES + 1];
        int n = p.m_chBlackKingChecker >= 0 ? p.GenerateBlackEvasions(list) : p.GenerateAllMovesOf(false, list);
        if (p.m_chBlackKingChecker < 0 && (p.m_byRestrictionMode & 3) != 0)
            list[n++] = MakeMove(p.BlackKingSquare(), p.BlackKingSquare(), 0);
        bool anyLegal = false;
        for (int i = 0; i < n && !mark; ++i) {
            TChessboard* child = ChildSlot(p);
            *child = p;
            child->m_pParent = &p;
            const uint8_t made = child->MakeBlackMove(&list[i], false);
            if (made == 0)
                continue;
            anyLegal = true;
            if (made == 255 || !CanWhiteForcePromotion(*child))
                mark = true;
        }
        mark = mark || !anyLegal;
    }
    if (mark)
        p.m_shSetupFlags = static_cast<int16_t>(p.m_shSetupFlags | FLAG_NO_FORCED_PROMOTION);
}

// ---- Per-node set-up -----------------------------------------------------------------------------------------
void SetUpFilterNode(TChessboard& p, TNodeFilterState& state, uint8_t* retryRequest)
{
    (void)retryRequest; // the dynamic figure-unblock below never activates yet, so no retry is asked for
    TSearchState* context = p.m_pSearchContext != nullptr ? &p.m_pSearchContext->m_state : nullptr;
    // 1. Key figure. Not yet complete: the key figure is the context's key-figure square while it holds a White
    // piece; a figure that has moved away is not followed yet.
    state.m_chKeyFigureSquare = -1;
    state.m_byKeyFigurePiece = 0;
    state.m_bKeyFigureAttacked = 0;
    if ((p.m_dwSpecialHeuristics & SH_KEYWHITEFIGURE) != 0 && context != nullptr && context->m_byKeyFigureSquare < 64
        && (p.m_board[context->m_byKeyFigureSquare] & WHITE) != 0) {
        const uint8_t s = context->m_byKeyFigureSquare;
        state.m_chKeyFigureSquare = static_cast<int8_t>(s);
        state.m_byKeyFigurePiece = p.m_board[s];
        state.m_bKeyFigureAttacked = p.IsSquareAttackedByBlack(FileOf(s), RankOf(s)) ? 1 : 0;
    }
    // 2-3. Repetition (always from solve kind 2, else as the problem's repetition setting says) and the move number.
    state.m_bRepetitionTest =
        p.m_bySolveKind >= 2 || (p.m_pProblem != nullptr && p.m_pProblem->m_byRepetitionSetting.load() != 0) ? 1 : 0;
    state.m_shMoveNumber = static_cast<int16_t>((p.m_wPliesAtRoot - p.m_wPliesLeft) / 2 + 1);
    // 4. Sort indications.
    const bool quickerMate = context != nullptr && context->m_byQuickerMateNesting != 0;
    state.m_bIndicationsUsable = 0;
    if (p.m_pProblem != nullptr && !quickerMate) {
        const TSortIndicationSet& set = p.m_pProblem->m_SortIndications;
        if (set.HasItems()) {
            const uint16_t largest = set.m_mapItems.rbegin()->first;
            if (set.m_bHasUnnumberedItems != 0 || state.m_shMoveNumber <= largest)
                state.m_bIndicationsUsable = 1;
        }
    }
    if (state.m_bIndicationsUsable)
        state.m_byIndicationShift = static_cast<uint8_t>(p.m_pProblem->m_SortIndications.m_byPositionLetterCount + 1);
    else
        state.m_byIndicationShift = (p.m_shSetupFlags & static_cast<int16_t>(FLAG_PREFERRED_MOVES)) != 0 && !quickerMate ? 1 : 0;
    state.m_bIndicationApplied = 0;
    // 5. King march.
    state.m_bKingMarchMode = (p.m_wStateFlags & SF_KING_MARCH) != 0 ? 1 : 0;
    state.m_chMarchStep = -1;
    state.m_byMarchMoveFrom = state.m_byMarchMoveTo = 0;
    if (state.m_bKingMarchMode) {
        const bool keySquareAway = (p.m_dwSpecialHeuristics & SH_KEYSQUARE) != 0 && context != nullptr
                                   && context->m_byKeySquare < 64 && context->m_byKeySquare != p.BlackKingSquare();
        bool marchEnded = false;
        if (!keySquareAway && ((p.m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) != 0 || p.m_pParent == nullptr)) {
            const TChessboard* parent = p.m_pParent;
            const TChessboard* grand = parent != nullptr ? parent->m_pParent : nullptr;
            if (parent != nullptr && grand != nullptr && (parent->m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) != 0
                && grand->m_board[parent->m_lastMove.to] != EMPTY && context != nullptr) {
                const int n = std::min<int>(context->m_byTrackedPieceCount, 8);
                for (int i = 0; i < n; ++i)
                    if (grand->m_byMovedBlackPieces[i] == parent->m_lastMove.to) {
                        p.m_wStateFlags = static_cast<uint16_t>(p.m_wStateFlags & ~SF_KING_MARCH);
                        marchEnded = true;
                        break;
                    }
            }
        }
        // Not yet complete: the White king's march step and the moves opening the march belong to the node-filter
        // helpers; until they exist no march step is known (-1) and no opening move is named.
        (void)marchEnded;
    }
    // 6. Material summaries.
    state.m_byWhiteQueens = static_cast<uint8_t>(Counter(p, PC_WHITE_QUEENS));
    const uint16_t setup = static_cast<uint16_t>(p.m_shSetupFlags);
    uint8_t onlyChecker = 0;
    if (p.m_chWhiteKingChecker >= 0 && state.m_byWhiteQueens != 0 && (setup & FLAG_NO_FORCED_PROMOTION) != 0
        && (setup & FLAG_PASS_CHOICE) != 0 && IsWhiteQueenTrapped(p, &onlyChecker))
        --state.m_byWhiteQueens;
    state.m_byWhiteOfficers = static_cast<uint8_t>(WhiteOfficers(p));
    state.m_byBlackOfficers = static_cast<uint8_t>(BlackOfficers(p));
    // 7. Dynamic figure-unblock. Not yet complete: its collectors belong to the problem analysis and the
    // node-filter helpers; until they exist it is never switched on (the mask stays, no retry is asked for).
    state.m_bFigureUnblockActivated = 0;
    // 8. Queen-ending class.
    state.m_chQueenEndingClass = 0;
    if (Counter(p, PC_WHITE_QUEENS) == 1 && WhiteOfficers(p) == 1) {
        const int blackHeavy = Counter(p, PC_BLACK_ROOKS) + Counter(p, PC_BLACK_QUEENS);
        if (BlackOfficers(p) >= 2 || blackHeavy != 0) {
            // Not yet complete: -1 needs the figure-unblock collector's results, which are not kept yet.
            state.m_chQueenEndingClass = 0;
        } else {
            const int c = CountBlackNeighbours(p);
            const bool onEdge = IsBlackKingOnEdge(p);
            if (c < 3) {
                state.m_chQueenEndingClass = (!onEdge || (c < 2 && !IsBlackKingInCorner(p))) ? 1 : 0;
            } else if (KingsDistance(p) >= 4 && CountWhitePawnsNearBlackKing(p) == 0) {
                bool advanced = false;
                for (int s = 48; s < 64; ++s)
                    advanced = advanced || p.m_board[s] == WP;
                state.m_chQueenEndingClass = advanced ? 0 : 1;
            } else {
                state.m_chQueenEndingClass = (Counter(p, PC_WHITE_PAWNS) == 0 && !onEdge && c < 4) ? 1 : 0;
            }
        }
    }
}

// ---- Choice of pass ------------------------------------------------------------------------------------------
void PrepareChoiceOfPass(TChessboard& p, TNodeFilterState& state)
{
    state.m_chMutualBlockade = -1;
    const uint8_t rating = RateBlackPawnsOnlyEnding(p);
    if (rating == 255) {
        state.m_byBlackPawnsOnlyRating = 0;
        state.m_bPawnsOnlyUnclear = 1;
        state.m_bRookVersusSplitPawns = IsRookVersusSplitPawns(p) ? 1 : 0;
    } else {
        state.m_byBlackPawnsOnlyRating = rating;
        state.m_bPawnsOnlyUnclear = 0;
        state.m_bRookVersusSplitPawns = 0;
    }
    state.m_bQueenFileBishop = IsQueenFileBishopGeometry(p) && AreBlackPawnsIsolatedAndSlow(p) ? 1 : 0;
}

TFilterPass ChooseFilterPass(TChessboard& p, TNodeFilterState& state, uint8_t shallowCall)
{
    const bool atRoot = p.m_wPliesLeft == p.m_wPliesAtRoot;
    if ((p.m_dwSpecialHeuristics & SH_FINDFORCEDMATE) != 0 && !(atRoot && WhiteOfficers(p) <= 2))
        return TFilterPass::Trial;
    const bool lastOfficerTakeable = CanWhiteTakeLastBlackOfficer(p);
    for (;;) {
        const uint16_t flags = static_cast<uint16_t>(p.m_shSetupFlags);
        const bool bothMarks = (flags & FLAG_NO_FORCED_PROMOTION) != 0 && (flags & FLAG_PASS_CHOICE) != 0;
        const int heavy = Counter(p, PC_WHITE_ROOKS) + Counter(p, PC_WHITE_QUEENS);
        const int minors = Counter(p, PC_WHITE_BISHOPS) + Counter(p, PC_WHITE_KNIGHTS);
        const bool onEdge = IsBlackKingOnEdge(p);
        const int flights = LiftedBlackKingFlights(p);
        bool staticLeaning = (bothMarks && state.m_byWhiteQueens == 0) || state.m_byWhiteOfficers == 0
                             || (p.m_dwSpecialHeuristics & SH_CAPTUREKNIGHT) != 0 || (flags & FLAG_STATIC_LEANING) != 0
                             || (p.m_wStateFlags & STATE_SEA_SNAKE_SQUARES) != 0;
        staticLeaning = staticLeaning
                        || ((flags & FLAG_QUIET_MINOR) != 0 && Counter(p, PC_WHITE_QUEENS) == 0 && !onEdge
                            && Counter(p, PC_WHITE_ROOKS) + minors <= 1 && flights >= 2);
        staticLeaning = staticLeaning
                        || ((flags & FLAG_NO_FORCED_PROMOTION) != 0 && heavy == 0 && BlackOfficers(p) == 0
                            && (p.m_dwSpecialHeuristics & EDGE_HEURISTICS) == 0);
        staticLeaning = staticLeaning || ((flags & FLAG_NO_FORCED_PROMOTION) != 0 && heavy == 0 && !onEdge && flights >= 3);
        staticLeaning = staticLeaning || (p.m_byRestrictionMode & 3) + state.m_chQueenEndingClass > 0;
        staticLeaning = staticLeaning || state.m_byBlackPawnsOnlyRating != 0 || state.m_bPawnsOnlyUnclear != 0
                        || lastOfficerTakeable;
        staticLeaning = staticLeaning || (shallowCall != 0 && heavy < 2);
        if (!staticLeaning) {
            if (state.m_chMutualBlockade < 0)
                state.m_chMutualBlockade = IsMutualBlockadePosition(p) ? 1 : 0;
            staticLeaning = state.m_chMutualBlockade != 0;
        }
        if (!staticLeaning && ChooseTrialByMaterial(p, state, flights))
            return TFilterPass::Trial;
        // Step 3: after Black's promotion to a rook or queen on a square White leaves alone, the pass mark goes and
        // the loop runs again.
        const TMove last = p.m_lastMove;
        if (p.m_pParent != nullptr && (last.kind & 0x8) != 0 && bothMarks && heavy == 0
            && !p.IsSquareAttackedByWhite(FileOf(last.to), RankOf(last.to))) {
            p.m_shSetupFlags = static_cast<int16_t>(p.m_shSetupFlags & ~FLAG_PASS_CHOICE);
            continue;
        }
        break;
    }
    return IsWrongBishopRookPawnEnding(p) ? TFilterPass::Trial : TFilterPass::Static;
}

// ---- The frame ------------------------------------------------------------------------------------------------

int FilterWhiteCandidates(TChessboard* position, int count, TMove* moves, int* settled, uint8_t* markedCount,
                          uint8_t shallowCall, uint8_t* retryRequest)
{
    TFilterNesting nesting;
    *settled = 0;
    *markedCount = 0;
    TChessboard& p = *position;
    TNodeFilterState state;
    ApplyQueenRescueSwitch(p);
    if (RunEndgameDataStage(p, state, count, moves, settled))
        return count;
    MarkForcedPromotion(p);
    SetUpFilterNode(p, state, retryRequest);
    PrepareChoiceOfPass(p, state);
    if (ChooseFilterPass(p, state, shallowCall) == TFilterPass::Trial) {
        bool handOver = false;
        const int kept = RunTrialPass(p, state, count, moves, markedCount, handOver);
        if (!handOver)
            return kept;
    }
    return RunStaticPass(p, state, count, moves);
}
