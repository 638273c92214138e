#include "tools/as2c/as2c_parser.h"

#include <cmath>
#include <set>

namespace vz::as2c {
namespace {

// Words of the language that this compiler reserves but does not translate.
const std::set<std::string, std::less<>> kUnsupported = {
    "class",   "interface", "switch",     "case",          "default", "try",        "catch",
    "finally", "throw",     "with",       "import",        "extends", "implements", "static",
    "dynamic", "intrinsic", "tellTarget", "ifFrameLoaded", "in"};

const std::set<std::string, std::less<>> kReserved = {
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

    StmtPtr statement() {
        const Token& t = peek();
        DepthGuard guard(*this, t);
        // A statement (also one inside a function expression) starts its own count.
        struct ChainScope {
            int& chain;
            int saved;
            ~ChainScope() { chain = saved; }
        } scope{chain_, chain_};
        chain_ = 0;
        if (t.kind == TokenKind::Punct) {
            if (t.text == "{")
                return block();
            if (t.text == ";") {
                auto s = std::make_unique<Stmt>(StmtKind::Empty, t.pos);
                next();
                return s;
            }
        }
        if (t.kind == TokenKind::Name) {
            if (kUnsupported.count(t.text))
                fail(t, "'" + t.text + "' is not supported by this compiler");
            if (t.text == "var") {
                auto s = varDeclaration();
                endStatement();
                return s;
            }
            if (t.text == "function" && peek(1).kind == TokenKind::Name) {
                auto s = std::make_unique<Stmt>(StmtKind::Function, t.pos);
                next();
                s->function = functionRest(true);
                return s;
            }
            if (t.text == "return") {
                auto s = std::make_unique<Stmt>(StmtKind::Return, t.pos);
                next();
                if (!isPunct(";") && !isPunct("}") && !atEnd() && !peek().newlineBefore)
                    s->expr = expression();
                endStatement();
                return s;
            }
            if (t.text == "if") {
                auto s = std::make_unique<Stmt>(StmtKind::If, t.pos);
                next();
                expectPunct("(");
                s->expr = expression();
                expectPunct(")");
                s->body = statement();
                if (isWord("else")) {
                    next();
                    s->elseBody = statement();
                }
                return s;
            }
            if (t.text == "while") {
                auto s = std::make_unique<Stmt>(StmtKind::While, t.pos);
                next();
                expectPunct("(");
                s->expr = expression();
                expectPunct(")");
                s->body = statement();
                return s;
            }
            if (t.text == "do") {
                auto s = std::make_unique<Stmt>(StmtKind::DoWhile, t.pos);
                next();
                s->body = statement();
                if (!isWord("while"))
                    fail(peek(), "expected 'while' after the body of 'do' but found " + describe(peek()));
                next();
                expectPunct("(");
                s->expr = expression();
                expectPunct(")");
                endStatement();
                return s;
            }
            if (t.text == "for")
                return forStatement();
            if (t.text == "break" || t.text == "continue") {
                auto s =
                    std::make_unique<Stmt>(t.text == "break" ? StmtKind::Break : StmtKind::Continue, t.pos);
                next();
                if (peek().kind == TokenKind::Name && !peek().newlineBefore)
                    fail(peek(), "labelled break and continue are not supported");
                endStatement();
                return s;
            }
            if (t.text == "else")
                fail(t, "'else' without 'if'");
        }
        auto s = std::make_unique<Stmt>(StmtKind::Expression, t.pos);
        s->expr = expression();
        endStatement();
        return s;
    }

    StmtPtr block() {
        auto s = std::make_unique<Stmt>(StmtKind::Block, peek().pos);
        expectPunct("{");
        while (!isPunct("}")) {
            if (atEnd())
                fail(peek(), "expected '}' but found end of file");
            s->block.push_back(statement());
        }
        next();
        return s;
    }

    StmtPtr varDeclaration(bool allowIn = true) {
        auto s = std::make_unique<Stmt>(StmtKind::Var, peek().pos);
        next(); // var
        for (;;) {
            s->names.push_back(expectName("a variable name"));
            skipTypeAnnotation();
            if (isPunct("=")) {
                next();
                s->inits.push_back(assignment(allowIn));
            } else {
                s->inits.push_back(nullptr);
            }
            if (!isPunct(","))
                break;
            next();
        }
        return s;
    }

    StmtPtr forStatement() {
        SourcePos pos = next().pos; // for
        if (isWord("each"))
            fail(peek(), "'for each' is not supported");
        expectPunct("(");
        // for (var k in o) / for (k in o) / for (o.k in o)
        size_t save = i_;
        if (isWord("var") && peek(1).kind == TokenKind::Name) {
            size_t after = 2;
            if (isPunct(":", 2)) {
                after = 4;
                while (isPunct(".", after))
                    after += 2;
            }
            if (isWord("in", after)) {
                auto s = std::make_unique<Stmt>(StmtKind::ForIn, pos);
                next();
                s->isVar = true;
                s->names.push_back(expectName("a variable name"));
                skipTypeAnnotation();
                next(); // in
                s->expr = expression();
                expectPunct(")");
                s->body = statement();
                return s;
            }
        } else if (!isWord("var") && !isPunct(";")) {
            ExprPtr target = unaryOrPostfix();
            if (isWord("in")) {
                if (target->kind != ExprKind::Identifier && target->kind != ExprKind::Member)
                    fail(peek(), "the left side of 'for..in' must be a variable or a member");
                auto s = std::make_unique<Stmt>(StmtKind::ForIn, pos);
                next();
                s->target = std::move(target);
                s->expr = expression();
                expectPunct(")");
                s->body = statement();
                return s;
            }
            i_ = save;
        }
        auto s = std::make_unique<Stmt>(StmtKind::For, pos);
        if (isWord("var")) {
            s->init = varDeclaration(false);
        } else if (!isPunct(";")) {
            auto e = std::make_unique<Stmt>(StmtKind::Expression, peek().pos);
            e->expr = expression(false);
            s->init = std::move(e);
        }
        expectPunct(";");
        if (!isPunct(";"))
            s->expr = expression();
        expectPunct(";");
        if (!isPunct(")"))
            s->update = expression();
        expectPunct(")");
        s->body = statement();
        return s;
    }

    // After the word `function`: optional name, parameters, optional type, body.
    std::shared_ptr<FunctionNode> functionRest(bool needName) {
        auto f = std::make_shared<FunctionNode>();
        f->pos = peek().pos;
        if (needName || peek().kind == TokenKind::Name)
            f->name = expectName("a function name");
        expectPunct("(");
        while (!isPunct(")")) {
            std::string p = expectName("a parameter name");
            for (const auto& q : f->params)
                if (q == p)
                    fail(toks_[i_ - 1], "parameter '" + p + "' appears twice");
            f->params.push_back(std::move(p));
            skipTypeAnnotation();
            if (!isPunct(","))
                break;
            next();
        }
        expectPunct(")");
        skipTypeAnnotation();
        expectPunct("{");
        while (!isPunct("}")) {
            if (atEnd())
                fail(peek(), "expected '}' but found end of file");
            f->body.push_back(statement());
        }
        next();
        return f;
    }

    // ---- expressions ----

    ExprPtr expression(bool allowIn = true) {
        ExprPtr e = assignment(allowIn);
        while (isPunct(",")) {
            longChain(peek());
            auto c = std::make_unique<Expr>(ExprKind::Comma, next().pos);
            c->left = std::move(e);
            c->right = assignment(allowIn);
            e = std::move(c);
        }
        return e;
    }

    static bool isAssignOp(const Token& t) {
        static const std::set<std::string, std::less<>> ops = {
            "=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>=", ">>>="};
        return t.kind == TokenKind::Punct && ops.count(t.text);
    }

    ExprPtr assignment(bool allowIn = true) {
        DepthGuard guard(*this, peek());
        ExprPtr left = conditional(allowIn);
        if (isAssignOp(peek())) {
            Token op = next();
            if (left->kind != ExprKind::Identifier && left->kind != ExprKind::Member)
                fail(op, "the left side of '" + op.text + "' must be a variable or a member");
            auto a = std::make_unique<Expr>(ExprKind::Assign, op.pos);
            a->text = op.text == "=" ? "=" : op.text.substr(0, op.text.size() - 1);
            a->object = std::move(left);
            a->right = assignment(allowIn);
            return a;
        }
        return left;
    }

    ExprPtr conditional(bool allowIn) {
        ExprPtr test = binary(0, allowIn);
        if (!isPunct("?"))
            return test;
        auto c = std::make_unique<Expr>(ExprKind::Conditional, next().pos);
        c->test = std::move(test);
        c->left = assignment();
        expectPunct(":");
        c->right = assignment(allowIn);
        return c;
    }

    // Binary operator levels, loosest first.
    static int levelOf(const Token& t) {
        if (t.kind == TokenKind::Name)
            return t.text == "instanceof" ? 7 : -1;
        if (t.kind != TokenKind::Punct)
            return -1;
        const std::string& s = t.text;
        if (s == "||")
            return 0;
        if (s == "&&")
            return 1;
        if (s == "|")
            return 2;
        if (s == "^")
            return 3;
        if (s == "&")
            return 4;
        if (s == "==" || s == "!=" || s == "===" || s == "!==")
            return 5;
        if (s == "<" || s == ">" || s == "<=" || s == ">=")
            return 7;
        if (s == "<<" || s == ">>" || s == ">>>")
            return 8;
        if (s == "+" || s == "-")
            return 9;
        if (s == "*" || s == "/" || s == "%")
            return 10;
        return -1;
    }

    ExprPtr binary(int minLevel, bool allowIn) {
        ExprPtr left = unaryOrPostfix();
        for (;;) {
            int level = levelOf(peek());
            if (level < minLevel || level < 0)
                return left;
            Token op = next();
            longChain(op);
            ExprPtr right = binary(level + 1, allowIn);
            bool logical = op.text == "&&" || op.text == "||";
            auto b = std::make_unique<Expr>(logical ? ExprKind::Logical : ExprKind::Binary, op.pos);
            b->text = op.text;
            b->left = std::move(left);
            b->right = std::move(right);
            left = std::move(b);
        }
    }

    ExprPtr unaryOrPostfix() {
        const Token& t = peek();
        DepthGuard guard(*this, t);
        if (t.kind == TokenKind::Punct &&
            (t.text == "!" || t.text == "-" || t.text == "+" || t.text == "~")) {
            auto u = std::make_unique<Expr>(ExprKind::Unary, next().pos);
            u->text = toks_[i_ - 1].text;
            u->object = unaryOrPostfix();
            return u;
        }
        if (t.kind == TokenKind::Name && (t.text == "typeof" || t.text == "delete" || t.text == "void")) {
            auto u = std::make_unique<Expr>(ExprKind::Unary, t.pos);
            u->text = next().text;
            u->object = unaryOrPostfix();
            if (u->text == "delete" && u->object->kind != ExprKind::Identifier &&
                u->object->kind != ExprKind::Member)
                fail(t, "'delete' needs a variable or a member");
            return u;
        }
        if (t.kind == TokenKind::Punct && (t.text == "++" || t.text == "--")) {
            Token op = next();
            auto u = std::make_unique<Expr>(ExprKind::Update, op.pos);
            u->text = op.text;
            u->prefix = true;
            u->object = unaryOrPostfix();
            if (u->object->kind != ExprKind::Identifier && u->object->kind != ExprKind::Member)
                fail(op, "'" + op.text + "' needs a variable or a member");
            return u;
        }
        ExprPtr e = callOrMember();
        if ((isPunct("++") || isPunct("--")) && !peek().newlineBefore) {
            Token op = next();
            if (e->kind != ExprKind::Identifier && e->kind != ExprKind::Member)
                fail(op, "'" + op.text + "' needs a variable or a member");
            auto u = std::make_unique<Expr>(ExprKind::Update, op.pos);
            u->text = op.text;
            u->object = std::move(e);
            return u;
        }
        return e;
    }

    std::vector<ExprPtr> arguments() {
        std::vector<ExprPtr> args;
        expectPunct("(");
        while (!isPunct(")")) {
            args.push_back(assignment());
            if (!isPunct(","))
                break;
            next();
        }
        expectPunct(")");
        return args;
    }

    ExprPtr memberSuffix(ExprPtr e) {
        if (isPunct(".")) {
            Token dot = next();
            auto m = std::make_unique<Expr>(ExprKind::Member, dot.pos);
            if (peek().kind != TokenKind::Name)
                fail(peek(), "expected a member name after '.' but found " + describe(peek()));
            m->text = next().text; // reserved words are fine as member names
            m->object = std::move(e);
            return m;
        }
        Token open = next(); // [
        auto m = std::make_unique<Expr>(ExprKind::Member, open.pos);
        m->computed = true;
        m->object = std::move(e);
        m->index = expression();
        expectPunct("]");
        return m;
    }

    ExprPtr callOrMember() {
        ExprPtr e;
        if (isWord("new")) {
            Token n = next();
            ExprPtr callee = primary();
            while (isPunct(".") || isPunct("["))
                callee = memberSuffix(std::move(callee));
            auto ne = std::make_unique<Expr>(ExprKind::New, n.pos);
            ne->object = std::move(callee);
            if (isPunct("("))
                ne->args = arguments();
            e = std::move(ne);
        } else {
            e = primary();
        }
        for (;;) {
            if (isPunct(".") || isPunct("[") || isPunct("("))
                longChain(peek());
            if (isPunct(".") || isPunct("[")) {
                e = memberSuffix(std::move(e));
            } else if (isPunct("(")) {
                auto c = std::make_unique<Expr>(ExprKind::Call, peek().pos);
                c->object = std::move(e);
                c->args = arguments();
                e = std::move(c);
            } else {
                return e;
            }
        }
    }

    ExprPtr primary() {
        const Token& t = peek();
        switch (t.kind) {
        case TokenKind::Number: {
            auto e = std::make_unique<Expr>(ExprKind::Number, t.pos);
            e->number = next().number;
            return e;
        }
        case TokenKind::String: {
            auto e = std::make_unique<Expr>(ExprKind::String, t.pos);
            e->text = next().text;
            return e;
        }
        case TokenKind::End:
            fail(t, "unexpected end of file");
        case TokenKind::Punct:
            if (t.text == "(") {
                next();
                ExprPtr e = expression();
                expectPunct(")");
                return e;
            }
            if (t.text == "[") {
                auto e = std::make_unique<Expr>(ExprKind::Array, next().pos);
                while (!isPunct("]")) {
                    e->args.push_back(assignment());
                    if (!isPunct(","))
                        break;
                    next();
                }
                expectPunct("]");
                return e;
            }
            if (t.text == "{") {
                auto e = std::make_unique<Expr>(ExprKind::Object, next().pos);
                while (!isPunct("}")) {
                    const Token& k = peek();
                    if (k.kind == TokenKind::Name || k.kind == TokenKind::String) {
                        e->keys.push_back(next().text);
                    } else if (k.kind == TokenKind::Number) {
                        double n = next().number;
                        std::string text = std::to_string(n);
                        // Whole numbers within the exactly representable range are written
                        // without a fraction; the conversion is only made where it is defined.
                        constexpr double kExactIntegers = 9007199254740992.0; // 2^53
                        if (n >= -kExactIntegers && n <= kExactIntegers && n == std::floor(n))
                            text = std::to_string(static_cast<long long>(n));
                        e->keys.push_back(text);
                    } else {
                        fail(k, "expected a property name but found " + describe(k));
                    }
                    expectPunct(":");
                    e->args.push_back(assignment());
                    if (!isPunct(","))
                        break;
                    next();
                }
                expectPunct("}");
                return e;
            }
            fail(t, "unexpected " + describe(t));
        case TokenKind::Name:
            break;
        }
        if (t.text == "function") {
            auto e = std::make_unique<Expr>(ExprKind::Function, next().pos);
            e->function = functionRest(false);
            return e;
        }
        if (t.text == "this")
            return std::make_unique<Expr>(ExprKind::This, next().pos);
        if (t.text == "true" || t.text == "false") {
            auto e = std::make_unique<Expr>(ExprKind::Boolean, t.pos);
            e->boolean = next().text == "true";
            return e;
        }
        if (t.text == "null")
            return std::make_unique<Expr>(ExprKind::Null, next().pos);
        if (t.text == "undefined")
            return std::make_unique<Expr>(ExprKind::Undefined, next().pos);
        if (kUnsupported.count(t.text))
            fail(t, "'" + t.text + "' is not supported by this compiler");
        if (kReserved.count(t.text))
            fail(t, "unexpected '" + t.text + "'");
        auto e = std::make_unique<Expr>(ExprKind::Identifier, t.pos);
        e->text = next().text;
        return e;
    }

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
    void longChain(const Token& at) {
        if (++chain_ > kMaxChain)
            fail(at, "more than " + std::to_string(kMaxChain) + " operators in one expression");
    }
    static constexpr int kMaxChain = 5000;
    int chain_ = 0;

    std::vector<Token> toks_;
    size_t i_ = 0;
    int depth_ = 0;
};

} // namespace

Program parseProgram(std::string_view source) {
    return Parser(tokenize(source)).program();
}

} // namespace vz::as2c
