#include "app/plugin_delivery_host.h"

#include "bridge/event_string.h"
#include "bridge/movie_delivery.h"
#include "bridge/wire_format.h"
#include "modules/module_registry.h"
#include "platform/trace.h"
#include "sdk/form_interface.h"

namespace vz {

namespace {

constexpr wchar_t kWindowClass[] = L"VZPLUGINDELIVERYWINDOW";
constexpr UINT kDeliverMessage = WM_APP + 0x150;

} // namespace

PluginDeliveryHost::~PluginDeliveryHost() {
    close();
}

bool PluginDeliveryHost::open(HINSTANCE instance) {
    if (window_) {
        return true;
    }
    const bool made = window_.create(
        kWindowClass,
        [this](UINT message, WPARAM, LPARAM, LRESULT& result) {
            if (message != kDeliverMessage) {
                return false;
            }
            deliverQueued();
            result = 0;
            return true;
        },
        MessageWindow::Kind::messageOnly, instance);
    if (!made) {
        VZ_TRACE_LAST_ERROR(L"plug-in host: create the window");
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Deliveries asked for before the window was there.
    if (!queue_.empty() && !wakePending_ && accepting_) {
        wakePending_ = PostMessageW(window_.hwnd(), kDeliverMessage, 0, 0) != FALSE;
    }
    return true;
}

void PluginDeliveryHost::close() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        accepting_ = false;
        queue_.clear();
    }
    window_.destroy();
}

FormInterface* PluginDeliveryHost::findForm(std::int32_t id) {
    return registry_.findForm(id);
}

bool PluginDeliveryHost::postMovieCall(std::int32_t formId, const std::wstring& functionName,
                                       const std::wstring& arguments, const std::wstring& delimiter) {
    return enqueue(Delivery{formId, false, functionName, arguments, delimiter});
}

bool PluginDeliveryHost::postEvent(std::int32_t formId, const std::wstring& eventText) {
    return enqueue(Delivery{formId, true, std::wstring(kDispatchEventFunction), eventText,
                            std::wstring(kEventFieldDelimiter)});
}

bool PluginDeliveryHost::enqueue(Delivery delivery) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!accepting_) {
        return false;
    }
    queue_.push_back(std::move(delivery));
    // One wake-up message for any number of queued deliveries; none before the window is made
    // (`open` sends it then).
    if (HWND window = window_.hwnd(); !wakePending_ && window) {
        if (!PostMessageW(window, kDeliverMessage, 0, 0)) {
            queue_.pop_back();
            return false;
        }
        wakePending_ = true;
    }
    return true;
}

bool PluginDeliveryHost::takeNext(Delivery& next) {
    if (queue_.empty()) {
        return false;
    }
    next = std::move(queue_.front());
    queue_.pop_front();
    if (HWND window = window_.hwnd(); !queue_.empty() && !wakePending_ && window) {
        wakePending_ = PostMessageW(window, kDeliverMessage, 0, 0) != FALSE;
    }
    return true;
}

void PluginDeliveryHost::deliverQueued() {
    {
        // This is the wake-up being handled: what is asked for from now on needs another.
        std::lock_guard<std::mutex> lock(mutex_);
        wakePending_ = false;
    }
    // One at a time off the queue, never a batch taken aside: a handler's modal loop (a message
    // box) runs this again for the next deliveries, and they must not overtake the ones that
    // were queued before them.
    for (;;) {
        Delivery delivery;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!takeNext(delivery)) {
                return;
            }
        }
        // Looked up for each delivery: an earlier one may have closed the form.
        FormInterface* form = registry_.findForm(delivery.formId);
        if (!form) {
            continue;
        }
        if (delivery.event) {
            deliverToMovie(*form, delivery.functionName, delivery.arguments, delivery.delimiter);
        } else {
            form->callMovieFunction(delivery.functionName, delivery.arguments, delivery.delimiter);
        }
    }
}

} // namespace vz
