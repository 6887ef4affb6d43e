// What the temporary register needs from the layers above it: the user interface (message box, repaint of the
// main window) and the owning problem (safe mode, automatic save). The register sits below both, so they are
// handed in here as an interface and function pointers; until a front sets them the defaults below apply.
#pragma once

#include <cstdint>
#include <string>

class TChessProblem;

// The register's view of the user interface. Implementations must not touch a register's locks: the repaint is
// called while a table is being emptied under its lock. Messages are never shown while a register lock is held.
class IRegisterUserInterface {
public:
    virtual ~IRegisterUserInterface() = default;
    // A message box with one OK button. The default writes "caption: text" to stderr.
    virtual void ShowMessage(const std::string& caption, const std::string& text);
    // True once the main window exists; the long clears repaint it to show the register shrinking.
    virtual bool HasMainWindow() { return false; }
    virtual void RepaintMainWindow() {}
};

// The interface in use (the stderr default until one is set). Set it before any search starts; null restores
// the default.
IRegisterUserInterface& RegisterUserInterface();
void SetRegisterUserInterface(IRegisterUserInterface* userInterface);

// Services of the problem object and of the register files. Any pointer may be null.
struct TRegisterProblemServices {
    // The problem's safe-mode flag. Null (no problem object yet): not in safe mode, as with the default QuickMode.
    bool (*pfnIsSafeMode)(const TChessProblem* problem) = nullptr;
    // The problem's tick (32-bit milliseconds) of its last automatic save, read and written by the clean-up.
    uint32_t (*pfnGetAutoSaveTick)(const TChessProblem* problem) = nullptr;
    void (*pfnSetAutoSaveTick)(TChessProblem* problem, uint32_t tick) = nullptr;
    // BackUpAutoSaveFile, GetAutoSavePath and SaveTempRegister (problem, path, compress, automatic).
    void (*pfnBackUpAutoSaveFile)() = nullptr;
    std::string (*pfnGetAutoSavePath)() = nullptr;
    void (*pfnSaveTempRegister)(TChessProblem* problem, const std::string& path, bool compress, bool automatic) = nullptr;
};

// The services in use. Set them before any search starts.
const TRegisterProblemServices& RegisterProblemServices();
void SetRegisterProblemServices(const TRegisterProblemServices& services);
