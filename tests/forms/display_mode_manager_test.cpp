// The display-mode manager: its mode list and opening DirectDraw when first used.
#include "forms/display_mode_manager.h"

#include <gtest/gtest.h>

#include <vector>

namespace vz {
namespace {

// Catches modes below the minimum kept, duplicates, or a 16-bit mode not raised to 32 bits.
TEST(DisplayModeManagerTest, ModeListFiltersAndUpgrades) {
    std::vector<DisplayMode> modes;
    DisplayModeManager::addMode(modes, {640, 480, 16, 60});
    DisplayModeManager::addMode(modes, {639, 480, 32, 60});
    DisplayModeManager::addMode(modes, {800, 479, 32, 60});
    DisplayModeManager::addMode(modes, {800, 600, 8, 60});
    DisplayModeManager::addMode(modes, {640, 480, 32, 60});
    DisplayModeManager::addMode(modes, {640, 480, 16, 75});
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_EQ(modes[0].bitsPerPixel, 32u);
    EXPECT_EQ(modes[1].refreshRate, 75u);
}

// Catches a manager that cannot open DirectDraw here or keeps it after release.
TEST(DisplayModeManagerTest, OpensAndReleases) {
    DisplayModeManager manager;
    ASSERT_TRUE(manager.initialise(nullptr));
    EXPECT_TRUE(manager.isOpen());
    manager.release();
    EXPECT_FALSE(manager.isOpen());
    EXPECT_TRUE(manager.modes().empty());
}

// Catches DirectDraw opened by prepare (start-up must load nothing), a first use that cannot open
// it, and a second use that opens it again (its mode list would be rebuilt each time).
TEST(DisplayModeManagerTest, OpensOnFirstUse) {
    DisplayModeManager manager;
    manager.prepare(nullptr);
    EXPECT_FALSE(manager.isOpen());
    ASSERT_TRUE(manager.ensureOpen());
    EXPECT_TRUE(manager.isOpen());
    const auto* modes = manager.modes().data();
    ASSERT_TRUE(manager.ensureOpen());
    EXPECT_EQ(manager.modes().data(), modes);
    manager.release();
    EXPECT_FALSE(manager.isOpen());
}

} // namespace
} // namespace vz
