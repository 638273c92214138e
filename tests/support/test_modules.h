// Small modules for tests: methods that record their calls and return fixed texts.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sdk/runtime_module.h"

namespace vz::test {

// A method that records each call and answers with a function of its arguments.
class RecordingMethod : public NamedRuntimeMethod {
public:
    using Answer = std::function<std::wstring(const std::vector<std::wstring>&)>;
    RecordingMethod(std::wstring name, Answer answer, std::vector<std::wstring>* log = nullptr)
        : NamedRuntimeMethod(std::move(name)), answer_(std::move(answer)), log_(log) {}

    const wchar_t* invoke(FormInterface* form, const std::vector<std::wstring>& arguments) override {
        lastForm = form;
        lastArguments = arguments;
        ++calls;
        if (log_ != nullptr) {
            log_->push_back(getName());
        }
        return setResult(answer_(arguments));
    }

    FormInterface* lastForm = nullptr;
    std::vector<std::wstring> lastArguments;
    int calls = 0;

private:
    Answer answer_;
    std::vector<std::wstring>* log_;
};

// A module whose methods are handed in before registration.
class TestModule : public RuntimeModule {
public:
    explicit TestModule(std::wstring moduleName, bool registers = true)
        : RuntimeModule(L"Tolvane", L"1.0.0", std::move(moduleName)), registers_(registers) {}

    // Adds a method now and gives a pointer to it (the module owns it).
    RecordingMethod* add(std::wstring methodName, RecordingMethod::Answer answer,
                         std::vector<std::wstring>* log = nullptr) {
        auto method = std::make_unique<RecordingMethod>(std::move(methodName), std::move(answer), log);
        RecordingMethod* raw = method.get();
        return addMethod(std::move(method)) ? raw : nullptr;
    }

    bool registerMethods() override {
        ++registerCalls;
        return registers_;
    }
    void releaseMethods() override {
        ++releaseCalls;
        RuntimeModule::releaseMethods();
    }
    void tick() override {}

    int registerCalls = 0;
    int releaseCalls = 0;

private:
    bool registers_;
};

inline RecordingMethod::Answer fixed(std::wstring text) {
    return [text](const std::vector<std::wstring>&) { return text; };
}

} // namespace vz::test
