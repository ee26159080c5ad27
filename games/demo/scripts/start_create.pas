// The start map is built. Its message comes from the every-frame script: at the game start the
// map's OnCreate runs before the game dialog exists.
PrintLn('start: OnCreate');
