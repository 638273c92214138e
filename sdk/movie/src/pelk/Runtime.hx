package pelk;

import flash.events.EventDispatcher;
import flash.external.ExternalInterface;

/**
	The connection to the VerudevIZ runtime: the start-up handshake (done once), every call to a
	module, and the calls the runtime makes into the movie.

	A movie of Flash version 9 or later talks to the runtime over ExternalInterface: each call names
	a module method ("pelk.Application.getGlobalVar"), carries the movie's form id as six digits and
	the arguments as one parameter text, and gets the method's result text back. The runtime calls
	into the movie through the callback PELKAS3EVENTCALLBACK, which this class turns into events of
	the module classes (pelk.Application.addEventListener and so on).

	Every typed module class calls start() by itself with form id 0 (the main form) on its first
	call; a movie playing in another form calls start(id) first with its own form id.
**/
class Runtime {
	/** The callback through which the runtime delivers its handler calls. **/
	public static var EVENT_CALLBACK(default, never):String = "PELKAS3EVENTCALLBACK";

	/** The movie function a balloon tip calls when no other was named (MenuTray.showBalloon). **/
	public static var BALLOON_CALLBACK(default, never):String = "pelk.__balloonClick";

	static inline var MARKER = "<{loam}>";

	static var started = false;
	static var present = false;
	static var id = 0;
	static var idText = "000000";
	static var manifestText:String = null;
	static var parsedManifest:Manifest = null;
	// Keyed by module name; a plain object rather than a Map, whose interface would clash with a
	// Haxe movie's own when the movie links pelk.swc.
	static var dispatchers:Dynamic = null;

	/**
		Shakes hands with the runtime once: registers the callbacks, asks pelk.hasEI, announces the
		direct route (pelk.flash9ready, so that answers are no longer escaped for the bridge movie)
		and reads the class manifest and the form list. Later calls change nothing and give the
		first answer. Gives true when the runtime answered; without it (no ExternalInterface, a
		browser page) every call gives the empty result and nothing throws.
	**/
	public static function start(formId:Int = 0):Bool {
		if (started)
			return present;
		started = true;
		id = formId;
		idText = sixDigits(formId);
		if (!ExternalInterface.available)
			return false;
		try {
			ExternalInterface.addCallback(EVENT_CALLBACK, EventRouter.handlerCall);
			ExternalInterface.addCallback(BALLOON_CALLBACK, EventRouter.balloonClick);
		} catch (e:Dynamic) {
			return false;
		}
		var answer = send("pelk.hasEI", MARKER + '""');
		if (answer == null || answer == "" || answer == "undefined" || answer == "null")
			return false;
		present = true;
		send("pelk.flash9ready", MARKER + '""');
		manifestText = send("pelk.initialise", MARKER + '""');
		Forms.refresh();
		return true;
	}

	/** Whether start() found the runtime. **/
	public static function isConnected():Bool {
		if (!started)
			start();
		return present;
	}

	/** The form id this movie's calls carry. **/
	public static function formId():Int {
		return id;
	}

	/**
		Calls a module method by its full name ("pelk.Extensions.Zip.compress") and gives the
		answer text as the player handed it to the movie: the result notation, unread. Null when
		the runtime gave the empty result or is not there.
	**/
	public static function invoke(name:String, ?arguments:Array<Dynamic>):Null<String> {
		if (!started)
			start();
		if (!present)
			return null;
		var answer = send(name, Wire.encodeParameters(arguments));
		// The runtime answers the empty result as an empty string element, which the player hands
		// over as the empty text.
		return answer == "" ? null : answer;
	}

	/**
		Calls a module method by its full name and decodes its result: a String, a Float, a Bool,
		an Array, an object, a Date, an XML document, or null for the empty result (also what a
		module the runtime lacks answers).
	**/
	public static function call(name:String, ?arguments:Array<Dynamic>):Dynamic {
		return Wire.decode(invoke(name, arguments));
	}

	/** A module by its full name, for calls by name (plug-in modules among them). **/
	public static function module(name:String):PluginModule {
		return new PluginModule(name);
	}

	/** The class manifest the runtime gave at start-up (empty without the runtime). **/
	public static function manifest():Manifest {
		if (!started)
			start();
		if (parsedManifest == null)
			parsedManifest = new Manifest(manifestText);
		return parsedManifest;
	}

	/** A constant of the class manifest, for example ("System.Paths", "temp"); null when absent. **/
	public static function constant(className:String, property:String):Null<String> {
		return manifest().constant(className, property);
	}

	/**
		Makes a movie function the runtime or a plug-in module calls by name (a balloon tip's
		click function, a plug-in's postMovieCall): the handler receives its string arguments.
		This is how a plug-in reaches a movie of version 9 and later: its postEvent goes through a
		movie variable, which such a movie never sees.
	**/
	public static function addCallback(functionName:String, handler:Array<String>->Void):Bool {
		if (!ExternalInterface.available)
			return false;
		try {
			ExternalInterface.addCallback(functionName, Reflect.makeVarArgs(function(args:Array<Dynamic>):Dynamic {
				handler([for (a in args) a == null ? null : Std.string(a)]);
				return null;
			}));
			return true;
		} catch (e:Dynamic) {
			return false;
		}
	}

	/** Adds a listener for every handler call the runtime makes (PelkEvent.CALL). **/
	public static function addEventListener(type:String, listener:Dynamic->Void, useCapture:Bool = false, priority:Int = 0,
			useWeakReference:Bool = false):Void {
		dispatcher("pelk").addEventListener(type, listener, useCapture, priority, useWeakReference);
	}

	public static function removeEventListener(type:String, listener:Dynamic->Void, useCapture:Bool = false):Void {
		dispatcher("pelk").removeEventListener(type, listener, useCapture);
	}

	public static function hasEventListener(type:String):Bool {
		return dispatcher("pelk").hasEventListener(type);
	}

	/** The dispatcher of a module's events ("pelk" for the runtime's own). **/
	public static function dispatcher(moduleName:String):EventDispatcher {
		if (dispatchers == null)
			dispatchers = {};
		var d:EventDispatcher = Reflect.field(dispatchers, moduleName);
		if (d == null) {
			d = new EventDispatcher();
			Reflect.setField(dispatchers, moduleName, d);
		}
		return d;
	}

	/** The form list the runtime gives (pelk.initforms); null without the runtime. **/
	@:allow(pelk.Forms)
	static function formList():Null<String> {
		if (!started)
			start();
		return present ? send("pelk.initforms", MARKER + '""') : null;
	}

	static function send(name:String, parameters:String):Null<String> {
		try {
			var answer:Dynamic = ExternalInterface.call(name, idText, parameters);
			return answer == null ? null : Std.string(answer);
		} catch (e:Dynamic) {
			return null;
		}
	}

	static function sixDigits(value:Int):String {
		var negative = value < 0;
		var digits = Std.string(negative ? -value : value);
		while (digits.length < 6)
			digits = "0" + digits;
		return negative ? "-" + digits : digits;
	}
}
