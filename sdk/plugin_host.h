// What the runtime offers a plug-in module through its `host` pointer (set when the module is
// registered; null in built-in modules). A method runs on the user-interface thread and may
// use the calling form it receives directly; `tick` runs on the command thread and must never
// touch a form or a window itself: it queues a delivery with `postMovieCall` or `postEvent`,
// which the user-interface thread carries out at its next message.
#pragma once

#include <cstdint>
#include <string>

namespace vz {

class FormInterface;

class PluginHost {
public:
    // Slot 0.
    virtual ~PluginHost() = default;
    // Slot 1. The form movies reach under `id`, or null (none, or already closed). User-interface
    // thread only: the form may be destroyed once the call that asked for it has returned.
    virtual FormInterface* findForm(std::int32_t id) = 0;
    // Slot 2. Any thread. Queues a call of the movie function `functionName` in form `formId`,
    // with `arguments` split at `delimiter` as FormInterface::callMovieFunction does. Gives false
    // when the runtime no longer takes deliveries (shutting down); a form that has closed by
    // the time the delivery runs receives nothing.
    virtual bool postMovieCall(std::int32_t formId, const std::wstring& functionName,
                               const std::wstring& arguments, const std::wstring& delimiter) = 0;
    // Slot 3. Any thread. Queues the event string `eventText` (type{}object{}{}key<{z}>value...)
    // for the form's movie, delivered as the runtime delivers its own events.
    virtual bool postEvent(std::int32_t formId, const std::wstring& eventText) = 0;

protected:
    PluginHost() = default;
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;
};

} // namespace vz
