// Forms made for real over the recording stand-in player, each test in a private temporary folder
// that is removed afterwards. The fixture of every test of this folder that makes forms.
#pragma once

#include "forms/form.h"
#include "tests/support/fake_player_host.h"
#include "tests/support/test_form_settings.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vz::test {

class FormWindowFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
        InitCommonControlsEx(&controls);
        registerFormWindowClass(GetModuleHandleW(nullptr));
    }
    void SetUp() override {
        wchar_t base[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH + 1, base);
        temp = std::filesystem::path(base) /
               (L"vzforms" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(counter++));
        std::filesystem::create_directories(temp);
    }
    void TearDown() override {
        forms.clear();
        std::error_code ignored;
        std::filesystem::remove_all(temp, ignored);
    }

    // A form made from the settings, kept until the test ends either way (as the application
    // keeps a failed main form until clean-up); its creation is expected to succeed or fail.
    Form* make(std::int32_t id, const FormSettings& settings, bool expectCreated = true,
               HWND owner = nullptr) {
        Form* form = add(id, owner);
        EXPECT_EQ(form->createFromSettings(GetModuleHandleW(nullptr), settings, temp.wstring()),
                  expectCreated);
        return form;
    }
    // The same, null when its creation failed.
    Form* create(std::int32_t id, const FormSettings& settings) {
        Form* form = add(id, nullptr);
        return form->createFromSettings(GetModuleHandleW(nullptr), settings, temp.wstring()) ? form : nullptr;
    }

    std::filesystem::path temp;
    FakePlayerHost player;
    FakeServices services;
    std::vector<std::unique_ptr<Form>> forms;

private:
    Form* add(std::int32_t id, HWND owner) {
        forms.push_back(
            std::make_unique<Form>(id, owner, GetModuleHandleW(nullptr), nullptr, player, services));
        return forms.back().get();
    }

    static inline int counter = 0;
};

} // namespace vz::test
