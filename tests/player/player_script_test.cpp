#include "player/script/player_script.h"

#include <gtest/gtest.h>

// Catches a parser that accepts nothing.
TEST(PlayerScript, ParsesTrace) {
    EXPECT_EQ(vz::player::parseScript("trace hi\n").commands.size(), 1u);
}
