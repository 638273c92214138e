// Forms made for real over the recording stand-in player, each in a private temporary folder that
// is removed afterwards. Shared by the window tests of this folder.
#pragma once

#include "forms/form.h"
#include "tests/support/fake_player_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vz::test {

class FormWindowFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerFormWindowClass(GetModuleHandleW(nullptr)); }
    void SetUp() override {
        wchar_t base[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH + 1, base);
        temp = std::filesystem::path(base) / (L"vzwindows" + std::to_wstring(GetCurrentProcessId()));
        std::filesystem::create_directories(temp);
    }
    void TearDown() override {
        forms.clear();
        std::error_code ignored;
        std::filesystem::remove_all(temp, ignored);
    }

    // A form made from the settings; null when its creation failed (the form is kept either way,
    // as the application keeps a failed main form until clean-up).
    Form* create(std::int32_t id, const FormSettings& settings) {
        forms.push_back(
            std::make_unique<Form>(id, nullptr, GetModuleHandleW(nullptr), nullptr, player, services));
        Form* form = forms.back().get();
        return form->createFromSettings(GetModuleHandleW(nullptr), settings, temp.wstring()) ? form : nullptr;
    }

    // The smallest movie that loads (version 9, from memory).
    static std::vector<std::uint8_t> movieOfVersion9() { return {'F', 'W', 'S', 9, 0, 0, 0, 0}; }

    std::filesystem::path temp;
    FakePlayerHost player;
    FakeServices services;
    std::vector<std::unique_ptr<Form>> forms;
};

} // namespace vz::test
