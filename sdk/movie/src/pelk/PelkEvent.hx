package pelk;

import flash.events.Event;

/**
	An event of the runtime: a form was resized, a menu item chosen, a timer ticked, files were
	dropped... The type is the runtime's event name ("FormResize", "Timer7", "MenuClick_Exit");
	the fields are the event's values as the runtime sent them, and the typed members below hold
	the usual ones (0, false or null when the event has no such field).

	The constants name the event types of the built-in modules; types that carry a name or a
	number are made by timer(), mainMenuClick(), contextMenuClick() and trayMenuClick().
**/
@:build(pelk.macro.ScriptApi.eventTypes())
class PelkEvent extends Event {
	/** Every handler call of the runtime, on pelk.Runtime (handler and args say which). **/
	public static var CALL(default, never):String = "call";

	/** A click on a balloon tip shown without a click function of the movie's own, on MenuTray. **/
	public static var BALLOON_CLICK(default, never):String = "BalloonClick";

	/** The handler function the runtime called ("onFormResize"). **/
	public var handler:String;

	/** The handler call's arguments as texts. **/
	public var args:Array<String>;

	/** The event's fields by name: texts, and arrays for list fields (files). **/
	public var fields:Dynamic;

	/** The script object that raised the event ("Application", "Application.Timer", "Menu.Main"). **/
	public var object:String;

	public var formName:String;
	public var clientWidth:Int = 0;
	public var clientHeight:Int = 0;
	public var width:Int = 0;
	public var height:Int = 0;
	public var x:Int = 0;
	public var y:Int = 0;
	public var status:Bool = false;
	public var files:Array<String>;
	public var count:Int = 0;
	public var timerId:Int = 0;

	/** The chosen menu item's name: its caption without "&" and with ( ) , " . { } and spaces as "_". **/
	public var item:String;

	public function new(type:String, object:String, fields:Dynamic, ?handler:String, ?args:Array<String>) {
		super(type);
		this.object = object;
		this.fields = fields == null ? {} : fields;
		this.handler = handler;
		this.args = args == null ? [] : args;
		formName = text("formname");
		clientWidth = number("clientWidth");
		clientHeight = number("clientHeight");
		width = number("width");
		height = number("height");
		x = number("x");
		y = number("y");
		status = text("status") == "true";
		count = number("count");
		timerId = number("timerId");
		item = text("item");
		var list:Dynamic = Reflect.field(this.fields, "files");
		files = Std.isOfType(list, Array) ? [for (f in (list : Array<Dynamic>)) Std.string(f)] : null;
	}

	/** A field's value; null when the event has no such field. **/
	public function field(name:String):Dynamic {
		return Reflect.field(fields, name);
	}

	override public function clone():Event {
		return new PelkEvent(type, object, fields, handler, args);
	}

	override public function toString():String {
		return '[PelkEvent type="$type" object="$object"]';
	}

	function text(name:String):String {
		var v:Dynamic = Reflect.field(fields, name);
		return v == null ? null : Std.string(v);
	}

	function number(name:String):Int {
		var v = text(name);
		var n = v == null ? null : Std.parseInt(v);
		return n == null ? 0 : n;
	}

	/** The type of timer id's ticks: "Timer" + id. **/
	public static function timer(id:Int):String {
		return "Timer" + id;
	}

	/** A menu item's name as the runtime makes it from its caption ("&Save As..." gives "Save_As___"). **/
	public static function menuItemName(caption:String):String {
		var out = Wire.replace(caption, "&", "");
		for (c in ["(", ")", ",", '"', ".", "{", "}", " "])
			out = Wire.replace(out, c, "_");
		return out;
	}

	/** The type of a main-menu item's click, from its caption. **/
	public static function mainMenuClick(caption:String):String {
		return "MenuClick_" + menuItemName(caption);
	}

	/** The type of a context-menu item's click, from its caption. **/
	public static function contextMenuClick(caption:String):String {
		return "ContextMenuClick_" + menuItemName(caption);
	}

	/** The type of a tray-menu item's click, from its caption. **/
	public static function trayMenuClick(caption:String):String {
		return "TrayMenuClick_" + menuItemName(caption);
	}
}
