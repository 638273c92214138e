var o = {a: 1, b: 2};
ASSetPropFlags(o, "a", 1);
var ks = [];
for (var k in o) ks.push(k);
trace(ks.join(","));
var r = {};
r.__resolve = function (n) { return "resolved " + n; };
trace(r.missing);
