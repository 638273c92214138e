// Any request text through cutting, argument decoding and result encoding: no crash, no hang,
// no sanitizer report, and the invariants every caller relies on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bridge/handshake.h"
#include "bridge/wire_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Two bytes a character, so every UTF-16 code unit (and stray surrogates) can occur.
    std::wstring text;
    text.reserve(size / 2);
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        text.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
    }
    const vz::CallRequest call = vz::parseCallRequest(text);
    // Every piece is cut out of the request, so none can be longer than it.
    if (call.name.size() > text.size() || call.formIdText.size() > text.size() ||
        call.paramText.size() > text.size()) {
        std::abort();
    }
    (void)vz::mentionsPelk(text);
    (void)vz::decimalToInt(call.formIdText);
    (void)vz::startupRequestFromName(call.name);
    for (const std::wstring& argument : vz::decodeArguments(call.paramText)) {
        for (bool bridge : {false, true}) {
            const std::wstring encoded = vz::encodeResultText(argument, bridge);
            // Encoded results never carry a raw double quote or angle bracket.
            if (encoded.find_first_of(L"\"<>") != std::wstring::npos) {
                std::abort();
            }
        }
    }
    const std::wstring encoded = vz::encodeResultText(text, true);
    if (encoded.find_first_of(L"\"<>") != std::wstring::npos) {
        std::abort();
    }
    (void)vz::makeArrayResult(call.paramText, call.formIdText);
    (void)vz::splitText(call.paramText, call.name);
    return 0;
}
