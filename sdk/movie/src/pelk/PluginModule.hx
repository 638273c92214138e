package pelk;

/**
	A module called by its name: a plug-in module (pelk.Extensions.Zip, or one of any other name)
	or any module the library has no class for. Its calls decode their results like the typed
	classes do; its events are those its plug-in posts for its object.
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

	public function addEventListener(type:String, listener:Dynamic->Void, useCapture:Bool = false, priority:Int = 0,
			useWeakReference:Bool = false):Void {
		Runtime.dispatcher(name).addEventListener(type, listener, useCapture, priority, useWeakReference);
	}

	public function removeEventListener(type:String, listener:Dynamic->Void, useCapture:Bool = false):Void {
		Runtime.dispatcher(name).removeEventListener(type, listener, useCapture);
	}

	public function hasEventListener(type:String):Bool {
		return Runtime.dispatcher(name).hasEventListener(type);
	}
}
