// The main menu as data: every popup and item in menu order with its command number and its texts in Polish,
// Ukrainian and English, the tooltip titles of the window's tools, and the accelerator keys. The window builds its
// menu bar from the table once and re-texts it whenever the language changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class TMenuRowKind : uint8_t { Popup, End, Item, Separator };

struct TMenuRow {
    TMenuRowKind m_kind;
    uint16_t m_nId;      // command number of an item; 0 for popups, ends and separators
    const char* m_pl;    // UTF-8 texts ("&" marks the mnemonic, "\t" comes before the shortcut text)
    const char* m_uk;
    const char* m_en;
    bool m_bCheckable = false;
};

// The rows of the main menu bar, popups opened by Popup and closed by End.
const std::vector<TMenuRow>& MainMenuRows();

// The text of a row (or of any three texts) for a language: 0 Polish, 2 Ukrainian, any other value English.
const char* RowText(const TMenuRow& row, int language);
const char* LanguageText(int language, const char* pl, const char* en, const char* uk);

// The text of a command's item in the language, empty for a command the table does not name.
std::string CommandText(uint16_t id, int language);

// Accelerator keys: the key sequence (Qt's portable text form) and the command it sends.
struct TAccelerator {
    const char* m_keys;
    uint16_t m_nCommand;
};
const std::vector<TAccelerator>& AcceleratorTable();

// Tooltip titles of the window's tools (English and Ukrainian; Polish has none).
enum class TTool : uint8_t {
    StipulationArrows, Undo, Redo, Save, PositionSetting, ThreadCount, Description, AddTag, ProgressFrame,
    ProblemNumber, RegisterCount, StartStop, PreviousProblem, NextProblem, ThreadSelector, RemainingMoves,
    MainVariantMark, Options
};
std::string ToolTipTitle(TTool tool, int language);
