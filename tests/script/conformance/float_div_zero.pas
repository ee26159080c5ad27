var f: Float;
f := 1 / f
