package pelk;

/**
	The class manifest: every script class the runtime declares (Application, System.Paths,
	Extensions.Zip, @Forms...) with its properties. Classes are separated by "<{!z!!}>", a class
	name from its property list by "<{!!z!!}>", properties by "<{!z!}>" and a property's name,
	type, access and default by "<{z}>".
**/
class Manifest {
	static inline var CLASS_SEPARATOR = "<{!z!!}>";
	static inline var NAME_SEPARATOR = "<{!!z!!}>";
	static inline var ENTRY_SEPARATOR = "<{!z!}>";
	static inline var KEY_SEPARATOR = "<{z}>";
	static inline var EXTENSIONS = "Extensions.";

	var names:Array<String> = [];
	// Class name -> its properties (a plain object: see Runtime.dispatchers).
	var classes:Dynamic = {};

	/** Reads a manifest text; null or empty gives an empty manifest. **/
	public function new(text:String) {
		if (text == null)
			return;
		for (entry in text.split(CLASS_SEPARATOR)) {
			var parts = entry.split(NAME_SEPARATOR);
			var name = parts[0];
			if (name == "" || hasClass(name))
				continue;
			var properties:Array<ManifestProperty> = [];
			if (parts.length > 1)
				for (p in parts[1].split(ENTRY_SEPARATOR)) {
					if (p == "")
						continue;
					var field = p.split(KEY_SEPARATOR);
					properties.push(new ManifestProperty(field[0], field[1], field[2], field.length > 3 ? field[3] : null));
				}
			names.push(name);
			Reflect.setField(classes, name, properties);
		}
	}

	/** The class names in manifest order ("@" marks classes of instances). **/
	public function classNames():Array<String> {
		return names.slice(0);
	}

	public function hasClass(name:String):Bool {
		return Reflect.hasField(classes, name);
	}

	/** The properties of a class; an empty list for a class that is not there. **/
	public function properties(className:String):Array<ManifestProperty> {
		var list:Array<ManifestProperty> = Reflect.field(classes, className);
		return list == null ? [] : list.slice(0);
	}

	/** The default text of a property (the value of a constant); null when there is none. **/
	public function constant(className:String, property:String):Null<String> {
		var list:Array<ManifestProperty> = Reflect.field(classes, className);
		if (list != null)
			for (p in list)
				if (p.name == property)
					return p.defaultText;
		return null;
	}

	/** The plug-in modules below pelk.Extensions, by the name after "Extensions." ("Zip"). **/
	public function extensions():Array<String> {
		return [
			for (n in names)
				if (StringTools.startsWith(n, EXTENSIONS) && n.length > EXTENSIONS.length)
					n.substr(EXTENSIONS.length)
		];
	}
}
