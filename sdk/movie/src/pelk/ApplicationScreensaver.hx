package pelk;

/** pelk.Application.Screensaver: what ends the screen saver (screensaver projects only). **/
@:build(pelk.macro.ScriptApi.module("pelk.Application.Screensaver"))
class ApplicationScreensaver {}
