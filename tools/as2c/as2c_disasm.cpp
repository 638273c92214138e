// Readable listing of AVM1 actions, for the command line tool and the compiler's tests.
#include "tools/as2c/as2c.h"
#include "tools/as2c/as2c_actions.h"

#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

namespace vz::as2c {
namespace {

// Built once, on the first call. An action without an entry here is still listed, under a name
// made from its code.
const std::map<uint8_t, const char*>& names() {
    static const std::map<uint8_t, const char*> n = {
        {op::End, "End"},
        {op::Play, "Play"},
        {op::Stop, "Stop"},
        {op::Subtract, "Subtract"},
        {op::Multiply, "Multiply"},
        {op::Divide, "Divide"},
        {op::Not, "Not"},
        {op::Pop, "Pop"},
        {op::GetVariable, "GetVariable"},
        {op::SetVariable, "SetVariable"},
        {op::Trace, "Trace"},
        {op::GetTime, "GetTime"},
        {op::Delete, "Delete"},
        {op::Delete2, "Delete2"},
        {op::DefineLocal, "DefineLocal"},
        {op::CallFunction, "CallFunction"},
        {op::Return, "Return"},
        {op::Modulo, "Modulo"},
        {op::NewObject, "NewObject"},
        {op::DefineLocal2, "DefineLocal2"},
        {op::InitArray, "InitArray"},
        {op::InitObject, "InitObject"},
        {op::TypeOf, "TypeOf"},
        {op::Add2, "Add2"},
        {op::Less2, "Less2"},
        {op::Equals2, "Equals2"},
        {op::ToNumber, "ToNumber"},
        {op::ToString, "ToString"},
        {op::PushDuplicate, "PushDuplicate"},
        {op::StackSwap, "StackSwap"},
        {op::GetMember, "GetMember"},
        {op::SetMember, "SetMember"},
        {op::Increment, "Increment"},
        {op::Decrement, "Decrement"},
        {op::CallMethod, "CallMethod"},
        {op::NewMethod, "NewMethod"},
        {op::InstanceOf, "InstanceOf"},
        {op::Enumerate2, "Enumerate2"},
        {op::BitAnd, "BitAnd"},
        {op::BitOr, "BitOr"},
        {op::BitXor, "BitXor"},
        {op::BitLShift, "BitLShift"},
        {op::BitRShift, "BitRShift"},
        {op::BitURShift, "BitURShift"},
        {op::StrictEquals, "StrictEquals"},
        {op::Greater, "Greater"},
        {op::StoreRegister, "StoreRegister"},
        {op::ConstantPool, "ConstantPool"},
        {op::DefineFunction2, "DefineFunction2"},
        {op::Push, "Push"},
        {op::Jump, "Jump"},
        {op::GetURL2, "GetURL2"},
        {op::DefineFunction, "DefineFunction"},
        {op::If, "If"},
    };
    return n;
}

// Escapes quotes, backslashes and newlines, so that a string never breaks its action's line in
// two. Other bytes pass through unchanged.
std::string quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// A cursor that never reads at or beyond end. A read that runs out returns zero and clears ok,
// which then stays false, so callers can decode several fields and test once. listing moves end to
// confine the reads to one action's payload.
struct Reader {
    std::span<const uint8_t> b;
    size_t i = 0;
    size_t end = 0;
    bool ok = true;

    uint8_t u8() {
        if (i >= end) {
            ok = false;
            return 0;
        }
        return b[i++];
    }
    unsigned u16() {
        // The low byte is read in its own statement because the operands of | have no fixed
        // evaluation order. The bytes 34 12 give 0x1234.
        unsigned lo = u8();
        return lo | (u8() << 8);
    }
    uint32_t u32() {
        uint32_t lo = u16();
        return lo | (static_cast<uint32_t>(u16()) << 16);
    }
    // Reads up to a zero byte and steps over it. If end comes first, the text read so far is
    // returned and ok is cleared.
    std::string str() {
        std::string s;
        while (i < end && b[i] != 0)
            s += static_cast<char>(b[i++]);
        if (i >= end)
            ok = false;
        else
            ++i;
        return s;
    }
};

std::string number(double d) {
    // Streams spell NaN differently from platform to platform; a fixed word keeps listings
    // comparable.
    if (std::isnan(d))
        return "NaN";
    std::ostringstream o;
    // 17 significant digits are enough to tell any two doubles apart, at the price of output such
    // as 0.10000000000000001 for 0.1.
    o.precision(17);
    o << d;
    return o.str();
}

struct Line {
    // Offset of the action's first byte, which is what jump targets are matched against.
    size_t at;
    std::string text;
    long long target = -1; // jump target offset
};

std::string listing(std::span<const uint8_t> actions, std::vector<Line>& lines);

} // namespace

// Jump targets are shown as labels L1, L2, ... in the order they appear in the code.
std::string disassemble(std::span<const uint8_t> actions) {
    // All actions are decoded before any text is put together, because a backward jump can place a
    // label above a line that was decoded earlier.
    std::vector<Line> lines;
    std::string error = listing(actions, lines);
    std::map<long long, int> labels;
    for (const Line& l : lines)
        if (l.target >= 0)
            labels[l.target] = 0;
    int n = 0;
    // The map iterates in order of offset, so numbering follows position and not the order of the
    // jumps: targets 40 and 12 become L2 and L1.
    for (auto& [at, id] : labels)
        id = ++n;
    std::string out;
    for (const Line& l : lines) {
        auto it = labels.find(static_cast<long long>(l.at));
        if (it != labels.end())
            out += "L" + std::to_string(it->second) + ":\n";
        out += l.text;
        if (l.target >= 0)
            out += " L" + std::to_string(labels[l.target]);
        out += "\n";
    }
    // A jump to just behind the last byte is valid and ends the run, but no action starts there to
    // carry the label.
    auto it = labels.find(static_cast<long long>(actions.size()));
    if (it != labels.end())
        out += "L" + std::to_string(it->second) + ":\n";
    for (const auto& [at, id] : labels)
        if (at > static_cast<long long>(actions.size()) || at < 0)
            out += "error: L" + std::to_string(id) + " lies outside the actions\n";
    // The error comes last, so whatever was decoded before it can still be read.
    return out + error;
}

namespace {

// Appends one Line per action and returns an empty string, or a message at the first action it
// cannot decode. A function's body is not part of its define action's payload, so its actions
// follow as ordinary lines, with offsets counted from the start of the whole block and the same
// constant pool.
std::string listing(std::span<const uint8_t> actions, std::vector<Line>& lines) {
    std::ostringstream out;
    std::vector<std::string> pool;
    Reader r{actions, 0, actions.size()};
    while (r.i < actions.size()) {
        size_t at = r.i;
        // The previous action may have narrowed end to its own payload.
        r.end = actions.size();
        uint8_t code = r.u8();
        auto it = names().find(code);
        std::string name = it != names().end() ? it->second : "Action0x" + std::to_string(code);
        // Codes below 0x80 are a single byte; the others carry a 16-bit payload length.
        if (code < 0x80) {
            lines.push_back({at, name});
            if (code == op::End)
                break;
            continue;
        }
        unsigned len = r.u16();
        // Checked before end is narrowed, since the Reader trusts end and would otherwise index
        // past the span.
        if (!r.ok || r.i + len > actions.size()) {
            return "error: action at " + std::to_string(at) + " runs past the end\n";
        }
        size_t payloadEnd = r.i + len;
        r.end = payloadEnd;
        out.str("");
        out << name;
        long long target = -1;
        switch (code) {
        case op::ConstantPool: {
            unsigned n = r.u16();
            // A new pool replaces the earlier one. The loop also stops on a failed read, so a
            // large count in a short payload does not fill the pool with empty strings.
            pool.clear();
            for (unsigned k = 0; k < n && r.ok; ++k)
                pool.push_back(r.str());
            out << " " << n;
            break;
        }
        case op::Push:
            // One Push can hold many values, each led by a type byte, so decoding goes on until
            // the payload is used up.
            while (r.ok && r.i < payloadEnd) {
                uint8_t type = r.u8();
                out << " ";
                switch (type) {
                case op::push::String:
                    out << quote(r.str());
                    break;
                case op::push::Float: {
                    uint32_t w = r.u32();
                    float f;
                    std::memcpy(&f, &w, sizeof f);
                    out << number(f) << "f";
                    break;
                }
                case op::push::Null:
                    out << "null";
                    break;
                case op::push::Undefined:
                    out << "undefined";
                    break;
                case op::push::Register:
                    out << "r" << int(r.u8());
                    break;
                case op::push::Boolean:
                    out << (r.u8() ? "true" : "false");
                    break;
                case op::push::Double: {
                    // The high half comes first, each half in little-endian order, as pushNumber
                    // writes it: 0.5 is stored as 00 00 E0 3F 00 00 00 00.
                    uint64_t hi = r.u32();
                    uint64_t lo = r.u32();
                    uint64_t bits = (hi << 32) | lo;
                    double d;
                    std::memcpy(&d, &bits, sizeof d);
                    out << number(d) << "d";
                    break;
                }
                case op::push::Integer:
                    out << static_cast<int32_t>(r.u32());
                    break;
                case op::push::Constant8:
                case op::push::Constant16: {
                    unsigned k = type == op::push::Constant8 ? r.u8() : r.u16();
                    // An index outside the pool does not stop the listing: constant 7 with a pool
                    // of three prints as c7?.
                    if (k < pool.size())
                        out << quote(pool[k]);
                    else
                        out << "c" << k << "?";
                    break;
                }
                default:
                    // The size of an unknown type's value is not known, so the rest of the payload
                    // cannot be decoded.
                    r.ok = false;
                    break;
                }
            }
            break;
        case op::Jump:
        case op::If: {
            // The offset is signed and counts from the end of the jump action. A jump at 10 ends
            // at 15, so FB FF, which is -5, leads back to 10.
            auto off = static_cast<int16_t>(r.u16());
            target = static_cast<long long>(payloadEnd) + off;
            break;
        }
        case op::StoreRegister:
            out << " r" << int(r.u8());
            break;
        case op::GetURL2:
            out << " " << int(r.u8());
            break;
        case op::DefineFunction2: {
            std::string fname = r.str();
            unsigned params = r.u16();
            unsigned regs = r.u8();
            unsigned flags = r.u8();
            // The flags fill two bytes. The second is not printed but has to be read, so that the
            // parameters start at the right place.
            r.u8();
            // The stream is reused for later actions, so dec must be restored or their numbers
            // would come out in hexadecimal.
            out << " " << quote(fname) << " regs=" << regs << " flags=0x" << std::hex << flags << std::dec
                << " (";
            for (unsigned k = 0; k < params && r.ok; ++k) {
                unsigned reg = r.u8();
                out << (k ? ", " : "") << r.str();
                // Register 0 means that the parameter is a named variable and has no register.
                if (reg)
                    out << ":r" << reg;
            }
            out << ") size=" << r.u16();
            break;
        }
        case op::DefineFunction: {
            std::string fname = r.str();
            unsigned params = r.u16();
            out << " " << quote(fname) << " (";
            for (unsigned k = 0; k < params && r.ok; ++k)
                out << (k ? ", " : "") << r.str();
            out << ") size=" << r.u16();
            break;
        }
        default:
            // Steps over a payload that has no decoder here, which also satisfies the length check
            // below.
            r.i = payloadEnd;
            break;
        }
        lines.push_back({at, out.str(), target});
        // Each decoder must use up its payload exactly. The line is added first, so a malformed
        // action still shows what was read.
        if (!r.ok || r.i != payloadEnd)
            return "error: malformed " + name + " at " + std::to_string(at) + "\n";
    }
    return {};
}

} // namespace
} // namespace vz::as2c
