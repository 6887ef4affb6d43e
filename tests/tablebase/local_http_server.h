// Test helper: an HTTP server on 127.0.0.1 at an ephemeral port, on a thread of its own. Each connection gets the
// canned reply that the handler chooses for the request's path; a handler that returns nullopt leaves the
// connection open without a reply until the server stops (a server that never answers in time).
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class TLocalHttpServer {
public:
    using THandler = std::function<std::optional<std::string>(const std::string& path)>;

    explicit TLocalHttpServer(THandler handler) : m_handler(std::move(handler))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof(address);
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(m_listen, 16) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }

    ~TLocalHttpServer()
    {
        m_bStopping.store(true);
        if (m_listen >= 0) {
            ::shutdown(m_listen, SHUT_RDWR);
            ::close(m_listen);
        }
        if (m_thread.joinable())
            m_thread.join();
        for (int held : m_held)
            ::close(held);
    }
    TLocalHttpServer(const TLocalHttpServer&) = delete;
    TLocalHttpServer& operator=(const TLocalHttpServer&) = delete;

    int Port() const { return m_port; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }
    // Requests received so far, and their paths (as sent, the leading '/' included).
    int Requests() const { return m_nRequests.load(); }
    std::vector<std::string> Paths() const
    {
        std::lock_guard<std::mutex> lock(m_cs);
        return m_paths;
    }

    // A whole reply with status 200 (or the given status line), the content type and the length of the body.
    static std::string Reply(const std::string& body, const std::string& contentType = "application/json",
                             const std::string& status = "200 OK")
    {
        return "HTTP/1.1 " + status + "\r\nContent-Type: " + contentType +
               "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

private:
    void Serve()
    {
        while (!m_bStopping.load()) {
            const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                return;
            const std::string path = ReadRequestPath(client);
            {
                std::lock_guard<std::mutex> lock(m_cs);
                m_paths.push_back(path);
            }
            ++m_nRequests;
            const std::optional<std::string> reply = m_handler(path);
            if (!reply) {
                m_held.push_back(client);
                continue;
            }
            size_t sent = 0;
            while (sent < reply->size()) {
                const ssize_t step = ::send(client, reply->data() + sent, reply->size() - sent, MSG_NOSIGNAL);
                if (step <= 0)
                    break;
                sent += static_cast<size_t>(step);
            }
            ::shutdown(client, SHUT_WR);
            ::close(client);
        }
    }

    // Reads the request head and returns the path of its request line.
    static std::string ReadRequestPath(int client)
    {
        std::string head;
        char buffer[1024];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
            const ssize_t read = ::recv(client, buffer, sizeof(buffer), 0);
            if (read <= 0)
                break;
            head.append(buffer, static_cast<size_t>(read));
        }
        const size_t first = head.find(' ');
        const size_t second = first == std::string::npos ? first : head.find(' ', first + 1);
        return second == std::string::npos ? std::string() : head.substr(first + 1, second - first - 1);
    }

    THandler m_handler;
    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_bStopping{false};
    std::atomic<int> m_nRequests{0};
    mutable std::mutex m_cs;
    std::vector<std::string> m_paths;
    std::vector<int> m_held; // connections left without a reply; only the serving thread touches it until join
};
