// The parser's programs and statements (expressions are in as2c_parser_expressions.cpp).
#include "tools/as2c/as2c_parser_class.h"

namespace vz::as2c {

// Chooses the statement form from its first token and leaves the cursor after the statement. The
// reference t stays usable after next(), because the cursor moves but the token list does not
// change.
StmtPtr Parser::statement() {
    const Token& t = peek();
    DepthGuard guard(*this, t);
    // A statement (also one inside a function expression) starts its own count.
    struct ChainScope {
        int& chain;
        int saved;
        // Runs on every return and also when an error is thrown, so an expression around a
        // function body continues with the count it had before.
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
        // Only `function` followed by a name is a declaration. Without a name it falls through to
        // the expression statement at the end.
        if (t.text == "function" && peek(1).kind == TokenKind::Name) {
            auto s = std::make_unique<Stmt>(StmtKind::Function, t.pos);
            next();
            s->function = functionRest(true);
            return s;
        }
        if (t.text == "return") {
            auto s = std::make_unique<Stmt>(StmtKind::Return, t.pos);
            next();
            // A line break ends the statement, so `return` with `x` on the next line is an empty
            // return followed by the separate statement `x`.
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
            // With nested ifs the inner call sees the `else` first, so it belongs to the nearest
            // `if`.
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
            auto s = std::make_unique<Stmt>(t.text == "break" ? StmtKind::Break : StmtKind::Continue, t.pos);
            next();
            // Only a name on the same line is taken for a label; on the next line it starts a new
            // statement.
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

// Keeps names and inits the same length: each name gets an entry, null when it has no initial
// value. The closing ';' is left to the caller, since a `for` header needs it for itself.
StmtPtr Parser::varDeclaration(bool allowIn) {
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

// Tries the two for..in forms first and falls back to the three-part loop.
StmtPtr Parser::forStatement() {
    SourcePos pos = next().pos; // for
    if (isWord("each"))
        fail(peek(), "'for each' is not supported");
    expectPunct("(");
    // for (var k in o) / for (k in o) / for (o.k in o)
    size_t save = i_;
    if (isWord("var") && peek(1).kind == TokenKind::Name) {
        // Index of the token where `in` must stand, found by looking ahead without consuming
        // anything. In `var k in o` it is 2. In `var k:a.b in o` it starts at 4, after the first
        // part of the type, and the one further ".b" moves it to 6.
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
        // A trial parse: whether this is a for..in target is known only once the next token has
        // been seen.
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
        // Not a for..in, so the trial result is dropped and the same tokens are read again as the
        // start expression. In `for (i = 0; ...)` the trial took only `i`.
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
    // Each of the three parts may be left out and then stays null; `for (;;)` leaves all of them
    // null.
    if (!isPunct(";"))
        s->expr = expression();
    expectPunct(";");
    if (!isPunct(")"))
        s->update = expression();
    expectPunct(")");
    s->body = statement();
    return s;
}

// Used for declarations, which need a name, and for functions where the name is optional.
// Parameter and return types are checked for form but not stored.
std::shared_ptr<FunctionNode> Parser::functionRest(bool needName) {
    auto f = std::make_shared<FunctionNode>();
    f->pos = peek().pos;
    if (needName || peek().kind == TokenKind::Name)
        f->name = expectName("a function name");
    expectPunct("(");
    commaList(")", [&] {
        std::string p = expectName("a parameter name");
        // expectName() has already moved past the parameter, so the error points at the token
        // before the cursor. In `f(a, b, a)` that is the second `a`.
        for (const auto& q : f->params)
            if (q == p)
                fail(toks_[i_ - 1], "parameter '" + p + "' appears twice");
        f->params.push_back(std::move(p));
        skipTypeAnnotation();
    });
    skipTypeAnnotation();
    bracedStatements(f->body);
    return f;
}

// The whole source is tokenized before parsing starts, so a malformed token near the end is
// reported even when a syntax error stands earlier.
Program parseProgram(std::string_view source) {
    return Parser(tokenize(source)).program();
}

} // namespace vz::as2c
