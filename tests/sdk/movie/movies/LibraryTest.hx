import pelk.*;

/**
	The movie library's test movie: built from the library's source and again linked from
	pelk.swc. FlashVars formId and formName say which form it plays in. It shakes hands, runs the
	call cases, listens for events and reports "ready|<failures>".
**/
class LibraryTest {
	static function main() {
		var params:Dynamic = flash.Lib.current.loaderInfo.parameters;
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
}
