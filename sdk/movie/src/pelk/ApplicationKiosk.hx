package pelk;

/** pelk.Application.Kiosk: locks the desktop's keys and parts (kiosk projects only). **/
@:build(pelk.macro.ScriptApi.module("pelk.Application.Kiosk"))
class ApplicationKiosk {}
