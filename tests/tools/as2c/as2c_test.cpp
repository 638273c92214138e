// The script compiler at the bytecode level: small programs and the listing of the actions they
// become, the errors it reports (file:line:column), and the movie it wraps the actions in.
#include "swf/swf_reader.h"
#include "tools/as2c/as2c.h"
#include "tools/as2c/as2c_movie.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vz::as2c::compile;
using vz::as2c::disassemble;

std::string listing(const std::string& source) {
    auto r = compile(source, "t.as");
    EXPECT_TRUE(r.ok) << r.error;
    return disassemble(r.actions);
}

struct ListingCase {
    const char* name;
    const char* source;
    const char* expected;
};

// Each case names the fault it would catch.
const ListingCase kListings[] = {
    // var with and without a value: DefineLocal vs DefineLocal2 (a swap leaves variables unset).
    {"var", "var a = 1; var b;",
     "ConstantPool 2\nPush \"a\" 1\nDefineLocal\nPush \"b\"\nDefineLocal2\nEnd\n"},
    // Function declarations are hoisted above code that calls them.
    {"hoisting", "f(); function f() { return 2; }",
     "ConstantPool 1\nDefineFunction2 \"f\" regs=1 flags=0x2a () size=9\nPush 2\nReturn\nPush 0 "
     "\"f\"\nCallFunction\n"
     "Pop\nEnd\n"},
    // `this` and `arguments` come from preloaded registers 1 and 2; parameters stay named so closures see
    // them.
    {"preload", "function m(x) { return this.k + arguments.length + x; }",
     "ConstantPool 3\nDefineFunction2 \"m\" regs=3 flags=0x25 (x) size=25\nPush r1 \"k\"\nGetMember\nPush r2 "
     "\"length\"\nGetMember\nAdd2\nPush \"x\"\nGetVariable\nAdd2\nReturn\nEnd\n"},
    // Arguments pushed right to left in one Push; integers vs doubles (2^31 and -0 are doubles).
    {"push values", "g(1, \"a\", true, null, undefined, 1.5, 2147483648, -0);",
     "ConstantPool 2\nPush -0d 2147483648d 1.5d undefined null true \"a\" 1 8 "
     "\"g\"\nCallFunction\nPop\nEnd\n"},
    // if/else: the else branch is skipped after the then branch.
    {"if else", "if (a) b(); else c();",
     "ConstantPool 3\nPush \"a\"\nGetVariable\nNot\nIf L1\nPush 0 \"b\"\nCallFunction\nPop\nJump "
     "L2\nL1:\nPush 0 "
     "\"c\"\nCallFunction\nPop\nL2:\nEnd\n"},
    // break leaves the loop, continue goes back to the test.
    {"while break continue", "while (a) { if (b) break; continue; }",
     "ConstantPool 2\nL1:\nPush \"a\"\nGetVariable\nNot\nIf L3\nPush \"b\"\nGetVariable\nNot\nIf L2\nJump "
     "L3\nL2:\n"
     "Jump L1\nJump L1\nL3:\nEnd\n"},
    // do..while tests after the body and loops while true.
    {"do while", "do { a(); } while (b);",
     "ConstantPool 2\nL1:\nPush 0 \"a\"\nCallFunction\nPop\nPush \"b\"\nGetVariable\nIf L1\nEnd\n"},
    // for: the update runs after the body, the test before it.
    {"for", "for (var i = 0; i < 3; i++) t(i);",
     "ConstantPool 2\nPush \"i\" 0\nDefineLocal\nL1:\nPush \"i\"\nGetVariable\nPush 3\nLess2\nNot\nIf "
     "L2\nPush "
     "\"i\"\nGetVariable\nPush 1 \"t\"\nCallFunction\nPop\nPush \"i\" "
     "\"i\"\nGetVariable\nIncrement\nSetVariable\n"
     "Jump L1\nL2:\nEnd\n"},
    // for..in: the end marker test; return and break drop the names still on the stack first.
    {"for in", "function f(o) { for (var k in o) { if (k) return k; break; } }",
     "ConstantPool 2\nDefineFunction2 \"f\" regs=3 flags=0x2a (o) size=90\nPush "
     "\"o\"\nGetVariable\nEnumerate2\nL1:\n"
     "StoreRegister r1\nPush null\nEquals2\nIf L5\nPush \"k\" r1\nDefineLocal\nPush "
     "\"k\"\nGetVariable\nNot\nIf L3\n"
     "Push \"k\"\nGetVariable\nStoreRegister r2\nPop\nL2:\nPush null\nEquals2\nNot\nIf L2\nPush "
     "r2\nReturn\nL3:\n"
     "Jump L4\nJump L1\nL4:\nPush null\nEquals2\nNot\nIf L4\nL5:\nEnd\n"},
    // && and || keep the deciding operand as the value.
    {"logical", "x = a && b || c;",
     "ConstantPool 4\nPush \"x\" \"a\"\nGetVariable\nPushDuplicate\nNot\nIf L1\nPop\nPush "
     "\"b\"\nGetVariable\nL1:\n"
     "PushDuplicate\nIf L2\nPop\nPush \"c\"\nGetVariable\nL2:\nSetVariable\nEnd\n"},
    // o.p += 2 evaluates o once.
    {"compound member", "o.p += 2;",
     "ConstantPool 2\nPush \"o\"\nGetVariable\nStoreRegister r0\nPush \"p\" r0 \"p\"\nGetMember\nPush "
     "2\nAdd2\n"
     "SetMember\nEnd\n"},
    // o[k]++ gives the old value as a number and stores the new one.
    {"postfix member", "function f(o, k) { return o[k]++; }",
     "ConstantPool 2\nDefineFunction2 \"f\" regs=4 flags=0x2a (o, k) size=41\nPush "
     "\"o\"\nGetVariable\nStoreRegister "
     "r1\nPush \"k\"\nGetVariable\nStoreRegister r2\nPush r1 r2\nGetMember\nToNumber\nStoreRegister "
     "r3\nIncrement\n"
     "SetMember\nPush r3\nReturn\nEnd\n"},
    // typeof, instanceof, delete of a member (Delete) and of a variable (Delete2); unused results popped.
    {"operators", "typeof a; a instanceof B; delete o.p; delete v;",
     "ConstantPool 5\nPush \"a\"\nGetVariable\nTypeOf\nPop\nPush \"a\"\nGetVariable\nPush "
     "\"B\"\nGetVariable\n"
     "InstanceOf\nPop\nPush \"o\"\nGetVariable\nPush \"p\"\nDelete\nPop\nPush \"v\"\nDelete2\nPop\nEnd\n"},
    // new of a name and of a member, method calls.
    {"new and methods", "new A(1); new o.B(2); o.m(3);",
     "ConstantPool 4\nPush 1 1 \"A\"\nNewObject\nPop\nPush 2 1 \"o\"\nGetVariable\nPush "
     "\"B\"\nNewMethod\nPop\nPush 3 "
     "1 \"o\"\nGetVariable\nPush \"m\"\nCallMethod\nPop\nEnd\n"},
    // A called function value (not a name) goes through CallMethod with an undefined name.
    {"call a value", "f()(1);",
     "ConstantPool 1\nPush 1 1 0 \"f\"\nCallFunction\nPush undefined\nCallMethod\nPop\nEnd\n"},
    // trace, getTimer, loadMovieNum, fscommand and getURL are actions, not library calls.
    {"intrinsics",
     "trace(getTimer()); loadMovieNum(\"u.swf\", 0); fscommand(\"cmd\", \"arg\"); getURL(\"http://x\", "
     "\"_blank\");",
     "ConstantPool 6\nGetTime\nTrace\nPush \"u.swf\" \"_level0\"\nGetURL2 0\nPush \"FSCommand:cmd\" "
     "\"arg\"\nGetURL2 0\n"
     "Push \"http://x\" \"_blank\"\nGetURL2 0\nEnd\n"},
    // Object and array literals: pairs and elements in the order InitObject/InitArray take them.
    {"literals", "var o = {a: 1, \"b\": \"x\"}; var l = [1, 2];",
     "ConstantPool 5\nPush \"o\" \"a\" 1 \"b\" \"x\" 2\nInitObject\nDefineLocal\nPush \"l\" 2 1 "
     "2\nInitArray\nDefineLocal\n"
     "End\n"},
    // Unary minus, not, bitwise not, plus; a negative literal is one constant.
    {"unary", "x = -y; z = !w; q = ~r; s = +t; u = -3;",
     "ConstantPool 9\nPush \"x\" \"y\"\nGetVariable\nPush -1\nMultiply\nSetVariable\nPush \"z\" "
     "\"w\"\nGetVariable\nNot\n"
     "SetVariable\nPush \"q\" \"r\"\nGetVariable\nPush -1\nBitXor\nSetVariable\nPush \"s\" "
     "\"t\"\nGetVariable\n"
     "ToNumber\nSetVariable\nPush \"u\" -3\nSetVariable\nEnd\n"},
    // A chained assignment hands the value on through a register.
    {"chained assignment", "a = b = 1;",
     "ConstantPool 2\nPush \"a\" \"b\" 1\nStoreRegister r0\nSetVariable\nPush r0\nSetVariable\nEnd\n"},
    // Type annotations of ActionScript 2 are accepted and leave no trace.
    {"type annotations", "var n:Number = 1; function f(a:String):Void { }",
     "ConstantPool 1\nDefineFunction2 \"f\" regs=1 flags=0x2a (a) size=0\nPush \"n\" 1\nDefineLocal\nEnd\n"},
};

TEST(As2cListing, ProgramsBecomeTheExpectedActions) {
    for (const auto& c : kListings)
        EXPECT_EQ(listing(c.source), c.expected) << c.name;
}

// A string used many times is one constant-pool entry (the pool would overflow otherwise).
TEST(As2cListing, RepeatedStringsShareOneConstant) {
    auto r = compile("a = \"x\"; b = \"x\"; c = \"x\"; a = b;", "t.as");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(disassemble(r.actions).substr(0, 15), "ConstantPool 4\n");
}

// More than 256 strings switch from one-byte to two-byte constant indexes.
TEST(As2cListing, ManyConstantsUseWideIndexes) {
    std::string src;
    for (int i = 0; i < 300; ++i)
        src += "v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    src += "trace(v299);";
    auto r = compile(src, "t.as");
    ASSERT_TRUE(r.ok);
    std::string text = disassemble(r.actions);
    EXPECT_NE(text.find("Push \"v299\"\nGetVariable\nTrace\n"), std::string::npos)
        << text.substr(text.size() - 200);
    EXPECT_EQ(text.find("error"), std::string::npos);
}

struct ErrorCase {
    const char* source;
    const char* expected;
};

// Each line: what the compiler must refuse, and where it must say so.
const ErrorCase kErrors[] = {
    {"var 1x;", "t.as:1:6: error: a name may not follow a number directly"},
    {"var s = \"abc", "t.as:1:9: error: unterminated string"},
    {"a = 1;\n  /* open", "t.as:2:3: error: unterminated comment"},
    {"switch (x) {}", "t.as:1:1: error: 'switch' is not supported by this compiler"},
    {"\n\n  class A {}", "t.as:3:3: error: 'class' is not supported by this compiler"},
    {"return 1;", "t.as:1:1: error: 'return' outside a function"},
    {"break;", "t.as:1:1: error: 'break' outside a loop"},
    {"1 = 2;", "t.as:1:3: error: the left side of '=' must be a variable or a member"},
    {"delete 1;", "t.as:1:1: error: 'delete' needs a variable or a member"},
    {"f(", "t.as:1:3: error: unexpected end of file"},
    {"var s = \"a\\0b\";", "t.as:1:9: error: strings cannot hold the character NUL in a movie"},
    {"a.b += c.d += e.f += g.h += 1;", "t.as:1:26: error: expression too deeply nested for the main "
                                       "timeline's four registers; move this code into "
                                       "a function"},
    {"for each (x in y) {}", "t.as:1:5: error: 'for each' is not supported"},
    {"function f(a, a) {}", "t.as:1:15: error: parameter 'a' appears twice"},
    {"x = 1 x = 2", "t.as:1:7: error: expected ';' but found 'x'"},
    {"loadMovieNum(\"a\", 0, \"PUT\");", "t.as:1:22: error: the method must be the text \"GET\" or \"POST\""},
    {"var s = \"\\u12\";", "t.as:1:10: error: bad \\u escape"},
    {"x = @;", "t.as:1:5: error: unexpected character '@'"},
    {"if (a) { b();", "t.as:1:14: error: expected '}' but found end of file"},
    {"var var = 1;", "t.as:1:5: error: 'var' is a reserved word and cannot be used as a variable name"},
    {"x = \"\xC3\xA9\xC3\xA9\" + ;",
     "t.as:1:12: error: unexpected ';'"}, // columns count characters, not bytes
};

TEST(As2cErrors, RefusedProgramsNameFileLineAndColumn) {
    for (const auto& c : kErrors) {
        auto r = compile(c.source, "t.as");
        EXPECT_FALSE(r.ok) << c.source;
        EXPECT_TRUE(r.actions.empty()) << c.source;
        EXPECT_EQ(r.error, c.expected) << c.source;
    }
}

// Deeply nested or very long expressions give an error instead of exhausting the stack.
TEST(As2cErrors, PathologicalSourcesGiveErrors) {
    std::string deep = "x = " + std::string(1000, '(') + "1" + std::string(1000, ')') + ";";
    auto r = compile(deep, "t.as");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("error: nesting deeper than 300 levels"), std::string::npos) << r.error;
    std::string longChain = "x = 1";
    for (int i = 0; i < 100000; ++i)
        longChain += "+1";
    r = compile(longChain + ";", "t.as");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("error: more than 5000 operators in one expression"), std::string::npos)
        << r.error;
    // Within the bounds, the same shapes compile.
    r = compile("x = " + std::string(100, '(') + "1" + std::string(100, ')') + ";", "t.as");
    EXPECT_TRUE(r.ok) << r.error;
}

// The same nesting inside a function has 255 registers and compiles.
TEST(As2cErrors, FunctionsHaveRoomForDeepExpressions) {
    auto r = compile("function f() { a.b += c.d += e.f += g.h += 1; }", "t.as");
    EXPECT_TRUE(r.ok) << r.error;
}

// An update of a member gives back every register it took (register 0 too), so the main
// timeline's four stay free for the statements after it.
TEST(As2cErrors, MemberUpdatesGiveTheirRegistersBack) {
    for (const char* update : {"o.x++;", "++o.x;", "o[k]--;", "o[k] += 1;"}) {
        auto r = compile(std::string(update) + "\na.b += c.d += e.f += 1;", "t.as");
        EXPECT_TRUE(r.ok) << update << ": " << r.error;
    }
}

// A listing of damaged bytes ends in an error line instead of reading past the end.
TEST(As2cDisassembler, DamagedActionsAreReported) {
    const std::vector<uint8_t> truncatedPush = {0x96, 0x05, 0x00, 0x07, 0x01};
    EXPECT_NE(disassemble(truncatedPush).find("error: action at 0 runs past the end"), std::string::npos);
    const std::vector<uint8_t> badType = {0x96, 0x01, 0x00, 0x0F, 0x00};
    EXPECT_NE(disassemble(badType).find("error: malformed Push"), std::string::npos);
}

// The movie around the script has the bridge movie's layout, field by field.
TEST(As2cMovie, ScriptMovieHasTheBridgeLayout) {
    auto r = compile("var id = \"!}id}!\"; trace(id);", "t.as");
    ASSERT_TRUE(r.ok);
    auto written = vz::as2c::buildScriptMovie(r.actions);
    ASSERT_TRUE(written) << written.error;
    const auto& bytes = *written.bytes;
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "FWS");
    auto read = vz::swf::readMovie(bytes);
    ASSERT_TRUE(read) << read.error.message;
    const auto& m = *read.movie;
    EXPECT_EQ(m.version, 8);
    EXPECT_EQ(m.stage, (vz::swf::Rect{0, 11000, 0, 8000}));
    EXPECT_EQ(m.frameRateFixed88, 12 * 256);
    EXPECT_EQ(m.frameCount, 2);
    ASSERT_TRUE(m.background.has_value());
    EXPECT_EQ(m.background->toRrggbb(), 0xFFFFFFu);
    std::vector<uint16_t> codes;
    for (const auto& t : m.tags)
        codes.push_back(t.code);
    // ScriptLimits, FileAttributes, SetBackgroundColor, DoAction, DefineShape, PlaceObject2, ShowFrame x2,
    // End.
    EXPECT_EQ(codes, (std::vector<uint16_t>{65, 69, 9, 12, 2, 26, 1, 1, 0}));
    const auto& limits = m.tags[0];
    ASSERT_EQ(limits.payloadLength, 4u);
    EXPECT_EQ(bytes[limits.payloadOffset] | (bytes[limits.payloadOffset + 1] << 8), 2000);
    EXPECT_EQ(bytes[limits.payloadOffset + 2] | (bytes[limits.payloadOffset + 3] << 8), 65535);
    const auto& attributes = m.tags[1];
    ASSERT_EQ(attributes.payloadLength, 4u);
    EXPECT_EQ(bytes[attributes.payloadOffset], 0);
    const auto& action = m.tags[3];
    EXPECT_EQ(std::vector<uint8_t>(
                  bytes.begin() + static_cast<std::ptrdiff_t>(action.payloadOffset),
                  bytes.begin() + static_cast<std::ptrdiff_t>(action.payloadOffset + action.payloadLength)),
              r.actions);
    EXPECT_EQ(vz::as2c::countOccurrences(bytes, "!}id}!"), 1u);
}

TEST(As2cMovie, CountOccurrencesCountsEveryMatch) {
    const std::string text = "aXaXa";
    std::vector<uint8_t> bytes(text.begin(), text.end());
    EXPECT_EQ(vz::as2c::countOccurrences(bytes, "a"), 3u);
    EXPECT_EQ(vz::as2c::countOccurrences(bytes, "aXa"), 2u); // overlapping
    EXPECT_EQ(vz::as2c::countOccurrences(bytes, "b"), 0u);
    EXPECT_EQ(vz::as2c::countOccurrences(bytes, ""), 0u);
}

} // namespace
