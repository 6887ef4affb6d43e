// The settings file "options.ini", section "chess", in the start-up directory: read once at start-up and published
// as the settings of core/problem/settings.h, written back from the published settings by the options dialog's save.
#pragma once

#include <cstdint>
#include <string>

// The directory whose "options.ini" is used; the current directory at the first call unless set before.
void SetStartupDirectory(const std::string& directory);
std::string GetOptionsFilePath();

// Reads every key (missing file or key: the default; a malformed or out-of-range value: its default), derives the
// memory budgets and publishes the whole set at once (SetSettings); its warnings follow. Never fails. The form
// with a path is for tests and tools.
void LoadOptions();
void LoadOptions(const std::string& path);

// Writes the keys that the options dialog edits, in their fixed order; other lines of the file stay as they
// are. False when the file cannot be written (callers ignore it, as the settings stay in effect).
bool SaveOptions();
bool SaveOptions(const std::string& path);

// Writes one key (the language menu's LanguageId, the main window's ScalingWarningDismissed, ...).
bool SaveOptionValue(const std::string& key, int32_t value);
bool SaveOptionValue(const std::string& key, int32_t value, const std::string& path);

// The information boxes of the loader (no owner window). The default writes "caption: text" to stderr; a user
// interface installs its own before LoadOptions runs. Null restores the default.
using TOptionsMessageCallback = void (*)(const std::wstring& caption, const std::wstring& text);
void SetOptionsMessageCallback(TOptionsMessageCallback callback);
