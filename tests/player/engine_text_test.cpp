// The engine connection's text formats, natively: the JSON reader takes what a JSON writer may
// send and refuses what is no JSON object; base64 round-trips every length and refuses bad text.
#include "player/engine/base64.h"
#include "player/engine/json_reader.h"
#include "player/script/json_line.h"

#include <gtest/gtest.h>

namespace vz::player {
namespace {

// Catches fields read with the wrong type, escapes decoded wrongly, and nested values cut short.
TEST(EngineJsonReader, ReadsTheFieldsOfAReply) {
    const auto object = parseJsonObject(
        R"( {"re": 12, "ok": true, "xml": "<string>a\"b\\c\/\u00e9\ud83d\ude00\n</string>", "value": null,)"
        R"( "width": 550.5, "neg": -3e2, "nested": {"a": [1, "}", {"b": []}]}, "list": [true, false]} )");
    ASSERT_TRUE(object);
    EXPECT_EQ(object->integer("re"), 12);
    EXPECT_TRUE(object->flag("ok"));
    EXPECT_EQ(object->text("xml"), "<string>a\"b\\c/\xC3\xA9\xF0\x9F\x98\x80\n</string>");
    EXPECT_TRUE(object->has("value"));
    EXPECT_FALSE(object->isString("value"));
    EXPECT_EQ(object->text("value", "fallback"), "fallback");
    EXPECT_DOUBLE_EQ(object->number("width"), 550.5);
    EXPECT_EQ(object->integer("neg"), -300);
    EXPECT_EQ(object->text("nested"), ""); // not a string
    EXPECT_EQ(object->find("nested")->text, R"({"a": [1, "}", {"b": []}]})");
    EXPECT_EQ(object->find("list")->text, "[true, false]");
    EXPECT_EQ(object->integer("ok", 7), 7);
    EXPECT_FALSE(object->has("missing"));
}

// Catches a lone surrogate turned into invalid UTF-8 rather than the replacement character.
TEST(EngineJsonReader, LoneSurrogatesBecomeTheReplacementCharacter) {
    const auto object = parseJsonObject(R"({"a":"x\ud800y","b":"\udc00"})");
    ASSERT_TRUE(object);
    EXPECT_EQ(object->text("a"), "x\xEF\xBF\xBDy");
    EXPECT_EQ(object->text("b"), "\xEF\xBF\xBD");
}

// Catches lines accepted although they are no JSON object (a reader that guesses).
TEST(EngineJsonReader, RefusesWhatIsNoObject) {
    const char* const bad[] = {
        "",
        "[]",
        "\"text\"",
        "{",
        "{\"a\"}",
        "{\"a\":}",
        "{\"a\":1,}",
        "{\"a\":1} x",
        "{\"a\":tru}",
        "{\"a\":\"\\x\"}",
        "{\"a\":\"unterminated}",
        "{\"a\":01.}",
        "{\"a\":-}",
        "{\"a\":1e}",
        "{a:1}",
        "{\"a\":\"tab\there\"}",
        "{\"a\":[1,2}",
        "{\"a\":{\"b\":1]}",
        "{\"a\":1e999}",
    };
    for (const char* line : bad) {
        EXPECT_FALSE(parseJsonObject(line)) << line;
    }
    std::string deep = "{\"a\":";
    for (int i = 0; i < 200; ++i) {
        deep += "[";
    }
    for (int i = 0; i < 200; ++i) {
        deep += "]";
    }
    deep += "}";
    EXPECT_FALSE(parseJsonObject(deep));
}

// Catches the writer and the reader disagreeing on any text the control sends.
TEST(EngineJsonReader, ReadsWhatTheTranscriptWriterWrites) {
    const std::string texts[] = {"",
                                 "plain",
                                 "quote\" back\\slash",
                                 "line\nbreak\ttab\x01",
                                 "\xC3\xA9\xE2\x98\x83",
                                 "<invoke name=\"f\"><arguments/></invoke>"};
    for (const std::string& text : texts) {
        const auto object = parseJsonObject(JsonLine().field("id", 3).field("text", text).str());
        ASSERT_TRUE(object) << text;
        EXPECT_EQ(object->text("text"), text);
        EXPECT_EQ(object->integer("id"), 3);
    }
}

// Catches padding and tail bytes lost at every remainder of three.
TEST(EngineBase64, RoundTripsEveryLength) {
    std::vector<uint8_t> bytes;
    for (int n = 0; n < 70; ++n) {
        std::string text;
        appendBase64(text, bytes.data(), bytes.size());
        EXPECT_EQ(text.size() % 4, 0u);
        const auto back = decodeBase64(text);
        ASSERT_TRUE(back) << n;
        EXPECT_EQ(*back, bytes);
        bytes.push_back(static_cast<uint8_t>(n * 37 + 255));
    }
    std::string known;
    const uint8_t man[] = {'M', 'a', 'n', 'M', 'a'};
    appendBase64(known, man, sizeof man);
    EXPECT_EQ(known, "TWFuTWE=");
}

TEST(EngineBase64, RefusesBadText) {
    for (const char* text : {"A", "AB", "ABC=D", "A===", "AB=C", "AB==CD==", "AB\nC", "ab*d", "=AAA"}) {
        EXPECT_FALSE(decodeBase64(text)) << text;
    }
    EXPECT_TRUE(decodeBase64("AB=="));
    EXPECT_TRUE(decodeBase64(""));
}

} // namespace
} // namespace vz::player
