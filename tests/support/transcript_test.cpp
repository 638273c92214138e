// The transcript reader the end-to-end tests rely on: a reader that misreads a line would let them
// pass or fail for the wrong reason.
#include "tests/support/transcript.h"

#include <gtest/gtest.h>

namespace vz::test {
namespace {

// Catches escapes decoded wrongly (quotes, backslashes, \u with and without surrogates), a
// field cut at a comma or brace inside a string, or arrays and numbers not kept whole.
TEST(TranscriptReader, FieldsOfALine) {
    const auto line = TranscriptLine::parse(
        R"({"ev":"call","request":"<invoke name=\"pelk.x\">a,b}</invoke>","answer":"C:\\dir \u00e9\ud83d\ude00",)"
        R"("args":["a\"b",  "c,]"],"ok":true,"player":1,"t":1700000000123.5})");
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->ev(), "call");
    EXPECT_EQ((*line)["request"], "<invoke name=\"pelk.x\">a,b}</invoke>");
    EXPECT_EQ((*line)["answer"], "C:\\dir \xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(line->list("args"), (std::vector<std::string>{"a\"b", "c,]"}));
    EXPECT_EQ((*line)["ok"], "true");
    EXPECT_EQ(line->number("t"), 1700000000123.5);
    EXPECT_EQ(line->number("player"), 1.0);
    EXPECT_FALSE(line->has("missing"));
    EXPECT_EQ((*line)["missing"], "");
    EXPECT_FALSE(line->number("ev").has_value());
}

// Catches broken lines taken for events.
TEST(TranscriptReader, BrokenLinesAreCountedNotRead) {
    const char* broken[] = {
        "",
        "not json",
        R"({"ev":"call")",
        R"({"ev":"call","answer":"open})",
        R"({"ev" "x"})",
        R"({"ev":"x","bad":"\q"})",
        R"({"ev":"x","args":["a"})",
    };
    for (const char* text : broken) {
        EXPECT_FALSE(TranscriptLine::parse(text).has_value()) << text;
    }
    const Transcript transcript(std::string(R"({"ev":"frame","frame":1})") + "\nnot json\n\n" +
                                R"({"ev":"trace","text":"hi"})" + "\n");
    EXPECT_EQ(transcript.lines().size(), 2u);
    EXPECT_EQ(transcript.unreadableLines(), 1);
    EXPECT_TRUE(transcript.firstFrameShown());
    EXPECT_TRUE(transcript.find("trace", "text", "hi").has_value());
}

// Catches calls matched by a prefix of their name ("pelk.hasEI" for "pelk.hasEIx") or answers
// given out of order.
TEST(TranscriptReader, CallsAreMatchedByTheirWholeName) {
    const Transcript transcript(
        R"({"ev":"call","request":"<invoke name=\"pelk.hasEI\"/>","answer":"<string>1</string>"})"
        "\n"
        R"({"ev":"call","request":"<invoke name=\"pelk.hasEIx\"/>","answer":"<string>x</string>"})"
        "\n"
        R"({"ev":"op","op":"CallFunction","args":["<invoke name=\"pelk.hasEI\"/>"]})"
        "\n"
        R"({"ev":"call","request":"<invoke name=\"pelk.hasEI\"/>","answer":"<string>2</string>"})"
        "\n");
    EXPECT_EQ(transcript.answersFor("pelk.hasEI"),
              (std::vector<std::string>{"<string>1</string>", "<string>2</string>"}));
    EXPECT_EQ(transcript.calls("pelk.hasEIx").size(), 1u);
    EXPECT_TRUE(transcript.calls("pelk.none").empty());
    EXPECT_FALSE(transcript.firstFrameShown());
}

} // namespace
} // namespace vz::test
