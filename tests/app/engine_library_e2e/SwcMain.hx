import Check.*;
import pelk.*;

/**
	The engine-mode library test's movie that links pelk.swc (-swf-lib), as an ActionScript 3
	project uses the library: the handshake, answers of several types, a property, a module the
	runtime lacks, and events (FormResize, a timer tick) whose listeners call back into the
	runtime. Check ends the process.
**/
class SwcMain {
	static var resized = false;
	static var widthInResize = 0;

	static function main() {
		if (!same("start finds the runtime", Runtime.start(0), true))
			return;
		try {
			same("getGlobalVar", Application.getGlobalVar("who"), "swc");
			same("getGlobalVar: absent", Application.getGlobalVar("nobody"), "pelk_notfound");
			same("getFormNames", Application.getFormNames(), ["main"]);
			same("getisMinimized", Application.getisMinimized(), false);
			same("setalpha", Forms.setalpha("main", 180), 180);
			Application.title = "Engine library swc";
			same("title reads what was written", Application.title, "Engine library swc");
			same("settitle set the caption", Forms.gettitle("main"), "Engine library swc");
			same("the filename constant", Application.filename, "engine_library_swc.exe");
			same("Forms.thisForm", Forms.thisForm().name, "main");
			ApplicationKiosk.enableAltTab();
			same("a lacking plug-in module: null", Runtime.call("pelk.Extensions.Absent.go", ["x"]), null);
			same("calls go on after the lacking ones", Application.getGlobalVar("who"), "swc");
		} catch (e:Dynamic) {
			pass("the calls ran to their end", false, Std.string(e));
		}
		Application.addEventListener(PelkEvent.FORM_RESIZE, function(e:PelkEvent) {
			if (e.formName == "main" && e.width == 400)
				resized = true;
			widthInResize = Forms.getwidth("main");
		});
		same("setwidth", Forms.setwidth("main", 400), 400);
		ApplicationTimer.addEventListener(PelkEvent.timer(5), function(e:PelkEvent) {
			if (e.count == 0)
				return; // a second tick: the resize has surely been delivered by now
			ApplicationTimer.stop(5);
			same("the tick's timer id", e.timerId, 5);
			pass("FormResize reached its listener", resized);
			same("FormResize: a call from its listener", widthInResize, 400);
			finish();
		});
		ApplicationTimer.start(5, 50);
	}
}
