import Probe.*;
import pelk.*;

/**
	Listeners for the runtime's events, each reporting what it received ("event|type|object|
	fields"); the harness raises the events. Some listeners call back into the runtime from inside
	the delivery, as movies do: a timer re-armed from its own tick, quitting on AppExit, a form
	closing itself.
**/
class EventCases {
	public static function listen():Void {
		for (type in [
			PelkEvent.FORM_CHANGE_FOCUS, PelkEvent.APP_CHANGE_FOCUS, PelkEvent.FORM_MAXIMIZE, PelkEvent.FORM_MINIMIZE,
			PelkEvent.FORM_RESTORE, PelkEvent.FORM_RESIZE, PelkEvent.FORM_REPOSITION, PelkEvent.APP_MINIMIZE, PelkEvent.LEFT_HIT,
			PelkEvent.RIGHT_HIT, PelkEvent.TOP_HIT, PelkEvent.BOTTOM_HIT, PelkEvent.DRAG_DROP, PelkEvent.SPLASH_CLOSED
		])
			Application.addEventListener(type, report);

		// Quitting and closing from inside the delivery.
		Application.addEventListener(PelkEvent.APP_EXIT, function(e:PelkEvent) {
			report(e);
			Application.exit();
			log("listener|exit called");
		});
		Application.addEventListener(PelkEvent.FORM_CLOSE, function(e:PelkEvent) {
			report(e);
			Forms.thisForm().close();
			log("listener|close called");
		});

		// A listener that throws: the other listeners still get the event.
		Application.addEventListener(PelkEvent.DRAG_DROP, function(e:PelkEvent) {
			throw "listener failed";
		});

		// A listener removed again hears nothing.
		var removed = function(e:PelkEvent) log("listener|removed one ran");
		Application.addEventListener(PelkEvent.APP_RESTORE, removed);
		Application.removeEventListener(PelkEvent.APP_RESTORE, removed);
		same("a removed listener is gone", Application.hasEventListener(PelkEvent.APP_RESTORE), false);

		// Timer 3 re-arms itself as a one-shot from inside its first tick.
		ApplicationTimer.addEventListener(PelkEvent.timer(3), function(e:PelkEvent) {
			report(e);
			if (e.count == 0) {
				ApplicationTimer.stop(3);
				ApplicationTimer.start(3, 20, false);
				log("listener|timer 3 re-armed");
			}
		});

		MenuMain.addEventListener(PelkEvent.mainMenuClick("&Save As..."), report);
		MenuContext.addEventListener(PelkEvent.contextMenuClick("Copy"), report);
		MenuTray.addEventListener(PelkEvent.trayMenuClick("Show window"), report);
		MenuTray.addEventListener(PelkEvent.BALLOON_CLICK, report);

		// Every handler call, also those the library has no event for.
		Runtime.addEventListener(PelkEvent.CALL, function(e:PelkEvent) log("call|" + e.handler + "|" + e.args.join(",")));
		// Movie functions called by name: a balloon's click function, a plug-in's postMovieCall.
		for (name in ["onMyBalloon", "onZipDone"])
			Runtime.addCallback(name, function(args:Array<String>) log("callback|" + name + "|" + args.length + ":" + args.join(",")));
	}

	static function report(e:PelkEvent):Void {
		var parts = [];
		if (e.formName != null)
			parts.push("formName=" + e.formName);
		for (key in ["clientWidth", "clientHeight", "width", "height", "x", "y", "count", "timerId"]) {
			var v:Int = Reflect.field(e, key);
			if (v != 0)
				parts.push(key + "=" + v);
		}
		parts.push("status=" + e.status);
		if (e.item != null)
			parts.push("item=" + e.item);
		if (e.files != null)
			parts.push("files=" + e.files.join("|"));
		log("event|" + e.type + "|" + e.object + "|" + parts.join(" "));
	}
}
