// The parser's class, shared by its two files: as2c_parser.cpp (programs and statements) and
// as2c_parser_expressions.cpp (expressions). Internal to the compiler.
#pragma once

#include "tools/as2c/as2c_parser.h"

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vz::as2c {

// Words of the language that this compiler reserves but does not translate.
inline const std::set<std::string, std::less<>> kUnsupported = {
    "class",   "interface", "switch",     "case",          "default", "try",        "catch",
    "finally", "throw",     "with",       "import",        "extends", "implements", "static",
    "dynamic", "intrinsic", "tellTarget", "ifFrameLoaded", "in"};

inline const std::set<std::string, std::less<>> kReserved = {
    "var", "function", "return", "if",         "else", "while", "do",    "for",  "break",     "continue",
    "new", "delete",   "typeof", "instanceof", "this", "true",  "false", "null", "undefined", "void"};

class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : toks_(std::move(tokens)) {}

    Program program() {
        Program p;
        while (!atEnd())
            p.body.push_back(statement());
        return p;
    }

private:
    const Token& peek(size_t ahead = 0) const {
        size_t k = i_ + ahead;
        return k < toks_.size() ? toks_[k] : toks_.back();
    }
    bool atEnd() const { return peek().kind == TokenKind::End; }
    bool isPunct(std::string_view p, size_t ahead = 0) const {
        return peek(ahead).kind == TokenKind::Punct && peek(ahead).text == p;
    }
    bool isWord(std::string_view w, size_t ahead = 0) const {
        return peek(ahead).kind == TokenKind::Name && peek(ahead).text == w;
    }
    Token next() {
        Token t = peek();
        if (i_ < toks_.size() - 1)
            ++i_;
        return t;
    }
    [[noreturn]] void fail(const Token& t, const std::string& msg) const { throw CompileError{t.pos, msg}; }
    std::string describe(const Token& t) const {
        switch (t.kind) {
        case TokenKind::End:
            return "end of file";
        case TokenKind::String:
            return "a string";
        case TokenKind::Number:
            return "a number";
        default:
            return "'" + t.text + "'";
        }
    }
    void expectPunct(std::string_view p) {
        if (!isPunct(p))
            fail(peek(), "expected '" + std::string(p) + "' but found " + describe(peek()));
        next();
    }
    std::string expectName(const char* what) {
        const Token& t = peek();
        if (t.kind != TokenKind::Name)
            fail(t, std::string("expected ") + what + " but found " + describe(t));
        if (kReserved.count(t.text) || kUnsupported.count(t.text))
            fail(t, "'" + t.text + "' is a reserved word and cannot be used as " + what);
        return next().text;
    }
    // Statements may end with ';', or without it before '}', a line break or the end.
    void endStatement() {
        if (isPunct(";")) {
            next();
            return;
        }
        if (isPunct("}") || atEnd() || peek().newlineBefore)
            return;
        fail(peek(), "expected ';' but found " + describe(peek()));
    }
    // ActionScript 2 type annotations (": Type" or ": pkg.Type") are accepted and ignored.
    void skipTypeAnnotation() {
        if (!isPunct(":"))
            return;
        next();
        expectTypeName();
    }
    void expectTypeName() {
        if (peek().kind != TokenKind::Name)
            fail(peek(), "expected a type name but found " + describe(peek()));
        next();
        while (isPunct(".")) {
            next();
            if (peek().kind != TokenKind::Name)
                fail(peek(), "expected a type name but found " + describe(peek()));
            next();
        }
    }

    StmtPtr statement();

    // A '{', the statements up to its '}', and the '}'.
    void bracedStatements(std::vector<StmtPtr>& into) {
        expectPunct("{");
        while (!isPunct("}")) {
            if (atEnd())
                fail(peek(), "expected '}' but found end of file");
            into.push_back(statement());
        }
        next();
    }
    // Items separated by commas up to `close`, which is taken too; a comma may stand before it.
    template <typename Item> void commaList(std::string_view close, Item&& item) {
        while (!isPunct(close)) {
            item();
            if (!isPunct(","))
                break;
            next();
        }
        expectPunct(close);
    }

    StmtPtr block() {
        auto s = std::make_unique<Stmt>(StmtKind::Block, peek().pos);
        bracedStatements(s->block);
        return s;
    }

    StmtPtr varDeclaration(bool allowIn = true);

    StmtPtr forStatement();

    // After the word `function`: optional name, parameters, optional type, body.
    std::shared_ptr<FunctionNode> functionRest(bool needName);

    // ---- expressions ----

    ExprPtr expression(bool allowIn = true);

    static bool isAssignOp(const Token& t);

    ExprPtr assignment(bool allowIn = true);

    ExprPtr conditional(bool allowIn);

    // Binary operator levels, loosest first.
    static int levelOf(const Token& t);

    ExprPtr binary(int minLevel, bool allowIn);

    ExprPtr unaryOrPostfix();

    std::vector<ExprPtr> arguments();

    ExprPtr memberSuffix(ExprPtr e);

    ExprPtr callOrMember();

    ExprPtr primary();

    // Bounds the recursion of the parser (and of code generation, which follows the tree), so
    // that a pathological source gives an error instead of exhausting the stack.
    struct DepthGuard {
        Parser& p;
        DepthGuard(Parser& parser, const Token& at) : p(parser) {
            if (++p.depth_ > kMaxDepth)
                p.fail(at, "nesting deeper than " + std::to_string(kMaxDepth) + " levels");
        }
        ~DepthGuard() { --p.depth_; }
    };
    static constexpr int kMaxDepth = 300;

    // Operator chains (a + b + c ..., a.b.c ...) build left-deep trees; their length is bounded
    // for the same reason as the nesting.
    void longChain(const Token& at);
    static constexpr int kMaxChain = 5000;
    int chain_ = 0;

    std::vector<Token> toks_;
    size_t i_ = 0;
    int depth_ = 0;
};

} // namespace vz::as2c
