// Opens a web address in the default browser: only an http or https address, handed to the desktop services as
// one URL (never through a shell), so an address taken from a collection file cannot run anything.
#pragma once

#include <string>

// True when the address was accepted and handed over.
bool OpenWebAddress(const std::string& address);
