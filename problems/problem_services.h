// Connects the problem object (core) with the layers above it: the temporary register is built, sized and filled
// through these services, and the register asks the problem for its safe mode. Call once at start-up, before
// the first problem is built.
#pragma once

void InstallProblemServices();
