package pelk;

/**
	One form of the application, by its name: the properties and operations of pelk.Forms with
	the form's name filled in. Reading a property asks the runtime (title, x, width, visible...);
	a property the runtime only writes (style, showMaxBtn...) reads as the runtime's answer to the
	last write made through this object. Forms.list() and Forms.thisForm() give the forms the
	runtime reports; Forms.byName() any name (a form that is not open gives the empty results).
**/
@:build(pelk.macro.ScriptApi.instanceOf("pelk.Forms"))
class Form {
	/** The form's name, the key every pelk.Forms call takes first. **/
	public var name:String;

	/** "standard" or "transparent", as the form list gave it. **/
	public var type:String;

	/** Whether this is the form whose movie runs this code. **/
	public var isThisForm:Bool;

	public function new(name:String, type:String = "standard", isThisForm:Bool = false) {
		this.name = name;
		this.type = type;
		this.isThisForm = isThisForm;
	}
}
