// Harness start movie: the player here reports a Linux operating system, while the bridge movie
// only shakes hands on Windows. This movie makes System.capabilities report "Windows XP" (every
// other capability copied) and then loads the bridge movie, unchanged, into level 0 from the
// file-style URL given in the FlashVars variable `bridge`.
var real = System.capabilities;
var caps = {};
for (var k in real) {
    caps[k] = real[k];
}
caps.os = "Windows XP";
ASSetPropFlags(System, "capabilities", 0, 7);
System.capabilities = caps;
loadMovieNum(_level0.bridge, 0);
stop();
