#include "platform/unique_resource.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> g_closed;

struct FakeTraits {
    using pointer = int;
    static int invalid() noexcept { return -1; }
    static void close(int value) noexcept { g_closed.push_back(value); }
};
using FakeHandle = vz::UniqueResource<FakeTraits>;

class UniqueResourceTest : public ::testing::Test {
protected:
    void SetUp() override { g_closed.clear(); }
};

// Catches a wrapper that forgets to close, or closes an invalid value.
TEST_F(UniqueResourceTest, ClosesOnceAtScopeEndAndNeverTheInvalidValue) {
    { FakeHandle h(7); }
    { FakeHandle empty; }
    EXPECT_EQ(g_closed, std::vector<int>{7});
}

// Catches a move that leaves both objects owning the handle (double close).
TEST_F(UniqueResourceTest, MoveTransfersOwnership) {
    {
        FakeHandle a(3);
        FakeHandle b(std::move(a));
        EXPECT_FALSE(a.valid());
        EXPECT_EQ(b.get(), 3);
        FakeHandle c(4);
        c = std::move(b); // closes 4, takes 3
        EXPECT_EQ(g_closed, std::vector<int>{4});
    }
    EXPECT_EQ(g_closed, (std::vector<int>{4, 3}));
}

// Catches release() closing, or reset() leaking the old value.
TEST_F(UniqueResourceTest, ReleaseAndResetAndPut) {
    FakeHandle h(5);
    EXPECT_EQ(h.release(), 5);
    EXPECT_TRUE(g_closed.empty());
    h.reset(6);
    h.reset(8);
    EXPECT_EQ(g_closed, std::vector<int>{6});
    *h.put() = 9;
    EXPECT_EQ(g_closed, (std::vector<int>{6, 8}));
    EXPECT_EQ(h.get(), 9);
}

TEST(ScopeExitTest, RunsUnlessDismissed) {
    int runs = 0;
    {
        vz::ScopeExit guard([&] { ++runs; });
    }
    {
        vz::ScopeExit guard([&] { ++runs; });
        guard.dismiss();
    }
    EXPECT_EQ(runs, 1);
}

} // namespace
