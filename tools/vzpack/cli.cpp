// The vzpack command line: the commands, and inspect.
#include "tools/vzpack/vzpack.h"

#include "container/container_reader.h"
#include "tools/vzpack/commands.h"
#include "tools/vzpack/signing.h"

namespace vz::vzpack {
namespace {

// Ends without a newline; both places that print it add one.
constexpr char kUsage[] =
    "usage: vzpack build PROJECT.toml -o OUT.exe [--runtime RUNTIME.exe] [--format-version N] [SIGNING]\n"
    "       vzpack installer PROJECT.toml -o SETUP.exe [--runtime RUNTIME.exe] [--makensis PATH] [SIGNING]\n"
    "       vzpack run PROJECT.toml [--runtime RUNTIME.exe] [-- ARGS...]\n"
    "       vzpack new DIR\n"
    "       vzpack sign [SIGNING] FILE\n"
    "       vzpack inspect [--show-secrets] FILE\n"
    "SIGNING: --sign-pkcs12 FILE | --sign-cert FILE --sign-key FILE, [--sign-pass-file FILE] "
    "[--sign-timestamp URL]";

} // namespace

// Returning the exit code lets a command report and leave in one statement, as inspect does below.
int usageMistake(std::ostream& err, const std::string& what) {
    err << "vzpack: " << what << "\n" << kUsage << "\n";
    return 2;
}

namespace {

int inspect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Secure variables and the password are printed in clear only when asked for: an inspect
    // output is easily pasted into a bug report or kept in a build log.
    bool showSecrets = false;
    std::vector<std::string> files;
    // args[0] is the command's own name, so the options start at 1.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--show-secrets") {
            // A lone "-" is too short to be an option and is taken as a file name. Options and the
            // file may come in either order, since the files are counted after the loop.
            showSecrets = true;
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            return usageMistake(err, "unknown option " + args[i]);
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 1) {
        return usageMistake(err, "inspect needs exactly one file");
    }
    // loadContainer fills these: the settings and the offset for the output, or the error with the
    // byte where reading stopped making sense.
    container::ProjectSettings settings;
    container::ReadError error;
    std::uint64_t offset = 0;
    if (!container::loadContainer(pathFromUtf8(files[0]), settings, &error, &offset)) {
        err << "vzpack: " << files[0] << ": " << error.what << " at byte offset " << error.offset << "\n";
        return 1;
    }
    out << inspectJson(files[0], offset, settings, showSecrets);
    return 0;
}

} // namespace

// Candidates in order of preference; nothing here looks at the disk. For /b/linux/shipped/vzpack
// they lie in /b/linux/shipped, then /b/win64/shipped, then /b/win32/shipped: two folders up from
// the packer's own, then down into the sibling trees.
std::vector<std::filesystem::path> defaultRuntimePlaces(const std::filesystem::path& selfPath) {
    const std::filesystem::path dir = selfPath.parent_path();
    const std::filesystem::path trees = (dir / ".." / "..").lexically_normal();
    return {dir / kDefaultRuntimeName, trees / "win64" / "shipped" / kDefaultRuntimeName,
            trees / "win32" / "shipped" / kDefaultRuntimeName};
}

// args starts with the command, without the program's name. The whole list goes on to the command,
// which therefore skips its first element. An exception derived from std::exception that leaves a
// command becomes one line on `err` and exit code 1.
int run(const std::vector<std::string>& args, const std::filesystem::path& selfPath, std::ostream& out,
        std::ostream& err) {
    try {
        if (args.empty()) {
            return usageMistake(err, "no command");
        }
        if (args[0] == "build") {
            return buildCommand(args, selfPath, out, err);
        }
        if (args[0] == "installer") {
            return installerCommand(args, selfPath, out, err);
        }
        if (args[0] == "run") {
            return runCommand(args, selfPath, out, err);
        }
        if (args[0] == "new") {
            return newCommand(args, out, err);
        }
        if (args[0] == "sign") {
            return signCommand(args, out, err);
        }
        if (args[0] == "inspect") {
            return inspect(args, out, err);
        }
        // Help that was asked for goes to `out` with code 0, unlike the same text after a mistake,
        // which goes to `err` with code 2.
        if (args[0] == "-h" || args[0] == "--help" || args[0] == "help") {
            out << kUsage << "\n";
            return 0;
        }
        return usageMistake(err, "unknown command " + args[0]);
    } catch (const std::exception& e) {
        err << "vzpack: " << e.what() << "\n";
        return 1;
    }
}

} // namespace vz::vzpack
