// A small HTTP client on libcurl: the GET of one resource below a base URL, with connect and total timeouts and a
// cap on the body. The base URL is https (certificates verified) or plain http to a loopback address; any other
// base URL is refused when the client is built, before any traffic. A client keeps no state between requests and
// may serve several threads at once (each request has its own handle).
#pragma once

#include <cstddef>
#include <string>

// How a request ended. Everything but Ok carries no usable body.
enum class THttpStatus : unsigned char {
    Ok,
    NoConnection,     // the client is unusable (empty or refused base URL)
    Failed,           // no connection, or the transfer broke off
    TimedOut,         // the connect or the total timeout passed
    Truncated,        // the connection closed before the announced body was complete
    HttpError,        // a status other than 200
    WrongContentType, // the reply is not of the expected media type
    TooLarge,         // the body exceeds the cap
};

struct THttpReply {
    THttpStatus m_status = THttpStatus::NoConnection;
    std::string m_body;   // the body of an Ok reply, empty otherwise
    std::string m_reason; // why the reply is not Ok, in a few words
};

struct THttpLimits {
    long m_lConnectTimeoutMs = 3000;
    long m_lTotalTimeoutMs = 8000;
    size_t m_nMaxBodyBytes = 1 << 20;
};

class HTTPConnect {
public:
    // baseUrl: "https://host[:port][/path/]", or "http://" with a loopback host (127.x.x.x or [::1], after the
    // HTTP library's reading of numeric hosts); the object paths of the requests are appended to it (a '/' is
    // added when the base does not end with one). A base with
    // a query, a fragment or user data is refused. contentType: the media type a reply must have ("" accepts any).
    explicit HTTPConnect(const std::string& baseUrl, const THttpLimits& limits = THttpLimits(),
                         std::string contentType = std::string());
    virtual ~HTTPConnect() = default;
    HTTPConnect(const HTTPConnect&) = delete;
    HTTPConnect& operator=(const HTTPConnect&) = delete;

    bool IsUsable() const { return m_bUsable; }
    // Why the base URL was refused; empty for a usable client.
    const std::string& Refusal() const { return m_sRefusal; }
    const std::string& BaseUrl() const { return m_sBaseUrl; }

    // GET of base URL + objectPath (bytes that may not stand in a URL are percent-encoded). Never throws.
    THttpReply Get(const std::string& objectPath) const;
    // The body of an Ok reply; an empty text for every failure.
    std::string GetHTMLPage(const std::string& objectPath) const;

private:
    THttpReply Request(const std::string& objectPath) const;

    std::string m_sBaseUrl;     // as given
    std::string m_sRequestBase; // as the HTTP library reads it, ending with '/'
    std::string m_sContentType;
    std::string m_sRefusal;
    THttpLimits m_limits;
    bool m_bUsable = false;
    bool m_bLoopback = false;
};

// True for a literal loopback host: an IPv4 address 127.x.x.x or "[::1]" / "::1".
bool IsLoopbackHost(const std::string& host);
