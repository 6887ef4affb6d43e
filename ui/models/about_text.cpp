#include "ui/models/about_text.h"

#include "core/texts/text_utils.h"
#include "ui/models/dialog_form.h"

namespace {

constexpr const char* PRODUCT_NAME = "Oskavell";
constexpr int VERSION[3] = {7, 4, 1};
constexpr int REVISION = 984;
// The maker's addresses and the tool the engine's threading was validated with.
constexpr const wchar_t* MAKER_ADDRESS = L"https://oskavell.example.org";
constexpr const wchar_t* CONTACT_ADDRESS = L"oskavell@example.org";
constexpr const wchar_t* VALIDATION_TOOL = L"ThreadSanitizer (data race detector)";
constexpr const wchar_t* VALIDATION_TOOL_ADDRESS = L"https://github.com/google/sanitizers";


} // namespace

std::string GetVersionText()
{
    return std::to_string(VERSION[0]) + "." + std::to_string(VERSION[1]) + "." + std::to_string(VERSION[2]);
}

std::wstring BuildAboutText()
{
    const std::string head = std::string(PRODUCT_NAME) + "\nVer. " + GetVersionText() + " rev. " +
                             std::to_string(REVISION) + " " + std::to_string(sizeof(void*) * 8) +
                             "bit for (at least) Linux (" + __DATE__ + " " + __TIME__ + ")";
    std::wstring text = ToWide(head) + L"\n\n" + MAKER_ADDRESS + L"\n";
    text += SelectLanguageText(L"E-mail: ", L"Email: ", L"Електронна адреса: ");
    text += CONTACT_ADDRESS;
    text += L"\n";
    text += SelectLanguageText(
        L"(nie mogę zagwarantować, że odpowiem na wszystkie e-maile - to zależy od ich ilości)",
        L"(I cannot guarantee that I will be able to answer/address all the emails - it depends on the quantity of them)",
        L"(Я не можу гарантувати, що зможу відповісти/адресувати всі електронні листи - це залежить від їх кількості)");
    text += L"\n\n";
    text += SelectLanguageText(
        L"Od wersji 3.0 dodane zostało wsparcie dla języka ukraińskiego - jest to symboliczny gest solidarności w "
        L"niezwykle trudnych czasach dla narodu ukraińskiego.",
        L"From version 3.0, support for the Ukrainian language has been added - it is a symbolic gesture of solidarity "
        L"in extremely difficult times for the Ukrainian people.",
        L"З версії 3.0 додана підтримка української мови - це символічний жест солідарності у надзвичайно важкі для "
        L"українського народу часи.");
    text += L"\n\n";
    text += SelectLanguageText(L"Niezawodność silnika dodatkowo zweryfikowana przy pomocy",
                               L"Engine robustness validated with", L"Міцність двигуна підтверджена");
    text += std::wstring(L" ") + VALIDATION_TOOL + L"\n" + VALIDATION_TOOL_ADDRESS;
    return text;
}

std::wstring AboutWindowTitle() { return SelectLanguageText(L"O programie", L"About", L"Про програму"); }

std::vector<std::wstring> SplitAboutTextAtLinks(const std::wstring& text)
{
    const std::wstring upper = UpperAscii(text);
    std::vector<std::wstring> pieces;
    size_t at = 0;
    while (at < text.size()) {
        const size_t https = upper.find(L"HTTPS://", at);
        const size_t http = upper.find(L"HTTP://", at);
        const size_t link = std::min(https, http);
        size_t end;
        if (link == at) {
            end = std::min(text.find(L' ', at), text.find(L'\n', at));
            end = std::min(end, text.size());
        } else {
            end = link == std::wstring::npos ? text.size() : link;
        }
        pieces.push_back(text.substr(at, end - at));
        at = end;
    }
    return pieces;
}

bool IsAboutLinkPiece(const std::wstring& piece)
{
    const std::wstring upper = UpperAscii(piece.substr(0, 8));
    return upper.starts_with(L"HTTPS://") || upper.starts_with(L"HTTP://");
}
