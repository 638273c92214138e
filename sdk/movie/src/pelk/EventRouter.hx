package pelk;

typedef EventRoute = {
	var type:String;
	var handler:String;
	var module:String;
	var fields:Array<String>;
}

/**
	Turns the runtime's calls into the movie into events. A handler call arrives through
	PELKAS3EVENTCALLBACK as one text: the function name, "!}}v{}!" and the arguments joined with
	"!}}v{}!". Its route (pelk/script-api.txt) names the event and the module that raises it, and
	maps the arguments to the event's fields. Every handler call, known or not, is also given to
	pelk.Runtime's listeners as PelkEvent.CALL.

	The runtime's structured events (pelk.__dispatchEvent, the plug-ins' events among them) travel
	through a movie variable, which movies of version 9 and later never see: the events here are
	built from the handler calls.

	Listeners run inside the runtime's call, so a listener may call the runtime again (re-arm its
	timer, close its form); a listener that throws does not keep the others from their event, and
	its error is passed on once every listener has had it.
**/
@:build(pelk.macro.ScriptApi.eventRoutes())
class EventRouter {
	static inline var CALL_SEPARATOR = "!}}v{}!";

	static var table:Array<EventRoute> = null;

	/** The callback PELKAS3EVENTCALLBACK. **/
	public static function handlerCall(text:Dynamic):Void {
		var parts = text == null ? [""] : Std.string(text).split(CALL_SEPARATOR);
		var handler = parts.shift();
		var errors:Array<Dynamic> = [];
		var route = find(handler);
		if (route != null) {
			var suffix = handler.substr(route.handler.length - 1);
			var fields = fieldsOf(route, suffix, parts);
			var type = StringTools.endsWith(route.type, "*") ? route.type.substr(0, route.type.length - 1) + suffix : route.type;
			dispatch(route.module, new PelkEvent(type, route.module.substr(5), fields, handler, parts), errors);
		}
		dispatch("pelk", new PelkEvent(PelkEvent.CALL, null, {}, handler, parts), errors);
		passOn(errors);
	}

	/** The callback a balloon tip calls when the movie named no function of its own. **/
	public static function balloonClick(?argument:Dynamic):Void {
		var errors:Array<Dynamic> = [];
		dispatch("pelk.Menu.Tray", new PelkEvent(PelkEvent.BALLOON_CLICK, "Menu.Tray", {}), errors);
		passOn(errors);
	}

	static function find(handler:String):EventRoute {
		if (table == null)
			table = routes();
		for (r in table) {
			if (StringTools.endsWith(r.handler, "*")) {
				var prefix = r.handler.substr(0, r.handler.length - 1);
				if (StringTools.startsWith(handler, prefix) && handler.length > prefix.length)
					return r;
			} else if (r.handler == handler) {
				return r;
			}
		}
		return null;
	}

	static function fieldsOf(route:EventRoute, suffix:String, args:Array<String>):Dynamic {
		var fields:Dynamic = {};
		var next = 0;
		for (f in route.fields) {
			var equals = f.indexOf("=");
			if (StringTools.startsWith(f, "*=")) {
				Reflect.setField(fields, f.substr(2), suffix);
			} else if (equals > 0) {
				Reflect.setField(fields, f.substr(0, equals), f.substr(equals + 1));
			} else if (f == "_") {
				next++;
			} else if (StringTools.endsWith(f, "[]")) {
				var value = next < args.length ? args[next] : null;
				next++;
				Reflect.setField(fields, f.substr(0, f.length - 2), value == null || value == "" ? [] : value.split("|"));
			} else {
				if (next < args.length)
					Reflect.setField(fields, f, args[next]);
				next++;
			}
		}
		return fields;
	}

	static function dispatch(moduleName:String, event:PelkEvent, errors:Array<Dynamic>):Void {
		try {
			Runtime.dispatcher(moduleName).dispatchEvent(event);
		} catch (e:Dynamic) {
			errors.push(e);
		}
	}

	static function passOn(errors:Array<Dynamic>):Void {
		if (errors.length > 0)
			throw errors[0];
	}
}
