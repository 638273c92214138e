package pelk;

/**
	pelk.Forms: the application's forms by name. Every command takes the form's name first; the
	Form class wraps one form.
**/
@:build(pelk.macro.ScriptApi.module("pelk.Forms"))
class Forms {
	static var known:Array<Form> = null;

	/** The open forms in id order, as the runtime listed them at start-up or the last refresh(). **/
	public static function list():Array<Form> {
		if (known == null)
			refresh();
		return known.slice(0);
	}

	/** The form whose movie runs this code; null without the runtime. **/
	public static function thisForm():Form {
		for (f in list())
			if (f.isThisForm)
				return f;
		return null;
	}

	/** The listed form of that name, else a new Form object for it. **/
	public static function byName(name:String):Form {
		for (f in list())
			if (f.name == name)
				return f;
		return new Form(name);
	}

	/** Asks the runtime for the form list again (pelk.initforms). Forms already listed keep their objects. **/
	public static function refresh():Array<Form> {
		var previous = known == null ? [] : known;
		var text = Runtime.formList();
		var forms:Array<Form> = [];
		if (text != null)
			for (entry in text.split("<{!z!!}>")) {
				var fields = entry.split("<{!z!}>");
				if (fields[0] == "")
					continue;
				var form:Form = null;
				for (p in previous)
					if (p.name == fields[0])
						form = p;
				if (form == null)
					form = new Form(fields[0]);
				form.type = fields.length > 1 ? fields[1] : "standard";
				form.isThisForm = fields.length > 2 && fields[2] == "thisForm";
				forms.push(form);
			}
		known = forms;
		return forms.slice(0);
	}
}
