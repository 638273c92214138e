import flash.display.Sprite;
import flash.display.StageAlign;
import flash.display.StageScaleMode;
import flash.events.MouseEvent;
import flash.Lib;
import pelk.*;

/**
	A movie that draws known colours at known places and a button, beside a strip of white at half
	coverage (what shows through it tells a transparent form's per-pixel alpha). A click on the
	button ends the process with exit code 61; a click anywhere else on the opaque part with 62
	(the click landed at the wrong place).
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
		rect(0x20C040, 150, 20, 80, 60);
		var button = rect(0xF0C000, 110, 130, 100, 50);
		button.buttonMode = true;
		if (!Runtime.start(0))
			return; // not connected: no call would reach the runtime, the test sees no exit
		button.addEventListener(MouseEvent.CLICK, function(e:MouseEvent) {
			e.stopPropagation();
			Application.exitWithCode(61);
		});
		ground.addEventListener(MouseEvent.CLICK, function(_) Application.exitWithCode(62));
	}
}
