#include "ui/models/small_dialogs.h"

#include "core/problem/chess_problem.h"
#include "core/rules/chessboard.h"
#include "core/rules/move_text.h"
#include "core/texts/text_utils.h"
#include "problems/sort_indications.h"

std::wstring SortIndicationsFieldText(const TChessProblem& problem)
{
    return ToWide(SortIndicationsToText(problem.m_FileSortIndications));
}

bool ApplySortIndicationsText(TChessProblem& problem, const std::wstring& text, TDialogMessages& messages)
{
    try {
        ParseSortIndications(problem.m_FileSortIndications, TrimSpaces(ToNarrow(text.substr(0, 1023))));
        return true;
    } catch (const std::string& error) {
        AddInformation(messages, ToWide(error));
    } catch (const std::wstring& error) {
        AddInformation(messages, error);
    } catch (const ChessException& error) {
        AddInformation(messages, ToWide(error.Message()));
    }
    return false;
}

bool ReadEnteredMove(const std::wstring& text, TMove& move, TDialogMessages& messages)
{
    TMove read{};
    try {
        String2Move(read, TrimSpaces(ToNarrow(text.substr(0, 1023))), true);
        move = read;
        return true;
    } catch (const ChessException& error) {
        AddInformation(messages, ToWide(error.Message()));
    } catch (const std::string& error) {
        AddInformation(messages, ToWide(error));
    }
    move = TMove{};
    return false;
}

TSaveTempRegisterChoice& SaveTempRegisterChoice()
{
    static TSaveTempRegisterChoice choice;
    return choice;
}

std::wstring SaveTempRegisterText(int control)
{
    switch (control) {
    case 0:
        return SelectLanguageText(L"Zapis rejestru tymczasowego do pliku", L"Save temporary register data to disk",
                                  L"Запис тимчасового реєстру у файл");
    case 1711: return SelectLanguageText(L"Maksymalny rozmiar pliku:", L"Excpected max.file size:", L"Макс.розмір файлу:");
    case 1715:
        return SelectLanguageText(L"Kompresja danych", L"Compress data", L"Стиснення даних                     ");
    case 2: return SelectLanguageText(L"&Anuluj", L"&Cancel", L"Скасувати");
    default: return std::wstring();
    }
}

bool ApplySaveTempRegisterForm(const std::wstring& sizeText, bool compressed, TDialogMessages& messages)
{
    const int64_t value = LeadingNumber(TrimSpaces(ToNarrow(sizeText.substr(0, 1023))));
    if (value <= 0 || value > INT32_MAX) {
        AddInformation(messages, SelectLanguageText(L"Niepoprawna wartość", L"Invalid value", L"Недійсне значення"));
        return false;
    }
    SaveTempRegisterChoice().m_nMaxSizeMB = static_cast<int32_t>(value);
    SaveTempRegisterChoice().m_bCompressed = compressed ? 1 : 0;
    return true;
}
