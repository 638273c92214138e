// Translation of expressions into AVM1 actions (the rest of the code generator is in
// as2c_codegen.cpp).
#include "tools/as2c/as2c_codegen.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>

namespace vz::as2c {

// Pushes the object first and the key above it, the order in which GetMember, SetMember, Delete,
// CallMethod and NewMethod take them.
void CodeGen::memberTarget(const Expr& m) {
    expr(*m.object, true);
    memberKey(m);
}

// Expects the object to be on the stack already. memberReadForUpdate calls this twice for a dotted
// name, which works because a constant has no side effects; a computed key would run its code at
// each call.
void CodeGen::memberKey(const Expr& m) {
    if (m.computed) {
        expr(*m.index, true);
    } else {
        // Strings in the code end at a zero byte, so a NUL inside a name would cut it short.
        checkString(m.pos, m.text);
        e().pushString(m.text);
    }
}

// Pushes the arguments last to first and then their count, so the first argument lies just below
// the count: f(a, b) emits b, a, 2. Side effects in arguments therefore happen from right to left.
// Array literals use the same layout for InitArray.
void CodeGen::pushArgs(const std::vector<ExprPtr>& args) {
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        expr(**it, true);
    e().pushNumber(static_cast<double>(args.size()));
}

// Follows an action that has pushed one value. Without the Pop, an expression statement would
// leave its result behind on the stack.
void CodeGen::discardOrKeep(bool want) {
    if (!want)
        e().op(op::Pop);
}

void CodeGen::arity(const Expr& c, size_t lo, size_t hi) {
    if (c.args.size() < lo || c.args.size() > hi)
        fail(c.pos, "'" + c.object->text + "' takes " + std::to_string(lo) +
                        (lo == hi ? "" : " to " + std::to_string(hi)) + " argument(s)");
}

// Returns false without emitting anything when the callee is not one of these names, and expr then
// compiles an ordinary call. Only a bare name matches, so obj.stop() remains a method call.
bool CodeGen::intrinsic(const Expr& c, bool want) {
    if (c.object->kind != ExprKind::Identifier)
        return false;
    const std::string& n = c.object->text;
    if (n == "trace") {
        arity(c, 1, 1);
        expr(*c.args[0], true);
        e().op(op::Trace);
    } else if (n == "stop" || n == "play") {
        arity(c, 0, 0);
        e().op(n == "stop" ? op::Stop : op::Play);
    } else if (n == "getTimer") {
        arity(c, 0, 0);
        e().op(op::GetTime);
        discardOrKeep(want);
        return true;
    } else if (n == "eval") {
        arity(c, 1, 1);
        expr(*c.args[0], true);
        e().op(op::GetVariable);
        discardOrKeep(want);
        return true;
    } else if (n == "getURL" || n == "loadMovieNum" || n == "fscommand") {
        // The comparison counts as 1 or 0, so the ranges are 1 to 3 for getURL, 2 to 3 for
        // loadMovieNum and 1 to 2 for fscommand.
        arity(c, n == "fscommand" ? 1 : 2 - (n == "getURL"), n == "fscommand" ? 2 : 3);
        // 0 means no variables are sent, 1 is GET and 2 is POST. The byte is part of the action's
        // payload and fixed at compile time, so the argument has to be a literal.
        uint8_t method = 0;
        if (c.args.size() == 3) {
            const Expr& m = *c.args[2];
            if (m.kind != ExprKind::String || (m.text != "GET" && m.text != "POST"))
                fail(m.pos, "the method must be the text \"GET\" or \"POST\"");
            method = m.text == "GET" ? 1 : 2;
        }
        // GetURL2 takes the target from the top of the stack and the URL from below it, so the URL
        // is pushed first. For fscommand the prefixed command is the URL and the optional second
        // argument takes the target's place.
        if (n == "fscommand") {
            const Expr& cmd = *c.args[0];
            if (cmd.kind == ExprKind::String) {
                e().pushString("FSCommand:" + cmd.text);
            } else {
                e().pushString("FSCommand:");
                expr(cmd, true);
                e().op(op::Add2);
            }
        } else {
            expr(*c.args[0], true);
        }
        if (n == "loadMovieNum") {
            const Expr& level = *c.args[1];
            // A literal level is folded into one string, so 3 gives "_level3"; other expressions
            // are joined at run time by Add2.
            if (level.kind == ExprKind::Number) {
                e().pushString("_level" + std::to_string(static_cast<long long>(level.number)));
            } else {
                e().pushString("_level");
                expr(level, true);
                e().op(op::Add2);
            }
        } else if (c.args.size() >= 2) {
            expr(*c.args[1], true);
        } else {
            e().pushString("");
        }
        e().action(op::GetURL2, {method});
    } else {
        return false;
    }
    // The actions that reach this point push no result, so undefined is supplied when the caller
    // needs a value.
    if (want)
        e().pushUndefined();
    return true;
}

// Expects both operands on the stack, the right one on top, and replaces them with the result. The
// operators !=, !==, <= and >= negate the opposite test: 3 <= 3 runs Greater, which gives false,
// and Not turns that into true. Compound assignments must pass the bare operator, since "+=" is
// not in the table.
void CodeGen::binaryOp(const std::string& o, SourcePos pos) {
    static const std::map<std::string, std::vector<uint8_t>> ops = {
        {"+", {op::Add2}},
        {"-", {op::Subtract}},
        {"*", {op::Multiply}},
        {"/", {op::Divide}},
        {"%", {op::Modulo}},
        {"==", {op::Equals2}},
        {"!=", {op::Equals2, op::Not}},
        {"===", {op::StrictEquals}},
        {"!==", {op::StrictEquals, op::Not}},
        {"<", {op::Less2}},
        {">", {op::Greater}},
        {"<=", {op::Greater, op::Not}},
        {">=", {op::Less2, op::Not}},
        {"&", {op::BitAnd}},
        {"|", {op::BitOr}},
        {"^", {op::BitXor}},
        {"<<", {op::BitLShift}},
        {">>", {op::BitRShift}},
        {">>>", {op::BitURShift}},
        {"instanceof", {op::InstanceOf}},
    };
    auto it = ops.find(o);
    if (it == ops.end())
        fail(pos, "unknown operator '" + o + "'");
    for (uint8_t code : it->second)
        e().op(code);
}

void CodeGen::identifierRead(const Expr& x) {
    if (x.text == "arguments" && scope_->argumentsRegister) {
        e().pushRegister(static_cast<uint8_t>(scope_->argumentsRegister));
        return;
    }
    if (x.text == "NaN" || x.text == "Infinity") {
        e().pushNumber(x.text == "NaN" ? std::numeric_limits<double>::quiet_NaN()
                                       : std::numeric_limits<double>::infinity());
        return;
    }
    checkString(x.pos, x.text);
    e().pushString(x.text);
    e().op(op::GetVariable);
}

// The target is pushed before the right side because the setters expect the value on top. For x +=
// 2 the code pushes the name x, reads x, pushes 2 and adds; the name pushed first is still waiting
// below the sum for SetVariable.
void CodeGen::assign(const Expr& a, bool want) {
    const Expr& t = *a.object;
    bool compound = a.text != "=";
    if (t.kind == ExprKind::Identifier) {
        e().pushString(t.text);
        if (compound) {
            identifierRead(t);
            expr(*a.right, true);
            binaryOp(a.text, a.pos);
        } else {
            expr(*a.right, true);
        }
        storeAndSet(op::SetVariable, want, a.pos);
        return;
    }
    if (!compound) {
        memberTarget(t);
        expr(*a.right, true);
        storeAndSet(op::SetMember, want, a.pos);
        return;
    }
    // o[k] op= v
    const int temps = memberReadForUpdate(t, a.pos);
    expr(*a.right, true);
    binaryOp(a.text, a.pos);
    storeAndSet(op::SetMember, want, a.pos);
    // Given back only after storeAndSet has taken and returned its own register, which keeps the
    // stack order.
    giveTemps(temps);
}

// StoreRegister copies the top value without popping it, so the first object and key stay below
// for the later SetMember while the second pair feeds GetMember. For o[k] the stack ends as o, k,
// o[k].
int CodeGen::memberReadForUpdate(const Expr& t, SourcePos pos) {
    uint8_t objReg = takeTemp(pos);
    expr(*t.object, true);
    e().storeRegister(objReg);
    if (t.computed) {
        uint8_t keyReg = takeTemp(pos);
        // objReg is still taken here, so an index such as i++ that needs a temporary gets a
        // different register and the saved object survives.
        expr(*t.index, true);
        e().storeRegister(keyReg);
        e().pushRegister(objReg);
        e().pushRegister(keyReg);
    } else {
        memberKey(t);
        e().pushRegister(objReg);
        memberKey(t);
    }
    e().op(op::GetMember);
    return t.computed ? 2 : 1;
}

void CodeGen::giveTemps(int count) {
    for (; count > 0; --count) {
        giveTemp();
    }
}

// The setters consume the value, so when it is also the result a copy is parked in a register and
// pushed back afterwards.
void CodeGen::storeAndSet(uint8_t setter, bool want, SourcePos pos) {
    if (!want) {
        e().op(setter);
        return;
    }
    uint8_t r = takeTemp(pos);
    e().storeRegister(r);
    e().op(setter);
    e().pushRegister(r);
    giveTemp();
}

void CodeGen::update(const Expr& u, bool want) {
    const Expr& t = *u.object;
    uint8_t step = u.text == "++" ? op::Increment : op::Decrement;
    bool postfixValue = want && !u.prefix;
    int temps = 0;
    uint8_t setter = op::SetVariable;
    if (t.kind == ExprKind::Identifier) {
        e().pushString(t.text);
        identifierRead(t);
    } else {
        setter = op::SetMember;
        temps = memberReadForUpdate(t, u.pos);
    }
    // The postfix result is the old value as a number, so ToNumber comes before the store: with x
    // = "5", x++ sets x to 6 and yields 5, not "5". Prefix and unwanted updates need no old value
    // and share the other path.
    if (postfixValue) {
        uint8_t r = takeTemp(u.pos);
        e().op(op::ToNumber);
        e().storeRegister(r);
        e().op(step);
        e().op(setter);
        e().pushRegister(r);
        giveTemp();
    } else {
        e().op(step);
        storeAndSet(setter, want, u.pos);
    }
    giveTemps(temps);
}

// The generated code leaves exactly one value on the stack when want is true and none when it is
// false. A new case has to keep this on each path through it, because callers count on the depth.
// Unwanted literals emit nothing, though strings are still checked.
void CodeGen::expr(const Expr& x, bool want) {
    switch (x.kind) {
    case ExprKind::Number:
        if (want)
            e().pushNumber(x.number);
        return;
    case ExprKind::String:
        checkString(x.pos, x.text);
        if (want)
            e().pushString(x.text);
        return;
    case ExprKind::Boolean:
        if (want)
            e().pushBool(x.boolean);
        return;
    case ExprKind::Null:
        if (want)
            e().pushNull();
        return;
    case ExprKind::Undefined:
        if (want)
            e().pushUndefined();
        return;
    case ExprKind::This:
        if (scope_->thisRegister) {
            e().pushRegister(static_cast<uint8_t>(scope_->thisRegister));
        } else {
            e().pushString("this");
            e().op(op::GetVariable);
        }
        discardOrKeep(want);
        return;
    case ExprKind::Identifier:
        identifierRead(x);
        discardOrKeep(want);
        return;
    case ExprKind::Member:
        memberTarget(x);
        e().op(op::GetMember);
        discardOrKeep(want);
        return;
    case ExprKind::Call:
        if (intrinsic(x, want))
            return;
        // The arguments and their count lie below the callee. CallFunction finds the name on top,
        // CallMethod the method name and then the object.
        pushArgs(x.args);
        if (x.object->kind == ExprKind::Identifier) {
            checkString(x.object->pos, x.object->text);
            e().pushString(x.object->text);
            e().op(op::CallFunction);
        } else if (x.object->kind == ExprKind::Member) {
            memberTarget(*x.object);
            e().op(op::CallMethod);
        } else {
            expr(*x.object, true);
            e().pushUndefined(); // no method name: the object itself is called
            e().op(op::CallMethod);
        }
        discardOrKeep(want);
        return;
    case ExprKind::New:
        pushArgs(x.args);
        if (x.object->kind == ExprKind::Identifier) {
            e().pushString(x.object->text);
            e().op(op::NewObject);
        } else if (x.object->kind == ExprKind::Member) {
            memberTarget(*x.object);
            e().op(op::NewMethod);
        } else {
            expr(*x.object, true);
            e().pushUndefined();
            e().op(op::NewMethod);
        }
        discardOrKeep(want);
        return;
    case ExprKind::Function:
        function(*x.function, true);
        discardOrKeep(want);
        return;
    case ExprKind::Object:
        // InitObject expects each name below its value and the number of pairs on top. keys and
        // args run in parallel, so args needs an entry for each key.
        for (size_t i = 0; i < x.keys.size(); ++i) {
            checkString(x.pos, x.keys[i]);
            e().pushString(x.keys[i]);
            expr(*x.args[i], true);
        }
        e().pushNumber(static_cast<double>(x.keys.size()));
        e().op(op::InitObject);
        discardOrKeep(want);
        return;
    case ExprKind::Array:
        pushArgs(x.args);
        e().op(op::InitArray);
        discardOrKeep(want);
        return;
    case ExprKind::Unary:
        unary(x, want);
        return;
    case ExprKind::Binary:
        expr(*x.left, true);
        expr(*x.right, true);
        binaryOp(x.text, x.pos);
        discardOrKeep(want);
        return;
    // The jump consumes one copy of the left value and the other is the result if the right side
    // is skipped. In 0 && f(), Not turns the copy of 0 into true and the jump leaves 0 on the
    // stack; for || there is no Not, so a true left value jumps. Otherwise Pop makes room for the
    // right value.
    case ExprKind::Logical: {
        int end = e().newLabel();
        expr(*x.left, true);
        e().op(op::PushDuplicate);
        if (x.text == "&&")
            e().op(op::Not);
        e().jumpIf(end);
        e().op(op::Pop);
        expr(*x.right, true);
        e().bind(end);
        discardOrKeep(want);
        return;
    }
    // Just one of the two branches runs and each leaves one value, so the stack depth at the end
    // label is the same on both paths.
    case ExprKind::Conditional: {
        int elseLabel = e().newLabel(), end = e().newLabel();
        condition(*x.test, elseLabel);
        expr(*x.left, true);
        e().jump(end);
        e().bind(elseLabel);
        expr(*x.right, true);
        e().bind(end);
        discardOrKeep(want);
        return;
    }
    case ExprKind::Assign:
        assign(x, want);
        return;
    case ExprKind::Update:
        update(x, want);
        return;
    case ExprKind::Comma:
        expr(*x.left, false);
        expr(*x.right, want);
        return;
    }
}

void CodeGen::unary(const Expr& x, bool want) {
    const Expr& v = *x.object;
    if (x.text == "delete") {
        // Delete2 takes a name alone, Delete an object and a name. Both push whether the deletion
        // worked, hence the discardOrKeep below.
        if (v.kind == ExprKind::Identifier) {
            e().pushString(v.text);
            e().op(op::Delete2);
        } else {
            memberTarget(v);
            e().op(op::Delete);
        }
        discardOrKeep(want);
        return;
    }
    // Folds a negative literal into one constant. -0 becomes a negative zero, which pushNumber
    // keeps apart from the integer 0.
    if (x.text == "-" && v.kind == ExprKind::Number) {
        if (want)
            e().pushNumber(-v.number);
        return;
    }
    expr(v, true);
    if (x.text == "!") {
        e().op(op::Not);
    } else if (x.text == "-") {
        // Multiplying by -1 gives -0 for a zero operand, where subtracting from 0 would give +0.
        e().pushNumber(-1);
        e().op(op::Multiply);
    } else if (x.text == "+") {
        e().op(op::ToNumber);
    } else if (x.text == "~") {
        // XOR with -1 flips all 32 bits, so 5 becomes -6.
        e().pushNumber(-1);
        e().op(op::BitXor);
    } else if (x.text == "typeof") {
        e().op(op::TypeOf);
    } else if (x.text == "void") {
        // The operand has run for its side effects; undefined replaces its value.
        e().op(op::Pop);
        e().pushUndefined();
    }
    discardOrKeep(want);
}

} // namespace vz::as2c
