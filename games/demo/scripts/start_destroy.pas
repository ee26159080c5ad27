// The start map is about to be unloaded.
PrintLn('start: OnDestroy');
