// say: speaks a text with the system's speech voice, synchronously.
#pragma once

#include <string>

namespace vz::builtin {

// Creates a SAPI voice of its own (any context), speaks the text with default flags, which
// returns when the speech has ended, and releases the voice. False when no voice can be
// created or speaking fails. The calling thread must have COM initialised.
bool speakText(const std::wstring& text);

} // namespace vz::builtin
