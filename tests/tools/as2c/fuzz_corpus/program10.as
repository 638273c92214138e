trace(5 & 3);
trace(5 | 3);
trace(5 ^ 3);
trace(1 << 4);
trace(-16 >> 2);
trace(-1 >>> 28);
trace(~5);
