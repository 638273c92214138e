// The frame benchmark's movie: a 640 x 480 stage whose whole picture changes every frame, and a
// callback that tells how many frames it has played. FlashVars picture=noise paints random
// pixels instead of shapes: the worst picture for the engine's picture code.
import flash.display.Bitmap;
import flash.display.BitmapData;
import flash.display.Sprite;
import flash.events.Event;
import flash.external.ExternalInterface;
import flash.Lib;

class BenchMovie {
    static function main() {
        var noise = Lib.current.loaderInfo.parameters.picture == "noise";
        var shapes = new Array<Sprite>();
        var bitmap = new BitmapData(640, 480, false, 0);
        if (noise) {
            Lib.current.addChild(new Bitmap(bitmap));
        } else {
            for (i in 0...40) {
                var s = new Sprite();
                s.graphics.beginFill((i * 0x3F5A7) & 0xFFFFFF, 0.8);
                s.graphics.drawRect(-40, -40, 80, 80);
                s.graphics.endFill();
                s.x = 40 + (i % 8) * 80;
                s.y = 48 + Std.int(i / 8) * 96;
                Lib.current.addChild(s);
                shapes.push(s);
            }
        }
        var played = 0;
        Lib.current.addEventListener(Event.ENTER_FRAME, function(_) {
            played++;
            if (noise) bitmap.noise(played, 0, 255, 7, false);
            for (i in 0...shapes.length) shapes[i].rotation = (played * 3 + i * 9) % 360;
        });
        ExternalInterface.addCallback("played", function():Int {
            return played;
        });
    }
}
