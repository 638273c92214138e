// Text buffers reused from call to call, so that a scripted call builds its request and takes its
// answer without allocating once the buffers have grown. Buffers are taken and given back in
// nesting order: a call made from inside another call (a handler calling back into the player,
// which runs the script again) takes the next buffer and leaves the outer call's texts alone.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace vz::player {

template <typename Text> class TextBuffers {
public:
    // A buffer held until the lease ends; it starts empty.
    class Lease {
    public:
        explicit Lease(TextBuffers& owner) : owner_(owner), text_(owner.take()) {}
        ~Lease() { owner_.giveBack(); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        Text& operator*() const noexcept { return text_; }
        Text* operator->() const noexcept { return &text_; }

    private:
        TextBuffers& owner_;
        Text& text_;
    };

    Lease lease() { return Lease(*this); }

    // Buffers held at once (tests).
    std::size_t inUse() const noexcept { return inUse_; }

private:
    // A buffer that grew past this many characters for one unusually long text is freed when given
    // back rather than kept for the life of the player.
    static constexpr std::size_t kKeptCapacity = 16 * 1024;

    Text& take() {
        if (inUse_ == buffers_.size()) {
            // Each buffer lives on its own: taking another never moves the texts already lent.
            buffers_.push_back(std::make_unique<Text>());
        }
        Text& text = *buffers_[inUse_++];
        text.clear();
        return text;
    }

    void giveBack() noexcept {
        Text& text = *buffers_[--inUse_];
        if (text.capacity() > kKeptCapacity) {
            Text().swap(text);
        }
    }

    std::vector<std::unique_ptr<Text>> buffers_;
    std::size_t inUse_ = 0;
};

} // namespace vz::player
