/*
 * Writes a file in a fixed order: create a temporary file, write, flush, close, rename. The three
 * helpers wrap the Windows and POSIX calls and report failure through their return value, leaving
 * the cause in errno. The caller turns that into the message, while the rename reports through its
 * own error code.
 */
#include "swf/file_output.h"

#include "platform/portable_handles.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace vz::swf {
namespace {

// Creates the file only if it does not exist yet, so a name taken by someone else is never reused.
int openExclusive(const std::filesystem::path& path) {
#ifdef _WIN32
    return ::_wopen(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    return ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
#endif
}

bool writeAll(int fd, std::span<const uint8_t> bytes) {
    // A write may take fewer bytes than asked, so the span shrinks by what was accepted. 2.5 GiB
    // needs at least three rounds: 1, 1 and 0.5 GiB. Empty input succeeds without a write.
    while (!bytes.empty()) {
        // Chunks below 1 GiB keep the count within every platform's write() argument type.
        const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30));
#ifdef _WIN32
        const int written = ::_write(fd, bytes.data(), chunk);
#else
        const ssize_t written = ::write(fd, bytes.data(), chunk);
        // A signal interrupted the call before any byte was taken, so the same chunk is tried
        // again.
        if (written < 0 && errno == EINTR) {
            continue;
        }
#endif
        // Zero counts as failure too; otherwise the loop could spin without progress.
        if (written <= 0) {
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

bool flushToDisk(int fd) {
#ifdef _WIN32
    return ::_commit(fd) == 0;
#else
    return ::fsync(fd) == 0;
#endif
}

} // namespace

bool writeFileAtomically(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                         std::string& error) noexcept {
    try {
        std::filesystem::path temp;
        UniqueFd fd;
        std::mt19937_64 random(
            static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            std::random_device{}());
        // Only a name collision earns another random name, up to 16 in all; other errors would
        // most likely repeat.
        for (int attempt = 0; attempt < 16 && !fd; ++attempt) {
            temp = target;
            // Extending the full target path keeps the temporary file in the same directory, so
            // the rename needn't cross file systems.
            temp += ".tmp" + std::to_string(random() % 1000000000u);
            fd.reset(openExclusive(temp));
            if (!fd && errno != EEXIST) {
                break;
            }
        }
        if (!fd) {
            error = "cannot create a file beside " + target.string() + ": " + std::strerror(errno);
            return false;
        }
        // Armed only after creation succeeded, so a file that already held a tried name is never
        // deleted.
        ScopeExit removeTemp([&temp] {
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
        });
        // Flushing before the rename keeps a crash from leaving the target name on data that never
        // reached the disk.
        if (!writeAll(fd.get(), bytes) || !flushToDisk(fd.get())) {
            error = "cannot write " + target.string() + ": " + std::strerror(errno);
            return false;
        }
        // Closing can still report a delayed write error, and Windows won't normally rename a file
        // that is open this way.
        if (!closeReportingErrors(fd)) {
            error = "cannot write " + target.string() + ": " + std::strerror(errno);
            return false;
        }
        std::error_code ec;
        std::filesystem::rename(temp, target, ec);
        if (ec) {
            error = "cannot replace " + target.string() + ": " + ec.message();
            return false;
        }
        // The temporary name is gone after the rename, so there is nothing left to remove.
        removeTemp.dismiss();
        return true;
    } catch (...) {
        error.clear(); // out of memory or an unrepresentable path name: say as little as possible
        return false;
    }
}

} // namespace vz::swf
