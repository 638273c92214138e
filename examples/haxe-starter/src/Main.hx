import flash.text.TextField;
import flash.text.TextFormat;
import pelk.*;

/**
	The Haxe starter: a movie for a VerudevIZ form, written with the movie library pelk. It sets
	the title, builds a menu bar and a tray menu, shows a balloon tip, runs a timer, follows the
	window's size and asks before the application quits.
**/
class Main {
	static var lines:TextField;

	static function main() {
		lines = new TextField();
		lines.defaultTextFormat = new TextFormat("_sans", 16, 0xFFFFFF);
		lines.width = 620;
		lines.height = 460;
		lines.x = 10;
		lines.y = 10;
		flash.Lib.current.addChild(lines);

		// The main form is form 0; a movie in another form passes its own id.
		if (!Runtime.start(0)) {
			show("Not inside VerudevIZ: every call gives its empty result.");
			return;
		}
		Application.title = "Haxe starter";
		show("Hello, " + Application.getGlobalVar("userName") + "!");
		show("Running " + Application.filename + " from " + Application.path);
		show("Forms: " + [for (f in Forms.list()) f.name].join(", "));

		// A menu bar with File > Greet and File > Exit.
		MenuMain.addMenu("&File");
		MenuMain.addMenuItem("&File", "&Greet");
		MenuMain.addMenuSeparator("&File");
		MenuMain.addMenuItem("&File", "E&xit");
		MenuMain.addEventListener(PelkEvent.mainMenuClick("&Greet"), function(e:PelkEvent) {
			Application.say("Hello from Haxe");
		});
		MenuMain.addEventListener(PelkEvent.mainMenuClick("E&xit"), function(e:PelkEvent) {
			Application.exit();
		});

		// The tray icon, its menu and a balloon tip.
		MenuTray.showTrayIcon();
		MenuTray.iconHint = "Haxe starter";
		MenuTray.addMenuItem("Show a balloon");
		MenuTray.addEventListener(PelkEvent.trayMenuClick("Show a balloon"), function(e:PelkEvent) {
			MenuTray.showBalloon("Haxe starter", "Click me", "info", 5000);
		});
		MenuTray.addEventListener(PelkEvent.BALLOON_CLICK, function(e:PelkEvent) {
			show("The balloon was clicked.");
		});

		// A timer every second; each tick says how many came before it.
		ApplicationTimer.addEventListener(PelkEvent.timer(1), function(e:PelkEvent) {
			if (e.count % 10 == 0)
				show("Timer 1: " + e.count + " ticks so far");
		});
		ApplicationTimer.start(1, 1000);

		// The window's size, and a question before quitting.
		Application.addEventListener(PelkEvent.FORM_RESIZE, function(e:PelkEvent) {
			show("Now " + e.clientWidth + " x " + e.clientHeight + " pixels");
		});
		Application.enableExitHandler();
		Application.addEventListener(PelkEvent.APP_EXIT, function(e:PelkEvent) {
			Application.exit("ask", "Quit the Haxe starter?");
		});
	}

	static function show(text:String) {
		lines.appendText(text + "\n");
	}
}
