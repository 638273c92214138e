// A form for tests: every operation does nothing except the ones the bridge drives, which
// record what they were given. Portable (no player, no windows).
#pragma once

#include "tests/support/null_form.h"

#include <string>
#include <vector>

namespace vz::testing {

class FakeForm : public vz::test::NullForm {
public:
    explicit FakeForm(std::int32_t id, std::wstring formName = L"main", bool isTransparent = false)
        : id_(id) {
        name = std::move(formName);
        transparent = isTransparent;
    }

    std::int32_t getId() override { return id_; }
    void callMovieFunction(const std::wstring& functionName, const std::wstring& arguments,
                           const std::wstring& delimiter) override {
        calls.push_back(L"callMovieFunction|" + functionName + L"|" + arguments + L"|" + delimiter);
    }
    bool invokeMovieCallback(const std::wstring& invokeText) override {
        calls.push_back(L"invoke|" + invokeText);
        return true;
    }
    void setCallFunctionVariable(const std::wstring& functionName,
                                 const std::wstring& joinedArguments) override {
        calls.push_back(L"variable|" + functionName + L"|" + joinedArguments);
    }

    std::vector<std::wstring> calls;

private:
    std::int32_t id_;
};

} // namespace vz::testing
