// Loaded by avm1_loader.swf beside it: reports where it came from.
var own = "child";
flash.external.ExternalInterface.call("host.child", _url);
stop();
