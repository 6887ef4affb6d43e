#include "ui/models/options_model.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <limits>

#include "core/texts/text_utils.h"
#include "platform/system.h"
#include "problems/problem_file.h"
#include "register/temporary_register.h"
#include "solving/solving_state.h"

const char* const TABLEBASE_SERVICE_ADDRESS = "https://tablebase.lichess.ovh";

namespace {

const TOptionsText TEXTS[] = {
    {0, L"Opcje", L"Options", L"Параметри"},
    {860, L"Ilość wątków ^ ilość poziomów multithreadingu", L"Num.of threads ^ num.of multithreading levels",
     L"Кількість потоків ^ кількість рівнів багатопоточності"},
    {910, L"Dodawaj powtórzone pozycje do rejestru tymczasowego", L"Add repeated positions to temporary data",
     L"Додайте повторювані позиції до тимчасових даних"},
    {921, L"Tak (quick mode)", L"Yes (quick mode)", L"Так (quick mode)     "},
    {922, L"Nie (safe mode)", L"No (safe mode)", L"Ні (safe mode)    "},
    {950, L"Max. % pamięci RAM jaką mogą zajmować dane tymczasowe problemu",
     L"Max. % of RAM that temporary data of a problem can occupy",
     L"Макс. % RAM, яку можуть зайняти тимчасові дані проблеми"},
    {960, L"Ilość poziomów schedulera (default=6, wyłączony=0)", L"Num.of scheduler levels (default=6, off=0)",
     L"Кількість рівнів планувальника (default=6, off=0)"},
    {971, L"Custom scheduler", L"Custom scheduler", L"Індивідуальний"},
    {975, L"Użyj głównego wariantu jako wskazówek sortowania",
     L"Use main variant as sort indications for engine (can speed up solving)",
     L"Візьміть основний варіант як ознаки сортування"},
    {976, L"Nie", L"No", L"Ні   "},
    {977, L"Tak", L"Yes", L"Так     "},
    {978, L"Także pozostałe warianty", L"Also other variants", L"Також інші варіанти                   "},
    {961, L"Ilość poziomów observera (default=0, wyłączony=0)", L"Num.of observer levels (default=0, off=0)",
     L"Кількість рівнів спостерігача (default=0, off=0)"},
    {968, L"Max. % pamięci RAM jaką mogą zajmować dane prekalkulowane",
     L"Max. % of memory that precalculated/Nalimov data can occupy",
     L"Макс. % RAM, яку можуть займати попередньо обчислені/Налімов дані"},
    {988, L"Ilość poziomów analizy z pobieraniem rozwiązania z ", L"Num.of move levels with solutions taken from ",
     L"Кількість рівнів ходів із рішеннями взятими з "},
    {965, L"Zawsze czyść rejestr na starcie rozwiązywania głównego problemu",
     L"Always clear temporary data when starting solving",
     L"Завжди очищайте тимчасові дані, починаючи розв’язування"},
    {930, L"Zawsze wyświetlaj okno wyboru heurystyk", L"Always display heuristics selection dialog",
     L"Завжди відображати діалогове вікно вибору евристики "},
    {974, L"Wyświetlaj główny wariant przy przejściu do problemu",
     L"Always display main variant when navigating to a problem",
     L"Завжди відображати основний варіант під час переходу до проблеми"},
    {996, L"Użyj predefiniowanych wskazówek dla znanych problemów",
     L"Use predefined optimized settings for known compositions",
     L"Використовуйте попередньо визначені налаштування для відомих композицій"},
    {997, L"Nie", L"No", L"Ні   "},
    {998, L"Tak", L"Yes", L"Так     "},
    {999, L"Tak+oznacz takie problemy", L"Yes+mark such problems", L"Так+позначити їх                 "},
    {224, L"Automatyczny zapis danych tymczasowych", L"Autosave of temporary data", L"Автозбереження тимчасових даних"},
    {227, L"co", L"every", L"кожні"},
    {228, L"min.; rozmiar:", L"min.; file size:", L"хв.; розмір:"},
    {231, L"MB", L"MB", L"MB"},
    {980, L"Minimalizuj program do notification area (sys.tray)",
     L"Minimize program to notification area (sys.tray)", L"Згорнути програму в область сповіщень (sys.tray)"},
    {982, L"Nie", L"No", L"Ні   "},
    {983, L"Tak", L"Yes", L"Так     "},
    {984, L"Tylko z klawiszem Ctrl", L"Only with Ctrl key", L"Тільки з клавішею Ctrl                    "},
    {985, L"Zapisuj pełny log analizy (niezalecane)", L"Write full log of analysis (unrecommended)",
     L"Написати повний журнал аналізу (не рекомендується)"},
    {992, L"Ostrzegaj o otwarciu kolejnej instancji programu", L"Warn if not the first instance of program",
     L"Попереджати, якщо не перший екземпляр програми "},
    {989, L"Nie", L"No", L"Ні   "},
    {990, L"Tak", L"Yes", L"Так     "},
    {991, L"Tylko informacja w pasku", L"Only info in status bar", L"Тільки інфо в рядку стану                         "},
    {993, L"Zezwalaj na ręczne sterowanie silnikiem", L"Enable manual engine control",
     L"Увімкнути ручне керування двигуном"},
    {995, L"Nie", L"No", L"Ні   "},
    {994, L"Tak (niezalecane)", L"Yes (not recommended)", L"Так (не рекомендується)                        "},
    {955, L"&Zapamiętaj ustawienia", L"&Save settings", L"Збережіть налаштування "},
    {1, L"&OK", L"&OK", L"&OK"},
    {2, L"&Anuluj", L"&Cancel", L"Анулювати"},
};

struct THelpText {
    int m_nControl;
    const wchar_t* m_text;
};
const THelpText HELP_TEXTS[] = {
    {861, L"Number of threads of the analysis (applies only to the first move of the analysis; the others are analyzed in one thread using the temporary data obtained during the analysis of the first move; this temporary data is removed from memory when navigating away from the problem, so after navigating back, the main position should be analyzed again in order to expect other moves to be evaluated in the efficient manner).\n\nNumber of threads is automatically selected based on the hardware (number of processors/cores).\nEngine sometimes tries to override the default selection by forcing a larger number of threads when it gives chances to improve speed."},
    {866, L"Number of levels of multithreading - which means how many of the first moves of white will be analyzed in multiple threads.\nFor example 1 means that only for the first move of white there will be multiple threads. On the other hand 2 means that also when analyzing the second move of white, multiple threads will be spawned. The most typical setting 4^2 (4 threads and 2 levels of multithreading) means that effectively there will be up to 16 threads running at the same time (although quantity of threads can be increased due to scheduler that 'juggles' threads)\n\nMultithreading levels should be adjusted to the physical machine capabilities (number of physical cores/processors).\nThe default value depends on number of processor/processor cores (1 multithreading level on machines with no more than 4 processors/cores and 2 multithreading levels otherwise)\n\nNote also that there are special cases/positions in which the engine can silently force the number of levels of multithreading. Thus, the setting can be treated as a recommendation/indication only."},
    {921, L"* Safe mode means that position repetition will not trigger adding this position to temporary register of positions in which checkmate is doubtful.\n* Quick mode is in fact an additional, implicit heuristics (never relaxed, but off in pass without heuristics) that can speed up solving significantly but in some types of positions it can cause overlooking the solution (particularly when there is a few movable pieces on both sides, e.g. 'duels' of bishop vs. knight). That's why, even if quick mode is on by config, in some types of positions the engine forces safe mode. Quick mode actually means that every position after a position repetition will be added to a temporary register of positions in which check mate is considered doubtful.\n\nThe most important consequence of quick mode is that potentially (with a very low probability) it can overlook some solution even in run with heuristics (the final run - without heuristics - is not affected)."},
    {922, L"* Safe mode means that position repetition will not trigger adding this position to temporary register of positions in which checkmate is doubtful.\n* Quick mode is in fact an additional, implicit heuristics (never relaxed, but off in pass without heuristics) that can speed up solving significantly but in some types of positions it can cause overlooking the solution (particularly when there is a few movable pieces on both sides, e.g. 'duels' of bishop vs. knight). That's why, even if quick mode is on by config, in some types of positions the engine forces safe mode. Quick mode actually means that every position after a position repetition will be added to a temporary register of positions in which check mate is considered doubtful.\n\nThe most important consequence of quick mode is that potentially (with a very low probability) it can overlook some solution even in run with heuristics (the final run - without heuristics - is not affected)."},
    {925, L"Scheduler is a mechanism to 'juggle' threads (switch between threads) and this way it extends the standard multithreading capabilities. It works for white moves that are outside multithreading levels (so typically for 3rd, 4th and so on; up to 8th move by default). It is intended to provide a quantum of time also for moves that were not sorted as the best white move in some particular position.\nUsage of scheduler can be very advantagous in case of very long moremovers\n\nThe default value is 6 scheduler levels (but no more than 9). The meaning of this value is the following: if we have multithreading levels 4^2 and 6 levels of multithreading, then the first two white moves of analysis will automatically be spawned in 4 threads (4 white moves sorted as the best ones in a position for each thread), which will typically result in 16 main threads (unless white have less valid white moves in some position). Moves 3-8 will be analysed single threaded (only the move sorted as the best one) with one exception: after a few seconds/milliseconds there may be a switch to another thread to give a quantum of time of analysis to move(s) that were sorted as almost the best. As a result, the problem will/may be analyzed by much more than 16 threads, but no more than 16 of them will be active at the same time.\n\nNote that currently scheduler is not working in case of passes with FindForcedMate heuristics. It activates as soon as this heuristics is relaxed by the engine.\n\nNote also that scheduler has a side effect: it breaks the linearity of analysis and, thus, is not suitable in passes with logger on (lines of log file will be distored/mixed in such case) and either not quite suitable in case we want to observe/peek the engine progress (the progress lines will contain many spurious 'blinking').\n\nNote also that there are position types in which scheduler may cause a slowdown (the better built-in sorting/analysis of some position type, the lower need for scheduler). For example positions that are known to solve better without scheduler are the following positions from file sample_positions.cp: 369, 454, 1477 (this one requires also an additional option: Use main variant as sort indications), 7948, 7965, 8595"},
    {972, L"Custom scheduler is a possibility to use the scheduler in specific positions outside the range defined by scheduler levels. This option should be on (it may be off when in need to increase stability)"},
    {951, L"This field contains percentage ratio that specifies how much RAM can be occupied by temporary data (solved subproblems) of currently solved problem.\nWhen this ratio is exceeded, the solutions of the simplest positions (usually #2 subproblems) are removed from memory.\n\nNote that in case more than one instance of the program is run simultaneously (or more than one problem being solved at the same time; both not recommended), this value should be adjusted accordingly to avoid system instability / low responsiveness due to excessive memory usage."},
    {969, L"This field contains percentage ratio that specifies how much RAM can be occupied by precalculated data (Nalimov endgame tablebases) loaded from local disk drive.\n\nWhen this ratio is exceeded, the precalculated data that was used the least recently, will be removed from memory.\n\nThis program currently uses precalculated data of its own format only (.lz4 and .lzw files located in subfolder Precalc of installation folder). Only 4-piece data (two kings + two other pieces) are included in the standard installation package.\n\nNote that in case more than one instance of the program is run simultaneously (or more than one problem being solved at the same time; both not recommended), this value should be adjusted accordingly to avoid system instability / low responsiveness due to excessive memory usage."},
    {976, L"This option has a direct effect on how engine analyzes position: moves in variant saved as 'Main variant' will be treated as an indication for the engine how to sort moves - white moves from this variant will be sorted as the best ones.\n\nIn some cases setting this option on can considerably speed up solving (although admittedly the main intended function of the engine is to be able to find solution(s) fast even without such indications)"},
    {977, L"This option has a direct effect on how engine analyzes position: moves in variant saved as 'Main variant' will be treated as an indication for the engine how to sort moves - white moves from this variant will be sorted as the best ones.\n\nIn some cases setting this option on can considerably speed up solving (although admittedly the main intended function of the engine is to be able to find solution(s) fast even without such indications)"},
    {978, L"This option has a direct effect on how engine analyzes position: moves in variant saved as 'Main variant' will be treated as an indication for the engine how to sort moves - white moves from this variant will be sorted as the best ones.\n\nIn some cases setting this option on can considerably speed up solving (although admittedly the main intended function of the engine is to be able to find solution(s) fast even without such indications)"},
    {997, L"Predefined optimized settings for known compositions let speed up solving considerably - but they are available for a limited set of moremover compositions. This option is recommended to be on.\n\nIf user selects the third option ('yes and mark such compositions'), then every problem that has built-in predefined settings will be marked in green (there will be green chessboard borders and problem description will also be displayed in green font)."},
    {998, L"Predefined optimized settings for known compositions let speed up solving considerably - but they are available for a limited set of moremover compositions. This option is recommended to be on.\n\nIf user selects the third option ('yes and mark such compositions'), then every problem that has built-in predefined settings will be marked in green (there will be green chessboard borders and problem description will also be displayed in green font)."},
    {999, L"Predefined optimized settings for known compositions let speed up solving considerably - but they are available for a limited set of moremover compositions. This option is recommended to be on.\n\nIf user selects the third option ('yes and mark such compositions'), then every problem that has built-in predefined settings will be marked in green (there will be green chessboard borders and problem description will also be displayed in green font)."},
    {987, L"The engine can automatically take advantage of 7-piece Syzygy tablebases (although it is not fully suitable for evaluation of moremovers, since this database contains only WDL/WinDrawLose data) by quering internet database. This involves a slowdown, which can be considered significant, that's why this setting was introduced to reduce latencies.\n\nThe value of this settings specifies positions for how many first white moves should be queried in this Syzygy/Lichess database.\nBy default only the original position of a problem is queried in Syzygy/Lichess database (1 level). By doing this the engine is able to immediately skip the analysis of moves that lead to draw or lose.\n\nNote also that every position downloaded from Syzygy/Lichess is stored in subfolder SavedTmpSyzygyData of program installation folder. However these local databases are stored per problem, so the same position may have to be looked up more than once in Syzygy/Lichess, if it appears during analysis of different starting positions."},
    {966, L"This option applies only to first move of analysis and lets force analyzing position once again (all the internal temporary data in memory are removed). It is useful mainly when testing the engine. In a typical usage this option should be off in order to let the engine speed up analysis by using all the available information."},
    {940, L"This option, when set on, causes to display heuristics selection dialog any time a search for mate (main problem/first move) is started. When this option is off, heuristics selection dialog will appear only when user holds Ctrl key while clicking Start button."},
    {973, L"This option should usually be set on. However there is one exception: if some user would like to seek solution(s) by himself/herself, automatically displayed main variant (usually containing solution) may be a spoiler (in such case this option should better be off)"},
    {986, L"Setting this option on is not recommented and should be used with caution: it causes to a write log file (one log file for each thread of analysis). This slows down analysis significantly but, what's worse, log files can really be huge.\n\nNote also that engine, due to optimizations, may skip logging a few final moves before mate (the engine often considers #6 or #7 as a 'unit'). Also some variant may be unavailable in case a position is taken from a temporary register (a database created on the fly).\n\nCreated log file contains not only indented moves but also position id after each move (this position id is shorter than FEN code and can also be copy-pasted into the program window)\n\nWhen this option is on, scheduler should be off (scheduler levels 0, custom scheduler off), otherwise log file may be not readable because linearity of analysis may be broken by scheduler."},
    {982, L"This option lets customize behaviour of program when user clicks Minimize button or uses Minimize from system menu. Minimization to notification area (sys.tray) is also possible:\n * No - the program is always minimized in a normal way and its icon stays on task bar,\n * Yes - the program is always minimized to notification area (sys.tray) - the area usually available on the right side of task bar and containing safely hardware removal (e.g. external drives) and icons of other utility programs,\n * only with Ctrl key (the default and recommended setting) - user can decide whether he or she wants to minimize to notification area (sys.tray); only when Ctrl pressed while clicking Minimize will cause minimization to notification area."},
    {983, L"This option lets customize behaviour of program when user clicks Minimize button or uses Minimize from system menu. Minimization to notification area (sys.tray) is also possible:\n * No - the program is always minimized in a normal way and its icon stays on task bar,\n * Yes - the program is always minimized to notification area (sys.tray) - the area usually available on the right side of task bar and containing safely hardware removal (e.g. external drives) and icons of other utility programs,\n * only with Ctrl key (the default and recommended setting) - user can decide whether he or she wants to minimize to notification area (sys.tray); only when Ctrl pressed while clicking Minimize will cause minimization to notification area."},
    {984, L"This option lets customize behaviour of program when user clicks Minimize button or uses Minimize from system menu. Minimization to notification area (sys.tray) is also possible:\n * No - the program is always minimized in a normal way and its icon stays on task bar,\n * Yes - the program is always minimized to notification area (sys.tray) - the area usually available on the right side of task bar and containing safely hardware removal (e.g. external drives) and icons of other utility programs,\n * only with Ctrl key (the default and recommended setting) - user can decide whether he or she wants to minimize to notification area (sys.tray); only when Ctrl pressed while clicking Minimize will cause minimization to notification area."},
    {989, L"This option lets specify if (and how) to warn when starting a second (or further) instance of this program:\n * No - don't warn at all\n * Yes (recommended) - warn by displaying a warning popup message\n * Only info in status bar - only a text in status bar of the opened instance will appear.\n\nRunning a second (or further) instance of this program can be risky:\n * currently program does not detect attempts to read/use the same file (.cp file containing chess problems) by two or more instances - instances might overwrite each other's work\n * max memory usage ratios are configured with assumption that only one instance is running at the same time - running more than one instance can cause excessive memory usage and can lead to system instability (low responsiveness due to swapping unused memory to disk)"},
    {990, L"This option lets specify if (and how) to warn when starting a second (or further) instance of this program:\n * No - don't warn at all\n * Yes (recommended) - warn by displaying a warning popup message\n * Only info in status bar - only a text in status bar of the opened instance will appear.\n\nRunning a second (or further) instance of this program can be risky:\n * currently program does not detect attempts to read/use the same file (.cp file containing chess problems) by two or more instances - instances might overwrite each other's work\n * max memory usage ratios are configured with assumption that only one instance is running at the same time - running more than one instance can cause excessive memory usage and can lead to system instability (low responsiveness due to swapping unused memory to disk)"},
    {991, L"This option lets specify if (and how) to warn when starting a second (or further) instance of this program:\n * No - don't warn at all\n * Yes (recommended) - warn by displaying a warning popup message\n * Only info in status bar - only a text in status bar of the opened instance will appear.\n\nRunning a second (or further) instance of this program can be risky:\n * currently program does not detect attempts to read/use the same file (.cp file containing chess problems) by two or more instances - instances might overwrite each other's work\n * max memory usage ratios are configured with assumption that only one instance is running at the same time - running more than one instance can cause excessive memory usage and can lead to system instability (low responsiveness due to swapping unused memory to disk)"},
    {995, L"This options lets switch on/off possibility to manually change behaviour of the engine. By default this option if off, because it is risky: it can cause false negatives (no solution found, while in fact there can be solutions) or false positives, that's why it has to be used by advanced users with awareness of the risks.\n\nFalse negatives are possible when user asks the engine to skip analysis of some White's move.\nFalse positives are possible when user asks the engine to skip analysis of some Blacks's move.\n\nIn order to abandon the analysis of current move and skip to the next one a user should hover mouse cursor over some move in progress info panel while solving (bottom of the window) and see how moves are sorted (all the moves found in the specific position and the one that is currently analysed should appear in the right panel of the window). Then right click on the move in the progress info bottom panel - a context menu should appear that will contain the option 'Skip analysis to next move' (if manual engine control is enabled in Options).\n\nUsing this feature is convenient only during analysis with scheduler switched off and either during a single-thread analysis, or when progress info is supposed to show moves from a specific thread only (not from 'A'/All threads - see a small GUI element in the bottom right corner of the window that is available during problem solving)\n\nNote also that may appear some inconveniences when multithreading levels are on (more than 1). In such case manual engine control will not be available for the first Black move and for the second White move."},
    {994, L"This options lets switch on/off possibility to manually change behaviour of the engine. By default this option if off, because it is risky: it can cause false negatives (no solution found, while in fact there can be solutions) or false positives, that's why it has to be used by advanced users with awareness of the risks.\n\nFalse negatives are possible when user asks the engine to skip analysis of some White's move.\nFalse positives are possible when user asks the engine to skip analysis of some Blacks's move.\n\nIn order to abandon the analysis of current move and skip to the next one a user should hover mouse cursor over some move in progress info panel while solving (bottom of the window) and see how moves are sorted (all the moves found in the specific position and the one that is currently analysed should appear in the right panel of the window). Then right click on the move in the progress info bottom panel - a context menu should appear that will contain the option 'Skip analysis to next move' (if manual engine control is enabled in Options).\n\nUsing this feature is convenient only during analysis with scheduler switched off and either during a single-thread analysis, or when progress info is supposed to show moves from a specific thread only (not from 'A'/All threads - see a small GUI element in the bottom right corner of the window that is available during problem solving)\n\nNote also that may appear some inconveniences when multithreading levels are on (more than 1). In such case manual engine control will not be available for the first Black move and for the second White move."},
};

std::wstring Tr(const wchar_t* polish, const wchar_t* english, const wchar_t* ukrainian)
{
    return SelectLanguageText(polish, english, ukrainian);
}

// Loose reading: an optional sign and the leading digits of the trimmed text (at most 14 characters), held to
// the signed 32-bit range; "well formed" when the text is not empty and a value of 0 comes from a leading "0".
struct TLooseNumber {
    int32_t m_nValue = 0;
    bool m_bWellFormed = false;
    bool m_bEmpty = true;
    std::string m_sText;
};
TLooseNumber ReadLoose(const TDialogForm& form, int control)
{
    const std::string text = ReadTrimmedField(form, control, 14);
    const int64_t value = LeadingNumber(text);
    TLooseNumber number;
    number.m_nValue = static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                                std::numeric_limits<int32_t>::max()));
    number.m_bEmpty = text.empty();
    number.m_sText = text;
    number.m_bWellFormed = !text.empty() && (number.m_nValue != 0 || text[0] == '0');
    return number;
}

// T + T^2 + ... + T^L below 32,767, checked level by level so that nothing overflows.
bool ThreadBoundHolds(uint64_t threads, uint64_t levels)
{
    uint64_t power = threads;
    uint64_t sum = threads;
    for (uint64_t level = 1; level < levels; ++level) {
        power *= threads;
        if (power > 32767)
            return false;
        sum += power;
        if (sum > 32767)
            return false;
    }
    return sum < 32767;
}

uint8_t FirstSelected(const TDialogForm& form, std::initializer_list<std::pair<int, uint8_t>> buttons,
                      uint8_t otherwise)
{
    for (const auto& [control, value] : buttons) {
        if (form.Checked(control))
            return value;
    }
    return otherwise;
}

} // namespace

const TOptionsText* OptionsTexts(size_t& count)
{
    count = std::size(TEXTS);
    return TEXTS;
}

std::wstring OptionsText(int control)
{
    for (const TOptionsText& text : TEXTS) {
        if (text.m_nControl == control) {
            std::wstring result = Tr(text.m_polish, text.m_english, text.m_ukrainian);
            if (control == 988) {
                result += ToWide(TABLEBASE_SERVICE_ADDRESS);
                result += Tr(L" (default=1, off=0, even in GUI off=-1)", L" (default=1, off=0, even in GUI off=-1)",
                             L" (default=1, off=0, навіть у GUI вимкнено=-1)");
            }
            return result;
        }
    }
    return std::wstring();
}

const wchar_t* OptionsHelpText(int control)
{
    for (const THelpText& help : HELP_TEXTS) {
        if (help.m_nControl == control)
            return help.m_text;
    }
    return nullptr;
}

std::wstring ThreadSettingsNotSavedNote()
{
    return Tr(L"Uwaga: Zmiana w ustawieniach ilości wątków nie zostanie zapisana",
              L"Note that thread settings will not be saved", L"Зауважте, що налаштування потоку не будуть збережені");
}

std::wstring FormatMemoryShare(uint64_t bytes)
{
    const uint64_t mb = bytes / 1048576;
    if (mb < 1000)
        return std::to_wstring(mb) + L" MB";
    char text[64];
    std::snprintf(text, sizeof text, "%0.1f", static_cast<double>(static_cast<float>(mb) / 1024));
    return ToWide(text) + L" GB";
}

std::wstring FormatPercentOfMemory(uint32_t percent, uint64_t physicalBytes)
{
    // percent * bytes / 100 without overflow for any machine's memory.
    const uint64_t bytes = physicalBytes / 100 * percent + physicalBytes % 100 * percent / 100;
    return FormatMemoryShare(bytes);
}

bool ReadUnsignedField(const TDialogForm& form, int control, uint32_t& value)
{
    const std::string text = ReadTrimmedField(form, control, 254);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    uint64_t number = 0;
    for (char c : text) {
        number = number * 10 + static_cast<uint64_t>(c - '0');
        if (number > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
            number = std::numeric_limits<int32_t>::max();
            break;
        }
    }
    value = static_cast<uint32_t>(number);
    return true;
}

TDialogForm LoadOptionsForm(const TOptionsValues& values, uint64_t physicalBytes)
{
    const TSettings& s = values.m_settings;
    TDialogForm form;
    form.SetText(OC_THREADS, std::to_wstring(values.m_dwThreadsPerLevel));
    form.SetText(OC_LEVELS, std::to_wstring(s.m_byMultithreadingLevels));
    form.SetCheck(OC_QUICK_YES, s.m_bQuickMode != 0);
    form.SetCheck(OC_QUICK_NO, s.m_bQuickMode == 0);
    form.SetText(OC_SCHEDULER, std::to_wstring(static_cast<int16_t>(s.m_wSchedulerLevels)));
    form.SetText(OC_OBSERVER, std::to_wstring(static_cast<int16_t>(s.m_wObserverLevels)));
    form.m_disabled.insert(OC_OBSERVER);
    form.SetText(OC_PRECALC_RATIO, std::to_wstring(s.m_byMaxMemRatioForPrecalculatedData));
    form.SetText(OC_PRECALC_SHARE, FormatMemoryShare(s.m_qwPrecalculatedDataBudgetBytes));
    form.SetText(OC_TEMP_RATIO, std::to_wstring(s.m_dwMaxMemRatioForTempReg));
    form.SetText(OC_TEMP_SHARE, FormatMemoryShare(uint64_t{s.m_dwTempRegisterBudgetMB} * 1048576));
    (void)physicalBytes;
    form.SetText(OC_LICHESS, std::to_wstring(s.m_shLichessLevels));
    form.SetCheck(OC_PROMPT_HEURISTICS, s.m_bPromptHeuristics != 0);
    form.SetCheck(OC_CLEAR_REGISTER, s.m_bClearRegisterOnStartSolving != 0);
    form.SetCheck(OC_CUSTOM_SCHEDULER, s.m_bCustomScheduler != 0);
    form.SetCheck(OC_SHOW_MAIN_VARIANT, s.m_bShowMainVariant != 0);
    form.SetCheck(OC_PREDEFINED_NO, s.m_byUsePredefinedIndications == 0);
    form.SetCheck(OC_PREDEFINED_YES, s.m_byUsePredefinedIndications == 1);
    form.SetCheck(OC_PREDEFINED_MARK, s.m_byUsePredefinedIndications > 1);
    form.SetCheck(OC_MAIN_VARIANT_NO, s.m_byUseMainVariantAsSortIndications == 0);
    form.SetCheck(OC_MAIN_VARIANT_YES, s.m_byUseMainVariantAsSortIndications == 1);
    form.SetCheck(OC_MAIN_VARIANT_ALL, s.m_byUseMainVariantAsSortIndications > 1);
    form.SetCheck(OC_LOG_MOVES, s.m_bLogMoves != 0);
    form.SetCheck(OC_TRAY_NO, s.m_byMinimizeToTray == 0);
    form.SetCheck(OC_TRAY_YES, s.m_byMinimizeToTray == 1);
    form.SetCheck(OC_TRAY_CTRL, s.m_byMinimizeToTray >= 2);
    form.SetCheck(OC_WARN_NO, s.m_byWarnAboutSecondInstanceOfProgram == 0);
    form.SetCheck(OC_WARN_YES, s.m_byWarnAboutSecondInstanceOfProgram == 2);
    form.SetCheck(OC_WARN_STATUS, s.m_byWarnAboutSecondInstanceOfProgram == 1);
    form.SetCheck(OC_MANUAL_NO, s.m_bEnableManualEngineControl == 0);
    form.SetCheck(OC_MANUAL_YES, s.m_bEnableManualEngineControl != 0);
    form.SetText(OC_AUTOSAVE_MINUTES, std::to_wstring(static_cast<int32_t>(s.m_dwAutoSaveMinutes)));
    form.SetText(OC_AUTOSAVE_MB, std::to_wstring(static_cast<int32_t>(s.m_dwAutoSaveMB)));
    return form;
}

TOptionsApply ApplyOptionsForm(const TDialogForm& form, const TOptionsValues& current, uint64_t physicalBytes,
                               TDialogMessages& messages)
{
    TOptionsApply apply;
    apply.m_values = current;
    TSettings& s = apply.m_values.m_settings;

    uint32_t precalcRatio = 0;
    if (!ReadUnsignedField(form, OC_PRECALC_RATIO, precalcRatio) || precalcRatio > 100) {
        AddInformation(messages, Tr(L"Niepoprawna informacja w polu z ilością pamięci dla danych prekalkulowanych.",
                                    L"Improper value in field with memory ratio for precalculated data.",
                                    L"Неправильне значення в полі з коефіцієнтом пам’яті для попередньо обчислених даних."));
        apply.m_values = current;
        return apply;
    }
    s.m_byMaxMemRatioForPrecalculatedData = static_cast<uint8_t>(precalcRatio);
    s.m_qwPrecalculatedDataBudgetBytes = physicalBytes / 100 * precalcRatio + physicalBytes % 100 * precalcRatio / 100;

    uint32_t tempRatio = 0;
    if (!ReadUnsignedField(form, OC_TEMP_RATIO, tempRatio) || tempRatio > 100) {
        AddInformation(messages, Tr(L"Niepoprawna informacja w polu z ilością pamięci dla rejestru tymczasowego.",
                                    L"Improper value in field with memory ratio for temporary data.",
                                    L"Невірне значення в полі з коефіцієнтом пам'яті для тимчасових даних."));
        apply.m_values = current;
        return apply;
    }
    s.m_dwMaxMemRatioForTempReg = tempRatio;

    const TLooseNumber scheduler = ReadLoose(form, OC_SCHEDULER);
    if (!scheduler.m_bWellFormed || scheduler.m_nValue < 0 || scheduler.m_nValue > 9) {
        AddInformation(messages, Tr(L"Niepoprawna wartość ilości poziomów schedulera (min=0, max=",
                                    L"Invalid number of scheduler levels (min=0, max=",
                                    L"Недійсне значення для кількості рівнів планувальника (min=0, max =") +
                                     L"9).");
        apply.m_values = current;
        return apply;
    }
    s.m_wSchedulerLevels = static_cast<uint16_t>(scheduler.m_nValue);

    const TLooseNumber lichess = ReadLoose(form, OC_LICHESS);
    if (!lichess.m_bWellFormed || lichess.m_nValue < -1 || lichess.m_nValue > 255) {
        AddInformation(messages,
                       Tr(L"Niepoprawna wartość ilości poziomów analizy pobierania rozwiązań z ",
                          L"Invalid number of levels of analysis with solutions dowanloaded from ",
                          L"Недійсне значення для кількості рівнів аналізу завантаження рішення з ") +
                           ToWide(TABLEBASE_SERVICE_ADDRESS) + Tr(L" (min=-1, max=", L" (min=-1, max=", L" (min=-1, max =") +
                           L"255).");
        apply.m_values = current;
        return apply;
    }
    s.m_shLichessLevels = static_cast<int16_t>(lichess.m_nValue);

    int32_t threads = ReadLoose(form, OC_THREADS).m_nValue;
    threads = (threads > 64 || threads < 0) ? 64 : (threads == 0 ? 1 : threads);
    apply.m_values.m_dwThreadsPerLevel = static_cast<uint32_t>(threads);

    int32_t levels = 1;
    if (threads != 1) {
        levels = ReadLoose(form, OC_LEVELS).m_nValue;
        if (levels < 0)
            levels = 1;
        const int32_t adjusted = levels == 0 ? 1 : (levels > 64 ? 64 : levels);
        if (adjusted != levels) {
            AddInformation(messages, L"Improper value in multithreading levels option: value truncated/adjusted");
            levels = adjusted;
        }
    }
    s.m_byMultithreadingLevels = static_cast<uint8_t>(levels);
    if (!ThreadBoundHolds(static_cast<uint64_t>(threads), static_cast<uint64_t>(levels))) {
        AddInformation(messages, Tr(L"Zbyt duża ilość wątków i/lub poziomów multithreadingu.",
                                    L"Too many threads and/or multithreading levels.",
                                    L"Забагато потоків і/або рівнів багатопоточності."));
        apply.m_values = current;
        return apply;
    }
    apply.m_bThreadSettingsChanged = apply.m_values.m_dwThreadsPerLevel != current.m_dwThreadsPerLevel ||
                                     s.m_byMultithreadingLevels != current.m_settings.m_byMultithreadingLevels;

    s.m_bEnableManualEngineControl = form.Checked(OC_MANUAL_YES) ? 1 : 0;
    if (s.m_bEnableManualEngineControl && !current.m_settings.m_bEnableManualEngineControl) {
        AddWarning(messages,
                   Tr(L"Ręczne sterowanie silnikiem (dostępne z menu kontekstowego w pasku postępu) powinno być używane "
                      L"bardzo ostrożnie, w przeciwnym razie może skutkować opuszczeniem rozwiązań lub uzyskaniem "
                      L"rozwiązań omyłkowych.",
                      L"Note that manual engine control (reachable from context menu in progress info area) should be "
                      L"used very carefully, otherwise can result in skipping solutions or false positives.",
                      L"Зауважте, що ручне керування двигуном (доступне з контекстного меню в області інформації про "
                      L"виконання) слід використовувати дуже обережно, інакше це може призвести до пропуску рішень "
                      L"або помилкових спрацьовувань."));
    }

    const TLooseNumber minutes = ReadLoose(form, OC_AUTOSAVE_MINUTES);
    const TLooseNumber megabytes = ReadLoose(form, OC_AUTOSAVE_MB);
    const auto autoSaveValid = [](const TLooseNumber& n) {
        return n.m_nValue >= 0 && (n.m_nValue != 0 || n.m_bEmpty || n.m_sText == "0");
    };
    if (!autoSaveValid(minutes) || !autoSaveValid(megabytes)) {
        AddWarning(messages, Tr(L"Nieprawidłowe wartości dla opcji autozapisu danych", L"Invalid settings for auto save",
                                L"Недійсні налаштування для автоматичного збереження"));
        apply.m_values = current;
        return apply;
    }
    s.m_dwAutoSaveMinutes = static_cast<uint32_t>(minutes.m_nValue);
    s.m_dwAutoSaveMB = static_cast<uint32_t>(megabytes.m_nValue);

    s.m_bQuickMode = form.Checked(OC_QUICK_YES) ? 1 : 0;
    s.m_bPromptHeuristics = form.Checked(OC_PROMPT_HEURISTICS) ? 1 : 0;
    s.m_bShowMainVariant = form.Checked(OC_SHOW_MAIN_VARIANT) ? 1 : 0;
    s.m_bLogMoves = form.Checked(OC_LOG_MOVES) ? 1 : 0;
    s.m_byMinimizeToTray = FirstSelected(form, {{OC_TRAY_NO, 0}, {OC_TRAY_YES, 1}}, 2);
    s.m_byWarnAboutSecondInstanceOfProgram = FirstSelected(form, {{OC_WARN_NO, 0}, {OC_WARN_YES, 2}}, 1);
    s.m_bClearRegisterOnStartSolving = form.Checked(OC_CLEAR_REGISTER) ? 1 : 0;
    s.m_bCustomScheduler = form.Checked(OC_CUSTOM_SCHEDULER) ? 1 : 0;
    s.m_byUseMainVariantAsSortIndications = FirstSelected(form, {{OC_MAIN_VARIANT_ALL, 2}, {OC_MAIN_VARIANT_YES, 1}}, 0);
    s.m_byUsePredefinedIndications = FirstSelected(form, {{OC_PREDEFINED_MARK, 2}, {OC_PREDEFINED_YES, 1}}, 0);

    if (s.m_bLogMoves && s.m_wSchedulerLevels != 0) {
        AddWarning(messages, Tr(L"Włączone jest pełne logowanie analizy. Zalecane jest wyłączenie schedulera dla "
                                L"czytelności/linearności zapisów w logu.",
                                L"Full analysis logging is on. It is highly recommended to switch off scheduler for "
                                L"readability/linearity of log records.",
                                L"Повний журнал аналізу ввімкнено. Рекомендується відключити планувальник для "
                                L"читабельності / лінійності записів журналу."));
    } else if (s.m_wSchedulerLevels == 0 && s.m_bCustomScheduler) {
        AddWarning(messages, Tr(L"Uwaga: Ponieważ SchedulerLevels=0, Custom scheduler nie będzie aktywny",
                                L"Note: Due to SchedulerLevels=0, Custom scheduler will be off",
                                L"Примітка: Оскільки SchedulerLevels=0, індивідуальний планувальник не буде активним"));
    }

    const uint32_t budget = static_cast<uint32_t>(physicalBytes / 1048576 * s.m_dwMaxMemRatioForTempReg / 100);
    apply.m_bTempBudgetChanged = budget != current.m_settings.m_dwTempRegisterBudgetMB;
    s.m_dwTempRegisterBudgetMB = budget;
    apply.m_bManualControlChanged = s.m_bEnableManualEngineControl != current.m_settings.m_bEnableManualEngineControl;
    apply.m_bAccepted = true;
    return apply;
}

void CommitOptions(const TOptionsApply& apply, TProblemCollection* collection)
{
    if (!apply.m_bAccepted)
        return;
    SetSettings(apply.m_values.m_settings);
    SolvingFlags().m_nThreadsPerLevel.store(apply.m_values.m_dwThreadsPerLevel);
    // Not yet complete: the clean-up depth of the temporary registers (restarted when the share is accepted)
    // comes with the register clean-up that keeps it.
    if (apply.m_bTempBudgetChanged && collection != nullptr) {
        std::lock_guard<std::mutex> lock(collection->m_cs);
        for (auto& [id, problem] : collection->m_mapProblems) {
            if (problem && problem->m_pTemporaryRegister != nullptr)
                problem->m_pTemporaryRegister->ComputeCapacity(apply.m_values.m_settings.m_dwMaxMemRatioForTempReg);
        }
    }
}

uint64_t PhysicalMemoryBytes()
{
    TPhysicalMemoryStatus status;
    return GetPhysicalMemoryStatus(status) ? status.m_qwTotalBytes : 0;
}

TOptionsValues CurrentOptions()
{
    TOptionsValues values;
    values.m_settings = *Settings();
    const uint32_t threads = SolvingFlags().m_nThreadsPerLevel.load();
    values.m_dwThreadsPerLevel = threads != 0 ? threads : GetLogicalProcessorCount();
    if (values.m_dwThreadsPerLevel > 64)
        values.m_dwThreadsPerLevel = 64;
    return values;
}
