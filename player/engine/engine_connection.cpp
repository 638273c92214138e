/*
 * Carries newline-ended lines over one TCP socket, written by the caller's thread and read by a
 * second thread. The reader fills a queue in the shared State, and takeLines empties it; State's
 * lock covers the queue, the closed flag and the window to notify. Setup runs in a fixed order,
 * with the thread started last, because the reader uses the socket and State at once. Teardown
 * silences the notifications first, then unblocks the reader and waits for it.
 */
#include "player/engine/engine_connection.h"

#include <ws2tcpip.h>

#include <cstdlib>

namespace vz::player {

namespace {

// Longest line accepted from the engine: a movie's bytes in base64 and some margin.
constexpr size_t kMaxLineBytes = 400u * 1024u * 1024u;

class ExclusiveLock {
public:
    // An SRW lock is not recursive: taking a second guard on the same lock in one thread would
    // deadlock.
    explicit ExclusiveLock(SRWLOCK& lock) : lock_(lock) { ::AcquireSRWLockExclusive(&lock_); }
    ~ExclusiveLock() { ::ReleaseSRWLockExclusive(&lock_); }
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

private:
    SRWLOCK& lock_;
};

// Reads the thread's last Winsock error, so it has to run before another socket call, including
// the closesocket of a UniqueSocket going out of scope, can replace that value.
std::string socketError(const char* what) {
    return std::string(what) + " failed (" + std::to_string(::WSAGetLastError()) + ")";
}

} // namespace

WinsockSession::WinsockSession() {
    WSADATA data;
    ready_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

WinsockSession::~WinsockSession() {
    // Only a successful WSAStartup may be paired with a WSACleanup.
    if (ready_) {
        ::WSACleanup();
    }
}

void UniqueSocket::reset(SOCKET s) {
    if (s_ != INVALID_SOCKET) {
        ::closesocket(s_);
    }
    s_ = s;
}

bool parseEngineAddress(const std::string& text, std::string& host, uint16_t& port) {
    const size_t colon = text.rfind(':');
    // Both sides of the colon must hold something: ":80" fails on colon == 0, and "host:" on colon
    // + 1 reaching the size.
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) {
        return false;
    }
    const std::string digits = text.substr(colon + 1);
    // The digit check refuses the signs and leading blanks strtol would accept, and five digits at
    // most keep the value inside a long. 70000 still passes here and is stopped by the range check
    // below.
    if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const long value = std::strtol(digits.c_str(), nullptr, 10);
    if (value < 1 || value > 65535) {
        return false;
    }
    // The parsed address is thrown away; only its validity counts. Since host is written before
    // this check, the outputs are meaningful only when the result is true.
    in_addr probe{};
    host = text.substr(0, colon);
    if (::inet_pton(AF_INET, host.c_str(), &probe) != 1) {
        return false;
    }
    port = static_cast<uint16_t>(value);
    return true;
}

std::unique_ptr<EngineConnection> EngineConnection::open(const std::string& host, uint16_t port,
                                                         HWND notifyWindow, UINT notifyMessage,
                                                         std::string& error) {
    std::unique_ptr<EngineConnection> c(new (std::nothrow) EngineConnection());
    if (!c) {
        error = "out of memory";
        return nullptr;
    }
    if (!c->winsock_.ready()) {
        error = "Winsock did not start";
        return nullptr;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
        error = "bad engine address";
        return nullptr;
    }
    UniqueSocket s(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (!s.valid()) {
        error = socketError("socket");
        return nullptr;
    }
    if (::connect(s.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = socketError("connect");
        return nullptr;
    }
    // Requests are single lines answered at once: no delay for small writes.
    const BOOL noDelay = TRUE;
    ::setsockopt(s.get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
    c->state_ = std::make_unique<State>();
    c->state_->window = notifyWindow;
    c->state_->message = notifyMessage;
    // Manual reset: the event stays set, however many waits it ends, until takeLines clears it.
    c->state_->arrived.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!c->state_->arrived) {
        error = "CreateEvent failed";
        return nullptr;
    }
    // Until here a failed return closes the socket through s; from here on the connection owns it
    // and shutdown closes it.
    c->socket_.reset(s.release());
    // The thread gets a plain pointer to the connection, which is why the destructor has to wait
    // for the thread.
    c->thread_.reset(::CreateThread(nullptr, 0, &EngineConnection::readerMain, c.get(), 0, nullptr));
    if (!c->thread_) {
        error = "CreateThread failed";
        return nullptr;
    }
    return c;
}

EngineConnection::~EngineConnection() {
    shutdown();
}

void EngineConnection::shutdown() {
    // There is no State yet when open gave up before connecting.
    if (state_) {
        ExclusiveLock guard(state_->lock);
        // The reader posts while holding this same lock, so once the window is cleared here no
        // further post can follow.
        state_->window = nullptr;
    }
    if (socket_.valid()) {
        ::shutdown(socket_.get(), SD_BOTH);
    }
    if (thread_) {
        // The reader leaves its recv once the socket is shut down; the bound only guards against a
        // socket layer that does not wake it.
        if (::WaitForSingleObject(thread_.get(), 5000) != WAIT_OBJECT_0) {
            socket_.reset();
            ::WaitForSingleObject(thread_.get(), 5000);
        }
        thread_.reset();
    }
    socket_.reset();
}

bool EngineConnection::sendLine(std::string_view line) {
    if (!socket_.valid()) {
        return false;
    }
    std::string data;
    data.reserve(line.size() + 1);
    data.append(line);
    data += '\n';
    size_t done = 0;
    while (done < data.size()) {
        // send takes its length as an int, so a long line goes out in pieces of at most 1 MiB: 2.5
        // MiB needs at least three calls.
        const int chunk = static_cast<int>(std::min<size_t>(data.size() - done, 1u << 20));
        const int sent = ::send(socket_.get(), data.data() + done, chunk, 0);
        // Part of the line may already have gone out when this fails.
        if (sent <= 0) {
            return false;
        }
        // send may accept fewer bytes than offered; the next turn continues after those it took.
        done += static_cast<size_t>(sent);
    }
    return true;
}

void EngineConnection::takeLines(std::deque<std::string>& out, bool& closed) {
    // The event is reset under the lock too. Otherwise a line queued between emptying the queue
    // and the reset would lose its signal, and a waiter would sleep on.
    ExclusiveLock guard(state_->lock);
    while (!state_->lines.empty()) {
        out.push_back(std::move(state_->lines.front()));
        state_->lines.pop_front();
    }
    closed = state_->closed;
    ::ResetEvent(state_->arrived.get());
}

DWORD WINAPI EngineConnection::readerMain(void* self) {
    static_cast<EngineConnection*>(self)->readLoop();
    return 0;
}

void EngineConnection::readLoop() {
    // Holds the unfinished line from one recv to the next: "ab\ncd" followed by "e\n" gives "ab"
    // and then "cde".
    std::string pending;
    char buffer[65536];
    bool tooLong = false;
    for (;;) {
        const int got = ::recv(socket_.get(), buffer, sizeof buffer, 0);
        // Zero is an orderly end by the peer, a negative value an error; either way an unfinished
        // line is dropped.
        if (got <= 0) {
            break;
        }
        std::deque<std::string> complete;
        size_t start = 0;
        for (int i = 0; i < got; ++i) {
            if (buffer[i] == '\n') {
                pending.append(buffer + start, static_cast<size_t>(i) - start);
                complete.push_back(std::move(pending));
                // A moved-from string has unspecified contents, so it is emptied before the next
                // line is gathered.
                pending.clear();
                start = static_cast<size_t>(i) + 1;
            }
        }
        pending.append(buffer + start, static_cast<size_t>(got) - start);
        if (pending.size() > kMaxLineBytes) {
            tooLong = true; // an engine that never ends its line: the connection is dropped
            break;
        }
        if (!complete.empty()) {
            // The lock is taken once per batch and only when a line is complete, not during recv,
            // so takeLines never waits on the network.
            ExclusiveLock guard(state_->lock);
            for (std::string& line : complete) {
                state_->lines.push_back(std::move(line));
            }
            ::SetEvent(state_->arrived.get());
            if (state_->window) {
                ::PostMessageW(state_->window, state_->message, 0, 0);
            }
        }
    }
    (void)tooLong;
    ExclusiveLock guard(state_->lock);
    // Set after the last complete lines were queued, so whoever sees closed in takeLines has also
    // received all of them.
    state_->closed = true;
    ::SetEvent(state_->arrived.get());
    if (state_->window) {
        ::PostMessageW(state_->window, state_->message, 0, 0);
    }
}

} // namespace vz::player
