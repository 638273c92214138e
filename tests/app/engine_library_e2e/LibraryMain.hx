import Check.*;
import pelk.*;

/**
	The main movie of the engine-mode library test, built with the library's source. It calls
	every built-in module and checks the answers, reads and writes properties, and then walks
	through events, each stage started from inside the delivery of the one before:
	FormResize (its own resize), Timer ticks (re-armed and stopped from their own handlers),
	MenuClick (the test driver chooses the item it built), and a second form it creates, which the
	driver asks to close and whose movie closes it from its FormClose handler; TrayMenuClick,
	BalloonClick and ContextMenuClick (the driver again). The splash screen
	closes before the movie is loaded: its SplashClosed reaches no listener.
	Modules the runtime lacks answer the empty result, no exception. Check ends the process.
**/
class LibraryMain {
	static var resizes:Array<PelkEvent> = [];
	static var widthInResize = 0;
	static var splashSeen = false;
	static var menuClicks = 0;
	static var polls = 0;
	static var balloonClicks = 0;

	static function main() {
		splashListener();
		if (!same("start finds the runtime", Runtime.start(0), true))
			return; // not connected: nothing reaches the runtime, the test sees no exit
		try {
			handshake();
			application();
			library();
			forms();
			menus();
			lacking();
		} catch (e:Dynamic) {
			pass("the calls ran to their end", false, Std.string(e));
		}
		resize();
	}

	static function splashListener() {
		// The splash screen closes before the main form's window and movie are made, so its
		// SplashClosed reaches no movie: a listener must never see it.
		Application.addEventListener(PelkEvent.SPLASH_CLOSED, function(e:PelkEvent) {
			splashSeen = true;
		});
	}

	static function handshake() {
		same("a second start changes nothing", [Runtime.start(3), Runtime.formId(), Runtime.isConnected()], [true, 0, true]);
		var manifest = Runtime.manifest();
		pass("the manifest lists Application's properties", manifest != null && Application.path != null);
		same("no plug-in modules", Extensions.names(), []);
	}

	static function application() {
		same("getGlobalVar", Application.getGlobalVar("who"), "library");
		same("getGlobalVar: a text with a comma and quotes", Application.getGlobalVar("tricky"), 'a, "b" & c');
		same("getGlobalVar: absent", Application.getGlobalVar("nobody"), "pelk_notfound");
		same("getSecureVar", Application.getSecureVar("key"), "s3cret");
		same("getSecureVar: absent", Application.getSecureVar("nokey"), "pelk_notfound");
		same("getFormNames", Application.getFormNames(), ["main"]);
		same("getCMDParams 1", Application.getCMDParams(1), "alpha");
		same("getCMDParams 2", Application.getCMDParams(2), "two words");
		Application.setEnvVar("VZ_LIBRARY_E2E", "C:\\Data, \"quoted\"");
		same("setEnvVar then getEnvVar", Application.getEnvVar("VZ_LIBRARY_E2E"), "C:\\Data, \"quoted\"");
		same("getEnvVar: unset", Application.getEnvVar("VZ_LIBRARY_E2E_UNSET"), null);
		same("getisMinimized", Application.getisMinimized(), false);
		same("isMinimized", Application.isMinimized, false);

		var file = Application.getfilename();
		var path = Application.getpath();
		same("getfilename", file, "engine_library.exe");
		same("getfilenameUnicode", Application.getfilenameUnicode(), file);
		same("getpathUnicode", Application.getpathUnicode(), path);
		pass("getpath ends with the file name", path != null && StringTools.endsWith(path, "\\" + file), path);
		same("filename (a constant)", Application.filename, file);
		pass("path (a constant) is the executable's folder", Application.path != null && StringTools.startsWith(path, Application.path),
			Application.path + " / " + path);
		same("filenameUnicode (a constant)", Application.filenameUnicode, file);

		Application.title = "Engine library e2e";
		same("title reads what was written", Application.title, "Engine library e2e");
		same("settitle sets the main form's caption", Forms.gettitle("main"), "Engine library e2e");

		// Commands without answers: each must come back without throwing.
		Application.bArray();
		Application.doEvents();
		Application.showTips();
		Application.textAreaEnhance();
		Application.deleteForm();
		Application.getpathUnix();
		Application.getfilenameUnix();
		Application.bringToFront();
		Application.sendToBack();
		Application.minimizeToTray(false);
		Application.delay(20);
		Application.shake(1);
	}

	static function library() {
		same("extractToVar", ApplicationLibrary.extractToVar("note.txt"), "A note, packed.");
		same("extractToVar: absent", ApplicationLibrary.extractToVar("absent.txt"), "");
		var folder = Application.getEnvVar("TEMP");
		var target = folder + (StringTools.endsWith(folder, "\\") ? "" : "\\") + "vz_note_copy.txt";
		ApplicationLibrary.extractToFile("note.txt", target);
		same("getEnvVar TEMP is a folder", folder != null && folder.length > 2, true);
	}

	static function forms() {
		var listed = Forms.list();
		same("Forms.list", [for (f in listed) f.name], ["main"]);
		same("Forms.thisForm", Forms.thisForm().name, "main");
		same("the main form's type", Forms.thisForm().type, "standard");
		var main = Forms.byName("main");
		same("getname", Forms.getname("main"), "main");
		same("name property", main.name, "main");
		same("setalpha gives the opacity", Forms.setalpha("main", 200), 200);
		same("alpha property", main.alpha, 200);
		main.alpha = 255;
		same("alpha written", Forms.getalpha("main"), 255);
		same("getvisible", Forms.getvisible("main"), true);
		same("getwindowState", Forms.getwindowState("main"), "nor");
		same("windowState property", main.windowState, "nor");
		same("getisCreated", Forms.getisCreated("main"), false);
		same("setbgColor", Forms.setbgColor("main", "#112233"), "#112233");
		same("getbgColor", Forms.getbgColor("main"), "#112233");
		same("setbaseURL", Forms.setbaseURL("main", "http://example.invalid/base/"), "http://example.invalid/base/");
		same("baseURL property", main.baseURL, "http://example.invalid/base/");
		same("setid keeps the name", Forms.setid("main", "other"), "main");
		same("settype keeps the type", Forms.settype("main", "transparent"), "standard");
		same("settitle gives the caption", Forms.settitle("main", "Engine library e2e"), "Engine library e2e");
		same("gettitleUnicode", Forms.gettitleUnicode("main"), "Engine library e2e");
		same("title property of the form", main.title, "Engine library e2e");
		same("setx gives the left edge", Forms.setx("main", 40), 40);
		same("sety gives the top edge", Forms.sety("main", 30), 30);
		same("getx", Forms.getx("main"), 40);
		same("gety", Forms.gety("main"), 30);
		same("x property (a text in the manifest)", Std.string(main.x), "40");
		var width = Forms.getwidth("main");
		pass("getwidth is the outer width", width >= 320, Std.string(width));
		pass("getheight is the outer height", Forms.getheight("main") >= 240, Std.string(Forms.getheight("main")));
		same("setleftMouseBtn", Forms.setleftMouseBtn("main", "send"), "send");
		same("setshowMaxBtn", Forms.setshowMaxBtn("main", true), true);
		same("setshowMinBtn", Forms.setshowMinBtn("main", true), true);
		same("setshowSysBtn", Forms.setshowSysBtn("main", true), true);
		main.focus();
		same("an absent form: Int", Forms.getwidth("nowhere"), 0);
		same("an absent form: String", Forms.gettitle("nowhere"), null);
		same("an absent form: Bool", Forms.getvisible("nowhere"), false);
	}

	static function menus() {
		// The context and tray menus are built and taken down again; the main menu stays for the click.
		MenuContext.addMenuItem("Context item");
		MenuContext.addMenuSeparator();
		MenuContext.setMenuItemChecked("Context item", true);
		MenuContext.setMenuItemEnabled("Context item", true);
		MenuContext.setMenuItemVisible("Context item", true);
		MenuContext.menuType = "function";
		MenuContext.disableMenu();
		MenuContext.enableMenu();
		MenuContext.removeMenuItem("Context item");

		MenuTray.showTrayIcon();
		MenuTray.iconHint = "Engine library";
		same("iconHint reads what was written", MenuTray.iconHint, "Engine library");
		MenuTray.setTrayIconHint("Engine library e2e");
		MenuTray.addMenuItem("Tray item");
		MenuTray.addMenuSeparator();
		MenuTray.setMenuItemChecked("Tray item", true);
		MenuTray.setMenuItemEnabled("Tray item", false);
		MenuTray.setMenuItemVisible("Tray item", true);
		MenuTray.menuType = "function";
		MenuTray.removeMenuItem("Tray item");
		MenuTray.removeTrayIcon();
	}

	static function lacking() {
		// The Kiosk and Screensaver modules exist only in kiosk and screen saver projects; the
		// runtime shows its error box (the test dismisses it) and answers nothing.
		ApplicationKiosk.enableAltTab();
		ApplicationScreensaver.keyPressExits(true);
		same("a lacking plug-in module: null", Extensions.module("Absent").call("anything", ["x", 1]), null);
		same("a method the module lacks: null", Runtime.call("pelk.Application.noSuchMethod", []), null);
		same("a lacking module's answer text: null", Runtime.invoke("pelk.Nowhere.call", ["a"]), null);
		same("calls go on after the lacking ones", Application.getGlobalVar("who"), "library");
	}

	// ---- the events, one stage after the other ----

	static function resize() {
		Application.addEventListener(PelkEvent.FORM_RESIZE, function(e:PelkEvent) {
			resizes.push(e);
			// Back into the runtime from inside the delivery.
			widthInResize = Forms.getwidth("main");
		});
		same("setwidth gives the width now", Forms.setwidth("main", 420), 420);
		same("setheight gives the height now", Forms.setheight("main", 300), 300);
		ApplicationTimer.addEventListener(PelkEvent.timer(1), ticks);
		ApplicationTimer.start(1, 50);
	}

	static function ticks(e:PelkEvent) {
		if (e.count == 0) {
			same("the first tick's count", e.count, 0);
			same("the tick's timer id", e.timerId, 1);
			same("the tick's object", e.object, "Application.Timer");
			return;
		}
		ApplicationTimer.stop(1);
		pass("FormResize reached its listener", resizes.length > 0);
		if (resizes.length > 0) {
			var last = resizes[resizes.length - 1];
			same("FormResize: the form's name", last.formName, "main");
			same("FormResize: the outer size", [last.width, last.height], [420, 300]);
			pass("FormResize: a client area inside", last.clientWidth > 0 && last.clientWidth <= 420 && last.clientHeight > 0
				&& last.clientHeight <= 300, last.clientWidth + " x " + last.clientHeight);
			same("FormResize: a call from its listener", widthInResize, 420);
		}
		// The menu the test driver chooses from.
		MenuMain.addMenu("&File");
		MenuMain.addMenuItem("&File", "&Open...");
		MenuMain.addMenuSeparator("&File");
		MenuMain.addMenuItem("&File", "Gone");
		MenuMain.removeMenuItem("&File", "Gone");
		// The driver opens &Run with the keyboard and chooses its first item.
		MenuMain.addMenu("&Run");
		MenuMain.addMenuItem("&Run", "Go (on)");
		MenuMain.setMenuItemChecked("&Run", "Go (on)", true);
		MenuMain.setMenuItemEnabled("&Run", "Go (on)", true);
		MenuMain.setMenuItemVisible("&Run", "Go (on)", true);
		MenuMain.menuType = "function";
		MenuMain.addMenu("Spare");
		MenuMain.removeMenu("Spare");
		MenuMain.addEventListener(PelkEvent.mainMenuClick("Go (on)"), menuClick);
		MenuMain.addEventListener(PelkEvent.mainMenuClick("&Open..."), function(e:PelkEvent) {
			pass("only the chosen item's listener runs", false, e.type);
		});
		stage("menus-built");
	}

	static function menuClick(e:PelkEvent) {
		menuClicks++;
		if (menuClicks > 1)
			return;
		same("MenuClick: the item", e.item, "Go__on_");
		same("MenuClick: the type", e.type, "MenuClick_Go__on_");
		same("MenuClick: a call from its listener", Forms.gettitle("main"), "Engine library e2e");
		// A one-shot timer armed inside the delivery makes the second form.
		ApplicationTimer.addEventListener(PelkEvent.timer(2), secondForm);
		ApplicationTimer.start(2, 10, false);
	}

	static function secondForm(e:PelkEvent) {
		var folder = Application.getEnvVar("TEMP");
		var movie = folder + (StringTools.endsWith(folder, "\\") ? "" : "\\") + "vz_second.swf";
		ApplicationLibrary.extractToFile("second.swf", movie);
		same("createForm", Application.createForm("second", "standard", movie, 60, 60, 200, 150), true);
		same("createForm: the same name again", Application.createForm("second", "standard", movie, 60, 60, 200, 150), false);
		same("getFormNames with the second form", Application.getFormNames(), ["main", "second"]);
		same("Forms.list after createForm", [for (f in Forms.list()) f.name], ["main", "second"]);
		ApplicationTimer.addEventListener(PelkEvent.timer(3), waitForSecondToClose);
		ApplicationTimer.start(3, 100);
	}

	static function waitForSecondToClose(e:PelkEvent) {
		polls++;
		var closed = Application.getEnvVar("VZ_SECOND_CLOSED");
		var names = Application.getFormNames();
		if ((closed == null || names.length != 1) && polls < 400)
			return;
		ApplicationTimer.stopAll();
		same("the second form went", names, ["main"]);
		same("the second form's FormClose status", closed, "true");
		same("the second form's own checks", Application.getEnvVar("VZ_SECOND_FAILED"), null);
		same("Forms.refresh after the close", [for (f in Forms.refresh()) f.name], ["main"]);
		same("the second form's calls now: empty", Forms.gettitle("second"), null);
		same("SplashClosed reached no movie", splashSeen, false);
		trayAndContext();
	}

	// The tray icon's menu, its balloon and the context menu: the driver clicks the balloon,
	// chooses from the tray menu, then (told from inside that delivery) from the context menu.
	static function trayAndContext() {
		MenuTray.showTrayIcon();
		MenuTray.addMenuItem("Tray choice");
		MenuTray.addEventListener(PelkEvent.trayMenuClick("Tray choice"), function(e:PelkEvent) {
			same("TrayMenuClick: the item", e.item, "Tray_choice");
			same("TrayMenuClick: a call from its listener", Application.getGlobalVar("who"), "library");
			stage("context-ready");
		});
		MenuTray.addEventListener(PelkEvent.BALLOON_CLICK, function(e:PelkEvent) {
			balloonClicks++;
		});
		MenuTray.showBalloon("Engine library", "A balloon", "info", 30000);
		MenuContext.addMenuItem("Context choice");
		MenuContext.addEventListener(PelkEvent.contextMenuClick("Context choice"), function(e:PelkEvent) {
			same("ContextMenuClick: the item", e.item, "Context_choice");
			same("ContextMenuClick: a call from its listener", Forms.getvisible("main"), true);
			// The end comes from a one-shot timer armed here, after this delivery has returned.
			ApplicationTimer.addEventListener(PelkEvent.timer(4), function(e:PelkEvent) {
				same("BalloonClick reached its listener once", balloonClicks, 1);
				MenuTray.removeTrayIcon();
				finish();
			});
			ApplicationTimer.start(4, 10, false);
		});
		stage("tray-built");
	}
}
