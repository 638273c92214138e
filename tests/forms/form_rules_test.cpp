// The forms' portable rules, native in every tree: placement from the form record, scale names,
// the older movies' file names, the bridge movie's id stamp and the resource request paths.
#include "forms/form_placement.h"
#include "forms/form_settings.h"
#include "forms/movie_files.h"
#include "forms/size_limits.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace vz {
namespace {

// Catches percent computed in single precision (512) or rounded instead of truncated.
TEST(FormPlacementTest, PercentAndCentringFollowTheRecord) {
    struct Case {
        bool centred;
        int x, y, positionUnit, width, height, sizeUnit;
        FormPlacement expected;
    };
    const Case cases[] = {
        {false, 10, 20, 0, 300, 200, 0, {10, 20, 300, 200}},
        {false, 50, 50, 1, 50, 50, 1, {511, 383, 511, 383}}, // 50 % of 1024 x 768
        {false, 100, 100, 1, 100, 100, 1, {1023, 767, 1023, 767}},
        {false, 10, 20, 7, 300, 200, 9, {0, 0, 0, 0}}, // unknown units give 0
        {true, 999, 999, 0, 301, 201, 0, {512 - 150, 384 - 100, 301, 201}},
        {true, 0, 0, 0, 50, 50, 1, {512 - 255, 384 - 191, 511, 383}}, // centred with its pixel size
        {false, -30, -40, 0, 10, 10, 0, {-30, -40, 10, 10}},
    };
    for (const Case& c : cases) {
        FormSettings s;
        s.centred = c.centred;
        s.x = c.x;
        s.y = c.y;
        s.positionUnit = c.positionUnit;
        s.width = c.width;
        s.height = c.height;
        s.sizeUnit = c.sizeUnit;
        const FormPlacement p = computePlacement(s, 1024, 768);
        EXPECT_EQ(p.x, c.expected.x) << c.x << "," << c.positionUnit;
        EXPECT_EQ(p.y, c.expected.y);
        EXPECT_EQ(p.width, c.expected.width);
        EXPECT_EQ(p.height, c.expected.height);
    }
    EXPECT_EQ(percentOfScreen(1024, 50), 511);
}

// Catches the scale flags mapped to the wrong name.
TEST(FormPlacementTest, ScaleNames) {
    EXPECT_STREQ(scaleName(false, false), L"NoScale");
    EXPECT_STREQ(scaleName(false, true), L"NoScale");
    EXPECT_STREQ(scaleName(true, false), L"ExactFit");
    EXPECT_STREQ(scaleName(true, true), L"ShowAll");
}

// Catches file numbers not one above the form id.
TEST(MovieFilesTest, FileNamesCountFromOne) {
    EXPECT_EQ(movieDataFileName(0), L"~swd1.dat");
    EXPECT_EQ(bridgeMovieFileName(0), L"~swd1.swf");
    EXPECT_EQ(movieDataFileName(12), L"~swd13.dat");
    EXPECT_EQ(bridgeMovieFileName(12), L"~swd13.swf");
}

// Catches a stamp at the wrong place, of the wrong width, of every occurrence, or for ids that
// do not fit.
TEST(MovieFilesTest, BridgeMovieStamp) {
    const std::string movie = "xx!}id}!yy!}id}!";
    const std::vector<std::uint8_t> bytes(movie.begin(), movie.end());
    struct Case {
        std::int32_t id;
        const char* expected; // null: refused
    };
    for (const Case& c : {Case{0, "xx000000yy!}id}!"}, Case{12, "xx000012yy!}id}!"},
                          Case{999999, "xx999999yy!}id}!"}, Case{1000000, nullptr}, Case{-1, nullptr}}) {
        const auto stamped = stampBridgeMovie(bytes, c.id);
        if (!c.expected) {
            EXPECT_FALSE(stamped) << c.id;
            continue;
        }
        ASSERT_TRUE(stamped) << c.id;
        EXPECT_EQ(std::string(stamped->begin(), stamped->end()), c.expected);
    }
    const std::string none = "no placeholder !}id}";
    EXPECT_FALSE(stampBridgeMovie(std::vector<std::uint8_t>(none.begin(), none.end()), 0));
    EXPECT_FALSE(stampBridgeMovie(std::vector<std::uint8_t>{}, 0));
}

// Catches the documented request examples mapped to the wrong file.
TEST(MovieFilesTest, ResourceRequestPaths) {
    const std::wstring local = kLocalHostPrefix;
    struct Case {
        std::wstring url;
        std::wstring cwd;
        std::wstring expected;
    };
    const Case cases[] = {
        {local + L"data/a.xml", L"C:\\app", L"C:\\app\\data/a.xml"},
        {local + L"a.xml", L"C:\\", L"C:\\a.xml"},
        {L"file:///data/a.xml", L"C:\\app", L"C:\\app\\data\\a.xml"},
        {L"file://a.xml", L"C:\\app", L"C:\\appa.xml"},
        {L"C:\\x\\movie.swf", L"C:\\app", L"C:\\x\\movie.swf"},
        {L"HTTP://vzlocal/a.xml", L"C:\\app", L"HTTP://vzlocal/a.xml"}, // prefixes are case-sensitive
        {L"http://example.com/a.xml", L"C:\\app", L"http://example.com/a.xml"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolveResourcePath(c.url, c.cwd), c.expected);
    }
}

// Catches network URLs answered as missing files (a real player could then load nothing from the
// network), local files passed on to the player (which would then read past the runtime's rules),
// or the reserved host word sent to a network under another spelling.
TEST(MovieFilesTest, ResourceRoutes) {
    const std::wstring local = kLocalHostPrefix;
    struct Case {
        std::wstring url;
        ResourceRoute route;
    };
    const Case cases[] = {
        {local + L"data/a.xml", ResourceRoute::LocalFile},
        {L"file:///data/a.xml", ResourceRoute::LocalFile},
        {L"FILE://a.xml", ResourceRoute::LocalFile},
        {L"C:\\x\\movie.swf", ResourceRoute::LocalFile},
        {L"c:/x/movie.swf", ResourceRoute::LocalFile},
        {L"\\\\server\\share\\movie.swf", ResourceRoute::LocalFile},
        {L"data/a.xml", ResourceRoute::LocalFile},
        {L"~swd1.dat", ResourceRoute::LocalFile},
        {L"movie.swf?x=http://a", ResourceRoute::LocalFile},
        {L"", ResourceRoute::LocalFile},
        {L"http://example.com/a.swf", ResourceRoute::PlayerLoads},
        {L"https://example.com:8443/a.swf?q=1", ResourceRoute::PlayerLoads},
        {L"HTTPS://Example.com/a.swf", ResourceRoute::PlayerLoads},
        {L"http://vzlocal2/a.xml", ResourceRoute::PlayerLoads},
        {L"http://127.0.0.1:8080/a.swf", ResourceRoute::PlayerLoads},
        {L"ftp://example.com/a.swf", ResourceRoute::PlayerLoads},
        {L"rtmp://media.example.com/live", ResourceRoute::PlayerLoads},
        {L"HTTP://vzlocal/a.xml", ResourceRoute::ReservedHost},
        {L"http://VZLOCAL/a.xml", ResourceRoute::ReservedHost},
        {L"http://vzlocal:80/a.xml", ResourceRoute::ReservedHost},
        {L"https://vzlocal/a.xml", ResourceRoute::ReservedHost},
        {L"http://user@vzlocal/a.xml", ResourceRoute::ReservedHost},
        {L"http://vzlocal", ResourceRoute::ReservedHost},
        {L"http://vzlocal?x", ResourceRoute::ReservedHost},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resourceRoute(c.url), c.route) << std::string(c.url.begin(), c.url.end());
    }
}

// Catches a name mapped to the wrong style or mode, a name matched loosely (the slots' names are
// exact), and a text that names nothing taken for something.
TEST(FormSettingsNamesTest, BorderStylesAndButtonModesByName) {
    const std::pair<const wchar_t*, std::optional<BorderStyle>> borders[] = {
        {L"standard", BorderStyle::Standard},
        {L"sizeablestandard", BorderStyle::SizeableStandard},
        {L"tool", BorderStyle::Tool},
        {L"sizeabletool", BorderStyle::SizeableTool},
        {L"dialog", BorderStyle::Dialog},
        {L"noborder", BorderStyle::None},
        {L"Standard", std::nullopt},
        {L"none", std::nullopt},
        {L"", std::nullopt},
        {L"tool ", std::nullopt},
    };
    for (const auto& [name, style] : borders) {
        EXPECT_EQ(borderStyleFromName(name), style) << std::wstring(name).size();
    }
    const std::pair<const wchar_t*, std::optional<ButtonMode>> modes[] = {
        {L"send", ButtonMode::Send}, {L"ignore", ButtonMode::Ignore},
        {L"drag", ButtonMode::Drag}, {L"Drag", std::nullopt},
        {L"", std::nullopt},
    };
    for (const auto& [name, mode] : modes) {
        EXPECT_EQ(buttonModeFromName(name), mode);
    }
}

// Catches a size outside the limits left alone or corrected on the wrong side, one within them
// moved, a maximum below its minimum kept (the window would swing between them), and a
// correction asked for during the correction's own move.
TEST(SizeLimitsTest, SizesOutsideTheLimitsAreCorrectedOncePerChange) {
    SizeLimits limits;
    EXPECT_FALSE(limits.correctionFor({10, 10})) << "no limits yet";
    limits.set(400, 300, 100, 80);
    struct Case {
        WindowSize size;
        std::optional<WindowSize> corrected;
    };
    const Case cases[] = {
        {{200, 150}, std::nullopt},         {{100, 80}, std::nullopt},
        {{400, 300}, std::nullopt},         {{99, 150}, WindowSize{100, 150}},
        {{200, 301}, WindowSize{200, 300}}, {{20, 900}, WindowSize{100, 300}},
        {{-5, -5}, WindowSize{100, 80}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(limits.correctionFor(c.size), c.corrected) << c.size.width << "x" << c.size.height;
    }
    limits.setCorrecting(true);
    EXPECT_FALSE(limits.correctionFor({20, 20}));
    limits.setCorrecting(false);
    limits.set(50, 40, 120, 90);
    EXPECT_EQ(limits.maximum(), (WindowSize{120, 90}));
    EXPECT_EQ(limits.correctionFor({200, 10}), (WindowSize{120, 90}));
}

} // namespace
} // namespace vz
