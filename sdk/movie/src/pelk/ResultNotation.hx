package pelk;

/**
	A reader of the runtime's result notation: a string between double quotes ("@q@" in it stands
	for a double quote), a number (an optional minus, digits, an optional point and digits), true,
	false, null, an array in square brackets, an object of string keys in braces, a date as
	milliseconds between "#" signs, an XML document between "<*>" and "</*>". White space and
	comments between values are skipped; text after the first complete value is ignored.

	Backslashes are read as they are. The bridge movie reads them as escapes of the next character,
	but for it the runtime doubles every backslash of an answer first, so a backslash written by a
	method always reaches it as itself; answers on the direct route come with single backslashes.
**/
class ResultNotation {
	/** Reads one value; null for a malformed text (see failed). **/
	public static function parse(text:String):Dynamic {
		var reader = new ResultNotation(text);
		var value = reader.readValue();
		return reader.failed ? null : value;
	}

	/** True once the text turned out malformed. **/
	public var failed(default, null):Bool = false;

	var text:String;
	var at:Int = 0;

	public function new(text:String) {
		this.text = text == null ? "" : text;
	}

	/** The value at the reader's position. **/
	public function readValue():Dynamic {
		skipWhite();
		if (failed || at >= text.length)
			return fail();
		var c = text.charAt(at);
		if (c == "{")
			return readObject();
		if (c == "[")
			return readArray();
		if (c == '"')
			return readString();
		if (c == "-" || isDigit(c))
			return readNumber();
		if (c == "#")
			return readDate();
		if (c == "<")
			return readXml();
		return readWord();
	}

	function fail():Dynamic {
		failed = true;
		at = text.length;
		return null;
	}

	function current():String {
		return text.charAt(at);
	}

	static function isDigit(c:String):Bool {
		return c != "" && "0123456789".indexOf(c) >= 0;
	}

	function skipWhite():Void {
		while (!failed && at < text.length) {
			var c = current();
			if (c <= " ") {
				at++;
			} else if (c == "/" && text.charAt(at + 1) == "/") {
				while (at < text.length && current() != "\n" && current() != "\r")
					at++;
			} else if (c == "/" && text.charAt(at + 1) == "*") {
				var close = text.indexOf("*/", at + 2);
				if (close < 0)
					fail();
				else
					at = close + 2;
			} else {
				return;
			}
		}
	}

	function readString():Dynamic {
		var out = new StringBuf();
		at++; // the opening quote
		while (at < text.length) {
			var c = current();
			if (c == '"') {
				at++;
				return Wire.replace(out.toString(), "@q@", '"');
			}
			out.add(c);
			at++;
		}
		return fail(); // no closing quote
	}

	function readNumber():Dynamic {
		var start = at;
		if (current() == "-")
			at++;
		if (!isDigit(current()))
			return fail();
		while (isDigit(current()))
			at++;
		if (current() == ".") {
			at++;
			if (!isDigit(current()))
				return fail();
			while (isDigit(current()))
				at++;
		}
		var n = Std.parseFloat(text.substring(start, at));
		return Math.isFinite(n) ? n : fail();
	}

	function readDate():Dynamic {
		var close = text.indexOf("#", at + 1);
		var digits = close < 0 ? "" : text.substring(at + 1, close);
		if (!~/^-?[0-9]+(\.[0-9]+)?$/.match(digits))
			return fail();
		at = close + 1;
		var ms = Std.parseFloat(digits);
		var date:Date = untyped __new__(Date, ms);
		return date;
	}

	function readXml():Dynamic {
		if (text.substr(at, 3) != "<*>")
			return fail();
		var close = text.indexOf("</*>", at + 3);
		if (close < 0)
			return fail();
		var body = text.substring(at + 3, close);
		at = close + 4;
		try {
			return new flash.xml.XML(body);
		} catch (e:Dynamic) {
			return fail();
		}
	}

	function readWord():Dynamic {
		for (word in ["true", "false", "null"])
			if (text.substr(at, word.length) == word) {
				at += word.length;
				return word == "true" ? true : word == "false" ? false : null;
			}
		return fail();
	}

	function readArray():Dynamic {
		var list:Array<Dynamic> = [];
		at++;
		skipWhite();
		if (current() == "]") {
			at++;
			return list;
		}
		while (!failed && at < text.length) {
			list.push(readValue());
			skipWhite();
			if (current() == "]") {
				at++;
				return failed ? null : list;
			}
			if (current() != ",")
				break;
			at++;
		}
		return fail();
	}

	function readObject():Dynamic {
		var object:Dynamic = {};
		at++;
		skipWhite();
		if (current() == "}") {
			at++;
			return object;
		}
		while (!failed && current() == '"') {
			var key:String = readString();
			skipWhite();
			if (failed || current() != ":")
				break;
			at++;
			var value = readValue();
			if (failed)
				break;
			Reflect.setField(object, key, value);
			skipWhite();
			if (current() == "}") {
				at++;
				return object;
			}
			if (current() != ",")
				break;
			at++;
			skipWhite();
		}
		return fail();
	}
}
