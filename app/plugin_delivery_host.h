// The host plug-in modules reach through their `host` pointer. Deliveries asked for on any
// thread (a `tick` runs on the command thread) are queued and carried out on the user-interface
// thread, through a message-only window, into whatever form has that id at that moment, one
// after another in the order they were asked for. A movie handler that runs a modal loop (a
// message box) inside a delivery does not stop the others: the loop carries on with the next
// ones, still in order. The window is made only when the application has plug-ins (`open`);
// deliveries asked for before that wait in the queue and are carried out once it is there.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "platform/message_window.h"
#include "sdk/plugin_host.h"

namespace vz {

class ModuleRegistry;

class PluginDeliveryHost final : public PluginHost {
public:
    explicit PluginDeliveryHost(ModuleRegistry& registry) : registry_(registry) {}
    ~PluginDeliveryHost() override;

    // Makes the message-only window; must run on the user-interface thread. Deliveries already
    // queued are carried out when that thread next takes its messages.
    bool open(HINSTANCE instance);
    // Takes no more deliveries and drops the queued ones (the forms are going).
    void close();
    bool isOpen() const { return static_cast<bool>(window_); }

    FormInterface* findForm(std::int32_t id) override;
    bool postMovieCall(std::int32_t formId, const std::wstring& functionName, const std::wstring& arguments,
                       const std::wstring& delimiter) override;
    bool postEvent(std::int32_t formId, const std::wstring& eventText) override;

    // Carries out the queued deliveries (the window does it when woken).
    void deliverQueued();

private:
    struct Delivery {
        std::int32_t formId = 0;
        // An event goes the way the runtime's own events go (deliverToMovie): on both routes the
        // movie variable; a movie call goes through callMovieFunction.
        bool event = false;
        std::wstring functionName;
        std::wstring arguments;
        std::wstring delimiter;
    };

    bool enqueue(Delivery delivery);
    // Takes the next delivery off the queue; keeps a wake-up posted while more wait, so a modal
    // loop that the delivery's handler runs carries on with them. Called with the mutex held.
    bool takeNext(Delivery& next);

    ModuleRegistry& registry_;
    MessageWindow window_;
    std::mutex mutex_;
    std::deque<Delivery> queue_;
    bool accepting_ = true;
    bool wakePending_ = false;
};

} // namespace vz
