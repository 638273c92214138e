// Special folders, the temporary and current folders, and folder-tree deletion.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>

#include "platform/folder_delete.h"
#include "platform/special_folders.h"

namespace vz {
namespace {

bool exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(SpecialFolders, KnownAndUnknownIds) {
    // Catches a final backslash left on, a failure that is not the empty text, or the item list
    // asked of the wrong id.
    const std::wstring windows = specialFolderPath(0x24); // CSIDL_WINDOWS
    ASSERT_FALSE(windows.empty());
    EXPECT_NE(windows.back(), L'\\');
    EXPECT_TRUE(exists(windows));
    wchar_t system[MAX_PATH] = {};
    GetWindowsDirectoryW(system, MAX_PATH);
    EXPECT_EQ(lstrcmpiW(windows.c_str(), system), 0);
    EXPECT_EQ(specialFolderPath(0x7ABC), L"");
}

TEST(SpecialFolders, TempAndCurrentFolder) {
    // Catches the temporary path losing its final backslash or a wrong current directory.
    const std::wstring temp = systemTempPath();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), L'\\');
    wchar_t current[2048] = {};
    GetCurrentDirectoryW(2048, current);
    EXPECT_EQ(currentFolder(), std::wstring(current));
    EXPECT_FALSE(executablePath().empty());
}

TEST(FolderDelete, RemovesWholeTree) {
    // Catches a deletion that leaves nested folders or files behind.
    const std::wstring root = systemTempPath() + L"vz_delete_test_" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((root + L"\\sub").c_str(), nullptr));
    std::ofstream(std::filesystem::path(root + L"\\sub\\file.txt")) << "data";
    std::ofstream(std::filesystem::path(root + L"\\top.bin")) << "x";
    EXPECT_TRUE(deleteFolderTree(root));
    EXPECT_FALSE(exists(root));
    // A folder that is already gone counts as deleted.
    EXPECT_TRUE(deleteFolderTree(root));
}

TEST(FolderDelete, RefusesPathsThatWidenTheDeletion) {
    // Catches an empty, relative, root or wildcard path reaching the shell's delete operation.
    struct Case {
        std::wstring path;
        bool deletable;
    } cases[] = {
        {L"", false},
        {L"relative\\folder", false},
        {L"C:", false},
        {L"C:\\", false},
        {L"C:folder", false},
        {L"C:\\*", false},
        {L"C:\\temp\\a?", false},
        {L"\\\\server\\share", false},
        {L"\\\\server\\share\\", false},
        {L"\\\\server\\share\\dir", true},
        {L"C:\\temp\\wrd1.~lk", true},
        {L"C:\\temp\\wrd1.~lk\\", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isDeletableFolderPath(c.path), c.deletable) << std::string(c.path.begin(), c.path.end());
    }
    EXPECT_FALSE(deleteFolderTree(L"C:\\"));
}

} // namespace
} // namespace vz
