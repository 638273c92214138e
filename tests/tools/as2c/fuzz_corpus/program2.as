function Animal(n) { this.name = n; }
Animal.prototype.speak = function () { return this.name + " speaks"; };
var a = new Animal("cat");
trace(a.speak());
trace(a instanceof Animal);
trace(typeof a);
trace(a.hasOwnProperty("speak"));
var o = {};
o.__proto__ = Animal.prototype;
o.name = "x";
trace(o.speak());
trace(o instanceof Animal);
var ns = {};
ns.P = function (a, b) { this.s = a + b; };
var p = new ns.P(2, 3);
trace(p.s);
