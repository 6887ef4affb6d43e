// News messages: at start the program may fetch a short text file from the news server named by the settings
// and show at most one new message from it. The reply is untrusted text: it is only ever shown as plain text.
// An empty server name (the default) makes no request at all.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Cuts the text at every delimiter character; every delimiter ends a piece (so adjacent delimiters give an empty
// piece), and the rest after the last delimiter is a piece only when it is not empty.
std::vector<std::string> SplitString(const std::string& text, const std::string& delimiters);

// The id of the message the line shows, or 0: four ';' fields (id, version filter, unused, text), an id above
// lastShown and a filter that admits this version ("*", "ANY", "ALL", or a major.minor[.patch] above 7.4.0).
// text receives the message when the result is not 0.
uint64_t ParseNewsMessage(const std::string& line, uint64_t lastShown, std::string* text);

// Shows (through show) the first new message of the reply and returns its id, or 0 when none was shown.
uint64_t ProcessNewsMessages(const std::string& reply, uint64_t lastShown,
                             const std::function<void(const std::string& text)>& show);

// Fetches "<server>/<path>" (http or https only; the server name is a host, optionally with a scheme) with short
// timeouts; empty on any failure, and at once without a request when the server is empty.
std::string FetchNews(const std::string& server, const std::string& path);
