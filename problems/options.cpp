#include "problems/options.h"

#include <cstdio>
#include <filesystem>
#include <limits>
#include <system_error>

#include "core/problem/settings.h"
#include "core/rules/search_hooks.h"
#include "core/texts/text_utils.h"
#include "platform/ini_file.h"
#include "platform/system.h"

namespace {

const char* const SECTION = "chess";
constexpr size_t MAX_PRECALC_PATH_LENGTH = 254;

std::string g_startupDirectory;
TOptionsMessageCallback g_messageCallback = nullptr;

void ShowOptionsMessage(const std::wstring& caption, const std::wstring& text)
{
    if (g_messageCallback != nullptr) {
        g_messageCallback(caption, text);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", WideToUtf8(caption).c_str(), WideToUtf8(text).c_str());
}

// The loader's boxes: the Polish text only for Polish; the caption follows the language.
void ShowWarning(const wchar_t* polish, const wchar_t* english)
{
    const wchar_t* caption = SelectLanguageText(L"Ostrzeżenie", L"Warning", L"Увага");
    ShowOptionsMessage(caption, LanguageId == 0 ? polish : english);
}

// An integer key inside [minimum, maximum]; a missing, malformed or out-of-range value gives the default.
int32_t ReadInt(const TIniFile& file, const char* key, int32_t defaultValue, int32_t minimum, int32_t maximum)
{
    const int32_t value = file.GetInt(SECTION, key, defaultValue);
    return (value < minimum || value > maximum) ? defaultValue : value;
}

uint8_t ReadFlag(const TIniFile& file, const char* key, uint8_t defaultValue)
{
    return file.GetInt(SECTION, key, defaultValue) != 0 ? 1 : 0;
}

uint8_t ReadByte(const TIniFile& file, const char* key, uint8_t defaultValue, uint8_t maximum = 255)
{
    return static_cast<uint8_t>(ReadInt(file, key, defaultValue, 0, maximum));
}

// 0, 1, or 2 for every larger value (a negative value is malformed).
uint8_t ReadTriState(const TIniFile& file, const char* key, uint8_t defaultValue)
{
    const int32_t value = ReadInt(file, key, defaultValue, 0, std::numeric_limits<int32_t>::max());
    return static_cast<uint8_t>(value > 1 ? 2 : value);
}

uint64_t PhysicalMemoryBytes()
{
    TPhysicalMemoryStatus status;
    return GetPhysicalMemoryStatus(status) ? status.m_qwTotalBytes : 0;
}

// A folder name from the settings: at most 254 characters and no control characters, else empty.
std::wstring ValidatedPath(const std::string& text)
{
    const std::wstring path = Utf8ToWide(text);
    if (path.size() > MAX_PRECALC_PATH_LENGTH)
        return std::wstring();
    for (wchar_t c : path)
        if (c < 0x20 || c == 0x7F || c == 0xFFFD)
            return std::wstring();
    return path;
}

std::string Flag(uint8_t value) { return value != 0 ? "1" : "0"; }
std::string Number(int64_t value) { return std::to_string(value); }
std::string TriState(uint8_t value) { return value >= 2 ? "2" : (value == 1 ? "1" : "0"); }

} // namespace

void SetStartupDirectory(const std::string& directory) { g_startupDirectory = directory; }

std::string GetOptionsFilePath()
{
    if (g_startupDirectory.empty()) {
        std::error_code error;
        const std::filesystem::path current = std::filesystem::current_path(error);
        g_startupDirectory = error ? std::string(".") : current.string();
    }
    return (std::filesystem::path(g_startupDirectory) / "options.ini").string();
}

void SetOptionsMessageCallback(TOptionsMessageCallback callback) { g_messageCallback = callback; }

void LoadOptions() { LoadOptions(GetOptionsFilePath()); }

void LoadOptions(const std::string& path)
{
    TIniFile file;
    file.Load(path);

    const int32_t language = file.GetInt(SECTION, "LanguageId", 1);
    LanguageId = static_cast<uint8_t>((language == 0 || language == 2) ? language : 1);
    QuickMode = ReadFlag(file, "QuickMode", 1);
    WarningOnLichessDataRepetition = ReadFlag(file, "WarningOnLichessDataRepetition", 0);
    // Held as the file value + 1; the scheduler's tables cover at most 9 held levels.
    SchedulerLevels = static_cast<uint16_t>(ReadInt(file, "SchedulerLevels", 5, 0, 8) + 1);
    CheckTempRegCoherency = ReadFlag(file, "CheckTempRegCoherency", 1);
    CustomScheduler = ReadFlag(file, "CustomScheduler", 1);
    ObserverLevels = static_cast<uint16_t>(ReadInt(file, "ObserverLevels", 0, 0, 0xFFFF));
    LichessLevels = static_cast<uint16_t>(ReadInt(file, "LichessLevels", 1, 0, 0xFFFF));
    WarnAboutSecondInstanceOfProgram = ReadByte(file, "WarnAboutSecondInstanceOfProgram", 2);
    PromptHeuristics = ReadFlag(file, "PromptHeuristics", 0);

    const uint64_t memoryBytes = PhysicalMemoryBytes();
    const uint64_t memoryMB = memoryBytes / (1024 * 1024);
    MaxMemRatioForTempReg = ReadByte(file, "MaxMemRatioForTempReg", 20, 100);
    TempRegisterBudgetMB = static_cast<uint32_t>(memoryMB * MaxMemRatioForTempReg / 100);
    SchedulerBudgetMB = static_cast<uint32_t>(memoryMB * 20 / 100);
    ClearRegisterOnStartSolving = ReadFlag(file, "ClearRegisterOnStartSolving", 1);
    MaxMemRatioForPrecalculatedData = ReadByte(file, "MaxMemRatioForPrecalculatedData", 20, 100);
    PrecalculatedDataBudgetBytes = memoryBytes / 100 * MaxMemRatioForPrecalculatedData +
                                   memoryBytes % 100 * MaxMemRatioForPrecalculatedData / 100;
    SearchHooks.m_bPrecalculatedDataOn = MaxMemRatioForPrecalculatedData != 0;
    LetAnalyzeTheSameMoveInTwoThreads = ReadFlag(file, "LetAnalyzeTheSameMoveInTwoThreads", 1);
    CommentCompatibilityMode = ReadFlag(file, "CommentCompatibilityMode", 0);
    ShowMainVariant = ReadFlag(file, "ShowMainVariant", 1);
    UseMainVariantAsSortIndications = ReadTriState(file, "UseMainVariantAsSortIndications", 0);
    LogMoves = ReadFlag(file, "LogMoves", 0);
    RegisterInfoLog = ReadFlag(file, "RegisterInfoLog", 0);
    TryRelaxSpecialHeuristicsLog = ReadFlag(file, "TryRelaxSpecialHeuristicsLog", 0);
    MinimizeToTray = ReadByte(file, "MinimizeToTray", 2);
    AskForGlobalRegisterRecompression = ReadByte(file, "AskForGlobalRegisterRecompression", 0);
    UseDataPackedForRandomAccess = ReadByte(file, "UseDataPackedForRandomAccess", 2);
    GlobalRegisterForceDiskAccess = ReadFlag(file, "GlobalRegisterForceDiskAccess", 1);
    PrecalcPath.clear();
    if (const std::string* text = file.Find(SECTION, "PrecalcPath"); text != nullptr && !text->empty())
        PrecalcPath = ValidatedPath(*text);

    if (UseDataPackedForRandomAccess < AskForGlobalRegisterRecompression) {
        ShowWarning(L"Wartość parametru AskForGlobalRegisterRecompression nie powinna być większa niż "
                    L"UseDataPackedForRandomAccess.",
                    L"Value of parameter AskForGlobalRegisterRecompression should not be greater than "
                    L"UseDataPackedForRandomAccess.");
        AskForGlobalRegisterRecompression = UseDataPackedForRandomAccess;
    }
    AskIfSaveAfterDecompressAllToMem = ReadFlag(file, "AskIfSaveAfterDecompressAllToMem", 0);
    if (LogMoves) {
        ShowWarning(L"Program został otwarty z opcją zapisu pełnego loga analizy - opcja jest niezalecana "
                    L"(wydłuża czas analizy i produkowane są b.duże pliki)",
                    L"Program has been opened with the option to write log of full analysis - this option is not "
                    L"recommended (it makes solving last much longer and produces large log files)");
    }

    MultithreadingLevels = ReadFlag(file, "MultithreadingLevels", 1);
    LogToFileTmpRegLoad = ReadFlag(file, "LogToFileTmpRegLoad", 1);
    CustomizedVersion = ReadFlag(file, "CustomizedVersion", 0);
    EnableManualEngineControl = ReadFlag(file, "EnableManualEngineControl", 0);
    ScalingWarningDismissed = ReadFlag(file, "ScalingWarningDismissed", 0);
    UsePredefinedIndications = ReadTriState(file, "UsePredefinedIndications", 0);
    AutoSaveMinutes = static_cast<uint32_t>(ReadInt(file, "AutoSaveMinutes", 240, 0, std::numeric_limits<int32_t>::max()));
    AutoSaveMB = static_cast<uint32_t>(ReadInt(file, "AutoSaveMB", 256, 0, std::numeric_limits<int32_t>::max()));
}

bool SaveOptions() { return SaveOptions(GetOptionsFilePath()); }

bool SaveOptions(const std::string& path)
{
    TIniFile file;
    file.Load(path);
    const auto set = [&file](const char* key, const std::string& value) { file.SetString(SECTION, key, value); };
    set("QuickMode", Flag(QuickMode));
    set("SchedulerLevels", Number(static_cast<int64_t>(SchedulerLevels) - 1));
    set("CustomScheduler", Flag(CustomScheduler));
    set("ObserverLevels", Number(ObserverLevels));
    set("LichessLevels", Number(LichessLevels));
    set("WarnAboutSecondInstanceOfProgram", TriState(WarnAboutSecondInstanceOfProgram));
    set("PromptHeuristics", Flag(PromptHeuristics));
    set("MaxMemRatioForTempReg", Number(MaxMemRatioForTempReg));
    set("ClearRegisterOnStartSolving", Flag(ClearRegisterOnStartSolving));
    set("GlobalRegisterForceDiskAccess", Flag(GlobalRegisterForceDiskAccess));
    set("MaxMemRatioForPrecalculatedData", Number(MaxMemRatioForPrecalculatedData));
    set("CommentCompatibilityMode", Flag(CommentCompatibilityMode));
    set("ShowMainVariant", Flag(ShowMainVariant));
    set("UseMainVariantAsSortIndications", TriState(UseMainVariantAsSortIndications));
    set("LogMoves", Flag(LogMoves));
    set("LetAnalyzeTheSameMoveInTwoThreads", Flag(LetAnalyzeTheSameMoveInTwoThreads));
    set("RegisterInfoLog", Flag(RegisterInfoLog));
    set("TryRelaxSpecialHeuristicsLog", Flag(TryRelaxSpecialHeuristicsLog));
    set("MinimizeToTray", Number(MinimizeToTray));
    set("MultithreadingLevels", Number(MultithreadingLevels));
    set("EnableManualEngineControl", Flag(EnableManualEngineControl));
    set("UsePredefinedIndications", TriState(UsePredefinedIndications));
    set("AutoSaveMinutes", Number(AutoSaveMinutes));
    set("AutoSaveMB", Number(AutoSaveMB));
    return file.Save(path);
}

bool SaveOptionValue(const std::string& key, int32_t value) { return SaveOptionValue(key, value, GetOptionsFilePath()); }

bool SaveOptionValue(const std::string& key, int32_t value, const std::string& path)
{
    return WritePrivateProfileString(SECTION, key, std::to_string(value), path);
}
