package pelk.macro;

#if macro
import haxe.macro.Context;
import haxe.macro.Expr;
import pelk.macro.ApiTable;

/**
	Build macros that turn the script API table (pelk/script-api.txt) into the library's typed
	classes: one static function per method, properties over their accessor methods, the event
	listener functions, the event type constants and the handler-call routes.

	Properties become Haxe properties when the library is compiled from source, and native
	getters and setters when it is compiled into a SWC (what ActionScript 3 and -swf-lib users see).
**/
class ScriptApi {
	/** The static class of one module: @:build(pelk.macro.ScriptApi.module("pelk.Application")). **/
	public static function module(name:String):Array<Field> {
		var fields = Context.getBuildFields();
		var m = ApiTable.module(name);
		var taken = [for (f in fields) f.name => true];
		var add = function(f:Field) {
			if (!taken.exists(f.name)) {
				taken.set(f.name, true);
				fields.push(f);
			}
		};
		add(constant("moduleName", m.name, "The module's name in the runtime."));
		for (method in m.methods)
			add(methodField(m, method, true));
		if (!isInstanceClass(m))
			for (p in m.properties)
				for (f in propertyFields(m, p, true, taken))
					add(f);
		for (f in listenerFields(m.name))
			add(f);
		return fields;
	}

	/** The class of one form (pelk.Form): the instance properties and operations of pelk.Forms. **/
	public static function instanceOf(name:String):Array<Field> {
		var fields = Context.getBuildFields();
		var m = ApiTable.module(name);
		var taken = [for (f in fields) f.name => true];
		for (p in m.properties)
			for (f in propertyFields(m, p, false, taken))
				if (!taken.exists(f.name)) {
					taken.set(f.name, true);
					fields.push(f);
				}
		for (method in m.methods) {
			if (isAccessor(m, method.name) || taken.exists(method.name))
				continue;
			taken.set(method.name, true);
			fields.push(instanceMethodField(m, method));
		}
		return fields;
	}

	/** The event type constants of PelkEvent (FORM_RESIZE = "FormResize", ...). **/
	public static function eventTypes():Array<Field> {
		var fields = Context.getBuildFields();
		for (m in ApiTable.modules())
			for (e in m.events)
				if (!StringTools.endsWith(e.type, "*"))
					fields.push(constant(constantName(e.type), e.type, e.doc));
		return fields;
	}

	/** The routes from handler calls to events (pelk.EventRouter.routes). **/
	public static function eventRoutes():Array<Field> {
		var fields = Context.getBuildFields();
		var entries:Array<Expr> = [];
		for (m in ApiTable.modules())
			for (e in m.events)
				entries.push(macro {
					type: $v{e.type},
					handler: $v{e.handler},
					module: $v{m.name},
					fields: $v{e.fields}
				});
		fields.push({
			name: "routes",
			access: [APublic, AStatic],
			kind: FFun({
				args: [],
				ret: macro:Array<pelk.EventRouter.EventRoute>,
				expr: macro return $a{entries}
			}),
			doc: "Every handler call the runtime makes, with the event it becomes.",
			pos: Context.currentPos()
		});
		return fields;
	}

	// ---- pieces ----

	static function isInstanceClass(m:ApiModule):Bool {
		return StringTools.startsWith(m.manifestClass, "@");
	}

	static function findMethod(m:ApiModule, name:String):ApiMethod {
		for (method in m.methods)
			if (method.name == name)
				return method;
		return null;
	}

	static function isAccessor(m:ApiModule, methodName:String):Bool {
		for (p in m.properties)
			if (methodName == "get" + p.name || methodName == "set" + p.name)
				return true;
		return false;
	}

	static function constantName(type:String):String {
		var out = "";
		for (i in 0...type.length) {
			var c = type.charAt(i);
			if (i > 0 && c.toUpperCase() == c && c.toLowerCase() != c)
				out += "_";
			out += c.toUpperCase();
		}
		return out;
	}

	static function typePath(name:String):ComplexType {
		return switch (name) {
			case "Array": macro:Array<String>;
			case "Value": macro:Dynamic;
			case "void": macro:Void;
			default: TPath({pack: [], name: name});
		}
	}

	static function manifestType(type:String):String {
		return switch (type) {
			case "integer": "Int";
			case "boolean": "Bool";
			case "number": "Float";
			case "array": "Array";
			default: "String";
		}
	}

	static function constant(name:String, value:String, doc:String):Field {
		return {
			name: name,
			access: [APublic, AStatic],
			kind: FProp("default", "never", macro:String, macro $v{value}),
			doc: doc,
			pos: Context.currentPos()
		};
	}

	// The conversion of a raw answer (pelk.Runtime.invoke) into the method's result type.
	static function convert(result:String, call:Expr):Expr {
		return switch (result) {
			case "String": macro return pelk.Wire.toText($call);
			case "Int": macro return pelk.Wire.toInt($call);
			case "Float": macro return pelk.Wire.toFloat($call);
			case "Bool": macro return pelk.Wire.toBool($call);
			case "Array": macro return pelk.Wire.toStringArray($call);
			case "Value": macro return pelk.Wire.decode($call);
			default: macro $call;
		}
	}

	static function functionArguments(arguments:Array<ApiArgument>):Array<FunctionArg> {
		return [
			for (a in arguments)
				{
					name: a.name,
					type: typePath(a.type),
					opt: a.optional,
					value: a.defaultText == null ? null : Context.parseInlineString(a.defaultText, Context.currentPos())
				}
		];
	}

	static function methodField(m:ApiModule, method:ApiMethod, isStatic:Bool):Field {
		var full = m.name + "." + method.name;
		var values = [for (a in method.arguments) macro $i{a.name}];
		var call = macro pelk.Runtime.invoke($v{full}, $a{values});
		return {
			name: method.name,
			access: isStatic ? [APublic, AStatic] : [APublic],
			kind: FFun({
				args: functionArguments(method.arguments),
				ret: typePath(method.result),
				expr: convert(method.result, call)
			}),
			doc: method.doc + ' (calls ${full})',
			pos: Context.currentPos()
		};
	}

	// A pelk.Forms operation on this form: the form's name goes first.
	static function instanceMethodField(m:ApiModule, method:ApiMethod):Field {
		var full = m.name + "." + method.name;
		var rest = method.arguments.slice(1);
		var values = [macro this.name].concat([for (a in rest) macro $i{a.name}]);
		var call = macro pelk.Runtime.invoke($v{full}, $a{values});
		return {
			name: method.name,
			access: [APublic],
			kind: FFun({
				args: functionArguments(rest),
				ret: typePath(method.result),
				expr: convert(method.result, call)
			}),
			doc: method.doc + ' (calls ${full} with this form\'s name)',
			pos: Context.currentPos()
		};
	}

	// A property over its accessor methods: read through "get" + name when the module has it,
	// else the value last written here (a setter's answer when it gives one); written through
	// "set" + name. Constants ("ppsv") are read from the class manifest.
	static function propertyFields(m:ApiModule, p:ApiProperty, isStatic:Bool, taken:Map<String, Bool>):Array<Field> {
		if (taken.exists(p.name))
			return [];
		var pos = Context.currentPos();
		var getter = findMethod(m, "get" + p.name);
		var setter = findMethod(m, "set" + p.name);
		var typeName = if (p.access == "ppsv") manifestType(p.type) else if (getter != null) getter.result else if (setter != null)
			setter.arguments[setter.arguments.length - 1].type else manifestType(p.type);
		var type = typePath(typeName);
		var fields:Array<Field> = [];
		var access = isStatic ? [AStatic] : [];
		var target = isStatic ? macro $p{["pelk", m.className]} : macro pelk.Forms;
		var leading = isStatic ? [] : [macro this.name];
		var storage = "__pelk_" + p.name;
		var remembers = getter == null && p.access != "ppsv";

		if (remembers)
			fields.push({
				name: storage,
				access: access,
				kind: FVar(type, null),
				meta: [{name: ":noCompletion", pos: pos}],
				pos: pos
			});

		var read:Expr = if (p.access == "ppsv") {
			var text = macro pelk.Runtime.constant($v{m.manifestClass}, $v{p.name});
			switch (typeName) {
				case "Int": macro pelk.Wire.constantInt($text);
				case "Bool": macro pelk.Wire.constantBool($text);
				default: text;
			}
		} else if (getter != null) {
			var args = leading.copy();
			var name = getter.name;
			macro $target.$name($a{args});
		} else {
			macro $i{storage};
		}

		var write:Expr = null;
		if (setter != null) {
			var args = leading.concat([macro value]);
			var name = setter.name;
			var call = macro $target.$name($a{args});
			write = if (!remembers) macro $call; else if (setter.result == "void") macro {
				$call;
				$i{storage} = value;
			} else macro $i{storage} = $call;
		}

		var doc = p.doc;
		if (Context.defined("swc")) {
			// Native accessors: ActionScript 3 reads and writes them as properties.
			fields.push({
				name: "pelkGet_" + p.name,
				access: [APublic].concat(access),
				kind: FFun({args: [], ret: type, expr: macro return $read}),
				meta: [{name: ":getter", params: [macro $i{p.name}], pos: pos}],
				doc: doc,
				pos: pos
			});
			if (write != null)
				fields.push({
					name: "pelkSet_" + p.name,
					access: [APublic].concat(access),
					kind: FFun({args: [{name: "value", type: type}], ret: macro:Void, expr: write}),
					meta: [{name: ":setter", params: [macro $i{p.name}], pos: pos}],
					pos: pos
				});
		} else {
			fields.push({
				name: p.name,
				access: [APublic].concat(access),
				kind: FProp("get", write == null ? "never" : "set", type),
				doc: doc,
				pos: pos
			});
			fields.push({
				name: "get_" + p.name,
				access: access,
				kind: FFun({args: [], ret: type, expr: macro return $read}),
				meta: [{name: ":noCompletion", pos: pos}],
				pos: pos
			});
			if (write != null)
				fields.push({
					name: "set_" + p.name,
					access: access,
					kind: FFun({
						args: [{name: "value", type: type}],
						ret: type,
						expr: macro {
							$write;
							return value;
						}
					}),
					meta: [{name: ":noCompletion", pos: pos}],
					pos: pos
				});
		}
		return fields;
	}

	// addEventListener, removeEventListener and hasEventListener on the module's dispatcher.
	static function listenerFields(moduleName:String):Array<Field> {
		var pos = Context.currentPos();
		var dispatcher = macro pelk.Runtime.dispatcher($v{moduleName});
		var make = function(name:String, args:Array<FunctionArg>, ret:ComplexType, body:Expr, doc:String):Field {
			return {
				name: name,
				access: [APublic, AStatic],
				kind: FFun({args: args, ret: ret, expr: body}),
				doc: doc,
				pos: pos
			};
		};
		return [
			make("addEventListener", [
				{name: "type", type: macro:String},
				{name: "listener", type: macro:Dynamic->Void},
				{name: "useCapture", type: macro:Bool, value: macro false},
				{name: "priority", type: macro:Int, value: macro 0},
				{name: "useWeakReference", type: macro:Bool, value: macro false}
			], macro:Void,
				macro $dispatcher.addEventListener(type, listener, useCapture, priority, useWeakReference),
				"Adds a listener for an event of this module (a PelkEvent)."),
			make("removeEventListener", [
				{name: "type", type: macro:String},
				{name: "listener", type: macro:Dynamic->Void},
				{name: "useCapture", type: macro:Bool, value: macro false}
			], macro:Void, macro $dispatcher.removeEventListener(type, listener, useCapture),
				"Removes a listener added with addEventListener."),
			make("hasEventListener", [{name: "type", type: macro:String}], macro:Bool, macro return $dispatcher.hasEventListener(type),
				"Whether a listener for the event type is registered.")
		];
	}
}
#end
