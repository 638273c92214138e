// The base classes of every runtime module and method, built-in or from a plug-in library.
// Plug-in libraries are built separately and reach these objects through their virtual tables:
// never reorder, insert or remove a virtual function or a data member. A plug-in must be built
// with the same compiler family and standard library as the runtime (the tables hold
// std::wstring and std::map). Nothing may throw across these functions.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vz {

class FormInterface;
class PluginHost;

// One method of a module; one heap object per method, owned by its module.
class RuntimeMethod {
public:
    // Slot 0.
    virtual ~RuntimeMethod() = default;
    // Slot 1. `form` is the calling form, never null; `arguments` is the decoded argument list.
    // Gives the result text (stored in `resultText`); the pointer stays valid until the method is
    // invoked again, so the caller copies it at once.
    virtual const wchar_t* invoke(FormInterface* form, const std::vector<std::wstring>& arguments) = 0;
    // Slot 2. Unique and case-sensitive within the module; property accessors are "get"/"set"
    // followed by the property name (getfilename, settitle).
    virtual std::wstring getName() const = 0;

    // The method's last result.
    std::wstring resultText;

protected:
    RuntimeMethod() = default;
    RuntimeMethod(const RuntimeMethod&) = delete;
    RuntimeMethod& operator=(const RuntimeMethod&) = delete;

    // Stores the result and gives the pointer `invoke` returns.
    const wchar_t* setResult(std::wstring text) {
        resultText = std::move(text);
        return resultText.c_str();
    }
};

// A method whose name is fixed at construction: the usual way to write one.
class NamedRuntimeMethod : public RuntimeMethod {
public:
    std::wstring getName() const override { return methodName_; }

protected:
    explicit NamedRuntimeMethod(std::wstring name) : methodName_(std::move(name)) {}

private:
    std::wstring methodName_;
};

// A module: a dotted name movies call it by (pelk.Application.Timer) and its methods.
class RuntimeModule {
public:
    // Ordered as std::wstring compares, looked up by a view too (std::less<> adds nothing to the
    // table's layout: tables of plug-ins built before it read the same).
    using MethodTable = std::map<std::wstring, std::unique_ptr<RuntimeMethod>, std::less<>>;

    // Slot 0. Releases the methods with the base implementation; a module with its own
    // `releaseMethods` calls it from its own destructor, so that nothing it started outlives it.
    virtual ~RuntimeModule() { RuntimeModule::releaseMethods(); }
    // Slot 1. Creates every method and adds it with `addMethod`; false fails registration.
    virtual bool registerMethods() = 0;
    // Slot 2. Destroys every method and empties the table.
    virtual void releaseMethods() { methods.clear(); }
    // Slot 3. Periodic work on the command thread (every 40 ms once start-up is complete). It runs
    // concurrently with the methods: a module that works here guards what it shares with them.
    virtual void tick() = 0;

    // Inserts the method under its own name; a name already present keeps its first method and
    // the new one is destroyed. Gives true when the method was added.
    bool addMethod(std::unique_ptr<RuntimeMethod> method) {
        if (!method) {
            return false;
        }
        std::wstring key = method->getName();
        return methods.try_emplace(std::move(key), std::move(method)).second;
    }

    // The method of that name (exact, case-sensitive) or null.
    RuntimeMethod* findMethod(std::wstring_view methodName) const {
        auto it = methods.find(methodName);
        return it == methods.end() ? nullptr : it->second.get();
    }

    // Data members, in this order.
    std::wstring author;
    std::wstring version;
    std::wstring name; // the registry key
    MethodTable methods;
    PluginHost* host = nullptr; // set by the registry for plug-in modules (sdk/plugin_host.h)
    std::int32_t reserved = 1;

protected:
    RuntimeModule(std::wstring moduleAuthor, std::wstring moduleVersion, std::wstring moduleName)
        : author(std::move(moduleAuthor)), version(std::move(moduleVersion)), name(std::move(moduleName)) {}
    RuntimeModule(const RuntimeModule&) = delete;
    RuntimeModule& operator=(const RuntimeModule&) = delete;
};

} // namespace vz
