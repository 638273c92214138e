package pelk;

/** One property of a manifest class. **/
class ManifestProperty {
	public var name:String;

	/** "string", "integer", "boolean", "number" or "array". **/
	public var type:String;

	/** "get", "set", "getset" or "ppsv" (a constant), without the "@" of a constructor parameter. **/
	public var access:String;

	/** Whether the property is a constructor parameter of an instance class ("@" before the access). **/
	public var isConstructorParameter:Bool;

	/** The default text, the value of a constant; null when the entry has none. **/
	public var defaultText:Null<String>;

	public function new(name:String, type:String, access:String, defaultText:Null<String>) {
		this.name = name;
		this.type = type;
		this.isConstructorParameter = access != null && StringTools.startsWith(access, "@");
		this.access = isConstructorParameter ? access.substr(1) : access;
		this.defaultText = defaultText;
	}
}
