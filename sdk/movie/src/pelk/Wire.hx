package pelk;

/**
	The texts between the movie and the runtime: the parameter text of a call and the reading of
	an answer into a typed value.

	The player writes the call into XML: it turns less-than, greater-than and apostrophes into
	entities, which the runtime turns back, double quotes into "&quot;", which the runtime drops,
	and ampersands into "&amp;", which it keeps. So a string argument travels with its commas,
	double quotes and ampersands as "@co@", "@dq@" and "@amp@". Answers arrive with the inner
	double quotes of a string or an object as "@q@" and, on this route, with single backslashes.
**/
class Wire {
	static inline var MARKER = "<{loam}>";
	static inline var DIGITS = "0123456789";

	/** The parameter text of a call: empty without arguments; trailing nulls are left out. **/
	public static function encodeParameters(arguments:Array<Dynamic>):String {
		if (arguments == null)
			return "";
		var count = arguments.length;
		while (count > 0 && arguments[count - 1] == null)
			count--;
		if (count == 0)
			return "";
		var pieces = [];
		for (i in 0...count)
			pieces.push(encodeArgument(arguments[i]));
		return MARKER + '"' + pieces.join('","') + '"';
	}

	/** One argument as it travels: booleans as "true"/"false", numbers in decimal, text escaped. **/
	public static function encodeArgument(value:Dynamic):String {
		if (value == null)
			return "";
		if (Std.isOfType(value, Bool))
			return value ? "true" : "false";
		if (Std.isOfType(value, String))
			return escapeText(value);
		return escapeText(Std.string(value));
	}

	/** A text escaped for the runtime: commas, double quotes and ampersands as "@co@", "@dq@", "@amp@". **/
	public static function escapeText(text:String):String {
		return replace(replace(replace(text, ",", "@co@"), '"', "@dq@"), "&", "@amp@");
	}

	/**
		Whether a text reaches the runtime unchanged. The runtime's own escape words ("@co@",
		"@q@", "@amp@"...) cannot be sent as text, and a few texts run into one once escaped:
		"@co" before a comma, "@dq" before a double quote, "&c&" and "&q&".
	**/
	public static function travels(text:String):Bool {
		return arrivesAs(escapeText(text)) == text;
	}

	// What the runtime's argument decoding makes of one escaped piece after the player's XML
	// escaping of it, step by step in the runtime's order.
	static function arrivesAs(piece:String):String {
		var s = replace(replace(replace(piece, "'", "&apos;"), "<", "&lt;"), ">", "&gt;");
		s = replace(s, "&quot;", "");
		s = replace(s, "&apos;", "'");
		s = replace(s, "@co@", ",");
		s = replace(s, "@dq@", '"');
		s = replace(s, "@q@c@q@", '"c"');
		s = replace(s, "@c@q@c@", '","');
		s = replace(s, "@c@", ",");
		s = replace(s, "@q@", '"');
		s = replace(s, "&lt;", "<");
		s = replace(s, "&gt;", ">");
		return replace(s, "@amp@", "&");
	}

	// ---- answers ----

	/**
		An answer read as the result notation: a string between double quotes, a number, true,
		false, null, an array, an object, a date (#ms#) or an XML document (<*>...</*>). The empty
		answer and a text that is none of these give null.
	**/
	public static function decode(answer:Null<String>):Dynamic {
		if (answer == null || answer == "")
			return null;
		if (isQuoted(answer))
			return unquote(answer);
		// An array keeps its inner double quotes; every other value arrives with them as "@q@".
		var text = (answer.charAt(0) == "[" || answer.charAt(answer.length - 1) == "]") ? answer : replace(answer, "@q@", '"');
		var reader = new ResultNotation(text);
		var value = reader.readValue();
		return reader.failed ? null : value;
	}

	/**
		A text result: the string between the double quotes, or the answer as it is when the method
		gives plain text (getpath, getfilename); null for the empty result.
	**/
	public static function toText(answer:Null<String>):Null<String> {
		if (answer == null || answer == "")
			return null;
		return isQuoted(answer) ? unquote(answer) : answer;
	}

	/** A whole number; 0 for the empty result or a text without digits. **/
	public static function toInt(answer:Null<String>):Int {
		var value:Dynamic = decode(answer);
		if (value == null)
			return answer == null ? 0 : parseLeadingInt(answer);
		if (Std.isOfType(value, Bool))
			return value ? 1 : 0;
		if (Std.isOfType(value, String))
			return parseLeadingInt(value);
		var f:Float = value;
		return Std.int(f);
	}

	/** A number; NaN for the empty result. **/
	public static function toFloat(answer:Null<String>):Float {
		var value:Dynamic = decode(answer);
		if (value == null)
			return Math.NaN;
		if (Std.isOfType(value, Bool))
			return value ? 1 : 0;
		if (Std.isOfType(value, String))
			return Std.parseFloat(value);
		return value;
	}

	/** True for the answer true (or the text "true"); false for anything else, the empty result too. **/
	public static function toBool(answer:Null<String>):Bool {
		var value:Dynamic = decode(answer);
		return value == true || value == "true";
	}

	/** An array of texts; null for the empty result or an answer that is no array. **/
	public static function toStringArray(answer:Null<String>):Array<String> {
		var value:Dynamic = decode(answer);
		if (!Std.isOfType(value, Array))
			return null;
		var list:Array<Dynamic> = value;
		return [for (v in list) v == null ? null : Std.string(v)];
	}

	/** A manifest constant of type integer. **/
	public static function constantInt(text:Null<String>):Int {
		return text == null ? 0 : parseLeadingInt(text);
	}

	/** A manifest constant of type boolean: true only for the text true. **/
	public static function constantBool(text:Null<String>):Bool {
		return text == "true";
	}

	static function isQuoted(text:String):Bool {
		return text.length >= 2 && text.charAt(0) == '"' && text.charAt(text.length - 1) == '"';
	}

	static function unquote(text:String):String {
		return replace(text.substr(1, text.length - 2), "@q@", '"');
	}

	// Decimal digits after optional white space and a sign, as the runtime reads numbers.
	static function parseLeadingInt(text:String):Int {
		var i = 0;
		while (i < text.length && " \t\r\n".indexOf(text.charAt(i)) >= 0)
			i++;
		var negative = false;
		if (i < text.length && (text.charAt(i) == "-" || text.charAt(i) == "+")) {
			negative = text.charAt(i) == "-";
			i++;
		}
		var value = 0.0;
		var digit = i < text.length ? DIGITS.indexOf(text.charAt(i)) : -1;
		while (digit >= 0) {
			value = value * 10 + digit;
			i++;
			digit = i < text.length ? DIGITS.indexOf(text.charAt(i)) : -1;
		}
		if (value > 2147483647)
			value = negative ? 2147483648 : 2147483647;
		return Std.int(negative ? -value : value);
	}

	/** Replaces every occurrence, left to right, without searching the inserted text again. **/
	public static function replace(text:String, from:String, to:String):String {
		return text.split(from).join(to);
	}
}
