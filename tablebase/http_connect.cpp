#include "tablebase/http_connect.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <mutex>

#include <curl/curl.h>

namespace {

void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TCurlUrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TCurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct TCurlStringDeleter {
    void operator()(char* text) const { curl_free(text); }
};

// The part of the URL, or an empty text when it is absent.
std::string UrlPart(CURLU* url, CURLUPart part)
{
    char* raw = nullptr;
    if (curl_url_get(url, part, &raw, 0) != CURLUE_OK || raw == nullptr)
        return std::string();
    std::unique_ptr<char, TCurlStringDeleter> text(raw);
    return std::string(text.get());
}

bool HasUrlPart(CURLU* url, CURLUPart part)
{
    char* raw = nullptr;
    const CURLUcode code = curl_url_get(url, part, &raw, 0);
    curl_free(raw);
    return code == CURLUE_OK;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The media type of a Content-Type value: before any ';', without blanks, in lower case.
std::string MediaType(const char* contentType)
{
    std::string text = contentType != nullptr ? contentType : "";
    const size_t semicolon = text.find(';');
    if (semicolon != std::string::npos)
        text.resize(semicolon);
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : Lower(text.substr(first, last - first + 1));
}

// The object path with every byte that may not stand in a URL as such percent-encoded.
std::string EscapePath(const std::string& path)
{
    static const std::string unsafe = "#\"<>\\^`{|}";
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || unsafe.find(c) != std::string::npos) {
            char escaped[4];
            std::snprintf(escaped, sizeof(escaped), "%%%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

struct TBodySink {
    std::string* m_pBody;
    size_t m_nCap;
    bool m_bOverflow;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user)
{
    TBodySink& sink = *static_cast<TBodySink*>(user);
    const size_t bytes = size * count;
    if (sink.m_pBody->size() + bytes > sink.m_nCap) {
        sink.m_bOverflow = true;
        return 0; // ends the transfer
    }
    // No exception may cross the HTTP library: a failed append ends the transfer.
    try {
        sink.m_pBody->append(data, bytes);
    } catch (...) {
        return 0;
    }
    return bytes;
}

THttpReply Failure(THttpStatus status, std::string reason)
{
    THttpReply reply;
    reply.m_status = status;
    reply.m_reason = std::move(reason);
    return reply;
}

} // namespace

bool IsLoopbackHost(const std::string& host)
{
    if (host == "[::1]" || host == "::1")
        return true;
    int octets[4];
    char tail = 0;
    if (std::sscanf(host.c_str(), "%d.%d.%d.%d%c", &octets[0], &octets[1], &octets[2], &octets[3], &tail) != 4)
        return false;
    for (char c : host)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.')
            return false;
    for (int octet : octets)
        if (octet < 0 || octet > 255)
            return false;
    return octets[0] == 127;
}

HTTPConnect::HTTPConnect(const std::string& baseUrl, const THttpLimits& limits, std::string contentType)
    : m_sBaseUrl(baseUrl), m_sContentType(Lower(std::move(contentType))), m_limits(limits)
{
    if (baseUrl.empty()) {
        m_sRefusal = "no tablebase address is set";
        return;
    }
    InitCurlOnce();
    std::unique_ptr<CURLU, TCurlUrlDeleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, baseUrl.c_str(), 0) != CURLUE_OK) {
        m_sRefusal = "not a valid URL: " + baseUrl;
        return;
    }
    if (HasUrlPart(url.get(), CURLUPART_USER) || HasUrlPart(url.get(), CURLUPART_QUERY) ||
        HasUrlPart(url.get(), CURLUPART_FRAGMENT)) {
        m_sRefusal = "a base URL with user data, a query or a fragment is not accepted: " + baseUrl;
        return;
    }
    const std::string scheme = Lower(UrlPart(url.get(), CURLUPART_SCHEME));
    const std::string host = UrlPart(url.get(), CURLUPART_HOST);
    m_bLoopback = IsLoopbackHost(host);
    if (scheme != "https" && !(scheme == "http" && m_bLoopback)) {
        m_sRefusal = scheme == "http" ? "plain http is accepted for loopback addresses only: " + baseUrl
                                      : "only https and http URLs are accepted: " + baseUrl;
        return;
    }
    // Requests go to curl's own reading of the URL, the one whose host was checked.
    m_sRequestBase = UrlPart(url.get(), CURLUPART_URL);
    if (m_sRequestBase.empty()) {
        m_sRefusal = "not a valid URL: " + baseUrl;
        return;
    }
    if (m_sRequestBase.back() != '/')
        m_sRequestBase += '/';
    m_bUsable = true;
}

THttpReply HTTPConnect::Get(const std::string& objectPath) const
{
    try {
        return Request(objectPath);
    } catch (...) {
        return Failure(THttpStatus::Failed, "Exception occurred in GetHTMLPage()");
    }
}

THttpReply HTTPConnect::Request(const std::string& objectPath) const
{
    if (!m_bUsable)
        return Failure(THttpStatus::NoConnection, m_sRefusal);
    std::unique_ptr<CURL, TCurlDeleter> curl(curl_easy_init());
    if (!curl)
        return Failure(THttpStatus::Failed, "the HTTP library could not start a request");

    const std::string address = m_sRequestBase + EscapePath(objectPath);
    std::string body;
    TBodySink sink{&body, m_limits.m_nMaxBodyBytes, false};
    char error[CURL_ERROR_SIZE] = {};
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, m_bLoopback ? "http,https" : "https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, m_limits.m_lConnectTimeoutMs);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, m_limits.m_lTotalTimeoutMs);
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_limits.m_nMaxBodyBytes));
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "Oskavell/1.0");
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
    // A loopback server is reached directly, never through a proxy of the environment.
    if (m_bLoopback)
        curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");

    const CURLcode code = curl_easy_perform(handle);
    if (sink.m_bOverflow || code == CURLE_FILESIZE_EXCEEDED)
        return Failure(THttpStatus::TooLarge,
                       "the reply is larger than " + std::to_string(m_limits.m_nMaxBodyBytes) + " bytes");
    if (code == CURLE_OPERATION_TIMEDOUT)
        return Failure(THttpStatus::TimedOut, "the server did not answer in time");
    if (code == CURLE_PARTIAL_FILE)
        return Failure(THttpStatus::Truncated, "the reply was cut short");
    if (code != CURLE_OK)
        return Failure(THttpStatus::Failed, error[0] != 0 ? std::string(error) : curl_easy_strerror(code));

    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200)
        return Failure(THttpStatus::HttpError, "HTTP status " + std::to_string(status));
    if (!m_sContentType.empty()) {
        const char* contentType = nullptr;
        curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &contentType);
        const std::string type = MediaType(contentType);
        if (type != m_sContentType)
            return Failure(THttpStatus::WrongContentType,
                           "the reply is not " + m_sContentType + " but " + (type.empty() ? "untyped" : type));
    }
    THttpReply reply;
    reply.m_status = THttpStatus::Ok;
    reply.m_body = std::move(body);
    return reply;
}

std::string HTTPConnect::GetHTMLPage(const std::string& objectPath) const
{
    THttpReply reply = Get(objectPath);
    return reply.m_status == THttpStatus::Ok ? std::move(reply.m_body) : std::string();
}
