// The container as JSON.
#include "tools/vzpack/vzpack.h"

#include "container/crypto/sha2.h"
#include "container/scramble.h"
#include "platform/json_text.h"
#include "platform/text_conversion.h"

#include <vector>

namespace vz::vzpack {
namespace {

using container::Bytes;

std::string quote(std::string_view utf8) {
    return jsonQuoted(utf8);
}

// Wide text is converted to UTF-8 first, so quoting and escaping happen in one place, the overload
// above.
std::string quote(const std::wstring& text) {
    return quote(wideToUtf8(text));
}

std::string boolean(bool b) {
    return b ? "true" : "false";
}

// "[1, 2, 3]". Built by appending: GCC 12 warns falsely on "[" + std::string (-Wrestrict).
std::string intArray(std::initializer_list<std::int32_t> values) {
    std::string out = "[";
    for (const auto v : values) {
        // A size above 1 means a value already follows the bracket, so the first value gets no
        // comma: {4, 7} gives "[4, 7]" and an empty list gives "[]".
        if (out.size() > 1) {
            out += ", ";
        }
        out += std::to_string(v);
    }
    out += "]";
    return out;
}

// Minimal JSON object writer with indentation.
class Json {
public:
    // Starts an object or array. item() has to run before the push, because it decides from the
    // enclosing container whether the key is written. Setting first_ afterwards keeps a comma away
    // from the new container's first member.
    void open(const std::string& key, char bracket) {
        item(key);
        out_ += bracket;
        first_ = true;
        ++depth_;
        stack_.push_back(bracket);
    }
    // Ends the innermost container; the caller passes the bracket that matches its open(), which
    // is not checked here. The depth drops before the newline so that the bracket lines up with
    // the line that opened it. An empty container still has first_ set and closes on the same
    // line, as "{}" or "[]".
    void close(char bracket) {
        --depth_;
        stack_.pop_back();
        if (!first_) {
            newline();
        }
        out_ += bracket;
        // The closed container is itself an item of its parent, so the parent's next item needs a
        // comma.
        first_ = false;
    }
    // Takes `rendered` as finished JSON and appends it unchanged: text has to come through
    // quote(), while numbers, "true" and "null" go in as they are.
    void value(const std::string& key, const std::string& rendered) {
        item(key);
        out_ += rendered;
    }
    // Moves the text out, so it is called once, after the last close().
    std::string take() { return std::move(out_) + "\n"; }

private:
    void newline() {
        out_ += "\n";
        out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
    }
    // Writes what stands before an item: comma, line break, indentation and key. At depth 0 there
    // is nothing to separate, so the outermost open() writes just its bracket and ignores its key.
    void item(const std::string& key) {
        if (depth_ > 0) {
            if (!first_) {
                out_ += ",";
            }
            newline();
        }
        first_ = false;
        // Members of an object always have a key (even an empty one); array elements never.
        if (!stack_.empty() && stack_.back() == '{') {
            out_ += quote(key) + ": ";
        }
    }
    std::string out_;
    int depth_ = 0;
    // One flag serves all levels: open() sets it for the new container, and after a close() the
    // parent surely has an item, so the parent's old value need not be kept.
    bool first_ = true;
    std::vector<char> stack_;
};

// Tests for the signatures FWS, CWS and ZWS. The size test comes first, which makes the index
// reads valid here and lets block() read byte 3 after a match.
bool looksLikeSwf(const Bytes& b) {
    return b.size() >= 8 && (b[0] == 'F' || b[0] == 'C' || b[0] == 'Z') && b[1] == 'W' && b[2] == 'S';
}

// A byte block: size, SHA-256 and, for SWF data, the version byte.
void block(Json& j, const std::string& key, const Bytes& plain, bool movie) {
    j.open(key, '{');
    j.value("size", std::to_string(plain.size()));
    // A movie reports its byte 3 whatever its signature is; other data does so when it looks like
    // SWF. A movie of fewer than 4 bytes also fails looksLikeSwf(), which wants 8, and ends up as
    // null.
    if (movie && plain.size() >= 4) {
        j.value("swfVersion", std::to_string(plain[3]));
    } else if (looksLikeSwf(plain)) {
        j.value("swfVersion", std::to_string(plain[3]));
    } else {
        j.value("swfVersion", "null");
    }
    j.value("sha256", quote(crypto::toHex(crypto::sha256(plain))));
    j.close('}');
}

// Describes a packed image by trying to unpack it. A failure is reported as "unpacks": false, and
// the "sha256" key is then left out, so a reader of the JSON must not expect it. `addend` belongs
// to the kind of block the image is stored as.
void image(Json& j, const std::string& key, const container::PackedImage& img, std::uint32_t addend) {
    j.open(key, '{');
    j.value("storedSize", std::to_string(img.stored.size()));
    j.value("unpackedSize", std::to_string(img.unpackedSize));
    const auto unpacked = img.unpack(addend);
    j.value("unpacks", boolean(unpacked.has_value()));
    if (unpacked) {
        j.value("sha256", quote(crypto::toHex(crypto::sha256(*unpacked))));
    }
    j.close('}');
}

// A secret's text, or kHiddenValue in its place (an empty text stays empty: it hides nothing).
std::string secret(const std::wstring& text, bool show) {
    // The condition is (show || text.empty()), since || binds tighter than ?:.
    return show || text.empty() ? quote(text) : quote(std::string_view(kHiddenValue));
}

// Names are written even when the values are hidden; `show` replaces the values alone.
void values(Json& j, const std::string& key, const container::ValueTable& table, bool show = true) {
    j.open(key, '{');
    for (const auto& [name, value] : table) {
        j.value(wideToUtf8(name), secret(value.text(), show));
    }
    j.close('}');
}

void form(Json& j, const container::FormRecord& f) {
    // The key is empty because forms are array elements, for which item() writes no key.
    j.open("", '{');
    j.value("formatVersion", std::to_string(f.formatVersion));
    j.value("name", quote(f.name));
    j.value("centred", boolean(f.centred));
    j.value("x", std::to_string(f.x));
    j.value("y", std::to_string(f.y));
    j.value("sizeUnit", std::to_string(f.sizeUnit));
    j.value("width", std::to_string(f.width));
    j.value("height", std::to_string(f.height));
    j.value("windowType", std::to_string(f.windowType));
    j.value("borderStyle", std::to_string(f.borderStyle));
    j.value("maximizeBox", boolean(f.maximizeBox));
    j.value("minimizeBox", boolean(f.minimizeBox));
    j.value("systemMenu", boolean(f.systemMenu));
    j.value("initialState", std::to_string(f.initialState));
    j.value("scaling", boolean(f.scaling));
    j.value("showAllScaling", boolean(f.showAllScaling));
    j.value("scale", quote(f.scaleText()));
    j.value("visibleAtStart", boolean(f.visibleAtStart));
    j.value("alwaysOnTop", boolean(f.alwaysOnTop));
    j.value("reserved13", intArray({f.reserved13[0], f.reserved13[1]}));
    j.value("alpha", std::to_string(f.alpha));
    j.value("reserved15", std::to_string(f.reserved15));
    j.value("fadeIn", std::to_string(f.fadeIn));
    j.value("fadeOut", std::to_string(f.fadeOut));
    j.value("reserved17", quote(f.reserved17));
    j.value("escapeCloses", boolean(f.escapeCloses));
    j.value("altF4Closes", boolean(f.altF4Closes));
    block(j, "movie", f.movieBytes(), true);
    // The mask image is unpacked with the addend of the movie kind, as is the second movie below.
    image(j, "maskImage", f.maskImage, container::addendOf(container::BlockKind::Movie));
    j.value("backgroundColor", std::to_string(f.backgroundColor));
    j.value("popupFrame", boolean(f.popupFrame));
    j.value("leftButton", std::to_string(f.leftButton));
    j.value("middleButton", std::to_string(f.middleButton));
    j.value("rightButton", std::to_string(f.rightButton));
    j.value("title", quote(f.title));
    j.value("positionUnit", std::to_string(f.positionUnit));
    // The stored bytes go through movieScramble() first, so the size, version and hash describe
    // its result and not the stored form.
    block(j, "secondMovie",
          container::movieScramble(f.secondMovie, container::addendOf(container::BlockKind::Movie)), true);
    block(j, "extraBlock", f.extraBlock, false);
    j.value("fixedPlayerSize", boolean(f.fixedPlayerSize));
    j.value("surroundColor", std::to_string(f.surroundColor));
    j.value("playerWidth", std::to_string(f.playerWidth));
    j.value("playerHeight", std::to_string(f.playerHeight));
    block(j, "block11", f.block11, false);
    j.value("reserved30", std::to_string(f.reserved30));
    j.close('}');
}

} // namespace

// Builds the whole text in one pass; the keys appear in the order of the calls below.
// `showSecrets` affects the values of secureVariables and the password, and everything else is
// written as it is. `containerOffset` is reported and not used for reading.
std::string inspectJson(const std::string& fileName, std::uint64_t containerOffset,
                        const container::ProjectSettings& s, bool showSecrets) {
    Json j;
    j.open("", '{');
    j.value("file", quote(fileName));
    j.value("containerOffset", std::to_string(containerOffset));
    j.value("formatVersion", std::to_string(s.formatVersion));
    j.value("runMode", std::to_string(s.runMode));
    j.value("title", quote(s.title));
    j.value("reserved4", quote(s.reserved4));
    j.value("trayIcon", boolean(s.trayIcon));
    j.value("taskbar", boolean(s.taskbar));
    j.value("splash", boolean(s.splash));
    j.value("reserved8", quote(s.reserved8));
    j.value("splashWidth", std::to_string(s.splashWidth));
    j.value("splashHeight", std::to_string(s.splashHeight));
    j.value("splashTime", std::to_string(s.splashTime));
    j.open("forms", '[');
    for (const auto& f : s.forms) {
        form(j, f);
    }
    j.close(']');
    j.open("pluginModules", '[');
    for (const auto& blob : s.pluginModules) {
        // Plugin modules are listed without names, in array order, whereas the library files below
        // are keyed by their names.
        block(j, "", blob.contents(), false);
    }
    j.close(']');
    values(j, "secureVariables", s.secureVariables, showSecrets);
    j.open("libraryFiles", '{');
    for (const auto& [name, blob] : s.libraryFiles) {
        block(j, wideToUtf8(name), blob.contents(), false);
    }
    j.close('}');
    j.open("reservedValues", '[');
    for (const auto& v : s.reservedValues) {
        j.value("", quote(v.text()));
    }
    j.close(']');
    j.value("reserved15", intArray({s.reserved15[0], s.reserved15[1], s.reserved15[2], s.reserved15[3]}));
    j.value("reserved15Flag", boolean(s.reserved15Flag));
    j.value("reserved15Text", quote(s.reserved15Text));
    j.value("askPassword", boolean(s.askPassword));
    j.value("reserved17", std::to_string(s.reserved17));
    image(j, "splashImage", s.splashImage, container::addendOf(container::BlockKind::Splash));
    // An empty password shows as "" even when secrets are hidden, so the output still tells
    // whether one is set.
    j.value("password", secret(s.password, showSecrets));
    image(j, "trayIconImage", s.trayIconImage, container::addendOf(container::BlockKind::TrayIcon));
    values(j, "globalVariables", s.globalVariables);
    j.open("reserved22", '[');
    for (const auto& text : s.reserved22) {
        j.value("", quote(text));
    }
    j.close(']');
    j.value("reserved23", boolean(s.reserved23));
    j.close('}');
    return j.take();
}

} // namespace vz::vzpack
