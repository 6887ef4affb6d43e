// The state of a dialog's controls as plain data: the text of each edit field and label, the check state of each
// button, and which controls are disabled; and the message boxes a dialog shows. The models fill and read these
// forms, the Qt dialogs copy them to and from their widgets, and the tests drive the models through them.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct TDialogForm {
    std::map<int, std::wstring> m_texts;
    std::map<int, uint8_t> m_checks; // 1 ticked (or selected), 0 not
    std::set<int> m_disabled;

    bool Checked(int id) const
    {
        const auto it = m_checks.find(id);
        return it != m_checks.end() && it->second == 1;
    }
    void SetCheck(int id, bool on) { m_checks[id] = on ? 1 : 0; }
    std::wstring Text(int id) const
    {
        const auto it = m_texts.find(id);
        return it == m_texts.end() ? std::wstring() : it->second;
    }
    // The text cut to the field's maximum length, as an edit control hands it over.
    std::wstring Text(int id, size_t maxLength) const { return Text(id).substr(0, maxLength); }
    void SetText(int id, const std::wstring& text) { m_texts[id] = text; }
};

enum class TDialogIcon { Information, Warning, Question, None };

struct TDialogMessage {
    std::wstring m_text;
    std::wstring m_caption;
    TDialogIcon m_icon = TDialogIcon::Information;
};
using TDialogMessages = std::vector<TDialogMessage>;

// Captions of the message boxes in the language of the settings: "Information", "Warning", "Question".
std::wstring InformationCaption();
std::wstring WarningCaption();
std::wstring QuestionCaption();
// Appends a message with the information caption and icon.
void AddInformation(TDialogMessages& messages, const std::wstring& text);
void AddWarning(TDialogMessages& messages, const std::wstring& text);

// The narrow text of a field as the dialogs read it: cut to the field's length, UTF-8, blanks at both ends off.
std::string ReadTrimmedField(const TDialogForm& form, int id, size_t maxLength);
// An optional sign and the decimal digits at the start of the text (after leading blanks); the rest is ignored;
// no digits give 0. The value is held to the range of a signed 64-bit number.
int64_t LeadingNumber(const std::string& text);

// A copy with the letters a to z upper-cased and nothing else changed (the searches fold only these, whatever the
// locale, so that texts keep their lengths).
std::wstring UpperAscii(std::wstring text);
