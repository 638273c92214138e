// The demo's second movie: ActionScript 2, compiled with as2c (as2c second.as --swf second.swf).
// A movie of version 8 reaches the runtime through the bridge movie, which plays first, builds
// the `pelk` objects from the runtime's class manifest and then loads this movie into level 0.
// It reads a few values from the runtime and shows them; the bar's length is the screen's width
// in eighths, so the picture itself shows what was read.

function label(name, depth, text, x, y, size) {
    var field = _root.createTextField(name, depth, x, y, 300, size + 10);
    field.selectable = false;
    field.setNewTextFormat(new TextFormat("_sans", size, 0xFFFFFF, true));
    field.text = text;
    return field;
}

function box(clip, colour, x, y, width, height) {
    clip.beginFill(colour);
    clip.moveTo(x, y);
    clip.lineTo(x + width, y);
    clip.lineTo(x + width, y + height);
    clip.lineTo(x, y + height);
    clip.lineTo(x, y);
    clip.endFill();
}

var screenWidth = pelk.System.screenWidth;
var screenHeight = pelk.System.screenHeight;
var title = pelk.Forms.thisForm.title;
var greeting = pelk.Application.getGlobalVar("greeting");

box(_root, 0x993333, 0, 0, 320, 240);
label("heading", 1, "Read from the runtime", 10, 8, 16);
label("screen", 2, "Screen: " + screenWidth + " x " + screenHeight, 10, 40, 12);
label("caption", 3, "Title: " + title, 10, 62, 12);
label("greeting", 4, "greeting: " + greeting, 10, 84, 12);
label("barText", 5, "Screen width / 8:", 10, 120, 12);
box(_root, 0xFFD700, 10, 145, screenWidth / 8, 20);
stop();
