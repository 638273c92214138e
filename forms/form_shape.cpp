// The form's shape slots, forwarded to its window shape (window_shape.h).
#include "forms/form.h"

#include "platform/read_file.h"
#include "platform/text_conversion.h"

namespace vz {

void Form::setShape(const std::wstring& maskPath) {
    setShapeAt(L"0", L"0", maskPath);
}

void Form::setShapeAt(const std::wstring& x, const std::wstring& y, const std::wstring& maskPath) {
    // An unreadable file or a mask that does not load returns before apply, so this call then
    // leaves the window's region and the shaped flag alone.
    const std::optional<std::vector<std::uint8_t>> bytes = readWholeFile(pathFromWide(maskPath));
    if (!bytes || !shape_.load(*bytes)) {
        return;
    }
    // The offsets arrive as decimal text and are converted only here.
    shape_.apply(formWindow_.get(), decimalToInt(x), decimalToInt(y));
    shape_.setShaped(true);
}

void Form::clearShape() {
    shape_.clear(formWindow_.get());
}

} // namespace vz
