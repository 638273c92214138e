import flash.display.Sprite;
import flash.events.MouseEvent;
import flash.text.TextField;
import flash.text.TextFieldAutoSize;
import flash.text.TextFormat;
import pelk.*;

/**
	The demo's main movie, written in Haxe with the movie library pelk. It draws its own interface
	on the 640 x 480 stage: a title, four buttons and a status line. The buttons open the second
	form, show a balloon tip on the tray icon, change this form's opacity and quit. It also builds a
	small menu bar and a tray menu.
**/
class Main {
	/** The buttons, top to bottom: caption and colour. Each sits at (BUTTON_X, BUTTON_Y + i * BUTTON_STEP). **/
	public static inline var BUTTON_X = 40;
	public static inline var BUTTON_Y = 120;
	public static inline var BUTTON_STEP = 70;
	public static inline var BUTTON_WIDTH = 260;
	public static inline var BUTTON_HEIGHT = 50;

	static var status:TextField;
	static var alpha = 255;

	static function main() {
		var root = flash.Lib.current;
		root.graphics.beginFill(0x336699);
		root.graphics.drawRect(0, 0, 640, 480);
		root.graphics.endFill();
		root.addChild(label("VerudevIZ demo", 40, 30, 32, true));
		root.addChild(label("An ActionScript 3 movie written in Haxe with the movie library pelk.", 40, 78, 14, false));
		status = label("", 40, 420, 14, false);
		root.addChild(status);

		if (!Runtime.start(0)) {
			say("Not inside VerudevIZ: the buttons call nothing.");
		}
		var forms = [for (f in Forms.list()) f.name];
		say("Forms of this project: " + forms.join(", "));

		addButton(0, "Open the second form", 0x2E8B57, function() {
			Forms.show("second");
			say("The second form is open: its movie (ActionScript 2) reads values from the runtime.");
		});
		addButton(1, "Show a tray balloon", 0xDAA520, function() {
			MenuTray.showBalloon("VerudevIZ demo", "A balloon tip, shown by the Haxe movie.", "info", 5000);
			say("A balloon tip on the tray icon.");
		});
		addButton(2, "Change the alpha", 0x8A2BE2, function() {
			alpha = alpha == 255 ? 160 : 255;
			var now = Forms.setalpha("main", alpha);
			say("The main form's opacity is now " + now + " of 255.");
		});
		addButton(3, "Quit", 0xB22222, function() {
			Application.exitWithCode(0);
		});

		// A menu bar and a tray menu, which do what the buttons do.
		MenuMain.addMenu("&File");
		MenuMain.addMenuItem("&File", "&Open the second form");
		MenuMain.addMenuSeparator("&File");
		MenuMain.addMenuItem("&File", "E&xit");
		MenuMain.addEventListener(PelkEvent.mainMenuClick("&Open the second form"), function(e:PelkEvent) Forms.show("second"));
		MenuMain.addEventListener(PelkEvent.mainMenuClick("E&xit"), function(e:PelkEvent) Application.exitWithCode(0));
		MenuTray.iconHint = "VerudevIZ demo";
		MenuTray.addMenuItem("Exit");
		MenuTray.addEventListener(PelkEvent.trayMenuClick("Exit"), function(e:PelkEvent) Application.exitWithCode(0));
		say("Ready: " + Application.getGlobalVar("greeting"));
	}

	static function addButton(index:Int, caption:String, colour:Int, action:Void->Void) {
		var button = new Sprite();
		button.graphics.beginFill(colour);
		button.graphics.drawRoundRect(0, 0, BUTTON_WIDTH, BUTTON_HEIGHT, 12, 12);
		button.graphics.endFill();
		button.x = BUTTON_X;
		button.y = BUTTON_Y + index * BUTTON_STEP;
		button.buttonMode = true;
		button.mouseChildren = false;
		button.addChild(label(caption, 16, 14, 16, true));
		button.addEventListener(MouseEvent.CLICK, function(e:MouseEvent) action());
		flash.Lib.current.addChild(button);
	}

	static function label(text:String, x:Float, y:Float, size:Int, bold:Bool):TextField {
		var field = new TextField();
		field.defaultTextFormat = new TextFormat("_sans", size, 0xFFFFFF, bold);
		field.autoSize = TextFieldAutoSize.LEFT;
		field.selectable = false;
		field.mouseEnabled = false;
		field.x = x;
		field.y = y;
		field.text = text;
		return field;
	}

	static function say(text:String) {
		status.text = text;
	}
}
