/*
 * Presents bytes held in a SharedBytes as a COM stream that can be read, sought, copied out and
 * cloned, while calls that would change it are refused. makeReadOnlyStream hands out a stream at
 * position 0; from there Read and CopyTo take at most what left() reports and move the position by
 * what was delivered. Clones share the bytes and start at the position of the stream they came
 * from, then move on their own.
 */
#include "playerhost/read_only_stream.h"

#include "platform/com_object.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <span>
#include <utility>
#include <vector>

namespace vz {
namespace {

class ReadOnlyStream final : public ComObject<IStream> {
public:
    ReadOnlyStream(SharedBytes bytes, std::uint64_t position) noexcept
        : bytes_(std::move(bytes)), position_(position) {}

    STDMETHODIMP Read(void* target, ULONG wanted, ULONG* got) override {
        if (!target && wanted != 0) {
            return STG_E_INVALIDPOINTER;
        }
        // The minimum is taken in 64 bits and never exceeds `wanted`, so narrowing it to ULONG
        // loses nothing. With 10 bytes, position 8 and 5 wanted, the count is 2.
        ULONG count = static_cast<ULONG>(std::min<std::uint64_t>(wanted, left()));
        // A count of 0 skips the source, which is also why a null target is accepted when nothing
        // is wanted.
        const bool read =
            count == 0 ||
            bytes_->read(position_, std::span<std::uint8_t>(static_cast<std::uint8_t*>(target), count));
        // A failed read counts as nothing delivered: the position stays and the caller is told 0
        // bytes.
        count = read ? count : 0;
        position_ += count;
        if (got) {
            *got = count;
        }
        // Like a stream over global memory: a short read at the end still succeeds. Bytes that
        // cannot be read (a file gone bad) are a read fault.
        return read ? S_OK : STG_E_READFAULT;
    }
    STDMETHODIMP Write(const void*, ULONG, ULONG* written) override {
        if (written) {
            *written = 0;
        }
        return STG_E_ACCESSDENIED;
    }
    STDMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* now) override {
        std::int64_t base = 0;
        switch (origin) {
        case STREAM_SEEK_SET:
            break;
        case STREAM_SEEK_CUR:
            base = static_cast<std::int64_t>(position_);
            break;
        case STREAM_SEEK_END:
            base = static_cast<std::int64_t>(bytes_->size());
            break;
        default:
            return STG_E_INVALIDFUNCTION;
        }
        // Before the start is refused, and so is a position beyond what 64 bits hold; past the end
        // is allowed and reads nothing.
        if (move.QuadPart < -base || move.QuadPart > INT64_MAX - base) {
            // The position is still unchanged here. From base 10, a move of -10 reaches the start
            // and -11 ends here. Since base is not negative, neither bound in the test can
            // overflow.
            return STG_E_INVALIDFUNCTION;
        }
        position_ = static_cast<std::uint64_t>(base + move.QuadPart);
        if (now) {
            now->QuadPart = position_;
        }
        return S_OK;
    }
    STDMETHODIMP SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
    STDMETHODIMP CopyTo(IStream* target, ULARGE_INTEGER wanted, ULARGE_INTEGER* readOut,
                        ULARGE_INTEGER* writtenOut) override {
        if (!target) {
            return STG_E_INVALIDPOINTER;
        }
        // Callers may ask for more than remains, so the request is cut to what is left.
        const std::uint64_t count = std::min<std::uint64_t>(wanted.QuadPart, left());
        std::vector<std::uint8_t> buffer;
        try {
            // The buffer is no larger than the copy needs: 2.5 MiB goes in pieces of 1, 1 and 0.5
            // MiB. For a count of 0 it stays empty and the loop never runs.
            buffer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(count, kCopyPiece)));
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        std::uint64_t written = 0;
        HRESULT result = S_OK;
        while (written < count) {
            const ULONG piece = static_cast<ULONG>(std::min<std::uint64_t>(count - written, buffer.size()));
            if (!bytes_->read(position_ + written, std::span<std::uint8_t>(buffer.data(), piece))) {
                result = STG_E_READFAULT;
                break;
            }
            ULONG wrote = 0;
            result = target->Write(buffer.data(), piece, &wrote);
            // Counted before the result is checked, so bytes the target took in a failing or short
            // write are included.
            written += wrote;
            if (FAILED(result) || wrote != piece) {
                break;
            }
        }
        // Moves by what the target accepted, not by what was read, so the next read starts at the
        // first undelivered byte.
        position_ += written;
        if (readOut) {
            readOut->QuadPart = written;
        }
        if (writtenOut) {
            writtenOut->QuadPart = written;
        }
        // An error from the source or the target comes first; a target that reports success but
        // takes less than it was given becomes STG_E_MEDIUMFULL.
        return FAILED(result) ? result : (written == count ? S_OK : STG_E_MEDIUMFULL);
    }
    STDMETHODIMP Commit(DWORD) override { return S_OK; } // nothing is ever pending
    STDMETHODIMP Revert() override { return S_OK; }
    STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    STDMETHODIMP Stat(STATSTG* out, DWORD) override {
        if (!out) {
            return STG_E_INVALIDPOINTER;
        }
        *out = STATSTG{};
        out->type = STGTY_STREAM;
        out->cbSize.QuadPart = bytes_->size();
        out->grfMode = STGM_READ | STGM_SHARE_DENY_WRITE;
        return S_OK;
    }
    STDMETHODIMP Clone(IStream** out) override {
        if (!out) {
            return STG_E_INVALIDPOINTER;
        }
        *out = new (std::nothrow) ReadOnlyStream(bytes_, position_);
        return *out ? S_OK : E_OUTOFMEMORY;
    }

private:
    // The comparison must come before the subtraction, because Seek allows positions past the end:
    // size 10 and position 12 would otherwise wrap to a huge unsigned count.
    std::uint64_t left() const noexcept {
        return position_ < bytes_->size() ? bytes_->size() - position_ : 0;
    }

    bool answersFor(REFIID iid) const noexcept override {
        return iid == IID_ISequentialStream || iid == IID_IStream;
    }

    // CopyTo reads and writes in pieces of this size.
    static constexpr std::uint64_t kCopyPiece = std::uint64_t{1} << 20;

    // Never null: makeReadOnlyStream checks it and Clone passes on its own, so the methods use it
    // unchecked.
    SharedBytes bytes_;
    std::uint64_t position_ = 0;
};

} // namespace

ComPtr<IStream> makeReadOnlyStream(SharedBytes bytes) noexcept {
    ComPtr<IStream> stream;
    if (bytes) {
        // attach takes over the new object's first reference without adding another; a failed
        // allocation leaves the pointer empty.
        stream.attach(new (std::nothrow) ReadOnlyStream(std::move(bytes), 0));
    }
    return stream;
}

} // namespace vz
