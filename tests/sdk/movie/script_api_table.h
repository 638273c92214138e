// The movie library's script API table (sdk/movie/src/pelk/script-api.txt) read back in C++: the
// modules, their method names and their properties, so that tests can hold it against the runtime.
#pragma once

#include <string>
#include <vector>

namespace vz::test {

struct ApiProperty {
    std::wstring name;
    std::wstring type;
    std::wstring access;
};

struct ApiModule {
    std::wstring name;          // pelk.Application
    std::wstring manifestClass; // Application, @Forms
    std::vector<std::wstring> methods;
    std::vector<ApiProperty> properties;
};

// The modules of the table text, in table order. Lines it cannot read are reported in `errors`
// as "line N: text".
std::vector<ApiModule> parseScriptApiTable(const std::string& utf8Text, std::vector<std::string>& errors);

} // namespace vz::test
