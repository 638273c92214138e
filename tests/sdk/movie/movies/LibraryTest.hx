import pelk.*;

/**
	The movie library's test movie: built from the library's source and again linked from
	pelk.swc. FlashVars formId and formName say which form it plays in. It shakes hands, runs the
	call cases, listens for events and reports "ready|<failures>". With FlashVars offline=true it
	plays where no runtime answers (a browser page) and checks that every call gives its empty
	result without throwing.
**/
class LibraryTest {
	static function main() {
		var params:Dynamic = flash.Lib.current.loaderInfo.parameters;
		if (params.offline == "true") {
			offline();
			return;
		}
		var formId = params.formId == null ? 0 : Std.parseInt(params.formId);
		var formName:String = params.formName == null ? "main" : params.formName;
		Probe.same("start finds the runtime", Runtime.start(formId), true);
		Probe.same("a second start changes nothing", [Runtime.start(formId + 5), Runtime.formId()], [true, formId]);
		try {
			CallCases.run(formId, formName);
			EventCases.listen();
		} catch (e:Dynamic) {
			Probe.pass("the cases ran to their end", false, Std.string(e));
		}
		// A movie that links pelk.swc uses the Haxe classes it carries: the movie's own must still work.
		var seen = new Map<String, Int>();
		seen.set("forms", Forms.list().length);
		Probe.same("the movie's own Map", seen.get("forms"), 3);
		Probe.log("ready|" + Probe.failures);
	}

	static function offline() {
		try {
			Probe.same("start without the runtime", Runtime.start(), false);
			Probe.same("not connected", Runtime.isConnected(), false);
			Probe.same("a String command gives null", Application.getGlobalVar("x"), null);
			Probe.same("a Bool command gives false", Application.getisMinimized(), false);
			Probe.same("an Int command gives 0", Forms.getwidth("main"), 0);
			Probe.same("an Array command gives null", Application.getFormNames(), null);
			Application.title = "t";
			Application.exitWithCode(3);
			Probe.same("no forms", [Forms.list().length, Forms.thisForm() == null], [0, true]);
			Probe.same("no constants", Application.path, null);
			Probe.same("no plug-ins", Extensions.names(), []);
			Probe.same("a call by name gives null", Runtime.call("pelk.Extensions.Zip.compress", ["a"]), null);
		} catch (e:Dynamic) {
			Probe.pass("nothing throws without the runtime", false, Std.string(e));
		}
		Probe.log("ready|" + Probe.failures);
	}
}
