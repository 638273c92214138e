// Process-wide state of the control DLL: its instance handle (the image base, also when the
// host mapped the image from memory), the count of live objects and server locks, and the
// window classes of the control.
#pragma once

#include <windows.h>

namespace vz::player {

HINSTANCE moduleInstance();
void moduleLock();
void moduleUnlock();

// Registered on first use; unregistered when the DLL is unloaded.
const wchar_t* innerWindowClass();
const wchar_t* timerWindowClass();

// {D27CDB6E-AE6D-11CF-96B8-444553540000}: the player control's class id.
inline constexpr CLSID kPlayerClassId = {
    0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// {D27CDB6D-AE6D-11CF-96B8-444553540000}: the event dispinterface.
inline constexpr IID kPlayerEventsIid = {
    0xD27CDB6D, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// Creates a control and queries `riid` from it.
HRESULT createPlayerControl(REFIID riid, void** ppv);

} // namespace vz::player
