import pelk.*;

/**
	The engine call benchmark's movie: the handshake, then CALLS calls in a row of the benchmark
	clock's `mark` (a plug-in method that notes the time of each), then `report`, which writes the
	intervals for the benchmark to read. Exit code 0 when every interval was written.
**/
class EngineBenchCalls {
	static inline var CALLS = 1000; // as in calls_script.txt, the stand-in's movie

	static function main() {
		if (!Runtime.start(0))
			return; // not connected: the benchmark sees no exit and says so
		for (i in 0...CALLS)
			Runtime.invoke("pelk.Extensions.BenchClock.mark");
		var written:Dynamic = Runtime.call("pelk.Extensions.BenchClock.report");
		Application.exitWithCode(written == CALLS - 1 ? 0 : 1);
	}
}
