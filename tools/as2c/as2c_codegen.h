// The code generator's class, shared by its two files: as2c_codegen.cpp (the program, statements
// and functions) and as2c_codegen_expressions.cpp (expressions). Internal to the compiler.
#pragma once

#include "tools/as2c/as2c.h"
#include "tools/as2c/as2c_emitter.h"
#include "tools/as2c/as2c_parser.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace vz::as2c {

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
    void giveTemps(int count);

    void checkString(SourcePos pos, const std::string& s) {
        if (s.find('\0') != std::string::npos)
            fail(pos, "strings cannot hold the character NUL in a movie");
    }

    // ---- statements ----

    void body(const std::vector<StmtPtr>& stmts);

    void functionDecl(const Stmt& s) { function(*s.function, false); }

    void statement(const Stmt& s);

    void loopBody(const Stmt& b, int breakLabel, int continueLabel, bool isForIn);

    // Jumps to `falseLabel` when the condition does not hold.
    void condition(const Expr& c, int falseLabel);

    // Pops the names that Enumerate2 left, up to and including its end marker (undefined, which
    // equals null; names are strings and never do).
    void dropEnumeration();

    void forIn(const Stmt& s);

    // ---- functions ----

    void function(const FunctionNode& f, bool asValue);

    // ---- expressions ----

    // Pushes the object and the member name of a member expression.
    void memberTarget(const Expr& m);
    void memberKey(const Expr& m);

    void pushArgs(const std::vector<ExprPtr>& args);

    void discardOrKeep(bool want);

    void arity(const Expr& c, size_t lo, size_t hi);

    // Functions of the language that are actions rather than library calls.
    bool intrinsic(const Expr& c, bool want);

    void binaryOp(const std::string& o, SourcePos pos);

    void identifierRead(const Expr& x);

    void assign(const Expr& a, bool want);

    // For o.k op= v and o.k++: the object (and a computed key) evaluated once into temporary
    // registers, then the target and its current value pushed. Returns how many temporaries it
    // took; the caller gives them back.
    int memberReadForUpdate(const Expr& target, SourcePos pos);

    // With the target and the new value on the stack: set it, and leave the value when wanted.
    void storeAndSet(uint8_t setter, bool want, SourcePos pos);

    void update(const Expr& u, bool want);

    void expr(const Expr& x, bool want);

    void unary(const Expr& x, bool want);

    ConstantPool pool_;
    Scope* scope_ = nullptr;
};

} // namespace vz::as2c
