// File helpers of the dialogs and of the data-file tools: a rename that never replaces an existing file and
// retries with growing pauses, and the widening of a file of 8-bit values into 16-bit values in place.
#pragma once

#include <string>

// Renames oldName to newName; a rename onto an existing file fails (callers delete the target first when they
// mean to replace it). After the i-th failure (i from 0) it waits i * 100 ms and tries again while fewer than
// `retries` retries were made, so 0 retries is one attempt. 0 when the last attempt succeeded, else its errno.
int RenameWithRetries(const std::string& oldName, const std::string& newName, unsigned retries);

// Moves the file to backupName (an existing file of that name is first moved aside to backupName + ".BAK", or
// ".BAK1", ".BAK2", ... when that is taken) and writes the file anew with each byte b of the old one as the 16-bit
// little-endian value b. True when done; on any failure the old file is back under its own name.
bool WidenFileTo16Bit(const std::string& fileName, const std::string& backupName);
