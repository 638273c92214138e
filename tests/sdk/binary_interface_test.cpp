// The binary interface shared with separately built plug-ins: every virtual slot of the form
// interface, the module and method base classes and the plug-in host, with its argument and
// result types; every data member's offset and each class's size; the calling conventions of the
// slots and of the two exports. A plug-in built against an earlier copy of the headers calls slot
// n and reads the member at offset k: any of these moving breaks it without a compile error on
// either side. Built in every tree: the Windows trees are the compilers plug-ins are built with,
// for both pointer sizes.
#include "sdk/form_interface.h"
#include "sdk/plugin_exports.h"
#include "sdk/plugin_host.h"
#include "sdk/runtime_module.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace vz {
namespace {

// --- Data members and sizes: checked by the compiler ---

// The layout a plug-in of each pointer size was built against. The standard library's types are
// part of it (their sizes are those of GCC's library, which mingw-w64 and the host tree use): a
// build with other string or map types would break plug-ins just the same.
struct Layout {
    std::size_t string, argumentList, methodTable;
    std::size_t flash9Ready, transparent, formName, mainMenuMode, formInterface;
    std::size_t author, version, moduleName, methods, host, reserved, runtimeModule;
    std::size_t resultText, runtimeMethod;
    std::size_t pluginHost;
};
constexpr Layout kLayout64{32, 24, 48, 8, 9, 16, 48, 80, 8, 40, 72, 104, 152, 160, 168, 8, 40, 8};
constexpr Layout kLayout32{24, 12, 24, 4, 5, 8, 32, 56, 4, 28, 52, 76, 100, 104, 108, 4, 28, 4};
static_assert(sizeof(void*) == 8 || sizeof(void*) == 4, "a pointer size plug-ins are built for");
constexpr Layout kLayout = sizeof(void*) == 8 ? kLayout64 : kLayout32;

static_assert(sizeof(std::wstring) == kLayout.string);
static_assert(sizeof(std::vector<std::wstring>) == kLayout.argumentList);
static_assert(sizeof(RuntimeModule::MethodTable) == kLayout.methodTable);
#ifdef _WIN32
static_assert(sizeof(wchar_t) == 2, "texts are UTF-16 on both sides");
#endif

// offsetof on classes with virtual functions is conditionally supported; GCC, Clang and MSVC give
// the offset (GCC and Clang warn that it is not portable, which is the point here).
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif
static_assert(offsetof(FormInterface, flash9Ready) == kLayout.flash9Ready);
static_assert(offsetof(FormInterface, transparent) == kLayout.transparent);
static_assert(offsetof(FormInterface, name) == kLayout.formName);
static_assert(offsetof(FormInterface, mainMenuMode) == kLayout.mainMenuMode);
static_assert(sizeof(FormInterface) == kLayout.formInterface);

static_assert(offsetof(RuntimeModule, author) == kLayout.author);
static_assert(offsetof(RuntimeModule, version) == kLayout.version);
static_assert(offsetof(RuntimeModule, name) == kLayout.moduleName);
static_assert(offsetof(RuntimeModule, methods) == kLayout.methods);
static_assert(offsetof(RuntimeModule, host) == kLayout.host);
static_assert(offsetof(RuntimeModule, reserved) == kLayout.reserved);
static_assert(sizeof(RuntimeModule) == kLayout.runtimeModule);

static_assert(offsetof(RuntimeMethod, resultText) == kLayout.resultText);
static_assert(sizeof(RuntimeMethod) == kLayout.runtimeMethod);

// The host has its table and no data.
static_assert(sizeof(PluginHost) == kLayout.pluginHost);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// The members' types, which the offsets alone do not show (a bool made an int may keep its offset).
static_assert(std::is_same_v<decltype(FormInterface::flash9Ready), bool>);
static_assert(std::is_same_v<decltype(FormInterface::transparent), bool>);
static_assert(std::is_same_v<decltype(FormInterface::name), std::wstring>);
static_assert(std::is_same_v<decltype(FormInterface::mainMenuMode), std::wstring>);
static_assert(std::is_same_v<decltype(RuntimeModule::author), std::wstring>);
static_assert(std::is_same_v<decltype(RuntimeModule::version), std::wstring>);
static_assert(std::is_same_v<decltype(RuntimeModule::name), std::wstring>);
static_assert(std::is_same_v<decltype(RuntimeModule::methods),
                             std::map<std::wstring, std::unique_ptr<RuntimeMethod>, std::less<>>>);
static_assert(std::is_same_v<decltype(RuntimeModule::host), PluginHost*>);
static_assert(std::is_same_v<decltype(RuntimeModule::reserved), std::int32_t>);
static_assert(std::is_same_v<decltype(RuntimeMethod::resultText), std::wstring>);

// --- Calling conventions ---

// The exports are looked up by name and called through these types.
static_assert(std::is_same_v<GetNumPluginsFunction, std::int32_t (*)()>);
static_assert(std::is_same_v<GetPluginInstanceFunction, RuntimeModule* (*)(std::int32_t)>);
#if defined(__i386__) || defined(_M_IX86)
// 32-bit x86 has several conventions, and a mismatch corrupts the stack. The exports are C calls
// (the caller removes the arguments; a standard call would also be exported under a decorated
// name), and every slot is a member call with `this` in ECX (thiscall): a build option that
// changed the default would reach every slot, so one slot of each class stands for all of them.
static_assert(std::is_same_v<GetNumPluginsFunction, std::int32_t(__cdecl*)()>);
static_assert(!std::is_same_v<GetNumPluginsFunction, std::int32_t(__stdcall*)()>);
static_assert(std::is_same_v<GetPluginInstanceFunction, RuntimeModule*(__cdecl*)(std::int32_t)>);
static_assert(std::is_same_v<decltype(&FormInterface::setTitle),
                             void (__thiscall FormInterface::*)(const std::wstring&)>);
static_assert(
    std::is_same_v<decltype(&RuntimeModule::registerMethods), bool (__thiscall RuntimeModule::*)()>);
static_assert(std::is_same_v<decltype(&RuntimeMethod::invoke),
                             const wchar_t* (__thiscall RuntimeMethod::*)(FormInterface*,
                                                                          const std::vector<std::wstring>&)>);
static_assert(
    std::is_same_v<decltype(&PluginHost::findForm), FormInterface* (__thiscall PluginHost::*)(std::int32_t)>);
#endif

// --- Virtual slots: a probe ---
//
// No compiler tells a virtual function's slot at compile time. Under the Itanium C++ ABI (GCC and
// Clang, mingw-w64 on both architectures) a pointer to a virtual member function holds 1 + the
// byte offset of its entry in the table, with a zero adjustment, which the probe reads. The
// destructor takes two entries there (complete and deleting), so slot n (n >= 1) is entry n + 1.

#if !defined(_MSC_VER)

template <typename Member> std::ptrdiff_t slotOf(Member member) {
    static_assert(sizeof(Member) == 2 * sizeof(std::ptrdiff_t));
    std::ptrdiff_t raw[2];
    std::memcpy(raw, &member, sizeof(raw));
    if ((raw[0] & 1) == 0 || raw[1] != 0) {
        return -1; // not a virtual function of the class itself
    }
    return (raw[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*)) - 1;
}

struct Slot {
    const char* name;
    std::ptrdiff_t expected;
    std::ptrdiff_t actual;
};

// One documented slot: its number, and the operation with exactly this signature (a member of
// another signature does not compile).
template <typename Signature, typename Class>
Slot slot(std::ptrdiff_t expected, const char* name, Signature Class::*member) {
    return {name, expected, slotOf(member)};
}

void expectSlots(const std::vector<Slot>& slots) {
    for (const Slot& s : slots) {
        EXPECT_EQ(s.actual, s.expected) << s.name;
    }
}

using Text = const std::wstring&;

// Catches an operation inserted, removed or moved, two neighbours of the same signature swapped,
// and an argument or result type changed, anywhere in the form interface's 106 slots.
TEST(BinaryInterface, EveryFormInterfaceSlot) {
    using F = FormInterface;
    expectSlots({
        slot<std::int32_t()>(1, "getId", &F::getId),
        slot<WindowHandle()>(2, "getWindow", &F::getWindow),
        slot<InstanceHandle()>(3, "getInstance", &F::getInstance),
        slot<WindowHandle()>(4, "getPlayerWindow", &F::getPlayerWindow),
        slot<bool()>(5, "isTopmost", &F::isTopmost),
        slot<const wchar_t*()>(6, "getInitialTitle", &F::getInitialTitle),
        slot<void(Text, Text, Text)>(7, "setShapeAt", &F::setShapeAt),
        slot<void(Text, Text, Text)>(8, "callMovieFunction", &F::callMovieFunction),
        slot<void(Text, Text, Text)>(9, "forwardMovieCall", &F::forwardMovieCall),
        slot<void(Text, Text, Text, Text)>(10, "setSizeLimits", &F::setSizeLimits),
        slot<void()>(11, "disableDropFiles", &F::disableDropFiles),
        slot<void()>(12, "enableDropFiles", &F::enableDropFiles),
        slot<void(Text)>(13, "gotoFrame", &F::gotoFrame),
        slot<void(Text)>(14, "gotoLabel", &F::gotoLabel),
        slot<void()>(15, "hide", &F::hide),
        slot<void()>(16, "clearShape", &F::clearShape),
        slot<void(void*)>(17, "reserved17", &F::reserved17),
        slot<void()>(18, "maximize", &F::maximize),
        slot<void()>(19, "minimize", &F::minimize),
        slot<void()>(20, "restore", &F::restore),
        slot<void()>(21, "focus", &F::focus),
        slot<void(Text)>(22, "setStatusText", &F::setStatusText),
        slot<void(Text)>(23, "shake", &F::shake),
        slot<void()>(24, "show", &F::show),
        slot<void(void*)>(25, "reserved25", &F::reserved25),
        slot<void(Text)>(26, "moveToMonitor", &F::moveToMonitor),
        slot<void(Text)>(27, "setShape", &F::setShape),
        slot<std::wstring()>(28, "showModal", &F::showModal),
        slot<void()>(29, "showStatusBar", &F::showStatusBar),
        slot<void()>(30, "startDrag", &F::startDrag),
        slot<void()>(31, "stopDrag", &F::stopDrag),
        slot<void()>(32, "hideStatusBar", &F::hideStatusBar),
        slot<std::int32_t()>(33, "getAlpha", &F::getAlpha),
        slot<void(Text)>(34, "setAlpha", &F::setAlpha),
        slot<void(Text)>(35, "setBaseURL", &F::setBaseURL),
        slot<void(Text)>(36, "setBgColor", &F::setBgColor),
        slot<std::int32_t()>(37, "getHeight", &F::getHeight),
        slot<void(Text)>(38, "setHeight", &F::setHeight),
        slot<bool()>(39, "isCreated", &F::isCreated),
        slot<void(Text)>(40, "setTitle", &F::setTitle),
        slot<void(Text)>(41, "setTitleUnicode", &F::setTitleUnicode),
        slot<std::wstring()>(42, "getTitle", &F::getTitle),
        slot<bool()>(43, "isVisible", &F::isVisible),
        slot<void(Text)>(44, "setVisible", &F::setVisible),
        slot<std::int32_t()>(45, "getWidth", &F::getWidth),
        slot<void(Text)>(46, "setWidth", &F::setWidth),
        slot<std::wstring()>(47, "getWindowState", &F::getWindowState),
        slot<std::int32_t()>(48, "getX", &F::getX),
        slot<void(Text)>(49, "setX", &F::setX),
        slot<std::int32_t()>(50, "getY", &F::getY),
        slot<void(Text)>(51, "setY", &F::setY),
        slot<void(bool)>(52, "showMaxButton", &F::showMaxButton),
        slot<void(bool)>(53, "showMinButton", &F::showMinButton),
        slot<void(bool)>(54, "showSysMenu", &F::showSysMenu),
        slot<void()>(55, "close", &F::close),
        slot<void(Text)>(56, "setStyle", &F::setStyle),
        slot<void(void*)>(57, "reserved57", &F::reserved57),
        slot<void(Text)>(58, "setLeftMouseButton", &F::setLeftMouseButton),
        slot<void(Text)>(59, "setMiddleMouseButton", &F::setMiddleMouseButton),
        slot<void(Text)>(60, "setRightMouseButton", &F::setRightMouseButton),
        slot<void(Text, Text)>(61, "setMovieVariable", &F::setMovieVariable),
        slot<bool(std::int32_t)>(62, "setScaleMode", &F::setScaleMode),
        slot<bool(std::int32_t)>(63, "setAlignMode", &F::setAlignMode),
        slot<std::wstring(Text)>(64, "getMovieVariable", &F::getMovieVariable),
        slot<bool(std::int32_t, Text)>(65, "loadMovieIntoLevel", &F::loadMovieIntoLevel),
        slot<bool(Text)>(66, "trySetBaseURL", &F::trySetBaseURL),
        slot<bool(Text, Text)>(67, "trySetMovieVariable", &F::trySetMovieVariable),
        slot<void()>(68, "enableExitHandler", &F::enableExitHandler),
        slot<void(Text)>(69, "addMenuSeparator", &F::addMenuSeparator),
        slot<void(Text)>(70, "addMenu", &F::addMenu),
        slot<void(Text, Text)>(71, "addMenuItem", &F::addMenuItem),
        slot<void(Text, Text, bool)>(72, "setMenuItemChecked", &F::setMenuItemChecked),
        slot<void(Text, Text, bool)>(73, "setMenuItemEnabled", &F::setMenuItemEnabled),
        slot<void(Text, Text, bool)>(74, "setMenuItemVisible", &F::setMenuItemVisible),
        slot<void(Text)>(75, "removeMenu", &F::removeMenu),
        slot<void(Text, Text)>(76, "removeMenuItem", &F::removeMenuItem),
        slot<void(Text)>(77, "setMenuHandlerMode", &F::setMenuHandlerMode),
        slot<void()>(78, "removeTrayIcon", &F::removeTrayIcon),
        slot<void()>(79, "addTrayMenuSeparator", &F::addTrayMenuSeparator),
        slot<void(Text)>(80, "addTrayMenuItem", &F::addTrayMenuItem),
        slot<void(Text, bool)>(81, "setTrayMenuItemChecked", &F::setTrayMenuItemChecked),
        slot<void(Text, bool)>(82, "setTrayMenuItemEnabled", &F::setTrayMenuItemEnabled),
        slot<void(Text, bool)>(83, "setTrayMenuItemVisible", &F::setTrayMenuItemVisible),
        slot<void(Text)>(84, "removeTrayMenuItem", &F::removeTrayMenuItem),
        slot<void(Text)>(85, "setTrayIcon", &F::setTrayIcon),
        slot<void(Text, Text, Text, std::int32_t, Text)>(86, "showBalloon", &F::showBalloon),
        slot<void()>(87, "showTrayIcon", &F::showTrayIcon),
        slot<void(Text)>(88, "setTrayMenuHandlerMode", &F::setTrayMenuHandlerMode),
        slot<void(Text)>(89, "setTrayIconHint", &F::setTrayIconHint),
        slot<void()>(90, "disableContextMenu", &F::disableContextMenu),
        slot<void()>(91, "enableContextMenu", &F::enableContextMenu),
        slot<void()>(92, "addContextMenuSeparator", &F::addContextMenuSeparator),
        slot<void(Text)>(93, "addContextMenuItem", &F::addContextMenuItem),
        slot<void(Text, bool)>(94, "setContextMenuItemChecked", &F::setContextMenuItemChecked),
        slot<void(Text, bool)>(95, "setContextMenuItemEnabled", &F::setContextMenuItemEnabled),
        slot<void(Text, bool)>(96, "setContextMenuItemVisible", &F::setContextMenuItemVisible),
        slot<void(Text)>(97, "removeContextMenuItem", &F::removeContextMenuItem),
        slot<void(Text)>(98, "setContextMenuHandlerMode", &F::setContextMenuHandlerMode),
        slot<const wchar_t*()>(99, "getAppTrayMenuMode", &F::getAppTrayMenuMode),
        slot<void(Text)>(100, "setAppTrayMenuMode", &F::setAppTrayMenuMode),
        slot<const wchar_t*()>(101, "getAppContextMenuMode", &F::getAppContextMenuMode),
        slot<void(Text)>(102, "setAppContextMenuMode", &F::setAppContextMenuMode),
        slot<void(bool)>(103, "setMouseMoveExits", &F::setMouseMoveExits),
        slot<void(bool)>(104, "setKeyPressExits", &F::setKeyPressExits),
        slot<bool(Text)>(105, "invokeMovieCallback", &F::invokeMovieCallback),
        slot<void(Text, Text)>(106, "setCallFunctionVariable", &F::setCallFunctionVariable),
    });
}

// A class that adds one virtual function: its slot is the first after the base's table, so a
// slot appended to the base (or a base table that grew by any other means) moves it.
struct FormInterfaceExtended : FormInterface {
    virtual void nextSlot() = 0;
};
struct RuntimeModuleExtended : RuntimeModule {
    virtual void nextSlot() = 0;
};
struct RuntimeMethodExtended : RuntimeMethod {
    virtual void nextSlot() = 0;
};
struct PluginHostExtended : PluginHost {
    virtual void nextSlot() = 0;
};

// Catches the module, method and host classes' slots moved or retyped, and a slot added at the end
// of any of the four tables (the runtime's objects would then not match a plug-in's idea of them,
// nor the host's).
TEST(BinaryInterface, ModuleMethodAndHostSlotsAndTheEndOfEveryTable) {
    expectSlots({
        slot<bool()>(1, "RuntimeModule::registerMethods", &RuntimeModule::registerMethods),
        slot<void()>(2, "RuntimeModule::releaseMethods", &RuntimeModule::releaseMethods),
        slot<void()>(3, "RuntimeModule::tick", &RuntimeModule::tick),
        slot<const wchar_t*(FormInterface*, const std::vector<std::wstring>&)>(1, "RuntimeMethod::invoke",
                                                                               &RuntimeMethod::invoke),
        slot<std::wstring() const>(2, "RuntimeMethod::getName", &RuntimeMethod::getName),
        slot<FormInterface*(std::int32_t)>(1, "PluginHost::findForm", &PluginHost::findForm),
        slot<bool(std::int32_t, Text, Text, Text)>(2, "PluginHost::postMovieCall",
                                                   &PluginHost::postMovieCall),
        slot<bool(std::int32_t, Text)>(3, "PluginHost::postEvent", &PluginHost::postEvent),
        slot<void()>(kFormInterfaceSlotCount + 1, "after FormInterface", &FormInterfaceExtended::nextSlot),
        slot<void()>(4, "after RuntimeModule", &RuntimeModuleExtended::nextSlot),
        slot<void()>(3, "after RuntimeMethod", &RuntimeMethodExtended::nextSlot),
        slot<void()>(4, "after PluginHost", &PluginHostExtended::nextSlot),
    });
    EXPECT_EQ(kFormInterfaceSlotCount, 106);
}

// Catches a probe that reads something other than the slot (it would then pass any table): two
// classes built here with known tables, one of them with its first two slots swapped.
TEST(BinaryInterface, TheProbeReadsTheSlot) {
    struct Known {
        virtual ~Known() = default;
        virtual void first() {}
        virtual void second() {}
        virtual int third(int value) { return value; }
    };
    struct Swapped {
        virtual ~Swapped() = default;
        virtual void second() {}
        virtual void first() {}
    };
    EXPECT_EQ(slotOf(&Known::first), 1);
    EXPECT_EQ(slotOf(&Known::second), 2);
    EXPECT_EQ(slotOf(&Known::third), 3);
    EXPECT_EQ(slotOf(&Swapped::first), 2);
    EXPECT_EQ(slotOf(&Swapped::second), 1);
}

#else

TEST(BinaryInterface, SlotProbe) {
    GTEST_SKIP() << "the slot probe reads pointers to members as the Itanium C++ ABI lays them out";
}

#endif

} // namespace
} // namespace vz
