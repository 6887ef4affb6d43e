#include "problems/options.h"

#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>

#include "core/problem/settings.h"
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
    ShowOptionsMessage(caption, Language() == 0 ? polish : english);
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

// A URL from the settings: at most 1,000 characters of printable ASCII without blanks, else empty (no queries).
std::string ValidatedUrl(const std::string& text)
{
    constexpr size_t MAX_URL_LENGTH = 1000;
    if (text.size() > MAX_URL_LENGTH)
        return std::string();
    for (char c : text)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            return std::string();
    return text;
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

    TSettings s;
    const int32_t language = file.GetInt(SECTION, "LanguageId", 1);
    s.m_byLanguageId = static_cast<uint8_t>((language == 0 || language == 2) ? language : 1);
    s.m_bQuickMode = ReadFlag(file, "QuickMode", 1);
    s.m_bWarningOnLichessDataRepetition = ReadFlag(file, "WarningOnLichessDataRepetition", 0);
    // Held as the file value + 1; the scheduler's tables cover at most 9 held levels. -1 is the scheduler
    // switched off (held 0), as the options dialog saves it.
    s.m_wSchedulerLevels = static_cast<uint16_t>(ReadInt(file, "SchedulerLevels", 5, -1, 8) + 1);
    s.m_bCheckTempRegCoherency = ReadFlag(file, "CheckTempRegCoherency", 1);
    s.m_bCustomScheduler = ReadFlag(file, "CustomScheduler", 1);
    s.m_wObserverLevels = static_cast<uint16_t>(ReadInt(file, "ObserverLevels", 0, 0, 0xFFFF));
    s.m_shLichessLevels = static_cast<int16_t>(ReadInt(file, "LichessLevels", 1, INT16_MIN, INT16_MAX));
    s.m_byWarnAboutSecondInstanceOfProgram = ReadByte(file, "WarnAboutSecondInstanceOfProgram", 2);
    s.m_bPromptHeuristics = ReadFlag(file, "PromptHeuristics", 0);

    const uint64_t memoryBytes = PhysicalMemoryBytes();
    const uint64_t memoryMB = memoryBytes / (1024 * 1024);
    s.m_dwMaxMemRatioForTempReg = ReadByte(file, "MaxMemRatioForTempReg", 20, 100);
    s.m_dwTempRegisterBudgetMB = static_cast<uint32_t>(memoryMB * s.m_dwMaxMemRatioForTempReg / 100);
    s.m_dwSchedulerBudgetMB = static_cast<uint32_t>(memoryMB * 20 / 100);
    s.m_bClearRegisterOnStartSolving = ReadFlag(file, "ClearRegisterOnStartSolving", 1);
    s.m_byMaxMemRatioForPrecalculatedData = ReadByte(file, "MaxMemRatioForPrecalculatedData", 20, 100);
    s.m_qwPrecalculatedDataBudgetBytes = memoryBytes / 100 * s.m_byMaxMemRatioForPrecalculatedData +
                                         memoryBytes % 100 * s.m_byMaxMemRatioForPrecalculatedData / 100;
    s.m_bLetAnalyzeTheSameMoveInTwoThreads = ReadFlag(file, "LetAnalyzeTheSameMoveInTwoThreads", 1);
    s.m_bCommentCompatibilityMode = ReadFlag(file, "CommentCompatibilityMode", 0);
    s.m_bShowMainVariant = ReadFlag(file, "ShowMainVariant", 1);
    s.m_byUseMainVariantAsSortIndications = ReadTriState(file, "UseMainVariantAsSortIndications", 0);
    s.m_bLogMoves = ReadFlag(file, "LogMoves", 0);
    s.m_bRegisterInfoLog = ReadFlag(file, "RegisterInfoLog", 0);
    s.m_bTryRelaxSpecialHeuristicsLog = ReadFlag(file, "TryRelaxSpecialHeuristicsLog", 0);
    s.m_byMinimizeToTray = ReadByte(file, "MinimizeToTray", 2);
    s.m_byAskForGlobalRegisterRecompression = ReadByte(file, "AskForGlobalRegisterRecompression", 0);
    s.m_byUseDataPackedForRandomAccess = ReadByte(file, "UseDataPackedForRandomAccess", 2);
    s.m_bGlobalRegisterForceDiskAccess = ReadFlag(file, "GlobalRegisterForceDiskAccess", 1);
    if (const std::string* text = file.Find(SECTION, "PrecalcPath"); text != nullptr && !text->empty())
        s.m_wsPrecalcPath = ValidatedPath(*text);

    const bool recompressionLowered = s.m_byUseDataPackedForRandomAccess < s.m_byAskForGlobalRegisterRecompression;
    if (recompressionLowered)
        s.m_byAskForGlobalRegisterRecompression = s.m_byUseDataPackedForRandomAccess;
    s.m_bAskIfSaveAfterDecompressAllToMem = ReadFlag(file, "AskIfSaveAfterDecompressAllToMem", 0);
    s.m_byMultithreadingLevels = ReadFlag(file, "MultithreadingLevels", 1);
    s.m_bLogToFileTmpRegLoad = ReadFlag(file, "LogToFileTmpRegLoad", 1);
    s.m_bCustomizedVersion = ReadFlag(file, "CustomizedVersion", 0);
    s.m_bEnableManualEngineControl = ReadFlag(file, "EnableManualEngineControl", 0);
    s.m_bScalingWarningDismissed = ReadFlag(file, "ScalingWarningDismissed", 0);
    s.m_byUsePredefinedIndications = ReadTriState(file, "UsePredefinedIndications", 0);
    constexpr int32_t MAX_INT = std::numeric_limits<int32_t>::max();
    s.m_dwAutoSaveMinutes = static_cast<uint32_t>(ReadInt(file, "AutoSaveMinutes", 240, 0, MAX_INT));
    s.m_dwAutoSaveMB = static_cast<uint32_t>(ReadInt(file, "AutoSaveMB", 256, 0, MAX_INT));
    if (const std::string* text = file.Find(SECTION, "LichessTablebaseUrl"); text != nullptr)
        s.m_sLichessTablebaseUrl = ValidatedUrl(*text);
    SetSettings(s);

    // The boxes come once the settings are in effect, so that they speak the language just read.
    if (recompressionLowered) {
        ShowWarning(L"Wartość parametru AskForGlobalRegisterRecompression nie powinna być większa niż "
                    L"UseDataPackedForRandomAccess.",
                    L"Value of parameter AskForGlobalRegisterRecompression should not be greater than "
                    L"UseDataPackedForRandomAccess.");
    }
    if (s.m_bLogMoves) {
        ShowWarning(L"Program został otwarty z opcją zapisu pełnego loga analizy - opcja jest niezalecana "
                    L"(wydłuża czas analizy i produkowane są b.duże pliki)",
                    L"Program has been opened with the option to write log of full analysis - this option is not "
                    L"recommended (it makes solving last much longer and produces large log files)");
    }
}

bool SaveOptions() { return SaveOptions(GetOptionsFilePath()); }

bool SaveOptions(const std::string& path)
{
    const std::shared_ptr<const TSettings> settings = Settings();
    const TSettings& s = *settings;
    TIniFile file;
    file.Load(path);
    const auto set = [&file](const char* key, const std::string& value) { file.SetString(SECTION, key, value); };
    set("QuickMode", Flag(s.m_bQuickMode));
    set("SchedulerLevels", Number(static_cast<int64_t>(s.m_wSchedulerLevels) - 1));
    set("CustomScheduler", Flag(s.m_bCustomScheduler));
    set("ObserverLevels", Number(s.m_wObserverLevels));
    set("LichessLevels", Number(s.m_shLichessLevels));
    set("WarnAboutSecondInstanceOfProgram", TriState(s.m_byWarnAboutSecondInstanceOfProgram));
    set("PromptHeuristics", Flag(s.m_bPromptHeuristics));
    set("MaxMemRatioForTempReg", Number(s.m_dwMaxMemRatioForTempReg));
    set("ClearRegisterOnStartSolving", Flag(s.m_bClearRegisterOnStartSolving));
    set("GlobalRegisterForceDiskAccess", Flag(s.m_bGlobalRegisterForceDiskAccess));
    set("MaxMemRatioForPrecalculatedData", Number(s.m_byMaxMemRatioForPrecalculatedData));
    set("CommentCompatibilityMode", Flag(s.m_bCommentCompatibilityMode));
    set("ShowMainVariant", Flag(s.m_bShowMainVariant));
    set("UseMainVariantAsSortIndications", TriState(s.m_byUseMainVariantAsSortIndications));
    set("LogMoves", Flag(s.m_bLogMoves));
    set("LetAnalyzeTheSameMoveInTwoThreads", Flag(s.m_bLetAnalyzeTheSameMoveInTwoThreads));
    set("RegisterInfoLog", Flag(s.m_bRegisterInfoLog));
    set("TryRelaxSpecialHeuristicsLog", Flag(s.m_bTryRelaxSpecialHeuristicsLog));
    set("MinimizeToTray", Number(s.m_byMinimizeToTray));
    set("MultithreadingLevels", Number(s.m_byMultithreadingLevels));
    set("EnableManualEngineControl", Flag(s.m_bEnableManualEngineControl));
    set("UsePredefinedIndications", TriState(s.m_byUsePredefinedIndications));
    set("AutoSaveMinutes", Number(s.m_dwAutoSaveMinutes));
    set("AutoSaveMB", Number(s.m_dwAutoSaveMB));
    return file.Save(path);
}

bool SaveOptionValue(const std::string& key, int32_t value) { return SaveOptionValue(key, value, GetOptionsFilePath()); }

bool SaveOptionValue(const std::string& key, int32_t value, const std::string& path)
{
    return WritePrivateProfileString(SECTION, key, std::to_string(value), path);
}
