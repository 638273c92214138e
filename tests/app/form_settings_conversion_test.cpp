// A stored form record turned into the settings a form is made from: the movie's way out of the
// record, and the version byte of movies older than the bridge movie loads.
#include "app/form_settings_conversion.h"

#include <gtest/gtest.h>

#include <vector>

#include "container/scramble.h"
#include "forms/movie_loader.h"
#include "tests/support/fake_swf.h"

namespace vz {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes movieOfVersion(std::uint8_t version) {
    test::MovieRecipe recipe;
    recipe.version = version;
    return test::makeMovie(recipe);
}

// Catches an older movie kept in memory reaching the player with its own version (the bridge
// movie loads it only as version 8), a newer one changed, and a movie left in the executable
// being read into memory to change that one byte (the bridge path raises it as it writes the
// movie out: the settings must carry the file's source itself).
TEST(FormSettingsConversion, OlderMoviesAreRaisedToEightWithoutReadingALargeOneIn) {
    struct Case {
        std::uint8_t stored;
        bool leftInFile;
        std::uint8_t given;
    };
    const Case cases[] = {
        {6, false, 8}, {7, false, 8}, {8, false, 8}, {10, false, 10}, {7, true, 7}, {10, true, 10},
    };
    for (const Case& c : cases) {
        const Bytes plain = movieOfVersion(c.stored);
        ASSERT_GE(plain.size(), 4u);
        container::FormRecord record;
        SharedBytes fileSource;
        if (c.leftInFile) {
            fileSource = bytesInMemory(Bytes(plain));
            record.largeMovie = fileSource;
        } else {
            record.movie = container::movieScramble(plain, container::addendOf(container::BlockKind::Movie));
        }
        const FormSettings settings = formSettingsFromRecord(record);
        EXPECT_EQ(movieVersion(settings.movie), c.given) << int(c.stored) << (c.leftInFile ? " in file" : "");
        if (c.leftInFile) {
            EXPECT_EQ(settings.movie.get(), fileSource.get()) << "the movie was read out of its source";
        }
        // Everything but the version byte is the stored movie.
        const std::optional<Bytes> given = readAllBytes(*settings.movie);
        ASSERT_TRUE(given);
        Bytes expected = plain;
        expected[3] = c.given;
        EXPECT_EQ(*given, expected);
    }
}

} // namespace
} // namespace vz
