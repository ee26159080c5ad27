// The start map is built. Its hint comes from the every-frame script, which keeps it on the screen.
PrintLn('start: OnCreate');
