#include "ui/window/window_document.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/problem/move_history.h"
#include "core/rules/fen.h"
#include "core/rules/search_context.h"
#include "core/texts/displayed_board.h"
#include "core/texts/play_move_texts.h"
#include "core/texts/solution_texts.h"
#include "core/problem/settings.h"
#include "core/texts/text_utils.h"
#include "problems/board_definition.h"
#include "problems/code_page.h"
#include "problems/problem_editing.h"
#include "problems/tags_variants.h"
#include "core/predicates/position_predicates.h"
#include "core/rules/search_hooks.h"
#include "precalc/register_collection.h"
#include "register/temporary_register.h"
#include "search/search_support.h"
#include "search/leaf_mate_tests.h"
#include "solving/progress_reports.h"
#include "solving/threat_search.h"

namespace {

constexpr int MAX_MOVES = (MAX_STIPULATION_PLIES + 1) / 2; // a direct mate in 300

// The plies of a mate in n (or a selfmate in n) for the problem's kind.
uint16_t PliesForMoves(uint8_t kind, int moves)
{
    return static_cast<uint16_t>(kind == PK_SELFMATE ? 2 * moves + 1 : 2 * moves - 1);
}

int MovesOfPlies(uint8_t kind, uint16_t plies) { return kind == PK_SELFMATE ? (plies - 1) / 2 : (plies + 1) / 2; }

// The text of any exception of the problem readers and writers.
template <typename Action>
void RethrowAsWide(Action action)
{
    try {
        action();
    } catch (const std::wstring&) {
        throw;
    } catch (const std::string& error) {
        throw ToWide(error);
    } catch (const char* error) {
        throw ToWide(error);
    } catch (const std::exception& error) {
        throw ToWide(error.what());
    }
}

// A move text's line without move numbers: a token starting with a digit 1-9 at the start or after a blank is
// dropped up to and including the next "." or blank.
std::string WithoutMoveNumbers(const std::string& text)
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const bool tokenStart = i == 0 || text[i - 1] == ' ';
        if (tokenStart && text[i] >= '1' && text[i] <= '9') {
            while (i < text.size() && text[i] != '.' && text[i] != ' ')
                ++i;
            if (i < text.size())
                ++i;
            continue;
        }
        out += text[i++];
    }
    return out;
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

bool MirrorVariant(TVariant& variant)
{
    for (size_t i = 0; i < variant.m_moves.size(); ++i) {
        TVariantMove& move = variant.m_moves[i];
        // A castling has no mirror image: it goes with everything after it.
        if (!move.m_text.empty() && move.m_text[0] == '0') {
            variant.m_moves.resize(i);
            return false;
        }
        for (char& c : move.m_text)
            if (c >= 'a' && c <= 'h')
                c = static_cast<char>('a' + 'h' - c);
        move.m_move.from = Square(7 - FileOf(move.m_move.from), RankOf(move.m_move.from));
        move.m_move.to = Square(7 - FileOf(move.m_move.to), RankOf(move.m_move.to));
    }
    return true;
}

bool MirrorVariants(std::map<std::wstring, TVariant>& variants)
{
    bool whole = true;
    for (auto& entry : variants)
        whole = MirrorVariant(entry.second) && whole;
    return whole;
}

std::set<std::wstring> TranslateThemeTags(const std::set<std::wstring>& tags, int language)
{
    size_t rows = 0;
    const TThemeTagRow* table = ThemeTagTable(rows);
    std::set<std::wstring> translated;
    for (const std::wstring& tag : tags) {
        std::wstring text = tag;
        for (size_t i = 0; i < rows; ++i) {
            const TThemeTagRow& row = table[i];
            const wchar_t* texts[3] = {row.m_pPolish, row.m_pEnglish, row.m_pUkrainian};
            const wchar_t* wanted = texts[language == 0 ? 0 : language == 2 ? 2 : 1];
            bool known = false;
            for (const wchar_t* other : texts)
                known |= other != nullptr && *other != L'\0' && tag == other;
            if (known && wanted != nullptr && *wanted != L'\0') {
                text = wanted;
                break;
            }
        }
        translated.insert(text);
    }
    return translated;
}

TWindowDocument::TWindowDocument() = default;

TWindowDocument::~TWindowDocument() { SetDisplayedPosition(nullptr); }

std::vector<uint32_t> TWindowDocument::ProblemIds() const
{
    std::vector<uint32_t> ids;
    for (const auto& entry : m_collection.m_mapProblems)
        ids.push_back(entry.first);
    return ids;
}

void TWindowDocument::OpenFile(const std::wstring& path, bool createIfMissing)
{
    TProblemCollection loaded;
    RethrowAsWide([&] { ReadProblemFile(path, loaded, createIfMissing); });
    if (loaded.m_mapProblems.empty())
        throw std::wstring(L"File cannot be empty.");
    SetDisplayedPosition(nullptr);
    m_collection.m_mapProblems.swap(loaded.m_mapProblems);
    m_path = path;
    m_viewed.clear();
    m_nViewedIndex = -1;
    m_nCurrentId = 0;
    ShowProblem(m_collection.m_mapProblems.begin()->first, true);
}

void TWindowDocument::SaveFile(const std::wstring& path)
{
    const std::wstring target = path.empty() ? m_path : path;
    if (target.empty())
        throw std::wstring(L"No file name given.");
    RethrowAsWide([&] { WriteProblemFile(target, m_collection); });
    m_path = target;
    TakeProblemSnapshot();
}

void TWindowDocument::MakeStartCollection()
{
    SetDisplayedPosition(nullptr);
    m_collection.m_mapProblems.clear();
    m_path.clear();
    m_viewed.clear();
    m_nViewedIndex = -1;
    NewProblem();
}

TChessProblem* TWindowDocument::Current() const
{
    const auto it = m_collection.m_mapProblems.find(m_nCurrentId);
    return it == m_collection.m_mapProblems.end() ? nullptr : it->second.get();
}

TChessboard* TWindowDocument::Displayed() const
{
    TChessProblem* problem = Current();
    if (problem == nullptr)
        return nullptr;
    return problem->m_pDisplayed != nullptr ? problem->m_pDisplayed : problem->m_pRoot;
}

bool TWindowDocument::AtStart() const
{
    TChessProblem* problem = Current();
    return problem != nullptr && Displayed() == problem->m_pRoot;
}

void TWindowDocument::ShowProblem(uint32_t id, bool record)
{
    if (id != m_nCurrentId) {
        m_undo.clear();
        m_redo.clear();
    }
    m_nCurrentId = id;
    TChessProblem* problem = Current();
    if (problem == nullptr)
        return;
    if (problem->m_pDisplayed == nullptr)
        problem->m_pDisplayed = problem->m_pRoot;
    SetCurrentHistoryProblem(id);
    SetDisplayedPosition(problem->m_pDisplayed);
    if (record) {
        if (m_nViewedIndex + 1 < static_cast<int>(m_viewed.size()))
            m_viewed.resize(static_cast<size_t>(m_nViewedIndex + 1));
        if (m_viewed.empty() || m_viewed.back() != id)
            m_viewed.push_back(id);
        m_nViewedIndex = static_cast<int>(m_viewed.size()) - 1;
    }
    m_bPositionSettingRequested = false;
    TakeProblemSnapshot();
    // With ShowMainVariant the main variant waits on the list of moves to play again.
    if (Settings()->m_bShowMainVariant != 0 && AtStart() && GetMoveHistory(id).empty() &&
        problem->m_mapVariants.count(MainVariantName(Language())) != 0)
        ShowVariant(MainVariantName(Language()), true);
    if (m_pfnProblemShown != nullptr)
        m_pfnProblemShown(m_pProblemShownContext);
}

bool TWindowDocument::GoToProblemBy(int delta)
{
    if (m_collection.m_mapProblems.empty())
        return false;
    const std::vector<uint32_t> ids = ProblemIds();
    auto it = std::find(ids.begin(), ids.end(), m_nCurrentId);
    const long n = static_cast<long>(ids.size());
    long index = it == ids.end() ? 0 : static_cast<long>(it - ids.begin());
    index = ((index + delta) % n + n) % n;
    ShowProblem(ids[static_cast<size_t>(index)], true);
    return true;
}

bool TWindowDocument::GoToProblemId(uint32_t id, bool record)
{
    if (m_collection.m_mapProblems.count(id) == 0)
        return false;
    ShowProblem(id, record);
    return true;
}

bool TWindowDocument::GoToFirst()
{
    return !m_collection.m_mapProblems.empty() && GoToProblemId(m_collection.m_mapProblems.begin()->first);
}

bool TWindowDocument::GoToLast()
{
    return !m_collection.m_mapProblems.empty() && GoToProblemId(m_collection.m_mapProblems.rbegin()->first);
}

bool TWindowDocument::HistoryBack()
{
    if (!CanGoHistoryBack())
        return false;
    --m_nViewedIndex;
    return GoToProblemId(m_viewed[static_cast<size_t>(m_nViewedIndex)], false);
}

bool TWindowDocument::HistoryForward()
{
    if (!CanGoHistoryForward())
        return false;
    ++m_nViewedIndex;
    return GoToProblemId(m_viewed[static_cast<size_t>(m_nViewedIndex)], false);
}

void TWindowDocument::NewProblem()
{
    const uint32_t id = m_collection.m_mapProblems.empty() ? 1 : m_collection.m_mapProblems.rbegin()->first + 1;
    auto problem = std::make_unique<TChessProblem>();
    problem->m_nProblemId = id;
    TChessboard& root = *problem->m_pRoot;
    std::memset(root.m_board, 0, 64);
    root.m_board[Square(4, 0)] = WK;
    root.m_board[Square(4, 7)] = BK;
    problem->SetMateInMoves(2);
    root.m_wPliesLeft = root.m_wPliesAtRoot = problem->m_nStipulationPlies;
    root.RecountPosition(true);
    problem->m_pDisplayed = problem->m_pRoot;
    {
        std::lock_guard<std::mutex> lock(m_collection.m_cs);
        m_collection.m_mapProblems[id] = std::move(problem);
    }
    ShowProblem(id, true);
    m_bPositionSettingRequested = true; // a new problem opens for setting up its position
}

// ---- Moves on the board ----

bool TWindowDocument::IsLegalBoardMove(uint8_t from, uint8_t to, uint8_t promotion) const
{
    TChessboard* displayed = Displayed();
    if (displayed == nullptr || displayed->m_wPliesLeft == 0 || from > 63 || to > 63)
        return false;
    return IsLegalMove(*displayed, TMove{from, to, promotion, 0});
}

namespace {

// What is known of White's mate after a Black move made on the board: the precalculated data for a position of
// few men (without castling and en-passant rights), else White's mate in one, else the temporary register's
// shortest proven mate. Empty when nothing is known.
std::wstring MateTextAfterBlackMove(TChessProblem& problem, TChessboard& after)
{
    if (after.m_wPliesLeft == 0)
        return std::wstring();
    // Not yet complete: a position of more men whose search context carries a special-analysis mark would ask
    // the data too; without a register of its material the mate-in-one test and the temporary register answer.
    const auto men = std::count_if(std::begin(after.m_board), std::end(after.m_board), [](uint8_t code) { return code != EMPTY; });
    if (men <= 7 && IsFreeOfCastlingAndEnPassant(after)) {
        TGlobalRegisterHandle reg(GlobalRegisters().GetGlobalRegister(after));
        if (reg) {
            uint16_t plies = PRECALCULATED_PLIES_UNKNOWN;
            try {
                plies = reg->IsMateByIndex(after);
            } catch (const std::exception&) {
                // a block of a packed copy that cannot be read: nothing is said
            }
            if (plies == 0)
                return SelectLanguageText(L"Brak mata w tej pozycji", L"No mate in this position", L"Немає мату в цій позиції");
            if (static_cast<int16_t>(plies) > 0)
                return L"#" + std::to_wstring(plies / 2 + 1) +
                       SelectLanguageText(L" w bieżącej pozycji", L" in current position", L" у поточній позиції");
            return std::wstring();
        }
    }
    if (HasWhiteMateInOne(after))
        return SelectLanguageText(L"#1 w bieżącej pozycji", L"#1 in current position", L"#1 у поточній позиції");
    TAggregatedTemporaryChessboardRegister* reg = problem.m_pTemporaryRegister;
    if (reg == nullptr)
        return std::wstring();
    const uint32_t buckets = RootRegisterBucketCount(problem.m_pRoot->m_wPliesAtRoot, Settings()->m_dwMaxMemRatioForTempReg);
    if (reg->GetBucketCount() == 0)
        reg->SetBucketCount(buckets, true);
    const uint8_t found = reg->Find(601, after, after.m_dwSpecialHeuristics, after.m_dwHeurParams);
    if (static_cast<int8_t>(found) <= 0)
        return std::wstring();
    int16_t plies = reg->FindShortestMate(599, after, after.m_dwSpecialHeuristics, after.m_dwHeurParams);
    if (plies <= 0)
        plies = 601;
    return SelectLanguageText(L"Rej.tymcz.: #", L"Temp.reg.: #", L"Тимч.реєстр: #") + std::to_wstring(plies / 2 + 1) +
           SelectLanguageText(L" (lub mniej) w bieżącej pozycji", L" (or less) in current position",
                              L" (або менше) у поточній позиції");
}

} // namespace

TBoardMoveResult TWindowDocument::MakeBoardMove(uint8_t from, uint8_t to, uint8_t promotion, std::wstring* status,
                                                bool fromDetails)
{
    TChessProblem* problem = Current();
    TChessboard* displayed = Displayed();
    if (problem == nullptr || displayed == nullptr || from > 63 || to > 63)
        return TBoardMoveResult::Illegal;
    if (displayed->m_wPliesLeft == 0) {
        if (status != nullptr)
            *status = SelectLanguageText(L"Nie można wykonać więcej ruchów z powodu warunku #",
                                         L"No more moves can be made because of stipulation #",
                                         L"Більше ходів неможливо через умову #") +
                      std::to_wstring(problem->m_pRoot->m_wPliesAtRoot / 2 + 1);
        return TBoardMoveResult::NoPliesLeft;
    }
    std::wstring text;
    // A start position is validated first; a Black king in check refuses the move whatever else is wrong. A move
    // of the position-details list skips the check.
    if (displayed == problem->m_pRoot && !fromDetails) {
        bool valid = true;
        try {
            displayed->ValidatePosition(true);
        } catch (const ChessException& error) {
            text = SelectLanguageText(L"Niepoprawna pozycja: ", L"Invalid position: ", L"Неправильна позиція: ") +
                   ToWide(error.what());
            valid = false;
        } catch (...) {
            text = SelectLanguageText(L"Niepoprawna pozycja", L"Invalid position", L"Неправильна позиція");
            valid = false;
        }
        const int file = displayed->m_byBlackKingFile, rank = displayed->m_byBlackKingRank;
        if (IsOnBoard(file, rank) && displayed->IsSquareAttackedByWhiteScan(file, rank)) {
            text = SelectLanguageText(L"Niepoprawna pozycja: Czarny król nie może być szachowany w pozycji wyjściowej.",
                                      L"Invalid position: Black king cannot be checked in starting position.",
                                      L"Неправильна позиція: чорного короля не можна шахувати в початковій позиції.");
            valid = false;
        }
        if (!valid) {
            if (status != nullptr)
                *status = text;
            return TBoardMoveResult::InvalidStart;
        }
    }
    TMove move{from, to, promotion, 0};
    if (!IsLegalMove(*displayed, move))
        return TBoardMoveResult::Illegal;
    TChessboard* after = ChildSlot(*displayed);
    *after = *displayed;
    after->m_pParent = displayed;
    uint8_t result;
    if (displayed->IsWhiteToMove()) {
        result = after->MakeWhiteMoveChecked(&move);
        if (result != 0 && problem->m_nKind == PK_DIRECT_MATE) {
            // What is known after White's move: stalemate, White's threats (up to 7 plies), the kind of mate.
            if (IsBlackStalemated(*after)) {
                text = SelectLanguageText(L"Pat", L"Stalemate", L"Пат");
            } else if (after->m_wPliesLeft > 0) {
                TThreatMap threats;
                if (FindThreatsAfterBlackPass(*after, 7, threats) != 0)
                    GetThreatText(text, threats, false);
            }
        }
        if (result != 0 && problem->m_nKind == PK_DIRECT_MATE && text.empty() && !fromDetails) {
            const uint8_t kind = IsMate(*after, true);
            text = kind != 0 ? GetMateQualityText(static_cast<uint8_t>(kind > 1 ? kind - 1 : 0)) : LastMoveNoMateText(*after);
            if (kind != 0)
                text = SelectLanguageText(L"Mat", L"Mate", L"Мат") + text;
        }
    } else {
        result = after->MakeBlackMoveChecked(&move, false);
        if (result != 0 && result != 255 && !fromDetails)
            text = MateTextAfterBlackMove(*problem, *after);
    }
    if (result == 255)
        return TBoardMoveResult::RefusedByBlack;
    if (result == 0)
        return TBoardMoveResult::Illegal;
    PopMoveHistoryEntry(*reinterpret_cast<const uint32_t*>(&move), m_nCurrentId);
    SetDisplayed(after);
    if (status != nullptr)
        *status = text;
    return TBoardMoveResult::Made;
}

void TWindowDocument::SetDisplayed(TChessboard* position)
{
    TChessProblem* problem = Current();
    if (problem == nullptr)
        return;
    problem->m_pDisplayed = position;
    SetDisplayedPosition(position);
}

bool TWindowDocument::UndoMove()
{
    TChessProblem* problem = Current();
    TChessboard* displayed = Displayed();
    if (problem == nullptr || displayed == nullptr || displayed == problem->m_pRoot || displayed->m_pParent == nullptr)
        return false;
    AppendMoveHistoryEntry(displayed->LastMoveToText(), m_nCurrentId);
    SetDisplayed(displayed->m_pParent);
    return true;
}

bool TWindowDocument::CanRedoMove() const { return !GetMoveHistory(m_nCurrentId).empty(); }

bool TWindowDocument::RedoMove()
{
    const TMoveHistory history = GetMoveHistory(m_nCurrentId);
    if (history.empty())
        return false;
    const TMove move = history.back().m_move;
    return MakeBoardMove(move.from, move.to, move.PromotionKind(), nullptr) == TBoardMoveResult::Made;
}

void TWindowDocument::TakeBackAllMoves()
{
    while (UndoMove()) {
    }
}

namespace {

// The mark after a move: "x" when it mates (only tested for the last move), "++" for a double check, "+" for a
// check; with stalemate, "=" when the last move leaves Black to move without a move and out of check.
const char* MoveMark(TChessboard& after, bool last, bool stalemate)
{
    const uint8_t check = GetCheckKind(after);
    if (last && check != 0 && IsMate(after, false) != 0)
        return "x";
    if (check != 0)
        return check == 2 ? "++" : "+";
    if (last && stalemate && !after.IsWhiteToMove() && IsBlackStalemated(after))
        return "=";
    return "";
}

} // namespace

std::vector<std::string> TWindowDocument::MovesMade() const
{
    std::vector<std::string> moves;
    TChessProblem* problem = Current();
    TChessboard* displayed = Displayed();
    for (TChessboard* p = displayed;
         p != nullptr && problem != nullptr && p != problem->m_pRoot && p->m_pParent != nullptr; p = p->m_pParent)
        moves.push_back(p->LastMoveToText().m_text + MoveMark(*p, p == displayed, true));
    std::reverse(moves.begin(), moves.end());
    return moves;
}

std::vector<std::string> TWindowDocument::MovesToPlayAgain() const
{
    std::vector<std::string> moves;
    const TMoveHistory redo = GetMoveHistory(m_nCurrentId);
    for (auto it = redo.rbegin(); it != redo.rend(); ++it)
        moves.push_back(it->m_text);
    return moves;
}

std::string TWindowDocument::MovesMadeText(bool shortNotation) const
{
    TChessProblem* problem = Current();
    std::vector<TChessboard*> line;
    for (TChessboard* p = Displayed();
         p != nullptr && problem != nullptr && p != problem->m_pRoot && p->m_pParent != nullptr; p = p->m_pParent)
        line.push_back(p);
    std::reverse(line.begin(), line.end());
    std::string text;
    for (size_t i = 0; i < line.size(); ++i) {
        TChessboard& after = *line[i];
        if (i % 2 == 0)
            text += std::to_string(i / 2 + 1) + ". ";
        if (shortNotation) {
            char buffer[32] = {};
            LastMoveToShortText(after, buffer);
            text += buffer;
        } else {
            text += after.LastMoveToText().m_text;
        }
        text += MoveMark(after, i + 1 == line.size(), false);
        text += ' ';
    }
    return text;
}

// ---- Clipboard texts ----

std::string TWindowDocument::DisplayedFen(bool boardOnly) const
{
    TChessboard* displayed = Displayed();
    return displayed == nullptr ? std::string() : displayed->GetFEN(boardOnly);
}

std::wstring TWindowDocument::PositionText(bool variants, bool tags) const
{
    TChessboard* displayed = Displayed();
    if (displayed == nullptr)
        return std::wstring();
    return std::to_wstring(m_nCurrentId) + L" " + ProblemToText(*displayed, variants, true, tags);
}

std::wstring TWindowDocument::Paste(const std::string& clipboard, bool mirror)
{
    TChessProblem* problem = Current();
    if (problem == nullptr)
        throw std::wstring(L"No problem");
    const std::string text = Trimmed(clipboard);
    if (text.empty())
        throw std::wstring(SelectLanguageText(L"Brak danych tekstowych w schowku", L"No text data in clipboard",
                                              L"Немає текстових даних у буфері обміну"));
    if (m_bPositionSettingRequested)
        m_bPositionSettingRequested = false;
    PushEditSnapshot();
    const TMoveHistoryMap savedHistory = CopyMoveHistoryMap();
    TChessboard* const previous = Displayed();

    // 1. A line of moves from the displayed position.
    if (!mirror) {
        TChessboard* displayed = Displayed();
        if (TChessboard* reached = PlayMoveList(*displayed, WithoutMoveNumbers(text))) {
            SetDisplayed(reached);
            DropLastEditSnapshot(); // the start position did not change
            return std::wstring();
        }
    }
    // 2. A FEN, then a problem text, on the start position.
    TakeBackAllMoves();
    RestoreMoveHistoryMap(savedHistory);
    SetDisplayed(problem->m_pRoot);
    TChessboard& root = *problem->m_pRoot;
    std::wstring note;
    std::wstring description;
    bool castling = false, enPassant = false;
    std::array<uint8_t, 64> before{};
    std::memcpy(before.data(), root.m_board, 64);
    if (ParseFEN(root, text.c_str(), castling, enPassant, nullptr)) {
        root.m_wPliesLeft = root.m_wPliesAtRoot = problem->m_nStipulationPlies;
        if (castling || enPassant)
            note = L"Note: Program does not consider additional information about castling or en passant "
                   L"(problems are solved in a standard way: all available castlings are treated as possible; "
                   L"en passant is not possible in the first move)";
    } else {
        std::memcpy(root.m_board, before.data(), 64);
        root.RecountPosition(true);
        std::string definition = text;
        // "12 #2 ..." as Ctrl+C writes it: the problem number goes.
        const size_t hash = definition.find(" #");
        if (hash != std::string::npos && hash > 0 &&
            definition.find_first_not_of("0123456789") == hash)
            definition = definition.substr(hash + 1);
        try {
            RethrowAsWide([&] { description = ParseChessboardDefinition(root, definition); });
        } catch (const std::wstring&) {
            // The start position is as it was, so the line shown before is still valid.
            RestoreMoveHistoryMap(savedHistory);
            SetDisplayed(previous);
            DropLastEditSnapshot();
            throw;
        }
        problem->m_nStipulationPlies = root.m_wPliesAtRoot;
        problem->m_shSearchPlies = static_cast<int16_t>(root.m_wPliesAtRoot);
    }
    if (mirror) {
        for (int rank = 0; rank < 8; ++rank)
            for (int file = 0; file < 4; ++file)
                std::swap(root.m_board[Square(file, rank)], root.m_board[Square(7 - file, rank)]);
        RecountStart();
        if (!MirrorVariants(problem->m_mapVariants))
            note = SelectLanguageText(L"Niektóre warianty pozycji nie zostały poprawnie odbite (roszada)",
                                      L"Some variants that position contains were not rotated properly (castling)",
                                      L"Деякі варіанти позиції не віддзеркалено правильно (рокіровка)");
    }
    const std::wstring mirrorPrefix = L"Mirror: ";
    if (!description.empty())
        problem->m_wsDescription = description;
    if (mirror) {
        std::wstring& name = problem->m_wsDescription;
        if (name.compare(0, mirrorPrefix.size(), mirrorPrefix) == 0)
            name = name.substr(mirrorPrefix.size());
        else
            name = mirrorPrefix + name;
    }
    SetDisplayed(problem->m_pRoot);
    return note;
}

// ---- Position editing ----

void TWindowDocument::RecountStart()
{
    TChessProblem* problem = Current();
    if (problem != nullptr)
        problem->m_pRoot->RecountPosition(true);
}

void TWindowDocument::TogglePositionSettingMode()
{
    if (!AtStart() && !m_bPositionSettingRequested)
        TakeBackAllMoves();
    m_bPositionSettingRequested = !m_bPositionSettingRequested;
}

bool TWindowDocument::SetStartSquare(uint8_t square, uint8_t code)
{
    TChessProblem* problem = Current();
    if (problem == nullptr || square > 63 || problem->m_pRoot->m_board[square] == code)
        return false;
    PushEditSnapshot();
    problem->m_pRoot->m_board[square] = code;
    RecountStart();
    return true;
}

bool TWindowDocument::SetStartBoard(const uint8_t (&board)[64])
{
    TChessProblem* problem = Current();
    if (problem == nullptr || std::memcmp(problem->m_pRoot->m_board, board, 64) == 0)
        return false;
    PushEditSnapshot();
    std::memcpy(problem->m_pRoot->m_board, board, 64);
    RecountStart();
    ClearMoveHistory(); // the moves to play again belong to the board before
    return true;
}

bool TWindowDocument::ChangeStipulation(int delta)
{
    TChessProblem* problem = Current();
    if (problem == nullptr || !PositionSettingMode())
        return false;
    PushEditSnapshot();
    const int plies = std::clamp(static_cast<int>(problem->m_nStipulationPlies) + 2 * delta, 1,
                                 static_cast<int>(MAX_STIPULATION_PLIES));
    problem->m_nStipulationPlies = static_cast<uint16_t>(plies);
    problem->m_shSearchPlies = static_cast<int16_t>(plies);
    problem->m_pRoot->m_wPliesLeft = problem->m_pRoot->m_wPliesAtRoot = problem->m_nStipulationPlies;
    return true;
}

void TWindowDocument::EditWholeBoard(void (*edit)(TChessProblem&, int), int argument)
{
    if (Current() == nullptr)
        return;
    TakeBackAllMoves();
    PushEditSnapshot();
    edit(*Current(), argument);
}

void TWindowDocument::SwapColours()
{
    EditWholeBoard([](TChessProblem& problem, int) { ::SwapColours(problem); }, 0);
}

void TWindowDocument::RotatePosition()
{
    EditWholeBoard([](TChessProblem& problem, int) { RotateBoard(problem); }, 0);
}

void TWindowDocument::ShiftPieces(int n)
{
    EditWholeBoard([](TChessProblem& problem, int shift) { ShiftBoard(problem, shift); }, n);
}

void TWindowDocument::SetProblemKind(uint8_t kind)
{
    TChessProblem* problem = Current();
    if (problem == nullptr || (kind != PK_DIRECT_MATE && kind != PK_SELFMATE) || problem->m_nKind == kind)
        return;
    TakeBackAllMoves();
    const int moves = MovesOfPlies(problem->m_nKind, problem->m_nStipulationPlies);
    problem->m_nKind = kind;
    problem->m_nStipulationPlies = PliesForMoves(kind, std::clamp(moves, 1, MAX_MOVES - 1));
    problem->m_shSearchPlies = static_cast<int16_t>(problem->m_nStipulationPlies);
    problem->m_pRoot->m_wPliesLeft = problem->m_pRoot->m_wPliesAtRoot = problem->m_nStipulationPlies;
}

void TWindowDocument::SetName(const std::wstring& name)
{
    TChessProblem* problem = Current();
    if (problem == nullptr || problem->m_wsDescription == name)
        return;
    PushEditSnapshot();
    problem->m_wsDescription = name;
}

// ---- Variants, tags and comments ----

void TWindowDocument::ClearMoveHistory()
{
    TMoveHistoryMap histories = CopyMoveHistoryMap();
    histories.erase(m_nCurrentId);
    RestoreMoveHistoryMap(histories);
}

std::vector<TMove> TWindowDocument::MadeLine() const
{
    std::vector<TMove> line;
    TChessProblem* problem = Current();
    for (const TChessboard* p = Displayed();
         p != nullptr && problem != nullptr && p != problem->m_pRoot && p->m_pParent != nullptr; p = p->m_pParent)
        line.push_back(p->m_lastMove);
    std::reverse(line.begin(), line.end());
    return line;
}

int TWindowDocument::MainVariantMark(int language) const
{
    TChessProblem* problem = Current();
    if (problem == nullptr || AtStart())
        return 0;
    const std::vector<TMove> made = MadeLine();
    const auto main = problem->m_mapVariants.find(MainVariantName(language));
    if (main == problem->m_mapVariants.end() || main->second.m_moves.size() < made.size())
        return 2;
    for (size_t i = 0; i < made.size(); ++i) {
        const TMove& stored = main->second.m_moves[i].m_move;
        if (made[i].from != stored.from || made[i].to != stored.to || made[i].PromotionKind() != stored.PromotionKind())
            return 2;
    }
    return 1;
}

std::vector<TMove> TWindowDocument::KnownLine() const
{
    std::vector<TMove> line = MadeLine();
    const TMoveHistory redo = GetMoveHistory(m_nCurrentId);
    for (auto it = redo.rbegin(); it != redo.rend(); ++it)
        line.push_back(it->m_move);
    return line;
}

size_t TWindowDocument::VariantAgreement(const TVariant& variant) const
{
    const std::vector<TMove> line = KnownLine();
    size_t n = 0;
    while (n < line.size() && n < variant.m_moves.size() && line[n].from == variant.m_moves[n].m_move.from &&
           line[n].to == variant.m_moves[n].m_move.to &&
           line[n].PromotionKind() == variant.m_moves[n].m_move.PromotionKind())
        ++n;
    return n;
}

std::vector<TWindowDocument::TVariantBranch> TWindowDocument::VariantBranches() const
{
    std::vector<TVariantBranch> branches;
    TChessProblem* problem = Current();
    if (problem == nullptr)
        return branches;
    const std::vector<TMove> made = MadeLine();
    // For each variant, how far it follows the moves made; it leaves them at that ply when it goes on.
    std::map<size_t, std::vector<std::wstring>> leaving;
    std::vector<std::wstring> continuing;
    for (const auto& [name, variant] : problem->m_mapVariants) {
        size_t n = 0;
        while (n < made.size() && n < variant.m_moves.size() && IsSameMove(made[n], variant.m_moves[n].m_move))
            ++n;
        if (n == variant.m_moves.size())
            continue; // ends on the path: nothing branches off
        (n == made.size() ? continuing : leaving[n]).push_back(name);
    }
    for (auto& [ply, names] : leaving)
        branches.push_back({ply, false, std::move(names)});
    if (continuing.size() >= 2)
        branches.push_back({made.size(), true, std::move(continuing)});
    return branches;
}

std::vector<TWindowDocument::TVariantMenuItem> TWindowDocument::VariantMenu(const TVariantBranch& branch) const
{
    std::vector<TVariantMenuItem> items;
    TChessProblem* problem = Current();
    if (problem == nullptr)
        return items;
    const size_t ply = branch.m_nPly;
    const std::wstring number = std::to_wstring(ply / 2 + 1) + (ply % 2 != 0 ? L"..." : L". ");
    std::map<std::wstring, std::vector<std::wstring>> groups; // label -> names
    for (const std::wstring& name : branch.m_names) {
        const auto variant = problem->m_mapVariants.find(name);
        if (variant == problem->m_mapVariants.end() || ply >= variant->second.m_moves.size())
            continue;
        const std::wstring label = number + ToWide(variant->second.m_moves[ply].m_text);
        items.push_back({L"Variant " + name + L" (" + label + L" e.t.c.)", name, false});
        groups[label].push_back(name);
    }
    if (items.empty())
        return items;
    items.push_back({});
    // The groups in the order of their joined names.
    std::vector<std::pair<std::wstring, std::wstring>> order; // joined names, label
    for (const auto& [label, names] : groups) {
        std::wstring joined;
        for (const std::wstring& name : names)
            joined += (joined.empty() ? L"" : L", ") + name;
        order.emplace_back(joined, label);
    }
    std::sort(order.begin(), order.end());
    for (const auto& [joined, label] : order)
        for (const std::wstring& name : groups[label])
            items.push_back({label + L" (" + name + L")", name, true});
    return items;
}

std::wstring TWindowDocument::ReplayVariant(const std::wstring& name, bool upToMove, size_t ply)
{
    const std::wstring error = ShowVariant(name, false);
    if (!error.empty() || !upToMove)
        return error;
    for (size_t made = MovesMade().size(); made > ply + 1 && UndoMove(); --made) {
    }
    return std::wstring();
}

std::wstring TWindowDocument::VariantToRename(int language) const
{
    TChessProblem* problem = Current();
    if (problem == nullptr)
        return std::wstring();
    const std::wstring mainName = MainVariantName(language);
    const auto main = problem->m_mapVariants.find(mainName);
    const size_t mainAgreement = main == problem->m_mapVariants.end() ? 0 : VariantAgreement(main->second);
    std::wstring best;
    size_t bestAgreement = mainAgreement;
    for (const auto& [name, variant] : problem->m_mapVariants) {
        const size_t agreement = name == mainName ? 0 : VariantAgreement(variant);
        if (agreement > bestAgreement) {
            bestAgreement = agreement;
            best = name;
        }
    }
    return best;
}

bool TWindowDocument::FindCommentTarget(size_t index, int language, std::wstring& name) const
{
    TChessProblem* problem = Current();
    if (problem == nullptr)
        return false;
    const auto main = problem->m_mapVariants.find(MainVariantName(language));
    if (main != problem->m_mapVariants.end() && index < VariantAgreement(main->second)) {
        name = main->first;
        return true;
    }
    size_t best = 0;
    for (const auto& [variantName, variant] : problem->m_mapVariants) {
        const size_t agreement = VariantAgreement(variant);
        if (agreement > best) {
            best = agreement;
            name = variantName;
        }
    }
    return index < best;
}

TVariant TWindowDocument::BuildVariantFromMadeMoves(const std::wstring& name) const
{
    TVariant variant;
    variant.m_name = name;
    TChessProblem* problem = Current();
    if (problem == nullptr)
        return variant;
    std::vector<const TChessboard*> line;
    for (const TChessboard* p = Displayed(); p != nullptr && p != problem->m_pRoot && p->m_pParent != nullptr;
         p = p->m_pParent)
        line.push_back(p);
    std::reverse(line.begin(), line.end());
    for (size_t i = 0; i < line.size(); ++i) {
        TVariantMove move;
        const TMoveWithText text = line[i]->LastMoveToText();
        move.m_move = text.m_move;
        move.m_text = text.m_text;
        std::wstring source;
        if (FindCommentTarget(i, Language(), source)) {
            const TVariant& from = problem->m_mapVariants.at(source);
            if (i < from.m_moves.size())
                move.m_comment = from.m_moves[i].m_comment;
        }
        variant.m_moves.push_back(move);
    }
    return variant;
}

namespace {

bool SameVariant(const TVariant& a, const TVariant& b)
{
    return a.m_name == b.m_name &&
           std::equal(a.m_moves.begin(), a.m_moves.end(), b.m_moves.begin(), b.m_moves.end(),
                      [](const TVariantMove& x, const TVariantMove& y) {
                          return x.m_move.from == y.m_move.from && x.m_move.to == y.m_move.to &&
                                 x.m_move.PromotionKind() == y.m_move.PromotionKind() && x.m_comment == y.m_comment;
                      });
}

} // namespace

bool TWindowDocument::SaveVariant(const TVariant& variant, const std::function<bool()>& overwrite)
{
    TChessProblem* problem = Current();
    if (problem == nullptr)
        return false;
    const auto it = problem->m_mapVariants.find(variant.m_name);
    if (it != problem->m_mapVariants.end() && (SameVariant(it->second, variant) || !overwrite()))
        return false;
    PushEditSnapshot();
    problem->m_mapVariants[variant.m_name] = variant;
    return true;
}

bool TWindowDocument::SaveMovesAsMainVariant(int language)
{
    const TVariant variant = BuildVariantFromMadeMoves(MainVariantName(language));
    return !variant.m_moves.empty() && SaveVariant(variant, [] { return true; });
}

std::wstring TWindowDocument::ShowVariant(const std::wstring& name, bool returnToStart)
{
    TChessProblem* problem = Current();
    if (problem == nullptr || problem->m_mapVariants.count(name) == 0)
        return std::wstring();
    const TVariant variant = problem->m_mapVariants.at(name);
    TakeBackAllMoves();
    ClearMoveHistory();
    for (const TVariantMove& move : variant.m_moves) {
        if (Displayed()->m_wPliesLeft == 0)
            return SelectLanguageText(L"Zapisany wariant jest za długi: ", L"The stored variant is too long: ",
                                      L"Збережений варіант задовгий: ") +
                   std::to_wstring((variant.m_moves.size() + 1) / 2) +
                   SelectLanguageText(L" ruchów", L" moves", L" ходів");
        if (MakeBoardMove(move.m_move.from, move.m_move.to, move.m_move.PromotionKind(), nullptr) !=
            TBoardMoveResult::Made) {
            TakeBackAllMoves();
            ClearMoveHistory();
            return SelectLanguageText(L"Ruch ", L"Move ", L"Хід ") + ToWide(move.m_text) +
                   SelectLanguageText(L" w zapisanym wariancie jest niepoprawny", L" in the stored variant is invalid",
                                      L" у збереженому варіанті неправильний");
        }
    }
    if (returnToStart)
        TakeBackAllMoves();
    return std::wstring();
}

bool TWindowDocument::RemoveVariant(const std::wstring& name)
{
    TChessProblem* problem = Current();
    if (problem == nullptr || problem->m_mapVariants.count(name) == 0)
        return false;
    PushEditSnapshot();
    problem->m_mapVariants.erase(name);
    return true;
}

bool TWindowDocument::RenameVariant(const std::wstring& from, const std::wstring& to)
{
    TChessProblem* problem = Current();
    if (problem == nullptr || from == to || problem->m_mapVariants.count(from) == 0 ||
        problem->m_mapVariants.count(to) != 0)
        return false;
    PushEditSnapshot();
    TVariant variant = problem->m_mapVariants.at(from);
    variant.m_name = to;
    problem->m_mapVariants.erase(from);
    problem->m_mapVariants[to] = variant;
    return true;
}

bool TWindowDocument::SetComment(const std::wstring& name, size_t index, const std::wstring& comment)
{
    TChessProblem* problem = Current();
    if (problem == nullptr || problem->m_mapVariants.count(name) == 0)
        return false;
    TVariant& variant = problem->m_mapVariants.at(name);
    std::wstring clean;
    for (wchar_t c : comment)
        if (c != L']')
            clean += c;
    if (index >= variant.m_moves.size() || variant.m_moves[index].m_comment == clean)
        return false;
    PushEditSnapshot();
    problem->m_mapVariants.at(name).m_moves[index].m_comment = clean;
    return true;
}

std::set<std::wstring> TWindowDocument::TagCatalogue() const
{
    std::set<std::wstring> tags = m_extraTags;
    for (const auto& entry : m_collection.m_mapProblems)
        tags.insert(entry.second->m_setTags.begin(), entry.second->m_setTags.end());
    return tags;
}

bool TWindowDocument::AddTag(const std::wstring& tag)
{
    TChessProblem* problem = Current();
    if (problem == nullptr || tag.empty() || problem->m_setTags.count(tag) != 0)
        return false;
    PushEditSnapshot();
    problem->m_setTags.insert(tag);
    return true;
}

bool TWindowDocument::RemoveTag(const std::wstring& tag)
{
    TChessProblem* problem = Current();
    if (problem == nullptr || problem->m_setTags.count(tag) == 0)
        return false;
    PushEditSnapshot();
    problem->m_setTags.erase(tag);
    return true;
}

void TWindowDocument::TranslateToLanguage(int language)
{
    // The saved state is translated alike, so that the translation does not count as a change.
    for (auto& entry : m_collection.m_mapProblems) {
        TranslateMainVariantName(entry.second->m_mapVariants, language);
        entry.second->m_setTags = TranslateThemeTags(entry.second->m_setTags, language);
    }
    TranslateMainVariantName(m_saved.m_variants, language);
    m_saved.m_tags = TranslateThemeTags(m_saved.m_tags, language);
    m_extraTags = TranslateThemeTags(m_extraTags, language);
}

size_t TWindowDocument::AppendTagsOfFile(const std::wstring& path)
{
    std::FILE* file = std::fopen(ToNarrow(path).c_str(), "rb");
    if (file == nullptr)
        throw std::wstring(SelectLanguageText(L"Błąd odczytu pliku.", L"Error reading file.", L"Помилка читання файлу."));
    std::vector<std::string> lines;
    char buffer[65536];
    while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
        std::string line = buffer;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        lines.push_back(line);
    }
    std::fclose(file);
    const bool utf8 = !lines.empty() && lines.front().find_first_not_of(" \t") != std::string::npos &&
                      lines.front().compare(lines.front().find_first_not_of(" \t"), 5, "UTF-8") == 0;
    size_t added = 0;
    bool section = false;
    for (const std::string& line : lines) {
        if (line == "//#TAGS") {
            section = true;
            continue;
        }
        if (!section)
            continue;
        if (line.compare(0, 3, "//#") != 0) {
            section = false;
            continue;
        }
        const std::string tag = line.substr(3);
        added += m_extraTags.insert(DecodeProblemText(tag, utf8)).second ? 1 : 0;
    }
    return added;
}

// ---- Problems of another file ----

namespace {

// The first problem of the collection (in id order) with the same start board, or 0.
uint32_t FindSameBoard(const TProblemCollection& collection, const TChessProblem& problem)
{
    for (const auto& [id, candidate] : collection.m_mapProblems)
        if (std::memcmp(candidate->m_pRoot->m_board, problem.m_pRoot->m_board, 64) == 0)
            return id;
    return 0;
}

} // namespace

TWindowDocument::TOtherFileResult TWindowDocument::AppendProblemsOf(const std::wstring& path)
{
    TProblemCollection other;
    RethrowAsWide([&] { ReadProblemFile(path, other, false); });
    TOtherFileResult result;
    for (auto& [id, problem] : other.m_mapProblems) {
        const uint32_t match = FindSameBoard(m_collection, *problem);
        if (match != 0) {
            const TChessProblem& own = *m_collection.m_mapProblems.at(match);
            if ((own.m_nStipulationPlies + 1) / 2 != (problem->m_nStipulationPlies + 1) / 2)
                result.m_stipulations[match] = (problem->m_nStipulationPlies + 1) / 2;
            continue;
        }
        const uint32_t newId = m_collection.m_mapProblems.empty() ? 1 : m_collection.m_mapProblems.rbegin()->first + 1;
        problem->m_nProblemId = newId;
        std::lock_guard<std::mutex> lock(m_collection.m_cs);
        m_collection.m_mapProblems[newId] = std::move(problem);
        result.m_changedIds.push_back(newId);
    }
    return result;
}

TWindowDocument::TOtherFileResult TWindowDocument::RemoveProblemsOf(const std::wstring& path)
{
    TProblemCollection other;
    RethrowAsWide([&] { ReadProblemFile(path, other, false); });
    TOtherFileResult result;
    m_removed.clear();
    for (const auto& entry : other.m_mapProblems) {
        const uint32_t match = FindSameBoard(m_collection, *entry.second);
        if (match == 0)
            continue;
        if (match == m_nCurrentId) {
            result.m_bCurrentKept = true;
            continue;
        }
        std::lock_guard<std::mutex> lock(m_collection.m_cs);
        m_removed[match] = std::move(m_collection.m_mapProblems.at(match));
        m_collection.m_mapProblems.erase(match);
        result.m_changedIds.push_back(match);
    }
    m_viewed.clear();
    m_nViewedIndex = -1;
    return result;
}

void TWindowDocument::DropProblems(const std::vector<uint32_t>& ids)
{
    std::lock_guard<std::mutex> lock(m_collection.m_cs);
    for (uint32_t id : ids)
        if (id != m_nCurrentId)
            m_collection.m_mapProblems.erase(id);
}

void TWindowDocument::RestoreRemovedProblems()
{
    std::lock_guard<std::mutex> lock(m_collection.m_cs);
    for (auto& [id, problem] : m_removed)
        m_collection.m_mapProblems[id] = std::move(problem);
    m_removed.clear();
}

void TWindowDocument::RevertProblemChanges()
{
    TChessProblem* problem = Current();
    if (problem == nullptr || m_saved.m_nProblemId != problem->m_nProblemId)
        return;
    TakeBackAllMoves();
    ClearMoveHistory();
    problem->m_nKind = m_saved.m_nKind;
    problem->m_nStipulationPlies = PliesForMoves(m_saved.m_nKind, m_saved.m_nMoves);
    problem->m_shSearchPlies = static_cast<int16_t>(problem->m_nStipulationPlies);
    problem->m_wsDescription = m_saved.m_name;
    problem->m_setTags = m_saved.m_tags;
    problem->m_mapVariants = m_saved.m_variants;
    TChessboard& root = *problem->m_pRoot;
    std::memcpy(root.m_board, m_saved.m_board.data(), 64);
    root.m_wPliesLeft = root.m_wPliesAtRoot = problem->m_nStipulationPlies;
    root.RecountPosition(true);
    SetDisplayed(problem->m_pRoot);
}

// ---- Edit history ----

TEditSnapshot TWindowDocument::MakeEditSnapshot() const
{
    TEditSnapshot snapshot;
    TChessProblem* problem = Current();
    if (problem == nullptr)
        return snapshot;
    const uint16_t plies = problem->m_nStipulationPlies;
    snapshot.m_shPlies = static_cast<int16_t>(((plies + 1) / 2) * 2 - 1);
    std::memcpy(snapshot.m_board.data(), problem->m_pRoot->m_board, 64);
    snapshot.m_name = problem->m_wsDescription;
    snapshot.m_variants = problem->m_mapVariants;
    snapshot.m_tags = problem->m_setTags;
    return snapshot;
}

void TWindowDocument::ApplyEditSnapshot(const TEditSnapshot& snapshot)
{
    TChessProblem* problem = Current();
    if (problem == nullptr)
        return;
    TakeBackAllMoves();
    TChessboard& root = *problem->m_pRoot;
    const uint16_t plies = static_cast<uint16_t>(snapshot.m_shPlies | 1);
    problem->m_nStipulationPlies = plies;
    problem->m_shSearchPlies = static_cast<int16_t>(plies);
    root.m_wPliesLeft = root.m_wPliesAtRoot = plies;
    std::memcpy(root.m_board, snapshot.m_board.data(), 64);
    root.RecountPosition(true);
    problem->m_wsDescription = snapshot.m_name;
    problem->m_mapVariants = snapshot.m_variants;
    problem->m_setTags = snapshot.m_tags;
    SetDisplayed(problem->m_pRoot);
}

void TWindowDocument::PushEditSnapshot(bool clearRedo)
{
    if (clearRedo)
        m_redo.clear();
    m_undo.push_back(MakeEditSnapshot());
}

void TWindowDocument::DropLastEditSnapshot()
{
    if (!m_undo.empty())
        m_undo.pop_back();
}

bool TWindowDocument::StepEditHistory(std::deque<TEditSnapshot>& from, std::deque<TEditSnapshot>& to)
{
    if (from.empty() || Current() == nullptr)
        return false;
    to.push_back(MakeEditSnapshot());
    ApplyEditSnapshot(from.back());
    from.pop_back();
    return true;
}

bool TWindowDocument::UndoLastChange() { return StepEditHistory(m_undo, m_redo); }

bool TWindowDocument::RedoLastChange() { return StepEditHistory(m_redo, m_undo); }

// ---- Change tracking ----

void TWindowDocument::TakeProblemSnapshot()
{
    m_saved = TProblemSnapshot();
    TChessProblem* problem = Current();
    if (problem == nullptr)
        return;
    m_saved.m_nProblemId = problem->m_nProblemId;
    m_saved.m_nMoves = static_cast<uint16_t>(MovesOfPlies(problem->m_nKind, problem->m_nStipulationPlies));
    m_saved.m_nKind = problem->m_nKind;
    m_saved.m_name = problem->m_wsDescription;
    std::memcpy(m_saved.m_board.data(), problem->m_pRoot->m_board, 64);
    m_saved.m_variants = problem->m_mapVariants;
    m_saved.m_tags = problem->m_setTags;
}

namespace {

bool SameVariants(const std::map<std::wstring, TVariant>& a, const std::map<std::wstring, TVariant>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.first == y.first && x.second.m_name == y.second.m_name &&
               std::equal(x.second.m_moves.begin(), x.second.m_moves.end(), y.second.m_moves.begin(),
                          y.second.m_moves.end(), [](const TVariantMove& m, const TVariantMove& n) {
                              return m.m_text == n.m_text && m.m_comment == n.m_comment;
                          });
    });
}

} // namespace

bool TWindowDocument::HasProblemChanged() const
{
    TChessProblem* problem = Current();
    if (problem == nullptr || m_saved.m_nProblemId != problem->m_nProblemId)
        return false;
    return m_saved.m_nMoves != MovesOfPlies(problem->m_nKind, problem->m_nStipulationPlies) ||
           m_saved.m_nKind != problem->m_nKind ||
           m_saved.m_name != problem->m_wsDescription ||
           std::memcmp(m_saved.m_board.data(), problem->m_pRoot->m_board, 64) != 0 ||
           !SameVariants(m_saved.m_variants, problem->m_mapVariants) || m_saved.m_tags != problem->m_setTags;
}

size_t ShownMovesToPlayAgain(size_t made, size_t again, uint16_t pliesLeft)
{
    const int cells = static_cast<int>(made + again);
    int shown = static_cast<int>(again);
    const bool evenRow = (shown + pliesLeft % 2) % 2 == 0;
    const int capacity = cells > 0 && evenRow ? 41 : 42;
    int total = cells;
    if (capacity - 20 < shown && capacity < total) {
        do {
            shown -= 2;
            total -= 2;
        } while (capacity < total && capacity - 20 < shown);
        if (cells > 0 && evenRow)
            shown += 1;
    }
    return static_cast<size_t>(std::max(shown, 0));
}
