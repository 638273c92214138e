import flash.external.ExternalInterface;

/**
	The test movies' side of the harness: reports ("key|text" through vzHarness.log), commands to
	the host process that answers for the runtime (vzHarness.host: the method results to give,
	the decoded arguments the runtime's methods received, the error boxes it would have shown),
	and checks made inside the movie, each reported as "case|name|ok" or "case|name|FAIL ...".
**/
class Probe {
	public static function log(text:String):Void {
		ExternalInterface.call("vzHarness.log", text);
	}

	public static function host(words:Array<String>):Array<String> {
		var reply:Dynamic = ExternalInterface.call("vzHarness.host", words);
		return reply == null || reply == "" ? [] : Std.string(reply).split("\n");
	}

	public static function hex(text:String):String {
		return text == "" ? "-" : haxe.io.Bytes.ofString(text).toHex();
	}

	public static function unhex(text:String):String {
		return text == "-" ? "" : haxe.io.Bytes.ofHex(text).toString();
	}

	/** The method (full name) answers this result text from now on. **/
	public static function answer(method:String, result:String):Void {
		host(["answer", hex(method), hex(result)]);
	}

	/** When the method runs, the runtime raises this event on the form (see movie_host). **/
	public static function during(method:String, event:Array<String>):Void {
		host(["during", hex(method)].concat(event));
	}

	/** The method calls the runtime received: "name|form|arg|arg...", oldest first. **/
	public static function calls():Array<String> {
		var out = [];
		for (line in host(["log"])) {
			var w = line.split(" ");
			if (w[0] == "called")
				out.push([unhex(w[1]), w[2]].concat([for (i in 3...w.length) unhex(w[i])]).join("|"));
		}
		return out;
	}

	/** The error boxes the runtime would have shown. **/
	public static function errors():Array<String> {
		return [for (line in host(["log"])) if (StringTools.startsWith(line, "error ")) unhex(line.substr(6))];
	}

	public static var failures(default, null) = 0;

	public static function pass(name:String, ok:Bool, detail:String = ""):Bool {
		if (!ok)
			failures++;
		log("case|" + name + (ok ? "|ok" : "|FAIL " + detail));
		return ok;
	}

	/** The value, its type and its contents, as one text ("s:text", "n:1.5", "[s:a,b:true]"...). **/
	public static function describe(v:Dynamic):String {
		if (v == null)
			return "null";
		if (Std.isOfType(v, String))
			return "s:" + v;
		if (Std.isOfType(v, Bool))
			return "b:" + v;
		if (Std.isOfType(v, Float))
			return "n:" + v;
		if (Std.isOfType(v, Date))
			return "d:" + (untyped v.getTime());
		if (Std.isOfType(v, flash.xml.XML))
			return "x:" + (v : flash.xml.XML).toXMLString();
		if (Std.isOfType(v, Array))
			return "[" + [for (e in (v : Array<Dynamic>)) describe(e)].join(",") + "]";
		var keys = Reflect.fields(v);
		keys.sort(function(a, b) return a < b ? -1 : a > b ? 1 : 0);
		return "{" + [for (k in keys) k + "=" + describe(Reflect.field(v, k))].join(",") + "}";
	}

	/** Checks a value (its type too: 808 is not "808"). **/
	public static function same(name:String, actual:Dynamic, expected:Dynamic):Bool {
		var a = describe(actual);
		var e = describe(expected);
		return pass(name, a == e, "expected " + e + " got " + a);
	}

	/** Checks the runtime's last method call: its name, the calling form and the decoded arguments. **/
	public static function called(name:String, expected:Array<String>):Bool {
		var all = calls();
		var last = all.length == 0 ? "(none)" : all[all.length - 1];
		var e = expected.join("|");
		return pass(name, last == e, "expected " + e + " got " + last);
	}
}
