#include "modules/builtin/speech.h"

#include <sapi.h>

namespace vz::builtin {

namespace {
// The system's voice class (SpVoice); a documented class id, kept here as a plain constant.
constexpr CLSID kSpVoiceClassId = {
    0x96749377, 0x3391, 0x11d2, {0x9e, 0xe3, 0x00, 0xc0, 0x4f, 0x79, 0x73, 0x96}};
} // namespace

ComPtr<IUnknown> createSpeechVoice() {
    ComPtr<IUnknown> voice;
    if (FAILED(CoCreateInstance(kSpVoiceClassId, nullptr, CLSCTX_ALL, IID_IUnknown, voice.putVoid()))) {
        voice.reset();
    }
    return voice;
}

bool speakText(const std::wstring& text) {
    const ComPtr<ISpVoice> voice = createSpeechVoice().query<ISpVoice>();
    return voice && SUCCEEDED(voice->Speak(text.c_str(), SPF_DEFAULT, nullptr));
}

} // namespace vz::builtin
