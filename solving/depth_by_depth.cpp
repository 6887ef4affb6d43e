#include "solving/depth_by_depth.h"

#include <algorithm>

#include "core/predicates/position_predicates.h"
#include "core/problem/chess_problem.h"
#include "core/texts/displayed_board.h"
#include "core/rules/move_text.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "core/texts/text_utils.h"
#include "platform/sync.h"
#include "search/search_skeleton.h"
#include "search/solve_entry.h"
#include "solving/mate_from_position.h"
#include "solving/progress_reports.h"
#include "heuristics/start_position_check.h"
#include "solving/thread_utilities.h"
#include "solving/solving_state.h"

namespace {

// Waits out a pause; true while the walk may go on (run), false after a postponement or a stop.
bool MayContinue(const TChessProblem& problem)
{
    for (;;) {
        const uint32_t seen = StateChangeCount();
        const uint8_t command = problem.m_byCommand.load();
        if (command == CMD_RUN)
            return true;
        if (command >= CMD_POSTPONE)
            return false;
        WaitForStateChange(seen, 100); // the slot's changes are signalled
    }
}

// The square of the only piece with that code, or 255.
uint8_t FindPiece(const TChessboard& position, uint8_t code)
{
    for (uint8_t square = 0; square < 64; ++square)
        if (position.m_board[square] == code)
            return square;
    return 255;
}

// The one-colour reduction may drop the black bishop for the quick pass at this depth.
bool MayIgnoreBlackBishop(TChessboard& position, const TChessProblem& problem)
{
    const uint8_t* count = position.m_byPieceCount;
    if (!(position.m_dwSpecialHeuristics & SH_ONECOLORPLAYPOSSIBLE) || !position.m_bPieceSquaresValid ||
        (position.m_byRestrictionMode & 3) != 0)
        return false;
    if (position.m_wPliesLeft == position.m_wPliesAtRoot && !problem.m_bAnalysingPosition)
        return false;
    if (position.m_wPliesLeft < 13 || count[PC_WHITE_QUEENS] || count[PC_BLACK_QUEENS] || count[PC_WHITE_ROOKS] ||
        count[PC_BLACK_ROOKS] || count[PC_BLACK_KNIGHTS] || count[PC_WHITE_BISHOPS] != 1 ||
        count[PC_BLACK_BISHOPS] != 1 || position.m_chWhiteKingChecker >= 0)
        return false;
    const uint8_t whiteBishop = FindPiece(position, WB);
    const uint8_t blackBishop = FindPiece(position, BB);
    if (whiteBishop == 255 || blackBishop == 255 || SquareColour(whiteBishop) == SquareColour(blackBishop))
        return false;
    if (position.m_dwSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK)
        for (uint8_t square : position.m_byMovedBlackPieces)
            if (square == blackBishop)
                return false;
    if (count[PC_BLACK_PAWNS] > 0) {
        TMove moves[TChessboard::MAX_GENERATED_MOVES];
        if (position.GenerateBlackPieceMoves(blackBishop, moves) < 5)
            return false;
    }
    const int colour = SquareColour(whiteBishop);
    if (!CanBlackBishopBeIgnored(position, blackBishop) || SquareColour(position.WhiteKingSquare()) != colour ||
        !AreKnightApproachSquaresCovered(position) || !AreBlackPawnsOffSquareColour(position, colour))
        return false;
    // Not yet complete: the test that White's knights stand near the Black king belongs to the heuristics'
    // predicates, which are not built; with White knights on the board the reduction is not tried.
    if (count[PC_WHITE_KNIGHTS] > 0)
        return false;
    return true;
}

struct TWalk {
    TChessProblem& m_problem;
    TChessboard& m_position;
    bool& m_found;
    TMoveList& m_keys;
    std::wstring& m_text;
    TFoundMoveMap m_foundMoves;
    TMoveTextMap m_texts;
    int m_nLastQuickDepth = -1;
    bool m_bNoLabel = false;

    void QuickTry(uint16_t depth)
    {
        TMove moves[256];
        uint8_t count = 0;
        FindWhiteMatingMovesInRegister(m_position, moves, &count);
        const bool allSolutions = (m_problem.m_nSolveMode & SM_ALL_KEYS) != 0;
        for (int i = 0; i < count; ++i) {
            const TMove& move = moves[i];
            if (m_foundMoves.count(move) != 0)
                continue;
            m_keys.Add(move);
            m_foundMoves[move] = depth;
            if (!m_text.empty()) {
                if (m_nLastQuickDepth == depth)
                    m_text += L", ";
                else
                    m_text += L" (#" + std::to_wstring(m_nLastQuickDepth / 2 + 1) +
                              SelectLanguageText(L" lub mniej) ", L" or less) ", L" або менш) ") + L" | ";
            }
            const std::wstring moveText = QuickPassMoveText(m_position, move);
            m_text += moveText;
            m_texts[depth].push_back(moveText);
            if (allSolutions && m_problem.m_pfnSolutionFound != nullptr) {
                const std::wstring plain = ToWide(MoveTextFrom(m_position, move));
                m_problem.m_pfnSolutionFound(MoveToWord(move), plain.c_str(), m_problem.m_nProblemId, nullptr);
            }
            m_nLastQuickDepth = depth;
            m_found = true;
            m_bNoLabel = true;
        }
    }

    void QuickPass(uint16_t depth)
    {
        if (!IsRegisterSafe(m_position))
            return;
        QuickTry(depth);
        if (!MayIgnoreBlackBishop(m_position, m_problem))
            return;
        const TChessboard saved = m_position;
        const uint8_t whiteBishop = FindPiece(m_position, WB);
        const uint8_t blackBishop = FindPiece(m_position, BB);
        m_position.m_byRestrictionMode =
            static_cast<uint8_t>((m_position.m_byRestrictionMode & ~3) | (SquareColour(whiteBishop) == 1 ? 1 : 2));
        m_position.m_dwHeurParams = m_position.ComputeHeurParams();
        m_position.m_board[blackBishop] = EMPTY;
        --m_position.m_byPieceCount[PC_BLACK_BISHOPS];
        try {
            QuickTry(depth);
        } catch (...) {
            m_position = saved;
            throw;
        }
        m_position = saved;
    }

    void FullPass(uint16_t depth, const std::set<uint16_t>& depths, uint16_t plies, bool dialogRequest,
                  int16_t setupFlags, bool& passesCounted)
    {
        if (dialogRequest)
            SolvingFlags().m_bHeuristicsDialogRequest.store(1);
        TSearchState& state = StateOf(m_position);
        ResetPerPlyTables(state);
        m_position.m_shSetupFlags = setupFlags;
        MarkPrecalculatedCoverage(m_position, depth);
        // Not yet complete: the relaxation counter of the special heuristics comes with their relaxation.
        const uint16_t largest = *depths.rbegin();
        if (!passesCounted && depth >= 8) {
            passesCounted = true;
            uint64_t stopped[2] = {0, 0};
            uint64_t full[2] = {0, 0};
            CountPossibleRelaxations(m_position, stopped, true);
            CountPossibleRelaxations(m_position, full, false);
            const uint64_t longLengths = CountLongMateLengths(depths);
            m_problem.m_nProgressPasses = (full[0] + 1) + (stopped[0] + 1) * (longLengths > 0 ? longLengths - 1 : 0) +
                                          (state.m_bAllowPassWithoutHeuristics ? 1 : 0);
        }
        if (m_problem.m_bNoProgress && depth == largest)
            m_problem.m_bNoProgress = 0;
        const uint8_t solveKind = depth == largest && m_position.m_dwSpecialHeuristics == 0 ? PASS_FINAL : PASS_HEURISTIC;

        const uint32_t mask = m_position.m_dwSpecialHeuristics;
        const TChessboard savedPosition = m_position;
        const TSearchState savedState(state);
        TMoveList found;
        uint8_t result = 0;
        try {
            result = FindMateInPlies(m_position, depth, &found, depth != plies, false, false, false, false, solveKind);
        } catch (...) {
            m_position = savedPosition;
            state = savedState;
            throw;
        }
        // Only a mate counts: the solve entry's refusals (a required heuristic missing, a prepared-only answer)
        // and a stop without a key are no find.
        if (result == NR_MATE || found.Size() > 0)
            m_found = true;
        m_position = savedPosition;
        state = savedState;
        if (depth <= 7)
            m_problem.m_nProgressDone.exchange(0);
        m_position.m_dwSpecialHeuristics = mask;
        m_position.m_dwHeurParams = m_position.ComputeHeurParams();

        for (size_t i = 0; i < found.Size(); ++i) {
            const TMove move = *found.Item(i);
            const auto known = m_foundMoves.find(move);
            if (known != m_foundMoves.end() && known->second <= depth)
                continue;
            uint16_t old = 0;
            if (known == m_foundMoves.end())
                m_keys.Add(move);
            else
                old = known->second;
            m_foundMoves[move] = depth;
            TMoveList single;
            single.Add(move);
            const std::vector<uint8_t> kinds{MateKindAfterMove(m_position, move)};
            const std::wstring moveText = MovesToText(single, &kinds, m_position);
            m_texts[depth].push_back(moveText);
            if (old != 0)
                RemoveMoveTextAtDepth(m_texts, moveText, old);
            m_text = JoinMoveTextsByDepth(m_texts, m_bNoLabel);
            SortMovesByMateLength(m_keys, m_foundMoves);
        }
    }
};

} // namespace

std::wstring QuickPassMoveText(TChessboard& position, const TMove& move)
{
    std::wstring text = ToWide(MoveTextFrom(position, move));
    if (position.m_pSearchContext == nullptr)
        return text;
    TChessboard& after = *ChildSlot(position);
    after = position;
    after.m_pParent = &position;
    TMove made = move;
    if (after.MakeWhiteMoveChecked(&made) == 0 || after.m_chBlackKingChecker < 0)
        return text;
    if (after.HasBlackLegalEvasion())
        return text + L"+";
    const uint8_t kind = IsMate(after, true);
    return text + L"x" + GetMateQualityText(kind >= 2 ? kind : 0);
}

void SearchMateAtDepths(TChessProblem& problem, TChessboard& position, const TChessboard& first,
                        const std::set<uint16_t>& depths, uint8_t quickPassOff, bool dialogRequest,
                        int16_t setupFlags, bool& found, TMoveList& keys, std::wstring& text)
{
    if (depths.empty())
        return;
    const uint16_t plies = position.m_wPliesLeft;
    TWalk walk{problem, position, found, keys, text, {}, {}, -1, false};
    bool passesCounted = false;
    for (int sweep = 0; sweep < 2; ++sweep) {
        for (uint16_t depth : depths) {
            if ((found && !(problem.m_nSolveMode & SM_ALL_KEYS)) || !MayContinue(problem))
                break;
            CheckStartPosition(position, depth, 0, &first);
            StateOf(position).m_byRelaxationScratch = 0;
            if (sweep == 0) {
                if (depth >= 2 && quickPassOff == 0)
                    walk.QuickPass(depth);
            } else {
                walk.FullPass(depth, depths, plies, dialogRequest, setupFlags, passesCounted);
            }
        }
    }
}

std::wstring StripMoveMarks(const std::wstring& text)
{
    for (wchar_t mark : {L'+', L'x', L'='}) {
        const size_t at = text.find(mark);
        if (at != std::wstring::npos)
            return text.substr(0, at);
    }
    return text;
}

void RemoveMoveTextAtDepth(TMoveTextMap& map, const std::wstring& text, uint16_t depth)
{
    const auto group = map.find(depth);
    if (group == map.end())
        return;
    const std::wstring wanted = StripMoveMarks(text);
    auto& texts = group->second;
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        if (StripMoveMarks(*it) == wanted) {
            texts.erase(it);
            return;
        }
    }
}

std::wstring JoinMoveTextsByDepth(const TMoveTextMap& map, bool noLabel)
{
    std::wstring out;
    int previous = -1;
    for (const auto& [depth, texts] : map) {
        for (size_t i = 0; i < texts.size(); ++i) {
            if (!out.empty()) {
                if (i > 0) {
                    out += L", ";
                } else {
                    if (!noLabel)
                        out += L" (#" + std::to_wstring(previous / 2 + 1) + L") ";
                    out += L" | ";
                }
            }
            out += texts[i];
        }
        if (!texts.empty())
            previous = depth;
    }
    return out;
}

void SortMovesByMateLength(TMoveList& list, const TFoundMoveMap& map)
{
    std::map<uint16_t, std::vector<TMove>> byDepth;
    for (const auto& [move, depth] : map)
        byDepth[depth].push_back(move); // the map's order: from, to, promotion kind
    list.Clear();
    for (const auto& [depth, moves] : byDepth)
        for (const TMove& move : moves)
            list.Add(move);
}
