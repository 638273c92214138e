// The allocator the LZMA SDK's decoder and encoder take: plain malloc and free.
#pragma once

#include <Types.h> // the LZMA SDK's basic types

namespace vz::swf::detail {

ISzAlloc* lzmaAllocator();

} // namespace vz::swf::detail
