#include "core/problem/ui_services.h"

#include <atomic>

namespace {

class TSilentUi : public TSolvingUi {
public:
    void ShowMessage(const std::wstring&, const std::wstring&, TMessageIcon) override {}
    TAnswer AskQuestion(const std::wstring&, const std::wstring&, TQuestionButtons, TAnswer defaultAnswer) override
    {
        return defaultAnswer;
    }
};

TSilentUi g_silentUi;
std::atomic<TSolvingUi*> g_ui{&g_silentUi};

} // namespace

TSolvingUi& SolvingUi() { return *g_ui.load(); }

void SetSolvingUi(TSolvingUi* ui) { g_ui.store(ui != nullptr ? ui : &g_silentUi); }
