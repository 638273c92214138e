// movie_host: the runtime's side of a movie's calls, for movies played in another player (the
// movie library's tests play them in Ruffle). It answers every request through the runtime's own
// code: request cutting, the start-up handshake and the class manifest, the module registry's
// dispatch (an unknown module is reported as the runtime's error box would be, with the empty
// answer), argument decoding and result encoding. The modules are described: every module of the
// library's script API table, with methods that record their decoded arguments and answer texts
// the driver sets. Events are raised with the runtime's own event texts and delivery code.
//
// One command per line on stdin, one or more answer lines on stdout. Free text travels as hex of
// its UTF-8 bytes (written H below); "-" is the empty text.
//
//   form ID H [transparent]         a form (movies' calls name it by id)
//   api PATH                        registers every module of the table at PATH (hex)
//   omit H                          leaves that module out (a kiosk module in an ordinary project)
//   module H H,H,...                a module of its own with these methods (a plug-in module)
//   answer H H                      the method (full name) answers the text (the method's result)
//   echo H                          the method answers its first argument between double quotes
//   during H EVENT...               when the method runs, it raises the event (see raise)
//   ready                           registers the modules; nothing is answered before it
//   call H                          a request text -> "deliver ID H"... "answer H"
//   raise ID EVENT...               -> "deliver ID H"... "done"; EVENT is one of
//        size max|min|restore|resize CW CH W H | reposition X Y | focus true|false
//        appfocus true|false | appexit | formclose | appminimize | apprestore
//        edge left|right|top|bottom | drop H... | splash | timer N COUNT
//        menu main|context|tray H MODE (a plain word) | call H H H (function, arguments, delimiter)
//        postevent H (a plug-in's event text) | newform ID H (a form created meanwhile)
//   log                             -> "called H ID H..." per method call, "error H" per box, "done"
//   quit
//
// Deliveries are the invoke texts the runtime hands the player's CallFunction ("deliver ID H");
// what it would set through SetVariable, which movies of version 9 and later never see, is
// reported as "variable ID H".
#include "app/registry_environment.h"
#include "bridge/call_execution.h"
#include "bridge/movie_delivery.h"
#include "forms/form_events.h"
#include "forms/menu_click.h"
#include "modules/module_registry.h"
#include "platform/text_conversion.h"
#include "tests/sdk/movie/script_api_table.h"
#include "tests/support/fake_form.h"
#include "tests/support/test_form_directory.h"
#include "tests/support/test_modules.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vz::test::FakeForm;

std::string hex(std::wstring_view text) {
    static const char digits[] = "0123456789abcdef";
    const std::string bytes = vz::wideToUtf8(text);
    if (bytes.empty()) {
        return "-";
    }
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::wstring unhex(const std::string& text) {
    if (text == "-") {
        return {};
    }
    std::string bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    }
    return vz::utf8ToWide(bytes).value_or(L"");
}

// What the runtime hands this form's player: CallFunction texts and SetVariable values.
class HostedForm : public FakeForm, private vz::MovieChannel {
public:
    using FakeForm::FakeForm;
    std::function<void(const std::string&)> out;

    void callMovieFunction(const std::wstring& f, const std::wstring& a, const std::wstring& d) override {
        vz::callMovieFunction(*this, vz::movieRouteOf(*this), f, a, d);
    }
    bool invokeMovieCallback(const std::wstring& invokeText) override {
        return vz::invokeMovieCallback(*this, invokeText);
    }
    void setCallFunctionVariable(const std::wstring& functionName, const std::wstring& joined) override {
        vz::setCallFunctionVariable(*this, functionName, joined);
    }

private:
    bool hasPlayer() override { return true; }
    void callFunction(const std::wstring& invokeText) override {
        out("deliver " + std::to_string(getId()) + " " + hex(invokeText));
    }
    void setVariable(const std::wstring&, const std::wstring& value) override {
        out("variable " + std::to_string(getId()) + " " + hex(value));
    }
};

struct CallRecord {
    std::wstring name;
    std::int32_t formId = 0;
    std::vector<std::wstring> arguments;
};

class Host {
public:
    Host()
        : environment_(
              registry_, [this] { return values_; }, nullptr) {
        values_.exeFolder = vz::manifestFolderFromExePath(L"C:\\VerudevIZ\\demo.exe");
        values_.exeFile = L"demo.exe";
        values_.screenWidth = 1024;
        values_.screenHeight = 768;
        values_.tempPath = L"C:\\windows\\temp\\";
        values_.specialFolders[36] = L"C:\\windows";
        registry_.setErrorReporter([this](const std::wstring& text) { errors_.push_back(text); });
    }

    int run() {
        std::string line;
        while (std::getline(std::cin, line)) {
            std::istringstream in(line);
            std::vector<std::string> w;
            for (std::string word; in >> word;) {
                w.push_back(word);
            }
            if (w.empty()) {
                continue;
            }
            if (w[0] == "quit") {
                return 0;
            }
            bool understood = false;
            try {
                understood = command(w);
            } catch (const std::exception&) {
                // A malformed number or hex text: the driver hears of it instead of a crash.
            }
            if (!understood) {
                emit("error-command " + line);
            }
            std::cout.flush();
        }
        return 0;
    }

private:
    void emit(const std::string& text) { std::cout << text << "\n"; }

    bool command(const std::vector<std::string>& w) {
        const std::string& c = w[0];
        if (c == "form" && w.size() >= 3) {
            addForm(std::stoi(w[1]), unhex(w[2]), w.size() > 3 && w[3] == "transparent");
            emit("ok");
            return true;
        }
        if (c == "api" && w.size() == 2) {
            std::ifstream file(vz::wideToUtf8(unhex(w[1])), std::ios::binary);
            std::stringstream text;
            text << file.rdbuf();
            std::vector<std::string> problems;
            for (const auto& m : vz::test::parseScriptApiTable(text.str(), problems)) {
                described_[m.name] = m.methods;
            }
            if (!file || !problems.empty() || described_.empty()) {
                return false;
            }
            emit("ok");
            return true;
        }
        if (c == "omit" && w.size() == 2) {
            described_.erase(unhex(w[1]));
            emit("ok");
            return true;
        }
        if (c == "module" && w.size() >= 2) {
            std::vector<std::wstring> methods;
            std::istringstream list(w.size() > 2 ? w[2] : "");
            for (std::string name; std::getline(list, name, ',');) {
                methods.push_back(unhex(name));
            }
            described_[unhex(w[1])] = methods;
            emit("ok");
            return true;
        }
        if (c == "answer" && w.size() == 3) {
            answers_[unhex(w[1])] = unhex(w[2]);
            emit("ok");
            return true;
        }
        if (c == "echo" && w.size() == 2) {
            echoes_.insert(unhex(w[1]));
            emit("ok");
            return true;
        }
        if (c == "during" && w.size() >= 3) {
            during_[unhex(w[1])] = std::vector<std::string>(w.begin() + 2, w.end());
            emit("ok");
            return true;
        }
        if (c == "ready") {
            registerModules();
            emit("ok");
            return true;
        }
        if (c == "call" && w.size() == 2) {
            const std::wstring answer = vz::answerCallRequest(unhex(w[1]), environment_);
            emit("answer " + hex(answer));
            return true;
        }
        if (c == "raise" && w.size() >= 3) {
            const bool raised = raise(std::vector<std::string>(w.begin() + 1, w.end()));
            emit("done");
            return raised;
        }
        if (c == "log") {
            for (const CallRecord& r : calls_) {
                std::string text = "called " + hex(r.name) + " " + std::to_string(r.formId);
                for (const std::wstring& a : r.arguments) {
                    text += " " + hex(a);
                }
                emit(text);
            }
            for (const std::wstring& e : errors_) {
                emit("error " + hex(e));
            }
            emit("done");
            return true;
        }
        return false;
    }

    void addForm(std::int32_t id, const std::wstring& name, bool transparent) {
        auto form = std::make_unique<HostedForm>(id, name, transparent);
        form->out = [this](const std::string& text) { emit(text); };
        vz::test::testForms(registry_).add(id, form.get());
        forms_[id] = std::move(form);
    }

    void registerModules() {
        for (const auto& [name, methods] : described_) {
            auto module = std::make_unique<vz::test::TestModule>(name);
            for (const std::wstring& method : methods) {
                const std::wstring full = name + L"." + method;
                // The method keeps its calling form before it asks for its answer.
                auto self = std::make_shared<vz::test::RecordingMethod*>(nullptr);
                *self = module->add(method, [this, full, self](const std::vector<std::wstring>& arguments) {
                    return invoked(full, (*self)->lastForm, arguments);
                });
            }
            registry_.registerModules({module.get()});
            modules_.push_back(std::move(module));
        }
    }

    // The body of every described method (the registry invokes methods only for forms that exist).
    std::wstring invoked(const std::wstring& full, vz::FormInterface* form,
                         const std::vector<std::wstring>& arguments) {
        calls_.push_back({full, form ? form->getId() : -1, arguments});
        const auto event = during_.find(full);
        if (event != during_.end()) {
            raise(event->second);
        }
        if (echoes_.count(full) != 0) {
            return L"\"" + (arguments.empty() ? std::wstring() : arguments[0]) + L"\"";
        }
        const auto answer = answers_.find(full);
        return answer == answers_.end() ? std::wstring() : answer->second;
    }

    bool raise(const std::vector<std::string>& e) {
        const auto found = forms_.find(std::stoi(e[0]));
        if (found == forms_.end() || e.size() < 2) {
            return false;
        }
        HostedForm& form = *found->second;
        const std::string& kind = e[1];
        const auto deliver = [&form](const vz::MovieEvent& m) {
            vz::raiseMovieEvent(form, m.handler, m.arguments, m.delimiter, m.type, m.object, m.fields);
        };
        if (kind == "size" && e.size() == 7) {
            static const std::map<std::string, vz::SizeEvent> kinds = {{"max", vz::SizeEvent::Maximize},
                                                                       {"min", vz::SizeEvent::Minimize},
                                                                       {"restore", vz::SizeEvent::Restore},
                                                                       {"resize", vz::SizeEvent::Resize}};
            const vz::WindowSizes sizes{std::stoi(e[3]), std::stoi(e[4]), std::stoi(e[5]), std::stoi(e[6])};
            deliver(vz::sizeEvent(kinds.at(e[2]), form.name, sizes));
        } else if (kind == "reposition" && e.size() == 4) {
            deliver(vz::formRepositionEvent(form.name, std::stoi(e[2]), std::stoi(e[3])));
        } else if (kind == "focus" && e.size() == 3) {
            deliver(vz::formChangeFocusEvent(form.name, e[2] == "true"));
        } else if (kind == "appfocus" && e.size() == 3) {
            deliver(vz::appChangeFocusEvent(e[2] == "true"));
        } else if (kind == "appexit") {
            deliver(vz::appExitEvent());
        } else if (kind == "formclose") {
            deliver(vz::formCloseEvent());
        } else if (kind == "appminimize") {
            deliver(vz::appMinimizeEvent());
        } else if (kind == "apprestore") {
            deliver(vz::appRestoreEvent());
        } else if (kind == "edge" && e.size() == 3) {
            static const std::map<std::string, vz::ScreenEdge> edges = {{"left", vz::ScreenEdge::Left},
                                                                        {"right", vz::ScreenEdge::Right},
                                                                        {"top", vz::ScreenEdge::Top},
                                                                        {"bottom", vz::ScreenEdge::Bottom}};
            deliver(vz::screenEdgeEvent(edges.at(e[2])));
        } else if (kind == "drop") {
            std::vector<std::wstring> paths;
            for (std::size_t i = 2; i < e.size(); ++i) {
                paths.push_back(unhex(e[i]));
            }
            deliver(vz::dragDropEvent(paths));
        } else if (kind == "splash") {
            deliver(vz::splashClosedEvent());
        } else if (kind == "timer" && e.size() == 4) {
            // The timer module's tick (modules/builtin/timer_module.cpp), which is Windows code.
            const std::wstring id = vz::intToDecimal(std::stoi(e[2]));
            const std::wstring count = vz::intToDecimal(std::stoi(e[3]));
            vz::raiseMovieEvent(form, L"onAppTimer" + id, count, L"@~~@}{~@~@}{~", L"Timer" + id,
                                L"Application.Timer", {{L"count", count}});
        } else if (kind == "menu" && e.size() == 5) {
            static const std::map<std::string, vz::MenuKind> menus = {{"main", vz::MenuKind::Main},
                                                                      {"context", vz::MenuKind::Context},
                                                                      {"tray", vz::MenuKind::Tray}};
            vz::MenuItemRecord record;
            record.text = unhex(e[3]);
            record.kind = menus.at(e[2]);
            vz::deliverMenuClick(form, record, vz::narrowToWide(e[4]));
        } else if (kind == "call" && e.size() == 5) {
            form.callMovieFunction(unhex(e[2]), unhex(e[3]), unhex(e[4]));
        } else if (kind == "newform" && e.size() == 4) {
            // What a successful createForm leaves behind: one more form in the registry.
            addForm(std::stoi(e[2]), unhex(e[3]), false);
        } else if (kind == "postevent" && e.size() == 3) {
            // What a plug-in's postEvent becomes (app/plugin_delivery_host.cpp).
            vz::deliverToMovie(form, std::wstring(vz::kDispatchEventFunction), unhex(e[2]),
                               std::wstring(vz::kEventFieldDelimiter));
        } else {
            return false;
        }
        return true;
    }

    vz::ModuleRegistry registry_;
    vz::ManifestValues values_;
    vz::RegistryCallEnvironment environment_;
    std::map<std::int32_t, std::unique_ptr<HostedForm>> forms_;
    std::map<std::wstring, std::vector<std::wstring>> described_;
    std::vector<std::unique_ptr<vz::test::TestModule>> modules_;
    std::map<std::wstring, std::wstring> answers_;
    std::set<std::wstring> echoes_;
    std::map<std::wstring, std::vector<std::string>> during_;
    std::vector<CallRecord> calls_;
    std::vector<std::wstring> errors_;
};

} // namespace

int main() {
    std::ios::sync_with_stdio(false);
    Host host;
    return host.run();
}
