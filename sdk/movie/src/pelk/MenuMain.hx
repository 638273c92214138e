package pelk;

/** pelk.Menu.Main: this form's menu bar; clicks raise MenuClick_ + item. **/
@:build(pelk.macro.ScriptApi.module("pelk.Menu.Main"))
class MenuMain {}
