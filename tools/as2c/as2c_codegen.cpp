// Translation of the syntax tree into AVM1 actions.
//
// Functions become DefineFunction2 blocks. Parameters and local variables live in the
// function's activation object (not in registers), so closures see them; registers hold
// only `this`, `arguments` and short-lived temporaries. Arguments are evaluated right to
// left, as Flash's own compiler does, because the call actions take them in that order.
#include "tools/as2c/as2c_codegen.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>

namespace vz::as2c {
namespace {

// Does the code of f itself (not of nested functions) use `this` or `arguments`?
void scanUses(const std::vector<StmtPtr>& body, bool& usesThis, bool& usesArguments);

// The flags are only ever set to true, never cleared, so one pair can be carried through a whole
// body. A null child is accepted, which lets callers pass optional parts without checking them
// first.
void scanExpr(const Expr* e, bool& t, bool& a) {
    if (!e)
        return;
    if (e->kind == ExprKind::This)
        t = true;
    if (e->kind == ExprKind::Identifier && e->text == "arguments")
        a = true;
    // A nested function has its own `this` and `arguments` and is scanned when its own code is
    // generated. Descending here would make the outer function preload registers it does not need.
    if (e->kind == ExprKind::Function)
        return;
    scanExpr(e->object.get(), t, a);
    scanExpr(e->index.get(), t, a);
    scanExpr(e->left.get(), t, a);
    scanExpr(e->right.get(), t, a);
    scanExpr(e->test.get(), t, a);
    for (const auto& x : e->args)
        scanExpr(x.get(), t, a);
}

void scanStmt(const Stmt* s, bool& t, bool& a) {
    if (!s || s->kind == StmtKind::Function)
        return;
    scanExpr(s->expr.get(), t, a);
    scanExpr(s->update.get(), t, a);
    scanExpr(s->target.get(), t, a);
    scanStmt(s->init.get(), t, a);
    scanStmt(s->body.get(), t, a);
    scanStmt(s->elseBody.get(), t, a);
    for (const auto& x : s->inits)
        scanExpr(x.get(), t, a);
    for (const auto& x : s->block)
        scanStmt(x.get(), t, a);
}

void scanUses(const std::vector<StmtPtr>& body, bool& usesThis, bool& usesArguments) {
    for (const auto& s : body)
        scanStmt(s.get(), usesThis, usesArguments);
}

} // namespace

// ---- statements ----

void CodeGen::body(const std::vector<StmtPtr>& stmts) {
    // Function declarations are hoisted, so that code above them may call them.
    for (const auto& s : stmts)
        if (s->kind == StmtKind::Function)
            functionDecl(*s);
    // The declarations were already emitted by the first pass, so they are skipped here. Only
    // direct children are hoisted: a function declared inside a block is defined when control
    // reaches it.
    for (const auto& s : stmts)
        if (s->kind != StmtKind::Function)
            statement(*s);
}

void CodeGen::statement(const Stmt& s) {
    switch (s.kind) {
    case StmtKind::Empty:
        return;
    case StmtKind::Expression:
        expr(*s.expr, false);
        return;
    case StmtKind::Function:
        functionDecl(s);
        return;
    case StmtKind::Block:
        for (const auto& x : s.block)
            statement(*x);
        return;
    case StmtKind::Var:
        for (size_t i = 0; i < s.names.size(); ++i) {
            // The name goes below the value because DefineLocal pops the value first, then the
            // name. Without an initialiser DefineLocal2 takes the name alone.
            e().pushString(s.names[i]);
            if (s.inits[i]) {
                expr(*s.inits[i], true);
                e().op(op::DefineLocal);
            } else {
                e().op(op::DefineLocal2);
            }
        }
        return;
    case StmtKind::Return: {
        if (!scope_->isFunction)
            fail(s.pos, "'return' outside a function");
        if (s.expr)
            expr(*s.expr, true);
        else
            e().pushUndefined();
        // Loops are recorded per function scope, so a for..in around an enclosing function is not
        // counted here.
        size_t forIns =
            std::count_if(scope_->loops.begin(), scope_->loops.end(), [](const Loop& l) { return l.forIn; });
        if (forIns) {
            // The names still waiting on the stack of each enclosing for..in go first.
            uint8_t t = takeTemp(s.pos);
            // The return value lies on top of the pending names, so it is parked in a register
            // while they are dropped. StoreRegister leaves its operand on the stack, hence the
            // Pop. With two nested for..in loops, two calls are needed, as each one stops at the
            // null that ends its own list.
            e().storeRegister(t);
            e().op(op::Pop);
            for (size_t k = 0; k < forIns; ++k)
                dropEnumeration();
            e().pushRegister(t);
            giveTemp();
        }
        e().op(op::Return);
        return;
    }
    case StmtKind::If: {
        int elseLabel = e().newLabel();
        int endLabel = e().newLabel();
        condition(*s.expr, elseLabel);
        statement(*s.body);
        if (s.elseBody) {
            e().jump(endLabel);
            e().bind(elseLabel);
            statement(*s.elseBody);
        } else {
            e().bind(elseLabel);
        }
        e().bind(endLabel);
        return;
    }
    case StmtKind::While: {
        int top = e().newLabel(), end = e().newLabel();
        e().bind(top);
        condition(*s.expr, end);
        loopBody(*s.body, end, top, false);
        e().jump(top);
        e().bind(end);
        return;
    }
    case StmtKind::DoWhile: {
        int top = e().newLabel(), cont = e().newLabel(), end = e().newLabel();
        e().bind(top);
        // `continue` goes to the label before the test; sending it to the top would run the body
        // again without testing.
        loopBody(*s.body, end, cont, false);
        e().bind(cont);
        expr(*s.expr, true);
        e().jumpIf(top);
        e().bind(end);
        return;
    }
    case StmtKind::For: {
        if (s.init)
            statement(*s.init);
        int top = e().newLabel(), cont = e().newLabel(), end = e().newLabel();
        e().bind(top);
        // Without a test there is no exit jump, so the loop ends only through `break` or `return`.
        if (s.expr)
            condition(*s.expr, end);
        // `continue` lands before the update expression, so the loop still advances.
        loopBody(*s.body, end, cont, false);
        e().bind(cont);
        if (s.update)
            expr(*s.update, false);
        e().jump(top);
        e().bind(end);
        return;
    }
    case StmtKind::ForIn:
        forIn(s);
        return;
    case StmtKind::Break:
    case StmtKind::Continue: {
        if (scope_->loops.empty())
            fail(s.pos,
                 std::string("'") + (s.kind == StmtKind::Break ? "break" : "continue") + "' outside a loop");
        const Loop& l = scope_->loops.back();
        e().jump(s.kind == StmtKind::Break ? l.breakLabel : l.continueLabel);
        return;
    }
    }
}

// The loop is on the list only while its body is generated, which makes the last entry the
// innermost loop, the one that `break` and `continue` refer to.
void CodeGen::loopBody(const Stmt& b, int breakLabel, int continueLabel, bool isForIn) {
    scope_->loops.push_back({breakLabel, continueLabel, isForIn});
    statement(b);
    scope_->loops.pop_back();
}

// The If action jumps when its operand is true, so the value is inverted to jump on false and fall
// through on true.
void CodeGen::condition(const Expr& c, int falseLabel) {
    expr(c, true);
    e().op(op::Not);
    e().jumpIf(falseLabel);
}

// Pops the rest of an enumeration, including the null that ends it. Equals2 consumes the name and
// the pushed null together, so with null, "b", "a" on the stack (top last) the loop runs three
// times and leaves nothing. The names must be on top of the stack on entry.
void CodeGen::dropEnumeration() {
    int again = e().newLabel();
    e().bind(again);
    e().pushNull();
    e().op(op::Equals2);
    e().op(op::Not);
    e().jumpIf(again);
}

// Enumerate2 pushes a null and then the property names, and each pass takes one name off. The
// remaining names stay on the stack while the body runs, so every way out must remove them:
// `break` goes through dropEnumeration, and `return` does its own clearing.
void CodeGen::forIn(const Stmt& s) {
    expr(*s.expr, true);
    e().op(op::Enumerate2);
    uint8_t name = takeTemp(s.pos);
    int top = e().newLabel(), brk = e().newLabel(), end = e().newLabel();
    e().bind(top);
    // StoreRegister keeps the name on the stack for the comparison, which then consumes it; the
    // register supplies it to the assignment below.
    e().storeRegister(name);
    e().pushNull();
    e().op(op::Equals2);
    e().jumpIf(end);
    if (s.isVar) {
        e().pushString(s.names[0]);
        e().pushRegister(name);
        e().op(op::DefineLocal);
    } else if (s.target->kind == ExprKind::Identifier) {
        e().pushString(s.target->text);
        e().pushRegister(name);
        e().op(op::SetVariable);
    } else {
        memberTarget(*s.target);
        e().pushRegister(name);
        e().op(op::SetMember);
    }
    loopBody(*s.body, brk, top, true);
    e().jump(top);
    // Normal completion has already consumed the null and jumps past this cleanup to `end`.
    // Dropping again there would eat values belonging to the surrounding code.
    e().bind(brk);
    dropEnumeration();
    e().bind(end);
    giveTemp();
}

// ---- functions ----

void CodeGen::function(const FunctionNode& f, bool asValue) {
    // The nested scope has its own emitter, loops and registers but shares the constant pool, so
    // strings in every function index the same table.
    Scope inner(pool_);
    inner.isFunction = true;
    inner.limit = 255;
    bool usesThis = false, usesArguments = false;
    scanUses(f.body, usesThis, usesArguments);
    uint8_t flags = op::fn2::SuppressSuper;
    // Preloaded values are placed from register 1 upward, `this` before `arguments`, so the
    // numbers given out here must follow that order. If both are used they take 1 and 2, and
    // temporaries start at 3.
    int reg = 1;
    if (usesThis) {
        flags |= op::fn2::PreloadThis;
        inner.thisRegister = reg++;
    } else {
        flags |= op::fn2::SuppressThis;
    }
    if (usesArguments) {
        flags |= op::fn2::PreloadArguments;
        inner.argumentsRegister = reg++;
    } else {
        flags |= op::fn2::SuppressArguments;
    }
    inner.firstTemp = inner.nextTemp = inner.maxTemp = reg;

    Scope* outer = scope_;
    // From here until the scope is restored, e() writes into the inner function, so the body is
    // finished before the header is emitted into the outer code.
    scope_ = &inner;
    body(f.body);
    std::vector<uint8_t> code = inner.emit.finish(f.pos);
    scope_ = outer;
    // The size is stored in 16 bits; a body of 65536 bytes would be recorded as 0.
    if (code.size() > 65535)
        fail(f.pos, "function body is larger than 64 KiB; split the function");

    if (!asValue && f.name.empty())
        fail(f.pos, "a function declaration needs a name");
    checkString(f.pos, f.name);
    std::vector<uint8_t> payload;
    // An empty name makes the action push the function as a value, while a named one is stored in
    // a variable. A function expression therefore loses any name it was given, and its body cannot
    // call itself by that name.
    appendString(payload, asValue ? std::string() : f.name);
    appendU16(payload, static_cast<unsigned>(f.params.size()));
    payload.push_back(static_cast<uint8_t>(inner.maxTemp));
    payload.push_back(flags);
    payload.push_back(0); // PreloadGlobal clear
    for (const auto& p : f.params) {
        payload.push_back(0); // register 0: the parameter is a variable of the activation
        appendString(payload, p);
    }
    appendU16(payload, static_cast<unsigned>(code.size()));
    if (payload.size() > 65535)
        fail(f.pos, "function header is too large");
    // The action's own length covers only the header. The body follows as raw bytes, measured by
    // the size field at the end of the header.
    e().action(op::DefineFunction2, payload);
    e().raw(code);
}

// `ok` is set last, so a failure in parsing or generation leaves it false and the actions empty.
// Exceptions other than CompileError carry no position, so their message has only the file name.
CompileResult compile(std::string_view source, std::string_view fileName) {
    CompileResult r;
    try {
        Program p = parseProgram(source);
        r.actions = CodeGen().program(p);
        r.ok = true;
    } catch (const CompileError& err) {
        r.error = std::string(fileName) + ":" + std::to_string(err.pos.line) + ":" +
                  std::to_string(err.pos.column) + ": error: " + err.message;
    } catch (const std::exception& ex) {
        r.error = std::string(fileName) + ": error: " + ex.what();
    }
    return r;
}

} // namespace vz::as2c
