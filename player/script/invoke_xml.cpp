/*
 * Writes and reads the request texts as plain string work, without an XML parser. The append
 * functions build a request from an opening, its values and a closing, and buildInvokeRequest
 * chains them; buildDirectRouteParams makes a separate comma-joined text that can itself be sent
 * as one string value. In the other direction parseInvokeRequest finds the name and cuts the
 * arguments into texts, while isSecureVariableRequest looks at the name alone. Escaping and
 * unescaping are shared by both directions, and no state is kept between calls.
 */
#include "player/script/invoke_xml.h"

#include "player/script/utf8_codes.h"

#include <cstdint>

namespace vz::player {

namespace {

// Parses "#123" or "#x1F" (without & and ;); nullopt when it is no valid character number.
std::optional<uint32_t> parseCharRef(std::string_view body) {
    if (body.size() < 2 || body[0] != '#') {
        return std::nullopt;
    }
    // The prefix decides the base: "#x1F" gives 1 * 16 + 15 = 31, while "#1F" is refused at the F.
    const bool hex = body[1] == 'x' || body[1] == 'X';
    std::string_view digits = body.substr(hex ? 2 : 1);
    // Eight digits fit in 32 bits in either base, FFFFFFFF being the largest, so the sum below
    // cannot wrap before the range test.
    if (digits.empty() || digits.size() > 8) {
        return std::nullopt;
    }
    uint32_t value = 0;
    for (char c : digits) {
        uint32_t d;
        if (c >= '0' && c <= '9') {
            d = static_cast<uint32_t>(c - '0');
        } else if (hex && c >= 'a' && c <= 'f') {
            d = static_cast<uint32_t>(c - 'a' + 10);
        } else if (hex && c >= 'A' && c <= 'F') {
            d = static_cast<uint32_t>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        value = value * (hex ? 16 : 10) + d;
    }
    // Zero, the surrogate range and numbers above the last Unicode code point are no characters;
    // xmlUnescape then leaves the reference as written.
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::string xmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendXmlEscaped(out, text);
    return out;
}

// Works byte by byte, which leaves UTF-8 sequences whole because their bytes are all above the
// ASCII range. The text must not be a view into out, since appending may move its buffer.
void appendXmlEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
}

// Makes a single pass and does not look again at what it wrote, so "&amp;lt;" becomes "&lt;" and
// not "<".
std::string xmlUnescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const size_t semi = text.find(';', i + 1);
        // A semicolon further away does not belong to this ampersand. The limit leaves room for
        // eleven characters between the two, and the longest reference that parseCharRef takes has
        // ten: "#x" and eight digits.
        if (semi == std::string_view::npos || semi - i > 12) {
            out += '&';
            continue;
        }
        const std::string_view body = text.substr(i + 1, semi - i - 1);
        if (body == "amp") {
            out += '&';
        } else if (body == "lt") {
            out += '<';
        } else if (body == "gt") {
            out += '>';
        } else if (body == "quot") {
            out += '"';
        } else if (body == "apos") {
            out += '\'';
        } else if (auto cp = parseCharRef(body)) {
            appendUtf8(out, *cp);
        } else {
            // Only the ampersand is written and i stays, so the following turns copy the rest and
            // "&foo;" comes out unchanged.
            out += '&';
            continue;
        }
        // The loop's own increment then steps past the semicolon.
        i = semi;
    }
    return out;
}

// Leaves the arguments element open, so kInvokeClosing has to be appended after the last value.
void appendInvokeOpening(std::string& out, std::string_view name) {
    out += "<invoke name=\"";
    appendXmlEscaped(out, name);
    out += "\" returntype=\"xml\"><arguments>";
}

// The text counts for String and Number only. A number is escaped but not checked to be one.
void appendInvokeValue(std::string& out, InvokeValue::Kind kind, std::string_view text) {
    switch (kind) {
    case InvokeValue::Kind::String:
        out += "<string>";
        appendXmlEscaped(out, text);
        out += "</string>";
        break;
    case InvokeValue::Kind::Number:
        out += "<number>";
        appendXmlEscaped(out, text);
        out += "</number>";
        break;
    case InvokeValue::Kind::True:
        out += "<true/>";
        break;
    case InvokeValue::Kind::False:
        out += "<false/>";
        break;
    case InvokeValue::Kind::Null:
        out += "<null/>";
        break;
    }
}

std::string buildInvokeRequest(std::string_view name, const std::vector<InvokeValue>& values) {
    std::string out;
    appendInvokeOpening(out, name);
    for (const InvokeValue& v : values) {
        appendInvokeValue(out, v.kind, v.text);
    }
    out += kInvokeClosing;
    return out;
}

// A comma or quote inside a string would read as a separator or an end, hence the substitutes: the
// five characters a,"b" are written as "a@c@@q@b@q@". Nothing is XML-escaped here; that happens
// when the whole text goes into a request as a string value.
void appendDirectRouteValue(std::string& out, InvokeValue::Kind kind, std::string_view text) {
    switch (kind) {
    case InvokeValue::Kind::String:
        out += '"';
        for (char c : text) {
            if (c == ',') {
                out += "@c@";
            } else if (c == '"') {
                out += "@q@";
            } else {
                out += c;
            }
        }
        out += '"';
        break;
    case InvokeValue::Kind::Number:
        out += text;
        break;
    case InvokeValue::Kind::True:
        out += "true";
        break;
    case InvokeValue::Kind::False:
        out += "false";
        break;
    case InvokeValue::Kind::Null:
        out += "null";
        break;
    }
}

// Without arguments the result is the marker alone.
std::string buildDirectRouteParams(const std::vector<InvokeValue>& args) {
    std::string out(kDirectRouteMarker);
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) {
            out += ',';
        }
        appendDirectRouteValue(out, args[i].kind, args[i].text);
    }
    return out;
}

bool isSecureVariableRequest(std::string_view request) {
    // Only the name is read: a request whose arguments do not parse is redacted all the same.
    const size_t invoke = request.find("<invoke");
    // A missing invoke element passes npos on, so the one test below covers both searches.
    const size_t nameAttr = invoke == std::string_view::npos ? invoke : request.find("name=\"", invoke);
    if (nameAttr == std::string_view::npos) {
        return false;
    }
    const size_t nameStart = nameAttr + 6;
    const size_t nameEnd = request.find('"', nameStart);
    if (nameEnd == std::string_view::npos) {
        return false;
    }
    const std::string_view written = request.substr(nameStart, nameEnd - nameStart);
    // Every call asks this: the name is read in place unless it holds an entity reference.
    auto isSecure = [](std::string_view name) {
        // Without a dot the whole name is compared: "a.b.getSecureVar" and "getSecureVar" match,
        // "getSecureVar.a" does not.
        const size_t dot = name.rfind('.');
        return name.substr(dot == std::string_view::npos ? 0 : dot + 1) == "getSecureVar";
    };
    if (written.find('&') == std::string_view::npos) {
        return isSecure(written);
    }
    // A name may be written with references, as in "getSecure&#86;ar", and must be decoded before
    // it is compared.
    return isSecure(xmlUnescape(written));
}

// Finds the fixed parts by searching rather than by reading the XML in full, so other attributes
// and text before the element are passed over. An empty name, an arguments element without its end
// or an argument without its closing tag gives nullopt.
std::optional<ParsedInvoke> parseInvokeRequest(std::string_view request) {
    const size_t invoke = request.find("<invoke");
    if (invoke == std::string_view::npos) {
        return std::nullopt;
    }
    const size_t nameAttr = request.find("name=\"", invoke);
    if (nameAttr == std::string_view::npos) {
        return std::nullopt;
    }
    const size_t nameStart = nameAttr + 6;
    const size_t nameEnd = request.find('"', nameStart);
    if (nameEnd == std::string_view::npos) {
        return std::nullopt;
    }
    ParsedInvoke parsed;
    parsed.name = xmlUnescape(request.substr(nameStart, nameEnd - nameStart));
    if (parsed.name.empty()) {
        return std::nullopt;
    }
    const size_t argsOpen = request.find("<arguments>", nameEnd);
    if (argsOpen == std::string_view::npos) {
        return parsed; // a request without arguments
    }
    // Searched from the end, so that an element of the same name inside a nested value does not
    // cut the list short.
    const size_t argsClose = request.rfind("</arguments>");
    if (argsClose == std::string_view::npos || argsClose < argsOpen) {
        return std::nullopt;
    }
    std::string_view body = request.substr(argsOpen + 11, argsClose - argsOpen - 11);
    // Top-level elements only; a nested <array>/<object> is kept as its raw XML text.
    size_t pos = 0;
    while (pos < body.size()) {
        if (body[pos] != '<') {
            ++pos; // stray text between arguments is not part of any value
            continue;
        }
        const size_t tagEnd = body.find('>', pos);
        if (tagEnd == std::string_view::npos) {
            return std::nullopt;
        }
        std::string_view tag = body.substr(pos + 1, tagEnd - pos - 1);
        // A self-closed element has no content to read: true, false and null give their own word,
        // and other names give "undefined".
        if (!tag.empty() && tag.back() == '/') {
            tag.remove_suffix(1);
            parsed.args.emplace_back(tag == "true" || tag == "false" || tag == "null"
                                         ? std::string(tag)
                                         : std::string("undefined"));
            pos = tagEnd + 1;
            continue;
        }
        // Cuts attributes off: for property id="0" the closing tag to look for is that of
        // property.
        const std::string_view tagName = tag.substr(0, tag.find(' '));
        const std::string closeTag = "</" + std::string(tagName) + ">";
        // Same-named nested elements: count openings to find the matching close.
        size_t depth = 1;
        size_t scan = tagEnd + 1;
        size_t closePos = std::string_view::npos;
        const std::string openTag = "<" + std::string(tagName);
        // Each turn counts the openings before the next closing tag and then takes one level off.
        // For an array inside an array, depth goes from 1 to 2 and back to 1 at the inner end,
        // then to 0 at the outer one.
        while (depth > 0) {
            const size_t nextClose = body.find(closeTag, scan);
            if (nextClose == std::string_view::npos) {
                return std::nullopt;
            }
            size_t nextOpen = body.find(openTag, scan);
            while (nextOpen != std::string_view::npos && nextOpen < nextClose) {
                const char after =
                    nextOpen + openTag.size() < body.size() ? body[nextOpen + openTag.size()] : '\0';
                // A longer name that starts the same is no opening of this element, and neither is
                // a self-closed one, which has no closing tag to match.
                if (after == '>' || after == ' ') {
                    ++depth;
                }
                nextOpen = body.find(openTag, nextOpen + 1);
            }
            --depth;
            closePos = nextClose;
            scan = nextClose + closeTag.size();
        }
        const std::string_view inner = body.substr(tagEnd + 1, closePos - tagEnd - 1);
        if (tagName == "string" || tagName == "number") {
            parsed.args.push_back(xmlUnescape(inner));
        } else {
            // Keeps the element with its own tags and without resolving references, from its
            // opening to the end of its matching close.
            parsed.args.emplace_back(body.substr(pos, scan - pos));
        }
        pos = scan;
    }
    return parsed;
}

} // namespace vz::player
