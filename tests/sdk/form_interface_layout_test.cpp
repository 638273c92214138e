// The form interface is a binary interface shared with separately built plug-ins: its slots must
// stay in their documented order. Under the Itanium C++ ABI (GCC, Clang) a pointer to a virtual
// member function holds 1 + the byte offset of its slot in the table, which this reads.
#include "sdk/form_interface.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace vz {
namespace {

template <typename F> std::ptrdiff_t slotOf(F member) {
    static_assert(sizeof(F) == 2 * sizeof(std::ptrdiff_t));
    std::ptrdiff_t raw[2];
    std::memcpy(raw, &member, sizeof(raw));
    // The destructor takes two entries under this ABI, so slot n is at entry n + 1.
    return (raw[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*)) - 1;
}

// Catches an operation inserted, removed or moved in the table.
TEST(FormInterfaceLayoutTest, SlotsAreInTheirDocumentedOrder) {
    EXPECT_EQ(slotOf(&FormInterface::getId), 1);
    EXPECT_EQ(slotOf(&FormInterface::getWindow), 2);
    EXPECT_EQ(slotOf(&FormInterface::getPlayerWindow), 4);
    EXPECT_EQ(slotOf(&FormInterface::getInitialTitle), 6);
    EXPECT_EQ(slotOf(&FormInterface::setShapeAt), 7);
    EXPECT_EQ(slotOf(&FormInterface::callMovieFunction), 8);
    EXPECT_EQ(slotOf(&FormInterface::forwardMovieCall), 9);
    EXPECT_EQ(slotOf(&FormInterface::reserved17), 17);
    EXPECT_EQ(slotOf(&FormInterface::shake), 23);
    EXPECT_EQ(slotOf(&FormInterface::reserved25), 25);
    EXPECT_EQ(slotOf(&FormInterface::showModal), 28);
    EXPECT_EQ(slotOf(&FormInterface::getAlpha), 33);
    EXPECT_EQ(slotOf(&FormInterface::isCreated), 39);
    EXPECT_EQ(slotOf(&FormInterface::getTitle), 42);
    EXPECT_EQ(slotOf(&FormInterface::setY), 51);
    EXPECT_EQ(slotOf(&FormInterface::close), 55);
    EXPECT_EQ(slotOf(&FormInterface::reserved57), 57);
    EXPECT_EQ(slotOf(&FormInterface::setRightMouseButton), 60);
    EXPECT_EQ(slotOf(&FormInterface::setMovieVariable), 61);
    EXPECT_EQ(slotOf(&FormInterface::enableExitHandler), 68);
    EXPECT_EQ(slotOf(&FormInterface::setMenuHandlerMode), 77);
    EXPECT_EQ(slotOf(&FormInterface::showBalloon), 86);
    EXPECT_EQ(slotOf(&FormInterface::setTrayIconHint), 89);
    EXPECT_EQ(slotOf(&FormInterface::setContextMenuHandlerMode), 98);
    EXPECT_EQ(slotOf(&FormInterface::getAppTrayMenuMode), 99);
    EXPECT_EQ(slotOf(&FormInterface::setAppContextMenuMode), 102);
    EXPECT_EQ(slotOf(&FormInterface::invokeMovieCallback), 105);
    EXPECT_EQ(slotOf(&FormInterface::setCallFunctionVariable), 106);
}

} // namespace
} // namespace vz
