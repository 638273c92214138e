import flash.display.Sprite;
import flash.display.StageAlign;
import flash.display.StageScaleMode;
import flash.events.MouseEvent;
import flash.Lib;
import pelk.*;

/**
	A movie that draws known colours at known places and a button. A click on the button ends the
	process with exit code 61; a click anywhere else on the stage with 62 (the click landed at the
	wrong place).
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
		// The whole stage in one colour first: a click outside the button lands on it.
		var ground = rect(0x204080, 0, 0, 2000, 2000);
		rect(0xE02020, 20, 20, 80, 60);
		rect(0x20C040, 200, 20, 80, 60);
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
