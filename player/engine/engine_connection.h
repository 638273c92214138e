// One TCP connection to the engine process over loopback, with a reader thread. The thread cuts
// what arrives into lines and queues them; each arrival sets an event (for a caller that waits for
// a reply) and posts a message to the owner's window (for lines that arrive while nobody waits).
// Lines are taken and sent on the owner's thread only.
#pragma once

// winsock2.h before windows.h.
#include <windows.h>
#include <winsock2.h>

#include "platform/win_handles.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace vz::player {

// Winsock started for as long as the object lives (Winsock counts the starts).
class WinsockSession {
public:
    WinsockSession();
    ~WinsockSession();
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;
    bool ready() const { return ready_; }

private:
    bool ready_ = false;
};

class UniqueSocket {
public:
    UniqueSocket() = default;
    explicit UniqueSocket(SOCKET s) : s_(s) {}
    ~UniqueSocket() { reset(); }
    UniqueSocket(const UniqueSocket&) = delete;
    UniqueSocket& operator=(const UniqueSocket&) = delete;
    SOCKET get() const { return s_; }
    bool valid() const { return s_ != INVALID_SOCKET; }
    void reset(SOCKET s = INVALID_SOCKET);
    SOCKET release() {
        const SOCKET s = s_;
        s_ = INVALID_SOCKET;
        return s;
    }

private:
    SOCKET s_ = INVALID_SOCKET;
};

// "host:port" (an IPv4 address); nothing when it is no such text.
bool parseEngineAddress(const std::string& text, std::string& host, uint16_t& port);

class EngineConnection {
public:
    // Connects at once (loopback refuses at once when nothing listens); nothing on failure, with
    // the reason in `error`. `notifyWindow` receives `notifyMessage` whenever lines arrived.
    static std::unique_ptr<EngineConnection> open(const std::string& host, uint16_t port, HWND notifyWindow,
                                                  UINT notifyMessage, std::string& error);
    ~EngineConnection();
    EngineConnection(const EngineConnection&) = delete;
    EngineConnection& operator=(const EngineConnection&) = delete;

    // Sends one line ('\n' appended); false when the connection is gone.
    bool sendLine(std::string_view line);
    // Moves the lines received so far into `out`; `closed` tells whether the engine ended the
    // connection (after those lines).
    void takeLines(std::deque<std::string>& out, bool& closed);
    // Set while lines or the close wait to be taken.
    HANDLE arrivals() const { return state_->arrived.get(); }
    // Ends the connection and the reader thread; no message is posted afterwards.
    void shutdown();

private:
    struct State {
        SRWLOCK lock = SRWLOCK_INIT;
        std::deque<std::string> lines;
        bool closed = false;
        HWND window = nullptr;
        UINT message = 0;
        UniqueHandle arrived;
    };
    EngineConnection() = default;
    static DWORD WINAPI readerMain(void* self);
    void readLoop();

    WinsockSession winsock_;
    UniqueSocket socket_;
    std::unique_ptr<State> state_;
    UniqueHandle thread_;
};

} // namespace vz::player
