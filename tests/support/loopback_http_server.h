// A small HTTP server on 127.0.0.1 for the tests of a player control's own network loading: it
// answers GET requests from a table of paths, one connection at a time, on its own thread, and
// records what was asked. Every wait is bounded; the destructor stops the thread. Windows.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vz::test {

// Serves canned replies over loopback TCP, so that code under test can make real HTTP requests.
// The constructor opens the listener and starts a thread, which loops in serve() and hands each
// accepted connection to answer(), where the path is parsed, logged and looked up. After
// construction the reply table is only read, so just the request log, shared with the test's
// thread, needs the mutex. Check port() before using url(): it stays 0 when setup failed.
class LoopbackHttpServer {
public:
    struct Reply {
        int status = 200;
        std::vector<std::uint8_t> body;
    };

    explicit LoopbackHttpServer(std::map<std::string, Reply> replies) : replies_(std::move(replies)) {
        WSADATA data;
        // Remembered so that the destructor calls WSACleanup only to match a WSAStartup that
        // succeeded.
        started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port; getsockname below reads back which one it
        // chose.
        address.sin_port = 0;
        int length = sizeof address;
        if (listener_ == INVALID_SOCKET ||
            bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(listener_, 4) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            // No thread runs in this case; the destructor still closes the listener if it was
            // opened.
            return;
        }
        port_ = ntohs(address.sin_port);
        // Started last, once port_ is set and every member exists, since serve() uses them at
        // once.
        thread_ = std::thread([this] { serve(); });
    }

    ~LoopbackHttpServer() {
        // The thread must be joined before the listener closes and the members go, because serve()
        // uses both until it returns.
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        if (listener_ != INVALID_SOCKET) {
            closesocket(listener_);
        }
        if (started_) {
            WSACleanup();
        }
    }

    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // 0 when the server could not start.
    unsigned short port() const { return port_; }

    std::wstring url(const std::string& path) const {
        const std::string text = "http://127.0.0.1:" + std::to_string(port_) + path;
        return std::wstring(text.begin(), text.end());
    }

    // The paths asked for, in order.
    std::vector<std::string> requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    void serve() {
        while (!stop_) {
            fd_set ready;
            FD_ZERO(&ready);
            FD_SET(listener_, &ready);
            // 50 ms: an idle server looks at stop_ again at least this often, which keeps the
            // destructor's join short.
            timeval wait{0, 50000};
            if (select(0, &ready, nullptr, nullptr, &wait) <= 0) {
                continue;
            }
            const SOCKET client = accept(listener_, nullptr, nullptr);
            if (client == INVALID_SOCKET) {
                continue;
            }
            answer(client);
            closesocket(client);
        }
    }

    void answer(SOCKET client) {
        const DWORD timeoutMs = 5000;
        setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs),
                   sizeof timeoutMs);
        std::string request;
        char buffer[1024];
        // TCP may deliver the headers in pieces, so read until the blank line that ends them, or
        // until 64 KB have come in.
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            const int got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) {
                return;
            }
            request.append(buffer, static_cast<std::size_t>(got));
        }
        // "GET /path HTTP/1.1"
        const std::size_t start = request.find(' ');
        // For "GET /a.swf HTTP/1.1", start is 3 and end is 10, so the path is the 6 characters
        // from index 4. Without two spaces the path is empty.
        const std::size_t end = start == std::string::npos ? start : request.find(' ', start + 1);
        const std::string path = end == std::string::npos ? "" : request.substr(start + 1, end - start - 1);
        {
            // Logged before the reply is sent, so a client that has its answer will find its path
            // in requests(); unknown paths are logged too.
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(path);
        }
        const auto found = replies_.find(path);
        const Reply reply = found == replies_.end() ? Reply{404, {}} : found->second;
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) +
                           " Test\r\nContent-Length: " + std::to_string(reply.body.size()) +
                           "\r\nConnection: close\r\n\r\n";
        std::string out = head + std::string(reply.body.begin(), reply.body.end());
        std::size_t sent = 0;
        // send may take only part of the data, so continue from the count already sent.
        while (sent < out.size()) {
            const int n = send(client, out.data() + sent, static_cast<int>(out.size() - sent), 0);
            if (n <= 0) {
                return;
            }
            sent += static_cast<std::size_t>(n);
        }
        shutdown(client, SD_SEND);
    }

    std::map<std::string, Reply> replies_;
    bool started_ = false;
    SOCKET listener_ = INVALID_SOCKET;
    unsigned short port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};

} // namespace vz::test
