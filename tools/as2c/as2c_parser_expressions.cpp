// The parser's expressions: operator levels, calls and members, primary expressions.
#include "tools/as2c/as2c_parser_class.h"

#include <cmath>

namespace vz::as2c {

// Builds a left-leaning tree: "a, b, c" becomes Comma(Comma(a, b), c), so the operands keep their
// source order. The loop deepens the tree without deepening the parser's own recursion, which is
// why longChain counts the commas. Callers that treat a comma as a separator, such as arguments,
// must call assignment instead.
ExprPtr Parser::expression(bool allowIn) {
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

// The kind is tested as well as the text, so a string literal whose content is "=" is not taken
// for an operator.
bool Parser::isAssignOp(const Token& t) {
    static const std::set<std::string, std::less<>> ops = {
        "=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>=", ">>>="};
    return t.kind == TokenKind::Punct && ops.count(t.text);
}

// Reads the left side as an ordinary conditional expression and decides only afterwards whether it
// was a target. The recursion on the right makes assignment right-associative: "a = b = 1" becomes
// Assign(a, Assign(b, 1)).
ExprPtr Parser::assignment(bool allowIn) {
    DepthGuard guard(*this, peek());
    ExprPtr left = conditional(allowIn);
    if (isAssignOp(peek())) {
        Token op = next();
        // The check looks at the node kind alone. Since primary makes no node for parentheses,
        // "(a) = 1" passes, while "a + b = 1" arrives here as a Binary and fails.
        if (left->kind != ExprKind::Identifier && left->kind != ExprKind::Member)
            fail(op, "the left side of '" + op.text + "' must be a variable or a member");
        auto a = std::make_unique<Expr>(ExprKind::Assign, op.pos);
        // A compound assignment keeps only its arithmetic part: ">>>=" is stored as ">>>" and "+="
        // as "+". Plain "=" stays as it is, because cutting it would leave an empty text.
        a->text = op.text == "=" ? "=" : op.text.substr(0, op.text.size() - 1);
        a->object = std::move(left);
        a->right = assignment(allowIn);
        return a;
    }
    return left;
}

// The part after ":" is again an assignment, so "a ? b : c ? d : e" nests the second conditional
// in the right branch of the first. When no "?" follows, the tested expression is handed back
// without a wrapping node.
ExprPtr Parser::conditional(bool allowIn) {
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

// A higher number binds tighter, and -1 means that the token does not continue a binary
// expression. binary only compares the levels, so the unused 6 does no harm; what matters is their
// order and that operators of equal precedence share a number.
int Parser::levelOf(const Token& t) {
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

// Precedence climbing: minLevel is the weakest operator this call may take, and a weaker one is
// left for the caller. In "a + b * c" the right side is read with minimum 10, so it takes "b * c"
// whole.
ExprPtr Parser::binary(int minLevel, bool allowIn) {
    ExprPtr left = unaryOrPostfix();
    for (;;) {
        int level = levelOf(peek());
        if (level < minLevel || level < 0)
            return left;
        Token op = next();
        longChain(op);
        // The + 1 makes operators of one level group to the left. In "a - b - c" the inner call
        // needs level 10, stops at the second "-" (9) and returns b; the loop then builds (a - b)
        // - c.
        ExprPtr right = binary(level + 1, allowIn);
        // "&&" and "||" get a kind of their own because their right operand is evaluated only when
        // the left one does not settle the result.
        bool logical = op.text == "&&" || op.text == "||";
        auto b = std::make_unique<Expr>(logical ? ExprKind::Logical : ExprKind::Binary, op.pos);
        b->text = op.text;
        b->left = std::move(left);
        b->right = std::move(right);
        left = std::move(b);
    }
}

// A prefix operator takes another unary expression as its operand, so "!-a" nests from the outside
// in, and "typeof a + b" applies typeof to a alone. A negative number is a Unary around a positive
// Number.
ExprPtr Parser::unaryOrPostfix() {
    const Token& t = peek();
    DepthGuard guard(*this, t);
    if (t.kind == TokenKind::Punct && (t.text == "!" || t.text == "-" || t.text == "+" || t.text == "~")) {
        auto u = std::make_unique<Expr>(ExprKind::Unary, next().pos);
        // This must be read before the operand is parsed: right after next(), i_ - 1 is the
        // operator, but later it would be the operand's last token.
        u->text = toks_[i_ - 1].text;
        u->object = unaryOrPostfix();
        return u;
    }
    if (t.kind == TokenKind::Name && (t.text == "typeof" || t.text == "delete" || t.text == "void")) {
        auto u = std::make_unique<Expr>(ExprKind::Unary, t.pos);
        u->text = next().text;
        u->object = unaryOrPostfix();
        // The operand can be judged only once it is parsed: "delete a.b" ends as a Member and
        // passes, "delete f()" ends as a Call and is refused.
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
    // An operator on a new line is not taken as a postfix one, so in "a" followed by "++b" on the
    // next line the "++" is left for the next statement.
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

std::vector<ExprPtr> Parser::arguments() {
    std::vector<ExprPtr> args;
    expectPunct("(");
    // Each argument is an assignment, so "f(a, b)" has two arguments and "f((a, b))" has one
    // Comma.
    commaList(")", [&] { args.push_back(assignment()); });
    return args;
}

// The caller must have seen "." or "[", since anything other than "." is consumed as the bracket.
// A dotted name goes into text; a bracketed one stays an expression in index with computed set,
// even when it is a constant string.
ExprPtr Parser::memberSuffix(ExprPtr e) {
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

ExprPtr Parser::callOrMember() {
    ExprPtr e;
    if (isWord("new")) {
        Token n = next();
        ExprPtr callee = primary();
        // Only member suffixes belong to the class being constructed, and the first "(" holds the
        // constructor's arguments. "new a.b(c).d()" is therefore New(a.b, c), with ".d" and the
        // call added by the loop below.
        while (isPunct(".") || isPunct("["))
            callee = memberSuffix(std::move(callee));
        auto ne = std::make_unique<Expr>(ExprKind::New, n.pos);
        ne->object = std::move(callee);
        // The argument list is optional: "new A" leaves args empty, just like "new A()".
        if (isPunct("("))
            ne->args = arguments();
        e = std::move(ne);
    } else {
        e = primary();
    }
    // Each suffix wraps what was read so far, so "a.b(c)" becomes Call(Member(a, b), c).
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

// The switch settles the tokens recognised by kind or punctuation, and names fall out of it to the
// keyword tests below. The End and Punct cases have no break after fail, so they rely on fail not
// returning.
ExprPtr Parser::primary() {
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
            commaList("]", [&] { e->args.push_back(assignment()); });
            return e;
        }
        if (t.text == "{") {
            auto e = std::make_unique<Expr>(ExprKind::Object, next().pos);
            // keys and args run in parallel: keys[n] names the value in args[n]. Both must be
            // appended once per property, and a repeated name is kept twice.
            commaList("}", [&] {
                const Token& k = peek();
                if (k.kind == TokenKind::Name || k.kind == TokenKind::String) {
                    e->keys.push_back(next().text);
                } else if (k.kind == TokenKind::Number) {
                    double n = next().number;
                    std::string text = std::to_string(n);
                    // Whole numbers within the exactly representable range are written
                    // without a fraction; the conversion is only made where it is defined.
                    constexpr double kExactIntegers = 9007199254740992.0; // 2^53
                    // For n = 12, to_string gave "12.000000"; this turns the key into "12".
                    if (n >= -kExactIntegers && n <= kExactIntegers && n == std::floor(n))
                        text = std::to_string(static_cast<long long>(n));
                    e->keys.push_back(text);
                } else {
                    fail(k, "expected a property name but found " + describe(k));
                }
                expectPunct(":");
                e->args.push_back(assignment());
            });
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
    // As a node of its own kind, undefined is no valid target for assignment, "++" or "delete".
    if (t.text == "undefined")
        return std::make_unique<Expr>(ExprKind::Undefined, next().pos);
    // Tested before kReserved, so a word found in both sets gets the more telling message.
    if (kUnsupported.count(t.text))
        fail(t, "'" + t.text + "' is not supported by this compiler");
    if (kReserved.count(t.text))
        fail(t, "unexpected '" + t.text + "'");
    auto e = std::make_unique<Expr>(ExprKind::Identifier, t.pos);
    e->text = next().text;
    return e;
}

// A chain such as "a + b + c" is built by a loop, yet its tree is as deep as it has operators, and
// code that walks or destroys the tree recursively goes equally deep. This limit bounds that
// depth; exactly kMaxChain operators are still accepted.
void Parser::longChain(const Token& at) {
    if (++chain_ > kMaxChain)
        fail(at, "more than " + std::to_string(kMaxChain) + " operators in one expression");
}

} // namespace vz::as2c
