package pelk;

/**
	pelk.Menu.Tray: the application's icon in the notification area, its menu (clicks raise
	TrayMenuClick_ + item) and balloon tips.
**/
@:build(pelk.macro.ScriptApi.module("pelk.Menu.Tray"))
class MenuTray {
	/**
		Shows a balloon tip on the tray icon (calls pelk.Menu.Tray.showBalloon). type is "info",
		"warning" or "error"; a click on the balloon calls the movie function clickFunction, or,
		without one, raises PelkEvent.BALLOON_CLICK on MenuTray.
	**/
	public static function showBalloon(title:String, text:String, type:String, timeout:Int, ?clickFunction:String):Void {
		var target = clickFunction == null || clickFunction == "" ? Runtime.BALLOON_CALLBACK : clickFunction;
		Runtime.invoke("pelk.Menu.Tray.showBalloon", [title, text, type, timeout, target]);
	}
}
