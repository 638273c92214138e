// Tokenizer for the ActionScript 2 subset.
#pragma once

#include "tools/as2c/as2c_ast.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vz::as2c {

// Raised inside the compiler for the first error; compile() turns it into a result.
struct CompileError {
    SourcePos pos;
    std::string message;
};

enum class TokenKind { Number, String, Name, Punct, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text; // name, punctuator, or the decoded string value (UTF-8)
    double number = 0;
    SourcePos pos;
    bool newlineBefore = false; // a line break precedes it (for `return` without a value)
};

// Splits UTF-8 source text into tokens; throws CompileError on a malformed token.
std::vector<Token> tokenize(std::string_view source);

} // namespace vz::as2c
