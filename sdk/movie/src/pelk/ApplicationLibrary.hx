package pelk;

/** pelk.Application.Library: the files embedded in the project. **/
@:build(pelk.macro.ScriptApi.module("pelk.Application.Library"))
class ApplicationLibrary {}
