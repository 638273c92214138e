/*
 * Command line tool that writes a small SWF movie from options, prints a movie's details as JSON,
 * or rewrites a movie with other compression or an added script. runVzswf() picks the command from
 * the first argument and passes the rest on; without a command word the arguments are options for
 * a new movie. Parsing and checks throw UsageError, which runVzswf() turns into a message and the
 * usage exit code, while failures to read or write a movie are printed where they occur and return
 * the failure code. Output is written last, after the whole movie has been built in memory.
 */
#include "tools/vzswf/vzswf_cli.h"

#include "swf/file_output.h"
#include "swf/swf_info_json.h"
#include "swf/swf_reader.h"
#include "swf/swf_writer.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace vz::swf {
namespace {

constexpr std::string_view kUsage =
    "usage: vzswf -o OUT.swf [--version N] [--size WxH] [--fps F] [--frames N] [--background RRGGBB]\n"
    "             [--label FRAME:NAME ...] [--compress | --lzma] [--script FILE] [--binary-id N]\n"
    "       vzswf info FILE.swf\n"
    "       vzswf convert FILE.swf -o OUT.swf [--compress | --lzma] [--script FILE] [--binary-id N]\n";

// A script embedded in a movie is a text the player reads whole; anything this large is a mistake.
constexpr std::size_t kMaxScriptBytes = 64u * 1024u * 1024u;

// Raised while parsing arguments; caught inside runVzswf, never leaves it.
struct UsageError {
    // Shown to the user after "vzswf: ", so it carries neither that prefix nor a line end.
    std::string message;
};

std::filesystem::path pathFromUtf8(const std::string& text) {
    // A path built from char8_t text is read as UTF-8 on every platform; from plain char, Windows
    // would use the active code page.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// Strict unsigned decimal: digits only, no sign or spaces, within [min, max].
std::optional<uint32_t> parseUnsigned(std::string_view text, uint32_t min, uint32_t max) {
    // The digit test also refuses an empty text, "+5" and " 5". Leading zeros pass, so "007" is 7.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reports overflow through `ec`: "4294967296" is refused instead of wrapping to 0.
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

// Digits with an optional fraction ("24", "29.97"); no sign, exponent, "inf" or "nan".
std::optional<double> parseDecimal(std::string_view text) {
    // Without a dot, substr(0, npos) takes the whole text. With several, the split is at the
    // first, so "1.2.3" leaves the fraction "2.3", which fails the digit test.
    const std::size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction =
        dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    const auto digits = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // Digits are needed on both sides of a dot: "24" and "29.97" pass, ".5" and "5." do not.
    if (whole.empty() || !digits(whole) || !digits(fraction) ||
        (dot != std::string_view::npos && fraction.empty())) {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number too large for a double ends here, even though its digits were fine.
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// `--compress` (CWS) or `--lzma` (ZWS): a flag without a value, one of the two at most.
Compression parseCompressionFlag(const std::string& name, const std::optional<std::string>& inlineValue,
                                 Compression before) {
    if (inlineValue) {
        throw UsageError{name + " takes no value"};
    }
    // `before` is the choice made so far, so this also stops the same flag given twice where the
    // caller does not track repeats, as in runConvert().
    if (before != Compression::None) {
        throw UsageError{"--compress and --lzma exclude each other"};
    }
    return name == "--lzma" ? Compression::Lzma : Compression::Zlib;
}

// Players read CWS movies from version 6 on and ZWS movies from version 13 on.
void checkCompressionVersion(Compression compression, unsigned version) {
    // Compression::None passes with any version.
    if (compression == Compression::Zlib && version < 6) {
        throw UsageError{"--compress needs --version 6 or later (older players cannot read CWS movies)"};
    }
    if (compression == Compression::Lzma && version < 13) {
        throw UsageError{"--lzma needs --version 13 or later (older players cannot read ZWS movies)"};
    }
}

// `frame` counts from 0, and the name is not empty once parsed.
struct LabelOption {
    uint32_t frame = 0;
    std::string name;
};

// The defaults describe a white 550 by 400 movie of version 10 at 24 frames a second. Fields left
// optional have a default that depends on other options, or none.
struct WriteOptions {
    std::string output;
    uint8_t version = 10;
    uint32_t width = 550;
    uint32_t height = 400;
    // Fixed point with 8 fraction bits: 24 * 256 is 6144.
    uint16_t frameRateFixed88 = 24 * 256;
    // Empty while parsing; parseWriteOptions() has filled it by the time it returns, and
    // buildTags() and runWrite() rely on that.
    std::optional<uint32_t> frames;
    Rgb background{0xff, 0xff, 0xff};
    std::vector<LabelOption> labels;
    Compression compression = Compression::None;
    std::optional<std::string> script;
    // Stays empty unless given, so that --binary-id without --script can be noticed; buildTags()
    // then uses 1.
    std::optional<uint16_t> binaryId;
};

// Options may come in any order, so the loop checks values one at a time, and rules that tie
// options together wait until it is done.
WriteOptions parseWriteOptions(std::span<const std::string> args) {
    WriteOptions options;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        // "--name=value" is split at the first '=', so "--label=0:a=b" keeps "0:a=b" as its value.
        // Short options are not split: "-o=x" is an unknown argument.
        if (name.rfind("--", 0) == 0) {
            if (const std::size_t eq = name.find('='); eq != std::string::npos) {
                inlineValue = name.substr(eq + 1);
                name.resize(eq);
            }
        }
        // Taking a value from the next argument moves `i` past it, so a branch must call this once
        // at most; a second call would swallow another argument.
        const auto value = [&]() -> std::string {
            if (inlineValue) {
                return *inlineValue;
            }
            if (i + 1 >= args.size()) {
                throw UsageError{"option " + name + " needs a value"};
            }
            return args[++i];
        };
        // Inserting the name also records it, and a failed insert means a repeat. Labels are
        // exempt because a movie can have many.
        if (name != "--label" && !seen.insert(name).second) {
            throw UsageError{"option " + name + " is given more than once"};
        }
        if (name == "-o" || name == "--output") {
            options.output = value();
            if (options.output.empty()) {
                throw UsageError{"output file name is empty"};
            }
        } else if (name == "--version") {
            const std::string text = value();
            const auto version = parseUnsigned(text, 1, 255);
            if (!version) {
                throw UsageError{"--version must be a number from 1 to 255, not '" + text + "'"};
            }
            options.version = static_cast<uint8_t>(*version);
        } else if (name == "--size") {
            const std::string text = value();
            const std::size_t x = text.find('x');
            // Without an 'x' the position is npos, and npos + 1 wraps to 0, so "400" would
            // otherwise be read as 400 by 400. "550x400" splits at position 3.
            const auto width =
                x == std::string::npos ? std::nullopt : parseUnsigned(text.substr(0, x), 1, 65535);
            const auto height =
                x == std::string::npos ? std::nullopt : parseUnsigned(text.substr(x + 1), 1, 65535);
            if (!width || !height) {
                throw UsageError{"--size must be WIDTHxHEIGHT in pixels (1 to 65535 each), not '" + text +
                                 "'"};
            }
            options.width = *width;
            options.height = *height;
        } else if (name == "--fps") {
            const std::string text = value();
            const auto fps = parseDecimal(text);
            // Two steps can fail: the text may not be a plain decimal, or frameRateToFixed() may
            // refuse the number. Both end in the same message.
            const auto fixed = fps ? frameRateToFixed(*fps) : std::nullopt;
            if (!fixed) {
                throw UsageError{"--fps must be a frame rate above 0 and below 256, not '" + text + "'"};
            }
            options.frameRateFixed88 = *fixed;
        } else if (name == "--frames") {
            const std::string text = value();
            options.frames = parseUnsigned(text, 1, 65535);
            if (!options.frames) {
                throw UsageError{"--frames must be a number from 1 to 65535, not '" + text + "'"};
            }
        } else if (name == "--background") {
            // `text` has to outlive `hex`, which is a view into it; it also keeps the '#' for the
            // error message.
            std::string text = value();
            std::string_view hex = text;
            if (!hex.empty() && hex.front() == '#') {
                hex.remove_prefix(1);
            }
            uint32_t rgb = 0;
            const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), rgb, 16);
            // The length is tested after the optional '#' is gone, so "#FF8000" and "FF8000" both
            // give 0xFF8000, while the short form "F80" is refused.
            if (hex.size() != 6 || ec != std::errc() || end != hex.data() + hex.size() ||
                !std::all_of(hex.begin(), hex.end(),
                             [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
                throw UsageError{"--background must be six hexadecimal digits RRGGBB, not '" + text + "'"};
            }
            options.background = Rgb::fromRrggbb(rgb);
        } else if (name == "--label") {
            const std::string text = value();
            // The first colon splits, so "3:a:b" puts the name "a:b" on frame 3.
            const std::size_t colon = text.find(':');
            // The highest index is 65534 because the header counts frames in 16 bits: a label
            // there needs 65535 frames.
            const auto frame =
                colon == std::string::npos ? std::nullopt : parseUnsigned(text.substr(0, colon), 0, 65534);
            // A missing colon leaves `frame` empty, so it is caught before `colon` is used in the
            // sum. The second test refuses an empty name, as in "3:".
            if (!frame || colon + 1 >= text.size()) {
                throw UsageError{"--label must be FRAME:NAME with a frame index from 0 and a name, not '" +
                                 text + "'"};
            }
            options.labels.push_back(LabelOption{*frame, text.substr(colon + 1)});
        } else if (name == "--compress" || name == "--lzma") {
            options.compression = parseCompressionFlag(name, inlineValue, options.compression);
        } else if (name == "--script") {
            options.script = value();
        } else if (name == "--binary-id") {
            const std::string text = value();
            const auto id = parseUnsigned(text, 1, 65535);
            if (!id) {
                throw UsageError{"--binary-id must be a character id from 1 to 65535, not '" + text + "'"};
            }
            options.binaryId = static_cast<uint16_t>(*id);
        } else {
            // No value was taken on this path, so args[i] is still the argument as typed, with any
            // "=value" part.
            throw UsageError{"unknown argument '" + args[i] + "'"};
        }
    }

    if (options.output.empty()) {
        throw UsageError{"missing -o OUT.swf"};
    }
    if (options.binaryId && !options.script) {
        throw UsageError{"--binary-id needs --script"};
    }
    // Waits for the loop to end because --version may follow the flag. With the default version
    // 10, --compress is accepted and --lzma is not.
    checkCompressionVersion(options.compression, options.version);
    std::set<std::string> names;
    uint32_t lastLabelled = 0;
    for (const LabelOption& label : options.labels) {
        if (!names.insert(label.name).second) {
            throw UsageError{"label '" + label.name + "' is given more than once"};
        }
        lastLabelled = std::max(lastLabelled, label.frame);
        // Frames count from 0: with --frames 5, a label on frame 4 fits and one on frame 5 is
        // refused.
        if (options.frames && label.frame >= *options.frames) {
            throw UsageError{"label '" + label.name + "' is on frame " + std::to_string(label.frame) +
                             ", but the movie has frames 0 to " + std::to_string(*options.frames - 1)};
        }
    }
    // Without --frames the movie is just long enough for its last label: labels on 0 and 4 give 5
    // frames. With no labels it has one.
    if (!options.frames) {
        options.frames = options.labels.empty() ? 1 : lastLabelled + 1;
    }
    return options;
}

// A script that cannot be read counts as a usage error, unlike a movie that cannot be read, which
// gives the failure exit code.
std::vector<uint8_t> readScript(const std::string& name) {
    std::ifstream in(pathFromUtf8(name), std::ios::binary);
    if (!in) {
        throw UsageError{"cannot read script file '" + name + "'"};
    }
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    // tellg() gives -1 when the position cannot be told, as for a file that does not seek.
    if (length < 0) {
        throw UsageError{"cannot read script file '" + name + "'"};
    }
    // Checked before the buffer is made, so an oversized file costs no memory. Exactly 64 MiB
    // passes.
    if (static_cast<uint64_t>(length) > kMaxScriptBytes) {
        throw UsageError{"script file '" + name + "' is larger than 64 MiB"};
    }
    std::vector<uint8_t> bytes(static_cast<std::size_t>(length));
    in.seekg(0, std::ios::beg);
    // An empty file is valid and skips the read; a file that yields fewer bytes than measured
    // fails here.
    if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), length)) {
        throw UsageError{"cannot read script file '" + name + "'"};
    }
    return bytes;
}

// The movie: FileAttributes (version 8 on), background, the script on frame 0, labels, frames.
std::vector<Tag> buildTags(const WriteOptions& options, const std::vector<uint8_t>* script) {
    std::vector<Tag> list;
    // FileAttributes has to be the first tag of a movie, so it goes in before anything else.
    if (options.version >= 8) {
        list.push_back(tags::fileAttributes());
    }
    list.push_back(tags::setBackgroundColor(options.background));
    // A pointer tells "no script" from an empty script, which still gets its tag. Placed before
    // the first ShowFrame, the data belongs to frame 0.
    if (script != nullptr) {
        list.push_back(tags::defineBinaryData(options.binaryId.value_or(1), *script));
    }
    // A FrameLabel names the frame that the next ShowFrame closes, so the labels go in before it.
    // Labels sharing a frame keep their command line order.
    for (uint32_t frame = 0; frame < *options.frames; ++frame) {
        for (const LabelOption& label : options.labels) {
            if (label.frame == frame) {
                // Names come from argv, which cannot hold a zero byte.
                list.push_back(*tags::frameLabel(label.name));
            }
        }
        list.push_back(tags::showFrame());
    }
    list.push_back(tags::end());
    return list;
}

int runWrite(std::span<const std::string> args, std::ostream& err) {
    const WriteOptions options = parseWriteOptions(args);
    std::vector<uint8_t> script;
    if (options.script) {
        script = readScript(*options.script);
    }
    MovieHeader header;
    header.version = options.version;
    header.compression = options.compression;
    header.stage = stageFromPixels(options.width, options.height);
    header.frameRateFixed88 = options.frameRateFixed88;
    // The cast loses nothing, since parsing allows at most 65535 frames. The count has to equal
    // the ShowFrame tags from buildTags(), and both come from options.frames.
    header.frameCount = static_cast<uint16_t>(*options.frames);
    const std::vector<Tag> tagList = buildTags(options, options.script ? &script : nullptr);
    const WriteResult movie = writeMovie(header, tagList);
    if (!movie) {
        err << "vzswf: " << movie.error << "\n";
        return kExitFailure;
    }
    std::string error;
    if (!writeFileAtomically(pathFromUtf8(options.output), *movie.bytes, error)) {
        // `error` may come back empty, so a message naming the output file stands in for it.
        err << "vzswf: " << (error.empty() ? "cannot write " + options.output : error) << "\n";
        return kExitFailure;
    }
    return kExitOk;
}

int runInfo(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    // `args` no longer holds the word "info", so one argument means just the file name.
    if (args.size() != 1) {
        throw UsageError{"info takes exactly one file name"};
    }
    const ReadResult result = readMovieFile(pathFromUtf8(args[0]));
    if (!result) {
        err << "vzswf: " << args[0] << ": " << result.error.message << "\n";
        return kExitFailure;
    }
    out << movieInfoJson(*result.movie);
    return kExitOk;
}

// The movie's tags with a DefineBinaryData tag of `script` added after its FileAttributes (which
// must stay first) or at the front. Tags keep their bytes and header form.
std::vector<Tag> tagsWithScript(const Movie& movie, uint16_t binaryId, const std::vector<uint8_t>& script) {
    // A character id must be unique within a movie, so the id is checked before anything is
    // copied.
    if (movie.findBinaryData(binaryId)) {
        throw UsageError{"the movie already has binary data with character id " + std::to_string(binaryId)};
    }
    constexpr uint16_t kFileAttributes = 69;
    std::vector<Tag> list;
    list.reserve(movie.tags.size() + 1);
    for (const TagInfo& info : movie.tags) {
        const auto payload = movie.payload(info);
        Tag tag = tags::raw(info.code, payload);
        // A tag header has a short and a long form, and small tags may use either. Keeping the
        // form read makes the tags come out as they were.
        tag.forceLongHeader = info.longHeader;
        list.push_back(std::move(tag));
    }
    // The front tag is looked at in the copied list. A movie with no tags, or one starting with
    // another tag, gets the script at position 0; otherwise it goes to position 1.
    const bool attributesFirst = !list.empty() && list.front().code == kFileAttributes;
    list.insert(list.begin() + (attributesFirst ? 1 : 0), tags::defineBinaryData(binaryId, script));
    return list;
}

// vzswf convert FILE.swf -o OUT.swf [--compress | --lzma] [--script FILE [--binary-id N]]: the
// same movie, read strictly, written again uncompressed or with the compression asked for; with
// --script, a stand-in player script added to a movie that has none at that character id.
int runConvert(std::span<const std::string> args, std::ostream& err) {
    // Unlike the options for a new movie, values here are taken from the next argument only; the
    // "--name=value" form ends as an unknown argument.
    std::optional<std::string> input;
    std::string output;
    Compression compression = Compression::None;
    std::optional<std::string> scriptFile;
    std::optional<uint16_t> binaryId;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-o" || arg == "--output") {
            if (i + 1 >= args.size() || !output.empty()) {
                throw UsageError{"convert needs one -o OUT.swf"};
            }
            output = args[++i];
        } else if (arg == "--compress" || arg == "--lzma") {
            // Convert has no inline values, so nullopt is passed. A second compression flag, even
            // the same one, is refused through `compression`.
            compression = parseCompressionFlag(arg, std::nullopt, compression);
        } else if (arg == "--script") {
            if (i + 1 >= args.size() || scriptFile) {
                throw UsageError{"convert takes one --script FILE"};
            }
            scriptFile = args[++i];
        } else if (arg == "--binary-id") {
            // The next argument is looked at but not consumed, so `i` moves on only once the id is
            // valid. A missing value, a bad one and a repeated option share one message.
            const auto id =
                i + 1 < args.size() && !binaryId ? parseUnsigned(args[i + 1], 1, 65535) : std::nullopt;
            if (!id) {
                throw UsageError{"--binary-id must be a character id from 1 to 65535, given once"};
            }
            binaryId = static_cast<uint16_t>(*id);
            // The first argument without a leading '-' is the input file; a second one is refused,
            // as is an option not listed above.
            ++i;
        } else if (arg.rfind("-", 0) == 0 || input) {
            throw UsageError{"unknown argument '" + arg + "'"};
        } else {
            input = arg;
        }
    }
    if (!input || output.empty()) {
        throw UsageError{"convert takes FILE.swf and -o OUT.swf"};
    }
    const ReadResult read = readMovieFile(pathFromUtf8(*input));
    if (!read) {
        err << "vzswf: " << *input << ": " << read.error.message << "\n";
        return kExitFailure;
    }
    // Has to wait for the movie to be read, since the version comes from the file and not from an
    // option.
    checkCompressionVersion(compression, read.movie->version);
    if (binaryId && !scriptFile) {
        throw UsageError{"--binary-id needs --script"};
    }
    WriteResult movie;
    // Adding a script means building the movie again from its tags. The header is copied field by
    // field with just the compression changed, and the frame count stays because the new tag shows
    // no frame.
    if (scriptFile) {
        const Movie& in = *read.movie;
        MovieHeader header;
        header.version = in.version;
        header.compression = compression;
        header.stage = in.stage;
        header.frameRateFixed88 = in.frameRateFixed88;
        header.frameCount = in.frameCount;
        movie = writeMovie(header, tagsWithScript(in, binaryId.value_or(1), readScript(*scriptFile)));
    } else {
        // With no tag to add, the movie data is handed over whole, with no tag list built.
        movie = compressMovie(read.movie->data, compression);
    }
    if (!movie) {
        err << "vzswf: " << movie.error << "\n";
        return kExitFailure;
    }
    std::string error;
    if (!writeFileAtomically(pathFromUtf8(output), *movie.bytes, error)) {
        err << "vzswf: " << (error.empty() ? "cannot write " + output : error) << "\n";
        return kExitFailure;
    }
    return kExitOk;
}

} // namespace

// Declared noexcept, so an exception that got out would end the program; the two handlers below
// turn them into exit codes.
int runVzswf(std::span<const std::string> args, std::ostream& out, std::ostream& err) noexcept {
    try {
        // Help is given only when asked for alone. Next to other arguments, "--help" is an unknown
        // option.
        if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
            out << kUsage;
            return kExitOk;
        }
        // Must stand before args[0] is read below.
        if (args.empty()) {
            err << "vzswf: missing -o OUT.swf (or: vzswf info FILE.swf); see vzswf --help\n";
            return kExitUsage;
        }
        if (args[0] == "info") {
            return runInfo(args.subspan(1), out, err);
        }
        if (args[0] == "convert") {
            return runConvert(args.subspan(1), err);
        }
        // A first argument that is not a command word lands here, so a bare "movie.swf" is
        // reported as an unknown argument.
        return runWrite(args, err);
    } catch (const UsageError& error) {
        err << "vzswf: " << error.message << "\n";
        return kExitUsage;
    } catch (...) {
        err << "vzswf: out of memory\n";
        return kExitFailure;
    }
}

} // namespace vz::swf
