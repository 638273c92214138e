// The event sinks of the deliveries in progress. A delivery goes to the sinks advised when it
// began, each held by a reference until it ends: a sink may unadvise itself or another one from
// inside its handler (the connection point then drops its own reference) without cutting the
// delivery short or running code of a released sink. Nested deliveries (a handler that makes
// the movie call out again) stack their sinks above the outer ones, and the storage is kept
// from one delivery to the next, so a call costs no allocation here.
#pragma once

#include <windows.h>

#include "platform/com_ptr.h"

#include <oaidl.h>

#include <cstddef>
#include <map>
#include <vector>

namespace vz::player {

using EventSinks = std::map<DWORD, ComPtr<IDispatch>>;

class EventDeliveries {
public:
    // The sinks of one delivery, from when it is made until it goes out of scope.
    class Delivery {
    public:
        Delivery(EventDeliveries& owner, const EventSinks& sinks)
            : owner_(owner), first_(owner.held_.size()) {
            try {
                for (const auto& entry : sinks) {
                    owner_.held_.push_back(entry.second);
                }
            } catch (...) {
                release();
                throw;
            }
            count_ = owner_.held_.size() - first_;
        }
        ~Delivery() { release(); }
        Delivery(const Delivery&) = delete;
        Delivery& operator=(const Delivery&) = delete;

        std::size_t size() const noexcept { return count_; }
        // Looked up anew at each use: a nested delivery may have moved the storage meanwhile.
        IDispatch* operator[](std::size_t index) const noexcept { return owner_.held_[first_ + index].get(); }

    private:
        // One at a time, the storage in order at each step: a sink's last Release may run its own
        // code, which may deliver again.
        void release() noexcept {
            while (owner_.held_.size() > first_) {
                ComPtr<IDispatch> last = std::move(owner_.held_.back());
                owner_.held_.pop_back();
            }
        }

        EventDeliveries& owner_;
        std::size_t first_;
        std::size_t count_ = 0;
    };

private:
    std::vector<ComPtr<IDispatch>> held_;
};

} // namespace vz::player
