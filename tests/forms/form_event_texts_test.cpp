// The texts of every form event: the handler call (name, arguments, delimiter) and the event
// string the movie's dispatcher splits, and the screen-edge rule.
#include "bridge/event_string.h"
#include "bridge/wire_format.h"
#include "forms/form_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vz {
namespace {

// Catches a wrong handler name, argument list, delimiter (one that splits an argument that must
// stay whole), event type, object or field, for each event the forms raise.
TEST(FormEventTexts, EachEventCarriesItsHandlerCallAndFields) {
    const WindowSizes sizes{800, 600, 808, 627};
    struct Case {
        const char* what;
        MovieEvent event;
        std::vector<std::wstring> handlerArguments;
        std::wstring eventString;
    };
    const Case cases[] = {
        {"focus gained",
         formChangeFocusEvent(L"main", true),
         {L"main", L"true"},
         L"FormChangeFocus{}Application{}{}status<{z}>true"},
        {"focus lost",
         formChangeFocusEvent(L"main", false),
         {L"main", L"false"},
         L"FormChangeFocus{}Application{}{}status<{z}>false"},
        {"application activated",
         appChangeFocusEvent(true),
         {L"true"},
         L"AppChangeFocus{}Application{}{}status<{z}>true"},
        {"application deactivated",
         appChangeFocusEvent(false),
         {L"false"},
         L"AppChangeFocus{}Application{}{}status<{z}>false"},
        {"exit", appExitEvent(), {L"true"}, L"AppExit{}Application{}{}status<{z}>true"},
        {"close", formCloseEvent(), {L"true"}, L"FormClose{}Application{}{}status<{z}>true"},
        {"application minimised",
         appMinimizeEvent(),
         {L"true"},
         L"AppMinimize{}Application{}{}status<{z}>true"},
        {"application restored", appRestoreEvent(), {L"true"}, L"AppRestore{}Application{}{}status<{z}>true"},
        {"resize",
         sizeEvent(SizeEvent::Resize, L"main", sizes),
         {L"main", L"800", L"600", L"808", L"627"},
         L"FormResize{}Application{}{}formname<{z}>main<{!z!}>clientWidth<{z}>800<{!z!}>clientHeight<{z}>600"
         L"<{!z!}>width<{z}>808<{!z!}>height<{z}>627"},
        {"maximise",
         sizeEvent(SizeEvent::Maximize, L"f", {1, 2, 3, 4}),
         {L"f", L"1", L"2", L"3", L"4"},
         L"FormMaximize{}Application{}{}formname<{z}>f<{!z!}>clientWidth<{z}>1<{!z!}>clientHeight<{z}>2"
         L"<{!z!}>width<{z}>3<{!z!}>height<{z}>4"},
        {"minimise (negative sizes as they are)",
         sizeEvent(SizeEvent::Minimize, L"f", {0, 0, -1, 5}),
         {L"f", L"0", L"0", L"-1", L"5"},
         L"FormMinimize{}Application{}{}formname<{z}>f<{!z!}>clientWidth<{z}>0<{!z!}>clientHeight<{z}>0"
         L"<{!z!}>width<{z}>-1<{!z!}>height<{z}>5"},
        {"restore",
         sizeEvent(SizeEvent::Restore, L"f", {1, 2, 3, 4}),
         {L"f", L"1", L"2", L"3", L"4"},
         L"FormRestore{}Application{}{}formname<{z}>f<{!z!}>clientWidth<{z}>1<{!z!}>clientHeight<{z}>2"
         L"<{!z!}>width<{z}>3<{!z!}>height<{z}>4"},
        {"reposition",
         formRepositionEvent(L"main", -8, 40),
         {L"main", L"-8", L"40"},
         L"FormReposition{}Application{}{}formname<{z}>main<{!z!}>x<{z}>-8<{!z!}>y<{z}>40"},
        {"left edge",
         screenEdgeEvent(ScreenEdge::Left),
         {L"0", L"1"},
         L"LeftHit{}Application{}{}status<{z}>true"},
        {"bottom edge",
         screenEdgeEvent(ScreenEdge::Bottom),
         {L"0", L"1"},
         L"BottomHit{}Application{}{}status<{z}>true"},
        {"two files dropped",
         dragDropEvent({L"C:\\a.txt", L"D:\\b.png"}),
         {L"C:\\a.txt|D:\\b.png"},
         L"DragDrop{}Application{}{}files<{z}>[\"C:\\\\a.txt\",\"D:\\\\b.png\"]"},
        {"one file dropped",
         dragDropEvent({L"C:\\x, y.txt"}),
         {L"C:\\x, y.txt"},
         L"DragDrop{}Application{}{}files<{z}>[\"C:\\\\x, y.txt\"]"},
        {"splash closed", splashClosedEvent(), {L""}, L"SplashClosed{}Application{}{}status<{z}>true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.event.handler, L"on" + c.event.type);
        EXPECT_EQ(splitText(c.event.arguments, c.event.delimiter), c.handlerArguments);
        EXPECT_EQ(buildEventString(c.event.type, c.event.object, c.event.fields), c.eventString);
    }
}

// Catches names with the event separators being escaped or cut: they travel as they are, and a
// comma in a form name splits the handler's arguments (the movie side may split them).
TEST(FormEventTexts, NamesWithSeparatorsTravelUnchanged) {
    const MovieEvent event = formRepositionEvent(L"a,b{}c<{z}>", 1, 2);
    EXPECT_EQ(splitText(event.arguments, event.delimiter),
              (std::vector<std::wstring>{L"a", L"b{}c<{z}>", L"1", L"2"}));
    EXPECT_EQ(buildEventString(event.type, event.object, event.fields),
              L"FormReposition{}Application{}{}formname<{z}>a,b{}c<{z}><{!z!}>x<{z}>1<{!z!}>y<{z}>2");
}

// Catches a wrong comparison (strict instead of touching), a wrong order, or an edge missed when
// the window crosses it.
TEST(FormEventTexts, ScreenEdgesTouchedOrCrossed) {
    const EdgeRect area{0, 0, 1000, 700};
    using E = ScreenEdge;
    struct Case {
        const char* what;
        EdgeRect window;
        std::vector<ScreenEdge> edges;
    };
    const Case cases[] = {
        {"inside", {10, 10, 200, 200}, {}},
        {"exactly on the left edge", {0, 10, 200, 200}, {E::Left}},
        {"one pixel in from the left", {1, 10, 200, 200}, {}},
        {"across the right edge", {900, 10, 1100, 200}, {E::Right}},
        {"on the top edge", {10, 0, 200, 200}, {E::Top}},
        {"below the bottom", {10, 650, 200, 760}, {E::Bottom}},
        {"larger than the work area", {-8, -8, 1008, 708}, {E::Left, E::Right, E::Top, E::Bottom}},
        {"top-left corner", {-20, -20, 50, 50}, {E::Left, E::Top}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(touchedEdges(c.window, area), c.edges);
    }
}

} // namespace
} // namespace vz
