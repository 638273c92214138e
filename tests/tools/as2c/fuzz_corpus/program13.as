function fact(n) { return n <= 1 ? 1 : n * fact(n - 1); }
trace(fact(10));
function count() { return arguments.length + ":" + arguments[1]; }
trace(count(1, 2, 3));
function pair(a, b) { return a + "/" + b; }
trace(pair("x", "y"));
var o = {v: 7, get: function () { return this.v; }};
trace(o.get());
var f = o.get;
trace(f.call({v: 9}));
trace(Math.max.apply(null, [4, 8, 2]));
trace(h());
function h() { return "hoisted"; }
var lit = {inner: {deep: [1, {z: "ok"}]}};
trace(lit.inner.deep[1].z);
trace((function (q) { return q + 1; })(1));
