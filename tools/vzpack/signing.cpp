/*
 * Gathers signing options into SigningKeys, checks them and has osslsigncode produce a signed copy
 * that takes the file's place. One table ties each option name to its field and drives reading the
 * options, checking their files and writing them out again. signCommand accepts them from the
 * command line or from an options file in the form optionLines writes, then passes them to
 * signFile. signFile does not check the keys itself, so given() and signingKeysProblem have to be
 * consulted first.
 */
#include "tools/vzpack/signing.h"

#include "platform/read_file.h"
#include "tools/vzpack/child_process.h"
#include "tools/vzpack/vzpack.h"

#include <chrono>
#include <sstream>

namespace vz::vzpack {
namespace {

// A timestamp server may be slow; a signature never takes longer than this.
constexpr std::chrono::minutes kSigningTimeout{5};

// The pointer to member lets one loop read or set the right string in whichever SigningKeys it is
// handed.
struct Option {
    const char* name;
    std::string SigningKeys::*field;
};

// The order here is also the order of the lines optionLines writes and of the file checks. The
// timestamp is the one value that is not a file; the loops single it out by its field, so another
// such option would need the same exception.
constexpr Option kOptions[] = {
    {"--sign-pkcs12", &SigningKeys::pkcs12},
    {"--sign-cert", &SigningKeys::certificate},
    {"--sign-key", &SigningKeys::key},
    {"--sign-pass-file", &SigningKeys::passFile},
    {"--sign-timestamp", &SigningKeys::timestamp},
};

// A directory counts as missing, and so does a path that cannot be examined, since the error_code
// overload returns false instead of throwing.
bool exists(const std::string& file) {
    std::error_code ec;
    return std::filesystem::is_regular_file(pathFromUtf8(file), ec);
}

} // namespace

// Each value is an argument of its own, so spaces in a path need no quoting. Without a PKCS#12
// file both the certificate and the key are passed unconditionally, which relies on
// signingKeysProblem having found the pair complete.
std::vector<std::string> SigningKeys::osslsigncodeOptions() const {
    std::vector<std::string> o;
    if (!pkcs12.empty()) {
        o.insert(o.end(), {"-pkcs12", pkcs12});
    } else {
        o.insert(o.end(), {"-certs", certificate, "-key", key});
    }
    if (!passFile.empty()) {
        o.insert(o.end(), {"-readpass", passFile});
    }
    o.insert(o.end(), {"-h", "sha256"});
    if (!timestamp.empty()) {
        o.insert(o.end(), {"-t", timestamp});
    }
    return o;
}

// Writes the name on one line and the value on the next, leaving out empty fields. With /work as
// the current folder, a key given as k.pem becomes "--sign-key" and then "/work/k.pem".
std::string SigningKeys::optionLines() const {
    std::string lines;
    for (const Option& option : kOptions) {
        const std::string& value = this->*option.field;
        if (value.empty()) {
            continue;
        }
        std::error_code ec;
        // The timestamp is a URL and must not be turned into a path. A file whose absolute path
        // cannot be worked out is written as it was given.
        const bool file = option.field != &SigningKeys::timestamp;
        const std::filesystem::path absolute = file ? std::filesystem::absolute(pathFromUtf8(value), ec) : "";
        lines += std::string(option.name) + "\n" + (file && !ec ? pathToUtf8(absolute) : value) + "\n";
    }
    return lines;
}

int takeSigningOption(const std::vector<std::string>& args, std::size_t& i, SigningKeys& keys,
                      std::ostream& err) {
    for (const Option& option : kOptions) {
        if (args[i] != option.name) {
            continue;
        }
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            err << "vzpack: " << option.name << " needs a value\n";
            return -1;
        }
        // Leaves i on the value, so the caller's own ++i moves to the next option. An option given
        // twice keeps its last value.
        keys.*option.field = args[++i];
        return 1;
    }
    return 0;
}

// Having no options at all is no problem here; a caller that must have keys asks given() as well.
// Contradictions are looked for before the files are, and only the first problem found is
// returned.
std::optional<std::string> signingKeysProblem(const SigningKeys& keys) {
    if (!keys.pkcs12.empty() && (!keys.certificate.empty() || !keys.key.empty())) {
        return "give either --sign-pkcs12 or --sign-cert with --sign-key, not both";
    }
    // True when exactly one of the two is empty; both or neither pass.
    if (keys.pkcs12.empty() && keys.certificate.empty() != keys.key.empty()) {
        return keys.certificate.empty() ? "--sign-key needs --sign-cert" : "--sign-cert needs --sign-key";
    }
    if (!keys.given() && (!keys.passFile.empty() || !keys.timestamp.empty())) {
        return "--sign-pass-file and --sign-timestamp need the keys (--sign-pkcs12, or --sign-cert and "
               "--sign-key)";
    }
    for (const Option& option : kOptions) {
        const std::string& file = keys.*option.field;
        if (option.field != &SigningKeys::timestamp && !file.empty() && !exists(file)) {
            return std::string(option.name) + ": file '" + file + "' not found";
        }
    }
    return std::nullopt;
}

bool signFile(const std::filesystem::path& file, const SigningKeys& keys, const std::string& description,
              std::string& why) {
    const auto tool = findOnPath("osslsigncode");
    if (!tool) {
        why = "signing needs osslsigncode, which is not on PATH (Debian: apt-get install osslsigncode)";
        return false;
    }
    // The suffix goes after the extension, so app.exe becomes app.exe.signed in the same folder,
    // and the rename below needs no move between file systems.
    std::filesystem::path signedCopy = file;
    signedCopy += ".signed";
    std::vector<std::string> args = {"sign"};
    const auto options = keys.osslsigncodeOptions();
    args.insert(args.end(), options.begin(), options.end());
    if (!description.empty()) {
        args.insert(args.end(), {"-n", description});
    }
    args.insert(args.end(), {"-in", pathToUtf8(file), "-out", pathToUtf8(signedCopy)});
    ChildOptions childOptions;
    // The captured text becomes the reason given when osslsigncode exits with an error.
    childOptions.captureOutput = true;
    childOptions.timeout = kSigningTimeout;
    const ChildOutcome outcome = runChild(*tool, args, childOptions);
    std::error_code ec;
    if (!outcome.started || outcome.timedOut || outcome.exitCode != 0) {
        // Clears away a copy that may be half written. There may be none at all, so the result is
        // not looked at.
        std::filesystem::remove(signedCopy, ec);
        why = "osslsigncode could not sign " + pathToUtf8(file.filename()) + ": " +
              (!outcome.started ? outcome.why
               : outcome.timedOut
                   ? "it did not finish within " + std::to_string(kSigningTimeout.count()) + " minutes"
                   : outcome.output);
        // The caller ends the message with its own newline, so those closing the tool's output are
        // cut off.
        while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) {
            why.pop_back();
        }
        return false;
    }
    // Until this step the original is only named as input, so the earlier failures leave it in
    // place.
    std::filesystem::rename(signedCopy, file, ec);
    if (ec) {
        std::filesystem::remove(signedCopy, ec);
        why = "cannot replace " + pathToUtf8(file) + " with its signed copy";
        return false;
    }
    return true;
}

// Returns 2 for mistakes in the arguments, the options file or the keys, 1 when signing itself
// fails and 0 once the file is signed.
int signCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    SigningKeys keys;
    std::string description;
    std::optional<std::string> file;
    std::vector<std::string> all(args.begin(), args.end());
    for (std::size_t i = 1; i < all.size(); ++i) {
        const int taken = takeSigningOption(all, i, keys, err);
        if (taken < 0) {
            return 2;
        }
        if (taken > 0) {
            continue;
        }
        // Without a value after it, this option, like --description, falls through to the unknown
        // option message.
        if (all[i] == "--options-file" && i + 1 < all.size()) {
            // One option or value a line: the installer's uninstaller is signed this way, so that
            // no key path has to survive a shell's quoting.
            const auto bytes = readWholeFile(pathFromUtf8(all[++i]));
            if (!bytes) {
                err << "vzpack: cannot read " << all[i] << "\n";
                return 2;
            }
            std::istringstream lines(std::string(bytes->begin(), bytes->end()));
            // The first element stands in for the command word, so the list has the same shape as
            // a command line and its loop too starts at 1.
            std::vector<std::string> more = {"sign"};
            for (std::string line; std::getline(lines, line);) {
                more.push_back(line);
            }
            // These lines fill the same keys and description as the command line, so whichever
            // comes later wins. An empty line where an option is expected is refused, and so is a
            // file to sign: only options may stand here.
            for (std::size_t j = 1; j < more.size(); ++j) {
                if (more[j] == "--description" && j + 1 < more.size()) {
                    description = more[++j];
                } else if (takeSigningOption(more, j, keys, err) <= 0) {
                    err << "vzpack: " << all[i] << ": unexpected line '" << more[j] << "'\n";
                    return 2;
                }
            }
        } else if (all[i] == "--description" && i + 1 < all.size()) {
            description = all[++i];
        } else if (!all[i].empty() && all[i][0] == '-') {
            err << "vzpack: unknown option " << all[i] << "\n";
            return 2;
        } else if (!file) {
            file = all[i];
        } else {
            err << "vzpack: unexpected argument " << all[i] << "\n";
            return 2;
        }
    }
    if (!file) {
        err << "vzpack: sign needs a file\n";
        return 2;
    }
    // Asked separately because signingKeysProblem accepts keys that are entirely empty.
    if (!keys.given()) {
        err << "vzpack: sign needs the keys: --sign-pkcs12 FILE, or --sign-cert FILE and --sign-key FILE\n";
        return 2;
    }
    if (const auto problem = signingKeysProblem(keys)) {
        err << "vzpack: " << *problem << "\n";
        return 2;
    }
    std::string why;
    if (!signFile(pathFromUtf8(*file), keys, description, why)) {
        err << "vzpack: " << why << "\n";
        return 1;
    }
    out << "vzpack: signed " << *file << "\n";
    return 0;
}

} // namespace vz::vzpack
