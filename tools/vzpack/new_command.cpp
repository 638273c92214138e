// `vzpack new DIR`: the starter project (see starter_project.h).
#include "tools/vzpack/commands.h"

#include "platform/read_file.h"
#include "tools/vzpack/starter_project.h"
#include "tools/vzpack/vzpack.h"

namespace vz::vzpack {

// Fills the name into project.toml and README.md; other starter files come back byte for byte. In
// project.toml a quote or backslash gets a backslash in front, so that a name like a"b becomes
// a\"b and cannot end the TOML string early. The README takes the name as it is.
std::string starterFileText(const StarterFile& file, const std::string& name) {
    std::string text(file.bytes.begin(), file.bytes.end());
    const std::string_view fileName(file.name);
    if (fileName != "project.toml" && fileName != "README.md") {
        return text;
    }
    std::string value;
    for (const char c : name) {
        if (fileName == "project.toml" && (c == '"' || c == '\\')) {
            value.push_back('\\');
        }
        value.push_back(c);
    }
    // The search resumes behind the inserted value: a name that itself contains "@NAME@" would
    // otherwise be replaced without end.
    for (std::size_t at = text.find("@NAME@"); at != std::string::npos;
         at = text.find("@NAME@", at + value.size())) {
        text.replace(at, 6, value);
    }
    return text;
}

// Looks for existing files before it creates anything, so a refusal leaves the folder untouched.
bool writeStarterProject(const std::filesystem::path& dir, const std::string& name, std::string& why) {
    std::error_code ec;
    for (const StarterFile& file : starterFiles()) {
        if (std::filesystem::exists(dir / file.name, ec)) {
            why = pathToUtf8(dir / file.name) +
                  " exists already; vzpack new writes a project only where none is";
            return false;
        }
    }
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        why = "cannot make the folder " + pathToUtf8(dir) + ": " + ec.message();
        return false;
    }
    std::vector<std::filesystem::path> written;
    for (const StarterFile& file : starterFiles()) {
        const std::string text = starterFileText(file, name);
        const std::filesystem::path path = dir / file.name;
        if (!writeWholeFile(path,
                            std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))) {
            why = "cannot write " + pathToUtf8(path);
            // Takes back the files this call has finished; the folder stays.
            for (const auto& done : written) {
                std::filesystem::remove(done, ec);
            }
            return false;
        }
        written.push_back(path);
    }
    return true;
}

int newCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // A leading '-' is refused so that a mistyped option does not become a folder name.
    if (args.size() != 2 || args[1].empty() || args[1][0] == '-') {
        return usageMistake(err, "new needs the folder to write the project into");
    }
    const std::filesystem::path dir = pathFromUtf8(args[1]);
    // The project is named after its folder ("vzpack new night-sky" makes "night-sky").
    std::filesystem::path named = std::filesystem::absolute(dir).lexically_normal();
    // "night-sky/" and "." normalise to a path with a trailing separator and thus no file name;
    // the parent path then ends in the folder's own name.
    if (!named.has_filename()) {
        named = named.parent_path();
    }
    std::string name = pathToUtf8(named.filename());
    // A file system root has no name even after that step.
    if (name.empty()) {
        name = "My application";
    }
    std::string why;
    if (!writeStarterProject(dir, name, why)) {
        err << "vzpack: " << why << "\n";
        return 2;
    }
    out << "vzpack: wrote the project " << name << " into " << args[1] << "\n"
        << "  vzpack run " << pathToUtf8(dir / "project.toml") << "        runs it\n"
        << "  vzpack build " << pathToUtf8(dir / "project.toml") << " -o " << name << ".exe   packs it\n";
    return 0;
}

} // namespace vz::vzpack
