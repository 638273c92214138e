import pelk.*;

/**
	A movie that checks the runtime from inside: the handshake, answers of built-in modules, and a
	timer event whose handler calls back into the runtime. The process exit code says how far it
	came: 42 when every check held, otherwise the number of the check that failed.
**/
class EngineMain {
	static function main() {
		if (!Runtime.start(0))
			return; // not connected: no call would reach the runtime, the test sees no exit
		Application.title = "Engine e2e checked";
		if (Application.title != "Engine e2e checked")
			Application.exitWithCode(3);
		if (Application.getGlobalVar("who") != "engine")
			Application.exitWithCode(4);
		if (Application.getGlobalVar("nobody") != "pelk_notfound")
			Application.exitWithCode(5);
		ApplicationTimer.addEventListener(PelkEvent.timer(1), function(e:PelkEvent) {
			// Inside the delivery: back into the runtime, then the end with the code.
			ApplicationTimer.stop(1);
			if (e.count != 0)
				Application.exitWithCode(6);
			Application.exitWithCode(42);
		});
		ApplicationTimer.start(1, 100);
	}
}
