trace(0 || "d");
trace(1 && "y");
trace(null || undefined || "z");
trace(true ? "t" : "f");
trace(!0);
var n = 3;
trace(n > 2 ? n < 5 ? "mid" : "big" : "small");
var calls = 0;
function hit() { calls++; return true; }
var r = false && hit();
r = true || hit();
trace(calls);
