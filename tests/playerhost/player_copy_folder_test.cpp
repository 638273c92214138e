// Copies of the player control that a run could not unload, removed by a later start: which
// folders count as stale copies and which stay.
#include "player_fixture.h"

#include "playerhost/player_copy_folder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;
using vz::playerCopyFolderName;
using vz::playerCopyFolderOwner;

// A process id no process has (ids are multiples of four far below this).
constexpr DWORD kEndedProcess = 0xFFFFFFF0u;

// Catches names of other programs taken for ours, and ours not recognised.
TEST(PlayerCopyFolder, NamesCarryTheOwner) {
    EXPECT_EQ(playerCopyFolderName(0x1a4, 3), L"vzplayer-1a4-3.tmp");
    EXPECT_EQ(playerCopyFolderOwner(playerCopyFolderName(0x1a4, 3)), DWORD{0x1a4});
    EXPECT_EQ(playerCopyFolderOwner(playerCopyFolderName(kEndedProcess, 15)), kEndedProcess);
    for (const wchar_t* other :
         {L"vzplayer-.tmp", L"vzplayer--1.tmp", L"vzplayer-1a4.tmp", L"vzplayer-1a4-.tmp",
          L"vzplayer-1a4-3.tmpx", L"vzplayer-1g4-3.tmp", L"vzplayer-123456789-0.tmp", L"vzp1a4f.tmp",
          L"wrd1a4.~lk", L"xvzplayer-1a4-3.tmp", L"vzplayer-1a4-3-4.tmp"}) {
        EXPECT_FALSE(playerCopyFolderOwner(other).has_value())
            << static_cast<int>(std::wstring(other).size());
    }
}

class StaleCopies : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t base[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH + 1, base);
        root = fs::path(base) / (L"vzpc" + std::to_wstring(GetCurrentProcessId()));
        std::error_code ignored;
        fs::remove_all(root, ignored);
        fs::create_directories(root);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // A folder `name` under the root holding the given files.
    fs::path folder(const std::wstring& name, std::initializer_list<const wchar_t*> files) {
        const fs::path path = root / name;
        fs::create_directories(path);
        for (const wchar_t* file : files) {
            std::ofstream(path / file) << "code";
        }
        return path;
    }
    std::wstring tempPath() const { return root.wstring() + L"\\"; }

    fs::path root;
};

// Catches stale copies left for good, and folders removed that are not stale copies of ours:
// a running process's (this one's), one holding more than the copy, another program's, a file.
TEST_F(StaleCopies, OnlyCopiesOfEndedProcessesGo) {
    const fs::path stale = folder(playerCopyFolderName(kEndedProcess, 0), {L"player.ocx"});
    const fs::path staleEmpty = folder(playerCopyFolderName(kEndedProcess, 1), {});
    const fs::path running = folder(playerCopyFolderName(GetCurrentProcessId(), 0), {L"player.ocx"});
    const fs::path more = folder(playerCopyFolderName(kEndedProcess, 2), {L"player.ocx", L"notes.txt"});
    const fs::path otherFile = folder(playerCopyFolderName(kEndedProcess, 3), {L"other.dll"});
    const fs::path foreign = folder(L"vzp1a4f.tmp", {L"player.ocx"});
    std::ofstream(root / playerCopyFolderName(kEndedProcess, 4)) << "a file";

    vz::removeStalePlayerCopies(tempPath());

    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(staleEmpty));
    EXPECT_TRUE(fs::exists(running / L"player.ocx"));
    EXPECT_TRUE(fs::exists(more / L"player.ocx"));
    EXPECT_TRUE(fs::exists(more / L"notes.txt"));
    EXPECT_TRUE(fs::exists(otherFile / L"other.dll"));
    EXPECT_TRUE(fs::exists(foreign / L"player.ocx"));
    EXPECT_TRUE(fs::is_regular_file(root / playerCopyFolderName(kEndedProcess, 4)));
}

// Catches a start that never removes what an earlier run could not: loading the player control
// takes the stale copies away.
TEST_F(StaleCopies, LoadingThePlayerRemovesThem) {
    const fs::path stale = folder(playerCopyFolderName(kEndedProcess, 0), {L"player.ocx"});
    wchar_t saved[MAX_PATH + 1] = {};
    const bool hadTmp = GetEnvironmentVariableW(L"TMP", saved, MAX_PATH + 1) != 0;
    SetEnvironmentVariableW(L"TMP", tempPath().c_str());
    {
        auto host = vz::test::loadHostFromResource();
        EXPECT_TRUE(host);
    }
    SetEnvironmentVariableW(L"TMP", hadTmp ? saved : nullptr);
    EXPECT_FALSE(fs::exists(stale));
}

} // namespace
