// Owning types for the handles of the C and POSIX libraries: a stdio stream and a file
// descriptor. Portable: no Windows header.
#pragma once

#include "platform/unique_resource.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace vz {

namespace handle_traits {

struct CFile {
    using pointer = std::FILE*;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer f) noexcept { std::fclose(f); }
};

// A descriptor from open/_wopen; -1 means none.
struct FileDescriptor {
    using pointer = int;
    static pointer invalid() noexcept { return -1; }
    static void close(pointer fd) noexcept {
#ifdef _WIN32
        ::_close(fd);
#else
        ::close(fd);
#endif
    }
};

} // namespace handle_traits

using FileHandle = UniqueResource<handle_traits::CFile>;
using UniqueFd = UniqueResource<handle_traits::FileDescriptor>;

// Closes the descriptor now and tells whether the close succeeded (a delayed write error shows
// only here); the handle is empty afterwards.
inline bool closeReportingErrors(UniqueFd& fd) noexcept {
    const int closing = fd.release();
#ifdef _WIN32
    return ::_close(closing) == 0;
#else
    return ::close(closing) == 0;
#endif
}

} // namespace vz
