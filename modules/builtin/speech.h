// say: speaks a text with the system's speech voice, synchronously.
#pragma once

// Before the COM helpers: they rely on the Windows base types being declared.
#include <windows.h>

#include "platform/com_ptr.h"

#include <string>

namespace vz::builtin {

// A new SAPI voice (SpVoice) of its own, any context; empty when the system has none, or the
// calling thread has no COM.
ComPtr<IUnknown> createSpeechVoice();

// Creates a voice of its own, speaks the text with default flags, which returns when the speech
// has ended, and releases the voice. False when no voice can be created or speaking fails. The
// calling thread must have COM initialised.
bool speakText(const std::wstring& text);

} // namespace vz::builtin
