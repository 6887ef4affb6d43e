#include "ui/models/dialog_form.h"

#include <limits>

#include "core/texts/text_utils.h"

std::wstring InformationCaption() { return SelectLanguageText(L"Informacja", L"Information", L"Інформація"); }
std::wstring WarningCaption() { return SelectLanguageText(L"Ostrzeżenie", L"Warning", L"Увага"); }
std::wstring QuestionCaption() { return SelectLanguageText(L"Pytanie", L"Question", L"Питання"); }

void AddInformation(TDialogMessages& messages, const std::wstring& text)
{
    messages.push_back({text, InformationCaption(), TDialogIcon::Information});
}

void AddWarning(TDialogMessages& messages, const std::wstring& text)
{
    messages.push_back({text, WarningCaption(), TDialogIcon::Warning});
}

std::string ReadTrimmedField(const TDialogForm& form, int id, size_t maxLength)
{
    return TrimSpaces(ToNarrow(form.Text(id, maxLength)));
}

int64_t LeadingNumber(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    constexpr int64_t LIMIT = std::numeric_limits<int64_t>::max() / 10 - 10;
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value < LIMIT)
            value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

std::wstring UpperAscii(std::wstring text)
{
    for (wchar_t& c : text) {
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    return text;
}
