// The player reached the exit: the game ends.
PrintLn('exit: OnCollision');
Close;
