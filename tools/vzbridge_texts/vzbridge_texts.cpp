// vzbridge-texts: prints the answers the runtime gives to the start-up handshake (pelk.hasEI,
// pelk.initialise, pelk.initforms, pelk.initppsv) for a described set of forms, modules and
// machine values, through the runtime's own request cutting, start-up texts and result encoding.
// Test harnesses of the bridge movie compare against its output.
//
//   vzbridge-texts [options]
//     --form ID:NAME[:transparent]  a registered form (repeatable; default 0:main)
//     --direct ID                   the form has announced the direct route (no backslash doubling)
//     --caller ID                   the calling form id (default 0)
//     --module NAME                 a registered module name (repeatable)
//     --exe PATH                    the executable's full path (default C:\VerudevIZ\demo.exe)
//     --screen WxH                  primary screen size (default 1024x768)
//     --temp PATH                   the system's temporary path (default C:\windows\temp\)
//     --folder CSIDL=PATH           a special folder's path (repeatable; others are empty)
//     --invoke TEXT                 answer this raw request text instead of the handshake
//     --result NAME                 print only the answer of one start-up request
// Output: one line per request, "NAME<TAB>ANSWER" (or the bare answer with --invoke/--result),
// in UTF-8. Arguments are UTF-8 too: a value that is not is refused (exit code 2, like a usage
// error).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bridge/call_execution.h"
#include "bridge/handshake.h"
#include "bridge/wire_format.h"
#include "platform/text_conversion.h"

namespace {

// The runtime's start-up answers over plain data instead of live forms and modules.
class DescribedEnvironment : public vz::CallEnvironment {
public:
    std::vector<vz::FormListEntry> forms;
    std::set<std::int32_t> directForms;
    std::vector<std::wstring> modules;
    vz::ManifestValues values;
    std::int32_t sequence = 0;

    std::wstring answerStartupRequest(vz::StartupRequest request, const vz::CallRequest& call) override {
        switch (request) {
        case vz::StartupRequest::HasEI:
            return vz::formatSequenceNumber(sequence++);
        case vz::StartupRequest::Initialise:
            return vz::buildClassManifest(modules, values);
        case vz::StartupRequest::InitForms:
            return vz::buildFormList(forms, vz::decimalToInt(call.formIdText));
        case vz::StartupRequest::InitPpsv:
            return std::wstring(vz::kInitPpsvResult);
        case vz::StartupRequest::Flash9Ready:
            if (known(vz::decimalToInt(call.formIdText))) {
                directForms.insert(vz::decimalToInt(call.formIdText));
            }
            return {};
        }
        return {};
    }
    std::wstring_view dispatch(const vz::CallRequest& call, std::int32_t) override {
        std::fprintf(stderr, "vzbridge-texts: no module methods here; %s answers empty\n",
                     vz::wideToUtf8(call.name).c_str());
        return {};
    }
    bool usesBridgeRoute(std::int32_t formId) override {
        return known(formId) && directForms.count(formId) == 0;
    }
    void trace(std::wstring_view) override {}

private:
    bool known(std::int32_t id) const {
        for (const auto& f : forms) {
            if (f.id == id) {
                return true;
            }
        }
        return false;
    }
};

// The request text the bridge movie's handshake sends (one empty argument after the marker).
std::wstring handshakeRequest(const std::wstring& name, std::int32_t caller) {
    char id[16];
    std::snprintf(id, sizeof id, "%.6d", static_cast<int>(caller));
    return L"<invoke name=\"" + name + L"\" returntype=\"xml\"><arguments><string>" + vz::narrowToWide(id) +
           L"</string><string>&lt;{loam}&gt;&quot;&quot;</string></arguments></invoke>";
}

int usage() {
    std::fprintf(stderr,
                 "usage: vzbridge-texts [--form ID:NAME[:transparent]]... [--direct ID] [--caller ID]\n"
                 "       [--module NAME]... [--exe PATH] [--screen WxH] [--temp PATH]\n"
                 "       [--folder CSIDL=PATH]... [--invoke TEXT | --result NAME]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    DescribedEnvironment env;
    std::int32_t caller = 0;
    std::wstring exe = L"C:\\VerudevIZ\\demo.exe";
    env.values.screenWidth = 1024;
    env.values.screenHeight = 768;
    env.values.tempPath = L"C:\\windows\\temp\\";
    std::wstring invoke;
    std::wstring onlyResult;
    bool formsGiven = false;

    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) {
            return usage();
        }
        // Arguments are UTF-8; anything else is refused rather than guessed at.
        const auto decoded = vz::utf8ToWide(argv[++i]);
        if (!decoded) {
            std::fprintf(stderr, "vzbridge-texts: the value of %s is not valid UTF-8\n", option.c_str());
            return 2;
        }
        const std::wstring& value = *decoded;
        if (option == "--form") {
            const auto parts = vz::splitText(value, L":");
            if (parts.size() < 2 || parts.size() > 3 || (parts.size() == 3 && parts[2] != L"transparent")) {
                return usage();
            }
            env.forms.push_back({vz::decimalToInt(parts[0]), parts[1], parts.size() == 3});
            formsGiven = true;
        } else if (option == "--direct") {
            env.directForms.insert(vz::decimalToInt(value));
        } else if (option == "--caller") {
            caller = vz::decimalToInt(value);
        } else if (option == "--module") {
            env.modules.push_back(value);
        } else if (option == "--exe") {
            exe = value;
        } else if (option == "--screen") {
            const auto parts = vz::splitText(value, L"x");
            if (parts.size() != 2) {
                return usage();
            }
            env.values.screenWidth = vz::decimalToInt(parts[0]);
            env.values.screenHeight = vz::decimalToInt(parts[1]);
        } else if (option == "--temp") {
            env.values.tempPath = value;
        } else if (option == "--folder") {
            const std::size_t eq = value.find(L'=');
            if (eq == std::wstring::npos) {
                return usage();
            }
            env.values.specialFolders[vz::decimalToInt(value.substr(0, eq))] = value.substr(eq + 1);
        } else if (option == "--invoke") {
            invoke = value;
        } else if (option == "--result") {
            onlyResult = value;
        } else {
            return usage();
        }
    }
    if (!formsGiven) {
        env.forms.push_back({0, L"main", false});
    }
    // The registry keeps modules in name order.
    std::sort(env.modules.begin(), env.modules.end());
    env.values.exeFolder = vz::manifestFolderFromExePath(exe);
    env.values.exeFile = vz::fileNameFromPath(exe);

    if (!invoke.empty()) {
        std::printf("%s\n", vz::wideToUtf8(vz::answerCallRequest(invoke, env)).c_str());
        return 0;
    }
    const wchar_t* names[] = {L"pelk.hasEI", L"pelk.initialise", L"pelk.initforms", L"pelk.initppsv"};
    bool printed = false;
    for (const wchar_t* name : names) {
        std::wstring request = handshakeRequest(name, caller);
        if (std::wstring(name) == L"pelk.hasEI") {
            // The bridge movie sends hasEI with the single argument null.
            request =
                L"<invoke name=\"pelk.hasEI\" returntype=\"xml\"><arguments><null/></arguments></invoke>";
        }
        const std::wstring answer = vz::answerCallRequest(request, env);
        if (onlyResult.empty()) {
            std::printf("%s\t%s\n", vz::wideToUtf8(name).c_str(), vz::wideToUtf8(answer).c_str());
            printed = true;
        } else if (onlyResult == name) {
            std::printf("%s\n", vz::wideToUtf8(answer).c_str());
            printed = true;
        }
    }
    if (!printed) {
        std::fprintf(stderr, "vzbridge-texts: unknown request %s\n", vz::wideToUtf8(onlyResult).c_str());
        return 2;
    }
    return 0;
}
