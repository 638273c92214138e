// Parser for the ActionScript 2 subset: tokens to a syntax tree.
#pragma once

#include "tools/as2c/as2c_ast.h"
#include "tools/as2c/as2c_lexer.h"

#include <string_view>

namespace vz::as2c {

// Parses a whole program; throws CompileError at the first construct it does not accept.
Program parseProgram(std::string_view source);

} // namespace vz::as2c
