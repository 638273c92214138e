import Probe.*;
import pelk.*;

/**
	Calls of every built-in module through the library's typed classes, with the result the
	runtime's method gives (set beforehand) and the arguments the runtime decoded checked here.
**/
class CallCases {
	static var form:String;
	static var me:String;

	public static function run(formId:Int, formName:String):Void {
		me = Std.string(formId);
		form = formName;
		forms();
		application();
		texts();
		otherModules();
		plugins();
		missing();
		nested();
	}

	static function call(method:String, args:Array<String>):Array<String> {
		return [method, me].concat(args);
	}

	static function application():Void {
		answer("pelk.Application.getGlobalVar", '"C:\\Data"');
		same("getGlobalVar: a string keeps its single backslashes", Application.getGlobalVar("dataFolder"), "C:\\Data");
		called("getGlobalVar: the name arrives", call("pelk.Application.getGlobalVar", ["dataFolder"]));

		answer("pelk.Application.getSecureVar", '"@q@a@q@"');
		same("getSecureVar: a quoted value keeps its quotes", Application.getSecureVar("key"), '"a"');

		answer("pelk.Application.getFormNames", '["main","help, me","say @q@hi@q@"]');
		same("getFormNames: an array of strings", Application.getFormNames(), ["main", "help, me", 'say "hi"']);
		answer("pelk.Application.getFormNames", "[]");
		same("getFormNames: the empty array", Application.getFormNames(), []);

		answer("pelk.Application.getisMinimized", "true");
		same("getisMinimized: true", Application.getisMinimized(), true);
		same("isMinimized reads through getisMinimized", Application.isMinimized, true);
		called("isMinimized: the getter was called", call("pelk.Application.getisMinimized", []));
		answer("pelk.Application.getisMinimized", "false");
		same("getisMinimized: false", Application.getisMinimized(), false);
		answer("pelk.Application.getisMinimized", "");
		same("getisMinimized: the empty result is false", Application.getisMinimized(), false);

		answer("pelk.Application.getpath", "C:\\dir\\app.exe");
		same("getpath: plain text as it is", Application.getpath(), "C:\\dir\\app.exe");
		answer("pelk.Application.getfilename", "123.exe");
		same("getfilename: plain text that begins like a number stays text", Application.getfilename(), "123.exe");
		answer("pelk.Application.getEnvVar", "");
		same("getEnvVar: the empty result is null", Application.getEnvVar("UNSET"), null);
		answer("pelk.Application.getCMDParams", '""');
		same("getCMDParams: the empty string", Application.getCMDParams(3), "");
		called("getCMDParams: the index in decimal", call("pelk.Application.getCMDParams", ["3"]));

		Application.exit();
		called("exit: no arguments", call("pelk.Application.exit", []));
		Application.exit("ask", "Really quit?");
		called("exit: ask and the question", call("pelk.Application.exit", ["ask", "Really quit?"]));
		Application.exitWithCode(-7);
		called("exitWithCode: a negative code", call("pelk.Application.exitWithCode", ["-7"]));
		Application.printVar("a\rb\r", true);
		called("printVar: text and flag", call("pelk.Application.printVar", ["a\rb\r", "true"]));
		Application.minimizeToTray(false);
		called("minimizeToTray: false", call("pelk.Application.minimizeToTray", ["false"]));
		Application.setEnvVar("NAME", "x=1, y=2");
		called("setEnvVar: two arguments, a comma inside", call("pelk.Application.setEnvVar", ["NAME", "x=1, y=2"]));

		answer("pelk.Application.createForm", "true");
		during("pelk.Application.createForm", [me, "newform", "2", hex("help")]);
		same("createForm: true", Application.createForm("help", "tool", "C:\\movies\\help.swf", 10, -20, 300, 200), true);
		called("createForm: seven arguments",
			call("pelk.Application.createForm", ["help", "tool", "C:\\movies\\help.swf", "10", "-20", "300", "200"]));
		same("createForm: the form list is read again", [for (f in Forms.list()) f.name], ["main", "second", "help"]);
		answer("pelk.Application.createForm", "false");
		same("createForm: false", Application.createForm("help", "tool", "x.swf", 0, 0, 1, 1), false);

		Application.title = "New title";
		called("title: written through settitle", call("pelk.Application.settitle", ["New title"]));
		answer("pelk.Application.gettitle", '"Runtime title"');
		same("title: reads what the runtime answers", Application.title, "Runtime title");
		called("title: read through gettitle", call("pelk.Application.gettitle", []));

		same("path: the manifest's folder, single backslashes", Application.path, "C:\\VerudevIZ\\");
		same("filename: the manifest's file name", Application.filename, "demo.exe");
		same("a manifest constant by name", Runtime.constant("System.Paths", "windows"), "C:\\windows\\");
		same("System.screenWidth", Runtime.constant("System", "screenWidth"), "1024");
	}

	// Texts with the characters the call texts escape, sent to a method that answers its first
	// argument between double quotes: through the runtime's decoding and its result encoding.
	static function texts():Void {
		var texts = [
			"a,b", 'say "hi"', '"c"', '","', "x&y", "<b>", "it's", "C:\\dir\\", "tab\tend", "line1\nline2",
			"\u00fcn\u00ef \u20ac", "x@", "@", "a@b.c", ",co@", "", "  spaced  ", "[1,2]", '{"k":1}', "#5#", "true", "123", "null"];
		var echo = Extensions.module("Echo");
		for (t in texts) {
			same("round trip of " + describe(t), echo.call("echo", [t]), t);
			called("decoded by the runtime: " + describe(t), call("pelk.Extensions.Echo.echo", [t]));
			same("travels: " + describe(t), Wire.travels(t), true);
		}
		// Entities in an argument arrive as text; in a result the player would read them, since the
		// runtime does not escape ampersands in answers.
		for (t in ["&amp;", "&lt;b&gt;", "&quot;"]) {
			echo.call("echo", [t]);
			called("decoded by the runtime: " + describe(t), call("pelk.Extensions.Echo.echo", [t]));
		}
		Probe.host(["echo", hex("pelk.Application.getEnvVar")]);
		same("a typed String method round trip", Application.getEnvVar('a,"b"&c'), 'a,"b"&c');
		for (t in ["&c&", "&q&", "@co@", "@co,", '@dq"', "@amp@"])
			same("travels not: " + describe(t), Wire.travels(t), false);
	}

	static function forms():Void {
		var list = Forms.list();
		same("Forms.list: the runtime's forms in id order", [for (f in list) f.name + "/" + f.type + "/" + f.isThisForm],
			["main/standard/" + (form == "main"), "second/transparent/" + (form == "second")]);
		same("Forms.thisForm", Forms.thisForm().name, form);

		var main = Forms.byName("main");
		answer("pelk.Forms.getwidth", "808");
		same("Form.width: a bare number is an Int", main.width, 808);
		called("Form.width: getwidth with the form's name", call("pelk.Forms.getwidth", ["main"]));
		answer("pelk.Forms.setalpha", "128");
		main.alpha = 128;
		called("Form.alpha: setalpha with name and value", call("pelk.Forms.setalpha", ["main", "128"]));
		same("Forms.setalpha gives the opacity now", Forms.setalpha("main", 300), 128);
		answer("pelk.Forms.getvisible", "true");
		same("Form.visible", main.visible, true);
		answer("pelk.Forms.gettitle", '"Main, @q@1@q@"');
		same("Form.title", main.title, 'Main, "1"');
		answer("pelk.Forms.setstyle", '"tool"');
		main.style = "tool";
		var count = calls().length;
		same("Form.style: reads the runtime's answer to the last write", main.style, "tool");
		same("Form.style: reading makes no call", calls().length, count);
		answer("pelk.Forms.getwindowState", '"max"');
		same("Form.windowState", main.windowState, "max");
		answer("pelk.Forms.getwidth", "");
		same("Form.width: the empty result (a form not open) is 0", Forms.byName("gone").width, 0);
		Forms.byName("second").shake(5);
		called("Form.shake: name and count", call("pelk.Forms.shake", ["second", "5"]));
		Forms.byName("second").setMovieVariable("greeting", "hello, world");
		called("Form.setMovieVariable", call("pelk.Forms.setMovieVariable", ["second", "greeting", "hello, world"]));
		answer("pelk.Forms.showModal", '"done"');
		same("Form.showModal gives the modal result", Forms.byName("second").showModal(), "done");
	}

	static function otherModules():Void {
		answer("pelk.Application.Library.extractToVar", '"abc"');
		same("Library.extractToVar", ApplicationLibrary.extractToVar("readme.txt"), "abc");
		ApplicationLibrary.extractToFile("readme.txt", "C:\\out\\r.txt");
		called("Library.extractToFile", call("pelk.Application.Library.extractToFile", ["readme.txt", "C:\\out\\r.txt"]));

		ApplicationTimer.start(1, 100);
		called("Timer.start: periodic by default", call("pelk.Application.Timer.start", ["1", "100", "true"]));
		ApplicationTimer.start(2, 50, false);
		called("Timer.start: one-shot", call("pelk.Application.Timer.start", ["2", "50", "false"]));
		ApplicationTimer.stopAll();
		called("Timer.stopAll", call("pelk.Application.Timer.stopAll", []));

		MenuMain.addMenuItem("&File", "E&xit");
		called("Menu.Main.addMenuItem", call("pelk.Menu.Main.addMenuItem", ["&File", "E&xit"]));
		MenuMain.setMenuItemChecked("&File", "E&xit", true);
		called("Menu.Main.setMenuItemChecked", call("pelk.Menu.Main.setMenuItemChecked", ["&File", "E&xit", "true"]));
		MenuMain.menuType = "function";
		called("Menu.Main.menuType", call("pelk.Menu.Main.setmenuType", ["function"]));
		MenuContext.addMenuItem("Copy, all");
		called("Menu.Context.addMenuItem", call("pelk.Menu.Context.addMenuItem", ["Copy, all"]));
		MenuTray.iconHint = "Hint <1>";
		called("Menu.Tray.iconHint", call("pelk.Menu.Tray.seticonHint", ["Hint <1>"]));
		same("Menu.Tray.iconHint reads the last written", MenuTray.iconHint, "Hint <1>");
		MenuTray.showBalloon("Title", "Text", "info", 3000);
		called("Menu.Tray.showBalloon: the library's click function",
			call("pelk.Menu.Tray.showBalloon", ["Title", "Text", "info", "3000", "pelk.__balloonClick"]));
		MenuTray.showBalloon("Title", "Text", "warning", 10, "onMyBalloon");
		called("Menu.Tray.showBalloon: the movie's own click function",
			call("pelk.Menu.Tray.showBalloon", ["Title", "Text", "warning", "10", "onMyBalloon"]));
	}

	// A plug-in module through the manifest, its results of every kind.
	static function plugins():Void {
		same("Extensions.names from the manifest", Extensions.names(), ["Echo"]);
		same("Extensions.has", [Extensions.has("Echo"), Extensions.has("Zip")], [true, false]);
		var echo = Extensions.module("Echo");
		var results:Array<Array<Dynamic>> = [
			['{"k":"v","n":-2.5,"list":[1,true,null]}', {k: "v", n: -2.5, list: ([1, true, null] : Array<Dynamic>)}],
			['{}', {}],
			["#86400000#", untyped __new__(Date, 86400000.0)],
			['<*><r a="1"><c>t</c></r></*>', new flash.xml.XML('<r a="1"><c>t</c></r>')],
			['["C:\\in\\new.txt","\\\\srv\\x"]', ["C:\\in\\new.txt", "\\\\srv\\x"]],
			['{"path":"C:\\temp\\"}', {path: "C:\\temp\\"}],
			["-12.75", -12.75],
			["0", 0],
			["null", null],
			['[["a"],[],[{"x":"y"}]]', ([["a"], [], [{x: "y"}]] : Array<Dynamic>)],
			['"text"', "text"],
			['{bad', null],
			['<*><a><b></a></*>', null],
			["", null],
		];
		for (r in results) {
			answer("pelk.Extensions.Echo.types", r[0]);
			same("a plug-in result: " + r[0], echo.call("types", [1, 2.5, true]), r[1]);
		}
		called("a plug-in call's arguments", call("pelk.Extensions.Echo.types", ["1", "2.5", "true"]));
		answer("pelk.Extensions.Echo.types", '"raw"');
		same("invoke gives the answer unread", echo.invoke("types"), '"raw"');
		same("Runtime.call by full name", Runtime.call("pelk.Extensions.Echo.types"), "raw");
	}

	// What the runtime answers for modules and methods it does not have: the empty result (and its
	// error box); the movie goes on.
	static function missing():Void {
		var before = errors().length;
		ApplicationKiosk.disableAltTab();
		ApplicationScreensaver.mouseMoveExits(true);
		same("a module of another run mode gives nothing", Runtime.call("pelk.Application.Kiosk.enableAltTab"), null);
		same("a plug-in the project lacks gives nothing", Extensions.module("Zip").call("compress", ["a"]), null);
		same("a method the module lacks gives nothing", Runtime.call("pelk.Application.noSuchMethod"), null);
		same("the runtime reported each one", errors().slice(before), [
			"Error: couldn't locate runtime module: pelk.Application.Kiosk",
			"Error: couldn't locate runtime module: pelk.Application.Screensaver",
			"Error: couldn't locate runtime module: pelk.Application.Kiosk",
			"Error: couldn't locate runtime module: pelk.Extensions.Zip",
			"Error: couldn't locate method 'noSuchMethod' in runtime module: pelk.Application"
		]);
	}

	// An event the runtime raises while a call is running reaches the listener inside that call,
	// and the listener's own call is answered before the outer call returns.
	static function nested():Void {
		var order = [];
		var listener = function(e:PelkEvent) {
			order.push("event " + e.type + " " + e.clientWidth);
			order.push("nested " + Application.getisMinimized());
		};
		Application.addEventListener(PelkEvent.FORM_MAXIMIZE, listener);
		answer("pelk.Application.getisMinimized", "true");
		during("pelk.Application.maximize", [me, "size", "max", "1024", "740", "1032", "767"]);
		order.push("before");
		Application.maximize();
		order.push("after");
		Application.removeEventListener(PelkEvent.FORM_MAXIMIZE, listener);
		same("a delivery inside a call, with a call inside it", order,
			["before", "event FormMaximize 1024", "nested true", "after"]);
	}
}
