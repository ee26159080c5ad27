// The second map is about to be unloaded.
PrintLn('two: OnDestroy');
