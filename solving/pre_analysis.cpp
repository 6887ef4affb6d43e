#include "solving/pre_analysis.h"

#include <cstdlib>
#include <map>

#include "core/predicates/position_predicates.h"
#include "core/rules/search_context.h"
#include "core/rules/search_hooks.h"
#include "core/rules/special_heuristics.h"
#include "search/leaf_mate_tests.h"
#include "search/mate_in_two.h"
#include "search/search_support.h"
#include "solving/progress_reports.h"

namespace {

constexpr uint8_t TEST_FAILS = 0;
constexpr uint8_t TEST_ABANDON = 1;

bool IsCorner(uint8_t square) { return square == 0 || square == 7 || square == 56 || square == 63; }

bool IsBlackKingOnEdge(const TChessboard& position)
{
    return EdgeDistance[position.m_byBlackKingFile] == 0 || EdgeDistance[position.m_byBlackKingRank] == 0;
}

// Black men (the king excluded) on the squares around the Black king; withCentre adds its own square (empty).
int BlackMenAroundKing(const TChessboard& position)
{
    int men = 0;
    for (int df = -1; df <= 1; ++df) {
        for (int dr = -1; dr <= 1; ++dr) {
            const int file = position.m_byBlackKingFile + df;
            const int rank = position.m_byBlackKingRank + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(file, rank))
                continue;
            const uint8_t code = position.m_board[Square(file, rank)];
            men += (code & BLACK) != 0 && (code & KIND_MASK) != KIND_KING;
        }
    }
    return men;
}

// The move captured: its target square held a piece in the position before it, and it was not a pass.
bool Captured(const TChessboard& before, const TMove& move)
{
    return move.from != move.to && before.m_board[move.to] != EMPTY;
}

// The mate length (plies) of the position after a reply from the precalculated data, or -1 when the data cannot
// tell (no register, no value, a failed read).
int PrecalculatedMateLength(TChessboard& after)
{
    const uint16_t plies = ReadPrecalculatedPlies(after, SearchHooks.m_pfnGetGlobalRegister);
    return plies == PRECALCULATED_PLIES_UNKNOWN ? -1 : plies;
}

} // namespace

uint8_t PreAnalysisMaterialTest(TChessboard& position, bool whiteCaptured, bool blackCaptured)
{
    position.m_shSetupFlags = static_cast<int16_t>(position.m_shSetupFlags & ~SETUP_PRECALCULATED_DATA);
    const uint8_t* c = position.m_byPieceCount;
    const int wq = c[PC_WHITE_QUEENS], wr = c[PC_WHITE_ROOKS], wb = c[PC_WHITE_BISHOPS], wn = c[PC_WHITE_KNIGHTS],
              wp = c[PC_WHITE_PAWNS];
    const int bq = c[PC_BLACK_QUEENS], br = c[PC_BLACK_ROOKS], bb = c[PC_BLACK_BISHOPS], bn = c[PC_BLACK_KNIGHTS],
              bp = c[PC_BLACK_PAWNS];
    const uint8_t blackKing = position.BlackKingSquare();
    const bool edge = IsBlackKingOnEdge(position);
    // 1. Heavy pieces or three minor pieces.
    if (wq > 0 || wr > 0 || wb + wn > 2)
        return TEST_ABANDON;
    // 2. King and pawns.
    if (wb + wn == 0) {
        if (wp == 0)
            return TEST_FAILS;
        return position.NoWhitePawnCanPromoteInTime() ? TEST_FAILS : TEST_ABANDON;
    }
    // 3.
    if ((wb + wn == 1 && wp > 0) || (wb == 1 && wn == 1) || wb == 2)
        return TEST_ABANDON;
    const int blackMen = bq + br + bb + bn + bp;
    // 4. A lone bishop.
    if (wb == 1) {
        const int k = BlackMenAroundKing(position);
        if (k == 0)
            return TEST_FAILS;
        if (k > 1 || IsCorner(blackKing) || blackKing == 57 || blackKing == 62)
            return TEST_ABANDON;
        return TEST_FAILS;
    }
    // 5. A lone knight.
    if (wn == 1) {
        const int file = position.m_byBlackKingFile;
        const bool pawnOnRookFile = (file == 0 || file == 7) && position.HasBlackPawnOnFile(file);
        if (!pawnOnRookFile && blackMen <= 1)
            return TEST_FAILS;
        if (bp > 0)
            return TEST_ABANDON;
        const int s = (IsCorner(blackKing) ? 2 : 0) + (edge ? 3 : 0) + BlackMenAroundKing(position);
        const int d = std::max(std::abs(position.m_byWhiteKingFile - position.m_byBlackKingFile),
                               std::abs(position.m_byWhiteKingRank - position.m_byBlackKingRank));
        return s < 4 + (d > 2 ? 1 : 0) ? TEST_FAILS : TEST_ABANDON;
    }
    // 6. Two knights.
    if (wp > 0 || bp > 0)
        return TEST_ABANDON;
    const int officers = bq + br + bb + bn;
    if (officers == 0) {
        if (!edge)
            return TEST_FAILS;
        return (blackCaptured || whiteCaptured) ? TEST_ABANDON : TEST_FAILS;
    }
    if (bb > 0 || bn > 0)
        return TEST_ABANDON;
    if (!edge)
        return TEST_FAILS;
    if (br == 0)
        return HasWhiteMateInOne(position) ? TEST_ABANDON : TEST_FAILS;
    bool mate;
    if (position.m_wPliesLeft <= 1) {
        mate = HasWhiteMateInOne(position);
    } else if (position.m_wPliesLeft <= 3 || position.m_pSearchContext == nullptr) {
        mate = HasWhiteMateInTwo(position);
    } else {
        TChessboard& cut = *ChildSlot(position);
        cut = position;
        cut.m_wPliesLeft = 3;
        mate = HasWhiteMateInTwo(cut);
    }
    return mate ? TEST_ABANDON : TEST_FAILS;
}

TPreAnalysis PreAnalyseWhiteMoves(TChessboard& position, uint16_t plies, uint16_t stipulation)
{
    TPreAnalysis out;
    TMove moves[MOVE_BUFFER_SIZE];
    const uint8_t count = GenerateWhiteMoveList(position, moves);
    const uint32_t mask = position.m_dwSpecialHeuristics;
    const uint32_t params = position.m_dwHeurParams;
    position.m_dwSpecialHeuristics &= SH_SINGLEQUEENMATE;
    position.m_dwHeurParams = position.ComputeHeurParams();
    struct TRestore {
        TChessboard& m_position;
        uint32_t m_mask, m_params;
        ~TRestore()
        {
            m_position.m_dwSpecialHeuristics = m_mask;
            m_position.m_dwHeurParams = m_params;
        }
    } restore{position, mask, params};

    std::map<uint16_t, TMoveList> groups;
    for (int i = 0; i < count; ++i) {
        TChessboard& x = CopyToChildSlot(position);
        TMove w = moves[i];
        if (x.MakeWhiteMove(&w) == 0)
            continue;
        const bool whiteCaptured = Captured(position, moves[i]);
        TMove replies[MOVE_BUFFER_SIZE];
        const uint8_t replyCount = GenerateBlackReplyList(x, replies);
        int longest = 0;
        bool legal = false;
        bool fails = false;
        for (int j = 0; j < replyCount && !fails; ++j) {
            TChessboard& y = CopyToChildSlot(x);
            TMove r = replies[j];
            const uint8_t made = y.MakeBlackMove(&r, false);
            if (made == 0)
                continue;
            legal = true;
            if (made & 0x80) {
                fails = true;
                break;
            }
            // The precalculated data hold bare boards: only a position without castling rights or en passant
            // may be looked up in them.
            const int length = IsFreeOfCastlingAndEnPassant(y) ? PrecalculatedMateLength(y) : -1;
            if (length == 0) {
                fails = true;
            } else if (length > 0) {
                longest = std::max(longest, length);
            } else if (PreAnalysisMaterialTest(y, whiteCaptured, Captured(x, replies[j])) == TEST_FAILS) {
                fails = true;
            } else {
                return TPreAnalysis{}; // abandoned: the caller searches
            }
        }
        uint16_t key;
        if (fails)
            key = 0;
        else if (legal)
            key = longest == 0 ? 0 : static_cast<uint16_t>(longest + 2);
        else
            key = IsBlackInCheck(x) ? 1 : 0;
        groups[key].Add(moves[i]);
    }

    out.m_bSettled = true;
    for (auto& [key, group] : groups) {
        if (key == 0)
            continue;
        const int n = (stipulation + key - plies + 1) / 2;
        if (key <= plies)
            for (size_t i = 0; i < group.Size(); ++i)
                out.m_keys.Add(*group.Item(i));
        if (!out.m_wsResultText.empty())
            out.m_wsResultText += key > plies ? L" >> #" + std::to_wstring(n) + L" " : std::wstring(L" | ");
        std::vector<uint8_t> kinds;
        for (size_t i = 0; i < group.Size(); ++i)
            kinds.push_back(MateKindAfterMove(position, *group.Item(i)));
        out.m_wsResultText += MovesToText(group, &kinds, position);
        if (out.m_keys.Size() == 0)
            out.m_wsLongerMates += L" >> #" + std::to_wstring(n) + L" " + MovesToText(group, nullptr, position);
    }
    return out;
}
