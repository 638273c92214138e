// The lock library written into a folder, recorded, loaded and bound the way start-up binds it
// for the Kiosk module, and its failures: no bytes, a folder that cannot take the file, bytes that
// are no library, a library that lacks an entry point.
#include "app/kiosk_lock_binding.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vz {
namespace {

namespace fs = std::filesystem;

fs::path windowsPath(const std::string& unixPath) {
    std::wstring wide(unixPath.begin(), unixPath.end());
    if (!wide.empty() && wide[0] == L'/') {
        wide = L"Z:" + wide;
    }
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    return fs::path(wide);
}

std::vector<std::uint8_t> fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class KioskLockBindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vz_kiosk_bind_" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        library.unload();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    fs::path folder;
    std::vector<std::wstring> extracted;
    LockLibrary library;
};

// Catches a binding that does not write the file under its name, forgets to record it, or leaves
// an entry point unbound; and an unload that keeps the file locked or the calls callable.
TEST_F(KioskLockBindingTest, WritesRecordsLoadsAndBindsTheLibrary) {
    const std::vector<std::uint8_t> bytes = fileBytes(windowsPath(VZ_KIOSK_LOCK_DLL));
    ASSERT_FALSE(bytes.empty());
    const auto bound = bindKioskLockLibrary(bytes, folder.wstring(), extracted, library);
    ASSERT_TRUE(bound.has_value());
    const fs::path file = folder / L"vavOrar2.dll";
    EXPECT_EQ(fileBytes(file), bytes);
    EXPECT_EQ(extracted, std::vector<std::wstring>{file.wstring()});
    EXPECT_EQ(bound->folder, folder.wstring());
    ASSERT_NE(bound->calls, nullptr);
    EXPECT_TRUE(library.loaded());
    for (std::size_t i = 0; i < kLockLibraryEntryPoints.size(); ++i) {
        EXPECT_NE(library.entryPoint(i), nullptr) << kLockLibraryEntryPoints[i];
    }
    ASSERT_NE(bound->calls->disableItem, nullptr);
    EXPECT_EQ(bound->calls->disableItem(5, 0), 1);

    library.unload();
    EXPECT_FALSE(library.loaded());
    EXPECT_EQ(bound->calls->disableKey, nullptr) << "the module's calls go dead with the library";
    EXPECT_TRUE(fs::remove(file)) << "the file is free once the library is unloaded";
}

// Catches a start-up that goes on without a library, and a partial file left behind.
TEST_F(KioskLockBindingTest, FailuresBindNothing) {
    EXPECT_FALSE(bindKioskLockLibrary({}, folder.wstring(), extracted, library).has_value()) << "no resource";
    EXPECT_TRUE(extracted.empty());
    EXPECT_FALSE(fs::exists(folder / L"vavOrar2.dll"));

    const fs::path missing = folder / L"not-there";
    EXPECT_FALSE(
        bindKioskLockLibrary(std::vector<std::uint8_t>{1, 2, 3}, missing.wstring(), extracted, library)
            .has_value())
        << "a folder that cannot take the file";
    EXPECT_TRUE(extracted.empty());
    EXPECT_FALSE(fs::exists(missing));

    EXPECT_FALSE(
        bindKioskLockLibrary(std::vector<std::uint8_t>{'M', 'Z', 0, 0}, folder.wstring(), extracted, library)
            .has_value())
        << "bytes that are no library";
    EXPECT_FALSE(library.loaded());

    // A real library without the lock library's entry points.
    const std::vector<std::uint8_t> other = fileBytes(windowsPath(VZ_OTHER_DLL));
    ASSERT_FALSE(other.empty());
    const fs::path otherFolder = folder / L"other";
    fs::create_directories(otherFolder);
    EXPECT_FALSE(bindKioskLockLibrary(other, otherFolder.wstring(), extracted, library).has_value());
    EXPECT_FALSE(library.loaded());
}

} // namespace
} // namespace vz
