package pelk;

/** pelk.Application.Timer: numbered timers; each tick raises the event Timer + id. **/
@:build(pelk.macro.ScriptApi.module("pelk.Application.Timer"))
class ApplicationTimer {}
