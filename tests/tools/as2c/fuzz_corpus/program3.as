var o = {};
var store = 1;
o.addProperty("v", function () { return store * 10; }, function (x) { store = x; });
trace(o.v);
o.v = 5;
trace(o.v);
trace(store);
function C() {}
C.prototype.addProperty("twice", function () { return this.b * 2; }, null);
var c = new C();
c.b = 4;
trace(c.twice);
