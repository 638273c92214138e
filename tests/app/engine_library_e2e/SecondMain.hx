import pelk.*;

/**
	The movie of the form the main movie creates (form 1). It turns the form's close request into
	a FormClose event (enableExitHandler); the listener tells the main movie through an
	environment variable of the process and closes its own form from inside the delivery.
**/
class SecondMain {
	static function main() {
		if (!Runtime.start(1))
			return;
		expect("this form", Forms.thisForm() == null ? null : Forms.thisForm().name, "second");
		expect("its form id", Runtime.formId(), 1);
		expect("its caption", Forms.gettitle("second") != null, true);
		expect("a global variable from form 1", Application.getGlobalVar("who"), "library");
		Application.enableExitHandler();
		Application.addEventListener(PelkEvent.FORM_CLOSE, function(e:PelkEvent) {
			Application.setEnvVar("VZ_SECOND_CLOSED", Std.string(e.status));
			Forms.close("second");
		});
		Application.setEnvVar("VZ_STAGE", "stage-second-ready");
	}

	static function expect(label:String, got:Dynamic, expected:Dynamic) {
		if (got != expected)
			Application.setEnvVar("VZ_SECOND_FAILED", label + ": got " + got + ", expected " + expected);
	}
}
