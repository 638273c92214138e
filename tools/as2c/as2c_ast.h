// Syntax tree of the ActionScript 2 subset that as2c compiles.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vz::as2c {

// Position in the source, 1-based, for error messages.
struct SourcePos {
    int line = 1;
    int column = 1;
};

struct Expr;
struct Stmt;
using ExprPtr = std::unique_ptr<Expr>;
using StmtPtr = std::unique_ptr<Stmt>;

struct FunctionNode {
    std::string name; // empty for an anonymous function expression
    std::vector<std::string> params;
    std::vector<StmtPtr> body;
    SourcePos pos;
};

enum class ExprKind {
    Number,  // number
    String,  // text
    Boolean, // boolean
    Null,
    Undefined,
    Identifier, // text = name
    This,
    Member,      // object . text (name) or object [ index ]
    Call,        // callee ( args )
    New,         // new callee ( args )
    Function,    // function literal
    Object,      // { keys[i] : args[i] }
    Array,       // [ args ]
    Unary,       // op operand
    Binary,      // left op right
    Logical,     // left && right, left || right
    Conditional, // test ? left : right
    Assign,      // target op= value (op "=" for plain assignment)
    Update,      // ++/-- target, prefix or postfix
    Comma,       // left , right
};

struct Expr {
    ExprKind kind;
    SourcePos pos;
    double number = 0;
    bool boolean = false;
    bool prefix = false;   // Update: ++x rather than x++
    bool computed = false; // Member: o[expr] rather than o.name
    std::string text;      // identifier, string value, member name or operator
    ExprPtr object;        // Member object, Call/New callee, Unary/Update/Assign target
    ExprPtr index;         // Member computed index
    ExprPtr left, right, test;
    std::vector<ExprPtr> args;
    std::vector<std::string> keys;
    std::shared_ptr<FunctionNode> function;

    Expr(ExprKind k, SourcePos p) : kind(k), pos(p) {}
};

enum class StmtKind {
    Expression, // expr
    Var,        // names[i] = inits[i] (null when no initialiser)
    Function,   // function declaration
    Return,     // expr may be null
    If,         // test, body[0], elseBody (may be null)
    While,
    DoWhile,
    For,   // init (stmt, may be null), test, update (may be null), body
    ForIn, // names[0] (declared when isVar) or target expr, object expr, body
    Break,
    Continue,
    Block,
    Empty,
};

struct Stmt {
    StmtKind kind;
    SourcePos pos;
    ExprPtr expr;   // Expression, Return, test of If/While/DoWhile/For, object of ForIn
    ExprPtr update; // For
    ExprPtr target; // ForIn target when not a declared variable
    StmtPtr init;   // For
    StmtPtr body;   // loop body or then-branch
    StmtPtr elseBody;
    bool isVar = false;
    std::vector<std::string> names;
    std::vector<ExprPtr> inits;
    std::vector<StmtPtr> block;
    std::shared_ptr<FunctionNode> function;

    Stmt(StmtKind k, SourcePos p) : kind(k), pos(p) {}
};

struct Program {
    std::vector<StmtPtr> body;
};

} // namespace vz::as2c
