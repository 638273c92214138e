// The private temporary folder's creation against folders that exist already, in a TMP of the
// test's own, and the plug-in modules written into it.
#include "app/temp_folder.h"
#include "app/temp_folder_name.h"
#include "container/container_writer.h"
#include "platform/read_file.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace vz {
namespace {

namespace fs = std::filesystem;

// Points TMP and TEMP at a fresh folder for the test's life, then puts them back.
class PrivateTemp {
public:
    PrivateTemp() {
        wchar_t base[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH + 1, base);
        folder_ = fs::path(base) / (L"vztf" + std::to_wstring(GetCurrentProcessId()));
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        fs::create_directories(folder_);
        for (const wchar_t* name : {L"TMP", L"TEMP"}) {
            wchar_t value[MAX_PATH + 1] = {};
            saved_.push_back(GetEnvironmentVariableW(name, value, MAX_PATH + 1) ? value : L"");
            SetEnvironmentVariableW(name, (folder_.wstring() + L"\\").c_str());
        }
    }
    ~PrivateTemp() {
        SetEnvironmentVariableW(L"TMP", saved_[0].empty() ? nullptr : saved_[0].c_str());
        SetEnvironmentVariableW(L"TEMP", saved_[1].empty() ? nullptr : saved_[1].c_str());
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    PrivateTemp(const PrivateTemp&) = delete;
    PrivateTemp& operator=(const PrivateTemp&) = delete;

    const fs::path& folder() const { return folder_; }
    fs::path named(std::uint32_t value) const { return tempFolderName(folder_.wstring() + L"\\", value); }
    std::size_t entries() const {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_)) {
            ++n;
        }
        return n;
    }

private:
    fs::path folder_;
    std::vector<std::wstring> saved_;
};

constexpr std::uint32_t kValue = 0xFFFFFFFEu;

// Catches a start that fails when a stale folder holds the computed name, and a stale folder
// that is reused or emptied.
TEST(TempFolderTest, ExistingFoldersAreSkippedAndLeftAlone) {
    PrivateTemp temp;
    // The computed name and the next one are taken; the third (wrapping past 0xFFFFFFFF) is free.
    for (const std::uint32_t value : {kValue, kValue + 1}) {
        fs::create_directories(temp.named(value));
        ASSERT_TRUE(writeWholeFile(temp.named(value) / L"keep.txt", std::vector<std::uint8_t>{7}));
    }
    const std::optional<std::wstring> made = createTempFolderWithValue(kValue);
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(fs::path(*made), temp.named(0));
    EXPECT_TRUE(fs::is_directory(*made));
    for (const std::uint32_t value : {kValue, kValue + 1}) {
        EXPECT_EQ(readWholeFile(temp.named(value) / L"keep.txt"), (std::vector<std::uint8_t>{7}));
    }
    removeTempFolder(*made);
    EXPECT_FALSE(fs::exists(*made));
}

// Catches an unbounded search, and a failure that creates something anyway.
TEST(TempFolderTest, EveryNameTakenFails) {
    PrivateTemp temp;
    for (unsigned attempt = 0; attempt < kTempFolderAttempts; ++attempt) {
        fs::create_directories(temp.named(tempFolderCandidate(kValue, attempt)));
    }
    EXPECT_FALSE(createTempFolderWithValue(kValue).has_value());
    EXPECT_EQ(temp.entries(), kTempFolderAttempts);
    // One name fewer taken: the last attempt succeeds.
    fs::remove(temp.named(tempFolderCandidate(kValue, kTempFolderAttempts - 1)));
    const std::optional<std::wstring> made = createTempFolderWithValue(kValue);
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(fs::path(*made), temp.named(tempFolderCandidate(kValue, kTempFolderAttempts - 1)));
}

// Catches a temporary path that does not exist being retried or reported as made.
TEST(TempFolderTest, MissingTemporaryPathFails) {
    PrivateTemp temp;
    const fs::path missing = temp.folder() / L"gone";
    SetEnvironmentVariableW(L"TMP", (missing.wstring() + L"\\").c_str());
    SetEnvironmentVariableW(L"TEMP", (missing.wstring() + L"\\").c_str());
    EXPECT_FALSE(createTempFolderWithValue(kValue).has_value());
    EXPECT_FALSE(fs::exists(missing));
}

using Bytes = std::vector<std::uint8_t>;

// Catches plug-in modules written scrambled (the mask changes with each byte's index, so a large
// module shows a mask applied from the wrong index), under another file's name or out of order
// (the registry loads "<index>.pelkd" in the order the folder lists them), and an empty module
// being skipped.
TEST(PluginModuleFiles, EachModuleIsWrittenUnscrambledUnderItsIndex) {
    PrivateTemp temp;
    Bytes large(3 * 1024 * 1024 + 5);
    for (std::size_t i = 0; i < large.size(); ++i) {
        large[i] = static_cast<std::uint8_t>(i * 7 + i / 1024);
    }
    const std::vector<Bytes> plain = {Bytes{'M', 'Z', 1, 2, 3}, Bytes{}, large};
    std::vector<container::EmbeddedBlob> modules;
    for (const Bytes& module : plain) {
        modules.push_back(container::makeBlob(module));
    }
    std::vector<std::wstring> extracted;
    ASSERT_TRUE(writePluginModules(temp.folder().wstring(), std::move(modules), extracted));
    ASSERT_EQ(extracted.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(extracted[i], pluginModuleFileName(temp.folder().wstring(), i));
        EXPECT_EQ(readWholeFile(fs::path(extracted[i])), plain[i]) << i;
    }
}

// Catches a module written into a folder that is gone being reported as written, or listed for
// clean-up.
TEST(PluginModuleFiles, AFolderThatIsGoneFailsTheFirstModule) {
    PrivateTemp temp;
    const fs::path missing = temp.folder() / L"gone";
    std::vector<container::EmbeddedBlob> modules = {container::makeBlob(Bytes{1, 2, 3})};
    std::vector<std::wstring> extracted;
    EXPECT_FALSE(writePluginModules(missing.wstring(), std::move(modules), extracted));
    EXPECT_TRUE(extracted.empty());
    EXPECT_FALSE(fs::exists(missing));
}

} // namespace
} // namespace vz
