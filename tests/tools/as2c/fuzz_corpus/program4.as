var s = "";
for (var i = 0; i < 5; i++) {
    if (i == 1) continue;
    if (i == 4) break;
    s += i;
}
trace(s);
var j = 0;
while (j < 3) j++;
trace(j);
var k = 10;
do { k--; } while (k > 5);
trace(k);
var out = "";
for (var a = 0; a < 3; a++) {
    for (var b = 0; b < 3; b++) {
        if (b > a) break;
        out += a + "" + b + " ";
    }
}
trace(out);
var m = 0;
do { m++; if (m < 3) continue; break; } while (true);
trace(m);
