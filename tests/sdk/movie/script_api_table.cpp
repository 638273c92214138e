/*
 * Turns the text of a script API table into module records in one pass over its lines. Each line
 * is cut at its documentation, split at white space and recognised by its first word and word
 * count. A module line opens a new record, and later members attach to the last one opened, so
 * line order matters. Unrecognised lines go to the error list and parsing continues.
 */
#include "tests/sdk/movie/script_api_table.h"

#include "platform/text_conversion.h"

#include <sstream>

namespace vz::test {

namespace {

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    std::string word;
    while (in >> word) {
        out.push_back(word);
    }
    return out;
}

std::wstring wide(const std::string& text) {
    // Text that cannot be converted becomes an empty string.
    return utf8ToWide(text).value_or(L"");
}

} // namespace

std::vector<ApiModule> parseScriptApiTable(const std::string& utf8Text, std::vector<std::string>& errors) {
    std::vector<ApiModule> modules;
    std::istringstream in(utf8Text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Documentation follows " # "; a line starting with "#" is a comment.
        const std::size_t doc = line.find(" # ");
        if (doc != std::string::npos) {
            line.resize(doc);
        }
        const std::vector<std::string> w = words(line);
        if (w.empty() || w[0][0] == '#') {
            continue;
        }
        // Guards the back() calls below: a member line before the first module is reported as an
        // error.
        const bool inModule = !modules.empty();
        if (w[0] == "module" && w.size() == 4) {
            modules.push_back({wide(w[1]), wide(w[3]), {}, {}});
        } else if (w[0] == "method" && inModule && w.size() >= 4 && w[w.size() - 2] == ":") {
            modules.back().methods.push_back(wide(w[1]));
        } else if (w[0] == "property" && inModule && w.size() == 4) {
            modules.back().properties.push_back({wide(w[1]), wide(w[2]), wide(w[3])});
        } else if (w[0] == "event" && inModule && w.size() >= 3) {
            // Events are checked by playing them, not against the runtime's tables.
        } else {
            // The text reported here has already lost its documentation.
            errors.push_back("line " + std::to_string(number) + ": " + line);
        }
    }
    return modules;
}

} // namespace vz::test
