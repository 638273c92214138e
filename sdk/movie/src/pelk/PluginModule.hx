package pelk;

/**
	A module called by its name: a plug-in module (pelk.Extensions.Zip, or one of any other name)
	or any module the library has no class for. Its calls decode their results like the typed
	classes do. A plug-in calls back into the movie by function name (Runtime.addCallback).
**/
class PluginModule {
	/** The module's full name ("pelk.Extensions.Zip"). **/
	public var name:String;

	public function new(name:String) {
		this.name = name;
	}

	/** Calls a method and decodes its result (see Runtime.call); null for the empty result. **/
	public function call(method:String, ?arguments:Array<Dynamic>):Dynamic {
		return Runtime.call(name + "." + method, arguments);
	}

	/** Calls a method and gives its answer text unread (see Runtime.invoke). **/
	public function invoke(method:String, ?arguments:Array<Dynamic>):Null<String> {
		return Runtime.invoke(name + "." + method, arguments);
	}
}
