#include "app/plugin_delivery_host.h"

#include "modules/module_registry.h"
#include "platform/trace.h"
#include "platform/window_proc.h"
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
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &windowProcedure<PluginDeliveryHost, &PluginDeliveryHost::onMessage>;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClass;
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        VZ_TRACE_LAST_ERROR(L"plug-in host: register the window class");
        return false;
    }
    UniqueWindow window(
        CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, this));
    if (!window) {
        VZ_TRACE_LAST_ERROR(L"plug-in host: create the window");
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    window_ = std::move(window);
    // Deliveries asked for before the window was there.
    if (!queue_.empty() && !wakePending_ && accepting_) {
        wakePending_ = PostMessageW(window_.get(), kDeliverMessage, 0, 0) != FALSE;
    }
    return true;
}

void PluginDeliveryHost::close() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        accepting_ = false;
        queue_.clear();
    }
    window_.reset();
}

FormInterface* PluginDeliveryHost::findForm(std::int32_t id) {
    return registry_.findForm(id);
}

bool PluginDeliveryHost::postMovieCall(std::int32_t formId, const std::wstring& functionName,
                                       const std::wstring& arguments, const std::wstring& delimiter) {
    return enqueue(Delivery{formId, functionName, arguments, delimiter});
}

bool PluginDeliveryHost::postEvent(std::int32_t formId, const std::wstring& eventText) {
    return enqueue(Delivery{formId, L"pelk.__dispatchEvent", eventText, L"{}"});
}

bool PluginDeliveryHost::enqueue(Delivery delivery) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!accepting_) {
        return false;
    }
    queue_.push_back(std::move(delivery));
    // One wake-up message for any number of queued deliveries; none before the window is made
    // (`open` sends it then).
    if (!wakePending_ && window_) {
        if (!PostMessageW(window_.get(), kDeliverMessage, 0, 0)) {
            queue_.pop_back();
            return false;
        }
        wakePending_ = true;
    }
    return true;
}

void PluginDeliveryHost::deliverQueued() {
    std::deque<Delivery> batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        batch.swap(queue_);
        wakePending_ = false;
    }
    for (const Delivery& delivery : batch) {
        // Looked up for each delivery: an earlier one may have closed the form.
        if (FormInterface* form = registry_.findForm(delivery.formId)) {
            form->callMovieFunction(delivery.functionName, delivery.arguments, delivery.delimiter);
        }
    }
}

LRESULT PluginDeliveryHost::onMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kDeliverMessage) {
        deliverQueued();
        return 0;
    }
    if (message == WM_NCDESTROY) {
        (void)window_.release();
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace vz
