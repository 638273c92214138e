// The method object of every built-in command: a name and the function that runs the command.
#pragma once

#include "modules/builtin/builtin_support.h"
#include "sdk/runtime_module.h"

#include <functional>
#include <string>

namespace vz {

class FormInterface;

namespace builtin {

class BuiltinMethod final : public NamedRuntimeMethod {
public:
    using Command = std::function<std::wstring(FormInterface&, const Arguments&)>;

    BuiltinMethod(std::wstring name, Command command)
        : NamedRuntimeMethod(std::move(name)), command_(std::move(command)) {}

    const wchar_t* invoke(FormInterface* form, const std::vector<std::wstring>& arguments) override {
        if (!form) {
            return setResult({});
        }
        return setResult(command_(*form, arguments));
    }

private:
    Command command_;
};

// Adds one method per (name, member function) pair of a module's command table.
template <typename Module, std::size_t N>
void addCommands(
    Module& module,
    const std::pair<const wchar_t*, std::wstring (Module::*)(FormInterface&, const Arguments&)> (&table)[N]) {
    for (const auto& [methodName, command] : table) {
        const auto member = command;
        module.addMethod(std::make_unique<BuiltinMethod>(
            methodName, [&module, member](FormInterface& form, const Arguments& args) {
                return (module.*member)(form, args);
            }));
    }
}

} // namespace builtin
} // namespace vz
