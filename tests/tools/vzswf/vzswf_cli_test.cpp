// The vzswf command line, run in-process: movies it writes, its JSON, and its refusals.
#include "swf/swf_info_json.h"
#include "swf/swf_reader.h"
#include "tools/vzswf/vzswf_cli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace vz::swf {
namespace {

namespace fs = std::filesystem;

class VzswfCli : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vz_vzswf_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    void writeFile(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }

    int run(std::vector<std::string> args) {
        std::ostringstream out;
        std::ostringstream err;
        const int code = runVzswf(args, out, err);
        out_ = out.str();
        err_ = err.str();
        return code;
    }

    std::vector<std::string> filesInDir() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
    std::string out_;
    std::string err_;
};

// Catches defaults that differ from the documented ones (version 10, 550x400, 24 fps, one frame,
// white, FWS) and a movie the reader cannot read.
TEST_F(VzswfCli, DefaultsAreDocumentedValues) {
    ASSERT_EQ(run({"-o", path("a.swf")}), kExitOk) << err_;
    EXPECT_TRUE(err_.empty());
    const ReadResult read = readMovieFile(path("a.swf"));
    ASSERT_TRUE(read) << read.error.message;
    const Movie& m = *read.movie;
    EXPECT_EQ(m.compression, Compression::None);
    EXPECT_EQ(m.version, 10);
    EXPECT_EQ(m.widthPixels(), 550);
    EXPECT_EQ(m.heightPixels(), 400);
    EXPECT_EQ(m.frameRate(), 24);
    EXPECT_EQ(m.frameCount, 1);
    EXPECT_EQ(m.showFrameCount, 1u);
    EXPECT_EQ(m.background, (Rgb{0xff, 0xff, 0xff}));
    EXPECT_TRUE(m.labels.empty());
    EXPECT_TRUE(m.binaryData.empty());
    EXPECT_EQ(filesInDir(), (std::vector<std::string>{"a.swf"})) << "temporary file left behind";
}

// Catches options not reaching the movie, and the script bytes not being embedded verbatim
// (binary, with zero bytes and CR/LF) under the chosen or default character id.
TEST_F(VzswfCli, OptionsAndScriptReachTheMovie) {
    const std::string script("call \"pelk.hasEI\"\r\n\0\xff end\n", 24);
    writeFile("script.txt", script);
    struct Case {
        std::vector<std::string> extra;
        uint16_t id;
        Compression compression;
    };
    for (const Case& c :
         {Case{{}, 1, Compression::None}, Case{{"--binary-id", "42", "--compress"}, 42, Compression::Zlib},
          Case{{"--binary-id=7"}, 7, Compression::None}, Case{{"--lzma"}, 1, Compression::Lzma}}) {
        std::vector<std::string> args = {
            "-o",      path("m.swf"), "--version", "13",      "--size",       "320x200",
            "--fps",   "12.5",        "--frames",  "4",       "--background", "#00ff80",
            "--label", "0:intro",     "--label",   "3:outro", "--script",     path("script.txt")};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        ASSERT_EQ(run(args), kExitOk) << err_;
        const ReadResult read = readMovieFile(path("m.swf"));
        ASSERT_TRUE(read) << read.error.message;
        const Movie& m = *read.movie;
        EXPECT_EQ(m.compression, c.compression);
        EXPECT_EQ(m.version, 13);
        EXPECT_EQ(m.widthPixels(), 320);
        EXPECT_EQ(m.heightPixels(), 200);
        EXPECT_EQ(m.frameRate(), 12.5);
        EXPECT_EQ(m.frameCount, 4);
        EXPECT_EQ(m.showFrameCount, 4u);
        EXPECT_EQ(m.background->toRrggbb(), 0x00ff80u);
        EXPECT_EQ(m.findLabel("intro"), 0u);
        EXPECT_EQ(m.findLabel("outro"), 3u);
        const auto payload = m.findBinaryData(c.id);
        ASSERT_TRUE(payload);
        EXPECT_EQ(std::string(payload->begin(), payload->end()), script);
    }
}

// Catches a frame count that does not cover the highest label when --frames is omitted, and
// FileAttributes written into movies older than version 8 (which predate the tag).
TEST_F(VzswfCli, FramesFollowLabelsAndOldVersionsHaveNoFileAttributes) {
    ASSERT_EQ(run({"-o", path("a.swf"), "--version", "7", "--label", "5:end", "--label", "2:mid"}), kExitOk)
        << err_;
    const ReadResult read = readMovieFile(path("a.swf"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read.movie->frameCount, 6);
    EXPECT_EQ(read.movie->findLabel("end"), 5u);
    EXPECT_EQ(read.movie->findLabel("mid"), 2u);
    for (const TagInfo& tag : read.movie->tags) {
        EXPECT_NE(tag.code, static_cast<uint16_t>(TagCode::FileAttributes));
    }
}

// Catches bad arguments being accepted, reported with the wrong exit code or more than one line,
// or leaving any file behind (or clobbering an existing output).
TEST_F(VzswfCli, BadArgumentsExitTwoAndWriteNothing) {
    writeFile("old.swf", "previous contents");
    const std::string out = path("old.swf");
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--version", "10"},
        {"-o"},
        {"-o", ""},
        {"-o", out, "--bogus"},
        {"-o", out, "extra"},
        {"-o", out, "--version", "0"},
        {"-o", out, "--version", "256"},
        {"-o", out, "--version", "-1"},
        {"-o", out, "--version", "9x"},
        {"-o", out, "--size", "100"},
        {"-o", out, "--size", "0x100"},
        {"-o", out, "--size", "100x65536"},
        {"-o", out, "--size", "x"},
        {"-o", out, "--fps", "0"},
        {"-o", out, "--fps", "256"},
        {"-o", out, "--fps", "abc"},
        {"-o", out, "--fps", "1e2"},
        {"-o", out, "--fps", "inf"},
        {"-o", out, "--fps", "12."},
        {"-o", out, "--frames", "0"},
        {"-o", out, "--frames", "65536"},
        {"-o", out, "--background", "12345"},
        {"-o", out, "--background", "12345g"},
        {"-o", out, "--background", "+12345"},
        {"-o", out, "--label", "start"},
        {"-o", out, "--label", "1:"},
        {"-o", out, "--label", "-1:a"},
        {"-o", out, "--label", "0:a", "--label", "1:a"},
        {"-o", out, "--frames", "2", "--label", "2:late"},
        {"-o", out, "--binary-id", "3"},
        {"-o", out, "--script", path("missing.txt")},
        {"-o", out, "--script", path("old.swf"), "--binary-id", "0"},
        {"-o", out, "--compress", "--version", "5"},
        {"-o", out, "--compress=yes"},
        {"-o", out, "--lzma", "--version", "12"},
        {"-o", out, "--lzma=yes", "--version", "13"},
        {"-o", out, "--lzma", "--compress", "--version", "13"},
        {"convert"},
        {"convert", path("old.swf")},
        {"convert", "-o", out},
        {"convert", path("a.swf"), path("b.swf"), "-o", out},
        {"convert", path("a.swf"), "-o", out, "--bogus"},
        {"-o", out, "--version", "9", "--version", "10"},
        {"info"},
        {"info", "a.swf", "b.swf"},
    };
    for (const auto& args : cases) {
        std::string joined;
        for (const auto& a : args) {
            joined += a + " ";
        }
        EXPECT_EQ(run(args), kExitUsage) << joined;
        EXPECT_TRUE(out_.empty()) << joined;
        ASSERT_FALSE(err_.empty()) << joined;
        EXPECT_EQ(err_.find('\n'), err_.size() - 1) << "one line: " << err_;
        EXPECT_EQ(err_.rfind("vzswf: ", 0), 0u) << err_;
    }
    EXPECT_EQ(filesInDir(), (std::vector<std::string>{"old.swf"}));
    std::ifstream in(out, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "previous contents");
}

// Catches a failed write reported as success or leaving a partial file: the output's folder
// does not exist, so the write fails with exit code 1.
TEST_F(VzswfCli, UnwritableOutputExitsOne) {
    EXPECT_EQ(run({"-o", path("no-such-folder/out.swf")}), kExitFailure);
    EXPECT_FALSE(err_.empty());
    EXPECT_TRUE(filesInDir().empty());
}

// Catches an existing output not being replaced by a successful run.
TEST_F(VzswfCli, ReplacesAnExistingOutput) {
    writeFile("a.swf", "not a movie");
    ASSERT_EQ(run({"-o", path("a.swf"), "--frames", "3"}), kExitOk) << err_;
    const ReadResult read = readMovieFile(path("a.swf"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read.movie->frameCount, 3);
    EXPECT_EQ(filesInDir(), (std::vector<std::string>{"a.swf"}));
}

// Catches info JSON that misreports the movie or breaks on a compressed one, and info that
// succeeds on a file that is not a movie.
TEST_F(VzswfCli, InfoPrintsTheParsedMovie) {
    writeFile("s.txt", "x");
    ASSERT_EQ(run({"-o", path("a.swf"), "--compress", "--size", "640x480", "--fps", "29.97", "--background",
                   "102030", "--label", "1:say \"hi\"", "--script", path("s.txt"), "--binary-id", "9"}),
              kExitOk)
        << err_;
    ASSERT_EQ(run({"info", path("a.swf")}), kExitOk) << err_;
    for (const char* expected :
         {"\"signature\": \"CWS\"", "\"compressed\": true", "\"version\": 10", "\"width\": 640",
          "\"height\": 480", "\"frameRate\": 29.96875", "\"frameCount\": 2", "\"showFrames\": 2",
          "\"background\": \"102030\"", "{\"frame\": 1, \"name\": \"say \\\"hi\\\"\"}",
          "{\"id\": 9, \"length\": 1}", "{\"code\": 87, \"name\": \"DefineBinaryData\"",
          "{\"code\": 0, \"name\": \"End\""}) {
        EXPECT_NE(out_.find(expected), std::string::npos) << expected << "\n" << out_;
    }

    writeFile("bad.swf", "FWS\x0a\xff\xff\x00\x00");
    EXPECT_EQ(run({"info", path("bad.swf")}), kExitFailure);
    EXPECT_TRUE(out_.empty());
    EXPECT_NE(err_.find("bad.swf"), std::string::npos);
    EXPECT_EQ(run({"info", path("missing.swf")}), kExitFailure);
}

// Catches convert changing the movie it converts (anything but the compression), writing a movie
// a player of its version cannot read, or writing anything for a file it cannot read.
TEST_F(VzswfCli, ConvertChangesOnlyTheCompression) {
    ASSERT_EQ(run({"-o", path("a.swf"), "--version", "13", "--compress", "--label", "2:end"}), kExitOk)
        << err_;
    const ReadResult original = readMovieFile(path("a.swf"));
    ASSERT_TRUE(original);
    for (const auto& [flag, compression] : {std::pair<std::string, Compression>{"--lzma", Compression::Lzma},
                                            {"", Compression::None},
                                            {"--compress", Compression::Zlib}}) {
        SCOPED_TRACE(flag);
        std::vector<std::string> args = {"convert", path("a.swf"), "-o", path("b.swf")};
        if (!flag.empty()) {
            args.push_back(flag);
        }
        ASSERT_EQ(run(args), kExitOk) << err_;
        const ReadResult converted = readMovieFile(path("b.swf"));
        ASSERT_TRUE(converted) << converted.error.message;
        EXPECT_EQ(converted.movie->compression, compression);
        EXPECT_TRUE(std::equal(converted.movie->data.begin() + 3, converted.movie->data.end(),
                               original.movie->data.begin() + 3, original.movie->data.end()));
        ASSERT_EQ(run({"info", path("b.swf")}), kExitOk);
        EXPECT_NE(out_.find(compression == Compression::Lzma   ? "\"signature\": \"ZWS\""
                            : compression == Compression::Zlib ? "\"signature\": \"CWS\""
                                                               : "\"signature\": \"FWS\""),
                  std::string::npos)
            << out_;
    }
    ASSERT_EQ(run({"-o", path("old.swf"), "--version", "8"}), kExitOk);
    EXPECT_EQ(run({"convert", path("old.swf"), "-o", path("c.swf"), "--lzma"}), kExitUsage);
    writeFile("bad.swf", "FWS\x0a\xff\xff\x00\x00");
    EXPECT_EQ(run({"convert", path("bad.swf"), "-o", path("c.swf")}), kExitFailure);
    EXPECT_FALSE(fs::exists(dir_ / "c.swf"));
}

// Catches convert --script losing or reordering the movie's own tags, putting the script before
// FileAttributes (which players need first), dropping a long tag header, or replacing a script the
// movie already has; and the usage mistakes of its options.
TEST_F(VzswfCli, ConvertAddsAScriptToAMovie) {
    writeFile("s.txt", "trace hello\n");
    writeFile("t.txt", "trace other\n");
    ASSERT_EQ(run({"-o", path("a.swf"), "--version", "10", "--label", "1:end", "--fps", "30"}), kExitOk)
        << err_;
    const ReadResult original = readMovieFile(path("a.swf"));
    ASSERT_TRUE(original);
    ASSERT_EQ(run({"convert", path("a.swf"), "-o", path("b.swf"), "--compress", "--script", path("s.txt")}),
              kExitOk)
        << err_;
    const ReadResult added = readMovieFile(path("b.swf"));
    ASSERT_TRUE(added) << added.error.message;
    const Movie& m = *added.movie;
    EXPECT_EQ(m.compression, Compression::Zlib);
    EXPECT_EQ(m.version, 10);
    EXPECT_EQ(m.frameCount, original.movie->frameCount);
    EXPECT_EQ(m.frameRateFixed88, 30 * 256);
    EXPECT_EQ(m.findLabel("end"), std::optional<uint32_t>(1));
    std::vector<uint16_t> codes;
    for (const TagInfo& t : m.tags) {
        codes.push_back(t.code);
    }
    std::vector<uint16_t> expected;
    for (const TagInfo& t : original.movie->tags) {
        expected.push_back(t.code);
    }
    expected.insert(expected.begin() + 1, 87);
    EXPECT_EQ(codes, expected);
    ASSERT_TRUE(m.findBinaryData(1));
    const auto script = *m.findBinaryData(1);
    EXPECT_EQ(std::string(script.begin(), script.end()), "trace hello\n");

    // A second script at another id is added; one at the same id is refused.
    ASSERT_EQ(
        run({"convert", path("b.swf"), "-o", path("c.swf"), "--script", path("t.txt"), "--binary-id", "7"}),
        kExitOk)
        << err_;
    const ReadResult both = readMovieFile(path("c.swf"));
    ASSERT_TRUE(both);
    ASSERT_TRUE(both.movie->findBinaryData(7));
    const auto first = *both.movie->findBinaryData(1);
    EXPECT_EQ(std::string(first.begin(), first.end()), "trace hello\n");
    EXPECT_EQ(run({"convert", path("b.swf"), "-o", path("d.swf"), "--script", path("t.txt")}), kExitUsage);
    EXPECT_NE(err_.find("character id 1"), std::string::npos) << err_;

    // A movie without FileAttributes (before version 8) gets the script as its first tag; a long
    // tag header stays long.
    ASSERT_EQ(run({"-o", path("old.swf"), "--version", "6", "--script", path("t.txt")}), kExitOk) << err_;
    ASSERT_EQ(
        run({"convert", path("old.swf"), "-o", path("e.swf"), "--script", path("s.txt"), "--binary-id", "2"}),
        kExitOk)
        << err_;
    const ReadResult before = readMovieFile(path("old.swf"));
    const ReadResult old = readMovieFile(path("e.swf"));
    ASSERT_TRUE(before);
    ASSERT_TRUE(old);
    EXPECT_EQ(old.movie->tags.front().code, 87);
    ASSERT_EQ(old.movie->tags.size(), before.movie->tags.size() + 1);
    for (std::size_t i = 0; i < before.movie->tags.size(); ++i) {
        EXPECT_EQ(old.movie->tags[i + 1].longHeader, before.movie->tags[i].longHeader) << i;
    }
    ASSERT_EQ(old.movie->binaryData.size(), 2u);
    EXPECT_EQ(old.movie->binaryData.front().characterId, 2);

    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"convert", path("a.swf"), "-o", path("f.swf"), "--binary-id", "3"},
             {"convert", path("a.swf"), "-o", path("f.swf"), "--script"},
             {"convert", path("a.swf"), "-o", path("f.swf"), "--script", path("s.txt"), "--binary-id", "0"},
             {"convert", path("a.swf"), "-o", path("f.swf"), "--script", path("missing.txt")},
         }) {
        EXPECT_EQ(run(args), kExitUsage) << args.back();
    }
    EXPECT_FALSE(fs::exists(dir_ / "d.swf"));
    EXPECT_FALSE(fs::exists(dir_ / "f.swf"));
}

// Catches info JSON that writes a label's control characters or invalid UTF-8 bytes raw (which
// makes the whole document unreadable) instead of escaping them.
TEST(VzswfJson, LabelNamesAreEscaped) {
    Movie movie;
    movie.labels.push_back({std::string("a\x01\"\xff\xc3\xa9", 6), 2, false});
    const std::string json = movieInfoJson(movie);
    EXPECT_NE(json.find("{\"frame\": 2, \"name\": \"a\\u0001\\\"\\ufffd\xc3\xa9\"}"), std::string::npos)
        << json;
}

} // namespace
} // namespace vz::swf
