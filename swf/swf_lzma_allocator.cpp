/*
 * Routes the LZMA SDK's allocation callbacks to malloc and free through one shared table that
 * holds no state.
 */
#include "swf/swf_lzma_allocator.h"

#include <cstdlib>

namespace vz::swf::detail {
namespace {

void* allocate(void*, size_t size) {
    return std::malloc(size);
}
void release(void*, void* address) {
    std::free(address);
}
ISzAlloc kAllocator = {allocate, release};

} // namespace

ISzAlloc* lzmaAllocator() {
    return &kAllocator;
}

} // namespace vz::swf::detail
