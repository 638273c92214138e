package pelk.macro;

#if macro
import haxe.macro.Context;
import haxe.macro.Expr;

typedef ApiArgument = {
	var name:String;
	var type:String;
	var optional:Bool;
	var defaultText:Null<String>;
}

typedef ApiMethod = {
	var name:String;
	var arguments:Array<ApiArgument>;
	var result:String;
	var doc:String;
}

typedef ApiProperty = {
	var name:String;
	var type:String;
	var access:String;
	var doc:String;
}

typedef ApiEvent = {
	var type:String;
	var handler:String;
	var fields:Array<String>;
	var doc:String;
}

typedef ApiModule = {
	var name:String;
	var className:String;
	var manifestClass:String;
	var methods:Array<ApiMethod>;
	var properties:Array<ApiProperty>;
	var events:Array<ApiEvent>;
}

/** Reads pelk/script-api.txt, the table every typed class of the library is built from. */
class ApiTable {
	static var cached:Array<ApiModule>;
	static var cachedPath:String;

	static final argumentTypes = ["String", "Int", "Float", "Bool"];
	static final resultTypes = ["void", "String", "Int", "Float", "Bool", "Array", "Value"];

	public static function modules():Array<ApiModule> {
		var path = Context.resolvePath("pelk/script-api.txt");
		// The compilation server keeps macro state: the classes depend on the table's file.
		Context.registerModuleDependency(Context.getLocalModule(), path);
		if (cached != null && cachedPath == path)
			return cached;
		cached = parse(sys.io.File.getContent(path), path);
		cachedPath = path;
		return cached;
	}

	public static function module(name:String):ApiModule {
		for (m in modules())
			if (m.name == name)
				return m;
		Context.fatalError('pelk/script-api.txt has no module $name', Context.currentPos());
		return null;
	}

	static function fail(path:String, line:Int, message:String):Dynamic {
		Context.fatalError('$path:$line: $message', Context.currentPos());
		return null;
	}

	public static function parse(text:String, path:String):Array<ApiModule> {
		var result:Array<ApiModule> = [];
		var current:ApiModule = null;
		var lineNumber = 0;
		for (raw in text.split("\n")) {
			lineNumber++;
			var line = StringTools.trim(StringTools.replace(raw, "\r", ""));
			if (line == "" || StringTools.startsWith(line, "#"))
				continue;
			var doc = "";
			var hash = line.indexOf(" # ");
			if (hash >= 0) {
				doc = StringTools.trim(line.substr(hash + 3));
				line = StringTools.trim(line.substr(0, hash));
			}
			var words = [for (w in ~/\s+/g.split(line)) if (w != "") w];
			switch (words[0]) {
				case "module":
					if (words.length != 4)
						fail(path, lineNumber, "module needs a name, a class and a manifest class");
					current = {
						name: words[1],
						className: words[2],
						manifestClass: words[3],
						methods: [],
						properties: [],
						events: []
					};
					result.push(current);
				case "method":
					if (current == null)
						fail(path, lineNumber, "method before any module");
					var colon = words.indexOf(":");
					if (colon < 2 || colon != words.length - 2)
						fail(path, lineNumber, "method needs a name, its arguments, \":\" and a result");
					var resultType = words[words.length - 1];
					if (resultTypes.indexOf(resultType) < 0)
						fail(path, lineNumber, 'unknown result type $resultType');
					var arguments:Array<ApiArgument> = [];
					for (i in 2...colon)
						arguments.push(parseArgument(words[i], path, lineNumber));
					current.methods.push({
						name: words[1],
						arguments: arguments,
						result: resultType,
						doc: doc
					});
				case "property":
					if (current == null || words.length != 4)
						fail(path, lineNumber, "property needs a module, a name, a type and an access");
					current.properties.push({
						name: words[1],
						type: words[2],
						access: words[3],
						doc: doc
					});
				case "event":
					if (current == null || words.length < 3)
						fail(path, lineNumber, "event needs a module, a type and a handler");
					current.events.push({
						type: words[1],
						handler: words[2],
						fields: words.slice(3),
						doc: doc
					});
				default:
					fail(path, lineNumber, 'unknown line kind ${words[0]}');
			}
		}
		return result;
	}

	static function parseArgument(word:String, path:String, line:Int):ApiArgument {
		var optional = StringTools.startsWith(word, "?");
		if (optional)
			word = word.substr(1);
		var defaultText:Null<String> = null;
		var equals = word.indexOf("=");
		if (equals >= 0) {
			defaultText = word.substr(equals + 1);
			word = word.substr(0, equals);
		}
		var parts = word.split(":");
		if (parts.length != 2 || argumentTypes.indexOf(parts[1]) < 0)
			fail(path, line, 'bad argument $word');
		return {
			name: parts[0],
			type: parts[1],
			optional: optional,
			defaultText: defaultText
		};
	}
}
#end
