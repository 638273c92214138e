// Loaded by avm1_loader.swf beside it: reports where it came from.
flash.external.ExternalInterface.call("host.child", _url);
stop();
