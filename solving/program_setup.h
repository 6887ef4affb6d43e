// What the program does once at start-up, before the first problem is built or solved: the settings of
// "options.ini" are read, the services that connect the problem object, the register files and the position
// core with the layers above them are installed, and the front end's user interface is put in force. The
// command line calls it at its start, the desktop window calls the same, and tests may call it too.
#pragma once

class TSolvingUi;

// Reads "options.ini" of the working directory (a missing file means the defaults) and installs the services
// the first time it is called; later calls only install the user interface. ui: the front end's interface
// (null keeps the one in force).
void InitializeHeadlessProgram(TSolvingUi* ui);
