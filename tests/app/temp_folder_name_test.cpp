// The temporary folder's naming rule, native in every tree.
#include "app/temp_folder_name.h"

#include <gtest/gtest.h>

namespace vz {
namespace {

// Catches wrong bits taken from the clock and ids, or leading zeros / upper case in the name.
TEST(TempFolderNameTest, ValueAndName) {
    EXPECT_EQ(tempFolderValue(0x12345678u, 0x0000FFFFu, 0x0000ABCDu), 0x1234u << 16 | (0xABCDu ^ 0xFFFFu));
    EXPECT_EQ(tempFolderValue(0xAAAA0000u, 0x00010001u, 0x00000001u), 0xAAAB0000u);
    EXPECT_EQ(tempFolderName(L"C:\\Temp\\", 0x00ab0c0du), L"C:\\Temp\\wrdab0c0d.~lk");
    EXPECT_EQ(tempFolderName(L"C:\\Temp\\", 0), L"C:\\Temp\\wrd0.~lk");
    EXPECT_EQ(pluginModuleFileName(L"C:\\t\\wrd1.~lk", 2), L"C:\\t\\wrd1.~lk\\2.pelkd");
    EXPECT_EQ(pluginModuleFileName(L"C:\\", 0), L"C:\\0.pelkd");
}

// Catches retries that repeat a name or stop at the top of the value range.
TEST(TempFolderNameTest, CandidatesStepFromTheComputedValue) {
    EXPECT_EQ(tempFolderCandidate(0x1234u, 0), 0x1234u);
    EXPECT_EQ(tempFolderCandidate(0x1234u, 3), 0x1237u);
    EXPECT_EQ(tempFolderCandidate(0xFFFFFFFFu, 1), 0u);
    EXPECT_GT(kTempFolderAttempts, 1u);
}

} // namespace
} // namespace vz
