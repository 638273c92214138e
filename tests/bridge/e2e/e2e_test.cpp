// The script bridge end to end: a packed project whose scripted movie, played by the player
// control inside the real runtime, makes the handshake and API calls; the player's transcript
// shows the exact answers. The runtime's "RUNTIME ERROR" box is dismissed by the driver.
#include "tests/support/runtime_process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vz::test {
namespace {

using Texts = std::vector<std::string>;

TEST(BridgeEndToEnd, HandshakeAndCallsThroughThePlayer) {
    // Catches any break between the player's call notification, the bridge and the answer the
    // movie receives: wrong texts, missing route switch, a box that blocks the run, a lost exit code.
    const fs::path app = packedApp(L"bridge_e2e");
    ASSERT_FALSE(app.empty()) << "the test's environment names the packed project";
    RuntimeProcess process(app);
    ASSERT_TRUE(process.started()) << process.startError();

    std::vector<BoxSeen> boxes;
    const std::optional<DWORD> code = process.waitForExitDismissing(kRuntimeErrorCaption, 90000, boxes);
    const Transcript log = process.transcript();
    ASSERT_TRUE(code.has_value()) << "the runtime did not finish\n" << log.text();
    EXPECT_EQ(*code, 7u) << log.text();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].allText().find(L"Error: couldn't locate runtime module: pelk.Nowhere"),
              std::wstring::npos);

    EXPECT_EQ(log.answersFor("pelk.hasEI"), (Texts{"<string>000000</string>", "<string>000001</string>"}));
    EXPECT_EQ(log.answersFor("pelk.initforms"),
              Texts{"<string>main&lt;{!z!}&gt;standard&lt;{!z!}&gt;thisForm&lt;{!z!!}&gt;</string>"});
    EXPECT_EQ(log.answersFor("pelk.initppsv"), Texts{"<string>invalid</string>"});
    const Texts manifest = log.answersFor("pelk.initialise");
    ASSERT_EQ(manifest.size(), 1u);
    EXPECT_EQ(manifest[0].rfind("<string>Extensions&lt;{!!z!!}&gt;&lt;{!z!!}&gt;GlobalVariables", 0), 0u);
    // The bridge route doubles the backslashes; the direct route after pelk.flash9ready keeps them.
    EXPECT_EQ(log.answersFor("pelk.Application.getGlobalVar"),
              (Texts{"<string>&quot;C:\\\\VerudevIZ\\\\demo&quot;</string>",
                     "<string>&quot;C:\\VerudevIZ\\demo&quot;</string>"}));
    EXPECT_EQ(log.answersFor("pelk.Nowhere.call"), Texts{"<string></string>"});
    EXPECT_EQ(log.answersFor("pelk.flash9ready"), Texts{"<string></string>"});
    EXPECT_EQ(log.answersFor("other.call"), Texts{"<string>only pelk calls are supported...</string>"});
    EXPECT_EQ(log.unreadableLines(), 0);
}

} // namespace
} // namespace vz::test
