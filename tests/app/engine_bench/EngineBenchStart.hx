import pelk.*;

/** The engine start-up benchmark's movie: the handshake at its first frame, then the end. **/
class EngineBenchStart {
	static function main() {
		if (Runtime.start(0))
			Application.exitWithCode(0);
	}
}
