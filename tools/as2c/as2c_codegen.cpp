// Translation of the syntax tree into AVM1 actions.
//
// Functions become DefineFunction2 blocks. Parameters and local variables live in the
// function's activation object (not in registers), so closures see them; registers hold
// only `this`, `arguments` and short-lived temporaries. Arguments are evaluated right to
// left, as Flash's own compiler does, because the call actions take them in that order.
#include "tools/as2c/as2c.h"
#include "tools/as2c/as2c_emitter.h"
#include "tools/as2c/as2c_parser.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>

namespace vz::as2c {
namespace {

struct Loop {
    int breakLabel;
    int continueLabel;
    bool forIn;
};

// Per action list (the main timeline or one function) state.
struct Scope {
    Emitter emit;
    bool isFunction = false;
    int thisRegister = 0;      // 0: not preloaded
    int argumentsRegister = 0; // 0: not preloaded
    int firstTemp = 0;
    int nextTemp = 0;
    int maxTemp = 0;
    int limit = 4; // the timeline has the four global registers only
    std::vector<Loop> loops;

    explicit Scope(ConstantPool& pool) : emit(pool) {}
};

// Does the code of f itself (not of nested functions) use `this` or `arguments`?
void scanUses(const std::vector<StmtPtr>& body, bool& usesThis, bool& usesArguments);

void scanExpr(const Expr* e, bool& t, bool& a) {
    if (!e)
        return;
    if (e->kind == ExprKind::This)
        t = true;
    if (e->kind == ExprKind::Identifier && e->text == "arguments")
        a = true;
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

class CodeGen {
public:
    std::vector<uint8_t> program(const Program& p) {
        Scope top(pool_);
        top.firstTemp = top.nextTemp = top.maxTemp = 0;
        scope_ = &top;
        body(p.body);
        std::vector<uint8_t> code = top.emit.finish({1, 1});
        std::vector<uint8_t> out = pool_.action();
        out.insert(out.end(), code.begin(), code.end());
        out.push_back(op::End);
        return out;
    }

private:
    Emitter& e() { return scope_->emit; }

    [[noreturn]] static void fail(SourcePos pos, const std::string& msg) { throw CompileError{pos, msg}; }

    // Temporary registers are taken and given back in stack order.
    uint8_t takeTemp(SourcePos pos) {
        if (scope_->nextTemp >= scope_->limit)
            fail(pos, scope_->isFunction ? "expression needs more than 255 registers"
                                         : "expression too deeply nested for the main timeline's four "
                                           "registers; move this code into a function");
        int r = scope_->nextTemp++;
        scope_->maxTemp = std::max(scope_->maxTemp, scope_->nextTemp);
        return static_cast<uint8_t>(r);
    }
    void giveTemp() { --scope_->nextTemp; }

    void checkString(SourcePos pos, const std::string& s) {
        if (s.find('\0') != std::string::npos)
            fail(pos, "strings cannot hold the character NUL in a movie");
    }

    // ---- statements ----

    void body(const std::vector<StmtPtr>& stmts) {
        // Function declarations are hoisted, so that code above them may call them.
        for (const auto& s : stmts)
            if (s->kind == StmtKind::Function)
                functionDecl(*s);
        for (const auto& s : stmts)
            if (s->kind != StmtKind::Function)
                statement(*s);
    }

    void functionDecl(const Stmt& s) { function(*s.function, false); }

    void statement(const Stmt& s) {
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
            size_t forIns = std::count_if(scope_->loops.begin(), scope_->loops.end(),
                                          [](const Loop& l) { return l.forIn; });
            if (forIns) {
                // The names still waiting on the stack of each enclosing for..in go first.
                uint8_t t = takeTemp(s.pos);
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
            if (s.expr)
                condition(*s.expr, end);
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
                fail(s.pos, std::string("'") + (s.kind == StmtKind::Break ? "break" : "continue") +
                                "' outside a loop");
            const Loop& l = scope_->loops.back();
            e().jump(s.kind == StmtKind::Break ? l.breakLabel : l.continueLabel);
            return;
        }
        }
    }

    void loopBody(const Stmt& b, int breakLabel, int continueLabel, bool isForIn) {
        scope_->loops.push_back({breakLabel, continueLabel, isForIn});
        statement(b);
        scope_->loops.pop_back();
    }

    // Jumps to `falseLabel` when the condition does not hold.
    void condition(const Expr& c, int falseLabel) {
        expr(c, true);
        e().op(op::Not);
        e().jumpIf(falseLabel);
    }

    // Pops the names that Enumerate2 left, up to and including its end marker (undefined, which
    // equals null; names are strings and never do).
    void dropEnumeration() {
        int again = e().newLabel();
        e().bind(again);
        e().pushNull();
        e().op(op::Equals2);
        e().op(op::Not);
        e().jumpIf(again);
    }

    void forIn(const Stmt& s) {
        expr(*s.expr, true);
        e().op(op::Enumerate2);
        uint8_t name = takeTemp(s.pos);
        int top = e().newLabel(), brk = e().newLabel(), end = e().newLabel();
        e().bind(top);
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
        e().bind(brk);
        dropEnumeration();
        e().bind(end);
        giveTemp();
    }

    // ---- functions ----

    void function(const FunctionNode& f, bool asValue) {
        Scope inner(pool_);
        inner.isFunction = true;
        inner.limit = 255;
        bool usesThis = false, usesArguments = false;
        scanUses(f.body, usesThis, usesArguments);
        uint8_t flags = op::fn2::SuppressSuper;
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
        scope_ = &inner;
        body(f.body);
        std::vector<uint8_t> code = inner.emit.finish(f.pos);
        scope_ = outer;
        if (code.size() > 65535)
            fail(f.pos, "function body is larger than 64 KiB; split the function");

        if (!asValue && f.name.empty())
            fail(f.pos, "a function declaration needs a name");
        checkString(f.pos, f.name);
        std::vector<uint8_t> payload;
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
        e().action(op::DefineFunction2, payload);
        e().raw(code);
    }

    // ---- expressions ----

    // Pushes the object and the member name of a member expression.
    void memberTarget(const Expr& m) {
        expr(*m.object, true);
        memberKey(m);
    }
    void memberKey(const Expr& m) {
        if (m.computed) {
            expr(*m.index, true);
        } else {
            checkString(m.pos, m.text);
            e().pushString(m.text);
        }
    }

    void pushArgs(const std::vector<ExprPtr>& args) {
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            expr(**it, true);
        e().pushNumber(static_cast<double>(args.size()));
    }

    void discardOrKeep(bool want) {
        if (!want)
            e().op(op::Pop);
    }

    void arity(const Expr& c, size_t lo, size_t hi) {
        if (c.args.size() < lo || c.args.size() > hi)
            fail(c.pos, "'" + c.object->text + "' takes " + std::to_string(lo) +
                            (lo == hi ? "" : " to " + std::to_string(hi)) + " argument(s)");
    }

    // Functions of the language that are actions rather than library calls.
    bool intrinsic(const Expr& c, bool want) {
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
            arity(c, n == "fscommand" ? 1 : 2 - (n == "getURL"), n == "fscommand" ? 2 : 3);
            uint8_t method = 0;
            if (c.args.size() == 3) {
                const Expr& m = *c.args[2];
                if (m.kind != ExprKind::String || (m.text != "GET" && m.text != "POST"))
                    fail(m.pos, "the method must be the text \"GET\" or \"POST\"");
                method = m.text == "GET" ? 1 : 2;
            }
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
        if (want)
            e().pushUndefined();
        return true;
    }

    void binaryOp(const std::string& o, SourcePos pos) {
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

    void identifierRead(const Expr& x) {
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

    void assign(const Expr& a, bool want) {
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
        // o[k] op= v: the object and key are evaluated once and kept in registers.
        uint8_t objReg = takeTemp(a.pos);
        expr(*t.object, true);
        e().storeRegister(objReg);
        uint8_t keyReg = 0;
        if (t.computed) {
            keyReg = takeTemp(a.pos);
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
        expr(*a.right, true);
        binaryOp(a.text, a.pos);
        storeAndSet(op::SetMember, want, a.pos);
        if (t.computed)
            giveTemp();
        giveTemp();
    }

    // With the target and the new value on the stack: set it, and leave the value when wanted.
    void storeAndSet(uint8_t setter, bool want, SourcePos pos) {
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

    void update(const Expr& u, bool want) {
        const Expr& t = *u.object;
        uint8_t step = u.text == "++" ? op::Increment : op::Decrement;
        bool postfixValue = want && !u.prefix;
        uint8_t objReg = 0, keyReg = 0;
        uint8_t setter = op::SetVariable;
        if (t.kind == ExprKind::Identifier) {
            e().pushString(t.text);
            identifierRead(t);
        } else {
            setter = op::SetMember;
            objReg = takeTemp(u.pos);
            expr(*t.object, true);
            e().storeRegister(objReg);
            if (t.computed) {
                keyReg = takeTemp(u.pos);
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
        }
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
        if (keyReg)
            giveTemp();
        if (objReg)
            giveTemp();
    }

    void expr(const Expr& x, bool want) {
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

    void unary(const Expr& x, bool want) {
        const Expr& v = *x.object;
        if (x.text == "delete") {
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
        if (x.text == "-" && v.kind == ExprKind::Number) {
            if (want)
                e().pushNumber(-v.number);
            return;
        }
        expr(v, true);
        if (x.text == "!") {
            e().op(op::Not);
        } else if (x.text == "-") {
            e().pushNumber(-1);
            e().op(op::Multiply);
        } else if (x.text == "+") {
            e().op(op::ToNumber);
        } else if (x.text == "~") {
            e().pushNumber(-1);
            e().op(op::BitXor);
        } else if (x.text == "typeof") {
            e().op(op::TypeOf);
        } else if (x.text == "void") {
            e().op(op::Pop);
            e().pushUndefined();
        }
        discardOrKeep(want);
    }

    ConstantPool pool_;
    Scope* scope_ = nullptr;
};

} // namespace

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
