package pelk;

/** pelk.Menu.Context: the application's context menu; clicks raise ContextMenuClick_ + item. **/
@:build(pelk.macro.ScriptApi.module("pelk.Menu.Context"))
class MenuContext {}
