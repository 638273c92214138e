import flash.display.Sprite;
import flash.display.StageAlign;
import flash.display.StageScaleMode;
import flash.events.KeyboardEvent;
import flash.events.MouseEvent;
import flash.Lib;
import pelk.*;

/**
	A movie that draws known colours at known places and a button, beside a strip of white at half
	coverage (what shows through it tells a transparent form's per-pixel alpha). A click on the
	button ends the process: exit code 61 when the K key (with its character "k") reached the
	stage before it, 63 when no key did, 64 when another key or character came, 62 when a click
	landed on the stage's blue ground first (input at the wrong place). The green rectangle takes
	clicks without a word (a test clicks it to give the form the keyboard) and turns purple once
	the K key came.
**/
class ViewMain {
	static function rect(colour:Int, x:Int, y:Int, w:Int, h:Int):Sprite {
		var s = new Sprite();
		s.graphics.beginFill(colour);
		s.graphics.drawRect(0, 0, w, h);
		s.graphics.endFill();
		s.x = x;
		s.y = y;
		Lib.current.addChild(s);
		return s;
	}

	static function main() {
		var stage = Lib.current.stage;
		stage.scaleMode = StageScaleMode.NO_SCALE;
		stage.align = StageAlign.TOP_LEFT;
		// The stage's left part in one colour first: a click outside the button lands on it.
		var ground = rect(0x204080, 0, 0, 240, 2000);
		var strip = rect(0xFFFFFF, 240, 0, 2000, 2000);
		strip.alpha = 0.5;
		rect(0xE02020, 20, 20, 80, 60);
		var green = rect(0x20C040, 150, 20, 80, 60);
		var button = rect(0xF0C000, 110, 130, 100, 50);
		button.buttonMode = true;
		if (!Runtime.start(0))
			return; // not connected: no call would reach the runtime, the test sees no exit
		var key = 63;
		var wrongPlace = false;
		stage.addEventListener(KeyboardEvent.KEY_DOWN, function(e:KeyboardEvent) {
			if (key != 64)
				key = e.keyCode == 75 && e.charCode == 107 ? 61 : 64;
			if (key == 61) {
				// Seen: the green rectangle turns purple.
				green.graphics.clear();
				green.graphics.beginFill(0x8020C0);
				green.graphics.drawRect(0, 0, 80, 60);
				green.graphics.endFill();
			}
		});
		button.addEventListener(MouseEvent.CLICK, function(e:MouseEvent) {
			e.stopPropagation();
			Application.exitWithCode(wrongPlace ? 62 : key);
		});
		ground.addEventListener(MouseEvent.CLICK, function(_) wrongPlace = true);
	}
}
