/*
 * Runs the SDK decoder straight into the tail of the caller's vector, so no separate window is
 * allocated or copied from. The loop enlarges the output when it is full, then offers all the
 * input left, until the wanted size, the end of the data or an error stops it.
 */
#include "swf/swf_lzma.h"
#include "swf/swf_lzma_allocator.h"

#include "platform/unique_resource.h"

#include <LzmaDec.h>

#include <algorithm>

namespace vz::swf::detail {

LzmaOutcome lzmaDecode(std::span<const uint8_t, kLzmaPropertiesSize> properties,
                       std::span<const uint8_t> compressed, std::size_t wanted, std::vector<uint8_t>& out) {
    CLzmaDec decoder;
    LzmaDec_Construct(&decoder);
    const SRes allocated =
        LzmaDec_AllocateProbs(&decoder, properties.data(), kLzmaPropertiesSize, lzmaAllocator());
    if (allocated == SZ_ERROR_MEM) {
        return LzmaOutcome::OutOfMemory;
    }
    if (allocated != SZ_OK) {
        return LzmaOutcome::BadProperties;
    }
    ScopeExit freeProbs([&decoder] { LzmaDec_FreeProbs(&decoder, lzmaAllocator()); });
    LzmaDec_Init(&decoder);
    decoder.dic = nullptr;
    decoder.dicBufSize = 0;

    // The output itself is the decoder's dictionary: it is never wrapped around, so it may move when
    // it grows between calls (the decoder only ever looks back into what it has written).
    const std::size_t start = out.size();
    std::size_t inPos = 0;
    // dicPos counts the bytes produced after start, so the resize drops unfilled room and keeps
    // what the caller already had.
    const auto finish = [&](LzmaOutcome outcome) {
        out.resize(start + decoder.dicPos);
        return outcome;
    };
    for (;;) {
        if (decoder.dicPos == wanted) {
            return finish(LzmaOutcome::Complete);
        }
        if (decoder.dicPos == decoder.dicBufSize) {
            // Room doubles from 64 KiB and is capped at wanted: 200000 bytes go through 65536,
            // 131072 and 200000.
            const std::size_t room =
                std::min(wanted, std::max<std::size_t>(decoder.dicBufSize * 2, 64 * 1024));
            out.resize(start + room);
            decoder.dic = out.data() + start;
            decoder.dicBufSize = room;
        }
        SizeT inLength = compressed.size() - inPos;
        ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
        const std::size_t before = decoder.dicPos;
        const SRes result = LzmaDec_DecodeToDic(&decoder, decoder.dicBufSize, compressed.data() + inPos,
                                                &inLength, LZMA_FINISH_ANY, &status);
        inPos += inLength;
        if (result != SZ_OK) {
            return finish(LzmaOutcome::Corrupt);
        }
        // The call was given all remaining input, so a request for more means the data is used up.
        // The no-progress test keeps the loop from spinning.
        if (status == LZMA_STATUS_FINISHED_WITH_MARK || status == LZMA_STATUS_NEEDS_MORE_INPUT ||
            (inLength == 0 && decoder.dicPos == before)) {
            return finish(decoder.dicPos == wanted ? LzmaOutcome::Complete : LzmaOutcome::InputEnded);
        }
    }
}

} // namespace vz::swf::detail
