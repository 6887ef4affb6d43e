#include "register/register_services.h"

#include <atomic>
#include <cstdio>

namespace {

IRegisterUserInterface DefaultUserInterface;
std::atomic<IRegisterUserInterface*> CurrentUserInterface{&DefaultUserInterface};
TRegisterProblemServices ProblemServices;

} // namespace

void IRegisterUserInterface::ShowMessage(const std::string& caption, const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

IRegisterUserInterface& RegisterUserInterface()
{
    return *CurrentUserInterface.load(std::memory_order_acquire);
}

void SetRegisterUserInterface(IRegisterUserInterface* userInterface)
{
    CurrentUserInterface.store(userInterface != nullptr ? userInterface : &DefaultUserInterface,
                               std::memory_order_release);
}

const TRegisterProblemServices& RegisterProblemServices()
{
    return ProblemServices;
}

void SetRegisterProblemServices(const TRegisterProblemServices& services)
{
    ProblemServices = services;
}
