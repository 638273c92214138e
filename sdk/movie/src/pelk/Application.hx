package pelk;

/**
	pelk.Application: quitting, the main window, the title, the command line, environment and
	project variables, printing, speech and forms made at run time. Its events (FormResize,
	AppExit, DragDrop...) come from this form's window.
**/
@:build(pelk.macro.ScriptApi.module("pelk.Application"))
class Application {
	/**
		Creates and shows a form playing the movie file (calls pelk.Application.createForm); the
		form list is read again when it was made.
	**/
	public static function createForm(name:String, type:String, movie:String, x:Int, y:Int, width:Int, height:Int):Bool {
		var made = Wire.toBool(Runtime.invoke("pelk.Application.createForm", [name, type, movie, x, y, width, height]));
		if (made)
			Forms.refresh();
		return made;
	}
}
