// A read-only IStream over bytes shared between the stream and its clones. The player host serves
// a movie from memory through it: the movie is held once (or read from its file as the control
// reads it), and each request of the control gets a clone with a position of its own instead of
// another copy.
#pragma once

#include "platform/byte_source.h"
#include "platform/com_ptr.h"

#include <objidl.h>

#include <cstdint>

namespace vz {

// A stream positioned at the start of `bytes`; empty when the stream cannot be allocated.
// Writing, resizing, committing and locking are refused (STG_E_ACCESSDENIED or
// STG_E_INVALIDFUNCTION); reading, seeking, Stat, CopyTo and Clone work as on any stream. Bytes
// that the source cannot read fail Read and CopyTo with STG_E_READFAULT.
ComPtr<IStream> makeReadOnlyStream(SharedBytes bytes) noexcept;

} // namespace vz
