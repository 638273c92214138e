// The engine test's picture movie: known colours at known places of a 200 x 100 stage, a button
// that reports clicks, listeners that report keys and the wheel, a text field to type into, and a
// small square that changes every frame (so that every frame differs from the one before).
import flash.display.Sprite;
import flash.events.Event;
import flash.events.KeyboardEvent;
import flash.events.MouseEvent;
import flash.external.ExternalInterface;
import flash.text.TextField;
import flash.text.TextFieldType;
import flash.Lib;

class PictureMovie {
    static function rect(colour:Int, alpha:Float, x:Int, y:Int, w:Int, h:Int):Sprite {
        var s = new Sprite();
        s.graphics.beginFill(colour, alpha);
        s.graphics.drawRect(0, 0, w, h);
        s.graphics.endFill();
        s.x = x;
        s.y = y;
        Lib.current.addChild(s);
        return s;
    }

    static function main() {
        var stage = Lib.current.stage;
        rect(0xFF0000, 1, 0, 0, 50, 50);
        rect(0x00FF00, 1, 150, 50, 50, 50);
        rect(0xFF0000, 0.5, 0, 50, 50, 50);
        var button = rect(0x0000FF, 1, 75, 25, 50, 50);
        button.buttonMode = true;
        button.addEventListener(MouseEvent.CLICK, function(e:MouseEvent) {
            ExternalInterface.call("host.clicked", Std.int(e.localX), Std.int(e.localY));
        });
        stage.addEventListener(MouseEvent.MOUSE_WHEEL, function(e:MouseEvent) {
            ExternalInterface.call("host.wheel", e.delta);
        });
        stage.addEventListener(KeyboardEvent.KEY_DOWN, function(e:KeyboardEvent) {
            ExternalInterface.call("host.key", "down", e.keyCode, e.charCode, e.shiftKey);
        });
        stage.addEventListener(KeyboardEvent.KEY_UP, function(e:KeyboardEvent) {
            ExternalInterface.call("host.key", "up", e.keyCode, e.charCode, e.shiftKey);
        });
        var field = new TextField();
        field.type = TextFieldType.INPUT;
        field.x = 55;
        field.y = 78;
        field.width = 90;
        field.height = 20;
        Lib.current.addChild(field);
        ExternalInterface.addCallback("typed", function():String {
            return field.text;
        });
        var ticker = rect(0, 1, 95, 0, 10, 10);
        var count = 0;
        ticker.addEventListener(Event.ENTER_FRAME, function(_) {
            count++;
            ticker.graphics.clear();
            ticker.graphics.beginFill((count * 40) & 0xFF, 1);
            ticker.graphics.drawRect(0, 0, 10, 10);
            ticker.graphics.endFill();
        });
        ExternalInterface.addCallback("ticks", function():Int {
            return count;
        });
        ExternalInterface.call("host.ready");
    }
}
