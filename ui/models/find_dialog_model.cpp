#include "ui/models/find_dialog_model.h"

#include "core/problem/heuristic_names.h"
#include "core/texts/text_utils.h"
#include "problems/board_definition.h"

const int MATERIAL_FIELDS[MK_COUNT][2] = {{754, 758}, {764, 768}, {774, 778}, {773, 777}, {784, 788}, {783, 787},
                                          {794, 798}, {802, 804}, {793, 797}, {807, 809}, {812, 814}, {763, 767}};

namespace {

// The messages of the material ranges (Polish and Ukrainian speak of a range).
const wchar_t* const MATERIAL_MESSAGES[MK_COUNT][3] = {
    {L"Nieprawidłowy zakres ilości bierek na szachownicy.", L"Improper number of pieces on chessboard.",
     L"Неправильний діапазон штук (фігур+пішаків) на дошці."},
    {L"Nieprawidłowy zakres ilości figur na szachownicy.", L"Improper number of figures on chessboard.",
     L"Неправильний діапазон фігур на дошці."},
    {L"Nieprawidłowy zakres ilości białych bierek na szachownicy.", L"Improper number of white pieces on chessboard.",
     L"Неправильний діапазон білих штук на дошці."},
    {L"Nieprawidłowy zakres ilości czarnych bierek na szachownicy.", L"Improper number of black pieces on chessboard.",
     L"Неправильний діапазон чорних штук на дошці."},
    {L"Nieprawidłowy zakres ilości białych figur na szachownicy.", L"Improper number of white figures on chessboard.",
     L"Неправильний діапазон білих фігур на дошці."},
    {L"Nieprawidłowy zakres ilości czarnych figur na szachownicy.", L"Improper number of black figures on chessboard.",
     L"Неправильний діапазон чорних фігур на дошці."},
    {L"Nieprawidłowy zakres ilości ciężkich figur na szachownicy.", L"Improper number of major figures on chessboard.",
     L"Неправильний діапазон важких фігур на дошці."},
    {L"Nieprawidłowy zakres ilości białych ciężkich figur.", L"Improper number of white major figures.",
     L"Неправильний діапазон білих важких фігур."},
    {L"Nieprawidłowy zakres ilości czarnych ciężkich figur.", L"Improper number of black major figures.",
     L"Неправильний діапазон чорних важких фігур."},
    {L"Nieprawidłowy zakres ilości pionów na szachownicy.", L"Improper number of pawns on chessboard.",
     L"Неправильний діапазон пішаків на дошці."},
    {L"Nieprawidłowy zakres ilości białych pionów na szachownicy.", L"Improper number of white pawns on chessboard.",
     L"Неправильний діапазон білих пішаків на дошці."},
    {L"Nieprawidłowy zakres ilości czarnych pionów na szachownicy.", L"Improper number of black pawns on chessboard.",
     L"Неправильний діапазон чорних пішаків на дошці."},
};

// A number field: blanks at both ends off, the leading number, the open value for an empty field.
int64_t ReadNumber(const TDialogForm& form, int control, int64_t open)
{
    const std::string text = ReadTrimmedField(form, control, 62);
    return text.empty() ? open : LeadingNumber(text);
}

std::wstring NumberOrEmpty(int value, int open) { return value == open ? std::wstring() : std::to_wstring(value); }

} // namespace

TProblemSearchCriteria& RememberedFindCriteria()
{
    static TProblemSearchCriteria criteria;
    return criteria;
}

void ResetRememberedFindCriteria()
{
    const std::set<std::wstring> tags = RememberedFindCriteria().m_setTags;
    RememberedFindCriteria() = TProblemSearchCriteria();
    RememberedFindCriteria().m_setTags = tags;
}

const std::vector<THeuristicEntry>& HeuristicBoxEntries()
{
    static const std::vector<THeuristicEntry> entries = [] {
        std::vector<THeuristicEntry> list;
        for (int bit = 0; bit < 32; ++bit) {
            const uint32_t value = 1u << bit;
            const std::string name = HeuristicName(value);
            if (name == "...")
                continue;
            if (value == 0x4) {
                list.push_back({L"SH_DONTLETKINGMOVE", 5});
                list.push_back({L"SH_DONTLETKINGMOVE with exceptions", 6});
                list.push_back({ToWide(name), 4});
            } else if (value == 0x200) {
                list.push_back({ToWide(name) + L" without other heuristics", 512});
                list.push_back({ToWide(name) + L" with other heuristics", 513});
                list.push_back({ToWide(name) + L" partially with other heuristics", 511});
            } else {
                list.push_back({ToWide(name), value});
            }
        }
        return list;
    }();
    return entries;
}

uint32_t HeuristicItemFromText(const std::wstring& text)
{
    const std::string narrow = ToNarrow(text.substr(0, 127));
    for (int bit = 0; bit < 32; ++bit) {
        if (narrow == HeuristicName(1u << bit) && narrow != "...")
            return 1u << bit;
    }
    return 0;
}

void ApplyHeuristicItem(uint32_t item, TProblemSearchCriteria& criteria)
{
    criteria.m_byFFMWithOtherHeuristics = 0;
    criteria.m_byKingEdgeForm = 0;
    switch (item) {
    case 513: criteria.m_dwHeuristic = 0x200, criteria.m_byFFMWithOtherHeuristics = 1; break;
    case 511: criteria.m_dwHeuristic = 0x200, criteria.m_byFFMWithOtherHeuristics = 255; break;
    case 512: criteria.m_dwHeuristic = 0x200; break;
    case 5: criteria.m_dwHeuristic = 0x4, criteria.m_byKingEdgeForm = 1; break;
    case 6: criteria.m_dwHeuristic = 0x4, criteria.m_byKingEdgeForm = 2; break;
    default: criteria.m_dwHeuristic = item; break;
    }
}

TDialogForm LoadFindForm()
{
    const TProblemSearchCriteria& c = RememberedFindCriteria();
    TDialogForm form;
    form.SetText(FC_TEXT, c.m_wsTextPattern);
    form.SetText(FC_FEN, ToWide(c.m_sFENCode));
    form.SetCheck(FC_CASE, c.m_bCaseSensitive);
    form.SetCheck(FC_REGEX, c.m_bRegularExpression);
    form.SetText(FC_MOVES_FROM, NumberOrEmpty(c.m_shMovesFrom, 1));
    form.SetText(FC_MOVES_TO, NumberOrEmpty(c.m_shMovesTo, 300));
    for (int kind = 0; kind < MK_COUNT; ++kind) {
        form.SetText(MATERIAL_FIELDS[kind][0], NumberOrEmpty(c.m_material[kind].m_byFrom, OpenMaterialRange(kind).m_byFrom));
        form.SetText(MATERIAL_FIELDS[kind][1], NumberOrEmpty(c.m_material[kind].m_byTo, OpenMaterialRange(kind).m_byTo));
    }
    form.SetCheck(FC_KING_ON_EDGE, c.m_bBlackKingOnEdge);
    form.SetCheck(FC_UNSOLVED, c.m_bUnsolvedOnly);
    form.SetCheck(FC_SAFE_MODE, c.m_bForcedSafeModeOnly);
    auto tag = c.m_setTags.begin();
    form.SetText(FC_TAG1, tag != c.m_setTags.end() ? *tag++ : std::wstring());
    form.SetText(FC_TAG2, tag != c.m_setTags.end() ? *tag : std::wstring());
    return form;
}

bool ReadFindForm(const TDialogForm& form, TDialogMessages& messages)
{
    TProblemSearchCriteria& c = RememberedFindCriteria();
    c.m_wsTextPattern = form.Text(FC_TEXT, 254);
    c.m_sFENCode = TrimSpaces(ToNarrow(form.Text(FC_FEN, 254)));
    if (!c.m_sFENCode.empty() && !IsValidFEN(c.m_sFENCode)) {
        AddInformation(messages, SelectLanguageText(L"Nieprawidłowy kod FEN.", L"Improper FEN code.", L"Недійсний код FEN."));
        return false;
    }
    c.m_bCaseSensitive = form.Checked(FC_CASE);
    c.m_bRegularExpression = form.Checked(FC_REGEX);
    const int64_t from = ReadNumber(form, FC_MOVES_FROM, 1);
    const int64_t to = ReadNumber(form, FC_MOVES_TO, 300);
    if (to < from || from < 1 || to > 300) {
        AddInformation(messages, std::wstring(SelectLanguageText(L"Nieprawidłowa ilość posunięć", L"Improper number of moves",
                                                                 L"Неправильна кількість ходів")) +
                                     (to > 300 ? L"\n\nmax = 300" : L""));
        return false;
    }
    c.m_shMovesFrom = static_cast<int16_t>(from);
    c.m_shMovesTo = static_cast<int16_t>(to);
    for (int kind = 0; kind < MK_COUNT; ++kind) {
        const TMaterialRange& open = OpenMaterialRange(kind);
        const int64_t low = ReadNumber(form, MATERIAL_FIELDS[kind][0], open.m_byFrom);
        const int64_t high = ReadNumber(form, MATERIAL_FIELDS[kind][1], open.m_byTo);
        // Range-checked as typed, so that 300 is refused rather than read as its low byte 44.
        if (low < open.m_byFrom || high > open.m_byTo || low > high) {
            AddInformation(messages, SelectLanguageText(MATERIAL_MESSAGES[kind][0], MATERIAL_MESSAGES[kind][1],
                                                        MATERIAL_MESSAGES[kind][2]));
            return false;
        }
        c.m_material[kind] = {static_cast<uint8_t>(low), static_cast<uint8_t>(high)};
    }
    c.m_bBlackKingOnEdge = form.Checked(FC_KING_ON_EDGE);
    c.m_bUnsolvedOnly = form.Checked(FC_UNSOLVED);
    c.m_bForcedSafeModeOnly = form.Checked(FC_SAFE_MODE);
    c.m_setTags.clear();
    for (int box : {FC_TAG1, FC_TAG2}) {
        const std::wstring tag = TrimSpaces(form.Text(box, 127));
        if (!tag.empty())
            c.m_setTags.insert(tag);
    }
    return true;
}

void NormalizeFindText()
{
    std::wstring& text = RememberedFindCriteria().m_wsTextPattern;
    if (text.empty() || (text.front() != L' ' && text.back() != L' '))
        return;
    const std::string trimmed = TrimSpaces(ToNarrow(text));
    if (IsValidFEN(trimmed))
        text = ToWide(trimmed);
}

TProblemSearchCriteria FindDialogCriteria(const TDialogForm& form)
{
    NormalizeFindText();
    TProblemSearchCriteria criteria = RememberedFindCriteria();
    uint32_t item = 0;
    const std::wstring typed = form.Text(FC_HEURISTIC, 127);
    for (const THeuristicEntry& entry : HeuristicBoxEntries()) {
        if (entry.m_text == typed)
            item = entry.m_dwItem;
    }
    if (item == 0)
        item = HeuristicItemFromText(typed);
    ApplyHeuristicItem(item, criteria);
    criteria.m_bIncludeRelaxed = FindNeedsHeuristicProbe(criteria) && form.Checked(FC_INCLUDE_RELAXED);
    criteria.m_bSimilarOnly = false;
    return criteria;
}

bool FindNeedsHeuristicProbe(const TProblemSearchCriteria& criteria)
{
    return criteria.m_dwHeuristic != 0 || criteria.m_bForcedSafeModeOnly;
}

std::wstring FindDialogText(int control)
{
    switch (control) {
    case 0: return SelectLanguageText(L"Znajdź", L"Find", L"Знайти");
    case 720: return L"Search in problem description\n(or provide FEN/id):";
    case FC_CASE: return SelectLanguageText(L"Uwzgl.wielkość znaków", L"Case sensitive", L"Case sensitive");
    case FC_REGEX: return SelectLanguageText(L"Wyrażenie regularne", L"Regular expression", L"Regular expression");
    case 740: return L"Mate in (stipulation):";
    case 750: return L"Num.of pieces on board:";
    case 770: return L"including white/black pieces:";
    case 760: return L"Num.of figures on board:";
    case 780: return L"including white/black figures:";
    case 790: return L"Number of major figures:";
    case 800: return L"incl.white/black major figures:";
    case 805: return L"Number of pawns:";
    case 810: return L"Including white/black pawns:";
    case FC_KING_ON_EDGE: return L"Only when black king on the edge";
    case FC_UNSOLVED: return L"Only unsolved problems";
    case 820: return L"Search by FEN code:";
    case 830: return L"Search by tag(s):";
    case 840: return L"Search by heuristics:";
    case FC_INCLUDE_RELAXED: return L"Incl.relaxed heuristics:";
    case FC_SAFE_MODE: return L"Only with forced SafeMode";
    case FC_RESET: return SelectLanguageText(L"Reset", L"Reset", L"Скинути");
    case 1: return L"&OK";
    case 2: return SelectLanguageText(L"&Stop", L"&Stop", L"&Cтоп");
    case 3: return SelectLanguageText(L"od", L"from", L"від");
    case 4: return SelectLanguageText(L"do", L"to", L"до");
    default: return std::wstring();
    }
}
