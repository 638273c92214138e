/*
 * Turns actions, values and labels into AVM1 bytecode. Each Emitter collects the bytes of one
 * action list, while its strings go to a ConstantPool that several emitters can share and that
 * refers to them by index. Jumps are written with an empty offset and filled in by finish, so a
 * label must be bound before finish runs. The pool's own action has to run before the code that
 * uses it, yet it can be built only after the last string is interned, so the caller puts it in
 * front at the end.
 */
#include "tools/as2c/as2c_emitter.h"

#include <cmath>
#include <cstring>

namespace vz::as2c {

void appendU16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void appendString(std::vector<uint8_t>& out, const std::string& s) {
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
}

// Equal strings get the same index. Returns -1 when the string no longer fits, and pushString then
// writes the text inline.
int ConstantPool::intern(const std::string& s) {
    auto it = index_.find(s);
    if (it != index_.end())
        return it->second;
    // The pool action's payload is limited to 65535 bytes and its count to 16 bits.
    if (strings_.size() >= 65535 || bytes_ + s.size() + 1 > 65535)
        return -1;
    int index = static_cast<int>(strings_.size());
    strings_.push_back(s);
    bytes_ += s.size() + 1;
    index_.emplace(s, index);
    return index;
}

std::vector<uint8_t> ConstantPool::action() const {
    std::vector<uint8_t> out;
    if (strings_.empty())
        return out;
    std::vector<uint8_t> payload;
    appendU16(payload, static_cast<unsigned>(strings_.size()));
    for (const auto& s : strings_)
        appendString(payload, s);
    out.push_back(op::ConstantPool);
    appendU16(out, static_cast<unsigned>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

void Emitter::op(uint8_t code) {
    code_.push_back(code);
    // Ends the run of pushes: a later value must not join the Push that stands before this action.
    lastPush_ = SIZE_MAX;
}

void Emitter::action(uint8_t code, const std::vector<uint8_t>& payload) {
    code_.push_back(code);
    appendU16(code_, static_cast<unsigned>(payload.size()));
    code_.insert(code_.end(), payload.begin(), payload.end());
    lastPush_ = SIZE_MAX;
}

void Emitter::raw(const std::vector<uint8_t>& bytes) {
    code_.insert(code_.end(), bytes.begin(), bytes.end());
    lastPush_ = SIZE_MAX;
}

// Consecutive pushes share one Push action, as long as no jump lands between them.
void Emitter::pushValue(const std::vector<uint8_t>& value) {
    if (lastPush_ != SIZE_MAX) {
        // The value is appended to the open Push and its 16-bit length, just after the code byte,
        // is patched in place.
        size_t len = code_[lastPush_ + 1] | (code_[lastPush_ + 2] << 8);
        if (len + value.size() <= 65535) {
            code_.insert(code_.end(), value.begin(), value.end());
            len += value.size();
            code_[lastPush_ + 1] = static_cast<uint8_t>(len & 0xFF);
            code_[lastPush_ + 2] = static_cast<uint8_t>(len >> 8);
            return;
        }
    }
    size_t start = code_.size();
    action(op::Push, value);
    // Set after action, which resets lastPush_ itself.
    lastPush_ = start;
}

void Emitter::pushString(const std::string& s) {
    std::vector<uint8_t> v;
    int index = pool_.intern(s);
    if (index < 0) {
        v.push_back(op::push::String);
        appendString(v, s);
    } else if (index < 256) {
        v.push_back(op::push::Constant8);
        v.push_back(static_cast<uint8_t>(index));
    } else {
        v.push_back(op::push::Constant16);
        appendU16(v, static_cast<unsigned>(index));
    }
    pushValue(v);
}

void Emitter::pushNumber(double d) {
    std::vector<uint8_t> v;
    // Whole numbers in the int32 range take 5 bytes, other values 9. Testing the range first
    // matters because casting a double that does not fit is undefined. Negative zero goes out as a
    // double, since an integer would lose its sign.
    if (std::isfinite(d) && d == std::floor(d) && d >= -2147483648.0 && d <= 2147483647.0 &&
        !(d == 0 && std::signbit(d))) {
        auto i = static_cast<int32_t>(d);
        auto u = static_cast<uint32_t>(i);
        v = {op::push::Integer, static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
             static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
    } else {
        // Doubles are stored as two little-endian 32-bit halves, the high half first.
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        v.push_back(op::push::Double);
        for (int half : {1, 0}) {
            auto w = static_cast<uint32_t>(bits >> (32 * half));
            for (int b = 0; b < 4; ++b)
                v.push_back(static_cast<uint8_t>(w >> (8 * b)));
        }
    }
    pushValue(v);
}

void Emitter::pushBool(bool b) {
    pushValue({op::push::Boolean, static_cast<uint8_t>(b ? 1 : 0)});
}
void Emitter::pushNull() {
    pushValue({op::push::Null});
}
void Emitter::pushUndefined() {
    pushValue({op::push::Undefined});
}
void Emitter::pushRegister(uint8_t r) {
    pushValue({op::push::Register, r});
}
void Emitter::storeRegister(uint8_t r) {
    action(op::StoreRegister, {r});
}

int Emitter::newLabel() {
    labels_.push_back({});
    return static_cast<int>(labels_.size() - 1);
}

void Emitter::bind(int label) {
    labels_[static_cast<size_t>(label)].at = static_cast<long long>(code_.size());
    lastPush_ = SIZE_MAX; // a jump may land here: later pushes start a new action
}

void Emitter::branch(uint8_t code, int label) {
    action(code, {0, 0});
    // Records where the two offset bytes lie and where the action ends, because the offset counts
    // from that end.
    fixups_.push_back({code_.size() - 2, code_.size(), label});
}

std::vector<uint8_t> Emitter::finish(SourcePos pos) {
    for (const Fixup& f : fixups_) {
        long long target = labels_[static_cast<size_t>(f.label)].at;
        // With the action ending at 15 and the label at 10, delta is -5 and the bytes are FB FF.
        // The field holds a signed 16-bit number, so a longer jump is a compile error.
        long long delta = target - static_cast<long long>(f.actionEnd);
        if (target < 0 || delta < -32768 || delta > 32767)
            throw CompileError{pos,
                               "a jump in this function spans more than 32 KiB of code; split the function"};
        auto u = static_cast<uint16_t>(static_cast<int16_t>(delta));
        code_[f.offsetField] = static_cast<uint8_t>(u & 0xFF);
        code_[f.offsetField + 1] = static_cast<uint8_t>(u >> 8);
    }
    fixups_.clear();
    return code_;
}

} // namespace vz::as2c
