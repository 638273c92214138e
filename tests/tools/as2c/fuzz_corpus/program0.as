trace(1 + 2 * 3);
trace(7 % 3);
trace(10 / 4);
trace(10 - 4 - 3);
trace("a" + 1 + 2);
trace(1 + 2 + "a");
