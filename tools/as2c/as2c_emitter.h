// Byte-level writer of AVM1 actions: pushes (merged), jumps with labels, the constant pool.
#pragma once

#include "tools/as2c/as2c_actions.h"
#include "tools/as2c/as2c_lexer.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vz::as2c {

// Strings shared by every action list of one DoAction, in first-use order.
class ConstantPool {
public:
    // Index of the string in the pool, or -1 when the pool is full (the caller pushes it inline).
    int intern(const std::string& s);
    const std::vector<std::string>& strings() const { return strings_; }
    // The ConstantPool action (empty when there are no strings).
    std::vector<uint8_t> action() const;

private:
    std::map<std::string, int> index_;
    std::vector<std::string> strings_;
    size_t bytes_ = 2;
};

class Emitter {
public:
    explicit Emitter(ConstantPool& pool) : pool_(pool) {}

    void op(uint8_t code);
    void action(uint8_t code, const std::vector<uint8_t>& payload);

    void pushString(const std::string& s);
    void pushNumber(double v);
    void pushBool(bool v);
    void pushNull();
    void pushUndefined();
    void pushRegister(uint8_t r);
    void storeRegister(uint8_t r);

    int newLabel();
    void bind(int label);
    void jump(int label) { branch(op::Jump, label); }
    void jumpIf(int label) { branch(op::If, label); }

    // Appends already finished bytes (a function body) as one unit.
    void raw(const std::vector<uint8_t>& bytes);

    size_t size() const { return code_.size(); }
    // Resolves every jump; throws CompileError (at pos) when a jump is too far for 16 bits.
    std::vector<uint8_t> finish(SourcePos pos);

private:
    void branch(uint8_t code, int label);
    void pushValue(const std::vector<uint8_t>& value);

    struct Label {
        long long at = -1;
    };
    struct Fixup {
        size_t offsetField; // where the 16-bit offset goes
        size_t actionEnd;   // offsets count from the end of the jump action
        int label;
    };

    ConstantPool& pool_;
    std::vector<uint8_t> code_;
    std::vector<Label> labels_;
    std::vector<Fixup> fixups_;
    size_t lastPush_ = SIZE_MAX; // start of the last action when it is a Push that may grow
};

void appendU16(std::vector<uint8_t>& out, unsigned v);
void appendString(std::vector<uint8_t>& out, const std::string& s);

} // namespace vz::as2c
