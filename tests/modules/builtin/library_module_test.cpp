// pelk.Application.Library driven through the registry's dispatch, writing into a private folder.
#include "fake_host.h"

#include "modules/builtin/library_module.h"
#include "modules/module_registry.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "tests/support/test_form_directory.h"
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using vz::LibraryModule;
using vz::ModuleRegistry;
using vz::test::FakeForm;
using vz::test::FakeHost;

std::vector<std::uint8_t> bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class LibraryModuleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(LibraryModule::instance().registerMethods());
        ModuleRegistry::instance().addModule(LibraryModule::instance().name, &LibraryModule::instance());
    }

    void SetUp() override {
        folder = fs::temp_directory_path() / ("vz_library_" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        host.library = {{L"a.txt", bytes("abc")},
                        {L"b.bin", {0x01, 0x02, 0x00, 0x04}},
                        {L"z.dat", bytes(std::string(100000, 'z'))}};
        vz::setBuiltinHost(&host);
        vz::test::testForms(ModuleRegistry::instance()).add(0, &form);
        wchar_t current[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, current);
        savedCurrent = current;
    }

    void TearDown() override {
        SetCurrentDirectoryW(savedCurrent.c_str());
        vz::test::testForms(ModuleRegistry::instance()).remove(0);
        vz::setBuiltinHost(nullptr);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    std::wstring call(const std::wstring& method, const std::vector<std::wstring>& arguments = {}) {
        return ModuleRegistry::instance().dispatch(L"pelk.Application.Library." + method, L"0",
                                                   vz::test::encodeArguments(arguments));
    }

    std::size_t filesIn(const fs::path& path) {
        std::size_t n = 0;
        for (const auto& entry : fs::recursive_directory_iterator(path)) {
            n += entry.is_regular_file() ? 1 : 0;
        }
        return n;
    }

    FakeHost host;
    FakeForm form{0, L"main"};
    fs::path folder;
    std::wstring savedCurrent;
};

// Catches a wrong method table or identity.
TEST_F(LibraryModuleTest, RegistersTheFiveCommands) {
    const LibraryModule& module = LibraryModule::instance();
    EXPECT_EQ(module.name, L"pelk.Application.Library");
    EXPECT_EQ(module.version, L"1.0.0");
    EXPECT_EQ(module.author, L"Tolvane");
    ASSERT_EQ(module.methods.size(), 5u);
    for (const wchar_t* name : {L"extractAllToDir", L"extractAllToExecPath", L"extractToExecPath",
                                L"extractToFile", L"extractToVar"}) {
        EXPECT_NE(module.findMethod(name), nullptr) << name;
    }
}

// Catches a file created for a name the project does not hold, and an old file only partly
// overwritten (its tail left behind).
TEST_F(LibraryModuleTest, ExtractToFileWritesWholeFilesOnly) {
    const fs::path target = folder / "out.txt";
    EXPECT_EQ(call(L"extractToFile", {L"missing.txt", target.wstring()}), L"");
    EXPECT_FALSE(fs::exists(target));

    std::ofstream(target, std::ios::binary) << "a much longer old content";
    EXPECT_EQ(call(L"extractToFile", {L"a.txt", target.wstring()}), L"");
    EXPECT_EQ(readAll(target), "abc");

    const fs::path binary = folder / "b.bin";
    call(L"extractToFile", {L"b.bin", binary.wstring()});
    EXPECT_EQ(readAll(binary), std::string("\x01\x02\x00\x04", 4));

    // Too few or empty arguments write nothing.
    call(L"extractToFile", {L"a.txt"});
    call(L"extractToFile", {L"a.txt", L""});
    call(L"extractToFile", {L"", (folder / "empty-name").wstring()});
    EXPECT_EQ(filesIn(folder), 2u);
}

// Catches a folder written with and without its final backslash going to different places, a
// missing folder being created, and one failing file stopping the others.
TEST_F(LibraryModuleTest, ExtractAllToDir) {
    const std::wstring plain = folder.wstring();
    call(L"extractAllToDir", {plain});
    EXPECT_EQ(filesIn(folder), 3u);
    EXPECT_EQ(readAll(folder / "a.txt"), "abc");
    EXPECT_EQ(fs::file_size(folder / "z.dat"), 100000u);
    fs::remove(folder / "a.txt");
    fs::remove(folder / "z.dat");
    call(L"extractAllToDir", {plain + L"\\"});
    EXPECT_EQ(filesIn(folder), 3u);

    const fs::path missing = folder / "no" / "such";
    call(L"extractAllToDir", {missing.wstring()});
    EXPECT_FALSE(fs::exists(folder / "no"));

    // b.bin cannot be written (a folder holds its name); a.txt and z.dat still are.
    const fs::path other = folder / "other";
    fs::create_directories(other / "b.bin");
    call(L"extractAllToDir", {other.wstring()});
    EXPECT_EQ(readAll(other / "a.txt"), "abc");
    EXPECT_TRUE(fs::exists(other / "z.dat"));
    EXPECT_TRUE(fs::is_directory(other / "b.bin"));

    call(L"extractAllToDir", {L""});
    call(L"extractAllToDir");
}

// Catches the ExecPath commands using the executable's folder instead of the current one, and
// an empty target name writing a file named after the folder.
TEST_F(LibraryModuleTest, ExecPathCommandsUseTheCurrentFolder) {
    ASSERT_TRUE(SetCurrentDirectoryW(folder.wstring().c_str()));
    call(L"extractToExecPath", {L"a.txt", L""});
    call(L"extractToExecPath", {L"", L"x.txt"});
    EXPECT_EQ(filesIn(folder), 0u);
    call(L"extractToExecPath", {L"a.txt", L"copy.txt"});
    EXPECT_EQ(readAll(folder / "copy.txt"), "abc");

    // Names with folder parts are concatenated; a missing folder is not created.
    call(L"extractToExecPath", {L"a.txt", L"sub\\x.txt"});
    EXPECT_FALSE(fs::exists(folder / "sub"));
    fs::create_directories(folder / "sub");
    call(L"extractToExecPath", {L"a.txt", L"sub\\x.txt"});
    EXPECT_EQ(readAll(folder / "sub" / "x.txt"), "abc");

    fs::remove(folder / "copy.txt");
    fs::remove_all(folder / "sub");
    call(L"extractAllToExecPath");
    EXPECT_EQ(filesIn(folder), 3u);
    EXPECT_EQ(readAll(folder / "a.txt"), "abc");
}

// Catches text read past a zero byte, bytes above 0x7F decoded as UTF-8 or a code page, and a
// missing name answered without the quotes.
TEST_F(LibraryModuleTest, ExtractToVar) {
    host.library[L"latin.txt"] = {'c', 'a', 'f', 0xE9};
    host.library[L"quote.txt"] = bytes("say \"hi\"");
    struct Case {
        std::vector<std::wstring> arguments;
        std::wstring result;
    };
    const Case cases[] = {
        {{L"a.txt"}, L"\"abc\""},
        {{L"b.bin"}, L"\"\x01\x02\""},
        {{L"latin.txt"}, L"\"caf\u00e9\""},
        {{L"quote.txt"}, L"\"say \"hi\"\""},
        {{L"missing"}, L"\"\""},
        {{L"A.TXT"}, L"\"\""},
        {{}, L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(call(L"extractToVar", c.arguments), c.result);
    }
}

} // namespace
