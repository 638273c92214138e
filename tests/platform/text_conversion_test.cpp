// Text conversions and whole-file reading/writing.
#include "platform/read_file.h"
#include "platform/text_conversion.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <random>

namespace vz {
namespace {

struct Utf8Case {
    const char* what;
    std::string input;
    std::optional<std::wstring> expected;
};

// Catches lax UTF-8 decoding (overlongs, surrogates, truncation) and zero bytes not ending the text.
TEST(Utf8ToWide, Cases) {
    const std::vector<Utf8Case> cases = {
        {"empty", "", std::wstring()},
        {"ascii", "abc", L"abc"},
        {"two and three bytes", "\xC3\xA9\xE4\xB8\xAD", L"\u00e9\u4e2d"},
        {"stops at zero byte", std::string("ab\0\xFF", 4), L"ab"},
        {"stray continuation", "\x80", std::nullopt},
        {"overlong slash", "\xC0\xAF", std::nullopt},
        {"overlong three-byte", "\xE0\x80\xAF", std::nullopt},
        {"encoded surrogate", "\xED\xA0\x80", std::nullopt},
        {"above U+10FFFF", "\xF4\x90\x80\x80", std::nullopt},
        {"truncated sequence", "a\xE4\xB8", std::nullopt},
        {"bad continuation", "\xC3\x28", std::nullopt},
        {"F5 lead", "\xF5\x80\x80\x80", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(utf8ToWide(c.input), c.expected);
    }
}

// Catches characters outside the BMP mishandled in either direction on either wchar_t width.
TEST(Utf8ToWide, OutsideBmpRoundTrips) {
    const std::string utf8 = "\xF0\x9F\x98\x80"; // U+1F600
    const auto wide = utf8ToWide(utf8);
    ASSERT_TRUE(wide.has_value());
    EXPECT_EQ(wide->size(), sizeof(wchar_t) == 2 ? 2u : 1u);
    EXPECT_EQ(wideToUtf8(*wide), utf8);
    EXPECT_EQ(wideToUtf16(*wide), std::u16string(u"\U0001F600"));
    EXPECT_EQ(utf16ToWide(u"\U0001F600"), *wide);
}

// Catches unpaired surrogates written as invalid UTF-8 instead of U+FFFD.
TEST(WideToUtf8, UnpairedSurrogateBecomesReplacement) {
    const std::wstring lone(1, static_cast<wchar_t>(0xD800));
    EXPECT_EQ(wideToUtf8(lone + L"x"), "\xEF\xBF\xBDx");
}

// One code point as wide text (a surrogate pair where wchar_t is 16-bit).
std::wstring codePoint(char32_t c) {
    if (c < 0x10000) {
        return utf16ToWide(std::u16string{static_cast<char16_t>(c)});
    }
    return utf16ToWide(std::u16string{static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)),
                                      static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))});
}

// Catches a conversion that is not the exact inverse over random text.
TEST(WideToUtf8, RandomRoundTrip) {
    std::mt19937 rng(3);
    for (int i = 0; i < 500; ++i) {
        std::wstring text;
        for (int k = 0; k < 20; ++k) {
            char32_t c = rng() % 0x110000;
            if (c == 0 || (c >= 0xD800 && c <= 0xDFFF)) {
                c = 'a';
            }
            text += codePoint(c);
        }
        ASSERT_EQ(utf8ToWide(wideToUtf8(text)), text);
        ASSERT_EQ(utf16ToWide(wideToUtf16(text)), text);
    }
}

// Catches byte text decoded as UTF-8 or signed bytes turned negative.
TEST(NarrowText, BytesMapToSameValues) {
    EXPECT_EQ(narrowToWide(std::string("A\xE9\xFF\0B", 5)), std::wstring(L"A\u00e9\u00ff"));
    EXPECT_EQ(wideToNarrow(L"A\u00e9\u00ff"), std::optional<std::string>("A\xE9\xFF"));
    EXPECT_EQ(wideToNarrow(L"\u0100"), std::nullopt);
}

struct DecimalCase {
    std::wstring text;
    std::int32_t expected;
};

// Catches deviations from wcstol: white space, signs, trailing letters, overflow clamping.
TEST(Decimal, TextToInt) {
    const std::vector<DecimalCase> cases = {
        {L"  -12abc", -12},
        {L"abc", 0},
        {L"", 0},
        {L"+7", 7},
        {L"\t\n 42", 42},
        {L"- 5", 0},
        {L"0012", 12},
        {L"2147483647", INT32_MAX},
        {L"2147483648", INT32_MAX},
        {L"-2147483648", INT32_MIN},
        {L"-99999999999999", INT32_MIN},
        {L"99999999999999999999", INT32_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decimalToInt(c.text), c.expected) << std::string(c.text.begin(), c.text.end());
    }
}

// Catches leading zeros, a missing minus sign, or INT32_MIN overflow.
TEST(Decimal, IntToText) {
    EXPECT_EQ(intToDecimal(0), L"0");
    EXPECT_EQ(intToDecimal(-12), L"-12");
    EXPECT_EQ(intToDecimal(INT32_MAX), L"2147483647");
    EXPECT_EQ(intToDecimal(INT32_MIN), L"-2147483648");
}

class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("vz-text-test-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::filesystem::path dir_;
};

// Catches an empty file reported as failure, and contents read short or altered.
TEST_F(FileTest, ReadWholeFile) {
    const std::vector<std::uint8_t> bytes = {0, 1, '\r', '\n', 0x1A, 255};
    ASSERT_TRUE(writeWholeFile(dir_ / "a.bin", bytes));
    EXPECT_EQ(readWholeFile(dir_ / "a.bin"), bytes); // binary: no CRLF or Ctrl-Z translation
    ASSERT_TRUE(writeWholeFile(dir_ / "empty.bin", {}));
    const auto empty = readWholeFile(dir_ / "empty.bin");
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
    EXPECT_EQ(readWholeFile(dir_ / "missing.bin"), std::nullopt);
    EXPECT_EQ(readWholeFile(dir_), std::nullopt); // a folder is not a file
}

// Catches non-ASCII paths mangled by a narrow file open.
TEST_F(FileTest, NonAsciiPath) {
    const auto path = dir_ / pathFromWide(L"\u00e9t\u00e9.bin");
    ASSERT_TRUE(writeWholeFile(path, std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(readWholeFile(path), (std::vector<std::uint8_t>{1, 2, 3}));
}

// Catches a failed write that leaves a file behind.
TEST_F(FileTest, WriteIntoMissingFolderFails) {
    const auto path = dir_ / "missing" / "x.bin";
    EXPECT_FALSE(writeWholeFile(path, std::vector<std::uint8_t>{1}));
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
} // namespace vz
