#include "ui/window/news.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

std::string TrimBlanks(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// A whole decimal number of at most 9 digits, else -1.
long PlainNumber(const std::string& text)
{
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), ::isdigit))
        return -1;
    return std::strtol(text.c_str(), nullptr, 10);
}

bool VersionPasses(const std::string& filter)
{
    if (filter == "*" || filter == "ANY" || filter == "ALL")
        return true;
    const std::vector<std::string> parts = SplitString(filter, ".");
    if (parts.size() != 2 && parts.size() != 3)
        return false;
    const long major = PlainNumber(parts[0]), minor = PlainNumber(parts[1]);
    const long patch = parts.size() == 3 ? PlainNumber(parts[2]) : 0;
    if (major < 0 || minor < 0 || patch < 0)
        return false;
    return major > 7 || (major == 7 && (minor > 4 || (minor == 4 && patch >= 1)));
}

size_t AppendReply(char* data, size_t size, size_t count, void* out)
{
    std::string& reply = *static_cast<std::string*>(out);
    const size_t bytes = size * count;
    // A news file is small: anything beyond 64 KiB is cut off.
    if (reply.size() + bytes > 65536)
        return 0;
    reply.append(data, bytes);
    return bytes;
}

} // namespace

std::vector<std::string> SplitString(const std::string& text, const std::string& delimiters)
{
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : text) {
        if (delimiters.find(c) != std::string::npos) {
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty())
        pieces.push_back(piece);
    return pieces;
}

uint64_t ParseNewsMessage(const std::string& line, uint64_t lastShown, std::string* text)
{
    std::vector<std::string> fields = SplitString(line, ";");
    if (fields.size() != 4)
        return 0;
    for (std::string& field : fields)
        field = TrimBlanks(field);
    // The id: an optional sign and leading digits (0 without any), taken as an unsigned 64-bit value.
    const uint64_t id = static_cast<uint64_t>(std::strtoll(fields[0].c_str(), nullptr, 10));
    if (id <= lastShown)
        return 0;
    if (!VersionPasses(Upper(fields[1])))
        return 0;
    if (text != nullptr)
        *text = fields[3];
    return id;
}

uint64_t ProcessNewsMessages(const std::string& reply, uint64_t lastShown,
                             const std::function<void(const std::string& text)>& show)
{
    for (const std::string& raw : SplitString(reply, "\n")) {
        std::string line = TrimBlanks(raw);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.compare(0, 2, "//") == 0)
            continue;
        std::string text;
        if (const uint64_t id = ParseNewsMessage(line, lastShown, &text)) {
            show(text);
            return id;
        }
    }
    return 0;
}

std::string FetchNews(const std::string& server, const std::string& path)
{
    if (server.empty())
        return std::string();
    std::string url = server;
    if (url.find("://") == std::string::npos)
        url = "http://" + url;
    if (url.compare(0, 7, "http://") != 0 && url.compare(0, 8, "https://") != 0)
        return std::string();
    if (url.back() != '/')
        url += '/';
    url += path;
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
        return std::string();
    std::string reply;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 5L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendReply);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    long status = 0;
    const bool ok = curl_easy_perform(curl) == CURLE_OK &&
                    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
    curl_easy_cleanup(curl);
    return ok ? reply : std::string();
}
