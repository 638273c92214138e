package pelk;

/**
	The plug-in modules below pelk.Extensions that the class manifest lists ("Extensions.Zip" for
	a module pelk.Extensions.Zip), called by name.
**/
class Extensions {
	/** The listed names after "Extensions." ("Zip"). **/
	public static function names():Array<String> {
		return Runtime.manifest().extensions();
	}

	/** Whether the manifest lists the plug-in module. **/
	public static function has(name:String):Bool {
		return names().indexOf(name) >= 0;
	}

	/** The module pelk.Extensions.<name>, listed or not (a module the runtime lacks answers empty). **/
	public static function module(name:String):PluginModule {
		return new PluginModule("pelk.Extensions." + name);
	}
}
