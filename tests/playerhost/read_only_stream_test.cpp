// The read-only stream a movie from memory is served through: reading, seeking, clones with
// positions of their own over the same bytes, refusals of writes, the bytes' lifetime, and bytes
// that cannot be read.
#include "playerhost/read_only_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

namespace vz {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Bytes 0, 1, 2, ... whose reads fail when they reach `failFrom` (a file gone bad).
class CountingBytes final : public ByteSource {
public:
    CountingBytes(std::size_t size, std::uint64_t failFrom) : bytes_(size), failFrom_(failFrom) {
        std::iota(bytes_.begin(), bytes_.end(), std::uint8_t{0});
    }
    std::uint64_t size() const noexcept override { return bytes_.size(); }
    bool read(std::uint64_t offset, std::span<std::uint8_t> out) const noexcept override {
        if (offset > bytes_.size() || out.size() > bytes_.size() - offset ||
            offset + out.size() > failFrom_) {
            return false;
        }
        std::memcpy(out.data(), bytes_.data() + offset, out.size());
        return true;
    }
    const Bytes& bytes() const noexcept { return bytes_; }

private:
    Bytes bytes_;
    std::uint64_t failFrom_;
};

std::shared_ptr<const CountingBytes> countingBytes(std::size_t size, std::uint64_t failFrom = UINT64_MAX) {
    return std::make_shared<const CountingBytes>(size, failFrom);
}

Bytes readSome(IStream* stream, ULONG wanted, HRESULT* result = nullptr) {
    Bytes out(wanted, 0xEE);
    ULONG got = 12345;
    const HRESULT hr = stream->Read(out.data(), wanted, &got);
    if (result) {
        *result = hr;
    }
    out.resize(got <= wanted ? got : 0);
    return out;
}

std::uint64_t seek(IStream* stream, std::int64_t move, DWORD origin, HRESULT* result = nullptr) {
    LARGE_INTEGER by;
    by.QuadPart = move;
    ULARGE_INTEGER now{};
    const HRESULT hr = stream->Seek(by, origin, &now);
    if (result) {
        *result = hr;
    }
    return now.QuadPart;
}

// CopyTo into a new stream in memory: the result, the counts it reports and what the target holds.
struct Copied {
    HRESULT result = E_FAIL;
    std::uint64_t read = 0;
    std::uint64_t written = 0;
    Bytes target;
};

Copied copyToMemory(IStream* stream, std::uint64_t wanted) {
    Copied copied;
    ComPtr<IStream> target;
    if (CreateStreamOnHGlobal(nullptr, TRUE, target.put()) != S_OK) {
        return copied;
    }
    ULARGE_INTEGER count;
    count.QuadPart = wanted;
    ULARGE_INTEGER read{};
    ULARGE_INTEGER written{};
    copied.result = stream->CopyTo(target.get(), count, &read, &written);
    copied.read = read.QuadPart;
    copied.written = written.QuadPart;
    seek(target.get(), 0, STREAM_SEEK_SET);
    copied.target = readSome(target.get(), static_cast<ULONG>(written.QuadPart));
    return copied;
}

Bytes slice(const Bytes& bytes, std::size_t from, std::size_t count) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

// Catches reads that run past the end, fail at the end instead of coming back short, or lose
// their place between calls.
TEST(ReadOnlyStream, ReadsInPiecesAndComesBackShortAtTheEnd) {
    const auto bytes = countingBytes(10);
    ComPtr<IStream> stream = makeReadOnlyStream(bytes);
    ASSERT_TRUE(stream);
    EXPECT_EQ(readSome(stream.get(), 4), slice(bytes->bytes(), 0, 4));
    HRESULT hr = E_FAIL;
    EXPECT_EQ(readSome(stream.get(), 100, &hr), slice(bytes->bytes(), 4, 6));
    EXPECT_EQ(hr, S_OK);
    EXPECT_TRUE(readSome(stream.get(), 5, &hr).empty());
    EXPECT_EQ(hr, S_OK);
    EXPECT_FALSE(makeReadOnlyStream(nullptr));
}

// Catches a stream that does not answer for its own interfaces, or claims others.
TEST(ReadOnlyStream, AnswersForTheStreamInterfacesOnly) {
    ComPtr<IStream> stream = makeReadOnlyStream(countingBytes(4));
    ASSERT_TRUE(stream);
    for (const IID* iid : {&IID_IUnknown, &IID_ISequentialStream, &IID_IStream}) {
        ComPtr<IUnknown> answer;
        EXPECT_EQ(stream->QueryInterface(*iid, answer.putVoid()), S_OK);
        EXPECT_TRUE(answer);
    }
    for (const IID* iid : {&IID_IMoniker, &IID_IPersistStream, &IID_IDispatch}) {
        ComPtr<IUnknown> answer;
        EXPECT_EQ(stream->QueryInterface(*iid, answer.putVoid()), E_NOINTERFACE);
        EXPECT_FALSE(answer);
    }
    EXPECT_EQ(stream->QueryInterface(IID_IStream, nullptr), E_POINTER);
}

// Catches seeks measured from the wrong origin, a seek before the start that moves the stream,
// and a position past the end that reads anything.
TEST(ReadOnlyStream, SeeksFromEachOrigin) {
    const auto bytes = countingBytes(32);
    ComPtr<IStream> stream = makeReadOnlyStream(bytes);
    ASSERT_TRUE(stream);
    struct Case {
        std::int64_t move;
        DWORD origin;
        bool accepted;
        std::uint64_t position; // where the stream is afterwards
    };
    const Case cases[] = {
        {10, STREAM_SEEK_SET, true, 10},
        {5, STREAM_SEEK_CUR, true, 15},
        {-3, STREAM_SEEK_CUR, true, 12},
        {-2, STREAM_SEEK_END, true, 30},
        {-31, STREAM_SEEK_CUR, false, 30},
        {-1, STREAM_SEEK_SET, false, 30},
        {0, 7, false, 30},
        {8, STREAM_SEEK_END, true, 40},
        {INT64_MAX, STREAM_SEEK_CUR, false, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.move << " from " << c.origin);
        HRESULT hr = S_OK;
        seek(stream.get(), c.move, c.origin, &hr);
        EXPECT_EQ(SUCCEEDED(hr), c.accepted);
        EXPECT_EQ(seek(stream.get(), 0, STREAM_SEEK_CUR), c.position);
    }
    EXPECT_TRUE(readSome(stream.get(), 4).empty()); // past the end
    seek(stream.get(), 30, STREAM_SEEK_SET);
    EXPECT_EQ(readSome(stream.get(), 4), slice(bytes->bytes(), 30, 2));
}

// Catches clones that copy the bytes, share one position, or start anywhere but where the
// original was; and bytes freed while a clone still reads them, or kept after the last one goes.
TEST(ReadOnlyStream, ClonesShareTheBytesNotThePosition) {
    auto bytes = countingBytes(64);
    const std::weak_ptr<const CountingBytes> watch = bytes;
    const Bytes expected = bytes->bytes();
    ComPtr<IStream> stream = makeReadOnlyStream(std::move(bytes));
    ASSERT_TRUE(stream);
    EXPECT_EQ(readSome(stream.get(), 8), slice(expected, 0, 8));

    ComPtr<IStream> clone;
    ASSERT_EQ(stream->Clone(clone.put()), S_OK);
    EXPECT_EQ(readSome(clone.get(), 8), slice(expected, 8, 8));
    EXPECT_EQ(readSome(clone.get(), 8), slice(expected, 16, 8));
    EXPECT_EQ(readSome(stream.get(), 8), slice(expected, 8, 8)); // the original did not move

    stream.reset();
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(readSome(clone.get(), 100), slice(expected, 24, 40));
    clone.reset();
    EXPECT_TRUE(watch.expired());
}

// Catches a stream that lets the control change the movie, misreports its size, or copies from
// the wrong place.
TEST(ReadOnlyStream, RefusesWritesAndReportsAndCopiesItsBytes) {
    const auto bytes = countingBytes(300);
    ComPtr<IStream> stream = makeReadOnlyStream(bytes);
    ASSERT_TRUE(stream);

    const std::uint8_t junk[4] = {9, 9, 9, 9};
    ULONG written = 77;
    EXPECT_EQ(stream->Write(junk, 4, &written), STG_E_ACCESSDENIED);
    EXPECT_EQ(written, 0u);
    ULARGE_INTEGER smaller;
    smaller.QuadPart = 10;
    EXPECT_EQ(stream->SetSize(smaller), STG_E_ACCESSDENIED);

    STATSTG stat{};
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.type, static_cast<DWORD>(STGTY_STREAM));
    EXPECT_EQ(stat.cbSize.QuadPart, 300u);
    EXPECT_EQ(stat.pwcsName, nullptr);

    seek(stream.get(), 100, STREAM_SEEK_SET);
    const Copied copied = copyToMemory(stream.get(), 1000);
    ASSERT_EQ(copied.result, S_OK);
    EXPECT_EQ(copied.read, 200u);
    EXPECT_EQ(copied.written, 200u);
    EXPECT_EQ(seek(stream.get(), 0, STREAM_SEEK_CUR), 300u);
    EXPECT_EQ(copied.target, slice(bytes->bytes(), 100, 200));
}

// Catches bytes that cannot be read (a movie's file gone bad) handed to the control as data or as
// a short read at the end: Read and CopyTo report a read fault and do not move the stream.
TEST(ReadOnlyStream, BytesThatCannotBeReadAreAReadFault) {
    const auto bytes = countingBytes(300, 100);
    ComPtr<IStream> stream = makeReadOnlyStream(bytes);
    ASSERT_TRUE(stream);
    EXPECT_EQ(readSome(stream.get(), 90), slice(bytes->bytes(), 0, 90));
    HRESULT hr = S_OK;
    EXPECT_TRUE(readSome(stream.get(), 20, &hr).empty());
    EXPECT_EQ(hr, STG_E_READFAULT);
    EXPECT_EQ(seek(stream.get(), 0, STREAM_SEEK_CUR), 90u);
    EXPECT_EQ(readSome(stream.get(), 10), slice(bytes->bytes(), 90, 10));

    seek(stream.get(), 0, STREAM_SEEK_SET);
    const Copied copied = copyToMemory(stream.get(), 300);
    EXPECT_EQ(copied.result, STG_E_READFAULT);
    EXPECT_EQ(copied.written, 0u);
    EXPECT_EQ(seek(stream.get(), 0, STREAM_SEEK_CUR), 0u);
}

} // namespace
} // namespace vz
