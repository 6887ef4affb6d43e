#include "ui/window/menu_texts.h"

#include "ui/window/command_ids.h"

namespace {

TMenuRow Popup(const char* pl, const char* uk, const char* en) { return {TMenuRowKind::Popup, 0, pl, uk, en}; }
TMenuRow End() { return {TMenuRowKind::End, 0, "", "", ""}; }
TMenuRow Separator() { return {TMenuRowKind::Separator, 0, "", "", ""}; }
TMenuRow Item(uint16_t id, const char* pl, const char* uk, const char* en) { return {TMenuRowKind::Item, id, pl, uk, en}; }
TMenuRow Check(uint16_t id, const char* pl, const char* uk, const char* en)
{
    return {TMenuRowKind::Item, id, pl, uk, en, true};
}

std::vector<TMenuRow> BuildMainMenu()
{
    using namespace cmd;
    return {
        Popup("&Plik", "Ф&айл", "&File"),
        Item(NEW_FILE, "&Nowy plik", "Новий файл", "&New file"),
        Item(OPEN_DEFAULT_FILE, "&Otwórz domyślny plik (myChessProblems.cp)", "Відкрити типовий файл (myChessProblems.cp)",
             "&Open defaulf file (myChessProblems.cp)"),
        Item(OPEN_SAMPLE_FILE, "Otwórz &przykładowe kompozycje (sample_problems.cp)",
             "Відкрити приклади композицій (sample_problems.cp)",
             "&Open sample compositions (&sample_problems.cp)"),
        Item(OPEN_FILE, "Otwórz plik z problemami szachowymi (.cp) ...\tCtrl+O",
             "Відкрити файл із шаховими задачами (.cp) ...\tCtrl+O",
             "Open file with chess problems (.cp) ...\tCtrl+O"),
        Item(SAVE, "&Zapisz zmiany\tCtrl + S", "Зберегти зміни\tCtrl + S", "&Save changes\tCtrl + S"),
        Item(SAVE_AS, "Zapisz j&ako...", "Зберегти як...", "Save &as..."),
        Separator(),
        Item(APPEND_FILE, "&Dołącz problemy z innego pliku .cp...", "Додати задачі з іншого файлу .cp...",
             "&Append problems from another .cp file..."),
        Item(REMOVE_FILE_PROBLEMS, "&Usuń problemy obecne w innym pliku .cp...",
             "Вилучити задачі, наявні в іншому файлі .cp...",
             "&Remove problems that are present in another .cp file..."),
        Separator(),
        Item(EXIT, "&Zakończ", "Ви&хід", "E&xit"),
        End(),

        Popup("&Pozycja", "&Позиція", "&Position"),
        Item(COPY, "Kopiuj\tCtrl+C", "Копіювати\tCtrl+C", "Copy\tCtrl+C"),
        Item(COPY_NO_VARIANTS, "Kopiuj bez wariantów", "Копіювати без варіантів", "Copy without variants"),
        Item(COPY_NO_VARIANTS_TAGS, "Kopiuj bez wariantów i tagów", "Копіювати без варіантів і тегів",
             "Copy without variants or tags"),
        Item(COPY_FEN, "Kopiuj kod FEN pozycji\tCtrl+Shift+C", "Копіювати код FEN позиції\tCtrl+Shift+C",
             "Copy FEN code of position\tCtrl+Shift+C"),
        Item(COPY_FULL_FEN, "Kopiuj pełny kod FEN pozycji", "Копіювати повний код FEN позиції",
             "Copy full FEN code of position"),
        Item(PASTE, "Wklej (pozycję/FEN/ruchy)\tCtrl+V", "Вставити (позицію/FEN/ходи)\tCtrl+V",
             "Paste (position/FEN/moves)\tCtrl+V"),
        Item(PASTE_MIRROR, "Wklej jako lustrzane odbicie", "Вставити дзеркально", "Paste as mirror"),
        Separator(),
        Item(ROTATE_POSITION, "Obróć pozycję o 90°", "Поверніть положення на 90°", "Rotate position 90°"),
        Item(SWAP_COLOURS, "Zamień czarne i białe", "Поміняти чорних і білих", "Swap black and white"),
        Item(SHIFT_LEFT, "Przesuń pozycję w lewo\tCtrl+L", "Зсунути позицію ліворуч\tCtrl+L",
             "Shift position left\tCtrl+L"),
        Item(SHIFT_RIGHT, "Przesuń pozycję w prawo\tCtrl+R", "Зсунути позицію праворуч\tCtrl+R",
             "Shift position right\tCtrl+R"),
        Item(SHIFT_UP, "Przesuń pozycję w górę\tCtrl+U", "Зсунути позицію вгору\tCtrl+U", "Shift position up\tCtrl+U"),
        Item(SHIFT_DOWN, "Przesuń pozycję w dół\tCtrl+D", "Зсунути позицію вниз\tCtrl+D",
             "Shift position down\tCtrl+D"),
        Separator(),
        Item(COPY_MOVES_SHORT, "Kopiuj ruchy - notacja skrócona", "Копіювати ходи - коротка нотація",
             "Copy moves - short notation"),
        Item(COPY_MOVES_FULL, "Kopiuj ruchy - notacja pełna", "Копіювати ходи - повна нотація",
             "Copy moves - full notation"),
        Item(COPY_VARIANTS_SHORT, "Kopiuj warianty - notacja skrócona", "Копіювати варіанти - коротка нотація",
             "Copy variants - short notation"),
        Item(COPY_VARIANTS_FULL, "Kopiuj warianty - notacja pełna", "Копіювати варіанти - повна нотація",
             "Copy variants - full notation"),
        Separator(),
        Check(TOGGLE_POSITION_SETTING, "Włącz/wyłącz tryb ustawiania pozycji",
              "Увімкнути/вимкнути режим розстановки позиції", "Switch on/off position setting mode"),
        Item(STIPULATION_UP, "Zwiększ liczbę ruchów (#n)\tKliknij strzałkę w górę",
             "Збільшити кількість ходів (#n)\tКлацніть стрілку вгору", "Increase stipulation (#n)\tClick arrow up"),
        Item(STIPULATION_DOWN, "Zmniejsz liczbę ruchów (#n)\tKliknij strzałkę w dół",
             "Зменшити кількість ходів (#n)\tКлацніть стрілку вниз", "Decrease stipulation (#n)\tClick arrow down"),
        Item(STIPULATION_UP_10, "Zwiększ liczbę ruchów (#n) o 10\tPrawy klik na strzałce w górę",
             "Збільшити кількість ходів (#n) на 10\tПравий клік на стрілці вгору",
             "Increase stipulation (#n) by 10\tRight click arrow up"),
        Item(STIPULATION_DOWN_10, "Zmniejsz liczbę ruchów (#n) o 10\tPrawy klik na strzałce w dół",
             "Зменшити кількість ходів (#n) на 10\tПравий клік на стрілці вниз",
             "Decrease stipulation (#n) by 10\tRight click arrow down"),
        Separator(),
        Item(UNDO_CHANGE, "Cofnij ostatnią zmianę\tCtrl+Z", "Скасувати останню зміну\tCtrl+Z", "Undo last change\tCtrl+Z"),
        Item(REDO_CHANGE, "Ponów ostatnią zmianę\tCtrl+Y", "Повторити останню зміну\tCtrl+Y", "Redo last change\tCtrl+Y"),
        End(),

        Popup("P&roblem", "Проблема", "P&roblem"),
        Popup("Rodzaj problemu", "Тип задачі", "Problem type"),
        Check(DIRECT_MATE, "Dwu-,Trzy-/Wielochodówka", "Дво-,Три-/Багатоходівка", "Two-,Three-/Moremover"),
        Check(SELFMATE, "Samomat", "Cáмомат", "Selfmate"),
        Check(HELPMATE, "Mat pomocniczy", "Кооперативний мат", "Helpmate"),
        End(),
        Separator(),
        Item(SOLVE, "&Rozwiąż problem\tF5", "Розв'язати задачу\tF5", "&Solve problem\tF5"),
        Item(SOLVE_ALL, "Znajdź &wszystkie rozwiązania (prawy klik na przycisku Start)\tShift+F5",
             "Знайти всі розв'язки (правий клік на кнопці Старт)\tShift+F5",
             "Find &all solutions(right click on Start button)\tShift+F5"),
        Item(BLACK_DEFENCE, "Znajdź najlepszą obronę &czarnych\tF5", "Знайти найкращий захист чорних\tF5",
             "Find best defence for &black\tF5"),
        Item(BLACK_DEFENCE_THOROUGH, "Znajdź najlepszą obronę czarnych - dokładniejsze &szukanie\tprawy klik myszą",
             "Знайти найкращий захист чорних - ретельніший пошук\tправий клік мишею",
             "Find best defence for black - more &thorough search\tright mouseclick"),
        Item(ANALYSIS_SETTINGS, "Pokaż ustawienia bieżącej analizy", "Показати налаштування поточного аналізу",
             "Show settings of current analysis"),
        Item(STOP, "&Zatrzymaj rozwiązywanie", "Зупинити розв'язування", "&Stop solving"),
        Item(SOLVE_MAIN_VARIANT, "Rozwiąż i pokaż cały główny &wariant\tAlt+F5 lub środkowy klik",
             "Розв'язати й показати весь основний варіант\tAlt+F5 або середній клік",
             "Solve and show whole main &variant\tAlt+F5 or middle-click"),
        Item(PAUSE, "&Wstrzymaj (prawy klik)", "Призупинити (правий клік)", "&Pause (right click)"),
        Item(PAUSE_ONE_THREAD, "Wstrzymaj &jeden wątek (prawy klik + ctrl)", "Призупинити один потік (правий клік + ctrl)",
             "&Pause one thread (right click + ctrl)"),
        Item(RESUME, "&Wznów rozwiązywanie", "Продовжити розв'язування", "&Resume solving"),
        Separator(),
        Item(MOVE_BACK, "&Cofnij ruch", "Хід назад", "&Move back"),
        Item(REDO_MOVE, "&Powtórz ruch", "Повторити хід", "Re&do move"),
        Item(COMMENT_LAST_MOVE, "Dodaj/edytuj &komentarz do ostatniego ruchu\tprawy klik myszą",
             "Додати/змінити коментар до останнього ходу\tправий клік мишею",
             "Add/edit &comment to last move\tright mouseclick"),
        Separator(),
        Item(NEXT_PROBLEM, "&Następny problem\tCtrl+Shift+Strzałka w prawo", "Наступна задача\tCtrl+Shift+Стрілка праворуч",
             "&Next problem\tCtrl+Shift+Right arrow"),
        Item(PREVIOUS_PROBLEM, "&Poprzedni problem\tStrzałka w lewo", "Попередня задача\tСтрілка ліворуч",
             "&Previous problem\tLeft arrow"),
        Item(NEW_PROBLEM, "&Nowy problem\tCtrl+N", "Нова задача\tCtrl+N", "&New problem\tCtrl+N"),
        Item(FIRST_PROBLEM, "Idź do &pierwszego problemu\tCtrl+Home", "Перейти до першої задачі\tCtrl+Home",
             "Go to &first problem\tCtrl+Home"),
        Item(LAST_PROBLEM, "Idź do &ostatniego problemu\tCtrl+End", "Перейти до останньої задачі\tCtrl+End",
             "Go to &last problem\tCtrl+End"),
        Item(HISTORY_BACK, "Idź do poprzednio oglądanego problemu\tCtrl Minus",
             "Перейти до раніше переглянутої задачі\tCtrl Minus", "Go to previously viewed problem\tCtrl Minus"),
        Item(HISTORY_FORWARD, "Powrót z Ctrl-Minus\tCtrl Plus", "Повернутися з Ctrl-Minus\tCtrl Plus",
             "Return from Ctrl-Minus\tCtrl Plus"),
        Separator(),
        Item(ADD_TAG, "Dodaj tag do problemu...\tCtrl+T", "Додати тег до задачі...\tCtrl+T",
             "Add tag to the problem...\tCtrl+T"),
        Item(REMOVE_TAG, "Usuń tag z bieżącego problemu...\tCtrl+Shift+T", "Вилучити тег із поточної задачі...\tCtrl+Shift+T",
             "Remove tag from current problem...\tCtrl+Shift+T"),
        Item(APPEND_TAGS, "Dołącz zestaw tagów z innego pliku .cp...", "Додати набір тегів з іншого файлу .cp...",
             "Append set of tags from other .cp file..."),
        Separator(),
        Item(FIND_PROBLEM, "Znajdź problem...\tCtrl+F", "Знайти задачу...\tCtrl+F", "Find problem...\tCtrl+F"),
        Item(FIND_SIMILAR, "Znajdź podobne pozycje", "Знайти схожі позиції", "Find similar positions"),
        Item(FIND_NEXT, "Znajdź następny\tF3", "Знайти наступну\tF3", "Find next\tF3"),
        Item(FIND_PREVIOUS, "Znajdź poprzedni\tShift+F3", "Знайти попередню\tShift+F3", "Find previous\tShift+F3"),
        Item(SELECT_PROBLEM_NUMBER, "Wybierz numer problemu...\tCtrl+G", "Вибрати номер задачі...\tCtrl+G",
             "Select problem number...\tCtrl+G"),
        Item(SELECT_PROBLEM_LIST, "Wybierz problem z listy...\tCtrl+Shift+G", "Вибрати задачу зі списку...\tCtrl+Shift+G",
             "Select problem from list...\tCtrl+Shift+G"),
        End(),

        Popup("&Widok", "&Вигляд", "&View"),
        Check(ROTATE_BOARD_VIEW, "&Obróć widok szachownicy", "Повернути вигляд шахівниці", "&Rotate chessboard view"),
        Item(ENLARGE_PROGRESS, "&Powiększ/zmniejsz obszar informacji o postępie",
             "Збільшити/зменшити область інформації про перебіг",
             "&Enlarge/minimize progress information area"),
        End(),

        Popup("&Wariant", "Варіант", "Var&iant"),
        Item(SAVE_MAIN_VARIANT, "Zapisz ruchy jako wariant główny", "Зберегти ходи як основний варіант",
             "Save moves as main variant"),
        Item(SAVE_VARIANT, "Zapisz ruchy jako wariant...", "Зберегти ходи як варіант...", "Save moves as variant..."),
        Separator(),
        Item(SHOW_MAIN_VARIANT, "Pokaż wariant główny", "Показати основний варіант", "Show main variant"),
        Item(SHOW_VARIANT, "Pokaż wariant...", "Показати варіант...", "Show variant..."),
        Item(ANIMATE_MAIN_VARIANT, "Animuj wariant główny", "Анімувати основний варіант", "Animate main variant"),
        Item(ANIMATE_VARIANT, "Animuj wariant...", "Анімувати варіант...", "Animate variant..."),
        Item(STOP_ANIMATION, "Zatrzymaj animację wariantu", "Зупинити анімацію варіанта", "Stop variant animation"),
        Separator(),
        Item(REMOVE_VARIANT, "Usuń wariant...", "Вилучити варіант...", "Remove variant..."),
        End(),

        Popup("&Zaawansowane", "&Додатково", "&Advanced"),
        Item(HEURISTICS_SOLVE, "Wybierz &heurystyki i znajdź rozwiązanie\tCtrl+F5", "Вибрати евристики й знайти розв'язок\tCtrl+F5",
             "Select &heuristics and find solution\tCtrl+F5"),
        Item(HEURISTICS_SOLVE_ALL, "Wybierz &heurystyki i znajdź wszystkie rozwiązania\tShift+Ctrl+F5",
             "Вибрати евристики й знайти всі розв'язки\tShift+Ctrl+F5",
             "Select &heuristics and find all solutions\tShift+Ctrl+F5"),
        Item(SKIP_MOVE, "Pomiń analizę bieżącego ruchu i przejdź do &następnego",
             "Пропустити аналіз поточного ходу й перейти до наступного",
             "Skip analysis of current move and go to the &next one"),
        Item(SKIP_TO_ENTERED_MOVE, "Przejdź do ruchu...", "Перейти до ходу...", "Skip to..."),
        Item(SORT_INDICATIONS, "Wskazówki &sortowania...\tCtrl+W", "Вказівки сортування...\tCtrl+W",
             "Sort &indications...\tCtrl+W"),
        Item(OPTIONS, "&Opcje", "Параметри", "&Options"),
        Separator(),
        Item(SAVE_TEMP_REGISTER, "Zapisz rejestr tymczasowy bieżącego problemu",
             "Зберегти тимчасовий реєстр поточної задачі", "Save temporary register of current problem"),
        Item(SAVE_TEMP_REGISTER_AS, "Zapisz rejestr tymczasowy bieżącego problemu jako...",
             "Зберегти тимчасовий реєстр поточної задачі як...", "Save temporary register of current problem as..."),
        Item(READ_TEMP_REGISTER, "Wczytaj rejestr tymczasowy bieżącego problemu z domyślnego pliku",
             "Прочитати тимчасовий реєстр поточної задачі з типового файлу",
             "Read temporary register of current problem from default file"),
        Item(READ_TEMP_REGISTER_FROM, "Wczytaj rejestr tymczasowy z pliku...", "Прочитати тимчасовий реєстр з файлу...",
             "Read temporary register from file..."),
        Item(CLEAR_TEMP_REGISTER, "Wyczyść rejestr tymczasowy bieżącego problemu",
             "Очистити тимчасовий реєстр поточної задачі", "Clear temporary register of current problem"),
        Separator(),
        Item(REGRESSION_TEST, "Uruchom test regresyjny (rozwiąż wszystkie problemy bieżącego pliku)",
             "Запустити регресійний тест (розв'язати всі задачі поточного файлу)",
             "Run regression test (solve all problems in the current file)"),
        Item(QUICK_REGRESSION_TEST, "Uruchom szybki test regresyjny (każdy problem nie dłużej niż 64 s)",
             "Запустити швидкий регресійний тест (кожна задача не довше 64 с)",
             "Run quick regression test (solve single problem for no longer than 64 sec.)"),
        Separator(),
        Item(POSITION_ID, "Wyświetl &identyfikator bieżącej pozycji i skopiuj go do schowka",
             "Показати ідентифікатор поточної позиції й скопіювати його в буфер обміну",
             "Display &id of current position and copy it to clipboard"),
        Item(GLOBAL_REGISTER_STATUS, "Wyświetl stan rejestru globalnego (danych przeliczonych w pamięci)",
             "Показати стан глобального реєстру (попередньо обчислених даних у пам'яті)",
             "Display current status of global register (precalculated data in memory)"),
        Item(VERIFY_PRECALC_FILES, "Sprawdź pliki danych przeliczonych (rejestru globalnego) na dysku",
             "Перевірити файли попередньо обчислених даних (глобального реєстру) на диску",
             "Verify files of precalulcated data (global register) on disk"),
        Item(VERIFY_PRECALC_RESUME, "Sprawdź pliki danych przeliczonych na dysku - wznów od bieżącego typu pozycji",
             "Перевірити файли попередньо обчислених даних на диску - продовжити з поточного типу позиції",
             "Verify files of precalulcated data on disk - resume from cur.pos.type"),
        Item(MAX_MATE_NEXT, "Pokaż &maks. #n dla pozycji tego typu + następna pozycja\tCtrl+M",
             "Показати макс. #n для позицій цього типу + наступна позиція\tCtrl+M",
             "Show &max #n for positions of this type + next position\tCtrl+M"),
        Item(MAX_MATE_PREVIOUS, "Pokaż maks. #n dla pozycji tego typu - poprzednia pozycja\tCtrl+M",
             "Показати макс. #n для позицій цього типу - попередня позиція\tCtrl+M",
             "Show max #n for positions of this type - previous position\tCtrl+M"),
        Item(POSITION_INFO, "&Informacje o pozycji\tCtrl+I", "Інформація про позицію\tCtrl+I",
             "&Information about position\tCtrl+I"),
        Item(PASTE_BY_INDEX, "Wklej pozycję tego typu według indeksu", "Вставити позицію цього типу за індексом",
             "Paste position of this type by index"),
        Item(PREVIOUS_OF_TYPE, "Poprzednia pozycja tego typu\tShift+Ctrl+P", "Попередня позиція цього типу\tShift+Ctrl+P",
             "Previous position of this type\tShift+Ctrl+P"),
        Item(NEXT_OF_TYPE, "Następna pozycja tego typu\tShift+Ctrl+N", "Наступна позиція цього типу\tShift+Ctrl+N",
             "Next position of this type\tShift+Ctrl+N"),
        Item(VERIFY_PRECALC, "Sprawdź poprawność wygenerowanych danych przeliczonych (Nalimov) dla tego typu pozycji",
             "Перевірити правильність згенерованих попередньо обчислених даних (Nalimov) для цього типу позиції",
             "Verify correctness of generated precalculated data (Nalimov) for this position type"),
        Item(VERIFY_PARTIAL_PRECALC, "Sprawdź poprawność częściowo wygenerowanych danych przeliczonych dla tego typu pozycji",
             "Перевірити правильність частково згенерованих попередньо обчислених даних для цього типу позиції",
             "Verify correctness of partially generated precalculated data for this position type"),
        Item(PRECALCULATE, "&Przelicz dane (tablice Nalimova) dla tego typu pozycji",
             "Попередньо обчислити дані (таблиці Налімова) для цього типу позиції",
             "&Precalculate data (Nalimov tablebases) for this position type"),
        Separator(),
        Item(FEN_SEARCH_OTHER_FILE, "Sprawdź, czy kody FEN z wybranego pliku (dowolny format tekstowy) są w bieżącym pliku...",
             "Перевірити, чи коди FEN з вибраного файлу (будь-який текстовий формат) є в поточному файлі...",
             "Check if FEN codes from selected file (any text format) exist in the current file..."),
        End(),

        Popup("Prio&rytet", "Пріоритет", "Priori&ty"),
        Check(PRIORITY_HIGH, "&Wysoki", "Високий", "&High"),
        Check(PRIORITY_ABOVE_NORMAL, "Powyżej &normalnego", "Вище норми", "&Above normal"),
        Check(PRIORITY_NORMAL, "&Normalny", "Нормальний", "&Normal"),
        Check(PRIORITY_BELOW_NORMAL, "&Poniżej normalnego (zalecany)", "Нижче норми (рекомендовано)",
              "&Below normal (recommended)"),
        Check(PRIORITY_LOW, "&Niski", "Низький", "&Low"),
        Separator(),
        Popup("Koligacja &procesorów", "Прив'язка до процесорів", "Processor &affinity"),
        End(),
        End(),

        Popup("Pomo&c", "Довідка", "&Help"),
        Item(ABOUT, "&O programie", "Про програму", "&About"),
        Item(OPEN_README, "&Otwórz readme.txt", "Відкрити readme.txt", "&Open readme.txt"),
        Item(OPEN_MANUAL, "Otwórz &instrukcję (szybki start)", "Відкрити посібник (швидкий старт)",
             "Open &manual (quick start)"),
        Item(THREADS_INFO, "&Wątki...", "Потоки...", "&Threads..."),
        End(),

        Popup("&Language/Język/Mова", "&Language/Język/Mова", "&Language/Język/Mова"),
        Check(LANGUAGE_POLISH, "&Polski", "&Polski", "&Polski"),
        Check(LANGUAGE_ENGLISH, "&English", "&English", "&English"),
        Check(LANGUAGE_UKRAINIAN, "Українськ&а", "Українськ&а", "Українськ&а"),
        End(),
    };
}

} // namespace

const std::vector<TMenuRow>& MainMenuRows()
{
    static const std::vector<TMenuRow> rows = BuildMainMenu();
    return rows;
}

const char* LanguageText(int language, const char* pl, const char* en, const char* uk)
{
    return language == 0 ? pl : language == 2 ? uk : en;
}

const char* RowText(const TMenuRow& row, int language) { return LanguageText(language, row.m_pl, row.m_en, row.m_uk); }

std::string CommandText(uint16_t id, int language)
{
    for (const TMenuRow& row : MainMenuRows())
        if (row.m_kind == TMenuRowKind::Item && row.m_nId == id)
            return RowText(row, language);
    return std::string();
}

const std::vector<TAccelerator>& AcceleratorTable()
{
    using namespace cmd;
    static const std::vector<TAccelerator> table = {
        {"Ctrl+C", ACC_COPY},          {"Ctrl+Shift+C", COPY_FEN},       {"Ctrl+V", ACC_PASTE},
        {"Ctrl+F", ACC_FIND},          {"Ctrl+G", ACC_SELECT_NUMBER},    {"Ctrl+Shift+G", ACC_SELECT_LIST},
        {"Ctrl+N", ACC_NEW_PROBLEM},   {"Ctrl+P", ACC_NO_ACTION},        {"Ctrl+O", ACC_OPEN},
        {"Ctrl+S", ACC_SAVE},          {"Ctrl+I", POSITION_INFO},        {"Ctrl+Shift+P", PREVIOUS_OF_TYPE},
        {"Ctrl+Shift+N", NEXT_OF_TYPE}, {"Ctrl+M", MAX_MATE_NEXT},       {"Ctrl+Shift+M", MAX_MATE_PREVIOUS},
        {"Ctrl+W", SORT_INDICATIONS},  {"Ctrl+L", SHIFT_LEFT},           {"Ctrl+R", SHIFT_RIGHT},
        {"Ctrl+U", SHIFT_UP},          {"Ctrl+D", SHIFT_DOWN},           {"Ctrl+Z", UNDO_CHANGE},
        {"Ctrl+Y", REDO_CHANGE},       {"F3", ACC_FIND_NEXT},            {"Shift+F3", ACC_FIND_PREVIOUS},
        {"F5", ACC_SOLVE},             {"Shift+F5", ACC_SOLVE_ALL},      {"Ctrl+F5", HEURISTICS_SOLVE},
        {"Ctrl+Shift+F5", HEURISTICS_SOLVE_ALL}, {"Alt+F5", ACC_SOLVE_MAIN_VARIANT}, {"Ctrl+Home", ACC_FIRST},
        {"Ctrl+End", ACC_LAST},        {"Ctrl+Shift+D", DOUBTFUL_DIAGNOSTIC}, {"Ctrl+Shift+Right", NEXT_PROBLEM},
        {"Ctrl+Shift+Left", PREVIOUS_PROBLEM}, {"Ctrl+T", ADD_TAG},      {"Ctrl+Shift+T", REMOVE_TAG},
        {"Ctrl+-", HISTORY_BACK},      {"Ctrl+=", HISTORY_FORWARD},
    };
    return table;
}

std::string ToolTipTitle(TTool tool, int language)
{
    struct TTitle {
        const char* m_en;
        const char* m_uk;
    };
    static const TTitle titles[] = {
        {"Click at the top/bottom to increase/decrease number of moves (stipulation) in pos.setting mode",
         "Клацніть угорі/внизу, щоб збільшити/зменшити кількість ходів (умову) в режимі розстановки"},
        {"Move back (right click: move back a few moves)", "Хід назад (правий клік: кілька ходів назад)"},
        {"Redo move (right click: redo a few moves)", "Повторити хід (правий клік: повторити кілька ходів)"},
        {"Save changes to file", "Зберегти зміни у файл"},
        {"Start/stop position setting", "Почати/закінчити розстановку позиції"},
        {"Click at the bottom/top of icon to decrease/increase number of engine threads (applies to 1st move)",
         "Клацніть унизу/вгорі значка, щоб зменшити/збільшити кількість потоків рушія (для 1-го ходу)"},
        {"Change description. You can use links to Pdb/Yacpdb/Meson/Albrecht/Gameknot/chessStar, e.g. Y123",
         "Змінити опис. Можна використовувати посилання на Pdb/Yacpdb/Meson/Albrecht/Gameknot/chessStar, напр. Y123"},
        {"Click to add a tag to the problem", "Клацніть, щоб додати тег до задачі"},
        {"Click to change size of progress information area", "Клацніть, щоб змінити розмір області перебігу"},
        {"Click to select another problem (right click: list with problem descriptions)",
         "Клацніть, щоб вибрати іншу задачу (правий клік: список з описами задач)"},
        {"Number of positions in temporary register (either checkmate or not, mate doubtful or not doubtful)",
         "Кількість позицій у тимчасовому реєстрі (з матом чи без, мат сумнівний чи ні)"},
        {"Start/stop (right click: find all solutions/pause; +Ctrl: display heuristics selection dialog)",
         "Старт/стоп (правий клік: знайти всі розв'язки/пауза; +Ctrl: вибір евристик)"},
        {"Previous problem", "Попередня задача"},
        {"Next problem", "Наступна задача"},
        {"Click at the botton/top of the icon to change thread to peek (A = info from various threads)",
         "Клацніть унизу/вгорі значка, щоб вибрати потік для перегляду (A = дані різних потоків)"},
        {"Check this box to display remaining number of moves (instead of ordinal numbering)",
         "Позначте, щоб показувати кількість ходів, що залишилися (замість порядкової нумерації)"},
        {"Mark as main variant (right click: display context menu)",
         "Позначити як основний варіант (правий клік: контекстне меню)"},
        {"Program options", "Параметри програми"},
    };
    const TTitle& title = titles[static_cast<size_t>(tool)];
    return language == 1 ? title.m_en : language == 2 ? title.m_uk : std::string();
}
