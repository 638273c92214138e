import pelk.*;

/**
	The checks of the engine-mode library movies. A check that fails is told to the test through
	the transcript: the movie sets the environment variable VZ_CHECK_FAILED to its label and what
	it got (a call the transcript records), and the first failed check's number becomes the exit
	code (10 + its number). finish() ends the process with 42 when every check held.
	Stages the test driver waits for are announced the same way (VZ_STAGE).
**/
class Check {
	static var number = 0;
	static var firstFailure = 0;

	public static function same(label:String, got:Dynamic, expected:Dynamic):Bool {
		return pass(label, equal(got, expected), "got " + show(got) + ", expected " + show(expected));
	}

	public static function pass(label:String, ok:Bool, ?detail:String):Bool {
		number++;
		if (!ok) {
			if (firstFailure == 0)
				firstFailure = number;
			Application.setEnvVar("VZ_CHECK_FAILED", "check " + number + " " + label + ": " + (detail == null ? "false" : detail));
		}
		return ok;
	}

	public static function stage(name:String) {
		Application.setEnvVar("VZ_STAGE", "stage-" + name);
	}

	/** Ends the movie's process: 42 when every check held, else 10 + the first failure's number. **/
	public static function finish() {
		Application.exitWithCode(firstFailure == 0 ? 42 : 10 + firstFailure);
	}

	public static function failed():Bool {
		return firstFailure != 0;
	}

	static function equal(a:Dynamic, b:Dynamic):Bool {
		if (Std.isOfType(a, Array) && Std.isOfType(b, Array)) {
			var x:Array<Dynamic> = a;
			var y:Array<Dynamic> = b;
			if (x.length != y.length)
				return false;
			for (i in 0...x.length)
				if (!equal(x[i], y[i]))
					return false;
			return true;
		}
		if (Std.isOfType(a, Float) && Std.isOfType(b, Float) && Math.isNaN(a) && Math.isNaN(b))
			return true;
		return a == b;
	}

	static function show(v:Dynamic):String {
		if (v == null)
			return "null";
		if (Std.isOfType(v, String))
			return '"' + v + '"';
		if (Std.isOfType(v, Array))
			return "[" + [for (e in (v : Array<Dynamic>)) show(e)].join(",") + "]";
		return Std.string(v);
	}
}
