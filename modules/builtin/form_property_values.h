// How pelk.Forms reads the values movies assign to form properties. A value that does not fit
// changes nothing, so a typing mistake in a movie never leaves a window zero pixels wide or
// invisible. Portable, so the rules are tested natively too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vz::builtin {

// A number as movies write it: blanks around it, an optional sign, digits and an optional
// fraction (dropped, toward zero). Anything else, or a magnitude beyond 32 bits, gives nothing.
std::optional<std::int64_t> wholeNumber(const std::wstring& text);

// The number when it lies in [low, high], else nothing.
std::optional<std::int32_t> numberInRange(const std::wstring& text, std::int32_t low, std::int32_t high);

// Window positions and sizes: what GDI coordinates can hold. Sizes are never negative.
inline constexpr std::int32_t kMinPosition = -32768;
inline constexpr std::int32_t kMaxCoordinate = 32767;

// An opacity: any number, held to 0..255 as the form's opacity operation does.
std::optional<std::int32_t> opacityValue(const std::wstring& text);

// The most shakes one call runs (each takes 20 ms on the user-interface thread).
inline constexpr std::int32_t kMaxShakes = 100;

// "true" or "false", exactly; anything else gives nothing.
std::optional<bool> booleanValue(const std::wstring& text);

// The window states the getter answers ("max", "min", "nor").
enum class WindowStateChoice { Maximized, Minimized, Normal };
std::optional<WindowStateChoice> windowStateValue(const std::wstring& text);

// One of the border style names of the form's setStyle ("standard" ... "noborder").
bool isBorderStyleName(const std::wstring& text);

// One of the left-button modes of the form ("send", "drag", "ignore").
bool isButtonModeName(const std::wstring& text);

} // namespace vz::builtin
