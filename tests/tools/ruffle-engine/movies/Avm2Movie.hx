// The engine test's ActionScript 3 movie: the same calls as the ActionScript 2 movie, where the
// engine offers them for such movies.
import flash.external.ExternalInterface;

class Avm2Movie {
    static function main() {
        ExternalInterface.addCallback("echo", function(a:Dynamic, b:Dynamic):Dynamic {
            return [a, b];
        });
        ExternalInterface.addCallback("runTypes", function(count:Int):Int {
            for (i in 0...count) {
                var v:Dynamic = ExternalInterface.call("host.value", i);
                ExternalInterface.call("host.echoed", i, typeName(v), v);
            }
            return count;
        });
        var flashVar:String = flash.Lib.current.loaderInfo.parameters.flashVar;
        flash.Lib.fscommand("started", "avm2 " + flashVar);
        ExternalInterface.call("host.ready", flash.Lib.current.loaderInfo.url);
    }

    // The type names ActionScript 2's typeof gives, so one table serves both movies.
    static function typeName(v:Dynamic):String {
        var t:String = untyped __typeof__(v);
        if (t == "undefined") return t;
        if (v == null) return "null";
        return t;
    }
}
