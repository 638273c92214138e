function counter() {
    var n = 0;
    return function () { n++; return n; };
}
var c = counter();
c();
trace(c());
var d = counter();
trace(d());
function make(x) { return function () { return x * 2; }; }
var fs = [];
for (var i = 0; i < 3; i++) fs.push(make(i));
trace(fs[0]() + "," + fs[2]());
