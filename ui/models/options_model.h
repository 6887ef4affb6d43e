// The Options dialog without a display: its control numbers, the texts of the three languages, filling the form
// from the settings, and the check that turns the form into new settings. The check works on a copy of the
// settings and publishes nothing itself, so a refused form leaves every setting as it was.
#pragma once

#include <cstdint>
#include <string>

#include "core/problem/settings.h"
#include "ui/models/dialog_form.h"

struct TProblemCollection;

// Control numbers of the Options dialog.
enum : int {
    OC_THREADS = 861, OC_LEVELS = 866, OC_QUICK_YES = 921, OC_QUICK_NO = 922, OC_TEMP_RATIO = 951,
    OC_TEMP_SHARE = 952, OC_SCHEDULER = 925, OC_OBSERVER = 926, OC_CUSTOM_SCHEDULER = 972, OC_MAIN_VARIANT_NO = 976,
    OC_MAIN_VARIANT_YES = 977, OC_MAIN_VARIANT_ALL = 978, OC_PRECALC_RATIO = 969, OC_PRECALC_SHARE = 970,
    OC_LICHESS = 987, OC_CLEAR_REGISTER = 966, OC_PROMPT_HEURISTICS = 940, OC_SHOW_MAIN_VARIANT = 973,
    OC_TRAY_NO = 982, OC_TRAY_YES = 983, OC_TRAY_CTRL = 984, OC_LOG_MOVES = 986, OC_WARN_NO = 989,
    OC_WARN_YES = 990, OC_WARN_STATUS = 991, OC_MANUAL_YES = 994, OC_MANUAL_NO = 995, OC_PREDEFINED_NO = 997,
    OC_PREDEFINED_YES = 998, OC_PREDEFINED_MARK = 999, OC_AUTOSAVE_MINUTES = 229, OC_AUTOSAVE_MB = 230,
    OC_SAVE = 955,
};

// The settings the dialog edits: the published settings and the thread count per level, which has no key.
struct TOptionsValues {
    TSettings m_settings;
    uint32_t m_dwThreadsPerLevel = 1;
};

// The address (scheme and host) of the online endgame tablebase service named in a label and a message.
extern const char* const TABLEBASE_SERVICE_ADDRESS;

// One line of the dialog: a label or button and its text in the three languages.
struct TOptionsText {
    int m_nControl;
    const wchar_t* m_polish;
    const wchar_t* m_english;
    const wchar_t* m_ukrainian;
};
// Caption (control 0), labels, radio buttons, check boxes and buttons, in dialog order.
const TOptionsText* OptionsTexts(size_t& count);
std::wstring OptionsText(int control);      // the text in the current language; empty for an unknown control
const wchar_t* OptionsHelpText(int control); // the English tooltip text, or null

// The note of "&Save settings" when the thread count or the levels changed (they have no key in the file).
std::wstring ThreadSettingsNotSavedNote();

// The label beside a memory share: percent of the physical memory ("999 MB", "1.0 GB", "3.2 GB").
std::wstring FormatMemoryShare(uint64_t bytes);
std::wstring FormatPercentOfMemory(uint32_t percent, uint64_t physicalBytes);

// Strict reading of a number field: blanks at both ends off, then digits only (a value beyond the signed 32-bit
// range reads as 2,147,483,647). False for anything else, also for an empty field.
bool ReadUnsignedField(const TDialogForm& form, int control, uint32_t& value);

TDialogForm LoadOptionsForm(const TOptionsValues& values, uint64_t physicalBytes);

// The outcome of the check.
struct TOptionsApply {
    bool m_bAccepted = false;
    bool m_bThreadSettingsChanged = false;
    bool m_bManualControlChanged = false; // the manual engine-control menus must follow the new setting
    bool m_bTempBudgetChanged = false;    // the temporary registers' limits must follow the new budget
    TOptionsValues m_values;              // the new settings (the old ones when refused)
};
// Reads and checks the fields in the dialog's order; the first refused field adds its message and ends the
// check. Notes and warnings that do not stop the check are added too.
TOptionsApply ApplyOptionsForm(const TDialogForm& form, const TOptionsValues& current, uint64_t physicalBytes,
                               TDialogMessages& messages);

// Puts accepted settings in force: publishes the settings and the thread count, and when the budget changed,
// recomputes the limits of the temporary register of every loaded problem of the collection (may be null).
void CommitOptions(const TOptionsApply& apply, TProblemCollection* collection);
// The values in force now (published settings and the thread count of the solving threads).
TOptionsValues CurrentOptions();
uint64_t PhysicalMemoryBytes();
